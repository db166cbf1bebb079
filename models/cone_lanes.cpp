// The lane kernels of the cone family steps (core/fastpath.h). Not yet written: each declines every lane.
#include "core/fastpath.h"
#include "models/models.h"

void LanesConeStep(const void*, LaneRegisters& lanes) { lanes.decided = 0; }
void LanesConeAlbStep(const void*, LaneRegisters& lanes) { lanes.decided = 0; }
