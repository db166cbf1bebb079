// The one interface between the portable library and an operating system.
//
// The library needs of its platform only: a read-only hierarchical
// configuration store, movable memory blocks, its own embedded resources
// (a binary table and a string table), a modal dialog host with a clipboard, data files read whole,
// and the notifications of being attached and detached. The operations are
// listed once, in platform_ops.def. Each backend (platform/win32,
// platform/posix) fills one table of them; the core calls them through the
// Platform... wrappers below, so that every call site shows that it crosses
// into the platform, and tests can replace single operations to inject
// faults.
//
// The operations behave like the Win32 calls they stand for, and a backend
// embodies no rule of the library's own: buffer sizes, orders and matching
// rules belong to the core.
#ifndef VOSTREL_PLATFORM_PLATFORM_H
#define VOSTREL_PLATFORM_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

// Status codes of the store operations (those of the Win32 registry).
enum : int32_t {
    kStoreOk = 0,
    kStoreNotFound = 2,
    kStoreMoreData = 234,
    kStoreNoMoreItems = 259,
};
// Status codes of ReadFile beside kStoreOk, kStoreNotFound and
// kStoreMoreData (those of Win32's ERROR_ACCESS_DENIED and ERROR_READ_FAULT).
enum : int32_t {
    kFileAccessDenied = 5,
    kFileReadFault = 30,
};

typedef void* PlatformKey;

// The calling convention of procedures that the platform calls back (a
// dialog procedure is a Win32 DLGPROC).
#if defined(_WIN32)
#define PLATFORM_CALLBACK __stdcall
#else
#define PLATFORM_CALLBACK
#endif

// A dialog procedure: window handle, message, its two parameters; the
// message's result. Handles of windows are void*.
typedef intptr_t(PLATFORM_CALLBACK* PlatformDialogProc)(void* dialog, uint32_t message, uintptr_t wParam,
                                                        intptr_t lParam);

// The table of operations: one slot per line of platform_ops.def.
struct PlatformOps {
#define PLATFORM_OP(result, Name, slot, parameters, arguments) result(*slot) parameters;
#include "platform/platform_ops.def"
#undef PLATFORM_OP
};

// The operations in force. Each backend initialises it statically; only
// tests replace operations in it.
extern PlatformOps g_platform;
// The backend's own operations, for restoring after a test replaced some.
extern const PlatformOps kPlatformDefaultOps;

// Platform<Name>: calls the operation in force.
#define PLATFORM_OP(result, Name, slot, parameters, arguments) \
    inline result Platform##Name parameters { return g_platform.slot arguments; }
#include "platform/platform_ops.def"
#undef PLATFORM_OP

#endif  // VOSTREL_PLATFORM_PLATFORM_H
