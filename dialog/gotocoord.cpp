// The go-to-coordinates dialog: a modal dialog (template "DLG_GOTO") in
// which the user enters a map position in any system that the context can
// convert to and from the host grid. GoToCoord starts it from a host grid
// pair and returns the entered position as a host grid pair, with one line of
// text describing it in the chosen system.
//
// The dialog shows a combo box of systems (the host grid's own entry first,
// then FillCoordCombo's targets of the relations from Sevrinka) and one group
// of input controls per system. Switching systems reads the entry under the
// old system into the record's host pair and fills the new system's controls
// from it; the clipboard button copies the entry as bare text.
//
// Conversions: filling uses the relation Sevrinka -> t (0x400000 | t),
// reading back t -> Sevrinka (t << 22 | 1); the decimal-degree form 6 uses
// those of FiLambda (0x400002, 0x800001). Angles are radians in the
// relations, degrees (or degrees, minutes and seconds) in the controls, with
// the hemisphere in radio buttons: north and east positive. Every text that
// the record carries comes from DisplaySevrinka.
//
// Module-wide state, not cleared when the library initialises: the record of
// the open dialog and the remembered combo selection, which outlives the
// dialog and overrides the caller's system the next time it opens. Only one
// go-to dialog can be open at a time.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/exports.h"
#include "core/extended.h"
#include "core/state.h"
#include "core/systems.h"
#include "core/types.h"
#include "dialog/dialog.h"
#include "platform/platform.h"
#include "text/text.h"

const char kUnmatchableContext[] = "\\";

namespace {

const double kArcsecondsPerRadian = 206264.80624709636;  // 180 * 3600 / pi
// The reciprocals are multiplied by, as doubles; for every whole number of
// arcseconds in the 32-bit range floor(t * 1/3600) is t div 3600.
const double kOne3600th = 1.0 / 3600;
const double kOneSixtieth = 1.0 / 60;

const size_t kDecimalTextSize = 16;  // the decimal-degree text of controls 272 and 273
const int kDecimalReadLength = 14;   // characters read back from them
const size_t kClipboardTextSize = 128;
const size_t kResultTextSize = 129;  // two texts, ", " and the NUL

// The order in which the control groups (resources/dialog.txt) are shown or
// hidden: the show column of the systems table, by code.
constexpr uint16_t kShowRank[] = {
#define SYSTEM(code, word, relation, kind, via, then, name, model, form, format, x0, x1, y0, y1, area, axes, show) show,
#include "resources/systems.def"
#undef SYSTEM
};
static_assert(sizeof kShowRank / sizeof kShowRank[0] == kSystemCount, "one rank per code");

// The control group of a system, or null for a system without controls
// (WGS84, 0 and unknown codes).
const DialogControlGroup* FindGroup(uint16_t system)
{
    for (const DialogControlGroup& group : kControlGroups)
        if (group.system == system) return &group;
    return nullptr;
}

// Room for a value of any kind at one end of a conversion, zeroed: a
// relation whose steps give another kind than its systems imply still reads
// and writes inside it.
union ValueSlot {
    char text[kTextSize];
    int32_t integer;
    double real;
};

GoToCoordData* g_current;         // the record of the open dialog
int32_t g_rememberedIndex = -1;   // combo index chosen last, -1: none
uint32_t g_rememberedSystem = 0;  // its item data

int32_t SlotInteger(const ValueSlot& slot)
{
    int32_t value;
    memcpy(&value, &slot, sizeof value);
    return value;
}

double SlotReal(const ValueSlot& slot)
{
    double value;
    memcpy(&value, &slot, sizeof value);
    return value;
}

void BuildRequest(RecountRequest* request, const GoToCoordData* record, uint32_t code, ValueSlot* inX, ValueSlot* inY,
                  ValueSlot* outX, ValueSlot* outY)
{
    memcpy(request->contextName, record->contextName, sizeof request->contextName);
    request->recountTyp = code;
    request->inX = inX;
    request->inY = inY;
    request->outX = outX;
    request->outY = outY;
}

// Shows the group of the record's system and hides every other, so that
// exactly one group is visible, or none for WGS84, 0 and unknown codes.
void ShowGroup(void* dialog, uint16_t system)
{
    for (uint16_t rank = 1; rank <= kSystemCount; ++rank)
        for (uint16_t shown = 0; shown < kSystemCount; ++shown) {
            if (kShowRank[shown] != rank) continue;
            const DialogControlGroup* group = FindGroup(shown);
            for (size_t i = 0; group != nullptr && i < group->count; ++i)
                PlatformShowWindow(PlatformGetDlgItem(dialog, group->ids[i]), shown == system ? kShowShow : kShowHide);
        }
}

// The group's controls that a form needs: its edits (two angles of three
// fields, two numbers or one text) and, for angles, the radio buttons north,
// south, east and west. False for a group that lacks them (the template and
// the systems table disagree).
bool GroupFits(const DialogControlGroup* group, SystemForm form)
{
    if (group == nullptr) return false;
    switch (form) {
    case kFormDegrees: return group->editCount >= 6 && group->radioCount >= 4;
    case kFormDecimal: return group->editCount >= 2 && group->radioCount >= 4;
    case kFormIntegers: return group->editCount >= 2;
    case kFormText: return group->editCount >= 1;
    case kFormNone: break;
    }
    return false;
}

// The magnitude of an angle rounded to whole arcseconds,
// |floor(v * 206264.80624709636 + 0.5)| with double intermediates. False for
// NaN or a value beyond the 32-bit range.
bool ToArcseconds(double radians, uint32_t* magnitude)
{
    double scaled = radians * kArcsecondsPerRadian + 0.5;
    int32_t rounded;
    if (!ExtendedToInt32(ExtFloor((Extended)scaled), &rounded)) return false;
    *magnitude = rounded < 0 ? 0u - (uint32_t)rounded : (uint32_t)rounded;
    return true;
}

// Whole degrees, minutes and seconds of a whole number of arcseconds, into
// three edits from firstId on, as unsigned integers. Because the angle was
// rounded to whole seconds first, 49.9999999 degrees shows as 50 0 0.
void PutDegrees(void* dialog, int firstId, uint32_t arcseconds)
{
    double t = (double)arcseconds;
    double d = floor(t * kOne3600th);
    t = t - 3600 * d;
    double m = floor(t * kOneSixtieth);
    t = t - 60 * m;
    double s = floor(t);
    int32_t degrees = 0, minutes = 0, seconds = 0;
    ExtendedToInt32(d, &degrees);  // whole and within range: t lies below 2^32
    ExtendedToInt32(m, &minutes);
    ExtendedToInt32(s, &seconds);
    PlatformSetDlgItemInt(dialog, firstId, (uint32_t)degrees, 0);
    PlatformSetDlgItemInt(dialog, firstId + 1, (uint32_t)minutes, 0);
    PlatformSetDlgItemInt(dialog, firstId + 2, (uint32_t)seconds, 0);
}

// The decimal degrees of a whole number of arcseconds, "%f", into an edit.
void PutDecimal(void* dialog, int id, uint32_t arcseconds)
{
    char text[kDecimalTextSize];
    snprintf(text, sizeof text, "%f", (double)arcseconds * kOne3600th);  // at most 13 characters here
    PlatformSetDlgItemText(dialog, id, text);
}

// Fills the shown group from the record's host pair. The host grid needs no
// conversion. For the others the pair is converted from Sevrinka; a failed
// conversion (or an angle that cannot be rounded) leaves the controls as
// they were. WGS84, 0 and unknown systems have no controls, so nothing is
// converted for them.
void FillGroup(void* dialog, const GoToCoordData* record)
{
    uint16_t system = record->coordSystem;
    if (system == kSystemSevrinka) {
        PlatformSetDlgItemInt(dialog, kIdHostX, (uint32_t)record->x, 1);
        PlatformSetDlgItemInt(dialog, kIdHostY, (uint32_t)record->y, 1);
        return;
    }
    const SystemInfo* info = FindSystem(system);
    const DialogControlGroup* group = FindGroup(system);
    if (info == nullptr || !GroupFits(group, FindSystemText(system)->form)) return;

    ValueSlot inX = {}, inY = {}, outX = {}, outY = {};
    inX.integer = record->x;
    inY.integer = record->y;
    RecountRequest request;
    BuildRequest(&request, record, MakeRecountTyp(kSystemSevrinka, info->via), &inX, &inY, &outX, &outY);
    if (!RecountCoordCore(&request)) return;

    const SystemForm form = FindSystemText(system)->form;
    switch (form) {
    case kFormDegrees:
    case kFormDecimal: {
        double latitude = SlotReal(outX), longitude = SlotReal(outY);
        uint32_t latSeconds, lonSeconds;
        if (!ToArcseconds(latitude, &latSeconds) || !ToArcseconds(longitude, &lonSeconds)) return;
        const int* radio = group->radios;  // north, south, east, west
        PlatformCheckRadioButton(dialog, radio[0], radio[1], latitude < 0 ? radio[1] : radio[0]);
        PlatformCheckRadioButton(dialog, radio[2], radio[3], longitude < 0 ? radio[3] : radio[2]);
        if (form == kFormDegrees) {
            PutDegrees(dialog, group->edits[0], latSeconds);
            PutDegrees(dialog, group->edits[3], lonSeconds);
        } else {
            PutDecimal(dialog, group->edits[0], latSeconds);
            PutDecimal(dialog, group->edits[1], lonSeconds);
        }
        break;
    }
    case kFormIntegers:
        PlatformSetDlgItemInt(dialog, group->edits[0], (uint32_t)SlotInteger(outX), 1);
        PlatformSetDlgItemInt(dialog, group->edits[1], (uint32_t)SlotInteger(outY), 1);
        break;
    case kFormText:
        outX.text[kTextSize - 1] = '\0';
        PlatformSetDlgItemText(dialog, group->edits[0], outX.text);
        break;
    case kFormNone: break;
    }
}

// An edit as a signed integer; text that is not a number reads as 0.
int32_t ReadInt(void* dialog, int id) { return (int32_t)PlatformGetDlgItemInt(dialog, id, nullptr, 1); }

// An angle of degrees, minutes and seconds in radians. Each field counts by
// its absolute value: the hemisphere comes from the radio buttons alone.
double ReadDegrees(void* dialog, int degreesId)
{
    double s = fabs((double)ReadInt(dialog, degreesId + 2));
    double m = fabs((double)ReadInt(dialog, degreesId + 1));
    double d = fabs((double)ReadInt(dialog, degreesId));
    return ((s * kOneSixtieth + m) * kOneSixtieth + d) * kRadiansPerDegree;
}

// An angle in decimal degrees (at most 14 characters, the decimal reading:
// a comma ends the number) in radians. A '-' typed into the field counts,
// so together with the southern or western button it gives a positive angle.
double ReadDecimalDegrees(void* dialog, int id)
{
    char text[kDecimalReadLength + 1];
    PlatformGetDlgItemText(dialog, id, text, (int)sizeof text);
    text[kDecimalReadLength] = '\0';
    return ReadDecimal(text) * kRadiansPerDegree;
}

// Reads the shown group back into the record: converts the entry to the host
// grid, stores the pair when the conversion succeeded and makes the record's
// two texts (labelled or bare) with DisplaySevrinka under the record's
// system.
//
// Deliberate choice: when the conversion fails, and for WGS84, 0 and unknown
// systems (which have no controls and convert nothing), the texts are made
// from the record's unchanged pair, never from a pair that was not produced.
// So a WGS84 entry describes the starting position in WGS84, and a system
// without a relation gives the placeholder that DisplaySevrinka leaves.
void ReadGroup(void* dialog, GoToCoordData* record, int32_t labelled)
{
    uint16_t system = record->coordSystem;
    int32_t pair[2] = {record->x, record->y};
    if (system == kSystemSevrinka) {
        pair[0] = ReadInt(dialog, kIdHostX);
        pair[1] = ReadInt(dialog, kIdHostY);
        record->x = pair[0];
        record->y = pair[1];
        DisplaySevrinkaCore(record->contextName, kSystemSevrinka, pair, record->firstText, record->secondText,
                            labelled);
        record->firstText[kTextSize - 1] = record->secondText[kTextSize - 1] = '\0';
        return;
    }

    ValueSlot inX = {}, inY = {}, outX = {}, outY = {};
    const DialogControlGroup* group = FindGroup(system);
    const SystemText* text = FindSystemText(system);
    bool haveInput = text != nullptr && GroupFits(group, text->form);
    switch (haveInput ? text->form : kFormNone) {
    case kFormDegrees:
    case kFormDecimal: {
        const int* radio = group->radios;  // north, south, east, west
        if (text->form == kFormDegrees) {
            inX.real = ReadDegrees(dialog, group->edits[0]);
            inY.real = ReadDegrees(dialog, group->edits[3]);
        } else {
            inX.real = ReadDecimalDegrees(dialog, group->edits[0]);
            inY.real = ReadDecimalDegrees(dialog, group->edits[1]);
        }
        if (PlatformIsDlgButtonChecked(dialog, radio[1]) == 1) inX.real = -inX.real;
        if (PlatformIsDlgButtonChecked(dialog, radio[3]) == 1) inY.real = -inY.real;
        break;
    }
    case kFormIntegers:
        inX.integer = ReadInt(dialog, group->edits[0]);
        inY.integer = ReadInt(dialog, group->edits[1]);
        break;
    case kFormText:
        PlatformGetDlgItemText(dialog, group->edits[0], inX.text, (int)kTextSize);  // at most 63 characters
        inX.text[kTextSize - 1] = '\0';
        break;
    case kFormNone: haveInput = false; break;
    }

    bool converted = false;
    if (haveInput) {
        RecountRequest request;
        BuildRequest(&request, record, MakeRecountTyp(FindSystem(system)->via, kSystemSevrinka), &inX, &inY, &outX,
                     &outY);
        converted = RecountCoordCore(&request) != 0;
    }
    if (converted) {
        pair[0] = SlotInteger(outX);
        pair[1] = SlotInteger(outY);
    }
    DisplaySevrinkaCore(record->contextName, system, pair, record->firstText, record->secondText, labelled);
    record->firstText[kTextSize - 1] = record->secondText[kTextSize - 1] = '\0';
    if (converted) {
        record->x = pair[0];
        record->y = pair[1];
    }
}

// Puts the entry on the clipboard as bare text: the two texts separated by
// a tab, or the first alone when the second is empty (OrdSurv). The block is
// handed over as CF_TEXT; the clipboard owns it from then on. A block that
// cannot be allocated ends the command silently; one that cannot be filled,
// or that the clipboard does not take (it cannot be opened, or refuses the
// data), is freed, so nothing is lost.
void CopyToClipboard(void* dialog, const GoToCoordData* record)
{
    char text[kClipboardTextSize];
    if (record->secondText[0] != '\0')
        snprintf(text, sizeof text, "%s\t%s", record->firstText, record->secondText);
    else
        snprintf(text, sizeof text, "%s", record->firstText);
    size_t size = strlen(text) + 1;

    void* block = PlatformBlockAlloc(kClipboardBlockFlags, size);
    if (block == nullptr) return;
    char* data = (char*)PlatformBlockLock(block);
    if (data == nullptr) {
        PlatformBlockFree(block);
        return;
    }
    memcpy(data, text, size);
    PlatformBlockUnlock(block);

    if (!PlatformOpenClipboard(dialog)) {
        PlatformBlockFree(block);
        return;
    }
    PlatformEmptyClipboard();
    if (PlatformSetClipboardData(kClipboardText, block) == nullptr) PlatformBlockFree(block);
    PlatformCloseClipboard();
}

// WM_INITDIALOG: keeps the record, applies the remembered selection, fills
// the combo box (the host grid's own entry, then the targets of the
// context's relations from Sevrinka, with the record's system selected), sets
// the clipboard button's icon, selects the remembered index, then shows and
// fills the record's group.
//
// The remembered system becomes the record's system before the box is
// filled, not after: filled for a caller's system 0 the box would hold only
// the host grid's entry, so the remembered index could not be selected and
// the user could not switch systems. For every other caller's system the
// result is the same, since the remembered index is selected last.
void InitDialog(void* dialog, GoToCoordData* record)
{
    g_current = record;
    if (record == nullptr) return;
    bool remembered = g_rememberedIndex != -1;
    if (remembered) record->coordSystem = (uint16_t)g_rememberedSystem;

    char name[kTextSize] = "";
    LoadCoordStringCore(kSystemSevrinka, name, (int32_t)sizeof name);
    intptr_t index = PlatformSendDlgItemMessage(dialog, kIdSystems, kMsgAddString, 0, (intptr_t)name);
    if (index >= 0) PlatformSendDlgItemMessage(dialog, kIdSystems, kMsgSetItemData, (uintptr_t)index, kSystemSevrinka);
    // With the system 0 nothing is added or selected.
    FillCoordComboCore(dialog, kIdSystems, record->contextName, record->coordSystem);

    // The icon at its own size, loaded shared: the system keeps one copy for
    // the module, so opening the dialog again and again leaks no icon handle.
    void* icon = PlatformLoadImage(g_module.moduleHandle, GOTO_DIALOG_ICON, kImageIcon, 0, 0, kLoadShared);
    PlatformSendDlgItemMessage(dialog, kIdClipboard, kMsgSetImage, kImageIcon, (intptr_t)icon);

    // Deliberately the index and the system as they were remembered, even
    // when this context's list differs from the one they were chosen in: the
    // caller's system decides only until the user first changes the
    // selection in the process.
    if (remembered)
        PlatformSendDlgItemMessage(dialog, kIdSystems, kMsgSetCurSel, (uintptr_t)(intptr_t)g_rememberedIndex, 0);
    ShowGroup(dialog, record->coordSystem);
    FillGroup(dialog, record);
}

// CBN_SELCHANGE of the combo box: reads the entry under the system shown so
// far, remembers the new selection and shows and fills the chosen system.
void ChangeSystem(void* dialog, GoToCoordData* record)
{
    ReadGroup(dialog, record, 0);
    g_rememberedIndex = (int32_t)PlatformSendDlgItemMessage(dialog, kIdSystems, kMsgGetCurSel, 0, 0);
    if (g_rememberedIndex != -1)
        g_rememberedSystem = (uint32_t)PlatformSendDlgItemMessage(dialog, kIdSystems, kMsgGetItemData,
                                                                  (uintptr_t)g_rememberedIndex, 0);
    if (g_rememberedSystem != 0xffffffffu) record->coordSystem = (uint16_t)g_rememberedSystem;
    ShowGroup(dialog, record->coordSystem);
    FillGroup(dialog, record);
}

// WM_COMMAND, by the control id in the low word. OK reads the entry with
// labelled texts and ends with 1 whether or not it converted; Cancel ends
// with 0. The known commands give 0, a command of any other control 1.
intptr_t OnCommand(void* dialog, uint32_t id, uint32_t notification)
{
    GoToCoordData* record = g_current;
    switch (id) {
    case kIdOk:
        if (record == nullptr) {  // never initialised with a record: nothing to hand back
            PlatformEndDialog(dialog, 0);
            return 0;
        }
        ReadGroup(dialog, record, 1);
        PlatformEndDialog(dialog, 1);
        return 0;
    case kIdCancel: PlatformEndDialog(dialog, 0); return 0;
    case kIdSystems:
        if (notification == kNotifySelChange && record != nullptr) ChangeSystem(dialog, record);
        return 0;
    case kIdClipboard:
        if (record != nullptr) {
            ReadGroup(dialog, record, 0);
            CopyToClipboard(dialog, record);
        }
        return 0;
    }
    return 1;
}

}  // namespace

// The dialog procedure. Every message other than initialisation and commands
// gives 0.
intptr_t PLATFORM_CALLBACK GoToDialogProc(void* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case kMsgInitDialog: InitDialog(dialog, (GoToCoordData*)lParam); return 0;
    case kMsgCommand: return OnCommand(dialog, (uint32_t)(wParam & 0xffff), (uint32_t)((wParam >> 16) & 0xffff));
    }
    return 0;
}

void ForgetGoToSelection(void)
{
    g_rememberedIndex = -1;
    g_rememberedSystem = 0;
}

// Runs the dialog from the caller's host pair and system (low 16 bits). On
// OK: writes the entered pair and, when resultText is not null, the
// labelled line "first, second" (or the first text alone), and returns 1.
// On cancel, or when the dialog cannot be shown, returns 0 and writes
// nothing. A context name that does not fit 8 characters (or a null one) is
// replaced by kUnmatchableContext: the dialog then offers only the host grid
// and every conversion fails.
int32_t GoToCoordCore(void* owner, const char* contextName, int32_t* hostPair, uint32_t coordSystem, char* resultText)
{
    if (hostPair == nullptr) return 0;
    GoToCoordData record;
    memset(&record, 0, sizeof record);
    if (contextName != nullptr && strnlen(contextName, kContextNameSize) < kContextNameSize)
        memcpy(record.contextName, contextName, strlen(contextName) + 1);
    else
        memcpy(record.contextName, kUnmatchableContext, sizeof kUnmatchableContext);
    record.x = hostPair[0];
    record.y = hostPair[1];
    record.coordSystem = (uint16_t)coordSystem;

    GoToCoordData* previous = g_current;
    intptr_t result = PlatformDialogBoxParam(g_module.moduleHandle, GOTO_DIALOG_TEMPLATE, owner, GoToDialogProc,
                                             (intptr_t)&record);
    g_current = previous;       // the record dies with this call
    if (result != 1) return 0;  // 0: cancelled; -1: the dialog could not be shown

    hostPair[0] = record.x;
    hostPair[1] = record.y;
    if (resultText != nullptr) {
        if (record.secondText[0] != '\0')
            snprintf(resultText, kResultTextSize, "%s, %s", record.firstText, record.secondText);
        else
            snprintf(resultText, kResultTextSize, "%s", record.firstText);
    }
    return 1;
}
