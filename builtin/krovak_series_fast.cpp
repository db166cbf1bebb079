// The fast kernels of the Krovak steps (builtin/fast.h): the formulas of
// builtin/krovak_series.cpp in double (builtin/krovak_series.h), over the
// territory with a wide border, described for the box-kernel template.
// Measured over their boxes (tests/fastpath/krovak_sweep_test.cpp, 10^8
// points, the same on both builds): the forward kernel's sums lie within
// 2.7e-9 m of the step's, the inverse's reals within 5.6e-16 rad.
#include "builtin/fast.h"
#include "builtin/krovak_series.h"

VOSTREL_BOX_KERNELS(krovak_kernel, kFastFiLambdaKrovak, kFastKrovakFiLambda, false)
