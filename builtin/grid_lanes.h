// What the National Grid and WGS84 kernels share between their scalar form
// (builtin/natgrid_fast.cpp, wgs84_fast.cpp) and their lane form
// (natgrid_lanes.cpp, wgs84_lanes.cpp): the box tests as masks and the
// lanes' loads and stores. Every template is over the lane type of
// core/fastmath.h and always inlined.
#ifndef VOSTREL_BUILTIN_GRID_LANES_H
#define VOSTREL_BUILTIN_GRID_LANES_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "core/fastmath.h"
#include "core/fastpath.h"

// The square root, correctly rounded: the C library's for a double (the
// compiler schedules it with the rest), FastSqrt for lanes.
template <class V>
VOSTREL_FAST_INLINE V GridSqrt(V x)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        return sqrt(x);
    } else {
        return FastSqrt(x);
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

// The registers of lanes `first` on. The engine fills the lanes one value at
// a time; a vector load over several such stores would wait for them all to
// retire, so each value is loaded alone (from its own store: the empty asm
// keeps the compiler from merging the loads) and the vector built in
// registers. The integers are converted exactly.
VOSTREL_FAST_INLINE double GridLoadOne(double value)
{
    __asm__("" : "+x"(value));
    return value;
}
template <class V>
VOSTREL_FAST_INLINE V GridLoadReals(const double* reals, int first)
{
    if constexpr (sizeof(V) == sizeof(FastVec2)) {
        return V{GridLoadOne(reals[first]), GridLoadOne(reals[first + 1])};
    } else {
        return V{GridLoadOne(reals[first]), GridLoadOne(reals[first + 1]), GridLoadOne(reals[first + 2]),
                 GridLoadOne(reals[first + 3])};
    }
}
template <class V>
VOSTREL_FAST_INLINE V GridLoadInts(const int32_t* ints, int first)
{
    if constexpr (sizeof(V) == sizeof(FastVec2)) {
        return V{GridLoadOne((double)ints[first]), GridLoadOne((double)ints[first + 1])};
    } else {
        return V{GridLoadOne((double)ints[first]), GridLoadOne((double)ints[first + 1]),
                 GridLoadOne((double)ints[first + 2]), GridLoadOne((double)ints[first + 3])};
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
