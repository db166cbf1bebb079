// Names and codes: relation names, case-insensitive comparisons, value kinds
// of steps and the order of relations.
#include <gtest/gtest.h>
#include <string.h>

#include "core/names.h"
#include "core/types.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/krovak.h"
#include "models/linear.h"

namespace {

TEST(RecountTyp, FromRelationNames)
{
    struct Case {
        const char* name;
        uint32_t code;
    } cases[] = {
        {"Krovak_FiLambda", 0xC00002},
        {"krovak_filambda", 0xC00002},
        {"KROVAK_FILAMBDA", 0xC00002},
        {"Sevrinka_Krovak", 0x400003},
        {"FiLambda_Sevrinka", 0x800001},  // never code 6
        {"Krovak_FiLambda_more", 0xC00002},
        {"KrovakXYZ_FiLambdaABC", 0xC00002},  // words are matched as beginnings
        {"WGS84_Sevrinka", 0x1C00001},
        {"OrdSurv_NatGrid", 0x1400004},
        {"Krovak", 0xffff},
        {"Krovak_", 0xffff},
        {"_Krovak", 0xffff},
        {"Kro_FiLambda", 0xffff},
        {"", 0xffff},
        {"FiLambdaDecimal_Sevrinka", 0x800001},  // "FiLambdaDecimal" begins with "FiLambda": code 2
        {"Sevrinka_FiLambdaDecimal", 0x400002},
    };
    for (const Case& c : cases) EXPECT_EQ(RecountTypFromName(c.name), c.code) << c.name;
    EXPECT_EQ(GetRecountTyp("Krovak_FiLambda"), 0xC00002u);
}

TEST(CompareNoCase, FoldsAsciiOnlyAndOrdersUnderscoreLast)
{
    EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
    EXPECT_LT(CompareNoCase("AB", "AB_"), 0);
    EXPECT_GT(CompareNoCase("A_", "AZ"), 0);      // "_" (0x5F) after every letter
    EXPECT_GT(CompareNoCase("\xE9", "\xC9"), 0);  // non-ASCII bytes are not folded
    EXPECT_GT(CompareNoCase("\x80", "A"), 0);     // bytes compare unsigned
    EXPECT_NE(CompareNoCaseN("ConeAlb", "Cone", 7), 0);
    EXPECT_EQ(CompareNoCaseN("ConeAlb", "Cone", 4), 0);
    EXPECT_EQ(CompareNoCaseN("cone", "Cone", 4), 0);
    EXPECT_EQ(CompareNoCaseN("x", "y", 0), 0);
    EXPECT_TRUE(BeginsWith("Krovak_FiLambda; remark", "Krovak_FiLambda"));
    EXPECT_FALSE(BeginsWith("Krovak", "Krovak_FiLambda"));
}

TEST(StepValueKind, SpecialAndFixedFamilies)
{
    struct Case {
        uint32_t step;
        uint16_t in, out;
    } cases[] = {
        {0, kKindNone, kKindNone},
        {11, kKindNone, kKindNone},
        {1, kKindIntPair, kKindRealPair},
        {2, kKindRealPair, kKindIntPair},
        {7, kKindIntPair, kKindText},
        {8, kKindText, kKindIntPair},
        {9, kKindRealPair, kKindIntPair},
        {10, kKindIntPair, kKindRealPair},
        {MakeStepCode(kFamilyLinear, 0), kKindIntPair, kKindIntPair},
        {MakeStepCode(kFamilyLinear, 500), kKindIntPair, kKindIntPair},
        {MakeStepCode(kFamilyHelmert, 3), kKindRealPair, kKindRealPair},
        {MakeStepCode(kFamilyDelta, 0), kKindRealPair, kKindRealPair},
        {MakeStepCode(kFamilyCount, 1), kKindNone, kKindNone},  // the first family past the last
        {MakeStepCode(0xffff, 1), kKindNone, kKindNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepValueKind(c.step, 0), c.in) << std::hex << c.step;
        EXPECT_EQ(StepValueKind(c.step, 1), c.out) << std::hex << c.step;
    }
}

TEST(CompareRelations, CodeFirstThenContextIgnoringCase)
{
    Relation a{}, b{};
    strcpy(a.contextName, "ZZZ");
    strcpy(b.contextName, "AAA");
    a.recountTyp = 0x400002;
    b.recountTyp = 0x400003;
    EXPECT_LT(CompareRelations(&a, &b), 0);
    b.recountTyp = 0x400002;
    EXPECT_GT(CompareRelations(&a, &b), 0);
    strcpy(b.contextName, "zzz");
    EXPECT_EQ(CompareRelations(&a, &b), 0);
    strcpy(a.contextName, "A_B");
    strcpy(b.contextName, "AZB");
    EXPECT_GT(CompareRelations(&a, &b), 0);
}

}  // namespace
