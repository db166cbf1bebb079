// The fast kernels of the National Grid steps (builtin/fast.h): the series of
// builtin/natgrid.cpp in double, over the grid and a border around it.
//
// Both kernels take one sine and cosine of a latitude and derive the rest:
// the meridian arc's sin k·d·cos k·s = (sin 2kφ − sin 2kφ0)/2 from sin 2φ and
// cos 2φ; ν/ρ = w·aF0/(aF0(1 − e²)) with w = 1 − e² sin²φ; tan φ = sin/cos.
// The inverse makes the step's footpoint passes one for one (the same
// corrections, the same test on the absolute residual) and turns sine and
// cosine through each correction by short series instead of evaluating them
// again.
//
// Measured against the steps (tests/fastpath/grid_sweep_test.cpp and every
// northing of the inverse box): the forward sums within 1.2e-9 m of the
// step's, the inverse latitude and longitude within 3.4e-16 rad, every
// footpoint residual within 4.7e-10 m of the step's.
#include "builtin/fast.h"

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

// The verified boxes: forward latitude 48.5° to 62.5° N, longitude 11.5° W to
// 4.5° E; inverse E −100000 to 800000, N −200000 to 1400000.
const double kDegree = 0.017453292519943295;
const double kForwardPhiLow = 48.5 * kDegree, kForwardPhiHigh = 62.5 * kDegree;
const double kForwardLambdaLow = -11.5 * kDegree, kForwardLambdaHigh = 4.5 * kDegree;
const int32_t kInverseEastLow = -100000, kInverseEastHigh = 800000;
const int32_t kInverseNorthLow = -200000, kInverseNorthHigh = 1400000;

// The step iterates while |residual| > 0.0001 m. Its residuals and the
// kernel's differ by less than 5e-10 m over the box; within this margin of
// the limit the step could make one pass more or less, and the kernel
// declines.
const double kResidualLimit = 0.0001;
const double kResidualMargin = 1.5e-8;
// In the box the step makes at most three passes, each correcting by less
// than 3e-5 rad; the series turning sine and cosine are exact to 1e-21 there.
const int kMaxPasses = 4;
const double kMaxCorrection = 1e-3;

// The meridian arc at φ from its sine and cosine.
inline double Arc(double phi, double s, double c)
{
    const double d = (phi - kPhi0Hi) - kPhi0Lo;
    const double s2 = 2.0 * s * c;
    const double c2 = (c - s) * (c + s);
    return kBm1 * d + kBK0 - s2 * (kBm2Half - 2.0 * kBm3Half * c2 + kBm4Half * (3.0 - 4.0 * s2 * s2));
}

}  // namespace

bool FastFiLambdaNatGridSums(const WorkRegisters& reg, double sums[2])
{
    const double phi = reg.realX, lambda = reg.realY;
    if (!(phi >= kForwardPhiLow && phi <= kForwardPhiHigh && lambda >= kForwardLambdaLow &&
          lambda <= kForwardLambdaHigh))
        return false;

    const double s = sin(phi), c = cos(phi);
    const double t = s / c, T = t * t;
    const double w = 1.0 - kE2 * (s * s);
    const double nu = kAF0 / sqrt(w);
    const double eta2 = w * kNuOverRhoPerW - 1.0;
    const double M = Arc(phi, s, c);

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

    // The footpoint latitude, pass for pass as FindFootpointLatitude.
    const double arc = (double)north + 100000.0;
    double phi = arc * kInvAF0 + kPhi0Lo + kPhi0Hi;
    double s = sin(phi), c = cos(phi);
    double residual = arc - Arc(phi, s, c);
    for (int passes = 0;; ++passes) {
        const double size = fabs(residual);
        if (fabs(size - kResidualLimit) < kResidualMargin) return false;
        if (!(size > kResidualLimit)) break;
        const double delta = residual * kInvAF0;
        if (passes == kMaxPasses || !(fabs(delta) < kMaxCorrection)) return false;
        phi = phi + delta;
        const double d2 = delta * delta;
        const double sinDelta = delta * (1.0 - d2 * (1.0 / 6.0));
        const double oneMinusCos = 0.5 * d2 * (1.0 - d2 * (1.0 / 12.0));
        const double s1 = s + (c * sinDelta - s * oneMinusCos);
        c = c - (s * sinDelta + c * oneMinusCos);
        s = s1;
        residual = arc - Arc(phi, s, c);
    }

    const double w = 1.0 - kE2 * (s * s);
    const double nu = kAF0 / sqrt(w);
    const double nuOverRho = w * kNuOverRhoPerW;
    const double eta2 = nuOverRho - 1.0;
    const double t = s / c, t2 = t * t, t4 = t2 * t2;
    const double invK = 1.0 / c;

    const double q = ((double)east - 400000.0) / nu, q2 = q * q;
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
