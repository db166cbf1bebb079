// The fast kernels of the Krovak steps (builtin/fast.h): the formulas of
// builtin/krovak.cpp in double, over the territory with a wide border.
#include <math.h>
#include <stdint.h>

#include "builtin/fast.h"
#include "builtin/krovak_constants.h"
#include "core/fastpath.h"

namespace {

// A constant as the double nearest it and the rest.
constexpr double Hi(Extended v) { return (double)v; }
constexpr double Lo(Extended v) { return (double)(v - (Extended)(double)v); }

const double kDegree = 0.017453292519943295;

// The verified boxes: latitude 47° to 52°, longitude 11° to 24° for the
// forward kernel; the grid X 800000 to 1450000, Y 50000 to 1050000 for the
// inverse (the forward box's image and more).
const double kLatLow = 47 * kDegree, kLatHigh = 52 * kDegree;
const double kLonLow = 11 * kDegree, kLonHigh = 24 * kDegree;
const int32_t kXLow = 800000, kXHigh = 1450000;
const int32_t kYLow = 50000, kYHigh = 1050000;

constexpr double kPhi0Hi = Hi(krovak::kPhi0), kPhi0Lo = Lo(krovak::kPhi0);
constexpr double kU0Hi = Hi(krovak::kU0), kU0Lo = Lo(krovak::kU0);
constexpr double kVkHi = Hi(krovak::kVk), kVkLo = Lo(krovak::kVk);
constexpr double kLambdaFerro = krovak::kLambdaFerro;
constexpr double kAlpha = krovak::kAlpha;
constexpr double kAlphaInv = krovak::kAlphaInv;
constexpr double kCosAk = krovak::kCosAk;
constexpr double kSinAk = krovak::kSinAk;
constexpr double kK = krovak::kK;
constexpr double kN = krovak::kN;
constexpr double kNInv = krovak::kNInv;
constexpr double kRho0 = krovak::kRho0;
// tan of the amount by which the steps' 13-digit π/4 falls short of π/4
// (4.8e-14: its tangent is itself to 1e-40).
constexpr double kQuarterPiShort = (double)((kExtHalfPiHi * 0.5L - krovak::kQuarterPi) + kExtHalfPiLo * 0.5L);

}  // namespace

bool FastFiLambdaKrovakSums(double phi, double lambda, double sums[2])
{
    if (!(phi >= kLatLow && phi <= kLatHigh && lambda >= kLonLow && lambda <= kLonHigh)) return false;

    const double t = (phi - kPhi0Hi) - kPhi0Lo;
    const double t2 = t * t;
    const double u = kU0Hi + (0.998585979496 * t +
                              (kU0Lo + t2 * (8.650351075e-05 - t * (1.510901e-07 + t * (1.173673e-08 + t * 1.8e-12)))));
    const double v = (lambda + kLambdaFerro) * kAlpha;
    const double w = (kVkHi - v) - kVkLo;
    const double su = sin(u), cu = cos(u);
    const double sw = sin(w), cw = cos(w);
    const double sinS = cw * (cu * kSinAk) + su * kCosAk;
    const double cosS = sqrt((1 - sinS) * (1 + sinS));
    const double d = asin(cu * sw / cosS);
    // tan(s/2 + π/4) = (1 + sin s)/cos s, then the tangent of the angle the
    // step's π/4 is short by taken off by the subtraction formula.
    const double tanA = (1 + sinS) / cosS;
    const double tanB = (tanA - kQuarterPiShort) / (1 + tanA * kQuarterPiShort);
    const double rho = pow(kK / tanB, kN) * kRho0;
    const double epsilon = kN * d;
    sums[0] = cos(epsilon) * rho + 0.5;
    sums[1] = sin(epsilon) * rho + 0.5;
    return true;
}

bool FastFiLambdaKrovak(WorkRegisters& reg)
{
    double sums[2];
    int32_t x, y;
    if (!FastFiLambdaKrovakSums(reg.realX, reg.realY, sums)) return false;
    if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &y)) return false;
    reg.intX = x;
    reg.intY = y;
    return true;
}

bool FastKrovakFiLambda(WorkRegisters& reg)
{
    if (!(reg.intX >= kXLow && reg.intX <= kXHigh && reg.intY >= kYLow && reg.intY <= kYHigh)) return false;
    const double x = reg.intX, y = reg.intY;

    const double rho = sqrt(x * x + y * y);  // the squares and their sum are exact
    const double epsilon = atan2(y, x);
    // s = 2 (atan T - π/4') with T = tan(s/2 + π/4'), π/4' the step's π/4,
    // short of π/4 by δ: s = s0 + 2δ, s0 = 2 atan T - π/2, whose sine and
    // cosine are (T² - 1)/(T² + 1) and 2T/(T² + 1).
    const double tanA = pow(kRho0 / rho, kNInv) * kK;
    const double q = 1 / (tanA * tanA + 1);
    const double sinS0 = 1 - 2 * q, cosS0 = 2 * tanA * q;
    const double sinS = sinS0 + cosS0 * (2 * kQuarterPiShort);
    const double cosS = cosS0 - sinS0 * (2 * kQuarterPiShort);
    const double d = epsilon * kNInv;
    const double sinU = sinS * kCosAk - cosS * kSinAk * cos(d);
    const double u = asin(sinU);
    const double cosU = sqrt((1 - sinU) * (1 + sinU));
    const double v = kVkHi - asin(cosS * sin(d) / cosU) + kVkLo;
    const double t = (u - kU0Hi) - kU0Lo;
    const double phi = (kPhi0Hi + (1.001416022789 * t +
                                   (kPhi0Lo + t * t * (-8.687150417e-05 + t * (1.670197e-07 + t * 1.175089e-08)))));
    const double lambda = v * kAlphaInv - kLambdaFerro;
    if (!(isfinite(phi) && isfinite(lambda))) return false;
    reg.realX = phi;
    reg.realY = lambda;
    return true;
}
