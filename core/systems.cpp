// The core's columns of the systems table (resources/systems.def).
#include "core/systems.h"

constexpr SystemInfo kSystems[kSystemCount] = {
#define SYSTEM(code, word, relation, kind, via, then, name, model, form, format, x0, x1, y0, y1, area, axes, show) \
    {code, word, relation != 0, kind, via, then},
#include "resources/systems.def"
#undef SYSTEM
};

// The rows stand in code order, one per code, so that a code indexes its row.
static constexpr bool RowsInCodeOrder()
{
    for (uint32_t code = 0; code < kSystemCount; ++code)
        if (kSystems[code].code != code) return false;
    return true;
}
static_assert(RowsInCodeOrder(), "resources/systems.def has one row per code, in code order");

const SystemInfo* FindSystem(uint32_t code) { return code < kSystemCount ? &kSystems[code] : nullptr; }

uint16_t SystemRelationKind(uint32_t code)
{
    const SystemInfo* system = FindSystem(code);
    return system != nullptr && system->relationWord ? system->kind : (uint16_t)kKindNone;
}
