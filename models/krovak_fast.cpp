// The fast kernel of the Krovak family step (core/fastpath.h): the closed
// form of models/krovak.cpp in double, over the box of the national model
// (KrovakFastConstants in models/krovak.h).
//
// Forward: the Gauss sphere's latitude U enters only through
// E = tan(pi/4 + U/2) = t0 ((1 + sin phi)/(1 - sin phi))^(B/2) exp(-B e atanh(e sin phi)),
// taken from its value at the middle of the box by the series of atanh and
// exp of small arguments (no logarithm); sin U = (E^2 - 1)/(E^2 + 1) and
// cos U = 2E/(E^2 + 1); the cone's latitude T through 1 - sin T = 2 ((E
// sin(alphaC/2) - cos(alphaC/2))^2 + 2 sin(alphaC) E sin^2(V/2)) / (E^2 + 1),
// a sum of positive terms, so that cos T and r = r0 tanP^n ((1 - sin T)/(1 +
// sin T))^(n/2) keep full precision where sin T is near 1, ln(1 + sin T) by
// its series. The cone's angle D by the atan of its distance from a fixed
// middle angle, from cos T sin D = cos U sin V and cos T cos D = cos alphaC
// cos U cos V - sin alphaC sin U, both known before T.
//
// Inverse: tan(pi/4 + T/2) = (r0/r)^(1/n) tanP, r0/r times a small
// exponential, gives sin T and cos T without an angle; the latitude solves q
// = S exp(e atanh(e sin phi)) for q = tan(pi/4 + phi/2), S = (tan(pi/4 +
// U/2)/t0)^(1/B), by a start from the series in the conformal latitude and
// one Newton pass: the step's iteration converges to the same root.
//
// The arithmetic is written once over the lane type (models/krovak.h),
// described here for the box-kernel template; in double, with core/fastmath.h's functions and
// short series in place of the C library's: each lane gives the scalar
// kernel's result bit for bit.
//
// Measured by the sweep (tests/fastpath/cone_sweep_test.cpp) against the
// step over the box (10^6 points): the sums differ by at most 3.0e-9 m
// forward, the reals by at most 6.7e-16 rad inverse.
#include <math.h>

#include "core/extended.h"
#include "core/boxkernel.h"
#include "models/krovak.h"

static const double kDegree = 0.017453292519943295;
static const double kQuarterPi = 0.78539816339744831;

// The national projection parameters of S-JTSK, the model the box was
// measured for, and how far a model's may lie from them.
static bool IsNationalModel(const KrovakModel& m)
{
    return fabs(m.a - 6377397.155) <= 1e-3 && fabs(m.b - 6356078.962818) <= 1e-3 && fabs(m.latC - 49.5) <= 1e-6 &&
           fabs(m.lonO - 24.8333333333333333) <= 1e-6 && fabs(m.alphaC - 30.2881397527777778) <= 1e-6 &&
           fabs(m.latP - 78.5) <= 1e-6 && fabs(m.kP - 0.9999) <= 1e-9 && fabs(m.fe) <= 1e7 && fabs(m.fn) <= 1e7;
}

void SetUpFastKrovak(KrovakModel* m)
{
    KrovakFastConstants& f = m->fast;
    f.e = (double)m->e;
    f.e2 = (double)(m->e * m->e);
    f.bigB = (double)m->bigB;
    f.invB = (double)(1 / m->bigB);
    f.halfBMinusHalf = (double)((m->bigB - 1) / 2);
    f.invBMinusOne = (double)(1 / m->bigB - 1);
    f.t0 = (double)m->t0;
    f.lambdaO = (double)m->lambdaO;
    f.n = (double)m->n;
    f.invNMinusOne = (double)(1 / m->n - 1);
    f.halfN = (double)(m->n / 2);
    f.halfInvN = (double)(1 / (2 * m->n));
    f.oneMinusN = (double)(1 - m->n);
    f.r0Squared = (double)(m->r0 * m->r0);
    f.r0TanPN = (double)(m->r0 * m->tanPN);
    f.tanP = (double)m->tanP;
    f.cosA = (double)m->cosAlphaC;
    f.sinA = (double)m->sinAlphaC;
    const double halfA = m->alphaC * kDegree / 2;
    f.sinHalfA = sin(halfA);
    const double e2 = f.e2, e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
    f.c2 = e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360;
    f.c4 = 7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520;
    f.c6 = 7 * e6 / 120 + 81 * e8 / 1120;
    f.c8 = 4279 * e8 / 161280;
    f.cosHalfA = cos(halfA);
    const bool national = IsNationalModel(*m);
    f.latMiddle = national ? 49.5 * kDegree : NAN;
    f.sinMiddle = sin(f.latMiddle);
    f.cosMiddle = cos(f.latMiddle);
    // chiMiddle = 2 atan(Sm) - pi/2 to the precision of Extended, for the Sm
    // of 49.3 degrees, near the conformal latitude of 49.5.
    f.sphereMiddle = national ? tan(kQuarterPi + 49.3 * kDegree / 2) : NAN;
    f.chiMiddle = (double)(2 * ExtAtan(f.sphereMiddle) - 1.57079632679489661923132169163975144L);
    f.latLow = national ? 47 * kDegree : NAN;
    f.latHigh = national ? 52 * kDegree : NAN;
    f.lonLow = national ? 11 * kDegree : NAN;
    f.lonHigh = national ? 24 * kDegree : NAN;
    // The image of the forward box is X 795 to 1437 km, Y 57 to 1047 km.
    f.xLow = national ? m->fn + 750000 : NAN;
    f.xHigh = national ? m->fn + 1500000 : NAN;
    f.yLow = national ? m->fe + 0 : NAN;
    f.yHigh = national ? m->fe + 1100000 : NAN;
    // E at the middle of the box in Extended: t0 ((1 + s)/(1 - s))^(B/2) ((1 - e s)/(1 + e s))^(e B/2).
    const Extended sm = f.sinMiddle;
    f.bigEMiddle = (double)(m->t0 * ExtPow((1 + sm) / (1 - sm), m->bigB / 2) *
                            ExtPow((1 - m->e * sm) / (1 + m->e * sm), m->e * m->bigB / 2));
    f.ellipsoidMiddle = EllipsoidTerm(f.e, f.sinMiddle);
    f.lnR0Squared = (double)ExtLog(m->r0 * m->r0);
    f.halfInvNMinusHalf = (double)((1 / m->n - 1) / 2);
    f.tanPR0 = (double)(m->tanP * m->r0);
    ExpAtanhTerms(f.e, f.passTerms);
    f.invOneMinusE2 = (double)(1 / (1 - m->e * m->e));
    // D is 0.04 to 0.9 rad over the forward box, theta/2 = atan2(Y, X)/2 0
    // to 0.49 rad over the inverse box (moved by the false origin).
    f.dMiddle = national ? 0.467 : NAN;
    f.sinDMiddle = sin(f.dMiddle);
    f.cosDMiddle = cos(f.dMiddle);
    f.thetaMiddle = national ? 0.245 : NAN;
    f.sinThetaMiddle = sin(f.thetaMiddle);
    f.cosThetaMiddle = cos(f.thetaMiddle);
}

namespace {

// The descriptions of the two kernels: the record's boxes, NaN for a model
// the kernel was not measured for (SetUpFastKrovak), which no point lies in.
struct KrovakForward : ToGridKernel<KrovakModel> {
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Box(const Record& m, V phi, V lambda)
    {
        return LaneMaskWithin(phi, m.fast.latLow, m.fast.latHigh) &
               LaneMaskWithin(lambda, m.fast.lonLow, m.fast.lonHigh);
    }
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Formulas(const Record& m, FastBits<V>, V phi, V lambda, V* sumX, V* sumY)
    {
        KrovakForwardSums(&m, phi, lambda, sumX, sumY);
        return LaneAll<V>();
    }
};
struct KrovakInverse : FromGridKernel<KrovakModel> {
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Box(const Record& m, V x, V y)
    {
        return LaneMaskWithin(x, m.fast.xLow, m.fast.xHigh) & LaneMaskWithin(y, m.fast.yLow, m.fast.yHigh);
    }
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Formulas(const Record& m, FastBits<V>, V x, V y, V* phi, V* lambda)
    {
        return KrovakInverseReals(&m, x, y, phi, lambda);
    }
};

}  // namespace

const KernelForms kKrovakKernels = DirectedKernel<KrovakForward, KrovakInverse>::kForms;
