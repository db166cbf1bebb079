// The in-memory dialog host, a test double: dialog, control and clipboard
// operations that need no windowing system, and the driver interface through
// which a test plays the user. The test programs of both builds link it and
// put it into g_platform with DialogHostInstall; the libraries do not carry it.
//
// A modal dialog is built from the compiled-in template table (the same
// source as the Win32 DIALOG resource): one control per template row, with
// its id, class, style, caption and rectangle, hidden unless its style has
// WS_VISIBLE. The host delivers WM_INITDIALOG and then the WM_COMMAND
// notifications of the user's actions to the dialog procedure, as the Win32
// dialog manager does. There is no screen: the user is a driver that a test
// installs. While the dialog is open the host calls the driver once; the
// driver acts (types, checks, chooses, presses) and inspects the controls.
// When the driver returns without the dialog having ended, the host closes
// it as the window's close box does, with the command IDCANCEL. Without a
// driver the dialog cannot be shown and dialogBoxParam gives -1.
//
// The clipboard is one CF_TEXT slot holding the block handed over by
// setClipboardData; emptying or replacing it frees the block through
// PlatformBlockFree.
//
// GetDlgItemInt reads as Wine's does: leading white space, a sign, digits up
// to the first other character; no digit, or a value beyond 32 bits, is no
// number.
//
// Limits of the host (a Win32 control has none of these): a control text
// holds 255 characters, a combo box 32 items of 63 characters; longer texts
// are cut, and CB_ADDSTRING into a full box gives CB_ERRSPACE.
#ifndef VOSTREL_TESTS_SUPPORT_DIALOG_HOST_H
#define VOSTREL_TESTS_SUPPORT_DIALOG_HOST_H

#include <stdint.h>

#include "platform/platform.h"

// The platform operations of the host (see PlatformOps).
intptr_t HostDialogBoxParam(void* module, const char* templateName, void* owner, PlatformDialogProc proc,
                            intptr_t param);
int HostEndDialog(void* dialog, intptr_t result);
intptr_t HostSendDlgItemMessage(void* dialog, int id, uint32_t message, uintptr_t wParam, intptr_t lParam);
void* HostGetDlgItem(void* dialog, int id);
intptr_t HostSendMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
int HostShowWindow(void* window, int command);
int HostSetDlgItemInt(void* dialog, int id, uint32_t value, int isSigned);
uint32_t HostGetDlgItemInt(void* dialog, int id, int* translated, int isSigned);
int HostSetDlgItemText(void* dialog, int id, const char* text);
uint32_t HostGetDlgItemText(void* dialog, int id, char* buffer, int size);
int HostCheckRadioButton(void* dialog, int firstId, int lastId, int checkId);
uint32_t HostIsDlgButtonChecked(void* dialog, int id);
void* HostLoadImage(void* module, const char* name, uint32_t type, int width, int height, uint32_t flags);
int HostOpenClipboard(void* owner);
int HostEmptyClipboard(void);
void* HostSetClipboardData(uint32_t format, void* block);
int HostCloseClipboard(void);

// Puts the host's dialog and clipboard operations into a table (the other
// operations stay as they are).
void DialogHostInstall(PlatformOps* ops);

// --- Driver interface -------------------------------------------------------

// Called once while a modal dialog is open, after WM_INITDIALOG.
typedef void (*DialogHostDriver)(void* dialog, void* context);
// Installs the driver for the dialogs that open from now on (null: none).
void DialogHostSetDriver(DialogHostDriver driver, void* context);

// A dialog of a template without a procedure and without a driver, as a
// modeless dialog, so that a test can hand its controls to the library
// (null for an unknown template); destroyed by DialogHostDestroy.
void* DialogHostCreate(const char* templateName);
void DialogHostDestroy(void* dialog);

// User actions. Each one acts only on a control that exists, is visible and
// is of the right kind, in a dialog that has not ended, and returns 0
// otherwise without doing anything.
// Types a text into an edit control (replacing its text) and notifies EN_CHANGE.
int DialogHostType(void* dialog, int id, const char* text);
// Clicks an automatic radio button: checks it, clears the other radio
// buttons of its group (from the control with WS_GROUP at or before it to
// the next one) and notifies BN_CLICKED.
int DialogHostClickRadio(void* dialog, int id);
// Chooses the item at an index of a combo box from its dropped list:
// CBN_DROPDOWN, the selection, CBN_SELCHANGE, CBN_SELENDOK and CBN_CLOSEUP.
int DialogHostChooseItem(void* dialog, int id, int index);
// Presses a push button: BN_CLICKED.
int DialogHostPress(void* dialog, int id);

// Inspection. A missing control reads as hidden, unchecked and empty.
int DialogHostIsVisible(void* dialog, int id);
int DialogHostIsChecked(void* dialog, int id);
const char* DialogHostText(void* dialog, int id);  // null for no such control or window
const char* DialogHostCaption(void* dialog);       // the dialog's title
void* DialogHostImage(void* dialog, int id);       // the image set by BM_SETIMAGE
uint32_t DialogHostImageType(void* dialog, int id);
int DialogHostHasEnded(void* dialog, intptr_t* result);
// A combo box, by its own handle (from HostGetDlgItem); -1 or null when the
// window is no combo box or the index is out of range.
int DialogHostComboCount(void* combo);
const char* DialogHostComboText(void* combo, int index);
intptr_t DialogHostComboData(void* combo, int index);
int DialogHostComboSelection(void* combo);
// The control ids of a dialog in template order; the count.
int DialogHostControlIds(void* dialog, int* ids, int capacity);

// The CF_TEXT text on the clipboard (a copy, valid until the next call), or
// null when it holds none.
const char* DialogHostClipboardText(void);
// Empties the clipboard and frees its block; closes it if it was left open.
void DialogHostResetClipboard(void);
// Whether the clipboard is open (a forgotten close is a fault).
int DialogHostClipboardIsOpen(void);

#endif  // VOSTREL_TESTS_SUPPORT_DIALOG_HOST_H
