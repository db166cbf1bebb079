// Fuzzes the text-level exports over the default configuration with
// arbitrary texts: a byte choosing the context, two bytes for the systems,
// then the x and y texts (up to 255 bytes each, NUL-terminated in blocks of
// exactly their size). RecountCoordTxt, CoordToSevrinka, RecountCoordJava,
// DisplaySevrinka and ExpandGridRef must read nothing past the texts, write
// nothing past the 64-byte outputs (12 bytes for RecountCoordJava, what its
// callers give) and never crash; a grid reference ExpandGridRef takes is
// its 14-character form, one it refuses has a reason and no output.
#include "core/types.h"
#include "fuzz_support.h"

static const char* const kContexts[] = {"CZ", "SK", "GB", "CZHIST", "", "cz", "TOOLONGNAME", "NOSUCH", "GB\x01"};
static const char* const kDirections[] = {"FI_SV", "SV_FI", "fi_sv", "XX_YY"};

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzAttachText(ReadWholeFile(VOSTREL_CONFIG_FILE));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in{data, size};
    const char* context = kContexts[in.Byte() % (sizeof kContexts / sizeof kContexts[0])];
    uint8_t systems = in.Byte();
    uint32_t source = systems & 7, target = (systems >> 3) & 7;
    uint8_t extra = in.Byte();
    const uint8_t *xBytes, *yBytes;
    size_t xLength = in.Piece(&xBytes, 255);
    size_t yLength = in.Piece(&yBytes, 255);

    char* x = ExactCopy(xBytes, xLength);
    char* y = ExactCopy(yBytes, yLength);
    char* xOut = (char*)malloc(kTextSize);
    char* yOut = (char*)malloc(kTextSize);
    RecountCoordTxt(context, VOSTREL_RECOUNT_TYP(source, target), x, y, xOut, yOut);
    free(x);
    free(y);

    x = ExactCopy(xBytes, xLength);
    y = ExactCopy(yBytes, yLength);
    int32_t* host = (int32_t*)malloc(2 * sizeof(int32_t));
    CoordToSevrinka(context, source | (uint32_t)(extra & 0xf0) << 12, x, (extra & 1) ? nullptr : y, host);
    DisplaySevrinka(context, target, host, xOut, yOut, extra & 2);
    free(host);
    free(x);
    free(y);

    x = ExactCopy(xBytes, xLength);
    int32_t reason = -1;
    xOut[0] = '\x01';
    if (ExpandGridRef(x, xOut, &reason) == 1) {
        if (reason != 0 || strnlen(xOut, kTextSize) != 14) __builtin_trap();
    } else if (reason < VOSTREL_GRIDREF_LETTERS || reason > VOSTREL_GRIDREF_GROUPS || xOut[0] != '\x01') {
        __builtin_trap();
    }
    free(x);

    x = ExactCopy(xBytes, xLength, 12);
    y = ExactCopy(yBytes, yLength, 12);
    RecountCoordJava(context, kDirections[extra & 3], x, y);
    free(x);
    free(y);
    free(xOut);
    free(yOut);
    return 0;
}
