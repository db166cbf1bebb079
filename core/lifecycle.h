// The library's lifecycle (core/lifecycle.cpp): the entry routine of the
// platform's attach and detach notifications, and the building and freeing
// of every table.
#ifndef VOSTREL_CORE_LIFECYCLE_H
#define VOSTREL_CORE_LIFECYCLE_H

#include <stdint.h>

int LibraryEntry(void* instance, uint32_t reason, void* reserved);
void InitializeLibrary(void);
int ReleaseLibrary(void);

#endif  // VOSTREL_CORE_LIFECYCLE_H
