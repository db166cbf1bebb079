// The built shared library as a host sees it: its exports, its reading of
// the real configuration store at load, and its independence of the host's
// floating-point environment.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include "dll/library_loader.h"

namespace {

const char* const kExportNames[] = {
    "RecountCoord",          "RecountCoordTxt", "ScanFiLambda",     "DisplayCoord",   "DisplaySevrinka",
    "CoordToSevrinka",       "LoadCoordString", "LoadCoordModel",   "EnumCoordTypes", "IsRelation",
    "GetRecountTyp",         "FillCoordCombo",  "RecountCoordJava", "GoToCoord",      "RecountCoordArray",
    "RecountCoordArrayReal", "ExpandGridRef",
};

typedef int32_t(VOSTREL_CALL* RecountCoordFn)(RecountRequest*);
typedef uint32_t(VOSTREL_CALL* GetRecountTypFn)(const char*);
typedef int32_t(VOSTREL_CALL* RecountCoordArrayFn)(const char*, uint32_t, int32_t, const void*, const void*, void*,
                                                   void*, int32_t*);

class Library : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        UseConfiguration(std::string(VOSTREL_FIXTURES) + "/library.reg");
        library_ = LoadVostrel();
    }
    static void TearDownTestSuite()
    {
        if (library_) UnloadVostrel(library_);
        library_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(library_, nullptr) << "the library did not load"; }
    static void* library_;
};
void* Library::library_;

TEST_F(Library, ExportsTheSeventeenFunctionsAtTheirOrdinals)
{
    for (unsigned i = 0; i < 17; ++i) {
        void* byName = FindExport(library_, kExportNames[i]);
        EXPECT_NE(byName, nullptr) << kExportNames[i];
#if defined(_WIN32)
        EXPECT_EQ(FindExportByOrdinal(library_, i + 1), byName) << kExportNames[i] << " at ordinal " << i + 1;
#endif
    }
#if defined(_WIN32)
    EXPECT_EQ(FindExport(library_, "RecountCoord@4"), nullptr);  // undecorated only
    EXPECT_EQ(FindExport(library_, "_RecountCoord@4"), nullptr);
    EXPECT_EQ(FindExport(library_, "RecountCoordArray@32"), nullptr);
    EXPECT_EQ(FindExport(library_, "RecountCoordArrayReal@32"), nullptr);
    EXPECT_EQ(FindExport(library_, "ExpandGridRef@12"), nullptr);
    EXPECT_EQ(FindExportByOrdinal(library_, 18), nullptr);
#endif
    EXPECT_EQ(FindExport(library_, "LibraryEntry"), nullptr);
    EXPECT_EQ(FindExport(library_, "g_module"), nullptr);
}

TEST_F(Library, DecodesRelationNames)
{
    auto getRecountTyp = (GetRecountTypFn)FindExport(library_, "GetRecountTyp");
    ASSERT_NE(getRecountTyp, nullptr);
    EXPECT_EQ(getRecountTyp("Krovak_FiLambda"), 0xC00002u);
    EXPECT_EQ(getRecountTyp("Sevrinka"), 0xffffu);
}

#if defined(__i386__) || defined(__x86_64__)
uint16_t ReadControlWord()
{
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
void LoadControlWord(uint16_t cw) { asm volatile("fnclex\n\tfldcw %0" : : "m"(cw)); }
uint16_t ReadStatusFlags()
{
    uint16_t sw;
    asm volatile("fnstsw %0" : "=m"(sw));
    return sw & 0x3F;
}
uint32_t ReadMxcsr()
{
    uint32_t value;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}
void LoadMxcsr(uint32_t value) { asm volatile("ldmxcsr %0" : : "m"(value)); }

struct Conversion {
    uint32_t code;
    int32_t inX, inY;
};

const Conversion kConversions[] = {
    {0x400003, 10000, -10000},   {0xC00001, 1050543, 568991}, {0xC00002, 0, 0},
    {0xC00002, 1000000, 700000}, {0x1000002, 651410, 313177}, {0x1C00002, 458609, -5548520},
    {0x1000005, 515783, 125731},
};

// Runs the conversions and gathers their results as text.
std::string Convert(RecountCoordFn recount)
{
    std::string out;
    for (const Conversion& c : kConversions) {
        int32_t ix = c.inX, iy = c.inY;
        union {
            int32_t i[2];
            double d[1];
        } x{}, y{};
        char text[64] = "";
        RecountRequest request = {"Test", c.code, &ix, &iy, (c.code & 0xffff) == 5 ? (void*)text : (void*)&x, &y};
        int32_t ok = recount(&request);
        char line[200];
        snprintf(line, sizeof line, "%x %d %08x%08x %08x%08x %s\n", c.code, ok, (unsigned)x.i[1], (unsigned)x.i[0],
                 (unsigned)y.i[1], (unsigned)y.i[0], text);
        out += line;
    }
    return out;
}

// The results of Convert without its text relation (0x1000005, a grid reference).
std::string PairLines(const std::string& lines)
{
    std::string out;
    for (size_t start = 0; start < lines.size();) {
        size_t end = lines.find('\n', start);
        std::string line = lines.substr(start, end - start + 1);
        if (line.rfind("1000005 ", 0) != 0) out += line;
        start = end + 1;
    }
    return out;
}

// The same conversions through RecountCoordArray, one point per call, in the
// text of Convert; the text relation, which the batch does not convert,
// must give 0 and status 0.
std::string ConvertArray(RecountCoordArrayFn recountArray)
{
    std::string out;
    for (const Conversion& c : kConversions) {
        union {
            int32_t i[2];
            double d[1];
        } x{}, y{};
        int32_t status = 7;
        int32_t ok = recountArray("Test", c.code, 1, &c.inX, &c.inY, &x, &y, &status);
        if (ok != status) out += "status differs\n";
        if ((c.code & 0xffff) == 5) {
            if (ok != 0 || status != 0) out += "the text relation converted\n";
            continue;
        }
        char line[200];
        snprintf(line, sizeof line, "%x %d %08x%08x %08x%08x \n", c.code, ok, (unsigned)x.i[1], (unsigned)x.i[0],
                 (unsigned)y.i[1], (unsigned)y.i[0]);
        out += line;
    }
    return out;
}

// The batch through the loaded library gives RecountCoord's results: the
// same bytes for each pair, and over a whole array what one call of
// RecountCoord per point gives.
TEST_F(Library, ConvertsArraysAsRecountCoordConvertsPoints)
{
    auto recount = (RecountCoordFn)FindExport(library_, "RecountCoord");
    auto recountArray = (RecountCoordArrayFn)FindExport(library_, "RecountCoordArray");
    ASSERT_NE(recount, nullptr);
    ASSERT_NE(recountArray, nullptr);
    EXPECT_EQ(ConvertArray(recountArray), PairLines(Convert(recount)));

    // Krovak to latitude and longitude over a line of 64 points across Czechia.
    const int n = 64;
    int32_t inX[n], inY[n], status[n];
    double outX[n], outY[n];
    for (int i = 0; i < n; ++i) {
        inX[i] = 1000000 + 4000 * i;
        inY[i] = 450000 + 7000 * i;
    }
    EXPECT_EQ(recountArray("Test", 0xC00002, n, inX, inY, outX, outY, status), n);
    for (int i = 0; i < n; ++i) {
        double x, y;
        RecountRequest request = {"Test", 0xC00002, &inX[i], &inY[i], &x, &y};
        ASSERT_EQ(recount(&request), 1) << i;
        EXPECT_EQ(status[i], 1) << i;
        EXPECT_EQ(memcmp(&x, &outX[i], sizeof x), 0) << i;
        EXPECT_EQ(memcmp(&y, &outY[i], sizeof y), 0) << i;
    }
}

// A host built with another compiler may run the x87 unit at 53 bits with
// exceptions unmasked. The library must give the same results as under its
// own environment, raise no trap, and hand back the host's words unchanged.
TEST_F(Library, IgnoresTheHostsFloatingPointEnvironment)
{
    auto recount = (RecountCoordFn)FindExport(library_, "RecountCoord");
    auto recountArray = (RecountCoordArrayFn)FindExport(library_, "RecountCoordArray");
    ASSERT_NE(recount, nullptr);
    ASSERT_NE(recountArray, nullptr);
    uint16_t savedCw = ReadControlWord();
    uint32_t savedMxcsr = ReadMxcsr();
    std::string reference = Convert(recount);
    std::string referenceArray = ConvertArray(recountArray);

    const uint16_t hostCw = 0x0260;     // 53-bit precision; invalid, zero-divide, overflow unmasked
    const uint32_t hostMxcsr = 0x1900;  // invalid, zero-divide, overflow unmasked
    LoadControlWord(hostCw);
    LoadMxcsr(hostMxcsr);
    std::string hosted = Convert(recount);
    uint16_t cwAfter = ReadControlWord();
    uint16_t flagsAfter = ReadStatusFlags();
    uint32_t mxcsrAfter = ReadMxcsr();
    std::string hostedArray = ConvertArray(recountArray);
    uint16_t cwAfterArray = ReadControlWord();
    uint16_t flagsAfterArray = ReadStatusFlags();
    uint32_t mxcsrAfterArray = ReadMxcsr();
    LoadControlWord(savedCw);
    LoadMxcsr(savedMxcsr);

    // The configuration was read from the real store: the conversions succeed.
    EXPECT_NE(reference.find("400003 1 "), std::string::npos) << reference;
    EXPECT_NE(reference.find("1000005 1 "), std::string::npos) << reference;
    EXPECT_EQ(hosted, reference);
    EXPECT_EQ(cwAfter, hostCw);
    EXPECT_EQ(flagsAfter, 0u);                             // the x87 flags the library raised are cleared
    EXPECT_EQ(mxcsrAfter & 0xFFC0u, hostMxcsr & 0xFFC0u);  // control bits restored
    EXPECT_EQ(mxcsrAfter & 0x3Fu, 0u);                     // and no flag left raised by the library
    EXPECT_EQ(hostedArray, referenceArray);
    EXPECT_EQ(cwAfterArray, hostCw);
    EXPECT_EQ(flagsAfterArray, 0u);
    EXPECT_EQ(mxcsrAfterArray & 0xFFC0u, hostMxcsr & 0xFFC0u);
    EXPECT_EQ(mxcsrAfterArray & 0x3Fu, 0u);
}

// A host's own x87 flags survive a call, and the library adds none of its own.
TEST_F(Library, KeepsTheHostsFloatingPointFlags)
{
    auto recount = (RecountCoordFn)FindExport(library_, "RecountCoord");
    ASSERT_NE(recount, nullptr);
    uint16_t savedCw = ReadControlWord();
    LoadControlWord(0x037F);
    volatile long double one = 1, zero = 0;
    volatile long double infinite = one / zero;  // the host raises "zero divide" (0x04)
    (void)infinite;
    uint16_t before = ReadStatusFlags();
    Convert(recount);  // its work raises "inexact" and more
    uint16_t after = ReadStatusFlags();
    LoadControlWord(savedCw);
    EXPECT_EQ(before, 0x04u);
    EXPECT_EQ(after, before);
}

// Sets the x87 exception flags (the exceptions masked, so nothing is pending).
void LoadStatusFlags(uint16_t flags)
{
    struct {
        uint16_t control, pad0, status, pad1;
        uint32_t rest[5];
    } env;
    asm volatile("fnstenv %0" : "=m"(env));
    env.status = (uint16_t)((env.status & ~0x7Fu) | flags);
    asm volatile("fldenv %0" : : "m"(env));
}

// Whatever flags the host has raised in either unit, at 64 or 53 bits, a
// call hands them back exactly: none added, none cleared; and the results
// are those of a host with clear flags. (Flags: 0x01 invalid, 0x02
// denormal, 0x04 zero divide, 0x08 overflow, 0x10 underflow, 0x20 inexact.)
TEST_F(Library, HandsBackExactlyTheHostsFlags)
{
    auto recount = (RecountCoordFn)FindExport(library_, "RecountCoord");
    auto recountArray = (RecountCoordArrayFn)FindExport(library_, "RecountCoordArray");
    ASSERT_NE(recount, nullptr);
    ASSERT_NE(recountArray, nullptr);
    const uint16_t savedCw = ReadControlWord();
    const uint32_t savedMxcsr = ReadMxcsr();
    LoadControlWord(0x037F);
    LoadMxcsr(0x1F80);
    const std::string reference = Convert(recount) + ConvertArray(recountArray);
    const uint16_t controls[] = {0x037F, 0x027F};  // 64-bit and 53-bit precision, all masked
    const uint16_t x87Flags[] = {0x00, 0x20, 0x04, 0x24, 0x32, 0x3F};
    const uint32_t sseFlags[] = {0x00, 0x20, 0x3F};
    for (uint16_t control : controls)
        for (uint16_t x87 : x87Flags)
            for (uint32_t sse : sseFlags) {
                LoadControlWord(control);
                LoadStatusFlags(x87);
                LoadMxcsr(0x1F80 | sse);
                const std::string hosted = Convert(recount) + ConvertArray(recountArray);
                const uint16_t cwAfter = ReadControlWord(), x87After = ReadStatusFlags();
                const uint32_t mxcsrAfter = ReadMxcsr();
                LoadControlWord(0x037F);
                LoadMxcsr(0x1F80);
                SCOPED_TRACE(::testing::Message()
                             << std::hex << "control " << control << ", x87 flags " << x87 << ", SSE flags " << sse);
                EXPECT_EQ(hosted, reference);
                EXPECT_EQ(cwAfter, control);
                EXPECT_EQ(x87After, x87);
                EXPECT_EQ(mxcsrAfter, 0x1F80u | sse);
            }
    LoadControlWord(savedCw);
    LoadMxcsr(savedMxcsr);
}
#endif

}  // namespace
