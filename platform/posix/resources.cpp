// POSIX resources: the tables compiled in from resources/ at build time. The
// module handle is not needed: the library has one set of resources.
#include <string.h>

#include "platform/posix/backend.h"
#include "platform/resources_data.h"

const void* PosixFindResource(void* module, const char* name, uint32_t* size)
{
    if (strcmp(name, "SQUARE") != 0) return nullptr;
    *size = kSquareResourceSize;
    return kSquareResource;
}

// As LoadStringA: at most size - 1 bytes and a NUL; the count copied.
int PosixLoadString(void* module, uint32_t id, char* buffer, int size)
{
    uint32_t low = 0, high = kStringTableCount;
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        if (kStringTable[mid].id < id)
            low = mid + 1;
        else
            high = mid;
    }
    if (buffer == nullptr || size <= 0) return 0;
    if (low == kStringTableCount || kStringTable[low].id != id) {
        buffer[0] = '\0';
        return 0;
    }
    size_t length = strlen(kStringTable[low].text);
    if (length > (size_t)size - 1) length = (size_t)size - 1;
    memcpy(buffer, kStringTable[low].text, length);
    buffer[length] = '\0';
    return (int)length;
}
