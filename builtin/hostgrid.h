// The host grid steps' constants and the formulas of their fast kernels
// (builtin/hostgrid.cpp is the definition; builtin/hostgrid_fast.cpp
// describes the kernels from the formulas here). The constants are Extended
// literals holding exactly the written decimals. The formulas are written
// once over the lane type V of core/fastmath.h (double, FastVec2, FastVec4),
// so that every lane gives the scalar kernel's bits.
#ifndef VOSTREL_BUILTIN_HOSTGRID_H
#define VOSTREL_BUILTIN_HOSTGRID_H

#include <stdint.h>

#include "builtin/range_math.h"
#include "core/extended.h"
#include "core/fastmath.h"
#include "core/lanes.h"

namespace hostgrid {

inline constexpr Extended kLambda0 = 0.20943951023931953L;  // λ0 = 12°, the reference meridian
inline constexpr Extended kUnitsPerRadian = 406393.2345L;   // R, grid units per radian on the Mercator sphere
// 1/(10·R): the inverse works in tenths of a unit and multiplies by this
// reciprocal held in Extended instead of dividing.
inline constexpr Extended kTenthsPerRadianInv = 1.0L / 4063932.345L;
// x0 = 24600 units from λ0 to x = 0 and y0 = 406900 = R times the isometric
// latitude of y = 0. The forward step writes them with the half unit of its
// rounding folded in (−24599.5 and 406900.5); the inverse in tenths.
inline constexpr Extended kForwardX0 = 24599.5L;
inline constexpr Extended kForwardY0 = 406900.5L;
inline constexpr Extended kInverseX0Tenths = 246000.0L;
inline constexpr Extended kInverseY0Tenths = 4069000.0L;
inline constexpr Extended kQuarterPi = 0.7853981633974483L;  // π/4, 16 digits
inline constexpr Extended kHalfPi = 1.5707963267948966L;     // π/2, 16 digits

}  // namespace hostgrid

namespace hostgrid_kernel {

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

// The forward kernel's two sums (the step's x and y + 0.5) of a point inside
// its box.
template <class V>
VOSTREL_FAST_INLINE void ForwardSums(V phi, V lambda, V* sumX, V* sumY)
{
    const V w = 0.0015439284 + phi * (0.9867793015 + phi * (0.0098127866 - phi * 0.0012047958));
    *sumX = (lambda - kLambda0) * kUnitsPerRadian - kForwardX0;
    const V e = w - kCentreD, ez = e * e;  // exact
    const V sinE = e + SinRestShort(e, ez), h = OneMinusCosShort(ez);
    const V sinW = kSinCentre - (kSinCentre * h - kCosCentre * sinE);
    const V cosW = kCosCentre - (kCosCentre * h + kSinCentre * sinE);
    const V invCosW = 1.0 / cosW;
    const V isometric = LogOfRatio(1.0 + sinW, cosW, kLogCentre, kLogOfLogCentre) - kTwiceQuarterPiShort * invCosW;
    *sumY = kForwardY0 - isometric * kUnitsPerRadian;
}

// The inverse kernel's latitude and longitude of a grid point inside its box,
// every lane computed
// (x and y the whole grid numbers).
template <class V>
VOSTREL_FAST_INLINE FastBits<V> InverseReals(V x, V y, V* phiOut, V* lambdaOut)
{
    const V s = (kInverseY0Tenths - 10.0 * y) * kTenthsPerRadianInv;  // isometric latitude
    const V w = -0.0007734622 + s * (1.0099349085 + s * (-0.0049460768 + s * 0.0009256651));
    // φ = 2 atan E - π/2, E = e^w: cos φ = 2E/(E² + 1), sin φ = (E² - 1)/(E² + 1);
    // e^(w - 1) by its Taylor polynomial, the first term left off below 1e-19
    const V x1 = w - 1.0;
    const V x2 = x1 * x1, x4 = x2 * x2;
    const V expW = kE * (((1.0 + x1) + x2 * (0.5 + x1 * (1.0 / 6))) +
                         x4 * (((1.0 / 24 + x1 * (1.0 / 120)) + x2 * (1.0 / 720 + x1 * (1.0 / 5040))) +
                               x4 * ((1.0 / 40320 + x1 * (1.0 / 362880)) + x2 * (1.0 / 3628800))));
    const V invSum = 1.0 / (expW * expW + 1.0);
    *phiOut = AngleOfUnit(2.0 * expW * invSum, (expW * expW - 1.0) * invSum) + kHalfPiShort;
    *lambdaOut = (10.0 * x + kInverseX0Tenths) * kTenthsPerRadianInv + kLambda0;
    return LaneAll<V>();
}

}  // namespace hostgrid_kernel

#endif  // VOSTREL_BUILTIN_HOSTGRID_H
