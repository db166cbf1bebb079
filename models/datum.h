// The datum families Helmert and Delta (models/datum.cpp): geocentric
// similarities and translations of a latitude and longitude, their records.
#ifndef VOSTREL_MODELS_DATUM_H
#define VOSTREL_MODELS_DATUM_H

#include <stdint.h>

#include <float.h>
#include <math.h>

#include "core/dispatch.h"
#include "core/fastmath.h"
#include "core/lanes.h"
#include "models/families.h"
#include "models/range_math.h"

namespace datum_shift {

// A model's numbers as the fast kernels' arithmetic uses them, derived once
// at set-up (HelmertShift, DeltaShift).
struct Shift {
    double srcA, srcE2, srcPolar;  // srcPolar = (1 - e^2) a
    double dstA, dstBB;            // dstBB = b^2
    double numFactor, denFactor;   // (a^2 - b^2) / b and (a^2 - b^2) / a * b^3
    double tx, ty, tz, scale, rx, ry, rz;
};

}  // namespace datum_shift

// All lengths of one model in one unit.
struct HelmertModel {
    char name[kModelNameSize];
    double srcA, srcB;        // semi-major and semi-minor axis of the source ellipsoid
    double dstA, dstB;        // the same of the target ellipsoid
    double tx, ty, tz;        // translation along the geocentric axes
    double scale;             // stored as a change in ppm, held as the factor 1 + s * 1e-6
    double rx, ry, rz;        // stored in arcseconds, held in radians (position-vector signs)
    double srcE2;             // derived: first eccentricity squared of the source ellipsoid
    double dstAxesSqDiff;     // derived: dstA^2 - dstB^2
    datum_shift::Shift fast;  // derived: the fast kernels' numbers (models/datum_fast.cpp)
};

struct DeltaModel {
    char name[kModelNameSize];
    double srcA, srcB;
    double dstA, dstB;
    double tx, ty, tz;
    double srcE2;             // derived, as for Helmert
    double dstAxesSqDiff;     // derived, as for Helmert
    datum_shift::Shift fast;  // derived, as for Helmert
};

// The datum families' fast kernels (models/datum_fast.cpp) and the
// arithmetic they share, over the lane type.
extern const KernelForms kHelmertKernels;
extern const KernelForms kDeltaKernels;

namespace datum_shift {

const double kPi = 3.141592653589793;
const double kPiHi = kPi, kPiLo = 1.2246467991473532e-16;
const double kHalfPiHi = 1.5707963267948966, kHalfPiLo = 6.123233995736766e-17;
const double kTwoPiHi = 6.283185307179586, kTwoPiLo = 2.4492935982947064e-16;
const double kLatLimit = 80 * 0.017453292519943295;
const double kSmallTurn = 0.00390625;  // 2^-8
const double kSeam = 1e-12;

inline Shift MakeShift(double srcA, double srcE2, double dstA, double dstB, double dstAxesSqDiff, double tx, double ty,
                       double tz, double scale, double rx, double ry, double rz)
{
    const Shift s = {srcA,
                     srcE2,
                     (1 - srcE2) * srcA,
                     dstA,
                     dstB * dstB,
                     dstAxesSqDiff / dstB,
                     (dstAxesSqDiff / dstA) * (dstB * dstB * dstB),
                     tx,
                     ty,
                     tz,
                     scale,
                     rx,
                     ry,
                     rz};
    return s;
}
inline Shift HelmertShift(const HelmertModel& m)
{
    return MakeShift(m.srcA, m.srcE2, m.dstA, m.dstB, m.dstAxesSqDiff, m.tx, m.ty, m.tz, m.scale, m.rx, m.ry, m.rz);
}
inline Shift DeltaShift(const DeltaModel& m)
{
    return MakeShift(m.srcA, m.srcE2, m.dstA, m.dstB, m.dstAxesSqDiff, m.tx, m.ty, m.tz, 1, 0, 0, 0);
}

// For one point (the fast kernel) the tests are branches, taken before the
// work they guard, and the sine and cosine choose their quarter by a branch;
// for lanes by masks. Either way the same operations give every output.

// sin and cos of |x| <= pi/4 (and a little more) by their Taylor series to
// x^17 and x^18 (the terms left out are below 1e-19), the polynomials in x^2
// evaluated in pairs (Estrin) for a short chain of operations.
template <class V>
VOSTREL_FAST_INLINE void QuarterSinCos(V x, V* s, V* c)
{
    const V y = x * x;
    const V y2 = y * y, y4 = y2 * y2;
    const V r0 = -1.0 / 6 + y * (1.0 / 120), r1 = -1.0 / 5040 + y * (1.0 / 362880);
    const V r2 = -1.0 / 39916800 + y * (1.0 / 6227020800.0);
    const V r3 = -1.0 / 1307674368000.0 + y * (1.0 / 355687428096000.0);
    const V q0 = -1.0 / 2 + y * (1.0 / 24), q1 = -1.0 / 720 + y * (1.0 / 40320);
    const V q2 = -1.0 / 3628800 + y * (1.0 / 479001600);
    const V q3 = -1.0 / 87178291200.0 + y * (1.0 / 20922789888000.0);
    const double q4 = -1.0 / 6402373705728000.0;
    *s = x + (x * y) * ((r0 + y2 * r1) + y4 * (r2 + y2 * r3));
    *c = 1.0 + y * (((q0 + y2 * q1) + y4 * (q2 + y2 * q3)) + (y4 * y4) * q4);
}

// sin and cos of |x| <= pi: |x| taken to within pi/4 of 0, pi/2 or pi (the
// differences with pi/2 and pi in two parts are exact but for the last
// rounding), then the quarter's series. Within 1.9e-16 of the true values
// (about 1.5 units in the last place), measured against the x87 functions
// over 10^7 points of -pi to pi. For one point the quarter is a branch: the
// shortest chain of operations (the kernel's latency).
template <class V>
VOSTREL_FAST_INLINE void SinCos(V x, V* s, V* c)
{
    const V a = FastAbs(x);
    V sa, ca;
    if constexpr (kOnePoint<V>) {
        if (a <= 0.7853981633974483) {
            QuarterSinCos(a, &sa, &ca);
        } else if (a <= 2.356194490192345) {
            QuarterSinCos((kHalfPiHi - a) + kHalfPiLo, &ca, &sa);
        } else {
            QuarterSinCos((kPiHi - a) + kPiLo, &sa, &ca);
            ca = -ca;
        }
        // The sign by a mask in the SSE unit, not a branch: longitudes on
        // either side of the meridian come in any order.
        const FastBits<FastVec2> negative = (FastBits<FastVec2>)(FastVec2{x, x} < FastVec2{0.0, 0.0});
        *s = FastFromBits<FastVec2>(FastToBits(FastVec2{sa, sa}) ^ (negative & kFastSignBit))[0];
        *c = ca;
    } else {
        const FastBits<V> second = FastMaskLess(FastConst<V>(0.7853981633974483), a);
        const FastBits<V> third = FastMaskLess(FastConst<V>(2.356194490192345), a);
        V reduced = FastSelect<V>(second, (kHalfPiHi - a) + kHalfPiLo, a);
        reduced = FastSelect<V>(third, (kPiHi - a) + kPiLo, reduced);
        V qs, qc;
        QuarterSinCos(reduced, &qs, &qc);
        const FastBits<V> swap = second & ~third;
        sa = FastSelect<V>(swap, qc, qs);
        ca = FastSelect<V>(swap, qs, qc);
        *c = FastFromBits<V>(FastToBits(ca) ^ (third & kFastSignBit));
        *s = FastFromBits<V>(FastToBits(sa) ^ (FastMaskLess(x, FastConst<V>(0.0)) & kFastSignBit));
    }
}

// The mask of a turn by the angle of (along, across) whose tangent t is
// small, with along positive and finite (none for NaN).
template <class V>
VOSTREL_FAST_INLINE FastBits<V> SmallTurn(V along, V t)
{
    if constexpr (kOnePoint<V>) {
        return along > 0 && along <= DBL_MAX && fabs(t) <= kSmallTurn ? ~0ull : 0;
    } else {
        return FastMaskLess(FastConst<V>(0.0), along) & LaneMaskNotAbove(along, FastConst<V>(DBL_MAX)) &
               LaneMaskNotAbove(FastAbs(t), FastConst<V>(kSmallTurn));
    }
}

// The square root, correctly rounded (FastSqrt: four lanes in one
// instruction where the compiler allows).
template <class V>
VOSTREL_FAST_INLINE V Sqrt(V x)
{
    return FastSqrt(x);
}

// atan(t) for |t| <= kSmallTurn, to within t^7 / 7 < 2e-18.
template <class V>
VOSTREL_FAST_INLINE V SmallAtan(V t)
{
    const V t2 = t * t;
    return t + (t * t2) * (-1.0 / 3 + t2 * (1.0 / 5));
}

// The shifted latitude and longitude of (phi, lambda) in every lane, and
// the mask of the lanes decided. With `rotates` false (a Delta model: no
// scale, no rotation) the terms of the rotation are left out, which changes
// no result (each is a product by 1 or a sum with 0).
template <bool rotates, class V>
VOSTREL_FAST_INLINE FastBits<V> ShiftPoints(const Shift& m, V phi, V lambda, V* phiOut, V* lambdaOut)
{
    FastBits<V> ok = ~FastBits<V>{};
    V sinPhi, cosPhi, sinLambda, cosLambda;
    SinCos(phi, &sinPhi, &cosPhi);
    SinCos(lambda, &sinLambda, &cosLambda);
    // Lengths from here on are w = a / N times the step's: the large parts
    // do not wait for the square root, and nothing divides by it.
    const V w = Sqrt(1.0 - (sinPhi * m.srcE2) * sinPhi);
    const V Nc = m.srcA * cosPhi;
    const V Z = m.srcPolar * sinPhi;

    // X = Nc cos lambda, Y = Nc sin lambda moved, turned by -lambda.
    V along, across, Z2;
    if constexpr (rotates) {
        along = Nc * m.scale + w * (cosLambda * m.tx + sinLambda * m.ty) + Z * (m.ry * cosLambda - m.rx * sinLambda);
        across = w * (cosLambda * m.ty - sinLambda * m.tx) + Nc * m.rz - Z * (m.rx * cosLambda + m.ry * sinLambda);
        Z2 = Z * m.scale + w * m.tz + Nc * (m.rx * sinLambda - m.ry * cosLambda);
    } else {
        along = Nc + w * (cosLambda * m.tx + sinLambda * m.ty);
        across = w * (cosLambda * m.ty - sinLambda * m.tx);
        Z2 = Z + w * m.tz;
    }
    const V tLambda = across / along;
    if constexpr (kOnePoint<V>) {
        if (!SmallTurn(along, tLambda)) return 0;
    } else {
        ok &= SmallTurn(along, tLambda);
    }
    const V pp = along * along + across * across;
    const V p = Sqrt(pp);

    // Bowring on the target ellipsoid: num and den are the step's times r^3
    // and w^4; r^2 = u^2 + v^2 is formed without p, so that the two square
    // roots run side by side.
    const V u = Z2 * m.dstA;
    const V rr = u * u + pp * m.dstBB;
    const V r3 = rr * Sqrt(rr);
    const V num = ((w * m.numFactor) * u) * u * u + Z2 * r3;
    const V den = p * (r3 - (w * m.denFactor) * pp);
    // (num, den) turned by -phi.
    const V phiAlong = den * cosPhi + num * sinPhi;
    const V phiAcross = num * cosPhi - den * sinPhi;
    const V tPhi = phiAcross / phiAlong;
    const V lambda2 = lambda + SmallAtan(tLambda);
    if constexpr (kOnePoint<V>) {
        if (!SmallTurn(phiAlong, tPhi)) return 0;
        if (!(fabs(fabs(lambda2) - kPi) > kSeam)) return 0;
        if (lambda2 > kPi)
            *lambdaOut = (lambda2 - kTwoPiHi) - kTwoPiLo;
        else if (lambda2 < -kPi)
            *lambdaOut = (lambda2 + kTwoPiHi) + kTwoPiLo;
        else
            *lambdaOut = lambda2;
    } else {
        ok &= SmallTurn(phiAlong, tPhi);
        ok &= FastMaskLess(FastConst<V>(kSeam), FastAbs(FastAbs(lambda2) - kPi));
        const FastBits<V> east = FastMaskLess(FastConst<V>(kPi), lambda2);
        const FastBits<V> west = FastMaskLess(lambda2, FastConst<V>(-kPi));
        V wrapped = FastSelect<V>(east, (lambda2 - kTwoPiHi) - kTwoPiLo, lambda2);
        *lambdaOut = FastSelect<V>(west, (lambda2 + kTwoPiHi) + kTwoPiLo, wrapped);
    }
    *phiOut = phi + SmallAtan(tPhi);
    return ok;
}

// The box: latitudes within kLatLimit, longitudes within pi.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> InBox(V phi, V lambda)
{
    return LaneMaskNotAbove(FastAbs(phi), FastConst<V>(kLatLimit)) &
           LaneMaskNotAbove(FastAbs(lambda), FastConst<V>(kPi));
}

}  // namespace datum_shift

#endif  // VOSTREL_MODELS_DATUM_H
