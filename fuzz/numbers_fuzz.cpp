// Fuzzes the shared number readers (core/numbers.h) against the C library:
// for arbitrary text (NUL-terminated in a block of exactly its size) a
// decimal that either rule accepts must read as strtod reads the same bytes
// (glibc rounds correctly, and the bytes are checked to hold no form strtod
// reads differently), the two rules must differ only at a dangling exponent,
// and an accepted integer must be strtol's. Nothing may be read past the text.
#include <errno.h>
#include <string.h>

#include <string>

#include "core/numbers.h"
#include "fuzz_support.h"

namespace {

// Stops the run with a message: a disagreement is a finding.
void Disagree(const char* what, const char* text)
{
    fprintf(stderr, "numbers_fuzz: %s for \"%s\"\n", what, text);
    abort();
}

void CheckDecimal(const char* text)
{
    double ends = 0.0, strict = 0.0;
    const char* endsAt = ScanDecimalNumber(text, kExponentEndsNumber, &ends);
    const char* strictAt = ScanDecimalNumber(text, kExponentMismatch, &strict);
    if (strictAt != nullptr && (endsAt != strictAt || memcmp(&ends, &strict, sizeof ends) != 0))
        Disagree("the two rules read a number differently", text);
    if (endsAt == nullptr) return;
    if (strictAt == nullptr && !(*endsAt == 'e' || *endsAt == 'E')) Disagree("a mismatch without an 'e'", text);

    std::string span(text, (size_t)(endsAt - text));
    char* end;
    double expected = strtod(span.c_str(), &end);
    if (*end != '\0') Disagree("strtod reads another length", text);
    if (memcmp(&expected, &ends, sizeof ends) != 0) Disagree("the value is not strtod's", text);
}

void CheckInteger(const char* text)
{
    int32_t value = 0;
    const char* end = ScanInteger(text, text + strlen(text), &value);
    errno = 0;
    char* libraryEnd;
    long long expected = strtoll(text, &libraryEnd, 10);
    bool inRange = errno == 0 && expected >= INT32_MIN && expected <= INT32_MAX;
    if (end == nullptr) {
        if (libraryEnd != text && inRange) Disagree("an integer strtoll reads is refused", text);
        return;
    }
    if (end != libraryEnd || !inRange || value != (int32_t)expected) Disagree("the integer is not strtoll's", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* text = ExactCopy(data, size);
    CheckDecimal(text);
    CheckInteger(text);
    free(text);
    return 0;
}
