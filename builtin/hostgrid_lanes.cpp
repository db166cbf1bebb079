// The lane kernels of the hostgrid steps (builtin/fast.h). Not yet written: each declines every lane.
#include "builtin/fast.h"

void LanesSevrinkaFiLambda(LaneRegisters& lanes) { lanes.decided = 0; }
void LanesFiLambdaSevrinka(LaneRegisters& lanes) { lanes.decided = 0; }
