// The lane kernels of the datum family steps (core/fastpath.h). Not yet written: each declines every lane.
#include "core/fastpath.h"
#include "models/models.h"

void LanesHelmertStep(const void*, LaneRegisters& lanes) { lanes.decided = 0; }
void LanesDeltaStep(const void*, LaneRegisters& lanes) { lanes.decided = 0; }
