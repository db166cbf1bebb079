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

#endif  // VOSTREL_MODELS_FAST_TERMS_H
