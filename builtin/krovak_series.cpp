// The Krovak steps: geographic latitude and longitude on the Bessel 1841
// ellipsoid to and from the Krovak oblique conformal conic grid.
//
//   "FiLambda_Krovak" (Special 2): reads realX = φ, realY = λ (radians, north
//       and east positive, longitude from Greenwich); writes intX = X, intY = Y.
//   "Krovak_FiLambda" (Special 1): reads intX = X, intY = Y; writes realX = φ,
//       realY = λ.
//
// X = ρ·cos ε grows towards the south and Y = ρ·sin ε towards the west, in
// whole metres; over the served territory both are positive and X is the
// larger (49°30′ N, 15° E is X = 1113358, Y = 710258).
//
// The ellipsoid goes conformally onto the Gaussian sphere, the sphere is turned
// to the oblique pole and the oblique latitude is laid onto a cone. The step
// between the ellipsoidal latitude φ and the sphere latitude U is made by two
// polynomial series expanded at 49°30′, one for each direction. The series,
// not the closed-form Gauss formula, define this system's relation between φ
// and U: the closed form with the same constants lands metres away once the
// latitude is a degree from 49°30′. Do not replace them.
//
// Precision. The arithmetic is carried in Extended. The decimal constants are
// Extended literals holding exactly the written decimals (the constants of an
// Extended computation, not doubles widened): a double literal would move the
// 13-digit values in their 17th digit. In the forward step t, U, V, S, D, ρ
// and ε are rounded to double as each is formed (they are double variables
// below); in the inverse step everything stays Extended and only φ and λ are
// rounded, when they are stored.
#include "builtin/builtin.h"
#include "builtin/krovak_series.h"
#include "core/extended.h"
#include "core/gridpair.h"
#include "core/state.h"
#include "core/types.h"

using namespace krovak;  // the constants, builtin/krovak_series.h

// The two values whose floors "FiLambda_Krovak" takes, X + 1/2 and Y + 1/2,
// as it forms them from (φ, λ); NaN or infinite where its result is.
void FiLambdaKrovakSums(const WorkRegisters& reg, Extended sums[2])
{
    const Extended phi = reg.realX;
    const Extended lambda = reg.realY;

    const double t = phi - kPhi0;
    const Extended t2 = (Extended)t * t;
    const Extended t3 = t2 * t;
    const Extended t4 = t3 * t;
    const Extended t5 = t4 * t;
    // The terms are added in the written order, the constant after the linear term.
    const double u = 0.998585979496L * t + kU0 + 8.650351075e-05L * t2 - 1.510901e-07L * t3 - 1.173673e-08L * t4 -
                     1.8e-12L * t5;
    const double v = (lambda + kLambdaFerro) * kAlpha;
    const double s = ExtAsin(ExtCos(kVk - v) * (ExtCos(u) * kSinAk) + ExtSin(u) * kCosAk);
    const double d = ExtAsin(ExtCos(u) * ExtSin(kVk - v) / ExtCos(s));
    const double rho = ExtPow(kK / ExtTan(s * 0.5L + kQuarterPi), kN) * kRho0;
    const double epsilon = kN * d;
    sums[0] = ExtCos(epsilon) * rho + 0.5L;
    sums[1] = ExtSin(epsilon) * rho + 0.5L;
}

// "FiLambda_Krovak": projects (realX, realY) = (φ, λ) to the integer grid pair
// (intX, intY) = (X, Y), each rounded half upwards (floor of v + 0.5).
// Returns 1. A result that is NaN (the square roots and arcsines of points
// far outside the projection's area, a latitude that is not finite) or lies
// outside the 32-bit range cannot be stored: the step then returns 0 and
// leaves intX and intY untouched. Nothing traps: the arithmetic only produces
// NaN or infinities there, and the one conversion to an integer is checked.
int RunFiLambdaKrovak(WorkRegisters& reg)
{
    Extended sums[2];
    FiLambdaKrovakSums(reg, sums);
    return StoreGridPair(reg, sums[0], sums[1]);
}

// "Krovak_FiLambda": takes the grid pair (intX, intY) = (X, Y) back to
// (realX, realY) = (φ, λ) in radians. Always returns 1. Points where the
// formulas divide by zero or leave the domain of the arcsine (the pair (0, 0)
// and points far outside the projection's area) give whatever finite values,
// infinities or NaN the arithmetic yields there; they are stored as computed
// and nothing traps.
int RunKrovakFiLambda(WorkRegisters& reg)
{
    const GridPair grid = ReadGridPair(reg);
    const Extended x = grid.x;
    const Extended y = grid.y;

    const Extended rho = ExtSqrt(x * x + y * y);
    const Extended epsilon = ExtAtan2(y, x);
    const Extended s = 2 * (ExtAtan(ExtPow(kRho0 / rho, kNInv) * kK) - kQuarterPi);
    const Extended d = epsilon * kNInv;
    const Extended u = ExtAsin(ExtSin(s) * kCosAk - ExtCos(s) * kSinAk * ExtCos(d));
    const Extended v = kVk - ExtAsin(ExtCos(s) * ExtSin(d) / ExtCos(u));
    const Extended t = u - kU0;
    const Extended t2 = t * t;
    const Extended t3 = t2 * t;
    const Extended t4 = t3 * t;
    // The terms are added in the written order, the constant after the linear term.
    reg.realX = (double)(1.001416022789L * t + kPhi0 - 8.687150417e-05L * t2 + 1.670197e-07L * t3 + 1.175089e-08L * t4);
    reg.realY = (double)(v * kAlphaInv - kLambdaFerro);
    return 1;
}
