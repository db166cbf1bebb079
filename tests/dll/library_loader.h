// Loads the built shared library as a host does and finds its exports by
// name (and on Win32 by ordinal).
#ifndef VOSTREL_TESTS_DLL_LIBRARY_LOADER_H
#define VOSTREL_TESTS_DLL_LIBRARY_LOADER_H

#include <string>

#include "vostrel.h"

// Makes the library read the given configuration at its next load: on POSIX
// through VOSTREL_REGISTRY, on Win32 by importing the file into the registry.
void UseConfiguration(const std::string& regFile);
// The same, with nothing of an earlier configuration left: on Win32 the
// library's registry tree is deleted before the import.
void UseOnlyConfiguration(const std::string& regFile);
// Loads the library (which attaches and reads its configuration); null on failure.
void* LoadVostrel();
void UnloadVostrel(void* library);
void* FindExport(void* library, const char* name);
void* FindExportByOrdinal(void* library, unsigned ordinal);  // null on POSIX

#endif  // VOSTREL_TESTS_DLL_LIBRARY_LOADER_H
