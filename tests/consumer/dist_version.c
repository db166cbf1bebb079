/*
 * Reads the version resource of the distributed vostrel.dll as Windows
 * reads it (GetFileVersionInfoA, VerQueryValueA: what Explorer's Properties
 * show) and checks it against the build: the fixed part's file and product
 * version are the project version VOSTREL_VERSION ("1.0.0" gives 1.0.0.0)
 * with no debug flag and the type of a DLL; the U.S. English / Unicode
 * string table names the maker, the product, the versions and the licence.
 *
 *   vostrel_dist_version PATH_OF_THE_DLL
 *
 * Prints "dist_version: ok" and exits 0 when every check holds.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

static int g_failures;

static void Expect(int condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "dist_version: failed: %s\n", what);
        ++g_failures;
    }
}

/* The text of NAME in the string table 040904B0, or "" when there is none. */
static const char* QueryText(void* data, const char* name)
{
    char path[128];
    char* text = NULL;
    UINT length = 0;
    snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
    if (!VerQueryValueA(data, path, (void**)&text, &length) || text == NULL) {
        return "";
    }
    return text;
}

int main(int argc, char** argv)
{
    unsigned major = 0, minor = 0, patch = 0;
    DWORD handle = 0;
    DWORD size;
    void* data;
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;

    if (argc != 2 || sscanf(VOSTREL_VERSION, "%u.%u.%u", &major, &minor, &patch) != 3) {
        fprintf(stderr, "usage: vostrel_dist_version PATH_OF_THE_DLL\n");
        return 2;
    }
    size = GetFileVersionInfoSizeA(argv[1], &handle);
    if (size == 0) {
        fprintf(stderr, "dist_version: failed: %s has no version resource (error %lu)\n", argv[1],
                (unsigned long)GetLastError());
        return 1;
    }
    data = malloc(size);
    if (data == NULL || !GetFileVersionInfoA(argv[1], 0, size, data)) {
        fprintf(stderr, "dist_version: failed: GetFileVersionInfoA\n");
        return 1;
    }

    Expect(VerQueryValueA(data, "\\", (void**)&fixed, &length) && fixed != NULL && length >= sizeof *fixed,
           "the fixed part is there");
    if (fixed != NULL) {
        DWORD ms = (major << 16) | minor, ls = patch << 16;
        Expect(fixed->dwSignature == 0xFEEF04BDu, "the fixed part's signature");
        Expect(fixed->dwFileVersionMS == ms && fixed->dwFileVersionLS == ls, "the file version is " VOSTREL_VERSION);
        Expect(fixed->dwProductVersionMS == ms && fixed->dwProductVersionLS == ls,
               "the product version is " VOSTREL_VERSION);
        Expect((fixed->dwFileFlags & fixed->dwFileFlagsMask & VS_FF_DEBUG) == 0, "no debug flag");
        Expect(fixed->dwFileType == VFT_DLL, "the file type is a DLL");
        Expect(fixed->dwFileOS == VOS_NT_WINDOWS32, "the system is 32-bit Windows NT");
    }
    Expect(strcmp(QueryText(data, "CompanyName"), "Trelvik") == 0, "CompanyName is Trelvik");
    Expect(strcmp(QueryText(data, "ProductName"), "vostrel") == 0, "ProductName is vostrel");
    Expect(strcmp(QueryText(data, "OriginalFilename"), "vostrel.dll") == 0, "OriginalFilename is vostrel.dll");
    Expect(strcmp(QueryText(data, "FileVersion"), VOSTREL_VERSION) == 0, "FileVersion is " VOSTREL_VERSION);
    Expect(strcmp(QueryText(data, "ProductVersion"), VOSTREL_VERSION) == 0, "ProductVersion is " VOSTREL_VERSION);
    Expect(strstr(QueryText(data, "LegalCopyright"), "Trelvik") != NULL &&
               strstr(QueryText(data, "LegalCopyright"), "MIT License") != NULL,
           "LegalCopyright names Trelvik and the MIT License");
    free(data);
    printf("dist_version: %s\n", g_failures == 0 ? "ok" : "FAILED");
    return g_failures == 0 ? 0 : 1;
}
