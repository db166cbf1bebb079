// The fast kernels of the cone family steps (core/boxkernel.h), the formulas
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
// The arithmetic is written once over the lane type (models/cone.h), with
// core/fastmath.h's functions in place of the C library's, and described
// here for the box-kernel template: each lane gives the scalar kernel's
// result bit for bit.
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
#include "core/boxkernel.h"
#include "models/cone.h"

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

namespace {

// The descriptions of the four kernels. A Cone model outside the verified
// ranges is served by neither; a ConeAlb model's boxes are NaN then
// (SetUpFastConeAlb), which no point lies in.
struct ConeForward : ToGridKernel<ConeModel> {
    static bool Serves(const Record& m) { return ConeVerified(&m); }
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Box(const Record& m, V phi, V lambda)
    {
        return LaneMaskNotAbove(FastAbs(phi - m.lat0), FastConst<V>(kConeReach)) &
               LaneMaskNotAbove(FastAbs(lambda - m.lon0), FastConst<V>(kConeReach));
    }
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Formulas(const Record& m, FastBits<V>, V phi, V lambda, V* sumX, V* sumY)
    {
        ConeForwardSums(&m, phi, lambda, sumX, sumY);
        return LaneAll<V>();
    }
};
struct ConeInverse : FromGridKernel<ConeModel> {
    static bool Serves(const Record& m) { return ConeVerified(&m) && m.n > 0; }
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Box(const Record& m, V X, V Y)
    {
        const double reach = 0.18 * m.a;
        return LaneMaskNotAbove(FastAbs(X), FastConst<V>(reach)) & LaneMaskNotAbove(FastAbs(Y), FastConst<V>(reach));
    }
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Formulas(const Record& m, FastBits<V>, V X, V Y, V* phi, V* lambda)
    {
        return ConeInverseReals(&m, X, Y, phi, lambda);
    }
};
struct ConeAlbForward : ToGridKernel<ConeAlbModel> {
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Box(const Record& m, V phi, V lambda)
    {
        return LaneMaskWithin(phi, m.latLow, m.latHigh) &
               LaneMaskNotAbove(FastAbs(lambda - m.lon0), FastConst<V>(kConeAlbReach));
    }
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Formulas(const Record& m, FastBits<V>, V phi, V lambda, V* sumX, V* sumY)
    {
        ConeAlbForwardSums(&m, phi, lambda, sumX, sumY);
        return LaneAll<V>();
    }
};
struct ConeAlbInverse : FromGridKernel<ConeAlbModel> {
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Box(const Record& m, V X, V Y)
    {
        return LaneMaskNotAbove(FastAbs(X), FastConst<V>(m.gridReach)) &
               LaneMaskNotAbove(FastAbs(Y), FastConst<V>(m.gridReach));
    }
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Formulas(const Record& m, FastBits<V>, V X, V Y, V* phi, V* lambda)
    {
        return ConeAlbInverseReals(&m, X, Y, phi, lambda);
    }
};

}  // namespace

const KernelForms kConeKernels = DirectedKernel<ConeForward, ConeInverse>::kForms;
const KernelForms kConeAlbKernels = DirectedKernel<ConeAlbForward, ConeAlbInverse>::kForms;
