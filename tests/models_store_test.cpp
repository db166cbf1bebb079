// The model parameter store: the value scanner, the family loader over
// fixture configurations (record order, skipped values, buffer limits,
// direction words, derived constants), name resolution by the relation
// loader, and the loaders' refusals under injected store and memory faults.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/blocks.h"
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

namespace {

// ---------------------------------------------------------------------------
// The scanner
// ---------------------------------------------------------------------------

struct ScanCase {
    const char* id;
    const char* text;
    // One letter for each item: 'f' reads a number, 's' reads a word. Several cases give more
    // letters than the text has items, so that the scan must stop by itself and not because the
    // format ran out.
    const char* format;
    // Counts every converted item, the word included: "1,2,3,4,Forward" under "ffffs" gives 5, of
    // which 4 are numbers.
    int converted;
    // Entries past the listed ones are zero and are not compared, so a case that stops early needs
    // no padding.
    double numbers[6];  // the first `converted` numbers (or fewer, for a word format)
    // Null means the word is not compared at all; such a case rests on `converted` to show that no
    // word was read.
    const char* word;   // the word read by an 's', or null
};

const double kInf = HUGE_VAL;

// The cases fix one grammar: white space may come before an item, but a comma must follow directly
// after the item for the next one to be tried. Hence " 1, 2,\t3" gives three numbers and "1 ,2,3"
// only one. What has been read before the stop still counts: "0x10" yields the number 0 and then
// stops at the x, while "1e,2" yields nothing, because a started exponent without digits spoils
// the whole number.
const ScanCase kScanCases[] = {
    {"plain", "1,2,3", "fff", 3, {1, 2, 3}, nullptr},
    {"blanks after commas and before the first", " 1, 2,\t3", "fff", 3, {1, 2, 3}, nullptr},
    {"newline and vertical tab are white", "\n1,\v2,\r3", "fff", 3, {1, 2, 3}, nullptr},
    {"blank before a comma stops", "1 ,2,3", "fff", 1, {1}, nullptr},
    {"forms of a number", "+1.,-.5,0.25e1,1E+0,-1e-1,.0", "ffffff", 6, {1, -0.5, 2.5, 1, -0.1, 0}, nullptr},
    {"exponent without digits is a mismatch", "1e,2", "ff", 0, {}, nullptr},
    {"exponent sign without digits is a mismatch", "1e+,2", "ff", 0, {}, nullptr},
    {"point alone is no number", ".,1", "ff", 0, {}, nullptr},
    {"sign alone is no number", "-,1", "ff", 0, {}, nullptr},
    {"sign then blank is no number", "- 1,1", "ff", 0, {}, nullptr},
    {"inf is no number", "inf,1", "ff", 0, {}, nullptr},
    {"infinity is no number", "-infinity,1", "ff", 0, {}, nullptr},
    {"nan is no number", "nan,1", "ff", 0, {}, nullptr},
    {"hex reads its leading 0 only", "0x10,1", "ff", 1, {0}, nullptr},
    {"decimal comma is a separator", "1,5", "f", 1, {1}, nullptr},
    {"empty item", "1,,2", "fff", 1, {1}, nullptr},
    {"empty text", "", "f", 0, {}, nullptr},
    {"only blanks", "   ", "f", 0, {}, nullptr},
    {"semicolons do not separate", "1;2", "ff", 1, {1}, nullptr},
    {"text after the last item is ignored", "1,2 and more", "ff", 2, {1, 2}, nullptr},
    {"an extra number is ignored", "1,2,3", "ff", 2, {1, 2}, nullptr},
    {"letter after a number stops", "1,2a,3", "fff", 2, {1, 2}, nullptr},
    {"second point ends the number", "1.5.5,2", "ff", 1, {1.5}, nullptr},
    {"leading zeros", "000000.000001,0010", "ff", 2, {1e-6, 10}, nullptr},
    {"trailing zeros", "1200.5000,100.00", "ff", 2, {1200.5, 100}, nullptr},
    {"0.1 rounds to the nearest double", "0.1,0.3", "ff", 2, {0.1, 0.3}, nullptr},
    {"halfway rounds to even",
     "9007199254740993,9007199254740995",
     "ff",
     2,
     {9007199254740992.0, 9007199254740996.0},
     nullptr},
    {"just above halfway rounds up", "9007199254740993.0000000001", "f", 1, {9007199254740994.0}, nullptr},
    {"long significand",
     "123456789012345678901234567890,3.14159265358979323846264338327950288",
     "ff",
     2,
     {1.2345678901234568e29, 3.141592653589793},
     nullptr},
    {"largest double", "1.7976931348623157e308", "f", 1, {1.7976931348623157e308}, nullptr},
    {"beyond the range is infinite", "1.8e308,-1e99999999999", "ff", 2, {kInf, -kInf}, nullptr},
    {"smallest subnormal", "4.9406564584124654e-324", "f", 1, {4.9406564584124654e-324}, nullptr},
    {"below the range is zero", "1e-400,0e999999", "ff", 2, {0, 0}, nullptr},
    {"smallest normal, a classic hard case", "2.2250738585072011e-308", "f", 1, {2.2250738585072011e-308}, nullptr},
    {"word after a comma", "1,2,3,4,Forward", "ffffs", 5, {1, 2, 3, 4}, "Forward"},
    {"word after blanks, remark after it", "1,2,3,4,  forward ; remark", "ffffs", 5, {1, 2, 3, 4}, "forward"},
    {"word is the whole non-white run", "1,2,3,4,Forward;x", "ffffs", 5, {1, 2, 3, 4}, "Forward;x"},
    {"word of any length",
     "1,2,3,4,ForwardForwardForwardForwardForwardForward",
     "ffffs",
     5,
     {1, 2, 3, 4},
     "ForwardForwardForwardForwardForwardForward"},
    {"word may be a number", "1,2,3,4,5", "ffffs", 5, {1, 2, 3, 4}, "5"},
    {"no word after the last comma", "1,2,3,4,", "ffffs", 4, {1, 2, 3, 4}, nullptr},
    {"only blanks after the last comma", "1,2,3,4,   ", "ffffs", 4, {1, 2, 3, 4}, nullptr},
    {"no comma before the word", "1,2,3,4 Forward", "ffffs", 4, {1, 2, 3, 4}, nullptr},
};

// Derives from plain TestWithParam and not from LibraryTest: the scanner works on a text alone, so
// no configuration is attached.
class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, ConvertsTheItemsBeforeTheFirstMismatch)
{
    const ScanCase& c = GetParam();
    // Zeroed before the scan, so that nothing from an earlier case can pass for a result.
    ModelItems items = {};
    int converted = ScanModelText(c.text, c.format, &items);
    // An ASSERT, because the loops below use `converted` as the bound when they index the format
    // and the numbers.
    ASSERT_EQ(converted, c.converted) << c.id << ": \"" << c.text << "\"";
    // The word has no place in the numbers array, so only the 'f' items among the converted ones
    // are counted: "ffffs" with 5 converted leaves 4 numbers to compare.
    int numbers = 0;
    for (int i = 0; i < converted; ++i)
        if (c.format[i] == 'f') ++numbers;
    // The comparison is of the bytes, so a result one unit in the last place off fails, and so
    // does a zero of the wrong sign, which == would let pass.
    for (int i = 0; i < numbers; ++i) {
        // Exact: the scanner rounds correctly, and so does the compiler reading the literal.
        EXPECT_EQ(memcmp(&items.numbers[i], &c.numbers[i], sizeof(double)), 0)
            << c.id << ": number " << i << " of \"" << c.text << "\" is " << items.numbers[i] << ", expected "
            << c.numbers[i];
    }
    // The string is built from pointer and length, since the word may be followed by more text: in
    // "  forward ; remark" it is the 7 characters before the blank.
    if (c.word != nullptr) {
        EXPECT_EQ(std::string(items.word, items.wordLength), c.word) << c.id;
    }
}

// GoogleTest allows only letters, digits and underscores in these names, so the index serves as
// the name and the readable id goes into the failure messages.
INSTANTIATE_TEST_SUITE_P(Models, ScanTable, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// -0.0 == 0.0 holds, so only signbit can tell whether the minus was kept.
TEST(ModelScan, NegativeZeroKeepsItsSign)
{
    ModelItems items = {};
    ASSERT_EQ(ScanModelText("-0.000,0", "ff", &items), 2);
    EXPECT_TRUE(signbit(items.numbers[0]));
    EXPECT_FALSE(signbit(items.numbers[1]));
}

// Cross-check against the C library's own conversion of the same plain
// decimal texts (both glibc's and mingw's round correctly). A fixed
// pseudo-random sequence makes texts with leading and trailing zeros, points
// anywhere, long significands and exponents near the ends of the range.
TEST(ModelScan, AgreesWithStrtodOnPlainDecimals)
{
    // A linear congruential generator. The unsigned arithmetic wraps modulo 2^32 by definition, so
    // each run tests the same texts. The low 8 bits are shifted out because they repeat after
    // short periods in such a generator. next(range) gives 0 to range - 1, so the range must not
    // be 0.
    uint32_t state = 12345;
    auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    // Every text built here is one valid number: there is at least one digit, a point is added
    // only just before a digit, and an exponent has digits. So exactly one conversion is expected
    // for each.
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (next(3) == 0) text += next(2) ? "-" : "+";
        for (uint32_t k = next(4); k > 0; --k) text += '0';
        // Four times in five the length is 1 to 18 digits; otherwise it is 1 to 40, which reaches
        // significands longer than a double can hold exactly.
        uint32_t digits = 1 + next(next(5) == 0 ? 40 : 18);
        // The range is 0 to digits + 1, but the loop below only reaches digits - 1, so the two
        // largest values leave the point out. With 3 digits, 0 gives ".ddd", 2 gives "dd.d", and 3
        // and 4 give "ddd".
        uint32_t point = next(digits + 2);
        for (uint32_t k = 0; k < digits; ++k) {
            if (k == point) text += '.';
            text += (char)('0' + next(10));
        }
        if (next(3) == 0) {
            text += next(2) ? 'e' : 'E';
            // The exponent lies between -range and range. The wide range of 330 goes past a
            // double's limits of about 1e308 and 5e-324, so some texts come out infinite,
            // subnormal or zero, and those must agree with strtod too.
            int range = next(4) == 0 ? 330 : 30;
            int e = (int)next(2 * range + 1) - range;
            text += std::to_string(e);
        }
        ModelItems items = {};
        // An ASSERT ends the test at the first text that differs, so that a general fault does not
        // print thousands of failures.
        ASSERT_EQ(ScanModelText(text.c_str(), "f", &items), 1) << text;
        double expected = strtod(text.c_str(), nullptr);
        ASSERT_EQ(memcmp(&items.numbers[0], &expected, sizeof expected), 0)
            << text << ": " << items.numbers[0] << " expected " << expected;
    }
}

TEST(ModelScan, DirectionWordIsForwardWholeIgnoringCase)
{
    struct WordCase {
        const char* word;
        bool forward;
    };
    // "Forward;" matters because the scanner takes the whole non-white run as the word: a remark
    // glued to it makes a different word, which does not mean forward. The length passed leaves
    // out the terminator, so the empty word is tested with length 0.
    const WordCase cases[] = {{"Forward", true},   {"forward", true},  {"FORWARD", true},  {"fOrWaRd", true},
                              {"Forwards", false}, {"Forwar", false},  {"Inverse", false}, {"", false},
                              {"Forward;", false}, {"Forwardx", false}};
    for (const WordCase& c : cases)
        EXPECT_EQ(IsForwardWord(c.word, strlen(c.word)), c.forward) << "\"" << c.word << "\"";
}

// ---------------------------------------------------------------------------
// The loaders over fixtures
// ---------------------------------------------------------------------------

// The names of a family's records in table order, one a line.
std::string RecordNames(uint32_t family)
{
    // The cast of a record to a string works because each family's record begins with its name.
    // The order is that of the table, which is also the order of the indices in step codes.
    std::string out;
    const ModelTable& table = g_module.models[family];
    for (uint32_t i = 0; i < table.count; ++i) {
        out += (const char*)ModelRecord(family, i);
        out += '\n';
    }
    return out;
}

struct StoreCase {
    const char* id;
    const char* fixture;
    uint32_t family;
    // Each name ends with a newline, so a record with an empty name shows up as an empty line:
    // "Swap\n\n" stands for two records, while "" stands for none.
    const char* names;  // the records' names in table order
};

// A loader fills the table from the last stored value to the first, so the expected names read
// from the end of the key to its start. In the names of models_direction.reg the digit after F is
// the forward flag expected of the record; DirectionWordsGiveTheForwardFlag reads it from there.
const StoreCase kStoreCases[] = {
    {"records follow the values backwards; a short value leaves no gap", "models_order.reg", kFamilyLinear,
     "C\nB\nA\n"},
    {"spellings: only the values named ok... load", "models_syntax.reg", kFamilyLinear,
     "okSeventhNumberIgnored\nokRemarkAfterLast\nokForms\nokLeadingBlanks\nokBlankAfterComma\nokPlain\n"},
    {"buffer limits: too long names and data are skipped, not parsed again", "models_sizes.reg", kFamilyLinear,
     "okLongerText\nokBinary192\nokData192\nokName31xxxxxxxxxxxxxxxxxxxxxxx\nokBeforeLongBinary\n"
     "okBeforeLongData\nokBeforeLongName\n"},
    {"Cone direction words: values without a word are skipped", "models_direction.reg", kFamilyCone,
     "F0Inverse\nF0Glued\nF0Forw\nF0Forwards\nF1RemarkAfterBlank\nF1LowerAfterBlank\nF1Upper\nF1Mixed\n"},
    {"ConeAlb direction words", "models_direction.reg", kFamilyConeAlb, "F0Backward\nF1Lower\n"},
    {"the default value is a record with an empty name", "models_default.reg", kFamilyLinear, "Swap\n\n"},
    {"an empty key gives an empty table", "models_empty.reg", kFamilyLinear, ""},
    {"a missing key gives an empty table", "models_empty.reg", kFamilyHelmert, ""},
};

class StoreTable : public LibraryTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreTable, LoadsTheExpectedRecords)
{
    const StoreCase& c = GetParam();
    AttachFile(c.fixture);
    // Comparing one joined string checks the number of records, their order and their names at
    // once; an extra or a missing record fails as surely as a wrong name.
    EXPECT_EQ(RecordNames(c.family), c.names) << c.id << " (" << c.fixture << ")";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StoreTable, ::testing::ValuesIn(kStoreCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

struct RelationCase {
    const char* id;
    const char* fixture;
    // One line for each relation: context, code in hex, the kinds of the input and the output pair
    // (1 integer, 2 real), then the step codes in hex.
    const char* dump;
};

// A model's step code has the family above the low 16 bits and the table index in them: 40001 is
// record 1 of Cone. A name in a relation takes the first record, in table order, whose own name
// begins the text. Records are stored backwards, so in models_first_match.reg M1 is record 0 and
// the text M12 stops there: 10000. In models_default.reg Swap is record 0 and the empty name,
// which begins every text, is record 1: 10001.
const RelationCase kRelationCases[] = {
    {"M12 and M1 stored in this order: the text M12 finds M1", "models_first_match.reg",
     "First 400003 1 1 10000\n"
     "First c00001 1 1 10000\n"},
    {"the empty-named default model takes every text but Swap", "models_default.reg",
     "Default 400003 1 1 10000\n"
     "Default c00001 1 1 10001\n"
     "Default c00004 1 1 10001\n"},
    {"every family, with the kinds of Cone and ConeAlb from their direction", "models_families.reg",
     "Lin 400003 1 1 10000\n"
     "Chain 800002 2 2 40000 10000 40001\n"
     "Delta 800002 2 2 30000\n"
     "Helm 800002 2 2 20000\n"
     "Alb 800003 2 1 50000\n"
     "Cone 800003 2 1 40000\n"
     "Alb c00002 1 2 50001\n"
     "Cone c00002 1 2 40001\n"},
    {"no Linear model: the Linear relation is dropped, the other kept", "models_empty.reg", "Empty c00002 1 2 1\n"},
};

class ModelRelationTable : public LibraryTest, public ::testing::WithParamInterface<RelationCase> {};

TEST_P(ModelRelationTable, ResolvesModelNames)
{
    const RelationCase& c = GetParam();
    AttachFile(c.fixture);
    // The dump holds the whole set of relations, so one that should have been dropped, or a step
    // resolved to the wrong index, shows up in the text.
    EXPECT_EQ(DumpRelations(), c.dump) << c.id << " (" << c.fixture << ")";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ModelRelationTable, ::testing::ValuesIn(kRelationCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

class ModelStore : public LibraryTest {
protected:
    // Returns null for an unknown name. The lookup also accepts a record whose name is only the
    // beginning of `name`, so the names in a test's configuration must not begin one another. The
    // caller casts the result to the struct of `family`; nothing checks that the two fit.
    const void* Record(uint32_t family, const char* name)
    {
        uint32_t index = FindModelByName(name, &g_module.models[family], family);
        if (index == kNoCode) return nullptr;
        return ModelRecord(family, index);
    }
};

TEST_F(ModelStore, TheModelFoundFirstIsTheOneThatRuns)
{
    AttachFile("models_first_match.reg");
    // Two different values, so that a swap would be seen: the identity gives 3, 7 and a swap 7, 3.
    int32_t x = 3, y = 7, outX = 0, outY = 0;
    // The context is spelled "first" here and "First" in the dump of the same fixture, so the call
    // also depends on contexts being found without regard to case.
    RecountRequest request = {"first", 0x400003, &x, &y, &outX, &outY};
    ASSERT_EQ(RecountCoord(&request), 1);
    EXPECT_EQ(outX, 3) << "M1, the identity, ran; M12 would swap";
    EXPECT_EQ(outY, 7);
}

TEST_F(ModelStore, SpelledNumbersHoldTheirValues)
{
    AttachFile("models_syntax.reg");
    const LinearModel* m = (const LinearModel*)Record(kFamilyLinear, "okForms");
    ASSERT_NE(m, nullptr);
    // Exact comparison is right even for -0.1: the scanner and the compiler both round a decimal
    // to the nearest double.
    EXPECT_EQ(m->m11, 1.0);
    EXPECT_EQ(m->m21, -0.5);
    EXPECT_EQ(m->m12, 2.5);
    EXPECT_EQ(m->m22, 1.0);
    EXPECT_EQ(m->dx, -0.1);
    EXPECT_EQ(m->dy, 0.0);
    const LinearModel* blank = (const LinearModel*)Record(kFamilyLinear, "okBlankAfterComma");
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->m11, 1.0);
    EXPECT_EQ(blank->m22, 1.0);
    EXPECT_EQ(blank->m21, 0.0);
}

TEST_F(ModelStore, DirectionWordsGiveTheForwardFlag)
{
    AttachFile("models_direction.reg");
    for (uint32_t family : {kFamilyCone, kFamilyConeAlb}) {
        const ModelTable& table = g_module.models[family];
        // Without this check an empty table would let the loop below pass without testing
        // anything.
        ASSERT_GT(table.count, 0u);
        for (uint32_t i = 0; i < table.count; ++i) {
            const char* name = (const char*)ModelRecord(family, i);
            // The flag is read through the family's own struct, since only the name at the start
            // of a record is read in the same way for both families.
            int32_t forward = family == kFamilyCone ? ((const ConeModel*)ModelRecord(family, i))->forward
                                                    : ((const ConeAlbModel*)ModelRecord(family, i))->forward;
            EXPECT_EQ(forward, name[1] == '1' ? 1 : 0) << name;
        }
    }
}

TEST_F(ModelStore, LoadersReportWhetherTheKeyWasRead)
{
    AttachFile("models_empty.reg");
    // Reload each family over the same store (the attach's tables freed first).
    struct LoaderCase {
        uint32_t family;
        int result;
    };
    // The fixture has only the Linear key, and it holds no values. Its loader still reports 1, for
    // a key that was read, while the four families without a key report 0. The count is 0 in both
    // cases, so only the result and the array tell them apart.
    const LoaderCase cases[] = {
        {kFamilyLinear, 1}, {kFamilyHelmert, 0}, {kFamilyDelta, 0}, {kFamilyCone, 0}, {kFamilyConeAlb, 0}};
    for (const LoaderCase& c : cases) {
        FreeBlock(&g_module.models[c.family].records);
        EXPECT_EQ(LoadModelFamily(c.family), c.result) << kModelFamilies[c.family].word;
        EXPECT_EQ(g_module.models[c.family].count, 0u) << kModelFamilies[c.family].word;
        // An empty key still gets its array (room for one record); a missing key none.
        EXPECT_EQ(g_module.models[c.family].records != nullptr, c.result == 1) << kModelFamilies[c.family].word;
    }
}

// The derived constants against values found without the library's formulas:
// published constants, and exact decimal arithmetic done outside the test
// (Python's decimal module, 40 digits) on the axes as stored. Constants with
// no such value (Cone's u0 and halfNE) are tested by their effect: the
// origin goes to (0, 0) and back (cases/cone.cases), the projection is
// conformal and Snyder's example comes out (models_steps_test.cpp).
TEST_F(ModelStore, DerivedConstantsMatchIndependentValues)
{
    // The order of the numbers in each value: Helmert has the source axes a and b, the target axes
    // a and b, three translations, the scale change in ppm and three rotations in arcseconds;
    // Delta stops after the translations. Cone has the axes, the latitude and longitude of the
    // origin in degrees and the direction; ConeAlb has the radius, two parallels, the central
    // meridian and the direction.
    AttachText("Windows Registry Editor Version 5.00\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Helmert]\n"
               "\"Unit\"=\"6377397.155,6356078.962818,6378137,6356752.314245,1,2,3,0,1,-1,0.5\"\n"
               "\"Scaled\"=\"6377397.155,6356078.962818,6378137,6356752.314245,0,0,0,3.56,0,0,0\"\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Delta]\n"
               "\"D\"=\"6378137,6356752.314245,6378388,6356911.946128,84.87,96.49,116.95\"\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Cone]\n"
               "\"C\"=\"6377397.155,6356078.962818,49.5,15,Forward\"\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\ConeAlb]\n"
               "\"A\"=\"6371000,29.5,45.5,-96,Inverse\"\n"
               "\"South\"=\"6371000,-29.5,-45.5,20,Inverse\"\n");

    // The difference of squares below gets a relative tolerance: 1e-13 of 2.7e11 is about 0.027.
    // The squares themselves are near 4e13, where neighbouring doubles lie 0.0078 apart, so
    // rounding them already costs part of that.
    const HelmertModel* h = (const HelmertModel*)Record(kFamilyHelmert, "Unit");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->scale, 1.0) << "a scale change of 0 is the factor 1 exactly";
    EXPECT_EQ(h->rx, 4.84813681109536e-6) << "one arcsecond, π/648000";
    EXPECT_EQ(h->ry, -4.84813681109536e-6);
    EXPECT_EQ(h->rz, 0.5 * 4.84813681109536e-6);
    EXPECT_EQ(h->tx, 1.0);
    EXPECT_EQ(h->tz, 3.0);
    // Bessel 1841 as stored: 1 - b²/a² = 0.0066743722318609359... exactly.
    EXPECT_NEAR(h->srcE2, 0.0066743722318609359, 1e-15);
    // WGS84 as stored: a² - b² = 272331606109.836770079975 exactly.
    EXPECT_NEAR(h->dstAxesSqDiff, 272331606109.83677, 1e-13 * 272331606109.83677);
    // The scale is given as a change in millionths, so the factor is 1 + 3.56 / 1000000.
    const HelmertModel* scaled = (const HelmertModel*)Record(kFamilyHelmert, "Scaled");
    ASSERT_NE(scaled, nullptr);
    EXPECT_NEAR(scaled->scale, 1.00000356, 1e-15) << "3.56 ppm";

    const DeltaModel* d = (const DeltaModel*)Record(kFamilyDelta, "D");
    ASSERT_NE(d, nullptr);
    // WGS84 as stored: 1 - b²/a² = 0.0066943799901974135... exactly; NIMA
    // TR8350.2 publishes 0.00669437999014 for the unrounded b.
    EXPECT_NEAR(d->srcE2, 0.0066943799901974135, 1e-15);
    // The published figure and the exact one for the stored axes differ by about 5.7e-14, so this
    // tolerance has to be wider than the 1e-15 used above.
    EXPECT_NEAR(d->srcE2, 0.00669437999014, 1e-13);
    // International 1924 as stored: a² - b² = 273503987719.123625807616 exactly.
    EXPECT_NEAR(d->dstAxesSqDiff, 273503987719.12363, 1e-13 * 273503987719.12363);
    EXPECT_EQ(d->tz, 116.95);

    // The Gauss conformal sphere of Bessel 1841 at 49°30' is the Krovak
    // projection's: sphere latitude U0 = 0.863239102664 rad and radius
    // R = 6380703.6105 m, as published with the Krovak definition (S-JTSK).
    // The cone constant is sin U0 and the radius of the standard parallel
    // R / tan U0, both worked from those two published figures. The
    // published U0 lies 5.5e-12 rad from the sphere latitude of the axes as
    // stored, hence the tolerance of n; that of rho0 is R's last digit.
    const ConeModel* c = (const ConeModel*)Record(kFamilyCone, "C");
    ASSERT_NE(c, nullptr);
    // Between 0.5 and 1 neighbouring doubles lie 1.1e-16 apart, so for 49.5° (0.864 rad) this
    // tolerance accepts only the very same double. For the longitude, 0.262 rad, it leaves room
    // for one step of 5.6e-17.
    EXPECT_NEAR(c->lat0, 49.5 * 0.017453292519943295, 1e-16);
    EXPECT_NEAR(c->lon0, 15 * 0.017453292519943295, 1e-16);
    EXPECT_EQ(c->forward, 1);
    EXPECT_NEAR(c->e * c->e, 0.0066743722318609359, 1e-15) << "the first eccentricity of Bessel 1841 as stored";
    // An error of 5.5e-12 in U0 changes sin U0 by that times cos U0, about 0.65, which is 3.6e-12
    // and within the tolerance.
    EXPECT_NEAR(c->n, 0.759951895583554, 5e-12) << "sin U0";
    EXPECT_NEAR(c->rho0, 5457352.5217, 1e-4) << "R / tan U0";

    // Snyder, Map Projections: A Working Manual, the Albers example on the
    // unit sphere with the parallels 29.5° and 45.5°: n = 0.6028370, and the
    // radius of the parallel 23° is 1.5562263 (both printed to seven
    // decimals). The model's radius of a parallel is sqrt(C/n² - 2 sin φ/n);
    // its origin, at 37.5°, goes to (0, 0) (cases/cone.cases), which holds
    // rho0 to the same radius; the southern mirror has -n and the same
    // radii.
    const double kSin23 = 0.39073112848927377;  // sin 23°
    // "South" mirrors "A" at the equator, so its n is negative and the parallel looked at is 23°
    // south. `sign` turns both the sine and the expected n: -1 / -0.6028370 equals 1 / 0.6028370,
    // so the same radius is expected of both.
    for (const char* name : {"A", "South"}) {
        const ConeAlbModel* a = (const ConeAlbModel*)Record(kFamilyConeAlb, name);
        ASSERT_NE(a, nullptr) << name;
        const double sign = strcmp(name, "A") == 0 ? 1 : -1;
        EXPECT_EQ(a->forward, 0) << name;
        EXPECT_EQ(a->radius, 6371000.0) << name;
        EXPECT_NEAR(a->n, sign * 0.6028370, 0.5e-7) << name;
        // cOverNSq belongs to the unit sphere, so the result compares with the printed radius
        // without the factor 6371000. In numbers: sqrt(3.71815 - 1.29631) is about 1.55623.
        EXPECT_NEAR(sqrt(a->cOverNSq - 2 * sign * kSin23 / a->n), 1.5562263, 1e-7) << name << ": the radius of 23°";
        EXPECT_GT(a->rho0, 0) << name << ": the positive root also for a negative n";
    }
    const ConeAlbModel* north = (const ConeAlbModel*)Record(kFamilyConeAlb, "A");
    const ConeAlbModel* south = (const ConeAlbModel*)Record(kFamilyConeAlb, "South");
    EXPECT_NEAR(south->rho0, north->rho0, 1e-12 * north->rho0) << "the mirror has the same radius of the origin";
    EXPECT_NEAR(south->cOverNSq, north->cOverNSq, 1e-12 * north->cOverNSq);
    const ConeAlbModel* a = (const ConeAlbModel*)Record(kFamilyConeAlb, "A");
    // 29.5° is 0.515 rad, where this tolerance again means the same double. 96° is 1.676 rad,
    // where doubles lie 2.2e-16 apart, so the wider 1e-15 allows four steps.
    EXPECT_NEAR(a->lat1, 29.5 * 0.017453292519943295, 1e-16);
    EXPECT_NEAR(a->lon0, -96 * 0.017453292519943295, 1e-15);
}

// ---------------------------------------------------------------------------
// Injected faults
// ---------------------------------------------------------------------------

// A store of one key whose values are made on demand: `count` values named
// M0, M1, ..., each the Linear identity, except that the value at index
// `faultIndex` answers `faultStatus`.
struct FakeStore {
    uint32_t count = 0;
    // The default matches no value: FakeEnumValue first turns away every index from `count`
    // upwards, and UINT32_MAX is never below a count.
    uint32_t faultIndex = UINT32_MAX;
    int32_t faultStatus = kStoreOk;
    // Chooses whether the failing call writes the value's name before it answers, which decides
    // whether a report can give that name.
    bool copyNameOnFault = false;
};
// Global because the platform operations are plain function pointers and carry no context of their
// own.
FakeStore g_fake;
// Only its address is used, as a key handle that is not null; the value is never read.
int g_fakeKey;

int32_t FakeOpenKey(const char* path, PlatformKey* key)
{
    // Any other path is reported as missing, so only the Linear family has something to load.
    if (strcmp(path, "SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Linear") != 0) return kStoreNotFound;
    *key = &g_fakeKey;
    return kStoreOk;
}

int32_t FakeQueryInfoKey(PlatformKey, uint32_t* subKeys, uint32_t* values)
{
    if (subKeys != nullptr) *subKeys = 0;
    if (values != nullptr) *values = g_fake.count;
    return kStoreOk;
}

int32_t FakeEnumValue(PlatformKey, uint32_t index, char* name, uint32_t* nameLength, uint8_t* data,
                      uint32_t* dataLength)
{
    // The end of the key is tested before the fault, so a fault index at or past `count` has no
    // effect.
    if (index >= g_fake.count) return kStoreNoMoreItems;
    if (index == g_fake.faultIndex) {
        // A store may fill the buffers it could fill before it answers "more data".
        if (g_fake.copyNameOnFault) snprintf(name, *nameLength, "Fault%u", index);
        // 12 bytes are the 11 characters and the terminator. The text is a valid Linear value, so
        // a loader that ignored the status would find a usable model here and add a record the
        // test does not expect.
        memcpy(data, "9,0,0,9,0,0", 12);
        return g_fake.faultStatus;
    }
    // On entry *nameLength is the room in the buffer, terminator included; on return it is the
    // length without the terminator. The data length below does count the terminator.
    snprintf(name, *nameLength, "M%u", index);
    *nameLength = (uint32_t)strlen(name);
    static const char kText[] = "1,0,0,1,0,0";
    memcpy(data, kText, sizeof kText);
    *dataLength = sizeof kText;
    return kStoreOk;
}

void FakeCloseKey(PlatformKey) {}

void* FailingBlockAlloc(uint32_t, size_t) { return nullptr; }

// The strings are copies, so a report stays valid after the loader has reused its buffers.
struct Report {
    LoadDropReason reason;
    std::string keyPath, valueName, detail;  // "(null)" for none
};
std::vector<Report> g_reports;

void RecordReport(LoadDropReason reason, const char* keyPath, const char* valueName, const char* detail)
{
    // Null becomes the text "(null)", because a std::string must not be made from a null pointer
    // and the tests need to tell "no name" from an empty name.
    g_reports.push_back(
        {reason, keyPath ? keyPath : "(null)", valueName ? valueName : "(null)", detail ? detail : "(null)"});
}

// Not based on LibraryTest: no configuration is attached, and the tests call LoadModelFamily
// directly over the fake store. SetUp replaces only the four key operations, so blocks still come
// from the regular allocator unless a test replaces that as well.
class ModelStoreFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(&g_module, 0, sizeof g_module);
        g_fake = FakeStore();
        g_reports.clear();
        g_platform.openKey = FakeOpenKey;
        g_platform.queryInfoKey = FakeQueryInfoKey;
        g_platform.enumValue = FakeEnumValue;
        g_platform.closeKey = FakeCloseKey;
        g_loadReport = RecordReport;
    }
    void TearDown() override
    {
        // The records go first, since the memset below clears the only pointer to them. After the
        // test without memory that pointer is null, so this call also relies on FreeBlock
        // accepting null.
        FreeBlock(&g_module.models[kFamilyLinear].records);
        // The operations are global, so without this the fake store would stay in place for the
        // tests that follow.
        g_platform = kPlatformDefaultOps;
        g_loadReport = nullptr;
        memset(&g_module, 0, sizeof g_module);
    }
};

TEST_F(ModelStoreFaults, NoMemoryLeavesTheFamilyEmpty)
{
    g_fake.count = 3;
    g_platform.blockAlloc = FailingBlockAlloc;
    // A failed allocation gives the same result 0 as a missing key, and leaves no half-built
    // table: the count is 0 and the pointer null.
    EXPECT_EQ(LoadModelFamily(kFamilyLinear), 0);
    EXPECT_EQ(g_module.models[kFamilyLinear].count, 0u);
    EXPECT_EQ(g_module.models[kFamilyLinear].records, nullptr);
}

TEST_F(ModelStoreFaults, UnreadableValuesAreSkippedAndReported)
{
    struct FaultCase {
        const char* id;
        int32_t status;
        bool copyName;
        const char* reportedName;
    };
    // The loader starts at the last value, so M2 has been through the name buffer before value 1
    // fails. When the fake does not write a name, the report must say "(null)" and not repeat the
    // M2 left in the buffer.
    const FaultCase cases[] = {
        {"more data, name not filled", kStoreMoreData, false, "(null)"},
        {"more data, name filled", kStoreMoreData, true, "Fault1"},
        {"any other error", kStoreNotFound, false, "(null)"},
    };
    for (const FaultCase& c : cases) {
        // The array of the previous case has to go before the next load puts a new one in the same
        // place; in the first case the pointer is still null.
        FreeBlock(&g_module.models[kFamilyLinear].records);
        g_reports.clear();
        g_fake.count = 3;
        g_fake.faultIndex = 1;
        g_fake.faultStatus = c.status;
        g_fake.copyNameOnFault = c.copyName;
        // One unreadable value does not fail the family: the result is still 1, and the records on
        // both sides of it, M2 and M0, stand next to each other without a gap.
        EXPECT_EQ(LoadModelFamily(kFamilyLinear), 1) << c.id;
        EXPECT_EQ(RecordNames(kFamilyLinear), "M2\nM0\n") << c.id;
        ASSERT_EQ(g_reports.size(), 1u) << c.id;
        EXPECT_EQ(g_reports[0].reason, kDropModelValueUnreadable) << c.id;
        EXPECT_EQ(g_reports[0].valueName, c.reportedName) << c.id;
    }
}

// A family keeps at most 65535 records: the index 0xffff means "not found".
TEST_F(ModelStoreFaults, AFamilyHoldsAtMost65535Models)
{
    // More values than the limit. Reading starts at M69999 and stops after 65535 records, so the
    // last one kept is M4465, since 69999 - 65534 = 4465, and it has the index 65534, just below
    // the reserved 0xffff.
    g_fake.count = 70000;
    EXPECT_EQ(LoadModelFamily(kFamilyLinear), 1);
    const ModelTable& table = g_module.models[kFamilyLinear];
    ASSERT_EQ(table.count, 65535u);
    EXPECT_STREQ((const char*)ModelRecord(kFamilyLinear, 0), "M69999");
    EXPECT_STREQ((const char*)ModelRecord(kFamilyLinear, 65534), "M4465");
    // The records M44659 to M44650 come earlier in the table and begin with the text M4465, but
    // must not match: a record's name has to begin the text, not the other way round.
    EXPECT_EQ(FindModelByName("M4465", &table, kFamilyLinear), 65534u);
    EXPECT_EQ(FindModelByName("M4464", &table, kFamilyLinear), kNoCode) << "not read";
}

TEST_F(ModelStore, SkippedValuesAreReportedToADiagnosticTool)
{
    g_reports.clear();
    // Set before AttachText, because the reports are made while the configuration loads.
    g_loadReport = RecordReport;
    AttachText("Windows Registry Editor Version 5.00\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Linear]\n"
               "\"Short\"=\"1,0,0,1,0\"\n"
               "\"Good\"=\"1,0,0,1,0,0\"\n"
               "\"NameOfThirtyTwoCharactersIsTooLo\"=\"1,0,0,1,0,0\"\n");
    // Reset at once: the fixture of this test does not do it, and the hook would go on recording
    // in later tests.
    g_loadReport = nullptr;
    EXPECT_EQ(RecordNames(kFamilyLinear), "Good\n");
    std::vector<Report> models;
    // Keeps only the two reasons that concern model values, so reports about other parts of the
    // configuration do not disturb the count.
    for (const Report& r : g_reports)
        if (r.reason == kDropModelValueUnparsed || r.reason == kDropModelValueUnreadable) models.push_back(r);
    ASSERT_EQ(models.size(), 2u);
    // The last value is read first, so its report comes first. Its name has 32 characters, one
    // more than the 31 that models_sizes.reg shows to fit, which makes the value unreadable and
    // not unparsed.
    EXPECT_EQ(models[0].reason, kDropModelValueUnreadable);
    EXPECT_EQ(models[0].keyPath, "SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Linear");
    // "Short" was read but has five numbers where Linear needs six, so its report can give both
    // the name and the text that did not parse.
    EXPECT_EQ(models[1].reason, kDropModelValueUnparsed);
    EXPECT_EQ(models[1].valueName, "Short");
    EXPECT_EQ(models[1].detail, "1,0,0,1,0");
}

}  // namespace
