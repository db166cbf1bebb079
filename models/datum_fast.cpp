// The fast kernels of the datum families (core/fastpath.h): the steps of
// models/datum.cpp in double, over latitudes -80° to 80° and longitudes -180°
// to 180°.
//
// The same method: the point on the source ellipsoid, its geocentric move,
// and Bowring's closed formula once on the target ellipsoid. Three things are
// computed differently, exactly equal in real arithmetic:
// - The moved point is taken in the frame of the input meridian: `along` and
//   `across` are X2, Y2 turned by -lambda. Their large parts then come out
//   directly (cos^2 + sin^2 = 1), and p = |(X2, Y2)|.
// - sin and cos of Bowring's theta are tan theta's own: u / r and v / r with
//   r = |(u, v)|, without the angle.
// - Each result angle is the input angle plus the small angle between them:
//   atan(t) of its tangent t, by its series to t^5 (|t| <= 2^-8: the first
//   term left out is below 2e-18 rad, and below 1e-22 for the shifts of
//   hundreds of metres that datums have).
// Against the steps over the box (tests/fastpath/datum_sweep_test.cpp) both
// kernels stay within 5e-16 rad. Either declines where the turn it adds is
// not small (a shift of hundreds of kilometres) and where its longitude lies
// within 1e-12 of the ±pi seam, at which the step's could fall on the other
// side.
#include <math.h>

#include "core/fastpath.h"
#include "models/models.h"

namespace {

const double kPi = 3.141592653589793;
const double kTwoPiHi = 6.283185307179586, kTwoPiLo = 2.4492935982947064e-16;
const double kLatLimit = 80 * 0.017453292519943295;
const double kSmallTurn = 0.00390625;  // 2^-8
const double kSeam = 1e-12;

struct Shift {
    double srcA, srcE2, dstA, dstB, dstAxesSqDiff;
    double tx, ty, tz, scale, rx, ry, rz;
};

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
    const double sinPhi = sin(phi), cosPhi = cos(phi);
    const double sinLambda = sin(lambda), cosLambda = cos(lambda);
    // Lengths below are w = a / N times the step's, w known only after a
    // square root: the large parts do not wait for it, and nothing divides.
    const double w = sqrt(1 - (sinPhi * m.srcE2) * sinPhi);
    const double Nc = m.srcA * cosPhi;
    const double Z = ((1 - m.srcE2) * m.srcA) * sinPhi;

    // X = Nc cos lambda, Y = Nc sin lambda moved, turned by -lambda.
    const double along = Nc * m.scale + w * (cosLambda * m.tx + sinLambda * m.ty) +
                         Z * (m.ry * cosLambda - m.rx * sinLambda);
    const double across = w * (cosLambda * m.ty - sinLambda * m.tx) + Nc * m.rz -
                          Z * (m.rx * cosLambda + m.ry * sinLambda);
    const double Z2 = Z * m.scale + w * m.tz + Nc * (m.rx * sinLambda - m.ry * cosLambda);
    if (!(along > 0 && fabs(across) <= kSmallTurn * along)) return false;
    const double pp = along * along + across * across;
    const double p = sqrt(pp);

    // Bowring on the target ellipsoid, num and den times r^3 (their ratio
    // is the step's), and times w^3 as their lengths are; r^2 = u^2 + v^2
    // without p, so that the two square roots run side by side.
    const double u = Z2 * m.dstA;
    const double rr = u * u + pp * (m.dstB * m.dstB);
    const double r3 = rr * sqrt(rr);
    const double num = ((w * (m.dstAxesSqDiff / m.dstB)) * u) * u * u + Z2 * r3;
    const double den = p * (r3 - (w * ((m.dstAxesSqDiff / m.dstA) * (m.dstB * m.dstB * m.dstB))) * pp);
    // (num, den) turned by -phi.
    const double phiAlong = den * cosPhi + num * sinPhi;
    const double phiAcross = num * cosPhi - den * sinPhi;
    if (!(phiAlong > 0 && fabs(phiAcross) <= kSmallTurn * phiAlong)) return false;

    double lambda2 = lambda + SmallAtan(across / along);
    if (!(fabs(fabs(lambda2) - kPi) > kSeam)) return false;
    if (lambda2 > kPi)
        lambda2 = (lambda2 - kTwoPiHi) - kTwoPiLo;
    else if (lambda2 < -kPi)
        lambda2 = (lambda2 + kTwoPiHi) + kTwoPiLo;
    reg.realX = phi + SmallAtan(phiAcross / phiAlong);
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
