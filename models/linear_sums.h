// The sums of the Linear family's fast kernel (models/linear_fast.cpp) and
// lane kernel (models/linear_lanes.cpp), written once over the lane type
// (core/fastmath.h), so that each lane has the kernel's sums bit for bit.
// Their error bound and box are described in models/linear_fast.cpp.
#ifndef VOSTREL_MODELS_LINEAR_SUMS_H
#define VOSTREL_MODELS_LINEAR_SUMS_H

#include <math.h>
#include <stdint.h>

#include "core/fastmath.h"
#include "models/lane_masks.h"
#include "models/linear.h"

namespace linear_sums {

const double kInputLimit = 33554432.0;  // 2^25
const double kTermLimit = 67108864.0;   // 2^26

// One sum, and the mask of the lanes whose terms stay within kTermLimit
// (none for NaN).
template <class V>
VOSTREL_FAST_INLINE FastBits<V> Sum(V x, V y, double m1, double m2, double d, V* sum)
{
    const V p = x * m1, q = y * m2;
    *sum = ((p + 0.5) + q) + d;
    return LaneMaskNotAbove((FastAbs(p) + FastAbs(q)) + fabs(d), FastConst<V>(kTermLimit - 1));
}

// Both sums of the whole numbers x and y, and the mask of the lanes inside
// the box whose bound is met.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> Sums(const LinearModel& m, V x, V y, V* sumX, V* sumY)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        // One point: each test a branch, before the work it guards.
        if (!(fabs(x) <= kInputLimit && fabs(y) <= kInputLimit)) return 0;
        return Sum(x, y, m.m11, m.m12, m.dx, sumX) && Sum(x, y, m.m21, m.m22, m.dy, sumY) ? ~0ull : 0;
    } else {
        const FastBits<V> box = LaneMaskNotAbove(FastAbs(x), FastConst<V>(kInputLimit)) &
                                LaneMaskNotAbove(FastAbs(y), FastConst<V>(kInputLimit));
        return box & Sum(x, y, m.m11, m.m12, m.dx, sumX) & Sum(x, y, m.m21, m.m22, m.dy, sumY);
    }
}

// The lanes first to first + lanes of V - 1: the outputs of the decided
// ones written, the bits of the others cleared.
template <class V>
VOSTREL_FAST_INLINE void SumLanes(const LinearModel& m, LaneRegisters& lanes, int first)
{
    V sumX, sumY, wholeX, wholeY;
    FastBits<V> ok = Sums(m, LaneLoadInts<V>(lanes.intX, first), LaneLoadInts<V>(lanes.intY, first), &sumX, &sumY);
    ok &= FastDecideFloorLanes(sumX, &wholeX) & FastDecideFloorLanes(sumY, &wholeY);
    LaneStoreDecidedInts<V>(lanes, first, ok, wholeX, wholeY);
}

}  // namespace linear_sums

#endif  // VOSTREL_MODELS_LINEAR_SUMS_H
