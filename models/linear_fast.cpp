// The fast kernel of the Linear family (core/boxkernel.h): the step's sums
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
#include "core/boxkernel.h"
#include "models/linear.h"

namespace {

struct Kernel : KernelShape<LinearModel, kKindIntPair, kKindIntPair> {
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Box(const Record&, V x, V y)
    {
        return linear_sums::InBox(x, y);
    }
    template <class V>
    static VOSTREL_FAST_INLINE FastBits<V> Formulas(const Record& m, FastBits<V>, V x, V y, V* sumX, V* sumY)
    {
        return linear_sums::Sums(m, x, y, sumX, sumY);
    }
};

}  // namespace

const KernelForms kLinearKernels = BoxKernel<Kernel>::kForms;
