// The lane kernels of the krovak family steps (core/fastpath.h). Not yet written: each declines every lane.
#include "core/fastpath.h"
#include "models/models.h"

void LanesKrovakStep(const void*, LaneRegisters& lanes) { lanes.decided = 0; }
