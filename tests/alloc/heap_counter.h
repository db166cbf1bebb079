// Counting the heap calls of a stretch of code. The allocation test's
// program replaces the heap functions (heap_counter.cpp); while counting is
// on, every allocation or reallocation through malloc, calloc, realloc, the
// aligned allocators and operator new adds one. A test may also make one
// of the counted allocations fail, as an exhausted heap would.
//
// Native, the replacement stands in front of glibc's heap for the whole
// process, the C library's own calls included. On Win32 the library's
// objects, the C++ runtime and the test are linked with the heap names
// wrapped, so their calls are counted; what the system's msvcrt.dll
// allocates inside its own functions is not seen there.
#ifndef VOSTREL_TESTS_ALLOC_HEAP_COUNTER_H
#define VOSTREL_TESTS_ALLOC_HEAP_COUNTER_H

#include <stddef.h>

void StartCountingAllocations(void);
// Stops counting and returns the number of allocations since the start.
size_t StopCountingAllocations(void);
// Makes the nth allocation counted from now fail (malloc and its companions
// return null, operator new throws std::bad_alloc), until counting stops;
// 0: none fails. Call it after StartCountingAllocations.
void FailAllocation(size_t n);

#endif  // VOSTREL_TESTS_ALLOC_HEAP_COUNTER_H
