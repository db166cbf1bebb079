// One step on its registers, per point: the ten built-in steps and each
// model family (both directions of the conic ones), and the bare step
// sequences of the configured chains (Floor/...), the engine's floor.
//
// The inputs cycle through 1024 points of the step's region, set into the
// working registers before each call, as the engine sets them.
#include <benchmark/benchmark.h>

#include <string.h>

#include <memory>
#include <string>

#include "bench_register.h"
#include "bench_support.h"
#include "builtin/builtin.h"
#include "core/engine.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/types.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/krovak.h"
#include "models/linear.h"
#include "vostrel.h"

namespace {

// What a step reads: a geographic pair, an integer pair or a text.
struct StepInputs {
    std::vector<GeoPoint> geo;
    std::vector<GridPoint> grid;
    std::vector<std::string> texts;
};

void LoadInputs(const StepInputs& in, size_t i, WorkRegisters& reg)
{
    size_t k = i & (kPointCount - 1);
    if (!in.geo.empty()) {
        reg.realX = in.geo[k].lat;
        reg.realY = in.geo[k].lon;
    } else if (!in.grid.empty()) {
        reg.intX = in.grid[k].x;
        reg.intY = in.grid[k].y;
    } else {
        const std::string& t = in.texts[k];
        memcpy(reg.text, t.c_str(), t.size() + 1);
    }
}

template <int (*Run)(const BareStep*, size_t, WorkRegisters&)>
void RunSteps(benchmark::State& state, std::shared_ptr<StepInputs> in, std::vector<BareStep> steps)
{
    size_t i = 0, failed = 0;
    WorkRegisters& reg = ThreadRegisters();
    for (auto _ : state) {
        LoadInputs(*in, i++, reg);
        if (Run(steps.data(), steps.size(), reg) == 0) ++failed;
        benchmark::DoNotOptimize(reg);
    }
    if (failed != 0) state.SetLabel(std::to_string(failed) + " failed");
}

std::shared_ptr<StepInputs> GeoInputs(Region region)
{
    auto in = std::make_shared<StepInputs>();
    in->geo = RegionPoints(region);
    return in;
}

std::shared_ptr<StepInputs> GridInputs(const char* context, uint32_t code, Region region)
{
    auto in = std::make_shared<StepInputs>();
    in->grid = ConvertedPoints(context, code, region);
    return in;
}

// The grid references of the British points, as "NatGrid_OrdSurv" writes them.
std::shared_ptr<StepInputs> GridReferenceInputs(void)
{
    auto in = std::make_shared<StepInputs>();
    for (const GridPoint& p : ConvertedPoints("BENCH", VOSTREL_RECOUNT_TYP(2, 4), kRegionBritain)) {
        ThreadRegisters().intX = p.x;
        ThreadRegisters().intY = p.y;
        if (RunNatGridOrdSurv(ThreadRegisters())) in->texts.push_back(ThreadRegisters().text);
    }
    for (size_t i = 0; !in->texts.empty() && in->texts.size() < kPointCount; ++i) in->texts.push_back(in->texts[i]);
    return in;
}

// The National Grid pairs of the British points that lie on a lettered
// square (the others make "NatGrid_OrdSurv" fail early).
std::shared_ptr<StepInputs> LetteredSquareInputs(const StepInputs& natGrid)
{
    auto in = std::make_shared<StepInputs>();
    for (const GridPoint& p : natGrid.grid) {
        ThreadRegisters().intX = p.x;
        ThreadRegisters().intY = p.y;
        if (RunNatGridOrdSurv(ThreadRegisters())) in->grid.push_back(p);
    }
    for (size_t i = 0; !in->grid.empty() && in->grid.size() < kPointCount; ++i) in->grid.push_back(in->grid[i]);
    return in;
}

void RegisterSteps(const std::string& name, std::shared_ptr<StepInputs> in, std::vector<BareStep> steps)
{
    if (in->geo.empty() && in->grid.empty() && in->texts.empty()) return;  // no points: not configured
    if (steps.empty()) return;
    RegisterBench(name.c_str(), RunSteps<RunBareChain>, in, steps);
    // The same through the fast kernels, where any step has one:
    // Step/... as Kernel/..., Model/... as ModelKernel/..., Floor/... as FastFloor/...
    bool kernels = false;
    for (const BareStep& s : steps) kernels = kernels || s.fast != nullptr;
    if (!kernels) return;
    const size_t slash = name.find('/');
    const std::string kind = name.substr(0, slash);
    const std::string fastKind = kind == "Step" ? "Kernel" : kind == "Model" ? "ModelKernel" : "Fast" + kind;
    RegisterBench((fastKind + name.substr(slash)).c_str(), RunSteps<RunBareKernels>, in, steps);
}

BareStep Special(int index)
{
    BareStep step;
    ResolveStep(MakeStepCode(kFamilySpecial, index), &step);
    return step;
}

void RegisterModel(const std::string& name, uint32_t family, const char* model, std::shared_ptr<StepInputs> in)
{
    uint32_t index = BenchModelIndex(family, model);
    if (index == kNoCode) return;
    BareStep step;
    ResolveStep(MakeStepCode(family, index), &step);
    RegisterSteps(name, in, {step});
}

}  // namespace

void RegisterStepBenchmarks(void)
{
    auto cz = GeoInputs(kRegionCzechia), gb = GeoInputs(kRegionBritain), ce = GeoInputs(kRegionCentralEurope);
    auto krovak = GridInputs("BENCH", VOSTREL_RECOUNT_TYP(2, 3), kRegionCzechia);
    auto host = GridInputs("CZ", VOSTREL_RECOUNT_TYP(2, 1), kRegionCzechia);
    auto natGrid = GridInputs("BENCH", VOSTREL_RECOUNT_TYP(2, 4), kRegionBritain);
    auto utm = GridInputs("BENCH", VOSTREL_RECOUNT_TYP(2, 7), kRegionCentralEurope);
    auto cone = GridInputs("CONE", VOSTREL_RECOUNT_TYP(2, 4), kRegionCentralEurope);
    auto albers = GridInputs("ALBERS", VOSTREL_RECOUNT_TYP(2, 4), kRegionCentralEurope);

    RegisterSteps("Step/Krovak_FiLambda", krovak, {Special(1)});
    RegisterSteps("Step/FiLambda_Krovak", cz, {Special(2)});
    RegisterSteps("Step/Cr_Sevrinka_FiLambda", host, {Special(3)});
    RegisterSteps("Step/Cr_FiLambda_Sevrinka", cz, {Special(4)});
    RegisterSteps("Step/NatGrid_FiLambda", natGrid, {Special(5)});
    RegisterSteps("Step/FiLambda_NatGrid", gb, {Special(6)});
    RegisterSteps("Step/NatGrid_OrdSurv", LetteredSquareInputs(*natGrid), {Special(7)});
    RegisterSteps("Step/OrdSurv_NatGrid", GridReferenceInputs(), {Special(8)});
    RegisterSteps("Step/FiLambda_WGS84", ce, {Special(9)});
    RegisterSteps("Step/WGS84_FiLambda", utm, {Special(10)});

    RegisterModel("Model/Linear", kFamilyLinear, "BenchLinear", host);
    RegisterModel("Model/Helmert", kFamilyHelmert, "WGS84_SJTSK", cz);
    RegisterModel("Model/Delta", kFamilyDelta, "BenchDelta", cz);
    RegisterModel("Model/ConeForward", kFamilyCone, "BenchConeForward", ce);
    RegisterModel("Model/ConeInverse", kFamilyCone, "BenchConeInverse", cone);
    RegisterModel("Model/ConeAlbForward", kFamilyConeAlb, "BenchAlbersForward", ce);
    RegisterModel("Model/ConeAlbInverse", kFamilyConeAlb, "BenchAlbersInverse", albers);
    RegisterModel("Model/KrovakForward", kFamilyKrovak, "SJTSK_Forward", cz);
    RegisterModel("Model/KrovakInverse", kFamilyKrovak, "SJTSK_Inverse", krovak);

    auto references = GridReferenceInputs();
    for (size_t c = 0; c < kBenchChainCount; ++c) {
        const BenchChain& chain = kBenchChains[c];
        std::shared_ptr<StepInputs> in;
        if (chain.text)
            in = references;
        else if (chain.fromContext != nullptr)
            in = GridInputs(chain.fromContext, chain.from, chain.region);
        else
            in = GeoInputs(chain.region);
        RegisterSteps(std::string("Floor/") + chain.context + "/" + chain.relation, in,
                      BareChain(chain.context, chain.code));
    }
}
