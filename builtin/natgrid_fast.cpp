// The fast kernels of the natgrid steps (builtin/fast.h). Not yet written: each declines.
#include "builtin/fast.h"

bool FastNatGridFiLambda(WorkRegisters&) { return false; }
bool FastFiLambdaNatGrid(WorkRegisters&) { return false; }
