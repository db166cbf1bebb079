// The relation loader (core/loader.cpp) and the report hook through which
// it, and the model parameter store, tell a diagnostic tool what they drop.
#ifndef VOSTREL_CORE_LOADER_H
#define VOSTREL_CORE_LOADER_H

#include <stdint.h>

#include "core/state.h"

// Why the loader dropped a relation or a key. The library itself only stays
// silent; a diagnostic tool installs a LoadReportProc to hear the reasons.
enum LoadDropReason {
    kDropContextNameTooLong = 1,  // context key name does not fit 9 bytes
    kDropContextNotOpened,
    kDropRelationNameTooLong,  // relation key name does not fit 32 bytes
    kDropRelationNotOpened,
    kDropNoValues,         // relation key without values
    kDropTooManyValues,    // more than 10 values
    kDropValueUnreadable,  // counted value missing, too long or unterminated
    kDropNoComma,          // step text without a comma
    kDropUnknownFamily,
    kDropUnknownModel,  // also a blank after the comma
    kDropUnknownSpecialStep,
    kDropNoOutputKind,
    kDropNoInputKind,
    kDropBadRelationName,       // no underscore or an unknown system word
    kDropTableFull,             // the relation table could not grow
    kDropModelValueUnparsed,    // a model value that does not parse
    kDropModelValueUnreadable,  // a model value whose name or data is too long
    kDropModelRefused,          // a model value its family's set-up refuses (detail: the reason)
};
// keyPath is the key concerned; valueName (the value concerned) and detail
// (a name or text that explains the drop) may be null.
typedef void (*LoadReportProc)(LoadDropReason reason, const char* keyPath, const char* valueName, const char* detail);

// The loader's diagnostic hook; null in the library. Not part of the state
// that initialisation clears.
extern LoadReportProc g_loadReport;
void ReportDrop(LoadDropReason reason, const char* keyPath, const char* valueName, const char* detail);

// The key below which the relations are kept: one subkey per context, one
// below it per relation.
extern const char kRelationRootPath[];

// Reads the relations into the relation table. Returns 1 when the root key
// could be opened, otherwise 0 (no relations, no table).
int LoadRelations(void);
// Resolves the steps of every relation of the table (ResolveStep) into one
// block, once the table is sorted. Returns 1; returns 0, with the table
// freed and empty, when the block cannot be allocated.
int ResolveRelations(void);
// The first model of the table, from index 0, whose name the text begins
// with, or 0xffff.
uint32_t FindModelByName(const char* text, const ModelTable* table, uint32_t family);
// The built-in step whose name the text begins with (1 to 10), or 0xffff.
uint32_t FindSpecialStep(const char* text);

#endif  // VOSTREL_CORE_LOADER_H
