// The Win32 values that the dialog operations of platform.h carry: window
// messages, notifications, command ids and flags, written once for the
// dialog code that sends them and the dialog hosts that answer them. Every
// dialog host speaks these values (the Win32 one by being Win32).
#ifndef VOSTREL_PLATFORM_MESSAGES_H
#define VOSTREL_PLATFORM_MESSAGES_H

#include <stdint.h>

// Messages.
const uint32_t kMsgSetText = 0x000C;        // WM_SETTEXT
const uint32_t kMsgGetText = 0x000D;        // WM_GETTEXT
const uint32_t kMsgGetTextLength = 0x000E;  // WM_GETTEXTLENGTH
const uint32_t kMsgInitDialog = 0x0110;     // WM_INITDIALOG
const uint32_t kMsgCommand = 0x0111;        // WM_COMMAND
const uint32_t kMsgGetCheck = 0x00F0;       // BM_GETCHECK
const uint32_t kMsgSetCheck = 0x00F1;       // BM_SETCHECK
const uint32_t kMsgGetImage = 0x00F6;       // BM_GETIMAGE
const uint32_t kMsgSetImage = 0x00F7;       // BM_SETIMAGE
const uint32_t kMsgAddString = 0x0143;      // CB_ADDSTRING
const uint32_t kMsgGetCount = 0x0146;       // CB_GETCOUNT
const uint32_t kMsgGetCurSel = 0x0147;      // CB_GETCURSEL
const uint32_t kMsgGetLbText = 0x0148;      // CB_GETLBTEXT
const uint32_t kMsgGetLbTextLen = 0x0149;   // CB_GETLBTEXTLEN
const uint32_t kMsgResetContent = 0x014B;   // CB_RESETCONTENT
const uint32_t kMsgSetCurSel = 0x014E;      // CB_SETCURSEL
const uint32_t kMsgGetItemData = 0x0150;    // CB_GETITEMDATA
const uint32_t kMsgSetItemData = 0x0151;    // CB_SETITEMDATA

// Results of combo-box messages.
const intptr_t kComboError = -1;       // CB_ERR
const intptr_t kComboErrorSpace = -2;  // CB_ERRSPACE

// Notifications, in the high word of WM_COMMAND's first parameter.
const uint32_t kNotifyClicked = 0;          // BN_CLICKED
const uint32_t kNotifyEditChange = 0x0300;  // EN_CHANGE
const uint32_t kNotifySelChange = 1;        // CBN_SELCHANGE
const uint32_t kNotifyDropDown = 7;         // CBN_DROPDOWN
const uint32_t kNotifyCloseUp = 8;          // CBN_CLOSEUP
const uint32_t kNotifySelEndOk = 9;         // CBN_SELENDOK

// The command of a dialog's close box.
const int kCommandCancel = 2;  // IDCANCEL

// Flags and codes.
const uint32_t kImageIcon = 1;                 // IMAGE_ICON
const uint32_t kLoadShared = 0x8000;           // LR_SHARED
const int kShowHide = 0;                       // SW_HIDE
const int kShowShow = 5;                       // SW_SHOW
const uint32_t kClipboardText = 1;             // CF_TEXT
const uint32_t kClipboardBlockFlags = 0x2002;  // GMEM_MOVEABLE | GMEM_DDESHARE

#endif  // VOSTREL_PLATFORM_MESSAGES_H
