// The codes and records that every layer shares: coordinate systems, value
// kinds, step and relation codes, the Relation record, the working registers
// and the size of every fixed buffer.
//
// Everything here is plain data over fixed-size records.
#ifndef VOSTREL_CORE_TYPES_H
#define VOSTREL_CORE_TYPES_H

#include <stddef.h>
#include <stdint.h>

#include "vostrel.h"

// CoordSystem codes.
enum : uint16_t {
    kSystemUndefined = 0,
    kSystemSevrinka = 1,
    kSystemFiLambda = 2,
    kSystemKrovak = 3,
    kSystemNatGrid = 4,
    kSystemOrdSurv = 5,
    kSystemFiLambdaDecimal = 6,
    kSystemWgs84 = 7,
};

// ValueKind codes: the form in which a coordinate value travels.
enum : uint16_t {
    kKindIntPair = 1,   // intX, intY
    kKindRealPair = 2,  // realX, realY (radians for geographic values)
    kKindText = 3,      // text
    kKindNone = 0xffff,
};

// The family of the built-in steps. The model families take the codes from 1
// up (models/families.def); every family code lies below kMaxFamilies.
const uint16_t kFamilySpecial = 0;
const uint32_t kMaxFamilies = 8;

const uint32_t kNoCode = 0xffff;      // no RecountTyp, no index, no system
const uint32_t kMaxSteps = 10;        // steps of one relation chain
const size_t kContextNameSize = 9;    // context name with its NUL
const size_t kRelationNameSize = 32;  // relation key name with its NUL
const size_t kValueDataSize = 192;    // configuration value data
const size_t kModelNameSize = 32;     // model name with its NUL
const size_t kTextSize = 64;          // text register and every working text

// A StepCode: family << 16 | index.
inline uint32_t MakeStepCode(uint32_t family, uint32_t index) { return family << 16 | index; }
inline uint32_t StepFamily(uint32_t step) { return step >> 16; }
inline uint32_t StepIndex(uint32_t step) { return step & 0xffff; }

// A RecountTyp: source << 22 | target.
inline uint32_t MakeRecountTyp(uint32_t source, uint32_t target) { return source << 22 | target; }
inline uint32_t RecountSource(uint32_t code) { return code >> 22; }
inline uint32_t RecountTarget(uint32_t code) { return code & 0xffff; }

struct WorkRegisters;
struct LaneRegisters;  // core/fastpath.h

// One step of a chain as the loader resolved it (ResolveStep,
// core/dispatch.h): everything the engine needs to run it, so that running a
// step asks no table. `run` is the step's extended-precision operation and is
// never null (a step without one, or whose model was not found, fails);
// `fast` is its fast kernel and `lanes` its lane kernel (core/fastpath.h), or
// null. `fastReal` and `lanesReal` are the kernels' forms for grid values
// held unrounded in the real registers, or null. `record` is the model
// record the functions are handed (null for a built-in step).
struct ResolvedStep {
    int (*run)(const void* record, WorkRegisters& reg);
    bool (*fast)(const void* record, WorkRegisters& reg);
    void (*lanes)(const void* record, LaneRegisters& lanes);
    bool (*fastReal)(const void* record, WorkRegisters& reg);
    void (*lanesReal)(const void* record, LaneRegisters& lanes);
    const void* record;
    uint16_t inputKind;  // kKind..., kKindNone where the step has none
    uint16_t outputKind;
};

// One configured conversion chain: its step codes as configured and the
// same steps resolved (stepCount records in the module's block of resolved
// steps, set once the table is sorted: core/loader.h, ResolveRelations).
struct Relation {
    char contextName[kContextNameSize];
    uint32_t recountTyp;
    uint16_t inputKind;
    uint16_t outputKind;
    uint32_t stepCount;
    uint32_t steps[kMaxSteps];
    const ResolvedStep* resolved;
};

// How the working registers carry a grid pair (an integer-pair kind):
// whole units in intX, intY (every conversion but the real-valued batch), or
// unrounded doubles in realX, realY (core/gridpair.h).
enum : uint32_t {
    kGridWhole = 0,
    kGridReal = 1,
};

// The working values through which the steps of a chain pass their results.
// Each thread has its own set (core/engine.h); a conversion finds it once and
// hands it to every step of the chain. `gridMode` is kGridWhole (zero, as a
// thread's registers start) except while the real-valued batch runs.
struct WorkRegisters {
    int32_t intX;
    int32_t intY;
    double realX;
    double realY;
    char text[kTextSize];
    uint32_t gridMode;
};

// Callers lay the request out by byte offset: packed, 29 bytes with the
// 4-byte pointers of the Win32 build (45 with 8-byte pointers).
static_assert(sizeof(void*) != 4 || sizeof(RecountRequest) == 29, "RecountRequest is 29 bytes on i686");
static_assert(sizeof(RecountRequest) == 13 + 4 * sizeof(void*), "RecountRequest is packed");

#endif  // VOSTREL_CORE_TYPES_H
