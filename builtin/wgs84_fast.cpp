// The fast kernels of the WGS84 steps (builtin/fast.h): the zone-33 series of
// builtin/wgs84.cpp in double, with the grid's own constants (π as
// 3.14159265, e² = 0.00669438), over the territory around the zone and a
// border.
//
// Each kernel takes one sine and cosine (builtin/range_math.h): the forward
// one of φ, giving sin 2φ, sin 4φ and sin 6φ of the meridian arc by double
// angles; the inverse one of μ, giving the multiples of 2μ for the footpoint
// latitude φ1, then turning sine and cosine from μ to φ1 (less than
// 0.003 rad) by short series. ν/ρ is w/(1 − e²) with w = 1 − e² sin²φ.
//
// Measured against the steps (tests/fastpath/grid_sweep_test.cpp, 10^8
// points each): the forward sums within 3.8e-9 m of the step's (mostly the
// step's latitude in degrees, rounded from an Extended product, one unit
// apart), the inverse latitude and longitude within 4.5e-16 rad.
//
// The arithmetic is written once over the lane type in builtin/wgs84.h;
// here are the kernels' descriptions for the box-kernel template
// (core/boxkernel.h), which makes their scalar, lane and real forms.
#include "builtin/fast.h"
#include "builtin/wgs84.h"

VOSTREL_BOX_KERNELS(wgs84_kernel, kFastFiLambdaWgs84, kFastWgs84FiLambda, true)
