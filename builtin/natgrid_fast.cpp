// The fast kernels of the National Grid steps (builtin/fast.h): the series of
// builtin/natgrid.cpp in double, over the grid and a border around it.
//
// Both kernels take one sine and cosine of a latitude (builtin/range_math.h)
// and derive the rest: the meridian arc's sin k·d·cos k·s = (sin 2kφ −
// sin 2kφ0)/2 from sin 2φ and cos 2φ; ν/ρ = w·aF0/(aF0(1 − e²)) with
// w = 1 − e² sin²φ; tan φ = sin/cos.
// The inverse makes the step's footpoint passes one for one (the same
// corrections, the same test on the absolute residual), taking each residual
// from the arc's cubic about the first estimate instead of evaluating the arc
// again, and turns sine and cosine through the whole correction at the end.
//
// Measured against the steps (tests/fastpath/grid_sweep_test.cpp, and every
// northing of the inverse box): the forward sums within 6.1e-10 m of the
// step's; the footpoint residuals within 2.1e-9 m of the step's, the same
// number of passes wherever the kernel decides, the footpoint within
// 2.3e-16 rad; the inverse latitude and longitude within 4.5e-16 rad.
//
// The arithmetic is written once over the lane type in builtin/natgrid.h;
// here are the kernels' descriptions for the box-kernel template
// (core/boxkernel.h), which makes their scalar, lane and real forms.
#include "builtin/fast.h"
#include "builtin/natgrid.h"

VOSTREL_BOX_KERNELS(natgrid_kernel, kFastFiLambdaNatGrid, kFastNatGridFiLambda, false)
