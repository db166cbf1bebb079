// The library's lifecycle: every table is built once when a process attaches
// the library and freed when it detaches; nothing is reloaded in between.
#include <stdlib.h>
#include <string.h>

#include "core/blocks.h"
#include "core/engine.h"
#include "core/fastpath.h"
#include "core/fpguard.h"
#include "core/lifecycle.h"
#include "core/loader.h"
#include "core/names.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "platform/platform.h"

ModuleState g_module;
LoadReportProc g_loadReport;

void ReportDrop(LoadDropReason reason, const char* keyPath, const char* valueName, const char* detail)
{
    if (g_loadReport != nullptr) g_loadReport(reason, keyPath, valueName, detail);
}

// The key of the library's own settings and the environment variable that
// overrides the fast path's mode (core/fastpath.h).
static const char kSettingsPath[] = "SOFTWARE\\Trelvik\\Vostrel";
static const char kFastPathVariable[] = "VOSTREL_FASTPATH";

// The fast path's mode: "Exact", a DWORD under the settings key, of 1 turns
// it off (any other value, another type or no value leaves it on); then the
// environment variable, when set to one of the modes' names, decides. A name
// it does not know leaves the mode as the store gave it.
static uint32_t ReadFastPathMode(void)
{
    uint32_t mode = kFastPathOn;
    PlatformKey key;
    if (PlatformOpenKey(kSettingsPath, &key) == kStoreOk) {
        uint8_t data[4];
        uint32_t length = sizeof data;
        if (PlatformQueryValue(key, "Exact", data, &length) == kStoreOk && length == 4) {
            uint32_t exact;
            memcpy(&exact, data, sizeof exact);
            if (exact == 1) mode = kFastPathExact;
        }
        PlatformCloseKey(key);
    }
    char value[16];
    if (PlatformGetEnvironmentVariable(kFastPathVariable, value, sizeof value) != 0) {
        if (strcmp(value, "exact") == 0)
            mode = kFastPathExact;
        else if (strcmp(value, "never-decide") == 0)
            mode = kFastPathNeverDecide;
        else if (strcmp(value, "on") == 0)
            mode = kFastPathOn;
    }
    return mode;
}

// What the model families' set-ups acquired (their data files), through the
// families' release hooks: at detach, and before an attach builds the
// tables, so that an attach without a detach before it keeps nothing stale.
static void ReleaseFamilyResources(void)
{
    for (uint32_t family = kFamilySpecial + 1; family < kFamilyCount; ++family)
        if (kModelFamilies[family].release != nullptr) kModelFamilies[family].release();
}

// Clears the module-wide state (the module handle excepted, which the entry
// routine has just stored) and the attaching thread's registers, then builds
// the tables in their order: the built-in steps' grid squares, the model
// families in code order, the relations (which resolve model names against
// the model tables and take the kinds of model steps from their records),
// sorts the relations and resolves their steps. Each loader runs whatever the earlier ones
// returned; a failed loader leaves its table empty.
void InitializeLibrary(void)
{
    void* module = g_module.moduleHandle;
    memset(&g_module, 0, sizeof g_module);
    g_module.moduleHandle = module;
    ThreadRegisters() = WorkRegisters{};  // those of the attaching thread; every other thread's start at zero

    ReleaseFamilyResources();
    LoadBuiltinTables();
    for (uint32_t family = kFamilySpecial + 1; family < kFamilyCount; ++family) LoadModelFamily(family);
    LoadRelations();
    g_module.fastPathMode = ReadFastPathMode();
    g_module.fastLaneSet = FastCpuHasAvx2() ? kFastLaneSetAvx2 : kFastLaneSetSse2;
    if (g_module.relationCount > 1)
        qsort(g_module.relations, g_module.relationCount, sizeof(Relation), CompareRelationEntries);
    ResolveRelations();
    ForgetFoundRelations();
}

// Frees the grid squares, the relations, the model families' resources and
// the model tables, each whatever became of the others. Freeing a table that
// was never allocated succeeds.
int ReleaseLibrary(void)
{
    FreeBuiltinTables();
    ReleaseFamilyResources();
    FreeBlock((void**)&g_module.relations);
    g_module.relationCount = 0;
    FreeBlock((void**)&g_module.resolvedSteps);
    ForgetFoundRelations();
    for (uint32_t family = kFamilySpecial + 1; family < kFamilyCount; ++family) {
        FreeBlock(&g_module.models[family].records);
        g_module.models[family].count = 0;
    }
    return 1;
}

// Reason 1 is process attach, 0 process detach, 2 and 3 thread attach and
// detach (nothing to do); any other reason gives 0.
int LibraryEntry(void* instance, uint32_t reason, void* reserved)
{
    switch (reason) {
    case 1: {
        // The loaders compute derived constants: they run, like every
        // computing export, in the library's own floating-point environment.
        FpGuard guard;
        g_module.moduleHandle = instance;
        InitializeLibrary();
        return 1;
    }
    case 0: ReleaseLibrary(); return 1;
    case 2:
    case 3: return 1;
    default: return 0;
    }
}
