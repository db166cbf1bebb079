// The Grid family against PROJ's hgridshift in the same run, over 1024
// points of Germany inside proj-data's BETA2007.gsb (the fixture's GRIDF and
// GRIDI contexts: one Grid step forward and inverse): RecountCoord per point
// and RecountCoordArray and RecountCoordArrayReal over the 1024 points,
// beside proj_trans per point and proj_trans_generic over the same points.
// The label of each library benchmark gives the largest difference from
// PROJ's results in radians, as a check that both do the same job.
#include <benchmark/benchmark.h>

#include "bench_register.h"
#include "bench_support.h"

#if VOSTREL_BENCH_PROJ

#include <math.h>
#include <proj.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "vostrel.h"

namespace {

const uint32_t kGridCode = 2u << 22 | 2u;  // FiLambda_FiLambda

struct GridSetup {
    PJ_CONTEXT* context = nullptr;
    PJ* operation = nullptr;
    std::vector<double> lat, lon;  // radians, inside the grid
    ~GridSetup()
    {
        if (operation != nullptr) proj_destroy(operation);
        if (context != nullptr) proj_context_destroy(context);
    }
};

std::shared_ptr<GridSetup> MakeSetup()
{
    auto setup = std::make_shared<GridSetup>();
    setup->context = proj_context_create();
    setup->operation = proj_create(setup->context, "+proj=hgridshift +grids=/usr/share/proj/BETA2007.gsb");
    // Points of Germany well inside the grid (47.1 to 55.2 N, 5.6 to 15.5 E).
    uint64_t state = 0x9e3779b97f4a7c15ull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (double)(state >> 11) / 9007199254740992.0;
    };
    for (size_t i = 0; i < kPointCount; ++i) {
        setup->lat.push_back((47.1 + 8.1 * next()) * kBenchDegree);
        setup->lon.push_back((5.6 + 9.9 * next()) * kBenchDegree);
    }
    return setup;
}

// The largest difference in radians between the library's conversions in a
// context and PROJ's in a direction, or a negative value when either fails.
double LargestDifference(const GridSetup& setup, const char* context, PJ_DIRECTION direction)
{
    double largest = 0;
    for (size_t i = 0; i < kPointCount; ++i) {
        double in[2] = {setup.lat[i], setup.lon[i]}, out[2];
        RecountRequest request;
        if (!BuildRecountRequest(&request, context, kGridCode, kKindRealPair, nullptr, kKindRealPair, nullptr))
            return -1;
        request.inX = &in[0];
        request.inY = &in[1];
        request.outX = &out[0];
        request.outY = &out[1];
        if (RecountCoord(&request) != 1) return -1;
        PJ_COORD p = proj_trans(setup.operation, direction, proj_coord(in[1], in[0], 0, 0));
        if (!isfinite(p.lp.phi)) return -1;
        largest = fmax(largest, fmax(fabs(p.lp.phi - out[0]), fabs(p.lp.lam - out[1])));
    }
    return largest;
}

void RunOne(benchmark::State& state, std::shared_ptr<GridSetup> setup, const char* context)
{
    RecountRequest request;
    CoordValue in{}, out{};
    BuildRecountRequest(&request, context, kGridCode, kKindRealPair, &in, kKindRealPair, &out);
    size_t i = 0;
    for (auto _ : state) {
        in.reals[0] = setup->lat[i & (kPointCount - 1)];
        in.reals[1] = setup->lon[i++ & (kPointCount - 1)];
        benchmark::DoNotOptimize(RecountCoord(&request));
    }
}

void RunArray(benchmark::State& state, std::shared_ptr<GridSetup> setup, const char* context, bool real)
{
    std::vector<double> latOut(kPointCount), lonOut(kPointCount);
    std::vector<int32_t> status(kPointCount);
    for (auto _ : state) {
        const int32_t n = real ? RecountCoordArrayReal(context, kGridCode, (int32_t)kPointCount, setup->lat.data(),
                                                       setup->lon.data(), latOut.data(), lonOut.data(), status.data())
                               : RecountCoordArray(context, kGridCode, (int32_t)kPointCount, setup->lat.data(),
                                                   setup->lon.data(), latOut.data(), lonOut.data(), status.data());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kPointCount);
}

void RunProjOne(benchmark::State& state, std::shared_ptr<GridSetup> setup, PJ_DIRECTION direction)
{
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ & (kPointCount - 1);
        PJ_COORD out = proj_trans(setup->operation, direction, proj_coord(setup->lon[k], setup->lat[k], 0, 0));
        benchmark::DoNotOptimize(out);
    }
}

// proj_trans_generic converts in place: each call starts from a copy.
void RunProjArray(benchmark::State& state, std::shared_ptr<GridSetup> setup, PJ_DIRECTION direction)
{
    std::vector<double> x(kPointCount), y(kPointCount);
    for (auto _ : state) {
        memcpy(x.data(), setup->lon.data(), kPointCount * sizeof(double));
        memcpy(y.data(), setup->lat.data(), kPointCount * sizeof(double));
        size_t done = proj_trans_generic(setup->operation, direction, x.data(), sizeof(double), kPointCount, y.data(),
                                         sizeof(double), kPointCount, nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(done);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kPointCount);
}

}  // namespace

void RegisterGridBenchmarks(void)
{
    std::shared_ptr<GridSetup> setup = MakeSetup();
    if (setup->operation == nullptr || g_module.models[7].count == 0) {
        fprintf(stderr, "note: BETA2007.gsb not loaded (proj-data); the grid benchmarks are not run\n");
        return;
    }
    for (int inverse = 0; inverse < 2; ++inverse) {
        const char* context = inverse ? "GRIDI" : "GRIDF";
        const PJ_DIRECTION direction = inverse ? PJ_INV : PJ_FWD;
        const std::string suffix = inverse ? "_inverse" : "";
        char label[64];
        snprintf(label, sizeof label, "largest difference from PROJ %.2g rad",
                 LargestDifference(*setup, context, direction));
        const std::string labelText = label;
        RegisterBench(("Grid/beta2007" + suffix).c_str(), [setup, context, labelText](benchmark::State& state) {
            RunOne(state, setup, context);
            state.SetLabel(labelText);
        });
        RegisterBench(("GridArray/beta2007" + suffix).c_str(), RunArray, setup, context, false);
        RegisterBench(("GridArrayReal/beta2007" + suffix).c_str(), RunArray, setup, context, true);
        RegisterBench(("ProjGrid/beta2007" + suffix).c_str(), RunProjOne, setup, direction);
        RegisterBench(("ProjGridArray/beta2007" + suffix).c_str(), RunProjArray, setup, direction);
    }
}

#else

void RegisterGridBenchmarks(void) {}

#endif
