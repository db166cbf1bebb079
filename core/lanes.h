// The lane toolkit of the fast kernels: the masks, loads and stores every
// kernel's lane form is made of (core/boxkernel.h makes the forms), over the
// lane types of core/fastmath.h (double for one point, FastVec2, FastVec4),
// always inlined. The floor decision itself is FastDecideFloorLanes
// (core/fastpath.h).
//
// A mask holds all ones in a lane where its test holds. For one point
// (V = double) a mask is a 64-bit word and each test a comparison the
// compiler may take as a branch, before the work it guards.
#ifndef VOSTREL_CORE_LANES_H
#define VOSTREL_CORE_LANES_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "core/fastmath.h"
#include "core/fastpath.h"

// Whether V is one point: the form of a scalar kernel.
template <class V>
constexpr bool kOnePoint = sizeof(V) == sizeof(double);

// The number of lanes of V.
template <class V>
constexpr int kLaneCount = (int)(sizeof(V) / sizeof(double));

// The mask of every lane, for formulas that compute them all.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> LaneAll(void)
{
    return ~FastBits<V>{};
}

// All ones where low <= x <= high (never for NaN): a kernel's box test.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> LaneMaskWithin(V x, double low, double high)
{
    if constexpr (kOnePoint<V>) {
        return (x >= low && x <= high) ? ~0ull : 0ull;
    } else {
        return (FastBits<V>)(x >= FastConst<V>(low)) & (FastBits<V>)(x <= FastConst<V>(high));
    }
}

// All ones where a <= b (none for NaN).
template <class V>
VOSTREL_FAST_INLINE FastBits<V> LaneMaskNotAbove(V a, V b)
{
    if constexpr (kOnePoint<V>) {
        return a <= b ? ~0ull : 0ull;
    } else {
        return (FastBits<V>)(a <= b);
    }
}

// All ones where x is finite (not a NaN or an infinity).
template <class V>
VOSTREL_FAST_INLINE FastBits<V> LaneMaskFinite(V x)
{
    return FastMaskLess(FastAbs(x), FastConst<V>(__builtin_inf()));
}

// Whether any lane of the mask is set.
template <class V>
VOSTREL_FAST_INLINE bool LaneAny(FastBits<V> mask)
{
    if constexpr (kOnePoint<V>) {
        return mask != 0;
    } else {
        uint64_t any = 0;
        for (int i = 0; i < kLaneCount<V>; ++i) any |= mask[i];
        return any != 0;
    }
}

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

// Clears the bits in lanes.decided of the lanes `first` on whose mask is clear.
template <class V>
VOSTREL_FAST_INLINE void LaneKeepDecided(LaneRegisters& lanes, int first, FastBits<V> mask)
{
    const uint32_t all = (1u << kLaneCount<V>)-1;
    lanes.decided &= ~((all & ~LaneBits<V>(mask)) << first);
}

// The real lanes `first` on. Each value is loaded alone and the vector built
// in registers (the empty asm keeps the compiler from merging the loads): the
// registers were filled by stores narrower than a vector of four (the
// batch's copy, a kernel of two lanes), and one wide load over several
// stores would wait for them all to reach the cache.
VOSTREL_FAST_INLINE double LaneLoadOne(double value)
{
    __asm__("" : "+x"(value));
    return value;
}
template <class V>
VOSTREL_FAST_INLINE V LaneLoadReals(const double* reals, int first)
{
    if constexpr (kOnePoint<V>) {
        return reals[first];
    } else if constexpr (sizeof(V) == sizeof(FastVec2)) {
        return V{LaneLoadOne(reals[first]), LaneLoadOne(reals[first + 1])};
    } else {
        return V{LaneLoadOne(reals[first]), LaneLoadOne(reals[first + 1]), LaneLoadOne(reals[first + 2]),
                 LaneLoadOne(reals[first + 3])};
    }
}

// The integer lanes `first` on, as doubles (exact), by one load and one
// conversion: the integer registers are written whole by the batch's copy
// and by LaneStoreInts.
template <class V>
VOSTREL_FAST_INLINE V LaneLoadInts(const int32_t* ints, int first)
{
    typedef int32_t Ints __attribute__((vector_size(sizeof(V) / 2)));
    Ints v;
    memcpy(&v, ints + first, sizeof v);
    return __builtin_convertvector(v, V);
}

// Writes the integer pair of the lanes `first` on, their floors wholeX and
// wholeY, and clears the bits of the lanes whose mask is clear. The mask
// must be FastDecideFloorLanes's (or narrower), whose floors all lie inside
// the 32-bit range and convert exactly; the other lanes get whatever the
// conversion gives them.
template <class V>
VOSTREL_FAST_INLINE void LaneStoreInts(LaneRegisters& lanes, int first, FastBits<V> mask, V wholeX, V wholeY)
{
    typedef int32_t Ints __attribute__((vector_size(sizeof(V) / 2)));
    const Ints x = __builtin_convertvector(wholeX, Ints), y = __builtin_convertvector(wholeY, Ints);
    memcpy(lanes.intX + first, &x, sizeof x);
    memcpy(lanes.intY + first, &y, sizeof y);
    LaneKeepDecided<V>(lanes, first, mask);
}

// Writes the real pair of the lanes `first` on and clears the bits of the
// lanes whose mask is clear.
template <class V>
VOSTREL_FAST_INLINE void LaneStoreReals(LaneRegisters& lanes, int first, FastBits<V> mask, V x, V y)
{
    memcpy(lanes.realX + first, &x, sizeof x);
    memcpy(lanes.realY + first, &y, sizeof y);
    LaneKeepDecided<V>(lanes, first, mask);
}

#endif  // VOSTREL_CORE_LANES_H
