// The WGS84 steps' fast-kernel formulas (builtin/wgs84.cpp is the
// definition; builtin/wgs84_fast.cpp describes the kernels from the formulas
// here), written once over the lane type V of core/fastmath.h (double,
// FastVec2, FastVec4), so that every lane gives the scalar kernel's bits.
#ifndef VOSTREL_BUILTIN_WGS84_H
#define VOSTREL_BUILTIN_WGS84_H

#include <math.h>
#include <stdint.h>

#include "builtin/range_math.h"
#include "core/fastmath.h"
#include "core/lanes.h"

namespace wgs84_kernel {

const double kDegreesPerRadian = 57.29577951308232;
const double kRadiansPerDegree = 0x1.1df46a1fae711p-6;  // 3.14159265/180, as the step rounds it
const double kLambda0 = 0x1.0c15237db38ap-2;            // 15·3.14159265/180
const double kLambda0Lo = 0x1.6ap-56;                   // what the double misses of it
const double kA = 6378137.0;
const double kE2 = 0.00669438;
const double kInvOneMinusE2 = 0x1.01b9adfe247a5p+0;  // 1/(1 − e²)
const double kEp2 = 0x1.b9adfe247a4ddp-8;            // e′², as the step rounds it
const double kK0 = 0.9996;
const double kK0A = 0x1.852286fb15b57p+22;     // k0·a
const double kInvK0A = 0x1.50d44886d629fp-23;  // 1/(k0·a)

// The meridian arc a·(f·φ − c2 sin 2φ + c4 sin 4φ − c6 sin 6φ), each factor
// times a; and the footpoint series μ + i2 sin 2μ + i4 sin 4μ + i6 sin 6μ,
// with μ = northing/(k0·a·f).
const double kAF = 0x1.84a36495729efp+22;
const double kAC2 = 0x1.f534111d60b5ap+13;
const double kAC4 = 0x1.0d50b1c3439d2p+4;
const double kAC6 = 0x1.652f0a94c6babp-6;
const double kInvK0AF = 0x1.516504ca18a0ap-23;
const double kI2 = 0x1.4a25cba3f6572p-9;
const double kI4 = 0x1.f0bba4157f582p-19;
const double kI6 = 0x1.ffcf5374ed2c5p-28;

// The verified boxes, zone 33 (12° to 18° E) and the countries around it
// with wide borders: forward latitude 36° to 64° N, longitude 5° W to 35° E;
// inverse easting −600000 to 1600000, northing 3900000 to 7200000 (intY
// −7200000 to −3900000). The angles whose sine and cosine the kernels take,
// φ and μ, lie within 0.61 and 1.14 rad.
const double kDegree = 0.017453292519943295;
const double kLatLow = 36.0 * kDegree, kLatHigh = 64.0 * kDegree;
const double kLonLow = -5.0 * kDegree, kLonHigh = 35.0 * kDegree;
const int32_t kXLow = -600000, kXHigh = 1600000;
const int32_t kYLow = -7200000, kYHigh = -3900000;

// The forward sums (x + 0.5 and northing + 0.5) at the registers' latitude
// and longitude inside the forward box.
template <class V>
VOSTREL_FAST_INLINE void ForwardSums(V realX, V realY, V* xSum, V* northSum)
{
    // The step's degrees, then its radians of π = 3.14159265. In the box the
    // reduction by whole turns leaves the longitude within 2e-17° of itself
    // and the latitude is north: no false northing.
    const V phi = (realX * kDegreesPerRadian) * kRadiansPerDegree;
    const V lambda = (realY * kDegreesPerRadian) * kRadiansPerDegree;

    V s, c;
    GridSinCos(phi, &s, &c);
    const V tanPhi = s / c;
    const V nu = kK0A / GridSqrt(1.0 - kE2 * (s * s));  // k0·ν
    const V T = tanPhi * tanPhi;
    const V C = kEp2 * (c * c);
    const V A = c * (lambda - kLambda0), A2 = A * A;
    const V s2 = 2.0 * s * c, c2 = (c - s) * (c + s);
    const V m = kAF * phi - s2 * (kAC2 - 2.0 * kAC4 * c2 + kAC6 * (3.0 - 4.0 * s2 * s2));

    *xSum = nu * A *
                (1.0 + A2 * ((1.0 - T + C) * (1.0 / 6.0) +
                             A2 * (5.0 - 18.0 * T + T * T + 72.0 * C - 58.0 * kEp2) * (1.0 / 120.0))) +
            500000.5;
    *northSum = kK0 * m +
                nu * tanPhi * A2 *
                    (0.5 + A2 * ((5.0 - T + 9.0 * C + 4.0 * C * C) * (1.0 / 24.0) +
                                 A2 * (61.0 - 58.0 * T + T * T + 600.0 * C - 330.0 * kEp2) * (1.0 / 720.0))) +
                0.5;
}

// The inverse at an easting and northing (−intY) inside the inverse box.
template <class V>
VOSTREL_FAST_INLINE void Inverse(V east, V north, V* phiOut, V* lambdaOut)
{
    const V x = east - 500000.0;

    // The footpoint latitude φ1 from sin μ and cos μ.
    const V mu = north * kInvK0AF;
    V sMu, cMu;
    GridSinCos(mu, &sMu, &cMu);
    const V s2 = 2.0 * sMu * cMu, c2 = (cMu - sMu) * (cMu + sMu);
    const V phi1 = mu + s2 * (kI2 + 2.0 * kI4 * c2 + kI6 * (3.0 - 4.0 * s2 * s2));
    const V delta = phi1 - mu, d2 = delta * delta;
    const V sinDelta = delta * (1.0 - d2 * (1.0 / 6.0) * (1.0 - d2 * (1.0 / 20.0)));
    const V oneMinusCos = 0.5 * d2 * (1.0 - d2 * (1.0 / 12.0) * (1.0 - d2 * (1.0 / 30.0)));
    const V s = sMu + (cMu * sinDelta - sMu * oneMinusCos);
    const V c = cMu - (sMu * sinDelta + cMu * oneMinusCos);

    const V tanPhi = s / c;
    const V w = 1.0 - kE2 * (s * s);
    const V T = tanPhi * tanPhi, C = kEp2 * (c * c);
    const V D = x * GridSqrt(w) * kInvK0A, D2 = D * D;  // x/(k0·ν1)

    *phiOut = phi1 - tanPhi * w * kInvOneMinusE2 * D2 *
                         (0.5 - D2 * ((5.0 + 3.0 * T + 10.0 * C - 4.0 * C * C - 9.0 * kEp2) * (1.0 / 24.0) -
                                      D2 * (61.0 + 90.0 * T + 298.0 * C + 45.0 * T * T - 252.0 * kEp2 - 3.0 * C * C) *
                                          (1.0 / 720.0)));
    const V deltaLambda = D *
                          (1.0 - D2 * ((1.0 + 2.0 * T + C) * (1.0 / 6.0) -
                                       D2 * (5.0 - 2.0 * C + 28.0 * T - 3.0 * C * C + 8.0 * kEp2 + 24.0 * T * T) *
                                           (1.0 / 120.0))) /
                          c;
    // λ0 + Δλ with the part of λ0 the double misses.
    const V lambda = kLambda0 + deltaLambda;
    *lambdaOut = lambda + (((kLambda0 - lambda) + deltaLambda) + kLambda0Lo);
}

// The inverse at x and the negated northing y (intY), every lane computed.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> InverseReals(V x, V y, V* phi, V* lambda)
{
    Inverse(x, FastConst<V>(0.0) - y, phi, lambda);
    return LaneAll<V>();
}

}  // namespace wgs84_kernel

#endif  // VOSTREL_BUILTIN_WGS84_H
