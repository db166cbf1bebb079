// The POSIX dialog host: there is no windowing system, so no dialog can be
// shown and there are no windows or clipboard. Every operation fails as its
// Win32 call does for a window that does not exist: DialogBoxParam gives -1
// (so GoToCoord returns 0), the others give 0 or null and write nothing
// except an empty text into a buffer they are handed.
#include "platform/posix/backend.h"

intptr_t PosixDialogBoxParam(void*, const char*, void*, PlatformDialogProc, intptr_t) { return -1; }
int PosixEndDialog(void*, intptr_t) { return 0; }
intptr_t PosixSendDlgItemMessage(void*, int, uint32_t, uintptr_t, intptr_t) { return 0; }
void* PosixGetDlgItem(void*, int) { return nullptr; }
intptr_t PosixSendMessage(void*, uint32_t, uintptr_t, intptr_t) { return 0; }
int PosixShowWindow(void*, int) { return 0; }
int PosixSetDlgItemInt(void*, int, uint32_t, int) { return 0; }

uint32_t PosixGetDlgItemInt(void*, int, int* translated, int)
{
    if (translated != nullptr) *translated = 0;
    return 0;
}

int PosixSetDlgItemText(void*, int, const char*) { return 0; }

uint32_t PosixGetDlgItemText(void*, int, char* buffer, int size)
{
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
}

int PosixCheckRadioButton(void*, int, int, int) { return 0; }
uint32_t PosixIsDlgButtonChecked(void*, int) { return 0; }
void* PosixLoadImage(void*, const char*, uint32_t, int, int, uint32_t) { return nullptr; }
int PosixOpenClipboard(void*) { return 0; }
int PosixEmptyClipboard(void) { return 0; }
void* PosixSetClipboardData(uint32_t, void*) { return nullptr; }
int PosixCloseClipboard(void) { return 0; }
