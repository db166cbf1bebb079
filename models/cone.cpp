// The conic projections between geographic coordinates and a plane grid:
//   Cone     conformal conic (Lambert type) on an ellipsoid with one standard
//            parallel lat0; its cone constant n and the standard parallel's
//            radius rho0 come from the Gauss conformal sphere at lat0 (the
//            exponent alpha of Gauss's mapping, the sphere latitude asin(n),
//            the sphere radius b / (1 - e^2 sin^2 lat0)), and are used in the
//            ellipsoidal conformal-conic radius rho = rho0 (u0 / u(phi))^n,
//            u(phi) = tan(pi/4 + phi/2) ((1 - e sin phi)/(1 + e sin phi))^(e/2).
//   ConeAlb  Albers equal-area conic on a sphere of radius R with standard
//            parallels lat1 and lat2 and origin latitude (lat1 + lat2)/2
//            (Snyder, Map Projections: A Working Manual, USGS PP 1395, ch. 14).
//
// The record's `forward` chooses the direction: 1 reads realX = latitude,
// realY = longitude (radians) and writes intX, intY; 0 reads intX, intY and
// writes realX, realY. The pair a direction does not write keeps what it held.
// The grid origin (0, 0) is the projection's origin, (lat0, lon0) for Cone and
// ((lat1 + lat2)/2, lon0) for ConeAlb; for a positive cone constant grid X
// grows eastwards and grid Y northwards, in whole units of the model's length
// unit; no false origin, no scale factor. For a negative cone constant
// (parallels south of the equator) ConeAlb's rho and rho0 are still the
// positive roots, so X grows westwards and Y southwards.
//
// Longitudes are not brought into any range: theta is n (lambda - lon0) as it
// comes, and the inverse gives lon0 + theta'/n with theta' in -pi to pi.
//
// Precision: sin, cos, tan, asin, atan2, pow and sqrt are the double
// functions, and every named quantity is a double; the two sums that are
// floored are formed and floored in Extended. floor(v + 0.5) gives the nearest
// integer with halves going up. A forward step whose floored value is not a
// number or lies outside the signed 32-bit range fails (returns 0) and leaves
// the integer registers untouched; an inverse step stores what comes out,
// NaN included, and returns 1.
#include <math.h>

#include "core/extended.h"
#include "core/gridpair.h"
#include "core/state.h"
#include "core/types.h"
#include "models/cone.h"

static const double kDegree = 0.017453292519943295;    // the double nearest to pi/180
static const double kQuarterPi = 0.78539816339744831;  // the double nearest to pi/4
static const double kHalfPi = 1.5707963267948966;      // the double nearest to pi/2

// The Cone latitude iteration ends when two passes agree to this, or after
// kConeMaxPasses passes. For an ellipsoid of the Earth's shape it settles
// within a few passes; the bound only keeps a model whose passes do not
// settle (an eccentricity near 1, say) from running for ever. A NaN
// difference ends the loop by itself.
static const double kConeTolerance = 1e-9;
static const int kConeMaxPasses = 100;

// The two sums of a forward step's grid pair, in Extended: X = sin(theta) rho
// + 0.5 and Y = (0.5 + rho0) - cos(theta) rho.
static void GridSums(double theta, double rho, double rho0, Extended sums[2])
{
    sums[0] = (Extended)sin(theta) * rho + 0.5L;
    sums[1] = (0.5L + rho0) - (Extended)cos(theta) * rho;
}

// A forward model (geographic to grid) takes a real pair and gives an integer
// pair; an inverse one the reverse. Without a record there is no kind.
static uint16_t KindsByDirection(int32_t forward, int side) { return side == forward ? kKindIntPair : kKindRealPair; }

uint16_t ConeKinds(const void* record, int side)
{
    if (record == nullptr) return kKindNone;
    return KindsByDirection(((const ConeModel*)record)->forward, side);
}

uint16_t ConeAlbKinds(const void* record, int side)
{
    if (record == nullptr) return kKindNone;
    return KindsByDirection(((const ConeAlbModel*)record)->forward, side);
}

// Items: a, b, lat0 and lon0 in degrees, the direction word. Derived, in this
// order: e, n, halfNE, rho0, u0, tan0, then the fast kernels' constants
// (models/cone_fast.cpp). A model whose constants have no real
// value (b > a, say) is kept; its results are NaN.
const char* SetUpConeModel(void* record, const ModelItems& items)
{
    ConeModel* m = (ConeModel*)record;
    m->a = items.numbers[0];
    m->b = items.numbers[1];
    m->lat0 = items.numbers[2] * kDegree;
    m->lon0 = items.numbers[3] * kDegree;
    m->forward = IsForwardWord(items.word, items.wordLength) ? 1 : 0;

    const double s0 = sin(m->lat0);
    const double c0 = cos(m->lat0);
    const double e2 = 1 - (m->b * m->b) / (m->a * m->a);
    const double alpha = sqrt(1 + (e2 * c0 * c0 * c0 * c0) / (1 - e2));
    const double es0 = sqrt(e2) * s0;
    m->e = sqrt(e2);
    m->n = s0 / alpha;
    m->halfNE = 0.5 * m->n * m->e;
    m->rho0 = m->b / (tan(asin(m->n)) * (1 - e2 * s0 * s0));
    const double tangent = tan(0.5 * m->lat0 + kQuarterPi);
    m->u0 = pow((1 - es0) / (1 + es0), 0.5 * m->e) * tangent;
    m->tan0 = tangent;
    SetUpFastCone(m);
    return nullptr;
}

void ConeSums(const void* record, double phi, double lambda, long double sums[2])
{
    const ConeModel* m = (const ConeModel*)record;
    const double es = sin(phi) * m->e;
    const double r1 = pow(m->u0 / tan(0.5 * phi + kQuarterPi), m->n) * m->rho0;
    const double rho = pow((1 + es) / (1 - es), m->halfNE) * r1;
    const double theta = (lambda - m->lon0) * m->n;
    GridSums(theta, rho, m->rho0, sums);
}

// Forward: geographic to grid. Inverse: grid to geographic, the latitude by
// iterating phi = 2 atan2(T, w(phi)) - pi/2 from lat0. The test comes before
// every pass, so a model with |lat0| <= 1e-9 makes no pass and returns lat0
// as every latitude; a NaN difference ends the loop. A model whose standard
// parallel lies south of the equator (negative n and rho0) has no real
// inverse: the power of the negative ratio rho0/rho' is NaN, the loop ends
// after one pass and the NaN latitude is stored.
int RunConeStep(const void* record, WorkRegisters& reg)
{
    const ConeModel* m = (const ConeModel*)record;
    if (m->forward != 0) {
        Extended sums[2];
        ConeSums(record, reg.realX, reg.realY, sums);
        return StoreGridPair(reg, sums[0], sums[1]);
    }
    const GridPair grid = ReadGridPair(reg);
    const double X = (double)grid.x, Y = (double)grid.y;
    const double rhoPrime = sqrt((m->rho0 - Y) * (m->rho0 - Y) + X * X);
    const double thetaPrime = atan2(X, m->rho0 - Y);
    const double T = pow(m->rho0 / rhoPrime, 1 / m->n) * m->u0;
    double previous = 0, phi = m->lat0;
    for (int pass = 0; fabs(phi - previous) > kConeTolerance && pass < kConeMaxPasses; ++pass) {
        previous = phi;
        const double w = pow((1 - m->e * sin(previous)) / (1 + m->e * sin(previous)), 0.5 * m->e);
        phi = atan2(T, w) * 2 - kHalfPi;
    }
    reg.realX = phi;
    reg.realY = thetaPrime / m->n + m->lon0;
    return 1;
}

// Items: R, lat1, lat2 and lon0 in degrees, the direction word. Derived, in
// this order: n, rho0, cOverNSq, then the fast kernels' constants
// (models/cone_fast.cpp). With K = cos^2 lat1 + 2 n sin lat1, cOverNSq is K / n^2 and rho0 is (R/n) sqrt(K - 2 n
// sin((lat1 + lat2)/2)) taken positive. lat1 = -lat2 gives n = 0 and constants without meaning; the model is kept.
const char* SetUpConeAlbModel(void* record, const ModelItems& items)
{
    ConeAlbModel* m = (ConeAlbModel*)record;
    m->radius = items.numbers[0];
    m->lat1 = items.numbers[1] * kDegree;
    m->lat2 = items.numbers[2] * kDegree;
    m->lon0 = items.numbers[3] * kDegree;
    m->forward = IsForwardWord(items.word, items.wordLength) ? 1 : 0;

    const double sm = sin((m->lat1 + m->lat2) * 0.5);
    const double s1 = sin(m->lat1);
    const double s2 = sin(m->lat2);
    const double c1 = cos(m->lat1);
    m->n = (s1 + s2) * 0.5;
    m->rho0 = sqrt(((s1 - sm) * 2 + (c1 * c1) / m->n) * ((m->radius * m->radius) / m->n));
    m->cOverNSq = ((c1 * c1) / m->n + 2 * s1) / m->n;
    SetUpFastConeAlb(m);
    return nullptr;
}

void ConeAlbSums(const void* record, double phi, double lambda, long double sums[2])
{
    const ConeAlbModel* m = (const ConeAlbModel*)record;
    const double rho = sqrt(m->cOverNSq - (sin(phi) * 2) / m->n) * m->radius;
    const double theta = (lambda - m->lon0) * m->n;
    GridSums(theta, rho, m->rho0, sums);
}

// Both directions closed-form. Outside the projection's domain the results
// are NaN: a forward step where cOverNSq - 2 sin(phi)/n is negative then
// fails; an inverse step whose asin argument lies outside -1 to 1 stores a
// NaN latitude and returns 1.
int RunConeAlbStep(const void* record, WorkRegisters& reg)
{
    const ConeAlbModel* m = (const ConeAlbModel*)record;
    if (m->forward != 0) {
        Extended sums[2];
        ConeAlbSums(record, reg.realX, reg.realY, sums);
        return StoreGridPair(reg, sums[0], sums[1]);
    }
    const GridPair grid = ReadGridPair(reg);
    const double X = (double)grid.x, Y = (double)grid.y;
    const double q = (m->rho0 - Y) * (m->rho0 - Y) + X * X;  // the square of the point's radius
    const double thetaPrime = atan2(X, m->rho0 - Y);
    reg.realX = asin((m->cOverNSq - q / (m->radius * m->radius)) * (0.5 * m->n));
    reg.realY = thetaPrime / m->n + m->lon0;
    return 1;
}
