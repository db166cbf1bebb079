// Number reading shared by every text the library reads (model values, the
// text exports, grid references, the tool's input): one grammar check and one
// conversion for decimal numbers, one for integers. Only ASCII bytes count:
// a byte of 0x80 or above is never part of a number; the point is always '.',
// whatever the locale.
#ifndef VOSTREL_CORE_NUMBERS_H
#define VOSTREL_CORE_NUMBERS_H

#include <stdint.h>

// What an 'e' or 'E' that no exponent digit follows does to a decimal number.
// The two readings differ by design: the model store reads its values as the
// %lf conversion of scanf, for which "1e" is a prefix of a number but no
// number; the text exports read as far as the text can continue a number.
enum DanglingExponent {
    kExponentEndsNumber,  // "3e" reads 3 and stops at the 'e'
    kExponentMismatch,    // "3e" is no number
};

// Reads the decimal number that begins at text (no white space is skipped):
// an optional '+' or '-', digits with an optional point and fraction (at
// least one digit in all: "5", "5.", ".5"), and an optional exponent ('e' or
// 'E', an optional sign, at least one digit; without a digit as `dangling`
// says). No "inf", "nan" or hexadecimal form is taken: "0x10" reads 0.
//
// The value is the double nearest the decimal number (std::from_chars, which
// rounds correctly and ignores the locale on both builds); "-0" gives -0.0.
// A magnitude beyond the double range reads as an infinity with its sign, one
// below the smallest subnormal as a zero with its sign.
//
// Returns the position after the number and sets *value, or returns null
// with *value untouched when no number begins at text.
const char* ScanDecimalNumber(const char* text, DanglingExponent dangling, double* value);

// Reads a decimal integer as the %d conversion of scanf does, from text up to
// end (a NUL also ends it): white space skipped, an optional '+' or '-' and
// at least one digit, nothing between the sign and the first digit; reading
// stops at the first byte that is not a digit. Returns the position after the
// digits and sets *value, or returns null with *value untouched when there is
// no digit or the number lies outside the signed 32-bit range (which scanf
// leaves undefined, and a clamped or wrapped value would be another number).
const char* ScanInteger(const char* text, const char* end, int32_t* value);

#endif  // VOSTREL_CORE_NUMBERS_H
