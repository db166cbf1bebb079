// The cone families Cone and ConeAlb (models/cone.cpp): conformal and
// equal-area conics, their records and the sums their sweeps compare.
#ifndef VOSTREL_MODELS_CONE_H
#define VOSTREL_MODELS_CONE_H

#include <stdint.h>

#include "core/dispatch.h"
#include "core/fastmath.h"
#include "core/lanes.h"
#include "models/families.h"
#include "models/range_math.h"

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
// grid X and Y with the 0.5 of the rounding added, in Extended, for the
// kernels' sweeps.
void ConeSums(const void* record, double phi, double lambda, long double sums[2]);
void ConeAlbSums(const void* record, double phi, double lambda, long double sums[2]);

// The cone families' fast kernels (models/cone_fast.cpp), their formulas over the lane type.
extern const KernelForms kConeKernels;
extern const KernelForms kConeAlbKernels;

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
        if (!LaneAny<V>(going)) break;
    }
    V thetaPrime, half;  // half = atan q = pi/4 + phi/2
    Atan2Two(X, dy, q, FastConst<V>(1.0), &thetaPrime, &half);
    const V latitude = 2.0 * half - 1.5707963267948966;
    const V longitude = thetaPrime * m->invN + m->lon0;
    *latOut = latitude;
    *lonOut = longitude;
    return ~(failed | going) & LaneMaskFinite(latitude) & LaneMaskFinite(longitude);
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
           LaneMaskFinite(latitude) & LaneMaskFinite(longitude);
}

#endif  // VOSTREL_MODELS_CONE_H
