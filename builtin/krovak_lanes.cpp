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

void ForwardSse2(LaneRegisters& lanes)
{
    ForwardLanes<FastVec2>(lanes, 0);
    ForwardLanes<FastVec2>(lanes, 2);
}
VOSTREL_FAST_AVX2 void ForwardAvx2(LaneRegisters& lanes) { ForwardLanes<FastVec4>(lanes, 0); }

void InverseSse2(LaneRegisters& lanes)
{
    InverseLanes<FastVec2>(lanes, 0);
    InverseLanes<FastVec2>(lanes, 2);
}
VOSTREL_FAST_AVX2 void InverseAvx2(LaneRegisters& lanes) { InverseLanes<FastVec4>(lanes, 0); }

}  // namespace

void LanesFiLambdaKrovak(LaneRegisters& lanes)
{
    if (lanes.laneSet == kFastLaneSetAvx2)
        ForwardAvx2(lanes);
    else
        ForwardSse2(lanes);
}

void LanesKrovakFiLambda(LaneRegisters& lanes)
{
    if (lanes.laneSet == kFastLaneSetAvx2)
        InverseAvx2(lanes);
    else
        InverseSse2(lanes);
}
