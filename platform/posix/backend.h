// The operations of the POSIX backend: Posix<Name> for each line of
// platform_ops.def, gathered into g_platform by ops.cpp, and the backend's
// own services.
#ifndef VOSTREL_PLATFORM_POSIX_BACKEND_H
#define VOSTREL_PLATFORM_POSIX_BACKEND_H

#include "platform/platform.h"

#define PLATFORM_OP(result, Name, slot, parameters, arguments) result Posix##Name parameters;
#include "platform/platform_ops.def"
#undef PLATFORM_OP

// The configuration file the store reads: $VOSTREL_REGISTRY, else the build's default.
const char* PosixRegistryPath(void);
// The file of the store the operations read: the one a program chose with
// PlatformUseRegStore when it was read from a file, else PosixRegistryPath().
const char* PosixConfigurationPath(void);
// Frees the store the backend read from its file; later opens find no key.
// The library's entry calls it once the tables are built.
void PosixReleaseStore(void);

#endif  // VOSTREL_PLATFORM_POSIX_BACKEND_H
