// The double math of the fast kernels (core/fastmath.h): each function over
// dense sweeps of its range against the C library's long double functions,
// in ulps of the double result, and its scalar, SSE2 and AVX2 forms
// bit-identical on the same inputs (the AVX2 form where the processor has it).
// VOSTREL_FASTMATH_POINTS sets the points of each sweep (2·10^6 unless set).
#include <fenv.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/extended.h"
#include "core/fastmath.h"
#include "core/fastpath.h"

namespace {

size_t SweepSize()
{
    const char* text = getenv("VOSTREL_FASTMATH_POINTS");
    if (text != nullptr && atoll(text) > 0) return (size_t)atoll(text);
    return 2000000;
}

// A deterministic generator of uniform doubles in [0, 1).
struct Uniform {
    uint64_t state;
    uint64_t Bits()
    {
        state += 0x9e3779b97f4a7c15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double operator()() { return (double)(Bits() >> 11) * 0x1p-53; }
    // A positive double of a uniform significand and a uniform binade from
    // 2^low to 2^high (built from bits: the same on every C library).
    double Binades(int low, int high)
    {
        const uint64_t bits = Bits();
        const uint64_t biased = (uint64_t)(low + 1023) + (bits >> 52) % (uint64_t)(high - low);
        const uint64_t value = biased << 52 | (bits & 0x000fffffffffffffull);
        double v;
        memcpy(&v, &value, sizeof v);
        return v;
    }
};

// The error of `value` against `reference`, in ulps of the double nearest
// the reference.
double UlpError(double value, long double reference)
{
    if (isnan(value) || isnan(reference)) return isnan(value) && isnan(reference) ? 0.0 : INFINITY;
    if (reference == 0.0L) return value == 0.0 ? 0.0 : INFINITY;
    int exponent;
    frexpl(reference, &exponent);
    const long double ulp = ldexpl(1.0L, exponent - 53 < -1074 ? -1074 : exponent - 53);
    return (double)(fabsl((long double)value - reference) / ulp);
}

int32_t ToInt(long double whole)
{
    int32_t k = 0;
    EXPECT_TRUE(ExtendedToInt32(whole, &k));
    return k;
}

// sin and cos in long double: the argument reduced by π/2 in three parts
// (the first two of 48 bits, so that k times them is exact), then the C
// library on |r| <= π/4, where every implementation is accurate.
void ReferenceSinCos(double x, long double* s, long double* c)
{
    const long double k = floorl(x * 0xa2f9836e4e44152ap-64L + 0.5L);
    const long double r = ((x - k * 0xc90fdaa221680000p-63L) - k * 0xc234c4c6628b0000p-111L) -
                          k * 0x80dc1cd129024e09p-159L;
    const long double rs = sinl(r), rc = cosl(r);
    switch (ToInt(k - 4.0L * floorl(k / 4.0L))) {
    case 0: *s = rs, *c = rc; break;
    case 1: *s = rc, *c = -rs; break;
    case 2: *s = -rs, *c = -rc; break;
    default: *s = -rc, *c = rs; break;
    }
}

// e^x in long double: reduced by ln 2 in three parts, then the C library on
// |r| <= ln 2 / 2 and the exact scaling.
long double ReferenceExp(long double x)
{
    const long double k = floorl(x * 0xb8aa3b295c17f0bcp-63L + 0.5L);
    const long double r = ((x - k * 0xb17217f7d1cf0000p-64L) - k * 0xf35793c767300000p-113L) -
                          k * 0xfcbdabd03cd0c99dp-166L;
    return ldexpl(expl(r), ToInt(k));
}

// ln x in long double: x = 2^e·m with √2/2 <= m < √2, log1pl(m - 1) (m - 1
// exact) plus e·ln 2 in three parts.
long double ReferenceLog(double x)
{
    int e;
    long double m = frexpl(x, &e);
    if (m < 0.70710678118654752440L) m *= 2.0L, --e;
    const long double ke = e;
    return ke * 0xb17217f7d1cf0000p-64L +
           ((log1pl(m - 1.0L) + ke * 0xf35793c767300000p-113L) + ke * 0xfcbdabd03cd0c99dp-166L);
}

// Runs Op in the three forms on the inputs, expects them bit-identical, and
// returns the scalar results.
template <class Op>
std::vector<std::vector<double>> RunAllForms(const std::vector<std::vector<double>>& inputs)
{
    const size_t n = inputs[0].size();
    const double* in[2] = {inputs[0].data(), Op::kIn > 1 ? inputs[1].data() : nullptr};
    std::vector<std::vector<double>> forms[3];
    const int formCount = FastCpuHasAvx2() ? 3 : 2;
    for (int f = 0; f < formCount; ++f) {
        forms[f].assign(Op::kOut, std::vector<double>(n));
        double* out[2] = {forms[f][0].data(), Op::kOut > 1 ? forms[f][1].data() : nullptr};
        if (f == 0)
            FastBatchScalar<Op>(n, in, out);
        else if (f == 1)
            FastBatchSse2<Op>(n, in, out);
        else
            FastBatchAvx2<Op>(n, in, out);
    }
    for (int f = 1; f < formCount; ++f) {
        for (int j = 0; j < Op::kOut; ++j) {
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < n; ++i) {
                if (memcmp(&forms[0][j][i], &forms[f][j][i], sizeof(double)) != 0 && differ++ == 0) first = i;
            }
            EXPECT_EQ(differ, 0u) << (f == 1 ? "SSE2" : "AVX2") << " differs from scalar at " << differ
                                  << " points, first x = " << inputs[0][first];
        }
    }
    return forms[0];
}

// The largest error over a sweep, with the input where it was seen.
struct Worst {
    double ulps = 0.0;
    double x = 0.0, y = 0.0;
    void See(double e, double at, double at2 = 0.0)
    {
        if (!(e <= ulps)) ulps = e, x = at, y = at2;
    }
};

void Report(const char* name, const Worst& w, size_t points)
{
    char line[160];
    snprintf(line, sizeof line, "%s: %zu points, max %.3f ulp at %.17g, %.17g%s", name, points, w.ulps, w.x, w.y,
             FastCpuHasAvx2() ? "" : " (no AVX2 here: scalar and SSE2 compared)");
    printf("%s\n", line);
    ::testing::Test::RecordProperty(name, line);
}

TEST(FastMath, SinCosWithinOneUlpUpToTenThousand)
{
    const size_t n = SweepSize();
    std::vector<std::vector<double>> in(1);
    Uniform u{1};
    for (size_t i = 0; i < n; ++i) {
        // A third uniform over ±1e4, a third over ±4, a third near multiples
        // of π/2, where the reduction cancels.
        const double v = u();
        if (i % 3 == 0)
            in[0].push_back((2.0 * v - 1.0) * 1e4);
        else if (i % 3 == 1)
            in[0].push_back((2.0 * v - 1.0) * 4.0);
        else
            in[0].push_back(nextafter(floor((2.0 * v - 1.0) * 6366.0) * 1.5707963267948966, 0.0) *
                            (1.0 + (u() - 0.5) * 0x1p-45));
    }
    // The doubles nearest every multiple of π/2 up to 1e4 and their
    // neighbours: the smallest remainders the reduction meets.
    for (int k = 1; k <= 6366; ++k) {
        const double nearest = (double)(k * 0xc90fdaa22168c235p-63L);
        double below = nearest, above = nearest;
        for (int step = 0; step < 3; ++step) below = nextafter(below, 0.0), above = nextafter(above, 1e5);
        for (double v = below; v <= above; v = nextafter(v, 1e5)) in[0].push_back(v), in[0].push_back(-v);
    }
    for (double v : {0.0, -0.0, 1e4, -1e4}) in[0].push_back(v);
    const auto out = RunAllForms<FastSinCosOp>(in);
    Worst ws, wc;
    for (size_t i = 0; i < in[0].size(); ++i) {
        long double s, c;
        ReferenceSinCos(in[0][i], &s, &c);
        ws.See(UlpError(out[0][i], s), in[0][i]);
        wc.See(UlpError(out[1][i], c), in[0][i]);
    }
    Report("sin", ws, in[0].size());
    Report("cos", wc, in[0].size());
    EXPECT_LE(ws.ulps, 1.0);
    EXPECT_LE(wc.ulps, 1.0);
}

TEST(FastMath, AtanWithinOneUlpEverywhere)
{
    const size_t n = SweepSize();
    std::vector<std::vector<double>> in(1);
    Uniform u{2};
    for (size_t i = 0; i < n; ++i) {
        const double sign = u() < 0.5 ? -1.0 : 1.0;
        // Half uniform over ±4 (the reduction's intervals), half over
        // magnitudes from 2^-40 to 2^80.
        in[0].push_back(i % 2 == 0 ? sign * 4.0 * u() : sign * exp2(-40.0 + 120.0 * u()));
    }
    for (double v :
         {0.0, -0.0, 0.4375, 0.6875, 1.1875, 2.4375, 1e300, (double)INFINITY, (double)-INFINITY, 0x1p-1060}) {
        in[0].push_back(v);
    }
    const auto out = RunAllForms<FastAtanOp>(in);
    Worst w;
    for (size_t i = 0; i < in[0].size(); ++i) w.See(UlpError(out[0][i], atanl(in[0][i])), in[0][i]);
    Report("atan", w, in[0].size());
    EXPECT_LE(w.ulps, 1.0);
}

TEST(FastMath, Atan2WithinTwoUlpsWithTheSignsOfZero)
{
    const size_t n = SweepSize();
    std::vector<std::vector<double>> in(2);
    Uniform u{3};
    for (size_t i = 0; i < n; ++i) {
        // Every direction, radii from 1e-10 to 1e10 (every eighth from
        // 1e-299 to 1e299); every fourth point near an axis.
        const double angle = (2.0 * u() - 1.0) * 3.1415926535897931;
        const double radius = i % 8 == 1 ? exp2(-993.0 + 1986.0 * u()) : exp2(-33.0 + 66.0 * u());
        double y = radius * sin(angle), x = radius * cos(angle);
        if (i % 4 == 0) (u() < 0.5 ? x : y) *= 1e-12;
        in[0].push_back(y);
        in[1].push_back(x);
    }
    const double axes[][2] = {{0.0, 1.0},    {-0.0, 1.0},     {0.0, -1.0},    {-0.0, -1.0},      {1.0, 0.0},
                              {-1.0, 0.0},   {1.0, -0.0},     {0.0, 0.0},     {-0.0, 0.0},       {0.0, -0.0},
                              {-0.0, -0.0},  {1e300, 1e-300}, {1e300, 1e300}, {-1e-300, 1e-300}, {1e-300, -1e300},
                              {1e-320, 1.0}, {-1.0, 1e-320}};
    for (const auto& a : axes) in[0].push_back(a[0]), in[1].push_back(a[1]);
    const auto out = RunAllForms<FastAtan2Op>(in);
    Worst w;
    for (size_t i = 0; i < in[0].size(); ++i) {
        w.See(UlpError(out[0][i], atan2l(in[0][i], in[1][i])), in[0][i], in[1][i]);
        // The sign of a zero result and π for a negative zero x.
        if (in[0][i] == 0.0) {
            EXPECT_EQ(signbit(out[0][i]), signbit(in[0][i])) << in[0][i] << ", " << in[1][i];
        }
    }
    Report("atan2", w, in[0].size());
    EXPECT_LE(w.ulps, 2.0);
}

TEST(FastMath, ExpWithinOneUlpUpTo708)
{
    const size_t n = SweepSize();
    std::vector<std::vector<double>> in(1);
    Uniform u{4};
    for (size_t i = 0; i < n; ++i) in[0].push_back((2.0 * u() - 1.0) * (i % 2 == 0 ? 708.0 : 2.0));
    for (double v : {0.0, -0.0, 708.0, -708.0, 0x1p-60, -0x1p-60}) in[0].push_back(v);
    const auto out = RunAllForms<FastExpOp>(in);
    Worst w;
    for (size_t i = 0; i < in[0].size(); ++i) w.See(UlpError(out[0][i], ReferenceExp(in[0][i])), in[0][i]);
    Report("exp", w, in[0].size());
    EXPECT_LE(w.ulps, 1.0);
}

TEST(FastMath, LogWithinOneUlpOverEveryNormal)
{
    const size_t n = SweepSize();
    std::vector<std::vector<double>> in(1);
    Uniform u{5};
    for (size_t i = 0; i < n; ++i) {
        // Half over every binade, half over [0.5, 2] around 1.
        in[0].push_back(i % 2 == 0 ? exp2(floor(-1022.0 + 2046.0 * u())) * (1.0 + u()) : 0.5 + 1.5 * u());
    }
    for (double v : {1.0, 0x1p-1022, 1.7976931348623157e308, 0.70710678118654757, 1.4142135623730951,
                     nextafter(1.0, 2.0), nextafter(1.0, 0.0)}) {
        in[0].push_back(v);
    }
    const auto out = RunAllForms<FastLogOp>(in);
    Worst w;
    for (size_t i = 0; i < in[0].size(); ++i) w.See(UlpError(out[0][i], ReferenceLog(in[0][i])), in[0][i]);
    Report("log", w, in[0].size());
    EXPECT_LE(w.ulps, 1.0);
}

TEST(FastMath, SqrtCorrectlyRounded)
{
    const size_t n = SweepSize();
    std::vector<std::vector<double>> in(1);
    Uniform u{6};
    for (size_t i = 0; i < n; ++i) in[0].push_back(exp2(-1000.0 + 2000.0 * u()));
    in[0].push_back(0.0);
    const auto out = RunAllForms<FastSqrtOp>(in);
    size_t wrong = 0;
    for (size_t i = 0; i < in[0].size(); ++i) wrong += out[0][i] != sqrt(in[0][i]);
    EXPECT_EQ(wrong, 0u);
}

// pow's error grows with |y·ln x|: within 1 + 2.5·|y·ln x| ulps at every point.
TEST(FastMath, PowWithinItsBoundOfYLogX)
{
    const size_t n = SweepSize();
    std::vector<std::vector<double>> in(2);
    Uniform u{7};
    for (size_t i = 0; i < n; ++i) {
        // x from 1e-3 to 1e3 and near 1; y with |y·ln x| up to 1, every
        // eighth point up to 700.
        const double x = i % 2 == 0 ? exp(-6.9 + 13.8 * u()) : 1.0 + (u() - 0.5) * 0.1;
        const double target = (2.0 * u() - 1.0) * (i % 8 == 0 ? 700.0 : 1.0);
        const double lx = log(x);
        in[0].push_back(x);
        in[1].push_back(lx != 0.0 ? target / lx : target);
    }
    const auto out = RunAllForms<FastPowOp>(in);
    // The largest error for |y·ln x| up to each bound.
    const double bounds[] = {0.1, 1.0, 10.0, 700.0};
    Worst worst[4];
    size_t beyond = 0;
    double worstExcess = 0.0;
    for (size_t i = 0; i < in[0].size(); ++i) {
        const long double ylx = in[1][i] * ReferenceLog(in[0][i]);
        const double e = UlpError(out[0][i], ReferenceExp(ylx));
        for (int b = 0; b < 4; ++b) {
            if (fabsl(ylx) <= bounds[b]) worst[b].See(e, in[0][i], in[1][i]);
        }
        const double excess = e - (1.0 + 2.5 * (double)fabsl(ylx));
        if (excess > 0.0) ++beyond, worstExcess = excess > worstExcess ? excess : worstExcess;
    }
    for (int b = 0; b < 4; ++b) {
        char name[40];
        snprintf(name, sizeof name, "pow, |y ln x| <= %g", bounds[b]);
        Report(name, worst[b], in[0].size());
    }
    EXPECT_EQ(beyond, 0u) << "largest excess over 1 + 2.5 |y ln x|: " << worstExcess << " ulp";
    EXPECT_LE(worst[0].ulps, 2.0);
}

TEST(FastMath, OutsideTheRangesNothingTraps)
{
    // The results are unspecified; the functions only have to return.
    std::vector<std::vector<double>> in(2);
    for (double v :
         {(double)INFINITY, (double)-INFINITY, (double)NAN, 0.0, -0.0, -1.0, 1e308, -1e308, 0x1p-1074, 1e6, 1e300}) {
        in[0].push_back(v);
        in[1].push_back(v);
    }
    RunAllForms<FastSinCosOp>(in);
    RunAllForms<FastExpOp>(in);
    RunAllForms<FastLogOp>(in);
    RunAllForms<FastPowOp>(in);
    RunAllForms<FastAtan2Op>(in);
}

// The same bits on both builds: a digest of every function's results over
// 10^5 points of its range (inputs made by arithmetic alone), recorded from
// the native build.
TEST(FastMath, SameBitsOnEveryBuild)
{
    const size_t n = 100000;
    std::vector<std::vector<double>> angle(1), ratio(1), plane(2), exponent(1), positive(1), power(2);
    Uniform u{8};
    for (size_t i = 0; i < n; ++i) {
        angle[0].push_back((2.0 * u() - 1.0) * 1e4);
        ratio[0].push_back((u() < 0.5 ? -1.0 : 1.0) * u.Binades(-20, 20));
        plane[0].push_back(2.0 * u() - 1.0);
        plane[1].push_back(2.0 * u() - 1.0);
        exponent[0].push_back((2.0 * u() - 1.0) * 708.0);
        positive[0].push_back(u.Binades(-1000, 1000));
        power[0].push_back(0.25 + 4.0 * u());
        power[1].push_back((2.0 * u() - 1.0) * 20.0);
    }
    auto digest = [](const std::vector<std::vector<double>>& results) {
        uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a over the bytes
        for (const auto& r : results) {
            for (double v : r) {
                uint64_t bits;
                memcpy(&bits, &v, sizeof bits);
                for (int b = 0; b < 64; b += 8) h = (h ^ ((bits >> b) & 0xff)) * 0x100000001b3ull;
            }
        }
        return h;
    };
    EXPECT_EQ(digest(RunAllForms<FastSinCosOp>(angle)), 17252894735531802679ull);
    EXPECT_EQ(digest(RunAllForms<FastAtanOp>(ratio)), 18039125578055304231ull);
    EXPECT_EQ(digest(RunAllForms<FastAtan2Op>(plane)), 15510134065009650820ull);
    EXPECT_EQ(digest(RunAllForms<FastExpOp>(exponent)), 15486249090034739970ull);
    EXPECT_EQ(digest(RunAllForms<FastLogOp>(positive)), 5889298080182028477ull);
    EXPECT_EQ(digest(RunAllForms<FastSqrtOp>(positive)), 115955366339652099ull);
    EXPECT_EQ(digest(RunAllForms<FastPowOp>(power)), 9342707853530897244ull);
}

TEST(FastMath, CpuCheckIsStable)
{
    printf("AVX2 forms %s\n", FastCpuHasAvx2() ? "available" : "not available");
    EXPECT_EQ(FastCpuHasAvx2(), FastCpuHasAvx2());
}

}  // namespace

// A kernel's integer decision (core/fastpath.h) against the step's own
// floor: decided with floor(sum) when the sum is inside the 32-bit range and
// its fraction more than kFastMargin from a whole number, declined
// otherwise; the same for one point and for lanes, in every rounding mode
// (the guard sets round to nearest, but the floor must not depend on it).
TEST(FastDecide, FloorIsTheStepsInEveryRoundingMode)
{
    const double margin = kFastMargin;
    std::vector<double> sums = {
        0.5,
        -0.5,
        1.0,
        -1.0,
        0.0,
        -0.0,  // whole numbers are declined
        margin * 0.5,
        margin * 2,
        -margin * 2,
        1 - margin * 0.5,  // either side of the margin
        2147483646.5,
        2147483647.5,
        -2147483646.5,
        -2147483647.5,  // either end of the 32-bit range
        1e300,
        -1e300,
        (double)INFINITY,
        (double)NAN,
    };
    Uniform u{16};
    for (int i = 0; i < 200000; ++i) sums.push_back((2.0 * u() - 1.0) * ldexp(1.0, (int)(u() * 33)));
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(fesetround(mode), 0);
        size_t wrong = 0;
        for (size_t i = 0; i < sums.size(); ++i) {
            volatile double in = sums[i];  // not folded at compile time
            const double sum = in;
            const double whole = floor(sum), fraction = sum - whole;
            const bool expected = sum > -2147483647.0 && sum < 2147483647.0 && fraction > margin &&
                                  fraction < 1.0 - margin;
            int32_t got = 0;
            const bool decided = FastDecideFloor(sum, &got);
            FastVec2 lanesWhole;
            const FastBits<FastVec2> lanes = FastDecideFloorLanes(FastVec2{sum, -sum}, &lanesWhole);
            const double negWhole = floor(-sum), negFraction = -sum - negWhole;
            const bool negExpected = -sum > -2147483647.0 && -sum < 2147483647.0 && negFraction > margin &&
                                     negFraction < 1.0 - margin;
            bool ok = decided == expected && (!expected || got == (int32_t)whole);
            ok = ok && (lanes[0] != 0) == expected && (!expected || lanesWhole[0] == whole);
            ok = ok && (lanes[1] != 0) == negExpected && (!negExpected || lanesWhole[1] == negWhole);
            if (!ok && wrong++ < 5) ADD_FAILURE() << "rounding mode " << mode << ": sum " << sum;
        }
        EXPECT_EQ(wrong, 0u) << "rounding mode " << mode;
    }
    fesetround(FE_TONEAREST);
}
