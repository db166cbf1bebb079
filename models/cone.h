// The cone families Cone and ConeAlb (models/cone.cpp): conformal and
// equal-area conics, their records and the sums their sweeps compare.
#ifndef VOSTREL_MODELS_CONE_H
#define VOSTREL_MODELS_CONE_H

#include <stdint.h>

#include "models/families.h"

struct ConeModel {
    char name[kModelNameSize];
    double a, b;      // semi-major and semi-minor axis; also the unit of the grid
    double lat0;      // standard parallel and latitude of the grid origin (stored in degrees)
    double lon0;      // central meridian (stored in degrees)
    int32_t forward;  // 1: geographic to grid; 0: grid to geographic
    double e;         // derived: first eccentricity
    double rho0;      // derived: radius of the standard parallel on the cone
    double n;         // derived: cone constant
    double halfNE;    // derived: n * e / 2
    double u0;        // derived: tan(pi/4 + lat0/2) * ((1 - e sin lat0)/(1 + e sin lat0))^(e/2)
    double tan0;      // derived: tan(pi/4 + lat0/2), for the fast kernel (models/cone_fast.cpp)
    // Derived for the fast kernels (models/cone_fast.cpp): ln rho0^2, 1/(2n),
    // 1/n, and the coefficients of x through x^13 in exp(e atanh x) - 1.
    double lnRho0Squared, halfInvN, invN;
    double passTerms[13];
};

struct ConeAlbModel {
    char name[kModelNameSize];
    double radius;    // radius of the sphere; also the unit of the grid
    double lat1;      // first standard parallel (stored in degrees)
    double lat2;      // second standard parallel (stored in degrees)
    double lon0;      // central meridian (stored in degrees)
    int32_t forward;  // as for Cone
    double n;         // derived: cone constant
    double rho0;      // derived: radius of the origin's parallel, latitude (lat1 + lat2)/2
    double cOverNSq;  // derived: (cos^2 lat1 / n + 2 sin lat1) / n
    // Derived for the fast kernels (models/cone_fast.cpp): the middle of the
    // forward box's latitudes and its sin and cos; the coefficients of R^2
    // rho^2 as a polynomial in the latitude's distance from that middle; 1 /
    // n, n / 2 and 1 / R^2; the forward box's latitudes and the inverse box's
    // reach, NaN for a model the kernels were not measured for.
    double latMiddle, sinMiddle, cosMiddle;
    double rhoSqTerms[15];
    double invN, halfN, invRadiusSq;
    double latLow, latHigh, gridReach;
};

// Fills a Cone and a ConeAlb record's fast constants from its other fields
// (models/cone_fast.cpp).
void SetUpFastCone(ConeModel* m);
void SetUpFastConeAlb(ConeAlbModel* m);
// The two sums a forward Cone or ConeAlb step floors (models/cone.cpp): its
// grid X and Y with the 0.5 of the rounding added, in Extended. The fast
// kernels' own (models/cone_fast.cpp), in double, are false where the kernel
// declines the point. For the kernels' sweeps.
void ConeSums(const void* record, double phi, double lambda, long double sums[2]);
void ConeAlbSums(const void* record, double phi, double lambda, long double sums[2]);
bool FastConeSums(const void* record, double phi, double lambda, double sums[2]);
bool FastConeAlbSums(const void* record, double phi, double lambda, double sums[2]);

#endif  // VOSTREL_MODELS_CONE_H
