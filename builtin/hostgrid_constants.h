// The constants of the host grid steps (builtin/hostgrid.cpp), shared with
// their fast kernels (builtin/hostgrid_fast.cpp). Extended literals holding
// exactly the written decimals.
#ifndef VOSTREL_BUILTIN_HOSTGRID_CONSTANTS_H
#define VOSTREL_BUILTIN_HOSTGRID_CONSTANTS_H

#include "core/extended.h"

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

#endif  // VOSTREL_BUILTIN_HOSTGRID_CONSTANTS_H
