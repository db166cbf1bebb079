// The fast kernels of the built-in steps (core/dispatch.h, KernelForms), one
// beside each numeric step, named in steps.def: each unit's <unit>_fast.cpp
// describes its kernels once (their boxes and formulas) and the box-kernel
// template (core/boxkernel.h) makes their forms. A kernel reads the
// registers its step reads and, when it decides the point, writes what the
// step writes and returns true; otherwise it returns false, the registers
// untouched, and the step itself runs.
#ifndef VOSTREL_BUILTIN_FAST_H
#define VOSTREL_BUILTIN_FAST_H

#include "core/boxkernel.h"
#include "core/dispatch.h"

extern const KernelForms kFastKrovakFiLambda;
extern const KernelForms kFastFiLambdaKrovak;
extern const KernelForms kFastSevrinkaFiLambda;
extern const KernelForms kFastFiLambdaSevrinka;
extern const KernelForms kFastNatGridFiLambda;
extern const KernelForms kFastFiLambdaNatGrid;
extern const KernelForms kFastFiLambdaWgs84;
extern const KernelForms kFastWgs84FiLambda;

// The forms `forward` and `inverse` of the two kernels of a built-in pair of
// steps, from the namespace `ns` of their formulas: the forward kernel's box
// kLatLow..kLatHigh, kLonLow..kLonHigh (radians) and its sums
// ForwardSums(phi, lambda, &sumX, &sumY) (with `negateY` the grid's Y is
// stored negated), the inverse kernel's box kXLow..kXHigh, kYLow..kYHigh
// (grid units) and its reals InverseReals(x, y, &phi, &lambda), which gives
// the lanes it decides; each over the lane type.
#define VOSTREL_BOX_KERNELS(ns, forward, inverse, negateY)                                                             \
    namespace {                                                                                                        \
    struct ns##Forward : ToGridKernel<NoRecord, negateY> {                                                             \
        template <class V>                                                                                             \
        static VOSTREL_FAST_INLINE FastBits<V> Box(const Record&, V phi, V lambda)                                     \
        {                                                                                                              \
            return LaneMaskWithin(phi, ns::kLatLow, ns::kLatHigh) & LaneMaskWithin(lambda, ns::kLonLow, ns::kLonHigh); \
        }                                                                                                              \
        template <class V>                                                                                             \
        static VOSTREL_FAST_INLINE FastBits<V> Formulas(const Record&, FastBits<V>, V phi, V lambda, V* x, V* y)       \
        {                                                                                                              \
            ns::ForwardSums(phi, lambda, x, y);                                                                        \
            return LaneAll<V>();                                                                                       \
        }                                                                                                              \
    };                                                                                                                 \
    struct ns##Inverse : FromGridKernel<NoRecord> {                                                                    \
        template <class V>                                                                                             \
        static VOSTREL_FAST_INLINE FastBits<V> Box(const Record&, V x, V y)                                            \
        {                                                                                                              \
            return LaneMaskWithin(x, ns::kXLow, ns::kXHigh) & LaneMaskWithin(y, ns::kYLow, ns::kYHigh);                \
        }                                                                                                              \
        template <class V>                                                                                             \
        static VOSTREL_FAST_INLINE FastBits<V> Formulas(const Record&, FastBits<V>, V x, V y, V* phi, V* lambda)       \
        {                                                                                                              \
            return ns::InverseReals(x, y, phi, lambda);                                                                \
        }                                                                                                              \
    };                                                                                                                 \
    }                                                                                                                  \
    const KernelForms forward = BoxKernel<ns##Forward>::kForms;                                                        \
    const KernelForms inverse = BoxKernel<ns##Inverse>::kForms;

#endif  // VOSTREL_BUILTIN_FAST_H
