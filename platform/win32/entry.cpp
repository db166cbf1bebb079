// The DLL entry: the system's attach and detach notifications reach the
// library's lifecycle here. The mingw runtime calls DllMain after its own
// initialisation.
#include <windows.h>

#include "core/lifecycle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return LibraryEntry((void*)instance, reason, reserved);
}
