// The fast kernels of the Krovak steps (builtin/fast.h): the formulas of
// builtin/krovak.cpp in double, over the territory with a wide border, the
// double form of builtin/krovak_kernel.h.
// Measured over their boxes (tests/fastpath/krovak_sweep_test.cpp, 10^8
// points, the same on both builds): the forward kernel's sums lie within
// 2.7e-9 m of the step's, the inverse's reals within 5.6e-16 rad.
#include <math.h>
#include <stdint.h>

#include "builtin/fast.h"
#include "builtin/krovak_kernel.h"
#include "core/fastpath.h"

using namespace krovak_kernel;

bool FastFiLambdaKrovakSums(const WorkRegisters& reg, double sums[2])
{
    const double phi = reg.realX, lambda = reg.realY;
    if (!(phi >= kLatLow && phi <= kLatHigh && lambda >= kLonLow && lambda <= kLonHigh)) return false;
    ForwardSums(phi, lambda, &sums[0], &sums[1]);
    return true;
}

bool FastFiLambdaKrovak(const void*, WorkRegisters& reg)
{
    double sums[2];
    int32_t x, y;
    if (!FastFiLambdaKrovakSums(reg, sums)) return false;
    if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &y)) return false;
    reg.intX = x;
    reg.intY = y;
    return true;
}

bool FastKrovakFiLambda(const void*, WorkRegisters& reg)
{
    if (!(reg.intX >= kXLow && reg.intX <= kXHigh && reg.intY >= kYLow && reg.intY <= kYHigh)) return false;
    double phi, lambda;
    InverseReals((double)reg.intX, (double)reg.intY, &phi, &lambda);
    if (!(isfinite(phi) && isfinite(lambda))) return false;
    reg.realX = phi;
    reg.realY = lambda;
    return true;
}
