// Double math for the fast kernels, written once over the lane type.
//
// Every function is a template over its lanes: plain double, FastVec2 (two
// doubles, SSE2, the baseline of both builds) and FastVec4 (four doubles,
// AVX2). The code has no branch and no table: the argument's interval and
// quadrant are chosen by comparisons and bit masks, so that every lane runs
// the same operations and the three forms give bit-identical results. No
// fused multiply-add is ever used (the build sets -ffp-contract=off and the
// AVX2 form enables AVX2 alone), so the instruction set never changes a
// result.
//
// A FastVec4 value may only be computed inside a function marked
// VOSTREL_FAST_AVX2, called where FastCpuHasAvx2() is true: the templates are
// always inlined, so that their code is generated in that function's
// instruction set. FastBatchScalar, FastBatchSse2 and FastBatchAvx2 run one
// function over arrays in each form.
//
// The methods are the classic ones of the freely distributable fdlibm, made
// branch-free: sin and cos by reduction by π/2 in three parts (Cody-Waite,
// the remainder kept as a sum of two doubles) and minimax polynomials on
// [-π/4, π/4]; atan by reduction to |t| <= 7/16 at the points 1/2, 1, 3/2
// and ∞, selected by masks (atan2 with a single division); exp by reduction
// by ln 2 and a rational form; log by reduction to [√2/2, √2] and a
// polynomial in s = f/(2 + f).
//
// Ranges and accuracy: the largest error measured against the C library's
// long double functions over 2·10^7 points of each range, the same on both
// builds (tests/fastpath/fastmath_test.cpp), in ulps of the double result:
//   FastSinCos(x)    |x| <= 1e4                      sin 0.79, cos 0.79
//   FastAtan(x)      any x but NaN                   0.84
//   FastAtan2(y, x)  |x|, |y| <= 1e300               1.50
//   FastExp(x)       |x| <= 708                      0.90
//   FastLog(x)       positive normal x               0.83
//   FastSqrt(x)      x >= 0                          correctly rounded
//   FastPow(x, y)    positive normal x, |y·ln x| <= 708: e^(y·ln x), which
//                    carries the logarithm's relative error times |y·ln x|:
//                    0.69 for |y·ln x| <= 0.1, 1.86 for |y·ln x| <= 1, 14.9
//                    for |y·ln x| <= 10, within 1 + 2.5·|y·ln x| everywhere.
//                    Within 2 ulps only where |y·ln x| <= 1: a kernel with
//                    larger powers needs a more precise logarithm.
// Outside its range a function returns some finite value or NaN (it never
// traps or loops): the caller checks the range.
#ifndef VOSTREL_CORE_FASTMATH_H
#define VOSTREL_CORE_FASTMATH_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

typedef double FastVec2 __attribute__((vector_size(16)));
typedef double FastVec4 __attribute__((vector_size(32)));

#define VOSTREL_FAST_INLINE inline __attribute__((always_inline))
#define VOSTREL_FAST_AVX2 __attribute__((target("avx2")))

// The unsigned 64-bit lanes of the same width as each lane type.
template <class V>
struct FastLanes;
template <>
struct FastLanes<double> {
    typedef uint64_t Bits;
};
template <>
struct FastLanes<FastVec2> {
    typedef uint64_t Bits __attribute__((vector_size(16)));
};
template <>
struct FastLanes<FastVec4> {
    typedef uint64_t Bits __attribute__((vector_size(32)));
};
template <class V>
using FastBits = typename FastLanes<V>::Bits;

template <class V>
VOSTREL_FAST_INLINE FastBits<V> FastToBits(V x)
{
    return __builtin_bit_cast(FastBits<V>, x);
}
template <class V>
VOSTREL_FAST_INLINE V FastFromBits(FastBits<V> b)
{
    return __builtin_bit_cast(V, b);
}
// Every lane `c`.
template <class V>
VOSTREL_FAST_INLINE V FastConst(double c)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        return c;
    } else {
        V v;
        for (size_t i = 0; i < sizeof(V) / sizeof(double); ++i) v[i] = c;
        return v;
    }
}
// All ones where a < b (a == b), else zero.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> FastMaskLess(V a, V b)
{
    return (FastBits<V>)(a < b);
}
// (A scalar comparison through the vector one: the compiler may turn
// `0 - (a == b)` into a branch on the parity flag.)
VOSTREL_FAST_INLINE uint64_t FastMaskLess(double a, double b)
{
    return ((FastBits<FastVec2>)(FastVec2{a, a} < FastVec2{b, b}))[0];
}
template <class V>
VOSTREL_FAST_INLINE FastBits<V> FastMaskEqual(V a, V b)
{
    return (FastBits<V>)(a == b);
}
VOSTREL_FAST_INLINE uint64_t FastMaskEqual(double a, double b)
{
    return ((FastBits<FastVec2>)(FastVec2{a, a} == FastVec2{b, b}))[0];
}
// `a` where the mask is set, else `b`.
template <class V>
VOSTREL_FAST_INLINE V FastSelect(FastBits<V> mask, V a, V b)
{
    return FastFromBits<V>((FastToBits(a) & mask) | (FastToBits(b) & ~mask));
}

const uint64_t kFastSignBit = 0x8000000000000000ull;

// |x|: for one point the instruction's own, for lanes without its sign bits
// (the same bits).
template <class V>
VOSTREL_FAST_INLINE V FastAbs(V x)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        return __builtin_fabs(x);
    } else {
        return FastFromBits<V>(FastToBits(x) & ~kFastSignBit);
    }
}
// Added and subtracted again, rounds a value below 2^51 to the nearest
// integer and leaves that integer in the low bits of the sum's significand.
const double kFastShifter = 0x1.8p52;

// --- sin and cos. -----------------------------------------------------------

// sin(hi + lo) and cos(hi + lo) for |hi| <= π/4 (slightly beyond is fine),
// |lo| below an ulp of hi.
template <class V>
VOSTREL_FAST_INLINE V FastSinKernel(V x, V y)
{
    const V z = x * x;
    const V w = z * z;
    const V r = 0x1.111111110f8a6p-7 + z * (-0x1.a01a019c161d5p-13 + z * 0x1.71de357b1fe7dp-19) +
                z * w * (-0x1.ae5e68a2b9cebp-26 + z * 0x1.5d93a5acfd57cp-33);
    const V v = z * x;
    return x - ((z * (0.5 * y - v * r) - y) - v * -0x1.5555555555549p-3);
}
template <class V>
VOSTREL_FAST_INLINE V FastCosKernel(V x, V y)
{
    const V z = x * x;
    const V w = z * z;
    const V r = z * (0x1.555555555554cp-5 + z * (-0x1.6c16c16c15177p-10 + z * 0x1.a01a019cb1590p-16)) +
                w * w * (-0x1.27e4f809c52adp-22 + z * (0x1.1ee9ebdb4b1c4p-29 + z * -0x1.8fae9be8838d4p-37));
    const V hz = 0.5 * z;
    const V u = 1.0 - hz;
    return u + (((1.0 - u) - hz) + (z * r - x * y));
}

// sin x and cos x, for |x| <= 1e4 (k·π/2 stays exact in the first two parts
// up to |x| of about 1.6e6; beyond, the results lose accuracy).
template <class V>
VOSTREL_FAST_INLINE void FastSinCos(V x, V* sinOut, V* cosOut)
{
    // π/2 = C1 + C2 + C3, C1 and C2 of 33 bits: k·C1 and k·C2 are exact.
    const double kC1 = 0x1.921fb544p+0, kC2 = 0x1.0b4611a6p-34, kC3 = 0x1.3198a2e037073p-69;
    const V t = x * 0x1.45f306dc9c883p-1 + kFastShifter;
    const V k = t - kFastShifter;
    const FastBits<V> quadrant = FastToBits(t);  // k mod 4 in the low bits
    const V a = x - k * kC1;                     // exact
    const V b = k * kC2;                         // exact
    // a - b as a sum of two doubles, then the third part.
    const V d = a - b;
    const V bv = d - a;
    const V err = (a - (d - bv)) - (b + bv);
    const V lo0 = err - k * kC3;
    const V hi = d + lo0;
    const V lo = (d - hi) + lo0;
    const V s = FastSinKernel(hi, lo);
    const V c = FastCosKernel(hi, lo);
    // Odd quadrants swap sin and cos; sin is negative in quadrants 2 and 3,
    // cos in 1 and 2.
    const FastBits<V> odd = 0 - (quadrant & 1);
    *sinOut = FastFromBits<V>(FastToBits(FastSelect<V>(odd, c, s)) ^ ((quadrant & 2) << 62));
    *cosOut = FastFromBits<V>(FastToBits(FastSelect<V>(odd, s, c)) ^ (((quadrant + 1) & 2) << 62));
}

// --- atan and atan2. --------------------------------------------------------

// The reduction of atan r, r >= 0: atan r = atan(q/p) + atan t with
// t = (p·r - q)/(p + q·r), for the points q/p = 0 (r < 7/16), 1/2 (r < 11/16),
// 1 (r < 19/16), 3/2 (r < 39/16) and ∞, so that |t| <= 7/16; atan(q/p) as
// hi + lo. `below[i]` is the mask of r below the i-th bound.
template <class V>
struct FastAtanPoint {
    V p, q, hi, lo;
};
template <class V>
VOSTREL_FAST_INLINE FastAtanPoint<V> FastAtanChoose(const FastBits<V> below[4])
{
    const V one = FastConst<V>(1.0), zero = FastConst<V>(0.0);
    FastAtanPoint<V> a = {zero, one, FastConst<V>(0x1.921fb54442d18p+0), FastConst<V>(0x1.1a62633145c07p-54)};
    a.p = FastSelect<V>(below[3], one, a.p);
    a.q = FastSelect<V>(below[3], FastConst<V>(1.5), a.q);
    a.hi = FastSelect<V>(below[3], FastConst<V>(0x1.f730bd281f69bp-1), a.hi);
    a.lo = FastSelect<V>(below[3], FastConst<V>(0x1.007887af0cbbdp-56), a.lo);
    a.q = FastSelect<V>(below[2], one, a.q);
    a.hi = FastSelect<V>(below[2], FastConst<V>(0x1.921fb54442d18p-1), a.hi);
    a.lo = FastSelect<V>(below[2], FastConst<V>(0x1.1a62633145c07p-55), a.lo);
    a.p = FastSelect<V>(below[1], FastConst<V>(2.0), a.p);
    a.hi = FastSelect<V>(below[1], FastConst<V>(0x1.dac670561bb4fp-2), a.hi);
    a.lo = FastSelect<V>(below[1], FastConst<V>(0x1.a2b7f222f65e2p-56), a.lo);
    a.p = FastSelect<V>(below[0], one, a.p);
    a.q = FastSelect<V>(below[0], zero, a.q);
    a.hi = FastSelect<V>(below[0], zero, a.hi);
    a.lo = FastSelect<V>(below[0], zero, a.lo);
    return a;
}
const double kFastAtanBounds[4] = {0.4375, 0.6875, 1.1875, 2.4375};

// hi + lo + atan t for |t| <= 7/16 (a little beyond is fine).
template <class V>
VOSTREL_FAST_INLINE V FastAtanReduced(V t, V hi, V lo)
{
    const V z = t * t;
    const V w = z * z;
    const V s1 = z * (0x1.555555555550dp-2 +
                      w * (0x1.24924920083ffp-3 +
                           w * (0x1.745cdc54c206ep-4 +
                                w * (0x1.10d66a0d03d51p-4 + w * (0x1.97b4b24760debp-5 + w * 0x1.0ad3ae322da11p-6)))));
    const V s2 = w * (-0x1.999999998ebc4p-3 +
                      w * (-0x1.c71c6fe231671p-4 +
                           w * (-0x1.3b0f2af749a6dp-4 + w * (-0x1.dde2d52defd9ap-5 + w * -0x1.2b4442c6a6c2fp-5))));
    return hi - ((t * (s1 + s2) - lo) - t);
}

// atan x, any x (NaN gives NaN).
template <class V>
VOSTREL_FAST_INLINE V FastAtan(V x)
{
    const FastBits<V> bits = FastToBits(x);
    V ax = FastFromBits<V>(bits & ~kFastSignBit);
    // Beyond 2^60, atan x rounds to π/2; the clamp keeps p + q·x finite.
    ax = FastSelect<V>(FastMaskLess(FastConst<V>(0x1p60), ax), FastConst<V>(0x1p60), ax);
    const FastBits<V> below[4] = {FastMaskLess(ax, FastConst<V>(kFastAtanBounds[0])),
                                  FastMaskLess(ax, FastConst<V>(kFastAtanBounds[1])),
                                  FastMaskLess(ax, FastConst<V>(kFastAtanBounds[2])),
                                  FastMaskLess(ax, FastConst<V>(kFastAtanBounds[3]))};
    const FastAtanPoint<V> a = FastAtanChoose<V>(below);
    const V z = FastAtanReduced((a.p * ax - a.q) / (a.p + a.q * ax), a.hi, a.lo);
    return FastFromBits<V>(FastToBits(z) | (bits & kFastSignBit));
}

// atan2(y, x) for finite x and y of magnitudes up to 1e300, with the C
// library's signs of zero: atan2(±0, +0) = ±0, atan2(±0, -0) = ±π. The
// reduction of atan(|y|/|x|) is taken with both multiplied by |x|, one
// division: t = (p·|y| - q·|x|)/(p·|x| + q·|y|).
template <class V>
VOSTREL_FAST_INLINE V FastAtan2(V y, V x)
{
    const FastBits<V> yBits = FastToBits(y), xBits = FastToBits(x);
    const V ay = FastFromBits<V>(yBits & ~kFastSignBit);
    const V ax = FastFromBits<V>(xBits & ~kFastSignBit);
    const FastBits<V> below[4] = {FastMaskLess(ay, kFastAtanBounds[0] * ax), FastMaskLess(ay, kFastAtanBounds[1] * ax),
                                  FastMaskLess(ay, kFastAtanBounds[2] * ax), FastMaskLess(ay, kFastAtanBounds[3] * ax)};
    const FastAtanPoint<V> a = FastAtanChoose<V>(below);
    V z = FastAtanReduced((a.p * ay - a.q * ax) / (a.p * ax + a.q * ay), a.hi, a.lo);
    const V zero = FastConst<V>(0.0);
    z = FastSelect<V>(FastMaskEqual(ay, zero), zero, z);  // 0/0 at the origin
    const FastBits<V> xNegative = 0 - (xBits >> 63);
    const V reflected = 0x1.921fb54442d18p+1 - (z - 0x1.1a62633145c07p-53);  // π - z
    z = FastSelect<V>(xNegative, reflected, z);
    return FastFromBits<V>(FastToBits(z) | (yBits & kFastSignBit));
}

// --- exp, log and pow. ------------------------------------------------------

// e^x for |x| <= 708; beyond, e^±708.
template <class V>
VOSTREL_FAST_INLINE V FastExp(V x)
{
    const V limit = FastConst<V>(708.0);
    x = FastSelect<V>(FastMaskLess(limit, x), limit, x);
    x = FastSelect<V>(FastMaskLess(x, -limit), -limit, x);
    // x = k·ln 2 + r, ln 2 = ln2Hi + ln2Lo with k·ln2Hi exact; |r| <= ln 2 / 2.
    const V t = x * 0x1.71547652b82fep+0 + kFastShifter;
    const V k = t - kFastShifter;
    const V hi = x - k * 0x1.62e42feep-1;
    const V lo = k * 0x1.a39ef35793c76p-33;
    const V r = hi - lo;
    const V z = r * r;
    const V c = r - z * (0x1.555555555553ep-3 +
                         z * (-0x1.6c16c16bebd93p-9 +
                              z * (0x1.1566aaf25de2cp-14 + z * (-0x1.bbd41c5d26bf1p-20 + z * 0x1.6376972bea4d0p-25))));
    const V y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
    // 2^k from k in the low bits of t.
    const V scale = FastFromBits<V>((FastToBits(t) + 1023) << 52);
    return y * scale;
}

// ln x for positive normal x.
template <class V>
VOSTREL_FAST_INLINE V FastLog(V x)
{
    // x = 2^k·m with √2/2 < m < √2: the offset moves the binade's boundary to
    // √2 so that the exponent field after it is k + 1023.
    const FastBits<V> bits = FastToBits(x) + 0x00095f6200000000ull;
    const FastBits<V> biased = bits >> 52;
    const V m = FastFromBits<V>((bits & 0x000fffffffffffffull) + 0x3fe6a09e00000000ull);
    // k as a double: 2^52 + (k + 1023), less 2^52 + 1023, exact.
    const V k = FastFromBits<V>(biased | 0x4330000000000000ull) - (0x1p52 + 1023.0);
    const V f = m - 1.0;
    const V hfsq = 0.5 * f * f;
    const V s = f / (2.0 + f);
    const V z = s * s;
    const V w = z * z;
    const V t1 = w * (0x1.999999997fa04p-2 + w * (0x1.c71c51d8e78afp-3 + w * 0x1.39a09d078c69fp-3));
    const V t2 = z * (0x1.5555555555593p-1 +
                      w * (0x1.2492494229359p-2 + w * (0x1.7466496cb03dep-3 + w * 0x1.2f112df3e5244p-3)));
    const V r = t2 + t1;
    return s * (hfsq + r) + k * 0x1.a39ef35793c76p-33 - hfsq + f + k * 0x1.62e42feep-1;
}

// x^y as e^(y·ln x), for positive normal x and |y·ln x| <= 708 (see the
// accuracy above).
template <class V>
VOSTREL_FAST_INLINE V FastPow(V x, V y)
{
    return FastExp(y * FastLog(x));
}

// --- sqrt. ------------------------------------------------------------------

// The square root, correctly rounded: the instruction (a call of sqrt would
// test for a negative argument to set errno). Four lanes: with GCC the one
// 32-byte instruction, written out in assembly (the template is only ever
// inlined into a VOSTREL_FAST_AVX2 function, and the builtin exists only in
// AVX functions); clang accepts no 32-byte register operand outside an AVX
// function, so there in halves, which inside an AVX2 function are VEX
// instructions. The same results either way.
template <class V>
VOSTREL_FAST_INLINE V FastSqrt(V x)
{
    if constexpr (sizeof(V) == sizeof(double)) {
        __asm__("sqrtsd %0, %0" : "+x"(x));
        return x;
    } else if constexpr (sizeof(V) == sizeof(FastVec2)) {
        return __builtin_ia32_sqrtpd(x);
    } else {
#if defined(__clang__)
        const FastVec2 low = __builtin_ia32_sqrtpd(__builtin_shufflevector(x, x, 0, 1));
        const FastVec2 high = __builtin_ia32_sqrtpd(__builtin_shufflevector(x, x, 2, 3));
        return __builtin_shufflevector(low, high, 0, 1, 2, 3);
#else
        __asm__("vsqrtpd %0, %0" : "+x"(x));
        return x;
#endif
    }
}

// --- Arrays. ----------------------------------------------------------------

// One function over arrays: Op::kIn input and Op::kOut output arrays of n
// values. The last values that fill no whole vector are run in one padded
// with copies of the first of them.
template <class V, class Op>
VOSTREL_FAST_INLINE void FastBatch(size_t n, const double* const* in, double* const* out)
{
    const size_t lanes = sizeof(V) / sizeof(double);
    size_t i = 0;
    V a[Op::kIn], r[Op::kOut];
    for (; i + lanes <= n; i += lanes) {
        for (int j = 0; j < Op::kIn; ++j) memcpy(&a[j], in[j] + i, sizeof(V));
        Op::Apply(a, r);
        for (int j = 0; j < Op::kOut; ++j) memcpy(out[j] + i, &r[j], sizeof(V));
    }
    if (i == n) return;
    const size_t rest = n - i;
    double lane[lanes];
    for (int j = 0; j < Op::kIn; ++j) {
        for (size_t l = 0; l < lanes; ++l) lane[l] = in[j][i + (l < rest ? l : 0)];
        memcpy(&a[j], lane, sizeof(V));
    }
    Op::Apply(a, r);
    for (int j = 0; j < Op::kOut; ++j) {
        memcpy(lane, &r[j], sizeof(V));
        memcpy(out[j] + i, lane, rest * sizeof(double));
    }
}

template <class Op>
inline void FastBatchScalar(size_t n, const double* const* in, double* const* out)
{
    FastBatch<double, Op>(n, in, out);
}
template <class Op>
inline void FastBatchSse2(size_t n, const double* const* in, double* const* out)
{
    FastBatch<FastVec2, Op>(n, in, out);
}
template <class Op>
VOSTREL_FAST_AVX2 inline void FastBatchAvx2(size_t n, const double* const* in, double* const* out)
{
    FastBatch<FastVec4, Op>(n, in, out);
}

// The functions as operations of FastBatch.
struct FastSinCosOp {
    enum { kIn = 1, kOut = 2 };
    template <class V>
    static VOSTREL_FAST_INLINE void Apply(const V* in, V* out)
    {
        FastSinCos(in[0], &out[0], &out[1]);
    }
};
#define VOSTREL_FAST_OP(Name, In, Expression)                      \
    struct Name {                                                  \
        enum { kIn = In, kOut = 1 };                               \
        template <class V>                                         \
        static VOSTREL_FAST_INLINE void Apply(const V* in, V* out) \
        {                                                          \
            out[0] = Expression;                                   \
        }                                                          \
    };
VOSTREL_FAST_OP(FastAtanOp, 1, FastAtan(in[0]))
VOSTREL_FAST_OP(FastAtan2Op, 2, FastAtan2(in[0], in[1]))
VOSTREL_FAST_OP(FastExpOp, 1, FastExp(in[0]))
VOSTREL_FAST_OP(FastLogOp, 1, FastLog(in[0]))
VOSTREL_FAST_OP(FastSqrtOp, 1, FastSqrt(in[0]))
VOSTREL_FAST_OP(FastPowOp, 2, FastPow(in[0], in[1]))
#undef VOSTREL_FAST_OP

// --- The processor. ---------------------------------------------------------

// Whether the AVX2 forms may run: the processor has AVX2 and the operating
// system saves the YMM registers (CPUID's OSXSAVE and XCR0's SSE and AVX
// state bits; checked here as well as by the compiler's runtime, whose check
// differs between versions). Read once.
inline bool FastCpuHasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("avx2")) return false;
        uint32_t a, b, c, d;
        __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1u), "c"(0u));
        if ((c & (1u << 27)) == 0) return false;  // OSXSAVE: XGETBV is there
        uint32_t xcr0Low, xcr0High;
        __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0u));
        return (xcr0Low & 6u) == 6u;
    }();
    return has;
}

#endif  // VOSTREL_CORE_FASTMATH_H
