// POSIX configuration store: a registry export file, parsed once, read-only.
//
// The file is named by the environment variable VOSTREL_REGISTRY, or else is
// vostrel.reg in the configuration directory chosen at build time. A missing
// or unreadable file is an empty store: the root key cannot be opened and the
// library still loads. The variable is read with secure_getenv, so that a
// set-user-ID program's caller cannot point it at another file.
//
// The backend holds the store its operations read. Unless a program chose
// one with PlatformUseRegStore (the tool and the tests do), the first open
// reads the file; the library's entry frees that store once the tables are
// built (PosixReleaseStore), and later opens find no key.
#include <stdlib.h>
#include <string.h>

#include "platform/posix/backend.h"
#include "platform/posix/regstore.h"

namespace {

RegStore* g_fileStore;    // the store read from the file, owned here
const RegStore* g_store;  // the store the operations read
bool g_chosen;            // false: the first open reads the file

const RegStore* CurrentStore()
{
    if (!g_chosen) {
        g_chosen = true;
        g_fileStore = RegStoreLoadFile(PosixRegistryPath());
        g_store = g_fileStore;
    }
    return g_store;
}

}  // namespace

const char* PosixRegistryPath(void)
{
    const char* path = secure_getenv("VOSTREL_REGISTRY");
    return path != nullptr && *path != '\0' ? path : VOSTREL_DEFAULT_REGISTRY;
}

const char* PosixConfigurationPath(void)
{
    const char* path = g_store != nullptr ? RegStoreSourcePath(g_store) : nullptr;
    return path != nullptr ? path : PosixRegistryPath();
}

void PlatformUseRegStore(RegStore* store)
{
    PosixReleaseStore();
    g_store = store;
}

void PosixReleaseStore(void)
{
    RegStoreFree(g_fileStore);
    g_fileStore = nullptr;
    g_store = nullptr;
    g_chosen = true;
}

int32_t PosixOpenKey(const char* path, PlatformKey* key) { return RegStoreOpenKey(CurrentStore(), path, key); }

int32_t PosixQueryInfoKey(PlatformKey key, uint32_t* subKeys, uint32_t* values)
{
    return RegStoreQueryInfoKey(g_store, key, subKeys, values);
}

int32_t PosixEnumKey(PlatformKey key, uint32_t index, char* name, uint32_t* nameLength)
{
    return RegStoreEnumKey(g_store, key, index, name, nameLength);
}

int32_t PosixEnumValue(PlatformKey key, uint32_t index, char* name, uint32_t* nameLength, uint8_t* data,
                       uint32_t* dataLength)
{
    return RegStoreEnumValue(g_store, key, index, name, nameLength, data, dataLength);
}

int32_t PosixQueryValue(PlatformKey key, const char* name, uint8_t* data, uint32_t* dataLength)
{
    return RegStoreQueryValue(g_store, key, name, data, dataLength);
}

void PosixCloseKey(PlatformKey) {}

// Read with secure_getenv, as the store's own variable.
uint32_t PosixGetEnvironmentVariable(const char* name, char* buffer, uint32_t size)
{
    const char* value = secure_getenv(name);
    if (value == nullptr || size == 0) return 0;
    const size_t length = strnlen(value, size);
    if (length == 0 || length >= size) return 0;
    memcpy(buffer, value, length + 1);
    return (uint32_t)length;
}
