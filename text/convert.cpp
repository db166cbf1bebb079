// The text-level conversions: a configured relation run on two texts
// (RecountCoordTxt), two texts of a system read into a host grid pair
// (CoordToSevrinka), a host grid pair shown as two texts of a system
// (DisplaySevrinka), and the decimal-degree conversion to and from the host
// grid that writes over its input texts (RecountCoordJava).
//
// Numbers are read with the readers of text/numbers.cpp and ScanFiLambda,
// texts made with DisplayCoord. RecountCoordTxt fills the working registers
// itself (it chooses how to read its input by the relation it finds) and runs
// the chain; the other three convert through RecountCoord with a request on
// the stack.
//
// Limits, where a caller's text does not fit (the sound choice of this
// library; nothing is cut silently into a different coordinate): a context
// name of more than 8 characters, and a text input of more than 63
// characters for a relation that takes text, make the call fail with 0,
// leaving the outputs as any other failure of that call leaves them.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/engine.h"
#include "core/exports.h"
#include "core/names.h"
#include "core/state.h"
#include "core/systems.h"
#include "core/types.h"
#include "platform/platform.h"
#include "text/text.h"

namespace {

const size_t kJavaTextSize = 12;  // what RecountCoordJava may write into each of its texts

bool ContextNameFits(const char* contextName)
{
    return contextName != nullptr && strnlen(contextName, kContextNameSize) < kContextNameSize;
}

// Runs RecountCoord from `in` to `out`, each in the kind of its system (the
// source and the target of the code). A relation whose chain takes or gives
// another kind would hand the caller values of another type (a double read
// as an int32, a text as a pair): such a relation fails the call instead.
// The context name must fit.
int32_t RecountTyped(const char* contextName, uint32_t code, const CoordValue* in, CoordValue* out)
{
    const Relation* relation = FindRelation(contextName, code);
    if (relation == nullptr) return 0;
    if (relation->inputKind != SystemRelationKind(RecountSource(code)) ||
        relation->outputKind != SystemRelationKind(RecountTarget(code)))
        return 0;
    RecountRequest request;
    if (!BuildRecountRequest(&request, contextName, code, relation->inputKind, in, relation->outputKind, out)) return 0;
    return RecountCoordCore(&request);
}

// Formats a number into a local buffer and copies it over a text of
// RecountCoordJava only when it fits the 12 bytes promised; false otherwise.
bool FormatJavaText(char* formatted, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool FormatJavaText(char* formatted, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vsnprintf(formatted, kTextSize, format, args);
    va_end(args);
    return length >= 0 && (size_t)length < kJavaTextSize;
}

}  // namespace

// Runs the relation of a context and a code on two texts and writes two
// texts with the bare formats of the target system.
//
// Both input texts are trimmed in place (spaces and tabs at both ends) and
// both outputs emptied before anything else, so a failure always leaves the
// trimmed inputs and empty outputs. The input is read by the relation's
// input kind: an integer pair with the lenient integer reading (no number
// reads as 0); a real pair whose chain begins with the Special step
// "FiLambda_WGS84" as decimal degrees (the first comma of each text becomes
// a point, in place); any other real pair with ScanFiLambda, which may fail
// (x first; a failing y leaves realX written); text from the x text, at most
// 63 characters.
//
// Returns the result of DisplayCoord for pair outputs (the low 16 bits of
// the code are the target system), 1 for a text output (the y output stays
// empty), 0 when no relation fits, the chain fails, or the chain's output
// kind is not that of the target system (its registers would be shown as
// values of another type).
int32_t RecountCoordTxtCore(const char* contextName, uint32_t recountTyp, char* xText, char* yText, char* xOut,
                            char* yOut)
{
    if (xText == nullptr || yText == nullptr || xOut == nullptr || yOut == nullptr) return 0;
    TrimBlanks(xText);
    TrimBlanks(yText);
    xOut[0] = '\0';
    yOut[0] = '\0';
    if (g_module.relationCount == 0 || !ContextNameFits(contextName)) return 0;
    const Relation* relation = FindRelation(contextName, recountTyp);
    if (relation == nullptr) return 0;
    if (relation->outputKind != SystemRelationKind(RecountTarget(recountTyp))) return 0;

    WorkRegisters& reg = ThreadRegisters();
    switch (relation->inputKind) {
    case kKindIntPair:
        reg.intX = ReadLenientInteger(xText);
        reg.intY = ReadLenientInteger(yText);
        break;
    case kKindRealPair:
        if (relation->steps[0] == MakeStepCode(kFamilySpecial, 9)) {  // "FiLambda_WGS84"
            ReplaceFirstComma(xText);
            ReplaceFirstComma(yText);
            reg.realX = ReadDecimal(xText) * kRadiansPerDegree;
            reg.realY = ReadDecimal(yText) * kRadiansPerDegree;
        } else {
            if (!ScanFiLambdaCore(xText, &reg.realX)) return 0;
            if (!ScanFiLambdaCore(yText, &reg.realY)) return 0;
        }
        break;
    case kKindText: {
        size_t length = strnlen(xText, kTextSize);
        if (length >= kTextSize) return 0;  // longer than the text register
        memcpy(reg.text, xText, length + 1);
        break;
    }
    default: break;
    }

    if (!RunChain(relation, reg)) return 0;
    switch (relation->outputKind) {
    case kKindIntPair: return DisplayCoordCore(recountTyp, &reg.intX, &reg.intY, xOut, yOut, 0);
    case kKindRealPair: return DisplayCoordCore(recountTyp, &reg.realX, &reg.realY, xOut, yOut, 0);
    case kKindText:
        reg.text[kTextSize - 1] = '\0';
        memcpy(xOut, reg.text, strlen(reg.text) + 1);
        return 1;
    default: return 0;
    }
}

// Shows a host grid pair as two texts of a system (low 16 bits of
// coordSystem), labelled or bare, into the caller's 64-byte buffers.
//
// Both outputs first receive the placeholder "nedefinováno" and keep it on
// every failure. System 1 needs no relation and succeeds whatever the
// context name. Every other system converts through the relation from
// Sevrinka to it; system 6 uses the relation to FiLambda and shows decimal
// degrees. Returns 1, or 0 for a system outside 1 to 7, a context name of
// more than 8 characters, a missing or failing relation (or one whose kinds
// are not those of its systems), or a value DisplayCoord cannot show.
int32_t DisplaySevrinkaCore(const char* contextName, uint32_t coordSystem, const int32_t* hostPair, char* xOut,
                            char* yOut, int32_t labelled)
{
    if (xOut == nullptr || yOut == nullptr) return 0;
    PlatformLoadString(g_module.moduleHandle, kStringUndefined, xOut, (int)kTextSize);
    PlatformLoadString(g_module.moduleHandle, kStringUndefined, yOut, (int)kTextSize);
    if (hostPair == nullptr) return 0;

    uint16_t system = (uint16_t)(coordSystem & 0xffff);
    char xText[kTextSize], yText[kTextSize];
    if (system == kSystemSevrinka) {
        if (!DisplayCoordCore(kSystemSevrinka, &hostPair[0], &hostPair[1], xText, yText, labelled)) return 0;
    } else {
        if (!ContextNameFits(contextName)) return 0;
        const SystemInfo* info = FindSystem(system);
        if (info == nullptr) return 0;
        uint16_t kind = info->kind;
        if (kind != kKindIntPair && kind != kKindRealPair && kind != kKindText) return 0;
        CoordValue in = {}, out = {};
        in.ints[0] = hostPair[0];
        in.ints[1] = hostPair[1];
        if (!RecountTyped(contextName, MakeRecountTyp(kSystemSevrinka, info->via), &in, &out)) return 0;
        if (!DisplayCoordCore(system, CoordValueX(&out, kind), CoordValueY(&out, kind), xText, yText, labelled))
            return 0;
    }
    memcpy(xOut, xText, strlen(xText) + 1);
    memcpy(yOut, yText, strlen(yText) + 1);
    return 1;
}

// Reads two texts of a system (low 16 bits of coordSystem) and converts them
// into a host grid pair, written only on success. The texts are not changed.
//
// System 1 takes the two integers as they are, with no relation and whatever
// the context name. Systems 3, 4 and 7 read integers (a text without a number
// fails), 2 reads ScanFiLambda (which may fail), 6 reads decimal degrees (a
// comma ends the number; cannot fail) and converts through the relation from
// FiLambda, 5 takes the x text (at most 63 characters) as the grid reference.
//
// WGS84 (7) converts through the relation from WGS84 to Sevrinka, like every
// other system, and fails when the context has none: its pair (a UTM easting
// and negated northing) is no host grid pair, and handing it back unconverted
// would give the caller a position hundreds of kilometres away.
//
// Returns 1, or 0 with the output untouched.
int32_t CoordToSevrinkaCore(const char* contextName, uint32_t coordSystem, const char* xText, const char* yText,
                            int32_t* hostPair)
{
    if (xText == nullptr || hostPair == nullptr) return 0;
    uint16_t system = (uint16_t)(coordSystem & 0xffff);
    const SystemInfo* info = FindSystem(system);
    const SystemText* texts = FindSystemText(system);
    if (info == nullptr || texts == nullptr) return 0;
    if (texts->form != kFormText && yText == nullptr) return 0;
    int32_t intPair[2];
    if (system == kSystemSevrinka) {
        if (!ReadInteger(xText, &intPair[0]) || !ReadInteger(yText, &intPair[1])) return 0;
        hostPair[0] = intPair[0];
        hostPair[1] = intPair[1];
        return 1;
    }
    if (!ContextNameFits(contextName)) return 0;

    CoordValue in = {}, out = {};
    switch (texts->form) {
    case kFormIntegers:
        if (!ReadInteger(xText, &in.ints[0]) || !ReadInteger(yText, &in.ints[1])) return 0;
        break;
    case kFormDegrees:
        if (!ScanFiLambdaCore(xText, &in.reals[0]) || !ScanFiLambdaCore(yText, &in.reals[1])) return 0;
        break;
    case kFormDecimal:
        in.reals[0] = ReadDecimal(xText) * kRadiansPerDegree;
        in.reals[1] = ReadDecimal(yText) * kRadiansPerDegree;
        break;
    case kFormText: {
        size_t length = strnlen(xText, kTextSize);
        if (length >= kTextSize) return 0;  // longer than the text register
        memcpy(in.text, xText, length + 1);
        break;
    }
    default: return 0;
    }
    if (!RecountTyped(contextName, MakeRecountTyp(info->via, kSystemSevrinka), &in, &out)) return 0;
    hostPair[0] = out.ints[0];
    hostPair[1] = out.ints[1];
    return 1;
}

// Converts between decimal degrees and the host grid over the input texts,
// by the direction code "FI_SV" (geographic to host grid) or "SV_FI" (host
// grid to geographic), compared ignoring case.
//
// "FI_SV" replaces the first comma of each text by a point, reads both as
// decimal degrees, converts through the relation from FiLambda to Sevrinka
// and writes each integer with "%d". "SV_FI" reads both texts with the
// lenient integer reading, converts through the relation from Sevrinka to
// FiLambda and writes each angle in degrees with "%.6lf" (a point, six
// decimals).
//
// Each text receives at most 12 bytes, what the callers provide: an integer,
// or an angle up to ±180° with six decimals. A far-off host pair whose
// longitude would lie beyond ±180° is no place and fails the conversion;
// a text that would still be longer fails the call too. Returns 1, or 0 with the texts as they were after the comma
// replacement. An unknown direction code, a context name of more than 8
// characters or a null pointer gives 0 with nothing changed.
int32_t RecountCoordJavaCore(const char* contextName, const char* direction, char* xText, char* yText)
{
    if (direction == nullptr || xText == nullptr || yText == nullptr || !ContextNameFits(contextName)) return 0;
    char xResult[kTextSize], yResult[kTextSize];
    if (CompareNoCase(direction, "FI_SV") == 0) {
        ReplaceFirstComma(xText);
        ReplaceFirstComma(yText);
        CoordValue angles = {}, host = {};
        angles.reals[0] = ReadDecimal(xText) * kRadiansPerDegree;
        angles.reals[1] = ReadDecimal(yText) * kRadiansPerDegree;
        if (!RecountTyped(contextName, MakeRecountTyp(kSystemFiLambda, kSystemSevrinka), &angles, &host)) return 0;
        // An int32 needs at most 11 characters: always fits.
        if (!FormatJavaText(xResult, "%d", host.ints[0]) || !FormatJavaText(yResult, "%d", host.ints[1])) return 0;
    } else if (CompareNoCase(direction, "SV_FI") == 0) {
        CoordValue host = {}, angles = {};
        host.ints[0] = ReadLenientInteger(xText);
        host.ints[1] = ReadLenientInteger(yText);
        if (!RecountTyped(contextName, MakeRecountTyp(kSystemSevrinka, kSystemFiLambda), &host, &angles)) return 0;
        double x = angles.reals[0] * kDegreesPerRadian, y = angles.reals[1] * kDegreesPerRadian;
        if (!isfinite(x) || !isfinite(y)) return 0;
        if (!FormatJavaText(xResult, "%.6lf", x) || !FormatJavaText(yResult, "%.6lf", y)) return 0;
    } else {
        return 0;
    }
    memcpy(xText, xResult, strlen(xResult) + 1);
    memcpy(yText, yResult, strlen(yResult) + 1);
    return 1;
}
