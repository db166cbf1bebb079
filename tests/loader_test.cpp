// The relation loader over fixture configurations: each row loads one .reg
// file and compares the resulting relation table (after sorting) with the
// expected dump, one relation a line: context, code, input and output kind,
// steps (codes in hexadecimal).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/lifecycle.h"
#include "core/loader.h"
#include "core/state.h"
#include "support/library_fixture.h"

namespace {

struct LoaderCase {
    const char* id;
    const char* fixture;
    const char* dump;
};

const LoaderCase kLoaderCases[] = {
    {"basic: two contexts, sorted by code then context ignoring case", "loader_basic.reg",
     "Praha 400003 1 1 3 2\n"
     "brno c00002 1 2 1\n"
     "Praha c00002 1 2 1\n"},
    {"bad relations: only the step with a remark after its name survives", "loader_bad_relations.reg",
     "Bad 1c00002 1 2 a\n"},
    {"limits: ten steps, 31-character names, binary text, 8-character contexts", "loader_limits.reg",
     "Limits 400002 1 2 3\n"
     "Limits 800004 2 1 6\n"
     "Abcdefgh c00002 1 2 1\n"
     "Limits c00002 1 1 1 2 1 2 1 2 1 2 1 2\n"
     "Limits 1000002 1 2 5\n"},
    {"value sizes: 191 characters fit, 192 without a NUL and longer data do not", "loader_value_sizes.reg",
     "Sizes c00001 1 2 1\n"},
    {"keys differing only in case are one key", "loader_case_duplicates.reg",
     "CZ 400002 1 2 3\n"
     "CZ c00002 1 2 1\n"},
    {"a dropped candidate's steps are not inherited", "loader_slot_reuse.reg", ""},
    {"no root key", "loader_no_root.reg", ""},
    {"missing file", "no_such_file.reg", ""},
};

class LoaderTable : public LibraryTest, public ::testing::WithParamInterface<LoaderCase> {};

TEST_P(LoaderTable, LoadsExpectedRelations)
{
    const LoaderCase& c = GetParam();
    AttachFile(c.fixture);
    EXPECT_EQ(DumpRelations(), c.dump) << c.id << " (" << c.fixture << ")";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LoaderTable, ::testing::ValuesIn(kLoaderCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

class Loader : public LibraryTest {};

TEST_F(Loader, MissingRootLoadsNothingButTheLibraryWorks)
{
    AttachFile("loader_no_root.reg");
    EXPECT_EQ(LoadRelations(), 0);
    EXPECT_EQ(g_module.relationCount, 0u);
    EXPECT_EQ(g_module.relations, nullptr);
    int32_t x = 1, y = 2, outX = 7, outY = 8;
    RecountRequest request = {"CZ", 0xC00002, &x, &y, &outX, &outY};
    EXPECT_EQ(RecountCoord(&request), 0);
    EXPECT_EQ(outX, 7);
    Detach();  // detaching frees only what exists
}

TEST_F(Loader, DetachFreesEveryTableAndIsRepeatable)
{
    AttachFile("loader_basic.reg");
    EXPECT_EQ(g_module.relationCount, 3u);
    LibraryEntry(nullptr, 0, nullptr);
    EXPECT_EQ(g_module.relations, nullptr);
    EXPECT_EQ(g_module.relationCount, 0u);
    LibraryEntry(nullptr, 0, nullptr);  // a second detach finds nothing to free
    LibraryEntry(nullptr, 1, nullptr);  // and a new attach loads the same again
    EXPECT_EQ(g_module.relationCount, 3u);
}

TEST_F(Loader, EntryReasons)
{
    AttachFile("loader_basic.reg");
    EXPECT_EQ(LibraryEntry(nullptr, 2, nullptr), 1);  // thread attach: nothing happens
    EXPECT_EQ(LibraryEntry(nullptr, 3, nullptr), 1);
    EXPECT_EQ(g_module.relationCount, 3u);
    EXPECT_EQ(LibraryEntry(nullptr, 4, nullptr), 0);
}

TEST_F(Loader, FindsNamesAsTheBeginningOfTheText)
{
    EXPECT_EQ(FindSpecialStep("Krovak_FiLambda"), 1u);
    EXPECT_EQ(FindSpecialStep("wgs84_filambda and more"), 10u);
    EXPECT_EQ(FindSpecialStep("FiLambda_WGS8"), 0xffffu);
    EXPECT_EQ(FindSpecialStep(""), 0xffffu);
    EXPECT_EQ(FindSpecialStep(" Krovak_FiLambda"), 0xffffu);
}

// Everything the loader drops reaches the diagnostic hook with its reason.
std::vector<LoadDropReason> g_reasons;
void CollectDrop(LoadDropReason reason, const char*, const char*, const char*) { g_reasons.push_back(reason); }

TEST_F(Loader, ReportsEveryDropToTheDiagnosticHook)
{
    g_reasons.clear();
    g_loadReport = CollectDrop;
    AttachFile("loader_bad_relations.reg");
    g_loadReport = nullptr;
    std::vector<LoadDropReason> expected = {
        kDropNoValues,
        kDropValueUnreadable,
        kDropBadRelationName,
        kDropBadRelationName,
        kDropBadRelationName,
        kDropUnknownFamily,
        kDropUnknownSpecialStep,
        kDropUnknownSpecialStep,
        kDropUnknownModel,
        kDropUnknownModel,
        kDropNoComma,
    };
    std::sort(expected.begin(), expected.end());
    std::sort(g_reasons.begin(), g_reasons.end());
    EXPECT_EQ(g_reasons, expected);
}

}  // namespace
