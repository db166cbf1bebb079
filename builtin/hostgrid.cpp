// The host grid steps: geographic latitude and longitude to and from the map
// application's own internal grid.
//
//   "Cr_FiLambda_Sevrinka" (Special 4): reads realX = φ, realY = λ (radians,
//       north and east positive, longitude from Greenwich); writes intX = x,
//       intY = y.
//   "Cr_Sevrinka_FiLambda" (Special 3): reads intX = x, intY = y; writes
//       realX = φ, realY = λ.
//
// The grid is an equatorial Mercator projection of a sphere with a false
// origin: x grows towards the east, y towards the south, one unit being
// 1/406393.2345 radian of longitude (about 10 m on the ground at 50° N).
// x = 0 lies on the meridian 12° + 24600/406393.2345 rad (about 15.4683° E),
// y = 0 at about 49.8417° N.
//
// Latitude enters through a fitted cubic applied to φ before the Mercator
// formula; the inverse applies another fitted cubic to the isometric latitude
// after the inverse formula. The two cubics are not exact inverses of each
// other: a grid pair comes back unchanged through both steps, a geographic
// point only within a few metres of latitude. That is the grid's definition;
// do not "correct" either cubic.
//
// Precision. The arithmetic is carried in Extended and the decimal constants
// are Extended literals holding exactly the written decimals (π/4 and π/2 are
// written to 16 digits and used as those decimals, not as the doubles nearest
// to π/4 and π/2). w and s are rounded to double as they are formed (double
// variables below); the results written to the real registers are doubles.
// The inverse scales by tenths of a unit: its division by 4063932.345 is a
// multiplication by the Extended reciprocal kTenthsPerRadianInv.
#include "builtin/builtin.h"
#include "builtin/hostgrid.h"
#include "core/extended.h"
#include "core/gridpair.h"
#include "core/state.h"
#include "core/types.h"

using namespace hostgrid;  // the constants, builtin/hostgrid.h

// The two values whose floors "Cr_FiLambda_Sevrinka" takes (the half unit of
// its rounding is in the false-origin constants), as it forms them from
// (φ, λ); NaN or infinite where its result is.
void FiLambdaSevrinkaSums(const WorkRegisters& reg, Extended sums[2])
{
    const Extended phi = reg.realX;
    const Extended lambda = reg.realY;

    // The terms are added in the written order, the constant after the linear term.
    const double w = 0.9867793015L * phi + 0.0015439284L + 0.0098127866L * (phi * phi) -
                     0.0012047958L * (phi * phi * phi);

    sums[0] = (lambda - kLambda0) * kUnitsPerRadian - kForwardX0;
    sums[1] = kForwardY0 - ExtLog(ExtTan(0.5L * w + kQuarterPi)) * kUnitsPerRadian;
}

// "Cr_FiLambda_Sevrinka": projects (realX, realY) = (φ, λ) to the host pair
// (intX, intY), each rounded to the nearest unit with halves going upwards
// (the half is part of the false-origin constants). Returns 1. At or beyond
// the poles the tangent or the logarithm has no finite value, and a far
// longitude lands outside the 32-bit range: such a result cannot be stored,
// and the step then returns 0 and leaves intX and intY untouched. Nothing
// traps; the one conversion to an integer is checked.
int RunFiLambdaSevrinka(WorkRegisters& reg)
{
    Extended sums[2];
    FiLambdaSevrinkaSums(reg, sums);
    return StoreGridPair(reg, sums[0], sums[1]);
}

// "Cr_Sevrinka_FiLambda": takes the host pair (intX, intY) back to
// (realX, realY) = (φ, λ) in radians. Always returns 1; every 32-bit pair gives
// finite values (the ten-fold scaling is done in Extended, so no integer
// overflows), far ones simply lie off the map.
int RunSevrinkaFiLambda(WorkRegisters& reg)
{
    const GridPair grid = ReadGridPair(reg);
    const Extended x = grid.x;
    const Extended y = grid.y;

    const double s = (kInverseY0Tenths - 10 * y) * kTenthsPerRadianInv;  // isometric latitude
    // The terms are added in the written order, the constant after the linear term.
    const double w = 1.0099349085L * s - 0.0007734622L - 0.0049460768L * ((Extended)s * s) +
                     0.0009256651L * ((Extended)s * s * s);
    reg.realX = (double)(2 * ExtAtan(ExtExp(w)) - kHalfPi);
    reg.realY = (double)((10 * x + kInverseX0Tenths) * kTenthsPerRadianInv + kLambda0);
    return 1;
}
