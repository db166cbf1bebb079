// The interface between the core and the steps it dispatches: what the core
// knows of a built-in step and of a model family, and the one record a step
// of a relation is resolved into at load. The core declares the tables;
// builtin/steps.cpp and models/families.cpp define them, each from its one
// list (builtin/steps.def, models/families.def).
//
// Every step reads the working registers of its input kind and writes those
// of its output kind, in the set of registers it is handed; it returns
// nonzero for success and 0 for failure. A step reaches no registers but
// those it is given. Every operation and kernel of either table takes the
// step's record first (null for a built-in step), so that a resolved step
// (core/types.h) runs the same way whatever its family.
#ifndef VOSTREL_CORE_DISPATCH_H
#define VOSTREL_CORE_DISPATCH_H

#include <stddef.h>
#include <stdint.h>

#include "core/types.h"

struct LaneRegisters;  // core/fastpath.h

// The forms of one fast kernel, all made from its one description by the
// box-kernel template (core/boxkernel.h): the scalar kernel `fast` (true
// when it decided the point and wrote its outputs), the lane kernel `lanes`
// over a block of a batch (core/fastpath.h), the same two for grid values
// held unrounded in the real registers (`fastReal`, `lanesReal`), and for a
// kernel from a real pair to a grid pair the sums it floors (`sums`, for the
// equivalence sweeps; false where it declines before deciding). The kinds are
// kKindNone where the record chooses the direction.
struct KernelForms {
    uint16_t inputKind;
    uint16_t outputKind;
    bool (*fast)(const void* record, WorkRegisters& reg);
    void (*lanes)(const void* record, LaneRegisters& lanes);
    bool (*fastReal)(const void* record, WorkRegisters& reg);
    void (*lanesReal)(const void* record, LaneRegisters& lanes);
    bool (*sums)(const void* record, const WorkRegisters& in, double sums[2]);
};

// The built-in ("Special") steps, rows 1 to kSpecialStepCount; row 0 is no
// step (no kinds, no operation). A row without an operation fails. `kernels`
// are the step's fast kernel's forms, or null.
const uint32_t kSpecialStepCount = 10;
struct SpecialStepInfo {
    const char* name;
    uint16_t inputKind;
    uint16_t outputKind;
    int (*run)(const void* record, WorkRegisters& reg);
    const KernelForms* kernels;
};
extern const SpecialStepInfo kSpecialSteps[kSpecialStepCount + 1];

// The tables the built-in steps read (the grid squares), built at attach
// before the model tables and freed at detach. Defined with the steps.
int LoadBuiltinTables(void);
void FreeBuiltinTables(void);

// The items scanned from one value's text: the numbers in store order and,
// for Cone, ConeAlb, Krovak and Grid, the direction word (its start and
// length in the text); for Grid the path of its file likewise.
const int kMaxModelNumbers = 11;
struct ModelItems {
    double numbers[kMaxModelNumbers];
    const char* word;
    size_t wordLength;
    const char* path;
    size_t pathLength;
};

// Scans a model value's text (core/modeltext.cpp). `format` is a string of the
// letters 'f' (one %lf), 's' (one %s) and 'p' (a path: blanks skipped, then
// every byte up to the next comma or the end, trailing blanks dropped, at
// least one), with a comma of the family's format between each two:
// "ffffff" is "%lf,%lf,%lf,%lf,%lf,%lf" and "ffffs" is "%lf,%lf,%lf,%lf,%s".
// A path therefore holds no comma. Returns the number of items converted
// before the first mismatch; items after it are not written.
int ScanModelText(const char* text, const char* format, ModelItems* items);

// True when a direction word is "Forward", ASCII case ignored, and nothing more.
bool IsForwardWord(const char* word, size_t length);

// The most records a family table holds: a StepCode's index is 16 bits and
// 0xffff marks a name that was not found.
const uint32_t kMaxModelsPerFamily = 0xffff;

// One model family, the row at its family code. Its records begin with their
// 32-byte name. `format` lists the items of a model value's text ('f' a
// number, 's' a word, separated by commas) and `items` names them, for
// messages; `setUp` fills a record whose name is set from the scanned items
// and gives null, or the reason it refuses the model (a text that holds
// until the family's next set-up): the record is then not kept;
// `kinds` gives the input (side 0) or output (side 1) kind of a step over a
// record (null when the table is empty); `run` applies a record to the
// registers, `kernels` are the forms of the family's fast kernel, or null;
// `release` (or null) frees what the family's set-ups acquired (the data
// files their records read), at detach and before an attach loads the
// tables. Rows that name no family have a null word.
struct ModelFamilyInfo {
    const char* word;
    uint32_t recordSize;
    const char* format;
    const char* items;
    const char* (*setUp)(void* record, const ModelItems& items);
    uint16_t (*kinds)(const void* record, int side);
    int (*run)(const void* record, WorkRegisters& reg);
    const KernelForms* kernels;
    void (*release)(void);
};
extern const ModelFamilyInfo kModelFamilies[kMaxFamilies];  // row 0 is "Special"
// One past the highest model family code.
extern const uint32_t kFamilyCount;

// The key below which each model family's models are kept, in a subkey named
// by the family's word (core/models.cpp).
extern const char kModelRootPath[];

// Fills the table of one model family from the configuration store (the
// model parameter store, core/models.cpp). Returns 1 when the family's key
// was read, 0 when it could not be, leaving the table empty.
int LoadModelFamily(uint32_t family);

// Resolves a step code against the tables as loaded (the model tables
// first): its operation, kernels, record and kinds. A code that names no
// step, no family or no record of its family resolves to a step that fails
// (a `run` that returns 0, no kernels, kinds kKindNone); a family row
// without kernels resolves with null kernels.
void ResolveStep(uint32_t step, ResolvedStep* resolved);

#endif  // VOSTREL_CORE_DISPATCH_H
