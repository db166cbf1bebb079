// Fuzzes the configuration store's parser and its reader: any file must load
// without crashing, hanging or overrunning, and every key and value it yields
// must read back within the buffers the library uses.
#include <stddef.h>
#include <stdint.h>

#include "platform/posix/regstore.h"

static void Walk(PlatformKey key, const char* path, int depth)
{
    uint32_t subKeys = 0, values = 0;
    PlatformQueryInfoKey(key, &subKeys, &values);
    for (uint32_t i = 0; i < values + 1; ++i) {
        char name[32];
        uint8_t data[192];
        uint32_t nameLength = sizeof name, dataLength = sizeof data;
        if (PlatformEnumValue(key, i, name, &nameLength, data, &dataLength) == kStoreOk) {
            uint32_t length = sizeof data;
            PlatformQueryValue(key, name, data, &length);
        }
    }
    if (depth > 8) return;
    for (uint32_t i = 0; i < subKeys + 1; ++i) {
        char name[32];
        uint32_t length = sizeof name;
        if (PlatformEnumKey(key, i, name, &length) != kStoreOk) continue;
        char child[512];
        int n = __builtin_snprintf(child, sizeof child, "%s%s%s", path, *path ? "\\" : "", name);
        if (n <= 0 || (size_t)n >= sizeof child) continue;
        PlatformKey opened;
        if (PlatformOpenKey(child, &opened) == kStoreOk) Walk(opened, child, depth + 1);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegStore* store = RegStoreParse(data, size);
    PlatformUseRegStore(store);
    PlatformKey root;
    if (PlatformOpenKey("", &root) == kStoreOk) Walk(root, "", 0);
    uint32_t first;
    RegStoreSkippedLines(store, &first);
    RegStoreKeyLine(store, "SOFTWARE\\Trelvik\\Vostrel\\Data");
    PlatformUseRegStore(nullptr);
    RegStoreFree(store);
    return 0;
}
