// The datum changes: Helmert (seven-parameter similarity) and Delta (three-
// parameter translation) of geocentric coordinates between two ellipsoids.
//
// Reads realX = latitude, realY = longitude on the source ellipsoid (radians,
// north and east positive); writes realX, realY on the target ellipsoid. The
// point is taken on the source ellipsoid's surface (height 0), turned into
// geocentric X, Y, Z (X towards the prime meridian on the equator, Y towards
// 90° east, Z towards the north pole), moved, and brought back to latitude
// and longitude on the target ellipsoid by Bowring's closed formula, applied
// once without iteration; the height it would give is dropped. So a Helmert
// step and one with all parameters negated do not restore a point exactly.
//
// Helmert rotations carry the position-vector signs (the rotation of the
// point, as the IAG and the EPSG method 9606 state them, not the coordinate-
// frame signs), as small angles; the scale factor multiplies only the
// coordinate itself, not the rotation terms:
//   X2 = X s + tx - Y rz + Z ry
//   Y2 = X rz + ty + Y s - Z rx
//   Z2 = tz - X ry + Y rx + Z s
// Helmert runs in Extended throughout (the Ext* functions) and rounds only
// its two results to double; Delta runs in double precision. Neither detects
// an error: results without a real value (srcE2 >= 1, say) are stored as
// they come, and both return 1.
#include <math.h>

#include "core/extended.h"
#include "core/state.h"
#include "core/types.h"
#include "models/datum.h"

// One arcsecond in radians: the double nearest to pi/648000.
static const double kArcsecond = 4.84813681109536e-6;

// Items 1 to 7 of both families, in field order: the source ellipsoid's
// axes, the target's, and the translation.
template <class Model>
static void SetUpShift(Model* m, const double* v)
{
    m->srcA = v[0];
    m->srcB = v[1];
    m->dstA = v[2];
    m->dstB = v[3];
    m->tx = v[4];
    m->ty = v[5];
    m->tz = v[6];
}

// The derived fields of both families, in their order: srcE2 = 1 - b^2/a^2 of
// the source ellipsoid, dstAxesSqDiff = a^2 - b^2 of the target.
template <class Model>
static void SetUpEllipsoids(Model* m)
{
    m->srcE2 = 1 - (m->srcB * m->srcB) / (m->srcA * m->srcA);
    m->dstAxesSqDiff = m->dstA * m->dstA - m->dstB * m->dstB;
}

// Items 1 to 11; then the scale change (ppm) becomes the factor s * 1e-6 + 1,
// the rotations (arcseconds) radians, and the ellipsoid constants follow.
// A scale change of 0 gives exactly 1 and a rotation of 1 exactly kArcsecond.
const char* SetUpHelmertModel(void* record, const ModelItems& items)
{
    HelmertModel* m = (HelmertModel*)record;
    const double* v = items.numbers;
    SetUpShift(m, v);
    m->scale = v[7] * 1e-6 + 1;
    m->rx = v[8] * kArcsecond;
    m->ry = v[9] * kArcsecond;
    m->rz = v[10] * kArcsecond;
    SetUpEllipsoids(m);
    m->fast = datum_shift::HelmertShift(*m);
    return nullptr;
}

// Items 1 to 7, then the ellipsoid constants.
const char* SetUpDeltaModel(void* record, const ModelItems& items)
{
    DeltaModel* m = (DeltaModel*)record;
    SetUpShift(m, items.numbers);
    SetUpEllipsoids(m);
    m->fast = datum_shift::DeltaShift(*m);
    return nullptr;
}

// Helmert and Delta steps take and give a real pair.
uint16_t DatumKinds(const void* record, int side) { return kKindRealPair; }

// Every sum left to right, every intermediate in Extended. The output
// longitude lies in -pi to pi whatever the input longitude was.
int RunHelmertStep(const void* record, WorkRegisters& reg)
{
    const HelmertModel* m = (const HelmertModel*)record;
    const Extended phi = reg.realX, lambda = reg.realY;
    const Extended sinPhi = ExtSin(phi), cosPhi = ExtCos(phi);
    // Radius of curvature in the prime vertical of the source ellipsoid.
    const Extended N = m->srcA / ExtSqrt(1 - (sinPhi * m->srcE2) * sinPhi);
    const Extended X = ExtCos(lambda) * (N * cosPhi);
    const Extended Y = ExtSin(lambda) * (N * cosPhi);
    const Extended Z = ((1 - (Extended)m->srcE2) * N) * sinPhi;

    const Extended X2 = X * m->scale + m->tx - Y * m->rz + Z * m->ry;
    const Extended Y2 = X * m->rz + m->ty + Y * m->scale - Z * m->rx;
    const Extended Z2 = m->tz - X * m->ry + Y * m->rx + Z * m->scale;

    // Bowring on the target ellipsoid.
    const Extended p = ExtSqrt(X2 * X2 + Y2 * Y2);
    const Extended theta = ExtAtan2(Z2 * m->dstA, p * m->dstB);
    const Extended sinTheta = ExtSin(theta), cosTheta = ExtCos(theta);
    const Extended phi2 = ExtAtan2(((m->dstAxesSqDiff * sinTheta) * sinTheta * sinTheta) / m->dstB + Z2,
                                   p - ((m->dstAxesSqDiff * cosTheta) * cosTheta * cosTheta) / m->dstA);
    const Extended lambda2 = ExtAtan2(Y2, X2);
    reg.realX = (double)phi2;
    reg.realY = (double)lambda2;
    return 1;
}

// Double precision: every named quantity is a double, sin, cos, sqrt and
// atan2 are the double functions.
int RunDeltaStep(const void* record, WorkRegisters& reg)
{
    const DeltaModel* m = (const DeltaModel*)record;
    const double phi = reg.realX, lambda = reg.realY;
    const double sinPhi = sin(phi), cosPhi = cos(phi);
    const double N = m->srcA / sqrt(1 - (m->srcE2 * sinPhi) * sinPhi);
    const double X = cos(lambda) * (N * cosPhi);
    const double Y = sin(lambda) * (N * cosPhi);
    const double Z = ((1 - m->srcE2) * N) * sinPhi;

    const double X2 = m->tx + X;
    const double Y2 = m->ty + Y;
    const double Z2 = m->tz + Z;

    const double p = sqrt(X2 * X2 + Y2 * Y2);
    const double theta = atan2(Z2 * m->dstA, p * m->dstB);
    const double sinTheta = sin(theta), cosTheta = cos(theta);
    const double phi2 = atan2(((m->dstAxesSqDiff * sinTheta) * sinTheta * sinTheta) / m->dstB + Z2,
                              p - ((m->dstAxesSqDiff * cosTheta) * cosTheta * cosTheta) / m->dstA);
    const double lambda2 = atan2(Y2, X2);
    reg.realX = phi2;
    reg.realY = lambda2;
    return 1;
}
