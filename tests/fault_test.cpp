// Faults injected through the platform layer while the library attaches over
// the default configuration (with alloc_models.reg, which adds a model of
// every remaining family): the Nth block allocation or resize fails, the Nth
// value read reports more data than its buffer holds (with the buffers filled
// with garbage, as the registry may leave them), the Nth key cannot be
// opened, the Nth key's counts cannot be read. For every N the library must
// load what it can and no more: every relation it keeps is one of the full
// configuration, with the same steps and models; it must run them; and
// detaching must free every block it holds. Every block carries guard bytes
// past its end that must be intact when it is resized or freed.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/lifecycle.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/types.h"
#include "platform/platform.h"
#include "support/files.h"
#include "support/library_fixture.h"

namespace {

// --- The counting and failing platform operations. -----------------------

enum FaultKind { kFailBlock, kValueMoreData, kFailOpenKey, kFailQueryInfo };

struct FaultState {
    FaultKind kind = kFailBlock;
    uint64_t failAt = 0;                 // the call that fails, counted from 1; 0: none
    uint64_t calls = 0;                  // calls of the faulting kind so far
    std::map<void*, size_t> liveBlocks;  // handle -> size the library asked for
    bool guardBroken = false;
} g_fault;

// The operations the faults stand in front of: the backend's, with the
// test's store in place of the configuration.
PlatformOps g_base;

const size_t kGuardSize = 16;
const uint8_t kGuardByte = 0xA5;

bool FailsNow(FaultKind kind)
{
    if (g_fault.kind != kind) return false;
    return ++g_fault.calls == g_fault.failAt;
}

// The guard bytes behind the library's part of a block.
void SetGuard(void* handle, size_t size)
{
    uint8_t* address = (uint8_t*)g_base.blockLock(handle);
    memset(address + size, kGuardByte, kGuardSize);
    g_base.blockUnlock(handle);
}

void CheckGuard(void* handle)
{
    auto it = g_fault.liveBlocks.find(handle);
    if (it == g_fault.liveBlocks.end()) return;
    uint8_t* address = (uint8_t*)g_base.blockLock(handle);
    for (size_t i = 0; i < kGuardSize; ++i)
        if (address[it->second + i] != kGuardByte) g_fault.guardBroken = true;
    g_base.blockUnlock(handle);
}

void* FaultBlockAlloc(uint32_t flags, size_t size)
{
    if (FailsNow(kFailBlock)) return nullptr;
    void* handle = g_base.blockAlloc(flags, size + kGuardSize);
    if (handle == nullptr) return nullptr;
    SetGuard(handle, size);
    g_fault.liveBlocks[handle] = size;
    return handle;
}

void* FaultBlockReAlloc(void* handle, size_t size, uint32_t flags)
{
    CheckGuard(handle);
    if (FailsNow(kFailBlock)) return nullptr;
    void* grown = g_base.blockReAlloc(handle, size + kGuardSize, flags);
    if (grown == nullptr) return nullptr;
    g_fault.liveBlocks.erase(handle);
    SetGuard(grown, size);
    g_fault.liveBlocks[grown] = size;
    return grown;
}

void* FaultBlockFree(void* handle)
{
    CheckGuard(handle);
    void* result = g_base.blockFree(handle);
    if (result == nullptr) g_fault.liveBlocks.erase(handle);
    return result;
}

// A read that "reports more data": the buffers are filled to the brim
// with no terminating NUL, the lengths claim more than fits.
int32_t MoreData(char* name, uint32_t* nameLength, uint8_t* data, uint32_t* dataLength)
{
    if (name != nullptr && nameLength != nullptr && *nameLength > 0) {
        memset(name, 'M', *nameLength);
        *nameLength += 40;
    }
    if (data != nullptr && dataLength != nullptr) {
        memset(data, 'D', *dataLength);
        *dataLength += 100;
    }
    return kStoreMoreData;
}

int32_t FaultEnumValue(PlatformKey key, uint32_t index, char* name, uint32_t* nameLength, uint8_t* data,
                       uint32_t* dataLength)
{
    if (FailsNow(kValueMoreData)) return MoreData(name, nameLength, data, dataLength);
    return g_base.enumValue(key, index, name, nameLength, data, dataLength);
}

int32_t FaultQueryValue(PlatformKey key, const char* name, uint8_t* data, uint32_t* dataLength)
{
    if (FailsNow(kValueMoreData)) return MoreData(nullptr, nullptr, data, dataLength);
    return g_base.queryValue(key, name, data, dataLength);
}

int32_t FaultOpenKey(const char* path, PlatformKey* key)
{
    if (FailsNow(kFailOpenKey)) return kStoreNotFound;
    return g_base.openKey(path, key);
}

int32_t FaultQueryInfoKey(PlatformKey key, uint32_t* subKeys, uint32_t* values)
{
    if (FailsNow(kFailQueryInfo)) return kStoreNotFound;
    return g_base.queryInfoKey(key, subKeys, values);
}

// --- What the library loaded. ---------------------------------------------

// A relation by names: context, code and each step as its family and its
// model's name (or the built-in step's number), so that relations compare
// whatever positions their models took in the tables.
std::string DescribeRelation(const Relation& r)
{
    char text[64];
    snprintf(text, sizeof text, "%s %x", r.contextName, r.recountTyp);
    std::string out = text;
    for (uint32_t k = 0; k < r.stepCount; ++k) {
        uint32_t family = StepFamily(r.steps[k]), index = StepIndex(r.steps[k]);
        if (family == kFamilySpecial)
            snprintf(text, sizeof text, " Special:%u", index);
        else if (family < kFamilyCount && index < g_module.models[family].count)
            snprintf(text, sizeof text, " %s:%s", kModelFamilies[family].word, (const char*)ModelRecord(family, index));
        else
            snprintf(text, sizeof text, " ?%x", r.steps[k]);
        out += text;
    }
    return out;
}

std::set<std::string> LoadedRelations()
{
    std::set<std::string> out;
    for (uint32_t i = 0; i < g_module.relationCount; ++i) out.insert(DescribeRelation(g_module.relations[i]));
    return out;
}

// Runs every loaded relation once on an ordinary input of its kind.
void RunLoadedRelations()
{
    for (uint32_t i = 0; i < g_module.relationCount; ++i) {
        const Relation& r = g_module.relations[i];
        double real[2] = {0.87, 0.26}, realOut[2];
        int32_t grid[2] = {1000, -2000}, gridOut[2];
        char text[64] = "TQ 15783 25731", textOut[64];
        RecountRequest request;
        memcpy(request.contextName, r.contextName, sizeof request.contextName);
        request.recountTyp = r.recountTyp;
        request.inX = r.inputKind == kKindRealPair  ? (void*)&real[0]
                      : r.inputKind == kKindIntPair ? (void*)&grid[0]
                                                    : text;
        request.inY = r.inputKind == kKindRealPair ? (void*)&real[1] : (void*)&grid[1];
        request.outX = r.outputKind == kKindRealPair  ? (void*)&realOut[0]
                       : r.outputKind == kKindIntPair ? (void*)&gridOut[0]
                                                      : textOut;
        request.outY = r.outputKind == kKindRealPair ? (void*)&realOut[1] : (void*)&gridOut[1];
        RecountCoord(&request);
    }
}

class Faults : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string text = ReadWholeFile(VOSTREL_CONFIG_FILE);
        ASSERT_FALSE(text.empty()) << VOSTREL_CONFIG_FILE;
        text += "\n" + ReadWholeFile(FixturePath("alloc_models.reg"));
        store_ = RegStoreParse(text.data(), text.size());
        PlatformUseRegStore(store_);
        g_base = g_platform;
        // The full load, without faults, to compare with.
        Install(kFailBlock, 0);
        LibraryEntry(nullptr, 1, nullptr);
        full_ = LoadedRelations();
        LibraryEntry(nullptr, 0, nullptr);
        ASSERT_GT(full_.size(), 20u);
        for (FaultKind kind : {kFailBlock, kValueMoreData, kFailOpenKey, kFailQueryInfo}) {
            Install(kind, 0);
            LibraryEntry(nullptr, 1, nullptr);
            fullCalls_[kind] = g_fault.calls;
            LibraryEntry(nullptr, 0, nullptr);
        }
    }
    void TearDown() override
    {
        g_platform = kPlatformDefaultOps;
        PlatformUseRegStore(nullptr);
        RegStoreFree(store_);
    }

    static void Install(FaultKind kind, uint64_t failAt)
    {
        g_fault.kind = kind;
        g_fault.failAt = failAt;
        g_fault.calls = 0;
        g_fault.liveBlocks.clear();
        g_fault.guardBroken = false;
        g_platform = g_base;
        g_platform.blockAlloc = FaultBlockAlloc;
        g_platform.blockReAlloc = FaultBlockReAlloc;
        g_platform.blockFree = FaultBlockFree;
        g_platform.enumValue = FaultEnumValue;
        g_platform.queryValue = FaultQueryValue;
        g_platform.openKey = FaultOpenKey;
        g_platform.queryInfoKey = FaultQueryInfoKey;
    }

    // Attaches with the Nth call of the kind failing, for every N the full
    // load makes (and one more, which must change nothing), and checks the
    // rules of the file's header. Returns how many of the runs lost relations.
    size_t RunEveryFault(FaultKind kind, const char* what)
    {
        size_t lossy = 0;
        EXPECT_GT(fullCalls_[kind], 0u) << what;
        for (uint64_t n = 1; n <= fullCalls_[kind] + 1; ++n) {
            Install(kind, n);
            LibraryEntry(nullptr, 1, nullptr);
            std::set<std::string> loaded = LoadedRelations();
            for (const std::string& r : loaded)
                EXPECT_TRUE(full_.count(r) != 0) << what << " " << n << ": a relation never configured: " << r;
            if (n > fullCalls_[kind]) {
                EXPECT_EQ(loaded, full_) << what << ": no fault must change nothing";
            }
            if (loaded.size() < full_.size()) ++lossy;
            RunLoadedRelations();
            LibraryEntry(nullptr, 0, nullptr);
            EXPECT_TRUE(g_fault.liveBlocks.empty())
                << what << " " << n << ": " << g_fault.liveBlocks.size() << " blocks left after detach";
            EXPECT_FALSE(g_fault.guardBroken) << what << " " << n << ": a write past a block";
            EXPECT_EQ(g_module.relationCount, 0u);
        }
        return lossy;
    }

    RegStore* store_ = nullptr;
    std::set<std::string> full_;
    std::map<FaultKind, uint64_t> fullCalls_;
};

TEST_F(Faults, TheNthBlockAllocationOrResizeFails) { EXPECT_GT(RunEveryFault(kFailBlock, "block"), 0u); }

TEST_F(Faults, TheNthValueReadReportsMoreData) { EXPECT_GT(RunEveryFault(kValueMoreData, "value read"), 0u); }

TEST_F(Faults, TheNthKeyCannotBeOpened) { EXPECT_GT(RunEveryFault(kFailOpenKey, "open key"), 0u); }

TEST_F(Faults, TheNthKeysCountsCannotBeRead) { EXPECT_GT(RunEveryFault(kFailQueryInfo, "key counts"), 0u); }

// Without faults the counting operations themselves change nothing, and a
// detach leaves no block.
TEST_F(Faults, TheCountingOperationsAloneChangeNothing)
{
    Install(kFailBlock, 0);
    LibraryEntry(nullptr, 1, nullptr);
    EXPECT_EQ(LoadedRelations(), full_);
    EXPECT_FALSE(g_fault.liveBlocks.empty());
    LibraryEntry(nullptr, 0, nullptr);
    EXPECT_TRUE(g_fault.liveBlocks.empty());
    EXPECT_FALSE(g_fault.guardBroken);
}

}  // namespace
