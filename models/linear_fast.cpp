// The fast kernel of the Linear family (core/fastpath.h): the step's sums
// (models/linear.cpp) in double, in the same order.
//
// The inputs are whole numbers, exact in double; each of the five operations
// of a sum rounds by at most 2^-53 of a value no larger than the terms'
// total T = |x m1| + |y m2| + |d| + 0.5, and the step's own by 2^-64 of it,
// so the two sums differ by at most 5 T 2^-53 (1 + 2^-11). With T at most
// 2^26 that is below 3.8e-8, under kFastMargin / 25; the kernel declines
// where T is larger (large coefficients or offsets) and outside the input
// box |x|, |y| <= 2^25, which keeps the sums far inside the 32-bit range.
// The largest difference measured over the box (tests/fastpath/
// datum_sweep_test.cpp, 2 * 10^7 points of each model) is 7.4e-9.
#include <math.h>
#include <stdint.h>

#include "core/fastpath.h"
#include "models/models.h"

namespace {

const double kInputLimit = 33554432.0;  // 2^25
const double kTermLimit = 67108864.0;   // 2^26

// One sum and whether its terms stay within kTermLimit (false for NaN).
inline bool LinearSum(double x, double y, double m1, double m2, double d, double* sum)
{
    const double p = x * m1, q = y * m2;
    *sum = ((p + 0.5) + q) + d;
    return fabs(p) + fabs(q) + fabs(d) <= kTermLimit - 1;
}

inline bool LinearSums(const LinearModel& m, int32_t intX, int32_t intY, double sums[2])
{
    const double x = intX, y = intY;
    if (!(fabs(x) <= kInputLimit && fabs(y) <= kInputLimit)) return false;
    return LinearSum(x, y, m.m11, m.m12, m.dx, &sums[0]) && LinearSum(x, y, m.m21, m.m22, m.dy, &sums[1]);
}

}  // namespace

bool FastLinearSums(const LinearModel& m, int32_t intX, int32_t intY, double sums[2])
{
    return LinearSums(m, intX, intY, sums);
}

bool FastLinearStep(const void* record, WorkRegisters& reg)
{
    double sums[2];
    int32_t x, y;
    if (!LinearSums(*(const LinearModel*)record, reg.intX, reg.intY, sums)) return false;
    if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &y)) return false;
    reg.intX = x;
    reg.intY = y;
    return true;
}
