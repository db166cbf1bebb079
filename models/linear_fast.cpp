// The fast kernels of the linear family steps (core/fastpath.h). Not yet written: each declines.
#include "models/models.h"

bool FastLinearStep(const void*, WorkRegisters&) { return false; }
