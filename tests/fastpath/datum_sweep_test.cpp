// The equivalence sweeps of the Linear, Helmert and Delta kernels
// (models/linear_fast.cpp, models/datum_fast.cpp) against their steps, over
// records set up as the loader sets them up: every Helmert model of the
// shipped configuration, and Linear and Delta models like those an
// administrator adds.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "core/fastpath.h"
#include "fastpath/sweep.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/krovak.h"
#include "models/linear.h"

namespace {

// Checks the double kernels of three model families against their long double steps, and their
// lane forms against the kernels. Small templates bind a model's index into kLinear, kHelmert or
// kDelta to plain functions, and kRows joins these with a box for RunSweep. Tests with chosen
// inputs then cover refusals, the longitude seam and the box edges. ExpectLanesAsKernel runs the
// same inputs through the one-point kernel and through each lane set, and compares both the
// decisions and the output bits.
const double kDegree = 0.017453292519943295;

// A local grid turned and moved onto a national one; feet to metres;
// thirds and a turn by 45 degrees.
const LinearModel kLinear[] = {
    MakeModelRecord<LinearModel>(SetUpLinearModel, {0.99996, 0.0123, -0.0123, 0.99996, 1100000.25, -600000}),
    MakeModelRecord<LinearModel>(SetUpLinearModel, {0.3048, 0, 0, 0.3048, -12345.65, 789.01}),
    MakeModelRecord<LinearModel>(SetUpLinearModel,
                                 {1.0 / 3, 0.7071067811865476, -0.7071067811865476, 1.0 / 3, 0.5, -0.5}),
};

// The Helmert models of config/vostrel.reg, in its order.
const HelmertModel kHelmert[] = {
    MakeModelRecord<HelmertModel>(SetUpHelmertModel, {6377397.155, 6356078.962818, 6378137, 6356752.314245, 570.8, 85.7,
                                                      462.8, 3.56, 4.998, 1.587, 5.261}),
    MakeModelRecord<HelmertModel>(SetUpHelmertModel, {6378137, 6356752.314245, 6377397.155, 6356078.962818, -570.8,
                                                      -85.7, -462.8, -3.56, -4.998, -1.587, -5.261}),
    MakeModelRecord<HelmertModel>(SetUpHelmertModel, {6377397.155, 6356078.962818, 6378137, 6356752.314245, 485.0,
                                                      169.5, 483.8, 0, 7.786, 4.398, 4.103}),
    MakeModelRecord<HelmertModel>(SetUpHelmertModel, {6378137, 6356752.314245, 6377397.155, 6356078.962818, -485.0,
                                                      -169.5, -483.8, 0, -7.786, -4.398, -4.103}),
    MakeModelRecord<HelmertModel>(SetUpHelmertModel, {6378137, 6356752.314245, 6377563.396, 6356256.909, -446.448,
                                                      125.157, -542.060, 20.4894, -0.1502, -0.2470, -0.8421}),
    MakeModelRecord<HelmertModel>(SetUpHelmertModel, {6377563.396, 6356256.909, 6378137, 6356752.314245, 446.448,
                                                      -125.157, 542.060, -20.4894, 0.1502, 0.2470, 0.8421}),
};

// International 1924 and Bessel 1841 to WGS84, shifts of the published size.
const DeltaModel kDelta[] = {
    MakeModelRecord<DeltaModel>(SetUpDeltaModel, {6378388, 6356911.946128, 6378137, 6356752.314245, -87, -98, -121}),
    MakeModelRecord<DeltaModel>(SetUpDeltaModel,
                                {6377397.155, 6356078.962818, 6378137, 6356752.314245, -146.414, 507.337, 680.507}),
};

template <int i>
bool ExactLinearSums(const WorkRegisters& in, long double sums[2])
{
    LinearSums(kLinear[i], in.intX, in.intY, sums);
    return true;
}

// The boxes are the kernels' own (the files above).
const double kLinearBox = 33554432;  // 2^25
#define LINEAR_ROW(name, i)                                                                                  \
    {                                                                                                        \
        name, kKindIntPair, kKindIntPair, {-kLinearBox, kLinearBox, -kLinearBox, kLinearBox}, RunLinearStep, \
            ExactLinearSums<i>, &kLinearKernels, &kLinear[i]                                                 \
    }
#define DATUM_ROW(name, Family, i)                                                                                \
    {                                                                                                             \
        name, kKindRealPair, kKindRealPair, {-80 * kDegree, 80 * kDegree, -3.141592653589793, 3.141592653589793}, \
            Run##Family##Step, nullptr, &k##Family##Kernels, &k##Family[i]                                        \
    }

// The name and the index are tied together only here. Reordering kHelmert, kLinear or kDelta
// without changing these rows would still compile and would report results under the wrong names.
const SweepKernel kRows[] = {
    LINEAR_ROW("Linear_Turned", 0),
    LINEAR_ROW("Linear_Feet", 1),
    LINEAR_ROW("Linear_ThirdsTurned", 2),
    DATUM_ROW("Helmert_SJTSK_WGS84", Helmert, 0),
    DATUM_ROW("Helmert_WGS84_SJTSK", Helmert, 1),
    DATUM_ROW("Helmert_SK_SJTSK_WGS84", Helmert, 2),
    DATUM_ROW("Helmert_SK_WGS84_SJTSK", Helmert, 3),
    DATUM_ROW("Helmert_WGS84_OSGB36", Helmert, 4),
    DATUM_ROW("Helmert_OSGB36_WGS84", Helmert, 5),
    DATUM_ROW("Delta_Intl1924_WGS84", Delta, 0),
    DATUM_ROW("Delta_Bessel_WGS84", Delta, 1),
};

}  // namespace

TEST(FastpathEquivalenceSteps, Datum)
{
    for (const SweepKernel& k : kRows) RunSweep(k, SweepPoints(1000000));
}

// What the sweeps do not reach: inputs that are not numbers, models the
// kernels do not serve, rounding boundaries and the seam of the longitude.
TEST(FastpathKernelDeclines, Linear)
{
    WorkRegisters reg{};
    reg.intX = 1000;
    reg.intY = -3;
    EXPECT_TRUE(kLinearKernels.fast(&kLinear[0], reg));
    // Halves: the sum lies on a whole number.
    const LinearModel half = MakeModelRecord<LinearModel>(SetUpLinearModel, {0.5, 0, 0, 1, 0, 0});
    reg = WorkRegisters{};
    reg.intX = -3;
    EXPECT_FALSE(kLinearKernels.fast(&half, reg));
    EXPECT_EQ(reg.intX, -3);
    // Terms beyond 2^26, and coefficients that are not numbers.
    const LinearModel large = MakeModelRecord<LinearModel>(SetUpLinearModel, {4, 0, 0, 1, 0.25, 0.25});
    reg.intX = 20000000;
    EXPECT_FALSE(kLinearKernels.fast(&large, reg));
    const LinearModel nan = MakeModelRecord<LinearModel>(SetUpLinearModel, {NAN, 0, 0, 1, 0.25, 0.25});
    reg.intX = 1;
    EXPECT_FALSE(kLinearKernels.fast(&nan, reg));
}

TEST(FastpathKernelDeclines, Datum)
{
    const double inputs[][2] = {{NAN, 0.3}, {0.8, NAN}, {INFINITY, 0.3}, {0.8, -INFINITY}, {81 * kDegree, 0.3}};
    for (const auto& in : inputs) {
        WorkRegisters reg{};
        reg.realX = in[0];
        reg.realY = in[1];
        EXPECT_FALSE(kHelmertKernels.fast(&kHelmert[0], reg)) << in[0] << " " << in[1];
        EXPECT_FALSE(kDeltaKernels.fast(&kDelta[0], reg)) << in[0] << " " << in[1];
        EXPECT_TRUE(reg.realX == in[0] || (isnan(reg.realX) && isnan(in[0])));
    }
    // A shift of 100 km, and a target ellipsoid without a minor axis.
    const DeltaModel far = MakeModelRecord<DeltaModel>(SetUpDeltaModel,
                                                       {6378137, 6356752.314245, 6378137, 6356752.314245, 0, 1e5, 0});
    const DeltaModel flat = MakeModelRecord<DeltaModel>(SetUpDeltaModel,
                                                        {6378137, 6356752.314245, 6378137, 0, 0, 0, 0});
    WorkRegisters reg{};
    reg.realX = 70 * kDegree;
    reg.realY = 0.3;
    EXPECT_FALSE(kDeltaKernels.fast(&far, reg));
    EXPECT_FALSE(kDeltaKernels.fast(&flat, reg));
    // On the seam the step's longitude may be either +pi or -pi; past it the
    // kernel's is the step's.
    const DeltaModel none = MakeModelRecord<DeltaModel>(SetUpDeltaModel,
                                                        {6378137, 6356752.314245, 6378137, 6356752.314245, 0, 0, 0});
    reg.realY = 3.141592653589793;
    EXPECT_FALSE(kDeltaKernels.fast(&none, reg));
    const DeltaModel across = MakeModelRecord<DeltaModel>(SetUpDeltaModel, {6378137, 6356752.314245, 6378137,
                                                                            6356752.314245, 0, -100, 0});
    reg.realY = 3.14159;
    WorkRegisters exact = reg;
    ASSERT_TRUE(kDeltaKernels.fast(&across, reg));
    RunDeltaStep(&across, exact);
    EXPECT_NEAR(reg.realY, exact.realY, kFastRealTolerance);
    EXPECT_LT(reg.realY, 0);
}

namespace {

// Runs every group of four inputs through a lane kernel, in SSE2 and (where
// the processor has it) AVX2, and through the fast kernel lane by lane:
// the lanes must decide what the kernel decides, with its outputs bit for
// bit. Lane i of a group starts undecided when bit i of `clear` is set.
template <class Fast, class Lanes>
void ExpectLanesAsKernel(const std::vector<WorkRegisters>& inputs, Fast fast, Lanes lanes, bool real, uint32_t clear)
{
    // Only full groups are run; inputs left over at the end are not tested, so a list should hold
    // a multiple of kFastLanes.
    for (size_t at = 0; at + kFastLanes <= inputs.size(); at += kFastLanes) {
        WorkRegisters out[kFastLanes];
        bool decided[kFastLanes];
        for (int j = 0; j < kFastLanes; ++j) {
            out[j] = inputs[at + j];
            // For a lane cleared on entry the kernel is not called at all, and the lane is
            // expected to end undecided.
            decided[j] = (clear >> j & 1) == 0 && fast(out[j]);
        }
        // Set 0 is SSE2 and set 1 is AVX2, which must not run on a processor without it.
        for (int set = 0; set < (FastCpuHasAvx2() ? 2 : 1); ++set) {
            // Filled afresh for each set and from inputs, not from out, which the one-point kernel
            // has already overwritten.
            LaneRegisters l{};
            for (int j = 0; j < kFastLanes; ++j) {
                l.realX[j] = inputs[at + j].realX;
                l.realY[j] = inputs[at + j].realY;
                l.intX[j] = inputs[at + j].intX;
                l.intY[j] = inputs[at + j].intY;
            }
            // With four lanes the full mask is 15; a clear of 5 leaves 10, so lanes 1 and 3 start
            // decided and lanes 0 and 2 do not.
            l.decided = ((1u << kFastLanes) - 1) & ~clear;
            l.laneSet = set == 0 ? kFastLaneSetSse2 : kFastLaneSetAvx2;
            lanes(l);
            for (int j = 0; j < kFastLanes; ++j) {
                const bool laneDecided = (l.decided >> j & 1) != 0;
                // Catches both directions: a lane decided where the kernel declines, and one given
                // up where the kernel decides. A lane kernel that set a bit cleared on entry would
                // fail here too.
                EXPECT_EQ(laneDecided, decided[j]) << "group " << at << " lane " << j << " set " << set;
                // An undecided lane has no outputs to compare, and a disagreement has just been
                // reported.
                if (!laneDecided || !decided[j]) continue;
                if (real) {
                    // Compares bytes, because == would take -0.0 and 0.0 for equal and would
                    // reject two identical NaNs.
                    EXPECT_EQ(memcmp(&l.realX[j], &out[j].realX, sizeof(double)), 0) << at << " " << j;
                    EXPECT_EQ(memcmp(&l.realY[j], &out[j].realY, sizeof(double)), 0) << at << " " << j;
                } else {
                    EXPECT_EQ(l.intX[j], out[j].intX) << at << " " << j;
                    EXPECT_EQ(l.intY[j], out[j].intY) << at << " " << j;
                }
            }
        }
    }
}

WorkRegisters RealInput(double phi, double lambda)
{
    WorkRegisters reg{};
    reg.realX = phi;
    reg.realY = lambda;
    return reg;
}

WorkRegisters IntInput(int32_t x, int32_t y)
{
    WorkRegisters reg{};
    reg.intX = x;
    reg.intY = y;
    return reg;
}

}  // namespace

// The lanes on what the sweeps seldom or never reach: numbers that are not
// finite, the edges of the box, the seam of the longitude and the wrap
// across it, and lanes that are undecided on entry.
TEST(FastpathLanes, DatumEdges)
{
    const double pi = 3.141592653589793, lat = 80 * kDegree;
    const double values[] = {0.0,
                             -0.0,
                             NAN,
                             INFINITY,
                             -INFINITY,
                             1e300,
                             -1e300,
                             lat,
                             -lat,
                             nextafter(lat, 2.0),
                             pi,
                             -pi,
                             nextafter(pi, 4.0),
                             nextafter(-pi, -4.0),
                             pi - 1e-12,
                             pi - 2e-12,
                             3.14159,
                             -3.14159,
                             pi - 1e-5,
                             -pi + 1e-5,
                             0.7853981633974483,
                             2.356194490192345,
                             nextafter(0.7853981633974483, 1.0),
                             nextafter(2.356194490192345, 3.0),
                             1e-300,
                             0.3};
    std::vector<WorkRegisters> inputs;
    for (double phi : values)
        for (double lambda : values) inputs.push_back(RealInput(phi, lambda));
    const DeltaModel across = MakeModelRecord<DeltaModel>(SetUpDeltaModel, {6378137, 6356752.314245, 6378137,
                                                                            6356752.314245, 0, -100, 0});
    const DeltaModel back = MakeModelRecord<DeltaModel>(SetUpDeltaModel,
                                                        {6378137, 6356752.314245, 6378137, 6356752.314245, 0, 100, 0});
    const DeltaModel far = MakeModelRecord<DeltaModel>(SetUpDeltaModel,
                                                       {6378137, 6356752.314245, 6378137, 6356752.314245, 0, 1e5, 0});
    const DeltaModel flat = MakeModelRecord<DeltaModel>(SetUpDeltaModel,
                                                        {6378137, 6356752.314245, 6378137, 0, 0, 0, 0});
    for (uint32_t clear : {0u, 5u}) {
        for (const HelmertModel& m : kHelmert)
            ExpectLanesAsKernel(
                inputs, [&](WorkRegisters& r) { return kHelmertKernels.fast(&m, r); },
                [&](LaneRegisters& l) { kHelmertKernels.lanes(&m, l); }, true, clear);
        for (const DeltaModel* m : {&kDelta[0], &kDelta[1], &across, &back, &far, &flat})
            ExpectLanesAsKernel(
                inputs, [&](WorkRegisters& r) { return kDeltaKernels.fast(m, r); },
                [&](LaneRegisters& l) { kDeltaKernels.lanes(m, l); }, true, clear);
    }
}

TEST(FastpathLanes, LinearEdges)
{
    const int32_t values[] = {0,         1,         -1,       3,         -3,        1000,      33554432,      -33554432,
                              33554433,  -33554433, 20000000, -20000000, INT32_MAX, INT32_MIN, INT32_MAX - 1, 67108863,
                              -67108863, 12345678,  -7654321};
    std::vector<WorkRegisters> inputs;
    for (int32_t x : values)
        for (int32_t y : values) inputs.push_back(IntInput(x, y));
    const LinearModel half = MakeModelRecord<LinearModel>(SetUpLinearModel, {0.5, 0, 0, 1, 0, 0});
    const LinearModel large = MakeModelRecord<LinearModel>(SetUpLinearModel, {4, 0, 0, 1, 0.25, 0.25});
    const LinearModel nan = MakeModelRecord<LinearModel>(SetUpLinearModel, {NAN, 0, 0, 1, 0.25, 0.25});
    const LinearModel shifted = MakeModelRecord<LinearModel>(SetUpLinearModel,
                                                             {1, 0, 0, 1, 2147483000.25, -2147483000.25});
    for (uint32_t clear : {0u, 10u})
        for (const LinearModel* m : {&kLinear[0], &kLinear[1], &kLinear[2], &half, &large, &nan, &shifted})
            ExpectLanesAsKernel(
                inputs, [&](WorkRegisters& r) { return kLinearKernels.fast(m, r); },
                [&](LaneRegisters& l) { kLinearKernels.lanes(m, l); }, false, clear);
}
