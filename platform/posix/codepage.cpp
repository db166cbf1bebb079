// Windows-1250 and UTF-8 (see codepage.h). The upper half of the code page
// comes from the generated table of resources/ (0: unassigned).
#include "platform/posix/codepage.h"

namespace {

const uint32_t kCp1250High[128] = {
#include "cp1250.inc"
};

}  // namespace

char UnicodeToAnsi(uint32_t cp)
{
    if (cp < 0x80) return (char)cp;
    for (unsigned i = 0; i < 128; ++i)
        if (kCp1250High[i] == cp) return (char)(0x80 + i);
    if (cp < 0xA0 && kCp1250High[cp - 0x80] == 0) return (char)cp;
    return '?';
}

uint32_t AnsiToUnicode(unsigned char byte)
{
    if (byte < 0x80) return byte;
    uint32_t cp = kCp1250High[byte - 0x80];
    return cp != 0 ? cp : byte;
}

void AppendUtf8(std::string* out, uint32_t cp)
{
    if (cp < 0x80) {
        out->push_back((char)cp);
    } else if (cp < 0x800) {
        out->push_back((char)(0xC0 | cp >> 6));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back((char)(0xE0 | cp >> 12));
        out->push_back((char)(0x80 | (cp >> 6 & 0x3F)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    } else {
        out->push_back((char)(0xF0 | cp >> 18));
        out->push_back((char)(0x80 | (cp >> 12 & 0x3F)));
        out->push_back((char)(0x80 | (cp >> 6 & 0x3F)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    }
}

bool DecodeUtf8(const char* text, size_t length, size_t* i, uint32_t* codePoint)
{
    const unsigned char* s = (const unsigned char*)text;
    unsigned char c = s[(*i)++];
    *codePoint = 0xFFFD;
    if (c < 0x80) {
        *codePoint = c;
        return true;
    }
    uint32_t cp, least;
    size_t extra;
    if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F, extra = 1, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F, extra = 2, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07, extra = 3, least = 0x10000;
    } else {
        return false;
    }
    for (size_t k = 0; k < extra; ++k) {
        if (*i >= length || (s[*i] & 0xC0) != 0x80) return false;
        cp = cp << 6 | (s[(*i)++] & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    *codePoint = cp;
    return true;
}
