// The memory blocks that hold every table: a movable global block, locked
// for the library's lifetime so that the table is addressed by a plain
// pointer. The flags are the caller's: movable for the grid-square and model
// tables, movable and zero-initialised for the relation table, both when it
// is created and when it grows.
#include "core/blocks.h"
#include "platform/platform.h"

// Sets the pointer to null first; a size of 0 is taken as 1. Returns 1 when
// the block was allocated and locked.
int AllocBlock(void** pointer, size_t size, uint32_t flags)
{
    *pointer = nullptr;
    if (size == 0) size = 1;
    void* handle = PlatformBlockAlloc(flags, size);
    if (handle == nullptr) return 0;
    *pointer = PlatformBlockLock(handle);
    if (*pointer == nullptr) {
        PlatformBlockFree(handle);
        return 0;
    }
    return 1;
}

// Resizes the block that the pointer addresses. On failure of the resize the
// old block is locked again and the pointer keeps addressing it, with its
// contents unchanged, and 0 is returned.
int ReallocBlock(void** pointer, size_t size, uint32_t flags)
{
    if (size == 0) size = 1;
    void* handle = PlatformBlockHandle(*pointer);
    if (handle == nullptr) return 0;
    PlatformBlockUnlock(handle);
    void* grown = PlatformBlockReAlloc(handle, size, flags);
    if (grown == nullptr) {
        *pointer = PlatformBlockLock(handle);
        return 0;
    }
    *pointer = PlatformBlockLock(grown);
    return *pointer != nullptr;
}

// A null pointer gives 1 at once. When the block cannot be freed, the pointer
// is left as it was and 0 is returned.
int FreeBlock(void** pointer)
{
    if (*pointer == nullptr) return 1;
    void* handle = PlatformBlockHandle(*pointer);
    if (handle == nullptr) return 0;
    PlatformBlockUnlock(handle);
    if (PlatformBlockFree(handle) != nullptr) return 0;
    *pointer = nullptr;
    return 1;
}
