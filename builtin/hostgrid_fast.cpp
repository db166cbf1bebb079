// The fast kernels of the host grid steps (builtin/fast.h): the formulas of
// builtin/hostgrid.cpp in double, over the territory with a wide border.
// Measured over their boxes (tests/fastpath/krovak_sweep_test.cpp, 10^8
// points, the same on both builds): the forward kernel's sums lie within
// 2.5e-10 units of the step's, the inverse's reals within 6.7e-16 rad.
#include <stdint.h>

#include "builtin/fast.h"
#include "builtin/fast_math.h"
#include "builtin/hostgrid_constants.h"
#include "core/fastpath.h"

namespace {

using namespace fastmath;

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
// Twice the amount τ by which the steps' 16-digit π/4 falls short of π/4
// (1.9e-17; tan(a - τ) = tan a·(1 - 2τ/cos w) for a = w/2 + π/4, to 1e-33),
// and the amount by which their π/2 falls short of π/2 (1.9e-17).
constexpr double kTwiceQuarterPiShort = (double)(2 *
                                                 ((kExtHalfPiHi * 0.5L - hostgrid::kQuarterPi) + kExtHalfPiLo * 0.5L));
constexpr double kHalfPiShort = (double)((kExtHalfPiHi - hostgrid::kHalfPi) + kExtHalfPiLo);

// The forward kernel's w = φ' lies within 0.817 to 0.905 over its box: w is
// c + e, |e| < 0.045, and tan(w/2 + π/4) = (1 + sin w)/cos w within 2.52 to
// 2.90, near 2.7.
constexpr Extended kCentre = 0.861L;
constexpr double kCentreD = (double)kCentre;
constexpr double kSinCentre = ConstSin(kCentre), kCosCentre = ConstCos(kCentre);
constexpr double kLogCentre = 2.7, kLogOfLogCentre = ConstLog(kLogCentre);
// The inverse kernel's w lies within 0.91 to 1.08 over its box: e^w is
// e·e^(w - 1), |w - 1| < 0.09.
constexpr double kE = ConstExp(1);

}  // namespace

bool FastFiLambdaSevrinkaSums(const WorkRegisters& reg, double sums[2])
{
    const double phi = reg.realX, lambda = reg.realY;
    if (!(phi >= kLatLow && phi <= kLatHigh && lambda >= kLonLow && lambda <= kLonHigh)) return false;
    const double w = 0.0015439284 + phi * (0.9867793015 + phi * (0.0098127866 - phi * 0.0012047958));
    sums[0] = (lambda - kLambda0) * kUnitsPerRadian - kForwardX0;
    const double e = w - kCentreD, ez = e * e;  // exact
    const double sinE = e + SinRestShort(e, ez), h = OneMinusCosShort(ez);
    const double sinW = kSinCentre - (kSinCentre * h - kCosCentre * sinE);
    const double cosW = kCosCentre - (kCosCentre * h + kSinCentre * sinE);
    const double invCosW = 1 / cosW;
    const double isometric = LogOfRatio(1 + sinW, cosW, kLogCentre, kLogOfLogCentre) - kTwiceQuarterPiShort * invCosW;
    sums[1] = kForwardY0 - isometric * kUnitsPerRadian;
    return true;
}

bool FastFiLambdaSevrinka(WorkRegisters& reg)
{
    double sums[2];
    int32_t x, y;
    if (!FastFiLambdaSevrinkaSums(reg, sums)) return false;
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
    // φ = 2 atan E - π/2, E = e^w: cos φ = 2E/(E² + 1), sin φ = (E² - 1)/(E² + 1);
    // e^(w - 1) by its Taylor polynomial, the first term left off below 1e-19
    const double x1 = w - 1;
    const double x2 = x1 * x1, x4 = x2 * x2;
    const double expW = kE * (((1 + x1) + x2 * (0.5 + x1 * (1.0 / 6))) +
                              x4 * (((1.0 / 24 + x1 * (1.0 / 120)) + x2 * (1.0 / 720 + x1 * (1.0 / 5040))) +
                                    x4 * ((1.0 / 40320 + x1 * (1.0 / 362880)) + x2 * (1.0 / 3628800))));
    const double invSum = 1 / (expW * expW + 1);
    reg.realX = AngleOfUnit(2 * expW * invSum, (expW * expW - 1) * invSum) + kHalfPiShort;
    reg.realY = (10 * x + kInverseX0Tenths) * kTenthsPerRadianInv + kLambda0;
    return true;
}
