// The fast kernels of the cone family steps (core/fastpath.h). Not yet written: each declines.
#include "models/models.h"

bool FastConeStep(const void*, WorkRegisters&) { return false; }
bool FastConeAlbStep(const void*, WorkRegisters&) { return false; }
