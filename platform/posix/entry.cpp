// POSIX load and unload hooks of the shared library: the attach and detach
// notifications of the library's lifecycle. The store read at attach is
// freed as soon as the tables are built: nothing reads it afterwards.
#include "core/lifecycle.h"
#include "platform/posix/backend.h"

__attribute__((constructor)) static void VostrelLoaded(void)
{
    LibraryEntry(nullptr, 1, nullptr);
    PosixReleaseStore();
}

__attribute__((destructor)) static void VostrelUnloaded(void) { LibraryEntry(nullptr, 0, nullptr); }
