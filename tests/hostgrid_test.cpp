// The host grid steps "Cr_FiLambda_Sevrinka" and "Cr_Sevrinka_FiLambda"
// beyond their cases in cases/hostgrid.cases: the longitude scale of x,
// geographic points coming back within a few metres, and the fixture
// builtin_hostgrid.reg with its two-step round trip through RecountCoord.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include "support/library_fixture.h"
#include "support/step_cases.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kDegree = kPi / 180;
const double kUnitsPerRadian = 406393.2345;
const uint32_t kHostRoundTrip = VOSTREL_RECOUNT_TYP(VOSTREL_SEVRINKA, VOSTREL_SEVRINKA);

uint32_t ToHost() { return BuiltinStepCode("Cr_FiLambda_Sevrinka"); }
uint32_t ToFiLambda() { return BuiltinStepCode("Cr_Sevrinka_FiLambda"); }

// x moves by one unit per 1/406393.2345 rad of longitude, whatever the
// latitude; y does not depend on the longitude.
TEST(HostGridStep, OneUnitOfXIsOneUnitOfLongitude)
{
    for (int32_t x = -50000; x <= 50000; x += 12345) {
        double phi0, lambda0, phi1, lambda1;
        RunGridToGeo(ToFiLambda(), x, 500, &phi0, &lambda0);
        RunGridToGeo(ToFiLambda(), x + 1, 500, &phi1, &lambda1);
        EXPECT_NEAR((lambda1 - lambda0) * kUnitsPerRadian, 1.0, 1e-6) << "x " << x;
        EXPECT_EQ(phi0, phi1) << "x " << x;
    }
}

// The other way round the two cubics are not exact inverses: the latitude
// comes back within a few metres (half a unit of y is about 5 m), the
// longitude within the rounding of x (half a unit).
TEST(HostGridStep, GeographicPointsComeBackWithinAFewMetres)
{
    const double kMetre = 1 / 6371000.0;
    int failures = 0;
    for (double lat = 45.9; lat <= 53.8; lat += 0.0371) {
        for (double lon = 12.0; lon <= 19.0; lon += 0.0533) {
            int32_t x, y;
            double phi, lambda;
            ASSERT_EQ(RunGeoToGrid(ToHost(), lat * kDegree, lon * kDegree, &x, &y), 1) << lat << " " << lon;
            ASSERT_EQ(RunGridToGeo(ToFiLambda(), x, y, &phi, &lambda), 1) << "(" << x << ", " << y << ")";
            double north = fabs(phi - lat * kDegree) / kMetre;
            double units = fabs(lambda - lon * kDegree) * kUnitsPerRadian;
            if ((north > 6.0 || units > 0.5 + 1e-6) && ++failures <= 5)
                ADD_FAILURE() << lat << "° " << lon << "°: off by " << north << " m in latitude, " << units
                              << " units in longitude";
        }
    }
}

class HostGridRelations : public LibraryTest {
protected:
    void SetUp() override { AttachFile("builtin_hostgrid.reg"); }
};

TEST_F(HostGridRelations, FixtureHoldsTheRelations) { ASSERT_EQ(g_module.relationCount, 3u) << DumpRelations(); }

// The context is named in another case than the fixture's.
TEST_F(HostGridRelations, RoundTripRelationGivesBackTheGridPairs)
{
    const GridRange kMap = {
        "x over the map, |y| up to 40000, every 4013 by 1601", -100000, 100000, 4013, -40000, 40000, 1601};
    ExpectRoundTripRelation("HOST", kHostRoundTrip, kMap);
}

}  // namespace
