// The ANSI code page of the POSIX build, Windows-1250, and UTF-8: the
// conversions that the Win32 system performs for the library itself
// (a Unicode registry read through the ANSI calls), written out for the
// POSIX store and for the command-line tool.
#ifndef VOSTREL_PLATFORM_POSIX_CODEPAGE_H
#define VOSTREL_PLATFORM_POSIX_CODEPAGE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// A Unicode character as a Windows-1250 byte: '?' for a character outside
// the code page; the C1 controls stand for the bytes the code page leaves
// unassigned.
char UnicodeToAnsi(uint32_t codePoint);
// A Windows-1250 byte as a Unicode character; an unassigned byte gives the
// C1 control of its value.
uint32_t AnsiToUnicode(unsigned char byte);

// Appends the UTF-8 form of a character (at most U+10FFFF).
void AppendUtf8(std::string* out, uint32_t codePoint);
// Decodes the UTF-8 sequence at text[*i] (i < length) into *codePoint and
// advances *i past it. A malformed sequence (a stray continuation byte, a
// missing continuation, an overlong form, a surrogate, a value beyond
// U+10FFFF) gives false with *codePoint set to U+FFFD and *i past the lead
// byte and the continuation bytes that followed it.
bool DecodeUtf8(const char* text, size_t length, size_t* i, uint32_t* codePoint);

#endif  // VOSTREL_PLATFORM_POSIX_CODEPAGE_H
