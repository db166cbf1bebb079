// The equivalence sweep of a fast kernel against its step: a dense jittered
// grid over the kernel's verified box and a ring around it, every point run
// on both paths. Where the kernel decides, its integer outputs must equal the
// step's and its real outputs lie within kFastRealTolerance; outside the box
// it must decline. Where both paths expose the sums they round, the largest
// difference seen must stay below kFastMargin / 25.
//
// Every eighth point also runs the step in the registers' real mode (the
// real-valued batch's, grid values unrounded, core/gridpair.h) on the same
// whole-number input: where the step succeeds in whole mode it succeeds
// there too, a real output is the same bit for bit, and a grid output
// rounded half upwards is the whole-mode result wherever it lies more than
// 1e-6 from a half.
#ifndef VOSTREL_TESTS_FASTPATH_SWEEP_H
#define VOSTREL_TESTS_FASTPATH_SWEEP_H

#include <stdint.h>

#include "core/fastpath.h"
#include "core/types.h"

// splitmix64: a fixed sequence, so that a failing point can be found again;
// and a double in [0, 1) from its top 53 bits.
inline uint64_t SweepMix(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}
inline double SweepUnit(uint64_t bits) { return (double)(bits >> 11) * 0x1p-53; }

struct SweepKernel {
    const char* name;
    uint16_t inputKind;   // kKindIntPair or kKindRealPair
    uint16_t outputKind;  // kKindIntPair or kKindRealPair
    // The verified box of the inputs: xLow, xHigh, yLow, yHigh, in the input
    // registers' units (radians for a real pair, grid units for integers).
    double box[4];
    int (*exact)(WorkRegisters& reg);  // the step
    bool (*fast)(WorkRegisters& reg);  // its kernel
    // For an integer output, the two sums whose floors the step and the
    // kernel take, for the same input; false when a path has none for it.
    // Either may be null: the results are then compared alone.
    bool (*exactSums)(const WorkRegisters& in, long double sums[2]);
    bool (*fastSums)(const WorkRegisters& in, double sums[2]);
    // The kernel's lane kernel, or null: over kFastLanes points at a time it must
    // decide exactly the lanes the kernel decides, with the kernel's outputs
    // bit for bit, in SSE2 and (where the processor has it) AVX2.
    void (*lanes)(LaneRegisters& lanes) = nullptr;
};

// What one sweep saw.
struct SweepReport {
    uint64_t points;          // inputs tried, box and ring
    uint64_t decided;         // points the kernel decided
    uint64_t declinedBox;     // points inside the box the kernel declined
    uint64_t mismatches;      // decided points whose outputs differ beyond the tolerance
    uint64_t outsideDecided;  // decided points outside the box
    uint64_t wroteOnDecline;  // declined points whose registers the kernel changed
    uint64_t laneMismatches;  // lanes that differ from the kernel, in decision or output
    uint64_t realChecked;     // points whose step also ran in the registers' real mode
    uint64_t realMismatches;  // of those, real results that do not round to the whole-mode result
    double largestSumError;   // the largest |fast sum - exact sum| seen, grid units
    double largestRealError;  // the largest real output difference, radians
};

// The points of each sweep: VOSTREL_SWEEP_POINTS, else `defaultPoints`.
uint64_t SweepPoints(uint64_t defaultPoints);

// Runs one sweep over `points` inputs, spread over the machine's cores, and
// records what it saw as a test property; checks every rule above with
// GoogleTest assertions.
SweepReport RunSweep(const SweepKernel& kernel, uint64_t points);

#endif  // VOSTREL_TESTS_FASTPATH_SWEEP_H
