// The relation loader's name index: for every table and text, the indexed
// resolution must give the model the linear FindModelByName gives (the first
// in table order whose name the text begins with, ASCII letters folded, other
// bytes as they are, the empty name matching every text). Tables are built
// directly as records of the Linear family's layout; a generated store checks
// that a load resolves every step as the linear search does.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/loader.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/types.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/krovak.h"
#include "models/linear.h"
#include "platform/platform.h"
#include "support/library_fixture.h"

int ResolveModelNamesIndexed(const ModelTable* table, uint32_t family, const char* const* texts, uint32_t count,
                             uint32_t* results);

namespace {

// A table of Linear records holding the names, in this order.
struct NameTable {
    std::vector<char> records;
    ModelTable table;
    explicit NameTable(const std::vector<std::string>& names)
    {
        size_t size = kModelFamilies[kFamilyLinear].recordSize;
        records.assign(names.size() * size + 1, '\0');
        for (size_t k = 0; k < names.size(); ++k) memcpy(&records[k * size], names[k].c_str(), names[k].size() + 1);
        table = {(uint32_t)names.size(), records.data()};
    }
};

struct IndexCase {
    const char* id;
    std::vector<std::string> names;
    std::vector<std::string> texts;
    std::vector<uint32_t> expected;  // the linear search's answers, stated
};

const uint32_t kNone = kNoCode;

const IndexCase kIndexCases[] = {
    {"prefixes in ascending order: the shortest comes first",
     {"M1", "M12", "M123"},
     {"M1", "M12", "M123", "M1234", "m12x", "M", "", "M2"},
     {0, 0, 0, 0, 0, kNone, kNone, kNone}},
    {"prefixes in descending order: the longest that fits comes first",
     {"M123", "M12", "M1"},
     {"M1", "M12", "M123", "M1234", "m123", "M13", "M"},
     {2, 1, 0, 0, 0, 2, kNone}},
    {"prefixes mixed: the lowest index among all that fit",
     {"M12", "M123", "M1", "N"},
     {"M1", "M12", "M123", "m1239", "N", "n0", "X"},
     {2, 0, 0, 0, 3, 3, kNone}},
    {"case: ASCII letters fold both ways, duplicates by folding keep the first",
     {"abc", "ABC", "Abd", "aBd_x"},
     {"ABC", "abc", "aBcDe", "ABD", "abd_X", "ab"},
     {0, 0, 0, 2, 2, kNone}},
    {"non-ASCII bytes are compared as they are",
     {"\xE9t\xE9", "\xC9T\xC9", "e"},
     {"\xE9t\xE9", "\xC9t\xC9", "\xC9T\xC9x", "\xE9T\xE9", "\xE9", "E\xE9"},
     {0, 1, 1, 0, kNone, 2}},
    {"letters and their neighbours: '_' and '`' are not folded",
     {"A_", "a`", "A@", "a["},
     {"a_", "A`", "a@", "A[", "a{"},
     {0, 1, 2, 3, kNone}},
    {"the empty name matches every text, including the empty one",
     {"Z", "", "A"},
     {"", "Z", "A", "anything"},
     {1, 0, 1, 1}},
    {"texts shorter than every name find nothing",
     {"LONGNAME", "LONGNAMES"},
     {"LONG", "LONGNAM", "", "LONGNAME"},
     {kNone, kNone, kNone, 0}},
    {"31-character names, texts longer than any name",
     {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
     {"abcdefghijklmnopqrstuvwxyz01234 and then a long tail of more text", "abcdefghijklmnopqrstuvwxyz0123",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ012"},
     {0, 1, kNone}},
    {"a blank before the name finds nothing", {"M1"}, {" M1", "M1 "}, {kNone, 0}},
    {"an empty table finds nothing", {}, {"", "M1"}, {kNone, kNone}},
};

class LoaderIndexTable : public ::testing::TestWithParam<IndexCase> {};

TEST_P(LoaderIndexTable, GivesTheLinearSearchesFirstMatch)
{
    const IndexCase& c = GetParam();
    NameTable names(c.names);
    std::vector<const char*> texts;
    for (const auto& text : c.texts) texts.push_back(text.c_str());
    std::vector<uint32_t> results(texts.size(), 12345);
    ResolveModelNamesIndexed(&names.table, kFamilyLinear, texts.data(), (uint32_t)texts.size(), results.data());
    for (size_t k = 0; k < texts.size(); ++k) {
        uint32_t linear = FindModelByName(texts[k], &names.table, kFamilyLinear);
        EXPECT_EQ(linear, c.expected[k]) << c.id << ": linear, text \"" << c.texts[k] << "\"";
        EXPECT_EQ(results[k], linear) << c.id << ": indexed, text \"" << c.texts[k] << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderIndexTable, ::testing::ValuesIn(kIndexCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Random tables over a small alphabet (so that names are often prefixes of
// one another and equal but for case), with every name's prefixes and
// extensions as texts.
struct Lcg {
    uint64_t state;
    uint32_t Next(uint32_t n)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (uint32_t)((state >> 33) % n);
    }
};

std::string RandomName(Lcg* random, uint32_t maxLength)
{
    static const char kAlphabet[] = {'a', 'A', 'b', 'B', '1', '_', '\xE9', '\xC9'};
    std::string name;
    for (uint32_t n = random->Next(maxLength + 1); n > 0; --n) name += kAlphabet[random->Next(sizeof kAlphabet)];
    return name;
}

TEST(LoaderIndex, RandomTablesGiveTheLinearSearchesAnswers)
{
    Lcg random{7};
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> names;
        uint32_t count = 1 + random.Next(40);
        for (uint32_t k = 0; k < count; ++k) names.push_back(RandomName(&random, round % 10 == 0 ? 31 : 5));
        NameTable table(names);
        std::vector<std::string> texts;
        for (const auto& name : names)
            for (size_t cut = 0; cut <= name.size(); ++cut) texts.push_back(name.substr(0, cut));
        for (int k = 0; k < 100; ++k) texts.push_back(RandomName(&random, 8));
        std::vector<const char*> pointers;
        for (const auto& text : texts) pointers.push_back(text.c_str());
        std::vector<uint32_t> results(texts.size());
        ASSERT_EQ(ResolveModelNamesIndexed(&table.table, kFamilyLinear, pointers.data(), (uint32_t)pointers.size(),
                                           results.data()),
                  1);
        for (size_t k = 0; k < texts.size(); ++k)
            ASSERT_EQ(results[k], FindModelByName(pointers[k], &table.table, kFamilyLinear))
                << "round " << round << ", text \"" << texts[k] << "\"";
    }
}

void* RefuseAlloc(uint32_t, size_t) { return nullptr; }

TEST(LoaderIndex, WithoutMemoryTheLinearSearchAnswers)
{
    NameTable names({"M12", "M1"});
    const char* texts[] = {"M123", "M1", "M2"};
    uint32_t results[3] = {};
    g_platform.blockAlloc = RefuseAlloc;
    int built = ResolveModelNamesIndexed(&names.table, kFamilyLinear, texts, 3, results);
    g_platform = kPlatformDefaultOps;
    EXPECT_EQ(built, 0);
    EXPECT_EQ(results[0], 0u);
    EXPECT_EQ(results[1], 1u);
    EXPECT_EQ(results[2], kNoCode);
}

class LoaderIndexStore : public LibraryTest {};

// Models stored so that the loaded table holds prefixes of one another; the
// steps name them through the index.
TEST_F(LoaderIndexStore, ResolvesStepsAsTheLinearSearch)
{
    AttachText("REGEDIT4\n\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Linear]\n"
               "\"M123\"=\"1,0,0,1,0,0\"\n"
               "\"M12\"=\"1,0,0,1,0,0\"\n"
               "\"m1\"=\"1,0,0,1,0,0\"\n"
               "\"Q\"=\"1,0,0,1,0,0\"\n\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\A\\Sevrinka_Krovak]\n"
               "\"1\"=\"Linear,M1234\"\n\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\B\\Sevrinka_Krovak]\n"
               "\"1\"=\"Linear,m12\"\n\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\C\\Sevrinka_Krovak]\n"
               "\"1\"=\"Linear,q and more\"\n\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\D\\Sevrinka_Krovak]\n"
               "\"1\"=\"Linear,M2\"\n\n");
    const char* texts[] = {"M1234", "m12", "q and more"};
    std::string expected;
    const char* contexts[] = {"A", "B", "C"};
    for (int k = 0; k < 3; ++k) {
        uint32_t index = FindModelByName(texts[k], &g_module.models[kFamilyLinear], kFamilyLinear);
        ASSERT_NE(index, kNoCode) << texts[k];
        char line[64];
        snprintf(line, sizeof line, "%s 400003 1 1 %x\n", contexts[k], MakeStepCode(kFamilyLinear, index));
        expected += line;
    }
    EXPECT_EQ(DumpRelations(), expected);
}

// A generated store of many models and relations: every relation's step is
// the model the linear search finds for its text in the loaded table.
TEST_F(LoaderIndexStore, GeneratedStoreResolvesEveryStepAsTheLinearSearch)
{
    Lcg random{11};
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Linear]\n";
    static const char kAlphabet[] = "aAbB1";
    auto name = [&](uint32_t maxLength) {
        std::string s;
        for (uint32_t n = 1 + random.Next(maxLength); n > 0; --n) s += kAlphabet[random.Next(5)];
        return s;
    };
    for (int k = 0; k < 150; ++k) text += "\"" + name(4) + "\"=\"1,0,0,1,0,0\"\n";
    std::vector<std::string> steps;
    for (int k = 0; k < 300; ++k) {
        steps.push_back(name(6));
        char line[128];
        snprintf(line, sizeof line,
                 "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\C%05d\\Sevrinka_Krovak]\n", k);
        text += std::string(line) + "\"1\"=\"Linear," + steps.back() + "\"\n";
    }
    AttachText(text);
    ASSERT_GT(g_module.models[kFamilyLinear].count, 20u);
    uint32_t found = 0;
    for (uint32_t r = 0; r < g_module.relationCount; ++r) {
        const Relation& relation = g_module.relations[r];
        int k = atoi(relation.contextName + 1);
        uint32_t index = FindModelByName(steps[k].c_str(), &g_module.models[kFamilyLinear], kFamilyLinear);
        EXPECT_EQ(relation.steps[0], MakeStepCode(kFamilyLinear, index)) << "text \"" << steps[k] << "\"";
        ++found;
    }
    uint32_t resolvable = 0;
    for (const auto& step : steps)
        if (FindModelByName(step.c_str(), &g_module.models[kFamilyLinear], kFamilyLinear) != kNoCode) ++resolvable;
    EXPECT_EQ(found, resolvable) << "every resolvable relation loaded, none other";
    EXPECT_GT(resolvable, 100u);
}

}  // namespace
