// The fast kernels of the host grid steps (builtin/fast.h): the formulas of
// builtin/hostgrid.cpp in double, over the territory with a wide border, the
// double form of builtin/hostgrid_kernel.h.
// Measured over their boxes (tests/fastpath/krovak_sweep_test.cpp, 10^8
// points, the same on both builds): the forward kernel's sums lie within
// 2.5e-10 units of the step's, the inverse's reals within 6.7e-16 rad.
#include <math.h>
#include <stdint.h>

#include "builtin/fast.h"
#include "builtin/hostgrid_kernel.h"
#include "core/fastpath.h"

using namespace hostgrid_kernel;

bool FastFiLambdaSevrinkaSums(const WorkRegisters& reg, double sums[2])
{
    const double phi = reg.realX, lambda = reg.realY;
    if (!(phi >= kLatLow && phi <= kLatHigh && lambda >= kLonLow && lambda <= kLonHigh)) return false;
    ForwardSums(phi, lambda, &sums[0], &sums[1]);
    return true;
}

bool FastFiLambdaSevrinka(const void*, WorkRegisters& reg)
{
    double sums[2];
    int32_t x, y;
    if (!FastFiLambdaSevrinkaSums(reg, sums)) return false;
    if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &y)) return false;
    reg.intX = x;
    reg.intY = y;
    return true;
}

bool FastSevrinkaFiLambda(const void*, WorkRegisters& reg)
{
    if (!(reg.intX >= kXLow && reg.intX <= kXHigh && reg.intY >= kYLow && reg.intY <= kYHigh)) return false;
    InverseReals((double)reg.intX, (double)reg.intY, &reg.realX, &reg.realY);
    return true;
}
