// Short series the fast kernels of the ellipsoidal models share
// (models/cone_fast.cpp, models/krovak_fast.cpp), in double.
#ifndef VOSTREL_MODELS_FAST_TERMS_H
#define VOSTREL_MODELS_FAST_TERMS_H

// e atanh(e s) = (e/2) ln((1 + e s)/(1 - e s)), the ellipsoid's term of the
// isometric latitude, by the series of atanh through x^15 (x = e s), in
// Estrin's order (a short chain of dependent operations). For |x| <= 0.1 the
// first omitted term is below 1e-17 of the sum; the kernels call it only for
// e <= 0.1 and |s| <= 1.
inline double EllipsoidTerm(double e, double s)
{
    const double x = e * s, x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    const double low = (1 + x2 * (1.0 / 3)) + x4 * (1.0 / 5 + x2 * (1.0 / 7));
    const double high = (1.0 / 9 + x2 * (1.0 / 11)) + x4 * (1.0 / 13 + x2 * (1.0 / 15));
    return e * x * (low + x8 * high);
}

// exp(z) - 1 for |z| <= 0.011 by its Taylor polynomial through z^7, in
// Estrin's order: the first omitted term is below 1e-20.
inline double ExpMinusOneSmall(double z)
{
    const double z2 = z * z, z4 = z2 * z2;
    const double low = (1 + z * (1.0 / 2)) + z2 * (1.0 / 6 + z * (1.0 / 24));
    const double high = (1.0 / 120 + z * (1.0 / 720)) + z2 * (1.0 / 5040);
    return z * (low + z4 * high);
}

// sin and cos of |x| <= 0.13 by their Taylor polynomials through x^11 and
// x^10: the first omitted terms are below 1e-21 and 5e-20.
inline void SinCosSmall(double x, double* sine, double* cosine)
{
    const double x2 = x * x;
    *sine = x * (1 - x2 * (1.0 / 6 - x2 * (1.0 / 120 - x2 * (1.0 / 5040 - x2 * (1.0 / 362880 - x2 * (1.0 / 39916800))))));
    *cosine = 1 - x2 * (0.5 - x2 * (1.0 / 24 - x2 * (1.0 / 720 - x2 * (1.0 / 40320 - x2 * (1.0 / 3628800)))));
}

// atan(t) for |t| <= 0.06 by its Taylor polynomial through t^13: the first
// omitted term is below 1e-19.
inline double AtanSmall(double t)
{
    const double t2 = t * t;
    return t * (1 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 * (1.0 / 9 - t2 * (1.0 / 11 - t2 * (1.0 / 13)))))));
}

// asin(x) for |x| <= 0.3 by its Taylor polynomial through x^25, in
// Estrin's order: the first omitted term is below 5e-17.
inline double AsinSmall(double x)
{
    const double y = x * x, y2 = y * y, y4 = y2 * y2, y8 = y4 * y4;
    const double a = (1 + y * (1.0 / 6)) + y2 * (3.0 / 40 + y * (5.0 / 112));
    const double b = (35.0 / 1152 + y * (63.0 / 2816)) + y2 * (231.0 / 13312 + y * (143.0 / 10240));
    const double c = (6435.0 / 557056 + y * (12155.0 / 1245184)) + y2 * (46189.0 / 5505024 + y * (88179.0 / 12058624));
    return x * ((a + y4 * b) + y8 * (c + y4 * (676039.0 / 104857600)));
}

#endif  // VOSTREL_MODELS_FAST_TERMS_H
