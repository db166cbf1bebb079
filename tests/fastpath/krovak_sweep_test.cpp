// The equivalence sweeps of the Krovak and host grid kernels
// (builtin/krovak_series_fast.cpp, builtin/hostgrid_fast.cpp) against their steps.
#include <gtest/gtest.h>

#include "builtin/builtin.h"
#include "builtin/fast.h"
#include "fastpath/sweep.h"

namespace {

// Radians per degree (π/180): the real inputs are in radians, so the limit 47 * kDegree is about
// 0.8203.
const double kDegree = 0.017453292519943295;

// Fills the exact-sums slot of the forward row, whose outputs are integers; the inverse row has
// real outputs and passes null there. The result is true for every input, so no point is turned
// down here.
bool ExactKrovakSums(const WorkRegisters& in, long double sums[2])
{
    FiLambdaKrovakSums(in, sums);
    return true;
}

// Has the same signature as ExactKrovakSums, so both fit the one slot in SweepKernel; the sums are
// written straight into the caller's long doubles, with no rounding to double on the way.
bool ExactSevrinkaSums(const WorkRegisters& in, long double sums[2])
{
    FiLambdaSevrinkaSums(in, sums);
    return true;
}

// The boxes are the kernels' own (the files above).
const SweepKernel kKrovakRows[] = {
    {"FiLambda_Krovak",
     kKindRealPair,
     kKindIntPair,
     {47 * kDegree, 52 * kDegree, 11 * kDegree, 24 * kDegree},
     RunBuiltin<RunFiLambdaKrovak>,
     ExactKrovakSums,
     &kFastFiLambdaKrovak},
    {"Krovak_FiLambda",
     kKindIntPair,
     kKindRealPair,
     {800000, 1450000, 50000, 1050000},
     RunBuiltin<RunKrovakFiLambda>,
     nullptr,
     &kFastKrovakFiLambda},
};

// A box lists low and high of the first input, then low and high of the second: the inverse row
// runs from -40000 to 70000 in the first and from -30000 to 35000 in the second.
const SweepKernel kHostGridRows[] = {
    {"Cr_FiLambda_Sevrinka",
     kKindRealPair,
     kKindIntPair,
     {47 * kDegree, 52 * kDegree, 11 * kDegree, 24 * kDegree},
     RunBuiltin<RunFiLambdaSevrinka>,
     ExactSevrinkaSums,
     &kFastFiLambdaSevrinka},
    {"Cr_Sevrinka_FiLambda",
     kKindIntPair,
     kKindRealPair,
     {-40000, 70000, -30000, 35000},
     RunBuiltin<RunSevrinkaFiLambda>,
     nullptr,
     &kFastSevrinkaFiLambda},
};

}  // namespace

// The suite name is shared with the other grid sweeps, so the filter FastpathEquivalenceSteps.*
// runs them together; test names must stay distinct within it.
TEST(FastpathEquivalenceSteps, Krovak)
{
    for (const SweepKernel& k : kKrovakRows) RunSweep(k, SweepPoints(1000000));
}

TEST(FastpathEquivalenceSteps, HostGrid)
{
    for (const SweepKernel& k : kHostGridRows) RunSweep(k, SweepPoints(1000000));
}
