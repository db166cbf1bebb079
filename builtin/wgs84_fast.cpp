// The fast kernels of the WGS84 steps (builtin/fast.h): the zone-33 series of
// builtin/wgs84.cpp in double, with the grid's own constants (π as
// 3.14159265, e² = 0.00669438), over the territory around the zone and a
// border.
//
// Each kernel takes one sine and cosine (builtin/fast_sincos.h): the forward
// one of φ, giving sin 2φ, sin 4φ and sin 6φ of the meridian arc by double
// angles; the inverse one of μ, giving the multiples of 2μ for the footpoint
// latitude φ1, then turning sine and cosine from μ to φ1 (less than
// 0.003 rad) by short series. ν/ρ is w/(1 − e²) with w = 1 − e² sin²φ.
//
// Measured against the steps (tests/fastpath/grid_sweep_test.cpp, 10^8
// points each): the forward sums within 3.8e-9 m of the step's (mostly the
// step's latitude in degrees, rounded from an Extended product, one unit
// apart), the inverse latitude and longitude within 4.5e-16 rad.
#include "builtin/fast.h"
#include "builtin/fast_sincos.h"

#include <math.h>
#include <stdint.h>

#include "core/fastpath.h"

namespace {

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
const double kForwardPhiLow = 36.0 * kDegree, kForwardPhiHigh = 64.0 * kDegree;
const double kForwardLambdaLow = -5.0 * kDegree, kForwardLambdaHigh = 35.0 * kDegree;
const int32_t kInverseEastLow = -600000, kInverseEastHigh = 1600000;
const int32_t kInverseYLow = -7200000, kInverseYHigh = -3900000;

}  // namespace

bool FastFiLambdaWgs84Sums(const WorkRegisters& reg, double sums[2])
{
    if (!(reg.realX >= kForwardPhiLow && reg.realX <= kForwardPhiHigh && reg.realY >= kForwardLambdaLow &&
          reg.realY <= kForwardLambdaHigh))
        return false;
    // The step's degrees, then its radians of π = 3.14159265. In the box the
    // reduction by whole turns leaves the longitude within 2e-17° of itself
    // and the latitude is north: no false northing.
    const double phi = (reg.realX * kDegreesPerRadian) * kRadiansPerDegree;
    const double lambda = (reg.realY * kDegreesPerRadian) * kRadiansPerDegree;

    double s, c;
    GridSinCos(phi, &s, &c);
    const double tanPhi = s / c;
    const double nu = kK0A / sqrt(1.0 - kE2 * (s * s));  // k0·ν
    const double T = tanPhi * tanPhi;
    const double C = kEp2 * (c * c);
    const double A = c * (lambda - kLambda0), A2 = A * A;
    const double s2 = 2.0 * s * c, c2 = (c - s) * (c + s);
    const double m = kAF * phi - s2 * (kAC2 - 2.0 * kAC4 * c2 + kAC6 * (3.0 - 4.0 * s2 * s2));

    sums[0] = nu * A *
                  (1.0 + A2 * ((1.0 - T + C) * (1.0 / 6.0) +
                               A2 * (5.0 - 18.0 * T + T * T + 72.0 * C - 58.0 * kEp2) * (1.0 / 120.0))) +
              500000.5;
    sums[1] = kK0 * m +
              nu * tanPhi * A2 *
                  (0.5 + A2 * ((5.0 - T + 9.0 * C + 4.0 * C * C) * (1.0 / 24.0) +
                               A2 * (61.0 - 58.0 * T + T * T + 600.0 * C - 330.0 * kEp2) * (1.0 / 720.0))) +
              0.5;
    return true;
}

bool FastFiLambdaWgs84(WorkRegisters& reg)
{
    double sums[2];
    if (!FastFiLambdaWgs84Sums(reg, sums)) return false;
    int32_t x, north;
    if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &north)) return false;
    reg.intX = x;
    reg.intY = -north;  // north is positive in the box
    return true;
}

bool FastWgs84FiLambda(WorkRegisters& reg)
{
    const int32_t east = reg.intX, y = reg.intY;
    if (east < kInverseEastLow || east > kInverseEastHigh || y < kInverseYLow || y > kInverseYHigh) return false;
    const double north = -(double)y;
    const double x = (double)east - 500000.0;

    // The footpoint latitude φ1 from sin μ and cos μ.
    const double mu = north * kInvK0AF;
    double sMu, cMu;
    GridSinCos(mu, &sMu, &cMu);
    const double s2 = 2.0 * sMu * cMu, c2 = (cMu - sMu) * (cMu + sMu);
    const double phi1 = mu + s2 * (kI2 + 2.0 * kI4 * c2 + kI6 * (3.0 - 4.0 * s2 * s2));
    const double delta = phi1 - mu, d2 = delta * delta;
    const double sinDelta = delta * (1.0 - d2 * (1.0 / 6.0) * (1.0 - d2 * (1.0 / 20.0)));
    const double oneMinusCos = 0.5 * d2 * (1.0 - d2 * (1.0 / 12.0) * (1.0 - d2 * (1.0 / 30.0)));
    const double s = sMu + (cMu * sinDelta - sMu * oneMinusCos);
    const double c = cMu - (sMu * sinDelta + cMu * oneMinusCos);

    const double tanPhi = s / c;
    const double w = 1.0 - kE2 * (s * s);
    const double T = tanPhi * tanPhi, C = kEp2 * (c * c);
    const double D = x * sqrt(w) * kInvK0A, D2 = D * D;  // x/(k0·ν1)

    reg.realX = phi1 - tanPhi * w * kInvOneMinusE2 * D2 *
                           (0.5 - D2 * ((5.0 + 3.0 * T + 10.0 * C - 4.0 * C * C - 9.0 * kEp2) * (1.0 / 24.0) -
                                        D2 * (61.0 + 90.0 * T + 298.0 * C + 45.0 * T * T - 252.0 * kEp2 - 3.0 * C * C) *
                                            (1.0 / 720.0)));
    const double deltaLambda = D *
                               (1.0 - D2 * ((1.0 + 2.0 * T + C) * (1.0 / 6.0) -
                                            D2 * (5.0 - 2.0 * C + 28.0 * T - 3.0 * C * C + 8.0 * kEp2 + 24.0 * T * T) *
                                                (1.0 / 120.0))) /
                               c;
    // λ0 + Δλ with the part of λ0 the double misses.
    const double lambda = kLambda0 + deltaLambda;
    reg.realY = lambda + (((kLambda0 - lambda) + deltaLambda) + kLambda0Lo);
    return true;
}
