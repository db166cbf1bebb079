// The OS grid reference steps and the table of 100 km grid squares.
//
//   "NatGrid_OrdSurv" (Special 7): reads intX = easting, intY = northing
//       (National Grid metres); writes text = a grid reference such as
//       "TQ 15783 25731".
//   "OrdSurv_NatGrid" (Special 8): reads text; writes intX, intY.
//
// A grid reference is the two-letter name of a 100 km square and the easting
// and northing within it, in metres whatever their number of digits
// ("TQ 157 257" is 157 m and 257 m into TQ). The squares come from the
// library's "SQUARE" resource: packed 7-byte records (name with its NUL, east
// and north index of the south-west corner in units of 100 km), loaded at
// attach into two copies, one sorted by name and one by index pair, and
// searched by bisection. Unlike the other built-in steps these two fail
// (return 0) when no square fits, which ends the chain.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "builtin/builtin.h"
#include "builtin/gridref.h"
#include "core/ascii.h"
#include "core/blocks.h"
#include "core/names.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/types.h"
#include "platform/platform.h"

SquareTable g_squares;

namespace {

const int32_t kSquareSize = 100000;      // metres per square side
const uint32_t kStringUndefined = 1000;  // "nedefinováno", the placeholder of an undefined value
const size_t kNameFieldSize = 8;         // the field the name token is read into, with its NUL

// Reads one decimal integer as the scan conversion %d does (ScanInteger of
// core/numbers.h): leading blanks of the C locale skipped, an optional sign,
// at least one digit; reading stops at the first character that is not a
// digit. Returns false when there is no digit, and also when the number lies
// outside the 32-bit range (a conversion that could not be represented; the
// step then fails with its registers untouched). *cursor moves past what was
// read; end bounds the text.
bool ReadInteger(const char** cursor, const char* end, int32_t* value)
{
    const char* next = ScanInteger(*cursor, end, value);
    if (next == nullptr) return false;
    *cursor = next;
    return true;
}

const GridSquare* FindSquareByIndex(int16_t eastIndex, int16_t northIndex)
{
    if (g_squares.byIndex == nullptr || g_squares.count == 0) return nullptr;
    GridSquare key = {};
    key.eastIndex = eastIndex;
    key.northIndex = northIndex;
    return (const GridSquare*)bsearch(&key, g_squares.byIndex, g_squares.count, sizeof(GridSquare),
                                      CompareSquareIndices);
}

const GridSquare* FindSquareByName(const char* name)
{
    if (g_squares.byName == nullptr || g_squares.count == 0) return nullptr;
    return (const GridSquare*)bsearch(name, g_squares.byName, g_squares.count, sizeof(GridSquare), CompareSquareNames);
}

}  // namespace

// Orders squares by name, ignoring the case of ASCII letters (CompareNoCase).
// Each argument begins with a NUL-terminated name: a GridSquare record, or,
// as the key of a lookup, a name field of its own (which may be longer than
// a record's).
int CompareSquareNames(const void* a, const void* b) { return CompareNoCase((const char*)a, (const char*)b); }

// Orders squares by east index, then by north index (signed 16-bit values).
int CompareSquareIndices(const void* a, const void* b)
{
    const GridSquare* x = (const GridSquare*)a;
    const GridSquare* y = (const GridSquare*)b;
    if (x->eastIndex != y->eastIndex) return (int)x->eastIndex - (int)y->eastIndex;
    return (int)x->northIndex - (int)y->northIndex;
}

// Builds the two sorted copies of the "SQUARE" resource, each in a movable
// memory block of its own. Returns 1 on success. Returns 0 when the resource
// is missing or a block cannot be allocated; squareCount is then 0 and no
// block is held, so that both steps take their failure paths. A trailing
// partial record is ignored.
int LoadSquareTable(void)
{
    g_squares.count = 0;
    uint32_t size = 0;
    const void* bytes = PlatformFindResource(g_module.moduleHandle, "SQUARE", &size);
    if (bytes == nullptr) return 0;
    const uint32_t count = size / (uint32_t)sizeof(GridSquare);

    void* byName = nullptr;
    void* byIndex = nullptr;
    if (!AllocBlock(&byName, size, kBlockMoveable)) return 0;
    if (!AllocBlock(&byIndex, size, kBlockMoveable)) {
        FreeBlock(&byName);
        return 0;
    }
    memcpy(byName, bytes, size);
    memcpy(byIndex, bytes, size);
    g_squares.byName = (GridSquare*)byName;
    g_squares.byIndex = (GridSquare*)byIndex;
    // Every name ends within its record, even in a damaged resource, so that
    // no comparison or formatting reads past it. The table's own names are
    // two letters and a NUL and do not change.
    for (uint32_t i = 0; i < count; ++i) {
        g_squares.byName[i].name[sizeof g_squares.byName[i].name - 1] = '\0';
        g_squares.byIndex[i].name[sizeof g_squares.byIndex[i].name - 1] = '\0';
    }
    qsort(byName, count, sizeof(GridSquare), CompareSquareNames);
    qsort(byIndex, count, sizeof(GridSquare), CompareSquareIndices);
    g_squares.count = count;
    return 1;
}

// Frees the two copies (the second only when the first could be freed) and
// empties the table.
void FreeSquareTable(void)
{
    g_squares.count = 0;
    void* byName = g_squares.byName;
    void* byIndex = g_squares.byIndex;
    if (FreeBlock(&byName)) FreeBlock(&byIndex);
    g_squares.byName = (GridSquare*)byName;
    g_squares.byIndex = (GridSquare*)byIndex;
}

// "NatGrid_OrdSurv": writes the grid reference of (intX, intY) into text:
// "%s %05d %05d" of the square's name and the remainders of E and N by
// 100000 m. The square's indices are E / 100000 and N / 100000 truncated
// towards zero, and the remainders carry the sign of E and N: (-50, 100)
// lies in SV (index 0, 0) and gives "SV -0050 00100", which reads back as
// (-50, 100). Deliberate; do not move negative values into the square to
// the west or south. Returns 1.
//
// When no square has these indices (or the table is not loaded), text
// receives the placeholder "nedefinováno" of the string table (empty if the
// string cannot be loaded), intX and intY stay as they are, and the step
// returns 0.
//
// A grid reference holds whole metres: in the registers' real mode (unrounded
// grid values, core/gridpair.h) both grid reference steps fail at once,
// touching nothing, so that a chain through one never rounds a real value.
int RunNatGridOrdSurv(WorkRegisters& reg)
{
    if (reg.gridMode == kGridReal) return 0;
    const int32_t east = reg.intX;
    const int32_t north = reg.intY;
    const GridSquare* square = FindSquareByIndex((int16_t)(east / kSquareSize), (int16_t)(north / kSquareSize));
    if (square == nullptr) {
        if (PlatformLoadString(g_module.moduleHandle, kStringUndefined, reg.text, (int)kTextSize) <= 0)
            reg.text[0] = '\0';
        return 0;
    }
    snprintf(reg.text, kTextSize, "%s %05d %05d", square->name, (int)(east % kSquareSize), (int)(north % kSquareSize));
    return 1;
}

// "OrdSurv_NatGrid": reads text as the scan format "%s %d %d" does (a token
// of non-blank characters, then two decimal integers e and n, leading blanks
// skipped; whatever follows them is ignored) and writes
//   intX = east index·100000 + e,  intY = north index·100000 + n.
// The numbers are metres within the square whatever their number of digits,
// and neither is limited to the square: an offset of 100000 or more, or a
// negative one, is simply added. Returns 1.
//
// Failures, returning 0:
// - fewer than three fields (no token, or a number missing or without a
//   digit): intX and intY unchanged;
// - a number outside the 32-bit range: intX and intY unchanged (%d could not
//   represent it);
// - a token that names no square (a token longer than the 8-byte name field
//   names none), or the table is not loaded: intX = intY = 0;
// - a sum outside the 32-bit range: intX and intY unchanged (no such grid
//   pair can be stored).
// The text is read up to its NUL, at most the 63 characters of the register.
int RunOrdSurvNatGrid(WorkRegisters& reg)
{
    if (reg.gridMode == kGridReal) return 0;
    const char* p = reg.text;
    const char* end = reg.text + strnlen(reg.text, kTextSize - 1);

    while (p < end && IsAsciiSpace(*p)) ++p;
    if (p >= end) return 0;
    char name[kNameFieldSize];
    size_t length = 0;
    bool tooLong = false;
    for (; p < end && !IsAsciiSpace(*p); ++p) {
        if (length < sizeof name - 1)
            name[length++] = *p;
        else
            tooLong = true;
    }
    name[length] = '\0';

    int32_t e, n;
    if (!ReadInteger(&p, end, &e) || !ReadInteger(&p, end, &n)) return 0;

    const GridSquare* square = tooLong ? nullptr : FindSquareByName(name);
    if (square == nullptr) {
        reg.intX = 0;
        reg.intY = 0;
        return 0;
    }
    const int64_t x = (int64_t)square->eastIndex * kSquareSize + e;
    const int64_t y = (int64_t)square->northIndex * kSquareSize + n;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return 0;
    reg.intX = (int32_t)x;
    reg.intY = (int32_t)y;
    return 1;
}
