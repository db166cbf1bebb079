// A read-only configuration store parsed from a file in the registry export
// format. It is the POSIX build's store; the Win32 test programs load their
// fixtures into it too (the Win32 library reads the registry and does not
// carry it).
//
// Accepted, as the registry editor writes them:
//   - "Windows Registry Editor Version 5.00" in UTF-16LE with a byte-order
//     mark, the same header in UTF-8 (with or without a mark), and "REGEDIT4"
//     (8-bit text, taken as Windows-1250);
//   - keys [HKEY_LOCAL_MACHINE\...], deletions [-HKEY_LOCAL_MACHINE\...];
//     keys under other roots are parsed and ignored;
//   - values "name"="text", the default value @=..., dword:, hex: and hex(N):
//     with "\" line continuations, deletions "name"=-; escapes \\ and \" in
//     quoted texts; ";" comment lines.
// A line that does not parse is skipped and the rest still loads; a file
// without one of the headers is an empty store. Parsing takes time and
// memory in proportion to the file's size, whatever its shape (key depth,
// line continuations), and a file is read only when it is a regular file
// of at most kRegStoreMaxFileSize bytes.
//
// What a reader sees: string values (and the string types 1, 2 and 7 of a
// Unicode file) as the Windows-1250 bytes an ANSI reader gets, with their
// terminating NUL; characters outside the code page become "?". Other types
// give their raw bytes. Key and value names compare ignoring ASCII case;
// subkeys enumerate in the registry's order (ignoring case, alphabetical),
// values in the order in which the file first gives them.
#ifndef VOSTREL_PLATFORM_POSIX_REGSTORE_H
#define VOSTREL_PLATFORM_POSIX_REGSTORE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/platform.h"

struct RegStore;

// The largest file the store reads: 256 MiB.
const uint64_t kRegStoreMaxFileSize = 256u << 20;

// Parses a whole file's bytes. Never throws; the result may be empty, and is
// null only when not even an empty store could be allocated.
RegStore* RegStoreParse(const void* bytes, size_t size);
// Reads and parses a file. A file that cannot be read (missing, not a
// regular file, larger than kRegStoreMaxFileSize) gives an empty store, and
// running out of memory while parsing an empty or partial one; in each case
// RegStoreProblem says why. Never throws; null only as for RegStoreParse.
RegStore* RegStoreLoadFile(const char* path);
void RegStoreFree(RegStore* store);

// Whether RegStoreLoadFile can read a file; when not, *reason (may be null)
// says why ("not a regular file", the system's error text, ...).
bool RegStoreCanRead(const char* path, std::string* reason);
// The path a store was loaded from (RegStoreLoadFile), or null.
const char* RegStoreSourcePath(const RegStore* store);
// Why a store holds less than its file (null: it holds all of it).
const char* RegStoreProblem(const RegStore* store);

// Makes a store the one that the platform's store operations read (null: an
// empty store). The caller keeps ownership. On POSIX this chooses the
// backend's store (platform/posix/store.cpp); the Win32 test programs
// define it to put the store in the registry's place.
void PlatformUseRegStore(RegStore* store);

// Where a key or value stands in its file: the line number (from 1) of the
// key's first section or of the value's last assignment, or 0 when there is
// none. For diagnostics. The path is below HKEY_LOCAL_MACHINE.
uint32_t RegStoreKeyLine(const RegStore* store, const char* path);
uint32_t RegStoreValueLine(const RegStore* store, const char* path, const char* valueName);
// The number of lines that did not parse, and the first of them (0: none).
uint32_t RegStoreSkippedLines(const RegStore* store, uint32_t* firstLine);

// The store operations (see platform_ops.def) over a store, for the
// platform tables that serve one. A null store has no keys; a key of
// another store reads as having no subkeys and no values.
int32_t RegStoreOpenKey(const RegStore* store, const char* path, PlatformKey* key);
int32_t RegStoreQueryInfoKey(const RegStore* store, PlatformKey key, uint32_t* subKeys, uint32_t* values);
int32_t RegStoreEnumKey(const RegStore* store, PlatformKey key, uint32_t index, char* name, uint32_t* nameLength);
int32_t RegStoreEnumValue(const RegStore* store, PlatformKey key, uint32_t index, char* name, uint32_t* nameLength,
                          uint8_t* data, uint32_t* dataLength);
int32_t RegStoreQueryValue(const RegStore* store, PlatformKey key, const char* name, uint8_t* data,
                           uint32_t* dataLength);

#endif  // VOSTREL_PLATFORM_POSIX_REGSTORE_H
