// The relation queries over text_queries.reg, whose sorted table reads
//   400002 CZ, 400003 CZ, 400004 UK, 800001 CZ, c00002 CZ, c00002 UK, 1000005 UK
// and over an empty configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exports.h"
#include "core/state.h"
#include "support/library_fixture.h"

namespace {

struct Call {
    const char* name;  // the pointer the callback received
    std::string text;
    uint32_t code;
};

struct Recorder {
    std::vector<Call> calls;
    size_t stopAfter = 1000;  // the call that returns 0
};

int32_t VOSTREL_CALL RecordRelation(const char* contextName, uint32_t recountTyp, uintptr_t userData)
{
    Recorder* recorder = (Recorder*)userData;
    recorder->calls.push_back({contextName, contextName, recountTyp});
    return recorder->calls.size() >= recorder->stopAfter ? 0 : 1;
}

std::string Listing(const Recorder& recorder)
{
    std::string out;
    for (const Call& call : recorder.calls) {
        char line[64];
        snprintf(line, sizeof line, "%x %s\n", call.code, call.text.c_str());
        out += line;
    }
    return out;
}

class Queries : public LibraryTest {
protected:
    void SetUp() override { AttachFile("text_queries.reg"); }
};

TEST_F(Queries, EnumCoordTypesWalksEveryRelationInTableOrder)
{
    ASSERT_EQ(g_module.relationCount, 7u);
    Recorder recorder;
    EXPECT_EQ(EnumCoordTypesCore(nullptr, RecordRelation, (uintptr_t)&recorder), 7);
    EXPECT_EQ(Listing(recorder), "400002 CZ\n400003 CZ\n400004 UK\n800001 CZ\nc00002 CZ\nc00002 UK\n1000005 UK\n");
    for (size_t i = 0; i < recorder.calls.size(); ++i)
        EXPECT_EQ(recorder.calls[i].name, g_module.relations[i].contextName)
            << "call " << i << ": without a context, each relation's own stored name";
}

TEST_F(Queries, EnumCoordTypesOfOneContextIgnoresCaseAndPassesTheCallersPointer)
{
    struct Case {
        const char* id;
        const char* context;
        int32_t count;
        const char* listing;
    } cases[] = {
        {"same case", "CZ", 4, "400002 CZ\n400003 CZ\n800001 CZ\nc00002 CZ\n"},
        {"other case", "cz", 4, "400002 cz\n400003 cz\n800001 cz\nc00002 cz\n"},
        {"mixed case", "Uk", 3, "400004 Uk\nc00002 Uk\n1000005 Uk\n"},
        {"no such context", "SK", 0, ""},
        {"a beginning of a name is no match", "C", 0, ""},
        {"a longer name is no match", "CZE", 0, ""},
        {"empty name", "", 0, ""},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        std::string name = c.context;  // a buffer of the caller's own
        EXPECT_EQ(EnumCoordTypesCore(name.c_str(), RecordRelation, (uintptr_t)&recorder), c.count) << c.id;
        EXPECT_EQ(Listing(recorder), c.listing) << c.id;
        for (const Call& call : recorder.calls) EXPECT_EQ(call.name, name.c_str()) << c.id;
    }
}

TEST_F(Queries, EnumCoordTypesCountsTheCallThatStops)
{
    struct Case {
        const char* id;
        const char* context;
        size_t stopAfter;
        int32_t count;
    } cases[] = {
        {"stops at once", nullptr, 1, 1},      {"stops at once in a context", "uk", 1, 1},
        {"stops at the third", nullptr, 3, 3}, {"stops at the second of a context", "CZ", 2, 2},
        {"stops at the last", nullptr, 7, 7},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        recorder.stopAfter = c.stopAfter;
        EXPECT_EQ(EnumCoordTypesCore(c.context, RecordRelation, (uintptr_t)&recorder), c.count) << c.id;
        EXPECT_EQ(recorder.calls.size(), (size_t)c.count) << c.id;
    }
    EXPECT_EQ(EnumCoordTypesCore(nullptr, nullptr, 0), 0) << "no callback";
    Recorder recorder;
    EXPECT_EQ(EnumCoordTypes("CZ", RecordRelation, (uintptr_t)&recorder), 4) << "the export";
}

TEST_F(Queries, IsRelationCountsWholeAndPartialCodes)
{
    struct Case {
        const char* id;
        const char* context;
        uint32_t code;
        int32_t count;
    } cases[] = {
        {"code 6 answers 6", nullptr, 6, 6},
        {"code 6 in a context answers 6", "CZ", 6, 6},
        {"code 6 in an unknown context answers 6", "SK", 6, 6},
        {"source only: from Sevrinka, all contexts", nullptr, 1u << 22, 3},
        {"source only: from Sevrinka in CZ", "CZ", 1u << 22, 2},
        {"source only: from Sevrinka in uk", "uk", 1u << 22, 1},
        {"source only: from Krovak", nullptr, 3u << 22, 2},
        {"source only: from NatGrid", nullptr, 4u << 22, 1},
        {"source only: from OrdSurv", nullptr, 5u << 22, 0},
        {"target only: into Sevrinka", nullptr, 1, 1},
        {"target only: into FiLambda, all contexts", nullptr, 2, 3},
        {"target only: into FiLambda in UK", "UK", 2, 1},
        {"target only: into OrdSurv", nullptr, 5, 1},
        {"code 0 counts none", nullptr, 0, 0},
        {"whole code, exact match", "CZ", 0xC00002, 1},
        {"whole code, other target", "CZ", 0xC00001, 0},
        {"whole code in every context", nullptr, 0xC00002, 2},
        {"whole code, context in other case", "cz", 0x800001, 1},
        {"whole code with stray middle bits is exact only", nullptr, 0xC10002, 0},
        {"middle bits only", nullptr, 0x10000, 0},
        {"unknown context", "SK", 1u << 22, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRelationCore(c.context, c.code), c.count)
            << c.id << " (context " << (c.context ? c.context : "null") << ", code " << std::hex << c.code << ")";
    EXPECT_EQ(IsRelation(nullptr, 1u << 22), 3) << "the export";
}

TEST_F(Queries, NothingLoadedCallsNothing)
{
    AttachText("REGEDIT4\n");
    ASSERT_EQ(g_module.relationCount, 0u);
    Recorder recorder;
    EXPECT_EQ(EnumCoordTypesCore(nullptr, RecordRelation, (uintptr_t)&recorder), 0);
    EXPECT_EQ(EnumCoordTypesCore("CZ", RecordRelation, (uintptr_t)&recorder), 0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(IsRelationCore(nullptr, 6), 6);
    EXPECT_EQ(IsRelationCore(nullptr, 1u << 22), 0);
    EXPECT_EQ(IsRelationCore(nullptr, 1), 0);
    EXPECT_EQ(IsRelationCore("CZ", 0xC00002), 0);
}

}  // namespace
