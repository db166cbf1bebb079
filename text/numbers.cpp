// The number readers of the text interface and its small text helpers.
//
// Integer reading follows the "%d" conversion of scanf, decimal reading the
// "%lf" conversion without its "inf", "nan" and hexadecimal forms, with a
// dangling exponent ending the number ("3e" reads 3). Both are the shared
// readers of core/numbers.h, so that the two builds read alike under any host
// locale. What each accepts is described with its declaration in text/text.h.
#include <string.h>

#include "core/ascii.h"
#include "core/numbers.h"
#include "text/text.h"

bool ReadInteger(const char* text, int32_t* value)
{
    return text != nullptr && ScanInteger(text, text + strlen(text), value) != nullptr;
}

int32_t ReadLenientInteger(const char* text)
{
    int32_t value = 0;
    return ReadInteger(text, &value) ? value : 0;
}

const char* ScanDecimal(const char* text, double* value)
{
    const char* end = ScanDecimalNumber(text, kExponentEndsNumber, value);
    if (end != nullptr) return end;
    *value = 0.0;
    return text;
}

double ReadDecimal(const char* text)
{
    if (text == nullptr) return 0.0;
    while (IsAsciiSpace(*text)) ++text;
    double value;
    ScanDecimal(text, &value);
    return value;
}

void CopyBounded(char* target, const char* source, size_t size)
{
    size_t length = strnlen(source, size - 1);
    memcpy(target, source, length);
    target[length] = '\0';
}

void TrimBlanks(char* text)
{
    size_t start = 0;
    while (text[start] == ' ' || text[start] == '\t') ++start;
    size_t length = strlen(text + start);
    if (start > 0) memmove(text, text + start, length + 1);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) --length;
    text[length] = '\0';
}

void ReplaceFirstComma(char* text)
{
    char* comma = strchr(text, ',');
    if (comma != nullptr) *comma = '.';
}
