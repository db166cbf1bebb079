// The arithmetic of the datum families' fast kernels (models/datum_fast.cpp)
// and lane kernels (models/datum_lanes.cpp), written once over the lane type
// (core/fastmath.h): plain double for the kernel, FastVec2 and FastVec4 for
// the lanes, which therefore give each lane the kernel's decision and its
// outputs bit for bit. The method and its measured error are described in
// models/datum_fast.cpp.
#ifndef VOSTREL_MODELS_DATUM_SHIFT_H
#define VOSTREL_MODELS_DATUM_SHIFT_H

#include <float.h>

#include "core/fastmath.h"
#include "core/fastpath.h"
#include "models/lane_masks.h"
#include "models/models.h"

namespace datum_shift {

const double kPi = 3.141592653589793;
const double kTwoPiHi = 6.283185307179586, kTwoPiLo = 2.4492935982947064e-16;
const double kLatLimit = 80 * 0.017453292519943295;
const double kSmallTurn = 0.00390625;  // 2^-8
const double kSeam = 1e-12;

// A model's numbers as the arithmetic uses them. `rotates` is false for a
// Delta model (no scale, no rotation): its terms are then left out, which
// changes no result (each is a product by 1 or a sum with 0).
struct Shift {
    double srcA, srcE2, srcPolar;  // srcPolar = (1 - e^2) a
    double dstA, dstBB;            // dstBB = b^2
    double numFactor, denFactor;   // (a^2 - b^2) / b and (a^2 - b^2) / a * b^3
    double tx, ty, tz, scale, rx, ry, rz;
    bool rotates;
};

inline Shift MakeShift(double srcA, double srcE2, double dstA, double dstB, double dstAxesSqDiff, double tx, double ty,
                       double tz, double scale, double rx, double ry, double rz, bool rotates)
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
                     rz,
                     rotates};
    return s;
}
inline Shift HelmertShift(const HelmertModel& m)
{
    return MakeShift(m.srcA, m.srcE2, m.dstA, m.dstB, m.dstAxesSqDiff, m.tx, m.ty, m.tz, m.scale, m.rx, m.ry, m.rz,
                     true);
}
inline Shift DeltaShift(const DeltaModel& m)
{
    return MakeShift(m.srcA, m.srcE2, m.dstA, m.dstB, m.dstAxesSqDiff, m.tx, m.ty, m.tz, 1, 0, 0, 0, false);
}

// The mask of a turn by the angle of (along, across) whose tangent t is
// small, with along positive and finite (none for NaN).
template <class V>
VOSTREL_FAST_INLINE FastBits<V> SmallTurn(V along, V t)
{
    return FastMaskLess(FastConst<V>(0.0), along) & LaneMaskNotAbove(along, FastConst<V>(DBL_MAX)) &
           LaneMaskNotAbove(LaneAbs(t), FastConst<V>(kSmallTurn));
}

// atan(t) for |t| <= kSmallTurn, to within t^7 / 7 < 2e-18.
template <class V>
VOSTREL_FAST_INLINE V SmallAtan(V t)
{
    const V t2 = t * t;
    return t + (t * t2) * (-1.0 / 3 + t2 * (1.0 / 5));
}

// The shifted latitude and longitude of (phi, lambda) in every lane, and
// the mask of the lanes decided.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> ShiftPoints(const Shift& m, V phi, V lambda, V* phiOut, V* lambdaOut)
{
    FastBits<V> ok = LaneMaskNotAbove(LaneAbs(phi), FastConst<V>(kLatLimit)) &
                     LaneMaskNotAbove(LaneAbs(lambda), FastConst<V>(kPi));
    V sinPhi, cosPhi, sinLambda, cosLambda;
    FastSinCos(phi, &sinPhi, &cosPhi);
    FastSinCos(lambda, &sinLambda, &cosLambda);
    // Lengths from here on are w = a / N times the step's: the large parts
    // do not wait for the square root, and nothing divides by it.
    const V w = FastSqrt(1.0 - (sinPhi * m.srcE2) * sinPhi);
    const V Nc = m.srcA * cosPhi;
    const V Z = m.srcPolar * sinPhi;

    // X = Nc cos lambda, Y = Nc sin lambda moved, turned by -lambda.
    V along = w * (cosLambda * m.tx + sinLambda * m.ty);
    V across = w * (cosLambda * m.ty - sinLambda * m.tx);
    V Z2 = w * m.tz;
    if (m.rotates) {
        along = Nc * m.scale + along + Z * (m.ry * cosLambda - m.rx * sinLambda);
        across = across + Nc * m.rz - Z * (m.rx * cosLambda + m.ry * sinLambda);
        Z2 = Z * m.scale + Z2 + Nc * (m.rx * sinLambda - m.ry * cosLambda);
    } else {
        along = Nc + along;
        Z2 = Z + Z2;
    }
    const V tLambda = across / along;
    ok &= SmallTurn(along, tLambda);
    const V pp = along * along + across * across;
    const V p = FastSqrt(pp);

    // Bowring on the target ellipsoid: num and den are the step's times r^3
    // and w^4; r^2 = u^2 + v^2 is formed without p, so that the two square
    // roots run side by side.
    const V u = Z2 * m.dstA;
    const V rr = u * u + pp * m.dstBB;
    const V r3 = rr * FastSqrt(rr);
    const V num = ((w * m.numFactor) * u) * u * u + Z2 * r3;
    const V den = p * (r3 - (w * m.denFactor) * pp);
    // (num, den) turned by -phi.
    const V phiAlong = den * cosPhi + num * sinPhi;
    const V phiAcross = num * cosPhi - den * sinPhi;
    const V tPhi = phiAcross / phiAlong;
    ok &= SmallTurn(phiAlong, tPhi);

    const V lambda2 = lambda + SmallAtan(tLambda);
    ok &= FastMaskLess(FastConst<V>(kSeam), LaneAbs(LaneAbs(lambda2) - kPi));
    const FastBits<V> east = FastMaskLess(FastConst<V>(kPi), lambda2);
    const FastBits<V> west = FastMaskLess(lambda2, FastConst<V>(-kPi));
    V wrapped = FastSelect<V>(east, (lambda2 - kTwoPiHi) - kTwoPiLo, lambda2);
    wrapped = FastSelect<V>(west, (lambda2 + kTwoPiHi) + kTwoPiLo, wrapped);
    *phiOut = phi + SmallAtan(tPhi);
    *lambdaOut = wrapped;
    return ok;
}

// The lanes first to first + lanes of V - 1: outputs written in every one,
// the bits of those not decided cleared.
template <class V>
VOSTREL_FAST_INLINE void ShiftLanes(const Shift& m, LaneRegisters& lanes, int first)
{
    V phi2, lambda2;
    const FastBits<V> ok = ShiftPoints(m, FastLoadLanes<V>(lanes.realX, first), FastLoadLanes<V>(lanes.realY, first),
                                       &phi2, &lambda2);
    FastStoreLanes(lanes.realX, first, phi2);
    FastStoreLanes(lanes.realY, first, lambda2);
    LaneKeepDecided<V>(lanes, first, ok);
}

}  // namespace datum_shift

#endif  // VOSTREL_MODELS_DATUM_SHIFT_H
