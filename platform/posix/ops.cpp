// The POSIX backend's table of operations: Posix<Name> for each line of
// platform_ops.def.
#include "platform/posix/backend.h"

#define PLATFORM_OP(result, Name, slot, parameters, arguments) .slot = Posix##Name,
constexpr PlatformOps kPlatformDefaultOps = {
#include "platform/platform_ops.def"
};
#undef PLATFORM_OP

PlatformOps g_platform = kPlatformDefaultOps;
