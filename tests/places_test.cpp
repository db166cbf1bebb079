// Results that are no place: a step whose latitude lies beyond ±90° or whose
// longitude lies beyond ±180° fails the conversion, in every export and on
// every path (the extended steps, the fast kernels, the batch's lanes), as a
// result that is not finite does; a point far beyond a grid's served area
// that is still a real place converts. The table's inputs go through
// RecountCoord, RecountCoordArray (alone, and in a block of eight between
// points that convert), RecountCoordTxt and, where their systems fit,
// DisplaySevrinka, CoordToSevrinka and RecountCoordJava. The suite runs in
// every fast-path mode (as built, exact, never-decide) on both builds.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/state.h"
#include "core/types.h"
#include "support/library_fixture.h"
#include "vostrel.h"

namespace {

const unsigned char kUnwritten = 0xA5;  // the byte every output starts as

struct PlaceCase {
    const char* id;
    const char* source;  // where the expectation comes from
    const char* context;
    uint32_t from, to;
    int32_t x, y;  // an integer pair of the source system
    bool converts;
};

// WGS84 pairs are the library's: the UTM 33 easting and the negated northing.
const PlaceCase kCases[] = {
    {"utm.one-digit-too-many", "the UTM inverse of a northing of 55 488 430 m gives a latitude of 499°", "CZ",
     VOSTREL_WGS84, VOSTREL_FILAMBDA, 458000, -55488430, false},
    {"utm.north-of-the-pole", "a northing of 10 100 000 m lies beyond the pole's 9 997 964 m: latitude 91°", "CZ",
     VOSTREL_WGS84, VOSTREL_FILAMBDA, 458000, -10100000, false},
    {"utm.twice-the-meridian", "a northing of 20 000 000 m: latitude 180°", "CZ", VOSTREL_WGS84, VOSTREL_FILAMBDA,
     458000, -20000000, false},
    {"utm.largest-northing", "a northing of 2^31 - 1 m: latitude 19 331°", "CZ", VOSTREL_WGS84, VOSTREL_FILAMBDA,
     458000, -2147483647, false},
    {"utm.prague", "published: Prague's UTM 33 pair, about 50.09° N 14.42° E", "CZ", VOSTREL_WGS84, VOSTREL_FILAMBDA,
     458609, -5548520, true},
    {"utm.far-east", "1000 km east of the zone's middle: 49.26° N 28.77° E (cct +proj=utm +zone=33: 49.26, 28.78)",
     "CZ", VOSTREL_WGS84, VOSTREL_FILAMBDA, 1500000, -5548520, true},
    {"utm.to-krovak", "the chain's first step gives latitude 499°; the later steps must not turn it into a grid pair",
     "CZ", VOSTREL_WGS84, VOSTREL_KROVAK, 458000, -55488430, false},
    {"utm.to-host", "as utm.to-krovak, to the host grid", "CZ", VOSTREL_WGS84, VOSTREL_SEVRINKA, 458000, -55488430,
     false},
    {"host.far-east", "the host grid's longitude 12° + (10 x + 246000) / 4063932.345 rad: 281 987° at x = 2×10^9", "CZ",
     VOSTREL_SEVRINKA, VOSTREL_FILAMBDA, 2000000000, 2000000000, false},
    {"host.far-west", "as host.far-east, -281 963° at x = -2×10^9", "CZ", VOSTREL_SEVRINKA, VOSTREL_FILAMBDA,
     -2000000000, -2000000000, false},
    {"host.far-to-krovak", "as host.far-east, through the datum shift to the Krovak grid", "CZ", VOSTREL_SEVRINKA,
     VOSTREL_KROVAK, 2000000000, 2000000000, false},
    {"host.longitude-156", "the host grid's longitude at x = 10^6: 156.45°, a real place far from the grid", "CZ",
     VOSTREL_SEVRINKA, VOSTREL_FILAMBDA, 1000000, 0, true},
    {"host.longitude-minus-125", "the host grid's longitude at x = -10^6: -125.52°", "CZ", VOSTREL_SEVRINKA,
     VOSTREL_FILAMBDA, -1000000, 0, true},
    {"host.near-the-pole", "the host grid's inverse Mercator at y = -3×10^6: latitude 89.98°", "CZ", VOSTREL_SEVRINKA,
     VOSTREL_FILAMBDA, 0, -3000000, true},
    {"host.beyond-180", "the host grid's longitude at x = 1.2×10^6: 184.2°", "CZ", VOSTREL_SEVRINKA, VOSTREL_FILAMBDA,
     1200000, 0, false},
};

class Places : public LibraryTest {
protected:
    void SetUp() override { AttachShippedConfiguration(); }
};

bool IsReal(uint32_t system) { return system == VOSTREL_FILAMBDA; }

// The output of one point in the bytes of its kind, unwritten at first.
struct Output {
    unsigned char x[8], y[8];
    Output()
    {
        memset(x, kUnwritten, sizeof x);
        memset(y, kUnwritten, sizeof y);
    }
    bool Unwritten() const
    {
        for (size_t i = 0; i < 8; ++i)
            if (x[i] != kUnwritten || y[i] != kUnwritten) return false;
        return true;
    }
    bool IsPlace() const
    {
        double lat, lon;
        memcpy(&lat, x, sizeof lat);
        memcpy(&lon, y, sizeof lon);
        return fabs(lat) <= 90.0 * 0.017453292519943295 && fabs(lon) <= 180.0 * 0.017453292519943295;
    }
};

TEST_F(Places, RecountCoordFailsWhereTheResultIsNoPlace)
{
    for (const PlaceCase& c : kCases) {
        int32_t x = c.x, y = c.y;
        Output out;
        RecountRequest request = MakeRecountRequest(c.context, VOSTREL_RECOUNT_TYP(c.from, c.to), &x, &y, out.x, out.y);
        EXPECT_EQ(RecountCoord(&request), c.converts ? 1 : 0) << c.id << ": " << c.source;
        if (!c.converts) {
            EXPECT_TRUE(out.Unwritten()) << c.id << ": a failed conversion wrote its outputs";
        } else if (IsReal(c.to)) {
            EXPECT_TRUE(out.IsPlace()) << c.id;
        }
    }
}

// Each case alone (the scalar path) and as the fourth point of a block of
// eight whose others convert (the lanes), status and outputs as RecountCoord.
TEST_F(Places, TheBatchFailsThePointAloneAndInABlock)
{
    for (const PlaceCase& c : kCases) {
        const uint32_t code = VOSTREL_RECOUNT_TYP(c.from, c.to);
        const size_t size = IsReal(c.to) ? sizeof(double) : sizeof(int32_t);
        int32_t x = c.x, y = c.y;
        Output single;
        RecountRequest request = MakeRecountRequest(c.context, code, &x, &y, single.x, single.y);
        const int32_t alone = RecountCoord(&request);

        for (int32_t count : {1, 8, 11}) {
            const int32_t at = count == 1 ? 0 : 3;
            // The others: Prague's UTM pair, or its host grid pair, which every relation here converts.
            std::vector<int32_t> inX(count, c.from == VOSTREL_WGS84 ? 458609 : -7425),
                inY(count, c.from == VOSTREL_WGS84 ? -5548520 : -2703);
            inX[at] = c.x;
            inY[at] = c.y;
            std::vector<unsigned char> outX(count * size, kUnwritten), outY(count * size, kUnwritten);
            std::vector<int32_t> status(count, 7);
            const int32_t converted = RecountCoordArray(c.context, code, count, inX.data(), inY.data(), outX.data(),
                                                        outY.data(), status.data());
            EXPECT_EQ(status[at], c.converts ? 1 : 0) << c.id << " in a batch of " << count;
            EXPECT_EQ(converted, count - (c.converts ? 0 : 1)) << c.id << " in a batch of " << count;
            if (c.converts) {
                EXPECT_EQ(alone, 1) << c.id;
                EXPECT_EQ(memcmp(&outX[at * size], single.x, size), 0) << c.id << ": as RecountCoord gives it";
                EXPECT_EQ(memcmp(&outY[at * size], single.y, size), 0) << c.id << ": as RecountCoord gives it";
            } else {
                for (size_t k = 0; k < size; ++k)
                    EXPECT_TRUE(outX[at * size + k] == kUnwritten && outY[at * size + k] == kUnwritten)
                        << c.id << ": a failed point's outputs were written, batch of " << count;
            }
        }
    }
}

// The real-valued batch over the same whole-number inputs as doubles: the
// same points fail, with their outputs left; a geographic result that
// converts is a place, and RecountCoord's (the chains have no grid value
// between their steps) within the fast kernels' tolerance.
TEST_F(Places, TheRealBatchFailsThePoint)
{
    for (const PlaceCase& c : kCases) {
        const uint32_t code = VOSTREL_RECOUNT_TYP(c.from, c.to);
        int32_t x = c.x, y = c.y;
        Output single;
        RecountRequest request = MakeRecountRequest(c.context, code, &x, &y, single.x, single.y);
        RecountCoord(&request);
        const double inX = c.x, inY = c.y;
        double outX = -7.5, outY = -7.5;
        int32_t status = 7;
        EXPECT_EQ(RecountCoordArrayReal(c.context, code, 1, &inX, &inY, &outX, &outY, &status), c.converts ? 1 : 0)
            << c.id << ": " << c.source;
        EXPECT_EQ(status, c.converts ? 1 : 0) << c.id;
        if (!c.converts) {
            EXPECT_TRUE(outX == -7.5 && outY == -7.5) << c.id << ": a failed point's outputs were written";
        } else if (IsReal(c.to)) {
            double lat, lon;
            memcpy(&lat, single.x, sizeof lat);
            memcpy(&lon, single.y, sizeof lon);
            EXPECT_NEAR(outX, lat, 2e-13) << c.id;
            EXPECT_NEAR(outY, lon, 2e-13) << c.id;
        } else {
            int32_t gridX, gridY;
            memcpy(&gridX, single.x, sizeof gridX);
            memcpy(&gridY, single.y, sizeof gridY);
            EXPECT_NEAR(outX, gridX, 0.5 + 1e-6) << c.id;
            EXPECT_NEAR(outY, gridY, 0.5 + 1e-6) << c.id;
        }
    }
}

// RecountCoordTxt gives 0 with empty outputs; DisplaySevrinka its
// placeholder (as for a context it does not know); CoordToSevrinka leaves
// the pair; RecountCoordJava leaves the texts.
TEST_F(Places, TheTextExportsGiveTheirFailureResults)
{
    for (const PlaceCase& c : kCases) {
        char xText[64], yText[64], xOut[64] = "x", yOut[64] = "y";
        snprintf(xText, sizeof xText, "%d", (int)c.x);
        snprintf(yText, sizeof yText, "%d", (int)c.y);
        const int32_t txt = RecountCoordTxt(c.context, VOSTREL_RECOUNT_TYP(c.from, c.to), xText, yText, xOut, yOut);
        EXPECT_EQ(txt != 0, c.converts) << c.id << ": RecountCoordTxt";
        if (!c.converts) {
            EXPECT_TRUE(xOut[0] == '\0' && yOut[0] == '\0') << c.id << ": RecountCoordTxt";
        }

        if (c.from == VOSTREL_SEVRINKA) {
            const int32_t host[2] = {c.x, c.y};
            char placeholder[2][64], shown[2][64];
            DisplaySevrinka("NOSUCH", c.to, host, placeholder[0], placeholder[1], 0);
            const int32_t displayed = DisplaySevrinka(c.context, c.to, host, shown[0], shown[1], 0);
            EXPECT_EQ(displayed != 0, c.converts) << c.id << ": DisplaySevrinka";
            if (!c.converts) {
                EXPECT_STREQ(shown[0], placeholder[0]) << c.id << ": DisplaySevrinka";
                EXPECT_STREQ(shown[1], placeholder[1]) << c.id << ": DisplaySevrinka";
            }
            if (c.to == VOSTREL_FILAMBDA) {
                char javaX[64], javaY[64];
                snprintf(javaX, sizeof javaX, "%s", xText);
                snprintf(javaY, sizeof javaY, "%s", yText);
                EXPECT_EQ(RecountCoordJava(c.context, "SV_FI", javaX, javaY) != 0, c.converts)
                    << c.id << ": RecountCoordJava";
                if (!c.converts) {
                    EXPECT_TRUE(strcmp(javaX, xText) == 0 && strcmp(javaY, yText) == 0) << c.id;
                }
            }
        }
        if (c.to == VOSTREL_SEVRINKA) {
            int32_t host[2] = {-7, -7};
            EXPECT_EQ(CoordToSevrinka(c.context, c.from, xText, yText, host) != 0, c.converts)
                << c.id << ": CoordToSevrinka";
            if (!c.converts) {
                EXPECT_TRUE(host[0] == -7 && host[1] == -7) << c.id << ": CoordToSevrinka wrote";
            }
        }
    }
}

// Inputs beyond the poles: a latitude given to a chain must lie within ±90°,
// in RecountCoord, the batch (alone and inside a block of eight, the lanes)
// and the real-valued batch. Angles in degrees.
struct PlaceInputCase {
    const char* id;
    const char* source;
    uint32_t to;
    double latitude, longitude;
    bool converts;
};
const PlaceInputCase kInputCases[] = {
    {"prague", "published: Prague, 50.09° N 14.42° E, in the Krovak grid", VOSTREL_KROVAK, 50.0903, 14.4003, true},
    {"pole", "the north pole is a place (latitude 90°)", VOSTREL_WGS84, 90.0, 15.0, true},
    {"antimeridian", "longitude -180° is a place", VOSTREL_WGS84, 45.0, -180.0, true},
    {"latitude-91", "no latitude lies beyond 90°: the Helmert step would turn it into a grid pair", VOSTREL_KROVAK,
     91.0, 14.4, false},
    {"latitude-minus-95", "as latitude-91, south", VOSTREL_WGS84, -95.0, 14.4, false},
    {"longitude-375", "a longitude of more than a turn is a place, which the steps reduce", VOSTREL_KROVAK, 50.0, 375.0,
     true},
    {"huge", "1e308° is no latitude", VOSTREL_KROVAK, 1e308, 14.4, false},
    {"nan", "NaN is no latitude", VOSTREL_KROVAK, NAN, 14.4, false},
};

TEST_F(Places, AnInputThatIsNoPlaceFailsInEveryExport)
{
    const double kRadian = 0.017453292519943295;
    for (const PlaceInputCase& c : kInputCases) {
        const uint32_t code = VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, c.to);
        const double lat = c.latitude * kRadian, lon = c.longitude * kRadian;
        Output single;
        RecountRequest request = MakeRecountRequest("CZ", code, &lat, &lon, single.x, single.y);
        EXPECT_EQ(RecountCoord(&request), c.converts ? 1 : 0) << c.id << ": " << c.source;
        if (!c.converts) {
            EXPECT_TRUE(single.Unwritten()) << c.id;
        }

        for (int32_t count : {1, 8, 11}) {
            const int32_t at = count == 1 ? 0 : 3;
            std::vector<double> inX(count, 50.0903 * kRadian), inY(count, 14.4003 * kRadian);
            inX[at] = lat;
            inY[at] = lon;
            std::vector<int32_t> outX(count, -7), outY(count, -7), status(count, 7);
            const int32_t converted = RecountCoordArray("CZ", code, count, inX.data(), inY.data(), outX.data(),
                                                        outY.data(), status.data());
            EXPECT_EQ(status[at], c.converts ? 1 : 0) << c.id << " in a batch of " << count;
            EXPECT_EQ(converted, count - (c.converts ? 0 : 1)) << c.id << " in a batch of " << count;
            if (!c.converts) {
                EXPECT_TRUE(outX[at] == -7 && outY[at] == -7) << c.id << ": outputs written";
            }

            std::vector<double> realX(count, -7.5), realY(count, -7.5);
            std::fill(status.begin(), status.end(), 7);
            const int32_t realConverted = RecountCoordArrayReal("CZ", code, count, inX.data(), inY.data(), realX.data(),
                                                                realY.data(), status.data());
            EXPECT_EQ(status[at], c.converts ? 1 : 0) << c.id << " in a real batch of " << count;
            EXPECT_EQ(realConverted, count - (c.converts ? 0 : 1)) << c.id << " in a real batch of " << count;
            if (!c.converts) {
                EXPECT_TRUE(realX[at] == -7.5 && realY[at] == -7.5) << c.id << ": outputs written";
            }
        }
    }
}

}  // namespace
