// The systems table (resources/systems.def) as the core and the text
// interface read it. Expected values are the tables of coordinate systems,
// value kinds and string ids that the library documents for each code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/names.h"
#include "core/systems.h"
#include "text/text.h"

namespace {

TEST(SystemsTable, OneRowPerCode)
{
    struct Case {
        uint32_t code;
        const char* word;  // null: none
        bool relationWord;
        uint16_t kind;          // of its values
        uint16_t relationKind;  // in a relation
        uint16_t via;
        uint16_t then;
        uint32_t nameId, modelId;
    } cases[] = {
        {0, nullptr, false, kKindNone, kKindNone, 0, 0, 1000, 0},
        {1, "Sevrinka", true, kKindIntPair, kKindIntPair, 1, 0, 1001, 1011},
        {2, "FiLambda", true, kKindRealPair, kKindRealPair, 2, 6, 1002, 1012},
        {3, "Krovak", true, kKindIntPair, kKindIntPair, 3, 0, 1004, 1014},
        {4, "NatGrid", true, kKindIntPair, kKindIntPair, 4, 0, 1005, 1015},
        {5, "OrdSurv", true, kKindText, kKindText, 5, 0, 1006, 1016},
        {6, "FiLambdaDecimal", false, kKindRealPair, kKindNone, 2, 0, 1003, 1013},  // a presentation of code 2
        {7, "WGS84", true, kKindIntPair, kKindIntPair, 7, 0, 1007, 0},
    };
    for (const Case& c : cases) {
        const SystemInfo* system = FindSystem(c.code);
        ASSERT_NE(system, nullptr) << c.code;
        EXPECT_EQ(system->code, c.code);
        if (c.word == nullptr) {
            EXPECT_EQ(system->word, nullptr) << c.code;
        } else {
            EXPECT_STREQ(system->word, c.word) << c.code;
        }
        EXPECT_EQ(system->relationWord, c.relationWord) << c.code;
        EXPECT_EQ(system->kind, c.kind) << c.code;
        EXPECT_EQ(SystemRelationKind(c.code), c.relationKind) << c.code;
        EXPECT_EQ(system->via, c.via) << c.code;
        EXPECT_EQ(system->then, c.then) << c.code;
        const SystemText* text = FindSystemText(c.code);
        ASSERT_NE(text, nullptr) << c.code;
        EXPECT_EQ(text->nameId, c.nameId) << c.code;
        EXPECT_EQ(text->modelId, c.modelId) << c.code;
    }
    for (uint32_t code : {8u, 0xffffu, 0x400002u}) {
        EXPECT_EQ(FindSystem(code), nullptr) << code;
        EXPECT_EQ(FindSystemText(code), nullptr) << code;
        EXPECT_EQ(SystemRelationKind(code), kKindNone) << code;
    }
}

// The relation words in the order they are tried, each as the beginning of a
// text: the first that fits decides.
TEST(SystemsTable, RelationWordsInOrder)
{
    std::vector<std::string> words;
    for (const SystemInfo& system : kSystems)
        if (system.relationWord) words.push_back(system.word);
    EXPECT_EQ(words, (std::vector<std::string>{"Sevrinka", "FiLambda", "Krovak", "NatGrid", "OrdSurv", "WGS84"}));
    EXPECT_EQ(SystemFromName("FiLambdaDecimal"), kSystemFiLambda);
    EXPECT_EQ(SystemFromName("wgs84x"), kSystemWgs84);
    EXPECT_EQ(SystemFromName("Undefined"), kNoCode);
}

}  // namespace
