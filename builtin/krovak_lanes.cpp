// The lane kernels of the Krovak steps (builtin/fast.h): the vector forms of
// builtin/krovak_kernel.h, whose double form is the scalar kernels'
// (builtin/krovak_fast.cpp), with the same box tests as masks.
#include "builtin/krovak_kernel.h"
#include "builtin/fast.h"
#include "builtin/fast_lanes.h"

VOSTREL_BOX_KERNEL_LANES(krovak_kernel, LanesFiLambdaKrovak, LanesKrovakFiLambda)
