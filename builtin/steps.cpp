// The table of built-in steps, expanded from steps.def, and the tables they
// read, built and freed with the library.
#include "builtin/builtin.h"
#include "builtin/fast.h"
#include "builtin/gridref.h"
#include "core/dispatch.h"
#include "core/types.h"

const SpecialStepInfo kSpecialSteps[kSpecialStepCount + 1] = {
    {nullptr, kKindNone, kKindNone, nullptr, nullptr},
#define SPECIAL_STEP(index, name, in, out, fn, kernels) {name, in, out, RunBuiltin<fn>, kernels},
#include "builtin/steps.def"
#undef SPECIAL_STEP
};

// The rows must stand at their own index.
#define SPECIAL_STEP(index, name, in, out, fn, kernels) +1
static_assert(0
#include "builtin/steps.def"
                  == kSpecialStepCount,
              "steps.def lists the ten built-in steps");
#undef SPECIAL_STEP
constexpr bool StepRowsInOrder()
{
    int expected = 1;
#define SPECIAL_STEP(index, name, in, out, fn, kernels) \
    if (index != expected++) return false;
#include "builtin/steps.def"
#undef SPECIAL_STEP
    return true;
}
static_assert(StepRowsInOrder(), "steps.def rows are numbered 1 to 10 in order");

int LoadBuiltinTables(void) { return LoadSquareTable(); }

void FreeBuiltinTables(void) { FreeSquareTable(); }
