// Fuzzes DisplayCoord with arbitrary values: four bytes of system code, a
// byte for the labelled flag, then eight bytes each for x and y, read as
// doubles by the geographic systems (so NaN, infinities, subnormals and huge
// values) and as int32 by the others, and as a text by OrdSurv. The inputs
// and the 64-byte outputs are blocks of exactly their size.
#include "core/types.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzAttachText("REGEDIT4\n");  // the string table is all DisplayCoord needs
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t bytes[21] = {0};
    memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    uint32_t system;
    memcpy(&system, bytes, sizeof system);
    int32_t labelled = bytes[4];
    void* x = malloc(8);
    void* y = malloc(8);
    memcpy(x, bytes + 5, 8);
    memcpy(y, bytes + 13, 8);
    char* xOut = (char*)malloc(kTextSize);
    char* yOut = (char*)malloc(kTextSize);
    // A grid reference is read as text: give it one that ends in the block.
    if ((system & 0xffff) == VOSTREL_ORDSURV) ((char*)x)[7] = '\0';
    DisplayCoord(system, x, y, xOut, yOut, labelled);
    // The same values in every system.
    for (uint32_t s = 0; s <= 8; ++s) {
        if (s == VOSTREL_ORDSURV) ((char*)x)[7] = '\0';
        DisplayCoord(s, x, y, xOut, yOut, labelled & 1);
    }
    free(x);
    free(y);
    free(xOut);
    free(yOut);
    return 0;
}
