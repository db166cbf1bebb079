// The datum families Helmert and Delta (models/datum.cpp): geocentric
// similarities and translations of a latitude and longitude, their records.
#ifndef VOSTREL_MODELS_DATUM_H
#define VOSTREL_MODELS_DATUM_H

#include <stdint.h>

#include "models/families.h"

// All lengths of one model in one unit.
struct HelmertModel {
    char name[kModelNameSize];
    double srcA, srcB;     // semi-major and semi-minor axis of the source ellipsoid
    double dstA, dstB;     // the same of the target ellipsoid
    double tx, ty, tz;     // translation along the geocentric axes
    double scale;          // stored as a change in ppm, held as the factor 1 + s * 1e-6
    double rx, ry, rz;     // stored in arcseconds, held in radians (position-vector signs)
    double srcE2;          // derived: first eccentricity squared of the source ellipsoid
    double dstAxesSqDiff;  // derived: dstA^2 - dstB^2
};

struct DeltaModel {
    char name[kModelNameSize];
    double srcA, srcB;
    double dstA, dstB;
    double tx, ty, tz;
    double srcE2;          // derived, as for Helmert
    double dstAxesSqDiff;  // derived, as for Helmert
};

#endif  // VOSTREL_MODELS_DATUM_H
