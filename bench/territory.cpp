// The dense sweeps of the steps, the models and the configured chains.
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
#include "territory.h"
#include "vostrel.h"

#include <string.h>

#include <string>

namespace {

struct Box {
    double xFrom, xTo, yFrom, yTo;
};

// Latitude and longitude in degrees: the whole served territory.
const Box kGeographic = {35, 72, -10, 30};
// The grids over the areas where their systems are used (metres or host
// grid units), a little wider than the areas themselves.
const Box kKrovakGrid = {850000, 1350000, 350000, 950000};
const Box kHostGrid = {-180000, 105000, -340000, 145000};
const Box kNationalGrid = {0, 700000, 0, 1250000};
const Box kUtmGrid = {150000, 850000, -8000000, -3900000};  // easting, negated northing
const Box kConeGrid = {-1500000, 1500000, -1500000, 2500000};

void SweepGroup(SweepSink& sink, const char* name, const std::vector<BareStep>& steps, bool geographicInput,
                const Box& box, int density, uint16_t outputKind)
{
    if (steps.empty()) return;
    sink.BeginGroup(name, outputKind);
    WorkRegisters& reg = ThreadRegisters();
    for (int i = 0; i < density; ++i)
        for (int j = 0; j < density; ++j) {
            double x = box.xFrom + (box.xTo - box.xFrom) * i / (density - 1);
            double y = box.yFrom + (box.yTo - box.yFrom) * j / (density - 1);
            // Clear the outputs, so that a failed step reports the same on both sides.
            reg.intX = reg.intY = 0;
            reg.realX = reg.realY = 0;
            if (geographicInput) {
                reg.realX = x * kBenchDegree;
                reg.realY = y * kBenchDegree;
            } else {
                reg.intX = (int32_t)x;
                reg.intY = (int32_t)y;
            }
            sink.Result(RunBareChain(steps.data(), steps.size(), reg));
        }
}

// The step alone, without its kernels.
std::vector<BareStep> ExtendedStep(uint32_t code)
{
    BareStep step;
    ResolveStep(code, &step);
    step.fast = nullptr;
    step.lanes = nullptr;
    return {step};
}
std::vector<BareStep> SpecialStep(int index) { return ExtendedStep(MakeStepCode(kFamilySpecial, index)); }
std::vector<BareStep> ModelStep(uint32_t family, uint32_t index) { return ExtendedStep(MakeStepCode(family, index)); }

const Box* GridOf(uint32_t system)
{
    switch (system) {
    case VOSTREL_SEVRINKA: return &kHostGrid;
    case VOSTREL_KROVAK: return &kKrovakGrid;
    case VOSTREL_NATGRID: return &kNationalGrid;
    case VOSTREL_WGS84: return &kUtmGrid;
    default: return nullptr;
    }
}

}  // namespace

void SweepTerritory(int density, SweepSink& sink)
{
    SweepGroup(sink, "Step/FiLambda_Krovak", SpecialStep(2), true, kGeographic, density, kKindIntPair);
    SweepGroup(sink, "Step/Krovak_FiLambda", SpecialStep(1), false, kKrovakGrid, density, kKindRealPair);
    SweepGroup(sink, "Step/Cr_FiLambda_Sevrinka", SpecialStep(4), true, kGeographic, density, kKindIntPair);
    SweepGroup(sink, "Step/Cr_Sevrinka_FiLambda", SpecialStep(3), false, kHostGrid, density, kKindRealPair);
    SweepGroup(sink, "Step/FiLambda_NatGrid", SpecialStep(6), true, kGeographic, density, kKindIntPair);
    SweepGroup(sink, "Step/NatGrid_FiLambda", SpecialStep(5), false, kNationalGrid, density, kKindRealPair);
    SweepGroup(sink, "Step/FiLambda_WGS84", SpecialStep(9), true, kGeographic, density, kKindIntPair);
    SweepGroup(sink, "Step/WGS84_FiLambda", SpecialStep(10), false, kUtmGrid, density, kKindRealPair);

    // Every model of the attached configuration, in each family's order.
    for (uint32_t family = kFamilyLinear; family < kFamilyCount; ++family) {
        const ModelTable& table = g_module.models[family];
        for (uint32_t index = 0; index < table.count; ++index) {
            std::string name = std::string("Model/") + kModelFamilies[family].word + "/" +
                               (const char*)ModelRecord(family, index);
            const void* record = ModelRecord(family, index);
            bool geographicInput = kModelFamilies[family].kinds(record, 0) == kKindRealPair;
            uint16_t outputKind = kModelFamilies[family].kinds(record, 1);
            const Box& box = family == kFamilyLinear   ? kHostGrid
                             : geographicInput         ? kGeographic
                             : family == kFamilyKrovak ? kKrovakGrid
                                                       : kConeGrid;
            SweepGroup(sink, name.c_str(), ModelStep(family, index), geographicInput, box, density, outputKind);
        }
    }

    // The configured chains whose input is a pair, over their source's area.
    for (size_t c = 0; c < kBenchChainCount; ++c) {
        const BenchChain& chain = kBenchChains[c];
        if (chain.text) continue;
        const Relation* relation = FindRelation(chain.context, chain.code);
        if (relation == nullptr) continue;
        bool geographicInput = relation->inputKind == kKindRealPair;
        const Box* box = geographicInput ? &kGeographic : GridOf(RecountSource(chain.code));
        if (box == nullptr) continue;
        if (!geographicInput && strcmp(chain.context, "CONE") == 0) box = &kConeGrid;
        if (!geographicInput && strcmp(chain.context, "ALBERS") == 0) box = &kConeGrid;
        std::string name = std::string("Chain/") + chain.context + "/" + chain.relation;
        SweepGroup(sink, name.c_str(), BareChain(chain.context, chain.code), geographicInput, *box, density,
                   relation->outputKind);
    }
}
