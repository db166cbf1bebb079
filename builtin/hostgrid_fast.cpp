// The fast kernels of the host grid steps (builtin/fast.h): the formulas of
// builtin/hostgrid.cpp in double (builtin/hostgrid.h), over the territory
// with a wide border, described for the box-kernel template.
// Measured over their boxes (tests/fastpath/krovak_sweep_test.cpp, 10^8
// points, the same on both builds): the forward kernel's sums lie within
// 2.5e-10 units of the step's, the inverse's reals within 6.7e-16 rad.
#include "builtin/fast.h"
#include "builtin/hostgrid.h"

VOSTREL_BOX_KERNELS(hostgrid_kernel, kFastFiLambdaSevrinka, kFastSevrinkaFiLambda, false)
