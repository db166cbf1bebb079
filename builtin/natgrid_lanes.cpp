// The lane kernels of the natgrid steps (builtin/fast.h). Not yet written: each declines every lane.
#include "builtin/fast.h"

void LanesNatGridFiLambda(LaneRegisters& lanes) { lanes.decided = 0; }
void LanesFiLambdaNatGrid(LaneRegisters& lanes) { lanes.decided = 0; }
