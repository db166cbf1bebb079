// The Grid model family on both builds: the proj-data grids through
// RecountCoord, RecountCoordArray and RecountCoordArrayReal against PROJ's hgridshift as
// tests/grids/proj_hgridshift.txt records it (tests/grids/make_proj_table.py;
// natively tests/proj/grid_proj_test.cpp compares with PROJ itself), the
// generated multi-subgrid file (a child before its parent, its edges, a
// point between the grids) and its byte-swapped copy, the malformed files
// each refused with its reason, the grid directory, one read per file, and
// a failing read through the platform layer.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/lifecycle.h"
#include "core/loader.h"
#include "core/state.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/grid.h"
#include "models/krovak.h"
#include "models/linear.h"
#include "platform/platform.h"
#include "support/files.h"
#include "support/grid_files.h"
#include "support/library_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kDegree = kPi / 180;
const uint32_t kFiLambdaToFiLambda = 2u << 22 | 2u;

// The drops the loaders report, as "reason value detail" lines.
std::vector<std::string>* g_reports;
void RecordReport(LoadDropReason reason, const char*, const char* valueName, const char* detail)
{
    g_reports->push_back(std::to_string((int)reason) + " " + (valueName ? valueName : "") + " " +
                         (detail ? detail : ""));
}

// A store of Grid models and one FiLambda_FiLambda relation per model, in
// a context named like the model.
std::string GridStore(const std::string& directory, const std::vector<std::pair<std::string, std::string>>& models)
{
    std::string text = "REGEDIT4\n\n";
    if (!directory.empty())
        text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel]\n\"GridDirectory\"=\"" + directory + "\"\n\n";
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Grid]\n";
    for (const auto& m : models) text += "\"" + m.first + "\"=\"" + m.second + "\"\n";
    for (const auto& m : models)
        text += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\" + m.first +
                "\\FiLambda_FiLambda]\n\"1\"=\"Grid," + m.first + "\"\n";
    return text;
}

class GridFamily : public LibraryTest {
protected:
    void TearDown() override
    {
        LibraryTest::TearDown();
        g_platform = kPlatformDefaultOps;
        g_loadReport = nullptr;
    }
    // Attaches over the text, collecting the loaders' reports.
    void Attach(const std::string& text)
    {
        reports_.clear();
        g_reports = &reports_;
        g_loadReport = RecordReport;
        AttachText(text);
        g_loadReport = nullptr;
    }
    std::vector<std::string> reports_;
};

// One point through RecountCoord: the context's relation, radians.
bool Convert(const char* context, double phi, double lambda, double* phiOut, double* lambdaOut)
{
    double in[2] = {phi, lambda}, out[2] = {NAN, NAN};
    RecountRequest request = MakeRecountRequest(context, kFiLambdaToFiLambda, &in[0], &in[1], &out[0], &out[1]);
    if (RecountCoord(&request) != 1) return false;
    *phiOut = out[0];
    *lambdaOut = out[1];
    return true;
}

// --- Against PROJ -------------------------------------------------------------

struct ProjRow {
    std::string grid, direction;
    double lat, lon;  // degrees
    bool fails;
    double latOut, lonOut;
};

std::vector<ProjRow> ReadProjTable()
{
    std::vector<ProjRow> rows;
    std::istringstream lines(ReadWholeFile(std::string(VOSTREL_GRID_TESTS) + "/proj_hgridshift.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ProjRow row;
        std::string latOut, lonOut;
        fields >> row.grid >> row.direction >> row.lat >> row.lon >> latOut >> lonOut;
        row.fails = latOut == "fail";
        row.latOut = row.fails ? NAN : atof(latOut.c_str());
        row.lonOut = row.fails ? NAN : atof(lonOut.c_str());
        rows.push_back(row);
    }
    return rows;
}

// The model name of a grid and direction, which is also its context.
std::string ModelName(const std::string& grid, const std::string& direction)
{
    static const std::map<std::string, std::string> kShort = {{"BETA2007.gsb", "BETA"},
                                                              {"ntf_r93.gsb", "NTF"},
                                                              {"nzgd2kgrid0005.gsb", "NZGD"},
                                                              {"CHENYX06.gsb", "CHE"},
                                                              {"CHENYX06_etrs.gsb", "CHEETRS"}};
    return kShort.at(grid) + (direction == "forward" ? "F" : "I");
}

double AngleDifference(double a, double b)
{
    const double d = fabs(a - b);
    return fmin(d, fabs(d - 2 * kPi));
}

TEST_F(GridFamily, AgreesWithProjThroughBothExports)
{
    const std::vector<ProjRow> rows = ReadProjTable();
    ASSERT_GT(rows.size(), 2000u);
    std::vector<std::pair<std::string, std::string>> models;
    for (const char* grid : {"BETA2007.gsb", "ntf_r93.gsb", "nzgd2kgrid0005.gsb", "CHENYX06.gsb", "CHENYX06_etrs.gsb"})
        for (const char* direction : {"forward", "inverse"})
            models.push_back({ModelName(grid, direction), std::string(grid) + "," + direction});
    Attach(GridStore(VOSTREL_PROJ_GRIDS, models));
    ASSERT_TRUE(reports_.empty()) << reports_[0];
    ASSERT_EQ(g_module.models[kFamilyGrid].count, models.size());

    // Each context's points in one batch too.
    std::map<std::string, std::vector<const ProjRow*>> byContext;
    size_t agreed = 0, failed = 0, refusedNearEdge = 0;
    for (const ProjRow& row : rows) {
        const std::string context = ModelName(row.grid, row.direction);
        byContext[context].push_back(&row);
        double phi, lambda;
        const bool ok = Convert(context.c_str(), row.lat * kDegree, row.lon * kDegree, &phi, &lambda);
        if (row.fails) {
            EXPECT_FALSE(ok) << context << " " << row.lat << " " << row.lon << ": PROJ fails there";
            failed += !ok;
            continue;
        }
        if (!ok && row.direction == "inverse") {
            // PROJ keeps its first estimate where an iterate leaves the grid;
            // the family fails there (only just inside an edge: the table's
            // points a hundredth of a cell inside).
            ++refusedNearEdge;
            continue;
        }
        ASSERT_TRUE(ok) << context << " " << row.lat << " " << row.lon;
        EXPECT_LT(fabs(phi - row.latOut * kDegree), 1e-11) << context << " " << row.lat << " " << row.lon;
        EXPECT_LT(AngleDifference(lambda, row.lonOut * kDegree), 1e-11) << context << " " << row.lat << " " << row.lon;
        ++agreed;
    }
    EXPECT_GT(agreed, 1500u);
    EXPECT_GT(failed, 500u);
    EXPECT_LT(refusedNearEdge, agreed / 10);

    // RecountCoordArray and RecountCoordArrayReal: every point as
    // RecountCoord gives it, bit for bit (the step is double throughout).
    for (const auto& context : byContext) {
        const size_t n = context.second.size();
        std::vector<double> lat(n), lon(n), latOut(n, NAN), lonOut(n, NAN);
        std::vector<int32_t> status(n, -1);
        for (size_t i = 0; i < n; ++i) {
            lat[i] = context.second[i]->lat * kDegree;
            lon[i] = context.second[i]->lon * kDegree;
        }
        const int32_t converted = RecountCoordArray(context.first.c_str(), kFiLambdaToFiLambda, (int32_t)n, lat.data(),
                                                    lon.data(), latOut.data(), lonOut.data(), status.data());
        std::vector<double> latReal(n, NAN), lonReal(n, NAN);
        std::vector<int32_t> statusReal(n, -1);
        const int32_t convertedReal = RecountCoordArrayReal(context.first.c_str(), kFiLambdaToFiLambda, (int32_t)n,
                                                            lat.data(), lon.data(), latReal.data(), lonReal.data(),
                                                            statusReal.data());
        EXPECT_EQ(convertedReal, converted) << context.first;
        int32_t expected = 0;
        for (size_t i = 0; i < n; ++i) {
            double phi = NAN, lambda = NAN;
            const bool ok = Convert(context.first.c_str(), lat[i], lon[i], &phi, &lambda);
            expected += ok;
            ASSERT_EQ(status[i], ok ? 1 : 0) << context.first << " point " << i;
            ASSERT_EQ(statusReal[i], ok ? 1 : 0) << context.first << " point " << i;
            if (ok) {
                EXPECT_EQ(latOut[i], phi);
                EXPECT_EQ(lonOut[i], lambda);
                EXPECT_EQ(latReal[i], phi);
                EXPECT_EQ(lonReal[i], lambda);
            }
        }
        EXPECT_EQ(converted, expected) << context.first;
    }
}

// --- The generated file -----------------------------------------------------

// The generated file's shift at a node of one of its subgrids, radians, as
// the family holds it (float radians).
void NodeShift(const Ntv2SubgridSpec& s, double latDegrees, double lonDegrees, double* dPhi, double* dLambda)
{
    float dLat, dLon;
    Ntv2ShiftAt(s, latDegrees, lonDegrees, &dLat, &dLon);
    *dPhi = (float)(dLat * ((kPi / 180.0) / 3600.0));
    *dLambda = -(float)(dLon * ((kPi / 180.0) / 3600.0));
}

class NestedGrid : public GridFamily {
protected:
    void SetUp() override
    {
        WriteGridTestFile(std::string(VOSTREL_TEST_WORK_DIR) + "/nested.gsb", WriteNtv2(NestedGridSpec(), false));
        WriteGridTestFile(std::string(VOSTREL_TEST_WORK_DIR) + "/nested_be.gsb", WriteNtv2(NestedGridSpec(), true));
        Attach(GridStore(VOSTREL_TEST_WORK_DIR, {{"LF", "nested.gsb,Forward"},
                                                 {"LI", "nested.gsb,Inverse"},
                                                 {"BF", "nested_be.gsb , forward"},
                                                 {"BI", "nested_be.gsb,INVERSE"}}));
        ASSERT_TRUE(reports_.empty()) << reports_[0];
    }
};

// At nodes of each subgrid (away from the children's edges), the shift is
// that subgrid's own: the innermost subgrid that holds a point wins.
TEST_F(NestedGrid, TheInnermostSubgridShifts)
{
    const std::vector<Ntv2SubgridSpec> spec = NestedGridSpec();
    struct Probe {
        double lat, lon;  // a node, degrees
        int subgrid;      // whose shift it takes
    } probes[] = {
        {49.25, 10.5, 0},    {50.75, 10.25, 0},     {49.5, 12.5, 0},  // the parent, outside its children
        {49.625, 11.125, 1}, {50.375, 11.875, 1},                     // the child, outside the grandchild
        {50.0, 11.5, 2},     {49.8125, 11.3125, 2},                   // the grandchild
        {50.75, 12.5, 3},    {51.0, 13.0, 3},                         // the second child, to the parent's corner
        {52.5, 14.5, 4},     {53.0, 14.0, 4},                         // the second top-level grid
    };
    for (const Probe& p : probes) {
        double dPhi, dLambda;
        NodeShift(spec[p.subgrid], p.lat, p.lon, &dPhi, &dLambda);
        for (const char* context : {"LF", "BF"}) {
            double phi, lambda;
            ASSERT_TRUE(Convert(context, p.lat * kDegree, p.lon * kDegree, &phi, &lambda)) << p.lat << " " << p.lon;
            EXPECT_EQ(phi, p.lat * kDegree + dPhi) << context << " " << p.lat << " " << p.lon;
            EXPECT_EQ(lambda, p.lon * kDegree + dLambda) << context << " " << p.lat << " " << p.lon;
        }
    }
}

// A child's edge belongs to the child (within the edge tolerance), just
// beyond it to the parent; between and beyond the top-level grids, and
// where an inverse iterate leaves them, the conversion fails.
TEST_F(NestedGrid, EdgesAndGaps)
{
    const std::vector<Ntv2SubgridSpec> spec = NestedGridSpec();
    const double cell = 450.0 / 3600;  // the child's increment, degrees
    double dPhi, dLambda, phi, lambda;
    // On the child's west edge (11 E) and a thousandth of its cell beyond.
    NodeShift(spec[1], 50.0, 11.0, &dPhi, &dLambda);
    const double childPhi = 50.0 * kDegree + dPhi;
    ASSERT_TRUE(Convert("LF", 50.0 * kDegree, 11.0 * kDegree, &phi, &lambda));
    EXPECT_EQ(phi, childPhi);
    ASSERT_TRUE(Convert("LF", 50.0 * kDegree, (11.0 - cell * 1e-6) * kDegree, &phi, &lambda));
    EXPECT_EQ(phi, childPhi) << "within the edge tolerance";
    NodeShift(spec[0], 50.0, 11.0, &dPhi, &dLambda);
    ASSERT_TRUE(Convert("LF", 50.0 * kDegree, (11.0 - cell / 1000) * kDegree, &phi, &lambda));
    EXPECT_NEAR(phi, 50.0 * kDegree + dPhi, 1e-10);  // the parent's, near its node
    EXPECT_GT(fabs(phi - childPhi), 1e-7);           // the child's differ by a tenth of an arcsecond
    for (const char* context : {"LF", "LI", "BF", "BI"}) {
        EXPECT_FALSE(Convert(context, 51.5 * kDegree, 12.0 * kDegree, &phi, &lambda))
            << context << ": between the grids";
        EXPECT_FALSE(Convert(context, 48.9 * kDegree, 11.0 * kDegree, &phi, &lambda)) << context << ": south of them";
        EXPECT_FALSE(Convert(context, 52.5 * kDegree, 15.6 * kDegree, &phi, &lambda)) << context << ": east of them";
        EXPECT_FALSE(Convert(context, NAN, 11.0 * kDegree, &phi, &lambda)) << context;
    }
    // The inverse undoes the forward shift to the convergence bound, away
    // from the children's edges, where the generated shifts jump.
    for (double lat = 49.03; lat <= 51.0; lat += 0.0625)
        for (double lon = 10.03; lon <= 13.0; lon += 0.0625) {
            double back[2];
            if (!Convert("LF", lat * kDegree, lon * kDegree, &phi, &lambda)) continue;
            if (!Convert("LI", phi, lambda, &back[0], &back[1])) continue;  // an iterate left the grid near its edge
            EXPECT_NEAR(back[0], lat * kDegree, 1e-11) << lat << " " << lon;
            EXPECT_NEAR(back[1], lon * kDegree, 1e-11) << lat << " " << lon;
        }
}

// The byte-swapped copy gives the same bits everywhere.
TEST_F(NestedGrid, BigEndianReadsAsLittleEndian)
{
    for (double lat = 48.9; lat <= 53.1; lat += 0.01)
        for (double lon = 9.9; lon <= 15.1; lon += 0.013)
            for (int inverse = 0; inverse < 2; ++inverse) {
                double little[2] = {0, 0}, big[2] = {0, 0};
                const bool a = Convert(inverse ? "LI" : "LF", lat * kDegree, lon * kDegree, &little[0], &little[1]);
                const bool b = Convert(inverse ? "BI" : "BF", lat * kDegree, lon * kDegree, &big[0], &big[1]);
                ASSERT_EQ(a, b) << lat << " " << lon;
                EXPECT_EQ(little[0], big[0]);
                EXPECT_EQ(little[1], big[1]);
            }
}

// A batch gives every point what RecountCoord gives it, bit for bit, over
// a lattice across the subgrids, their edges and the gaps (the lanes of the
// inverse iterate in step; a lane whose iterate changes subgrid goes alone).
TEST_F(NestedGrid, BatchesGiveWhatSinglePointsGive)
{
    std::vector<double> lat, lon;
    for (double a = 48.95; a <= 53.05; a += 0.0173)
        for (double b = 9.95; b <= 15.05; b += 0.0191) {
            lat.push_back(a * kDegree);
            lon.push_back(b * kDegree);
        }
    const size_t n = lat.size();
    for (const char* context : {"LF", "LI"}) {
        std::vector<double> latOut(n, NAN), lonOut(n, NAN);
        std::vector<int32_t> status(n, -1);
        RecountCoordArray(context, kFiLambdaToFiLambda, (int32_t)n, lat.data(), lon.data(), latOut.data(),
                          lonOut.data(), status.data());
        size_t converted = 0;
        for (size_t i = 0; i < n; ++i) {
            double phi = NAN, lambda = NAN;
            const bool ok = Convert(context, lat[i], lon[i], &phi, &lambda);
            ASSERT_EQ(status[i], ok ? 1 : 0) << context << " " << lat[i] << " " << lon[i];
            if (!ok) continue;
            ++converted;
            EXPECT_EQ(latOut[i], phi) << context << " " << lat[i] << " " << lon[i];
            EXPECT_EQ(lonOut[i], lambda) << context << " " << lat[i] << " " << lon[i];
        }
        EXPECT_GT(converted, n / 3) << context;
        EXPECT_LT(converted, n) << context;
    }
}

// --- Bad files ---------------------------------------------------------------

// Offsets in the generated file: the first subgrid's header and a record's value.
const size_t kFirstSubgrid = 176;
size_t SubgridAt(const std::string& bytes, int index)
{
    size_t at = kFirstSubgrid;
    for (int i = 0; i < index; ++i) {
        uint32_t count;
        memcpy(&count, bytes.data() + at + 168, 4);
        at += 176 + (size_t)count * 16;
    }
    return at;
}
void PutDouble(std::string* bytes, size_t at, double v) { memcpy(&(*bytes)[at], &v, 8); }
void PutWord(std::string* bytes, size_t at, uint32_t v) { memcpy(&(*bytes)[at], &v, 4); }
void PutText(std::string* bytes, size_t at, const char* text)
{
    char field[8];
    memset(field, ' ', 8);
    memcpy(field, text, strlen(text));
    memcpy(&(*bytes)[at], field, 8);
}

struct BadFile {
    const char* what;
    std::function<void(std::string*)> spoil;
    const char* reason;  // a part of the refusal
};

const BadFile kBadFiles[] = {
    {"empty", [](std::string* b) { b->clear(); }, "shorter than an NTv2 overview header"},
    {"cut inside the overview", [](std::string* b) { b->resize(100); }, "shorter than an NTv2 overview header"},
    {"not NTv2", [](std::string* b) { memcpy(&(*b)[0], "NUM_XREC", 8); }, "does not begin with NUM_OREC"},
    {"NUM_OREC 12", [](std::string* b) { PutWord(b, 8, 12); }, "NUM_OREC is not 11"},
    {"NUM_SREC 10", [](std::string* b) { PutWord(b, 24, 10); }, "NUM_SREC is 10"},
    {"no subgrids", [](std::string* b) { PutWord(b, 40, 0); }, "NUM_FILE is 0"},
    {"NUM_FILE beyond the file", [](std::string* b) { PutWord(b, 40, 0x7fffffff); }, "NUM_FILE is 2147483647"},
    {"more subgrids than written", [](std::string* b) { PutWord(b, 40, 6); }, "subgrid 6: the file ends inside"},
    {"more subgrids than are read",
     [](std::string* b) {
         b->resize(176 + 4097 * 240, '\0');
         PutWord(b, 40, 4097);
     },
     "NUM_FILE is 4097, more than the 4096 subgrids read"},
    {"GS_TYPE RADIANS", [](std::string* b) { PutText(b, 56, "RADIANS"); }, "GS_TYPE is \"RADIANS\""},
    {"no SUB_NAME", [](std::string* b) { memcpy(&(*b)[SubgridAt(*b, 1)], "SUB_XAME", 8); }, "no SUB_NAME record"},
    {"truncated shifts", [](std::string* b) { b->resize(SubgridAt(*b, 4) + 176 + 100); },
     "\"OTHER\": the file is truncated"},
    {"cut inside a header", [](std::string* b) { b->resize(SubgridAt(*b, 2) + 90); },
     "subgrid 3: the file ends inside"},
    {"GS_COUNT too large", [](std::string* b) { PutWord(b, kFirstSubgrid + 168, 10000); }, "GS_COUNT 10000 disagrees"},
    {"GS_COUNT too small", [](std::string* b) { PutWord(b, kFirstSubgrid + 168, 12); }, "GS_COUNT 12 disagrees"},
    {"GS_COUNT negative", [](std::string* b) { PutWord(b, kFirstSubgrid + 168, (uint32_t)-5); },
     "GS_COUNT -5 disagrees"},
    {"zero latitude increment", [](std::string* b) { PutDouble(b, kFirstSubgrid + 136, 0); }, "not both positive"},
    {"negative longitude increment", [](std::string* b) { PutDouble(b, kFirstSubgrid + 152, -900); },
     "not both positive"},
    {"NaN increment", [](std::string* b) { PutDouble(b, kFirstSubgrid + 152, NAN); }, "is not a number"},
    {"latitudes out of order", [](std::string* b) { PutDouble(b, kFirstSubgrid + 72, 52 * 3600.0); },
     "extents are out of order"},
    {"longitudes out of order", [](std::string* b) { PutDouble(b, kFirstSubgrid + 120, -14 * 3600.0); },
     "extents are out of order"},
    {"beyond the poles", [](std::string* b) { PutDouble(b, kFirstSubgrid + 88, 100 * 3600.0); },
     "beyond the latitudes"},
    {"a child outside its parent",
     [](std::string* b) {
         PutDouble(b, SubgridAt(*b, 3) + 88, 51.5 * 3600);  // CORNER's N_LAT beyond the parent's 51
         PutDouble(b, SubgridAt(*b, 3) + 72, 51.0 * 3600);
     },
     "\"CORNER\" reaches outside its parent \"PARENT\""},
    {"a parent that does not exist", [](std::string* b) { PutText(b, SubgridAt(*b, 1) + 24, "NOBODY"); },
     "its parent \"NOBODY\" is no subgrid before it"},
    {"a parent after its child", [](std::string* b) { PutText(b, SubgridAt(*b, 1) + 24, "GRAND"); },
     "its parent \"GRAND\" is no subgrid before it"},
    {"two subgrids of one name", [](std::string* b) { PutText(b, SubgridAt(*b, 4) + 8, "CHILD"); },
     "two subgrids are named \"CHILD\""},
    {"a NaN shift",
     [](std::string* b) {
         const float nan = NAN;
         memcpy(&(*b)[SubgridAt(*b, 2) + 176 + 5 * 16 + 4], &nan, 4);
     },
     "\"GRAND\": the shift at node"},
    {"an infinite shift",
     [](std::string* b) {
         const float inf = INFINITY;
         memcpy(&(*b)[SubgridAt(*b, 0) + 176], &inf, 4);
     },
     "is not a number"},
    {"trailing bytes", [](std::string* b) { b->append(40, '\0'); }, "56 bytes follow the last subgrid"},
};

class BadGridFile : public GridFamily, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadGridFile, IsRefusedWithItsReason)
{
    std::string bytes = WriteNtv2(NestedGridSpec(), false);
    GetParam().spoil(&bytes);
    GridFile* file = reinterpret_cast<GridFile*>(1);
    const char* reason = ParseGridFile(bytes.data(), bytes.size(), &file);
    ASSERT_NE(reason, nullptr) << GetParam().what;
    EXPECT_EQ(file, nullptr);
    EXPECT_NE(std::string(reason).find(GetParam().reason), std::string::npos) << reason;

    // Through the store: the model is dropped with the reason, and so is
    // its relation.
    ASSERT_TRUE(WriteGridTestFile(std::string(VOSTREL_TEST_WORK_DIR) + "/bad.gsb", bytes));
    Attach(GridStore(VOSTREL_TEST_WORK_DIR, {{"BAD", "bad.gsb,Forward"}}));
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[0].find(std::to_string((int)kDropModelRefused) + " BAD grid file "), 0u) << reports_[0];
    EXPECT_NE(reports_[0].find(GetParam().reason), std::string::npos) << reports_[0];
    EXPECT_EQ(reports_[1].find(std::to_string((int)kDropUnknownModel) + " 1"), 0u) << reports_[1];
    EXPECT_EQ(g_module.models[kFamilyGrid].count, 0u);
    EXPECT_EQ(g_module.relationCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(Grid, BadGridFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (isalnum((unsigned char)*p)) name += *p;
                             return name;
                         });

// GS_TYPE MINUTES and DEGREES are converted: the same grid in minutes
// gives the same conversions as in seconds.
TEST(GridUnits, MinutesAndDegreesAreConverted)
{
    std::vector<Ntv2SubgridSpec> seconds = {{"G", "NONE", 180000, 183600, -43200, -36000, 900, 900, 0}};
    std::vector<Ntv2SubgridSpec> minutes = seconds;
    for (Ntv2SubgridSpec& s : minutes) {
        s.sLat /= 60, s.nLat /= 60, s.eLong /= 60, s.wLong /= 60, s.latInc /= 60, s.lonInc /= 60;
    }
    GridFile *a = nullptr, *b = nullptr;
    const std::string inSeconds = WriteNtv2(seconds, false);
    ASSERT_EQ(ParseGridFile(inSeconds.data(), inSeconds.size(), &a), nullptr);
    // The minutes file's shifts are written by the same function of the
    // node, in minutes: a sixtieth of the seconds' values.
    std::string inMinutes = WriteNtv2(minutes, false, "MINUTES");
    for (size_t at = 176 + 176; at + 16 <= inMinutes.size() - 16; at += 16) {
        float v[2];
        memcpy(v, &inSeconds[at], 8);
        v[0] /= 60, v[1] /= 60;
        memcpy(&inMinutes[at], v, 8);
    }
    ASSERT_EQ(ParseGridFile(inMinutes.data(), inMinutes.size(), &b), nullptr);
    for (double lat = 50.05; lat < 50.95; lat += 0.1)
        for (double lon = 10.05; lon < 11.95; lon += 0.1) {
            double pa[2], pb[2];
            ASSERT_TRUE(GridForward(*a, lat * kDegree, lon * kDegree, &pa[0], &pa[1]));
            ASSERT_TRUE(GridForward(*b, lat * kDegree, lon * kDegree, &pb[0], &pb[1]));
            EXPECT_NEAR(pa[0], pb[0], 2e-12);  // the shifts rounded to float in minutes
            EXPECT_NEAR(pa[1], pb[1], 2e-12);
        }
    FreeGridFile(a);
    FreeGridFile(b);
}

// --- Loading -----------------------------------------------------------------

int g_reads;
int32_t CountingReadFile(const char* path, void* buffer, size_t capacity, size_t* size)
{
    if (buffer != nullptr) ++g_reads;
    return kPlatformDefaultOps.readFile(path, buffer, capacity, size);
}
int32_t FailingReadFile(const char* path, void* buffer, size_t capacity, size_t* size)
{
    const int32_t status = kPlatformDefaultOps.readFile(path, nullptr, 0, size);
    return buffer == nullptr ? status : kFileReadFault;
}

TEST_F(GridFamily, EachFileIsReadOnceForAllItsModels)
{
    WriteGridTestFile(std::string(VOSTREL_TEST_WORK_DIR) + "/nested.gsb", WriteNtv2(NestedGridSpec(), false));
    g_reads = 0;
    g_platform.readFile = CountingReadFile;
    Attach(GridStore(VOSTREL_TEST_WORK_DIR, {{"A", "nested.gsb,Forward"},
                                             {"B", "nested.gsb,Inverse"},
                                             {"C", std::string(VOSTREL_TEST_WORK_DIR) + "/nested.gsb,Forward"},
                                             {"D", "missing.gsb,Forward"},
                                             {"E", "missing.gsb,Inverse"},
                                             {"F", "nested.gsb,Sideways"}}));
    EXPECT_EQ(g_reads, 1);
    EXPECT_EQ(g_module.models[kFamilyGrid].count, 3u);
    const GridModel* a = (const GridModel*)ModelRecord(kFamilyGrid, 0);
    for (uint32_t i = 1; i < 3; ++i) EXPECT_EQ(((const GridModel*)ModelRecord(kFamilyGrid, i))->file, a->file);
    // The missing file is refused for both its models, with the path it was looked for at.
    int missing = 0, sideways = 0;
    for (const std::string& r : reports_) {
        if (r.find("missing.gsb: there is no such file") != std::string::npos) ++missing;
        if (r.find("its direction \"Sideways\" is neither Forward nor Inverse") != std::string::npos) ++sideways;
    }
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(sideways, 1);
}

// A directory is no grid file: refused through either back end.
TEST_F(GridFamily, ADirectoryIsRefused)
{
    Attach(GridStore(VOSTREL_TEST_WORK_DIR, {{"A", ".,Forward"}}));
    EXPECT_EQ(g_module.models[kFamilyGrid].count, 0u);
    ASSERT_FALSE(reports_.empty());
    EXPECT_NE(reports_[0].find("it cannot be opened (no permission, or not a regular file)"), std::string::npos)
        << reports_[0];
}

// A file over the size limit is refused before anything is allocated.
int32_t HugeReadFile(const char*, void*, size_t, size_t* size)
{
    *size = kMaxGridFileSize + 1;
    return kStoreMoreData;
}

TEST_F(GridFamily, AFileOverTheSizeLimitIsRefused)
{
    g_platform.readFile = HugeReadFile;
    Attach(GridStore(VOSTREL_TEST_WORK_DIR, {{"A", "huge.gsb,Forward"}}));
    EXPECT_EQ(g_module.models[kFamilyGrid].count, 0u);
    ASSERT_FALSE(reports_.empty());
    EXPECT_NE(reports_[0].find("huge.gsb: the file is larger than 256 MiB"), std::string::npos) << reports_[0];
}

TEST_F(GridFamily, AFailingReadDropsTheModel)
{
    WriteGridTestFile(std::string(VOSTREL_TEST_WORK_DIR) + "/nested.gsb", WriteNtv2(NestedGridSpec(), false));
    g_platform.readFile = FailingReadFile;
    Attach(GridStore(VOSTREL_TEST_WORK_DIR, {{"A", "nested.gsb,Forward"}}));
    EXPECT_EQ(g_module.models[kFamilyGrid].count, 0u);
    ASSERT_FALSE(reports_.empty());
    EXPECT_NE(reports_[0].find("nested.gsb: it cannot be read"), std::string::npos) << reports_[0];
}

#if !defined(_WIN32)
// Without GridDirectory a relative path is found beside the configuration
// file (POSIX; on Win32 beside the DLL, which the library tests exercise).
TEST_F(GridFamily, RelativePathsFollowTheConfigurationFile)
{
    const std::string directory = std::string(VOSTREL_TEST_WORK_DIR) + "/beside";
    mkdir(directory.c_str(), 0755);
    WriteGridTestFile(directory + "/nested.gsb", WriteNtv2(NestedGridSpec(), false));
    WriteGridTestFile(directory + "/grid.reg", GridStore("", {{"A", "nested.gsb,Forward"}}));
    Detach();
    store_ = RegStoreLoadFile((directory + "/grid.reg").c_str());
    PlatformUseRegStore(store_);
    LibraryEntry(nullptr, 1, nullptr);
    EXPECT_EQ(g_module.models[kFamilyGrid].count, 1u);
    EXPECT_STREQ(GridModelPath(*(const GridModel*)ModelRecord(kFamilyGrid, 0)), (directory + "/nested.gsb").c_str());
}
#endif

}  // namespace
