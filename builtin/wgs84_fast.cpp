// The fast kernels of the WGS84 steps (builtin/fast.h): the zone-33 series of
// builtin/wgs84.cpp in double, with the grid's own constants (π as
// 3.14159265, e² = 0.00669438), over the territory around the zone and a
// border.
//
// Each kernel takes one sine and cosine (builtin/fast_sincos.h): the forward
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
// The arithmetic is written once over the lane type in builtin/wgs84_kernel.h;
// the functions here are its double form behind the boxes' tests, and the
// lane kernels beside them its SSE2 and AVX2 forms.
#include "builtin/fast.h"
#include "builtin/wgs84_kernel.h"

#include <stdint.h>

#include "core/fastpath.h"

using namespace wgs84_kernel;

bool FastFiLambdaWgs84Sums(const WorkRegisters& reg, double sums[2])
{
    if (!(reg.realX >= kForwardPhiLow && reg.realX <= kForwardPhiHigh && reg.realY >= kForwardLambdaLow &&
          reg.realY <= kForwardLambdaHigh))
        return false;
    ForwardSums(reg.realX, reg.realY, &sums[0], &sums[1]);
    return true;
}

bool FastFiLambdaWgs84(const void*, WorkRegisters& reg)
{
    double sums[2];
    if (!FastFiLambdaWgs84Sums(reg, sums)) return false;
    int32_t x, north;
    if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &north)) return false;
    reg.intX = x;
    reg.intY = -north;  // north is positive in the box
    return true;
}

bool FastWgs84FiLambda(const void*, WorkRegisters& reg)
{
    const int32_t east = reg.intX, y = reg.intY;
    if (east < kInverseEastLow || east > kInverseEastHigh || y < kInverseYLow || y > kInverseYHigh) return false;
    double phi, lambda;
    Inverse((double)east, -(double)y, &phi, &lambda);
    reg.realX = phi;
    reg.realY = lambda;
    return true;
}
