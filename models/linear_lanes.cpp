// The lane kernels of the linear family steps (core/fastpath.h). Not yet written: each declines every lane.
#include "core/fastpath.h"
#include "models/models.h"

void LanesLinearStep(const void*, LaneRegisters& lanes) { lanes.decided = 0; }
