// The fast kernels of the krovak family steps (core/fastpath.h). Not yet written: each declines.
#include "models/models.h"

bool FastKrovakStep(const void*, WorkRegisters&) { return false; }
