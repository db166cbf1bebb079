// The fast kernels of the krovak steps (builtin/fast.h). Not yet written: each declines.
#include "builtin/fast.h"

bool FastKrovakFiLambda(WorkRegisters&) { return false; }
bool FastFiLambdaKrovak(WorkRegisters&) { return false; }
