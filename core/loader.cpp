// The relation loader: reads the configured conversion chains from the
// configuration store into the relation table.
//
// Layout of the store, below HKEY_LOCAL_MACHINE:
//   SOFTWARE\Trelvik\Vostrel\Data               one subkey per context
//     <context> (at most 8 characters)          one subkey per relation
//       <Source>_<Target> (at most 31)          values "1", "2", ...: the steps
// A step value is text: a family word, a comma, and the name of a model of
// that family or of a built-in step. The number of steps is the number of
// values of the relation key, whatever their names.
//
// The loader is silent: a relation that cannot be read is simply absent.
// Each reason for dropping one is passed to ReportDrop, which does nothing
// in the library and tells a diagnostic tool what was dropped.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "core/ascii.h"
#include "core/blocks.h"
#include "core/engine.h"
#include "core/loader.h"
#include "core/names.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "platform/platform.h"

const char kRelationRootPath[] = "SOFTWARE\\Trelvik\\Vostrel\\Data";

// The word of the built-in steps' family, tried after every model family.
static const char kSpecialWord[] = "Special";

// The first model, in table order from index 0, whose name the text begins
// with (so with models M1 and M12 the text "M12" finds M1), or 0xffff.
uint32_t FindModelByName(const char* text, const ModelTable* table, uint32_t family)
{
    if (table->records == nullptr) return kNoCode;
    for (uint32_t index = 0; index < table->count && index < kNoCode; ++index) {
        const char* name = (const char*)table->records + (size_t)index * kModelFamilies[family].recordSize;
        if (BeginsWith(text, name)) return index;
    }
    return kNoCode;
}

// The name index of one family, built by LoadRelations for its own duration,
// so that resolving n names over n models takes n log n rather than n
// squared comparisons (FindModelByName tries every model in turn). The index
// holds the model indices sorted by folded name (ASCII letters upper-cased,
// other bytes as they are), ties by index, and the set of name lengths
// present. A model matches a text exactly when its folded name equals the
// text's folded first L characters, L being the name's length; so for each
// length present and not longer than the text, a binary search for those L
// characters finds the lowest-indexed model of that name, and the lowest of
// these over all lengths is the first match in table order: the linear
// search's answer. The empty name (length 0) equals every text's empty
// prefix, as BeginsWith has it.
struct ModelNameIndex {
    const ModelTable* table;
    uint32_t family;
    uint32_t count;    // models indexed: those the linear search can return
    uint32_t lengths;  // bit L set: some name is L characters long (L <= 31)
    uint16_t* order;   // model indices by folded name, then index; nullptr: not built
};

static const char* ModelName(const ModelTable* table, uint32_t family, uint32_t index)
{
    return (const char*)table->records + (size_t)index * kModelFamilies[family].recordSize;
}

// Compares the folded name with the folded first n characters of key (which
// holds no NUL among them), as strings: negative, 0 or positive.
static int CompareFoldedPrefix(const char* name, const char* key, size_t n)
{
    for (size_t k = 0;; ++k) {
        unsigned a = FoldAsciiUpper((unsigned char)name[k]);
        unsigned b = k < n ? FoldAsciiUpper((unsigned char)key[k]) : 0;
        if (a != b || a == 0) return (int)a - (int)b;
    }
}

// Builds the index of one family's table. Returns false, with nothing
// allocated and `order` null (FindModelInIndex then searches linearly), when
// the table is empty or the block cannot be had.
static bool BuildModelNameIndex(ModelNameIndex* index, const ModelTable* table, uint32_t family)
{
    *index = ModelNameIndex{table, family, 0, 0, nullptr};
    if (table->records == nullptr || table->count == 0) return false;
    uint32_t count = std::min<uint32_t>(table->count, kNoCode);
    if (!AllocBlock((void**)&index->order, (size_t)count * sizeof(uint16_t), kBlockMoveable)) {
        index->order = nullptr;
        return false;
    }
    index->count = count;
    for (uint32_t k = 0; k < count; ++k) {
        index->order[k] = (uint16_t)k;
        index->lengths |= 1u << strnlen(ModelName(table, family, k), kModelNameSize - 1);
    }
    std::sort(index->order, index->order + count, [index](uint16_t a, uint16_t b) {
        const char* nameA = ModelName(index->table, index->family, a);
        int order = CompareFoldedPrefix(nameA, ModelName(index->table, index->family, b), kModelNameSize);
        return order != 0 ? order < 0 : a < b;
    });
    return true;
}

// The same answer as FindModelByName(text, table, family).
static uint32_t FindModelInIndex(const ModelNameIndex* index, const char* text)
{
    if (index->order == nullptr) return FindModelByName(text, index->table, index->family);
    size_t textLength = strnlen(text, kModelNameSize - 1);
    uint32_t best = kNoCode;
    for (size_t length = 0; length <= textLength; ++length) {
        if ((index->lengths >> length & 1) == 0) continue;
        // The first entry whose folded name is not below the text's first
        // `length` characters; only a name of that length can equal them.
        const uint16_t* found = std::lower_bound(index->order, index->order + index->count, text,
                                                 [index, length](uint16_t model, const char* key) {
                                                     const char* name = ModelName(index->table, index->family, model);
                                                     return CompareFoldedPrefix(name, key, length) < 0;
                                                 });
        if (found != index->order + index->count &&
            CompareFoldedPrefix(ModelName(index->table, index->family, *found), text, length) == 0)
            best = std::min<uint32_t>(best, *found);
    }
    return best;
}

static void FreeModelNameIndex(ModelNameIndex* index)
{
    if (index->order != nullptr) FreeBlock((void**)&index->order);
    index->order = nullptr;
}

// Resolves each text through a name index of the table built for the call
// (as LoadRelations does), writing FindModelInIndex's answers to results.
// Returns 1 when the index was built, 0 when the answers came from the linear
// search. For tests, which compare it with FindModelByName.
int ResolveModelNamesIndexed(const ModelTable* table, uint32_t family, const char* const* texts, uint32_t count,
                             uint32_t* results)
{
    ModelNameIndex index;
    int built = BuildModelNameIndex(&index, table, family) ? 1 : 0;
    for (uint32_t k = 0; k < count; ++k) results[k] = FindModelInIndex(&index, texts[k]);
    FreeModelNameIndex(&index);
    return built;
}

uint32_t FindSpecialStep(const char* text)
{
    for (uint32_t index = 1; index <= kSpecialStepCount; ++index)
        if (BeginsWith(text, kSpecialSteps[index].name)) return index;
    return kNoCode;
}

// Parses one step text into a StepCode. The family text (everything before
// the first comma, possibly empty) selects the first family word that it
// equals or begins, ignoring case, the model families in code order and then
// "Special": so "" gives Linear and "C" gives Cone. The name text is
// everything after the comma, untrimmed: a blank after the comma finds no
// name. Returns false, with the reason, when the text names
// no step.
static bool ParseStepValue(const char* text, const ModelNameIndex* indices, uint32_t* step, LoadDropReason* reason)
{
    const char* comma = strchr(text, ',');
    if (comma == nullptr) {
        *reason = kDropNoComma;
        return false;
    }
    size_t n = (size_t)(comma - text);
    const char* name = comma + 1;
    for (uint32_t family = kFamilySpecial + 1; family < kFamilyCount; ++family) {
        if (CompareNoCaseN(text, kModelFamilies[family].word, n) != 0) continue;
        uint32_t index = FindModelInIndex(&indices[family], name);
        *reason = kDropUnknownModel;
        if (index == kNoCode) return false;
        *step = MakeStepCode(family, index);
        return true;
    }
    if (CompareNoCaseN(text, kSpecialWord, n) != 0) {
        *reason = kDropUnknownFamily;
        return false;
    }
    uint32_t index = FindSpecialStep(name);
    *reason = kDropUnknownSpecialStep;
    if (index == kNoCode) return false;
    *step = MakeStepCode(kFamilySpecial, index);
    return true;
}

// Reads the steps of one relation key into the candidate slot. Returns false
// (with the reason) when the relation is to be dropped.
static bool ReadRelationSteps(PlatformKey key, const ModelNameIndex* indices, Relation* candidate,
                              LoadDropReason* reason, char* valueName)
{
    uint32_t values = 0;
    if (PlatformQueryInfoKey(key, nullptr, &values) != kStoreOk) values = 0;
    if (values == 0) {
        *reason = kDropNoValues;
        return false;
    }
    // A chain holds at most ten steps; a longer one is dropped whole.
    if (values > kMaxSteps) {
        *reason = kDropTooManyValues;
        return false;
    }
    candidate->stepCount = values;
    for (uint32_t k = 1; k <= values; ++k) {
        uint8_t data[kValueDataSize];
        memset(data, 0, sizeof data);  // shorter data without a NUL is terminated by the zeros
        uint32_t length = sizeof data;
        snprintf(valueName, 12, "%u", k);
        // A counted value that cannot be read (named otherwise than 1 to the
        // count, too long for the buffer, or filling it without a NUL) drops
        // the relation: its step slot could otherwise keep a step of an
        // earlier, dropped candidate and accept a chain never configured.
        if (PlatformQueryValue(key, valueName, data, &length) != kStoreOk ||
            memchr(data, '\0', sizeof data) == nullptr) {
            *reason = kDropValueUnreadable;
            return false;
        }
        if (!ParseStepValue((const char*)data, indices, &candidate->steps[k - 1], reason)) return false;
    }
    valueName[0] = '\0';
    return true;
}

// Reads one relation key into the first free slot and accepts it when its
// chain, kinds and code are all valid.
static void LoadRelation(const char* contextName, const char* relationName, const ModelNameIndex* indices)
{
    char path[sizeof kRelationRootPath + kContextNameSize + kRelationNameSize + 2];
    snprintf(path, sizeof path, "%s\\%s\\%s", kRelationRootPath, contextName, relationName);
    PlatformKey key;
    if (PlatformOpenKey(path, &key) != kStoreOk) {
        ReportDrop(kDropRelationNotOpened, path, nullptr, nullptr);
        return;
    }
    Relation* candidate = &g_module.relations[g_module.relationCount];
    memcpy(candidate->contextName, contextName, kContextNameSize);
    LoadDropReason reason = kDropNoValues;
    char valueName[12] = "";
    if (ReadRelationSteps(key, indices, candidate, &reason, valueName)) {
        candidate->inputKind = StepValueKind(candidate->steps[0], 0);
        candidate->outputKind = StepValueKind(candidate->steps[candidate->stepCount - 1], 1);
        candidate->recountTyp = RecountTypFromName(relationName);
        if (candidate->recountTyp == kNoCode)
            ReportDrop(kDropBadRelationName, path, nullptr, relationName);
        else if (candidate->inputKind == kKindNone)
            ReportDrop(kDropNoInputKind, path, "1", nullptr);
        else if (candidate->outputKind == kKindNone)
            ReportDrop(kDropNoOutputKind, path, nullptr, nullptr);
        else
            ++g_module.relationCount;
    } else {
        ReportDrop(reason, path, valueName[0] ? valueName : nullptr, nullptr);
    }
    PlatformCloseKey(key);
}

// Calls visit(name) for each subkey of the key, by index from 0, until the
// enumeration ends, fails or visit returns false. A name that does not fit
// the buffer of N bytes cannot be read: it is reported with the reason
// tooLong and skipped.
template <size_t N, typename Visit>
static void VisitSubkeys(PlatformKey key, const char* path, LoadDropReason tooLong, Visit visit)
{
    for (uint32_t index = 0;; ++index) {
        char name[N];
        uint32_t length = sizeof name;
        int32_t status = PlatformEnumKey(key, index, name, &length);
        if (status == kStoreNoMoreItems) break;
        if (status == kStoreMoreData) {
            ReportDrop(tooLong, path, nullptr, nullptr);
            continue;
        }
        if (status != kStoreOk || !visit(name)) break;
    }
}

// Reads the relations of one context. Returns false when the table is full
// and could not grow, which ends the loading.
static bool LoadContext(const char* contextName, uint32_t* capacity, const ModelNameIndex* indices)
{
    char path[sizeof kRelationRootPath + kContextNameSize + 1];
    snprintf(path, sizeof path, "%s\\%s", kRelationRootPath, contextName);
    PlatformKey key;
    if (PlatformOpenKey(path, &key) != kStoreOk) {
        ReportDrop(kDropContextNotOpened, path, nullptr, nullptr);
        return true;
    }
    // Grow the table to hold a free slot for every relation key still to read.
    uint32_t subKeys = 0;
    if (PlatformQueryInfoKey(key, &subKeys, nullptr) != kStoreOk) subKeys = 0;
    size_t wanted = (size_t)g_module.relationCount + subKeys;
    if (wanted > *capacity && wanted < SIZE_MAX / sizeof(Relation) &&
        ReallocBlock((void**)&g_module.relations, wanted * sizeof(Relation), kBlockMoveable | kBlockZeroInit))
        *capacity = (uint32_t)wanted;

    // A relation name longer than 31 characters is skipped.
    bool room = true;
    VisitSubkeys<kRelationNameSize>(key, path, kDropRelationNameTooLong, [&](const char* name) {
        if (g_module.relationCount >= *capacity) {
            // The table could not grow: keep what was accepted and stop.
            ReportDrop(kDropTableFull, path, nullptr, name);
            room = false;
            return false;
        }
        LoadRelation(contextName, name, indices);
        return true;
    });
    PlatformCloseKey(key);
    return room;
}

int LoadRelations(void)
{
    PlatformKey root;
    if (PlatformOpenKey(kRelationRootPath, &root) != kStoreOk) return 0;
    ForgetFoundRelations();
    g_module.relationCount = 0;
    uint32_t capacity = 0;
    if (AllocBlock((void**)&g_module.relations, sizeof(Relation), kBlockMoveable | kBlockZeroInit)) capacity = 1;
    // The name indices live only while the relations are read (row 0,
    // Special, stays unbuilt and unused).
    ModelNameIndex indices[kMaxFamilies] = {};
    for (uint32_t family = kFamilySpecial + 1; family < kFamilyCount; ++family)
        BuildModelNameIndex(&indices[family], &g_module.models[family], family);

    // A context name longer than 8 characters is skipped.
    VisitSubkeys<kContextNameSize>(root, kRelationRootPath, kDropContextNameTooLong,
                                   [&](const char* name) { return LoadContext(name, &capacity, indices); });
    PlatformCloseKey(root);
    for (auto& index : indices) FreeModelNameIndex(&index);
    return 1;
}

// One block of every relation's resolved steps, each relation pointing at
// its own; the relations' block is kept apart from them, so that sorting it
// moves only the relations. When the block cannot be allocated no relation
// can run: the table is freed and emptied, and the result is 0.
int ResolveRelations(void)
{
    FreeBlock((void**)&g_module.resolvedSteps);
    size_t total = 0;
    for (uint32_t i = 0; i < g_module.relationCount; ++i) total += g_module.relations[i].stepCount;
    if (total == 0) return 1;
    if (!AllocBlock((void**)&g_module.resolvedSteps, total * sizeof(ResolvedStep), kBlockMoveable)) {
        FreeBlock((void**)&g_module.relations);
        g_module.relationCount = 0;
        return 0;
    }
    ResolvedStep* next = g_module.resolvedSteps;
    for (uint32_t i = 0; i < g_module.relationCount; ++i) {
        Relation& relation = g_module.relations[i];
        relation.resolved = next;
        for (uint32_t k = 0; k < relation.stepCount; ++k) ResolveStep(relation.steps[k], next++);
    }
    return 1;
}
