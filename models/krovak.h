// The Krovak family (models/krovak.cpp): the oblique conformal conic in its
// national closed form on an ellipsoid, its record with the fast kernel's
// constants, and the projection on plain values.
#ifndef VOSTREL_MODELS_KROVAK_H
#define VOSTREL_MODELS_KROVAK_H

#include <stdint.h>

#include "models/families.h"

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
// The sums the Krovak family's fast kernel floors (models/krovak_fast.cpp),
// false where it declines the point. For the kernel's sweep.
bool FastKrovakSums(const void* record, double phi, double lambda, double sums[2]);

#endif  // VOSTREL_MODELS_KROVAK_H
