// The fast kernels of the host grid steps (builtin/fast.h): the formulas of
// builtin/hostgrid.cpp in double, over the territory with a wide border.
#include <math.h>
#include <stdint.h>

#include "builtin/fast.h"
#include "builtin/hostgrid_constants.h"
#include "core/fastpath.h"

namespace {

const double kDegree = 0.017453292519943295;

// The verified boxes: latitude 47° to 52°, longitude 11° to 24° for the
// forward kernel; x -40000 to 70000, y -30000 to 35000 for the inverse (the
// forward box's image and more).
const double kLatLow = 47 * kDegree, kLatHigh = 52 * kDegree;
const double kLonLow = 11 * kDegree, kLonHigh = 24 * kDegree;
const int32_t kXLow = -40000, kXHigh = 70000;
const int32_t kYLow = -30000, kYHigh = 35000;

constexpr double kLambda0 = hostgrid::kLambda0;
constexpr double kUnitsPerRadian = hostgrid::kUnitsPerRadian;
constexpr double kTenthsPerRadianInv = hostgrid::kTenthsPerRadianInv;
constexpr double kForwardX0 = hostgrid::kForwardX0;
constexpr double kForwardY0 = hostgrid::kForwardY0;
constexpr double kInverseX0Tenths = hostgrid::kInverseX0Tenths;
constexpr double kInverseY0Tenths = hostgrid::kInverseY0Tenths;
constexpr double kQuarterPi = hostgrid::kQuarterPi;
constexpr double kHalfPi = hostgrid::kHalfPi;

}  // namespace

bool FastFiLambdaSevrinkaSums(double phi, double lambda, double sums[2])
{
    if (!(phi >= kLatLow && phi <= kLatHigh && lambda >= kLonLow && lambda <= kLonHigh)) return false;
    const double w = 0.0015439284 + phi * (0.9867793015 + phi * (0.0098127866 - phi * 0.0012047958));
    sums[0] = (lambda - kLambda0) * kUnitsPerRadian - kForwardX0;
    sums[1] = kForwardY0 - log(tan(0.5 * w + kQuarterPi)) * kUnitsPerRadian;
    return true;
}

bool FastFiLambdaSevrinka(WorkRegisters& reg)
{
    double sums[2];
    int32_t x, y;
    if (!FastFiLambdaSevrinkaSums(reg.realX, reg.realY, sums)) return false;
    if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &y)) return false;
    reg.intX = x;
    reg.intY = y;
    return true;
}

bool FastSevrinkaFiLambda(WorkRegisters& reg)
{
    if (!(reg.intX >= kXLow && reg.intX <= kXHigh && reg.intY >= kYLow && reg.intY <= kYHigh)) return false;
    const double x = reg.intX, y = reg.intY;
    const double s = (kInverseY0Tenths - 10 * y) * kTenthsPerRadianInv;  // isometric latitude
    const double w = -0.0007734622 + s * (1.0099349085 + s * (-0.0049460768 + s * 0.0009256651));
    reg.realX = 2 * atan(exp(w)) - kHalfPi;
    reg.realY = (10 * x + kInverseX0Tenths) * kTenthsPerRadianInv + kLambda0;
    return true;
}
