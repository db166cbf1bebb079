#include "core/lifecycle.h"
#include "core/state.h"
#include "core/types.h"
#include "platform/platform.h"
#include "support/library_fixture.h"

#include <stdio.h>
#include <string.h>

std::string FixturePath(const std::string& name) { return std::string(VOSTREL_FIXTURES) + "/" + name; }

void LibraryTest::AttachFile(const std::string& fixtureName)
{
    Detach();
    store_ = RegStoreLoadFile(FixturePath(fixtureName).c_str());
    PlatformUseRegStore(store_);
    LibraryEntry(nullptr, 1, nullptr);
}

void LibraryTest::AttachText(const std::string& regText)
{
    Detach();
    store_ = RegStoreParse(regText.data(), regText.size());
    PlatformUseRegStore(store_);
    LibraryEntry(nullptr, 1, nullptr);
}

void LibraryTest::AttachShippedConfiguration()
{
    Detach();
    store_ = RegStoreLoadFile(VOSTREL_CONFIG_FILE);
    ASSERT_NE(store_, nullptr) << VOSTREL_CONFIG_FILE;
    PlatformUseRegStore(store_);
    LibraryEntry(nullptr, 1, nullptr);
    ASSERT_GT(g_module.relationCount, 0u) << VOSTREL_CONFIG_FILE;
}

void LibraryTest::Detach()
{
    if (store_ == nullptr) return;
    LibraryEntry(nullptr, 0, nullptr);
    PlatformUseRegStore(nullptr);
    RegStoreFree(store_);
    store_ = nullptr;
}

RecountRequest MakeRecountRequest(const char* context, uint32_t code, const void* inX, const void* inY, void* outX,
                                  void* outY)
{
    RecountRequest request;
    memset(&request, 0, sizeof request);
    snprintf(request.contextName, sizeof request.contextName, "%s", context);
    request.recountTyp = code;
    request.inX = (void*)inX;
    request.inY = (void*)inY;
    request.outX = outX;
    request.outY = outY;
    return request;
}

std::string DumpRelations()
{
    std::string out;
    for (uint32_t i = 0; i < g_module.relationCount; ++i) {
        const Relation& r = g_module.relations[i];
        char line[256];
        int n = snprintf(line, sizeof line, "%s %x %u %u", r.contextName, r.recountTyp, r.inputKind, r.outputKind);
        for (uint32_t k = 0; k < r.stepCount && k < kMaxSteps; ++k)
            n += snprintf(line + n, sizeof line - n, " %x", r.steps[k]);
        out += line;
        out += '\n';
    }
    return out;
}
