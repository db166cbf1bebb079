#include "dll/library_loader.h"

#include <stdlib.h>

#if defined(_WIN32)
#include <windows.h>

void UseConfiguration(const std::string& regFile)
{
    std::string path = regFile;
    for (char& c : path)
        if (c == '/') c = '\\';
    std::string command = "reg import \"" + path + "\" >NUL 2>&1";
    system(command.c_str());
}

void UseOnlyConfiguration(const std::string& regFile)
{
    system("reg delete \"HKLM\\SOFTWARE\\Trelvik\" /f >NUL 2>&1");
    UseConfiguration(regFile);
}

void* LoadVostrel() { return (void*)LoadLibraryA("vostrel.dll"); }
void UnloadVostrel(void* library) { FreeLibrary((HMODULE)library); }
void* FindExport(void* library, const char* name) { return (void*)GetProcAddress((HMODULE)library, name); }
void* FindExportByOrdinal(void* library, unsigned ordinal)
{
    return (void*)GetProcAddress((HMODULE)library, MAKEINTRESOURCEA(ordinal));
}

#else
#include <dlfcn.h>

void UseConfiguration(const std::string& regFile) { setenv("VOSTREL_REGISTRY", regFile.c_str(), 1); }
void UseOnlyConfiguration(const std::string& regFile) { UseConfiguration(regFile); }
void* LoadVostrel() { return dlopen(VOSTREL_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
void UnloadVostrel(void* library) { dlclose(library); }
void* FindExport(void* library, const char* name) { return dlsym(library, name); }
void* FindExportByOrdinal(void*, unsigned) { return nullptr; }
#endif
