// The same work through PROJ, per point (proj_trans) and over the 1024 points
// in one call (proj_trans_generic, ProjArray/...), in the same run: explicit
// pipelines for Krovak on Bessel 1841, the Czech seven-parameter Helmert
// (cart, helmert, cart inverse) followed by Krovak, tmerc on Airy 1830 with
// the National Grid's parameters (alone and after the British Helmert), UTM
// zone 33 on WGS84, a Lambert conformal conic and an Albers equal-area conic
// with the parameters of the benchmark's Cone and ConeAlb models.
//
// PROJ is a dependency of this benchmark alone. Its Krovak is the closed
// form and its conics are not the library's (the Cone model takes its cone
// from the Gauss sphere), so positions differ by metres; the label of each
// forward benchmark gives the largest difference from the library's result
// over the benchmark's points, as a check that the pipeline does the same
// job.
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

#include "vostrel.h"

namespace {

struct ProjCase {
    const char* name;
    const char* definition;
    Region region;
    // The library's relation doing the same job, and how PROJ's axes map to
    // its integer pair (Krovak: PROJ gives -Y, -X; the WGS84 grid stores the
    // northing negated).
    const char* context;
    uint32_t code;
    int axes;  // 0: x, y; 1: -y, -x (Krovak); 2: x, -y (WGS84 grid)
};

const char kCzechHelmert[] =
    "+step +proj=cart +ellps=WGS84 +step +proj=helmert +x=-570.8 +y=-85.7 +z=-462.8 +rx=-4.998 +ry=-1.587 "
    "+rz=-5.261 +s=-3.56 +convention=position_vector +step +inv +proj=cart +ellps=bessel ";
const char kBritishHelmert[] =
    "+step +proj=cart +ellps=WGS84 +step +proj=helmert +x=-446.448 +y=125.157 +z=-542.060 +rx=-0.1502 "
    "+ry=-0.2470 +rz=-0.8421 +s=20.4894 +convention=position_vector +step +inv +proj=cart +a=6377563.396 "
    "+b=6356256.909 ";
const char kNatGrid[] = "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 "
                        "+a=6377563.396 +b=6356256.909";

#define RT VOSTREL_RECOUNT_TYP
const ProjCase kProjCases[] = {
    {"krovak", "+proj=krovak +ellps=bessel", kRegionCzechia, "BENCH", RT(2, 3), 1},
    {"helmert_krovak", nullptr, kRegionCzechia, "CZ", RT(2, 3), 1},
    {"tmerc_natgrid", kNatGrid, kRegionBritain, "BENCH", RT(2, 4), 0},
    {"helmert_tmerc_natgrid", nullptr, kRegionBritain, "GB", RT(2, 4), 0},
    {"utm33", "+proj=utm +zone=33 +ellps=WGS84", kRegionCentralEurope, "BENCH", RT(2, 7), 2},
    {"lcc", "+proj=lcc +lat_1=49.5 +lat_0=49.5 +lon_0=15 +k_0=1 +ellps=bessel", kRegionCentralEurope, "CONE", RT(2, 4),
     0},
    {"aea", "+proj=aea +lat_1=49 +lat_2=51 +lat_0=50 +lon_0=15 +R=6380000", kRegionCentralEurope, "ALBERS", RT(2, 4),
     0},
};
#undef RT

struct ProjSetup {
    PJ_CONTEXT* context = nullptr;
    PJ* operation = nullptr;
    std::vector<PJ_COORD> forwardIn, inverseIn;
    ~ProjSetup()
    {
        if (operation != nullptr) proj_destroy(operation);
        if (context != nullptr) proj_context_destroy(context);
    }
};

void RunProj(benchmark::State& state, std::shared_ptr<ProjSetup> setup, PJ_DIRECTION direction)
{
    const std::vector<PJ_COORD>& in = direction == PJ_FWD ? setup->forwardIn : setup->inverseIn;
    size_t i = 0;
    for (auto _ : state) {
        PJ_COORD out = proj_trans(setup->operation, direction, in[i++ & (kPointCount - 1)]);
        benchmark::DoNotOptimize(out);
    }
}

// proj_trans_generic over all the points in one call. It converts in place:
// each call starts from a copy of the inputs (about 1 ns per point here).
void RunProjArray(benchmark::State& state, std::shared_ptr<ProjSetup> setup, PJ_DIRECTION direction)
{
    const std::vector<PJ_COORD>& in = direction == PJ_FWD ? setup->forwardIn : setup->inverseIn;
    const size_t n = in.size();
    std::vector<double> x0(n), y0(n), x(n), y(n);
    for (size_t i = 0; i < n; ++i) {
        x0[i] = in[i].xy.x;
        y0[i] = in[i].xy.y;
    }
    for (auto _ : state) {
        memcpy(x.data(), x0.data(), n * sizeof(double));
        memcpy(y.data(), y0.data(), n * sizeof(double));
        size_t done = proj_trans_generic(setup->operation, direction, x.data(), sizeof(double), n, y.data(),
                                         sizeof(double), n, nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(done);
        benchmark::ClobberMemory();
    }
}

std::string Definition(const ProjCase& c)
{
    if (c.definition != nullptr) return c.definition;
    if (strcmp(c.name, "helmert_krovak") == 0)
        return std::string("+proj=pipeline ") + kCzechHelmert + "+step +proj=krovak +ellps=bessel";
    return std::string("+proj=pipeline ") + kBritishHelmert + "+step " + kNatGrid;
}

// The largest distance in metres between PROJ's forward results and the
// library's, or a negative value when the library has no such relation.
double LargestDifference(const ProjCase& c, const ProjSetup& setup)
{
    std::vector<GridPoint> ours = ConvertedPoints(c.context, c.code, c.region);
    if (ours.size() != setup.forwardIn.size()) return -1;
    double largest = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        PJ_COORD p = proj_trans(setup.operation, PJ_FWD, setup.forwardIn[i]);
        double x = p.xy.x, y = p.xy.y;
        if (c.axes == 1) {
            double t = -x;
            x = -y;
            y = t;
        } else if (c.axes == 2) {
            y = -y;
        }
        largest = fmax(largest, hypot(x - ours[i].x, y - ours[i].y));
    }
    return largest;
}

}  // namespace

void RegisterProjBenchmarks(void)
{
    for (const ProjCase& c : kProjCases) {
        auto setup = std::make_shared<ProjSetup>();
        setup->context = proj_context_create();
        setup->operation = proj_create(setup->context, Definition(c).c_str());
        if (setup->operation == nullptr) {
            fprintf(stderr, "PROJ refused the pipeline %s\n", c.name);
            continue;
        }
        for (const GeoPoint& p : RegionPoints(c.region)) {
            PJ_COORD in = proj_coord(p.lon, p.lat, 0, 0);  // radians, longitude first
            setup->forwardIn.push_back(in);
            setup->inverseIn.push_back(proj_trans(setup->operation, PJ_FWD, in));
        }
        double difference = LargestDifference(c, *setup);
        char label[64] = "";
        if (difference >= 0) snprintf(label, sizeof label, "largest difference %.1f m", difference);
        std::string labelText = label;
        RegisterBench((std::string("Proj/") + c.name).c_str(), [setup, labelText](benchmark::State& state) {
            RunProj(state, setup, PJ_FWD);
            state.SetLabel(labelText);
        });
        RegisterBench((std::string("Proj/") + c.name + "_inverse").c_str(), RunProj, setup, PJ_INV);
        RegisterBench((std::string("ProjArray/") + c.name).c_str(), RunProjArray, setup, PJ_FWD);
        RegisterBench((std::string("ProjArray/") + c.name + "_inverse").c_str(), RunProjArray, setup, PJ_INV);
    }
}

#else

void RegisterProjBenchmarks(void) {}

#endif
