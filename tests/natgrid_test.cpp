// The National Grid steps beyond their cases in cases/natgrid.cases: the
// passes of the footpoint iteration and the residuals it meets, every 32-bit
// pair ending the iteration, dense round trips over every 100 km square of
// Great Britain and the north of Shetland, and the fixture
// builtin_natgrid.reg through RecountCoord.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>

#include <string>

#include "builtin/builtin.h"
#include "core/extended.h"
#include "support/library_fixture.h"
#include "support/step_cases.h"

namespace {

const double kPhi0 = 0.8552113334772;  // 49° N as the steps hold it

const uint32_t kFiLambdaToNatGrid = 2u << 22 | 4;
const uint32_t kNatGridToNatGrid = 4u << 22 | 4;

uint32_t ToNatGrid() { return BuiltinStepCode("FiLambda_NatGrid"); }
uint32_t ToFiLambda() { return BuiltinStepCode("NatGrid_FiLambda"); }

// The passes the footpoint iteration takes for a northing.
int FootpointPasses(int32_t north)
{
    int passes = -1;
    FindFootpointLatitude(north, &passes);
    return passes;
}

// ---------------------------------------------------------------------------
// The footpoint iteration.

// The passes of the inverse cases inv.1 and inv.2 of cases/natgrid.cases.
TEST(NatGridInverse, PassesOfTheReferenceCases)
{
    EXPECT_EQ(FootpointPasses(313177), 2) << "the worked example takes two passes";
    EXPECT_EQ(FootpointPasses(-100000), 0) << "the false origin: the first residual is nil";
}

// The meridian arc against the residuals of the footpoint iteration: at
// northing 1000000 the first pass leaves -0.106 m; at 1300000 the first
// estimate already overshoots by 98.3 m (both published with the grid steps'
// definition). The first residual at 1000000, 161.256 m, is this arc's own:
// a regression value that pins the 80-bit arc between the two.
TEST(NatGridInverse, MeridianArcGivesTheKnownResiduals)
{
    const Extended aF0 = 6375020.481L, phi0 = 0.8552113334772L;
    EXPECT_NEAR((double)MeridianArc(kPhi0), 0.0, 1e-6);

    Extended arc = 1300000.0L + 100000.0L;
    double phi = arc / aF0 + phi0;
    double m = MeridianArc(phi);
    EXPECT_NEAR((double)(arc - m), -98.333, 0.001);

    arc = 1000000.0L + 100000.0L;
    phi = arc / aF0 + phi0;
    m = MeridianArc(phi);
    EXPECT_NEAR((double)(arc - m), 161.256, 0.001);
    phi = (arc - m) / aF0 + phi;
    m = MeridianArc(phi);
    EXPECT_NEAR((double)(arc - m), -0.106, 0.001);
}

// The iteration goes on while the ABSOLUTE residual exceeds 0.0001 m. Pin the
// fault of a signed test: it stopped at once on a first estimate that
// overshoots, which it does in the north of Shetland from northing 1202416 up,
// leaving the point metres off. The passes these northings take; their pairs
// come back exactly (cases rt.* of cases/natgrid.cases).
TEST(NatGridInverse, OvershootingFirstEstimateIsIteratedToTheEnd)
{
    const struct {
        const char* id;
        int32_t north;
        int passes;
    } cases[] = {
        {"one pass leaves -0.106 m: iterated once more", 1000000, 2},
        {"first estimate overshoots by 98.3 m", 1300000, 3},
        {"first northing whose first estimate overshoots by half a metre", 1202416, 2},
        {"HP north-east corner (499999, 1299999)", 1299999, 3},
        {"HP north-west corner (400000, 1299999)", 1299999, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(FootpointPasses(c.north), c.passes) << c.id;
}

// Every 32-bit pair ends the iteration within its bound and the step
// succeeds; far from the grid the values are whatever the series give.
TEST(NatGridInverse, ExtremeIntegersTerminate)
{
    const int32_t values[] = {INT_MIN, INT_MIN + 1, -100000000, -6000000, -100000, 0, 1300000, 9000000, INT_MAX};
    for (int32_t e : values) {
        for (int32_t n : values) {
            const int passes = FootpointPasses(n);
            EXPECT_GE(passes, 0) << n;
            EXPECT_LE(passes, 64) << n;
            double phi = 0, lambda = 0;
            EXPECT_EQ(RunGridToGeo(ToFiLambda(), e, n, &phi, &lambda), 1) << e << " " << n;
        }
    }
}

// ---------------------------------------------------------------------------
// Dense round trips: grid pair to latitude and longitude and back, unchanged,
// in at most three passes of the iteration.

// The 100 km squares of Great Britain by east and north index.
const int kSquares[][2] = {
    {4, 12}, {3, 11}, {4, 11}, {3, 10}, {4, 10}, {0, 9}, {1, 9}, {2, 9}, {3, 9}, {0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8},
    {0, 7},  {1, 7},  {2, 7},  {3, 7},  {1, 6},  {2, 6}, {3, 6}, {4, 6}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {2, 4}, {3, 4},
    {4, 4},  {5, 4},  {2, 3},  {3, 3},  {4, 3},  {5, 3}, {6, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {1, 1},
    {2, 1},  {3, 1},  {4, 1},  {5, 1},  {6, 1},  {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
};
static_assert(sizeof kSquares / sizeof kSquares[0] == 53, "53 squares");

// Returns "" when the pair comes back unchanged within three passes, or a
// description of what went wrong.
std::string RoundTrip(int32_t east, int32_t north)
{
    const int passes = FootpointPasses(north);
    double phi = 0, lambda = 0;
    int32_t backEast = kUntouchedInt, backNorth = kUntouchedInt;
    const int inverse = RunGridToGeo(ToFiLambda(), east, north, &phi, &lambda);
    const int forward = RunGeoToGrid(ToNatGrid(), phi, lambda, &backEast, &backNorth);
    if (inverse == 1 && forward == 1 && passes <= 3 && backEast == east && backNorth == north) return "";
    char text[200];
    snprintf(text, sizeof text, "(%d, %d) -> (%.12f, %.12f) -> (%d, %d), results %d %d, %d passes", east, north, phi,
             lambda, backEast, backNorth, inverse, forward, passes);
    return text;
}

TEST(NatGridRoundTrip, EveryPointOfA2KmGridOverEverySquare)
{
    int points = 0, failures = 0;
    for (const auto& square : kSquares) {
        for (int i = 0; i <= 50; ++i) {
            for (int j = 0; j <= 50; ++j) {
                // Steps of 2 km, the last one on the square's last metre.
                const int32_t east = square[0] * 100000 + (i < 50 ? i * 2000 + (j % 7) : 99999);
                const int32_t north = square[1] * 100000 + (j < 50 ? j * 2000 + (i % 11) : 99999);
                const std::string failure = RoundTrip(east, north);
                ++points;
                if (!failure.empty() && ++failures <= 10) ADD_FAILURE() << failure;
            }
        }
    }
    EXPECT_EQ(failures, 0) << "of " << points << " points";
}

// The north of Shetland, where the first estimate of the footpoint
// overshoots: every 100 m of northing from 1202416 to the top of HP, on
// columns 1 km apart.
TEST(NatGridRoundTrip, NorthOfShetlandEvery100Metres)
{
    int points = 0, failures = 0;
    for (int32_t north = 1202416; north < 1300000; north += 100) {
        for (int32_t east = 400000 + (north % 1000); east < 500000; east += 1000) {
            const std::string failure = RoundTrip(east, north);
            ++points;
            if (!failure.empty() && ++failures <= 10) ADD_FAILURE() << failure;
        }
    }
    EXPECT_EQ(failures, 0) << "of " << points << " points";
    EXPECT_GT(points, 90000);
}

// ---------------------------------------------------------------------------
// The same through the export, with one-step relations from a fixture.

class NatGridExport : public LibraryTest {
protected:
    void SetUp() override { AttachFile("builtin_natgrid.reg"); }
};

TEST_F(NatGridExport, FixtureHoldsTheRelations)
{
    EXPECT_EQ(DumpRelations(), "GB 800004 2 1 6\n"
                               "GB 1000002 1 2 5\n"
                               "GB 1000004 1 1 5 6\n");
}

// The context is looked up whatever its case: the worked example through
// "gb" (the fixture spells it "GB").
TEST_F(NatGridExport, ContextInLowerCase)
{
    double phi = 0.91904797793234094, lambda = 0.029983387920240814;
    int32_t east = kUntouchedInt, north = kUntouchedInt;
    RecountRequest request = MakeRecountRequest("gb", kFiLambdaToNatGrid, &phi, &lambda, &east, &north);
    EXPECT_EQ(RecountCoord(&request), 1);
    EXPECT_EQ(east, 651410);
    EXPECT_EQ(north, 313177);
}

TEST_F(NatGridExport, RoundTripChainReturnsThePair)
{
    const struct {
        const char* id;
        int32_t east, north;
    } cases[] = {
        {"worked example", 651410, 313177},     {"false origin", 400000, -100000},
        {"overshoot 1000000", 400000, 1000000}, {"overshoot 1300000", 400000, 1300000},
        {"Shetland", 446123, 1250321},          {"far west NA", 0, 900000},
        {"far east TG", 699999, 399999},        {"TV corner", 599999, 0},
    };
    for (const auto& c : cases) {
        int32_t east = c.east, north = c.north, outEast = kUntouchedInt, outNorth = kUntouchedInt;
        RecountRequest request = {"GB", kNatGridToNatGrid, &east, &north, &outEast, &outNorth};
        EXPECT_EQ(RecountCoord(&request), 1) << c.id;
        EXPECT_EQ(outEast, c.east) << c.id;
        EXPECT_EQ(outNorth, c.north) << c.id;
    }
}

}  // namespace
