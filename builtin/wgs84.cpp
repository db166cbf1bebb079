// The WGS84 steps: geographic latitude and longitude on the WGS84 ellipsoid
// to and from the library's WGS84 grid pair, a UTM grid fixed to zone 33.
//
//   "FiLambda_WGS84" (Special 9): reads realX = φ, realY = λ (radians, north
//       and east positive, longitude from Greenwich); writes intX = easting,
//       intY = −northing.
//   "WGS84_FiLambda" (Special 10): reads intX = easting, intY = −northing;
//       writes realX = φ, realY = λ.
//
// The northing is stored negated so that the second integer grows towards
// the south, as in the host grid; over the northern hemisphere intY is
// negative. Whole metres. Every point is projected in zone 33 (central
// meridian 15° E), whatever its longitude.
//
// The formulas are the classical transverse Mercator series: forward to the
// sixth power of A (UtmForward, taking degrees), inverse through the footpoint
// latitude (UtmInverse, returning radians). The constants are those of the
// grid as written: e² to six significant digits and π taken as 3.14159265
// inside both routines (so the pair (500000, 0) gives λ = 15·3.14159265/180,
// not 15°). Keep them; they are what the grid's coordinates were made with.
//
// Precision. The arithmetic is carried in Extended and the decimal constants
// are Extended literals. Every named quantity of the routines is rounded to
// double as it is formed (a double variable below). Divisions by 6, 24, 96,
// 120, 720 and 3072 are multiplications by Extended reciprocals; divisions by
// powers of two are exact and written as divisions.
#include "builtin/builtin.h"
#include "core/extended.h"
#include "core/gridpair.h"
#include "core/state.h"
#include "core/types.h"

namespace {

const Extended kA = 6378137.0L;    // semi-major axis, metres
const Extended kE2 = 0.00669438L;  // first eccentricity squared, six significant digits
const Extended kK0 = 0.9996L;      // scale on the central meridian
const Extended kFalseEasting = 500000.0L;
const Extended kFalseNorthing = 10000000.0L;  // added by the forward routine south of the equator
const Extended kCentralMeridian = 15.0L;      // zone 33: (33 − 1)·6 − 180 + 3 degrees
const Extended kPiTilde = 3.14159265L;        // π as both routines take it, deliberately short
// 180/π at full double precision: turns the radian registers into degrees
// for the forward routine (the routines themselves use kPiTilde).
const Extended kDegreesPerRadian = 57.29577951308232L;

const Extended kInv6 = 1.0L / 6;
const Extended kInv24 = 1.0L / 24;
const Extended kInv96 = 1.0L / 96;
const Extended kInv120 = 1.0L / 120;
const Extended kInv180 = 1.0L / 180;
const Extended kInv720 = 1.0L / 720;
const Extended kInv3072 = 1.0L / 3072;

// The quantities derived from e², each a double as it is formed.
struct UtmDerived {
    double ep2;  // e′² = e²/(1 − e²)
    double e1;   // (1 − sqrt(1 − e²))/(1 + sqrt(1 − e²))
    double f;    // meridian-arc factor 1 − e²/4 − 3e⁴/64 − 5e⁶/256
};

UtmDerived DeriveUtm(void)
{
    const Extended e4 = kE2 * kE2, e6 = e4 * kE2;
    const Extended root = ExtSqrt(1 - kE2);
    UtmDerived d;
    d.ep2 = kE2 / (1 - kE2);
    d.e1 = (1 - root) / (1 + root);
    d.f = 1 - kE2 / 4 - 3 * e4 / 64 - 5 * e6 / 256;
    return d;
}

}  // namespace

// Projects (latDeg, lonDeg), degrees on WGS84, to zone 33: *easting and
// *northing in metres, 10000000 added to the northing south of the equator.
// The longitude is first reduced by whole turns into [−180°, 180°) with
// k = floor((λ° + 180)/360). The floor, rather than a truncation towards zero,
// is deliberate: a truncation leaves every longitude below −180° unreduced
// (−345° would be projected as −345°, not as 15°); from −180° up both give the
// same k. Always writes both outputs; a latitude at a pole or a value that is
// not finite gives infinities or NaN, never a trap.
void UtmForward(double latDeg, double lonDeg, double* easting, double* northing)
{
    const UtmDerived d = DeriveUtm();
    const Extended e4 = kE2 * kE2, e6 = e4 * kE2;

    const double r = kPiTilde * kInv180;
    const double k = ExtFloor((lonDeg + 180.0L) / 360);
    const double lonReduced = ((lonDeg + 180.0L) - 360 * (Extended)k) - 180;

    const double phi = latDeg * (Extended)r;
    const double lambda = lonReduced * (Extended)r;
    const double lambda0 = kCentralMeridian * r;

    const Extended sinPhi = ExtSin(phi), cosPhi = ExtCos(phi), tanPhi = ExtTan(phi);
    const double nu = kA / ExtSqrt(1 - kE2 * (sinPhi * sinPhi));
    const double t = tanPhi * tanPhi;
    const double c = d.ep2 * (cosPhi * cosPhi);
    const double a = cosPhi * ((Extended)lambda - lambda0);

    const double m = kA *
                     (d.f * (Extended)phi - (3 * kE2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * ExtSin(2 * (Extended)phi) +
                      (15 * e4 / 256 + 45 * e6 / 1024) * ExtSin(4 * (Extended)phi) -
                      (35 * e6 * kInv3072) * ExtSin(6 * (Extended)phi));

    const Extended T = t, C = c, A = a, ep2 = d.ep2;
    const Extended a2 = A * A, a3 = a2 * A, a4 = a3 * A, a5 = a4 * A, a6 = a5 * A;
    const double east = kK0 * nu *
                            (A + (1 - T + C) * a3 * kInv6 + (5 - 18 * T + T * T + 72 * C - 58 * ep2) * a5 * kInv120) +
                        kFalseEasting;
    double north = kK0 * (m + nu * tanPhi *
                                  (a2 / 2 + (5 - T + 9 * C + 4 * C * C) * a4 * kInv24 +
                                   (61 - 58 * T + T * T + 600 * C - 330 * ep2) * a6 * kInv720));
    if (latDeg < 0) north = north + kFalseNorthing;
    *easting = east;
    *northing = north;
}

// Takes a zone-33 position (north, east) in metres back to *phi and *lambda
// in radians, through the footpoint latitude. The northing is read as counted
// northwards from the equator: no false northing is taken off, so a pair that
// the forward routine made from a southern point (with 10000000 added) comes
// back as the northern point of that northing, while a negative northing
// gives its southern latitude directly. There is no hemisphere flag in the
// pair to tell the two apart, so this is kept as the routine defines it.
// Always writes both outputs; nothing traps.
void UtmInverse(double north, double east, double* phi, double* lambda)
{
    const UtmDerived d = DeriveUtm();
    const Extended e1 = d.e1, e1p2 = e1 * e1, e1p3 = e1p2 * e1, e1p4 = e1p3 * e1;

    const double x = east - kFalseEasting;
    const double m = north / kK0;
    const double mu = m / (kA * d.f);
    const double phi1 = mu + (3 * e1 / 2 - 27 * e1p3 / 32) * ExtSin(2 * (Extended)mu) +
                        (21 * e1p2 / 16 - 55 * e1p4 / 32) * ExtSin(4 * (Extended)mu) +
                        (151 * e1p3 * kInv96) * ExtSin(6 * (Extended)mu);

    const Extended sinPhi1 = ExtSin(phi1), cosPhi1 = ExtCos(phi1), tanPhi1 = ExtTan(phi1);
    const Extended w = 1 - kE2 * (sinPhi1 * sinPhi1);
    const double nu1 = kA / ExtSqrt(w);
    const double t1 = tanPhi1 * tanPhi1;
    const double c1 = d.ep2 * (cosPhi1 * cosPhi1);
    const double r1 = kA * (1 - kE2) / ExtPow(w, 1.5L);
    const double dx = x / (nu1 * kK0);

    const Extended T1 = t1, C1 = c1, ep2 = d.ep2, D = dx;
    const Extended d2 = D * D, d3 = d2 * D, d4 = d3 * D, d5 = d4 * D, d6 = d5 * D;
    *phi = (double)(phi1 - (nu1 * tanPhi1 / r1) *
                               (d2 / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * d4 * kInv24 +
                                (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) * d6 * kInv720));
    const double deltaLambda = (D - (1 + 2 * T1 + C1) * d3 * kInv6 +
                                (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * d5 * kInv120) /
                               cosPhi1;
    *lambda = (double)((deltaLambda * (180 / kPiTilde) + kCentralMeridian) * (kPiTilde / 180));
}

// The sums whose floors "FiLambda_WGS84" takes for (realX, realY) = (φ, λ):
// sums[0] = easting + 0.5 and sums[1] = northing + 0.5, each rounded to
// double.
void FiLambdaWgs84Sums(const WorkRegisters& reg, double sums[2])
{
    const double latDeg = reg.realX * kDegreesPerRadian;
    const double lonDeg = reg.realY * kDegreesPerRadian;
    double east, north;
    UtmForward(latDeg, lonDeg, &east, &north);
    sums[0] = east + 0.5;
    sums[1] = north + 0.5;
}

// "FiLambda_WGS84": projects (realX, realY) = (φ, λ) to (intX, intY) =
// (easting, −northing). intX = floor(easting + 0.5) and intY =
// −floor(northing + 0.5), the floors of FiLambdaWgs84Sums. The
// negation applies to the whole number, so a northing ending in exactly one
// half goes to the next lower negative number (0.5 gives −1), not to a
// rounding of −northing. Returns 1; a result that is NaN or does not fit the
// 32-bit range (a pole, a latitude that is not finite, a value whose negation
// leaves the range) cannot be stored, and the step then returns 0 and leaves
// intX and intY untouched.
int RunFiLambdaWgs84(WorkRegisters& reg)
{
    double sums[2];
    FiLambdaWgs84Sums(reg, sums);
    // Negated in Extended, then converted: a floor of −2147483648 has no
    // 32-bit negation and fails there instead of overflowing.
    return StoreGridPair(reg, sums[0], sums[1], true);
}

// "WGS84_FiLambda": takes (intX, intY) = (easting, −northing) back to (realX,
// realY) = (φ, λ) in radians. Both integers are exact as doubles, and the
// negation is taken there, so −2147483648 negates without overflow. Always
// returns 1; the values are stored as computed.
int RunWgs84FiLambda(WorkRegisters& reg)
{
    const GridPair grid = ReadGridPair(reg);
    const double north = (double)-grid.y;
    const double east = (double)grid.x;
    double phi, lambda;
    UtmInverse(north, east, &phi, &lambda);
    reg.realX = phi;
    reg.realY = lambda;
    return 1;
}
