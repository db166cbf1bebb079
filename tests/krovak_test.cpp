// The Krovak steps "FiLambda_Krovak" and "Krovak_FiLambda" beyond their
// cases in cases/krovak.cases: geographic points over the territory coming
// back within the grid rounding, and the fixture builtin_krovak.reg with its
// two-step round trip through RecountCoord.
#include <gtest/gtest.h>

#include <stdint.h>

#include "support/library_fixture.h"
#include "support/step_cases.h"

namespace {

const uint32_t kKrovakRoundTrip = VOSTREL_RECOUNT_TYP(VOSTREL_KROVAK, VOSTREL_KROVAK);

// Geographic points come back within the rounding of the grid: half a metre
// in each of X and Y, so well under a metre on the ground (arcs on a sphere
// of 6378 km, roughly).
TEST(KrovakStep, GeographicPointsComeBackWithinTheGridRounding)
{
    const GeoRange kTerritory = {"the territory and around it", 47.5, 51.2, 0.0731, 12.0, 22.6, 0.0917};
    ExpectGeographicPointsComeBack(BuiltinStepCode("FiLambda_Krovak"), BuiltinStepCode("Krovak_FiLambda"), kTerritory,
                                   6378000.0, 0.75);
}

class KrovakRelations : public LibraryTest {
protected:
    void SetUp() override { AttachFile("builtin_krovak.reg"); }
};

TEST_F(KrovakRelations, FixtureHoldsTheRelations) { ASSERT_EQ(g_module.relationCount, 3u) << DumpRelations(); }

// The context is named in another case than the fixture's.
TEST_F(KrovakRelations, RoundTripRelationGivesBackTheGridPairs)
{
    const GridRange kTerritory = {"the territory every 7 by 9 km", 900000, 1250000, 7013, 400000, 950000, 9011};
    ExpectRoundTripRelation("krovak", kKrovakRoundTrip, kTerritory);
}

}  // namespace
