// The lane kernels of the WGS84 steps (builtin/fast.h): the arithmetic of
// the scalar kernels (builtin/wgs84_kernel.h) over two lanes at a time in
// SSE2 or four in AVX2, the boxes as masks.
#include "builtin/fast.h"
#include "builtin/wgs84_kernel.h"

#include "core/fastpath.h"

using namespace wgs84_kernel;

namespace {

template <class V>
VOSTREL_FAST_INLINE void ForwardLanes(LaneRegisters& lanes, int first)
{
    const V realX = GridLoadReals<V>(lanes.realX, first), realY = GridLoadReals<V>(lanes.realY, first);
    const FastBits<V> inBox = GridMaskWithin(realX, kForwardPhiLow, kForwardPhiHigh) &
                              GridMaskWithin(realY, kForwardLambdaLow, kForwardLambdaHigh);
    V xSum, northSum, x, north;
    ForwardSums(realX, realY, &xSum, &northSum);
    const FastBits<V> decided = inBox & FastDecideFloorLanes(xSum, &x) & FastDecideFloorLanes(northSum, &north);
    // North is positive in the box: intY is its negation.
    FastStoreDecidedInts(lanes, first, decided, x, FastConst<V>(0.0) - north);
}

template <class V>
VOSTREL_FAST_INLINE void InverseLanes(LaneRegisters& lanes, int first)
{
    const V east = GridLoadInts<V>(lanes.intX, first), y = GridLoadInts<V>(lanes.intY, first);
    const FastBits<V> inBox = GridMaskWithin(east, kInverseEastLow, kInverseEastHigh) &
                              GridMaskWithin(y, kInverseYLow, kInverseYHigh);
    V phi, lambda;
    Inverse(east, FastConst<V>(0.0) - y, &phi, &lambda);
    GridStoreDecidedReals(lanes, first, inBox, phi, lambda);
}

}  // namespace

VOSTREL_STEP_LANES(LanesFiLambdaWgs84, ForwardLanes)
VOSTREL_STEP_LANES(LanesWgs84FiLambda, InverseLanes)
