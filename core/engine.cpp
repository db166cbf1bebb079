// The conversion engine: finds the relation for a context and a code, loads
// the caller's input into the working registers, runs the chain's steps one
// after the other and hands back the result. A conversion allocates nothing.
//
// Each thread has its own working registers, so conversions on any number of
// threads at once neither lock nor disturb one another; the tables they read
// are written only at attach and detach. A conversion finds its thread's
// registers once and hands them to the chain and to every step.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <type_traits>

#include "core/engine.h"
#include "core/exports.h"
#include "core/fastpath.h"
#include "core/fpguard.h"
#include "core/names.h"
#include "core/state.h"
#include "core/dispatch.h"

// One thread's one-entry cache of the relation it found last: the context
// name as the caller spelled it, the code and the relation. It holds while
// `generation` is the relation table's (g_relationGeneration); a generation
// of 0 is an empty entry.
struct LastRelation {
    uint32_t generation;
    uint32_t code;
    char contextName[kContextNameSize];
    const Relation* relation;
};

// What each thread keeps: its registers, zero until its first conversion,
// and its last relation. (With mingw-w64 every access is a call into the
// emulated thread-local storage, hence once per conversion.)
struct ThreadWork {
    WorkRegisters registers;
    LastRelation last;
};
static thread_local ThreadWork t_work;

// The relation table's generation: changed whenever the table is built,
// sorted or freed, which happens only while no conversion runs. Never 0.
static uint32_t g_relationGeneration = 1;

WorkRegisters& ThreadRegisters(void) { return t_work.registers; }

void ForgetFoundRelations(void)
{
    if (++g_relationGeneration == 0) g_relationGeneration = 1;
}

void* CoordValueX(CoordValue* value, uint16_t kind)
{
    switch (kind) {
    case kKindRealPair: return &value->reals[0];
    case kKindText: return value->text;
    default: return &value->ints[0];
    }
}

void* CoordValueY(CoordValue* value, uint16_t kind)
{
    switch (kind) {
    case kKindRealPair: return &value->reals[1];
    case kKindText: return nullptr;
    default: return &value->ints[1];
    }
}

bool BuildRecountRequest(RecountRequest* request, const char* contextName, uint32_t code, uint16_t inputKind,
                         const CoordValue* in, uint16_t outputKind, CoordValue* out)
{
    if (contextName == nullptr) return false;
    size_t length = strnlen(contextName, kContextNameSize);
    if (length >= kContextNameSize) return false;
    memset(request, 0, sizeof *request);
    memcpy(request->contextName, contextName, length + 1);
    request->recountTyp = code;
    request->inX = CoordValueX((CoordValue*)in, inputKind);
    request->inY = CoordValueY((CoordValue*)in, inputKind);
    request->outX = CoordValueX(out, outputKind);
    request->outY = CoordValueY(out, outputKind);
    return true;
}

// Binary search of the sorted table. A context name longer than 8
// characters matches no relation, and neither does a partial code. When one
// context holds two relations whose names give the same code, either may be
// found.
const Relation* FindRelation(const char* contextName, uint32_t code)
{
    if (g_module.relations == nullptr || g_module.relationCount == 0 || contextName == nullptr) return nullptr;
    Relation key;
    size_t length = strnlen(contextName, kContextNameSize);
    if (length >= kContextNameSize) return nullptr;
    memcpy(key.contextName, contextName, length + 1);
    key.recountTyp = code;
    return (const Relation*)bsearch(&key, g_module.relations, g_module.relationCount, sizeof(Relation),
                                    CompareRelationEntries);
}

// Whether a kept context name is `name`, byte for byte through its NUL.
// Both hold kContextNameSize readable bytes, and a kept name's ninth byte is
// always its NUL (the name ends within the buffer). The first eight bytes
// are compared as one word, masked after the first NUL of `name`, so that
// the comparison takes no branch per character, whose exit a byte loop
// would have to predict. Little-endian: both builds are x86.
static VOSTREL_FAST_INLINE bool SameKeptName(const char* kept, const char* name)
{
    uint64_t keptWord, nameWord;
    memcpy(&keptWord, kept, sizeof keptWord);
    memcpy(&nameWord, name, sizeof nameWord);
    // The high bit of each zero byte of the name; those above its first zero
    // byte may be wrong, but only the lowest is used.
    const uint64_t zeros = (nameWord - 0x0101010101010101ull) & ~nameWord & 0x8080808080808080ull;
    if (zeros == 0) return keptWord == nameWord && name[8] == kept[8];  // eight characters, then the NUL
    const uint64_t lowest = zeros & (0 - zeros);
    const uint64_t through = (lowest << 1) - 1;  // the bytes up to the NUL and the NUL itself
    return ((keptWord ^ nameWord) & through) == 0;
}

// FindRelation through the thread's last relation: the same context name,
// byte for byte, and the same code give the relation found for them before,
// as long as the table is the one it was found in. A relation found is kept;
// a miss leaves the entry as it was. `contextName` holds kContextNameSize
// readable bytes.
static VOSTREL_FAST_INLINE const Relation* FindRelationThroughLast(LastRelation& last, const char* contextName,
                                                                   uint32_t code)
{
    if (last.generation == g_relationGeneration && last.code == code && SameKeptName(last.contextName, contextName))
        return last.relation;
    const Relation* relation = FindRelation(contextName, code);
    if (relation != nullptr) {
        last.generation = g_relationGeneration;
        last.code = code;
        memcpy(last.contextName, contextName, strlen(contextName) + 1);  // FindRelation took it: it fits
        last.relation = relation;
    }
    return relation;
}

// Whether a real pair a step gave is a place: a latitude within ±π/2 and a
// longitude within ±π (radians, as every real pair travels). Anything else
// (a point far beyond every grid taken through a projection's inverse, a
// NaN, an infinity: their comparisons fail) is no coordinate, and the
// conversion fails with it. Every path takes a step's real result through
// this one test: the extended steps in RunStep, the fast kernels where the
// chain goes on from them and at the end of the conversion, the lanes in
// RunChainLanes and at the end of their block. The bounds are the doubles
// nearest π/2 and π, which a step's 80-bit ±π/2 or ±π rounds to.
static VOSTREL_FAST_INLINE bool IsPlace(double latitude, double longitude)
{
    return fabs(latitude) <= 1.5707963267948966 && fabs(longitude) <= 3.141592653589793;
}

// Whether a conversion's own latitude input lies within ±π/2 (not NaN). Each
// export tests it as it reads the input, so that no chain runs on a latitude
// beyond the poles (91° would otherwise go through a datum shift into a grid
// pair). A longitude of more than a turn is still a place: the steps reduce
// it, and a NaN one fails them.
static VOSTREL_FAST_INLINE bool IsLatitude(double latitude) { return fabs(latitude) <= 1.5707963267948966; }

// Runs one resolved step: its operation over its record. A step whose real
// result is no place fails.
static VOSTREL_FAST_INLINE int RunStep(const ResolvedStep& step, WorkRegisters& reg)
{
    const int result = step.run(step.record, reg);
    if (result != 0 && step.outputKind == kKindRealPair && !IsPlace(reg.realX, reg.realY)) return 0;
    return result;
}

RunReportProc g_runReport;

// The first failing step ends the chain; later steps do not run. Without a
// run report the loop reads nothing but the chain.
int RunChain(const Relation* relation, WorkRegisters& reg)
{
    int result = 1;
    const RunReportProc report = g_runReport;
    if (report == nullptr) {
        for (uint32_t i = 0; i < relation->stepCount && result != 0; ++i) result = RunStep(relation->resolved[i], reg);
        return result;
    }
    for (uint32_t i = 0; i < relation->stepCount && result != 0; ++i) {
        result = RunStep(relation->resolved[i], reg);
        report(relation, i, result, reg);
    }
    return result;
}

// Runs the chain with the steps' fast kernels where they decide, giving what
// RunChain gives (integers and texts identical, reals within the kernels'
// tolerance). A step without a kernel runs its own code when its inputs are
// the extended path's own (an integer pair or a text, which only decided
// kernels and the steps themselves write); when a kernel declines, or a step
// without one would read a real pair a kernel wrote, the registers are put
// back as the chain found them and the whole chain runs on the extended path.
// The run report, which shows each step's own result, sees only RunChain.
//
// A guard entered in SSE alone (FpGuard::kSseFirst) has its x87 half entered
// before the first work that may reach the x87 unit: a step's own code.
// A chain of one step: a kernel that declines leaves the registers as they
// were (the equivalence sweeps check it), so the step runs on them.
static VOSTREL_FAST_INLINE int RunOneStepFast(const ResolvedStep& step, WorkRegisters& reg, FpGuard* guard)
{
    if (step.fast != nullptr && step.fast(step.record, reg)) return 1;
    if (guard != nullptr) guard->EnterX87();
    return RunStep(step, reg);
}

static int RunStepsFast(const Relation* relation, WorkRegisters& reg, FpGuard* guard, uint32_t mode);

// The look-up through the last relation, RunChainFast and its one-step path
// are inlined into the conversion: their calls and saved registers cost a
// one-step conversion 3 to 9 ns, a tenth of its time.
static VOSTREL_FAST_INLINE int RunChainFast(const Relation* relation, WorkRegisters& reg, FpGuard* guard)
{
    const uint32_t mode = g_module.fastPathMode;
    if (mode == kFastPathExact || g_runReport != nullptr) {
        if (guard != nullptr) guard->EnterX87();
        return RunChain(relation, reg);
    }
    if (relation->stepCount == 1 && mode == kFastPathOn) return RunOneStepFast(relation->resolved[0], reg, guard);
    return RunStepsFast(relation, reg, guard, mode);
}

// Kept apart from RunChainFast, so that a chain of one step reads no saves.
// The saves are read one register at a time (volatile): the request has just
// stored each alone, and one wide read of two such stores waits for both to
// reach the cache rather than taking them from the stores.
__attribute__((noinline)) static int RunStepsFast(const Relation* relation, WorkRegisters& reg, FpGuard* guard,
                                                  uint32_t mode)
{
    const int32_t intX = *(volatile int32_t*)&reg.intX, intY = *(volatile int32_t*)&reg.intY;
    const double realX = *(volatile double*)&reg.realX, realY = *(volatile double*)&reg.realY;
    // A text input is kept too: a text step later in the chain may overwrite it.
    const bool textInput = relation->inputKind == kKindText;
    char text[kTextSize];
    if (textInput) memcpy(text, reg.text, sizeof text);

    bool approximate = false;  // the real pair holds a kernel's values
    for (uint32_t i = 0; i < relation->stepCount; ++i) {
        const ResolvedStep& step = relation->resolved[i];
        const int decided = step.fast != nullptr ? (int)step.fast(step.record, reg) : -1;  // -1: no kernel
        const bool realOutput = step.outputKind == kKindRealPair;
        // A kernel's real result that is no place goes to the extended path, which fails it.
        if (decided == 1 && mode != kFastPathNeverDecide && (!realOutput || IsPlace(reg.realX, reg.realY))) {
            approximate = approximate || realOutput;
            continue;
        }
        if (decided >= 0 || (approximate && step.inputKind == kKindRealPair)) {
            reg.intX = intX;
            reg.intY = intY;
            reg.realX = realX;
            reg.realY = realY;
            if (textInput) memcpy(reg.text, text, sizeof text);
            if (guard != nullptr) guard->EnterX87();
            return RunChain(relation, reg);
        }
        if (guard != nullptr) guard->EnterX87();
        if (!RunStep(step, reg)) return 0;  // the same inputs as on the extended path: the same failure
    }
    return 1;
}

// Converts one pair. Returns 0 without touching the registers or the
// caller's outputs when no relation fits, or when a text input is longer
// than the 63 characters the text register holds; returns 0 with the outputs
// unwritten when a step fails or a real result is not finite.
int32_t RecountCoordCore(RecountRequest* request, bool fastPath, FpGuard* guard)
{
    if (request == nullptr || g_module.relationCount == 0) return 0;
    char contextName[kContextNameSize];
    memcpy(contextName, request->contextName, sizeof contextName);
    uint32_t code;
    memcpy(&code, &request->recountTyp, sizeof code);
    ThreadWork& work = t_work;
    const Relation* relation = FindRelationThroughLast(work.last, contextName, code);
    if (relation == nullptr) return 0;

    void *inX = request->inX, *inY = request->inY, *outX = request->outX, *outY = request->outY;
    WorkRegisters& reg = work.registers;
    switch (relation->inputKind) {
    case kKindIntPair:
        if (inX == nullptr || inY == nullptr) return 0;
        memcpy(&reg.intX, inX, sizeof reg.intX);
        memcpy(&reg.intY, inY, sizeof reg.intY);
        break;
    case kKindRealPair:
        if (inX == nullptr || inY == nullptr) return 0;
        memcpy(&reg.realX, inX, sizeof reg.realX);
        memcpy(&reg.realY, inY, sizeof reg.realY);
        if (!IsLatitude(reg.realX)) return 0;  // an input beyond the poles is no coordinate either
        break;
    case kKindText: {
        if (inX == nullptr) return 0;
        size_t length = strnlen((const char*)inX, kTextSize);
        if (length >= kTextSize) return 0;  // longer than the text register
        memcpy(reg.text, inX, length + 1);
        break;
    }
    }
    if (outX == nullptr || (relation->outputKind != kKindText && outY == nullptr)) return 0;
    if (!fastPath && guard != nullptr) guard->EnterX87();
    if (!(fastPath ? RunChainFast(relation, reg, guard) : RunChain(relation, reg))) return 0;
    // A real result that is no place (not finite, beyond ±90° or ±180°: a point
    // outside a model's domain, a degenerate model) is no coordinate: the
    // conversion fails, outputs unwritten. The extended steps were tested in
    // RunStep; a fast kernel's result is tested here.
    if (relation->outputKind == kKindRealPair && !IsPlace(reg.realX, reg.realY)) return 0;

    switch (relation->outputKind) {
    case kKindIntPair:
        memcpy(outX, &reg.intX, sizeof reg.intX);
        memcpy(outY, &reg.intY, sizeof reg.intY);
        break;
    case kKindRealPair:
        memcpy(outX, &reg.realX, sizeof reg.realX);
        memcpy(outY, &reg.realY, sizeof reg.realY);
        break;
    case kKindText:
        reg.text[kTextSize - 1] = '\0';
        memcpy(outX, reg.text, strlen(reg.text) + 1);
        break;
    }
    return 1;
}

// The size of one value of a pair kind in the caller's arrays, or 0 for a
// kind the batch does not take (text, none).
static size_t PairValueSize(uint16_t kind)
{
    switch (kind) {
    case kKindIntPair: return sizeof(int32_t);
    case kKindRealPair: return sizeof(double);
    default: return 0;
    }
}

// The lane kernel of a resolved step: its whole form, or with `real` its
// real form (grid values unrounded in the real lanes).
typedef void (*LaneKernelProc)(const void* record, LaneRegisters& lanes);
template <bool real>
static VOSTREL_FAST_INLINE LaneKernelProc LaneKernel(const ResolvedStep& step)
{
    return real ? step.lanesReal : step.lanes;
}

// True when every step of the chain has a lane kernel (of the real forms
// with `real`): the batch then runs its points kFastLanes at a time through
// them.
template <bool real>
static bool ChainHasLanes(const Relation* relation)
{
    if (relation->stepCount == 0) return false;
    for (uint32_t i = 0; i < relation->stepCount; ++i)
        if (LaneKernel<real>(relation->resolved[i]) == nullptr) return false;
    return true;
}

// Runs the lanes through the chain's lane kernels, until no lane is decided.
// A lane whose real result is no place, before the last step, is no longer
// decided (it runs alone on the scalar paths, which fail it); the last
// step's results are tested with the block's.
template <bool real>
static void RunChainLanes(const Relation* relation, LaneRegisters& lanes)
{
    for (uint32_t i = 0; i < relation->stepCount && lanes.decided != 0; ++i) {
        const ResolvedStep& step = relation->resolved[i];
        LaneKernel<real>(step)(step.record, lanes);
        if (i + 1 < relation->stepCount && step.outputKind == kKindRealPair)
            for (int j = 0; j < kFastLanes; ++j)
                if (!IsPlace(lanes.realX[j], lanes.realY[j])) lanes.decided &= ~(1u << j);
    }
}

// One point of a batch on the scalar paths: its chain through the fast
// kernels (or, with `exact`, the extended path alone); true when it converted
// with a finite result, written to the outputs.
static bool ConvertBatchPoint(const Relation* relation, WorkRegisters& reg, bool exact, FpGuard* guard, const char* x,
                              const char* y, char* xOut, char* yOut)
{
    const bool realIn = relation->inputKind == kKindRealPair, realOut = relation->outputKind == kKindRealPair;
    if (realIn) {
        memcpy(&reg.realX, x, sizeof reg.realX);
        memcpy(&reg.realY, y, sizeof reg.realY);
        if (!IsLatitude(reg.realX)) return false;  // beyond the poles in, no coordinate out
    } else {
        memcpy(&reg.intX, x, sizeof reg.intX);
        memcpy(&reg.intY, y, sizeof reg.intY);
    }
    if (exact && guard != nullptr) guard->EnterX87();
    if ((exact ? RunChain(relation, reg) : RunChainFast(relation, reg, guard)) == 0) return false;
    if (realOut) {
        if (!IsPlace(reg.realX, reg.realY)) return false;  // a NaN, an infinity, no latitude or longitude
        memcpy(xOut, &reg.realX, sizeof reg.realX);
        memcpy(yOut, &reg.realY, sizeof reg.realY);
    } else {
        memcpy(xOut, &reg.intX, sizeof reg.intX);
        memcpy(yOut, &reg.intY, sizeof reg.intY);
    }
    return true;
}

// The caller's arrays of a batch.
struct BatchArrays {
    const char *x, *y;
    char *xOut, *yOut;
    int32_t* status;
};

// The batch's whole blocks of kFastLanes points through the chain's lane
// kernels, for a chain of the input and output kinds given (so that the
// loops over the lanes hold no test of them); with `gridReal` the
// real-valued batch's, through the real lane kernels, every value a double.
// A block whose lanes are all decided (with a place, or a finite grid pair
// in real mode) is written at once; a lane that is not runs alone on the
// scalar path. Returns the number of points taken (whole blocks), adding
// those converted to *converted.
static bool ConvertRealPoint(const Relation* relation, WorkRegisters& reg, FpGuard* guard, const char* x, const char* y,
                             char* xOut, char* yOut);
template <bool realIn, bool realOut, bool gridReal = false>
static int32_t RunLaneBlocks(const Relation* relation, WorkRegisters& reg, FpGuard* guard, int32_t count,
                             const BatchArrays& a, int32_t* converted)
{
    typedef typename std::conditional<realIn || gridReal, double, int32_t>::type In;
    typedef typename std::conditional<realOut || gridReal, double, int32_t>::type Out;
    const uint32_t mode = g_module.fastPathMode;
    const uint32_t all = (1u << kFastLanes) - 1;
    const bool geographicIn = relation->inputKind == kKindRealPair;
    LaneRegisters lanes;
    lanes.laneSet = g_module.fastLaneSet;
    int32_t i = 0, done = 0;
    for (; count - i >= kFastLanes; i += kFastLanes) {
        In* inX = realIn || gridReal ? (In*)lanes.realX : (In*)lanes.intX;
        In* inY = realIn || gridReal ? (In*)lanes.realY : (In*)lanes.intY;
        memcpy(inX, a.x + (size_t)i * sizeof(In), kFastLanes * sizeof(In));
        memcpy(inY, a.y + (size_t)i * sizeof(In), kFastLanes * sizeof(In));
        lanes.decided = all;
        // A latitude beyond the poles is left to the scalar path, which fails it.
        if (geographicIn)
            for (int j = 0; j < kFastLanes; ++j)
                if (!IsLatitude(lanes.realX[j])) lanes.decided &= ~(1u << j);
        RunChainLanes<gridReal>(relation, lanes);
        if (mode == kFastPathNeverDecide) lanes.decided = 0;
        const Out* outX = realOut || gridReal ? (const Out*)lanes.realX : (const Out*)lanes.intX;
        const Out* outY = realOut || gridReal ? (const Out*)lanes.realY : (const Out*)lanes.intY;
        uint32_t ok = lanes.decided;
        if (realOut)
            for (int j = 0; j < kFastLanes; ++j)
                if (!IsPlace(lanes.realX[j], lanes.realY[j])) ok &= ~(1u << j);
        if (gridReal && !realOut)
            for (int j = 0; j < kFastLanes; ++j)
                if (!(isfinite(lanes.realX[j]) && isfinite(lanes.realY[j]))) ok &= ~(1u << j);
        if (ok == all) {
            memcpy(a.xOut + (size_t)i * sizeof(Out), outX, kFastLanes * sizeof(Out));
            memcpy(a.yOut + (size_t)i * sizeof(Out), outY, kFastLanes * sizeof(Out));
            for (int j = 0; j < kFastLanes; ++j) a.status[i + j] = 1;
            done += kFastLanes;
            continue;
        }
        for (int j = 0; j < kFastLanes; ++j) {
            const size_t in = (size_t)(i + j) * sizeof(In), out = (size_t)(i + j) * sizeof(Out);
            bool converts;
            if ((ok >> j & 1) != 0) {
                memcpy(a.xOut + out, &outX[j], sizeof(Out));
                memcpy(a.yOut + out, &outY[j], sizeof(Out));
                converts = true;
            } else if (gridReal) {
                converts = ConvertRealPoint(relation, reg, guard, a.x + in, a.y + in, a.xOut + out, a.yOut + out);
            } else {
                converts = ConvertBatchPoint(relation, reg, mode == kFastPathNeverDecide, guard, a.x + in, a.y + in,
                                             a.xOut + out, a.yOut + out);
            }
            a.status[i + j] = converts;
            done += converts;
        }
    }
    *converted += done;
    return i;
}

// Converts `count` points with one look-up of the relation: point i is read
// from element i of inX and inY and, when its chain succeeds with a finite
// result, written to element i of outX and outY with status[i] = 1; a failed
// point gets status[i] = 0 and its outputs stay unwritten. A point that
// converts gives what RecountCoord gives for it. Returns the number of
// points converted. A negative count or a null argument returns 0 with
// nothing written; a relation that is not found, or whose input or output
// is not a pair, returns 0 with every status 0.
//
// A chain whose steps all have lane kernels runs kFastLanes points at a time
// through them, which give each lane what the fast kernels give that point;
// a lane they do not decide, or whose real result is not finite, runs alone
// as RecountCoord runs it.
// The relation of a batch's arguments, through the thread's last relation,
// when it exists and both its sides are pairs. Otherwise null: with every
// status 0 when the arguments are sound, with nothing written when the count
// is negative or a pointer is null.
static const Relation* FindBatchRelation(LastRelation& last, const char* contextName, uint32_t recountTyp,
                                         int32_t count, const void* inX, const void* inY, const void* outX,
                                         const void* outY, int32_t* status)
{
    if (contextName == nullptr || count < 0 || inX == nullptr || inY == nullptr || outX == nullptr || outY == nullptr ||
        status == nullptr)
        return nullptr;
    // The name in a buffer of a context name's size (a longer one fits no relation).
    char name[kContextNameSize] = {};
    const size_t length = strnlen(contextName, kContextNameSize);
    const Relation* relation = nullptr;
    if (g_module.relationCount != 0 && length < kContextNameSize) {
        memcpy(name, contextName, length);
        relation = FindRelationThroughLast(last, name, recountTyp);
    }
    if (relation == nullptr || PairValueSize(relation->inputKind) == 0 || PairValueSize(relation->outputKind) == 0) {
        memset(status, 0, (size_t)count * sizeof *status);
        return nullptr;
    }
    return relation;
}

// A batch of either kind over the caller's arrays: the whole-unit one, or
// with `gridReal` the real-valued one (every value a double, the registers
// in real mode while it runs). Its relation's whole blocks of points go
// through the lane kernels where every step has one; the rest point by point.
template <bool gridReal>
static int32_t RunBatch(const char* contextName, uint32_t recountTyp, int32_t count, const void* inX, const void* inY,
                        void* outX, void* outY, int32_t* status, FpGuard* guard)
{
    ThreadWork& work = t_work;
    const Relation* relation = FindBatchRelation(work.last, contextName, recountTyp, count, inX, inY, outX, outY,
                                                 status);
    if (relation == nullptr) return 0;
    const size_t inSize = gridReal ? sizeof(double) : PairValueSize(relation->inputKind);
    const size_t outSize = gridReal ? sizeof(double) : PairValueSize(relation->outputKind);
    WorkRegisters& reg = work.registers;
    if (gridReal) reg.gridMode = kGridReal;
    const bool realIn = gridReal || relation->inputKind == kKindRealPair;
    const bool realOut = relation->outputKind == kKindRealPair;
    const BatchArrays a = {(const char*)inX, (const char*)inY, (char*)outX, (char*)outY, status};
    int32_t converted = 0, i = 0;
    if (g_module.fastPathMode != kFastPathExact && g_runReport == nullptr && ChainHasLanes<gridReal>(relation)) {
        i = realIn ? (realOut ? RunLaneBlocks<true, true, gridReal>(relation, reg, guard, count, a, &converted)
                              : RunLaneBlocks<true, false, gridReal>(relation, reg, guard, count, a, &converted))
                   : (realOut ? RunLaneBlocks<false, true, gridReal>(relation, reg, guard, count, a, &converted)
                              : RunLaneBlocks<false, false, gridReal>(relation, reg, guard, count, a, &converted));
    }
    for (; i < count; ++i) {
        const char *x = a.x + (size_t)i * inSize, *y = a.y + (size_t)i * inSize;
        char *xOut = a.xOut + (size_t)i * outSize, *yOut = a.yOut + (size_t)i * outSize;
        const bool ok = gridReal ? ConvertRealPoint(relation, reg, guard, x, y, xOut, yOut)
                                 : ConvertBatchPoint(relation, reg, false, guard, x, y, xOut, yOut);
        status[i] = ok;
        converted += ok;
    }
    if (gridReal) reg.gridMode = kGridWhole;
    return converted;
}

int32_t RecountCoordArrayCore(const char* contextName, uint32_t recountTyp, int32_t count, const void* inX,
                              const void* inY, void* outX, void* outY, int32_t* status, FpGuard* guard)
{
    return RunBatch<false>(contextName, recountTyp, count, inX, inY, outX, outY, status, guard);
}

// Runs a step's real-mode kernel: true when it has one and it decided the
// point, with its outputs written (a geographic result that is no place
// counts as not decided: the step's own code then fails it); false with the
// registers untouched or so left.
static bool RunRealKernel(const ResolvedStep& step, WorkRegisters& reg)
{
    if (step.fastReal == nullptr || !step.fastReal(step.record, reg)) return false;
    return step.outputKind != kKindRealPair || IsPlace(reg.realX, reg.realY);
}

// A chain in the registers' real mode (kGridReal): each step through its
// real-mode kernel where it has one and the kernel decides (inside its box),
// else through its own code, which is the definition; with never-decide each
// kernel runs and its result is thrown away. The first failing step ends
// the chain.
static int RunChainReal(const Relation* relation, WorkRegisters& reg, FpGuard* guard)
{
    const uint32_t mode = g_module.fastPathMode;
    if (mode == kFastPathExact || g_runReport != nullptr) {
        if (guard != nullptr) guard->EnterX87();
        return RunChain(relation, reg);
    }
    for (uint32_t i = 0; i < relation->stepCount; ++i) {
        const ResolvedStep& step = relation->resolved[i];
        if (mode == kFastPathNeverDecide) {
            const WorkRegisters before = reg;
            if (RunRealKernel(step, reg)) reg = before;
        } else if (RunRealKernel(step, reg)) {
            continue;
        }
        if (guard != nullptr) guard->EnterX87();
        if (!RunStep(step, reg)) return 0;
    }
    return 1;
}

// One point of the real-valued batch on the scalar path: true when its
// chain succeeds with a finite grid pair or a place (IsPlace), written to
// the outputs.
static bool ConvertRealPoint(const Relation* relation, WorkRegisters& reg, FpGuard* guard, const char* x, const char* y,
                             char* xOut, char* yOut)
{
    memcpy(&reg.realX, x, sizeof reg.realX);
    memcpy(&reg.realY, y, sizeof reg.realY);
    if (relation->inputKind == kKindRealPair && !IsLatitude(reg.realX)) return false;
    if (RunChainReal(relation, reg, guard) == 0) return false;
    const bool ok = relation->outputKind == kKindRealPair ? IsPlace(reg.realX, reg.realY)
                                                          : isfinite(reg.realX) && isfinite(reg.realY);
    if (ok) {
        memcpy(xOut, &reg.realX, sizeof reg.realX);
        memcpy(yOut, &reg.realY, sizeof reg.realY);
    }
    return ok;
}

// The real-valued batch: RecountCoordArrayCore's contract over doubles, the
// chain run in the registers' real mode (core/gridpair.h): grid values read
// and written unrounded, a text step failing. A point converts when its
// chain succeeds with a finite grid pair or a place (IsPlace). The registers
// are back in whole mode when it returns.
// A chain whose steps all have real lane kernels runs kFastLanes points at
// a time through them, as the whole-unit batch through its lane kernels.
int32_t RecountCoordArrayRealCore(const char* contextName, uint32_t recountTyp, int32_t count, const double* inX,
                                  const double* inY, double* outX, double* outY, int32_t* status, FpGuard* guard)
{
    return RunBatch<true>(contextName, recountTyp, count, inX, inY, outX, outY, status, guard);
}
