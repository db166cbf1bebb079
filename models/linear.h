// The Linear family (models/linear.cpp): an affine map of the integer pair,
// its record and the sums its step and fast kernel floor.
#ifndef VOSTREL_MODELS_LINEAR_H
#define VOSTREL_MODELS_LINEAR_H

#include <stdint.h>

#include <math.h>

#include "core/dispatch.h"
#include "core/fastmath.h"
#include "core/lanes.h"
#include "models/families.h"
#include "models/range_math.h"

struct LinearModel {
    char name[kModelNameSize];
    double m11;  // coefficient of input X in output X
    double m21;  // coefficient of input X in output Y
    double m12;  // coefficient of input Y in output X
    double m22;  // coefficient of input Y in output Y
    double dx;   // added to output X
    double dy;   // added to output Y
};

// The two values a Linear step takes the floors of (models/linear.cpp), in
// its own arithmetic, for the kernel's sweep.
void LinearSums(const LinearModel& m, long double x, long double y, long double sums[2]);

// The Linear family's fast kernel (models/linear_fast.cpp) and its sums
// over the lane type.
extern const KernelForms kLinearKernels;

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

// The box: |x|, |y| <= kInputLimit.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> InBox(V x, V y)
{
    return LaneMaskNotAbove(FastAbs(x), FastConst<V>(kInputLimit)) &
           LaneMaskNotAbove(FastAbs(y), FastConst<V>(kInputLimit));
}

// Both sums of the whole numbers x and y inside the box, and the mask of the
// lanes whose bound is met.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> Sums(const LinearModel& m, V x, V y, V* sumX, V* sumY)
{
    if constexpr (kOnePoint<V>) {
        // One point: each test a branch, before the work it guards.
        return Sum(x, y, m.m11, m.m12, m.dx, sumX) && Sum(x, y, m.m21, m.m22, m.dy, sumY) ? ~0ull : 0;
    } else {
        return Sum(x, y, m.m11, m.m12, m.dx, sumX) & Sum(x, y, m.m21, m.m22, m.dy, sumY);
    }
}

}  // namespace linear_sums

#endif  // VOSTREL_MODELS_LINEAR_H
