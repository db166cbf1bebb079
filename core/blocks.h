// The memory blocks that hold every table: movable global blocks, kept
// locked while the library is loaded (core/blocks.cpp).
#ifndef VOSTREL_CORE_BLOCKS_H
#define VOSTREL_CORE_BLOCKS_H

#include <stddef.h>
#include <stdint.h>

const uint32_t kBlockMoveable = 0x0002;
const uint32_t kBlockZeroInit = 0x0040;
int AllocBlock(void** pointer, size_t size, uint32_t flags);
int ReallocBlock(void** pointer, size_t size, uint32_t flags);
int FreeBlock(void** pointer);

#endif  // VOSTREL_CORE_BLOCKS_H
