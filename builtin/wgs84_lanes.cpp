// The lane kernels of the wgs84 steps (builtin/fast.h). Not yet written: each declines every lane.
#include "builtin/fast.h"

void LanesFiLambdaWgs84(LaneRegisters& lanes) { lanes.decided = 0; }
void LanesWgs84FiLambda(LaneRegisters& lanes) { lanes.decided = 0; }
