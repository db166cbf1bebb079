// The benchmarks' configuration, points and bare step sequences.
#include "bench_support.h"
#include "builtin/builtin.h"
#include "core/engine.h"
#include "core/lifecycle.h"
#include "core/names.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/types.h"
#include "vostrel.h"

#include <stdio.h>
#include <string.h>

#include "tests/support/files.h"

namespace {

RegStore* g_store = nullptr;

// A 64-bit linear congruential generator (Knuth's MMIX constants): the
// same points on every run and every machine.
struct PointGenerator {
    uint64_t state;
    double Next()  // in [0, 1)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (double)(state >> 11) * (1.0 / 9007199254740992.0);
    }
};

std::vector<GeoPoint> MakePoints(double latFrom, double latTo, double lonFrom, double lonTo, uint64_t seed)
{
    PointGenerator generator{seed};
    std::vector<GeoPoint> points(kPointCount);
    for (GeoPoint& p : points) {
        p.lat = (latFrom + (latTo - latFrom) * generator.Next()) * kBenchDegree;
        p.lon = (lonFrom + (lonTo - lonFrom) * generator.Next()) * kBenchDegree;
    }
    return points;
}

}  // namespace

bool AttachBenchConfiguration(void)
{
    std::string text;
    bool haveDefault = AppendWholeFile(VOSTREL_CONFIG_FILE, &text);
    // The fixture's own header line is a line the parser skips.
    text += "\n";
    AppendWholeFile(VOSTREL_BENCH_FIXTURE, &text);
    AttachBenchText(text);
    return haveDefault;
}

void AttachBenchText(const std::string& regText)
{
    DetachBenchConfiguration();
    g_store = RegStoreParse(regText.data(), regText.size());
    PlatformUseRegStore(g_store);
    LibraryEntry(nullptr, 1, nullptr);
}

void DetachBenchConfiguration(void)
{
    if (g_store == nullptr) return;
    LibraryEntry(nullptr, 0, nullptr);
    PlatformUseRegStore(nullptr);
    RegStoreFree(g_store);
    g_store = nullptr;
}

const std::vector<GeoPoint>& RegionPoints(Region region)
{
    static const std::vector<GeoPoint> czechia = MakePoints(48.6, 51.0, 12.1, 18.8, 1);
    static const std::vector<GeoPoint> britain = MakePoints(50.0, 58.5, -5.5, 1.7, 2);
    static const std::vector<GeoPoint> central = MakePoints(47.0, 53.0, 12.0, 18.0, 3);
    switch (region) {
    case kRegionCzechia: return czechia;
    case kRegionBritain: return britain;
    default: return central;
    }
}

std::vector<GridPoint> ConvertedPoints(const char* context, uint32_t code, Region region)
{
    std::vector<GridPoint> out;
    for (const GeoPoint& p : RegionPoints(region)) {
        RecountRequest request;
        memset(&request, 0, sizeof request);
        snprintf(request.contextName, sizeof request.contextName, "%s", context);
        request.recountTyp = code;
        double lat = p.lat, lon = p.lon;
        GridPoint g;
        request.inX = &lat;
        request.inY = &lon;
        request.outX = &g.x;
        request.outY = &g.y;
        if (RecountCoord(&request)) out.push_back(g);
    }
    // Keep the count a power of two for the benchmarks' masks.
    for (size_t i = 0; !out.empty() && out.size() < kPointCount; ++i) out.push_back(out[i]);
    return out;
}

std::vector<BareStep> BareChain(const char* context, uint32_t code)
{
    std::vector<BareStep> steps;
    const Relation* relation = FindRelation(context, code);
    if (relation == nullptr) return steps;
    for (uint32_t i = 0; i < relation->stepCount; ++i) steps.push_back(relation->resolved[i]);
    return steps;
}

#define RT VOSTREL_RECOUNT_TYP
const BenchChain kBenchChains[] = {
    {"CZ", "Sevrinka_Krovak", RT(1, 3), kRegionCzechia, "CZ", RT(2, 1), false},
    {"CZ", "Krovak_Sevrinka", RT(3, 1), kRegionCzechia, "CZ", RT(2, 3), false},
    {"CZ", "FiLambda_Krovak", RT(2, 3), kRegionCzechia, nullptr, 0, false},
    {"CZ", "Krovak_FiLambda", RT(3, 2), kRegionCzechia, "CZ", RT(2, 3), false},
    {"CZ", "Sevrinka_WGS84", RT(1, 7), kRegionCzechia, "CZ", RT(2, 1), false},
    {"CZ", "FiLambda_WGS84", RT(2, 7), kRegionCzechia, nullptr, 0, false},
    {"CZ", "WGS84_FiLambda", RT(7, 2), kRegionCzechia, "CZ", RT(2, 7), false},
    {"GB", "FiLambda_NatGrid", RT(2, 4), kRegionBritain, nullptr, 0, false},
    {"GB", "NatGrid_FiLambda", RT(4, 2), kRegionBritain, "GB", RT(2, 4), false},
    {"GB", "FiLambda_OrdSurv", RT(2, 5), kRegionBritain, nullptr, 0, false},
    {"GB", "OrdSurv_FiLambda", RT(5, 2), kRegionBritain, nullptr, 0, true},
    {"BENCH", "FiLambda_Krovak", RT(2, 3), kRegionCzechia, nullptr, 0, false},
    {"BENCH", "Krovak_FiLambda", RT(3, 2), kRegionCzechia, "BENCH", RT(2, 3), false},
    {"BENCH", "FiLambda_NatGrid", RT(2, 4), kRegionBritain, nullptr, 0, false},
    {"BENCH", "NatGrid_FiLambda", RT(4, 2), kRegionBritain, "BENCH", RT(2, 4), false},
    {"BENCH", "FiLambda_WGS84", RT(2, 7), kRegionCentralEurope, nullptr, 0, false},
    {"BENCH", "WGS84_FiLambda", RT(7, 2), kRegionCentralEurope, "BENCH", RT(2, 7), false},
    {"CONE", "FiLambda_NatGrid", RT(2, 4), kRegionCentralEurope, nullptr, 0, false},
    {"CONE", "NatGrid_FiLambda", RT(4, 2), kRegionCentralEurope, "CONE", RT(2, 4), false},
    {"ALBERS", "FiLambda_NatGrid", RT(2, 4), kRegionCentralEurope, nullptr, 0, false},
    {"ALBERS", "NatGrid_FiLambda", RT(4, 2), kRegionCentralEurope, "ALBERS", RT(2, 4), false},
};
const size_t kBenchChainCount = sizeof kBenchChains / sizeof kBenchChains[0];
#undef RT

uint32_t BenchModelIndex(uint32_t family, const char* name)
{
    const ModelTable& table = g_module.models[family];
    for (uint32_t i = 0; i < table.count; ++i)
        if (CompareNoCase((const char*)ModelRecord(family, i), name) == 0) return i;
    return kNoCode;
}
