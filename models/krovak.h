// The Krovak family (models/krovak.cpp): the oblique conformal conic in its
// national closed form on an ellipsoid, its record with the fast kernel's
// constants, and the projection on plain values.
#ifndef VOSTREL_MODELS_KROVAK_H
#define VOSTREL_MODELS_KROVAK_H

#include <stdint.h>

#include "core/dispatch.h"
#include "core/fastmath.h"
#include "core/lanes.h"
#include "models/families.h"
#include "models/range_math.h"

// The constants of the Krovak fast kernel (models/krovak_fast.cpp) in
// double, and the box of inputs over which its error was measured: for a
// model with the national projection parameters of S-JTSK, latitude 47° to
// 52° and longitude 11° to 24° forward, the grid rectangle around their image
// inverse (moved by the false origin); NaN for any other model, so that the
// kernel declines every point.
struct KrovakFastConstants {
    double e, e2;                 // first eccentricity and its square
    double c2, c4, c6, c8;        // the series of the latitude in the conformal latitude
    double bigB, invB;            // B, 1/B
    double halfBMinusHalf;        // (B - 1)/2
    double invBMinusOne;          // 1/B - 1
    double t0, lambdaO;           // t0 and the longitude of origin, radians
    double n, invNMinusOne;       // n, 1/n - 1
    double halfN, halfInvN;       // n/2, 1/(2n)
    double oneMinusN;             // 1 - n
    double r0Squared;             // r0^2
    double r0TanPN, tanP;         // r0 tanP^n, tanP
    double cosA, sinA;            // cos and sin of alphaC
    double sinHalfA, cosHalfA;    // sin and cos of alphaC/2
    double latMiddle;             // the middle of the forward box's latitudes
    double sinMiddle, cosMiddle;  // its sin and cos
    double sphereMiddle;          // Sm = tan(pi/4 + 49.3 deg/2), near the inverse box's middle
    double chiMiddle;             // 2 atan(Sm) - pi/2
    double latLow, latHigh;       // the forward box, radians
    double lonLow, lonHigh;
    double xLow, xHigh;                                  // the inverse box: southing X, metres
    double yLow, yHigh;                                  // westing Y, metres
    double bigEMiddle;                                   // E = tan(pi/4 + U/2) at latMiddle
    double ellipsoidMiddle;                              // e atanh(e sinMiddle), as the kernel's series gives it
    double lnR0Squared;                                  // ln r0^2
    double halfInvNMinusHalf, tanPR0;                    // (1/n - 1)/2, tanP r0
    double passTerms[13];                                // exp(e atanh x) - 1 through x^13 (ExpAtanhTerms)
    double invOneMinusE2;                                // 1/(1 - e^2)
    double dMiddle, sinDMiddle, cosDMiddle;              // the middle of the forward box's cone angles D
    double thetaMiddle, sinThetaMiddle, cosThetaMiddle;  // the middle of the inverse box's angles theta/2
};

// Angles stored in degrees as given; the derived constants are those of the
// closed form (models/krovak.cpp).
struct KrovakModel {
    char name[kModelNameSize];
    double a, b;                       // semi-major and semi-minor axis of the ellipsoid, metres
    double latC;                       // latitude of the projection centre, degrees
    double lonO;                       // longitude of origin, degrees east of Greenwich
    double alphaC;                     // co-latitude of the cone axis (azimuth of the oblique axis), degrees
    double latP;                       // latitude of the pseudo standard parallel, degrees
    double kP;                         // scale factor on the pseudo standard parallel
    double fe, fn;                     // false easting (added to the westing) and northing (to the southing)
    int32_t forward;                   // 1: geographic to grid; 0: grid to geographic
    long double e;                     // derived: first eccentricity
    long double lambdaO;               // derived: lonO in radians
    long double bigB;                  // derived: exponent B of the Gauss conformal sphere
    long double t0;                    // derived: constant t0 of the Gauss conformal sphere
    long double n;                     // derived: cone constant, sin latP
    long double r0;                    // derived: radius of the pseudo standard parallel, kP A / tan latP
    long double tanP;                  // derived: tan(pi/4 + latP/2)
    long double tanPN;                 // derived: tanP^n
    long double cosAlphaC, sinAlphaC;  // derived
    KrovakFastConstants fast;          // derived: the fast kernel's constants and box
};

// The Krovak projection on plain values (models/krovak.cpp): latitude and
// longitude in radians to the southing X and westing Y in metres before
// rounding, and back. Each returns false, its outputs untouched, when a
// result is not finite.
bool ProjectKrovak(const KrovakModel& m, long double phi, long double lambda, long double* x, long double* y);
bool UnprojectKrovak(const KrovakModel& m, long double x, long double y, long double* phi, long double* lambda);
// Fills a Krovak record's fast constants from its other fields (models/krovak_fast.cpp).
void SetUpFastKrovak(KrovakModel* m);

// The Krovak family's fast kernel (models/krovak_fast.cpp), its formulas over the lane type.
extern const KernelForms kKrovakKernels;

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
    ok &= LaneMaskFinite(latitude) & LaneMaskFinite(longitude);
    *latOut = latitude;
    *lonOut = longitude;
    return ok;
}

#endif  // VOSTREL_MODELS_KROVAK_H
