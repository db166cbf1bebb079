// The National Grid steps: geographic latitude and longitude on the Airy 1830
// ellipsoid to and from the British National Grid.
//
//   "FiLambda_NatGrid" (Special 6): reads realX = φ, realY = λ (radians, north
//       and east positive, longitude from Greenwich); writes intX = easting E,
//       intY = northing N.
//   "NatGrid_FiLambda" (Special 5): reads intX = E, intY = N; writes
//       realX = φ, realY = λ.
//
// E grows towards the east and N towards the north, in whole metres. The grid
// is the Ordnance Survey transverse Mercator with the survey's published
// series (terms I to VI forward; VII to IX for latitude and X to XIIA for
// longitude inverse): true origin 49° N, 2° W, scale 0.9996012717 on the
// central meridian (already in aF0 and bF0), false origin 400000 m east and
// -100000 m north. The inverse finds the footpoint latitude by fixed-point
// iteration on the meridian arc.
//
// Precision. The arithmetic is carried in Extended, and the decimal constants
// are Extended literals holding exactly the written decimals. The quantities
// M, ν, ρ, η², T, t, P, q, A, φ′ and the residual are rounded to double as
// each is formed (they are double variables below; every expression that
// uses them starts from an Extended operand so that the arithmetic stays
// Extended). The divisions by 6, 24, 120 and 720 of the forward step and by
// 24 and 720 of the inverse latitude are multiplications by reciprocals held
// as Extended constants; the inverse longitude divides. Keep all of this as
// it is: the results are defined by it to the last bit before rounding.
#include "builtin/builtin.h"
#include "core/extended.h"
#include "core/gridpair.h"
#include "core/state.h"
#include "core/types.h"

namespace {

const Extended kPhi0 = 0.8552113334772L;             // φ0 = 49° N, latitude of the true origin
const Extended kLambda0 = -0.0349065850399L;         // λ0 = 2° W, the central meridian
const Extended kFalseEasting = 400000.0L;            // E0
const Extended kFalseNorthing = -100000.0L;          // N0
const Extended kAF0 = 6375020.481L;                  // a·F0, semi-major axis times scale, metres
const Extended kBF0 = 6353722.49L;                   // b·F0, semi-minor axis times scale, metres
const Extended kE2 = 0.006670539762L;                // e², first eccentricity squared
const Extended kAF0OneMinusE2 = 6332495.653397925L;  // a·F0·(1 − e²), numerator of ρ
// The meridian-arc coefficients, used as these literal values (n is the Airy
// ellipsoid's (a − b)/(a + b)).
const Extended kM1 = 1.0016767256880785L;     // 1 + n + 5/4 n² + 5/4 n³
const Extended kM2 = 0.005028072044716894L;   // 3n + 3n² + 21/8 n³
const Extended kM3 = 5.258157117867904e-06L;  // 15/8 n² + 15/8 n³
const Extended kM4 = 6.831501035361682e-09L;  // 35/24 n³
const Extended kResidualLimit = 0.0001L;      // the inverse iterates while |residual| exceeds this, metres

// The reciprocals by which the series multiply in place of a division.
const Extended kOneSixth = 1.0L / 6.0L;
const Extended kOne24th = 1.0L / 24.0L;
const Extended kOne120th = 1.0L / 120.0L;
const Extended kOne720th = 1.0L / 720.0L;

// A bound on the passes of the footpoint iteration, far above the two or
// three that any point of the grid needs (each pass shrinks the residual by a
// factor of about 0.007, even for the largest 32-bit northings). It only
// guarantees that the loop ends for every input.
const int kMaxFootpointPasses = 64;

}  // namespace

// The meridian distance from the true origin's latitude to φ (radians), in
// metres on the grid scale:
//   M = bF0·[m1·d − m2·sin d·cos s + m3·sin 2d·cos 2s − m4·sin 3d·cos 3s],
// d = φ − φ0, s = φ + φ0. Evaluated in this order, with the two partial sums
// (and the first product in brackets) rounded to double; the caller rounds
// the result to double as it stores M. Any input gives a value (NaN for NaN),
// nothing traps.
Extended MeridianArc(double phi)
{
    const Extended d = phi - kPhi0;
    const Extended s = phi + kPhi0;
    const double sinTerm = ExtSin(d) * kM2;
    const double p1 = kM1 * d - ExtCos(s) * sinTerm;
    const double p2 = ExtCos(2 * s) * (ExtSin(2 * d) * kM3) + p1;
    return (p2 - ExtCos(3 * s) * (ExtSin(3 * d) * kM4)) * kBF0;
}

// The footpoint latitude φ′ of a northing (metres): the latitude whose
// meridian arc equals N − N0. Starts from (N − N0)/aF0 + φ0 and corrects φ′ by
// residual/aF0 while the absolute residual exceeds 0.0001 m, at most
// kMaxFootpointPasses times; *passes receives the number of corrections made.
//
// The test is on the absolute residual, as in the survey's published method.
// A test on the signed residual would stop at once when the first estimate
// overshoots (a negative residual), which it does in the north of Shetland:
// from northing 1202416 upwards the latitude would then be off by up to 18 m
// and grid pairs would not come back unchanged. A NaN residual ends the loop.
double FindFootpointLatitude(Extended northing, int* passes)
{
    const Extended arc = northing - kFalseNorthing;  // N + 100000
    double phi = arc / kAF0 + kPhi0;
    double m = MeridianArc(phi);
    double residual = arc - m;
    int count = 0;
    while (ExtFabs(residual) > kResidualLimit && count < kMaxFootpointPasses) {
        phi = (arc - m) / kAF0 + phi;
        m = MeridianArc(phi);
        residual = arc - m;
        ++count;
    }
    if (passes != nullptr) *passes = count;
    return phi;
}

// The sums whose floors "FiLambda_NatGrid" takes for (realX, realY) =
// (φ, λ): sums[0] = E + 0.5 and sums[1] = N + 0.5, in metres, so that each
// floor rounds to the nearest metre, halves upwards.
void FiLambdaNatGridSums(const WorkRegisters& reg, Extended sums[2])
{
    const Extended phi = reg.realX;
    const Extended lambda = reg.realY;

    const double tanPhi = ExtTan(phi);
    const double T = (Extended)tanPhi * tanPhi;
    const Extended sinPhi = ExtSin(phi);
    const double M = MeridianArc(reg.realX);

    const Extended w = 1.0L - kE2 * (sinPhi * sinPhi);  // 1 − e²·sin²φ
    const double nu = kAF0 / ExtSqrt(w);
    const double rho = kAF0OneMinusE2 / ExtPow(w, 1.5L);
    const double eta2 = (Extended)nu / rho - 1.0L;

    const Extended dLambda = lambda - kLambda0;
    const double P = ExtCos(phi) * dLambda;

    const Extended nuE = nu, pE = P;
    const Extended p3 = pE * pE * pE;
    const Extended p5 = p3 * pE * pE;
    const Extended east = nuE * pE + (kFalseEasting + 0.5L) + nuE * p3 * ((eta2 + 1.0L) - T) * kOneSixth +
                          (5.0L - (58.0L * eta2 + 18.0L) * T + (Extended)T * T + 14.0L * eta2) * nuE * p5 * kOne120th;
    const Extended nuSinDLambda = nuE * sinPhi * dLambda;
    const Extended north = (Extended)M + 0.5L + kFalseNorthing + nuSinDLambda * pE * 0.5L +
                           (5.0L - T + 9.0L * eta2) * nuSinDLambda * p3 * kOne24th +
                           (61.0L - 58.0L * T + (Extended)T * T) * nuSinDLambda * p5 * kOne720th;
    sums[0] = east;
    sums[1] = north;
}

// "FiLambda_NatGrid": projects (realX, realY) = (φ, λ) to the grid pair
// (intX, intY) = (E, N), the floors of FiLambdaNatGridSums.
//
// Returns 1. A result that is NaN (a latitude at a pole, where tan φ is
// infinite, or a value that is not finite) or lies outside the 32-bit range
// cannot be stored as a grid pair: the step then returns 0 and leaves intX
// and intY untouched. Nothing traps; the one conversion to an integer is
// checked.
int RunFiLambdaNatGrid(WorkRegisters& reg)
{
    Extended sums[2];
    FiLambdaNatGridSums(reg, sums);
    return StoreGridPair(reg, sums[0], sums[1]);
}

// "NatGrid_FiLambda": takes the grid pair (intX, intY) = (E, N) back to
// (realX, realY) = (φ, λ) in radians. Always returns 1. Far outside the grid
// the series give whatever finite values, infinities or NaN the arithmetic
// yields; they are stored as computed and nothing traps.
int RunNatGridFiLambda(WorkRegisters& reg)
{
    const GridPair grid = ReadGridPair(reg);
    const Extended east = grid.x;

    const double phiF = FindFootpointLatitude(grid.y, nullptr);
    const Extended sinPhiF = ExtSin(phiF);
    const Extended w = 1.0L - kE2 * (sinPhiF * sinPhiF);
    const double nu = kAF0 / ExtSqrt(w);
    const double rho = kAF0OneMinusE2 / ExtPow(w, 1.5L);
    const double eta2 = (Extended)nu / rho - 1.0L;
    const double t = ExtTan(phiF);
    const Extended k = ExtCos(phiF);

    const double q = (east - kFalseEasting) / nu;
    const double A = (Extended)q * q * t * nu / rho;

    const Extended t2 = (Extended)t * t, t4 = t2 * t2, t6 = t4 * t2;
    const Extended q2 = (Extended)q * q, q3 = q2 * q, q4 = q2 * q2, q5 = q4 * q, q7 = q5 * q2;
    const Extended phi = phiF - (Extended)A * 0.5L + ((3.0L - 9.0L * eta2) * t2 + 5.0L + eta2) * A * q2 * kOne24th -
                         (61.0L + 90.0L * t2 + 45.0L * t4) * A * q4 * kOne720th;
    const Extended lambda = (5.0L + 28.0L * t2 + 24.0L * t4) * q5 / (120.0L * k) + (q / k + kLambda0) -
                            ((Extended)nu / rho + 2.0L * t2) * q3 / (6.0L * k) -
                            (61.0L + 662.0L * t2 + 1320.0L * t4 + 720.0L * t6) * q7 / (5040.0L * k);
    reg.realX = (double)phi;
    reg.realY = (double)lambda;
    return 1;
}
