// The in-memory dialog host (see dialog_host.h): dialogs built from the
// compiled-in template table, controls that keep their text, check state,
// visibility, image and combo items, the Win32 messages the library sends
// them, and a one-slot clipboard. Messages, notifications and return codes
// carry the Win32 values.
//
// Window handles are addresses of HostWindow records inside live dialogs;
// every call looks its handle up among them, so a stale or foreign handle
// fails as it does on Win32 instead of being followed.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/ascii.h"
#include "platform/messages.h"
#include "support/dialog_host.h"
#include "platform/resources_data.h"

namespace {

// Classes and styles.
const uint16_t kClassButton = 0x80;
const uint16_t kClassEdit = 0x81;
const uint16_t kClassCombo = 0x85;
const uint32_t kWsVisible = 0x10000000;
const uint32_t kWsGroup = 0x00020000;
const uint32_t kWsTabStop = 0x00010000;
// The button type is a number in the low four bits, not a set of flags, so it has to be masked out
// and compared whole: testing for bits would take 0x9 for 0x1 as well.
const uint32_t kBsTypeMask = 0x0F;
const uint32_t kBsPushButton = 0x0;
const uint32_t kBsDefPushButton = 0x1;
const uint32_t kBsRadioButton = 0x4;
const uint32_t kBsAutoRadioButton = 0x9;

// CreateDialog refuses a template with more controls than this instead of dropping the surplus.
const uint32_t kMaxControls = 64;
const uint32_t kMaxComboItems = 32;
// Sizes include the terminator: an item keeps at most 63 characters of its text, a control 255.
const size_t kItemTextSize = 64;
const size_t kControlTextSize = 256;
// Dialogs alive at the same time, nested modal ones and those from DialogHostCreate together.
const uint32_t kMaxDialogs = 8;

struct HostDialog;

struct HostItem {
    char text[kItemTextSize];
    intptr_t data;
};

// A dialog window or one of its controls.
struct HostWindow {
    HostDialog* dialog;  // the dialog this window is or belongs to
    int id;              // control id; 0 for the dialog itself
    uint16_t classAtom;  // 0 for the dialog itself
    uint32_t style;
    bool visible;
    bool checked;
    char text[kControlTextSize];
    // Only the first itemCount entries are valid; a reset leaves old texts behind them.
    HostItem items[kMaxComboItems];
    uint32_t itemCount;
    int selection;  // -1: none
    // Borrowed: replacing the image or destroying the dialog does not free it.
    void* image;
    // The type given with the last kMsgSetImage; a query for another type gets 0.
    uint32_t imageType;
};

// The windows are embedded, so their addresses stay fixed from CreateDialog to DestroyDialog and
// can serve as handles.
struct HostDialog {
    HostWindow window;
    HostWindow controls[kMaxControls];
    uint32_t controlCount;
    // Null for a dialog from DialogHostCreate; CallProc then answers 0 to every message.
    PlatformDialogProc proc;
    void* owner;
    // Set by HostEndDialog. The record lives on until it is destroyed, so the procedure and the
    // driver may still read controls after it.
    bool ended;
    intptr_t result;
};

// The image LoadImage gives for the icon "CLIP": a token, since nothing is drawn.
struct HostImage {
    const char* name;
    int width, height;
};
// The address of this record is the image handle, so a caller can recognise the icon by comparing
// pointers.
const HostImage kClipIcon = {"CLIP", 20, 20};

// The live dialogs; a null slot is free. FindWindow resolves handles through this table alone.
HostDialog* g_dialogs[kMaxDialogs];
DialogHostDriver g_driver;
void* g_driverContext;

struct HostClipboard {
    bool open;
    void* owner;
    void* block;  // CF_TEXT data, owned by the clipboard
};
HostClipboard g_clipboard;
// Holds the text DialogHostClipboardText returns, until its next call.
char g_clipboardCopy[kControlTextSize];

// Copies a text into a fixed buffer, cutting it to fit.
void CopyText(char* out, size_t size, const char* text)
{
    // A null text counts as empty. The size must be at least 1, or size - 1 would wrap round. With
    // size 4, "hello" becomes "hel" and its terminator.
    size_t length = text == nullptr ? 0 : strnlen(text, size - 1);
    if (length > 0) memcpy(out, text, length);
    out[length] = '\0';
}

// Resource names compare ignoring ASCII case, as Win32 resource names do.
bool SameName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned x = FoldAsciiUpper((unsigned char)*a), y = FoldAsciiUpper((unsigned char)*b);
        if (x != y) return false;
        if (x == 0) return true;
    }
}

const ResourceDialog* FindTemplate(const char* name)
{
    // Names below 0x10000 are integer identifiers in pointer form and must not be dereferenced by
    // SameName.
    if (name == nullptr || (uintptr_t)name < 0x10000) return nullptr;  // no numbered templates
    for (uint32_t i = 0; i < kDialogResourceCount; ++i)
        if (SameName(kDialogResources[i].name, name)) return &kDialogResources[i];
    return nullptr;
}

// Compares the handle with the address of each live window and never reads through it, which is
// what makes a freed handle harmless here. Gives null for anything not found.
HostWindow* FindWindow(void* handle)
{
    if (handle == nullptr) return nullptr;
    for (HostDialog* dialog : g_dialogs) {
        if (dialog == nullptr) continue;
        if (handle == &dialog->window) return &dialog->window;
        for (uint32_t i = 0; i < dialog->controlCount; ++i)
            if (handle == &dialog->controls[i]) return &dialog->controls[i];
    }
    return nullptr;
}

// Accepts the handle of a dialog only: a control's handle resolves to a window, but not to the one
// its dialog embeds, and gives null.
HostDialog* FindDialog(void* handle)
{
    HostWindow* window = FindWindow(handle);
    return window != nullptr && window == &window->dialog->window ? window->dialog : nullptr;
}

// Where several controls share an id, the first in template order is found and the others cannot
// be reached by id.
HostWindow* FindControl(void* dialogHandle, int id)
{
    HostDialog* dialog = FindDialog(dialogHandle);
    if (dialog == nullptr) return nullptr;
    for (uint32_t i = 0; i < dialog->controlCount; ++i)
        if (dialog->controls[i].id == id) return &dialog->controls[i];
    return nullptr;
}

// Builds a dialog with its controls in template order and enters it in g_dialogs. It has no
// procedure yet, is not visible and has received no message; those steps are the caller's. Null
// when the template is unknown or too large, the table is full or memory runs out.
HostDialog* CreateDialog(const ResourceDialog* resource)
{
    if (resource == nullptr || resource->controlCount > kMaxControls) return nullptr;
    uint32_t slot = 0;
    while (slot < kMaxDialogs && g_dialogs[slot] != nullptr) ++slot;
    if (slot == kMaxDialogs) return nullptr;
    // The zeroed memory supplies the remaining defaults: unchecked, no items, no image, not ended.
    HostDialog* dialog = (HostDialog*)calloc(1, sizeof(HostDialog));
    if (dialog == nullptr) return nullptr;
    dialog->window.dialog = dialog;
    dialog->window.style = resource->style;
    // Zero would mean the first item, so "no selection" has to be set explicitly.
    dialog->window.selection = -1;
    CopyText(dialog->window.text, sizeof dialog->window.text, resource->caption);
    dialog->controlCount = resource->controlCount;
    for (uint32_t i = 0; i < resource->controlCount; ++i) {
        const ResourceControl& row = resource->controls[i];
        HostWindow& control = dialog->controls[i];
        control.dialog = dialog;
        control.id = row.id;
        control.classAtom = row.classAtom;
        control.style = row.style;
        control.visible = (row.style & kWsVisible) != 0;
        control.selection = -1;
        CopyText(control.text, sizeof control.text, row.caption);
    }
    // From here on the handles resolve.
    g_dialogs[slot] = dialog;
    return dialog;
}

// The slot is cleared before the memory goes, because FindWindow reads every dialog left in the
// table.
void DestroyDialog(HostDialog* dialog)
{
    for (HostDialog*& slot : g_dialogs)
        if (slot == dialog) slot = nullptr;
    free(dialog);
}

// The handle passed is that of the dialog's own window, so the procedure can hand it back to the
// Host functions.
intptr_t CallProc(HostDialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return dialog->proc != nullptr ? dialog->proc(&dialog->window, message, wParam, lParam) : 0;
}

// A notification of a control to its dialog, as WM_COMMAND carries it.
void Notify(HostWindow* control, uint32_t code)
{
    HostDialog* dialog = control->dialog;
    // Once the dialog has ended, later notifications of the same user action are dropped.
    if (dialog->ended) return;
    // The id is in the low word and the code in the high word: id 5 with code 2 gives 0x00020005.
    // The cast to 16 bits keeps a negative id from spreading into the code, so -1 becomes 0xFFFF.
    CallProc(dialog, kMsgCommand, (uintptr_t)(uint16_t)control->id | (uintptr_t)code << 16, (intptr_t)control);
}

uint32_t ButtonType(const HostWindow* window) { return window->style & kBsTypeMask; }
bool IsRadio(const HostWindow* window)
{
    return window->classAtom == kClassButton &&
           (ButtonType(window) == kBsAutoRadioButton || ButtonType(window) == kBsRadioButton);
}

// A control that the user can act on: present, visible, of the class, in a
// dialog that is still open.
HostWindow* UsableControl(void* dialog, int id, uint16_t classAtom)
{
    HostWindow* control = FindControl(dialog, id);
    if (control == nullptr || !control->visible || control->classAtom != classAtom || control->dialog->ended)
        return nullptr;
    return control;
}

// Text messages work on a control of any class; the rest depend on the class. A message that the
// class does not handle gives 0. Nothing here notifies the dialog.
intptr_t SendToControl(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case kMsgSetText: CopyText(window->text, sizeof window->text, (const char*)lParam); return 1;
    case kMsgGetText: {
        // wParam is the buffer size with the terminator, the result the length without it. A size
        // of 0 must stop here, as CopyText needs room for the terminator.
        if (wParam == 0 || lParam == 0) return 0;
        char* out = (char*)lParam;
        CopyText(out, wParam, window->text);
        return (intptr_t)strlen(out);
    }
    case kMsgGetTextLength: return (intptr_t)strlen(window->text);
    }
    if (window->classAtom == kClassButton) {
        switch (message) {
        case kMsgGetCheck: return window->checked ? 1 : 0;
        // Only 1 checks the button; any other state, 2 included, clears it.
        case kMsgSetCheck: window->checked = wParam == 1; return 0;
        case kMsgGetImage: return wParam == window->imageType ? (intptr_t)window->image : 0;
        case kMsgSetImage: {
            // The sender gets the previous image back, since the host does not free it.
            void* old = window->image;
            window->image = (void*)lParam;
            window->imageType = (uint32_t)wParam;
            return (intptr_t)old;
        }
        }
        return 0;
    }
    if (window->classAtom == kClassCombo) {
        // An index of -1 arrives as a pointer-sized value with all bits set and becomes -1 again
        // through the casts, so it fails the range test.
        int index = (int)(intptr_t)wParam;
        bool inRange = index >= 0 && (uint32_t)index < window->itemCount;
        switch (message) {
        case kMsgAddString: {
            // A full list refuses the string and stays unchanged. Otherwise the item goes to the
            // end, whatever its text, and the result is its index: the first one added gives 0.
            if (window->itemCount == kMaxComboItems) return kComboErrorSpace;
            HostItem& item = window->items[window->itemCount];
            CopyText(item.text, sizeof item.text, (const char*)lParam);
            item.data = 0;
            return (intptr_t)window->itemCount++;
        }
        case kMsgGetCount: return (intptr_t)window->itemCount;
        case kMsgGetCurSel: return window->selection;
        case kMsgGetLbText:
            if (!inRange || lParam == 0) return kComboError;
            // The message carries no buffer size, so the sender's buffer must have room for the
            // item's text and terminator, at most kItemTextSize bytes.
            strcpy((char*)lParam, window->items[index].text);
            return (intptr_t)strlen(window->items[index].text);
        case kMsgGetLbTextLen: return inRange ? (intptr_t)strlen(window->items[index].text) : kComboError;
        case kMsgResetContent:
            // Dropping the count is enough to put the old items out of reach, since every access
            // by index is checked against it.
            window->itemCount = 0;
            window->selection = -1;
            return 1;
        case kMsgSetCurSel:
            // Out of range (and -1) clears the selection.
            window->selection = inRange ? index : -1;
            return inRange ? index : kComboError;
        // An item whose data equals kComboError looks the same as a failure.
        case kMsgGetItemData: return inRange ? window->items[index].data : kComboError;
        case kMsgSetItemData:
            if (!inRange) return kComboError;
            window->items[index].data = lParam;
            return 1;
        }
    }
    return 0;
}

// Parses a control's text as GetDlgItemInt does (the behaviour measured
// under Wine): leading white space, a sign ('-' only when signed), at least
// one decimal digit; the number ends at the first other character ("12x"
// gives 12, "1 2" gives 1). A value outside the 32-bit range is no number.
bool ParseInt(const char* text, bool isSigned, uint32_t* value)
{
    while (IsAsciiSpace(*text)) ++text;
    bool negative = false;
    // The comparison uses the sign character, then the pointer moves past it. '+' is taken in both
    // modes; an unsigned "-5" keeps its '-' and fails the digit test below.
    if (*text == '+' || (isSigned && *text == '-')) negative = *text++ == '-';
    if (*text < '0' || *text > '9') return false;
    uint64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (uint64_t)(*text - '0');
        // Checked after every digit, so the 64-bit product cannot overflow however long the text
        // is: the value entering a step is at most 0xffffffff.
        if (magnitude > 0xffffffffu) return false;
    }
    if (isSigned) {
        // The negative range reaches one further: "-2147483648" is accepted, "2147483648" only
        // when unsigned.
        if (magnitude > (negative ? 0x80000000u : 0x7fffffffu)) return false;
        *value = negative ? (uint32_t)(-(int64_t)magnitude) : (uint32_t)magnitude;
    } else {
        *value = (uint32_t)magnitude;
    }
    return true;
}

// Clearing the pointer makes a second call harmless, so callers need not check for a block first.
void FreeClipboardBlock(void)
{
    if (g_clipboard.block != nullptr) PlatformBlockFree(g_clipboard.block);
    g_clipboard.block = nullptr;
}

}  // namespace

// --- Platform operations ------------------------------------------------------

// Runs a modal dialog: builds it, sends WM_INITDIALOG (wParam the first
// visible tab stop, lParam the caller's parameter), lets the driver act,
// and closes it with IDCANCEL if the driver left it open. -1 without a
// driver, for an unknown template, or when the dialog could not be built.
intptr_t HostDialogBoxParam(void* module, const char* templateName, void* owner, PlatformDialogProc proc,
                            intptr_t param)
{
    if (g_driver == nullptr || proc == nullptr) return -1;
    HostDialog* dialog = CreateDialog(FindTemplate(templateName));
    if (dialog == nullptr) return -1;
    dialog->proc = proc;
    dialog->owner = owner;
    // Stays null when no visible control is a tab stop; WM_INITDIALOG then carries 0.
    HostWindow* focus = nullptr;
    for (uint32_t i = 0; i < dialog->controlCount && focus == nullptr; ++i)
        if (dialog->controls[i].visible && (dialog->controls[i].style & kWsTabStop)) focus = &dialog->controls[i];
    // The procedure may end the dialog right here, in which case the driver is never called. Its
    // return value is ignored.
    CallProc(dialog, kMsgInitDialog, (uintptr_t)focus, param);
    dialog->window.visible = true;
    if (!dialog->ended) g_driver(&dialog->window, g_driverContext);
    if (!dialog->ended) {
        // Null when the template has no such control. The command is sent all the same, with
        // lParam 0.
        HostWindow* cancel = FindControl(&dialog->window, kCommandCancel);
        CallProc(dialog, kMsgCommand, (uintptr_t)kCommandCancel | (uintptr_t)kNotifyClicked << 16, (intptr_t)cancel);
    }
    // A procedure that ignores the cancel command leaves the dialog open, which also gives -1. The
    // result must be read before the record is freed.
    intptr_t result = dialog->ended ? dialog->result : -1;
    DestroyDialog(dialog);
    return result;
}

// Only marks the dialog and stores the result; HostDialogBoxParam destroys it after the procedure
// and the driver have returned. A second call replaces the result.
int HostEndDialog(void* handle, intptr_t result)
{
    HostDialog* dialog = FindDialog(handle);
    if (dialog == nullptr) return 0;
    dialog->ended = true;
    dialog->result = result;
    return 1;
}

void* HostGetDlgItem(void* dialog, int id) { return FindControl(dialog, id); }

intptr_t HostSendMessage(void* handle, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    HostWindow* window = FindWindow(handle);
    if (window == nullptr) return 0;
    // Messages to the dialog itself go to its procedure, text messages too, so setting text this
    // way does not change the stored caption by itself.
    if (window == &window->dialog->window) return CallProc(window->dialog, message, wParam, lParam);
    return SendToControl(window, message, wParam, lParam);
}

intptr_t HostSendDlgItemMessage(void* dialog, int id, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    HostWindow* control = FindControl(dialog, id);
    return control == nullptr ? 0 : SendToControl(control, message, wParam, lParam);
}

// Returns whether the window was visible before, not whether the call succeeded: 0 stands for
// hidden as well as for an unknown handle.
int HostShowWindow(void* handle, int command)
{
    HostWindow* window = FindWindow(handle);
    if (window == nullptr) return 0;
    bool was = window->visible;
    window->visible = command != kShowHide;
    return was ? 1 : 0;
}

// Writes the same 32 bits either way: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
// not. The dialog is not notified.
int HostSetDlgItemInt(void* dialog, int id, uint32_t value, int isSigned)
{
    HostWindow* control = FindControl(dialog, id);
    if (control == nullptr) return 0;
    if (isSigned)
        snprintf(control->text, sizeof control->text, "%d", (int)(int32_t)value);
    else
        snprintf(control->text, sizeof control->text, "%u", (unsigned)value);
    return 1;
}

uint32_t HostGetDlgItemInt(void* dialog, int id, int* translated, int isSigned)
{
    // Cleared first so that every failure leaves it 0; it alone tells a failed conversion from a
    // control that holds "0".
    if (translated != nullptr) *translated = 0;
    HostWindow* control = FindControl(dialog, id);
    uint32_t value = 0;
    if (control == nullptr || !ParseInt(control->text, isSigned != 0, &value)) return 0;
    if (translated != nullptr) *translated = 1;
    return value;
}

int HostSetDlgItemText(void* dialog, int id, const char* text)
{
    HostWindow* control = FindControl(dialog, id);
    if (control == nullptr) return 0;
    CopyText(control->text, sizeof control->text, text);
    return 1;
}

uint32_t HostGetDlgItemText(void* dialog, int id, char* buffer, int size)
{
    // A size that is not positive must be refused before the cast to size_t, which would turn -1
    // into a huge buffer.
    if (buffer == nullptr || size <= 0) return 0;
    HostWindow* control = FindControl(dialog, id);
    if (control == nullptr) {
        // A missing control leaves an empty text rather than what the buffer held before.
        buffer[0] = '\0';
        return 0;
    }
    CopyText(buffer, (size_t)size, control->text);
    return (uint32_t)strlen(buffer);
}

// As CheckRadioButton: every button whose id lies from firstId to lastId is
// checked if it is checkId and cleared otherwise.
int HostCheckRadioButton(void* dialog, int firstId, int lastId, int checkId)
{
    HostDialog* host = FindDialog(dialog);
    if (host == nullptr) return 0;
    for (uint32_t i = 0; i < host->controlCount; ++i) {
        HostWindow& control = host->controls[i];
        // Any kind of button in the range is affected, not just radio buttons. If checkId lies
        // outside the range, all of them end up cleared.
        if (control.classAtom == kClassButton && control.id >= firstId && control.id <= lastId)
            control.checked = control.id == checkId;
    }
    return 1;
}

uint32_t HostIsDlgButtonChecked(void* dialog, int id)
{
    HostWindow* control = FindControl(dialog, id);
    return control != nullptr && control->classAtom == kClassButton && control->checked ? 1 : 0;
}

void* HostLoadImage(void* module, const char* name, uint32_t type, int width, int height, uint32_t flags)
{
    // Integer names are turned away before SameName would read them as text. Size and flags have
    // no influence on the result.
    if (name == nullptr || (uintptr_t)name < 0x10000 || type != kImageIcon) return nullptr;
    return SameName(name, kClipIcon.name) ? (void*)&kClipIcon : nullptr;
}

int HostOpenClipboard(void* owner)
{
    // A second open fails until the clipboard is closed, even for the same owner.
    if (g_clipboard.open) return 0;
    g_clipboard.open = true;
    g_clipboard.owner = owner;
    return 1;
}

int HostEmptyClipboard(void)
{
    if (!g_clipboard.open) return 0;
    FreeClipboardBlock();
    return 1;
}

// Takes a CF_TEXT block while the clipboard is open; refuses anything else,
// leaving the block with the caller.
void* HostSetClipboardData(uint32_t format, void* block)
{
    if (!g_clipboard.open || format != kClipboardText || block == nullptr) return nullptr;
    // Setting the block that is already there must not free it, or the clipboard would keep a
    // dangling pointer. On success the clipboard owns the block and the caller must not free it.
    if (block != g_clipboard.block) FreeClipboardBlock();
    g_clipboard.block = block;
    return block;
}

// The block stays after closing, so its text can still be read.
int HostCloseClipboard(void)
{
    if (!g_clipboard.open) return 0;
    g_clipboard.open = false;
    g_clipboard.owner = nullptr;
    return 1;
}

// Replaces just the dialog, image and clipboard operations; the other members of ops keep what
// they had.
void DialogHostInstall(PlatformOps* ops)
{
    ops->dialogBoxParam = HostDialogBoxParam;
    ops->endDialog = HostEndDialog;
    ops->sendDlgItemMessage = HostSendDlgItemMessage;
    ops->getDlgItem = HostGetDlgItem;
    ops->sendMessage = HostSendMessage;
    ops->showWindow = HostShowWindow;
    ops->setDlgItemInt = HostSetDlgItemInt;
    ops->getDlgItemInt = HostGetDlgItemInt;
    ops->setDlgItemText = HostSetDlgItemText;
    ops->getDlgItemText = HostGetDlgItemText;
    ops->checkRadioButton = HostCheckRadioButton;
    ops->isDlgButtonChecked = HostIsDlgButtonChecked;
    ops->loadImage = HostLoadImage;
    ops->openClipboard = HostOpenClipboard;
    ops->emptyClipboard = HostEmptyClipboard;
    ops->setClipboardData = HostSetClipboardData;
    ops->closeClipboard = HostCloseClipboard;
}

// --- Driver interface ---------------------------------------------------------

void DialogHostSetDriver(DialogHostDriver driver, void* context)
{
    // A null driver makes HostDialogBoxParam return -1. The context is passed on as it is and has
    // to stay valid as long as the driver is set.
    g_driver = driver;
    g_driverContext = context;
}

void* DialogHostCreate(const char* templateName)
{
    // Neither a procedure nor WM_INITDIALOG is involved, so user actions change the controls but
    // reach nobody. The dialog holds a table slot until DialogHostDestroy.
    HostDialog* dialog = CreateDialog(FindTemplate(templateName));
    if (dialog == nullptr) return nullptr;
    dialog->window.visible = true;
    return &dialog->window;
}

void DialogHostDestroy(void* handle)
{
    // Not for a dialog that HostDialogBoxParam is running: that call still reads the record once
    // the driver returns, and frees it itself.
    HostDialog* dialog = FindDialog(handle);
    if (dialog != nullptr) DestroyDialog(dialog);
}

int DialogHostType(void* dialog, int id, const char* text)
{
    HostWindow* control = UsableControl(dialog, id, kClassEdit);
    if (control == nullptr) return 0;
    // Replaces the whole text, and does so before the notification, so that the procedure reads
    // the new one.
    CopyText(control->text, sizeof control->text, text);
    Notify(control, kNotifyEditChange);
    return 1;
}

int DialogHostClickRadio(void* dialog, int id)
{
    HostWindow* control = UsableControl(dialog, id, kClassButton);
    if (control == nullptr || !IsRadio(control)) return 0;
    // An auto radio button moves the check mark itself. A plain one only notifies, and the
    // procedure has to set the checks.
    if (ButtonType(control) == kBsAutoRadioButton) {
        HostDialog* host = control->dialog;
        uint32_t at = (uint32_t)(control - host->controls);
        // The group runs back to the nearest control with kWsGroup, the clicked one included, or
        // to the first control. With the style on controls 2 and 6, a click on 4 gives first = 2
        // and end = 6, so 2 to 5 form the group.
        uint32_t first = at;
        while (first > 0 && !(host->controls[first].style & kWsGroup)) --first;
        // Starts behind the clicked control, whose own group style opens the group and must not
        // close it.
        uint32_t end = at + 1;
        while (end < host->controlCount && !(host->controls[end].style & kWsGroup)) ++end;
        for (uint32_t i = first; i < end; ++i)
            if (IsRadio(&host->controls[i])) host->controls[i].checked = false;
        // Has to follow the loop, which clears the clicked button along with the others.
        control->checked = true;
    }
    Notify(control, kNotifyClicked);
    return 1;
}

int DialogHostChooseItem(void* dialog, int id, int index)
{
    HostWindow* control = UsableControl(dialog, id, kClassCombo);
    // The index is checked before the drop-down notification, so the item must already be in the
    // list.
    if (control == nullptr || index < 0 || (uint32_t)index >= control->itemCount) return 0;
    // The procedure still sees the old selection here and the new one from kNotifySelChange on. If
    // it ends the dialog on the way, Notify drops the rest and the call still returns 1.
    Notify(control, kNotifyDropDown);
    control->selection = index;
    Notify(control, kNotifySelChange);
    Notify(control, kNotifySelEndOk);
    Notify(control, kNotifyCloseUp);
    return 1;
}

int DialogHostPress(void* dialog, int id)
{
    HostWindow* control = UsableControl(dialog, id, kClassButton);
    // Radio buttons and other button types are refused; DialogHostClickRadio handles the radio
    // ones.
    if (control == nullptr || (ButtonType(control) != kBsPushButton && ButtonType(control) != kBsDefPushButton))
        return 0;
    Notify(control, kNotifyClicked);
    return 1;
}

int DialogHostIsVisible(void* dialog, int id)
{
    HostWindow* control = FindControl(dialog, id);
    // Looks at the control's own flag only, not at whether its dialog is shown.
    return control != nullptr && control->visible ? 1 : 0;
}

int DialogHostIsChecked(void* dialog, int id) { return HostIsDlgButtonChecked(dialog, id) != 0; }

// The pointer leads into the live control: its text changes with the control, and it is invalid
// once the dialog is destroyed.
const char* DialogHostText(void* dialog, int id)
{
    HostWindow* control = FindControl(dialog, id);
    return control != nullptr ? control->text : nullptr;
}

const char* DialogHostCaption(void* dialog)
{
    HostDialog* host = FindDialog(dialog);
    return host != nullptr ? host->window.text : nullptr;
}

void* DialogHostImage(void* dialog, int id)
{
    HostWindow* control = FindControl(dialog, id);
    return control != nullptr ? control->image : nullptr;
}

uint32_t DialogHostImageType(void* dialog, int id)
{
    HostWindow* control = FindControl(dialog, id);
    return control != nullptr ? control->imageType : 0;
}

// Works only while the dialog exists: after HostDialogBoxParam has returned, the handle is unknown
// and the answer is 0. The result is written only for an ended dialog.
int DialogHostHasEnded(void* dialog, intptr_t* result)
{
    HostDialog* host = FindDialog(dialog);
    if (host == nullptr || !host->ended) return 0;
    if (result != nullptr) *result = host->result;
    return 1;
}

// The combo functions take the control's own handle, as HostGetDlgItem gives it, not a dialog and
// an id.
static HostWindow* FindCombo(void* combo)
{
    HostWindow* window = FindWindow(combo);
    return window != nullptr && window->classAtom == kClassCombo ? window : nullptr;
}

// -1 for a handle that is no combo box, as distinct from 0 for an empty one.
int DialogHostComboCount(void* combo)
{
    HostWindow* window = FindCombo(combo);
    return window != nullptr ? (int)window->itemCount : -1;
}

const char* DialogHostComboText(void* combo, int index)
{
    HostWindow* window = FindCombo(combo);
    if (window == nullptr || index < 0 || (uint32_t)index >= window->itemCount) return nullptr;
    return window->items[index].text;
}

intptr_t DialogHostComboData(void* combo, int index)
{
    HostWindow* window = FindCombo(combo);
    // The -1 for a bad handle or index can also be an item's real data; check the index against
    // DialogHostComboCount where that matters.
    if (window == nullptr || index < 0 || (uint32_t)index >= window->itemCount) return -1;
    return window->items[index].data;
}

int DialogHostComboSelection(void* combo)
{
    HostWindow* window = FindCombo(combo);
    return window != nullptr ? window->selection : -1;
}

int DialogHostControlIds(void* dialog, int* ids, int capacity)
{
    HostDialog* host = FindDialog(dialog);
    if (host == nullptr) return 0;
    int count = 0;
    // Ids come in template order, repeated ones included. The count is of ids written, so a result
    // equal to the capacity may mean that more controls exist.
    for (uint32_t i = 0; i < host->controlCount && count < capacity; ++i) ids[count++] = host->controls[i].id;
    return count;
}

const char* DialogHostClipboardText(void)
{
    if (g_clipboard.block == nullptr) return nullptr;
    // The block's bytes are read only between lock and unlock, hence the copy, which is cut to 255
    // characters. The clipboard need not be open.
    const char* text = (const char*)PlatformBlockLock(g_clipboard.block);
    if (text == nullptr) return nullptr;
    CopyText(g_clipboardCopy, sizeof g_clipboardCopy, text);
    PlatformBlockUnlock(g_clipboard.block);
    return g_clipboardCopy;
}

void DialogHostResetClipboard(void)
{
    // Unlike HostEmptyClipboard, this works whether or not the clipboard is open, and it closes it
    // too.
    FreeClipboardBlock();
    g_clipboard.open = false;
    g_clipboard.owner = nullptr;
}

// A 1 after the code under test has finished means an open without its close.
int DialogHostClipboardIsOpen(void) { return g_clipboard.open ? 1 : 0; }
