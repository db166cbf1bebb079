// The fast kernels of the hostgrid steps (builtin/fast.h). Not yet written: each declines.
#include "builtin/fast.h"

bool FastSevrinkaFiLambda(WorkRegisters&) { return false; }
bool FastFiLambdaSevrinka(WorkRegisters&) { return false; }
