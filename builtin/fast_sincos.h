// The sine and cosine of the National Grid and WGS84 kernels' latitudes
// (builtin/natgrid_fast.cpp, wgs84_fast.cpp), inlined in place of the C
// library's sincos, which takes about 25 ns on the kernels' critical path:
// every argument those kernels pass lies between 0.605 and 1.145 rad, within
// 0.27 of 7/8, where the Taylor series of sin r and 1 − cos r about 7/8 to
// r^13 and r^14 miss by less than 3e-21. Measured against the long double
// functions over that range (tests/fastpath/grid_sweep_test.cpp): both within
// 1.5e-16 (1.3 units in the last place for the sine, 1.8 for the cosine
// below 0.5). The same on every platform, and written once over the lane
// type (core/fastmath.h): the lane kernels take the same sines bit for bit.
#ifndef VOSTREL_BUILTIN_FAST_SINCOS_H
#define VOSTREL_BUILTIN_FAST_SINCOS_H

#include "core/fastmath.h"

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

#endif  // VOSTREL_BUILTIN_FAST_SINCOS_H
