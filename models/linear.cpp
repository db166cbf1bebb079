// The Linear model: an affine map of the integer pair onto another integer
// grid, rounded to whole units.
//
//   X' = floor(((x * m11 + 0.5) + y * m12) + dx)
//   Y' = floor(((x * m21 + 0.5) + y * m22) + dy)
//
// Reads intX, intY; writes intX, intY. Arithmetic in Extended, the additions
// in exactly this order. Adding 0.5 before flooring rounds to the nearest
// integer with halves going up (towards plus infinity): with m11 = 0.5,
// X = -1 gives 0 and X = -3 gives -1. Deliberate; do not "fix" to
// round-half-away-from-zero.
#include "core/extended.h"
#include "core/gridpair.h"
#include "core/state.h"
#include "core/types.h"
#include "models/linear.h"

// Store items 1 to 6 in field order; nothing is derived.
const char* SetUpLinearModel(void* record, const ModelItems& items)
{
    LinearModel* m = (LinearModel*)record;
    m->m11 = items.numbers[0];
    m->m21 = items.numbers[1];
    m->m12 = items.numbers[2];
    m->m22 = items.numbers[3];
    m->dx = items.numbers[4];
    m->dy = items.numbers[5];
    return nullptr;
}

// A Linear step takes and gives an integer pair.
uint16_t LinearKinds(const void* record, int side) { return kKindIntPair; }

// The two sums the step floors, X' then Y'.
void LinearSums(const LinearModel& m, Extended x, Extended y, Extended sums[2])
{
    sums[0] = ((x * m.m11 + 0.5L) + y * m.m12) + m.dx;
    sums[1] = ((x * m.m21 + 0.5L) + y * m.m22) + m.dy;
}

// Both results are computed from the input pair before either is stored.
// Returns 0, leaving both integer registers untouched, when a result is not a
// number or lies outside the signed 32-bit range (a model with an infinite or
// huge coefficient); otherwise 1.
int RunLinearStep(const void* record, WorkRegisters& reg)
{
    const GridPair grid = ReadGridPair(reg);
    Extended sums[2];
    LinearSums(*(const LinearModel*)record, grid.x, grid.y, sums);
    return StoreGridPair(reg, sums[0], sums[1]);
}
