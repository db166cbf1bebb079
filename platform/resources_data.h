// The library's resources compiled into the POSIX build, generated at build
// time from resources/ (the same source that makes the Win32 resource script).
#ifndef VOSTREL_PLATFORM_RESOURCES_DATA_H
#define VOSTREL_PLATFORM_RESOURCES_DATA_H

#include <stdint.h>

struct ResourceString {
    uint32_t id;
    const char* text;  // Windows-1250 bytes, NUL-terminated
};

// One control of a dialog template, in template order (the tab order).
struct ResourceControl {
    uint16_t id;
    uint16_t classAtom;           // predefined class: 0x80 button, 0x81 edit, 0x82 static, 0x85 combo box
    uint32_t style;               // window style; without WS_VISIBLE (0x10000000) it starts hidden
    int16_t x, y, width, height;  // dialog units
    const char* caption;          // Windows-1250 bytes, NUL-terminated; "" for none
};

// A dialog template (resources/dialog.txt), as the Win32 DIALOG resource holds it.
struct ResourceDialog {
    const char* name;  // resource name, "DLG_GOTO"
    uint32_t style;
    int16_t x, y, width, height;
    const char* caption;  // Windows-1250 bytes
    uint16_t pointSize;
    const char* fontName;
    const ResourceControl* controls;
    uint32_t controlCount;
};

extern const unsigned char kSquareResource[];
extern const uint32_t kSquareResourceSize;
extern const ResourceString kStringTable[];  // ascending ids
extern const uint32_t kStringTableCount;
extern const ResourceDialog kDialogResources[];
extern const uint32_t kDialogResourceCount;

#endif  // VOSTREL_PLATFORM_RESOURCES_DATA_H
