// The operations of the Win32 backend: Win32<Name> for each line of
// platform_ops.def, gathered into g_platform by ops.cpp.
#ifndef VOSTREL_PLATFORM_WIN32_BACKEND_H
#define VOSTREL_PLATFORM_WIN32_BACKEND_H

#include "platform/platform.h"

#define PLATFORM_OP(result, Name, slot, parameters, arguments) result Win32##Name parameters;
#include "platform/platform_ops.def"
#undef PLATFORM_OP

#endif  // VOSTREL_PLATFORM_WIN32_BACKEND_H
