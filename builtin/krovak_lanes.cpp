// The lane kernels of the krovak steps (builtin/fast.h). Not yet written: each declines every lane.
#include "builtin/fast.h"

void LanesKrovakFiLambda(LaneRegisters& lanes) { lanes.decided = 0; }
void LanesFiLambdaKrovak(LaneRegisters& lanes) { lanes.decided = 0; }
