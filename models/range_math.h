// Short series the fast kernels of the ellipsoidal model families share
// (models/cone.h, models/krovak.h), over the ranges their kernels pass. Each
// is a template over the lane type of core/fastmath.h (double, FastVec2,
// FastVec4), the same operations in each, so that a lane gives the scalar
// kernel's result bit for bit.
#ifndef VOSTREL_MODELS_RANGE_MATH_H
#define VOSTREL_MODELS_RANGE_MATH_H

#include <math.h>

#include "core/fastmath.h"
#include "core/lanes.h"

// e atanh(e s) = (e/2) ln((1 + e s)/(1 - e s)), the ellipsoid's term of the
// isometric latitude, by the series of atanh through x^15 (x = e s), in
// Estrin's order (a short chain of dependent operations). For |x| <= 0.1 the
// first omitted term is below 1e-17 of the sum; the kernels call it only for
// e <= 0.1 and |s| <= 1.
template <class V>
VOSTREL_FAST_INLINE V EllipsoidTerm(double e, V s)
{
    const V x = e * s, x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    const V low = (1.0 + x2 * (1.0 / 3)) + x4 * (1.0 / 5 + x2 * (1.0 / 7));
    const V high = (1.0 / 9 + x2 * (1.0 / 11)) + x4 * (1.0 / 13 + x2 * (1.0 / 15));
    return e * x * (low + x8 * high);
}

// exp(z) - 1 for |z| <= 0.011 by its Taylor polynomial through z^7, in
// Estrin's order: the first omitted term is below 1e-20.
template <class V>
VOSTREL_FAST_INLINE V ExpMinusOneSmall(V z)
{
    const V z2 = z * z, z4 = z2 * z2;
    const V low = (1.0 + z * (1.0 / 2)) + z2 * (1.0 / 6 + z * (1.0 / 24));
    const V high = (1.0 / 120 + z * (1.0 / 720)) + z2 * (1.0 / 5040);
    return z * (low + z4 * high);
}

// asin(x) for |x| <= 0.3 by its Taylor polynomial through x^25, in
// Estrin's order: the first omitted term is below 5e-17.
template <class V>
VOSTREL_FAST_INLINE V AsinSmall(V x)
{
    const V y = x * x, y2 = y * y, y4 = y2 * y2, y8 = y4 * y4;
    const V a = (1.0 + y * (1.0 / 6)) + y2 * (3.0 / 40 + y * (5.0 / 112));
    const V b = (35.0 / 1152 + y * (63.0 / 2816)) + y2 * (231.0 / 13312 + y * (143.0 / 10240));
    const V c = (6435.0 / 557056 + y * (12155.0 / 1245184)) + y2 * (46189.0 / 5505024 + y * (88179.0 / 12058624));
    return x * ((a + y4 * b) + y8 * (c + y4 * (676039.0 / 104857600)));
}

// e^x for |x| <= 700 (the callers' arguments are below 10): x = k ln 2 + r,
// |r| <= ln 2 / 2, e^r by its Taylor polynomial through r^13 in Estrin's
// order (the first omitted term is below 4e-18 of the result), scaled by
// 2^k. No division, unlike FastExp's rational form; within 2 ulps.
template <class V>
VOSTREL_FAST_INLINE V ExpShort(V x)
{
    const V t = x * 0x1.71547652b82fep+0 + kFastShifter;
    const V k = t - kFastShifter;
    const V r = (x - k * 0x1.62e42feep-1) - k * 0x1.a39ef35793c76p-33;
    const V r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const V b0 = (1.0 + r) + r2 * (1.0 / 2 + r * (1.0 / 6));
    const V b1 = (1.0 / 24 + r * (1.0 / 120)) + r2 * (1.0 / 720 + r * (1.0 / 5040));
    const V b2 = (1.0 / 40320 + r * (1.0 / 362880)) + r2 * (1.0 / 3628800 + r * (1.0 / 39916800));
    const V b3 = 1.0 / 479001600 + r * (1.0 / 6227020800);
    const V p = (b0 + r4 * b1) + r8 * (b2 + r4 * b3);
    return p * FastFromBits<V>((FastToBits(t) + 1023) << 52);
}

// exp(z) - 1 for |z| <= 0.08 by its Taylor polynomial through z^10, in
// Estrin's order: the first omitted term is below 1e-18 of the result.
template <class V>
VOSTREL_FAST_INLINE V ExpMinusOneMedium(V z)
{
    const V z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    const V low = (1.0 + z * (1.0 / 2)) + z2 * (1.0 / 6 + z * (1.0 / 24));
    const V mid = (1.0 / 120 + z * (1.0 / 720)) + z2 * (1.0 / 5040 + z * (1.0 / 40320));
    const V high = 1.0 / 362880 + z * (1.0 / 3628800);
    return z * ((low + z4 * mid) + z8 * high);
}

// sin h and 1 - cos h for |h| <= 0.05 by their Taylor polynomials through
// h^7 and h^8: the first omitted terms are below 2e-18 and 1e-20.
template <class V>
VOSTREL_FAST_INLINE void SinVersineTiny(V h, V* sine, V* versine)
{
    const V h2 = h * h, h4 = h2 * h2;
    *sine = h * ((1.0 - h2 * (1.0 / 6)) + h4 * (1.0 / 120 - h2 * (1.0 / 5040)));
    *versine = h2 * ((0.5 - h2 * (1.0 / 24)) + h4 * ((1.0 / 720 - h2 * (1.0 / 40320)) + h4 * (1.0 / 3628800)));
}

// The coefficients of x through x^13 in exp(e atanh x) - 1, e <= 0.1, in
// Extended rounded to double (models/cone_fast.cpp).
void ExpAtanhTerms(double e, double terms[13]);

// exp(e atanh(e s)) - 1 = ((1 + e s)/(1 - e s))^(e/2) - 1 for |s| <= 1 and
// e <= 0.1, by its power series in x = e s through x^13 (terms from
// ExpAtanhTerms), in Estrin's order: the first omitted term is below 1e-18.
template <class V>
VOSTREL_FAST_INLINE V ExpAtanhTerm(const double* c, double e, V s)
{
    const V x = e * s, x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    const V q0 = (c[0] + x * c[1]) + x2 * (c[2] + x * c[3]);
    const V q1 = (c[4] + x * c[5]) + x2 * (c[6] + x * c[7]);
    const V q2 = (c[8] + x * c[9]) + x2 * (c[10] + x * c[11]);
    return x * ((q0 + x4 * q1) + x8 * (q2 + x4 * c[12]));
}

// sin h and 1 - cos h for |h| <= 0.27 by their Taylor polynomials through
// h^11 and h^12, in Estrin's order: the first omitted terms are below 7e-18
// and 2e-19 (4e-20 and 5e-22 for |h| <= 0.18).
template <class V>
VOSTREL_FAST_INLINE void SinVersineSmall(V h, V* sine, V* versine)
{
    const V h2 = h * h, h4 = h2 * h2, h8 = h4 * h4;
    const V sLow = (1.0 - h2 * (1.0 / 6)) + h4 * (1.0 / 120 - h2 * (1.0 / 5040));
    const V vLow = (0.5 - h2 * (1.0 / 24)) + h4 * (1.0 / 720 - h2 * (1.0 / 40320));
    *sine = h * (sLow + h8 * (1.0 / 362880 - h2 * (1.0 / 39916800)));
    *versine = h2 * (vLow + h8 * (1.0 / 3628800 - h2 * (1.0 / 479001600)));
}

// FastAtan2(y1, x1) and FastAtan2(y2, x2): in the scalar form both in one
// SSE2 pair.
template <class V>
VOSTREL_FAST_INLINE void Atan2Two(V y1, V x1, V y2, V x2, V* z1, V* z2)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        const FastVec2 z = FastAtan2(FastVec2{y1, y2}, FastVec2{x1, x2});
        *z1 = z[0];
        *z2 = z[1];
    } else {
        *z1 = FastAtan2(y1, x1);
        *z2 = FastAtan2(y2, x2);
    }
}

#endif  // VOSTREL_MODELS_RANGE_MATH_H
