// The Krovak family: the Krovak oblique conformal conic projection in its
// closed form (EPSG method 9819; EPSG Guidance Note 7-2, "Krovak"), with its
// parameters in the model's value:
//   a, b     semi-major and semi-minor axis of the ellipsoid, metres
//   latC     latitude of the projection centre, decimal degrees
//   lonO     longitude of origin, decimal degrees east of Greenwich
//   alphaC   co-latitude of the cone axis at the centre (the azimuth of the
//            oblique cone axis), decimal degrees
//   latP     latitude of the pseudo standard parallel, decimal degrees
//   kP       scale factor on the pseudo standard parallel
//   fe, fn   false easting and false northing, metres
//   Forward|Inverse
// The national definition of S-JTSK is Bessel 1841 with 49.5, 24.8333333333333333,
// 30.2881397527777778, 78.5, 0.9999, 0, 0.
//
// The ellipsoid goes conformally onto the Gauss sphere (exponent B, constant
// t0), the sphere is turned to the oblique pole of the cone axis, and the
// oblique latitude is laid onto a cone tangent at the pseudo standard parallel.
// The results are a southing and a westing, the orientation of the built-in
// Krovak steps: intX = X = r cos(theta) + fn grows towards the south, intY =
// Y = r sin(theta) + fe towards the west, both positive over the served
// territory; whole metres, rounded half upwards. This family is the national
// definition; the built-in steps "FiLambda_Krovak" and "Krovak_FiLambda" keep
// the system's historical series, which differs from it by metres away from
// 49°30′ (see the README, "Accuracy").
//
// Forward (`forward` = 1) reads realX = latitude, realY = longitude (radians
// on the model's ellipsoid) and writes intX, intY; it fails, leaving them
// untouched, when a result is not a number or lies outside the 32-bit range.
// Inverse (`forward` = 0) reads intX, intY and writes realX, realY; it fails,
// leaving them untouched, when a result is not finite. The latitude of the
// inverse is iterated, at most kMaxPasses passes; a NaN ends the iteration.
//
// Precision: everything is carried in Extended with the library's own
// functions; the derived constants are held in Extended in the record.
#include <math.h>

#include "core/extended.h"
#include "core/gridpair.h"
#include "models/krovak.h"

static const Extended kDegree = 0.0174532925199432957692369076848861271L;  // π/180
static const Extended kQuarterPi = 0.785398163397448309615660845819875721L;

// The inverse latitude iteration: each pass multiplies the error by about e²
// (0.007 for the Earth), so from the series' starting value two or three
// passes reach the tolerance; the bound only keeps a degenerate model (an
// eccentricity near 1) from running long.
static const Extended kLatitudeTolerance = 1e-15L;
static const int kMaxPasses = 30;

// A forward model (geographic to grid) takes a real pair and gives an integer
// pair; an inverse one the reverse. Without a record there is no kind.
uint16_t KrovakKinds(const void* record, int side)
{
    if (record == nullptr) return kKindNone;
    return side == ((const KrovakModel*)record)->forward ? kKindIntPair : kKindRealPair;
}

// Items: a, b, latC, lonO, alphaC, latP in degrees, kP, fe, fn, the direction
// word. Derived, in this order: e, B, t0, n, r0, tan(π/4 + latP/2) and its
// n-th power, cos and sin of alphaC, then the fast kernel's constants. A
// model whose constants have no real value (b > a, say) is kept; its steps
// then fail.
const char* SetUpKrovakModel(void* record, const ModelItems& items)
{
    KrovakModel* m = (KrovakModel*)record;
    m->a = items.numbers[0];
    m->b = items.numbers[1];
    m->latC = items.numbers[2];
    m->lonO = items.numbers[3];
    m->alphaC = items.numbers[4];
    m->latP = items.numbers[5];
    m->kP = items.numbers[6];
    m->fe = items.numbers[7];
    m->fn = items.numbers[8];
    m->forward = IsForwardWord(items.word, items.wordLength) ? 1 : 0;

    const Extended a = m->a, b = m->b;
    const Extended e2 = 1 - (b * b) / (a * a);
    const Extended phiC = m->latC * kDegree, phiP = m->latP * kDegree, alphaC = m->alphaC * kDegree;
    const Extended sinC = ExtSin(phiC), cosC = ExtCos(phiC);
    m->e = ExtSqrt(e2);
    m->lambdaO = m->lonO * kDegree;
    m->bigB = ExtSqrt(1 + e2 * (cosC * cosC) * (cosC * cosC) / (1 - e2));
    const Extended bigA = a * ExtSqrt(1 - e2) / (1 - e2 * sinC * sinC);
    const Extended gamma0 = ExtAsin(sinC / m->bigB);
    const Extended esC = m->e * sinC;
    m->t0 = ExtTan(kQuarterPi + gamma0 / 2) * ExtPow((1 + esC) / (1 - esC), m->e * m->bigB / 2) /
            ExtPow(ExtTan(kQuarterPi + phiC / 2), m->bigB);
    m->n = ExtSin(phiP);
    m->r0 = m->kP * bigA / ExtTan(phiP);
    m->tanP = ExtTan(kQuarterPi + phiP / 2);
    m->tanPN = ExtPow(m->tanP, m->n);
    m->cosAlphaC = ExtCos(alphaC);
    m->sinAlphaC = ExtSin(alphaC);
    SetUpFastKrovak(m);
    return nullptr;
}

// Latitude and longitude (radians) to the southing X and westing Y in metres,
// before rounding. Returns false, leaving *x and *y untouched, when either is
// not finite (a latitude at or beyond the poles, a point on the far side of
// the oblique sphere).
bool ProjectKrovak(const KrovakModel& m, Extended phi, Extended lambda, Extended* x, Extended* y)
{
    const Extended es = m.e * ExtSin(phi);
    const Extended u = 2 * (ExtAtan(m.t0 * ExtPow(ExtTan(phi / 2 + kQuarterPi), m.bigB) /
                                    ExtPow((1 + es) / (1 - es), m.e * m.bigB / 2)) -
                            kQuarterPi);
    const Extended v = m.bigB * (m.lambdaO - lambda);
    const Extended cosU = ExtCos(u);
    const Extended t = ExtAsin(m.cosAlphaC * ExtSin(u) + m.sinAlphaC * cosU * ExtCos(v));
    const Extended d = ExtAsin(cosU * ExtSin(v) / ExtCos(t));
    const Extended theta = m.n * d;
    const Extended r = m.r0 * m.tanPN / ExtPow(ExtTan(t / 2 + kQuarterPi), m.n);
    const Extended southing = r * ExtCos(theta) + m.fn;
    const Extended westing = r * ExtSin(theta) + m.fe;
    if (!isfinite(southing) || !isfinite(westing)) return false;
    *x = southing;
    *y = westing;
    return true;
}

// The latitude φ of the conformal latitude χ on an ellipsoid of eccentricity
// e, by the series of sines of even multiples of χ (Snyder, eq. 3-5): the
// starting value of the inverse's iteration, which settles φ to its own
// tolerance. A χ that is not a number gives one.
static Extended StartingLatitude(Extended e, Extended chi)
{
    const Extended e2 = e * e, e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
    const Extended c2 = e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360;
    const Extended c4 = 7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520;
    const Extended c6 = 7 * e6 / 120 + 81 * e8 / 1120;
    const Extended c8 = 4279 * e8 / 161280;
    const Extended s = ExtSin(chi), c = ExtCos(chi);
    const Extended s2 = 2 * s * c, k2 = 1 - 2 * s * s;  // sin 2χ, cos 2χ
    const Extended s4 = 2 * s2 * k2, k4 = 1 - 2 * s2 * s2;
    const Extended s6 = s4 * k2 + k4 * s2, s8 = 2 * s4 * k4;
    return chi + c2 * s2 + c4 * s4 + c6 * s6 + c8 * s8;
}

// The southing X and westing Y in metres back to latitude and longitude
// (radians). The latitude is iterated from the sphere latitude: at most
// kMaxPasses passes, ending when two agree to kLatitudeTolerance or one is
// not a number. Returns false, leaving *phi and *lambda untouched, when
// either result is not finite (the apex of the cone, points beyond the
// oblique sphere's reach).
bool UnprojectKrovak(const KrovakModel& m, Extended x, Extended y, Extended* phi, Extended* lambda)
{
    const Extended xp = x - m.fn, yp = y - m.fe;
    const Extended r = ExtSqrt(xp * xp + yp * yp);
    const Extended theta = ExtAtan2(yp, xp);
    const Extended d = theta / m.n;
    const Extended t = 2 * (ExtAtan(ExtPow(m.r0 / r, 1 / m.n) * m.tanP) - kQuarterPi);
    const Extended cosT = ExtCos(t);
    const Extended u = ExtAsin(m.cosAlphaC * ExtSin(t) - m.sinAlphaC * cosT * ExtCos(d));
    const Extended v = ExtAsin(cosT * ExtSin(d) / ExtCos(u));
    const Extended longitude = m.lambdaO - v / m.bigB;

    // tan(π/4 + φ/2) = (tan(π/4 + U/2) / t0)^(1/B) ((1 + e sin φ)/(1 - e sin φ))^(e/2).
    // The first factor is tan(π/4 + χ/2) of the conformal latitude χ; the
    // iteration starts from φ as the series in χ gives it (Snyder, "Map
    // Projections: A Working Manual", eq. 3-5), whose first omitted terms are
    // of order e^10 (about 1e-11 rad for the Earth), so that two or three
    // passes settle instead of the six or seven from χ itself.
    const Extended sphere = ExtPow(ExtTan(u / 2 + kQuarterPi) / m.t0, 1 / m.bigB);
    Extended latitude = StartingLatitude(m.e, 2 * (ExtAtan(sphere) - kQuarterPi));
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const Extended es = m.e * ExtSin(latitude);
        const Extended next = 2 * (ExtAtan(sphere * ExtPow((1 + es) / (1 - es), m.e / 2)) - kQuarterPi);
        const bool settled = !(ExtFabs(next - latitude) > kLatitudeTolerance);
        latitude = next;
        if (settled) break;
    }
    if (!isfinite(latitude) || !isfinite(longitude)) return false;
    *phi = latitude;
    *lambda = longitude;
    return true;
}

// The step: forward writes the rounded grid pair, inverse the geographic
// pair. Fails, with the registers of its output kind untouched, as
// ProjectKrovak and UnprojectKrovak do, and when a grid value lies outside
// the 32-bit range.
int RunKrovakStep(const void* record, WorkRegisters& reg)
{
    const KrovakModel* m = (const KrovakModel*)record;
    if (m->forward != 0) {
        Extended x, y;
        if (!ProjectKrovak(*m, reg.realX, reg.realY, &x, &y)) return 0;
        return StoreGridPair(reg, x + 0.5L, y + 0.5L);
    }
    const GridPair grid = ReadGridPair(reg);
    Extended phi, lambda;
    if (!UnprojectKrovak(*m, grid.x, grid.y, &phi, &lambda)) return 0;
    reg.realX = (double)phi;
    reg.realY = (double)lambda;
    return 1;
}
