// Masks and magnitudes over the lane types of core/fastmath.h that the
// datum and linear kernels share (models/datum_shift.h, models/linear_sums.h).
#ifndef VOSTREL_MODELS_LANE_MASKS_H
#define VOSTREL_MODELS_LANE_MASKS_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "core/fastmath.h"
#include "core/fastpath.h"

// All ones where a <= b (none for NaN); for one point a plain comparison,
// which the kernel may take as a branch.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> LaneMaskNotAbove(V a, V b)
{
    return (FastBits<V>)(a <= b);
}
VOSTREL_FAST_INLINE uint64_t LaneMaskNotAbove(double a, double b) { return a <= b ? ~0ull : 0; }

// The mask's lanes as bits, lane j in bit j (the sign bits, by movmskpd:
// four lanes in halves, which needs nothing beyond SSE2).
template <class V>
VOSTREL_FAST_INLINE uint32_t LaneBits(FastBits<V> mask)
{
    if constexpr (sizeof(V) == sizeof(FastVec2)) {
        return (uint32_t)__builtin_ia32_movmskpd((FastVec2)mask);
    } else {
        const FastVec4 m = (FastVec4)mask;
        return (uint32_t)(__builtin_ia32_movmskpd(__builtin_shufflevector(m, m, 0, 1)) |
                          __builtin_ia32_movmskpd(__builtin_shufflevector(m, m, 2, 3)) << 2);
    }
}

// Clears the bits in lanes.decided of the lanes first on whose mask is clear.
template <class V>
VOSTREL_FAST_INLINE void LaneKeepDecided(LaneRegisters& lanes, int first, FastBits<V> mask)
{
    const uint32_t all = (1u << (sizeof(V) / sizeof(double))) - 1;
    lanes.decided &= ~((all & ~LaneBits<V>(mask)) << first);
}

// The integer lanes first to first + lanes of V - 1, as doubles (exact).
template <class V>
VOSTREL_FAST_INLINE V LaneLoadInts(const int32_t* lanes, int first)
{
    typedef int32_t Ints __attribute__((vector_size(sizeof(V) / 2)));
    Ints v;
    memcpy(&v, lanes + first, sizeof v);
    return __builtin_convertvector(v, V);
}

// Writes the integer pair of the lanes first on whose mask is set, their
// floors wholeX and wholeY, and clears the others' bits: what
// FastStoreDecidedInts does, for masks of FastDecideFloorLanes (whose floors
// all lie inside the 32-bit range and convert exactly), with one conversion
// of the lanes. The other lanes get whatever the conversion gives them.
template <class V>
VOSTREL_FAST_INLINE void LaneStoreDecidedInts(LaneRegisters& lanes, int first, FastBits<V> mask, V wholeX, V wholeY)
{
    typedef int32_t Ints __attribute__((vector_size(sizeof(V) / 2)));
    const Ints x = __builtin_convertvector(wholeX, Ints), y = __builtin_convertvector(wholeY, Ints);
    memcpy(lanes.intX + first, &x, sizeof x);
    memcpy(lanes.intY + first, &y, sizeof y);
    LaneKeepDecided<V>(lanes, first, mask);
}

#endif  // VOSTREL_MODELS_LANE_MASKS_H
