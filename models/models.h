// The parametric model families: their codes, record layouts, set-ups, kinds
// and step operations, one row each in families.def (the family table the
// core reads is expanded from it in families.cpp; the generic loader of the
// family tables is store.cpp).
//
//   family   word       a model is                                  kinds
//   1        "Linear"   affine map of the integer pair              int -> int
//   2        "Helmert"  seven-parameter geocentric similarity       real -> real
//   3        "Delta"    three-parameter geocentric translation      real -> real
//   4        "Cone"     conformal conic, one standard parallel,     forward 1: real -> int
//                       on an ellipsoid                             forward 0: int -> real
//   5        "ConeAlb"  equal-area conic, two standard parallels,   as Cone
//                       on a sphere
//   6        "Krovak"   Krovak oblique conformal conic on an         as Cone
//                       ellipsoid, closed form (models/krovak.cpp)
//   7        "Grid"     datum shift of latitude and longitude by    real -> real
//                       an NTv2 grid file (models/grid.h)
//
// A real pair is latitude (realX) and longitude (realY) in radians, north and
// east positive; an integer pair is grid X and Y in the length unit of the
// model's axes or radius. Every record begins with its 32-byte name; every
// other field is a double except `forward`, an int32, and the derived
// constants of Krovak's closed form, held in long double. The records are held
// after loading: angles in radians, the Helmert scale as a factor, and the
// derived constants (marked "derived") computed once at load.
#ifndef VOSTREL_MODELS_MODELS_H
#define VOSTREL_MODELS_MODELS_H

#include <stddef.h>
#include <stdint.h>

#include "core/state.h"
#include "core/steps.h"
#include "core/types.h"
#include "models/grid.h"

// The family codes, kFamily<name>, from families.def.
enum : uint16_t {
#define MODEL_FAMILY(code, id, word, Record, format, itemNames, SetUp, Kinds, Run, Fast, Lanes, Release) \
    kFamily##id = code,
#include "models/families.def"
#undef MODEL_FAMILY
};

struct LinearModel {
    char name[kModelNameSize];
    double m11;  // coefficient of input X in output X
    double m21;  // coefficient of input X in output Y
    double m12;  // coefficient of input Y in output X
    double m22;  // coefficient of input Y in output Y
    double dx;   // added to output X
    double dy;   // added to output Y
};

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
// The two values a Linear step takes the floors of (models/linear.cpp), in
// its own arithmetic; and the same in double (models/linear_fast.cpp), false
// outside the kernel's box or where its error bound is not met.
void LinearSums(const LinearModel& m, long double x, long double y, long double sums[2]);
bool FastLinearSums(const LinearModel& m, int32_t x, int32_t y, double sums[2]);
// Fills a Krovak record's fast constants from its other fields (models/krovak_fast.cpp).
void SetUpFastKrovak(KrovakModel* m);
// The same for a Cone and a ConeAlb record (models/cone_fast.cpp).
void SetUpFastCone(ConeModel* m);
void SetUpFastConeAlb(ConeAlbModel* m);
// The two sums a forward Cone or ConeAlb step floors (models/cone.cpp): its
// grid X and Y with the 0.5 of the rounding added, in Extended. The fast
// kernels' own (models/cone_fast.cpp, models/krovak_fast.cpp), in double,
// are false where the kernel declines the point. For the kernels' sweeps.
void ConeSums(const void* record, double phi, double lambda, long double sums[2]);
void ConeAlbSums(const void* record, double phi, double lambda, long double sums[2]);
bool FastConeSums(const void* record, double phi, double lambda, double sums[2]);
bool FastConeAlbSums(const void* record, double phi, double lambda, double sums[2]);
bool FastKrovakSums(const void* record, double phi, double lambda, double sums[2]);

// The items scanned from one value's text: the numbers in store order and,
// for Cone, ConeAlb, Krovak and Grid, the direction word (its start and
// length in the text); for Grid the path of its file likewise.
const int kMaxModelNumbers = 11;
struct ModelItems {
    double numbers[kMaxModelNumbers];
    const char* word;
    size_t wordLength;
    const char* path;
    size_t pathLength;
};

// A record set up from its stored numbers in store order (no direction
// word: the set-up's default), as the tests and benchmarks build models.
template <class Record, size_t count>
Record MakeModelRecord(const char* (*setUp)(void*, const ModelItems&), const double (&numbers)[count])
{
    static_assert(count <= kMaxModelNumbers, "more numbers than a model value holds");
    Record record{};
    ModelItems items{};
    for (size_t i = 0; i < count; ++i) items.numbers[i] = numbers[i];
    setUp(&record, items);
    return record;
}

// Scans a model value's text (models/scan.cpp). `format` is a string of the
// letters 'f' (one %lf), 's' (one %s) and 'p' (a path: blanks skipped, then
// every byte up to the next comma or the end, trailing blanks dropped, at
// least one), with a comma of the family's format between each two:
// "ffffff" is "%lf,%lf,%lf,%lf,%lf,%lf" and "ffffs" is "%lf,%lf,%lf,%lf,%s".
// A path therefore holds no comma. Returns the number of items converted before the
// first mismatch; items after it are not written.
int ScanModelText(const char* text, const char* format, ModelItems* items);

// True when a direction word is "Forward", ASCII case ignored, and nothing more.
bool IsForwardWord(const char* word, size_t length);

// The step operations. Each reads and writes only the registers it is
// handed, returns 1 to
// go on with the chain and 0 when an integer result is not a number or lies
// outside the 32-bit range (the integer registers are then untouched):
//   Linear   LinearModel: int pair -> int pair
//   Helmert  HelmertModel: real pair -> real pair, always 1
//   Delta    DeltaModel: real pair -> real pair, always 1
//   Cone     ConeModel, direction by `forward`
//   ConeAlb  ConeAlbModel, direction by `forward`
//   Krovak   KrovakModel, direction by `forward`
//   Grid     GridModel: real pair -> real pair, 0 outside the grid
// The kinds of each family's steps, the set-up of its records from the
// scanned items (the stored fields in store order, then the derived fields,
// in their order; null, or the reason it refuses the model), and the step,
// defined in the family's own file; its kernels and release where the row
// names them (a nullptr column declares nothing).
#define VOSTREL_NULLPTR_PROBE_nullptr ~, 1
#define VOSTREL_SECOND_(a, b, ...) b
#define VOSTREL_SECOND(...) VOSTREL_SECOND_(__VA_ARGS__, 0, ~)
#define VOSTREL_CAT_(a, b) a##b
#define VOSTREL_CAT(a, b) VOSTREL_CAT_(a, b)
#define VOSTREL_UNLESS_NULLPTR_0(...) __VA_ARGS__
#define VOSTREL_UNLESS_NULLPTR_1(...)
// The declaration, or nothing when `name` is the token nullptr.
#define VOSTREL_UNLESS_NULLPTR(name, ...) \
    VOSTREL_CAT(VOSTREL_UNLESS_NULLPTR_, VOSTREL_SECOND(VOSTREL_NULLPTR_PROBE_##name))(__VA_ARGS__)
#define MODEL_FAMILY(code, id, word, Record, format, itemNames, SetUp, Kinds, Run, Fast, Lanes, Release) \
    const char* SetUp(void* record, const ModelItems& items);                                            \
    uint16_t Kinds(const void* record, int side);                                                        \
    int Run(const void* record, WorkRegisters& reg);                                                     \
    VOSTREL_UNLESS_NULLPTR(Fast, bool Fast(const void* record, WorkRegisters& reg);)                     \
    VOSTREL_UNLESS_NULLPTR(Lanes, void Lanes(const void* record, LaneRegisters& lanes);)                 \
    VOSTREL_UNLESS_NULLPTR(Release, void Release(void);)
#include "models/families.def"
#undef MODEL_FAMILY

// The most records a family table holds: a StepCode's index is 16 bits and
// 0xffff marks a name that was not found.
const uint32_t kMaxModelsPerFamily = 0xffff;

#endif  // VOSTREL_MODELS_MODELS_H
