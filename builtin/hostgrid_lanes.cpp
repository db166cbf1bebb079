// The lane kernels of the host grid steps (builtin/fast.h): the vector forms of
// builtin/hostgrid_kernel.h, whose double form is the scalar kernels'
// (builtin/hostgrid_fast.cpp), with the same box tests as masks.
#include "builtin/hostgrid_kernel.h"
#include "builtin/fast.h"
#include "builtin/fast_lanes.h"

VOSTREL_BOX_KERNEL_LANES(hostgrid_kernel, LanesFiLambdaSevrinka, LanesSevrinkaFiLambda)
