// What the libFuzzer harnesses share: attaching the library over a store
// made from text, writing fuzzed bytes into such text, copies of fuzzed text
// in blocks of exactly their size (so that AddressSanitizer sees a read or
// write past them), and running every loaded relation over a fixed set of
// inputs.
#ifndef VOSTREL_FUZZ_FUZZ_SUPPORT_H
#define VOSTREL_FUZZ_FUZZ_SUPPORT_H

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/lifecycle.h"
#include "core/state.h"
#include "core/types.h"
#include "platform/posix/regstore.h"
#include "tests/support/files.h"
#include "vostrel.h"

// Attaches the library over a store parsed from text; FuzzDetach frees
// everything again. One store at a time.
inline RegStore*& FuzzStore()
{
    static RegStore* store = nullptr;
    return store;
}

inline void FuzzDetach(void)
{
    if (FuzzStore() == nullptr) return;
    LibraryEntry(nullptr, 0, nullptr);
    PlatformUseRegStore(nullptr);
    RegStoreFree(FuzzStore());
    FuzzStore() = nullptr;
}

inline void FuzzAttachText(const std::string& text)
{
    FuzzDetach();
    FuzzStore() = RegStoreParse(text.data(), text.size());
    PlatformUseRegStore(FuzzStore());
    LibraryEntry(nullptr, 1, nullptr);
}

// A value name or key name from fuzzed bytes, as the .reg text writes it:
// bytes below 0x20 become '_' (a line break would end the line), '"' and '\'
// are escaped.
inline std::string RegQuoted(const uint8_t* bytes, size_t n)
{
    std::string out = "\"";
    for (size_t i = 0; i < n; ++i) {
        char c = bytes[i] < 0x20 ? '_' : (char)bytes[i];
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Raw data bytes as a binary value: hex:41,42,... (any bytes, a NUL or none).
inline std::string RegHex(const uint8_t* bytes, size_t n)
{
    std::string out = "hex:";
    char pair[4];
    for (size_t i = 0; i < n; ++i) {
        snprintf(pair, sizeof pair, i == 0 ? "%02x" : ",%02x", bytes[i]);
        out += pair;
    }
    return out;
}

// A NUL-terminated copy of fuzzed text in a block of exactly its size (at
// least `minimum` bytes); free() it.
inline char* ExactCopy(const uint8_t* bytes, size_t n, size_t minimum = 1)
{
    size_t size = n + 1 > minimum ? n + 1 : minimum;
    char* copy = (char*)malloc(size);
    memset(copy, 'X', size);
    if (n != 0) memcpy(copy, bytes, n);
    copy[n] = '\0';
    return copy;
}

// Reads the fuzzed input piece by piece: a length byte, then that many bytes.
struct FuzzReader {
    const uint8_t* data;
    size_t size;
    bool Done() const { return size == 0; }
    uint8_t Byte()
    {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    // A piece of at most `limit` bytes, its length from the next byte.
    size_t Piece(const uint8_t** start, size_t limit)
    {
        size_t n = Byte();
        if (n > limit) n = limit;
        if (n > size) n = size;
        *start = data;
        data += n;
        size -= n;
        return n;
    }
};

// Runs the request once for each input pair, each copied into an exactly
// sized block of its own.
template <typename T, size_t N>
void RunPairs(RecountRequest* request, const T (&inputs)[N][2])
{
    for (const auto& in : inputs) {
        T* pair = (T*)malloc(2 * sizeof(T));
        pair[0] = in[0];
        pair[1] = in[1];
        request->inX = &pair[0];
        request->inY = &pair[1];
        RecountCoord(request);
        free(pair);
    }
}

// Runs RecountCoordArrayReal over the pairs as doubles, in arrays of exactly
// their size, the outputs being the inputs themselves every other time.
template <typename T, size_t N>
void RunRealBatch(const Relation& relation, const T (&inputs)[N][2], bool inPlace)
{
    double* x = (double*)malloc(N * sizeof(double));
    double* y = (double*)malloc(N * sizeof(double));
    double* xOut = inPlace ? x : (double*)malloc(N * sizeof(double));
    double* yOut = inPlace ? y : (double*)malloc(N * sizeof(double));
    int32_t* status = (int32_t*)malloc(N * sizeof(int32_t));
    for (size_t i = 0; i < N; ++i) x[i] = (double)inputs[i][0], y[i] = (double)inputs[i][1];
    RecountCoordArrayReal(relation.contextName, relation.recountTyp, (int32_t)N, x, y, xOut, yOut, status);
    if (!inPlace) free(xOut), free(yOut);
    free(x), free(y), free(status);
}

// Runs every loaded relation through RecountCoord over a fixed set of
// inputs of its kind, ordinary and degenerate ones, into exactly sized
// outputs, and through RecountCoordArrayReal over the same values as
// doubles and over grid values no integer pair holds. Nothing may crash,
// trap or overrun, whatever the models hold.
inline void RunEveryRelation(void)
{
    static const double kReals[][2] = {
        {0.87, 0.26},  {0.0, 0.0},      {1.5707963267948966, 0.0}, {-1.5707963267948966, 3.2},
        {NAN, 0.5},    {0.5, INFINITY}, {1e300, -1e300},           {5e-324, -0.0},
        {0.92, -0.03}, {-0.9, 100.0},
    };
    static const int32_t kInts[][2] = {
        {0, 0},           {1113358, 710258},  {-10414, -1739},
        {651410, 313177}, {458609, -5548520}, {2147483647, -2147483647 - 1},
        {-1, 1},          {700000, 100000},   {-50, 100},
    };
    static const char* const kTexts[] = {"TQ 15783 25731", "tq 1 2", "SV -0050 00100", "ZZ 1 1", "", "TQ15783 25731"};
    static const double kGridReals[][2] = {
        {1113358.25, 710258.75}, {-10414.5, -1739.5}, {1e300, -1e300}, {NAN, 1.0}, {-INFINITY, 0.5}, {5e-324, 3e9},
    };
    for (uint32_t r = 0; r < g_module.relationCount; ++r) {
        const Relation& relation = g_module.relations[r];
        RecountRequest request;
        memcpy(request.contextName, relation.contextName, sizeof request.contextName);
        request.recountTyp = relation.recountTyp;
        int32_t* intOut = (int32_t*)malloc(2 * sizeof(int32_t));
        double* realOut = (double*)malloc(2 * sizeof(double));
        char* textOut = (char*)malloc(kTextSize);
        request.outX = relation.outputKind == kKindText       ? (void*)textOut
                       : relation.outputKind == kKindRealPair ? (void*)&realOut[0]
                                                              : (void*)&intOut[0];
        request.outY = relation.outputKind == kKindRealPair ? (void*)&realOut[1] : (void*)&intOut[1];
        if (relation.inputKind == kKindRealPair)
            RunPairs(&request, kReals);
        else if (relation.inputKind == kKindIntPair)
            RunPairs(&request, kInts);
        else
            for (const char* in : kTexts) {
                char* text = ExactCopy((const uint8_t*)in, strlen(in));
                request.inX = text;
                request.inY = nullptr;
                RecountCoord(&request);
                free(text);
            }
        free(intOut);
        free(realOut);
        free(textOut);
        if (relation.inputKind == kKindRealPair) {
            RunRealBatch(relation, kReals, r % 2 == 0);
        } else if (relation.inputKind == kKindIntPair) {
            RunRealBatch(relation, kInts, r % 2 == 0);
            RunRealBatch(relation, kGridReals, r % 2 == 1);
        }
    }
}

#endif  // VOSTREL_FUZZ_FUZZ_SUPPORT_H
