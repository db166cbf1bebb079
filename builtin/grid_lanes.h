// What the National Grid and WGS84 kernels share between their scalar form
// (builtin/natgrid_fast.cpp, wgs84_fast.cpp) and their lane form
// (natgrid_lanes.cpp, wgs84_lanes.cpp): the box tests as masks, |x|, and the
// lanes' loads and stores. Every template is over the lane type of
// core/fastmath.h and always inlined.
#ifndef VOSTREL_BUILTIN_GRID_LANES_H
#define VOSTREL_BUILTIN_GRID_LANES_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "core/fastmath.h"
#include "core/fastpath.h"

// |x|.
template <class V>
VOSTREL_FAST_INLINE V GridAbs(V x)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        return fabs(x);
    } else {
        return FastFromBits<V>(FastToBits(x) & ~kFastSignBit);
    }
}

// The square root, correctly rounded: the C library's for a double (the
// compiler schedules it with the rest), FastSqrt for two lanes, and for four
// the one 32-byte instruction (FastVec4 is only computed in AVX2 functions).
template <class V>
VOSTREL_FAST_INLINE V GridSqrt(V x)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        return sqrt(x);
    } else if constexpr (sizeof(V) == sizeof(FastVec2)) {
        return FastSqrt(x);
    } else {
        V root;
        __asm__("vsqrtpd %1, %0" : "=x"(root) : "x"(x));
        return root;
    }
}

// All ones where low <= x <= high (never for NaN).
template <class V>
VOSTREL_FAST_INLINE FastBits<V> GridMaskWithin(V x, double low, double high)
{
    const V lo = FastConst<V>(low), hi = FastConst<V>(high);
    return (FastMaskLess(lo, x) | FastMaskEqual(lo, x)) & (FastMaskLess(x, hi) | FastMaskEqual(x, hi));
}

// Whether no lane of the mask is set.
template <class V>
VOSTREL_FAST_INLINE bool GridMaskNone(FastBits<V> mask)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        return mask == 0;
    } else {
        uint64_t any = 0;
        for (size_t i = 0; i < sizeof(V) / sizeof(double); ++i) any |= mask[i];
        return any == 0;
    }
}

// The integer registers of lanes `first` on, as doubles (exact): loaded as
// one vector and converted in one instruction (doubles stored in halves and
// loaded whole would stall the load).
template <class V>
VOSTREL_FAST_INLINE V GridLoadInts(const int32_t* ints, int first)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        return (double)ints[first];
    } else {
        typedef int32_t Ints __attribute__((vector_size(sizeof(V) / 2)));
        Ints v;
        memcpy(&v, ints + first, sizeof(v));
        return __builtin_convertvector(v, V);
    }
}

// Writes the real pair of the lanes `first` on that are decided and clears
// the others' bits; the others' registers keep what they hold.
template <class V>
VOSTREL_FAST_INLINE void GridStoreDecidedReals(LaneRegisters& lanes, int first, FastBits<V> decided, V x, V y)
{
    const int count = (int)(sizeof(V) / sizeof(double));
    FastStoreLanes<V>(lanes.realX, first, FastSelect<V>(decided, x, FastLoadLanes<V>(lanes.realX, first)));
    FastStoreLanes<V>(lanes.realY, first, FastSelect<V>(decided, y, FastLoadLanes<V>(lanes.realY, first)));
    uint64_t mask[count];
    memcpy(mask, &decided, sizeof(mask));
    for (int j = 0; j < count; ++j) {
        if (mask[j] == 0) lanes.decided &= ~(1u << (first + j));
    }
}

#endif  // VOSTREL_BUILTIN_GRID_LANES_H
