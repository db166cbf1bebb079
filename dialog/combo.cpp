// The coordinate-type combo box: fills a caller's combo box with the systems
// that the relations of one context (or of all) connect with the host grid,
// Sevrinka, and selects one of them. Each item shows a system's display name
// (string table, through LoadCoordString) and carries its CoordSystem code as
// item data. Wherever FiLambda (2) is added, its decimal-degree form (6)
// follows directly.
//
// The items come in the order in which EnumCoordTypes reports the relations
// (ascending relation code, then context name), so for one context the
// systems are added in ascending order of their codes. Nothing is merged: with
// all contexts, a system configured in several is added once per relation.
#include "core/exports.h"
#include "core/systems.h"
#include "core/types.h"
#include "dialog/dialog.h"
#include "platform/platform.h"

// Appends the display name of a system with the system as item data. An
// item whose text was not taken (CB_ERR, or CB_ERRSPACE when the box is
// full) gets no item data.
static void AddSystemItem(void* combo, uint32_t system)
{
    char name[kTextSize] = "";
    LoadCoordStringCore(system, name, (int32_t)sizeof name);
    intptr_t index = PlatformSendMessage(combo, kMsgAddString, 0, (intptr_t)name);
    if (index >= 0) PlatformSendMessage(combo, kMsgSetItemData, (uintptr_t)index, (intptr_t)system);
}

// Adds a system and the system the systems table lists after it (after
// FiLambda its decimal-degree form).
static void AddSystemItems(void* combo, uint32_t system)
{
    AddSystemItem(combo, system);
    const SystemInfo* info = FindSystem(system);
    if (info != nullptr && info->then != kSystemUndefined) AddSystemItem(combo, info->then);
}

// Target mode: a relation from Sevrinka adds its target. Always goes on.
int32_t VOSTREL_CALL AddTargetItem(const char* contextName, uint32_t recountTyp, uintptr_t combo)
{
    if (RecountSource(recountTyp) == kSystemSevrinka) AddSystemItems((void*)combo, RecountTarget(recountTyp));
    return 1;
}

// Source mode: a relation into Sevrinka adds its source. Always goes on.
int32_t VOSTREL_CALL AddSourceItem(const char* contextName, uint32_t recountTyp, uintptr_t combo)
{
    if (RecountTarget(recountTyp) == kSystemSevrinka) AddSystemItems((void*)combo, RecountSource(recountTyp));
    return 1;
}

// Fills and selects. The combo box is the window itself for the item id
// 0xffff, otherwise the dialog's control of that id. A nonzero low half of
// the code selects target mode and names the system to select; otherwise
// the bits from 22 up select source mode and name it; a code with neither
// gives 0 and leaves the box as it was. The box is not emptied: items that
// were there before stay in front and take part in the selection. The first
// item is selected, then each item whose data has the wanted system in its
// low 16 bits, so the last of them stays selected. Returns 1 also when
// nothing fitted.
int32_t FillCoordComboCore(void* window, uint32_t itemId, const char* contextName, uint32_t code)
{
    void* combo = itemId == kOwnWindow ? window : PlatformGetDlgItem(window, (int)itemId);
    uint32_t wanted;
    if (RecountTarget(code) != 0) {
        EnumCoordTypesCore(contextName, AddTargetItem, (uintptr_t)combo);
        wanted = RecountTarget(code);
    } else if (RecountSource(code) != 0) {
        EnumCoordTypesCore(contextName, AddSourceItem, (uintptr_t)combo);
        wanted = RecountSource(code);
    } else {
        return 0;
    }

    intptr_t count = PlatformSendMessage(combo, kMsgGetCount, 0, 0);
    PlatformSendMessage(combo, kMsgSetCurSel, 0, 0);
    for (intptr_t i = 0; i < count; ++i) {
        intptr_t data = PlatformSendMessage(combo, kMsgGetItemData, (uintptr_t)i, 0);
        if (((uint32_t)data & 0xffff) == wanted) PlatformSendMessage(combo, kMsgSetCurSel, (uintptr_t)i, 0);
    }
    return 1;
}
