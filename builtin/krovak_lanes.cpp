// The lane kernels of the Krovak steps (builtin/fast.h): the vector forms of
// builtin/krovak_kernel.h, whose double form is the scalar kernels'
// (builtin/krovak_fast.cpp), with the same box tests as masks.
#include "builtin/fast.h"
#include "builtin/fast_lanes.h"
#include "builtin/krovak_kernel.h"

namespace {

using namespace krovak_kernel;

template <class V>
VOSTREL_FAST_INLINE void ForwardLanes(LaneRegisters& lanes, int first)
{
    const V phi = FastLoadLanes<V>(lanes.realX, first), lambda = FastLoadLanes<V>(lanes.realY, first);
    V sumX, sumY, wholeX, wholeY;
    ForwardSums(phi, lambda, &sumX, &sumY);
    const FastBits<V> decided = fast_lanes::Within(phi, kLatLow, kLatHigh) &
                                fast_lanes::Within(lambda, kLonLow, kLonHigh) & FastDecideFloorLanes(sumX, &wholeX) &
                                FastDecideFloorLanes(sumY, &wholeY);
    FastStoreDecidedInts(lanes, first, decided, wholeX, wholeY);
}

template <class V>
VOSTREL_FAST_INLINE void InverseLanes(LaneRegisters& lanes, int first)
{
    V x, y, phi, lambda;
    fast_lanes::LoadIntLanes(lanes, first, kXLow, kXHigh, kYLow, kYHigh, &x, &y);
    InverseReals(x, y, &phi, &lambda);
    fast_lanes::StoreRealLanes(lanes, first, phi, lambda);
}

}  // namespace

VOSTREL_STEP_LANES(LanesFiLambdaKrovak, ForwardLanes)
VOSTREL_STEP_LANES(LanesKrovakFiLambda, InverseLanes)
