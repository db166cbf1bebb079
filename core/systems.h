// What the core knows of the coordinate systems: one row per CoordSystem code
// (its word, whether relation names use the word, the value kind, the system
// whose relations carry its values, the system listed after it). The rows are
// those of resources/systems.def, which also gives the text interface its
// string ids and formats for the same codes.
#ifndef VOSTREL_CORE_SYSTEMS_H
#define VOSTREL_CORE_SYSTEMS_H

#include <stdint.h>

#include "core/types.h"

const uint32_t kSystemCount = 8;  // codes 0 to 7

struct SystemInfo {
    uint16_t code;
    const char* word;   // the system's word, or null (Undefined)
    bool relationWord;  // relation names use the word
    uint16_t kind;      // the ValueKind of its values
    uint16_t via;       // the system whose relations carry its values
    uint16_t then;      // the system listed right after it, or 0
};
extern const SystemInfo kSystems[kSystemCount];  // indexed by code

// The row of a code, or null for a code of 8 and above.
const SystemInfo* FindSystem(uint32_t code);

// The value kind of a system's values in a relation: its kind when relation
// names use its word, 0xffff for Undefined, FiLambdaDecimal (never part of
// a relation) and codes of 8 and above.
uint16_t SystemRelationKind(uint32_t code);

#endif  // VOSTREL_CORE_SYSTEMS_H
