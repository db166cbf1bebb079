// The scanner of model value texts: the formatted-input conventions of
// "%lf,%lf,...,%s" for the model formats, written out so that both
// builds read a text identically (C runtimes differ in what their scanf and
// strtod accept beyond plain decimals: "inf", "nan", hexadecimal, the
// locale's decimal point).
//
// What is accepted:
//   - White space is the six bytes of the C locale: blank, \t, \n, \v, \f, \r.
//   - %lf skips white space, then reads one decimal number: an optional sign,
//     digits with an optional point and fraction (at least one digit in all:
//     "5", "5.", ".5", "-0.25"), and an optional exponent: e or E, an optional
//     sign, at least one digit. The point is always "." whatever the locale.
//     An "e" that is not followed by exponent digits is a mismatch, as in the
//     C standard's scanf ("1e" is a prefix of a number but not a number).
//     "inf", "nan" and "0x..." are not numbers here: "0x10" reads the number
//     0 and then meets "x".
//   - A comma of the format matches only a comma at that very place: a blank
//     before it is a mismatch; a blank after it is skipped by the next %lf.
//   - %s skips white space and reads the run of non-white bytes after it,
//     whole, however long; nothing (the end of the text) is a mismatch.
//   - 'p' (a path) skips white space and reads every byte up to the next
//     comma or the end of the text, without the white space before that;
//     nothing is a mismatch. Blanks inside a path are kept.
//   - Scanning stops at the first mismatch; what follows the last item is
//     ignored.
// A number is the double nearest it, read by the shared decimal reader of
// core/numbers.h with the %lf rule for a dangling exponent. Values beyond the
// double range become infinity or zero.
#include "core/ascii.h"
#include "core/names.h"
#include "core/numbers.h"
#include "core/dispatch.h"

static const char* SkipWhite(const char* p)
{
    while (IsAsciiSpace(*p)) ++p;
    return p;
}

// Reads one number at *p (after white space). On success stores it, moves *p
// past it and returns true; on a mismatch returns false.
static bool ScanNumber(const char** p, double* value)
{
    const char* end = ScanDecimalNumber(SkipWhite(*p), kExponentMismatch, value);
    if (end == nullptr) return false;
    *p = end;
    return true;
}

int ScanModelText(const char* text, const char* format, ModelItems* items)
{
    const char* p = text;
    double* number = items->numbers;
    int converted = 0;
    for (const char* f = format; *f != '\0'; ++f) {
        if (f != format) {
            if (*p != ',') break;
            ++p;
        }
        if (*f == 'f') {
            if (number == items->numbers + kMaxModelNumbers) break;
            if (!ScanNumber(&p, number++)) break;
        } else if (*f == 'p') {
            p = SkipWhite(p);
            const char* start = p;
            while (*p != '\0' && *p != ',') ++p;
            const char* end = p;
            while (end > start && IsAsciiSpace(end[-1])) --end;
            if (end == start) break;
            items->path = start;
            items->pathLength = (size_t)(end - start);
        } else {
            p = SkipWhite(p);
            const char* start = p;
            while (*p != '\0' && !IsAsciiSpace(*p)) ++p;
            if (p == start) break;
            items->word = start;
            items->wordLength = (size_t)(p - start);
        }
        ++converted;
    }
    return converted;
}

bool IsForwardWord(const char* word, size_t length)
{
    static const char kForward[] = "Forward";
    return length == sizeof kForward - 1 && CompareNoCaseN(word, kForward, length) == 0;
}
