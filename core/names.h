// The pure operations over names and codes: the case-insensitive comparisons
// with which every name of the library is matched, the system words of
// relation names, the value kinds of steps and the order of the relation
// table (core/names.cpp).
#ifndef VOSTREL_CORE_NAMES_H
#define VOSTREL_CORE_NAMES_H

#include <stddef.h>
#include <stdint.h>

#include "core/types.h"

// Name comparisons: ASCII letters folded to upper case, bytes unsigned.
int CompareNoCase(const char* a, const char* b);
int CompareNoCaseN(const char* a, const char* b, size_t n);
// True when the text begins with the name, ignoring case.
bool BeginsWith(const char* text, const char* name);

// The system whose relation-name word the text begins with, or 0xffff.
uint32_t SystemFromName(const char* text);
// The RecountTyp of a relation name, or 0xffff.
uint32_t RecountTypFromName(const char* name);
// The input (side 0) or output (side 1) kind of a step, or 0xffff. Model
// steps ask their family (core/dispatch.h) with the loaded record.
uint16_t StepValueKind(uint32_t step, int side);
// Orders relations by code, then by context name ignoring case.
int CompareRelations(const Relation* a, const Relation* b);
// CompareRelations over two Relation records, in the form of qsort and bsearch.
int CompareRelationEntries(const void* a, const void* b);

#endif  // VOSTREL_CORE_NAMES_H
