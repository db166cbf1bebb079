// Win32 configuration store: the registry under HKEY_LOCAL_MACHINE, read
// through the ANSI calls, so that texts arrive in the process's code page.
#include <windows.h>

#include "platform/win32/backend.h"

int32_t Win32OpenKey(const char* path, PlatformKey* key)
{
    HKEY opened;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &opened);
    if (status == ERROR_SUCCESS) *key = (PlatformKey)opened;
    return (int32_t)status;
}

int32_t Win32QueryInfoKey(PlatformKey key, uint32_t* subKeys, uint32_t* values)
{
    DWORD keys = 0, count = 0;
    LONG status = RegQueryInfoKeyA((HKEY)key, nullptr, nullptr, nullptr, subKeys ? &keys : nullptr, nullptr, nullptr,
                                   values ? &count : nullptr, nullptr, nullptr, nullptr, nullptr);
    if (subKeys) *subKeys = keys;
    if (values) *values = count;
    return (int32_t)status;
}

int32_t Win32EnumKey(PlatformKey key, uint32_t index, char* name, uint32_t* nameLength)
{
    DWORD length = *nameLength;
    LONG status = RegEnumKeyExA((HKEY)key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    *nameLength = length;
    return (int32_t)status;
}

int32_t Win32EnumValue(PlatformKey key, uint32_t index, char* name, uint32_t* nameLength, uint8_t* data,
                       uint32_t* dataLength)
{
    DWORD length = *nameLength, size = dataLength ? *dataLength : 0;
    LONG status = RegEnumValueA((HKEY)key, index, name, &length, nullptr, nullptr, data, dataLength ? &size : nullptr);
    *nameLength = length;
    if (dataLength) *dataLength = size;
    return (int32_t)status;
}

int32_t Win32QueryValue(PlatformKey key, const char* name, uint8_t* data, uint32_t* dataLength)
{
    DWORD size = *dataLength;
    LONG status = RegQueryValueExA((HKEY)key, name, nullptr, nullptr, data, &size);
    *dataLength = size;
    return (int32_t)status;
}

void Win32CloseKey(PlatformKey key) { RegCloseKey((HKEY)key); }

uint32_t Win32GetEnvironmentVariable(const char* name, char* buffer, uint32_t size)
{
    if (size == 0) return 0;
    const DWORD length = GetEnvironmentVariableA(name, buffer, size);
    return length < size ? (uint32_t)length : 0;  // a value that does not fit gives its size, not a length
}
