// The table of 100 km grid squares read by the OS grid reference steps
// (builtin/gridref.cpp): its record, the table itself (two sorted copies),
// its loading at attach and its orders.
#ifndef VOSTREL_BUILTIN_GRIDREF_H
#define VOSTREL_BUILTIN_GRIDREF_H

#include <stdint.h>

// One 100 km square of the National Grid, as stored in the "SQUARE" resource:
// 7 bytes, little-endian, no padding.
#pragma pack(push, 1)
struct GridSquare {
    char name[3];
    int16_t eastIndex;
    int16_t northIndex;
};
#pragma pack(pop)
static_assert(sizeof(GridSquare) == 7, "a grid square record is 7 bytes");

// The two sorted copies of the table and their count, built at attach (by
// the built-in steps' LoadBuiltinTables) and freed at detach; written only
// then, like the module state.
struct SquareTable {
    uint32_t count;
    GridSquare* byName;
    GridSquare* byIndex;
};
extern SquareTable g_squares;

// Loads the two sorted copies from the module's "SQUARE" resource; frees them.
int LoadSquareTable(void);
void FreeSquareTable(void);

// The orders of the two sorted copies of the grid-square table (qsort style).
int CompareSquareNames(const void* a, const void* b);
int CompareSquareIndices(const void* a, const void* b);

#endif  // VOSTREL_BUILTIN_GRIDREF_H
