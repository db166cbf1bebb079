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
#include "core/fastmath.h"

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
// The floor as FastDecideFloorLanes takes it, in a vector register so that
// the choice of the whole number below stays there: floor's conversion to an
// integer and back would lengthen the chain that the next call's guard
// waits for, and a branch on the fraction would be mispredicted half the time.
inline bool FastDecideFloor(double sum, int32_t* out)
{
    if (!(sum > -2147483647.0 && sum < 2147483647.0)) return false;
    const FastVec2 point = {sum, sum};
    const FastVec2 nearest = (point + kFastShifter) - kFastShifter;
    const FastVec2 above = (FastVec2)((FastBits<FastVec2>)(point < nearest) & FastToBits(FastConst<FastVec2>(1.0)));
    const double whole = (nearest - above)[0];
    const double fraction = sum - whole;  // exact
    if (!(fraction > kFastMargin && fraction < 1.0 - kFastMargin)) return false;
    return WholeDoubleToInt32(whole, out);
}

// The registers of a block of kFastLanes points of a batch side by side, for
// the steps' lane kernels: the same computation as the fast kernel over
// several points at once, in SSE2 (two lanes at a time, the baseline of both
// builds) or AVX2 (four, where the processor has it:
// ModuleState::fastLaneSet), with bit-identical results in either and the
// scalar kernel's results in each lane. A lane kernel clears the bit in
// `decided` of every lane it declines and writes its outputs in the others
// (in the lanes it declines it may write anything); lanes whose bit is clear
// on entry hold whatever they hold, may be computed and stay clear. The
// kernels are made by the box-kernel template (core/boxkernel.h) from the
// lane toolkit (core/lanes.h). A block is eight points, two vectors of four (or four of
// two) computed in one function: a kernel's long dependent chains then
// overlap in the processor, which one vector's alone leave idle (about a
// fifth of a batch's time on most chains).
const int kFastLanes = 8;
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

// FastDecideFloor over lanes: all ones in each lane whose sum it decides,
// with that lane's floor in `whole`; the same decisions as FastDecideFloor.
// The floor is the nearest whole number (by kFastShifter) less one where that
// lies above the sum: exact for any sum inside the 32-bit range, and lanes
// outside it are not decided.
template <class V>
VOSTREL_FAST_INLINE FastBits<V> FastDecideFloorLanes(V sum, V* whole)
{
    const V shifter = FastConst<V>(kFastShifter);
    const V nearest = (sum + shifter) - shifter;
    const V floorOf = nearest - FastSelect(FastMaskLess(sum, nearest), FastConst<V>(1.0), FastConst<V>(0.0));
    const V fraction = sum - floorOf;  // exact
    *whole = floorOf;
    return FastMaskLess(FastConst<V>(-2147483647.0), sum) & FastMaskLess(sum, FastConst<V>(2147483647.0)) &
           FastMaskLess(FastConst<V>(kFastMargin), fraction) & FastMaskLess(fraction, FastConst<V>(1.0 - kFastMargin));
}

#endif  // VOSTREL_CORE_FASTPATH_H
