// Win32 data files: a file read whole through the ANSI calls, and the
// directory of the module's own file as the default place of data files.
#include <windows.h>

#include "platform/win32/backend.h"

// A path that names a directory or a device is refused: only a disk file is
// read. Reads go in pieces of at most 1 GiB, since ReadFile counts in DWORDs.
int32_t Win32ReadFile(const char* path, void* buffer, size_t capacity, size_t* size)
{
    *size = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? (int32_t)kStoreNotFound
                                                                              : (int32_t)kFileAccessDenied;
    }
    LARGE_INTEGER length;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length) || length.QuadPart < 0) {
        CloseHandle(file);
        return kFileAccessDenied;
    }
    if ((unsigned long long)length.QuadPart > (unsigned long long)SIZE_MAX) {
        CloseHandle(file);
        *size = SIZE_MAX;
        return kStoreMoreData;
    }
    *size = (size_t)length.QuadPart;
    if (*size > capacity) {
        CloseHandle(file);
        return kStoreMoreData;
    }
    size_t got = 0;
    while (got < *size) {
        const size_t left = *size - got;
        DWORD read = 0;
        if (!ReadFile(file, (char*)buffer + got, left < (1u << 30) ? (DWORD)left : (DWORD)(1u << 30), &read, nullptr) ||
            read == 0) {
            CloseHandle(file);
            return kFileReadFault;
        }
        got += read;
    }
    CloseHandle(file);
    return kStoreOk;
}

uint32_t Win32DefaultDataDirectory(void* module, char* buffer, uint32_t size)
{
    if (size == 0) return 0;
    char path[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameA((HMODULE)module, path, sizeof path);
    if (length == 0 || length >= sizeof path) return 0;
    DWORD end = length;
    while (end > 0 && path[end - 1] != '\\' && path[end - 1] != '/') --end;
    if (end == 0 || end >= size) return 0;
    memcpy(buffer, path, end);
    buffer[end] = '\0';
    return end;
}
