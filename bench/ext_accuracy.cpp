// The accuracy of the extended-precision functions of core/extended.h, in
// units in the last place of the 64-bit significand (ulps), against a
// reference in quadruple precision (libquadmath, 113 bits), beside the C
// library's long double functions measured the same way.
//
// Two tables:
//   1. the arguments the steps really meet: every step and model runs over
//      dense grids of the served territory (bench/territory.cpp) with
//      objects whose Ext... calls record their arguments
//      (recording_extended.h); each function is measured on what it was
//      given, per step;
//   2. evenly spaced arguments over wider ranges, including those where the
//      functions hand over to the C library.
//
// Usage: ext_accuracy [--density=N] [--samples=N]
#include <quadmath.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "core/extended.h"
#include "recording_extended.h"
#include "territory.h"

// recording_extended.h renames the Ext... functions for the recording
// objects; here the real ones are measured.
#undef ExtSin
#undef ExtCos
#undef ExtTan
#undef ExtAsin
#undef ExtAtan
#undef ExtAtan2
#undef ExtPow
#undef ExtSqrt
#undef ExtExp
#undef ExtLog

typedef __float128 Quad;

namespace {

const char* const kFunctionNames[kExtFunctionCount] = {"sin",   "cos", "tan",  "asin", "atan",
                                                       "atan2", "pow", "sqrt", "exp",  "log"};

struct Arguments {
    std::vector<std::pair<Extended, Extended>> values;
    size_t seen = 0;
    Extended low = 0, high = 0;  // range of the first argument
};

std::map<std::pair<int, std::string>, Arguments> g_recorded;
std::string g_group;
size_t g_samples = 200000;
uint64_t g_random = 88172645463325252ull;

Extended Fast(int f, Extended a, Extended b)
{
    switch (f) {
    case kExtSin: return ExtSin(a);
    case kExtCos: return ExtCos(a);
    case kExtTan: return ExtTan(a);
    case kExtAsin: return ExtAsin(a);
    case kExtAtan: return ExtAtan(a);
    case kExtAtan2: return ExtAtan2(a, b);
    case kExtPow: return ExtPow(a, b);
    case kExtSqrt: return ExtSqrt(a);
    case kExtExp: return ExtExp(a);
    default: return ExtLog(a);
    }
}

Extended Library(int f, Extended a, Extended b)
{
    switch (f) {
    case kExtSin: return sinl(a);
    case kExtCos: return cosl(a);
    case kExtTan: return tanl(a);
    case kExtAsin: return asinl(a);
    case kExtAtan: return atanl(a);
    case kExtAtan2: return atan2l(a, b);
    case kExtPow: return powl(a, b);
    case kExtSqrt: return sqrtl(a);
    case kExtExp: return expl(a);
    default: return logl(a);
    }
}

Quad Reference(int f, Extended a, Extended b)
{
    Quad x = a, y = b;
    switch (f) {
    case kExtSin: return sinq(x);
    case kExtCos: return cosq(x);
    case kExtTan: return tanq(x);
    case kExtAsin: return asinq(x);
    case kExtAtan: return atanq(x);
    case kExtAtan2: return atan2q(x, y);
    case kExtPow: return powq(x, y);
    case kExtSqrt: return sqrtq(x);
    case kExtExp: return expq(x);
    default: return logq(x);
    }
}

// The error of v in units of the last place of the 64-bit significand at
// the reference's magnitude. Non-finite references count only when the two
// disagree.
double Ulps(Extended v, Quad reference)
{
    if (isnanq(reference)) return isnan(v) ? 0 : INFINITY;
    if (isinfq(reference)) return (Quad)v == reference ? 0 : INFINITY;
    if (reference == 0) return v == 0 ? 0 : INFINITY;
    int exponent;
    frexpq(reference, &exponent);
    return (double)(fabsq((Quad)v - reference) / ldexpq(1, exponent - 64));
}

struct Errors {
    double fastMax = 0, fastSum = 0, libraryMax = 0;
    size_t count = 0;
    void Add(int f, Extended a, Extended b)
    {
        Quad reference = Reference(f, a, b);
        double e = Ulps(Fast(f, a, b), reference), l = Ulps(Library(f, a, b), reference);
        fastMax = e > fastMax ? e : fastMax;
        libraryMax = l > libraryMax ? l : libraryMax;
        fastSum += e;
        ++count;
    }
};

class RecordingSink : public SweepSink {
public:
    void BeginGroup(const char* name, uint16_t) override
    {
        // The chains run the same steps again; only the steps and models count.
        g_group = strncmp(name, "Chain/", 6) == 0 ? "" : name;
    }
    void Result(int) override {}
};

// A range of evenly spaced arguments; b is the second argument of atan2 and pow.
struct Range {
    int function;
    double from, to;
    double b;
    const char* why;
};

const Range kRanges[] = {
    {kExtSin, -0.8, 0.8, 0, "reduction-free"},
    {kExtSin, 0.6, 1.3, 0, "latitudes 35° to 75°"},
    {kExtSin, -7.0, 7.6, 0, "two turns, multiples of π/2 included"},
    {kExtSin, 3.10, 3.18, 0, "near π (result near zero)"},
    {kExtSin, 1e5, 1.0001e5, 0, "large arguments"},
    {kExtCos, -7.0, 7.6, 0, "two turns"},
    {kExtCos, 1.55, 1.59, 0, "near π/2 (result near zero)"},
    {kExtTan, -1.5, 1.5, 0, "within ±86°"},
    {kExtTan, 1.55, 1.5707, 0, "near π/2"},
    {kExtTan, -7.0, 7.6, 0, "two turns"},
    {kExtAtan, -1, 1, 0, ""},
    {kExtAtan, -40, 40, 0, ""},
    {kExtAtan2, -3, 3, 0.7, "y over [-3, 3], x = 0.7"},
    {kExtAtan2, -3, 3, -0.7, "y over [-3, 3], x = -0.7"},
    {kExtAsin, -1, 1, 0, ""},
    {kExtAsin, 0.95, 1, 0, "near 1"},
    {kExtSqrt, 0.5, 8, 0, ""},
    {kExtExp, -3, 3, 0, ""},
    {kExtExp, -40, 40, 0, ""},
    {kExtLog, 0.5, 8, 0, ""},
    {kExtLog, 0.99, 1.01, 0, "near 1"},
    {kExtPow, 0.4, 2.7, 0.9799247046208, "the Krovak cone constant n"},
    {kExtPow, 0.7, 1.5, 1.02048656931, "1/n as the Krovak inverse uses it"},
    {kExtPow, 0.98, 1.0, 1.5, "radii of curvature"},
    {kExtPow, 0.5, 1.5, 2.718281828459045 / 2, "e/2"},
    {kExtPow, 0.01, 100, 0.9799247046208, "beyond |y log2 x| = 4 (C library)"},
};

}  // namespace

// The recording objects' hook: keeps a uniform sample of each function's
// arguments per step (reservoir sampling).
void ExtRecordCall(ExtFunction function, Extended a, Extended b)
{
    if (g_group.empty()) return;
    Arguments& args = g_recorded[{function, g_group}];
    if (args.seen == 0 || a < args.low) args.low = a;
    if (args.seen == 0 || a > args.high) args.high = a;
    ++args.seen;
    if (args.values.size() < g_samples) {
        args.values.push_back({a, b});
        return;
    }
    g_random ^= g_random << 13;
    g_random ^= g_random >> 7;
    g_random ^= g_random << 17;
    size_t slot = (size_t)(g_random % args.seen);
    if (slot < g_samples) args.values[slot] = {a, b};
}

int main(int argc, char** argv)
{
    int density = 150;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--density=", 10) == 0)
            density = atoi(argv[i] + 10);
        else if (strncmp(argv[i], "--samples=", 10) == 0)
            g_samples = (size_t)atol(argv[i] + 10);
        else {
            fprintf(stderr, "usage: %s [--density=N] [--samples=N]\n", argv[0]);
            return 2;
        }
    }
    AttachBenchConfiguration();
    RecordingSink sink;
    SweepTerritory(density < 2 ? 2 : density, sink);
    DetachBenchConfiguration();

    printf("### On the arguments the steps meet (%d x %d points per step)\n\n", density, density);
    printf("| function | step | calls | argument range | vostrel max | vostrel mean | C library max |\n"
           "|---|---|---:|---|---:|---:|---:|\n");
    std::map<int, Errors> overall;
    for (auto& entry : g_recorded) {
        int f = entry.first.first;
        Errors errors;
        for (const auto& v : entry.second.values) {
            errors.Add(f, v.first, v.second);
            overall[f].Add(f, v.first, v.second);
        }
        printf("| %s | %s | %zu | %.6Lg to %.6Lg | %.2f | %.2f | %.2f |\n", kFunctionNames[f],
               entry.first.second.c_str(), entry.second.seen, entry.second.low, entry.second.high, errors.fastMax,
               errors.fastSum / (double)errors.count, errors.libraryMax);
    }
    printf("\n| function | all steps: vostrel max | vostrel mean | C library max |\n|---|---:|---:|---:|\n");
    for (auto& entry : overall)
        printf("| %s | %.2f | %.2f | %.2f |\n", kFunctionNames[entry.first], entry.second.fastMax,
               entry.second.fastSum / (double)entry.second.count, entry.second.libraryMax);

    printf("\n### Over wider ranges (1 000 001 evenly spaced arguments each)\n\n");
    printf("| function | arguments | vostrel max | vostrel mean | C library max |\n|---|---|---:|---:|---:|\n");
    for (const Range& r : kRanges) {
        Errors errors;
        const int n = 1000000;
        for (int i = 0; i <= n; ++i) {
            Extended a = r.from + (r.to - r.from) * (Extended)i / n;
            errors.Add(r.function, a, r.b);
        }
        char arguments[160];
        if (r.function == kExtPow)
            snprintf(arguments, sizeof arguments, "x in [%g, %g], y = %.13g%s%s", r.from, r.to, r.b, *r.why ? ": " : "",
                     r.why);
        else
            snprintf(arguments, sizeof arguments, "[%g, %g]%s%s", r.from, r.to, *r.why ? ": " : "", r.why);
        printf("| %s | %s | %.2f | %.2f | %.2f |\n", kFunctionNames[r.function], arguments, errors.fastMax,
               errors.fastSum / (double)errors.count, errors.libraryMax);
    }
    return 0;
}
