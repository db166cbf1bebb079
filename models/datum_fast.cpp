// The fast kernels of the datum families (core/boxkernel.h): the steps of
// models/datum.cpp in double, over latitudes -80° to 80° and longitudes -180°
// to 180°. The arithmetic is in models/datum.h; here are the kernels'
// descriptions.
//
// The same method: the point on the source ellipsoid, its geocentric move,
// and Bowring's closed formula once on the target ellipsoid. What is computed
// differently is equal in real arithmetic:
// - sin and cos of the input angles come from their series about 0, pi/2
//   or pi (models/datum.h).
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
#include "core/boxkernel.h"
#include "models/datum.h"

namespace {

// A datum kernel over the records of Model, whose numbers were derived at
// set-up (Model::fast).
template <class Model, bool rotates>
struct Kernel : KernelShape<Model, kKindRealPair, kKindRealPair> {
    typedef Model Record;
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Box(const Record&, V phi, V lambda)
    {
        return datum_shift::InBox(phi, lambda);
    }
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Formulas(const Record& m, FastBits<V>, V phi, V lambda, V* phiOut,
                                                    V* lambdaOut)
    {
        return datum_shift::ShiftPoints<rotates, V>(m.fast, phi, lambda, phiOut, lambdaOut);
    }
};

}  // namespace

const KernelForms kHelmertKernels = BoxKernel<Kernel<HelmertModel, true>>::kForms;
const KernelForms kDeltaKernels = BoxKernel<Kernel<DeltaModel, false>>::kForms;
