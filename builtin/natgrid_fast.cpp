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
#include "builtin/fast.h"
#include "builtin/fast_sincos.h"

#include <math.h>
#include <stdint.h>

#include "core/fastpath.h"

namespace {

// The step's Extended constants as the nearest doubles (φ0 in two parts).
const double kPhi0Hi = 0x1.b5de4288e7ffep-1;  // 0.8552113334772
const double kPhi0Lo = -0x1.6cp-56;
const double kLambda0 = -0x1.1df46a252a4c5p-5;  // -0.0349065850399
const double kAF0 = 6375020.481;
const double kInvAF0 = 0x1.50dbedd62e7d9p-23;  // 1/aF0
const double kE2 = 0.006670539762;
const double kNuOverRhoPerW = 0x1.01b8189ec8e3bp+0;  // aF0/6332495.653397925: ν/ρ = w times this

// The meridian arc as bF0·m1·d + K0 − sin 2φ·(bF0·m2/2 − bF0·m3·cos 2φ + bF0·m4/2·(3 − 4 sin² 2φ)),
// K0 = bF0·(m2 sin 2φ0 − m3 sin 4φ0 + m4 sin 6φ0)/2.
const double kBm1 = 0x1.84735fc2445cap+22;
const double kBm2Half = 0x1.f32be5d177097p+13;
const double kBm3Half = 0x1.0b455e3ae2a0ap+4;
const double kBm4Half = 0x1.6393d9d87a4a8p-6;
const double kBK0 = 0x1.ee74f375790bcp+13;

// The verified boxes, the grid (E 0 to 700000, N 0 to 1300000: latitude
// 49.8° to 61.6° N, longitude 9.5° W to 3.6° E) with wide borders: forward
// latitude 47.5° to 63° N, longitude 12° W to 6° E; inverse E −350000 to
// 950000, N −250000 to 1500000. The latitudes whose sine and cosine the
// kernels take lie within 0.82 and 1.11 rad.
const double kDegree = 0.017453292519943295;
const double kForwardPhiLow = 47.5 * kDegree, kForwardPhiHigh = 63.0 * kDegree;
const double kForwardLambdaLow = -12.0 * kDegree, kForwardLambdaHigh = 6.0 * kDegree;
const int32_t kInverseEastLow = -350000, kInverseEastHigh = 950000;
const int32_t kInverseNorthLow = -250000, kInverseNorthHigh = 1500000;

// The step iterates while |residual| > 0.0001 m. Its residuals and the
// kernel's differ by less than 2.1e-9 m over the box (every northing);
// within 25 times that of the limit the step could make one pass more or
// less, and the kernel declines.
const double kResidualLimit = 0.0001;
const double kResidualMargin = 5.5e-8;
// In the box the step makes at most three passes, moving the first estimate
// by less than 5.4e-5 rad in all. Up to 1e-4 rad the arc's cubic about the
// first estimate is within 1.2e-12 m of the arc, and the series turning sine
// and cosine are exact to 1e-20.
const int kMaxPasses = 4;
const double kMaxShift = 1e-4;

// The meridian arc at φ from sin 2φ and cos 2φ.
inline double Arc(double phi, double s2, double c2)
{
    const double d = (phi - kPhi0Hi) - kPhi0Lo;
    return kBm1 * d + kBK0 - s2 * (kBm2Half - 2.0 * kBm3Half * c2 + kBm4Half * (3.0 - 4.0 * s2 * s2));
}

}  // namespace

bool FastFiLambdaNatGridSums(const WorkRegisters& reg, double sums[2])
{
    const double phi = reg.realX, lambda = reg.realY;
    if (!(phi >= kForwardPhiLow && phi <= kForwardPhiHigh && lambda >= kForwardLambdaLow &&
          lambda <= kForwardLambdaHigh))
        return false;

    double s, c;
    GridSinCos(phi, &s, &c);
    const double t = s / c, T = t * t;
    const double w = 1.0 - kE2 * (s * s);
    const double nu = kAF0 / sqrt(w);
    const double eta2 = w * kNuOverRhoPerW - 1.0;
    const double M = Arc(phi, 2.0 * s * c, (c - s) * (c + s));

    const double dLambda = lambda - kLambda0;
    const double P = c * dLambda, P2 = P * P;
    sums[0] = nu * P *
                  (1.0 + P2 * (((eta2 + 1.0) - T) * (1.0 / 6.0) +
                               P2 * (5.0 - (58.0 * eta2 + 18.0) * T + T * T + 14.0 * eta2) * (1.0 / 120.0))) +
              400000.5;
    sums[1] = (M - 99999.5) +
              nu * s * dLambda * P *
                  (0.5 + P2 * ((5.0 - T + 9.0 * eta2) * (1.0 / 24.0) + P2 * (61.0 - 58.0 * T + T * T) * (1.0 / 720.0)));
    return true;
}

bool FastFiLambdaNatGrid(WorkRegisters& reg)
{
    double sums[2];
    if (!FastFiLambdaNatGridSums(reg, sums)) return false;
    int32_t e, n;
    if (!FastDecideFloor(sums[0], &e) || !FastDecideFloor(sums[1], &n)) return false;
    reg.intX = e;
    reg.intY = n;
    return true;
}

bool FastNatGridFiLambda(WorkRegisters& reg)
{
    const int32_t east = reg.intX, north = reg.intY;
    if (east < kInverseEastLow || east > kInverseEastHigh || north < kInverseNorthLow || north > kInverseNorthHigh)
        return false;

    // The footpoint latitude, pass for pass as FindFootpointLatitude: the
    // first estimate φe, then φe + shift, each residual from the arc's cubic
    // about φe (the derivatives from sin 2φe and cos 2φe).
    const double arc = (double)north + 100000.0;
    const double phiE = (arc * kInvAF0 + kPhi0Lo) + kPhi0Hi;
    double sE, cE;
    GridSinCos(phiE, &sE, &cE);
    const double s2 = 2.0 * sE * cE, c2 = (cE - sE) * (cE + sE), s2s2 = s2 * s2;
    const double c4 = 1.0 - 2.0 * s2s2, s4 = 2.0 * s2 * c2;
    const double c6 = c2 * (1.0 - 4.0 * s2s2), s6 = s2 * (3.0 - 4.0 * s2s2);
    const double residualE = arc - Arc(phiE, s2, c2);
    const double m1 = kBm1 - 2.0 * (kBm2Half * c2 - 2.0 * kBm3Half * c4 + 3.0 * kBm4Half * c6);    // M′
    const double m2 = 2.0 * kBm2Half * s2 - 8.0 * kBm3Half * s4 + 18.0 * kBm4Half * s6;            // M″/2
    const double m3 = (8.0 * kBm2Half * c2 - 64.0 * kBm3Half * c4 + 216.0 * kBm4Half * c6) / 6.0;  // M‴/6
    double shift = 0.0, residual = residualE;
    for (int passes = 0;; ++passes) {
        const double size = fabs(residual);
        if (fabs(size - kResidualLimit) < kResidualMargin) return false;
        if (!(size > kResidualLimit)) break;
        if (passes == kMaxPasses) return false;
        shift += residual * kInvAF0;
        if (!(fabs(shift) < kMaxShift)) return false;
        residual = residualE - shift * (m1 + shift * (m2 + shift * m3));
    }
    const double phi = phiE + shift;
    const double d2 = shift * shift;
    const double sinShift = shift * (1.0 - d2 * (1.0 / 6.0));
    const double oneMinusCos = 0.5 * d2 * (1.0 - d2 * (1.0 / 12.0));
    const double s = sE + (cE * sinShift - sE * oneMinusCos);
    const double c = cE - (sE * sinShift + cE * oneMinusCos);

    const double w = 1.0 - kE2 * (s * s);
    const double nuOverRho = w * kNuOverRhoPerW;
    const double eta2 = nuOverRho - 1.0;
    const double invK = 1.0 / c;
    const double t = s * invK, t2 = t * t, t4 = t2 * t2;

    const double q = ((double)east - 400000.0) * sqrt(w) * kInvAF0, q2 = q * q;  // (E − E0)/ν
    const double A = q2 * t * nuOverRho;
    reg.realX = phi - A * (0.5 - q2 * (((3.0 - 9.0 * eta2) * t2 + 5.0 + eta2) * (1.0 / 24.0) -
                                       q2 * (61.0 + 90.0 * t2 + 45.0 * t4) * (1.0 / 720.0)));
    reg.realY = q * invK *
                    (1.0 - q2 * ((nuOverRho + 2.0 * t2) * (1.0 / 6.0) -
                                 q2 * ((5.0 + 28.0 * t2 + 24.0 * t4) * (1.0 / 120.0) -
                                       q2 * (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t4 * t2) * (1.0 / 5040.0)))) +
                kLambda0;
    return true;
}
