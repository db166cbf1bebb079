// The loads, box masks and stores shared by the Krovak and host grid lane
// kernels (builtin/krovak_lanes.cpp, builtin/hostgrid_lanes.cpp), over the
// lane types of core/fastmath.h, always inlined into each form.
#ifndef VOSTREL_BUILTIN_FAST_LANES_H
#define VOSTREL_BUILTIN_FAST_LANES_H

#include <stdint.h>
#include <string.h>

#include "core/fastmath.h"
#include "core/fastpath.h"

namespace fast_lanes {

// All ones in the lanes where low <= x <= high (a NaN lies outside), the
// scalar kernels' box test of a real input.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> Within(V x, double low, double high)
{
    return (FastBits<V>)((x >= FastConst<V>(low)) & (x <= FastConst<V>(high)));
}

// The integer pair of lanes `first` on as doubles; clears the bit of each
// lane outside the box xLow..xHigh, yLow..yHigh (the scalar kernels' test).
template <class V>
VOSTREL_FAST_INLINE void LoadIntLanes(LaneRegisters& lanes, int first, int32_t xLow, int32_t xHigh, int32_t yLow,
                                      int32_t yHigh, V* x, V* y)
{
    const int count = (int)(sizeof(V) / sizeof(double));
    double xs[count], ys[count];
    for (int j = 0; j < count; ++j) {
        const int32_t ix = lanes.intX[first + j], iy = lanes.intY[first + j];
        if (!(ix >= xLow && ix <= xHigh && iy >= yLow && iy <= yHigh)) lanes.decided &= ~(1u << (first + j));
        xs[j] = ix;
        ys[j] = iy;
    }
    memcpy(x, xs, sizeof(V));
    memcpy(y, ys, sizeof(V));
}

// Writes the real pair of lanes `first` on and clears the bit of each lane
// where either is not finite.
template <class V>
VOSTREL_FAST_INLINE void StoreRealLanes(LaneRegisters& lanes, int first, V x, V y)
{
    const int count = (int)(sizeof(V) / sizeof(double));
    const V infinity = FastConst<V>(__builtin_inf());
    const FastBits<V> finite = FastMaskLess(FastFromBits<V>(FastToBits(x) & ~kFastSignBit), infinity) &
                               FastMaskLess(FastFromBits<V>(FastToBits(y) & ~kFastSignBit), infinity);
    uint64_t mask[count];
    memcpy(mask, &finite, sizeof(mask));
    for (int j = 0; j < count; ++j)
        if (mask[j] == 0) lanes.decided &= ~(1u << (first + j));
    FastStoreLanes(lanes.realX, first, x);
    FastStoreLanes(lanes.realY, first, y);
}

}  // namespace fast_lanes

// The lane kernels Forward and Inverse of a kernel namespace `kernel` that
// defines ForwardSums(phi, lambda, &sumX, &sumY) and InverseReals(x, y,
// &phi, &lambda) over the lane types, with its boxes kLatLow..kLatHigh,
// kLonLow..kLonHigh (radians) and kXLow..kXHigh, kYLow..kYHigh (grid
// units): the scalar kernels' box tests as masks.
#define VOSTREL_BOX_KERNEL_LANES(kernel, Forward, Inverse)                                                            \
    namespace {                                                                                                       \
    template <class V>                                                                                                \
    VOSTREL_FAST_INLINE void Forward##Body(LaneRegisters& lanes, int first)                                           \
    {                                                                                                                 \
        const V phi = FastLoadLanes<V>(lanes.realX, first), lambda = FastLoadLanes<V>(lanes.realY, first);            \
        V sumX, sumY, wholeX, wholeY;                                                                                 \
        kernel::ForwardSums(phi, lambda, &sumX, &sumY);                                                               \
        const FastBits<V> decided = fast_lanes::Within(phi, kernel::kLatLow, kernel::kLatHigh) &                      \
                                    fast_lanes::Within(lambda, kernel::kLonLow, kernel::kLonHigh) &                   \
                                    FastDecideFloorLanes(sumX, &wholeX) & FastDecideFloorLanes(sumY, &wholeY);        \
        FastStoreDecidedInts(lanes, first, decided, wholeX, wholeY);                                                  \
    }                                                                                                                 \
    template <class V>                                                                                                \
    VOSTREL_FAST_INLINE void Inverse##Body(LaneRegisters& lanes, int first)                                           \
    {                                                                                                                 \
        V x, y, phi, lambda;                                                                                          \
        fast_lanes::LoadIntLanes(lanes, first, kernel::kXLow, kernel::kXHigh, kernel::kYLow, kernel::kYHigh, &x, &y); \
        kernel::InverseReals(x, y, &phi, &lambda);                                                                    \
        fast_lanes::StoreRealLanes(lanes, first, phi, lambda);                                                        \
    }                                                                                                                 \
    }                                                                                                                 \
    VOSTREL_STEP_LANES(Forward, Forward##Body)                                                                        \
    VOSTREL_STEP_LANES(Inverse, Inverse##Body)

#endif  // VOSTREL_BUILTIN_FAST_LANES_H
