// Coordinate text formats: the string table as callers receive it
// (Windows-1250 bytes on both builds), the name and description loaders,
// ScanFiLambda, DisplayCoord, and the number readers and text helpers under
// them. Expected texts are exact bytes; angles read back in radians are
// compared within 1e-15.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include "core/exports.h"
#include "core/state.h"
#include "platform/platform.h"
#include "text/text.h"

namespace {

// Builds both the inputs of the DisplayCoord cases and the expected angles of the ScanFiLambda
// cases. Some results are compared with EXPECT_EQ against products such as 14.5 * kDeg, so
// changing a digit here can break the exact comparisons.
const double kDeg = 0.017453292519943295;  // radians per degree

// ---------------------------------------------------------------------------
// String table

struct StringCase {
    // Several runs of ids are used, with gaps between them; IdsOutsideTheTableGiveNothing probes
    // the gaps.
    uint32_t id;
    const char* bytes;  // Windows-1250
};

// Literals are split after an escape when the next character is a hexadecimal digit: "\xF8"
// followed directly by "adnice" would be read as one longer escape. The order matters too, because
// position 9 must stay text 1012; kModelCases and the length check below pick it by index.
const StringCase kStringTable[] = {
    {1000, "nedefinov\xE1no"},
    {1001, "vnit\xF8n\xED sou\xF8"
           "adnice Sevrinky"},
    {1002, "zem\xECpisn\xE9 sou\xF8"
           "adnice (\x9A\xED\xF8ka a d\xE9lka)"},
    {1003, "zem\xECpisn\xE9 sou\xF8"
           "adnice (desetinn\xFD tvar)"},
    {1004, "K\xF8ov\xE1kovy sou\xF8"
           "adnice"},
    {1005, "britsk\xFD 'National Grid'"},
    {1006, "britsk\xFD 'Ordnance Survey Grid'"},
    {1007, "sou\xF8"
           "adnice WGS84"},
    {1011, "ob\xEC sou\xF8"
           "adnice (x,y) jsou \xE8\xEDsla"},
    {1012, "ob\xEC sou\xF8"
           "adnice (\x9A\xED\xF8ka, d\xE9lka) jsou znakov\xE9 \xF8"
           "et\xECzce ve tvaru 'Stupn\xEC "
           "Minuty Vte\xF8iny', nap\xF8. 50 2 17 je 50\xB0"
           "2'17''"},
    {1013, "ob\xEC sou\xF8"
           "adnice (\x9A\xED\xF8ka, d\xE9lka) jsou \xE8\xEDsla v desetinn\xE9m tvaru"},
    {1014, "ob\xEC sou\xF8"
           "adnice (X,Y) jsou \xE8\xEDsla"},
    {1015, "ob\xEC sou\xF8"
           "adnice ('eastings', 'northings') jsou \xE8\xEDsla"},
    {1016, "sou\xF8"
           "adnice je znakov\xFD \xF8"
           "et\xECzec, nap\xF8. 'TQ 15783 25731'"},
    {1021, "%d"},
    {1022, "%d"},
    {1023, "%d\xB0%02d'%04.1lf\""},
    {1024, "%d\xB0%02d'%04.1lf\""},
    {1025, "-%d\xB0%02d'%04.1lf\""},
    {1026, "-%d\xB0%02d'%04.1lf\""},
    {1027, "%d"},
    {1028, "%d"},
    {1029, "%d"},
    {1030, "%d"},
    {1031, "%s"},
    {1032, "%f"},
    {1041, "x = %d"},
    {1042, "y = %d"},
    {1043, "%d\xB0%02d'%04.1lf\" s\x9A."},
    {1044, "%d\xB0%02d'%04.1lf\" vd."},
    {1045, "%d\xB0%02d'%04.1lf\" j\x9A."},
    {1046, "%d\xB0%02d'%04.1lf\" zd."},
    {1047, "X = %d"},
    {1048, "Y = %d"},
    {1049, "East: %d"},
    {1050, "North: %d"},
    {1051, "%s"},
};

TEST(StringTable, EveryTextInWindows1250)
{
    for (const StringCase& c : kStringTable) {
        char buffer[256];
        // The fill byte is not zero, so a text stored without its terminator would run on into the
        // fill and fail the comparison instead of ending at a stray zero.
        memset(buffer, 0x55, sizeof buffer);
        int n = PlatformLoadString(g_module.moduleHandle, c.id, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), std::string(c.bytes)) << "id " << c.id;
        // The return value counts the characters without the terminator.
        EXPECT_EQ(n, (int)strlen(c.bytes)) << "id " << c.id;
    }
    // Guards the index 9 that kModelCases also uses. The length matters there: 111 characters are
    // cut by a 64-byte buffer but fit in the 200 bytes of the row that expects the whole text.
    EXPECT_EQ(strlen(kStringTable[9].bytes), 111u) << "text 1012 has 111 characters";
}

TEST(StringTable, IdsOutsideTheTableGiveNothing)
{
    // The ids lie just outside the runs in use: 999 and 1052 before and after the table, 1008 and
    // 1010 around the gap below 1011, 1017 after 1016, 1033 and 1040 at the ends of the gap below
    // 1041. A text added at one of these ids has to leave this list.
    for (uint32_t id : {999u, 1008u, 1010u, 1017u, 1033u, 1040u, 1052u}) {
        char buffer[64] = "x";
        EXPECT_EQ(PlatformLoadString(g_module.moduleHandle, id, buffer, sizeof buffer), 0) << "id " << id;
    }
}

// ---------------------------------------------------------------------------
// LoadCoordString and LoadCoordModel

struct LoaderCase {
    const char* id;
    // The loaders look at the low 16 bits: 0xC00003 & 0xFFFF is 3, so a relation code selects the
    // text of system 3.
    uint32_t code;
    // The size told to the loader, terminator included. The real buffer in RunLoaderCases is 256
    // bytes whatever stands here, so a write beyond the stated size lands in known filler.
    int32_t size;
    // 1 when at least one character was delivered, otherwise 0. A size of 1 therefore gives 0
    // although the buffer is changed to an empty text.
    int32_t result;
    const char* text;  // expected buffer, or null when it must stay untouched
};

// The text id is not simply 1000 plus the code: codes 3, 4 and 5 give texts 1004, 1005 and 1006,
// while code 6 gives 1003. Codes without a system still succeed, with placeholder text 1000. In
// the row with size 5, four characters and the terminator fill the space.
const LoaderCase kNameCases[] = {
    {"host grid", 1, 64, 1,
     "vnit\xF8n\xED sou\xF8"
     "adnice Sevrinky"},
    {"geographic", 2, 64, 1,
     "zem\xECpisn\xE9 sou\xF8"
     "adnice (\x9A\xED\xF8ka a d\xE9lka)"},
    {"Krovak", 3, 64, 1,
     "K\xF8ov\xE1kovy sou\xF8"
     "adnice"},
    {"National Grid", 4, 64, 1, "britsk\xFD 'National Grid'"},
    {"OS grid", 5, 64, 1, "britsk\xFD 'Ordnance Survey Grid'"},
    {"decimal degrees is text 1003", 6, 64, 1,
     "zem\xECpisn\xE9 sou\xF8"
     "adnice (desetinn\xFD tvar)"},
    {"WGS84", 7, 64, 1,
     "sou\xF8"
     "adnice WGS84"},
    {"0 is the placeholder", 0, 64, 1, "nedefinov\xE1no"},
    {"8 is the placeholder", 8, 64, 1, "nedefinov\xE1no"},
    {"9 is the placeholder", 9, 64, 1, "nedefinov\xE1no"},
    {"only the low 16 bits: a relation code names its target", 0xC00003, 64, 1,
     "K\xF8ov\xE1kovy sou\xF8"
     "adnice"},
    {"0x10000 is code 0", 0x10000, 64, 1, "nedefinov\xE1no"},
    {"cut to size - 1", 3, 5, 1, "K\xF8ov"},
    {"size 2 gives one character", 3, 2, 1, "K"},
    {"size 1: no character fits", 3, 1, 0, ""},
    {"size 0: untouched", 3, 0, 0, nullptr},
    {"negative size: untouched", 3, -5, 0, nullptr},
};

// Here a code without a description fails with 0 and an empty text, where LoadCoordString would
// deliver its placeholder. Code 7 is such a case although it has a name. Codes 3, 4, 5 and 6 map
// to texts 1014, 1015, 1016 and 1013.
const LoaderCase kModelCases[] = {
    {"host grid", 1, 64, 1,
     "ob\xEC sou\xF8"
     "adnice (x,y) jsou \xE8\xEDsla"},
    {"geographic, first 63 of 111 characters", 2, 64, 1,
     "ob\xEC sou\xF8"
     "adnice (\x9A\xED\xF8ka, d\xE9lka) jsou znakov\xE9 \xF8"
     "et\xECzce ve tvaru 'St"},
    {"geographic whole", 2, 200, 1, kStringTable[9].bytes},
    {"Krovak", 3, 64, 1,
     "ob\xEC sou\xF8"
     "adnice (X,Y) jsou \xE8\xEDsla"},
    {"National Grid", 4, 64, 1,
     "ob\xEC sou\xF8"
     "adnice ('eastings', 'northings') jsou \xE8\xEDsla"},
    {"OS grid", 5, 64, 1,
     "sou\xF8"
     "adnice je znakov\xFD \xF8"
     "et\xECzec, nap\xF8. 'TQ 15783 25731'"},
    {"decimal degrees is text 1013", 6, 64, 1,
     "ob\xEC sou\xF8"
     "adnice (\x9A\xED\xF8ka, d\xE9lka) jsou \xE8\xEDsla v desetinn\xE9m tvaru"},
    {"WGS84 has no description: empty", 7, 64, 0, ""},
    {"0: empty", 0, 64, 0, ""},
    {"8: empty", 8, 64, 0, ""},
    {"low 16 bits", 0x400001, 64, 1,
     "ob\xEC sou\xF8"
     "adnice (x,y) jsou \xE8\xEDsla"},
    {"size 1: no character fits", 1, 1, 0, ""},
    {"size 0: untouched", 1, 0, 0, nullptr},
    {"size 0 without a description: untouched", 7, 0, 0, nullptr},
};

// Both loaders share one signature, so the same checks run over either table through the function
// pointer; `what` tells the two apart in failure messages.
void RunLoaderCases(const char* what, int32_t (*load)(uint32_t, char*, int32_t), const LoaderCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const LoaderCase& c = cases[i];
        char buffer[256];
        memset(buffer, 'Z', sizeof buffer);
        // The zero in the last byte ends the filler, so an untouched buffer reads as exactly 255
        // 'Z' characters. That is the text expected below when a case has a null text; even a lone
        // terminator written at the start would make the comparison fail.
        buffer[sizeof buffer - 1] = '\0';
        int32_t result = load(c.code, buffer, c.size);
        EXPECT_EQ(result, c.result) << what << ": " << c.id << " (code " << std::hex << c.code << ")";
        std::string expected = c.text != nullptr ? c.text : std::string(255, 'Z');
        EXPECT_EQ(std::string(buffer), expected) << what << ": " << c.id;
    }
}

TEST(LoadCoordString, NamesOfTheSystems)
{
    RunLoaderCases("LoadCoordString", LoadCoordStringCore, kNameCases, sizeof kNameCases / sizeof kNameCases[0]);
    EXPECT_EQ(LoadCoordStringCore(1, nullptr, 64), 0);
    char buffer[64];
    EXPECT_EQ(LoadCoordString(4, buffer, sizeof buffer), 1);  // the export itself
    EXPECT_STREQ(buffer, "britsk\xFD 'National Grid'");
}

TEST(LoadCoordModel, InputDescriptions)
{
    RunLoaderCases("LoadCoordModel", LoadCoordModelCore, kModelCases, sizeof kModelCases / sizeof kModelCases[0]);
    EXPECT_EQ(LoadCoordModelCore(1, nullptr, 64), 0);
    // Code 9 has no description either, so this covers the branch that would otherwise store an
    // empty text: it must not write through the null pointer.
    EXPECT_EQ(LoadCoordModelCore(9, nullptr, 64), 0);
}

// ---------------------------------------------------------------------------
// ScanFiLambda

struct ScanCase {
    const char* id;
    const char* text;
    int32_t result;
    // Signed decimal degrees; the test multiplies them by kDeg. Rejected rows carry a 0 that is
    // not compared.
    double degrees;  // when accepted
};

// 50 + 0.033333 + 0.004722, about 50.038056 degrees. Rows that differ just in separators or sign
// share it, so they must agree on the same angle.
const double kDms50_2_17 = 50.0 + 2.0 / 60.0 + 17.0 / 3600.0;

// Digits, points and commas form numbers; other characters separate them, and a minus anywhere
// negates the whole angle. One number is decimal degrees, three or more are degrees, minutes and
// seconds, and exactly two are rejected. A number among the first three is range-tested when a
// separator ends it, and its integer part must then be below 100. So "150.5" passes because the
// text ends there, but "150.5 " fails, as does "50 2 170 " against "50 2 170".
const ScanCase kScanCases[] = {
    // Accepted.
    {"spaces", "50 2 17", 1, kDms50_2_17},
    {"degree sign and apostrophes (Windows-1250)",
     "50\xB0"
     "2'17''",
     1, kDms50_2_17},
    {"degree sign, apostrophe, double quote",
     "50\xB0"
     "2'17\"",
     1, kDms50_2_17},
    {"tab and letters separate", "50\t2 x 17", 1, kDms50_2_17},
    {"leading and trailing separators", "  50 2 17", 1, kDms50_2_17},
    {"decimal comma", "14,5", 1, 14.5},
    {"decimal point", "14.5", 1, 14.5},
    {"minus sign", "-14.5", 1, -14.5},
    {"minus between numbers, also a separator", "50-2 17", 1, -kDms50_2_17},
    {"minus after the third number", "50 2 17 -", 1, -kDms50_2_17},
    {"minus after the fourth number", "50 2 17 99-", 1, -kDms50_2_17},
    {"two minus signs are still negative", "--14.5", 1, -14.5},
    {"one number at the end is not range-tested", "150.5", 1, 150.5},
    {"last of three is not range-tested", "50 2 170", 1, 50.0 + 2.0 / 60.0 + 170.0 / 3600.0},
    {"a fourth number is ignored", "50 2 17 99", 1, kDms50_2_17},
    {"a fourth number of 100 or more is not looked at", "50 2 17 500 ", 1, kDms50_2_17},
    {"range test sees the second number itself", "0.555 17 20", 1, 0.555 + 17.0 / 60.0 + 20.0 / 3600.0},
    {"99 ended by a separator passes", "99 59 59", 1, 99.0 + 59.0 / 60.0 + 59.0 / 3600.0},
    {"fractions in every number", "50.5 2.5 17.25", 1, 50.5 + 2.5 / 60.0 + 17.25 / 3600.0},
    {"commas: one number with two points reads 50.2", "50,2,17", 1, 50.2},
    {"a second point ends the number", "1.2.3", 1, 1.2},
    {"leading zeros", "007 08 09", 1, 7.0 + 8.0 / 60.0 + 9.0 / 3600.0},
    {"zero", "0", 1, 0.0},
    {"a lone point is the number 0", ".", 1, 0.0},
    {"point fraction", ".5", 1, 0.5},
    {"the integer part is tested up to the first point", "99.999 1 1", 1, 99.999 + 1.0 / 60.0 + 1.0 / 3600.0},
    {"63-character number fits", "1.0000000000000000000000000000000000000000000000000000000000000", 1, 1.0},
    {"letters before the number", "N 50 2 17", 1, kDms50_2_17},
    // Rejected.
    {"two numbers", "14 30", 0, 0},
    {"empty", "", 0, 0},
    {"no number characters", "abc '\"-", 0, 0},
    {"only a minus", "-", 0, 0},
    {"150 ended by a separator", "150 30 0", 0, 0},
    {"100 ended by a separator", "100 0 0", 0, 0},
    {"second number 100 ended by a separator", "50 100 0", 0, 0},
    {"last number ended by a trailing separator is tested", "50 2 170 ", 0, 0},
    {"single number ended by a separator is tested", "150.5 ", 0, 0},
    {"leading zeros do not hide 100", "000100 0 0", 0, 0},
    {"very long integer part", "123456789012345678901234567890 0 0", 0, 0},
    {"64-character number", "1.00000000000000000000000000000000000000000000000000000000000000", 0, 0},
};

TEST(ScanFiLambda, AcceptedAndRejectedTexts)
{
    for (const ScanCase& c : kScanCases) {
        // A value that none of the rows produces, so the rejected rows can show that the output
        // was left alone.
        double radians = 12345.0;
        int32_t result = ScanFiLambdaCore(c.text, &radians);
        EXPECT_EQ(result, c.result) << c.id << ": \"" << c.text << "\"";
        // The expected angle is rounded at several steps in double, so its last bits may differ
        // from the scanner's. Near 0.87 radians neighbouring doubles lie about 1.1e-16 apart,
        // which makes the tolerance roughly nine such steps.
        if (c.result == 1)
            EXPECT_NEAR(radians, c.degrees * kDeg, 1e-15) << c.id << ": \"" << c.text << "\"";
        else
            EXPECT_EQ(radians, 12345.0) << c.id << ": output changed on failure";
    }
}

TEST(ScanFiLambda, ExactResults)
{
    double radians = 0;
    ASSERT_EQ(ScanFiLambda("14,5", &radians), 1);  // the export
    EXPECT_EQ(radians, 14.5 * kDeg);
    ASSERT_EQ(ScanFiLambdaCore("-14.5", &radians), 1);
    EXPECT_EQ(radians, -(14.5 * kDeg));
    ASSERT_EQ(ScanFiLambdaCore("50 30 0", &radians), 1);  // the sum is formed in extended precision
    // 50 + 30/60 + 0 is exactly 50.5, so the expected value is rounded just once, in the product,
    // and can be compared bit for bit.
    EXPECT_EQ(radians, 50.5 * kDeg);
    ASSERT_EQ(ScanFiLambdaCore("0", &radians), 1);
    EXPECT_EQ(radians, 0.0);
    EXPECT_EQ(ScanFiLambdaCore(nullptr, &radians), 0);
    EXPECT_EQ(ScanFiLambdaCore("14.5", nullptr), 0);

    // A number of more than 63 characters fails without writing past the buffer.
    std::string longNumber(5000, '1');
    // A fresh marker replaces the 0 left by the scan before, so a failing call that cleared the
    // output would be noticed.
    radians = 7.0;
    EXPECT_EQ(ScanFiLambdaCore(longNumber.c_str(), &radians), 0);
    EXPECT_EQ(radians, 7.0);
}

// ---------------------------------------------------------------------------
// DisplayCoord

struct DegreeCase {
    const char* id;
    // For system 2, x is the latitude and y the longitude: x gets the north or south label and y
    // the east or west one.
    double x, y;  // radians
    // Chooses how the sign appears: 0 prints a leading minus, 1 prints the magnitude followed by
    // the label of the hemisphere.
    int32_t labelled;
    const char* xText;
    const char* yText;
};

// Degrees and minutes are cut to whole numbers first and the seconds rounded on their own.
// 49.999999 degrees leaves 59.99994 minutes, then 59.9964 seconds, which one decimal shows as
// 60.0. The hemisphere depends on being below zero, so -0.0 is east, while -1e-12 gives "-0": that
// minus is literal text in formats 1025 and 1026, since %d of 0 prints no sign.
const DegreeCase kDegreeCases[] = {
    {"50.5 N 14.5 E bare", 50.5 * kDeg, 14.5 * kDeg, 0,
     "50\xB0"
     "30'00.0\"",
     "14\xB0"
     "30'00.0\""},
    {"50.5 N 14.5 E labelled", 50.5 * kDeg, 14.5 * kDeg, 1,
     "50\xB0"
     "30'00.0\" s\x9A.",
     "14\xB0"
     "30'00.0\" vd."},
    {"50.5 S 14.5 W bare", -50.5 * kDeg, -14.5 * kDeg, 0,
     "-50\xB0"
     "30'00.0\"",
     "-14\xB0"
     "30'00.0\""},
    {"50.5 S 14.5 W labelled", -50.5 * kDeg, -14.5 * kDeg, 1,
     "50\xB0"
     "30'00.0\" j\x9A.",
     "14\xB0"
     "30'00.0\" zd."},
    {"no carry: 49.999999 prints 60.0 seconds", 49.999999 * kDeg, 179.999999 * kDeg, 0,
     "49\xB0"
     "59'60.0\"",
     "179\xB0"
     "59'60.0\""},
    {"no carry, labelled south and west", -49.999999 * kDeg, -179.999999 * kDeg, 1,
     "49\xB0"
     "59'60.0\" j\x9A.",
     "179\xB0"
     "59'60.0\" zd."},
    {"seconds zero-padded to four characters", (50.0 + 2.0 / 60.0 + 7.26 / 3600.0) * kDeg,
     (1.0 + 5.0 / 60.0 + 17.04 / 3600.0) * kDeg, 0,
     "50\xB0"
     "02'07.3\"",
     "1\xB0"
     "05'17.0\""},
    {"zero and minus zero count as north and east", 0.0, -0.0, 1,
     "0\xB0"
     "00'00.0\" s\x9A.",
     "0\xB0"
     "00'00.0\" vd."},
    {"a tiny negative angle is south", -1e-12, -1e-12, 0,
     "-0\xB0"
     "00'00.0\"",
     "-0\xB0"
     "00'00.0\""},
    {"beyond 180 degrees as it comes", 400.0 * kDeg, 720.5 * kDeg, 0,
     "400\xB0"
     "00'00.0\"",
     "720\xB0"
     "30'00.0\""},
};

TEST(DisplayCoord, DegreesMinutesSeconds)
{
    for (const DegreeCase& c : kDegreeCases) {
        char xOut[64], yOut[64];
        // The system code decides what the two pointers are read as: doubles for 2 and 6, 32-bit
        // integers for 1, 3, 4 and 7, a text for 5. ASSERT leaves the test on failure, which keeps
        // the uninitialised buffers below from being read.
        ASSERT_EQ(DisplayCoordCore(2, &c.x, &c.y, xOut, yOut, c.labelled), 1) << c.id;
        EXPECT_EQ(std::string(xOut), c.xText) << c.id << " x = " << c.x;
        EXPECT_EQ(std::string(yOut), c.yText) << c.id << " y = " << c.y;
    }
}

struct DecimalCase {
    const char* id;
    double radians;
    const char* text;
};

const DecimalCase kDecimalCases[] = {
    {"14.5 degrees", 14.5 * kDeg, "14.5"},
    {"negative", -50.5 * kDeg, "-50.5"},
    {"nine significant digits", 12.3456789 * kDeg, "12.3456789"},
    {"the tenth digit rounds", 12.34567891 * kDeg, "12.3456789"},
    {"rounded to nine digits", 1.0, "57.2957795"},
    {"whole degrees without a point", 0.8726646259971648, "50"},
    {"zero", 0.0, "0"},
    {"minus zero", -0.0, "-0"},
    {"small values keep fixed form down to 1e-4", 0.0001 * kDeg, "0.0001"},
    {"below 1e-4 in exponent form", 0.00001 * kDeg, "1e-05"},
    {"1e9 degrees in exponent form", 1e9 * kDeg, "1e+09"},
    {"just below 1e9 degrees", 999999999.0 * kDeg, "999999999"},
    {"rounding up to the next power", 99999.99999 * kDeg, "100000"},
    {"nine nines rounding", 179.9999999999 * kDeg, "180"},
};

TEST(DisplayCoord, DecimalDegreesWithNineSignificantDigits)
{
    for (const DecimalCase& c : kDecimalCases) {
        // Decimal degrees have no labelled form, so both settings must give the same text.
        for (int32_t labelled : {0, 1}) {
            char xOut[64], yOut[64];
            // Feeding the negated angle as y tests the other sign of each row without a second
            // table. It also swaps the zeros: 0.0 becomes -0.0 and the reverse.
            double y = -c.radians;
            ASSERT_EQ(DisplayCoordCore(6, &c.radians, &y, xOut, yOut, labelled), 1) << c.id;
            EXPECT_EQ(std::string(xOut), c.text) << c.id << " (labelled " << labelled << ")";
            // Toggles the leading minus on the text instead of formatting a number, so the zero
            // rows work too: "0" expects "-0" and "-0" expects "0".
            std::string negated = c.text[0] == '-' ? std::string(c.text + 1) : "-" + std::string(c.text);
            EXPECT_EQ(std::string(yOut), negated) << c.id << " negated (labelled " << labelled << ")";
        }
    }
}

struct OtherCase {
    const char* id;
    uint32_t system;
    // Integers rather than doubles, because the address of each is handed to DisplayCoordCore and
    // these systems read 32-bit values there.
    int32_t x, y;
    int32_t labelled;
    const char* xText;
    const char* yText;
};

// System 7 shares the lower-case labels of system 1, while system 3 uses capitals and system 4
// words. Signs are printed as stored, and 0x400003 reduces to system 3 through its low 16 bits.
const OtherCase kIntegerCases[] = {
    {"host grid bare", 1, 123, -456, 0, "123", "-456"},
    {"host grid labelled", 1, 123, -456, 1, "x = 123", "y = -456"},
    {"WGS84 prints as the host grid", 7, 500000, -5500000, 0, "500000", "-5500000"},
    {"WGS84 labelled", 7, 500000, -5500000, 1, "x = 500000", "y = -5500000"},
    {"Krovak bare", 3, 1043000, 742000, 0, "1043000", "742000"},
    {"Krovak labelled", 3, 1043000, 742000, 1, "X = 1043000", "Y = 742000"},
    {"National Grid labelled", 4, 530000, 180000, 1, "East: 530000", "North: 180000"},
    {"National Grid bare", 4, 530000, 180000, 0, "530000", "180000"},
    {"int32 limits", 1, INT32_MIN, INT32_MAX, 1, "x = -2147483648", "y = 2147483647"},
    {"only the low 16 bits: a relation code", 0x400003, 1, 2, 1, "X = 1", "Y = 2"},
};

TEST(DisplayCoord, IntegerSystems)
{
    for (const OtherCase& c : kIntegerCases) {
        char xOut[64], yOut[64];
        ASSERT_EQ(DisplayCoordCore(c.system, &c.x, &c.y, xOut, yOut, c.labelled), 1) << c.id;
        EXPECT_EQ(std::string(xOut), c.xText) << c.id;
        EXPECT_EQ(std::string(yOut), c.yText) << c.id;
    }
}

TEST(DisplayCoord, GridReferenceAndBounds)
{
    // Larger than the 64 bytes DisplayCoordCore may fill, so a write past that limit hits a byte
    // that belongs to this test and can be checked.
    char xOut[80], yOut[80];
    memset(yOut, 'Z', sizeof yOut);
    const char* reference = "TQ 15783 25731";
    // A grid reference is one text holding both coordinates, so the y input may be null here; for
    // system 1 a null y is a failure, as FailuresWriteNothing shows. The label flag adds nothing
    // to the text.
    ASSERT_EQ(DisplayCoordCore(5, reference, nullptr, xOut, yOut, 1), 1);
    EXPECT_STREQ(xOut, "TQ 15783 25731");
    EXPECT_STREQ(yOut, "");  // always an empty y text

    // A longer text is cut to the 63 characters of the 64 bytes callers give.
    std::string longText(100, 'A');
    memset(xOut, 'Z', sizeof xOut);
    ASSERT_EQ(DisplayCoordCore(5, longText.c_str(), nullptr, xOut, yOut, 0), 1);
    EXPECT_EQ(std::string(xOut), std::string(63, 'A'));
    // Index 63 holds the terminator, so index 64 is the first byte that must still carry the
    // filler.
    EXPECT_EQ(xOut[64], 'Z') << "nothing written past the 64 bytes";
}

TEST(DisplayCoord, FailuresWriteNothing)
{
    // Both coordinates have to be accepted before either text is stored; the rows with a good x
    // and a bad y check this. The 1e12 radians are about 5.7e13 degrees, far above the 2147483647
    // a 32-bit degree count can hold.
    struct Case {
        const char* id;
        uint32_t system;
        double x, y;
    } cases[] = {
        {"system 0", 0, 1.0, 1.0},
        {"system 8", 8, 1.0, 1.0},
        {"system 0xffff", 0xffff, 1.0, 1.0},
        {"NaN latitude", 2, NAN, 1.0},
        {"NaN longitude: the x text is not written either", 2, 1.0, NAN},
        {"infinite angle", 2, INFINITY, 1.0},
        {"degrees beyond 32 bits", 2, 1e12, 1.0},
        {"NaN decimal", 6, 1.0, NAN},
        {"infinite decimal", 6, -INFINITY, 1.0},
    };
    for (const Case& c : cases) {
        char xOut[64] = "untouched x", yOut[64] = "untouched y";
        EXPECT_EQ(DisplayCoordCore(c.system, &c.x, &c.y, xOut, yOut, 1), 0) << c.id;
        EXPECT_STREQ(xOut, "untouched x") << c.id;
        EXPECT_STREQ(yOut, "untouched y") << c.id;
    }
    int32_t v = 1;
    char out[64];
    EXPECT_EQ(DisplayCoordCore(1, nullptr, &v, out, out, 0), 0);
    EXPECT_EQ(DisplayCoordCore(1, &v, nullptr, out, out, 0), 0);
    EXPECT_EQ(DisplayCoordCore(1, &v, &v, nullptr, out, 0), 0);
    EXPECT_EQ(DisplayCoordCore(1, &v, &v, out, nullptr, 0), 0);
    EXPECT_EQ(DisplayCoord(1, &v, &v, out, out, 1), 1);  // the export
    // Both outputs were the same buffer, so the surviving y text shows that y is stored after x.
    EXPECT_STREQ(out, "y = 1");
}

// ---------------------------------------------------------------------------
// Number readers and text helpers

struct IntegerCase {
    const char* id;
    const char* text;
    bool read;
    // Also what ReadLenientInteger returns for the row, so rows that cannot be read must hold 0
    // here.
    int32_t value;
};

// Values outside 32 bits are refused rather than clamped: 2147483647 is read, 2147483648 is not. A
// sign must be followed directly by a digit, and whatever follows the digits is ignored.
const IntegerCase kIntegerReadCases[] = {
    {"plain", "123", true, 123},
    {"negative", "-45", true, -45},
    {"plus sign", "+7", true, 7},
    {"leading white space of every kind", " \t\n\v\f\r12", true, 12},
    {"trailing text ignored", "12x", true, 12},
    {"stops at a point", "12.9", true, 12},
    {"stops at a comma", "12,9", true, 12},
    {"leading zeros", "0007", true, 7},
    {"int32 maximum", "2147483647", true, INT32_MAX},
    {"int32 minimum", "-2147483648", true, INT32_MIN},
    {"above int32", "2147483648", false, 0},
    {"below int32", "-2147483649", false, 0},
    {"far above int32", "99999999999999999999999", false, 0},
    {"letters", "abc", false, 0},
    {"empty", "", false, 0},
    {"only white space", "   ", false, 0},
    {"sign alone", "-", false, 0},
    {"space between sign and digits", "- 5", false, 0},
    {"two signs", "+-5", false, 0},
    {"non-breaking space (0xA0) is no white space",
     "\xA0"
     "5",
     false, 0},
};

TEST(NumberReaders, IntegerReading)
{
    for (const IntegerCase& c : kIntegerReadCases) {
        int32_t value = -999;
        EXPECT_EQ(ReadInteger(c.text, &value), c.read) << c.id << ": \"" << c.text << "\"";
        // A failed read must leave the caller's variable as it was, so the expected value is then
        // the marker -999.
        EXPECT_EQ(value, c.read ? c.value : -999) << c.id;
        EXPECT_EQ(ReadLenientInteger(c.text), c.value) << c.id << " (lenient)";
    }
    int32_t value = 1;
    EXPECT_FALSE(ReadInteger(nullptr, &value));
    EXPECT_EQ(ReadLenientInteger(nullptr), 0);
}

struct DecimalReadCase {
    const char* id;
    const char* text;
    double value;
};

// A comma ends the number here, so "14,5" gives 14, while ScanFiLambda reads the same text as
// 14.5. An exponent counts only with digits behind it: "3e+x" falls back to 3. Words and
// hexadecimal forms known to strtod are not accepted; "0x1p3" stops after its first 0. Values too
// large become infinity and values too small become 0.
const DecimalReadCase kDecimalReadCases[] = {
    {"integer", "14", 14.0},
    {"fraction", "14.5", 14.5},
    {"comma ends the number", "14,5", 14.0},
    {"second point ends the number", "1.2.3", 1.2},
    {"negative", "-0.125", -0.125},
    {"plus", "+3.5", 3.5},
    {"white space skipped", " \t\n 2.5", 2.5},
    {"point first", ".25", 0.25},
    {"point last", "7.", 7.0},
    {"exponent", "1.5e3", 1500.0},
    {"negative exponent", "25E-2", 0.25},
    {"exponent with plus", "2e+1", 20.0},
    {"e without digits is not part of the number", "3e", 3.0},
    {"e and sign without digits", "3e+x", 3.0},
    {"no number", "abc", 0.0},
    {"lone point", ".", 0.0},
    {"sign alone", "-", 0.0},
    {"empty", "", 0.0},
    {"no inf", "inf", 0.0},
    {"no nan", "nan", 0.0},
    {"no hexadecimal", "0x1p3", 0.0},
    {"0.1 correctly rounded", "0.1", 0.1},
    {"many digits", "49.999999", 49.999999},
    {"sixteen significant digits", "0.017453292519943295", 0.017453292519943295},
    {"seventeen digits", "57.29577951308232", 57.29577951308232},
    {"more than 19 digits", "3.14159265358979323846264338327950288", 3.141592653589793},
    {"long run of leading zeros", "0.00000000000000000000000000000000001", 1e-35},
    {"large", "1.7976931348623157e308", 1.7976931348623157e308},
    {"smallest normal", "2.2250738585072014e-308", 2.2250738585072014e-308},
    {"beyond the double range", "1e400", INFINITY},
    {"negative beyond the range", "-1e99999999", -INFINITY},
    {"below the range", "1e-400", 0.0},
    {"zero with exponent", "0e999999", 0.0},
};

TEST(NumberReaders, DecimalReading)
{
    for (const DecimalReadCase& c : kDecimalReadCases) {
        double value = ReadDecimal(c.text);
        // Exact equality is intended: the reader has to return the double nearest to the decimal
        // text, the same one the literal in the table stands for.
        EXPECT_EQ(value, c.value) << c.id << ": \"" << c.text << "\"";
    }
    EXPECT_EQ(ReadDecimal(nullptr), 0.0);
    // -0.0 compares equal to 0.0, so the sign has to be tested separately.
    EXPECT_TRUE(signbit(ReadDecimal("-0")));
    double value = 1.0;
    const char* text = "  5";
    // ScanDecimal returns the position after the number; getting the start back means nothing was
    // read, and the value is then set to 0 instead of being left alone.
    EXPECT_EQ(ScanDecimal(text, &value), text) << "ScanDecimal does not skip white space";
    EXPECT_EQ(value, 0.0);
    text = "12.5e1,7";
    // The six characters of "12.5e1" are consumed and the comma is where scanning stops, so a
    // caller could continue from there.
    EXPECT_EQ(ScanDecimal(text, &value), text + 6);
    EXPECT_EQ(value, 125.0);
}

TEST(TextHelpers, TrimBlanksInPlace)
{
    // Blanks are spaces and tabs. Line breaks are kept and also stop the trimming, so " \n "
    // shrinks to the line break alone.
    struct Case {
        const char* id;
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"space and tab around", " \t50 2 17\t ", "50 2 17"},
        {"inner blanks stay", "50  2", "50  2"},
        {"only blanks", " \t \t", ""},
        {"empty", "", ""},
        {"line breaks stay", "\n 50 \r\n", "\n 50 \r\n"},
        {"line break inside blanks", " \n ", "\n"},
        {"nothing to trim", "abc", "abc"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // TrimBlanks changes its argument, and string literals must not be modified, so each text
        // is copied to a writable buffer first.
        strcpy(buffer, c.text);
        TrimBlanks(buffer);
        EXPECT_STREQ(buffer, c.trimmed) << c.id;
    }
}

TEST(TextHelpers, ReplaceFirstCommaAndCopyBounded)
{
    char text[16] = "1,5,6";
    ReplaceFirstComma(text);
    // Just the first comma becomes a point; the second stays.
    EXPECT_STREQ(text, "1.5,6");
    char target[8];
    CopyBounded(target, "abcdefghijk", sizeof target);
    // The size counts the terminator: 8 bytes hold seven characters and the closing zero.
    EXPECT_STREQ(target, "abcdefg");
    CopyBounded(target, "ab", sizeof target);
    // The buffer still held "abcdefg", so reading back "ab" proves that a short copy is terminated
    // as well.
    EXPECT_STREQ(target, "ab");
}

}  // namespace
