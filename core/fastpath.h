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
// `decided` of every lane it declines and writes its outputs in the others;
// lanes whose bit is clear on entry hold whatever they hold, may be computed
// and stay clear. A block is eight points, two vectors of four (or four of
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

// Lanes `first` to `first + lanes of V - 1` of an array of kFastLanes doubles.
template <class V>
VOSTREL_FAST_INLINE V FastLoadLanes(const double* lanes, int first)
{
    V v;
    memcpy(&v, lanes + first, sizeof(V));
    return v;
}
template <class V>
VOSTREL_FAST_INLINE void FastStoreLanes(double* lanes, int first, V v)
{
    memcpy(lanes + first, &v, sizeof(V));
}

// Writes the integer pair of the lanes `first` on whose both sums are
// decided (their floors in wholeX and wholeY) and clears the others' bits.
template <class V>
VOSTREL_FAST_INLINE void FastStoreDecidedInts(LaneRegisters& lanes, int first, FastBits<V> decided, V wholeX, V wholeY)
{
    const int count = (int)(sizeof(V) / sizeof(double));
    uint64_t mask[count];
    double x[count], y[count];
    memcpy(mask, &decided, sizeof(mask));
    memcpy(x, &wholeX, sizeof(x));
    memcpy(y, &wholeY, sizeof(y));
    for (int j = 0; j < count; ++j) {
        int32_t ix, iy;
        if (mask[j] != 0 && WholeDoubleToInt32(x[j], &ix) && WholeDoubleToInt32(y[j], &iy)) {
            lanes.intX[first + j] = ix;
            lanes.intY[first + j] = iy;
        } else {
            lanes.decided &= ~(1u << (first + j));
        }
    }
}

// The lane kernel `Name` of a built-in step over its lane body
// `Body<V>(lanes, first)`, which runs the lanes `first` on of one lane type:
// the block as four FastVec2, or as two FastVec4 in an AVX2 function where
// lanes.laneSet says so.
static_assert(kFastLanes == 8, "the lane kernels below run a block of eight lanes");
#define VOSTREL_STEP_LANES(Name, Body)                             \
    static VOSTREL_FAST_AVX2 void Name##Avx2(LaneRegisters& lanes) \
    {                                                              \
        Body<FastVec4>(lanes, 0);                                  \
        Body<FastVec4>(lanes, 4);                                  \
    }                                                              \
    void Name(const void*, LaneRegisters& lanes)                   \
    {                                                              \
        if (lanes.laneSet == kFastLaneSetAvx2) {                   \
            Name##Avx2(lanes);                                     \
        } else {                                                   \
            Body<FastVec2>(lanes, 0);                              \
            Body<FastVec2>(lanes, 2);                              \
            Body<FastVec2>(lanes, 4);                              \
            Body<FastVec2>(lanes, 6);                              \
        }                                                          \
    }

// A lane kernel `Name` for a record of type Record from `Body<V>(m, lanes,
// first)`, which runs the lanes `first` on: in AVX2 two FastVec4, else four
// FastVec2.
#define VOSTREL_MODEL_LANES(Name, Record, Body)                                     \
    static VOSTREL_FAST_AVX2 void Name##Avx2(const Record* m, LaneRegisters& lanes) \
    {                                                                               \
        Body<FastVec4>(m, lanes, 0);                                                \
        Body<FastVec4>(m, lanes, 4);                                                \
    }                                                                               \
    void Name(const void* record, LaneRegisters& lanes)                             \
    {                                                                               \
        const Record* m = (const Record*)record;                                    \
        if (lanes.laneSet == kFastLaneSetAvx2) {                                    \
            Name##Avx2(m, lanes);                                                   \
        } else {                                                                    \
            Body<FastVec2>(m, lanes, 0);                                            \
            Body<FastVec2>(m, lanes, 2);                                            \
            Body<FastVec2>(m, lanes, 4);                                            \
            Body<FastVec2>(m, lanes, 6);                                            \
        }                                                                           \
    }

#endif  // VOSTREL_CORE_FASTPATH_H
