// The text-level conversions over the relations of text_relations.reg,
// whose chains are built-in steps.
//
// The conversions are checked against the numeric path: the expected texts
// are what RecountCoord and DisplayCoord give for the values the inputs
// should read as, so a fault in reading, in choosing the relation or in
// formatting shows, while the steps' own numbers are tested with the steps.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/engine.h"
#include "core/exports.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/types.h"
#include "support/library_fixture.h"

namespace {

const double kDeg = 0.017453292519943295;
const char kPlaceholder[] = "nedefinov\xE1no";  // Windows-1250

// ---------------------------------------------------------------------------
// The numeric path that the expectations are made from.

bool Recount(const char* context, uint32_t code, const void* inX, const void* inY, void* outX, void* outY)
{
    RecountRequest request = MakeRecountRequest(context, code, inX, inY, outX, outY);
    return RecountCoordCore(&request) == 1;
}

struct Texts {
    std::string x, y;
};

Texts Display(uint32_t system, const void* x, const void* y, int32_t labelled)
{
    char xOut[64] = "", yOut[64] = "";
    EXPECT_EQ(DisplayCoordCore(system, x, y, xOut, yOut, labelled), 1) << "system " << system;
    return {xOut, yOut};
}

double Scan(const char* text)
{
    double radians = NAN;
    EXPECT_EQ(ScanFiLambdaCore(text, &radians), 1) << text;
    return radians;
}

// A host grid pair south of the equator and west of Greenwich.
const int32_t kSouthWest[2] = {-200000, 500000};
// A host grid pair in the served territory (about 49.8 N, 15 E).
const int32_t kPrague[2] = {-3000, 1900};
// A host grid pair in England (about 52 N, 1.5 W), inside the grid squares.
const int32_t kBritain[2] = {-120000, -24000};

class TextExports : public LibraryTest {
protected:
    void SetUp() override { AttachFile("text_relations.reg"); }
};

// ---------------------------------------------------------------------------
// RecountCoordTxt

TEST_F(TextExports, RecountCoordTxtTrimsInPlaceEvenWhenItFails)
{
    struct Case {
        const char* id;
        const char* context;
        uint32_t code;
        const char* x;
        const char* y;
        const char* xTrimmed;
        const char* yTrimmed;
    } cases[] = {
        {"no such relation", "Text", 0x400006, " \t50 2 17\t ", "\t14 30 0 ", "50 2 17", "14 30 0"},
        {"blanks only become empty", "Nowhere", 0x800001, " \t \t", "   ", "", ""},
        {"context of 9 characters", "TextTextX", 0x800001, "  1 ", " 2", "1", "2"},
        {"line breaks stay", "Nowhere", 0x800001, " 1\n", "\r2 ", "1\n", "\r2"},
    };
    for (const Case& c : cases) {
        char x[64], y[64], xOut[64] = "old x", yOut[64] = "old y";
        strcpy(x, c.x);
        strcpy(y, c.y);
        EXPECT_EQ(RecountCoordTxtCore(c.context, c.code, x, y, xOut, yOut), 0) << c.id;
        EXPECT_STREQ(x, c.xTrimmed) << c.id;
        EXPECT_STREQ(y, c.yTrimmed) << c.id;
        EXPECT_STREQ(xOut, "") << c.id << ": outputs are emptied";
        EXPECT_STREQ(yOut, "") << c.id;
    }
}

TEST_F(TextExports, RecountCoordTxtReadsGeographicInputWithScanFiLambda)
{
    // The registers are filled before the chain runs; a failing text stops
    // the call before it. These hold whatever the steps do.
    char x[64] = "50 2 17", y[64] = "14 30", xOut[64], yOut[64];
    ThreadRegisters().realX = 0;
    EXPECT_EQ(RecountCoordTxtCore("Text", 0x800001, x, y, xOut, yOut), 0) << "two numbers fail";
    EXPECT_EQ(ThreadRegisters().realX, Scan("50 2 17")) << "x was read before y failed";
    strcpy(x, "150 30 0");
    strcpy(y, "14 30 0");
    ThreadRegisters().realY = 1.0;
    EXPECT_EQ(RecountCoordTxtCore("Text", 0x800001, x, y, xOut, yOut), 0) << "x fails first";
    EXPECT_EQ(ThreadRegisters().realY, 1.0) << "y is not read after x failed";
}

TEST_F(TextExports, RecountCoordTxtFailsOnTextInputBeyondTheRegister)
{
    std::string reference(64, 'A');
    char x[80], y[8] = "", xOut[64] = "old", yOut[64] = "old";
    strcpy(x, reference.c_str());
    EXPECT_EQ(RecountCoordTxtCore("Text", 0x1400004, x, y, xOut, yOut), 0);
    EXPECT_STREQ(xOut, "");
    EXPECT_STREQ(yOut, "");
    EXPECT_EQ(std::string(x), reference) << "nothing is cut";
}

TEST_F(TextExports, RecountCoordTxtRejectsChainsOfAnotherKindThanTheTarget)
{
    struct Case {
        const char* id;
        uint32_t code;
        const char* x;
        const char* y;
    } cases[] = {
        {"real pair shown as Krovak integers", 0x400003, "100", "200"},
        {"real pair shown as a grid reference", 0x400005, "100", "200"},
        {"integer pair shown as degrees", 0xC00002, "1000000", "700000"},
    };
    for (const Case& c : cases) {
        char x[64], y[64], xOut[64] = "old", yOut[64] = "old";
        strcpy(x, c.x);
        strcpy(y, c.y);
        EXPECT_EQ(RecountCoordTxtCore("Odd", c.code, x, y, xOut, yOut), 0) << c.id;
        EXPECT_STREQ(xOut, "") << c.id;
        EXPECT_STREQ(yOut, "") << c.id;
    }
}

TEST_F(TextExports, RecountCoordTxtConvertsAndFormatsBare)
{
    struct Case {
        const char* id;
        const char* context;  // as the caller writes it
        uint32_t code;
        const char* x;
        const char* y;
        const char* xRead;  // the texts after the call
        const char* yRead;
    } cases[] = {
        {"host grid to geographic, south and west", "Text", 0x400002, " -200000\t", "500000 ", "-200000", "500000"},
        {"host grid to geographic, north and east", "TEXT", 0x400002, "-3000", "1900", "-3000", "1900"},
        {"host grid to Krovak", "text", 0x400003, "-3000", "1900", "-3000", "1900"},
        {"no number reads as 0", "Text", 0x400003, "abc", "abc", "abc", "abc"},
        {"lenient integers stop at the first other character", "Text", 0x400004, "-120000x", "-24000.9", "-120000x",
         "-24000.9"},
        {"geographic to host grid", "Text", 0x800001, "\t50 2 17 ",
         " 14\xB0"
         "30'0\"",
         "50 2 17",
         "14\xB0"
         "30'0\""},
        {"geographic to WGS84 reads decimal degrees", "Text", 0x800007, " 50,5", "14,5 ", "50.5", "14.5"},
        {"only the first comma becomes a point", "Text", 0x800007, "50,5,1", "14,5", "50.5,1", "14.5"},
        {"host grid to OS grid", "Text", 0x400005, "-120000", "-24000", "-120000", "-24000"},
        {"OS grid to National Grid", "Text", 0x1400004, " TQ 15783 25731 ", "", "TQ 15783 25731", ""},
        {"WGS84 to geographic", "Text", 0x1C00002, "450000", "-5540000", "450000", "-5540000"},
    };
    for (const Case& c : cases) {
        char x[64], y[64], xOut[64] = "old", yOut[64] = "old";
        strcpy(x, c.x);
        strcpy(y, c.y);
        int32_t result = RecountCoordTxtCore(c.context, c.code, x, y, xOut, yOut);
        EXPECT_EQ(result, 1) << c.id;
        EXPECT_STREQ(x, c.xRead) << c.id;
        EXPECT_STREQ(y, c.yRead) << c.id;

        // What the numeric path gives for the values the texts read as.
        uint32_t source = RecountSource(c.code), target = RecountTarget(c.code);
        int32_t ints[2];
        double reals[2];
        char text[64] = "";
        const void *inX = nullptr, *inY = nullptr;
        if (source == kSystemFiLambda && target == kSystemWgs84) {
            reals[0] = atof(c.xRead) * kDeg;
            reals[1] = atof(c.yRead) * kDeg;
            inX = &reals[0];
            inY = &reals[1];
        } else if (source == kSystemFiLambda) {
            reals[0] = Scan(c.xRead);
            reals[1] = Scan(c.yRead);
            inX = &reals[0];
            inY = &reals[1];
        } else if (source == kSystemOrdSurv) {
            inX = inY = c.xRead;
        } else {
            ints[0] = atoi(c.xRead);
            ints[1] = atoi(c.yRead);
            inX = &ints[0];
            inY = &ints[1];
        }
        int32_t outInts[2];
        double outReals[2];
        void *outX = outInts, *outY = outInts + 1;
        if (target == kSystemFiLambda) outX = outReals, outY = outReals + 1;
        if (target == kSystemOrdSurv) outX = outY = text;
        ASSERT_TRUE(Recount("Text", c.code, inX, inY, outX, outY)) << c.id;
        Texts expected = Display(target, outX, outY, 0);
        EXPECT_EQ(std::string(xOut), expected.x) << c.id;
        EXPECT_EQ(std::string(yOut), expected.y) << c.id;
        if (target == kSystemFiLambda) {
            EXPECT_EQ(xOut[strlen(xOut) - 1], '"') << c.id << ": bare, no suffix: " << xOut;
            bool south = outReals[0] < 0, west = outReals[1] < 0;
            EXPECT_EQ(xOut[0] == '-', south) << c.id << ": " << xOut;
            EXPECT_EQ(yOut[0] == '-', west) << c.id << ": " << yOut;
        }
        if (target == kSystemOrdSurv) {
            EXPECT_STREQ(yOut, "") << c.id;
        }
    }
}

TEST_F(TextExports, RecountCoordTxtBareFormatsCarryTheSignOfEachHemisphere)
{
    char x[64] = "-200000", y[64] = "500000", xOut[64], yOut[64];
    ASSERT_EQ(RecountCoordTxtCore("Text", 0x400002, x, y, xOut, yOut), 1);
    EXPECT_EQ(xOut[0], '-') << xOut;  // south
    EXPECT_EQ(yOut[0], '-') << yOut;  // west
    EXPECT_EQ(std::string(xOut).find(' '), std::string::npos) << "no hemisphere suffix: " << xOut;
    strcpy(x, "-3000");
    strcpy(y, "1900");
    ASSERT_EQ(RecountCoordTxtCore("Text", 0x400002, x, y, xOut, yOut), 1);
    EXPECT_NE(xOut[0], '-') << xOut;
    EXPECT_NE(yOut[0], '-') << yOut;
    EXPECT_EQ(std::string(xOut).substr(0, 3), "49\xB0") << xOut;
}

// ---------------------------------------------------------------------------
// DisplaySevrinka

TEST_F(TextExports, DisplaySevrinkaHostGridNeedsNoRelation)
{
    AttachText("REGEDIT4\n");  // nothing configured
    ASSERT_EQ(g_module.relationCount, 0u);
    const int32_t host[2] = {12, -7};
    struct Case {
        const char* id;
        const char* context;
        int32_t labelled;
        const char* x;
        const char* y;
    } cases[] = {
        {"labelled", "Text", 1, "x = 12", "y = -7"},
        {"bare", "Text", 0, "12", "-7"},
        {"any context name, even a long one", "LongerThanEight", 1, "x = 12", "y = -7"},
        {"no context name", nullptr, 0, "12", "-7"},
    };
    for (const Case& c : cases) {
        char xOut[64] = "", yOut[64] = "";
        EXPECT_EQ(DisplaySevrinkaCore(c.context, 1, host, xOut, yOut, c.labelled), 1) << c.id;
        EXPECT_STREQ(xOut, c.x) << c.id;
        EXPECT_STREQ(yOut, c.y) << c.id;
    }
}

TEST_F(TextExports, DisplaySevrinkaLeavesThePlaceholderOnFailure)
{
    struct Case {
        const char* id;
        const char* context;
        uint32_t system;
    } cases[] = {
        {"no relation Sevrinka to Krovak", "Nowhere", 3},
        {"system 0", "Text", 0},
        {"system 8", "Text", 8},
        {"system 0xffff", "Text", 0xffff},
        {"context of 9 characters", "TextTextX", 3},
        {"chain gives a real pair for Krovak", "Odd", 3},
        {"chain gives a real pair for a grid reference", "Odd", 5},
        {"decimal degrees without a relation to FiLambda", "Odd", 6},
    };
    const int32_t host[2] = {-3000, 1900};
    for (const Case& c : cases) {
        char xOut[64] = "old x", yOut[64] = "old y";
        EXPECT_EQ(DisplaySevrinkaCore(c.context, c.system, host, xOut, yOut, 1), 0) << c.id;
        EXPECT_STREQ(xOut, kPlaceholder) << c.id;
        EXPECT_STREQ(yOut, kPlaceholder) << c.id;
    }
    char xOut[64], yOut[64];
    EXPECT_EQ(DisplaySevrinkaCore("Text", 1, nullptr, xOut, yOut, 1), 0);
    EXPECT_STREQ(xOut, kPlaceholder);
    EXPECT_EQ(DisplaySevrinkaCore("Text", 1, host, nullptr, yOut, 1), 0);
}

TEST_F(TextExports, DisplaySevrinkaConvertsThroughTheRelationFromTheHostGrid)
{
    struct Case {
        const char* id;
        uint32_t system;  // as the caller gives it
        uint32_t code;    // the relation it must use
        int32_t labelled;
        const int32_t* host;
    } cases[] = {
        {"Krovak labelled", 3, 0x400003, 1, kPrague},
        {"Krovak bare", 3, 0x400003, 0, kPrague},
        {"geographic labelled, north and east", 2, 0x400002, 1, kPrague},
        {"geographic labelled, south and west", 2, 0x400002, 1, kSouthWest},
        {"geographic bare, south and west", 2, 0x400002, 0, kSouthWest},
        {"decimal degrees use the relation to FiLambda", 6, 0x400002, 0, kPrague},
        {"decimal degrees ignore the labelled flag", 6, 0x400002, 1, kSouthWest},
        {"National Grid labelled", 4, 0x400004, 1, kBritain},
        {"WGS84 labelled prints as the host grid", 7, 0x400007, 1, kPrague},
        {"grid reference, empty y", 5, 0x400005, 1, kBritain},
        {"only the low 16 bits of the system", 0x30003, 0x400003, 1, kPrague},
    };
    for (const Case& c : cases) {
        char xOut[64] = "", yOut[64] = "";
        ASSERT_EQ(DisplaySevrinkaCore("text", c.system, c.host, xOut, yOut, c.labelled), 1) << c.id;
        uint32_t target = RecountTarget(c.code);
        int32_t ints[2];
        double reals[2];
        char text[64];
        void *outX = ints, *outY = ints + 1;
        if (target == kSystemFiLambda) outX = reals, outY = reals + 1;
        if (target == kSystemOrdSurv) outX = outY = text;
        ASSERT_TRUE(Recount("Text", c.code, &c.host[0], &c.host[1], outX, outY)) << c.id;
        Texts expected = Display(c.system & 0xffff, outX, outY, c.labelled);
        EXPECT_EQ(std::string(xOut), expected.x) << c.id;
        EXPECT_EQ(std::string(yOut), expected.y) << c.id;
    }
}

TEST_F(TextExports, DisplaySevrinkaTextsOfEachForm)
{
    char xOut[64], yOut[64];
    ASSERT_EQ(DisplaySevrinkaCore("Text", 2, kSouthWest, xOut, yOut, 1), 1);
    std::string x = xOut, y = yOut;
    EXPECT_EQ(x.substr(x.size() - 5), "\" j\x9A.") << x;  // south
    EXPECT_EQ(y.substr(y.size() - 5), "\" zd.") << y;     // west
    EXPECT_NE(x[0], '-');
    ASSERT_EQ(DisplaySevrinkaCore("Text", 6, kSouthWest, xOut, yOut, 1), 1);
    EXPECT_EQ(xOut[0], '-') << xOut;
    EXPECT_EQ(strchr(xOut, ' '), nullptr) << "no label: " << xOut;
    EXPECT_EQ(strchr(xOut, '\xB0'), nullptr) << "decimal degrees: " << xOut;
}

// ---------------------------------------------------------------------------
// CoordToSevrinka

TEST_F(TextExports, CoordToSevrinkaHostGridTakesTheIntegersAsTheyAre)
{
    AttachText("REGEDIT4\n");
    struct Case {
        const char* id;
        const char* context;
        const char* x;
        const char* y;
        int32_t result;
        int32_t hostX, hostY;
    } cases[] = {
        {"trailing text ignored", "Text", "12x", "7", 1, 12, 7},
        {"white space and signs", "Text", " -5", "\t+8", 1, -5, 8},
        {"any context name", "LongerThanEight", "1", "2", 1, 1, 2},
        {"no number in x", "Text", "abc", "7", 0, 99, 99},
        {"no number in y", "Text", "7", "", 0, 99, 99},
        {"beyond 32 bits", "Text", "2147483648", "0", 0, 99, 99},
    };
    for (const Case& c : cases) {
        int32_t host[2] = {99, 99};
        EXPECT_EQ(CoordToSevrinkaCore(c.context, 1, c.x, c.y, host), c.result) << c.id;
        EXPECT_EQ(host[0], c.hostX) << c.id;
        EXPECT_EQ(host[1], c.hostY) << c.id;
    }
}

TEST_F(TextExports, CoordToSevrinkaFailuresLeaveTheOutputUntouched)
{
    struct Case {
        const char* id;
        const char* context;
        uint32_t system;
        const char* x;
        const char* y;
    } cases[] = {
        {"system 0", "Text", 0, "1", "2"},
        {"system 8", "Text", 8, "1", "2"},
        {"Krovak text without a number", "Text", 3, "abc", "2"},
        {"National Grid y without a number", "Text", 4, "1", "-"},
        {"WGS84 text without a number", "Text", 7, "x", "2"},
        {"geographic text of two numbers", "Text", 2, "14 30", "14 30 0"},
        {"geographic y rejected", "Text", 2, "50 2 17", "150 30 0"},
        {"grid reference of 64 characters", "Text", 5,
         "TQ 15783 25731                                                  ", ""},
        {"context of 9 characters", "TextTextX", 3, "1", "2"},
        {"no relation in the context", "Nowhere", 3, "1", "2"},
        {"WGS84 without a relation to the host grid", "Odd", 7, "450000", "-5540000"},
        {"chain takes an integer pair for geographic input", "Odd", 2, "50 2 17", "14 30 0"},
        {"chain takes an integer pair for decimal degrees", "Odd", 6, "50.5", "14.5"},
        {"chain takes an integer pair for a grid reference", "Odd", 5, "TQ 15783 25731", ""},
    };
    for (const Case& c : cases) {
        int32_t host[2] = {99, 99};
        EXPECT_EQ(CoordToSevrinkaCore(c.context, c.system, c.x, c.y, host), 0) << c.id;
        EXPECT_EQ(host[0], 99) << c.id;
        EXPECT_EQ(host[1], 99) << c.id;
    }
    int32_t host[2];
    EXPECT_EQ(CoordToSevrinkaCore("Text", 3, nullptr, "1", host), 0);
    EXPECT_EQ(CoordToSevrinkaCore("Text", 3, "1", nullptr, host), 0);
    EXPECT_EQ(CoordToSevrinkaCore("Text", 3, "1", "1", nullptr), 0);
}

TEST_F(TextExports, CoordToSevrinkaConvertsThroughTheRelationToTheHostGrid)
{
    enum InputKind { kInts, kReals, kText };
    struct Case {
        const char* id;
        uint32_t system;
        const char* x;
        const char* y;
        uint32_t code;  // the relation it must use
        InputKind kind;
        double inX, inY;  // the values the texts read as (degrees for reals)
    } cases[] = {
        {"Krovak integers", 3, "1043000", " 743000x", 0xC00001, kInts, 1043000, 743000},
        {"National Grid integers", 4, "530000", "180000", 0x1000001, kInts, 530000, 180000},
        {"WGS84 converts through its relation", 7, "450000", "-5540000", 0x1C00001, kInts, 450000, -5540000},
        {"geographic degrees, minutes and seconds", 2, "50 2 17",
         "14\xB0"
         "30'0\"",
         0x800001, kReals, 50.0 + 2.0 / 60.0 + 17.0 / 3600.0, 14.5},
        {"geographic, minus anywhere", 2, "50 2 17", "14 30 0 W-", 0x800001, kReals, 50.0 + 2.0 / 60.0 + 17.0 / 3600.0,
         -14.5},
        {"decimal degrees: the comma ends the number", 6, "50,5", "14,5", 0x800001, kReals, 50, 14},
        {"decimal degrees with points", 6, "50.5", "-14.25", 0x800001, kReals, 50.5, -14.25},
        {"decimal degrees never fail", 6, "abc", "", 0x800001, kReals, 0, 0},
        {"grid reference", 5, "TQ 15783 25731", nullptr, 0x1400001, kText, 0, 0},
        {"only the low 16 bits of the system", 0x70003, "1043000", "743000", 0xC00001, kInts, 1043000, 743000},
    };
    for (const Case& c : cases) {
        int32_t host[2] = {99, 99};
        ASSERT_EQ(CoordToSevrinkaCore("TEXT", c.system, c.x, c.y, host), 1) << c.id;
        int32_t ints[2] = {(int32_t)c.inX, (int32_t)c.inY};
        double reals[2] = {c.inX * kDeg, c.inY * kDeg};
        const void* inX = c.kind == kInts ? (const void*)&ints[0] : c.kind == kReals ? (const void*)&reals[0] : c.x;
        const void* inY = c.kind == kInts ? (const void*)&ints[1] : c.kind == kReals ? (const void*)&reals[1] : c.x;
        if (c.system == kSystemFiLambda) reals[0] = Scan(c.x), reals[1] = Scan(c.y);
        int32_t expected[2];
        ASSERT_TRUE(Recount("Text", c.code, inX, inY, &expected[0], &expected[1])) << c.id;
        EXPECT_EQ(host[0], expected[0]) << c.id;
        EXPECT_EQ(host[1], expected[1]) << c.id;
    }
}

TEST_F(TextExports, CoordToSevrinkaDoesNotHandBackAWgs84PairAsHostGrid)
{
    int32_t host[2] = {0, 0};
    ASSERT_EQ(CoordToSevrinkaCore("Text", 7, "450000", "-5540000", host), 1);
    EXPECT_FALSE(host[0] == 450000 && host[1] == -5540000) << "the UTM pair came back unconverted";
    // The same point shown back in WGS84 is the input within a metre or two.
    char xOut[64], yOut[64];
    ASSERT_EQ(DisplaySevrinkaCore("Text", 7, host, xOut, yOut, 0), 1);
    EXPECT_NEAR(atoi(xOut), 450000, 20) << xOut;
    EXPECT_NEAR(atoi(yOut), -5540000, 20) << yOut;
}

// ---------------------------------------------------------------------------
// RecountCoordJava

TEST_F(TextExports, RecountCoordJavaFailuresLeaveTheTexts)
{
    struct Case {
        const char* id;
        const char* context;
        const char* direction;
        const char* x;
        const char* y;
        const char* xAfter;
        const char* yAfter;
    } cases[] = {
        {"unknown direction", "Text", "FI_SVX", "50,5", "14,5", "50,5", "14,5"},
        {"empty direction", "Text", "", "50,5", "14,5", "50,5", "14,5"},
        {"geographic side without a relation keeps the comma replacement", "Nowhere", "FI_SV", "50,5", "14,5,1", "50.5",
         "14.5,1"},
        {"host side without a relation", "Nowhere", "SV_FI", "1,5", "2", "1,5", "2"},
        {"context of 9 characters changes nothing", "TextTextX", "FI_SV", "50,5", "14,5", "50,5", "14,5"},
        {"chain takes an integer pair for degrees", "Odd", "fi_sv", "50,5", "14,5", "50.5", "14.5"},
    };
    for (const Case& c : cases) {
        char x[64], y[64];
        strcpy(x, c.x);
        strcpy(y, c.y);
        EXPECT_EQ(RecountCoordJavaCore(c.context, c.direction, x, y), 0) << c.id;
        EXPECT_STREQ(x, c.xAfter) << c.id;
        EXPECT_STREQ(y, c.yAfter) << c.id;
    }
    char x[64] = "1", y[64] = "2";
    EXPECT_EQ(RecountCoordJavaCore("Text", nullptr, x, y), 0);
    EXPECT_EQ(RecountCoordJavaCore("Text", "FI_SV", nullptr, y), 0);
    EXPECT_EQ(RecountCoordJavaCore(nullptr, "FI_SV", x, y), 0);
}

TEST_F(TextExports, RecountCoordJavaGeographicToHostGrid)
{
    struct Case {
        const char* id;
        const char* direction;
        const char* x;
        const char* y;
        double lat, lon;  // degrees the texts read as
    } cases[] = {
        {"capitals, decimal comma", "FI_SV", "50,5", "14,5", 50.5, 14.5},
        {"lower case", "fi_sv", "50,5", "14,5", 50.5, 14.5},
        {"mixed case, points", "Fi_Sv", "49.75", "15.125", 49.75, 15.125},
        {"second comma ends the number", "FI_SV", "50,5,9", "14,5", 50.5, 14.5},
        {"no number reads as 0", "FI_SV", "abc", "14", 0, 14},
    };
    for (const Case& c : cases) {
        char x[64], y[64];
        strcpy(x, c.x);
        strcpy(y, c.y);
        ASSERT_EQ(RecountCoordJavaCore("text", c.direction, x, y), 1) << c.id;
        double in[2] = {c.lat * kDeg, c.lon * kDeg};
        int32_t host[2];
        ASSERT_TRUE(Recount("Text", 0x800001, &in[0], &in[1], &host[0], &host[1])) << c.id;
        EXPECT_EQ(std::string(x), std::to_string(host[0])) << c.id;
        EXPECT_EQ(std::string(y), std::to_string(host[1])) << c.id;
        EXPECT_LE(strlen(x), 11u) << c.id;
    }
}

TEST_F(TextExports, RecountCoordJavaHostGridToDegreesWithSixDecimals)
{
    struct Case {
        const char* id;
        const char* x;
        const char* y;
        bool negativeX, negativeY;
    } cases[] = {
        {"north and east", "-3000", "1900", false, false},
        {"south and west", "-200000", "500000", true, true},
        {"lenient reading: no number is 0", "abc", "", false, false},
    };
    for (const Case& c : cases) {
        char x[64], y[64];
        strcpy(x, c.x);
        strcpy(y, c.y);
        ASSERT_EQ(RecountCoordJavaCore("Text", "sv_fi", x, y), 1) << c.id;
        int32_t host[2] = {atoi(c.x), atoi(c.y)};
        double out[2];
        ASSERT_TRUE(Recount("Text", 0x400002, &host[0], &host[1], &out[0], &out[1])) << c.id;
        char expected[2][64];
        snprintf(expected[0], 64, "%.6f", out[0] * 57.29577951308232);
        snprintf(expected[1], 64, "%.6f", out[1] * 57.29577951308232);
        EXPECT_STREQ(x, expected[0]) << c.id;
        EXPECT_STREQ(y, expected[1]) << c.id;
        for (const char* t : {x, y}) {
            const char* point = strchr(t, '.');
            ASSERT_NE(point, nullptr) << c.id << ": " << t;
            EXPECT_EQ(strlen(point + 1), 6u) << c.id << ": six decimals in " << t;
        }
        EXPECT_EQ(x[0] == '-', c.negativeX) << c.id << ": " << x;
        EXPECT_EQ(y[0] == '-', c.negativeY) << c.id << ": " << y;
    }
}

TEST_F(TextExports, RecountCoordJavaFailsForAHostPairThatIsNoPlace)
{
    // The longitude comes from the host x and is written over the y text.
    // Far east and far west, within ±180 degrees (the host grid's longitude,
    // 12° + (10 x + 246000) / 4063932.345 rad: about 156° and -125°): real
    // places, written in 11 characters at most.
    char x[64] = "1000000", y[64] = "0";
    ASSERT_EQ(RecountCoordJavaCore("Text", "SV_FI", x, y), 1);
    EXPECT_EQ(strncmp(y, "156.", 4), 0) << y;
    char westX[64] = "-1000000", westY[64] = "0";
    ASSERT_EQ(RecountCoordJavaCore("Text", "SV_FI", westX, westY), 1);
    EXPECT_EQ(strncmp(westY, "-125.", 5), 0) << westY;
    // Ten times as far, about +1425 and -1395 degrees: no longitude, so the
    // call fails and both texts stay as they were.
    for (const char* far : {"10000000", "-10000000"}) {
        char farX[64], farY[64] = "0";
        snprintf(farX, sizeof farX, "%s", far);
        EXPECT_EQ(RecountCoordJavaCore("Text", "SV_FI", farX, farY), 0) << far;
        EXPECT_STREQ(farX, far);
        EXPECT_STREQ(farY, "0");
    }
}

// Grid references of every precision and the texts that are none. Expected
// values: the reference's own digits, padded with zeros to metres (the
// square's south-west corner), as the published form "TQ 38800 77300" of
// "TQ 388 773" shows.
TEST(ExpandGridRef, ExpandsEveryPrecisionAndGivesTheReasonOfEachRefusal)
{
    struct Case {
        const char* text;
        int32_t reason;        // 0: a reference
        const char* expected;  // its form, when a reference
    };
    const Case cases[] = {
        {"TQ 388 773", 0, "TQ 38800 77300"},
        {"tq388773", 0, "TQ 38800 77300"},
        {" \tTQ\t38 77 \t", 0, "TQ 38000 77000"},
        {"TQ37", 0, "TQ 30000 70000"},
        {"NN1234567890", 0, "NN 12345 67890"},
        {"NN 12345 67890", 0, "NN 12345 67890"},
        {"SV 0 0", 0, "SV 00000 00000"},
        {"Hp 4 9", 0, "HP 40000 90000"},
        {"", VOSTREL_GRIDREF_LETTERS, nullptr},
        {"T 388 773", VOSTREL_GRIDREF_LETTERS, nullptr},
        {"38 TQ", VOSTREL_GRIDREF_LETTERS, nullptr},
        {"\xC8Q 388 773", VOSTREL_GRIDREF_LETTERS, nullptr},  // a Windows-1250 letter is no ASCII letter
        {"TQ", VOSTREL_GRIDREF_FORM, nullptr},
        {"TQX 388", VOSTREL_GRIDREF_FORM, nullptr},
        {"TQ 38 77 11", VOSTREL_GRIDREF_FORM, nullptr},
        {"TQ 388,773", VOSTREL_GRIDREF_FORM, nullptr},
        {"TQ 388 773\n", VOSTREL_GRIDREF_FORM, nullptr},
        {"TQ 38877", VOSTREL_GRIDREF_DIGITS, nullptr},
        {"TQ 123456789012", VOSTREL_GRIDREF_DIGITS, nullptr},
        {"TQ 3887 773", VOSTREL_GRIDREF_GROUPS, nullptr},
        {"NN 166667 712833", VOSTREL_GRIDREF_GROUPS, nullptr},
    };
    for (const Case& c : cases) {
        char out[64];
        memset(out, '#', sizeof out);
        int32_t reason = -1;
        int32_t result = ExpandGridRef(c.text, out, &reason);
        EXPECT_EQ(reason, c.reason) << c.text;
        if (c.expected != nullptr) {
            EXPECT_EQ(result, 1) << c.text;
            EXPECT_STREQ(out, c.expected) << c.text;
            EXPECT_EQ(out[15], '#') << c.text << ": written past its form";
        } else {
            EXPECT_EQ(result, 0) << c.text;
            EXPECT_EQ(out[0], '#') << c.text << ": a refusal writes nothing";
        }
        // The reason is optional.
        EXPECT_EQ(ExpandGridRef(c.text, out, nullptr), result) << c.text;
    }
}

TEST(ExpandGridRef, TakesNullPointersAndTextsOfAnyLength)
{
    char out[64] = "unchanged";
    int32_t reason = 0;
    EXPECT_EQ(ExpandGridRef(nullptr, out, &reason), 0);
    EXPECT_EQ(reason, VOSTREL_GRIDREF_NULL);
    EXPECT_STREQ(out, "unchanged");
    reason = 0;
    EXPECT_EQ(ExpandGridRef("TQ 388 773", nullptr, &reason), 0);
    EXPECT_EQ(reason, VOSTREL_GRIDREF_NULL);
    // Far beyond the 63 characters of a text register: blanks are blanks,
    // and a long digit group is refused for its length, not cut.
    std::string blanks = "TQ" + std::string(1000, ' ') + "388" + std::string(1000, '\t') + "773";
    EXPECT_EQ(ExpandGridRef(blanks.c_str(), out, &reason), 1);
    EXPECT_STREQ(out, "TQ 38800 77300");
    std::string digits = "TQ " + std::string(1000, '1');
    EXPECT_EQ(ExpandGridRef(digits.c_str(), out, &reason), 0);
    EXPECT_EQ(reason, VOSTREL_GRIDREF_DIGITS);
}

}  // namespace
