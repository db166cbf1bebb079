// Test support: a whole file read into memory, for the unit tests, the
// allocation test, the tool's tests and the fuzz harnesses. Header-only, so
// that every test program can use it without linking the support units.
#ifndef VOSTREL_TESTS_SUPPORT_FILES_H
#define VOSTREL_TESTS_SUPPORT_FILES_H

#include <stdio.h>

#include <string>

// Appends the bytes of the file to *out. False, *out unchanged, when the file
// cannot be opened.
inline bool AppendWholeFile(const std::string& path, std::string* out)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) out->append(buffer, n);
    fclose(file);
    return true;
}

// The bytes of the file; empty when it cannot be opened.
inline std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    AppendWholeFile(path, &text);
    return text;
}

#endif  // VOSTREL_TESTS_SUPPORT_FILES_H
