// The WGS84 steps "FiLambda_WGS84" and "WGS84_FiLambda" and their routines
// UtmForward and UtmInverse beyond the cases in cases/wgs84.cases: the short
// π of the central meridian, southern pairs, the reduction of the longitude
// in the routine, the rounding of the negated northing and the ends of its
// range (at latitudes searched for), geographic points over zone 33 coming
// back, and the fixture builtin_wgs84.reg through RecountCoord.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include "builtin/builtin.h"
#include "support/library_fixture.h"
#include "support/step_cases.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kDegree = kPi / 180;
const uint32_t kToWgs84 = VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_WGS84);
const uint32_t kWgs84RoundTrip = VOSTREL_RECOUNT_TYP(VOSTREL_WGS84, VOSTREL_WGS84);

uint32_t ToWgs84() { return BuiltinStepCode("FiLambda_WGS84"); }
uint32_t ToFiLambda() { return BuiltinStepCode("WGS84_FiLambda"); }

// The degrees that "FiLambda_WGS84" hands to UtmForward for a register value:
// the radians times 57.29577951308232, rounded to double.
double StepDegrees(double radians) { return (double)(radians * 57.29577951308232L); }

double NorthingOf(double phi, double lambda)
{
    double east, north;
    UtmForward(StepDegrees(phi), StepDegrees(lambda), &east, &north);
    return north;
}

// A latitude in radians, within [lo, hi], at which the northing of the
// forward step is exactly `target` at the given longitude; NaN when none of
// the doubles near the crossing hits it. The northing grows with the
// latitude over the interval.
double FindLatitudeWithNorthing(double target, double lambda, double lo, double hi)
{
    for (int i = 0; i < 400; ++i) {
        double mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi) break;
        if (NorthingOf(mid, lambda) < target)
            lo = mid;
        else
            hi = mid;
    }
    double phi = lo;
    for (int i = 0; i < 64; ++i) phi = nextafter(phi, -INFINITY);
    for (int i = 0; i < 128; ++i, phi = nextafter(phi, INFINITY))
        if (NorthingOf(phi, lambda) == target) return phi;
    return NAN;
}

// The lower end of [lo, hi] after 200 halvings towards the latitude where the
// northing reaches `target`: the last latitude found whose northing is below
// it. The northing grows with the latitude over the interval.
double LatitudeBelowNorthing(double target, double lambda, double lo, double hi)
{
    for (int i = 0; i < 200; ++i) {
        double mid = lo + (hi - lo) / 2;
        if (NorthingOf(mid, lambda) < target)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// The short π of the routines shows in the central meridian: 15° of it,
// 15 × 3.14159265/180 = 0.2617993875 rad, lie 15 (π - 3.14159265)/180 =
// 2.99e-10 rad west of 15° of the true π (both worked by hand).
TEST(Wgs84Step, CentralMeridianIsFifteenDegreesOfTheShortPi)
{
    double phi, lambda;
    UtmInverse(0, 500000, &phi, &lambda);
    EXPECT_EQ(phi, 0.0);
    EXPECT_NEAR(lambda, 0.2617993875, 1e-16);
    EXPECT_NEAR(15 * kDegree - lambda, 2.99e-10, 0.01e-10);
}

// A pair made from a southern point is not undone: the inverse reads every
// northing as counted from the equator, so 10° S (northing 8894588 with the
// false northing) comes back as a point in the far north.
TEST(Wgs84Step, SouthernPairComesBackInTheNorth)
{
    double phi, lambda;
    ASSERT_EQ(RunGridToGeo(ToFiLambda(), 500000, -8894588, &phi, &lambda), 1);
    EXPECT_GT(phi, 80 * kDegree);
    EXPECT_LT(phi, 81 * kDegree);
    // A negative northing (a positive second integer) is a southern latitude.
    ASSERT_EQ(RunGridToGeo(ToFiLambda(), 500000, 1105412, &phi, &lambda), 1);
    EXPECT_NEAR(phi, -10 * kDegree, 1e-6);
}

// ---------------------------------------------------------------------------
// The longitude reduction of UtmForward: k = floor((λ° + 180)/360), so every
// longitude, below -180° as well, is projected as its value in [-180°, 180°).

struct ReductionCase {
    const char* id;
    double lonDeg, reducedDeg;
};

const ReductionCase kReductionCases[] = {
    {"red.1 375 is 15", 375, 15},
    {"red.2 -345 is 15 (a truncation would keep -345)", -345, 15},
    {"red.3 -200 is 160", -200, 160},
    {"red.4 -180.5 is 179.5", -180.5, 179.5},
    {"red.5 -540 is -180", -540, -180},
    {"red.6 -705 is 15", -705, 15},
    {"red.7 735 is 15", 735, 15},
    {"red.8 180 is -180", 180, -180},
    {"red.9 539.5 is 179.5", 539.5, 179.5},
    {"red.10 -180 stays", -180, -180},
    {"red.11 -179.5 stays", -179.5, -179.5},
    {"red.12 14.4214 stays", 14.4214, 14.4214},
};

TEST(Wgs84Step, UtmForwardReducesLongitudeByWholeTurns)
{
    for (const ReductionCase& c : kReductionCases) {
        double east, north, reducedEast, reducedNorth;
        UtmForward(50.0875, c.lonDeg, &east, &north);
        UtmForward(50.0875, c.reducedDeg, &reducedEast, &reducedNorth);
        EXPECT_EQ(east, reducedEast) << c.id;
        EXPECT_EQ(north, reducedNorth) << c.id;
    }
}

TEST(Wgs84Step, UtmForwardReferencePoints)
{
    double east, north;
    UtmForward(0, 15, &east, &north);
    EXPECT_EQ(east, 500000.0);
    EXPECT_EQ(north, 0.0);
    // The meridian arc is odd in the latitude: 10° S lies where 10° N lies,
    // counted back from the southern false northing; 8894588 is the
    // northing of the defining reference point at 10° S (case fwd.4 of
    // cases/wgs84.cases).
    double southEast, southNorth;
    UtmForward(10, 15, &east, &north);
    UtmForward(-10, 15, &southEast, &southNorth);
    EXPECT_EQ(southEast, 500000.0);
    EXPECT_NEAR(southNorth, 10000000 - north, 1e-8);
    EXPECT_NEAR(southNorth, 8894588, 0.5);
}

// ---------------------------------------------------------------------------
// The negated northing: intY = -floor(northing + 0.5) with the sum rounded to
// double before the floor, and the negation applied to the whole number.
// Latitudes are searched at which the forward routine gives exactly the
// northing of the row.

struct NorthingCase {
    const char* id;
    double northing;
    int32_t y;
};

const NorthingCase kNorthingCases[] = {
    {"nor.1 0.5 gives -1, not 0", 0.5, -1},
    {"nor.2 1.5 gives -2", 1.5, -2},
    {"nor.3 2.5 gives -3 (no rounding to even)", 2.5, -3},
    // One unit of the last place below 0.5: the sum 1 - 2^-54 is not a
    // double and rounds to 1 before the floor.
    {"nor.4 0.5 - 2^-54 gives -1 (the sum is a double)", 0.5 - 0x1p-54, -1},
    {"nor.5 0.5 - 2^-53 gives 0", 0.5 - 0x1p-53, 0},
    {"nor.6 0.49 gives 0", 0.49, 0},
    {"nor.7 5548359.5 gives -5548360", 5548359.5, -5548360},
};

TEST(Wgs84Step, NegatedNorthingRoundsTheWholeNumber)
{
    // Different longitudes give different neighbouring northings; a few are
    // tried until one hits the row's value exactly.
    const double kLongitudes[] = {15,   14.9, 15.1, 14.7, 15.3, 14.5, 15.5, 14.2, 15.8, 13.9,
                                  16.1, 13.5, 16.5, 13.1, 16.9, 12.6, 17.4, 12.2, 17.8, 12.0};
    for (const NorthingCase& c : kNorthingCases) {
        bool found = false;
        for (double lon : kLongitudes) {
            double lambda = lon * kDegree;
            double phi = FindLatitudeWithNorthing(c.northing, lambda, 0, 1.5);
            if (isnan(phi)) continue;
            found = true;
            int32_t x, y;
            EXPECT_EQ(RunGeoToGrid(ToWgs84(), phi, lambda, &x, &y), 1) << c.id;
            EXPECT_EQ(y, c.y) << c.id << ": latitude " << phi << " at " << lon << "°";
            break;
        }
        EXPECT_TRUE(found) << c.id << ": no latitude found with that northing";
    }
}

// Around the ends of the 32-bit range: a northing whose floor is -2^31 has no
// 32-bit negation and the step fails; one whose floor is 2^31 negates to the
// most negative integer and the step succeeds. Such northings come from
// latitudes hundreds of radians out, where the series still give numbers.

struct RangeCase {
    const char* id;
    double floorValue;  // floor(northing + 0.5) aimed at
    double lo, hi;      // latitude interval searched, radians
    int result;
    int32_t y;
};

const RangeCase kRangeCases[] = {
    {"rng.1 floor -2147483648 has no negation", -2147483648.0, -400, -300, 0, 0},
    {"rng.2 floor -2147483647 gives 2147483647", -2147483647.0, -400, -300, 1, 2147483647},
    {"rng.3 floor 2147483647 gives -2147483647", 2147483647.0, 300, 400, 1, -2147483647},
    {"rng.4 floor 2147483648 gives -2147483648", 2147483648.0, 300, 400, 1, INT32_MIN},
    {"rng.5 floor 2147483649 is out of range", 2147483649.0, 300, 400, 0, 0},
};

TEST(Wgs84Step, NegatedNorthingAtTheEndsOfTheRange)
{
    const double lambda = 15 * kDegree;
    for (const RangeCase& c : kRangeCases) {
        double lo = LatitudeBelowNorthing(c.floorValue, lambda, c.lo, c.hi);
        double north = NorthingOf(lo, lambda);
        ASSERT_EQ(floor(north + 0.5), c.floorValue) << c.id << ": northing " << north;
        int32_t x, y;
        EXPECT_EQ(RunGeoToGrid(ToWgs84(), lo, lambda, &x, &y), c.result) << c.id << ": northing " << north;
        if (c.result == 1) {
            EXPECT_EQ(y, c.y) << c.id;
        } else {
            EXPECT_EQ(x, kUntouchedInt) << c.id;
            EXPECT_EQ(y, kUntouchedInt) << c.id;
        }
    }
}

// ---------------------------------------------------------------------------
// Round trips over zone 33 (the grid pairs are in cases/wgs84.cases).

// Geographic points over the zone come back within the rounding of the grid
// (arcs on a sphere of 6371 km).
TEST(Wgs84Step, GeographicPointsComeBackWithinTheGridRounding)
{
    const GeoRange kZone = {"the zone up to 84° N", 0.0, 84.0, 0.417, 12.0, 18.0, 0.0571};
    ExpectGeographicPointsComeBack(ToWgs84(), ToFiLambda(), kZone, 6371000.0, 0.75);
}

// ---------------------------------------------------------------------------
// Through the export, over one-step relations and the two-step round trip.

class Wgs84Relations : public LibraryTest {
protected:
    void SetUp() override { AttachFile("builtin_wgs84.reg"); }
};

TEST_F(Wgs84Relations, FixtureHoldsTheRelations) { ASSERT_EQ(g_module.relationCount, 3u) << DumpRelations(); }

TEST_F(Wgs84Relations, NegationWithoutA32BitResultFails)
{
    // The latitude of rng.1, found again: its northing floors to -2^31.
    const double lambda = 15 * kDegree;
    double lo = LatitudeBelowNorthing(-2147483648.0, lambda, -400, -300);
    ASSERT_EQ(floor(NorthingOf(lo, lambda) + 0.5), -2147483648.0);
    int32_t x = kUntouchedInt, y = kUntouchedInt;
    RecountRequest request = MakeRecountRequest("Utm", kToWgs84, &lo, &lambda, &x, &y);
    EXPECT_EQ(RecountCoord(&request), 0);
    EXPECT_EQ(x, kUntouchedInt);
    EXPECT_EQ(y, kUntouchedInt);
}

// The context is named in another case than the fixture's.
TEST_F(Wgs84Relations, RoundTripRelationGivesBackTheZonePairs)
{
    const GridRange kZone = {
        "the middle of the zone up to 54° N, every 8011 by 120007", 320000, 680000, 8011, -6000000, 0, 120007};
    ExpectRoundTripRelation("UTM", kWgs84RoundTrip, kZone);
}

}  // namespace
