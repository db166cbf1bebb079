// The replaced heap functions of the allocation test (see heap_counter.h).
// Each counts when counting is on and hands the call to the real heap:
// glibc's __libc_ functions natively, the wrapped originals (__real_) on
// Win32, so that every block is allocated and freed by the same heap.
#include "alloc/heap_counter.h"

#include <errno.h>
#include <stdlib.h>

#include <new>

namespace {

bool g_counting = false;
size_t g_allocations = 0;
size_t g_failAt = 0;

// Counts an allocation; true when it is the one that must fail.
inline bool Note(void) { return g_counting && ++g_allocations == g_failAt; }

}  // namespace

void StartCountingAllocations(void)
{
    g_allocations = 0;
    g_counting = true;
}

size_t StopCountingAllocations(void)
{
    g_counting = false;
    g_failAt = 0;
    return g_allocations;
}

void FailAllocation(size_t n) { g_failAt = n == 0 ? 0 : g_allocations + n; }

#if defined(_WIN32)

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);

void* __wrap_malloc(size_t size)
{
    if (Note()) return nullptr;
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size)
{
    if (Note()) return nullptr;
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* block, size_t size)
{
    if (Note()) return nullptr;
    return __real_realloc(block, size);
}
void __wrap_free(void* block) { __real_free(block); }
}

static void* HeapAllocate(size_t size) { return __real_malloc(size); }
static void HeapFree(void* block) { __real_free(block); }

#else

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size)
{
    if (Note()) return nullptr;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    if (Note()) return nullptr;
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size)
{
    if (Note()) return nullptr;
    return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
void* memalign(size_t alignment, size_t size)
{
    if (Note()) return nullptr;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    if (Note()) return nullptr;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, size_t alignment, size_t size)
{
    if (Note()) return ENOMEM;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *block = p;
    return 0;
}
}

static void* HeapAllocate(size_t size) { return __libc_malloc(size); }
static void HeapFree(void* block) { __libc_free(block); }

#endif

// operator new counts once and takes its block straight from the real heap.
static void* NewBlock(size_t size)
{
    if (Note()) throw std::bad_alloc();
    void* p = HeapAllocate(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* operator new(size_t size) { return NewBlock(size); }
void* operator new[](size_t size) { return NewBlock(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (Note()) return nullptr;
    return HeapAllocate(size != 0 ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    if (Note()) return nullptr;
    return HeapAllocate(size != 0 ? size : 1);
}
void operator delete(void* block) noexcept { HeapFree(block); }
void operator delete[](void* block) noexcept { HeapFree(block); }
void operator delete(void* block, size_t) noexcept { HeapFree(block); }
void operator delete[](void* block, size_t) noexcept { HeapFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { HeapFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { HeapFree(block); }
