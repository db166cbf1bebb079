// The double fast path beside the extended-precision steps.
//
// A step may have a fast kernel: the same conversion computed in double
// arithmetic. A kernel decides a point only where its result is known to be
// the step's own: its inputs lie inside the box over which the kernel's error
// has been measured (tests/fastpath/), and every integer output's sum lies
// more than kFastMargin from the rounding boundary, a margin at least 25
// times the largest error measured. A real output is written as the kernel
// computes it, within kFastRealTolerance radians of the step's. Otherwise the
// kernel declines and the conversion runs on the extended path.
//
// The engine runs a chain on the fast path only for RecountCoord and
// RecountCoordArray; the text exports and the go-to dialog, which format real
// results, always run the extended path, so every text stays the one the
// steps define.
#ifndef VOSTREL_CORE_FASTPATH_H
#define VOSTREL_CORE_FASTPATH_H

#include <math.h>
#include <stdint.h>

#include "core/extended.h"

// How the engine uses the kernels, chosen at attach (core/lifecycle.cpp):
// the DWORD value "Exact" = 1 under SOFTWARE\Trelvik\Vostrel turns them off;
// the environment variable VOSTREL_FASTPATH ("exact", "never-decide", "on")
// overrides it, for testing both paths with the same suite.
enum : uint32_t {
    kFastPathOn = 0,           // kernels decide what they can
    kFastPathExact = 1,        // no kernel runs: every point on the extended path
    kFastPathNeverDecide = 2,  // every kernel runs and its decision is thrown away
};

// Grid units (metres) between an integer output's sum and the nearest
// rounding boundary below which a kernel declines.
const double kFastMargin = 1e-6;
// The largest difference allowed between a kernel's real output and the step's.
const double kFastRealTolerance = 1e-13;

// The rounding of a kernel's integer output: `sum` is the value whose floor
// the step takes (its 0.5 already added). Returns false when the sum is not
// decided: NaN, outside the 32-bit range (the extended path then fails the
// point as the step does), or within kFastMargin of a whole number.
inline bool FastDecideFloor(double sum, int32_t* out)
{
    if (!(sum > -2147483647.0 && sum < 2147483647.0)) return false;
    const double whole = floor(sum);
    const double fraction = sum - whole;  // exact
    if (!(fraction > kFastMargin && fraction < 1.0 - kFastMargin)) return false;
    return WholeDoubleToInt32(whole, out);
}

// The registers of up to kFastLanes points of a batch side by side, for the
// steps' lane kernels: the same computation as the fast kernel over several
// points at once, in SSE2 (two lanes at a time, the baseline of both builds)
// or AVX2 (four, where the processor has it: ModuleState::fastLaneSet), with
// bit-identical results in either and the scalar kernel's results in each
// lane. A lane kernel clears the bit in `decided` of every lane it declines
// and writes its outputs in the others; lanes whose bit is clear on entry
// hold whatever they hold, may be computed and stay clear.
const int kFastLanes = 4;
enum : uint32_t {
    kFastLaneSetSse2 = 0,
    kFastLaneSetAvx2 = 1,
};
struct LaneRegisters {
    double realX[kFastLanes];
    double realY[kFastLanes];
    int32_t intX[kFastLanes];
    int32_t intY[kFastLanes];
    uint32_t decided;  // bit i: lane i is decided so far
    uint32_t laneSet;  // kFastLaneSetSse2 or kFastLaneSetAvx2
};

#endif  // VOSTREL_CORE_FASTPATH_H
