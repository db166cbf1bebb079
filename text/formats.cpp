// Coordinate text formats: a pair of values of one coordinate system as two
// texts (DisplayCoord), a geographic angle read from free text
// (ScanFiLambda), and the display name and input description of a system
// (LoadCoordString, LoadCoordModel).
//
// Every user-visible text comes from the string table (ids 1000 to 1051),
// loaded through the platform in the module's 8-bit code page; the formats
// are printf formats from the same table, so the degree sign and the
// hemisphere words reach the caller in the code page of the names. Nothing
// here holds national text of its own.
//
// Angles are radians in the values and degrees in the texts; latitude is the
// x value, longitude the y value, north and east positive. Formatting uses
// snprintf, which both builds take from a C99-conforming printf (glibc, and
// mingw's own rather than msvcrt's), so "%d", "%02d", "%04.1f" and "%.9g"
// give the same bytes on both. Reading uses the readers of text/numbers.cpp.
// No working register is read or written.
#include <stdio.h>
#include <string.h>

#include "core/exports.h"
#include "core/extended.h"
#include "core/state.h"
#include "core/systems.h"
#include "core/types.h"
#include "platform/platform.h"
#include "text/text.h"

namespace {

const double kArcsecondsPerRadian = 206264.80624709636;  // 180 × 3600 / π, the double nearest it
// The reciprocals by which the degree steps multiply instead of dividing,
// held in extended precision.
const Extended kInverse3600 = 1.0L / 3600.0L;
const Extended kInverse60 = 1.0L / 60.0L;

// The text columns of the systems table, indexed by code (the rows stand in
// code order; core/systems.cpp checks it).
const SystemText kSystemTexts[] = {
#define SYSTEM(code, word, relation, kind, via, then, name, model, form, format, x0, x1, y0, y1, area, axes, show) \
    {name, model, form, format},
#include "resources/systems.def"
#undef SYSTEM
};
static_assert(sizeof kSystemTexts / sizeof kSystemTexts[0] == kSystemCount, "one row per code");

// Loads a format of the bare or the labelled set into a 64-byte buffer. An
// absent string leaves an empty format, which prints an empty text.
void LoadFormat(uint32_t bareId, int32_t labelled, char* format)
{
    uint32_t id = labelled != 0 ? bareId + kLabelledOffset : bareId;
    if (PlatformLoadString(g_module.moduleHandle, id, format, (int)kTextSize) <= 0) format[0] = '\0';
}

// Prints one integer with the format of an axis.
void FormatInteger(const void* value, uint32_t bareId, int32_t labelled, char* out)
{
    char format[kTextSize];
    int32_t v;
    memcpy(&v, value, sizeof v);
    LoadFormat(bareId, labelled, format);
    snprintf(out, kTextSize, format, v);
}

// Degrees, minutes and seconds of one angle (radians) with the format of its
// hemisphere. The sign test reads the angle itself, so -0.0 counts as north
// or east; the steps work on the magnitude, and every intermediate is a
// double (the extended products are rounded to double before the floor).
//
// Deliberately, the seconds are rounded only by the printing: a remainder
// from 59.95 up to just below 60 prints as 60.0 and is not carried into the
// minutes (49.999999° prints 49°59'60.0"). That is the system's format.
//
// Returns false for an angle that is not finite or whose degrees do not fit
// a 32-bit integer; nothing is written then.
bool FormatDegrees(const void* value, uint32_t positiveId, uint32_t negativeId, int32_t labelled, char* out)
{
    double v;
    memcpy(&v, value, sizeof v);
    if (!isfinite(v)) return false;
    double a = fabs(v) * kArcsecondsPerRadian;
    double d = floor((double)(a * kInverse3600));
    a = a - 3600.0 * d;
    double m = floor((double)(a * kInverse60));
    double s = a - 60.0 * m;
    int32_t degrees, minutes;
    if (!ExtendedToInt32(d, &degrees) || !ExtendedToInt32(m, &minutes)) return false;
    char format[kTextSize];
    LoadFormat(v >= 0.0 ? positiveId : negativeId, labelled, format);
    snprintf(out, kTextSize, format, degrees, minutes, s);
    return true;
}

// An angle (radians) in decimal degrees: the "%g" conversion with 9
// significant digits, trailing zeros and point dropped, exponent form below
// 1e-4 and from 1e9. No format from the table is used. Returns false for a
// value that is not finite, whose text would differ between C runtimes
// ("nan", "-nan", "inf", "1.#INF").
bool FormatDecimalDegrees(const void* value, char* out)
{
    double v;
    memcpy(&v, value, sizeof v);
    double g = v * kDegreesPerRadian;
    if (!isfinite(g)) return false;
    snprintf(out, kTextSize, "%.9g", g);
    return true;
}

// A grid reference with the text format. The caller's text is taken up to
// its first 63 characters: every output text is bounded to the 64 bytes the
// callers provide (a longer text is no grid reference the library made).
void FormatGridReference(const void* value, uint32_t bareId, int32_t labelled, char* out)
{
    char reference[kTextSize];
    CopyBounded(reference, (const char*)value, sizeof reference);
    char format[kTextSize];
    LoadFormat(bareId, labelled, format);
    snprintf(out, kTextSize, format, reference);
}

// Loads the string of an id into the caller's buffer with the caller's size.
// The count of characters copied; 0 when none was, including a size of 1 or
// less (a size of 1 still receives the terminating zero).
int LoadStringInto(uint32_t id, char* buffer, int32_t size)
{
    if (buffer == nullptr || size <= 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    return PlatformLoadString(g_module.moduleHandle, id, buffer, size);
}

}  // namespace

const SystemText* FindSystemText(uint32_t code) { return code < kSystemCount ? &kSystemTexts[code] : nullptr; }

// Formats a pair of one coordinate system (low 16 bits of coordSystem) as two
// texts, x first, into the caller's 64-byte buffers. Integer systems (1, 3,
// 4, 7) read an int32 at x and y, the geographic ones (2, 6) a double
// (radians), OrdSurv (5) the text at x and leaves the y text empty. The
// labelled flag chooses the labelled formats; system 6 has no formats and
// ignores it. Every text is bounded to 64 bytes with its NUL, since the
// caller gives no size.
//
// Returns 1, or 0 with nothing written for a system outside 1 to 7, for a
// null pointer, or for a geographic value that is not finite or whose degrees
// do not fit 32 bits (such a value is no angle; its text would be undefined).
// Both texts are made in local buffers first, so a failure writes neither.
int32_t DisplayCoordCore(uint32_t coordSystem, const void* x, const void* y, char* xOut, char* yOut, int32_t labelled)
{
    const SystemText* system = FindSystemText(coordSystem & 0xffff);
    if (system == nullptr || x == nullptr || xOut == nullptr || yOut == nullptr) return 0;
    if (system->form != kFormText && y == nullptr) return 0;
    char xText[kTextSize] = "", yText[kTextSize] = "";
    uint32_t format = system->format;
    switch (system->form) {
    case kFormIntegers:
        FormatInteger(x, format, labelled, xText);
        FormatInteger(y, format + 1, labelled, yText);
        break;
    case kFormDegrees:  // north, east, south, west
        if (!FormatDegrees(x, format, format + 2, labelled, xText)) return 0;
        if (!FormatDegrees(y, format + 1, format + 3, labelled, yText)) return 0;
        break;
    case kFormText: FormatGridReference(x, format, labelled, xText); break;
    case kFormDecimal:
        if (!FormatDecimalDegrees(x, xText) || !FormatDecimalDegrees(y, yText)) return 0;
        break;
    default: return 0;
    }
    memcpy(xOut, xText, strlen(xText) + 1);
    memcpy(yOut, yText, strlen(yText) + 1);
    return 1;
}

// Reads one geographic angle from free text into radians.
//
// The number characters are "0123456789.,"; a comma is a decimal point and is
// stored as '.'. Every other character separates numbers. The walk stops at
// the end of the text or once three numbers are complete, so a fourth number
// is ignored. A number that a separator ends must have an integer part below
// 100; the number that runs to the end of the text is not tested (so "150.5"
// and "50 2 170" are accepted while "150 30 0" and "50 2 170 " are not: the
// test belongs to the separator, and is kept as the system reads angles).
// One number is decimal degrees; three are degrees, minutes and seconds;
// none or two fail. A '-' anywhere in the text, even after the third number,
// makes the angle negative.
//
// A number is collected in a 64-byte buffer; one of more than 63 characters
// fails the parse, so no text of numbers is cut into a different angle. A
// number made only of points reads as 0.
//
// Returns 1, or 0 with *radians unchanged.
int32_t ScanFiLambdaCore(const char* text, double* radians)
{
    if (text == nullptr || radians == nullptr) return 0;
    double numbers[3];
    int completed = 0;
    char current[kTextSize];
    size_t length = 0;
    bool open = false;
    const char* p = text;
    for (; *p != '\0' && completed < 3; ++p) {
        char c = *p;
        bool numberCharacter = (c >= '0' && c <= '9') || c == '.' || c == ',';
        if (numberCharacter) {
            if (length == sizeof current - 1) return 0;  // a number of more than 63 characters
            current[length++] = c == ',' ? '.' : c;
            open = true;
            continue;
        }
        if (!open) continue;
        current[length] = '\0';
        // The integer part: the leading digits, up to the first point.
        int32_t whole = 0;
        for (const char* q = current; *q >= '0' && *q <= '9'; ++q) {
            whole = whole * 10 + (*q - '0');
            if (whole >= 100) return 0;
        }
        ScanDecimal(current, &numbers[completed++]);
        open = false;
        length = 0;
    }
    if (open) {  // the number that runs to the end of the text: no range test
        current[length] = '\0';
        ScanDecimal(current, &numbers[completed++]);
    }

    double degrees;
    if (completed == 1) {
        degrees = numbers[0];
    } else if (completed == 3) {
        Extended sum = (Extended)numbers[0] + (Extended)numbers[1] * kInverse60 + (Extended)numbers[2] * kInverse3600;
        degrees = (double)sum;
    } else {
        return 0;
    }
    double result = degrees * kRadiansPerDegree;
    if (strchr(text, '-') != nullptr) result = -result;
    *radians = result;
    return 1;
}

// The display name of a system (low 16 bits of code) into the caller's
// buffer of the given size, cut to size - 1 characters. A code outside 1 to 7
// gives the placeholder "nedefinováno" and is no failure. Returns 1 when at
// least one character was copied.
int32_t LoadCoordStringCore(uint32_t code, char* buffer, int32_t size)
{
    const SystemText* system = FindSystemText(code & 0xffff);
    uint32_t id = system != nullptr ? system->nameId : kStringUndefined;
    return LoadStringInto(id, buffer, size) > 0 ? 1 : 0;
}

// The one-line description of the form in which a system's values are
// entered, cut to size - 1 characters (text 1012 has 111). A code without a
// description (0, 7 and above) gives an empty text and 0. Returns 1 when at
// least one character was copied.
int32_t LoadCoordModelCore(uint32_t code, char* buffer, int32_t size)
{
    const SystemText* system = FindSystemText(code & 0xffff);
    if (system == nullptr || system->modelId == 0) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return 0;
    }
    return LoadStringInto(system->modelId, buffer, size) > 0 ? 1 : 0;
}
