// The expansion of a grid reference of any precision into the library's
// form (ExpandGridRef): the one reading that the tool and the Python package
// share.
//
// The text is read up to its NUL and no further, whatever its length (blanks
// between the letters and the digits may be many); the result has at most 14
// characters, well within the 64-byte output.
#include <stddef.h>
#include <stdint.h>

#include "vostrel.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// The reason code of text, 0 when it is a grid reference, with its square's
// letters and its easting and northing in metres.
int32_t ReadReference(const char* text, char square[2], int32_t value[2])
{
    const char* p = SkipBlanks(text);
    if (!IsAsciiLetter(p[0]) || !IsAsciiLetter(p[1])) return VOSTREL_GRIDREF_LETTERS;
    square[0] = Upper(p[0]);
    square[1] = Upper(p[1]);
    p = SkipBlanks(p + 2);
    const char* groups[2] = {nullptr, nullptr};
    size_t lengths[2] = {0, 0}, count = 0;
    while (IsDigit(*p)) {
        if (count == 2) return VOSTREL_GRIDREF_FORM;  // a third group
        groups[count] = p;
        while (IsDigit(*p)) ++p;
        lengths[count] = (size_t)(p - groups[count]);
        ++count;
        p = SkipBlanks(p);
    }
    if (*p != '\0' || count == 0) return VOSTREL_GRIDREF_FORM;
    size_t digits;
    if (count == 1) {
        if (lengths[0] % 2 != 0 || lengths[0] > 10) return VOSTREL_GRIDREF_DIGITS;
        digits = lengths[0] / 2;
        groups[1] = groups[0] + digits;
    } else {
        if (lengths[0] != lengths[1] || lengths[0] > 5) return VOSTREL_GRIDREF_GROUPS;
        digits = lengths[0];
    }
    for (int axis = 0; axis < 2; ++axis) {
        int32_t v = 0;
        for (size_t i = 0; i < 5; ++i) v = v * 10 + (i < digits ? groups[axis][i] - '0' : 0);
        value[axis] = v;
    }
    return 0;
}

// Writes the five digits of value (0 to 99999) at out.
void PutFiveDigits(char* out, int32_t value)
{
    for (int i = 4; i >= 0; --i) {
        out[i] = (char)('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

VOSTREL_API int32_t VOSTREL_CALL ExpandGridRef(const char* text, char* out, int32_t* reason)
{
    int32_t code = VOSTREL_GRIDREF_NULL;
    char square[2];
    int32_t value[2];
    if (text != nullptr && out != nullptr) code = ReadReference(text, square, value);
    if (reason != nullptr) *reason = code;
    if (code != 0) return 0;
    // "TQ 38800 77300": 14 characters and the NUL.
    out[0] = square[0];
    out[1] = square[1];
    out[2] = ' ';
    PutFiveDigits(out + 3, value[0]);
    out[8] = ' ';
    PutFiveDigits(out + 9, value[1]);
    out[14] = '\0';
    return 1;
}
