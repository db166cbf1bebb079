// What the benchmark programs share: the configuration they attach, the
// points they convert, and the bare step sequences of a relation.
#ifndef VOSTREL_BENCH_BENCH_SUPPORT_H
#define VOSTREL_BENCH_BENCH_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "core/state.h"
#include "core/types.h"
#include "platform/posix/regstore.h"

const double kBenchPi = 3.14159265358979323846;
const double kBenchDegree = kBenchPi / 180;

// Attaches the library, as a process attach does, over the default
// configuration (config/vostrel.reg) followed by bench/fixtures/bench.reg,
// read as one store. Returns false when the default configuration could not
// be read; the fixture's contexts are there either way.
bool AttachBenchConfiguration(void);
void DetachBenchConfiguration(void);

// Attaches the library over a store parsed from text (the loading
// benchmark's generated files). The store stays until the next attach or
// DetachBenchConfiguration.
void AttachBenchText(const std::string& regText);

struct GeoPoint {
    double lat, lon;  // radians
};
struct GridPoint {
    int32_t x, y;
};

// A fixed set of pseudo-random points spread over a region, the same on
// every run. The number of points is a power of two, so that a benchmark can
// cycle through them with a mask.
const size_t kPointCount = 1024;
enum Region { kRegionCzechia, kRegionBritain, kRegionCentralEurope };
const std::vector<GeoPoint>& RegionPoints(Region region);

// The points of a region converted along a relation of the attached
// configuration from latitude/longitude (real pair) to an integer pair;
// points the relation refuses are left out. Empty when there is no such
// relation.
std::vector<GridPoint> ConvertedPoints(const char* context, uint32_t code, Region region);

// The steps of a relation resolved to their operations, to run them with no
// engine around them: no relation look-up, no request, no floating-point
// guard. Empty when the relation does not exist.
typedef ResolvedStep BareStep;  // a step as the engine runs it (core/dispatch.h)
std::vector<BareStep> BareChain(const char* context, uint32_t code);
// Runs the steps in order over the registers; the result of the last step
// (0 as soon as one fails).
inline int RunBareChain(const BareStep* steps, size_t count, WorkRegisters& reg)
{
    int result = 1;
    for (size_t i = 0; i < count && result != 0; ++i) result = steps[i].run(steps[i].record, reg);
    return result;
}

// The same through the steps' fast kernels: a step whose kernel declines
// (or that has none) runs itself, on the kernels' outputs so far; the time
// of the engine's fast path without its look-up, copies and guard.
inline int RunBareKernels(const BareStep* steps, size_t count, WorkRegisters& reg)
{
    int result = 1;
    for (size_t i = 0; i < count && result != 0; ++i) {
        const BareStep& s = steps[i];
        if (s.fast != nullptr && s.fast(s.record, reg)) continue;
        result = s.run(s.record, reg);
    }
    return result;
}

// The configured chains that the benchmarks time: bare (Floor/...), through
// RecountCoord (Chain/...) and through RecountCoordTxt (Text/...). Defined in
// steps_bench.cpp.
struct BenchChain {
    const char* context;
    const char* relation;
    uint32_t code;
    // Where the chain's input comes from: a region's points, converted along
    // the relation `from` of `fromContext` when the input is an integer
    // pair, or made into grid references when it is text.
    Region region;
    const char* fromContext;
    uint32_t from;
    bool text;
};
extern const BenchChain kBenchChains[];
extern const size_t kBenchChainCount;

// The index of a model by its name in a family's table, or 0xffff.
uint32_t BenchModelIndex(uint32_t family, const char* name);

// The benchmark groups, registered by name once the configuration is
// attached (bench_main.cpp). Names:
//   Step/<step>, Model/<family><direction>   one step on its registers
//   Floor/<context>/<relation>               a relation's steps, bare
//   Chain/<context>/<relation>               the same through RecountCoord
//   Array/<context>/<relation>               1024 points through RecountCoordArray
//   ArrayReal/<context>/<relation>           the same through RecountCoordArrayReal
//   Text/<context>/<relation>                the same through RecountCoordTxt
//   Text/DisplaySevrinka/..., Text/CoordToSevrinka/...
//   Proj/<pipeline>, ProjArray/<pipeline>    PROJ's equivalent, per point and over 1024
//   Load/<relations>                         attaching a generated store
//   Guard/<host>/<work>, Unguarded/<work>    the floating-point guard
//   FastMath/<function>/<form>               the fast kernels' double math
void RegisterStepBenchmarks(void);
void RegisterChainBenchmarks(void);
void RegisterProjBenchmarks(void);
void RegisterGridBenchmarks(void);
void RegisterLoadBenchmarks(void);
void RegisterRegisterBenchmarks(void);
void RegisterGuardBenchmarks(void);
void RegisterFastMathBenchmarks(void);

#endif  // VOSTREL_BENCH_BENCH_SUPPORT_H
