// The Krovak steps' constants and the formulas of their fast kernels
// (builtin/krovak_series.cpp, the historical series in Extended, is the
// definition; builtin/krovak_series_fast.cpp describes the kernels from the
// formulas here). The constants are Extended literals holding exactly the
// written decimals; see krovak_series.cpp on why each is written as it is.
// The formulas are written once over the lane type V of core/fastmath.h
// (double, FastVec2, FastVec4), so that every lane gives the scalar
// kernel's bits.
#ifndef VOSTREL_BUILTIN_KROVAK_SERIES_H
#define VOSTREL_BUILTIN_KROVAK_SERIES_H

#include <stdint.h>

#include "builtin/range_math.h"
#include "core/extended.h"
#include "core/fastmath.h"
#include "core/lanes.h"

namespace krovak {

inline constexpr Extended kPhi0 = 0.8639379797372L;         // φ0 = 49°30′, where both series are expanded
inline constexpr Extended kU0 = 0.863239102664L;            // U0, the sphere latitude of φ0
inline constexpr Extended kLambdaFerro = 0.3083415011845L;  // λF = 17°40′, Greenwich east of Ferro
inline constexpr Extended kAlpha = 1.000597498367L;         // α, sphere longitude per ellipsoid longitude
// 1/α as an 18-digit Extended constant, used by the inverse in place of a
// division by α.
inline constexpr Extended kAlphaInv = 0.999402858424116387L;
inline constexpr Extended kCosAk = 0.8634999695344L;  // cos αk, αk = 30°17′17.3031″ (oblique pole from the north pole)
inline constexpr Extended kSinAk = 0.5043488897718L;  // sin αk
inline constexpr Extended kVk =
    0.7422081354325L;  // Vk = 42°31′31.41725″, sphere longitude from Ferro of the oblique pole
inline constexpr Extended kK = 9.931008767326L;   // tan(S0/2 + 45°), S0 = 78°30′ the standard parallel
inline constexpr Extended kN = 0.9799247046208L;  // the cone constant n = sin S0
// 1/n as the inverse uses it: this 12-digit value, deliberately not 1/kN
// computed. Keep it as written.
inline constexpr Extended kNInv = 1.02048656931L;
inline constexpr Extended kRho0 = 1298039.00461L;  // ρ0, radius of the standard parallel, grid scale 0.9999 included
inline constexpr Extended kQuarterPi = 0.7853981633974L;  // π/4 written to 13 digits, deliberately not full π/4

}  // namespace krovak

namespace krovak_kernel {

using namespace fastmath;

// A constant as the double nearest it and the rest.
constexpr double Hi(Extended v) { return (double)v; }
constexpr double Lo(Extended v) { return (double)(v - (Extended)(double)v); }

const double kDegree = 0.017453292519943295;

// The verified boxes: latitude 47° to 52°, longitude 11° to 24° for the
// forward kernel; the grid X 800000 to 1450000, Y 50000 to 1050000 for the
// inverse (the forward box's image and more). The polynomials below are
// made for these ranges.
const double kLatLow = 47 * kDegree, kLatHigh = 52 * kDegree;
const double kLonLow = 11 * kDegree, kLonHigh = 24 * kDegree;
const int32_t kXLow = 800000, kXHigh = 1450000;
const int32_t kYLow = 50000, kYHigh = 1050000;

constexpr double kCosAk = krovak::kCosAk;
constexpr double kSinAk = krovak::kSinAk;
constexpr double kPhi0Hi = Hi(krovak::kPhi0), kPhi0Lo = Lo(krovak::kPhi0);
constexpr double kVkHi = Hi(krovak::kVk), kVkLo = Lo(krovak::kVk);
constexpr double kLambdaFerro = krovak::kLambdaFerro;
constexpr double kAlpha = krovak::kAlpha;
constexpr double kAlphaInv = krovak::kAlphaInv;
constexpr double kK = krovak::kK;
constexpr double kRho0 = krovak::kRho0;
// The cone constant n = 1 - m and the inverse's 1/n = 1 + m' (m and m'
// exact in Extended): a power x^n is x·e^(-m ln x), an angle n·d is d - m·d.
constexpr double kM = 1 - krovak::kN;
constexpr double kMInv = krovak::kNInv - 1;
// Twice the amount by which the steps' 13-digit π/4 falls short of π/4
// (9.7e-14): tan(a - τ) = tan a·(1 - 2τ/cos s) for a = s/2 + π/4 to 1e-25.
constexpr double kTwiceQuarterPiShort = (double)(2 *
                                                 ((kExtHalfPiHi * 0.5L - krovak::kQuarterPi) + kExtHalfPiLo * 0.5L));

// The logarithms of the powers: K / tan(s/2 + π/4) within 0.674 to 1.319
// over the forward box, ρ0/ρ within 0.72 to 1.63 over the inverse's.
constexpr double kForwardLogCentre = 0.943, kInverseLogCentre = 1.083;
constexpr double kForwardLogOfCentre = ConstLog(kForwardLogCentre);
constexpr double kInverseLogOfCentre = ConstLog(kInverseLogCentre);

// The forward kernel's sphere latitude enters as U0 + δ: with the sine and
// cosine of U0, sin u·cos αk + cos u·sin αk = P cos δ + Q sin δ and its
// complement 1 - P are known to full precision.
constexpr Extended kSinU0Ext = ConstSin(krovak::kU0), kCosU0Ext = ConstCos(krovak::kU0);
constexpr double kSinU0 = kSinU0Ext, kCosU0 = kCosU0Ext;
constexpr double kP = kCosU0Ext * krovak::kSinAk + kSinU0Ext * krovak::kCosAk;
constexpr double kOneMinusP = 1 - (kCosU0Ext * krovak::kSinAk + kSinU0Ext * krovak::kCosAk);
constexpr double kQ = kCosU0Ext * krovak::kCosAk - kSinU0Ext * krovak::kSinAk;

// sin x - x and 1 - cos x by their Taylor polynomials in z = x², |x| <= 0.25:
// the first terms left off, x^15/15! and x^14/14!, are below 2^-60 of x.
template <class V>
VOSTREL_FAST_INLINE V SinRestLong(V x, V z)
{
    const V z2 = z * z, z4 = z2 * z2;
    return (x * z) * (((-1.0 / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040 + z * (1.0 / 362880))) +
                      z4 * (-1.0 / 39916800 + z * (1.0 / 6227020800)));
}
template <class V>
VOSTREL_FAST_INLINE V OneMinusCosLong(V z)
{
    const V z2 = z * z, z4 = z2 * z2;
    return z * (((0.5 + z * (-1.0 / 24)) + z2 * (1.0 / 720 + z * (-1.0 / 40320))) +
                z4 * (1.0 / 3628800 + z * (-1.0 / 479001600)));
}

// The forward kernel's two sums (the step's X and Y + 0.5) of a point inside
// its box. The step's formulas rearranged so that nothing ill-conditioned is
// formed: 1 - sin s (s is about 78°, where the arcsine and the tangent of the
// step magnify an error of sin s 25 times) is a sum of small exact-ish terms,
// and so are the angles near 0 (δ = u - U0, w = Vk - v, m·d).
template <class V>
VOSTREL_FAST_INLINE void ForwardSums(V phi, V lambda, V* sumX, V* sumY)
{
    const V t = (phi - kPhi0Hi) - kPhi0Lo;
    const V t2 = t * t;
    const V delta =  // u - U0, |δ| < 0.044
        0.998585979496 * t + t2 * ((8.650351075e-05 - t * 1.510901e-07) - t2 * (1.173673e-08 + t * 1.8e-12));
    const V v = (lambda + kLambdaFerro) * kAlpha;
    const V w = (kVkHi - v) - kVkLo;  // Vk - v, 0.014 to 0.242
    const V dz = delta * delta, wz = w * w;
    const V sinDelta = delta + SinRestShort(delta, dz), h = OneMinusCosShort(dz);
    const V sinW = w + SinRestLong(w, wz), g = OneMinusCosLong(wz);
    const V cosU = kCosU0 - (kCosU0 * h + kSinU0 * sinDelta);
    // sin s = P cos δ + Q sin δ - (1 - cos w) cos u sin αk
    const V oneMinusSinS = kOneMinusP + ((kP * h - kQ * sinDelta) + g * (cosU * kSinAk));
    // cos s, and sin d, cos d over cos s: their roots side by side
    const V cosS2 = oneMinusSinS * (2.0 - oneMinusSinS);
    const V cosS = FastSqrt(cosS2);
    const V invCosS = 1.0 / cosS;
    const V cosSSinD = cosU * sinW;
    const V sinD = cosSSinD * invCosS;
    const V cosD = FastSqrt(cosS2 - cosSSinD * cosSSinD) * invCosS;
    const V md = kM * AngleOfUnit(cosD, sinD);
    // K / tan(s/2 + π/4 - τ) = K (cos s + 2τ)/(1 + sin s), 1 + sin s = cos² s/(1 - sin s)
    const V zNum = kK * (cosS + kTwiceQuarterPiShort), zDen = 2.0 - oneMinusSinS;
    const V z = zNum * oneMinusSinS * (invCosS * invCosS);
    const V rho = kRho0 * z * ExpSmall(-kM * LogOfRatio(zNum, zDen, kForwardLogCentre, kForwardLogOfCentre));
    const V mz = md * md;  // |m·d| < 0.019: the terms left off are below 1e-18
    const V sinMd = md + md * mz * (-1.0 / 6 + mz * (1.0 / 120 + mz * (-1.0 / 5040)));
    const V cosMd = 1.0 - mz * (0.5 + mz * (-1.0 / 24 + mz * (1.0 / 720)));
    // ε = d - m·d
    *sumX = rho * (cosD * cosMd + sinD * sinMd) + 0.5;
    *sumY = rho * (sinD * cosMd - cosD * sinMd) + 0.5;
}

// The inverse kernel's latitude and longitude of a grid point inside its box,
// every lane computed
// (x and y the whole grid numbers): the step's formulas with its powers and
// angles near 0 taken as in the forward kernel, and sin s, cos s from
// T = tan(s/2 + π/4 - τ) directly, as fractions over T² + 1 that cancel in
// sin w.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> InverseReals(V x, V y, V* phiOut, V* lambdaOut)
{
    const V rho = FastSqrt(x * x + y * y);  // the squares and their sum are exact
    const V invRho = 1.0 / rho;
    const V cosEps = x * invRho, sinEps = y * invRho;
    // d = ε + m'·ε, |m'·ε| < 0.019: the terms left off are below 1e-18
    const V me = kMInv * AngleOfUnit(cosEps, sinEps);
    const V mz = me * me;
    const V sinMe = me + me * mz * (-1.0 / 6 + mz * (1.0 / 120 + mz * (-1.0 / 5040)));
    const V cosMe = 1.0 - mz * (0.5 + mz * (-1.0 / 24 + mz * (1.0 / 720)));
    const V sinD = sinEps * cosMe + cosEps * sinMe;
    const V cosD = cosEps * cosMe - sinEps * sinMe;
    // s = s0 + 2τ, s0 = 2 atan T - π/2: sin s0 = (T² - 1)/D, cos s0 = 2T/D, D = T² + 1
    const V r = kRho0 * invRho;
    const V tanA = kK * r *
                   ExpSmall(kMInv * LogOfRatio(FastConst<V>(kRho0), rho, kInverseLogCentre, kInverseLogOfCentre));
    const V tan2 = tanA * tanA, den = tan2 + 1.0;
    const V sinSD = (tan2 - 1.0) + (2.0 * tanA) * kTwiceQuarterPiShort;  // sin s·D
    const V cosSD = 2.0 * tanA - (tan2 - 1.0) * kTwiceQuarterPiShort;    // cos s·D
    const V sinUD = sinSD * kCosAk - cosSD * kSinAk * cosD;              // sin u·D
    const V cosUD2 = (den - sinUD) * (den + sinUD);                      // (cos u·D)²
    const V cosUD = FastSqrt(cosUD2);
    const V invCosUD = 1.0 / cosUD, invDen = 1.0 / den;
    // sin w = cos s sin d / cos u, cos w beside it; w = Vk - v, 0.011 to 0.27
    const V cosUSinWD = cosSD * sinD;
    const V sinW = cosUSinWD * invCosUD;
    const V cosW = FastSqrt(cosUD2 - cosUSinWD * cosUSinWD) * invCosUD;
    const V v = (kVkHi - AngleOfUnit(cosW, sinW)) + kVkLo;
    // t = u - U0 = asin(sin(u - U0)), |t| < 0.061: the Taylor polynomial of
    // the arcsine, the first term left off below 1e-20.
    const V sinT = (sinUD * kCosU0 - cosUD * kSinU0) * invDen;
    const V tz = sinT * sinT;
    const V tz2 = tz * tz;
    const V t = sinT + (sinT * tz) * (((1.0 / 6 + tz * (3.0 / 40)) + tz2 * (5.0 / 112 + tz * (35.0 / 1152))) +
                                      (tz2 * tz2) * (63.0 / 2816 + tz * (231.0 / 13312)));
    *phiOut = kPhi0Hi +
              (1.001416022789 * t + (kPhi0Lo + t * t * (-8.687150417e-05 + t * (1.670197e-07 + t * 1.175089e-08))));
    *lambdaOut = v * kAlphaInv - kLambdaFerro;
    return LaneAll<V>();
}

}  // namespace krovak_kernel

#endif  // VOSTREL_BUILTIN_KROVAK_SERIES_H
