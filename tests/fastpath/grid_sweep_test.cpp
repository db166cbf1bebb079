// The National Grid and WGS84 kernels against their steps: the equivalence
// sweeps over each kernel's box, the footpoint of every northing of the
// National Grid inverse's box, and the kernels' sine and cosine.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "builtin/builtin.h"
#include "builtin/fast.h"
#include "builtin/range_math.h"
#include "core/fastpath.h"
#include "core/fpguard.h"
#include "fastpath/sweep.h"

namespace {

const double kDegree = 0.017453292519943295;

bool NatGridExactSums(const WorkRegisters& in, long double sums[2])
{
    FiLambdaNatGridSums(in, sums);
    return true;
}

bool Wgs84ExactSums(const WorkRegisters& in, long double sums[2])
{
    double d[2];
    FiLambdaWgs84Sums(in, d);
    sums[0] = d[0];
    sums[1] = d[1];
    return true;
}

// The boxes as the kernels hold them (builtin/natgrid.h, wgs84.h).
const SweepKernel kRows[] = {
    {"FiLambda_NatGrid",
     kKindRealPair,
     kKindIntPair,
     {47.5 * kDegree, 63.0 * kDegree, -12.0 * kDegree, 6.0 * kDegree},
     RunBuiltin<RunFiLambdaNatGrid>,
     NatGridExactSums,
     &kFastFiLambdaNatGrid},
    {"NatGrid_FiLambda",
     kKindIntPair,
     kKindRealPair,
     {-350000, 950000, -250000, 1500000},
     RunBuiltin<RunNatGridFiLambda>,
     nullptr,
     &kFastNatGridFiLambda},
    {"FiLambda_WGS84",
     kKindRealPair,
     kKindIntPair,
     {36.0 * kDegree, 64.0 * kDegree, -5.0 * kDegree, 35.0 * kDegree},
     RunBuiltin<RunFiLambdaWgs84>,
     Wgs84ExactSums,
     &kFastFiLambdaWgs84},
    {"WGS84_FiLambda",
     kKindIntPair,
     kKindRealPair,
     {-600000, 1600000, -7200000, -3900000},
     RunBuiltin<RunWgs84FiLambda>,
     nullptr,
     &kFastWgs84FiLambda},
};

}  // namespace

TEST(FastpathEquivalenceSteps, Grid)
{
    for (const SweepKernel& k : kRows) RunSweep(k, SweepPoints(1000000));
}

// Every northing of the inverse box at the central meridian's easting, where
// the latitude is the footpoint itself: where the kernel decides it has made
// the step's passes (one pass more or less moves it by up to 1.6e-11 rad).
// The kernel declines only where a residual lies next to the step's limit.
// The lane kernel, over four northings at a time in each lane set, decides
// the same northings with the same outputs.
TEST(FastpathEquivalenceSteps, NatGridFootpoints)
{
    const int32_t low = -250000, high = 1500000;
    const unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    const int laneSets = FastCpuHasAvx2() ? 2 : 1;
    std::vector<uint64_t> declined(threads), mismatches(threads), laneMismatches(threads);
    std::vector<double> largest(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            FpGuard guard;
            LaneRegisters lanes{};
            WorkRegisters fastOut[kFastLanes];
            bool decidedBy[kFastLanes];
            int filled = 0;
            for (int64_t n = low + (int64_t)t; n <= high; n += threads) {
                WorkRegisters exact{}, fast{};
                exact.intX = fast.intX = 400000;
                exact.intY = fast.intY = (int32_t)n;
                RunNatGridFiLambda(exact);
                const bool decided = kFastNatGridFiLambda.fast(nullptr, fast);
                lanes.intX[filled] = fast.intX;
                lanes.intY[filled] = fast.intY;
                fastOut[filled] = fast;
                decidedBy[filled] = decided;
                if (++filled == kFastLanes) {
                    filled = 0;
                    for (int set = 0; set < laneSets; ++set) {
                        lanes.decided = (1u << kFastLanes) - 1;
                        lanes.laneSet = set == 0 ? kFastLaneSetSse2 : kFastLaneSetAvx2;
                        kFastNatGridFiLambda.lanes(nullptr, lanes);
                        for (int j = 0; j < kFastLanes; ++j) {
                            const bool laneDecided = (lanes.decided >> j & 1) != 0;
                            if (laneDecided != decidedBy[j] ||
                                (laneDecided && (memcmp(&lanes.realX[j], &fastOut[j].realX, sizeof(double)) != 0 ||
                                                 memcmp(&lanes.realY[j], &fastOut[j].realY, sizeof(double)) != 0)))
                                ++laneMismatches[t];
                        }
                    }
                }
                if (!decided) {
                    ++declined[t];
                    continue;
                }
                const double error = std::max(fabs(fast.realX - exact.realX), fabs(fast.realY - exact.realY));
                largest[t] = std::max(largest[t], error);
                if (!(error <= 1e-15)) ++mismatches[t];
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    uint64_t totalDeclined = 0, totalMismatches = 0, totalLaneMismatches = 0;
    double totalLargest = 0;
    for (unsigned t = 0; t < threads; ++t) {
        totalDeclined += declined[t];
        totalMismatches += mismatches[t];
        totalLaneMismatches += laneMismatches[t];
        totalLargest = std::max(totalLargest, largest[t]);
    }
    printf("NatGrid footpoints: %d northings, %llu declined, largest error %.3g rad, %llu lane mismatches\n",
           high - low + 1, (unsigned long long)totalDeclined, totalLargest, (unsigned long long)totalLaneMismatches);
    EXPECT_EQ(totalMismatches, 0u);
    EXPECT_EQ(totalLaneMismatches, 0u);
    EXPECT_LE(totalDeclined, 200u) << "declines beyond the residuals next to the limit";
}

// The kernels' sine and cosine over the arguments they pass, against the
// long double functions.
TEST(FastpathEquivalenceSteps, GridSineCosine)
{
    const int n = 1000000;
    double largestSin = 0, largestCos = 0;
    for (int i = 0; i <= n; ++i) {
        const double x = 0.605 + (1.145 - 0.605) * i / n;
        double s, c;
        GridSinCos(x, &s, &c);
        largestSin = std::max(largestSin, (double)fabsl(s - sinl(x)));
        largestCos = std::max(largestCos, (double)fabsl(c - cosl(x)));
    }
    printf("Grid sine and cosine: largest errors %.3g and %.3g\n", largestSin, largestCos);
    EXPECT_LE(largestSin, 1.5e-16);
    EXPECT_LE(largestCos, 1.5e-16);
}
