// The fast kernel of the Krovak family step (core/fastpath.h): the closed
// form of models/krovak.cpp in double, over the box of the national model
// (KrovakFastConstants in models/models.h).
//
// Forward: the Gauss sphere's latitude U enters only through
// E = tan(pi/4 + U/2) = t0 ((1 + sin phi)/(1 - sin phi))^(B/2) exp(-B e atanh(e sin phi)),
// sin U = (E^2 - 1)/(E^2 + 1) and cos U = 2E/(E^2 + 1); the cone's latitude T
// through 1 - sin T = 2 ((E sin(alphaC/2) - cos(alphaC/2))^2
// + 2 sin(alphaC) E sin^2(V/2)) / (E^2 + 1), a sum of positive terms, so that
// cos T and r = r0 tanP^n ((1 - sin T)/(1 + sin T))^(n/2) keep full precision
// where sin T is near 1.
//
// Inverse: tan(pi/4 + T/2) = (r0/r)^(1/n) tanP gives sin T and cos T
// without an angle; the latitude solves q = S exp(e atanh(e sin phi)) for
// q = tan(pi/4 + phi/2), S = (tan(pi/4 + U/2)/t0)^(1/B), by two Newton passes
// from q = S: the step's iteration converges to the same root.
//
// Measured by the sweep (tests/fastpath/cone_sweep_test.cpp) against the
// step over the box (10^7 points): the sums differ by at most 2.7e-9 m
// forward, the reals by at most 8e-16 rad inverse.
#include <math.h>

#include "core/extended.h"
#include "core/fastpath.h"
#include "models/fast_terms.h"
#include "models/models.h"

static const double kDegree = 0.017453292519943295;
static const double kQuarterPi = 0.78539816339744831;

// The national projection parameters of S-JTSK, the model the box was
// measured for, and how far a model's may lie from them.
static bool IsNationalModel(const KrovakModel& m)
{
    return fabs(m.a - 6377397.155) <= 1e-3 && fabs(m.b - 6356078.962818) <= 1e-3 && fabs(m.latC - 49.5) <= 1e-6 &&
           fabs(m.lonO - 24.8333333333333333) <= 1e-6 && fabs(m.alphaC - 30.2881397527777778) <= 1e-6 &&
           fabs(m.latP - 78.5) <= 1e-6 && fabs(m.kP - 0.9999) <= 1e-9 && fabs(m.fe) <= 1e7 && fabs(m.fn) <= 1e7;
}

void SetUpFastKrovak(KrovakModel* m)
{
    KrovakFastConstants& f = m->fast;
    f.e = (double)m->e;
    f.e2 = (double)(m->e * m->e);
    f.bigB = (double)m->bigB;
    f.invB = (double)(1 / m->bigB);
    f.halfBMinusHalf = (double)((m->bigB - 1) / 2);
    f.invBMinusOne = (double)(1 / m->bigB - 1);
    f.t0 = (double)m->t0;
    f.lambdaO = (double)m->lambdaO;
    f.n = (double)m->n;
    f.invNMinusOne = (double)(1 / m->n - 1);
    f.halfN = (double)(m->n / 2);
    f.halfInvN = (double)(1 / (2 * m->n));
    f.oneMinusN = (double)(1 - m->n);
    f.r0Squared = (double)(m->r0 * m->r0);
    f.r0TanPN = (double)(m->r0 * m->tanPN);
    f.tanP = (double)m->tanP;
    f.cosA = (double)m->cosAlphaC;
    f.sinA = (double)m->sinAlphaC;
    const double halfA = m->alphaC * kDegree / 2;
    f.sinHalfA = sin(halfA);
    const double e2 = f.e2, e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
    f.c2 = e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360;
    f.c4 = 7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520;
    f.c6 = 7 * e6 / 120 + 81 * e8 / 1120;
    f.c8 = 4279 * e8 / 161280;
    f.cosHalfA = cos(halfA);
    const bool national = IsNationalModel(*m);
    f.latMiddle = national ? 49.5 * kDegree : NAN;
    f.sinMiddle = sin(f.latMiddle);
    f.cosMiddle = cos(f.latMiddle);
    // chiMiddle = 2 atan(Sm) - pi/2 to the precision of Extended, for the Sm
    // of 49.3 degrees, near the conformal latitude of 49.5.
    f.sphereMiddle = national ? tan(kQuarterPi + 49.3 * kDegree / 2) : NAN;
    f.chiMiddle = (double)(2 * ExtAtan(f.sphereMiddle) - 1.57079632679489661923132169163975144L);
    f.latLow = national ? 47 * kDegree : NAN;
    f.latHigh = national ? 52 * kDegree : NAN;
    f.lonLow = national ? 11 * kDegree : NAN;
    f.lonHigh = national ? 24 * kDegree : NAN;
    // The image of the forward box is X 795 to 1437 km, Y 57 to 1047 km.
    f.xLow = national ? m->fn + 750000 : NAN;
    f.xHigh = national ? m->fn + 1500000 : NAN;
    f.yLow = national ? m->fe + 0 : NAN;
    f.yHigh = national ? m->fe + 1100000 : NAN;
}

bool FastKrovakSums(const void* record, double phi, double lambda, double sums[2])
{
    const KrovakModel* m = (const KrovakModel*)record;
    const KrovakFastConstants& f = m->fast;
    if (!(phi >= f.latLow && phi <= f.latHigh && lambda >= f.lonLow && lambda <= f.lonHigh)) return false;
    double sinH, cosH;  // of the latitude's distance from the middle of the box
    SinCosSmall(phi - f.latMiddle, &sinH, &cosH);
    const double s = f.sinMiddle * cosH + f.cosMiddle * sinH;
    // p^(B/2) = sqrt(p) p^((B - 1)/2) for p = tan^2(pi/4 + phi/2), the second
    // factor near 1 and merged with the ellipsoid's.
    const double p = (1 + s) / (1 - s);
    const double small = f.halfBMinusHalf * log(p) - f.bigB * EllipsoidTerm(f.e, s);
    const double bigE = f.t0 * sqrt(p) * (1 + ExpMinusOneSmall(small));
    const double e2 = bigE * bigE, inverse = 1 / (e2 + 1);
    const double cosU = 2 * bigE * inverse;
    const double halfV = 0.5 * f.bigB * (f.lambdaO - lambda);
    double sinHalfV, cosHalfV;
    SinCosSmall(halfV, &sinHalfV, &cosHalfV);
    const double g = bigE * f.sinHalfA - f.cosHalfA;
    const double below = 2 * inverse * (g * g + 2 * f.sinA * bigE * sinHalfV * sinHalfV);  // 1 - sin T
    const double above = 2 - below;                                                        // 1 + sin T
    const double cosT = sqrt(below * above);
    const double r = f.r0TanPN * exp(f.halfN * log(below / above));
    // theta = n D = D - (1 - n) D: (cos D, sin D) turned back by the small
    // angle (1 - n) D, below 0.01 rad.
    const double sinD = cosU * 2 * sinHalfV * cosHalfV / cosT;
    const double cosD = sqrt((1 - sinD) * (1 + sinD));
    double sinTurn, cosTurn;
    SinCosSmall(f.oneMinusN * asin(sinD), &sinTurn, &cosTurn);
    const double cosTheta = cosD * cosTurn + sinD * sinTurn, sinTheta = sinD * cosTurn - cosD * sinTurn;
    sums[0] = r * cosTheta + m->fn + 0.5;
    sums[1] = r * sinTheta + m->fe + 0.5;
    return true;
}

bool FastKrovakStep(const void* record, WorkRegisters& reg)
{
    const KrovakModel* m = (const KrovakModel*)record;
    const KrovakFastConstants& f = m->fast;
    if (m->forward != 0) {
        double sums[2];
        int32_t x, y;
        if (!FastKrovakSums(record, reg.realX, reg.realY, sums)) return false;
        if (!FastDecideFloor(sums[0], &x) || !FastDecideFloor(sums[1], &y)) return false;
        reg.intX = x;
        reg.intY = y;
        return true;
    }
    const double x = reg.intX, y = reg.intY;
    if (!(x >= f.xLow && x <= f.xHigh && y >= f.yLow && y <= f.yHigh)) return false;
    const double xp = x - m->fn, yp = y - m->fe;
    const double rr = xp * xp + yp * yp;
    const double tanT = f.tanP * exp(f.halfInvN * log(f.r0Squared / rr));  // tan(pi/4 + T/2)
    // D = theta/n = theta + (1/n - 1) theta: (cos theta, sin theta) turned on
    // by the small angle (1/n - 1) theta, below 0.02 rad.
    const double inverseR = 1 / sqrt(rr);
    const double cosTheta = xp * inverseR, sinTheta = yp * inverseR;
    double sinTurn, cosTurn;
    SinCosSmall(f.invNMinusOne * atan2(yp, xp), &sinTurn, &cosTurn);
    const double cosD = cosTheta * cosTurn - sinTheta * sinTurn, sinD = sinTheta * cosTurn + cosTheta * sinTurn;
    const double t2 = tanT * tanT, inverse = 1 / (t2 + 1);
    const double sinT = (t2 - 1) * inverse, cosT = 2 * tanT * inverse;
    const double sinU = f.cosA * sinT - f.sinA * cosT * cosD;
    const double cosU = sqrt((1 - sinU) * (1 + sinU));
    const double sinV = cosT * sinD / cosU;
    if (!(fabs(sinV) <= 0.3)) return false;
    const double longitude = f.lambdaO - AsinSmall(sinV) * f.invB;
    // S = p^(1/B) = p p^(1/B - 1) for p = tan(pi/4 + U/2)/t0, the second factor near 1.
    const double ratio = (1 + sinU) / (cosU * f.t0);
    const double sphere = ratio * (1 + ExpMinusOneSmall(f.invBMinusOne * log(ratio)));
    // The start phi0 = chi + delta of the series in the conformal latitude
    // chi, tan(pi/4 + chi/2) = S, to about 1e-11 rad.
    const double w = 1 / (sphere * sphere + 1);
    const double sinChi = (sphere * sphere - 1) * w, cosChi = 2 * sphere * w;
    const double s2 = 2 * sinChi * cosChi, k2 = 1 - 2 * sinChi * sinChi;  // sin and cos of 2 chi
    const double s4 = 2 * s2 * k2, k4 = 1 - 2 * s2 * s2;
    const double s6 = s4 * k2 + k4 * s2, s8 = 2 * s4 * k4;
    const double delta = f.c2 * s2 + f.c4 * s4 + f.c6 * s6 + f.c8 * s8;
    const double d2 = delta * delta;
    const double s0 = sinChi * (1 - d2 * (0.5 - d2 * (1.0 / 24))) + cosChi * delta * (1 - d2 * (1.0 / 6));
    // One Newton pass on q = S exp(e atanh(e sin phi)), q = tan(pi/4 + phi/2),
    // carried as q - S. Its slope, close to e^2 (1 - s^2)/(1 - e^2 s^2), is
    // taken at the start.
    const double half = 0.5 * delta, tau = half + half * half * half * (1.0 / 3);  // tan(delta/2)
    const double rise0 = tau * (sphere * sphere + 1) / (1 - sphere * tau);         // q0 - S
    const double riseNext = sphere * ExpMinusOneSmall(EllipsoidTerm(f.e, s0));
    const double es = f.e * s0;
    const double slope = f.e2 * (1 - s0 * s0) / (1 - es * es);
    const double rise = rise0 - (rise0 - riseNext) / (1 - slope);
    // phi from its distance to the fixed latitude chiMiddle near the box's
    // middle: tan((phi - chiMiddle)/2) = (q - Sm)/(1 + q Sm).
    const double q = sphere + rise;
    const double t = ((sphere - f.sphereMiddle) + rise) / (1 + q * f.sphereMiddle);
    if (!(fabs(t) <= 0.06)) return false;
    const double latitude = f.chiMiddle + 2 * AtanSmall(t);
    if (!isfinite(latitude) || !isfinite(longitude)) return false;
    reg.realX = latitude;
    reg.realY = longitude;
    return true;
}
