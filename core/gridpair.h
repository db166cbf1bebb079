// The grid pair of the working registers, as the steps read and write it in
// the registers' two modes (WorkRegisters::gridMode, core/types.h):
//
//   kGridWhole  grid values are whole units in intX, intY: a step that
//               writes a grid pair rounds each value half upwards (the floor
//               of the sum it forms with the half already added) and fails
//               when the floor is NaN or outside the 32-bit range.
//   kGridReal   grid values are doubles in realX, realY, unrounded: a step
//               writes its sum less the half, and fails when a value is NaN
//               or infinite.
//
// Every step that reads or writes a grid pair does it through these two
// functions and nothing else, so that a step's formulas are the same in both
// modes and the whole-unit results stay exactly the rounded ones.
#ifndef VOSTREL_CORE_GRIDPAIR_H
#define VOSTREL_CORE_GRIDPAIR_H

#include <math.h>

#include "core/extended.h"
#include "core/types.h"

// The grid pair a step reads: the integer registers in whole mode, the real
// registers in real mode. Both convert to Extended exactly.
struct GridPair {
    Extended x, y;
};
inline GridPair ReadGridPair(const WorkRegisters& reg)
{
    if (reg.gridMode == kGridReal) return GridPair{reg.realX, reg.realY};
    return GridPair{(Extended)reg.intX, (Extended)reg.intY};
}

// Stores the grid pair whose sums a step formed, each with the half of its
// rounding already added (sumX = x + 1/2). Whole mode: intX = floor(sumX)
// and intY = floor(sumY), or with `negateY` intY = −floor(sumY) (the negation
// of the whole number, taken in Extended, so that a floor of −2^31, whose
// negation leaves the range, fails). Real mode: realX = sumX − 1/2 and
// realY = sumY − 1/2 (or its negation), rounded to double: the value before
// the rounding, to within an ulp of the Extended sum. Returns 1; returns 0,
// storing neither value, when one is NaN or outside the 32-bit range (whole)
// or not finite (real).
inline int StoreGridPair(WorkRegisters& reg, Extended sumX, Extended sumY, bool negateY = false)
{
    if (reg.gridMode == kGridReal) {
        const double x = (double)(sumX - 0.5L);
        const double y = (double)(negateY ? -(sumY - 0.5L) : sumY - 0.5L);
        if (!(isfinite(x) && isfinite(y))) return 0;
        reg.realX = x;
        reg.realY = y;
        return 1;
    }
    int32_t x, y;
    if (!ExtendedToInt32(ExtFloor(sumX), &x)) return 0;
    if (!ExtendedToInt32(negateY ? -ExtFloor(sumY) : ExtFloor(sumY), &y)) return 0;
    reg.intX = x;
    reg.intY = y;
    return 1;
}

#endif  // VOSTREL_CORE_GRIDPAIR_H
