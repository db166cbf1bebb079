// The relation queries: which conversions a context holds, told without
// converting anything. EnumCoordTypes walks the loaded relations (of one
// context or of all) in table order and reports each to a callback;
// IsRelation counts the relations that fit a whole or partial code.
//
// Both only read the relation table built at attach; no working register is
// touched. The callback runs on the caller's thread with the exports'
// calling convention.
#include "core/exports.h"
#include "core/names.h"
#include "core/state.h"
#include "core/types.h"

// The user data of CountMatchingRelation: the count so far and the code asked
// for (whole, source only with target 0, or target only with source 0).
struct RelationMatch {
    uint32_t count;
    uint32_t code;
};

// Reports each relation, in table order (ascending code, then context name),
// to the callback until it returns 0. Without a context name (null) every
// relation is reported with a pointer to its own stored context name. With
// one, only the relations of that context (compared ignoring case) are
// reported, each with the caller's own pointer, not the stored name.
//
// Returns the number of callback calls made, the call that returned 0
// included: 1 for a callback that stops at once, 0 with no relation (or no
// callback).
int32_t EnumCoordTypesCore(const char* contextName, EnumRelationsProc proc, uintptr_t userData)
{
    if (proc == nullptr || g_module.relations == nullptr) return 0;
    int32_t count = 0;
    for (uint32_t i = 0; i < g_module.relationCount; ++i) {
        const Relation& relation = g_module.relations[i];
        const char* reported = relation.contextName;
        if (contextName != nullptr) {
            if (CompareNoCase(relation.contextName, contextName) != 0) continue;
            reported = contextName;
        }
        ++count;
        if (proc(reported, relation.recountTyp, userData) == 0) break;
    }
    return count;
}

// The callback of IsRelation: counts a relation whose code equals the asked
// code in all 32 bits, or has its source when the asked code names only a
// source (low 16 bits 0), or its target when it names only a target (bits
// from 22 up 0). The code 0 therefore counts nothing. Always returns 1 so
// that every relation is seen.
int32_t VOSTREL_CALL CountMatchingRelation(const char* contextName, uint32_t recountTyp, uintptr_t userData)
{
    RelationMatch* match = (RelationMatch*)userData;
    uint32_t code = match->code;
    if (recountTyp == code || (RecountTarget(code) == 0 && RecountSource(recountTyp) == RecountSource(code)) ||
        (RecountSource(code) == 0 && RecountTarget(recountTyp) == RecountTarget(code)))
        ++match->count;
    return 1;
}

// Counts the relations of a context (or of all, null) that fit a whole or
// partial code; 0 means none. The code 6 (FiLambda in decimal degrees, a
// presentation of code 2 that no relation carries) is answered with 6 at
// once, whatever is loaded.
int32_t IsRelationCore(const char* contextName, uint32_t code)
{
    if (code == kSystemFiLambdaDecimal) return 6;
    RelationMatch match = {0, code};
    EnumCoordTypesCore(contextName, CountMatchingRelation, (uintptr_t)&match);
    return (int32_t)match.count;
}
