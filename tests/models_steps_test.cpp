// The model steps beyond their cases (cases/linear.cases, datum.cases,
// cone.cases): Cone and ConeAlb round trips, axis directions, conformality,
// the cone constants of Snyder's example and longitudes out of range, chains
// of model and built-in steps through RecountCoord, and the shipped datum
// models.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/engine.h"
#include "core/lifecycle.h"
#include "core/loader.h"
#include "core/state.h"
#include "core/types.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/krovak.h"
#include "models/linear.h"
#include "support/library_fixture.h"
#include "support/step_cases.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kDegree = kPi / 180;

double Dms(int degrees, int minutes, double seconds)
{
    double value = fabs((double)degrees) + minutes / 60.0 + seconds / 3600.0;
    return (degrees < 0 ? -value : value) * kDegree;
}

// Geocentric to geodetic latitude and longitude by the classic iteration
// (not Bowring's closed form, which the steps use), in long double: the
// computation behind the worked examples' values in cases/datum.cases.
void GeocentricToGeodetic(long double x, long double y, long double z, long double a, long double b, double* lat,
                          double* lon)
{
    const long double e2 = 1 - (b * b) / (a * a);
    const long double p = sqrtl(x * x + y * y);
    long double phi = atan2l(z, p * (1 - e2));
    for (int i = 0; i < 50; ++i) {
        const long double n = a / sqrtl(1 - e2 * sinl(phi) * sinl(phi));
        const long double h = p / cosl(phi) - n;
        phi = atan2l(z, p * (1 - e2 * n / (n + h)));
    }
    *lat = (double)phi;
    *lon = (double)atan2l(y, x);
}

class ModelSteps : public LibraryTest {
protected:
    void SetUp() override { AttachFile("models_steps.reg"); }

    const void* Record(uint32_t family, const char* name)
    {
        uint32_t index = FindModelByName(name, &g_module.models[family], family);
        EXPECT_NE(index, kNoCode) << name;
        if (index == kNoCode) return nullptr;
        EXPECT_STREQ((const char*)ModelRecord(family, index), name) << "the fixture's names must not shadow";
        return ModelRecord(family, index);
    }

    // The step code of a model, or kNoCode.
    uint32_t StepOf(uint32_t family, const char* name)
    {
        uint32_t index = FindModelByName(name, &g_module.models[family], family);
        return Record(family, name) == nullptr ? kNoCode : MakeStepCode(family, index);
    }

    // Runs a step whose input is the integer pair, or the real pair.
    int RunFromInt(uint32_t family, const char* model, int32_t x, int32_t y)
    {
        const uint32_t step = StepOf(family, model);
        if (step == kNoCode) return -1;
        ThreadRegisters().intX = x;
        ThreadRegisters().intY = y;
        return RunStepOnRegisters(step, ThreadRegisters());
    }
    int RunFromReal(uint32_t family, const char* model, double lat, double lon)
    {
        const uint32_t step = StepOf(family, model);
        if (step == kNoCode) return -1;
        ThreadRegisters().realX = lat;
        ThreadRegisters().realY = lon;
        return RunStepOnRegisters(step, ThreadRegisters());
    }
};

// ---------------------------------------------------------------------------
// Linear
// ---------------------------------------------------------------------------

// The cases of the Linear step are in cases/linear.cases.

// ---------------------------------------------------------------------------
// Helmert and Delta
// ---------------------------------------------------------------------------

// The identities of Helmert and Delta and the published worked examples of
// both (EPSG's Position Vector and Geocentric translations examples, the
// Ordnance Survey's Helmert example) are in cases/datum.cases.

// ---------------------------------------------------------------------------
// Cone and ConeAlb
// ---------------------------------------------------------------------------

struct ConeModels {
    const char* id;
    uint32_t family;
    const char* forward;
    const char* inverse;
    double originLat, originLon;
};

const ConeModels kConePairs[] = {
    {"Cone 49.5N 15E", kFamilyCone, "LamF", "LamI", 49.5 * kDegree, 15 * kDegree},
    {"ConeAlb 29.5N 45.5N 96W", kFamilyConeAlb, "AlbF", "AlbI", 37.5 * kDegree, -96 * kDegree},
    {"ConeAlb south 29.5S 45.5S 20E", kFamilyConeAlb, "AlbSouthF", "AlbSouthI", -37.5 * kDegree, 20 * kDegree},
};

class ConePairTable : public ModelSteps, public ::testing::WithParamInterface<ConeModels> {};

// The origins to (0, 0) and back are in cases/cone.cases.

// Forward, inverse, forward again gives the first grid pair; the inverse
// lands within the half unit of grid rounding of the starting point.
TEST_P(ConePairTable, ForwardInverseForwardKeepsTheGridPair)
{
    const ConeModels& c = GetParam();
    const double offsets[][2] = {{0, 0},   {0.5, 0.5},   {-1, 1}, {1.5, -2}, {-2.5, -3},
                                 {3, 4.5}, {0.01, 0.02}, {-4, 0}, {0, 6}};
    for (const auto& o : offsets) {
        const double lat = c.originLat + o[0] * kDegree, lon = c.originLon + o[1] * kDegree;
        ASSERT_EQ(RunFromReal(c.family, c.forward, lat, lon), 1) << c.id;
        const int32_t x = ThreadRegisters().intX, y = ThreadRegisters().intY;
        ASSERT_EQ(RunFromInt(c.family, c.inverse, x, y), 1) << c.id;
        const double backLat = ThreadRegisters().realX, backLon = ThreadRegisters().realY;
        // One unit of a grid of the Earth's size is below 1e-6 rad (1e-7 for AlbF's unit).
        EXPECT_NEAR(backLat, lat, 1e-6) << c.id << " at offset " << o[0] << ", " << o[1];
        EXPECT_NEAR(backLon, lon, 1e-6 / cos(lat)) << c.id << " at offset " << o[0] << ", " << o[1];
        ASSERT_EQ(RunFromReal(c.family, c.forward, backLat, backLon), 1) << c.id;
        EXPECT_EQ(ThreadRegisters().intX, x) << c.id << " at offset " << o[0] << ", " << o[1];
        EXPECT_EQ(ThreadRegisters().intY, y) << c.id << " at offset " << o[0] << ", " << o[1];
    }
}

// For a positive cone constant X grows eastwards and Y northwards; for a
// negative one (parallels south of the equator) X grows westwards and Y
// southwards.
TEST_P(ConePairTable, AxesPointEastAndNorthForAPositiveCone)
{
    const ConeModels& c = GetParam();
    const int sign = c.originLat > 0 ? 1 : -1;
    ASSERT_EQ(RunFromReal(c.family, c.forward, c.originLat, c.originLon + 1 * kDegree), 1);
    EXPECT_EQ(ThreadRegisters().intX > 0 ? 1 : -1, sign) << c.id << ": east of the central meridian";
    EXPECT_EQ(RunFromReal(c.family, c.forward, c.originLat, c.originLon - 1 * kDegree), 1);
    EXPECT_EQ(ThreadRegisters().intX < 0 ? 1 : -1, sign) << c.id << ": west of the central meridian";
    ASSERT_EQ(RunFromReal(c.family, c.forward, c.originLat + 1 * kDegree, c.originLon), 1);
    EXPECT_EQ(ThreadRegisters().intX, 0) << c.id << ": on the central meridian";
    EXPECT_EQ(ThreadRegisters().intY > 0 ? 1 : -1, sign) << c.id << ": north of the origin";
    ASSERT_EQ(RunFromReal(c.family, c.forward, c.originLat - 1 * kDegree, c.originLon), 1);
    EXPECT_EQ(ThreadRegisters().intY < 0 ? 1 : -1, sign) << c.id << ": south of the origin";
}

INSTANTIATE_TEST_SUITE_P(Models, ConePairTable, ::testing::ValuesIn(kConePairs),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The Cone projection is conformal: the scale along the meridian equals the
// scale along the parallel and the two grid directions stay at right angles.
// Measured by central differences over 1e-3 rad on the millimetre model; the
// scale on the standard parallel is 1/alpha of Gauss's sphere, near 1.
TEST_F(ModelSteps, ConeIsConformal)
{
    const ConeModel* m = (const ConeModel*)Record(kFamilyCone, "LamMmF");
    ASSERT_NE(m, nullptr);
    const double a = 6377397155.0, b = 6356078962.818, e2 = 1 - b * b / (a * a);
    const double points[][2] = {{49.5, 15}, {48.5, 12.5}, {51, 18.5}, {50, 15.5}};
    for (const auto& point : points) {
        const double lat = point[0] * kDegree, lon = point[1] * kDegree, step = 1e-3;
        auto grid = [&](double dLat, double dLon, double* x, double* y) {
            ThreadRegisters().realX = lat + dLat;
            ThreadRegisters().realY = lon + dLon;
            ASSERT_EQ(RunStepOnRegisters(StepOf(kFamilyCone, "LamMmF"), ThreadRegisters()), 1);
            *x = ThreadRegisters().intX;
            *y = ThreadRegisters().intY;
        };
        double x1, y1, x2, y2, x3, y3, x4, y4;
        grid(step, 0, &x1, &y1);
        grid(-step, 0, &x2, &y2);
        grid(0, step, &x3, &y3);
        grid(0, -step, &x4, &y4);
        const double meridianX = (x1 - x2) / (2 * step), meridianY = (y1 - y2) / (2 * step);
        const double parallelX = (x3 - x4) / (2 * step), parallelY = (y3 - y4) / (2 * step);
        const double w = sqrt(1 - e2 * sin(lat) * sin(lat));
        const double meridianRadius = a * (1 - e2) / (w * w * w), primeVertical = a / w;
        const double kMeridian = hypot(meridianX, meridianY) / meridianRadius;
        const double kParallel = hypot(parallelX, parallelY) / (primeVertical * cos(lat));
        EXPECT_NEAR(kMeridian / kParallel, 1, 1e-6) << "at " << point[0] << ", " << point[1];
        EXPECT_NEAR((meridianX * parallelX + meridianY * parallelY) /
                        (hypot(meridianX, meridianY) * hypot(parallelX, parallelY)),
                    0, 1e-6)
            << "at " << point[0] << ", " << point[1];
        EXPECT_NEAR(kParallel, 1, 2e-3) << "at " << point[0] << ", " << point[1];
    }
}

// Snyder, Map Projections: A Working Manual (USGS Professional Paper 1395),
// the numerical example of the Albers projection on a sphere (R = 1,
// parallels 29.5°N and 45.5°N, central meridian 96°W), whose grid values at
// 35°N 75°W are in cases/cone.cases (alb.snyder): the cone constant n =
// 0.6028370, and the radius of the origin at 37.5°N that, less Snyder's rho
// cos(theta) = rho0 - y = 1.5562263 - 0.2416774 = 1.3145489 of the point,
// is the point's grid Y. The sphere has 10^7 units; the tolerances are the
// printed seventh decimal and the rounding to whole units.
TEST_F(ModelSteps, ConeAlbConeConstantsAreSnyders)
{
    const ConeAlbModel* m = (const ConeAlbModel*)Record(kFamilyConeAlb, "AlbF");
    ASSERT_NE(m, nullptr);
    const int32_t gridY = -112865;  // of 35°N 75°W, cases/cone.cases alb.snyder
    EXPECT_NEAR(m->rho0 - gridY, 13145489, 2.0);
    EXPECT_NEAR(m->n, 0.6028370, 0.5e-7);
}

TEST_F(ModelSteps, LongitudesAreNotBroughtIntoRange)
{
    // A full turn east of the central meridian is n turns on the cone, not 0.
    ASSERT_EQ(RunFromReal(kFamilyCone, "LamF", 49.5 * kDegree, 15 * kDegree + 2 * kPi), 1);
    EXPECT_GT(abs(ThreadRegisters().intX), 1000000);
    ASSERT_EQ(RunFromReal(kFamilyConeAlb, "AlbF", 37.5 * kDegree, -96 * kDegree + 2 * kPi), 1);
    EXPECT_GT(abs(ThreadRegisters().intX), 1000000);
    // The inverse gives lon0 + theta'/n with theta' in -pi to pi: far past the
    // cone's apex the longitude goes beyond the usual range.
    const ConeModel* m = (const ConeModel*)Record(kFamilyCone, "LamI");
    ASSERT_EQ(RunFromInt(kFamilyCone, "LamI", 1, (int32_t)m->rho0 + 1000000), 1);
    EXPECT_NEAR(ThreadRegisters().realY, kPi / m->n + 15 * kDegree, 1e-5);
}

// The edges of the domain are in cases/cone.cases.

TEST_F(ModelSteps, SouthernConeForwardStillHolds)
{
    ASSERT_EQ(RunFromReal(kFamilyCone, "SouthF", -49.5 * kDegree, 15 * kDegree), 1);
    EXPECT_EQ(ThreadRegisters().intX, 0);
    EXPECT_EQ(ThreadRegisters().intY, 0);
    ASSERT_EQ(RunFromReal(kFamilyCone, "SouthF", -48.5 * kDegree, 16 * kDegree), 1);
    EXPECT_NE(ThreadRegisters().intX, 0);
}

// ---------------------------------------------------------------------------
// Chains through RecountCoord
// ---------------------------------------------------------------------------

class ModelChains : public LibraryTest {
protected:
    void SetUp() override { AttachFile("models_chains.reg"); }

    int RecountInt(const char* context, uint32_t code, int32_t x, int32_t y, void* outX, void* outY)
    {
        RecountRequest request = MakeRecountRequest(context, code, &x, &y, outX, outY);
        return RecountCoord(&request);
    }
    int RecountReal(const char* context, uint32_t code, double x, double y, void* outX, void* outY)
    {
        RecountRequest request = MakeRecountRequest(context, code, &x, &y, outX, outY);
        return RecountCoord(&request);
    }
};

TEST_F(ModelChains, ModelAndBuiltInStepsLoadAsOneChain)
{
    // Records are stored backwards: Double is Linear 0, Shift Linear 1.
    EXPECT_EQ(DumpRelations(), "Plain 800002 2 2 20000\n"
                               "Chain 800003 2 1 20000 2\n"
                               "Plain 800003 2 1 2\n"
                               "Chain c00001 1 1 10001 10000 10001\n"
                               "Chain c00002 1 2 10001 1\n"
                               "Plain c00002 1 2 1\n");
}

// The chain "Linear,Shift" + "special,Krovak_FiLambda" gives what the built-in
// step alone gives for the shifted pair.
TEST_F(ModelChains, LinearThenKrovakIsKrovakOfTheShiftedPair)
{
    const int32_t points[][2] = {{1113358, 710258}, {1043000, 743000}, {1200000, 500000}};
    for (const auto& p : points) {
        double lat = 0, lon = 0, plainLat = 1, plainLon = 1;
        ASSERT_EQ(RecountInt("Chain", 0xC00002, p[0], p[1], &lat, &lon), 1) << p[0] << ", " << p[1];
        ASSERT_EQ(RecountInt("Plain", 0xC00002, p[0] + 250, p[1] - 125, &plainLat, &plainLon), 1);
        EXPECT_EQ(lat, plainLat) << p[0] << ", " << p[1];
        EXPECT_EQ(lon, plainLon) << p[0] << ", " << p[1];
    }
}

// The chain "Helmert" + "Special,FiLambda_Krovak" gives what the built-in
// step gives for the Helmert step's result, which moves the point by the
// datum difference (about 100 m in Czechia).
TEST_F(ModelChains, HelmertThenKrovakIsKrovakOfTheShiftedPoint)
{
    const double points[][2] = {{50.0875, 14.4214}, {49.1951, 16.6068}, {49.8, 18.25}};
    for (const auto& p : points) {
        int32_t x = 0, y = 0, plainX = 1, plainY = 1, directX = 2, directY = 2;
        double lat = 0, lon = 0;
        ASSERT_EQ(RecountReal("Chain", 0x800003, p[0] * kDegree, p[1] * kDegree, &x, &y), 1) << p[0];
        ASSERT_EQ(RecountReal("Plain", 0x800002, p[0] * kDegree, p[1] * kDegree, &lat, &lon), 1) << p[0];
        ASSERT_EQ(RecountReal("Plain", 0x800003, lat, lon, &plainX, &plainY), 1) << p[0];
        EXPECT_EQ(x, plainX) << p[0] << ", " << p[1];
        EXPECT_EQ(y, plainY) << p[0] << ", " << p[1];
        ASSERT_EQ(RecountReal("Plain", 0x800003, p[0] * kDegree, p[1] * kDegree, &directX, &directY), 1);
        const double shift = hypot((double)(x - directX), (double)(y - directY));
        EXPECT_GT(shift, 50) << "the datum change moves the point";
        EXPECT_LT(shift, 200) << "by the size of the datum difference";
    }
}

TEST_F(ModelChains, AFailingMiddleStepFailsTheChainAndWritesNothing)
{
    int32_t outX = 11, outY = 12;
    ASSERT_EQ(RecountInt("Chain", 0xC00001, 1000, 2000, &outX, &outY), 1);
    EXPECT_EQ(outX, 2 * (1000 + 250) + 250);
    EXPECT_EQ(outY, 2 * (2000 - 125) - 125);
    outX = 11;
    outY = 12;
    EXPECT_EQ(RecountInt("Chain", 0xC00001, 1500000000, 0, &outX, &outY), 0);
    EXPECT_EQ(outX, 11);
    EXPECT_EQ(outY, 12);
    EXPECT_EQ(ThreadRegisters().intX, 1500000250) << "the registers hold what the first step left";
}

// The model-only chain of models_families.reg: forward cone, identity,
// inverse cone returns the point to within the grid's rounding.
class ModelChainOfModels : public LibraryTest {};

TEST_F(ModelChainOfModels, ConeIdentityConeRoundTrips)
{
    AttachFile("models_families.reg");
    const double points[][2] = {{50, 14}, {49.5, 15}, {48.7, 17.9}};
    for (const auto& p : points) {
        double x = p[0] * kDegree, y = p[1] * kDegree, lat = 0, lon = 0;
        RecountRequest request = {"chain", 0x800002, &x, &y, &lat, &lon};
        ASSERT_EQ(RecountCoord(&request), 1);
        EXPECT_NEAR(lat, x, 2e-7) << p[0] << ", " << p[1];
        EXPECT_NEAR(lon, y, 2e-7) << p[0] << ", " << p[1];
    }
}

// ---------------------------------------------------------------------------
// The shipped datum models (config/vostrel.reg)
// ---------------------------------------------------------------------------

class ShippedModels : public LibraryTest {
protected:
    // Attaches the library over the shipped default configuration.
    void AttachShipped()
    {
        Detach();
        store_ = RegStoreLoadFile(VOSTREL_CONFIG_FILE);
        PlatformUseRegStore(store_);
        LibraryEntry(nullptr, 1, nullptr);
    }
};

TEST_F(ShippedModels, ReproduceTheOrdnanceSurveyExampleAndReverseEachOther)
{
    AttachShipped();
    const ModelTable& table = g_module.models[kFamilyHelmert];
    ASSERT_EQ(table.count, 6u);
    auto run = [&](const char* name, double lat, double lon, double* outLat, double* outLon) {
        uint32_t index = FindModelByName(name, &table, kFamilyHelmert);
        ASSERT_NE(index, kNoCode) << name;
        ASSERT_STREQ((const char*)ModelRecord(kFamilyHelmert, index), name);
        ThreadRegisters().realX = lat;
        ThreadRegisters().realY = lon;
        ASSERT_EQ(RunStepOnRegisters(MakeStepCode(kFamilyHelmert, index), ThreadRegisters()), 1);
        *outLat = ThreadRegisters().realX;
        *outLon = ThreadRegisters().realY;
    };
    // The Ordnance Survey worked example (see h.os-etrs89-osgb36 in cases/datum.cases);
    // WGS84 and GRS80 differ by 0.1 mm in b.
    double lat, lon, sourceLat, sourceLon;
    GeocentricToGeodetic(3790644.900L, -110149.210L, 5111482.970L, 6378137.0L, 6356752.314140356L, &sourceLat,
                         &sourceLon);
    run("WGS84_OSGB36", sourceLat, sourceLon, &lat, &lon);
    EXPECT_NEAR(lat, Dms(53, 36, 42.2972), 5e-9);
    EXPECT_NEAR(lon, -Dms(1, 39, 46.5416), 5e-9);

    // Each reverse model brings a point back to within the centimetres that
    // the negated small rotations and the dropped heights leave.
    struct Pair {
        const char* there;
        const char* back;
        double lat, lon;
        double shiftMin, shiftMax;  // metres the datum change moves the point
    };
    const Pair pairs[] = {{"WGS84_SJTSK", "SJTSK_WGS84", 50.0875, 14.4214, 50, 200},
                          {"WGS84_SJTSK", "SJTSK_WGS84", 48.8, 18.5, 50, 200},
                          {"WGS84_OSGB36", "OSGB36_WGS84", 51.4778, -0.0014, 50, 200},
                          {"WGS84_OSGB36", "OSGB36_WGS84", 57.5, -4.5, 50, 200}};
    for (const Pair& p : pairs) {
        double thereLat, thereLon, backLat, backLon;
        run(p.there, p.lat * kDegree, p.lon * kDegree, &thereLat, &thereLon);
        run(p.back, thereLat, thereLon, &backLat, &backLon);
        EXPECT_NEAR(backLat, p.lat * kDegree, 1e-8) << p.there << " at " << p.lat << ", " << p.lon;
        EXPECT_NEAR(backLon, p.lon * kDegree, 1e-8) << p.there << " at " << p.lat << ", " << p.lon;
        const double shift = 6.37e6 * hypot(thereLat - p.lat * kDegree, (thereLon - p.lon * kDegree) * cos(thereLat));
        EXPECT_GT(shift, p.shiftMin) << p.there;
        EXPECT_LT(shift, p.shiftMax) << p.there;
    }
}

}  // namespace
