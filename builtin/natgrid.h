// The National Grid steps' fast-kernel formulas (builtin/natgrid.cpp is the
// definition; builtin/natgrid_fast.cpp describes the kernels from the
// formulas here), written once over the lane type V of core/fastmath.h
// (double, FastVec2, FastVec4), so that every lane gives the scalar kernel's
// bits.
#ifndef VOSTREL_BUILTIN_NATGRID_H
#define VOSTREL_BUILTIN_NATGRID_H

#include <math.h>
#include <stdint.h>

#include "builtin/range_math.h"
#include "core/fastmath.h"
#include "core/lanes.h"

namespace natgrid_kernel {

// The step's Extended constants as the nearest doubles (φ0 in two parts).
const double kPhi0Hi = 0x1.b5de4288e7ffep-1;  // 0.8552113334772
const double kPhi0Lo = -0x1.6cp-56;
const double kLambda0 = -0x1.1df46a252a4c5p-5;  // -0.0349065850399
const double kAF0 = 6375020.481;
const double kInvAF0 = 0x1.50dbedd62e7d9p-23;  // 1/aF0
const double kE2 = 0.006670539762;
const double kNuOverRhoPerW = 0x1.01b8189ec8e3bp+0;  // aF0/6332495.653397925: ν/ρ = w times this

// The meridian arc as bF0·m1·d + K0 − sin 2φ·(bF0·m2/2 − bF0·m3·cos 2φ + bF0·m4/2·(3 − 4 sin² 2φ)),
// K0 = bF0·(m2 sin 2φ0 − m3 sin 4φ0 + m4 sin 6φ0)/2.
const double kBm1 = 0x1.84735fc2445cap+22;
const double kBm2Half = 0x1.f32be5d177097p+13;
const double kBm3Half = 0x1.0b455e3ae2a0ap+4;
const double kBm4Half = 0x1.6393d9d87a4a8p-6;
const double kBK0 = 0x1.ee74f375790bcp+13;

// The verified boxes, the grid (E 0 to 700000, N 0 to 1300000: latitude
// 49.8° to 61.6° N, longitude 9.5° W to 3.6° E) with wide borders: forward
// latitude 47.5° to 63° N, longitude 12° W to 6° E; inverse E −350000 to
// 950000, N −250000 to 1500000. The latitudes whose sine and cosine the
// kernels take lie within 0.82 and 1.11 rad.
const double kDegree = 0.017453292519943295;
const double kLatLow = 47.5 * kDegree, kLatHigh = 63.0 * kDegree;
const double kLonLow = -12.0 * kDegree, kLonHigh = 6.0 * kDegree;
const int32_t kXLow = -350000, kXHigh = 950000;
const int32_t kYLow = -250000, kYHigh = 1500000;

// The step iterates while |residual| > 0.0001 m. Its residuals and the
// kernel's differ by less than 2.1e-9 m over the box (every northing);
// within 25 times that of the limit the step could make one pass more or
// less, and the kernel declines.
const double kResidualLimit = 0.0001;
const double kResidualMargin = 5.5e-8;
// In the box the step makes at most three passes, moving the first estimate
// by less than 5.4e-5 rad in all. Up to 1e-4 rad the arc's cubic about the
// first estimate is within 1.2e-12 m of the arc, and the series turning sine
// and cosine are exact to 1e-20.
const int kMaxPasses = 4;
const double kMaxShift = 1e-4;

// The meridian arc at φ from sin 2φ and cos 2φ.
template <class V>
VOSTREL_FAST_INLINE V Arc(V phi, V s2, V c2)
{
    const V d = (phi - kPhi0Hi) - kPhi0Lo;
    return kBm1 * d + kBK0 - s2 * (kBm2Half - 2.0 * kBm3Half * c2 + kBm4Half * (3.0 - 4.0 * s2 * s2));
}

// The forward sums (easting and northing + 0.5) at φ, λ inside the forward box.
template <class V>
VOSTREL_FAST_INLINE void ForwardSums(V phi, V lambda, V* eastSum, V* northSum)
{
    V s, c;
    GridSinCos(phi, &s, &c);
    const V t = s / c, T = t * t;
    const V w = 1.0 - kE2 * (s * s);
    const V nu = kAF0 / GridSqrt(w);
    const V eta2 = w * kNuOverRhoPerW - 1.0;
    const V M = Arc(phi, 2.0 * s * c, (c - s) * (c + s));

    const V dLambda = lambda - kLambda0;
    const V P = c * dLambda, P2 = P * P;
    *eastSum = nu * P *
                   (1.0 + P2 * (((eta2 + 1.0) - T) * (1.0 / 6.0) +
                                P2 * (5.0 - (58.0 * eta2 + 18.0) * T + T * T + 14.0 * eta2) * (1.0 / 120.0))) +
               400000.5;
    *northSum = (M - 99999.5) + nu * s * dLambda * P *
                                    (0.5 + P2 * ((5.0 - T + 9.0 * eta2) * (1.0 / 24.0) +
                                                 P2 * (61.0 - 58.0 * T + T * T) * (1.0 / 720.0)));
}

// The inverse at an easting and northing inside the inverse box: all ones in
// the lanes it decides, with their latitude and longitude.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> Inverse(V east, V north, V* phiOut, V* lambdaOut)
{
    // The footpoint latitude, pass for pass as FindFootpointLatitude: the
    // first estimate φe, then φe + shift, each residual from the arc's cubic
    // about φe (the derivatives from sin 2φe and cos 2φe).
    const V arc = north + 100000.0;
    const V phiE = (arc * kInvAF0 + kPhi0Lo) + kPhi0Hi;
    V sE, cE;
    GridSinCos(phiE, &sE, &cE);
    const V s2 = 2.0 * sE * cE, c2 = (cE - sE) * (cE + sE), s2s2 = s2 * s2;
    const V c4 = 1.0 - 2.0 * s2s2, s4 = 2.0 * s2 * c2;
    const V c6 = c2 * (1.0 - 4.0 * s2s2), s6 = s2 * (3.0 - 4.0 * s2s2);
    const V residualE = arc - Arc(phiE, s2, c2);
    const V m1 = kBm1 - 2.0 * (kBm2Half * c2 - 2.0 * kBm3Half * c4 + 3.0 * kBm4Half * c6);    // M′
    const V m2 = 2.0 * kBm2Half * s2 - 8.0 * kBm3Half * s4 + 18.0 * kBm4Half * s6;            // M″/2
    const V m3 = (8.0 * kBm2Half * c2 - 64.0 * kBm3Half * c4 + 216.0 * kBm4Half * c6) / 6.0;  // M‴/6
    V shift = FastConst<V>(0.0), residual = residualE;
    FastBits<V> ok;
    if constexpr (sizeof(V) == sizeof(double)) {
        for (int passes = 0;; ++passes) {
            const double size = fabs(residual);
            if (fabs(size - kResidualLimit) < kResidualMargin) return 0;
            if (!(size > kResidualLimit)) break;
            if (passes == kMaxPasses) return 0;
            shift += residual * kInvAF0;
            if (!(fabs(shift) < kMaxShift)) return 0;
            residual = residualE - shift * (m1 + shift * (m2 + shift * m3));
        }
        ok = ~(uint64_t)0;
    } else {
        // The same passes over the lanes: a lane whose residual is within
        // the limit stops (its shift and residual stay, and pass the same
        // tests again); the loop ends when no lane goes on.
        const V limit = FastConst<V>(kResidualLimit), margin = FastConst<V>(kResidualMargin);
        const V maxShift = FastConst<V>(kMaxShift);
        ok = FastMaskEqual(arc, arc);  // all ones but NaN
        FastBits<V> going = ok;
        for (int passes = 0;; ++passes) {
            const V size = FastAbs(residual);
            ok &= ~FastMaskLess(FastAbs(size - limit), margin);
            going &= FastMaskLess(limit, size);
            if (passes == kMaxPasses) {
                ok &= ~going;
                break;
            }
            if (!LaneAny<V>(going & ok)) break;
            shift = FastSelect<V>(going, shift + residual * kInvAF0, shift);
            ok &= ~(going & ~FastMaskLess(FastAbs(shift), maxShift));
            residual = FastSelect<V>(going, residualE - shift * (m1 + shift * (m2 + shift * m3)), residual);
        }
    }
    const V phi = phiE + shift;
    const V d2 = shift * shift;
    const V sinShift = shift * (1.0 - d2 * (1.0 / 6.0));
    const V oneMinusCos = 0.5 * d2 * (1.0 - d2 * (1.0 / 12.0));
    const V s = sE + (cE * sinShift - sE * oneMinusCos);
    const V c = cE - (sE * sinShift + cE * oneMinusCos);

    const V w = 1.0 - kE2 * (s * s);
    const V nuOverRho = w * kNuOverRhoPerW;
    const V eta2 = nuOverRho - 1.0;
    const V invK = 1.0 / c;
    const V t = s * invK, t2 = t * t, t4 = t2 * t2;

    const V q = (east - 400000.0) * GridSqrt(w) * kInvAF0, q2 = q * q;  // (E − E0)/ν
    const V A = q2 * t * nuOverRho;
    *phiOut = phi - A * (0.5 - q2 * (((3.0 - 9.0 * eta2) * t2 + 5.0 + eta2) * (1.0 / 24.0) -
                                     q2 * (61.0 + 90.0 * t2 + 45.0 * t4) * (1.0 / 720.0)));
    *lambdaOut = q * invK *
                     (1.0 - q2 * ((nuOverRho + 2.0 * t2) * (1.0 / 6.0) -
                                  q2 * ((5.0 + 28.0 * t2 + 24.0 * t4) * (1.0 / 120.0) -
                                        q2 * (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t4 * t2) * (1.0 / 5040.0)))) +
                 kLambda0;
    return ok;
}

// The inverse's latitude and longitude, where the footpoint's passes decide:
// lanes outside the box stand at the grid's origin, inside every bound of the
// passes, so that they end no later.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> InverseReals(V east, V north, V* phi, V* lambda)
{
    if constexpr (!kOnePoint<V>) {
        const FastBits<V> inBox = LaneMaskWithin(east, kXLow, kXHigh) & LaneMaskWithin(north, kYLow, kYHigh);
        east = FastSelect<V>(inBox, east, FastConst<V>(0.0));
        north = FastSelect<V>(inBox, north, FastConst<V>(0.0));
    }
    return Inverse(east, north, phi, lambda);
}

}  // namespace natgrid_kernel

#endif  // VOSTREL_BUILTIN_NATGRID_H
