// The lane kernels of the National Grid steps (builtin/fast.h): the
// arithmetic of the scalar kernels (builtin/natgrid_kernel.h) over two lanes
// at a time in SSE2 or four in AVX2, the boxes as masks.
#include "builtin/fast.h"
#include "builtin/natgrid_kernel.h"

#include "core/fastpath.h"

using namespace natgrid_kernel;

namespace {

template <class V>
VOSTREL_FAST_INLINE void ForwardLanes(LaneRegisters& lanes, int first)
{
    const V phi = GridLoadReals<V>(lanes.realX, first), lambda = GridLoadReals<V>(lanes.realY, first);
    const FastBits<V> inBox = GridMaskWithin(phi, kForwardPhiLow, kForwardPhiHigh) &
                              GridMaskWithin(lambda, kForwardLambdaLow, kForwardLambdaHigh);
    V eastSum, northSum, east, north;
    ForwardSums(phi, lambda, &eastSum, &northSum);
    const FastBits<V> decided = inBox & FastDecideFloorLanes(eastSum, &east) & FastDecideFloorLanes(northSum, &north);
    FastStoreDecidedInts(lanes, first, decided, east, north);
}

template <class V>
VOSTREL_FAST_INLINE void InverseLanes(LaneRegisters& lanes, int first)
{
    const V east = GridLoadInts<V>(lanes.intX, first), north = GridLoadInts<V>(lanes.intY, first);
    const FastBits<V> inBox = GridMaskWithin(east, kInverseEastLow, kInverseEastHigh) &
                              GridMaskWithin(north, kInverseNorthLow, kInverseNorthHigh);
    // Lanes outside the box stand at the grid's origin, inside every bound
    // of the footpoint's passes.
    const V zero = FastConst<V>(0.0);
    V phi, lambda;
    const FastBits<V> decided = inBox & Inverse(FastSelect<V>(inBox, east, zero), FastSelect<V>(inBox, north, zero),
                                                &phi, &lambda);
    GridStoreDecidedReals(lanes, first, decided, phi, lambda);
}

}  // namespace

VOSTREL_STEP_LANES(LanesNatGridFiLambda, InverseLanes)
VOSTREL_STEP_LANES(LanesFiLambdaNatGrid, ForwardLanes)
