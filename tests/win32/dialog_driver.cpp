// Drives the real go-to dialog of vostrel.dll without a human: the main
// thread calls GoToCoord as a host does, and a driver thread finds the modal
// dialog, checks what it shows, types, selects, clicks and reads the
// clipboard, as a user would. Needs a display (run it inside xvfb-run); Win32
// only, built in the cross build.
//
//   vostrel_dialog_driver [--screenshot READY DONE]
//
// The configuration is tests/fixtures/dialog_goto.reg, imported into the
// registry before the library is loaded. Expected values come from the
// library's own RecountCoord and DisplaySevrinka over the same relations.
// With --screenshot the first scenario holds the dialog open: it creates the
// file READY, waits (at most 10 s) for the file DONE and goes on.
//
// Exit status: 0 all scenarios passed, 1 a check failed, 2 a dialog did not
// appear (or stayed) within 10 s, 77 no display (the test is skipped).
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "dialog_ids.h"
#include "vostrel.h"

namespace {

const DWORD kLimitMs = 10000;
const DWORD kPollMs = 20;
const char kContext[] = "Mapa";

typedef int32_t(__stdcall* GoToCoordFn)(void*, const char*, int32_t*, uint32_t, char*);
typedef int32_t(__stdcall* RecountCoordFn)(RecountRequest*);
typedef int32_t(__stdcall* DisplaySevrinkaFn)(const char*, uint32_t, const int32_t*, char*, char*, int32_t);
typedef int32_t(__stdcall* LoadCoordStringFn)(uint32_t, char*, int32_t);

GoToCoordFn g_goToCoord;
RecountCoordFn g_recountCoord;
DisplaySevrinkaFn g_displaySevrinka;
LoadCoordStringFn g_loadCoordString;

DWORD g_mainThread;
int g_failures;
std::string g_scenario;
const char* g_readyMarker;
const char* g_doneMarker;

void Fail(const std::string& what)
{
    printf("FAIL %s: %s\n", g_scenario.c_str(), what.c_str());
    fflush(stdout);
    ++g_failures;
}

void Check(bool ok, const std::string& what)
{
    if (!ok) Fail(what);
}

void CheckText(const std::string& actual, const std::string& expected, const std::string& what)
{
    if (actual != expected) Fail(what + ": expected \"" + expected + "\", got \"" + actual + "\"");
}

void GiveUp(const char* why)
{
    printf("TIMEOUT %s: %s\n", g_scenario.c_str(), why);
    fflush(stdout);
    ExitProcess(2);
}

// --- The library's own conversions, for the expected values ----------------------

bool Recount(uint32_t code, void* inX, void* inY, void* outX, void* outY)
{
    RecountRequest request;
    memset(&request, 0, sizeof request);
    strcpy(request.contextName, kContext);
    request.recountTyp = code;
    request.inX = inX;
    request.inY = inY;
    request.outX = outX;
    request.outY = outY;
    return g_recountCoord(&request) == 1;
}

std::string Describe(uint32_t system, const int32_t pair[2], int labelled, const char* joiner)
{
    char x[64] = "", y[64] = "";
    g_displaySevrinka(kContext, system, pair, x, y, labelled);
    return y[0] != '\0' ? std::string(x) + joiner + y : std::string(x);
}

std::string Number(int32_t value) { return std::to_string(value); }

// --- Finding and driving the dialog -----------------------------------------------

BOOL CALLBACK FindDialogWindow(HWND window, LPARAM found)
{
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (strcmp(cls, "#32770") == 0 && IsWindowVisible(window)) {
        *(HWND*)found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForDialog()
{
    for (DWORD waited = 0; waited < kLimitMs; waited += kPollMs) {
        HWND dialog = nullptr;
        EnumThreadWindows(g_mainThread, FindDialogWindow, (LPARAM)&dialog);
        if (dialog != nullptr) return dialog;
        Sleep(kPollMs);
    }
    GiveUp("the dialog did not appear");
    return nullptr;
}

std::string ItemText(HWND dialog, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

void Type(HWND dialog, int id, const char* text) { SetDlgItemTextA(dialog, id, text); }

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

bool Checked(HWND dialog, int id) { return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The item data of every entry of the combo box.
std::vector<LRESULT> ComboData(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, kIdSystems);
    std::vector<LRESULT> data;
    LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) data.push_back(SendMessageA(combo, CB_GETITEMDATA, (WPARAM)i, 0));
    return data;
}

// Selects the entry carrying a system, as the user's choice in the list:
// the selection, then the notification (CB_SETCURSEL sends none).
void Choose(HWND dialog, LRESULT system)
{
    std::vector<LRESULT> data = ComboData(dialog);
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != system) continue;
        HWND combo = GetDlgItem(dialog, kIdSystems);
        SendMessageA(combo, CB_SETCURSEL, (WPARAM)i, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kIdSystems, CBN_SELCHANGE), (LPARAM)combo);
        return;
    }
    Fail("no entry for system " + std::to_string((int)system));
}

std::string ClipboardText()
{
    std::string text = "(none)";
    if (!OpenClipboard(nullptr)) return "(not opened)";
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data != nullptr) {
        const char* p = (const char*)GlobalLock(data);
        if (p != nullptr) text = p;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// The system whose group is visible (all of its controls and nothing
// else); 0 for none, -1 for a mixture.
int ShownGroup(HWND dialog)
{
    int shown = 0;
    for (const DialogControlGroup& group : kControlGroups) {
        int visible = 0, count = (int)group.count;
        for (size_t i = 0; i < group.count; ++i) visible += Visible(dialog, group.ids[i]);
        if (visible == count) {
            if (shown != 0) return -1;
            shown = group.system;
        } else if (visible != 0) {
            return -1;
        }
    }
    return shown;
}

// --- Scenarios ---------------------------------------------------------------------

struct Scenario {
    const char* name;
    uint32_t system;  // the caller's system
    int32_t pair[2];  // the caller's position
    void (*drive)(HWND dialog, const Scenario& scenario);
    int32_t expectResult;
    // filled by the driver: the expected pair and line after OK
    int32_t expectPair[2];
    std::string expectLine;
};

Scenario* g_current;

void DriveFirstOpen(HWND dialog, const Scenario& s)
{
    wchar_t caption[64] = L"";
    GetWindowTextW(dialog, caption, 64);
    Check(wcscmp(caption, L"Jdi na sou\u0159adnice") == 0, "the caption");
    std::vector<LRESULT> data = ComboData(dialog);
    Check(data == std::vector<LRESULT>{1}, "only the host grid's entry with the system 0");
    Check(SendDlgItemMessageA(dialog, kIdSystems, CB_GETCURSEL, 0, 0) == CB_ERR, "nothing selected");
    Check(ShownGroup(dialog) == 0, "no group shown");
    char host[64] = "", item[64] = "";
    g_loadCoordString(1, host, sizeof host);
    SendDlgItemMessageA(dialog, kIdSystems, CB_GETLBTEXT, 0, (LPARAM)item);
    CheckText(item, host, "the host grid's entry");
    Check((unsigned char)host[4] == 0xF8, "the entry in Windows-1250 (r with caron)");
    Check(SendDlgItemMessageA(dialog, kIdClipboard, BM_GETIMAGE, IMAGE_ICON, 0) != 0,
          "the icon on the clipboard button");
    for (int id : {kIdOk, kIdCancel, kIdSystems, kIdClipboard})
        Check(Visible(dialog, id), "control " + std::to_string(id) + " visible");
    Click(dialog, IDCANCEL);
}

void HoldForScreenshot(HWND dialog)
{
    if (g_readyMarker == nullptr) return;
    HANDLE ready = CreateFileA(g_readyMarker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    for (DWORD waited = 0; GetFileAttributesA(g_doneMarker) == INVALID_FILE_ATTRIBUTES; waited += kPollMs) {
        if (waited >= kLimitMs) GiveUp("no screenshot taken");
        Sleep(kPollMs);
    }
}

// Degrees: what the dialog shows for the start, then an entry in the
// southern hemisphere switched to Krovak and cancelled.
void DriveDegrees(HWND dialog, const Scenario& s)
{
    Check(ShownGroup(dialog) == 2, "the degree group shown");
    Check(Checked(dialog, kIdNorth) && !Checked(dialog, kIdSouth), "north checked");
    Check(Checked(dialog, kIdEast) && !Checked(dialog, kIdWest), "east checked");
    Check(!ItemText(dialog, kIdLatDegrees).empty() && !ItemText(dialog, kIdLonSeconds).empty(), "degree fields filled");
    HoldForScreenshot(dialog);

    Type(dialog, kIdLatDegrees, "-50");
    Type(dialog, kIdLatMinutes, "2");
    Type(dialog, kIdLatSeconds, "17");
    Click(dialog, kIdSouth);  // jizni
    Check(Checked(dialog, kIdSouth) && !Checked(dialog, kIdNorth), "the click checks south and clears north");
    Type(dialog, kIdLonDegrees, "14");
    Type(dialog, kIdLonMinutes, "25");
    Type(dialog, kIdLonSeconds, "9");
    Choose(dialog, 3);

    double lat = -((17 * (1.0 / 60) + 2) * (1.0 / 60) + 50) * 0.017453292519943295;
    double lon = ((9 * (1.0 / 60) + 25) * (1.0 / 60) + 14) * 0.017453292519943295;
    int32_t stored[2], krovak[2];
    Check(Recount(0x800001, &lat, &lon, &stored[0], &stored[1]), "FiLambda to Sevrinka");
    Check(Recount(0x400003, &stored[0], &stored[1], &krovak[0], &krovak[1]), "Sevrinka to Krovak");
    Check(ShownGroup(dialog) == 3, "the Krovak group after the switch");
    CheckText(ItemText(dialog, kIdKrovakX), Number(krovak[0]), "Krovak X");
    CheckText(ItemText(dialog, kIdKrovakY), Number(krovak[1]), "Krovak Y");
    Click(dialog, IDCANCEL);
}

// Krovak, remembered from the switch: the clipboard, an entry, OK.
void DriveKrovak(HWND dialog, const Scenario& s)
{
    Check(ShownGroup(dialog) == 3, "the remembered Krovak group, whatever the caller asked");
    int32_t krovak[2], back[2];
    int32_t start[2] = {s.pair[0], s.pair[1]};
    Recount(0x400003, &start[0], &start[1], &krovak[0], &krovak[1]);
    CheckText(ItemText(dialog, kIdKrovakX), Number(krovak[0]), "Krovak X filled");
    Click(dialog, kIdClipboard);
    Recount(0xC00001, &krovak[0], &krovak[1], &back[0], &back[1]);
    CheckText(ClipboardText(), Describe(3, back, 0, "\t"), "the clipboard: two bare numbers and a tab");

    int32_t typed[2] = {krovak[0] + 500, krovak[1] - 300};
    Type(dialog, kIdKrovakX, Number(typed[0]).c_str());
    Type(dialog, kIdKrovakY, Number(typed[1]).c_str());
    Recount(0xC00001, &typed[0], &typed[1], &g_current->expectPair[0], &g_current->expectPair[1]);
    g_current->expectLine = Describe(3, g_current->expectPair, 1, ", ");
    Click(dialog, IDOK);
}

// WGS84 hides every group; OK returns the position as it was.
void DriveWgs84(HWND dialog, const Scenario& s)
{
    Choose(dialog, 7);
    Check(ShownGroup(dialog) == 0, "no group for WGS84");
    g_current->expectPair[0] = s.pair[0];
    g_current->expectPair[1] = s.pair[1];
    g_current->expectLine = Describe(7, s.pair, 1, ", ");
    Click(dialog, IDOK);
}

// The host grid: two integers typed; a number followed by other text reads
// as the number (as the in-memory host reads it too).
void DriveHost(HWND dialog, const Scenario& s)
{
    Choose(dialog, 1);
    Check(ShownGroup(dialog) == 1, "the host group");
    Type(dialog, kIdHostX, "  -1234");
    Type(dialog, kIdHostY, "56 m");
    g_current->expectPair[0] = -1234;
    g_current->expectPair[1] = 56;
    g_current->expectLine = "x = -1234, y = 56";
    Click(dialog, IDOK);
}

DWORD WINAPI DriverThread(LPVOID)
{
    HWND dialog = WaitForDialog();
    g_current->drive(dialog, *g_current);
    for (DWORD waited = 0; IsWindow(dialog) && IsWindowVisible(dialog); waited += kPollMs) {
        if (waited >= kLimitMs) GiveUp("the dialog did not close");
        Sleep(kPollMs);
    }
    return 0;
}

void RunScenario(Scenario& s)
{
    g_scenario = s.name;
    g_current = &s;
    s.expectPair[0] = s.pair[0];
    s.expectPair[1] = s.pair[1];
    HANDLE thread = CreateThread(nullptr, 0, DriverThread, nullptr, 0, nullptr);
    int32_t pair[2] = {s.pair[0], s.pair[1]};
    char line[129];
    memset(line, 'Z', sizeof line);
    int32_t result = g_goToCoord(nullptr, kContext, pair, s.system, line);
    if (WaitForSingleObject(thread, kLimitMs) != WAIT_OBJECT_0) GiveUp("the driver did not finish");
    CloseHandle(thread);
    Check(result == s.expectResult, "GoToCoord gave " + std::to_string(result));
    if (result == 1) {
        Check(pair[0] == s.expectPair[0] && pair[1] == s.expectPair[1],
              "pair " + Number(pair[0]) + " " + Number(pair[1]) + ", expected " + Number(s.expectPair[0]) + " " +
                  Number(s.expectPair[1]));
        CheckText(std::string(line, strnlen(line, sizeof line)), s.expectLine, "the result line");
    } else {
        Check(pair[0] == s.pair[0] && pair[1] == s.pair[1], "the pair untouched");
        bool untouched = true;
        for (char c : line) untouched = untouched && c == 'Z';
        Check(untouched, "the result buffer untouched");
    }
    printf("%s %s\n", g_failures == 0 ? "ok" : "..", s.name);
    fflush(stdout);
}

// A window can be made only with a display.
bool HaveDisplay()
{
    HWND probe = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr) return false;
    DestroyWindow(probe);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && strcmp(argv[1], "--screenshot") == 0) {
        g_readyMarker = argv[2];
        g_doneMarker = argv[3];
    }
    if (!HaveDisplay()) {
        printf("SKIP: no display\n");
        return 77;
    }
    std::string fixture = VOSTREL_DIALOG_FIXTURE;
    for (char& c : fixture)
        if (c == '/') c = '\\';
    std::string command = "reg import \"" + fixture + "\" >NUL 2>&1";
    if (system(command.c_str()) != 0) {
        printf("FAIL: could not import %s\n", fixture.c_str());
        return 1;
    }
    HMODULE library = LoadLibraryA("vostrel.dll");
    if (library == nullptr) {
        printf("FAIL: vostrel.dll not loaded (%lu)\n", GetLastError());
        return 1;
    }
    g_goToCoord = (GoToCoordFn)GetProcAddress(library, "GoToCoord");
    g_recountCoord = (RecountCoordFn)GetProcAddress(library, "RecountCoord");
    g_displaySevrinka = (DisplaySevrinkaFn)GetProcAddress(library, "DisplaySevrinka");
    g_loadCoordString = (LoadCoordStringFn)GetProcAddress(library, "LoadCoordString");
    if (!g_goToCoord || !g_recountCoord || !g_displaySevrinka || !g_loadCoordString) {
        printf("FAIL: exports missing\n");
        return 1;
    }
    g_mainThread = GetCurrentThreadId();

    // In this order: the remembered selection persists from call to call.
    Scenario scenarios[] = {
        {"first-open-system-0", 0, {-12000, 3500}, DriveFirstOpen, 0, {}, ""},
        {"degrees-south-to-krovak", 2, {-12000, 3500}, DriveDegrees, 0, {}, ""},
        {"krovak-clipboard-ok", 5, {-12000, 3500}, DriveKrovak, 1, {}, ""},
        {"wgs84-hides-groups", 3, {-8000, 1500}, DriveWgs84, 1, {}, ""},
        {"host-grid-ok", 3, {100, 200}, DriveHost, 1, {}, ""},
    };
    for (Scenario& s : scenarios) RunScenario(s);
    FreeLibrary(library);
    printf("%d scenarios, %d failed checks\n", (int)(sizeof scenarios / sizeof scenarios[0]), g_failures);
    return g_failures == 0 ? 0 : 1;
}
