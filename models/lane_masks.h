// Masks and magnitudes over the lane types of core/fastmath.h that the
// datum and linear kernels share (models/datum_shift.h, models/linear_sums.h).
#ifndef VOSTREL_MODELS_LANE_MASKS_H
#define VOSTREL_MODELS_LANE_MASKS_H

#include <stdint.h>

#include "core/fastmath.h"
#include "core/fastpath.h"

// |x|.
template <class V>
VOSTREL_FAST_INLINE V LaneAbs(V x)
{
    return FastFromBits<V>(FastToBits(x) & ~kFastSignBit);
}

// All ones where a <= b (none for NaN).
template <class V>
VOSTREL_FAST_INLINE FastBits<V> LaneMaskNotAbove(V a, V b)
{
    return (FastBits<V>)(a <= b);
}
VOSTREL_FAST_INLINE uint64_t LaneMaskNotAbove(double a, double b)
{
    return ((FastBits<FastVec2>)(FastVec2{a, a} <= FastVec2{b, b}))[0];
}

// Clears the bits in lanes.decided of the lanes first on whose mask is clear.
template <class V>
VOSTREL_FAST_INLINE void LaneKeepDecided(LaneRegisters& lanes, int first, FastBits<V> mask)
{
    for (int j = 0; j < (int)(sizeof(V) / sizeof(double)); ++j)
        if (mask[j] == 0) lanes.decided &= ~(1u << (first + j));
}

#endif  // VOSTREL_MODELS_LANE_MASKS_H
