// The table of model families through which the core loads their tables
// (LoadModelFamily, in family order), derives the value kinds of their steps
// (StepValueKind) and runs them (RunStep). Expanded from families.def.
#include <stddef.h>

#include "core/dispatch.h"
#include "core/types.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/grid.h"
#include "models/krovak.h"
#include "models/linear.h"

const ModelFamilyInfo kModelFamilies[kMaxFamilies] = {
    {"Special", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
#define MODEL_FAMILY(code, id, word, Record, format, itemNames, SetUp, Kinds, Run, Kernels, Release) \
    {word, (uint32_t)sizeof(Record), format, itemNames, SetUp, Kinds, Run, Kernels, Release},
#include "models/families.def"
#undef MODEL_FAMILY
};

const uint32_t kFamilyCount = 1
#define MODEL_FAMILY(code, id, word, Record, format, itemNames, SetUp, Kinds, Run, Kernels, Release) +1
#include "models/families.def"
#undef MODEL_FAMILY
    ;

// The rows must stand at their family's code, after "Special", and fit the
// module's model tables.
constexpr bool FamilyRowsInOrder()
{
    uint32_t expected = 1;
#define MODEL_FAMILY(code, id, word, Record, format, itemNames, SetUp, Kinds, Run, Kernels, Release) \
    if (code != expected++) return false;
#include "models/families.def"
#undef MODEL_FAMILY
    return expected <= kMaxFamilies;
}
static_assert(FamilyRowsInOrder(), "families.def lists the model families in code order, 1 up, below kMaxFamilies");

// Every record begins with its name, where the relation loader reads it.
#define MODEL_FAMILY(code, id, word, Record, format, itemNames, SetUp, Kinds, Run, Kernels, Release) \
    static_assert(offsetof(Record, name) == 0 && sizeof(((Record*)nullptr)->name) == kModelNameSize, \
                  #Record " begins with its 32-byte name");
#include "models/families.def"
#undef MODEL_FAMILY
