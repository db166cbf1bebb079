// The functions over a kernel's own range that the built-in steps' fast
// kernels take in place of the C library's (core/fastmath.h holds the
// general ones): the Krovak and host grid kernels' short series, angles and
// logarithms, whose speed and last bits would otherwise differ between the
// builds (the Win32 build's asin, log, exp and sin take 30 to 80 ns a call,
// glibc's 4 to 9), so that both builds compute the same; and the National
// Grid and WGS84 kernels' sine and cosine about 7/8.
// Each states the range it is made for and its truncation error there; the
// kernels' equivalence sweeps measure the whole kernels' errors. The
// constants are computed at compile time in Extended.
//
#ifndef VOSTREL_BUILTIN_RANGE_MATH_H
#define VOSTREL_BUILTIN_RANGE_MATH_H

#include <math.h>

#include "core/extended.h"
#include "core/fastmath.h"

namespace fastmath {

// sin x, cos x, e^x and ln x of a constant by their series in Extended
// (|x| <= 1 for the first three, 0.3 <= x <= 4 for the logarithm; the terms
// left off are below 2^-80).
constexpr Extended ConstSin(Extended x)
{
    Extended term = x, sum = x;
    for (int k = 1; k < 16; ++k) {
        term *= -x * x / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}
constexpr Extended ConstCos(Extended x)
{
    Extended term = 1, sum = 1;
    for (int k = 1; k < 16; ++k) {
        term *= -x * x / ((2 * k - 1) * (2 * k));
        sum += term;
    }
    return sum;
}
constexpr Extended ConstExp(Extended x)
{
    Extended term = 1, sum = 1;
    for (int k = 1; k < 30; ++k) {
        term *= x / k;
        sum += term;
    }
    return sum;
}
constexpr Extended ConstLog(Extended x)  // 2 atanh((x - 1)/(x + 1))
{
    const Extended f = (x - 1) / (x + 1);
    Extended power = f, sum = 0;
    for (int k = 0; k < 60; ++k) {
        sum += power / (2 * k + 1);
        power *= f * f;
    }
    return 2 * sum;
}

// Each function below is a template over the lane type V of core/fastmath.h
// (double, FastVec2, FastVec4), always inlined: the scalar kernels are its
// double form and the lane kernels its vector forms, the same operations in
// the same order, so that every lane gives the scalar kernel's bits.

// sin x - x and 1 - cos x by their Taylor polynomials in z = x², |x| <= 0.05:
// the first terms left off, x^11/11! and x^12/12!, are below 2^-68 of x.
// The polynomials here are evaluated in pairs of terms (Estrin's scheme),
// for a short chain of dependent operations.
template <class V>
VOSTREL_FAST_INLINE V SinRestShort(V x, V z)
{
    const V z2 = z * z;
    return (x * z) * ((-1.0 / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040 + z * (1.0 / 362880)));
}
template <class V>
VOSTREL_FAST_INLINE V OneMinusCosShort(V z)
{
    const V z2 = z * z;
    return z * ((0.5 + z * (-1.0 / 24)) + z2 * ((1.0 / 720 + z * (-1.0 / 40320)) + z2 * (1.0 / 3628800)));
}

// The angle θ, 0 <= θ <= 1.06, whose cosine and sine are (c, s) (a unit
// vector to within rounding): θ = j/8 + asin(s cos(j/8) - c sin(j/8)), j the
// nearest eighth (chosen by comparing s with the sines of the midpoints), so
// that the arcsine's argument stays within sin(1/16) and its Taylor
// polynomial to x^11 leaves off less than 4e-18. The result carries the
// rounding of the difference, about 1.5e-16 absolute. The scalar form looks
// the eighth up in the table; the lane forms select it by masks, the same
// values.
struct AngleTable {
    double sin[9], cos[9], midSin[9];  // sin(j/8), cos(j/8), sin((j - 1/2)/8)
    // The lane forms' steps: the bits of sin(j/8), cos(j/8) and j/8 XOR
    // those of the eighth below (the first entry those of the eighth 0).
    uint64_t sinStep[9], cosStep[9], eighthStep[9];
};
constexpr AngleTable MakeAngleTable()
{
    AngleTable t{};
    for (int j = 0; j <= 8; ++j) {
        t.sin[j] = (double)ConstSin(j / 8.0L);
        t.cos[j] = (double)ConstCos(j / 8.0L);
        t.midSin[j] = (double)ConstSin((j - 0.5L) / 8);
    }
    for (int j = 0; j <= 8; ++j) {
        const uint64_t below = j == 0 ? 0 : 1;
        t.sinStep[j] = __builtin_bit_cast(uint64_t, t.sin[j]) ^
                       (below * __builtin_bit_cast(uint64_t, t.sin[j - below]));
        t.cosStep[j] = __builtin_bit_cast(uint64_t, t.cos[j]) ^
                       (below * __builtin_bit_cast(uint64_t, t.cos[j - below]));
        t.eighthStep[j] = __builtin_bit_cast(uint64_t, j * 0.125) ^
                          (below * __builtin_bit_cast(uint64_t, (j - (int)below) * 0.125));
    }
    return t;
}
inline constexpr AngleTable kAngleTable = MakeAngleTable();

// The entry j in each lane where the masks above[1] to above[j] hold and the
// rest do not, from the table's steps (the lane forms of AngleOfUnit): the
// steps to j telescope to the entry's bits, side by side rather than in a
// chain of selections.
template <class V>
VOSTREL_FAST_INLINE V PickEighth(const uint64_t* steps, const FastBits<V>* above)
{
    const FastBits<V> low = (above[1] & steps[1]) ^ (above[2] & steps[2]);
    const FastBits<V> mid = (above[3] & steps[3]) ^ (above[4] & steps[4]);
    const FastBits<V> high = (above[5] & steps[5]) ^ (above[6] & steps[6]);
    const FastBits<V> top = (above[7] & steps[7]) ^ (above[8] & steps[8]);
    return FastFromBits<V>(((low ^ mid) ^ (high ^ top)) ^ steps[0]);
}

template <class V>
VOSTREL_FAST_INLINE V AngleOfUnit(V c, V s)
{
    V sinJ, cosJ, angleJ;
    if constexpr (sizeof(V) == sizeof(double)) {
        const double* mid = kAngleTable.midSin;
        const int j = ((s > mid[1]) + (s > mid[2])) + ((s > mid[3]) + (s > mid[4])) + ((s > mid[5]) + (s > mid[6])) +
                      ((s > mid[7]) + (s > mid[8]));
        sinJ = kAngleTable.sin[j];
        cosJ = kAngleTable.cos[j];
        angleJ = j * 0.125;
    } else {
        // The midpoints' sines increase: a lane above the j-th is above
        // every one below it.
        FastBits<V> above[9] = {};
        above[1] = FastMaskLess(FastConst<V>(kAngleTable.midSin[1]), s);
        above[2] = FastMaskLess(FastConst<V>(kAngleTable.midSin[2]), s);
        above[3] = FastMaskLess(FastConst<V>(kAngleTable.midSin[3]), s);
        above[4] = FastMaskLess(FastConst<V>(kAngleTable.midSin[4]), s);
        above[5] = FastMaskLess(FastConst<V>(kAngleTable.midSin[5]), s);
        above[6] = FastMaskLess(FastConst<V>(kAngleTable.midSin[6]), s);
        above[7] = FastMaskLess(FastConst<V>(kAngleTable.midSin[7]), s);
        above[8] = FastMaskLess(FastConst<V>(kAngleTable.midSin[8]), s);
        sinJ = PickEighth<V>(kAngleTable.sinStep, above);
        cosJ = PickEighth<V>(kAngleTable.cosStep, above);
        angleJ = PickEighth<V>(kAngleTable.eighthStep, above);
    }
    const V x = s * cosJ - c * sinJ;
    const V z = x * x, z2 = z * z;
    const V rest = (x * z) * ((1.0 / 6 + z * (3.0 / 40)) + z2 * ((5.0 / 112 + z * (35.0 / 1152)) + z2 * (63.0 / 2816)));
    return angleJ + (x + rest);
}

// ln v of v = num/den near a constant c, |v - c| <= 0.5 c, with ln c:
// ln c + 2 atanh f, f = (v - c)/(v + c) = (num - c·den)/(num + c·den),
// |f| <= 1/5, by the atanh series to f^17 (the first term left off is below
// 6e-15 at |f| = 1/5, and below 1e-22 at |f| = 1/20).
template <class V>
VOSTREL_FAST_INLINE V LogOfRatio(V num, V den, double c, double logC)
{
    const V cDen = c * den;
    const V f = (num - cDen) / (num + cDen);
    const V z = f * f, z2 = z * z, z4 = z2 * z2;
    const V series = z * (((1.0 / 3 + z * (1.0 / 5)) + z2 * (1.0 / 7 + z * (1.0 / 9))) +
                          z4 * ((1.0 / 11 + z * (1.0 / 13)) + z2 * (1.0 / 15 + z * (1.0 / 17))));
    return logC + 2.0 * (f + f * series);
}

// e^y for |y| <= 0.011, the first term left off, y^7/7!, below 2^-57.
template <class V>
VOSTREL_FAST_INLINE V ExpSmall(V y)
{
    const V y2 = y * y;
    return (1.0 + y) + y2 * ((0.5 + y * (1.0 / 6)) + y2 * ((1.0 / 24 + y * (1.0 / 120)) + y2 * (1.0 / 720)));
}

}  // namespace fastmath

// The sine and cosine of the National Grid and WGS84 kernels' latitudes, inlined in place of the C
// library's sincos, which takes about 25 ns on the kernels' critical path:
// every argument those kernels pass lies between 0.605 and 1.145 rad, within
// 0.27 of 7/8, where the Taylor series of sin r and 1 − cos r about 7/8 to
// r^13 and r^14 miss by less than 3e-21. Measured against the long double
// functions over that range (tests/fastpath/grid_sweep_test.cpp): both within
// 1.5e-16 (1.3 units in the last place for the sine, 1.8 for the cosine
// below 0.5). The same on every platform, and written once over the lane
// type (core/fastmath.h): the lane kernels take the same sines bit for bit.
namespace grid_sincos {

const double kCentre = 0.875;
const double kSinCentre = 0x1.88fb7640b8da2p-1, kSinCentreLo = -0x1.498p-55;  // sin 7/8 in two parts
const double kCosCentre = 0x1.4830bd7d4ceb3p-1, kCosCentreLo = 0x1.df8p-55;   // cos 7/8 in two parts
// 1/n!
const double k3 = 0x1.5555555555555p-3, k4 = 0x1.5555555555555p-5, k5 = 0x1.1111111111111p-7;
const double k6 = 0x1.6c16c16c16c17p-10, k7 = 0x1.a01a01a01a01ap-13, k8 = 0x1.a01a01a01a01ap-16;
const double k9 = 0x1.71de3a556c734p-19, k10 = 0x1.27e4fb7789f5cp-22, k11 = 0x1.ae64567f544e4p-26;
const double k12 = 0x1.1eed8eff8d898p-29, k13 = 0x1.6124613a86d09p-33, k14 = 0x1.93974a8c07c9dp-37;

}  // namespace grid_sincos

// sin x and cos x for 0.605 <= x <= 1.145 (outside, the result is not the sine).
template <class V>
VOSTREL_FAST_INLINE void GridSinCos(V x, V* s, V* c)
{
    using namespace grid_sincos;
    const V r = x - kCentre;  // exact
    const V z = r * r, z2 = z * z;
    const V sinR = r * ((1.0 - z * k3) + z2 * ((k5 - z * k7) + z2 * ((k9 - z * k11) + z2 * k13)));
    const V oneMinusCosR = z * ((0.5 - z * k4) + z2 * ((k6 - z * k8) + z2 * ((k10 - z * k12) + z2 * k14)));
    *s = kSinCentre + ((kSinCentreLo + kCosCentre * sinR) - kSinCentre * oneMinusCosR);
    *c = kCosCentre + ((kCosCentreLo - kSinCentre * sinR) - kCosCentre * oneMinusCosR);
}

// The square root, correctly rounded: the C library's for a double (the
// compiler schedules it with the rest), FastSqrt for lanes.
template <class V>
VOSTREL_FAST_INLINE V GridSqrt(V x)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        return sqrt(x);
    } else {
        return FastSqrt(x);
    }
}

#endif  // VOSTREL_BUILTIN_RANGE_MATH_H
