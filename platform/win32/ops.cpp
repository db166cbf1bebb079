// The Win32 backend's table of operations: Win32<Name> for each line of
// platform_ops.def.
#include "platform/win32/backend.h"

#define PLATFORM_OP(result, Name, slot, parameters, arguments) .slot = Win32##Name,
constexpr PlatformOps kPlatformDefaultOps = {
#include "platform/platform_ops.def"
};
#undef PLATFORM_OP

PlatformOps g_platform = kPlatformDefaultOps;
