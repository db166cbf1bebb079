// Names and codes: the case-insensitive comparisons with which every name of
// the library is matched, the system words of relation names, the value
// kinds of steps and the order of the relation table.
#include "core/names.h"
#include "core/ascii.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/systems.h"

// Walks both strings; at the first difference, or at the end of a, yields the
// folded byte of a minus that of b. Folding to upper case fixes the order:
// "_" (0x5F) sorts after every letter.
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int fa = (int)FoldAsciiUpper((unsigned char)*a);
        int fb = (int)FoldAsciiUpper((unsigned char)*b);
        if (fa != fb || *a == '\0') return fa - fb;
    }
}

// The same over at most n characters; 0 when the first n agree, 0 for n = 0.
int CompareNoCaseN(const char* a, const char* b, size_t n)
{
    for (; n > 0; --n, ++a, ++b) {
        int fa = (int)FoldAsciiUpper((unsigned char)*a);
        int fb = (int)FoldAsciiUpper((unsigned char)*b);
        if (fa != fb || *a == '\0') return fa - fb;
    }
    return 0;
}

bool BeginsWith(const char* text, const char* name)
{
    size_t n = 0;
    while (name[n] != '\0') ++n;
    return CompareNoCaseN(text, name, n) == 0;
}

// The relation-name words of the systems table, tried in its order (Sevrinka,
// FiLambda, Krovak, NatGrid, OrdSurv, WGS84). No word begins with another,
// and none yields FiLambdaDecimal.
uint32_t SystemFromName(const char* text)
{
    for (const SystemInfo& system : kSystems)
        if (system.relationWord && BeginsWith(text, system.word)) return system.code;
    return kNoCode;
}

// The source word stands at the very start of the name, the target word
// directly after the first underscore; whatever follows either is ignored.
uint32_t RecountTypFromName(const char* name)
{
    const char* underscore = name;
    while (*underscore != '\0' && *underscore != '_') ++underscore;
    if (*underscore != '_') return kNoCode;
    uint32_t source = SystemFromName(name);
    uint32_t target = SystemFromName(underscore + 1);
    if (source == kNoCode || target == kNoCode) return kNoCode;
    return MakeRecountTyp(source, target);
}

// A built-in step's kinds are those of its row; a model step's kinds are
// its family's answer over the model's record (null when the family's table
// is empty). The index is not tested against the table's count: the loader
// produces only indices of existing models.
uint16_t StepValueKind(uint32_t step, int side)
{
    uint32_t family = StepFamily(step), index = StepIndex(step);
    if (family == kFamilySpecial) {
        if (index < 1 || index > kSpecialStepCount) return kKindNone;
        return side == 0 ? kSpecialSteps[index].inputKind : kSpecialSteps[index].outputKind;
    }
    if (family >= kMaxFamilies || kModelFamilies[family].kinds == nullptr) return kKindNone;
    const void* record = g_module.models[family].records == nullptr ? nullptr : ModelRecord(family, index);
    return kModelFamilies[family].kinds(record, side);
}

int CompareRelations(const Relation* a, const Relation* b)
{
    if (a->recountTyp != b->recountTyp) return (int32_t)(a->recountTyp - b->recountTyp);
    return CompareNoCase(a->contextName, b->contextName);
}

int CompareRelationEntries(const void* a, const void* b)
{
    return CompareRelations((const Relation*)a, (const Relation*)b);
}
