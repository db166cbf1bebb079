// Forced in front of every source of the library's second set of objects
// (tests/ext_compare/CMakeLists.txt): after core/extended.h, each extended-precision
// function the steps call becomes the C library's long double function of
// the same name. The steps built this way compute what a straightforward
// implementation over the C library computes; ext_compare runs them beside
// the library's own build and checks that every integer result agrees.
//
// Only the calls in the steps are replaced; the header's own helpers
// (RoundToInt32 and the rest) are the same in both builds.
#ifndef VOSTREL_TESTS_LIBRARY_EXTENDED_H
#define VOSTREL_TESTS_LIBRARY_EXTENDED_H

#include "core/extended.h"

#define ExtSin(x) sinl(x)
#define ExtCos(x) cosl(x)
#define ExtTan(x) tanl(x)
#define ExtAsin(x) asinl(x)
#define ExtAtan(x) atanl(x)
#define ExtAtan2(y, x) atan2l(y, x)
#define ExtPow(x, y) powl(x, y)
#define ExtSqrt(x) sqrtl(x)
#define ExtExp(x) expl(x)
#define ExtLog(x) logl(x)

#endif  // VOSTREL_TESTS_LIBRARY_EXTENDED_H
