// The dialog interface: the coordinate-type combo box filler and the
// go-to-coordinates dialog, written once against the platform's dialog host.
//
// The window messages, notifications and flags are the Win32 values of
// platform/messages.h, which every dialog host speaks.
#ifndef VOSTREL_DIALOG_DIALOG_H
#define VOSTREL_DIALOG_DIALOG_H

#include <stdint.h>

#include "core/types.h"
#include "dialog_ids.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "vostrel.h"

const uint32_t kOwnWindow = 0xffff;  // FillCoordCombo: the window is the combo box

// The go-to dialog's template and icon; its control ids and the control
// group of each system are generated from resources/dialog.txt.
#define GOTO_DIALOG_TEMPLATE "DLG_GOTO"
#define GOTO_DIALOG_ICON "CLIP"

// The record that GoToCoord keeps on its stack and hands to the dialog
// procedure.
struct GoToCoordData {
    char contextName[kContextNameSize];  // the caller's name, or kUnmatchableContext
    int32_t x;                           // host grid pair: in the start, out the entry
    int32_t y;
    uint16_t coordSystem;        // the system whose controls are shown
    char firstText[kTextSize];   // written by each reading of the controls
    char secondText[kTextSize];  // empty for OrdSurv
};

// The name the record carries when the caller's context name does not fit
// its 9 bytes (or is null): a backslash. Key names never hold a backslash,
// the separator of key paths, so no loaded relation carries this name and
// every conversion of the dialog fails, as it does for an over-long name
// given to the text exports; nothing is cut to a name that might exist.
extern const char kUnmatchableContext[];

// The EnumRelationsProc callbacks of FillCoordCombo; the user data is the
// combo box's handle.
int32_t VOSTREL_CALL AddTargetItem(const char* contextName, uint32_t recountTyp, uintptr_t combo);
int32_t VOSTREL_CALL AddSourceItem(const char* contextName, uint32_t recountTyp, uintptr_t combo);

// The go-to dialog's procedure.
intptr_t PLATFORM_CALLBACK GoToDialogProc(void* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The remembered combo selection, module-wide; for tests to start a process
// afresh (index -1, system 0).
void ForgetGoToSelection(void);

#endif  // VOSTREL_DIALOG_DIALOG_H
