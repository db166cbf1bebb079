// The module-wide state: one instance per loaded library, cleared to zero at
// initialisation, built at attach and only read afterwards. The working
// registers are not part of it: each thread has its own (core/engine.h).
#ifndef VOSTREL_CORE_STATE_H
#define VOSTREL_CORE_STATE_H

#include <stddef.h>
#include <stdint.h>

#include "core/dispatch.h"
#include "core/types.h"

// The models of one family: records of the family's own layout, each
// beginning with its 32-byte name.
struct ModelTable {
    uint32_t count;
    void* records;
};

struct ModuleState {
    void* moduleHandle;
    uint32_t relationCount;
    Relation* relations;
    ResolvedStep* resolvedSteps;      // every relation's resolved steps, in the relations' order
    ModelTable models[kMaxFamilies];  // index 0 ("Special") unused
    uint32_t fastPathMode;            // kFastPathOn, kFastPathExact or kFastPathNeverDecide (core/fastpath.h)
    uint32_t fastLaneSet;             // the lane kernels' instruction set: kFastLaneSetSse2 or kFastLaneSetAvx2
};
extern ModuleState g_module;

// The model record at a position of a family's table.
inline const void* ModelRecord(uint32_t family, uint32_t index)
{
    return (const char*)g_module.models[family].records + (size_t)index * kModelFamilies[family].recordSize;
}

#endif  // VOSTREL_CORE_STATE_H
