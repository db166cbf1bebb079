// The fast kernels of the cone family steps (core/fastpath.h), the formulas
// of models/cone.cpp in double, over boxes around each model's origin.
//
// Cone forward: rho = rho0 (u0/u(phi))^n with
// ln(u0/u(phi)) = ln(u0 tan(pi/4 - phi/2)) + e atanh(e sin phi), the first
// term as half the logarithm of u0^2 (1 - sin phi)/(1 + sin phi), a value
// near 1, the second by its series: one log and one exp for the step's tan
// and two pows.
//
// Cone inverse: the step's own iteration, pass for pass, from lat0 with its
// test |phi - previous| > 1e-9 before each pass, so that it stops after the
// same pass. Each pass is carried as q = tan(pi/4 + phi/2) = T exp(e atanh(e
// sin phi)), sin phi = (q^2 - 1)/(q^2 + 1), without a trigonometric call; the
// change is 2 atan((q - q')/(1 + q q')). A change within 1e-5 of the
// tolerance (some 100 times the difference between the two paths' changes)
// is not decided.
//
// ConeAlb: the step's own double arithmetic; forward forms its sums in
// double, inverse gives the step's reals bit for bit.
//
// Boxes (radians, grid units): Cone latitude lat0 +- 10 deg, longitude lon0
// +- 10 deg, grid X and Y within 0.18 a of the origin, for models with
// 30 deg <= |lat0| <= 75 deg, a <= 1e7 and e <= 0.1 (the inverse also n > 0);
// ConeAlb latitude from 10 deg below the lower standard parallel to 10 deg
// above the upper one within +-80 deg, longitude lon0 +- 15 deg, grid within
// 0.3 R of the origin, for R <= 1e7 and |n| >= 0.3. Measured by the sweep
// (tests/fastpath/cone_sweep_test.cpp, 10^7 points a model): Cone sums
// within 8.4e-9 units of the step's (at lat0 = 30 deg; 5.9e-9 at 49.5 deg),
// ConeAlb within 1e-9; reals within 5e-16 rad (ConeAlb's are the step's).
#include <math.h>

#include "core/fastpath.h"
#include "models/fast_terms.h"
#include "models/models.h"

static const double kDegree = 0.017453292519943295;
static const double kHalfPi = 1.5707963267948966;

// The models the Cone kernel was measured for.
static bool ConeVerified(const ConeModel* m)
{
    const double lat0 = fabs(m->lat0);
    return lat0 >= 30 * kDegree && lat0 <= 75 * kDegree && m->a > 0 && m->a <= 1e7 && m->e >= 0 && m->e <= 0.1;
}

bool FastConeSums(const void* record, double phi, double lambda, double sums[2])
{
    const ConeModel* m = (const ConeModel*)record;
    if (!ConeVerified(m)) return false;
    if (!(fabs(phi - m->lat0) <= 10 * kDegree && fabs(lambda - m->lon0) <= 10 * kDegree)) return false;
    const double s = sin(phi);
    const double logRatio = 0.5 * log(m->u0 * m->u0 * (1 - s) / (1 + s)) + EllipsoidTerm(m->e, s);  // ln(u0/u)
    const double rho = m->rho0 * exp(m->n * logRatio);
    const double theta = (lambda - m->lon0) * m->n;
    sums[0] = sin(theta) * rho + 0.5;
    sums[1] = (0.5 + m->rho0) - cos(theta) * rho;
    return true;
}

// The Cone inverse's tolerance (models/cone.cpp), as the tangent of half
// the change it bounds, and the band around it that is not decided.
static const double kConeHalfTolerance = 5e-10;
static const double kConeSettled = kConeHalfTolerance * (1 - 1e-5);
static const double kConeGoesOn = kConeHalfTolerance * (1 + 1e-5);
// Inside the box the step settles within 6 passes.
static const int kConeFastPasses = 30;

static bool FastConeInverse(const ConeModel* m, WorkRegisters& reg)
{
    if (!(m->n > 0)) return false;
    const double X = reg.intX, Y = reg.intY;
    const double reach = 0.18 * m->a;
    if (!(fabs(X) <= reach && fabs(Y) <= reach)) return false;
    // As the step computes them.
    const double rhoPrime = sqrt((m->rho0 - Y) * (m->rho0 - Y) + X * X);
    const double thetaPrime = atan2(X, m->rho0 - Y);
    const double T = pow(m->rho0 / rhoPrime, 1 / m->n) * m->u0;
    double previous = m->tan0;  // q of lat0, the step's start
    double s = (m->tan0 * m->tan0 - 1) / (m->tan0 * m->tan0 + 1);
    double q = previous;
    for (int pass = 0;; ++pass) {
        if (pass == kConeFastPasses) return false;
        q = T * (1 + ExpMinusOneSmall(EllipsoidTerm(m->e, s)));
        const double change = fabs((q - previous) / (1 + q * previous));  // tan(|phi - previous| / 2)
        previous = q;
        s = (q * q - 1) / (q * q + 1);
        if (change < kConeSettled) break;
        if (!(change > kConeGoesOn)) return false;  // within the band, or not a number
    }
    const double latitude = 2 * atan(q) - kHalfPi;
    const double longitude = thetaPrime / m->n + m->lon0;
    if (!isfinite(latitude) || !isfinite(longitude)) return false;
    reg.realX = latitude;
    reg.realY = longitude;
    return true;
}

bool FastConeStep(const void* record, WorkRegisters& reg)
{
    const ConeModel* m = (const ConeModel*)record;
    if (m->forward != 0) {
        double sums[2];
        int32_t x, y;
        if (!FastConeSums(record, reg.realX, reg.realY, sums)) return false;
        if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &y)) return false;
        reg.intX = x;
        reg.intY = y;
        return true;
    }
    if (!ConeVerified(m)) return false;
    return FastConeInverse(m, reg);
}

// The models the ConeAlb kernel was measured for.
static bool ConeAlbVerified(const ConeAlbModel* m) { return m->radius > 0 && m->radius <= 1e7 && fabs(m->n) >= 0.3; }

bool FastConeAlbSums(const void* record, double phi, double lambda, double sums[2])
{
    const ConeAlbModel* m = (const ConeAlbModel*)record;
    if (!ConeAlbVerified(m)) return false;
    const double low = fmax(fmin(m->lat1, m->lat2) - 10 * kDegree, -80 * kDegree);
    const double high = fmin(fmax(m->lat1, m->lat2) + 10 * kDegree, 80 * kDegree);
    if (!(phi >= low && phi <= high && fabs(lambda - m->lon0) <= 15 * kDegree)) return false;
    const double rho = sqrt(m->cOverNSq - (sin(phi) * 2) / m->n) * m->radius;
    const double theta = (lambda - m->lon0) * m->n;
    sums[0] = sin(theta) * rho + 0.5;
    sums[1] = (0.5 + m->rho0) - cos(theta) * rho;
    return true;
}

bool FastConeAlbStep(const void* record, WorkRegisters& reg)
{
    const ConeAlbModel* m = (const ConeAlbModel*)record;
    if (m->forward != 0) {
        double sums[2];
        int32_t x, y;
        if (!FastConeAlbSums(record, reg.realX, reg.realY, sums)) return false;
        if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &y)) return false;
        reg.intX = x;
        reg.intY = y;
        return true;
    }
    if (!ConeAlbVerified(m)) return false;
    const double X = reg.intX, Y = reg.intY;
    const double reach = 0.3 * m->radius;
    if (!(fabs(X) <= reach && fabs(Y) <= reach)) return false;
    const double q = (m->rho0 - Y) * (m->rho0 - Y) + X * X;
    const double thetaPrime = atan2(X, m->rho0 - Y);
    const double latitude = asin((m->cOverNSq - q / (m->radius * m->radius)) * (0.5 * m->n));
    const double longitude = thetaPrime / m->n + m->lon0;
    if (!isfinite(latitude) || !isfinite(longitude)) return false;
    reg.realX = latitude;
    reg.realY = longitude;
    return true;
}
