// The fast kernels of the wgs84 steps (builtin/fast.h). Not yet written: each declines.
#include "builtin/fast.h"

bool FastFiLambdaWgs84(WorkRegisters&) { return false; }
bool FastWgs84FiLambda(WorkRegisters&) { return false; }
