// The interface between the core and the steps it dispatches: what the core
// knows of a built-in step and of a model family. The core declares the
// tables; builtin/steps.cpp and models/families.cpp define them, each from
// its one list (builtin/steps.def, models/families.def).
//
// Every step reads the working registers of its input kind and writes those
// of its output kind, in the set of registers it is handed; it returns
// nonzero for success and 0 for failure. A step reaches no registers but
// those it is given.
#ifndef VOSTREL_CORE_STEPS_H
#define VOSTREL_CORE_STEPS_H

#include <stdint.h>

#include "core/types.h"

struct LaneRegisters;  // core/fastpath.h

// The built-in ("Special") steps, rows 1 to kSpecialStepCount; row 0 is no
// step (no kinds, no operation). A row without an operation fails.
const uint32_t kSpecialStepCount = 10;
struct SpecialStepInfo {
    const char* name;
    uint16_t inputKind;
    uint16_t outputKind;
    int (*run)(WorkRegisters& reg);
    // The step's fast kernel (core/fastpath.h), or null: true when it
    // decided the point and wrote its outputs.
    bool (*fast)(WorkRegisters& reg);
    // Its lane kernel over the points of a batch (core/fastpath.h), or null.
    void (*lanes)(LaneRegisters& lanes);
    // Its kernel in the registers' real mode (kGridReal, core/gridpair.h),
    // or null: the step's formulas in double without rounding, within 1e-6
    // grid units and 1e-13 rad of the step's own; true when it computed the
    // point (inside its box) and wrote its outputs, false with the registers
    // untouched.
    bool (*fastReal)(WorkRegisters& reg);
};
extern const SpecialStepInfo kSpecialSteps[kSpecialStepCount + 1];

// The tables the built-in steps read (the grid squares), built at attach
// before the model tables and freed at detach. Defined with the steps.
int LoadBuiltinTables(void);
void FreeBuiltinTables(void);

// The items scanned from one model value's text (models/models.h).
struct ModelItems;

// One model family, the row at its family code. Its records begin with their
// 32-byte name. `format` lists the items of a model value's text ('f' a
// number, 's' a word, separated by commas) and `items` names them, for
// messages; `setUp` fills a record whose name is set from the scanned items
// and gives null, or the reason it refuses the model (a text that holds
// until the family's next set-up): the record is then not kept;
// `kinds` gives the input (side 0) or output (side 1) kind of a step over a
// record (null when the table is empty); `run` applies a record to the
// registers, `fast` is the family's fast kernel and `lanes` its lane kernel
// (core/fastpath.h), or null; `fastReal` its kernel in the registers' real
// mode; `release` (or null) frees what the family's set-ups acquired (the
// data files their records read), at detach and before an attach loads the
// tables. Rows that name no family have a null word.
struct ModelFamilyInfo {
    const char* word;
    uint32_t recordSize;
    const char* format;
    const char* items;
    const char* (*setUp)(void* record, const ModelItems& items);
    uint16_t (*kinds)(const void* record, int side);
    int (*run)(const void* record, WorkRegisters& reg);
    bool (*fast)(const void* record, WorkRegisters& reg);
    void (*lanes)(const void* record, LaneRegisters& lanes);
    // The family's real-mode kernel, as SpecialStepInfo::fastReal, or null.
    bool (*fastReal)(const void* record, WorkRegisters& reg);
    void (*release)(void);
};
extern const ModelFamilyInfo kModelFamilies[kMaxFamilies];  // row 0 is "Special"
// One past the highest model family code.
extern const uint32_t kFamilyCount;

// The key below which each model family's models are kept, in a subkey named
// by the family's word (models/store.cpp).
extern const char kModelRootPath[];

// Fills the table of one model family from the configuration store (the
// model parameter store, models/store.cpp). Returns 1 when the family's key
// was read, 0 when it could not be, leaving the table empty.
int LoadModelFamily(uint32_t family);

#endif  // VOSTREL_CORE_STEPS_H
