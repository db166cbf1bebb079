// The fast kernels of the National Grid steps (builtin/fast.h): the series of
// builtin/natgrid.cpp in double, over the grid and a border around it.
//
// Both kernels take one sine and cosine of a latitude (builtin/fast_sincos.h)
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
// The arithmetic is written once over the lane type in builtin/natgrid_kernel.h;
// the functions here are its double form behind the boxes' tests, and the
// lane kernels beside them its SSE2 and AVX2 forms.
#include "builtin/fast.h"
#include "builtin/natgrid_kernel.h"

#include <stdint.h>

#include "core/fastpath.h"

using namespace natgrid_kernel;

bool FastFiLambdaNatGridSums(const WorkRegisters& reg, double sums[2])
{
    const double phi = reg.realX, lambda = reg.realY;
    if (!(phi >= kForwardPhiLow && phi <= kForwardPhiHigh && lambda >= kForwardLambdaLow &&
          lambda <= kForwardLambdaHigh))
        return false;
    ForwardSums(phi, lambda, &sums[0], &sums[1]);
    return true;
}

bool FastFiLambdaNatGrid(const void*, WorkRegisters& reg)
{
    double sums[2];
    if (!FastFiLambdaNatGridSums(reg, sums)) return false;
    int32_t e, n;
    if (!FastDecideFloor(sums[0], &e) || !FastDecideFloor(sums[1], &n)) return false;
    reg.intX = e;
    reg.intY = n;
    return true;
}

bool FastNatGridFiLambda(const void*, WorkRegisters& reg)
{
    const int32_t east = reg.intX, north = reg.intY;
    if (east < kInverseEastLow || east > kInverseEastHigh || north < kInverseNorthLow || north > kInverseNorthHigh)
        return false;
    double phi, lambda;
    if (!Inverse((double)east, (double)north, &phi, &lambda)) return false;
    reg.realX = phi;
    reg.realY = lambda;
    return true;
}
