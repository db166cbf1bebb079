// Dense sweeps of every step and model, and of the configured chains, over
// the territory the library serves (latitudes 35° to 72°, longitudes -10° to
// 30°, and the grid areas of the systems), for the programs that compare the
// steps' results (ext_compare) and record the arguments the functions meet
// (ext_accuracy).
#ifndef VOSTREL_BENCH_TERRITORY_H
#define VOSTREL_BENCH_TERRITORY_H

#include <stdint.h>

// What a sweep reports: before each group of cases, its name and the kind of
// its results (kKindIntPair, kKindRealPair or kKindText); after each case,
// the step's (or chain's) result, with the registers it wrote in
// the calling thread's registers.
class SweepSink {
public:
    virtual ~SweepSink() {}
    virtual void BeginGroup(const char* name, uint16_t outputKind) = 0;
    virtual void Result(int ok) = 0;
};

// Runs every group with `density` by `density` inputs over the library
// attached by AttachBenchConfiguration. Groups whose model or relation is
// not configured are left out.
void SweepTerritory(int density, SweepSink& sink);

#endif  // VOSTREL_BENCH_TERRITORY_H
