// What the units of the text interface share: the string-table ids, the
// number readers and the small text helpers.
//
// The number readers are the library's own, so that both builds read a text
// alike whatever C runtime and locale the host has (a host that set a locale
// with a decimal comma would otherwise change what strtod and scanf accept).
// They look only at ASCII bytes; a byte of 0x80 or above is never part of a
// number and never white space.
#ifndef VOSTREL_TEXT_TEXT_H
#define VOSTREL_TEXT_TEXT_H

#include <stddef.h>
#include <stdint.h>

// String-table ids. Those of the systems' names, descriptions and formats are
// columns of the systems table (resources/systems.def, FindSystemText).
const uint32_t kStringUndefined = 1000;  // "nedefinováno", the placeholder
const uint32_t kLabelledOffset = 20;     // labelled format = bare format + 20

// How the values of a system are written (DisplayCoord) and read (the text
// exports): the form column of resources/systems.def.
enum SystemForm {
    kFormNone,      // no values: Undefined
    kFormIntegers,  // two integers, each with its format (x, then y at the next id)
    kFormDegrees,   // two angles in degrees, minutes and seconds (formats north, east, south, west)
    kFormDecimal,   // two angles in decimal degrees, no format from the table
    kFormText,      // one text with its format; the y text is empty
};

// The text interface's columns of a system's row: the string ids of its
// display name and its input description (0: none), its form and its first
// bare format id (0: none).
struct SystemText {
    uint32_t nameId;
    uint32_t modelId;
    SystemForm form;
    uint32_t format;
};
// The row of a code (0 to 7), or null for a code of 8 and above.
const SystemText* FindSystemText(uint32_t code);

// π / 180 and 180 / π, the doubles nearest them.
const double kRadiansPerDegree = 0.017453292519943295;
const double kDegreesPerRadian = 57.29577951308232;

// Integer reading, as the "%d" conversion of scanf: skips white space (the C
// locale's: space, tab, line feed, vertical tab, form feed, carriage return),
// takes an optional '+' or '-' and decimal digits (at least one; nothing may
// stand between the sign and the first digit). Characters after the digits
// are ignored. Returns true and sets *value when a number was read. A text
// without a number gives false, *value untouched; so does a number outside
// the signed 32-bit range (scanf leaves that undefined, and a clamped or
// wrapped value would be a different coordinate).
bool ReadInteger(const char* text, int32_t* value);

// Lenient integer reading: as ReadInteger, but a text without a number (or
// with one outside the 32-bit range) gives 0.
int32_t ReadLenientInteger(const char* text);

// Decimal reading: skips the same white space, then takes an optional '+' or
// '-', digits with an optional point and fraction (at least one digit on
// either side of the point), and an optional exponent ('e' or 'E', an optional sign
// and at least one digit; without a digit the 'e' is not part of the number).
// Reading stops at the first character that cannot continue the number: a
// comma, a second point, a letter. No "inf", "nan" or hexadecimal form is
// taken. A text without a number gives 0.0, which is not a failure.
//
// The value is the double nearest the number (ScanDecimalNumber of
// core/numbers.h). A magnitude beyond the double range reads as an infinity
// with its sign, one below it as zero.
double ReadDecimal(const char* text);

// The core of ReadDecimal without the white space: reads the number that
// begins at text (sign first). Returns the position after it, or text itself
// when no number begins there, with *value = 0.0.
const char* ScanDecimal(const char* text, double* value);

// Copies at most size - 1 bytes of source and a NUL into target (size > 0).
void CopyBounded(char* target, const char* source, size_t size);

// Removes spaces and tabs from both ends of text, in place. Other white
// space, such as line breaks, stays.
void TrimBlanks(char* text);

// Replaces the first comma of text by a point, in place.
void ReplaceFirstComma(char* text);

#endif  // VOSTREL_TEXT_TEXT_H
