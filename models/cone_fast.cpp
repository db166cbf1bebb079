// The fast kernels of the cone family steps (core/fastpath.h), the formulas
// of models/cone.cpp in double, over boxes around each model's origin.
//
// Cone forward: rho = rho0 (u0/u(phi))^n with
// ln(u0/u(phi)) = ln(u0 tan(pi/4 - phi/2)) + e atanh(e sin phi), the first
// term as half the logarithm of u0^2 (1 - sin phi)/(1 + sin phi), a value
// near 1, the second by its series: one log and one exp (by reduction and a
// polynomial, no division) for the step's tan and two pows. 1 - sin phi and
// 1 + sin phi are those of lat0 moved by the series of sin h and 1 - cos h,
// h = phi - lat0, so that they keep their relative precision near the poles,
// without the reduction of a sine; theta's sin and 1 - cos by their series.
//
// Cone inverse: the step's own iteration, pass for pass, from lat0 with its
// test |phi - previous| > 1e-9 before each pass, so that it stops after the
// same pass. Each pass is carried as q = tan(pi/4 + phi/2) = T exp(e atanh(e
// sin phi)), sin phi = (q^2 - 1)/(q^2 + 1), without a trigonometric call, the
// exponential of the atanh as one power series in e sin phi whose
// coefficients the set-up computes (ExpAtanhTerms); the change is 2 atan((q
// - q')/(1 + q q')). A change within 1e-5 of the tolerance (some 100 times
// the difference between the two paths' changes) is not decided.
//
// ConeAlb: the step's formulas in double. Forward: R^2 rho^2 = R^2 (cOverNSq -
// 2 sin phi / n) as one polynomial in h = phi - latMiddle (|h| <= 25 deg),
// the sine's Taylor series about the box's middle latitude with R^2 and 2/n
// in its coefficients, so that one square root gives rho. Inverse: its latitude asin x as latMiddle + atan t,
// t = tan(phi - latMiddle) from x and sqrt((1 - x)(1 + x)).
//
// The arithmetic is that of the lane kernels (models/fast_terms.h,
// models/cone_lanes.cpp), in double, with core/fastmath.h's functions in
// place of the C library's: each lane gives the scalar kernel's result bit
// for bit.
//
// Boxes (radians, grid units): Cone latitude lat0 +- 10 deg, longitude lon0
// +- 10 deg, grid X and Y within 0.18 a of the origin, for models with
// 30 deg <= |lat0| <= 75 deg, a <= 1e7 and e <= 0.1 (the inverse also n > 0);
// ConeAlb latitude from 10 deg below the lower standard parallel to 10 deg
// above the upper one within +-80 deg, longitude lon0 +- 15 deg, grid within
// 0.3 R of the origin, for R <= 1e7, |n| >= 0.3 and standard parallels at
// most 30 deg apart. Measured by the sweep (tests/fastpath/cone_sweep_test.cpp,
// 10^6 points a model): Cone sums within 9.9e-9 units of the step's (at
// lat0 = 30 deg; 6.3e-9 at 49.5 deg, 4.7e-9 at 75 deg), ConeAlb within
// 6.4e-9; Cone reals within 5.1e-15 rad (at lat0 = 30 deg; 1.8e-15 at 49.5
// deg), ConeAlb's within 6.7e-16 rad.
#include <math.h>

#include "core/extended.h"
#include "core/fastpath.h"
#include "models/fast_terms.h"
#include "models/cone.h"

// The sums inside the box, false outside it; inlined into the step.
static VOSTREL_FAST_INLINE bool InBoxConeSums(const void* record, double phi, double lambda, double sums[2])
{
    const ConeModel* m = (const ConeModel*)record;
    if (!ConeVerified(m)) return false;
    if (!(fabs(phi - m->lat0) <= kConeReach && fabs(lambda - m->lon0) <= kConeReach)) return false;
    ConeForwardSums(m, phi, lambda, &sums[0], &sums[1]);
    return true;
}

bool FastConeSums(const void* record, double phi, double lambda, double sums[2])
{
    return InBoxConeSums(record, phi, lambda, sums);
}

bool FastConeStep(const void* record, WorkRegisters& reg)
{
    const ConeModel* m = (const ConeModel*)record;
    if (m->forward != 0) {
        double sums[2];
        int32_t x, y;
        if (!InBoxConeSums(record, reg.realX, reg.realY, sums)) return false;
        if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &y)) return false;
        reg.intX = x;
        reg.intY = y;
        return true;
    }
    if (!ConeVerified(m) || !(m->n > 0)) return false;
    const double X = reg.intX, Y = reg.intY;
    const double reach = 0.18 * m->a;
    if (!(fabs(X) <= reach && fabs(Y) <= reach)) return false;
    double latitude, longitude;
    if (ConeInverseReals(m, X, Y, &latitude, &longitude) == 0) return false;
    reg.realX = latitude;
    reg.realY = longitude;
    return true;
}

void ExpAtanhTerms(double e, double terms[13])
{
    // exp(A) - 1 = A + A^2/2! + ... for A = e atanh x = e (x + x^3/3 + ...),
    // as power series in x through x^13, in Extended.
    const int count = 14;
    Extended a[count] = {}, power[count] = {}, sum[count] = {};
    for (int k = 1; k < count; k += 2) a[k] = (Extended)e / k;
    for (int k = 0; k < count; ++k) power[k] = sum[k] = a[k];
    for (int order = 2; order < count; ++order) {
        Extended next[count] = {};
        for (int i = 1; i < count; ++i)
            for (int j = 1; i + j < count; ++j) next[i + j] += power[i] * a[j];
        for (int k = 0; k < count; ++k) {
            power[k] = next[k] / order;
            sum[k] += power[k];
        }
    }
    for (int k = 1; k < count; ++k) terms[k - 1] = (double)sum[k];
}

void SetUpFastCone(ConeModel* m)
{
    m->lnRho0Squared = (double)ExtLog((Extended)m->rho0 * m->rho0);
    m->halfInvN = (double)(1 / (2 * (Extended)m->n));
    m->invN = 1 / m->n;
    ExpAtanhTerms(m->e, m->passTerms);
}

void SetUpFastConeAlb(ConeAlbModel* m)
{
    double low, high;
    ConeAlbLatitudes(m, &low, &high);
    m->latMiddle = 0.5 * (low + high);
    m->sinMiddle = sin(m->latMiddle);
    m->cosMiddle = cos(m->latMiddle);
    // R^2 (cOverNSq - 2 sin(latMiddle + h) / n) = sum of c_k h^k, the k-th
    // derivative of the sine at latMiddle being sin, cos, -sin, -cos in turn.
    const Extended radiusSq = (Extended)m->radius * m->radius;
    const Extended sine = ExtSin(m->latMiddle), cosine = ExtCos(m->latMiddle);
    const Extended scale = -2 * radiusSq / m->n;
    Extended factorial = 1;
    for (int k = 0; k < 15; ++k) {
        if (k > 0) factorial *= k;
        const Extended derivative = (k % 2 == 0 ? sine : cosine) * (k % 4 < 2 ? 1 : -1);
        const Extended term = scale * derivative / factorial;
        m->rhoSqTerms[k] = (double)(k == 0 ? radiusSq * m->cOverNSq + term : term);
    }
    m->invN = 1 / m->n;
    m->halfN = 0.5 * m->n;
    m->invRadiusSq = 1 / (m->radius * m->radius);
    const bool verified = ConeAlbVerified(m);
    m->latLow = verified ? low : NAN;
    m->latHigh = verified ? high : NAN;
    m->gridReach = verified ? 0.3 * m->radius : NAN;
}

// The sums inside the box, false outside it; inlined into the step.
static VOSTREL_FAST_INLINE bool InBoxConeAlbSums(const void* record, double phi, double lambda, double sums[2])
{
    const ConeAlbModel* m = (const ConeAlbModel*)record;
    if (!(phi >= m->latLow && phi <= m->latHigh && fabs(lambda - m->lon0) <= kConeAlbReach)) return false;
    ConeAlbForwardSums(m, phi, lambda, &sums[0], &sums[1]);
    return true;
}

bool FastConeAlbSums(const void* record, double phi, double lambda, double sums[2])
{
    return InBoxConeAlbSums(record, phi, lambda, sums);
}

bool FastConeAlbStep(const void* record, WorkRegisters& reg)
{
    const ConeAlbModel* m = (const ConeAlbModel*)record;
    if (m->forward != 0) {
        double sums[2];
        int32_t x, y;
        if (!InBoxConeAlbSums(record, reg.realX, reg.realY, sums)) return false;
        if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &y)) return false;
        reg.intX = x;
        reg.intY = y;
        return true;
    }
    const double X = reg.intX, Y = reg.intY;
    if (!(fabs(X) <= m->gridReach && fabs(Y) <= m->gridReach)) return false;
    double latitude, longitude;
    if (ConeAlbInverseReals(m, X, Y, &latitude, &longitude) == 0) return false;
    reg.realX = latitude;
    reg.realY = longitude;
    return true;
}
