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
#include <stdint.h>

#include "core/fastpath.h"
#include "models/linear_sums.h"
#include "models/linear.h"

namespace {

inline bool LinearSums(const LinearModel& m, int32_t intX, int32_t intY, double sums[2])
{
    return linear_sums::Sums<double>(m, intX, intY, &sums[0], &sums[1]) != 0;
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
