// The conversion engine: finding relations, loading and storing the working
// registers, running chains.
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/state.h"
#include "core/types.h"
#include "support/library_fixture.h"
#include "vostrel.h"

namespace {

class Engine : public LibraryTest {};

TEST_F(Engine, FindsRelationsByContextIgnoringCaseAndByWholeCodes)
{
    AttachFile("loader_basic.reg");
    struct Case {
        const char* context;
        uint32_t code;
        bool found;
    } cases[] = {
        {"Praha", 0xC00002, true},      {"PRAHA", 0xC00002, true},   {"praha", 0x400003, true},
        {"Brno", 0xC00002, true},       {"Brno", 0x400003, false},   {"Praha", 0xC00000, false},
        {"Praha", 0x000002, false},     {"Praha", 0x1800002, false}, {"Praha", 0xC00006, false},
        {"Prah", 0xC00002, false},      {"Praha1", 0xC00002, false}, {"", 0xC00002, false},
        {"Prahaxxxx", 0xC00002, false},  // longer than 8 characters
    };
    for (const Case& c : cases) {
        const Relation* found = FindRelation(c.context, c.code);
        EXPECT_EQ(found != nullptr, c.found) << c.context << " " << std::hex << c.code;
        if (found) {
            EXPECT_EQ(found->recountTyp, c.code);
        }
    }
}

TEST_F(Engine, AnEmptyTableConvertsNothingAndWritesNothing)
{
    AttachFile("loader_no_root.reg");
    int32_t in[2] = {1, 2}, out[2] = {7, 8};
    RecountRequest request = {"Praha", 0xC00002, &in[0], &in[1], &out[0], &out[1]};
    EXPECT_EQ(RecountCoord(&request), 0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
}

TEST_F(Engine, ARequestWithoutARelationTouchesNoRegister)
{
    AttachFile("loader_basic.reg");
    ThreadRegisters().intX = 11;
    ThreadRegisters().realX = 2.5;
    int32_t in[2] = {1, 2}, out[2] = {7, 8};
    RecountRequest request = {"Olomouc", 0xC00002, &in[0], &in[1], &out[0], &out[1]};
    EXPECT_EQ(RecountCoord(&request), 0);
    EXPECT_EQ(ThreadRegisters().intX, 11);
    EXPECT_EQ(ThreadRegisters().realX, 2.5);
    EXPECT_EQ(out[0], 7);
}

TEST_F(Engine, AnUnterminatedContextNameInTheRequestMatchesNothing)
{
    AttachFile("loader_basic.reg");
    int32_t in[2] = {1, 2}, out[2] = {7, 8};
    RecountRequest request = {"", 0xC00002, &in[0], &in[1], &out[0], &out[1]};
    memcpy(request.contextName, "PrahaPrah", 9);  // nine characters, no NUL
    EXPECT_EQ(RecountCoord(&request), 0);
}

TEST_F(Engine, ATextInputLongerThanTheRegisterIsRefusedUntouched)
{
    AttachFile("library.reg");
    strcpy(ThreadRegisters().text, "before");
    char input[80];
    memset(input, 'A', 64);
    input[64] = '\0';  // 64 characters: one more than the register holds
    int32_t out[2] = {7, 8};
    RecountRequest request = {"Test", 0x1400004, input, nullptr, &out[0], &out[1]};
    EXPECT_EQ(RecountCoord(&request), 0);
    EXPECT_STREQ(ThreadRegisters().text, "before");
    EXPECT_EQ(out[0], 7);
}

// Chains whose real result is not finite: a Cone inverse with a negative
// cone constant (a fractional power of a negative ratio), a Cone model whose
// semi-minor axis exceeds its semi-major axis (no eccentricity), a ConeAlb
// inverse outside the arcsine's domain.
const char kNonFiniteChains[] = "REGEDIT4\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Cone]\n"
                                "\"South\"=\"6378137,6356752.314245,-50,15,Inverse\"\n"
                                "\"Flat\"=\"6356752.314245,6378137,50,15,Inverse\"\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\ConeAlb]\n"
                                "\"Albers\"=\"6371000,45,55,15,Inverse\"\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\SOUTH\\Sevrinka_FiLambda]\n"
                                "\"1\"=\"Cone,South\"\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\FLAT\\Sevrinka_FiLambda]\n"
                                "\"1\"=\"Cone,Flat\"\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\ALBERS\\Sevrinka_FiLambda]\n"
                                "\"1\"=\"ConeAlb,Albers\"\n";

TEST_F(Engine, ARealResultThatIsNotFiniteFailsWithTheOutputsUnwritten)
{
    AttachText(kNonFiniteChains);
    const uint32_t code = VOSTREL_RECOUNT_TYP(1, 2);
    const struct {
        const char* context;
        int32_t x, y;
    } cases[] = {
        {"SOUTH", 1000, 2000},
        {"FLAT", 1000, 2000},
        {"ALBERS", 0, 40000000},
    };
    for (const auto& c : cases) {
        int32_t x = c.x, y = c.y;
        double outX = 12.5, outY = -7.25;
        RecountRequest request = MakeRecountRequest(c.context, code, &x, &y, &outX, &outY);
        EXPECT_EQ(RecountCoord(&request), 0) << c.context;
        EXPECT_EQ(outX, 12.5) << c.context;
        EXPECT_EQ(outY, -7.25) << c.context;

        // The text exports leave their placeholders: RecountCoordTxt its
        // empty outputs, DisplaySevrinka "nedefinováno".
        char xText[64], yText[64], xOut[64] = "x", yOut[64] = "y";
        snprintf(xText, sizeof xText, "%d", (int)c.x);
        snprintf(yText, sizeof yText, "%d", (int)c.y);
        EXPECT_EQ(RecountCoordTxt(c.context, code, xText, yText, xOut, yOut), 0) << c.context;
        EXPECT_STREQ(xOut, "") << c.context;
        EXPECT_STREQ(yOut, "") << c.context;
        char undefinedX[64], undefinedY[64];
        const int32_t host[2] = {c.x, c.y};
        const int32_t hostZero[2] = {0, 0};
        ASSERT_EQ(DisplaySevrinka("NONE", 2, hostZero, undefinedX, undefinedY, 0), 0);  // the placeholders
        EXPECT_EQ(DisplaySevrinka(c.context, 2, host, xOut, yOut, 0), 0) << c.context;
        EXPECT_STREQ(xOut, undefinedX) << c.context;
        EXPECT_STREQ(yOut, undefinedY) << c.context;
    }
}

// The run report sees every step that runs, with its position and result,
// up to the one that fails: here the third, a Czech point having no 100 km
// square of the National Grid.
std::vector<std::pair<uint32_t, int>> g_reported;
void RecordStep(const Relation* relation, uint32_t position, int result, const WorkRegisters& reg)
{
    g_reported.emplace_back(position, result);
}

TEST_F(Engine, TheRunReportNamesTheStepThatFailed)
{
    AttachText("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\Krovak_OrdSurv]\n"
               "\"1\"=\"Special,Krovak_FiLambda\"\n\"2\"=\"Special,FiLambda_NatGrid\"\n"
               "\"3\"=\"Special,NatGrid_OrdSurv\"\n");
    int32_t in[2] = {1042000, 742000};
    char out[64] = "unwritten";
    RecountRequest request = {"T", 0xC00005, &in[0], &in[1], out, nullptr};
    g_reported.clear();
    g_runReport = RecordStep;
    int32_t result = RecountCoord(&request);
    g_runReport = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(out, "unwritten");
    const std::vector<std::pair<uint32_t, int>> expected = {{0, 1}, {1, 1}, {2, 0}};
    EXPECT_EQ(g_reported, expected);

    g_reported.clear();
    EXPECT_EQ(RecountCoord(&request), 0);
    EXPECT_TRUE(g_reported.empty()) << "without a report procedure nothing is reported";
}

TEST_F(Engine, TheRequestRecordIsPackedAsCallersLayItOut)
{
    EXPECT_EQ(offsetof(RecountRequest, recountTyp), 9u);
    EXPECT_EQ(offsetof(RecountRequest, inX), 13u);
    EXPECT_EQ(sizeof(RecountRequest), 9u + 4u + 4u * sizeof(void*));
}

}  // namespace
