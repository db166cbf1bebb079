// The fast kernels of the datum families (core/fastpath.h): the steps of
// models/datum.cpp in double, over latitudes -80° to 80° and longitudes -180°
// to 180°. The arithmetic is models/datum_shift.h, which the lane kernels
// (models/datum_lanes.cpp) share.
//
// The same method: the point on the source ellipsoid, its geocentric move,
// and Bowring's closed formula once on the target ellipsoid. What is computed
// differently is equal in real arithmetic:
// - sin and cos of the input angles come from their series about 0, pi/2
//   or pi (models/datum_shift.h).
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
// angle near pi; the lane kernels give the kernels' results bit for bit.
// Either declines where the turn it adds is not small (a shift of more than
// 4 km at 80°, 25 km on the equator) and where its longitude lies within
// 1e-12 of the ±pi seam, at which the step's could fall on the other side.
#include "core/fastpath.h"
#include "models/datum_shift.h"
#include "models/datum.h"

namespace {

template <bool rotates>
VOSTREL_FAST_INLINE bool FastShift(const datum_shift::Shift& m, WorkRegisters& reg)
{
    double phi, lambda;
    if (datum_shift::ShiftPoints<rotates, double>(m, reg.realX, reg.realY, &phi, &lambda) == 0) return false;
    reg.realX = phi;
    reg.realY = lambda;
    return true;
}

}  // namespace

bool FastHelmertStep(const void* record, WorkRegisters& reg)
{
    return FastShift<true>(datum_shift::HelmertShift(*(const HelmertModel*)record), reg);
}

bool FastDeltaStep(const void* record, WorkRegisters& reg)
{
    return FastShift<false>(datum_shift::DeltaShift(*(const DeltaModel*)record), reg);
}
