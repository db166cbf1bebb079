// The dialog interface on the in-memory dialog host: the combo box filler
// and the go-to dialog driven by scripted user actions. Both builds run these
// (the Win32 test program swaps the in-memory host into g_platform); the
// Win32 build also checks the compiled DIALOG and ICON resources against the
// compiled-in template table, and tests/win32/ drives the real dialog.
//
// Expected conversions are computed here with RecountCoord over the same
// relations (tests/fixtures/dialog_goto.reg), so the tests pin the dialog's
// wiring: which relation, which radians, which controls, which texts.
#include <gtest/gtest.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/exports.h"
#include "dialog/dialog.h"
#include "platform/platform.h"
#include "support/dialog_host.h"
#include "platform/resources_data.h"
#include "support/library_fixture.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The context is named with the letter case used in the fixture, but lookups fold case: the tests
// below also reach it as "mApA" and "MAPA".
const char kContext[] = "Mapa";
// Degrees to radians, pi / 180. The conversions take and give angles in radians, so each expected
// value given in degrees passes through this factor first.
const double kRad = 0.017453292519943295;
// Equals 180 * 3600 / pi, so kRad * kArcsecondsPerRadian is 3600: one degree becomes 3600
// arcseconds.
const double kArcsecondsPerRadian = 206264.80624709636;
// The text left in a result when a position cannot be described. The letter is a single byte of
// code page 1250, and the hex escape ends by itself because 'n' is not a hex digit.
const char kPlaceholder[] = "nedefinov\xE1no";

// The controls of each system's group.
const std::vector<int> kGroupIds[8] = {
    {},
    {201, 202, 203, 204},
    {251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268},
    {301, 302, 303, 304},
    {351, 352, 353, 354},
    {401, 402},
    {270, 271, 272, 273, 274, 275, 276, 277, 278, 279},
    {},
};
// These four belong to no group, so they must stay on screen whichever group is shown. With WGS84
// chosen they are the only visible controls.
const int kAlwaysVisible[] = {1, 2, 101, 102};

// --- Scripts ------------------------------------------------------------------

enum StepKind { kType, kRadio, kChoose, kChooseSystem, kPress, kSnapshot };
// One user action. The defaults let a step be written with just the fields its kind needs, as in
// {kSnapshot} or {kPress, kIdOk}.
struct Step {
    StepKind kind;
    // For kChoose this is the item's index in the combo box, which changes with the list's
    // contents; kChooseSystem looks the index up from the item data instead.
    int id = 0;                  // control; for kChooseSystem the CoordSystem
    // Not owned: the characters must stay alive until the script has run. Tests that type computed
    // numbers keep the std::string in their case table for this reason.
    const char* text = nullptr;  // kType
};

// What the user sees at one moment.
struct Snapshot {
    std::string caption;
    std::map<int, std::string> texts;
    std::set<int> visible;
    std::set<int> checked;
    // Each item's shown text with its item data, in list order. The data is the system's number,
    // which is what the tests compare.
    std::vector<std::pair<std::string, intptr_t>> items;
    int selection = -1;
    void* image = nullptr;
    uint32_t imageType = 0;
    // Tells an empty clipboard apart from one that holds an empty text, since both leave the
    // clipboard string empty.
    bool hasClipboard = false;
    std::string clipboard;

    // Returns a reference, so the fallback has to be static to outlive the call. A missing control
    // gives a text that no expected value equals, so the comparison fails with a readable message
    // instead of an exception.
    const std::string& Text(int id) const
    {
        static const std::string none = "(no control)";
        auto it = texts.find(id);
        return it == texts.end() ? none : it->second;
    }
    // The system whose group is shown: 0 for none, -1 when the visible
    // controls are not exactly one group.
    int ShownGroup() const
    {
        // A group counts only when all of its controls are visible. With 201 to 204 visible the
        // answer is 1; with only three of them it is -1; with 401 and 402 visible as well it is
        // also -1, because two groups are complete.
        int shown = 0;
        for (int system = 1; system <= 7; ++system) {
            const std::vector<int>& ids = kGroupIds[system];
            // System 7 has no controls. Without this skip its count of 0 would equal its size of 0
            // and it would pass as a shown group.
            if (ids.empty()) continue;
            size_t count = 0;
            for (int id : ids) count += visible.count(id);
            if (count == ids.size()) {
                if (shown != 0) return -1;
                shown = system;
            } else if (count != 0) {
                return -1;
            }
        }
        return shown;
    }
    // Gives the first item whose data is the system, or -1 when the box does not offer it.
    int IndexOfSystem(intptr_t system) const
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].second == system) return (int)i;
        return -1;
    }
};

// Both the input and the outcome of one run: the test fills the steps, and RunScript fills the
// rest. The object must outlive the dialog call, because the driver gets only a pointer to it.
struct Script {
    std::vector<Step> steps;
    std::vector<Snapshot> snapshots;
    std::string failure;
    // Stays false when the dialog was not opened, which separates that from a dialog that opened
    // and was closed without an answer.
    bool ran = false;
};

// Copies everything out of the live dialog, so tests can inspect the result after the dialog has
// closed and its controls are gone.
Snapshot TakeSnapshot(void* dialog)
{
    Snapshot s;
    const char* caption = DialogHostCaption(dialog);
    s.caption = caption != nullptr ? caption : "";
    // Room for 64 ids; the template has 46 controls.
    int ids[64];
    int count = DialogHostControlIds(dialog, ids, 64);
    for (int i = 0; i < count; ++i) {
        s.texts[ids[i]] = DialogHostText(dialog, ids[i]);
        if (DialogHostIsVisible(dialog, ids[i])) s.visible.insert(ids[i]);
        if (DialogHostIsChecked(dialog, ids[i])) s.checked.insert(ids[i]);
    }
    void* combo = HostGetDlgItem(dialog, kIdSystems);
    for (int i = 0; i < DialogHostComboCount(combo); ++i)
        s.items.push_back({DialogHostComboText(combo, i), DialogHostComboData(combo, i)});
    s.selection = DialogHostComboSelection(combo);
    s.image = DialogHostImage(dialog, kIdClipboard);
    s.imageType = DialogHostImageType(dialog, kIdClipboard);
    const char* clip = DialogHostClipboardText();
    s.hasClipboard = clip != nullptr;
    if (clip != nullptr) s.clipboard = clip;
    return s;
}

// The driver that the dialog host calls while the dialog is open, with the Script as its context.
// It plays the steps in order and stops at the first one the host refuses, since later steps would
// act on a state the test did not intend. Run then reports the failure text.
void RunScript(void* dialog, void* context)
{
    Script* script = (Script*)context;
    script->ran = true;
    for (size_t i = 0; i < script->steps.size(); ++i) {
        const Step& step = script->steps[i];
        // A snapshot has no outcome of its own, so it keeps this initial success.
        int ok = 1;
        switch (step.kind) {
        case kType: ok = DialogHostType(dialog, step.id, step.text); break;
        case kRadio: ok = DialogHostClickRadio(dialog, step.id); break;
        case kChoose: ok = DialogHostChooseItem(dialog, kIdSystems, step.id); break;
        case kChooseSystem: {
            // The index is looked up at the moment of choosing, because it depends on what the box
            // holds. In the list 1, 2, 6, 3, 4, 5, 7 system 3 is at index 3; without the host
            // entry in front it would be at index 2.
            Snapshot now = TakeSnapshot(dialog);
            int index = now.IndexOfSystem(step.id);
            // A system that is not offered gives index -1, and the short circuit turns that into a
            // refused step without asking the host to choose it.
            ok = index >= 0 && DialogHostChooseItem(dialog, kIdSystems, index);
            break;
        }
        case kPress: ok = DialogHostPress(dialog, step.id); break;
        case kSnapshot: script->snapshots.push_back(TakeSnapshot(dialog)); break;
        }
        if (!ok) {
            script->failure = "step " + std::to_string(i) + " (control " + std::to_string(step.id) + ") refused";
            return;
        }
    }
}

// The attribute makes the compiler check the arguments against the format string, as it does for
// printf. It is placed on a separate declaration because it may not follow the declarator of a
// definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // vsnprintf cuts longer results to 255 characters and still terminates them.
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// --- Fixture ------------------------------------------------------------------

class DialogTest : public LibraryTest {
protected:
    // The platform table is saved before the dialog host overwrites its entries. The driver, the
    // clipboard and the remembered selection outlive a single dialog, so they are cleared here to
    // keep tests independent of their order. The relations are attached last, with the host
    // already in place.
    void SetUp() override
    {
        saved_ = g_platform;
        DialogHostInstall(&g_platform);
        DialogHostSetDriver(nullptr, nullptr);
        DialogHostResetClipboard();
        ForgetGoToSelection();
        AttachFile("dialog_goto.reg");
    }
    // Undoes SetUp in reverse: the base class tears down while the dialog host is still installed,
    // and only then does the saved platform table come back. This also removes any operation a
    // test replaced and left in the table.
    void TearDown() override
    {
        DialogHostSetDriver(nullptr, nullptr);
        DialogHostResetClipboard();
        ForgetGoToSelection();
        LibraryTest::TearDown();
        g_platform = saved_;
    }

    // Runs GoToCoord with a script as the user.
    int32_t Run(Script* script, int32_t pair[2], uint32_t system, char* result = nullptr,
                const char* context = kContext)
    {
        // The driver is installed for this one call only, so a dialog opened later without a
        // script cannot replay steps through a pointer to a Script that is gone.
        DialogHostSetDriver(RunScript, script);
        int32_t r = GoToCoordCore(nullptr, context, pair, system, result);
        DialogHostSetDriver(nullptr, nullptr);
        // EXPECT is used because an ASSERT returns without a value and so cannot stand in a
        // function that returns one. A refused step therefore marks the test failed while the
        // caller carries on.
        EXPECT_EQ(script->failure, "");
        return r;
    }

    // Opens the dialog on the pair in the system and cancels it: the dialog
    // as it opened.
    Snapshot SnapshotOnOpening(int32_t pair[2], uint32_t system)
    {
        Script script;
        script.steps = {{kSnapshot}, {kPress, kIdCancel}};
        Run(&script, pair, system);
        // at() throws if the driver took no snapshot, where plain indexing would read past the end
        // of an empty vector.
        return script.snapshots.at(0);
    }

    // The expected conversions, through the same relations.
    static bool ToHost(double latDegrees, double lonDegrees, int32_t pair[2])
    {
        // The first input of a conversion from system 2 is the latitude and the second the
        // longitude, both in radians. In the code 0x800001 the source 2 sits above bit 22 and the
        // target 1 in the low bits: 2 << 22 is 0x800000.
        double lat = latDegrees * kRad, lon = lonDegrees * kRad;
        return Recount(0x800001, &lat, &lon, &pair[0], &pair[1]);
    }
    static bool Recount(uint32_t code, void* inX, void* inY, void* outX, void* outY)
    {
        // The pointers are untyped, and the code decides what they must point to: doubles in
        // radians for system 2, int32_t for the grids 1, 3 and 4, and one text for system 5, whose
        // second pointer is null. A mismatch is not caught by the compiler.
        RecountRequest request = MakeRecountRequest(kContext, code, inX, inY, outX, outY);
        return RecountCoordCore(&request) == 1;
    }
    static std::string Describe(uint32_t system, const int32_t pair[2], int32_t labelled, const char* joiner)
    {
        // Both texts start empty. A system described by one text, such as the grid reference,
        // leaves y empty, and then the joiner is left out as well: two texts give "X = 1, Y = 2",
        // one text stands alone.
        char x[64] = "", y[64] = "";
        DisplaySevrinkaCore(kContext, system, pair, x, y, labelled);
        return y[0] != '\0' ? std::string(x) + joiner + y : std::string(x);
    }

    // The whole operations table as it was before SetUp, not only the entries that the dialog host
    // replaces.
    PlatformOps saved_;
};

// A host pair inside the Czech grid, and one in Britain for the grid reference.
const int32_t kStartX = -12000, kStartY = 3500;

// --- FillCoordCombo -------------------------------------------------------------

struct ComboCase {
    const char* id;
    const char* context;  // null: all contexts
    // The low 16 bits name a target system. When they are 0 the bits from 22 upwards name a source
    // system, so 3u << 22 asks for the systems that can be converted from, with 3 selected.
    uint32_t code;
    std::vector<intptr_t> before;  // items put in first (data), text "before"
    // 0 is expected only when the code names neither a target nor a source; a context that is not
    // known still gives 1 and adds no items.
    int32_t result;
    std::vector<intptr_t> items;  // the item data afterwards
    // Index of the expected selection, -1 for none. Where several items carry the wanted system
    // the last one wins: with the data 9, 4, 2, 6, 3, 4, 5, 7 and target 4 it is index 5, not 1.
    // Where none fits it is index 0.
    int selection;
};

TEST_F(DialogTest, FillCoordComboTable)
{
    const ComboCase cases[] = {
        {"target.decimal", "Mapa", 6, {}, 1, {2, 6, 3, 4, 5, 7}, 1},
        {"target.lettercase", "mApA", 3, {}, 1, {2, 6, 3, 4, 5, 7}, 2},
        {"target.host-first", "Mapa", 1, {1}, 1, {1, 2, 6, 3, 4, 5, 7}, 0},
        {"target.kept-before", "Mapa", 4, {9, 4}, 1, {9, 4, 2, 6, 3, 4, 5, 7}, 5},
        {"target.none-fits", "Mapa", 0x1f, {}, 1, {2, 6, 3, 4, 5, 7}, 0},
        {"target.whole-code", "Mapa", 0xC00002, {}, 1, {2, 6, 3, 4, 5, 7}, 0},
        {"target.all-contexts", nullptr, 3, {}, 1, {2, 6, 3, 3, 4, 5, 7}, 3},
        {"target.other-context", "Jiny", 3, {}, 1, {3}, 0},
        {"target.unknown-context", "Nikde", 3, {1}, 1, {1}, 0},
        {"target.unknown-empty", "Nikde", 3, {}, 1, {}, -1},
        {"source.krovak", "Mapa", 3u << 22, {}, 1, {2, 6, 3, 4, 5}, 2},
        {"source.decimal", "Mapa", 6u << 22, {}, 1, {2, 6, 3, 4, 5}, 1},
        {"source.all-contexts", nullptr, 5u << 22, {}, 1, {2, 6, 3, 4, 5}, 4},
        {"neither", "Mapa", 0, {7}, 0, {7}, -1},
        {"neither.middle-bits", "Mapa", 0x3f0000, {7}, 0, {7}, -1},
    };
    for (const ComboCase& c : cases) {
        // Each case runs twice because the filler can be addressed in two ways: by the dialog and
        // a control id, or by the combo box's own handle with 0xffff in place of the id. Both must
        // give the same list.
        for (int direct = 0; direct < 2; ++direct) {
            // A new dialog for each pass, so items and selection of the previous pass cannot leak
            // into the expected list.
            void* dialog = DialogHostCreate("DLG_GOTO");
            ASSERT_NE(dialog, nullptr);
            void* combo = HostGetDlgItem(dialog, kIdSystems);
            for (intptr_t data : c.before) {
                // Adding a string returns the index at which it landed, and the item data must be
                // set on that index.
                intptr_t index = HostSendMessage(combo, kMsgAddString, 0, (intptr_t) "before");
                HostSendMessage(combo, kMsgSetItemData, (uintptr_t)index, data);
            }
            int32_t result = direct ? FillCoordComboCore(combo, 0xffff, c.context, c.code)
                                    : FillCoordComboCore(dialog, kIdSystems, c.context, c.code);
            // Only the item data is collected here; the texts are covered by the next test.
            std::vector<intptr_t> items;
            for (int i = 0; i < DialogHostComboCount(combo); ++i) items.push_back(DialogHostComboData(combo, i));
            const char* how = direct ? " (the combo box's own handle)" : " (dialog and id)";
            EXPECT_EQ(result, c.result) << c.id << how;
            EXPECT_EQ(items, c.items) << c.id << how;
            EXPECT_EQ(DialogHostComboSelection(combo), c.selection) << c.id << how;
            DialogHostDestroy(dialog);
        }
    }
}

TEST_F(DialogTest, FillCoordComboShowsTheDisplayNames)
{
    void* dialog = DialogHostCreate("DLG_GOTO");
    void* combo = HostGetDlgItem(dialog, kIdSystems);
    ASSERT_EQ(FillCoordComboCore(dialog, kIdSystems, "Mapa", 2), 1);
    const uint32_t systems[] = {2, 6, 3, 4, 5, 7};
    ASSERT_EQ(DialogHostComboCount(combo), 6);
    // The expected names come from the same lookup that the exports use, so the test holds
    // whatever the name texts are, as long as the box shows them in this order.
    for (int i = 0; i < 6; ++i) {
        char name[64] = "";
        LoadCoordStringCore(systems[i], name, sizeof name);
        EXPECT_STREQ(DialogHostComboText(combo, i), name) << "item " << i;
        // Without this, a missing name would give an empty text on both sides and the comparison
        // above would pass.
        EXPECT_NE(name[0], '\0') << "system " << systems[i] << " has a display name";
    }
    DialogHostDestroy(dialog);
}

// A text that the box does not take (CB_ERRSPACE when full) gets no item
// data, and the filling goes on.
intptr_t (*g_realSendMessage)(void*, uint32_t, uintptr_t, intptr_t);
// Every message sent while the recorder is installed, with its wParam. For kMsgSetItemData that is
// the item index; for kMsgAddString it is not used.
std::vector<std::pair<uint32_t, intptr_t>> g_sent;
// Records and then passes the message on, so the box behaves as before. g_realSendMessage must
// hold the original operation before this one is installed.
intptr_t RecordSendMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    g_sent.push_back({message, (intptr_t)wParam});
    return g_realSendMessage(window, message, wParam, lParam);
}

TEST_F(DialogTest, FillCoordComboFullBoxSetsNoItemData)
{
    void* dialog = DialogHostCreate("DLG_GOTO");
    void* combo = HostGetDlgItem(dialog, kIdSystems);
    // The box in this template takes 32 items in the in-memory host, so 30 fillers leave room for
    // just two of the six systems.
    for (int i = 0; i < 30; ++i) HostSendMessage(combo, kMsgAddString, 0, (intptr_t) "filler");
    g_realSendMessage = g_platform.sendMessage;
    g_platform.sendMessage = RecordSendMessage;
    g_sent.clear();
    EXPECT_EQ(FillCoordComboCore(combo, 0xffff, "Mapa", 6), 1);
    // Restored before the checks, so that they look at the messages of the filling alone.
    g_platform.sendMessage = g_realSendMessage;
    size_t adds = 0;
    for (const auto& m : g_sent) {
        if (m.first == kMsgAddString) ++adds;
        if (m.first == kMsgSetItemData) {
            // A refused add returns a negative code. If that were passed on as an index it would
            // be recorded as a negative number here and fail this check.
            EXPECT_GE(m.second, 30) << "item data only for items that were added";
        }
    }
    // All six systems are tried: 2 and 6 take the indexes 30 and 31, and 3, 4, 5 and 7 are
    // refused.
    EXPECT_EQ(adds, 6u) << "every system is offered, also after the box is full";
    ASSERT_EQ(DialogHostComboCount(combo), 32);
    EXPECT_EQ(DialogHostComboData(combo, 30), 2);
    EXPECT_EQ(DialogHostComboData(combo, 31), 6);
    // The wanted system 6 was the last one to fit, so it can still be selected.
    EXPECT_EQ(DialogHostComboSelection(combo), 31);
    DialogHostDestroy(dialog);
}

// --- The template ---------------------------------------------------------------

TEST(DialogTemplate, CompiledInTable)
{
    ASSERT_EQ(kDialogResourceCount, 1u);
    const ResourceDialog& d = kDialogResources[0];
    EXPECT_STREQ(d.name, "DLG_GOTO");
    EXPECT_EQ(d.style, 0x80C808C0u);
    EXPECT_EQ(d.x, 20);
    EXPECT_EQ(d.y, 20);
    EXPECT_EQ(d.width, 144);
    EXPECT_EQ(d.height, 116);
    // The literal is split because a hex escape takes as many hex digits as follow it: unsplit,
    // the 'a' of the next part would be read as part of the escape.
    EXPECT_STREQ(d.caption, "Jdi na sou\xF8"
                            "adnice");
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_STREQ(d.fontName, "MS Sans Serif");
    ASSERT_EQ(d.controlCount, 46u);

    std::set<int> ids;
    for (uint32_t i = 0; i < d.controlCount; ++i) {
        const ResourceControl& c = d.controls[i];
        EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id;
        // 0x10000000 is WS_VISIBLE. The controls of the groups start hidden, and the dialog shows
        // a group when its system is selected.
        EXPECT_EQ((c.style & 0x10000000) != 0, i < 4) << "only the first four start visible: " << c.id;
        // 0x40000000 is WS_CHILD, which a control inside a dialog needs.
        EXPECT_EQ(c.style & 0x40000000, 0x40000000u) << c.id;
    }
    // 269 is the gap between the ids of system 2, which end at 268, and those of system 6, which
    // start at 270.
    EXPECT_EQ(ids.count(269), 0u);
    // Starts at the four controls outside the groups. Adding 4 + 18 + 4 + 4 + 2 + 10 gives 46, so
    // together with the unique ids this shows that no control is left without a group.
    size_t grouped = 4;
    for (int system = 1; system <= 6; ++system)
        for (int id : kGroupIds[system]) {
            EXPECT_EQ(ids.count(id), 1u) << id;
            ++grouped;
        }
    EXPECT_EQ(grouped, 46u);
    // The groups that dialog_ids.h generates from the template, which the
    // dialog shows and hides, are the groups above.
    ASSERT_EQ(kControlGroupCount, 6u);
    for (const DialogControlGroup& group : kControlGroups) {
        // An ASSERT, because the system is used as an index into the eight entries of kGroupIds on
        // the next line.
        ASSERT_LT(group.system, 8) << group.system;
        EXPECT_EQ(std::vector<int>(group.ids, group.ids + group.count), kGroupIds[group.system]) << group.system;
    }

    // A sample of controls compared field by field. The class atoms are the standard ones of
    // dialog templates: 0x80 button, 0x81 edit, 0x82 static and 0x85 combo box.
    struct Row {
        uint16_t id, classAtom;
        uint32_t style;
        int16_t x, y, w, h;
        const char* caption;
    } rows[] = {
        {1, 0x80, 0x50010001, 36, 95, 52, 16, "&Ok"},
        {2, 0x80, 0x50010000, 88, 95, 52, 16, "Op&us\x9D"},
        {102, 0x80, 0x50010340, 4, 95, 18, 16, ""},
        {101, 0x85, 0x50010203, 4, 4, 136, 64, ""},
        {203, 0x81, 0x40810000, 60, 32, 72, 12, ""},
        {251, 0x80, 0x40000007, 4, 20, 136, 32, "zem\xECpisn\xE1 \x9A\xED\xF8ka"},
        {259, 0x82, 0x40000000, 80, 30, 6, 8, "o"},
        {261, 0x82, 0x40000000, 132, 32, 6, 8, "''"},
        {265, 0x80, 0x40030109, 8, 30, 48, 10, "severn\xED"},
        {266, 0x80, 0x40010109, 8, 40, 48, 10, "ji\x9En\xED"},
        {279, 0x80, 0x40010109, 8, 76, 48, 10, "z\xE1padn\xED"},
        {301, 0x80, 0x40000007, 4, 20, 136, 32,
         "x-ov\xE1 K\xF8ov\xE1kova sou\xF8"
         "adnice"},
        {352, 0x80, 0x40000007, 4, 56, 136, 32, "'northings'"},
        {402, 0x81, 0x40810000, 12, 32, 120, 12, ""},
    };
    for (const Row& r : rows) {
        // The search is by id, so the sample does not depend on the order of the controls in the
        // table.
        const ResourceControl* c = nullptr;
        for (uint32_t i = 0; i < d.controlCount; ++i)
            if (d.controls[i].id == r.id) c = &d.controls[i];
        ASSERT_NE(c, nullptr) << r.id;
        EXPECT_EQ(c->classAtom, r.classAtom) << r.id;
        EXPECT_EQ(c->style, r.style) << r.id;
        EXPECT_EQ(c->x, r.x) << r.id;
        EXPECT_EQ(c->y, r.y) << r.id;
        EXPECT_EQ(c->width, r.w) << r.id;
        EXPECT_EQ(c->height, r.h) << r.id;
        EXPECT_STREQ(c->caption, r.caption) << r.id;
    }
}

#if defined(_WIN32)
// The DIALOG resource that windres made must hold exactly the compiled-in
// table: the same source, two generators.
std::string ReadTemplateString(const uint16_t*& p)
{
    std::string out;
    // In a dialog template the word 0xFFFF means that an ordinal follows in place of a string. A
    // button's class therefore reads as "#128", which the caller compares with the table's atom
    // 0x80.
    if (*p == 0xFFFF) {
        out = "#" + std::to_string(p[1]);
        p += 2;
        return out;
    }
    // Otherwise the field is UTF-16 text up to a zero word. The pointer is a reference and is left
    // behind that zero, ready for the next field; an empty menu or class is just the zero word.
    std::wstring wide;
    while (*p != 0) wide += (wchar_t)*p++;
    ++p;
    char bytes[512];
    // The table holds its captions as code page 1250 bytes, so the resource's text is converted to
    // the same bytes before comparing.
    int n = WideCharToMultiByte(1250, 0, wide.c_str(), (int)wide.size(), bytes, sizeof bytes, nullptr, nullptr);
    return std::string(bytes, n > 0 ? n : 0);
}

TEST(DialogTemplate, Win32ResourceMatchesTheTable)
{
    // The resource is looked up in the running test program itself, not in a separate library.
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, "DLG_GOTO", RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const uint8_t* data = (const uint8_t*)LockResource(LoadResource(module, found));
    const ResourceDialog& d = kDialogResources[0];
    // The resource begins with a packed DLGTEMPLATE: style and extended style of 4 bytes each, a
    // 2-byte control count and four 2-byte coordinates, 18 bytes in all. The fields are copied out
    // because a packed layout does not promise alignment.
    DWORD style, exStyle;
    memcpy(&style, data, 4);
    memcpy(&exStyle, data + 4, 4);
    uint16_t count;
    int16_t rect[4];
    memcpy(&count, data + 8, 2);
    memcpy(rect, data + 10, 8);
    EXPECT_EQ(style, d.style);
    EXPECT_EQ(exStyle, 0u);
    EXPECT_EQ(count, d.controlCount);
    EXPECT_EQ(rect[0], d.x);
    EXPECT_EQ(rect[1], d.y);
    EXPECT_EQ(rect[2], d.width);
    EXPECT_EQ(rect[3], d.height);
    // Three variable-length fields follow the 18 fixed bytes: menu, class and caption. They must
    // be read in this order, since each one is found only where the one before it ends.
    const uint16_t* p = (const uint16_t*)(data + 18);
    EXPECT_EQ(ReadTemplateString(p), "") << "menu";
    EXPECT_EQ(ReadTemplateString(p), "") << "class";
    EXPECT_EQ(ReadTemplateString(p), d.caption);
    // Point size and font name are present only when the style includes DS_SETFONT (0x40), which
    // the checked style 0x80C808C0 does.
    EXPECT_EQ(*p++, d.pointSize);
    EXPECT_EQ(ReadTemplateString(p), d.fontName);
    for (uint32_t i = 0; i < count && i < d.controlCount; ++i) {
        // Each control's entry starts on a 4-byte boundary, while the strings before it end on any
        // 2-byte one. An address ending in 6 moves up to 8, and one ending in 8 stays.
        p = (const uint16_t*)(((uintptr_t)p + 3) & ~(uintptr_t)3);
        const ResourceControl& c = d.controls[i];
        DWORD cStyle, cEx;
        memcpy(&cStyle, p, 4);
        memcpy(&cEx, p + 2, 4);
        // Counted in 16-bit words: two for the style, two for the extended style, four for the
        // rectangle, then the id at word 8. The variable part starts at word 9.
        const int16_t* r = (const int16_t*)(p + 4);
        uint16_t id = p[8];
        p += 9;
        std::string cls = ReadTemplateString(p);
        std::string caption = ReadTemplateString(p);
        uint16_t extra = *p++;
        // The word just read gives the size of the control's creation data in bytes, so the step
        // is made on a byte pointer. Missing it would misplace all following controls.
        p = (const uint16_t*)((const uint8_t*)p + extra);
        EXPECT_EQ(id, c.id) << "control " << i;
        EXPECT_EQ(cStyle, c.style) << c.id;
        EXPECT_EQ(cEx, 0u) << c.id;
        EXPECT_EQ(cls, "#" + std::to_string(c.classAtom)) << c.id;
        EXPECT_EQ(caption, c.caption) << c.id;
        EXPECT_EQ(r[0], c.x) << c.id;
        EXPECT_EQ(r[1], c.y) << c.id;
        EXPECT_EQ(r[2], c.width) << c.id;
        EXPECT_EQ(r[3], c.height) << c.id;
    }
}

TEST(DialogTemplate, Win32ClipIcon)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, "CLIP", RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    const uint8_t* data = (const uint8_t*)LockResource(LoadResource(module, found));
    // The group header is three words: reserved, type and number of images. One entry for each
    // image follows directly after these 6 bytes.
    uint16_t header[3];
    memcpy(header, data, 6);
    EXPECT_EQ(header[1], 1) << "an icon";
    ASSERT_EQ(header[2], 1) << "one image";
    const uint8_t* entry = data + 6;
    uint16_t planes, bits;
    memcpy(&planes, entry + 4, 2);
    memcpy(&bits, entry + 6, 2);
    // The entry starts with one byte each for width, height and colour count; the planes and the
    // bits per pixel follow as words at the offsets 4 and 6.
    EXPECT_EQ(entry[0], 20);
    EXPECT_EQ(entry[1], 20);
    EXPECT_EQ(entry[2], 16) << "16 colours";
    EXPECT_EQ(bits, 4);
}
#endif

// --- GoToCoord: opening, cancelling, failing ---------------------------------------

TEST_F(DialogTest, CancelWritesNothing)
{
    Script script;
    script.steps = {{kType, kIdHostX, "1"}, {kType, kIdHostY, "2"}, {kPress, kIdCancel}};
    int32_t pair[2] = {kStartX, kStartY};
    char result[129];
    // Filling the whole buffer makes any write visible, even a lone terminator at its start, which
    // an empty string would hide.
    memset(result, 'Z', sizeof result);
    EXPECT_EQ(Run(&script, pair, 1, result), 0);
    EXPECT_TRUE(script.ran);
    EXPECT_EQ(pair[0], kStartX);
    EXPECT_EQ(pair[1], kStartY);
    for (char c : result) ASSERT_EQ(c, 'Z');
}

TEST_F(DialogTest, DialogThatCannotOpenGivesZero)
{
    int32_t pair[2] = {kStartX, kStartY};
    // With no driver set, the host cannot show the dialog. The call must then behave like a cancel
    // and leave both the pair and the buffer alone.
    char result[129] = "untouched";
    EXPECT_EQ(GoToCoordCore(nullptr, kContext, pair, 1, result), 0);  // no driver: the host cannot show it
    EXPECT_EQ(pair[0], kStartX);
    EXPECT_STREQ(result, "untouched");
}

TEST_F(DialogTest, ClosedWithoutAnswerIsCancel)
{
    Script script;  // the driver does nothing: the host closes it with the close box
    int32_t pair[2] = {kStartX, kStartY};
    EXPECT_EQ(Run(&script, pair, 1), 0);
    EXPECT_TRUE(script.ran);
}

TEST_F(DialogTest, OpensWithTheTemplateIconAndHostEntry)
{
    Script script;
    script.steps = {{kSnapshot}, {kPress, kIdCancel}};
    int32_t pair[2] = {kStartX, kStartY};
    Run(&script, pair, 1);
    ASSERT_EQ(script.snapshots.size(), 1u);
    const Snapshot& s = script.snapshots[0];
    EXPECT_EQ(s.caption, "Jdi na sou\xF8"
                         "adnice");
    EXPECT_NE(s.image, nullptr) << "the icon CLIP on the clipboard button";
    EXPECT_EQ(s.imageType, kImageIcon);
    char host[64] = "";
    LoadCoordStringCore(1, host, sizeof host);
    // Stops the test here if the list is empty, because the next lines index its first item.
    ASSERT_FALSE(s.items.empty());
    EXPECT_EQ(s.items[0].first, host);
    EXPECT_EQ(s.items[0].second, 1);
    std::vector<intptr_t> data;
    for (const auto& item : s.items) data.push_back(item.second);
    // The host grid's own entry comes first, and behind it the systems in the order in which
    // FillCoordCombo offers them.
    EXPECT_EQ(data, (std::vector<intptr_t>{1, 2, 6, 3, 4, 5, 7}));
    EXPECT_EQ(s.selection, 0);
    EXPECT_EQ(s.ShownGroup(), 1);
    for (int id : kAlwaysVisible) EXPECT_EQ(s.visible.count(id), 1u) << id;
    EXPECT_EQ(s.Text(kIdHostX), std::to_string(kStartX));
    EXPECT_EQ(s.Text(kIdHostY), std::to_string(kStartY));
}

TEST_F(DialogTest, SystemZeroOnFirstOpen)
{
    Script script;
    script.steps = {{kSnapshot}, {kPress, kIdOk}};
    int32_t pair[2] = {kStartX, kStartY};
    char result[129] = "";
    EXPECT_EQ(Run(&script, pair, 0, result), 1);
    const Snapshot& s = script.snapshots.at(0);
    // System 0 names no target, so the filler adds nothing to the host entry that the dialog put
    // in before. Nothing is selected and no group is shown, and OK then returns the starting pair
    // unchanged.
    ASSERT_EQ(s.items.size(), 1u) << "only the host grid's own entry";
    EXPECT_EQ(s.items[0].second, 1);
    EXPECT_EQ(s.selection, -1);
    EXPECT_EQ(s.ShownGroup(), 0);
    EXPECT_EQ(pair[0], kStartX);
    EXPECT_EQ(pair[1], kStartY);
    // No system to describe the position in: DisplaySevrinka leaves its placeholder.
    EXPECT_EQ(std::string(result), std::string(kPlaceholder) + ", " + kPlaceholder);
}

// Each system the caller asks for opens its own group (or none), selected in the box.
TEST_F(DialogTest, CallersSystemOnFirstOpen)
{
    // The group shown and the system selected are listed apart because they differ for WGS84,
    // which is selected as 7 but has no group. The last case shows that only the low 16 bits
    // count: 0x10003 opens as system 3.
    struct Case {
        const char* id;
        uint32_t system;
        int group;
        int selected;  // item data of the selection
    } cases[] = {
        {"host", 1, 1, 1},    {"degrees", 2, 2, 2}, {"krovak", 3, 3, 3}, {"natgrid", 4, 4, 4},
        {"gridref", 5, 5, 5}, {"decimal", 6, 6, 6}, {"wgs84", 7, 0, 7},  {"high-bits", 0x10003, 3, 3},
    };
    for (const Case& c : cases) {
        // Makes each case a first opening; a remembered selection would win over the system that
        // is passed in.
        ForgetGoToSelection();
        int32_t pair[2] = {kStartX, kStartY};
        const Snapshot s = SnapshotOnOpening(pair, c.system);
        EXPECT_EQ(s.ShownGroup(), c.group) << c.id;
        // Must hold before the selection is used as an index on the next line.
        ASSERT_GE(s.selection, 0) << c.id;
        EXPECT_EQ(s.items[s.selection].second, c.selected) << c.id;
    }
}

// --- Filling -------------------------------------------------------------------------

// Degrees, minutes and seconds of an angle rounded to whole arcseconds, by
// integer arithmetic.
std::vector<std::string> ExpectedDms(double radians)
{
    // Rounds to whole arcseconds first and drops the sign afterwards. For -0.1 degrees that is
    // floor(-360 + 0.5) = -360, so t is 360.
    long long t = llabs((long long)floor(radians * kArcsecondsPerRadian + 0.5));
    // 360 splits into 0, 6 and 0. Because t is already whole, neither minutes nor seconds can come
    // out as 60.
    return {std::to_string(t / 3600), std::to_string(t / 60 % 60), std::to_string(t % 60)};
}

TEST_F(DialogTest, FillsEachSystemFromTheHostPair)
{
    int32_t start[2] = {kStartX, kStartY};
    double lat = 0, lon = 0;
    // The expected texts are derived from the starting pair by direct conversions: angles in
    // radians for the two degree groups, whole numbers for the grids.
    ASSERT_TRUE(Recount(0x400002, &start[0], &start[1], &lat, &lon));
    int32_t krovak[2], natgrid[2];
    ASSERT_TRUE(Recount(0x400003, &start[0], &start[1], &krovak[0], &krovak[1]));
    ASSERT_TRUE(Recount(0x400004, &start[0], &start[1], &natgrid[0], &natgrid[1]));

    // The degree groups show absolute values, with the hemisphere in the radio buttons. The
    // decimal texts are also rounded to whole seconds before they become degrees: 180000 seconds
    // times 1 / 3600 prints as 50.000000.
    struct Case {
        uint32_t system;
        std::map<int, std::string> texts;
        std::set<int> checked;
    } cases[] = {
        {1, {{203, std::to_string(kStartX)}, {204, std::to_string(kStartY)}}, {}},
        {3, {{303, std::to_string(krovak[0])}, {304, std::to_string(krovak[1])}}, {}},
        {4, {{353, std::to_string(natgrid[0])}, {354, std::to_string(natgrid[1])}}, {}},
        {2,
         {{253, ExpectedDms(lat)[0]},
          {254, ExpectedDms(lat)[1]},
          {255, ExpectedDms(lat)[2]},
          {256, ExpectedDms(lon)[0]},
          {257, ExpectedDms(lon)[1]},
          {258, ExpectedDms(lon)[2]}},
         {265, 267}},
        {6,
         {{272, Format("%f", fabs(floor(lat * kArcsecondsPerRadian + 0.5)) * (1.0 / 3600))},
          {273, Format("%f", fabs(floor(lon * kArcsecondsPerRadian + 0.5)) * (1.0 / 3600))}},
         {276, 278}},
    };
    for (const Case& c : cases) {
        ForgetGoToSelection();
        int32_t pair[2] = {kStartX, kStartY};
        const Snapshot s = SnapshotOnOpening(pair, c.system);
        for (const auto& [id, text] : c.texts)
            EXPECT_EQ(s.Text(id), text) << "system " << c.system << " control " << id;
        for (int id : c.checked) EXPECT_EQ(s.checked.count(id), 1u) << "system " << c.system << " radio " << id;
        // Comparing the sizes as well proves that no other radio button is checked, for instance
        // both hemispheres at once.
        EXPECT_EQ(s.checked.size(), c.checked.size()) << "system " << c.system;
    }
}

TEST_F(DialogTest, FillsTheGridReference)
{
    int32_t british[2];
    // A British position replaces the Czech starting pair here, because a National Grid reference
    // is only meaningful there.
    ASSERT_TRUE(ToHost(51.5, -0.1, british));
    char reference[64] = "";
    ASSERT_TRUE(Recount(0x400005, &british[0], &british[1], reference, nullptr));
    const Snapshot s = SnapshotOnOpening(british, 5);
    EXPECT_EQ(s.Text(kIdGridReference), reference);
    EXPECT_EQ(s.ShownGroup(), 5);
}

// An angle is rounded to whole seconds before it is split: just below 50
// degrees shows 50 0 0, not 49 59 59 or 49 59 60.
TEST_F(DialogTest, RoundsToWholeSecondsBeforeSplitting)
{
    int32_t guess[2];
    // Conversion to the host grid rounds to whole units, so the pair for 49.9999999 degrees may
    // land on either side of 50. It serves as the starting point of a search.
    ASSERT_TRUE(ToHost(49.9999999, 14.5, guess));
    // The host pair nearest above it whose latitude lies within half a
    // second below 50 degrees.
    bool found = false;
    int32_t pair[2] = {guess[0], guess[1]};
    double lat = 0, lon = 0;
    // Tries up to 40 host units in y on either side and stops at the first pair that fits.
    for (int dy = -40; dy <= 40 && !found; ++dy) {
        pair[1] = guess[1] + dy;
        ASSERT_TRUE(Recount(0x400002, &pair[0], &pair[1], &lat, &lon));
        double seconds = lat * kArcsecondsPerRadian;
        // The window runs from 179999.5 up to but not including 180000 seconds. Such a latitude is
        // below 50 degrees, yet floor(seconds + 0.5) gives 180000.
        found = seconds < 50 * 3600.0 && seconds >= 50 * 3600.0 - 0.5;
    }
    ASSERT_TRUE(found) << "a host pair just below 50 degrees";

    int32_t start[2] = {pair[0], pair[1]};
    const Snapshot s = SnapshotOnOpening(start, 2);
    EXPECT_EQ(s.Text(253), "50");
    EXPECT_EQ(s.Text(254), "0");
    EXPECT_EQ(s.Text(255), "0");
    EXPECT_EQ(s.checked.count(kIdNorth), 1u);
    // The decimal group has to follow the same rounding; the unrounded angle could print as
    // 49.99999 and some digit.
    EXPECT_EQ(SnapshotOnOpening(start, 6).Text(272), "50.000000");
}

// --- Reading back --------------------------------------------------------------------

// The host grid: two signed integers, and text that is no number reads as 0.
TEST_F(DialogTest, HostGridEntry)
{
    // Reading stops at the first character that does not belong to the number: "12x" gives 12 and
    // "1 2" gives 1. A value outside 32 bits gives 0 and is not clamped, while -2147483648 just
    // fits.
    struct Case {
        const char* id;
        const char* x;
        const char* y;
        int32_t expectX, expectY;
    } cases[] = {
        {"plain", "100", "200", 100, 200},
        {"negative", "-7", "-2147483648", -7, INT32_MIN},
        {"blanks", "  42", "\t43 ", 42, 43},
        {"trailing-text", "12x", "1 2", 12, 1},
        {"plus", "+7", "-0", 7, 0},
        {"empty", "", "abc", 0, 0},
        {"out-of-range", "2147483648", "99999999999", 0, 0},
    };
    for (const Case& c : cases) {
        Script script;
        script.steps = {{kType, kIdHostX, c.x}, {kType, kIdHostY, c.y}, {kPress, kIdOk}};
        int32_t pair[2] = {kStartX, kStartY};
        char result[129] = "";
        EXPECT_EQ(Run(&script, pair, 1, result), 1) << c.id;
        EXPECT_EQ(pair[0], c.expectX) << c.id;
        EXPECT_EQ(pair[1], c.expectY) << c.id;
        // The host grid is labelled in lower case, unlike Krovak's "X = ".
        EXPECT_EQ(std::string(result), Format("x = %d, y = %d", c.expectX, c.expectY)) << c.id;
    }
}

// Degrees, minutes and seconds count by their absolute values; the hemisphere
// comes only from the radio buttons.
TEST_F(DialogTest, DegreeFieldsAndHemispheres)
{
    // "-50" with the northern button stays at +50 degrees, and with the southern one it is -50,
    // not +50. Fields without a number count as 0.
    struct Case {
        const char* id;
        const char* lat[3];
        int latRadio;
        const char* lon[3];
        int lonRadio;
    } cases[] = {
        {"north-east", {"50", "2", "17"}, kIdNorth, {"14", "25", "0"}, kIdEast},
        {"south", {"50", "2", "17"}, kIdSouth, {"14", "25", "0"}, kIdEast},
        {"west", {"50", "2", "17"}, kIdNorth, {"14", "25", "0"}, kIdWest},
        {"minus-signs-ignored", {"-50", "-2", "-17"}, kIdNorth, {"-14", "-25", "0"}, kIdEast},
        {"minus-and-south", {"-50", "-2", "-17"}, kIdSouth, {"14", "25", "-0"}, kIdWest},
        {"not-a-number", {"50", "x", ""}, kIdNorth, {"14", "25", "30"}, kIdEast},
    };
    // Computes the expected angle in radians from the typed texts. For 50, 2 and 17 it is (17 / 60
    // + 2) / 60 + 50, about 50.03806 degrees; the radio button alone decides whether it is
    // negated. atoi gives 0 for "x" and for an empty text, as the dialog does.
    auto compose = [](const char* const f[3], bool negative) {
        double v[3];
        for (int i = 0; i < 3; ++i) v[i] = fabs((double)atoi(f[i]));
        double r = ((v[2] * (1.0 / 60) + v[1]) * (1.0 / 60) + v[0]) * kRad;
        return negative ? -r : r;
    };
    for (const Case& c : cases) {
        Script script;
        script.steps = {{kType, 253, c.lat[0]}, {kType, 254, c.lat[1]}, {kType, 255, c.lat[2]},
                        {kRadio, c.latRadio},   {kType, 256, c.lon[0]}, {kType, 257, c.lon[1]},
                        {kType, 258, c.lon[2]}, {kRadio, c.lonRadio},   {kPress, kIdOk}};
        int32_t pair[2] = {kStartX, kStartY};
        char result[129] = "";
        EXPECT_EQ(Run(&script, pair, 2, result), 1) << c.id;
        double lat = compose(c.lat, c.latRadio == kIdSouth), lon = compose(c.lon, c.lonRadio == kIdWest);
        int32_t expected[2];
        // The conversion of the composed angle must match the dialog's pair exactly, so a
        // different order of fields or a swapped latitude and longitude would show.
        ASSERT_TRUE(Recount(0x800001, &lat, &lon, &expected[0], &expected[1])) << c.id;
        EXPECT_EQ(pair[0], expected[0]) << c.id;
        EXPECT_EQ(pair[1], expected[1]) << c.id;
        EXPECT_EQ(std::string(result), Describe(2, expected, 1, ", ")) << c.id;
    }
    // 50 2 17 with "jizni" is -(50 + 2/60 + 17/3600) degrees.
    int32_t south[2], check[2];
    Script script;
    script.steps = {{kType, 253, "50"}, {kType, 254, "2"}, {kType, 255, "17"}, {kRadio, kIdSouth},
                    {kType, 256, "14"}, {kType, 257, "0"}, {kType, 258, "0"},  {kPress, kIdOk}};
    south[0] = kStartX;
    south[1] = kStartY;
    Run(&script, south, 2);
    ASSERT_TRUE(ToHost(-(50 + 2 / 60.0 + 17 / 3600.0), 14, check));
    // Allows one unit: this angle is summed in a different way, so its last bits can differ and
    // tip the rounding of the host pair.
    EXPECT_NEAR(south[0], check[0], 1);
    EXPECT_NEAR(south[1], check[1], 1);
}

// The decimal group: a '-' in the field and the southern (western) button
// together give a positive angle; a comma ends the number; 14 characters are read.
TEST_F(DialogTest, DecimalFieldsSignRule)
{
    // The sign in the field and the button multiply: "-49.5" with south is +49.5. In the
    // fourteen-character case the latitude is cut after "49" and loses ".5", and the longitude is
    // cut after "14.2" and loses its last digit.
    struct Case {
        const char* id;
        const char* lat;
        int latRadio;
        const char* lon;
        int lonRadio;
        double latDegrees, lonDegrees;
    } cases[] = {
        {"north-east", "49.5", kIdDecimalNorth, "14.25", kIdDecimalEast, 49.5, 14.25},
        {"south", "49.5", kIdDecimalSouth, "14.25", kIdDecimalEast, -49.5, 14.25},
        {"minus-north", "-49.5", kIdDecimalNorth, "14.25", kIdDecimalEast, -49.5, 14.25},
        {"minus-and-south", "-49.5", kIdDecimalSouth, "-14.25", kIdDecimalWest, 49.5, 14.25},
        {"west", "49.5", kIdDecimalNorth, "14.25", kIdDecimalWest, 49.5, -14.25},
        {"comma-ends", "49,75", kIdDecimalNorth, "14,9", kIdDecimalEast, 49, 14},
        {"blanks-exponent", "  4.95e1", kIdDecimalNorth, "1.425E+1", kIdDecimalEast, 49.5, 14.25},
        {"fourteen-characters", "00000000000049.5", kIdDecimalNorth, "000000000014.25", kIdDecimalEast, 49, 14.2},
        {"no-number", "sever", kIdDecimalNorth, "", kIdDecimalEast, 0, 0},
    };
    for (const Case& c : cases) {
        Script script;
        script.steps = {{kType, kIdLatDecimal, c.lat},
                        {kRadio, c.latRadio},
                        {kType, kIdLonDecimal, c.lon},
                        {kRadio, c.lonRadio},
                        {kPress, kIdOk}};
        int32_t pair[2] = {kStartX, kStartY};
        EXPECT_EQ(Run(&script, pair, 6), 1) << c.id;
        int32_t expected[2];
        // The expected pair is computed from the plain degrees of the table, so the dialog's
        // parsing is checked against a value that did not come from the same text.
        ASSERT_TRUE(ToHost(c.latDegrees, c.lonDegrees, expected)) << c.id;
        EXPECT_EQ(pair[0], expected[0]) << c.id << " " << c.lat << " " << c.lon;
        EXPECT_EQ(pair[1], expected[1]) << c.id << " " << c.lat << " " << c.lon;
    }
}

// Krovak, National Grid and the grid reference read back through their
// relations into the host grid.
TEST_F(DialogTest, GridSystemsReadBack)
{
    int32_t krovak[2], natgrid[2], british[2];
    // The fields are typed with values shifted from those the dialog opens with, so the test
    // cannot pass if the typed text is ignored and the starting pair returned.
    int32_t start[2] = {kStartX, kStartY};
    ASSERT_TRUE(Recount(0x400003, &start[0], &start[1], &krovak[0], &krovak[1]));
    ASSERT_TRUE(Recount(0x400004, &start[0], &start[1], &natgrid[0], &natgrid[1]));
    ASSERT_TRUE(ToHost(51.5, -0.1, british));
    char reference[64] = "";
    ASSERT_TRUE(Recount(0x400005, &british[0], &british[1], reference, nullptr));

    struct Case {
        const char* id;
        uint32_t system;
        int xId, yId;
        // Owned strings: the steps keep only c_str() pointers into them, and the case table lives
        // through the whole run.
        std::string x, y;
    } cases[] = {
        {"krovak", 3, kIdKrovakX, kIdKrovakY, std::to_string(krovak[0] + 100), std::to_string(krovak[1] - 250)},
        {"natgrid", 4, kIdEasting, kIdNorthing, std::to_string(natgrid[0] - 1000), std::to_string(natgrid[1] + 10)},
        {"gridref", 5, kIdGridReference, 0, reference, ""},
    };
    for (const Case& c : cases) {
        Script script;
        script.steps = {{kType, c.xId, c.x.c_str()}};
        // The grid reference has a single field, marked by an yId of 0.
        if (c.yId != 0) script.steps.push_back({kType, c.yId, c.y.c_str()});
        script.steps.push_back({kPress, kIdOk});
        int32_t pair[2] = {kStartX, kStartY};
        char result[129] = "";
        EXPECT_EQ(Run(&script, pair, c.system, result), 1) << c.id;
        // Only the numeric grids use these; for the grid reference the text itself is the input.
        int32_t inX = atoi(c.x.c_str()), inY = atoi(c.y.c_str());
        char text[64];
        // A writable copy, because the conversion takes its inputs through untyped non-const
        // pointers.
        snprintf(text, sizeof text, "%s", c.x.c_str());
        int32_t expected[2];
        // The shift binds tighter than the or, so system 3 gives 3 << 22 | 1, which is 0xC00001.
        // System 5 takes its own branch because its input is a text and not two numbers.
        bool ok = c.system == 5 ? Recount(0x1400001, text, nullptr, &expected[0], &expected[1])
                                : Recount(c.system << 22 | 1, &inX, &inY, &expected[0], &expected[1]);
        ASSERT_TRUE(ok) << c.id;
        EXPECT_EQ(pair[0], expected[0]) << c.id;
        EXPECT_EQ(pair[1], expected[1]) << c.id;
        EXPECT_EQ(std::string(result), Describe(c.system, expected, 1, ", ")) << c.id;
    }
}

// The line after OK uses the labelled formats, joined by ", ".
TEST_F(DialogTest, LabelledResultLine)
{
    Script script;
    script.steps = {{kPress, kIdOk}};
    int32_t pair[2] = {kStartX, kStartY};
    char result[129];
    memset(result, 'Z', sizeof result);
    EXPECT_EQ(Run(&script, pair, 3, result), 1);
    int32_t krovak[2], back[2];
    int32_t start[2] = {kStartX, kStartY};
    ASSERT_TRUE(Recount(0x400003, &start[0], &start[1], &krovak[0], &krovak[1]));
    // OK reads the shown Krovak numbers back, so the returned pair is the start converted to
    // Krovak and back, which may differ from the start by rounding. The result line describes that
    // returned pair, hence the third conversion.
    ASSERT_TRUE(Recount(0xC00001, &krovak[0], &krovak[1], &back[0], &back[1]));
    int32_t shown[2];
    ASSERT_TRUE(Recount(0x400003, &back[0], &back[1], &shown[0], &shown[1]));
    EXPECT_EQ(std::string(result), Format("X = %d, Y = %d", shown[0], shown[1]));
    EXPECT_EQ(pair[0], back[0]);
    EXPECT_EQ(pair[1], back[1]);
    // At most 128 characters and the terminator fit the buffer.
    EXPECT_LT(strlen(result), 129u);

    // The grid reference has one text: no separator.
    int32_t british[2];
    ASSERT_TRUE(ToHost(51.5, -0.1, british));
    Script gridref;
    gridref.steps = {{kPress, kIdOk}};
    char line[129] = "";
    EXPECT_EQ(Run(&gridref, british, 5, line), 1);
    // A comma would mean that the separator was written for a second text that does not exist.
    EXPECT_EQ(strchr(line, ','), nullptr) << line;
    EXPECT_EQ(std::string(line), Describe(5, british, 1, ", "));
}

// --- Switching systems, remembering the selection ------------------------------------------

// FiLambda to Krovak: the entry is converted to the host pair, stored in the
// record, and shown converted to Krovak.
TEST_F(DialogTest, SwitchFromDegreesToKrovak)
{
    Script script;
    script.steps = {{kType, 253, "50"}, {kType, 254, "2"},  {kType, 255, "17"}, {kRadio, kIdNorth},
                    {kType, 256, "14"}, {kType, 257, "25"}, {kType, 258, "9"},  {kRadio, kIdEast},
                    {kChooseSystem, 3}, {kSnapshot},        {kPress, kIdOk}};
    int32_t pair[2] = {kStartX, kStartY};
    char result[129] = "";
    ASSERT_EQ(Run(&script, pair, 2, result), 1);

    double lat = ((17 * (1.0 / 60) + 2) * (1.0 / 60) + 50) * kRad;
    double lon = ((9 * (1.0 / 60) + 25) * (1.0 / 60) + 14) * kRad;
    int32_t stored[2], krovak[2], back[2];
    // Follows the dialog's path: the typed angles become the stored host pair, which is whole
    // numbers, and Krovak is computed from that pair and not from the angles directly.
    ASSERT_TRUE(Recount(0x800001, &lat, &lon, &stored[0], &stored[1]));
    ASSERT_TRUE(Recount(0x400003, &stored[0], &stored[1], &krovak[0], &krovak[1]));
    const Snapshot& s = script.snapshots.at(0);
    EXPECT_EQ(s.ShownGroup(), 3);
    EXPECT_EQ(s.Text(kIdKrovakX), std::to_string(krovak[0]));
    EXPECT_EQ(s.Text(kIdKrovakY), std::to_string(krovak[1]));
    EXPECT_EQ(s.items.at(s.selection).second, 3);

    // After the switch the Krovak fields are the entry, so OK converts them back and returns this
    // pair instead of the one stored at the switch.
    ASSERT_TRUE(Recount(0xC00001, &krovak[0], &krovak[1], &back[0], &back[1]));
    EXPECT_EQ(pair[0], back[0]);
    EXPECT_EQ(pair[1], back[1]);
    EXPECT_EQ(std::string(result), Describe(3, back, 1, ", "));
}

// Every switch reads under the old system and fills under the new one; the
// other notifications of the box change nothing.
TEST_F(DialogTest, SwitchingThroughEverySystem)
{
    Script script;
    script.steps = {{kType, kIdHostX, "-20000"}, {kType, kIdHostY, "1000"},
                    {kChooseSystem, 3},          {kSnapshot},
                    {kChooseSystem, 1},          {kSnapshot},
                    {kChooseSystem, 7},          {kSnapshot},
                    {kChooseSystem, 1},          {kSnapshot},
                    {kPress, kIdCancel}};
    int32_t pair[2] = {kStartX, kStartY};
    Run(&script, pair, 1);
    // Four snapshots in order: Krovak, host, WGS84, host. The check comes before they are indexed.
    ASSERT_EQ(script.snapshots.size(), 4u);
    int32_t typed[2] = {-20000, 1000}, krovak[2], back[2];
    ASSERT_TRUE(Recount(0x400003, &typed[0], &typed[1], &krovak[0], &krovak[1]));
    ASSERT_TRUE(Recount(0xC00001, &krovak[0], &krovak[1], &back[0], &back[1]));
    EXPECT_EQ(script.snapshots[0].Text(kIdKrovakX), std::to_string(krovak[0]));
    // Going to Krovak and back leaves the rounded round trip in the host fields, not necessarily
    // the -20000 that was typed.
    EXPECT_EQ(script.snapshots[1].Text(kIdHostX), std::to_string(back[0]));
    EXPECT_EQ(script.snapshots[1].Text(kIdHostY), std::to_string(back[1]));
    EXPECT_EQ(script.snapshots[2].ShownGroup(), 0) << "WGS84 has no group";
    // WGS84 converts nothing: the host pair comes back as it was.
    EXPECT_EQ(script.snapshots[3].Text(kIdHostX), std::to_string(back[0]));
    EXPECT_EQ(script.snapshots[3].Text(kIdHostY), std::to_string(back[1]));
}

// Choosing WGS84 hides every group; OK then returns the starting pair, and
// the line describes it in WGS84.
TEST_F(DialogTest, Wgs84HidesEveryGroup)
{
    // Opened with 1, the host entry is read on the switch and gives the same pair. Opened with 7,
    // there is no entry to read at all. Both must end alike.
    for (uint32_t opened : {1u, 7u}) {
        ForgetGoToSelection();
        Script script;
        script.steps = {{kChooseSystem, 7}, {kSnapshot}, {kPress, kIdOk}};
        int32_t pair[2] = {kStartX, kStartY};
        char result[129] = "";
        EXPECT_EQ(Run(&script, pair, opened, result), 1);
        const Snapshot& s = script.snapshots.at(0);
        EXPECT_EQ(s.ShownGroup(), 0) << opened;
        for (int id : kAlwaysVisible) EXPECT_EQ(s.visible.count(id), 1u) << id;
        // Counts all visible controls, so one stray control outside the known groups would also be
        // noticed.
        EXPECT_EQ(s.visible.size(), 4u) << opened;
        EXPECT_EQ(pair[0], kStartX);
        EXPECT_EQ(pair[1], kStartY);
        int32_t start[2] = {kStartX, kStartY};
        EXPECT_EQ(std::string(result), Describe(7, start, 1, ", ")) << opened;
        EXPECT_EQ(std::string(result).rfind("x = ", 0), 0u) << result;
    }
}

// Once the user has chosen a system, later calls open with the same index
// and that system, whatever the caller passes.
TEST_F(DialogTest, RemembersTheSelectionAcrossCalls)
{
    Script first;
    first.steps = {{kChooseSystem, 3}, {kSnapshot}, {kPress, kIdOk}};
    int32_t pair[2] = {kStartX, kStartY};
    ASSERT_EQ(Run(&first, pair, 1), 1);
    // The index is kept for comparison because the remembered selection is an index, which means
    // the same system only while the list has the same contents.
    int krovakIndex = first.snapshots.at(0).selection;
    int32_t after[2] = {pair[0], pair[1]};

    for (uint32_t asked : {2u, 0u, 5u}) {
        // A fresh copy for each opening, so the cases cannot influence one another through the
        // pair.
        int32_t again[2] = {after[0], after[1]};
        const Snapshot s = SnapshotOnOpening(again, asked);
        EXPECT_EQ(s.selection, krovakIndex) << "asked " << asked;
        EXPECT_EQ(s.ShownGroup(), 3) << "asked " << asked;
        int32_t krovak[2];
        ASSERT_TRUE(Recount(0x400003, &after[0], &after[1], &krovak[0], &krovak[1]));
        // Only the selection is remembered. The fields are filled from the pair of the current
        // call.
        EXPECT_EQ(s.Text(kIdKrovakX), std::to_string(krovak[0])) << "asked " << asked;
    }
    // Cancelling after a choice still remembers it.
    Script third;
    third.steps = {{kChooseSystem, 6}, {kPress, kIdCancel}};
    Run(&third, pair, 3);
    // The caller asks for 3 but gets 6, the system chosen in the dialog that was cancelled.
    EXPECT_EQ(SnapshotOnOpening(pair, 3).ShownGroup(), 6);
}

// --- Clipboard -------------------------------------------------------------------------------

TEST_F(DialogTest, ClipboardTexts)
{
    int32_t start[2] = {kStartX, kStartY}, british[2];
    ASSERT_TRUE(ToHost(51.5, -0.1, british));
    struct Case {
        const char* id;
        uint32_t system;
        int32_t x, y;
        bool tab;
    } cases[] = {
        {"host", 1, kStartX, kStartY, true},
        {"krovak", 3, kStartX, kStartY, true},
        {"degrees", 2, kStartX, kStartY, true},
        {"gridref", 5, british[0], british[1], false},
    };
    for (const Case& c : cases) {
        ForgetGoToSelection();
        // Clears the text of the previous case, so that a copy that failed cannot pass with the
        // old text.
        DialogHostResetClipboard();
        Script script;
        // The snapshot is taken while the dialog is still open, which shows that the button copies
        // at once and does not wait for OK.
        script.steps = {{kPress, kIdClipboard}, {kSnapshot}, {kPress, kIdCancel}};
        int32_t pair[2] = {c.x, c.y};
        Run(&script, pair, c.system);
        const Snapshot& s = script.snapshots.at(0);
        ASSERT_TRUE(s.hasClipboard) << c.id;
        EXPECT_FALSE(DialogHostClipboardIsOpen()) << c.id;
        EXPECT_EQ(s.clipboard.find('\t') != std::string::npos, c.tab) << c.id << ": " << s.clipboard;
        // The entry read back with bare texts: the shown values converted to the host grid.
        int32_t shownPair[2] = {c.x, c.y};
        // Copying reads the shown entry first, so the expected pair has to pass through the shown
        // values and their rounding. Host numbers are shown exactly and need no such step.
        if (c.system != 1) {
            int32_t value[2];
            char text[64] = "";
            if (c.system == 5) {
                ASSERT_TRUE(Recount(0x400005, &shownPair[0], &shownPair[1], text, nullptr));
                ASSERT_TRUE(Recount(0x1400001, text, nullptr, &value[0], &value[1]));
                shownPair[0] = value[0];
                shownPair[1] = value[1];
            } else if (c.system == 3) {
                ASSERT_TRUE(Recount(0x400003, &shownPair[0], &shownPair[1], &value[0], &value[1]));
                ASSERT_TRUE(Recount(0xC00001, &value[0], &value[1], &shownPair[0], &shownPair[1]));
            }
        }
        // For degrees no rounded pair is computed above, so that case checks just the tab and the
        // missing labels.
        if (c.system != 2) {
            EXPECT_EQ(s.clipboard, Describe(c.system, shownPair, 0, "\t")) << c.id;
        }
        EXPECT_EQ(s.clipboard.find('='), std::string::npos) << c.id << ": bare texts";
    }
    DialogHostResetClipboard();
    Script host;
    // Typed values are copied without OK having been pressed, so the text must come from the
    // fields and not from the starting pair.
    host.steps = {{kType, kIdHostX, "-5"}, {kType, kIdHostY, "77"}, {kPress, kIdClipboard}, {kPress, kIdCancel}};
    Run(&host, start, 1);
    ASSERT_NE(DialogHostClipboardText(), nullptr);
    EXPECT_STREQ(DialogHostClipboardText(), "-5\t77");
}

// Fault injection: a clipboard that cannot be opened or refuses the block,
// a block that cannot be had. Nothing leaks and the dialog goes on.
std::set<void*> g_liveClipBlocks;
// Counts attempts, including those made to fail.
int g_clipAllocs;
// One switch for each operation that can fail; all are false in the case that works.
bool g_failAlloc, g_failLock, g_failOpen, g_failSet;
void* (*g_realAlloc)(uint32_t, size_t);
void* (*g_realFree)(void*);
void* (*g_realLock)(void*);
// Tracks only allocations with the flags 0x2002, which are the ones the clipboard copy asks for;
// all others go straight to the real operation and are not counted.
void* CountingAlloc(uint32_t flags, size_t size)
{
    if (flags != 0x2002) return g_realAlloc(flags, size);
    ++g_clipAllocs;
    if (g_failAlloc) return nullptr;
    void* block = g_realAlloc(flags, size);
    g_liveClipBlocks.insert(block);
    return block;
}
// Erasing a block that was not tracked does nothing, so this can stand in for all frees.
void* CountingFree(void* block)
{
    g_liveClipBlocks.erase(block);
    return g_realFree(block);
}
void* FailingLock(void* block) { return g_failLock ? nullptr : g_realLock(block); }
int FailingOpen(void* owner) { return g_failOpen ? 0 : HostOpenClipboard(owner); }
// When the set is refused, ownership stays with the caller, which must then free the block itself.
// When it succeeds the clipboard owns the block until it is emptied.
void* FailingSet(uint32_t format, void* block) { return g_failSet ? nullptr : HostSetClipboardData(format, block); }

TEST_F(DialogTest, ClipboardFaultsLeakNothing)
{
    struct Case {
        const char* id;
        bool failAlloc, failLock, failOpen, failSet;
        bool expectText;
    } cases[] = {
        {"works", false, false, false, false, true},       {"alloc-fails", true, false, false, false, false},
        {"lock-fails", false, true, false, false, false},  {"open-fails", false, false, true, false, false},
        {"set-refused", false, false, false, true, false},
    };
    // The real operations are saved before the replacements go in; otherwise the wrappers would
    // end up calling themselves.
    g_realAlloc = g_platform.blockAlloc;
    g_realFree = g_platform.blockFree;
    g_realLock = g_platform.blockLock;
    g_platform.blockAlloc = CountingAlloc;
    g_platform.blockFree = CountingFree;
    g_platform.blockLock = FailingLock;
    g_platform.openClipboard = FailingOpen;
    g_platform.setClipboardData = FailingSet;
    for (const Case& c : cases) {
        DialogHostResetClipboard();
        g_liveClipBlocks.clear();
        g_clipAllocs = 0;
        g_failAlloc = c.failAlloc;
        g_failLock = c.failLock;
        g_failOpen = c.failOpen;
        g_failSet = c.failSet;
        Script script;
        script.steps = {{kPress, kIdClipboard}, {kSnapshot}, {kPress, kIdOk}};
        int32_t pair[2] = {kStartX, kStartY};
        // The user presses OK after the failed copy, and the call still reports success.
        EXPECT_EQ(Run(&script, pair, 3), 1) << c.id << ": the dialog goes on";
        // One attempt in each case: a failed allocation is not tried again, and a clipboard that
        // does not open is not a reason to skip the allocation.
        EXPECT_EQ(g_clipAllocs, 1) << c.id;
        EXPECT_EQ(script.snapshots.at(0).hasClipboard, c.expectText) << c.id;
        EXPECT_FALSE(DialogHostClipboardIsOpen()) << c.id;
        // Locking works again before the clipboard is emptied, so the clean-up itself is not
        // disturbed by the injected fault.
        g_failLock = false;
        DialogHostResetClipboard();  // frees what the clipboard owns
        // Whatever is left in the set was neither freed by the dialog nor taken over by the
        // clipboard.
        EXPECT_TRUE(g_liveClipBlocks.empty()) << c.id << ": a clipboard block was lost";
    }
    // The wrappers for opening and setting stay installed, but with their switches off they only
    // pass calls on, and TearDown restores the whole table.
    g_failAlloc = g_failLock = g_failOpen = g_failSet = false;
    g_platform.blockAlloc = g_realAlloc;
    g_platform.blockFree = g_realFree;
    g_platform.blockLock = g_realLock;
}

// --- Context names, commands ---------------------------------------------------------------

// A name that does not fit 8 characters, or none, offers only the host grid
// and converts nothing; a name of 8 characters in any letter case works.
TEST_F(DialogTest, ContextNames)
{
    // The two long names begin with "Mapa", so a lookup that cut them to a known prefix would
    // wrongly offer all seven entries.
    struct Case {
        const char* id;
        const char* context;
        size_t items;
    } cases[] = {
        {"case-folded", "MAPA", 7},
        {"nine-characters", "Mapa12345", 1},
        {"prefix-of-long", "MapaMapaMapa", 1},
        {"null", nullptr, 1},
        {"unknown", "Nikde", 1},
    };
    int32_t start[2] = {kStartX, kStartY}, krovak[2];
    ASSERT_TRUE(Recount(0x400003, &start[0], &start[1], &krovak[0], &krovak[1]));
    for (const Case& c : cases) {
        ForgetGoToSelection();
        Script script;
        script.steps = {{kSnapshot}, {kPress, kIdOk}};
        int32_t pair[2] = {kStartX, kStartY};
        char result[129] = "";
        EXPECT_EQ(Run(&script, pair, 3, result, c.context), 1) << c.id;
        const Snapshot& s = script.snapshots.at(0);
        EXPECT_EQ(s.items.size(), c.items) << c.id;
        // The group follows the system that was asked for, even when the box does not offer that
        // system for lack of relations.
        EXPECT_EQ(s.ShownGroup(), 3) << c.id;
        if (c.items == 1) {
            // Without a relation the fields stay empty and reading them changes nothing, so OK
            // returns the starting pair with a placeholder for each of the two texts.
            EXPECT_EQ(s.Text(kIdKrovakX), "") << c.id << ": nothing to fill from";
            EXPECT_EQ(pair[0], kStartX) << c.id;
            EXPECT_EQ(pair[1], kStartY) << c.id;
            EXPECT_EQ(std::string(result), std::string(kPlaceholder) + ", " + kPlaceholder) << c.id;
        } else {
            EXPECT_EQ(s.Text(kIdKrovakX), std::to_string(krovak[0])) << c.id;
            EXPECT_EQ(std::string(result).rfind("X = ", 0), 0u) << c.id << ": " << result;
        }
    }
    // The host grid needs no relation, whatever the name.
    Script host;
    host.steps = {{kType, kIdHostX, "5"}, {kPress, kIdOk}};
    int32_t pair[2] = {kStartX, kStartY};
    char result[129] = "";
    // Only x is typed; y keeps the number that the dialog filled in on opening, as the result line
    // shows.
    EXPECT_EQ(Run(&host, pair, 1, result, "Mapa12345"), 1);
    EXPECT_EQ(pair[0], 5);
    EXPECT_EQ(std::string(result), Format("x = 5, y = %d", kStartY));
}

// The procedure's answers: known commands 0, other controls 1, other messages 0.
struct ProcCase {
    // For a command message the low word of wParam is the control id and the high word the
    // notification, which is why the cases shift the notification by 16.
    const char* id;
    uint32_t message;
    uintptr_t wParam;
    intptr_t expected;
};
// Filled by the driver during the dialog and checked after it has closed, in the order of
// kProcCases.
std::vector<std::pair<std::string, intptr_t>> g_procAnswers;
const ProcCase kProcCases[] = {
    {"edit-change", kMsgCommand, kIdHostX | kNotifyEditChange << 16, 1},
    {"static", kMsgCommand, 259, 1},
    {"unknown-id", kMsgCommand, 999, 1},
    {"combo-dropdown", kMsgCommand, kIdSystems | kNotifyDropDown << 16, 0},
    {"combo-closeup", kMsgCommand, kIdSystems | kNotifyCloseUp << 16, 0},
    {"paint", 0x000F, 0, 0},
    {"user", 0x0400, 1, 0},
};
// A driver like RunScript, but one that sends raw messages to the dialog. The final cancel command
// ends the dialog and is not among the recorded answers.
void AskProc(void* dialog, void*)
{
    for (const ProcCase& c : kProcCases)
        g_procAnswers.push_back({c.id, HostSendMessage(dialog, c.message, c.wParam, 0)});
    HostSendMessage(dialog, kMsgCommand, kIdCancel, 0);
}

TEST_F(DialogTest, ProcedureAnswers)
{
    g_procAnswers.clear();
    DialogHostSetDriver(AskProc, nullptr);
    int32_t pair[2] = {kStartX, kStartY};
    // Called directly, because Run would install RunScript in place of this driver.
    EXPECT_EQ(GoToCoordCore(nullptr, kContext, pair, 1, nullptr), 0);
    // The sizes must match before the answers are paired with the cases by index. It also fails
    // when the driver was not called at all.
    ASSERT_EQ(g_procAnswers.size(), sizeof kProcCases / sizeof kProcCases[0]);
    for (size_t i = 0; i < g_procAnswers.size(); ++i)
        EXPECT_EQ(g_procAnswers[i].second, kProcCases[i].expected) << g_procAnswers[i].first;
}

// OK without a result buffer still writes the pair.
TEST_F(DialogTest, OkWithoutResultBuffer)
{
    Script script;
    script.steps = {{kType, kIdHostX, "11"}, {kType, kIdHostY, "-12"}, {kPress, kIdOk}};
    int32_t pair[2] = {kStartX, kStartY};
    // With a null buffer the description is left out, but the return value and the pair are the
    // same as with one.
    EXPECT_EQ(Run(&script, pair, 1, nullptr), 1);
    EXPECT_EQ(pair[0], 11);
    EXPECT_EQ(pair[1], -12);
}

// A failed reading keeps the record's pair: OK returns the starting position.
TEST_F(DialogTest, FailedReadingKeepsThePair)
{
    Script script;
    // The text is not a valid reference, so its conversion to the host grid fails when OK reads
    // the field.
    script.steps = {{kType, kIdGridReference, "XX 123 456"}, {kPress, kIdOk}};
    int32_t british[2];
    ASSERT_TRUE(ToHost(51.5, -0.1, british));
    // A copy, so that the original position remains for the comparison after the call may have
    // written to the pair.
    int32_t pair[2] = {british[0], british[1]};
    char result[129] = "";
    EXPECT_EQ(Run(&script, pair, 5, result), 1);
    EXPECT_EQ(pair[0], british[0]);
    EXPECT_EQ(pair[1], british[1]);
    EXPECT_EQ(std::string(result), Describe(5, british, 1, ", ")) << "the texts of the unchanged pair";
}

}  // namespace
