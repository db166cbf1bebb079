// The fast kernels of the datum families (core/fastpath.h): the steps of
// models/datum.cpp in double, over latitudes -80° to 80° and longitudes -180°
// to 180°.
//
// The same method: the point on the source ellipsoid, its geocentric move,
// and Bowring's closed formula once on the target ellipsoid. What is computed
// differently is equal in real arithmetic:
// - sin and cos of the input angles come from the polynomials below.
// - Every length is w = a / N times the step's (w = sqrt(1 - e^2 sin^2 phi)),
//   so that no division waits on the square root.
// - The moved point is taken in the frame of the input meridian: `along` and
//   `across` are X2, Y2 turned by -lambda. Their large parts then come out
//   directly (cos^2 + sin^2 = 1), and p = |(X2, Y2)|.
// - Bowring's theta is never formed: sin and cos of it are u / r and v / r
//   with r = |(u, v)|, and the two terms of the latitude's atan2 are taken
//   times r^3, which leaves their ratio.
// - Each result angle is the input angle plus the small angle between them:
//   atan(t) of its tangent t, by its series to t^5 (|t| <= 2^-8: the first
//   term left out is below 2e-18 rad, and below 1e-22 for the shifts of
//   hundreds of metres that datums have).
// Against the steps over the box, with the shipped Helmert models and two
// Delta models (tests/fastpath/datum_sweep_test.cpp, 2 * 10^7 points each),
// both kernels stay within 6.7e-16 rad, 1.5 units in the last place of an
// angle near pi. Either declines where the turn it adds is not small (a
// shift of more than 4 km at 80°, 25 km on the equator) and where its
// longitude lies within 1e-12 of the ±pi seam, at which the step's could
// fall on the other side.
#include <float.h>
#include <math.h>

#include "core/fastpath.h"
#include "models/models.h"

namespace {

const double kPi = 3.141592653589793;
const double kPiHi = kPi, kPiLo = 1.2246467991473532e-16;
const double kHalfPiHi = 1.5707963267948966, kHalfPiLo = 6.123233995736766e-17;
const double kTwoPiHi = 6.283185307179586, kTwoPiLo = 2.4492935982947064e-16;
const double kLatLimit = 80 * 0.017453292519943295;
const double kSmallTurn = 0.00390625;  // 2^-8
const double kSeam = 1e-12;

struct Shift {
    double srcA, srcE2, dstA, dstB, dstAxesSqDiff;
    double tx, ty, tz, scale, rx, ry, rz;
};

// sin and cos of |x| <= pi/4 (and a little more) by their Taylor series to
// x^17 and x^18 (the terms left out are below 1e-19), the polynomials in x^2
// evaluated in pairs (Estrin) for a short chain of operations.
inline void QuarterSinCos(double x, double* s, double* c)
{
    const double y = x * x;
    const double y2 = y * y, y4 = y2 * y2;
    const double r0 = -1.0 / 6 + y * (1.0 / 120), r1 = -1.0 / 5040 + y * (1.0 / 362880);
    const double r2 = -1.0 / 39916800 + y * (1.0 / 6227020800.0);
    const double r3 = -1.0 / 1307674368000.0 + y * (1.0 / 355687428096000.0);
    const double q0 = -1.0 / 2 + y * (1.0 / 24), q1 = -1.0 / 720 + y * (1.0 / 40320);
    const double q2 = -1.0 / 3628800 + y * (1.0 / 479001600);
    const double q3 = -1.0 / 87178291200.0 + y * (1.0 / 20922789888000.0);
    const double q4 = -1.0 / 6402373705728000.0;
    *s = x + (x * y) * ((r0 + y2 * r1) + y4 * (r2 + y2 * r3));
    *c = 1 + y * (((q0 + y2 * q1) + y4 * (q2 + y2 * q3)) + (y4 * y4) * q4);
}

// sin and cos of |x| <= pi: |x| taken to within pi/4 of 0, pi/2 or pi (the
// differences with pi/2 and pi in two parts are exact but for the last
// rounding), then the quarter's series. Within 1.9e-16 of the true values
// (about 1.5 units in the last place), measured against the x87 functions
// over 10^7 points of -pi to pi; the C library's are within 0.6e-16, but
// the 32-bit target's (mingw-w64, under Wine) take 50 ns for the pair, these
// 8.5 (glibc's 9, these 6.5).
inline void SinCos(double x, double* s, double* c)
{
    const double a = fabs(x);
    double sa, ca;
    if (a <= 0.7853981633974483) {
        QuarterSinCos(a, &sa, &ca);
    } else if (a <= 2.356194490192345) {
        QuarterSinCos((kHalfPiHi - a) + kHalfPiLo, &ca, &sa);
    } else {
        QuarterSinCos((kPiHi - a) + kPiLo, &sa, &ca);
        ca = -ca;
    }
    *s = x < 0 ? -sa : sa;
    *c = ca;
}

// The tangent of a turn by the angle of (along, across), when it is small
// and along finite (false for NaN).
inline bool SmallTurn(double across, double along, double* t)
{
    *t = across / along;
    return along > 0 && along <= DBL_MAX && fabs(*t) <= kSmallTurn;
}

// atan(t) for |t| <= kSmallTurn, to within t^7 / 7 < 2e-18.
inline double SmallAtan(double t)
{
    const double t2 = t * t;
    return t + (t * t2) * (-1.0 / 3 + t2 * (1.0 / 5));
}

bool FastShift(const Shift& m, WorkRegisters& reg)
{
    const double phi = reg.realX, lambda = reg.realY;
    if (!(fabs(phi) <= kLatLimit && fabs(lambda) <= kPi)) return false;
    double sinPhi, cosPhi, sinLambda, cosLambda;
    SinCos(phi, &sinPhi, &cosPhi);
    SinCos(lambda, &sinLambda, &cosLambda);
    // Lengths from here on are w = a / N times the step's: the large parts
    // do not wait for the square root, and nothing divides by it.
    const double w = sqrt(1 - (sinPhi * m.srcE2) * sinPhi);
    const double Nc = m.srcA * cosPhi;
    const double Z = ((1 - m.srcE2) * m.srcA) * sinPhi;

    // X = Nc cos lambda, Y = Nc sin lambda moved, turned by -lambda.
    const double along = Nc * m.scale + w * (cosLambda * m.tx + sinLambda * m.ty) +
                         Z * (m.ry * cosLambda - m.rx * sinLambda);
    const double across = w * (cosLambda * m.ty - sinLambda * m.tx) + Nc * m.rz -
                          Z * (m.rx * cosLambda + m.ry * sinLambda);
    const double Z2 = Z * m.scale + w * m.tz + Nc * (m.rx * sinLambda - m.ry * cosLambda);
    double tLambda, tPhi;
    if (!SmallTurn(across, along, &tLambda)) return false;
    const double pp = along * along + across * across;
    const double p = sqrt(pp);

    // Bowring on the target ellipsoid: num and den are the step's times r^3
    // and w^4; r^2 = u^2 + v^2 is formed without p, so that the two square
    // roots run side by side.
    const double u = Z2 * m.dstA;
    const double rr = u * u + pp * (m.dstB * m.dstB);
    const double r3 = rr * sqrt(rr);
    const double num = ((w * (m.dstAxesSqDiff / m.dstB)) * u) * u * u + Z2 * r3;
    const double den = p * (r3 - (w * ((m.dstAxesSqDiff / m.dstA) * (m.dstB * m.dstB * m.dstB))) * pp);
    // (num, den) turned by -phi.
    const double phiAlong = den * cosPhi + num * sinPhi;
    const double phiAcross = num * cosPhi - den * sinPhi;
    if (!SmallTurn(phiAcross, phiAlong, &tPhi)) return false;

    double lambda2 = lambda + SmallAtan(tLambda);
    if (!(fabs(fabs(lambda2) - kPi) > kSeam)) return false;
    if (lambda2 > kPi)
        lambda2 = (lambda2 - kTwoPiHi) - kTwoPiLo;
    else if (lambda2 < -kPi)
        lambda2 = (lambda2 + kTwoPiHi) + kTwoPiLo;
    reg.realX = phi + SmallAtan(tPhi);
    reg.realY = lambda2;
    return true;
}

}  // namespace

bool FastHelmertStep(const void* record, WorkRegisters& reg)
{
    const HelmertModel& m = *(const HelmertModel*)record;
    const Shift shift = {m.srcA, m.srcE2, m.dstA, m.dstB, m.dstAxesSqDiff, m.tx, m.ty, m.tz, m.scale, m.rx, m.ry, m.rz};
    return FastShift(shift, reg);
}

bool FastDeltaStep(const void* record, WorkRegisters& reg)
{
    const DeltaModel& m = *(const DeltaModel*)record;
    const Shift shift = {m.srcA, m.srcE2, m.dstA, m.dstB, m.dstAxesSqDiff, m.tx, m.ty, m.tz, 1, 0, 0, 0};
    return FastShift(shift, reg);
}
