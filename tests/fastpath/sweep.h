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

#include "core/dispatch.h"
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
    int (*exact)(const void* record, WorkRegisters& reg);  // the step
    // For an integer output, the two sums whose floors the step takes, for
    // the same input; false when it has none for it. May be null: the
    // results are then compared alone (and so where the kernel has no sums).
    bool (*exactSums)(const WorkRegisters& in, long double sums[2]);
    // The kernel's forms (core/boxkernel.h): the scalar kernel, its sums,
    // and the lane kernel, which over kFastLanes points at a time must decide
    // exactly the lanes the kernel decides, with the kernel's outputs bit for
    // bit, in SSE2 and (where the processor has it) AVX2.
    const KernelForms* kernels;
    const void* record = nullptr;  // the model record the step and the kernel are handed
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
    // The real forms (grid values unrounded in the real registers), run on
    // the same points (a grid input as the whole number on even points, the
    // unrounded value on odd ones), against the step in real mode, the
    // definition: a grid output within kRealGridTolerance and a real output
    // within kFastRealTolerance of it. On a whole input they decide wherever
    // the whole form does, a real output the same bits and a grid output
    // rounding to the whole form's integers; the real lane form gives the
    // real scalar form's decisions and bits.
    uint64_t realFormDecided;         // points the real form decided
    uint64_t realFormMismatches;      // points that break one of the rules
    uint64_t realFormLaneMismatches;  // lanes of the real lane form that differ from the real scalar form
    double largestGridError;          // the largest |real grid value - the step's in real mode|, grid units
    double largestRealFormError;      // the largest real output difference of the real form, radians
};

// The largest difference allowed between a real form's grid value and the
// step's unrounded one.
const double kRealGridTolerance = 1e-6;

// The points of each sweep: VOSTREL_SWEEP_POINTS, else `defaultPoints`.
uint64_t SweepPoints(uint64_t defaultPoints);

// Runs one sweep over `points` inputs, spread over the machine's cores, and
// records what it saw as a test property; checks every rule above with
// GoogleTest assertions.
SweepReport RunSweep(const SweepKernel& kernel, uint64_t points);

#endif  // VOSTREL_TESTS_FASTPATH_SWEEP_H
