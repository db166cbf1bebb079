// The conversion engine (core/engine.cpp): the look-up of a relation, the run
// of its chain over a set of working registers, and each thread's registers.
#ifndef VOSTREL_CORE_ENGINE_H
#define VOSTREL_CORE_ENGINE_H

#include <stdint.h>

#include "core/types.h"

// The relation of a context for a code, or null.
const Relation* FindRelation(const char* contextName, uint32_t code);
// The engine's run report: when a RunReportProc is installed, RunChain calls
// it after every step it runs, on the converting thread, with the relation,
// the step's position in the chain (from 0), the step's result (0: it failed
// and ended the chain) and the registers as the step left them. The library
// installs none. A diagnostic tool installs one before it converts and
// removes it afterwards, never while conversions run; the procedure itself
// must be safe on every thread that converts.
typedef void (*RunReportProc)(const Relation* relation, uint32_t position, int result, const WorkRegisters& reg);
extern RunReportProc g_runReport;

// Runs the steps of the chain in order over the registers; the first failing
// step ends it. Returns nonzero when every step succeeded; the registers then
// hold the result in the relation's output kind, and after a failure what the
// chain wrote up to it.
int RunChain(const Relation* relation, WorkRegisters& reg);

// A value at one end of a conversion, with room for each of the three kinds.
// A request built over it addresses the form of its side's kind; whatever
// kind the relation's chain reads or writes there stays inside it.
struct CoordValue {
    int32_t ints[2];
    double reals[2];
    char text[kTextSize];
};

// The first and the second value of a CoordValue in the form of a kind: the
// integer pair's or the real pair's two values, or the text and null. A kind
// of none addresses the integer pair.
void* CoordValueX(CoordValue* value, uint16_t kind);
void* CoordValueY(CoordValue* value, uint16_t kind);

// Lays out a request of RecountCoord for the relation of a context and a
// code, reading its input from `in` in the form of inputKind and writing its
// output to `out` in the form of outputKind. Returns false, with the request
// untouched, when the context name is null or longer than 8 characters.
bool BuildRecountRequest(RecountRequest* request, const char* contextName, uint32_t code, uint16_t inputKind,
                         const CoordValue* in, uint16_t outputKind, CoordValue* out);

// The calling thread's working registers: every thread has its own set, zero
// until the thread's first conversion, kept from one conversion to the next.
// Each call may cost a run-time call (emulated thread-local storage on
// mingw-w64), so a conversion asks once and hands the set on.
WorkRegisters& ThreadRegisters(void);

// Every thread's last relation found (kept by RecountCoord and
// RecountCoordArray) stops holding: called whenever the relation table is
// built, sorted or freed, while no conversion runs.
void ForgetFoundRelations(void);

#endif  // VOSTREL_CORE_ENGINE_H
