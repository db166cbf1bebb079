// The Win32 dialog host: modal dialogs of the module's own templates, their
// controls and the clipboard, each operation one call of the ANSI API.
// The dialog procedure is a DLGPROC (__stdcall, handle-sized parameters), so
// it is handed to the system as it is.
#include <windows.h>

#include "platform/win32/backend.h"

intptr_t Win32DialogBoxParam(void* module, const char* templateName, void* owner, PlatformDialogProc proc,
                             intptr_t param)
{
    return DialogBoxParamA((HINSTANCE)module, templateName, (HWND)owner, (DLGPROC)proc, (LPARAM)param);
}

int Win32EndDialog(void* dialog, intptr_t result) { return EndDialog((HWND)dialog, (INT_PTR)result); }

intptr_t Win32SendDlgItemMessage(void* dialog, int id, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return SendDlgItemMessageA((HWND)dialog, id, message, (WPARAM)wParam, (LPARAM)lParam);
}

void* Win32GetDlgItem(void* dialog, int id) { return (void*)GetDlgItem((HWND)dialog, id); }

intptr_t Win32SendMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return SendMessageA((HWND)window, message, (WPARAM)wParam, (LPARAM)lParam);
}

int Win32ShowWindow(void* window, int command) { return ShowWindow((HWND)window, command); }

int Win32SetDlgItemInt(void* dialog, int id, uint32_t value, int isSigned)
{
    return SetDlgItemInt((HWND)dialog, id, value, isSigned);
}

uint32_t Win32GetDlgItemInt(void* dialog, int id, int* translated, int isSigned)
{
    BOOL done = FALSE;
    UINT value = GetDlgItemInt((HWND)dialog, id, &done, isSigned);
    if (translated != nullptr) *translated = done;
    return value;
}

int Win32SetDlgItemText(void* dialog, int id, const char* text) { return SetDlgItemTextA((HWND)dialog, id, text); }

uint32_t Win32GetDlgItemText(void* dialog, int id, char* buffer, int size)
{
    return GetDlgItemTextA((HWND)dialog, id, buffer, size);
}

int Win32CheckRadioButton(void* dialog, int firstId, int lastId, int checkId)
{
    return CheckRadioButton((HWND)dialog, firstId, lastId, checkId);
}

uint32_t Win32IsDlgButtonChecked(void* dialog, int id) { return IsDlgButtonChecked((HWND)dialog, id); }

void* Win32LoadImage(void* module, const char* name, uint32_t type, int width, int height, uint32_t flags)
{
    return (void*)LoadImageA((HINSTANCE)module, name, type, width, height, flags);
}

int Win32OpenClipboard(void* owner) { return OpenClipboard((HWND)owner); }
int Win32EmptyClipboard(void) { return EmptyClipboard(); }
void* Win32SetClipboardData(uint32_t format, void* block) { return (void*)SetClipboardData(format, (HANDLE)block); }
int Win32CloseClipboard(void) { return CloseClipboard(); }
