// The resolution of a step code into the record the engine runs
// (core/dispatch.h): the one place that tells a built-in step from a model
// step.
#include "core/dispatch.h"

#include "core/state.h"
#include "core/types.h"

// The operation of a step that cannot run: it fails the chain.
static int FailStep(const void*, WorkRegisters&) { return 0; }

// The forms of a step's kernel, where it has one.
static void AddKernels(const KernelForms* kernels, ResolvedStep* resolved)
{
    if (kernels == nullptr) return;
    resolved->fast = kernels->fast;
    resolved->lanes = kernels->lanes;
    resolved->fastReal = kernels->fastReal;
    resolved->lanesReal = kernels->lanesReal;
}

void ResolveStep(uint32_t step, ResolvedStep* resolved)
{
    *resolved = ResolvedStep{FailStep, nullptr, nullptr, nullptr, nullptr, nullptr, kKindNone, kKindNone};
    const uint32_t family = StepFamily(step), index = StepIndex(step);
    if (family == kFamilySpecial) {
        if (index < 1 || index > kSpecialStepCount || kSpecialSteps[index].run == nullptr) return;
        const SpecialStepInfo& info = kSpecialSteps[index];
        *resolved = ResolvedStep{info.run, nullptr, nullptr,        nullptr,
                                 nullptr,  nullptr, info.inputKind, info.outputKind};
        AddKernels(info.kernels, resolved);
        return;
    }
    if (family >= kFamilyCount || index >= g_module.models[family].count) return;
    const ModelFamilyInfo& info = kModelFamilies[family];
    if (info.run == nullptr) return;
    const void* record = ModelRecord(family, index);
    const uint16_t in = info.kinds != nullptr ? info.kinds(record, 0) : (uint16_t)kKindNone;
    const uint16_t out = info.kinds != nullptr ? info.kinds(record, 1) : (uint16_t)kKindNone;
    *resolved = ResolvedStep{info.run, nullptr, nullptr, nullptr, nullptr, record, in, out};
    AddKernels(info.kernels, resolved);
}
