// The datum and linear fast kernels over 1024 points, one point at a time
// and through their lane kernels (models/datum_fast.cpp,
// models/linear_fast.cpp):
//
//   Lanes/<family>/Scalar   the fast kernel, point after point
//   Lanes/<family>/Sse2     the lane kernel, four points a call, SSE2
//   Lanes/<family>/Avx2     the same in AVX2 (where the processor has it)
//
// with <family> Helmert (the Czech WGS84 to S-JTSK model), Delta (Bessel
// to WGS84) and Linear (a local grid turned onto a national one), over
// points of Czechia. Nothing around the kernels: no engine, no guard.
// Registered at start-up, independent of the attached configuration.
#include <benchmark/benchmark.h>
#include <stdint.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "bench_register.h"
#include "core/fastpath.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/krovak.h"
#include "models/linear.h"

namespace {

const size_t kPoints = 1024;

struct Points {
    std::vector<double> lat, lon;
    std::vector<int32_t> x, y;
};

// Latitudes 48.5 to 51 degrees, longitudes 12 to 19; the grid pairs over
// the same square kilometres of a local grid.
const Points& CzechPoints()
{
    static const Points points = [] {
        Points p;
        uint64_t state = 2718281828;
        auto next = [&state] {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return (double)(state >> 11) * 0x1p-53;
        };
        const double degree = 0.017453292519943295;
        for (size_t i = 0; i < kPoints; ++i) {
            p.lat.push_back((48.5 + 2.5 * next()) * degree);
            p.lon.push_back((12 + 7 * next()) * degree);
            p.x.push_back((int32_t)(-250000 + 500000 * next()));
            p.y.push_back((int32_t)(-150000 + 300000 * next()));
        }
        return p;
    }();
    return points;
}

enum Form { kScalar, kSse2, kAvx2 };

void RunKernel(benchmark::State& state, bool (*fast)(const void*, WorkRegisters&),
               void (*lanesKernel)(const void*, LaneRegisters&), const void* record, Form form)
{
    if (form == kAvx2 && !FastCpuHasAvx2()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const Points& p = CzechPoints();
    std::vector<double> outX(kPoints), outY(kPoints);
    std::vector<int32_t> outIntX(kPoints), outIntY(kPoints);
    size_t decided = 0;
    for (auto _ : state) {
        decided = 0;
        if (form == kScalar) {
            WorkRegisters reg{};
            for (size_t i = 0; i < kPoints; ++i) {
                reg.realX = p.lat[i];
                reg.realY = p.lon[i];
                reg.intX = p.x[i];
                reg.intY = p.y[i];
                if (fast(record, reg)) ++decided;
                outX[i] = reg.realX;
                outY[i] = reg.realY;
                outIntX[i] = reg.intX;
                outIntY[i] = reg.intY;
            }
        } else {
            LaneRegisters lanes{};
            for (size_t i = 0; i < kPoints; i += kFastLanes) {
                for (int j = 0; j < kFastLanes; ++j) {
                    lanes.realX[j] = p.lat[i + j];
                    lanes.realY[j] = p.lon[i + j];
                    lanes.intX[j] = p.x[i + j];
                    lanes.intY[j] = p.y[i + j];
                }
                lanes.decided = (1u << kFastLanes) - 1;
                lanes.laneSet = form == kAvx2 ? kFastLaneSetAvx2 : kFastLaneSetSse2;
                lanesKernel(record, lanes);
                for (int j = 0; j < kFastLanes; ++j) {
                    decided += lanes.decided >> j & 1;
                    outX[i + j] = lanes.realX[j];
                    outY[i + j] = lanes.realY[j];
                    outIntX[i + j] = lanes.intX[j];
                    outIntY[i + j] = lanes.intY[j];
                }
            }
        }
        benchmark::DoNotOptimize(outX.data());
        benchmark::DoNotOptimize(outY.data());
        benchmark::DoNotOptimize(outIntX.data());
        benchmark::DoNotOptimize(outIntY.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_point"] = benchmark::Counter((double)kPoints, benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
    if (decided != kPoints) state.SetLabel(std::to_string(kPoints - decided) + " declined");
}

const HelmertModel kHelmert = MakeModelRecord<HelmertModel>(SetUpHelmertModel,
                                                            {6378137, 6356752.314245, 6377397.155, 6356078.962818,
                                                             -570.8, -85.7, -462.8, -3.56, -4.998, -1.587, -5.261});
const DeltaModel kDelta = MakeModelRecord<DeltaModel>(SetUpDeltaModel, {6377397.155, 6356078.962818, 6378137,
                                                                        6356752.314245, -146.414, 507.337, 680.507});
const LinearModel kLinear = MakeModelRecord<LinearModel>(SetUpLinearModel,
                                                         {0.99996, 0.0123, -0.0123, 0.99996, 1100000.25, -600000});

void RegisterFamily(const char* family, bool (*fast)(const void*, WorkRegisters&),
                    void (*lanesKernel)(const void*, LaneRegisters&), const void* record)
{
    const char* forms[] = {"Scalar", "Sse2", "Avx2"};
    for (int f = 0; f < 3; ++f)
        RegisterBench((std::string("Lanes/") + family + "/" + forms[f]).c_str(), RunKernel, fast, lanesKernel, record,
                      (Form)f);
}

const int kRegistered = [] {
    RegisterFamily("Helmert", kHelmertKernels.fast, kHelmertKernels.lanes, &kHelmert);
    RegisterFamily("Delta", kDeltaKernels.fast, kDeltaKernels.lanes, &kDelta);
    RegisterFamily("Linear", kLinearKernels.fast, kLinearKernels.lanes, &kLinear);
    return 0;
}();

}  // namespace
