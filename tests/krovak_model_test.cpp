// The Krovak model family (the closed form of the national definition) over
// the models of fixtures/models_krovak.reg: the inverse back to the point,
// integer round trips, the false origin, the family word in configuration,
// and points far outside the territory, which fail or return without a trap
// or a hang. The published worked example and a second reference point,
// rounded and unrounded and back, are in cases/krovak_model.cases.
#include <gtest/gtest.h>

#include <math.h>

#include <string>

#include "core/engine.h"
#include "core/state.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/krovak.h"
#include "models/linear.h"
#include "support/library_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kDegree = kPi / 180;

double Dms(int degrees, int minutes, double seconds) { return (degrees + minutes / 60.0 + seconds / 3600.0) * kDegree; }

class KrovakFamily : public LibraryTest {
protected:
    void SetUp() override { AttachFile("models_krovak.reg"); }

    const KrovakModel* Model(const char* name)
    {
        const ModelTable& table = g_module.models[kFamilyKrovak];
        for (uint32_t index = 0; index < table.count; ++index) {
            const KrovakModel* m = (const KrovakModel*)ModelRecord(kFamilyKrovak, index);
            if (strcmp(m->name, name) == 0) return m;
        }
        ADD_FAILURE() << "no Krovak model " << name;
        return nullptr;
    }

    // Runs the model's step on the registers; returns its result.
    int Run(const char* name)
    {
        const KrovakModel* m = Model(name);
        return m == nullptr ? -1 : RunKrovakStep(m, ThreadRegisters());
    }
};

// The projection and its inverse in long double, before rounding, at the
// points of the reference cases (cases/krovak_model.cases): the inverse
// comes back to the point.
TEST_F(KrovakFamily, InverseOfTheProjectionComesBackToThePoint)
{
    const KrovakModel* m = Model("SJTSK_Inv");
    ASSERT_NE(m, nullptr);
    const double points[][2] = {{Dms(50, 12, 32.442), Dms(16, 50, 59.179)}, {49.5 * kDegree, 15 * kDegree}};
    for (const auto& p : points) {
        long double x = 0, y = 0, lat = 0, lon = 0;
        ASSERT_TRUE(ProjectKrovak(*m, p[0], p[1], &x, &y));
        ASSERT_TRUE(UnprojectKrovak(*m, x, y, &lat, &lon));
        EXPECT_NEAR((double)lat, p[0], 1e-12) << p[0] << ", " << p[1];
        EXPECT_NEAR((double)lon, p[1], 1e-12) << p[0] << ", " << p[1];
    }
}

TEST_F(KrovakFamily, IntegerPairsComeBackUnchanged)
{
    for (int32_t x = 930000; x <= 1230000; x += 12345)
        for (int32_t y = 430000; y <= 910000; y += 23456) {
            ThreadRegisters().intX = x;
            ThreadRegisters().intY = y;
            ASSERT_EQ(Run("SJTSK_Inv"), 1);
            ASSERT_EQ(Run("SJTSK"), 1);
            EXPECT_EQ(ThreadRegisters().intX, x) << x << " " << y;
            EXPECT_EQ(ThreadRegisters().intY, y) << x << " " << y;
        }
}

TEST_F(KrovakFamily, FalseNorthingAndEastingAddToSouthingAndWesting)
{
    ThreadRegisters().realX = Dms(50, 12, 32.442);
    ThreadRegisters().realY = Dms(16, 50, 59.179);
    ASSERT_EQ(Run("Shifted"), 1);
    EXPECT_EQ(ThreadRegisters().intX, 1050539 - 1000000);
    EXPECT_EQ(ThreadRegisters().intY, 568991 - 5000000);
}

TEST_F(KrovakFamily, TheFamilyWordAndItsBeginningLoadAsChainsThroughRecountCoord)
{
    EXPECT_EQ(g_module.models[kFamilyKrovak].count, 5u);
    double lat = Dms(50, 12, 32.442), lon = Dms(16, 50, 59.179);
    int32_t x = 0, y = 0;
    RecountRequest forward = MakeRecountRequest("T", VOSTREL_RECOUNT_TYP(2, 3), &lat, &lon, &x, &y);
    ASSERT_EQ(RecountCoord(&forward), 1);
    EXPECT_EQ(x, 1050539);
    EXPECT_EQ(y, 568991);
    double backLat = 0, backLon = 0;
    RecountRequest inverse = MakeRecountRequest("T", VOSTREL_RECOUNT_TYP(3, 2), &x, &y, &backLat, &backLon);
    ASSERT_EQ(RecountCoord(&inverse), 1);
    EXPECT_NEAR(backLat, lat, 1e-6);  // within the rounding to whole metres
    EXPECT_NEAR(backLon, lon, 1e-6);
}

// Far outside the territory, or a degenerate model: the step fails with its
// output registers untouched, or succeeds with finite values; it never traps
// and never runs on.
struct FarCase {
    const char* model;
    double realX, realY;
    int32_t intX, intY;
};

const FarCase kFarCases[] = {
    {"SJTSK", kPi / 2, 0, 0, 0},     // the north pole
    {"SJTSK", -kPi / 2, 0, 0, 0},    // the south pole
    {"SJTSK", -1.2, 3.0, 0, 0},      // the far side of the Earth
    {"SJTSK", 1e300, -1e300, 0, 0},  // no angle at all
    {"SJTSK", NAN, 0.3, 0, 0},       // not a number
    {"SJTSK", 0.8, INFINITY, 0, 0},  // an infinite longitude
    {"SJTSK_Inv", 0, 0, 0, 0},       // the cone's apex
    {"SJTSK_Inv", 0, 0, INT32_MAX, INT32_MIN},
    {"SJTSK_Inv", 0, 0, -2000000000, 5},  // north of the apex
    {"SJTSK_Inv", 0, 0, 1, 2000000000},
    {"Bad", 0.87, 0.29, 0, 0},  // b > a: no eccentricity
    {"Bad_Inv", 0, 0, 1050539, 568991},
};

TEST_F(KrovakFamily, FarOutsideTheTerritoryFailsOrGivesFiniteValues)
{
    for (const FarCase& c : kFarCases) {
        const KrovakModel* m = Model(c.model);
        ASSERT_NE(m, nullptr);
        ThreadRegisters().realX = c.realX;
        ThreadRegisters().realY = c.realY;
        ThreadRegisters().intX = c.intX;
        ThreadRegisters().intY = c.intY;
        const double beforeX = c.realX, beforeY = c.realY;
        const int result = RunKrovakStep(m, ThreadRegisters());
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.realX) + " " + std::to_string(c.realY) + " " +
                     std::to_string(c.intX) + " " + std::to_string(c.intY));
        if (m->forward != 0) {
            if (result == 0) {
                EXPECT_EQ(ThreadRegisters().intX, c.intX);
                EXPECT_EQ(ThreadRegisters().intY, c.intY);
            }
        } else if (result == 0) {
            EXPECT_TRUE(memcmp(&ThreadRegisters().realX, &beforeX, sizeof beforeX) == 0);
            EXPECT_TRUE(memcmp(&ThreadRegisters().realY, &beforeY, sizeof beforeY) == 0);
        } else {
            EXPECT_TRUE(isfinite(ThreadRegisters().realX) && isfinite(ThreadRegisters().realY));
        }
    }
}

}  // namespace
