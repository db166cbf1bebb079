// Short series the fast kernels of the ellipsoidal models share
// (models/cone_fast.cpp, models/krovak_fast.cpp), and the lane helpers of
// their lane kernels (models/cone_lanes.cpp, models/krovak_lanes.cpp). Each
// is a template over the lane type of core/fastmath.h (double, FastVec2,
// FastVec4), the same operations in each, so that a lane gives the scalar
// kernel's result bit for bit.
#ifndef VOSTREL_MODELS_FAST_TERMS_H
#define VOSTREL_MODELS_FAST_TERMS_H

#include <math.h>

#include "core/fastpath.h"
#include "models/cone.h"
#include "models/krovak.h"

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

// --- Lanes. -------------------------------------------------------------------

// All ones in the lanes where x is finite (not a NaN or an infinity).
template <class V>
VOSTREL_FAST_INLINE FastBits<V> FastMaskFinite(V x)
{
    return FastMaskLess(FastAbs(x), FastConst<V>(__builtin_inf()));
}

// All ones in the lanes where low <= x <= high (none where any is NaN).
template <class V>
VOSTREL_FAST_INLINE FastBits<V> FastMaskWithin(V x, double low, double high)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        return (x >= low && x <= high) ? ~0ull : 0ull;
    } else {
        return (FastBits<V>)(x >= low) & (FastBits<V>)(x <= high);
    }
}

// Whether any lane of a mask is set.
template <class V>
VOSTREL_FAST_INLINE bool FastAnyBits(FastBits<V> mask)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        return mask != 0;
    } else {
        uint64_t any = 0;
        for (size_t i = 0; i < sizeof(V) / sizeof(double); ++i) any |= mask[i];
        return any != 0;
    }
}

// Lanes `first` on of an array of kFastLanes integers, as doubles.
template <class V>
VOSTREL_FAST_INLINE V FastLoadIntLanes(const int32_t* lanes, int first)
{
    V v;
    for (size_t i = 0; i < sizeof(V) / sizeof(double); ++i) v[i] = lanes[first + i];
    return v;
}

// The real pair of the lanes `first` on whose bits in `decided` are set;
// clears the others' bits in lanes.decided.
template <class V>
VOSTREL_FAST_INLINE void FastStoreDecidedReals(LaneRegisters& lanes, int first, FastBits<V> decided, V x, V y)
{
    FastStoreLanes(lanes.realX, first, FastSelect<V>(decided, x, FastLoadLanes<V>(lanes.realX, first)));
    FastStoreLanes(lanes.realY, first, FastSelect<V>(decided, y, FastLoadLanes<V>(lanes.realY, first)));
    const int count = (int)(sizeof(V) / sizeof(double));
    uint64_t mask[count];
    memcpy(mask, &decided, sizeof(mask));
    for (int j = 0; j < count; ++j)
        if (mask[j] == 0) lanes.decided &= ~(1u << (first + j));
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

// --- Krovak (models/krovak_fast.cpp). ----------------------------------------

// The forward kernel's two sums of a point inside the box (the box is the
// caller's test).
template <class V>
VOSTREL_FAST_INLINE void KrovakForwardSums(const KrovakModel* m, V phi, V lambda, V* sumX, V* sumY)
{
    const KrovakFastConstants& f = m->fast;
    // ln E = ln t0 + B atanh(sin phi) - B e atanh(e sin phi), taken from its
    // value at the box's middle: atanh(s) - atanh(sm) = atanh(x) for
    // x = (s - sm)/(1 - s sm), |x| <= 0.07 over the box, and E = Em e^delta,
    // |delta| <= 0.07, by short series without a logarithm.
    V sinH, versH;  // of the latitude's distance from the middle of the box (|h| <= 2.5 deg)
    SinVersineTiny(phi - f.latMiddle, &sinH, &versH);
    const V rise = f.cosMiddle * sinH - f.sinMiddle * versH;  // s - sm
    const V s = f.sinMiddle + rise;
    const V x = rise / (1.0 - s * f.sinMiddle);
    const V x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;  // atanh x through x^13: the first omitted term below 3e-19
    const V atanhX = x * (((1.0 + x2 * (1.0 / 3)) + x4 * (1.0 / 5 + x2 * (1.0 / 7))) +
                          x8 * ((1.0 / 9 + x2 * (1.0 / 11)) + x4 * (1.0 / 13)));
    const V delta = f.bigB * (atanhX - (EllipsoidTerm(f.e, s) - f.ellipsoidMiddle));
    const V bigE = f.bigEMiddle + f.bigEMiddle * ExpMinusOneMedium(delta);
    const V e2 = bigE * bigE, inverse = 1.0 / (e2 + 1.0);
    const V cosU = 2.0 * bigE * inverse, sinU = (e2 - 1.0) * inverse;
    const V halfV = 0.5 * f.bigB * (f.lambdaO - lambda);
    V sinHalfV, versHalfV;  // |V/2| <= 0.13
    SinVersineSmall(halfV, &sinHalfV, &versHalfV);
    const V cosHalfV = 1.0 - versHalfV;
    const V g = bigE * f.sinHalfA - f.cosHalfA;
    const V below = 2.0 * inverse * (g * g + 2.0 * f.sinA * bigE * sinHalfV * sinHalfV);  // 1 - sin T
    const V above = 2.0 - below;                                                          // 1 + sin T
    // ln(below/above) = ln below - ln 2 - ln(1 - y), y = below/2 <= 0.018 over
    // the box, ln(1 - y) by its series through y^9 (the first omitted term
    // below 4e-19): no division before the logarithm.
    const V y = 0.5 * below, y2 = y * y, y4 = y2 * y2;
    const V logAbove = y * (((1.0 + y * (1.0 / 2)) + y2 * (1.0 / 3 + y * (1.0 / 4))) +
                            y4 * (((1.0 / 5 + y * (1.0 / 6)) + y2 * (1.0 / 7 + y * (1.0 / 8))) + y4 * (1.0 / 9)));
    const V r = f.r0TanPN * ExpShort(f.halfN * ((FastLog(below) - 0.6931471805599453) + logAbove));
    // cos T (sin D, cos D) = (cos U sin V, cos alphaC cos U cos V - sin alphaC
    // sin U), the second positive over the box (D within 0.04 to 0.9 rad, T
    // 74 to 83 deg): D by atan2 of the two times (E^2 + 1), known before the
    // division, and (sin D, cos D) by r / cos T.
    const V sinV = 2.0 * sinHalfV * cosHalfV, cosV = 1.0 - 2.0 * sinHalfV * sinHalfV;
    const V across = cosU * sinV, along = f.cosA * cosU * cosV - f.sinA * sinU;
    const V twoE = 2.0 * bigE;
    // D from the fixed angle dMiddle, the middle of its range: tan(D -
    // dMiddle) = t, |t| <= 0.45, atan t by FastAtan2's polynomial without its
    // reduction (an error in D enters damped by 1 - n < 0.02).
    const V acrossE = twoE * sinV, alongE = f.cosA * twoE * cosV - f.sinA * (e2 - 1.0);
    const V tanD = (acrossE * f.cosDMiddle - alongE * f.sinDMiddle) / (alongE * f.cosDMiddle + acrossE * f.sinDMiddle);
    const V zeroD = tanD - tanD;
    const V angleD = f.dMiddle + FastAtanReduced(tanD, zeroD, zeroD);
    // theta = n D = D - (1 - n) D: (cos D, sin D) turned back by the small
    // angle (1 - n) D, below 0.02 rad.
    V sinTurn, versTurn;
    SinVersineTiny(f.oneMinusN * angleD, &sinTurn, &versTurn);
    const V scale = r * (1.0 / FastSqrt(below * above));  // r / cos T, the division beside r's powers
    const V cosTheta = (along - along * versTurn) + across * sinTurn;
    const V sinTheta = (across - across * versTurn) - along * sinTurn;
    *sumX = scale * cosTheta + m->fn + 0.5;
    *sumY = scale * sinTheta + m->fe + 0.5;
}

// The inverse kernel's latitude and longitude of a grid point inside the box
// (the box is the caller's test); the mask of the lanes it decides.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> KrovakInverseReals(const KrovakModel* m, V x, V y, V* latOut, V* lonOut)
{
    const KrovakFastConstants& f = m->fast;
    const V xp = x - m->fn, yp = y - m->fe;
    const V rr = xp * xp + yp * yp;
    // tan(pi/4 + T/2) = tanP (r0/r)^(1/n) = tanP (r0/r) e^z, z = (1/n - 1)/2
    // ln(r0^2/r^2), |z| <= 0.012 over the box: the logarithm's error enters
    // damped by (1/n - 1)/2 < 0.011.
    const V radius = FastSqrt(rr), inverseR = 1.0 / radius;
    const V z = f.halfInvNMinusHalf * (f.lnR0Squared - FastLog(rr));
    const V tanT = (f.tanPR0 * inverseR) * (1.0 + ExpMinusOneMedium(z));
    // D = theta/n = theta + (1/n - 1) theta: (cos theta, sin theta) turned on
    // by the small angle (1/n - 1) theta, below 0.02 rad.
    const V cosTheta = xp * inverseR, sinTheta = yp * inverseR;
    // theta/2 = atan(yp/(r + xp)) from the fixed angle halfThetaMiddle:
    // tan(theta/2 - halfThetaMiddle) = t, |t| <= 0.25 over the box (theta 0
    // to 0.98 rad), atan t by FastAtan2's polynomial without its reduction.
    const V rPlusX = radius + xp;
    const V tanTheta = (yp * f.cosThetaMiddle - rPlusX * f.sinThetaMiddle) /
                       (rPlusX * f.cosThetaMiddle + yp * f.sinThetaMiddle);
    const V zeroTheta = tanTheta - tanTheta;
    const V theta = 2.0 * (f.thetaMiddle + FastAtanReduced(tanTheta, zeroTheta, zeroTheta));
    V sinTurn, versTurn;
    SinVersineTiny(f.invNMinusOne * theta, &sinTurn, &versTurn);
    const V cosD = (cosTheta - cosTheta * versTurn) - sinTheta * sinTurn;
    const V sinD = (sinTheta - sinTheta * versTurn) + cosTheta * sinTurn;
    const V t2 = tanT * tanT, inverse = 1.0 / (t2 + 1.0);
    const V sinT = (t2 - 1.0) * inverse, cosT = 2.0 * tanT * inverse;
    const V sinU = f.cosA * sinT - f.sinA * cosT * cosD;
    const V cosU = FastSqrt((1.0 - sinU) * (1.0 + sinU));
    const V sinV = cosT * sinD / cosU;
    FastBits<V> ok = FastMaskLess(FastAbs(sinV), FastConst<V>(0.3));
    const V longitude = f.lambdaO - AsinSmall(sinV) * f.invB;
    // S = p^(1/B) = p p^(1/B - 1) for p = tan(pi/4 + U/2)/t0, the second factor near 1.
    const V ratio = (1.0 + sinU) / (cosU * f.t0);
    const V sphere = ratio * (1.0 + ExpMinusOneSmall(f.invBMinusOne * FastLog(ratio)));
    // The start phi0 = chi + delta of the series in the conformal latitude
    // chi, tan(pi/4 + chi/2) = S, to about 1e-11 rad.
    const V w = 1.0 / (sphere * sphere + 1.0);
    const V sinChi = (sphere * sphere - 1.0) * w, cosChi = 2.0 * sphere * w;
    const V s2 = 2.0 * sinChi * cosChi, k2 = 1.0 - 2.0 * sinChi * sinChi;  // sin and cos of 2 chi
    const V s4 = 2.0 * s2 * k2, k4 = 1.0 - 2.0 * s2 * s2;
    const V s6 = s4 * k2 + k4 * s2, s8 = 2.0 * s4 * k4;
    const V delta = f.c2 * s2 + f.c4 * s4 + f.c6 * s6 + f.c8 * s8;
    const V d2 = delta * delta;
    const V s0 = sinChi * (1.0 - d2 * (0.5 - d2 * (1.0 / 24))) + cosChi * delta * (1.0 - d2 * (1.0 / 6));
    // One Newton pass on q = S exp(e atanh(e sin phi)), q = tan(pi/4 + phi/2),
    // carried as q - S. Its slope, close to e^2 (1 - s^2)/(1 - e^2 s^2), is
    // taken at the start.
    const V half = 0.5 * delta, tau = half + half * half * half * (1.0 / 3);  // tan(delta/2)
    // q0 - S = tau (S^2 + 1)/(1 - S tau), carried as top/bottom; the pass
    // divides by 1 - slope = (1 - e^2)/(1 - e^2 s^2), no division.
    const V top = tau * (sphere * sphere + 1.0), bottom = 1.0 - sphere * tau;
    const V riseNext = sphere * ExpAtanhTerm(f.passTerms, f.e, s0);
    const V es = f.e * s0;
    const V riseTop = top - (top - riseNext * bottom) * ((1.0 - es * es) * f.invOneMinusE2);  // (q - S) bottom
    // phi from its distance to the fixed latitude chiMiddle near the box's
    // middle: tan((phi - chiMiddle)/2) = (q - Sm)/(1 + q Sm), in one division.
    const V t = ((sphere - f.sphereMiddle) * bottom + riseTop) /
                (bottom + (sphere * bottom + riseTop) * f.sphereMiddle);
    ok &= FastMaskLess(FastAbs(t), FastConst<V>(0.06));
    // atan t through t^11 in Estrin's order: the first omitted term below 1e-17.
    const V a2 = t * t, a4 = a2 * a2, a8 = a4 * a4;
    const V atanT = t * (((1.0 - a2 * (1.0 / 3)) + a4 * (1.0 / 5 - a2 * (1.0 / 7))) + a8 * (1.0 / 9 - a2 * (1.0 / 11)));
    const V latitude = f.chiMiddle + 2.0 * atanT;
    ok &= FastMaskFinite(latitude) & FastMaskFinite(longitude);
    *latOut = latitude;
    *lonOut = longitude;
    return ok;
}

// --- Cone and ConeAlb (models/cone_fast.cpp). --------------------------------

// The models the Cone kernel was measured for, and its forward box's reach
// from the origin in latitude and longitude.
inline bool ConeVerified(const ConeModel* m)
{
    const double lat0 = m->lat0 < 0 ? -m->lat0 : m->lat0;
    const double degree = 0.017453292519943295;
    return lat0 >= 30 * degree && lat0 <= 75 * degree && m->a > 0 && m->a <= 1e7 && m->e >= 0 && m->e <= 0.1;
}
const double kConeReach = 10 * 0.017453292519943295;

// The models the ConeAlb kernel was measured for (standard parallels at most
// 30 deg apart, so that the forward box reaches at most 25 deg from its
// middle), its forward box's latitudes and its reach in longitude.
inline bool ConeAlbVerified(const ConeAlbModel* m)
{
    const double span = m->lat1 < m->lat2 ? m->lat2 - m->lat1 : m->lat1 - m->lat2;
    return m->radius > 0 && m->radius <= 1e7 && (m->n >= 0.3 || m->n <= -0.3) && span <= 30 * 0.017453292519943295;
}
inline void ConeAlbLatitudes(const ConeAlbModel* m, double* low, double* high)
{
    const double degree = 0.017453292519943295;
    const double lower = m->lat1 < m->lat2 ? m->lat1 : m->lat2, upper = m->lat1 < m->lat2 ? m->lat2 : m->lat1;
    *low = lower - 10 * degree > -80 * degree ? lower - 10 * degree : -80 * degree;
    *high = upper + 10 * degree < 80 * degree ? upper + 10 * degree : 80 * degree;
}
const double kConeAlbReach = 15 * 0.017453292519943295;

// The Cone forward kernel's two sums of a point inside the box. sin phi
// from lat0 and h = phi - lat0 (|h| <= 10 deg): the sines of lat0 from
// t = tan(pi/4 + lat0/2), sin = (t^2 - 1)/(t^2 + 1), cos = 2t/(t^2 + 1),
// 1 -+ sin = 2/(t^2 + 1) and 2t^2/(t^2 + 1), and the change of sin by the
// series of sin h and 1 - cos h, so that 1 - sin phi and 1 + sin phi keep
// their relative precision where they are small (phi near the poles).
template <class V>
VOSTREL_FAST_INLINE void ConeForwardSums(const ConeModel* m, V phi, V lambda, V* sumX, V* sumY)
{
    const double t2 = m->tan0 * m->tan0, w = 1 / (t2 + 1);
    const double sin0 = (t2 - 1) * w, cos0 = 2 * m->tan0 * w, below0 = 2 * w, above0 = 2 * t2 * w;
    V sinH, versH;
    SinVersineSmall(phi - m->lat0, &sinH, &versH);
    const V rise = cos0 * sinH - sin0 * versH;  // sin phi - sin lat0
    const V s = sin0 + rise, below = below0 - rise, above = above0 + rise;
    const V logRatio = 0.5 * FastLog(m->u0 * m->u0 * below / above) + EllipsoidTerm(m->e, s);  // ln(u0/u)
    const V rho = m->rho0 * ExpShort(m->n * logRatio);
    const V theta = (lambda - m->lon0) * m->n;
    V sinTheta, versTheta;  // |theta| <= 0.18
    SinVersineSmall(theta, &sinTheta, &versTheta);
    *sumX = sinTheta * rho + 0.5;
    *sumY = ((0.5 + m->rho0) - rho) + versTheta * rho;
}

// The Cone inverse's tolerance (models/cone.cpp), as the tangent of half
// the change it bounds, and the band around it that is not decided.
const double kConeHalfTolerance = 5e-10;
const double kConeSettled = kConeHalfTolerance * (1 - 1e-5);
const double kConeGoesOn = kConeHalfTolerance * (1 + 1e-5);
// Inside the box the step settles within 6 passes.
const int kConeFastPasses = 30;

// The Cone inverse kernel's latitude and longitude of a grid point inside
// the box; the mask of the lanes it decides. Each lane keeps its q from the
// pass after which the step stops; the passes go on while any lane goes on.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> ConeInverseReals(const ConeModel* m, V X, V Y, V* latOut, V* lonOut)
{
    // As the step computes them.
    const V dy = m->rho0 - Y;
    // T = u0 (rho0 / rho')^(1/n) = u0 e^((ln rho0^2 - ln rho'^2) / (2n)), without the square root.
    const V T = ExpShort(m->halfInvN * (m->lnRho0Squared - FastLog(dy * dy + X * X))) * m->u0;
    V previous = FastConst<V>(m->tan0);  // q of lat0, the step's start
    V s = FastConst<V>((m->tan0 * m->tan0 - 1) / (m->tan0 * m->tan0 + 1));
    V q = previous;
    // The passes run on in every lane (a lane's further passes change
    // nothing it keeps), so that a pass waits only for the one before.
    FastBits<V> going = FastMaskEqual(X, X), failed = going ^ going;
    for (int pass = 0; pass < kConeFastPasses; ++pass) {
        const V next = T * (1.0 + ExpAtanhTerm(m->passTerms, m->e, s));
        // tan(|phi - previous| / 2) = |next - previous| / (1 + next previous),
        // compared without the division.
        const V change = FastAbs(next - previous), scale = 1.0 + next * previous;
        q = FastSelect<V>(going, next, q);
        previous = next;
        s = (next * next - 1.0) / (next * next + 1.0);
        const FastBits<V> settled = FastMaskLess(change, kConeSettled * scale);
        const FastBits<V> goesOn = FastMaskLess(kConeGoesOn * scale, change);
        failed |= going & ~settled & ~goesOn;  // within the band, or not a number
        going &= goesOn;
        if (!FastAnyBits<V>(going)) break;
    }
    V thetaPrime, half;  // half = atan q = pi/4 + phi/2
    Atan2Two(X, dy, q, FastConst<V>(1.0), &thetaPrime, &half);
    const V latitude = 2.0 * half - 1.5707963267948966;
    const V longitude = thetaPrime * m->invN + m->lon0;
    *latOut = latitude;
    *lonOut = longitude;
    return ~(failed | going) & FastMaskFinite(latitude) & FastMaskFinite(longitude);
}

// The ConeAlb forward kernel's two sums of a point inside the box. rho^2 R^2
// = R^2 (cOverNSq - 2 sin(latMiddle + h) / n) as one polynomial in h =
// phi - latMiddle (|h| <= 25 deg), the Taylor series of the sine about the
// box's middle through h^14 with R^2 and 2/n folded into its coefficients at
// set-up (rhoSqTerms), in Estrin's order: the first omitted term is below 3e-18
// of 2 R^2 / n. theta's sin and 1 - cos by their series (|theta| <= 15 deg).
template <class V>
VOSTREL_FAST_INLINE void ConeAlbForwardSums(const ConeAlbModel* m, V phi, V lambda, V* sumX, V* sumY)
{
    const double* c = m->rhoSqTerms;
    const V theta = (lambda - m->lon0) * m->n;
    const V h = phi - m->latMiddle;
    const V h2 = h * h, h4 = h2 * h2, h8 = h4 * h4;
    const V low = ((c[0] + h * c[1]) + h2 * (c[2] + h * c[3])) + h4 * ((c[4] + h * c[5]) + h2 * (c[6] + h * c[7]));
    const V high = ((c[8] + h * c[9]) + h2 * (c[10] + h * c[11])) + h4 * ((c[12] + h * c[13]) + h2 * c[14]);
    V sinTheta, versTheta;
    SinVersineSmall(theta, &sinTheta, &versTheta);
    const V rho = FastSqrt(low + h8 * high);
    *sumX = sinTheta * rho + 0.5;
    *sumY = ((0.5 + m->rho0) - rho) + versTheta * rho;
}

// atan t for |t| <= 7/16 (a little beyond is fine): FastAtanReduced's
// polynomial, its two halves in w = t^4 taken in Estrin's order rather than
// Horner's, which shortens the chain one point waits for; within an ulp of
// FastAtanReduced.
template <class V>
VOSTREL_FAST_INLINE V AtanShort(V t)
{
    const V z = t * t;
    const V w = z * z;
    const V w2 = w * w, w4 = w2 * w2;
    const V s1 = z * ((0x1.555555555550dp-2 + w * 0x1.24924920083ffp-3) +
                      w2 * (0x1.745cdc54c206ep-4 + w * 0x1.10d66a0d03d51p-4) +
                      w4 * (0x1.97b4b24760debp-5 + w * 0x1.0ad3ae322da11p-6));
    const V s2 = w * ((-0x1.999999998ebc4p-3 + w * -0x1.c71c6fe231671p-4) +
                      w2 * (-0x1.3b0f2af749a6dp-4 + w * -0x1.dde2d52defd9ap-5) + w4 * -0x1.2b4442c6a6c2fp-5);
    return t - t * (s1 + s2);
}

// The ConeAlb inverse kernel's latitude and longitude of a grid point inside
// the box; the mask of the lanes it decides. The latitude asin x from the
// box's middle: tan(phi - latMiddle) = t = (x cosMiddle - c sinMiddle)/(c
// cosMiddle + x sinMiddle), c = sqrt((1 - x)(1 + x)), |t| <= 0.45 over the
// box; theta'/2 = atan(X/(rho' + dy)), |theta'| <= 0.82 rad (the bound
// 0.4375 of its tangent); both atans by FastAtan2's polynomial without its
// reduction (AtanShort), the two quotients by two divisions side by side. A
// lane beyond either bound is declined.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> ConeAlbInverseReals(const ConeAlbModel* m, V X, V Y, V* latOut, V* lonOut)
{
    const V dy = m->rho0 - Y;
    const V q = dy * dy + X * X;
    const V sine = (m->cOverNSq - q * m->invRadiusSq) * m->halfN;
    const V cosine = FastSqrt((1.0 - sine) * (1.0 + sine));
    const V above = sine * m->cosMiddle - cosine * m->sinMiddle, below = cosine * m->cosMiddle + sine * m->sinMiddle;
    const V across = FastSqrt(q) + dy;
    const V t = above / below, half = X / across;  // two divisions side by side
    const V latitude = m->latMiddle + AtanShort(t);
    const V longitude = (2.0 * AtanShort(half)) * m->invN + m->lon0;
    *latOut = latitude;
    *lonOut = longitude;
    return FastMaskLess(FastAbs(t), FastConst<V>(0.5)) & FastMaskLess(FastAbs(half), FastConst<V>(0.4375)) &
           FastMaskFinite(latitude) & FastMaskFinite(longitude);
}

#endif  // VOSTREL_MODELS_FAST_TERMS_H
