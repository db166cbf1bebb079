// The grid-reference steps and the table of 100 km squares, beyond the step
// cases in cases/gridref.cases: the table as loaded from the library's own
// resource (also on Win32, where the test program carries the resources), its
// two orders, the loader's failures, the end of the text register, the
// failure table row by row (with the table not loaded too), round trips over
// all 53 squares, and chains through RecountCoord.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <set>
#include <string>

#include "builtin/builtin.h"
#include "builtin/gridref.h"
#include "core/engine.h"
#include "core/state.h"
#include "platform/platform.h"
#include "support/library_fixture.h"
#include "support/step_cases.h"

// Defined in builtin/gridref.cpp.
int CompareSquareNames(const void* a, const void* b);
int CompareSquareIndices(const void* a, const void* b);

namespace {

// The placeholder of an undefined value, as the Windows-1250 bytes the
// library hands out.
const char kUndefined[] = "nedefinov\xE1no";
const int32_t kUntouchedX = 0x5555, kUntouchedY = -0x5555;

const uint32_t kFiLambdaToOrdSurv = 2u << 22 | 5;
const uint32_t kOrdSurvToFiLambda = 5u << 22 | 2;

struct Square {
    const char* name;
    int east, north;
};

// The National Grid's lettering of the squares in the table.
const Square kExpectedSquares[] = {
    {"HP", 4, 12}, {"HT", 3, 11}, {"HU", 4, 11}, {"HY", 3, 10}, {"HZ", 4, 10}, {"NA", 0, 9}, {"NB", 1, 9}, {"NC", 2, 9},
    {"ND", 3, 9},  {"NF", 0, 8},  {"NG", 1, 8},  {"NH", 2, 8},  {"NJ", 3, 8},  {"NK", 4, 8}, {"NL", 0, 7}, {"NM", 1, 7},
    {"NN", 2, 7},  {"NO", 3, 7},  {"NR", 1, 6},  {"NS", 2, 6},  {"NT", 3, 6},  {"NU", 4, 6}, {"NW", 1, 5}, {"NX", 2, 5},
    {"NY", 3, 5},  {"NZ", 4, 5},  {"SC", 2, 4},  {"SD", 3, 4},  {"SE", 4, 4},  {"TA", 5, 4}, {"SH", 2, 3}, {"SJ", 3, 3},
    {"SK", 4, 3},  {"TF", 5, 3},  {"TG", 6, 3},  {"SM", 1, 2},  {"SN", 2, 2},  {"SO", 3, 2}, {"SP", 4, 2}, {"TL", 5, 2},
    {"TM", 6, 2},  {"SR", 1, 1},  {"SS", 2, 1},  {"ST", 3, 1},  {"SU", 4, 1},  {"TQ", 5, 1}, {"TR", 6, 1}, {"SV", 0, 0},
    {"SW", 1, 0},  {"SX", 2, 0},  {"SY", 3, 0},  {"SZ", 4, 0},  {"TV", 5, 0},
};
static_assert(sizeof kExpectedSquares / sizeof kExpectedSquares[0] == 53, "53 squares");

class GridRef : public LibraryTest {
protected:
    void SetUp() override { AttachFile("builtin_gridref.reg"); }

    void SetText(const char* text)
    {
        memset(ThreadRegisters().text, 0, sizeof ThreadRegisters().text);
        memcpy(ThreadRegisters().text, text, strnlen(text, sizeof ThreadRegisters().text - 1));
    }

    // Runs "NatGrid_OrdSurv" on the pair, the text register preset to
    // kUntouchedText.
    int RunToText(int32_t east, int32_t north)
    {
        SetText(kUntouchedText);
        ThreadRegisters().intX = east;
        ThreadRegisters().intY = north;
        return RunStepOnRegisters(BuiltinStepCode("NatGrid_OrdSurv"), ThreadRegisters());
    }

    // Runs "OrdSurv_NatGrid" on the text, the integer registers preset to
    // kUntouchedX and kUntouchedY.
    int RunFromText(const char* text)
    {
        SetText(text);
        ThreadRegisters().intX = kUntouchedX;
        ThreadRegisters().intY = kUntouchedY;
        return RunStepOnRegisters(BuiltinStepCode("OrdSurv_NatGrid"), ThreadRegisters());
    }
};

// ---------------------------------------------------------------------------
// The table.

TEST_F(GridRef, TableHoldsTheFiftyThreeSquaresFromTheResource)
{
    ASSERT_EQ(g_squares.count, 53u) << "the SQUARE resource was not found in the module";
    ASSERT_NE(g_squares.byName, nullptr);
    ASSERT_NE(g_squares.byIndex, nullptr);
    std::set<std::string> byName, byIndex, expected;
    for (uint32_t i = 0; i < g_squares.count; ++i) {
        const GridSquare& a = g_squares.byName[i];
        const GridSquare& b = g_squares.byIndex[i];
        byName.insert(std::string(a.name) + " " + std::to_string(a.eastIndex) + " " + std::to_string(a.northIndex));
        byIndex.insert(std::string(b.name) + " " + std::to_string(b.eastIndex) + " " + std::to_string(b.northIndex));
        if (i > 0) {
            EXPECT_LT(strcmp(g_squares.byName[i - 1].name, a.name), 0) << "name order at " << i;
            const GridSquare& p = g_squares.byIndex[i - 1];
            EXPECT_TRUE(p.eastIndex < b.eastIndex || (p.eastIndex == b.eastIndex && p.northIndex < b.northIndex))
                << "index order at " << i;
        }
    }
    for (const Square& s : kExpectedSquares)
        expected.insert(std::string(s.name) + " " + std::to_string(s.east) + " " + std::to_string(s.north));
    EXPECT_EQ(byName, expected);
    EXPECT_EQ(byIndex, expected);
}

TEST(GridSquareCompare, NamesIgnoreCaseIndicesAreSigned)
{
    GridSquare tq = {"TQ", 5, 1}, sv = {"SV", 0, 0}, low = {"ZZ", -1, 3}, high = {"AA", 0, -2};
    const char key[8] = "tq";
    EXPECT_EQ(CompareSquareNames(key, &tq), 0);
    EXPECT_GT(CompareSquareNames(&tq, &sv), 0);
    EXPECT_GT(CompareSquareNames("TQX", &tq), 0);    // a longer token is another name
    EXPECT_LT(CompareSquareIndices(&low, &sv), 0);   // east index first, signed
    EXPECT_LT(CompareSquareIndices(&high, &sv), 0);  // then north index, signed
    EXPECT_GT(CompareSquareIndices(&tq, &sv), 0);
    EXPECT_EQ(CompareSquareIndices(&sv, &sv), 0);
}

// Faults injected into the platform: a missing resource, a failing block
// allocation and a resource with a trailing partial record.
const unsigned char kTwoAndAHalfSquares[] = {'T', 'Q', 0, 5, 0, 1, 0, 'S', 'V', 0, 0, 0, 0, 0, 'X', 'Y', 0};
uint32_t g_allocCalls, g_failAllocAt;

const void* NoResource(void*, const char*, uint32_t*) { return nullptr; }
const void* ShortResource(void*, const char* name, uint32_t* size)
{
    *size = sizeof kTwoAndAHalfSquares;
    return strcmp(name, "SQUARE") == 0 ? kTwoAndAHalfSquares : nullptr;
}
void* CountingAlloc(uint32_t flags, size_t size)
{
    return ++g_allocCalls == g_failAllocAt ? nullptr : kPlatformDefaultOps.blockAlloc(flags, size);
}

class GridRefLoad : public GridRef {
protected:
    void SetUp() override
    {
        GridRef::SetUp();
        saved_ = g_platform;
    }
    void TearDown() override
    {
        FreeSquareTable();
        g_platform = saved_;
        GridRef::TearDown();
    }
    PlatformOps saved_;
};

TEST_F(GridRefLoad, MissingResourceLeavesAnEmptyTable)
{
    FreeSquareTable();
    g_platform.findResource = NoResource;
    EXPECT_EQ(LoadSquareTable(), 0);
    EXPECT_EQ(g_squares.count, 0u);
    EXPECT_EQ(g_squares.byName, nullptr);
    EXPECT_EQ(g_squares.byIndex, nullptr);
}

TEST_F(GridRefLoad, FailedAllocationLeavesAnEmptyTableAndNoBlock)
{
    for (uint32_t failAt = 1; failAt <= 2; ++failAt) {
        FreeSquareTable();
        g_allocCalls = 0;
        g_failAllocAt = failAt;
        g_platform.blockAlloc = CountingAlloc;
        EXPECT_EQ(LoadSquareTable(), 0) << "allocation " << failAt << " fails";
        EXPECT_EQ(g_squares.count, 0u) << failAt;
        EXPECT_EQ(g_squares.byName, nullptr) << failAt;
        EXPECT_EQ(g_squares.byIndex, nullptr) << failAt;
        g_platform = saved_;
    }
}

TEST_F(GridRefLoad, TrailingPartialRecordIsIgnored)
{
    FreeSquareTable();
    g_platform.findResource = ShortResource;
    EXPECT_EQ(LoadSquareTable(), 1);
    ASSERT_EQ(g_squares.count, 2u);
    EXPECT_STREQ(g_squares.byName[0].name, "SV");
    EXPECT_STREQ(g_squares.byName[1].name, "TQ");
    EXPECT_STREQ(g_squares.byIndex[0].name, "SV");
    ThreadRegisters().intX = 515783;
    ThreadRegisters().intY = 125731;
    EXPECT_EQ(RunStepOnRegisters(BuiltinStepCode("NatGrid_OrdSurv"), ThreadRegisters()), 1);
    EXPECT_STREQ(ThreadRegisters().text, "TQ 15783 25731");
}

TEST_F(GridRefLoad, FreeingTwiceIsHarmless)
{
    FreeSquareTable();
    EXPECT_EQ(g_squares.byName, nullptr);
    EXPECT_EQ(g_squares.byIndex, nullptr);
    EXPECT_EQ(g_squares.count, 0u);
    FreeSquareTable();
}

// ---------------------------------------------------------------------------
// The text register.

// The register holds at most 63 characters: a 64th byte without a NUL is
// never read.
TEST_F(GridRef, TextIsReadToTheEndOfTheRegisterOnly)
{
    memset(ThreadRegisters().text, ' ', sizeof ThreadRegisters().text);
    memcpy(ThreadRegisters().text, "TQ 1", 4);
    ThreadRegisters().text[63] = '2';  // would be the second number
    ThreadRegisters().intX = kUntouchedX;
    ThreadRegisters().intY = kUntouchedY;
    EXPECT_EQ(RunStepOnRegisters(BuiltinStepCode("OrdSurv_NatGrid"), ThreadRegisters()), 0);
    EXPECT_EQ(ThreadRegisters().intX, kUntouchedX);

    memset(ThreadRegisters().text, ' ', sizeof ThreadRegisters().text);
    memcpy(ThreadRegisters().text, "TQ 1", 4);
    ThreadRegisters().text[62] = '2';
    ThreadRegisters().text[63] = '\0';
    EXPECT_EQ(RunStepOnRegisters(BuiltinStepCode("OrdSurv_NatGrid"), ThreadRegisters()), 1);
    EXPECT_EQ(ThreadRegisters().intX, 500001);
    EXPECT_EQ(ThreadRegisters().intY, 100002);
}

// ---------------------------------------------------------------------------
// The failure table, row by row: text, integer registers, result.

TEST_F(GridRef, FailureTable)
{
    struct Row {
        const char* id;
        int step;  // 7 "NatGrid_OrdSurv", 8 "OrdSurv_NatGrid"
        bool tableLoaded;
        int32_t inX, inY;
        const char* inText;
        const char* text;
        int32_t outX, outY;
    } rows[] = {
        {"7: no square for the indices", 7, true, 700000, 100000, kUntouchedText, kUndefined, 700000, 100000},
        {"8: fewer than three fields", 8, true, kUntouchedX, kUntouchedY, "TQ 15783", "TQ 15783", kUntouchedX,
         kUntouchedY},
        {"8: name not in the table", 8, true, kUntouchedX, kUntouchedY, "ZZ 1 1", "ZZ 1 1", 0, 0},
        {"7: table not loaded", 7, false, 515783, 125731, kUntouchedText, kUndefined, 515783, 125731},
        {"8: table not loaded", 8, false, kUntouchedX, kUntouchedY, "TQ 15783 25731", "TQ 15783 25731", 0, 0},
        {"8: table not loaded, fewer fields", 8, false, kUntouchedX, kUntouchedY, "TQ 1", "TQ 1", kUntouchedX,
         kUntouchedY},
    };
    for (const Row& r : rows) {
        // Two ways of a table that is not loaded: freed, and a count of 0
        // over blocks that exist.
        for (int way = 0; way < (r.tableLoaded ? 1 : 2); ++way) {
            AttachFile("builtin_gridref.reg");
            if (!r.tableLoaded && way == 0) FreeSquareTable();
            if (!r.tableLoaded && way == 1) g_squares.count = 0;
            SetText(r.inText);
            ThreadRegisters().intX = r.inX;
            ThreadRegisters().intY = r.inY;
            const char* step = r.step == 7 ? "NatGrid_OrdSurv" : "OrdSurv_NatGrid";
            const int result = RunStepOnRegisters(BuiltinStepCode(step), ThreadRegisters());
            EXPECT_EQ(result, 0) << r.id << " way " << way;
            EXPECT_STREQ(ThreadRegisters().text, r.text) << r.id << " way " << way;
            EXPECT_EQ(ThreadRegisters().intX, r.outX) << r.id << " way " << way;
            EXPECT_EQ(ThreadRegisters().intY, r.outY) << r.id << " way " << way;
        }
    }
}

// ---------------------------------------------------------------------------
// Round trips over all 53 squares.

TEST_F(GridRef, RoundTripsOverEverySquare)
{
    const int32_t offsets[] = {0, 1, 9, 10, 99, 100, 999, 1000, 12345, 50000, 87654, 99990, 99999};
    int failures = 0;
    for (const Square& s : kExpectedSquares) {
        for (int32_t de : offsets) {
            for (int32_t dn : offsets) {
                const int32_t east = s.east * 100000 + de, north = s.north * 100000 + dn;
                char expected[64];
                snprintf(expected, sizeof expected, "%s %05d %05d", s.name, de, dn);
                const int toText = RunToText(east, north);
                const std::string text = ThreadRegisters().text;
                const int fromText = RunFromText(text.c_str());
                if (toText != 1 || text != expected || fromText != 1 || ThreadRegisters().intX != east ||
                    ThreadRegisters().intY != north) {
                    if (++failures <= 10)
                        ADD_FAILURE() << "(" << east << ", " << north << ") -> \"" << text << "\" (expected \""
                                      << expected << "\") -> (" << ThreadRegisters().intX << ", "
                                      << ThreadRegisters().intY << "), results " << toText << " " << fromText;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(GridRef, EveryNameReadsInEitherCase)
{
    for (const Square& s : kExpectedSquares) {
        char lower[3] = {(char)(s.name[0] - 'A' + 'a'), (char)(s.name[1] - 'A' + 'a'), 0};
        for (const char* name : {s.name, (const char*)lower}) {
            char text[64];
            snprintf(text, sizeof text, "%s 12 34", name);
            EXPECT_EQ(RunFromText(text), 1) << text;
            EXPECT_EQ(ThreadRegisters().intX, s.east * 100000 + 12) << text;
            EXPECT_EQ(ThreadRegisters().intY, s.north * 100000 + 34) << text;
        }
    }
}

// ---------------------------------------------------------------------------
// Through the export: the fixture's relations and two chains.

TEST_F(GridRef, FixtureHoldsTheRelations)
{
    EXPECT_EQ(DumpRelations(), "GB 800005 2 3 6 7\n"
                               "GB 1000005 1 3 7\n"
                               "GB 1400002 3 2 8 5\n"
                               "GB 1400004 3 1 8\n");
}

TEST_F(GridRef, GeographicChainsThroughTheGridPair)
{
    // The Ordnance Survey worked example: 52°39′27.2531″ N, 1°43′4.5177″ E is
    // TG 51410 13177; back from that reference, φ and λ of the whole-metre
    // pair are those of case inv.1 of cases/natgrid.cases.
    const double pi = 3.14159265358979323846;
    double phi = (52 + 39 / 60.0 + 27.2531 / 3600) * pi / 180, lambda = (1 + 43 / 60.0 + 4.5177 / 3600) * pi / 180;
    char out[64] = "";
    RecountRequest forward = {"GB", kFiLambdaToOrdSurv, &phi, &lambda, out, nullptr};
    EXPECT_EQ(RecountCoord(&forward), 1);
    EXPECT_STREQ(out, "TG 51410 13177");

    double backPhi = 0, backLambda = 0;
    RecountRequest inverse = {"GB", kOrdSurvToFiLambda, (void*)"tg 51410 13177", nullptr, &backPhi, &backLambda};
    EXPECT_EQ(RecountCoord(&inverse), 1);
    EXPECT_NEAR(backPhi, 0.9190479348, 5e-11);
    EXPECT_NEAR(backLambda, 0.0299834093, 5e-11);

    // A grid reference that names no square ends the chain at its first step.
    backPhi = 7;
    RecountRequest none = {"GB", kOrdSurvToFiLambda, (void*)"ZZ 1 1", nullptr, &backPhi, &backLambda};
    EXPECT_EQ(RecountCoord(&none), 0);
    EXPECT_EQ(backPhi, 7);
}

}  // namespace
