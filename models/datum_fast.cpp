// The fast kernels of the datum family steps (core/fastpath.h). Not yet written: each declines.
#include "models/models.h"

bool FastHelmertStep(const void*, WorkRegisters&) { return false; }
bool FastDeltaStep(const void*, WorkRegisters&) { return false; }
