// The PROJ pipelines that `vostrel relations --proj` exports, run through PROJ
// (its C API) over dense grids of each context's territory and compared with
// the library's real-valued batch (RecountCoordArrayReal) on the same
// points, for every relation of the shipped configuration that has a
// pipeline. The source points are made by the library from a grid of
// latitudes and longitudes (through its relation from FiLambda), so that both
// sides start from the same values.
//
// The Helmert and Krovak chains agree within 0.1 mm. Larger figures (the
// bounds of kBounds, a little above what was measured) come from the
// library's own series, which PROJ computes exactly:
//   - the WGS84 steps are the classical transverse Mercator series (forward
//     to the sixth power of A, inverse through the footpoint latitude),
//     fixed to zone 33: within Czechia (up to 3.9° from the central meridian)
//     they are 0.5 mm forward and 2.3 mm inverse from the exact projection,
//     over Slovakia (to 22.6° E, 7.6° from it, in UTM zone 34) 15 mm and
//     0.25 m;
//   - the National Grid steps are the Ordnance Survey's series: over Britain
//     (to 7.6° W, 5.6° from the central meridian) 1.0 mm forward and 3.5 mm
//     inverse.
// PROJ's own round trip of a Helmert step is inexact by up to 6 mm over these
// territories: it reverses the linearised rotation by its transpose.
#include <gtest/gtest.h>

#include <math.h>
#include <proj.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "support/files.h"
#include "core/types.h"
#include "tools/pipeline.h"
#include "tools/tool.h"

#ifndef VOSTREL_CONFIG_FILE
#error "VOSTREL_CONFIG_FILE names the shipped configuration"
#endif

namespace {

const double kDegree = 3.14159265358979323846 / 180;
const double kMetresPerDegree = 111320.0;  // along the meridian and the equator, for a distance in metres

struct Territory {
    const char* context;
    double south, north, west, east;
};

// The contexts' territories (a little beyond their borders), each as a
// 121 × 121 grid.
const Territory kTerritories[] = {
    {"CZ", 48.5, 51.1, 12.0, 18.9},
    {"CZHIST", 48.5, 51.1, 12.0, 18.9},
    {"SK", 47.7, 49.7, 16.8, 22.6},
    {"GB", 49.9, 58.7, -7.6, 1.8},
};
const int kSteps = 120;

// The largest difference allowed from the library, in metres, by context and
// relation; 1 mm for the others. Measured: see the head of the file.
struct Bound {
    const char* context;
    const char* relation;
    double metres;
};
const Bound kBounds[] = {
    {"CZ", "WGS84_FiLambda", 0.003}, {"CZHIST", "WGS84_FiLambda", 0.003}, {"CZ", "WGS84_Krovak", 0.003},
    {"SK", "FiLambda_WGS84", 0.02},  {"SK", "Krovak_WGS84", 0.02},        {"SK", "WGS84_FiLambda", 0.3},
    {"SK", "WGS84_Krovak", 0.3},     {"GB", "FiLambda_NatGrid", 0.0015},  {"GB", "NatGrid_FiLambda", 0.004},
};

double BoundOf(const char* context, const char* relation)
{
    for (const Bound& b : kBounds)
        if (strcmp(b.context, context) == 0 && strcmp(b.relation, relation) == 0) return b.metres;
    return 0.001;
}

class PipelinesAgainstProj : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store_ = AttachLibrary(VOSTREL_CONFIG_FILE); }
    static void TearDownTestSuite() { DetachLibrary(store_); }
    static RegStore* store_;
};
RegStore* PipelinesAgainstProj::store_ = nullptr;

// The value of a name's pair as PROJ takes it: degrees latitude first, or
// the grid pair in the name's axis rule.
void ToNameForm(const ToolSystem& name, double x, double y, double* a, double* b)
{
    if (name.kind == kKindRealPair) {
        *a = x / kDegree, *b = y / kDegree;
        return;
    }
    const double library[2] = {x, y};
    double written[2];
    WriteAxes(name.axes, library, written);
    *a = written[0], *b = written[1];
}

// The distance in metres between two values of a name's form.
double Distance(const ToolSystem& name, double a1, double b1, double a2, double b2)
{
    if (name.kind == kKindRealPair)
        return hypot((a1 - a2) * kMetresPerDegree, (b1 - b2) * kMetresPerDegree * cos(a1 * kDegree));
    return hypot(a1 - a2, b1 - b2);
}

// Exports the relation between its default names and runs the pipeline
// through PROJ over the territory's grid against the library; false when
// the relation has no pipeline.
bool CompareWithProj(const Relation& relation, const Territory& territory, double bound)
{
    const uint16_t source = (uint16_t)RecountSource(relation.recountTyp);
    const uint16_t target = (uint16_t)RecountTarget(relation.recountTyp);
    const ToolSystem* from = DefaultExportName(source);
    const ToolSystem* to = DefaultExportName(target);
    if (from == nullptr || to == nullptr) return false;
    PipelineExport pipeline = ExportPipeline(relation, *from, *to);
    char name[48];
    FormatRelationName(relation.recountTyp, name, sizeof name);
    const std::string what = std::string(relation.contextName) + " " + name;
    if (!pipeline.ok) return false;
    PJ* pj = proj_create(PJ_DEFAULT_CTX, pipeline.pipeline.c_str());
    EXPECT_NE(pj, nullptr) << what << ": " << pipeline.pipeline;
    // The PROJJSON form reads back as the same operation.
    PJ* fromJson = proj_create(PJ_DEFAULT_CTX, PipelineJson(pipeline.pipeline).c_str());
    EXPECT_NE(fromJson, nullptr) << what;
    if (pj == nullptr || fromJson == nullptr) return true;

    // The grid of the territory as the relation's source values.
    std::vector<double> lat, lon;
    for (int i = 0; i <= kSteps; ++i)
        for (int j = 0; j <= kSteps; ++j) {
            lat.push_back((territory.south + (territory.north - territory.south) * i / kSteps) * kDegree);
            lon.push_back((territory.west + (territory.east - territory.west) * j / kSteps) * kDegree);
        }
    const int32_t n = (int32_t)lat.size();
    std::vector<double> inX(lat), inY(lon);
    std::vector<int32_t> made(n, 1), status(n, 0);
    if (from->kind == kKindIntPair)
        RecountCoordArrayReal(relation.contextName, MakeRecountTyp(kSystemFiLambda, source), n, lat.data(), lon.data(),
                              inX.data(), inY.data(), made.data());
    std::vector<double> outX(n), outY(n);
    RecountCoordArrayReal(relation.contextName, relation.recountTyp, n, inX.data(), inY.data(), outX.data(),
                          outY.data(), status.data());

    double worst = 0, worstBack = 0;
    int compared = 0;
    for (int32_t k = 0; k < n; ++k) {
        if (!made[k] || !status[k]) continue;
        double a, b, ea, eb;
        ToNameForm(*from, inX[k], inY[k], &a, &b);
        ToNameForm(*to, outX[k], outY[k], &ea, &eb);
        PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(a, b, 0, 0));
        EXPECT_TRUE(isfinite(c.v[0]) && isfinite(c.v[1])) << what << " at " << a << " " << b;
        worst = fmax(worst, Distance(*to, ea, eb, c.v[0], c.v[1]));
        PJ_COORD back = proj_trans(pj, PJ_INV, c);
        worstBack = fmax(worstBack, Distance(*from, a, b, back.v[0], back.v[1]));
        PJ_COORD json = proj_trans(fromJson, PJ_FWD, proj_coord(a, b, 0, 0));
        EXPECT_EQ(json.v[0], c.v[0]) << what;
        ++compared;
    }
    proj_destroy(fromJson);
    proj_destroy(pj);
    EXPECT_GT(compared, n / 4) << what << ": much of the territory converts";
    EXPECT_LT(worst, bound) << what << ": largest difference from the library in metres\n" << pipeline.pipeline;
    EXPECT_LT(worstBack, 0.01) << what << ": PROJ's round trip in metres";
    printf("%-22s %s -> %s: %d points, largest difference %.6f m\n", what.c_str(), from->name.c_str(), to->name.c_str(),
           compared, worst);
    return true;
}

TEST_F(PipelinesAgainstProj, EveryExportedPipelineAgreesWithTheLibrary)
{
    size_t exported = 0;
    for (uint32_t r = 0; r < g_module.relationCount; ++r) {
        const Relation& relation = g_module.relations[r];
        const Territory* territory = nullptr;
        for (const Territory& t : kTerritories)
            if (strcmp(t.context, relation.contextName) == 0) territory = &t;
        ASSERT_NE(territory, nullptr) << relation.contextName;
        char name[48];
        FormatRelationName(relation.recountTyp, name, sizeof name);
        if (CompareWithProj(relation, *territory, BoundOf(relation.contextName, name))) ++exported;
    }
    // The shipped configuration's Helmert, Krovak, National Grid and UTM chains.
    EXPECT_EQ(exported, 16u);
}

// A Grid step as hgridshift on the same NTv2 file: Germany's BETA2007 grid
// of Debian's proj-data (DHDN to ETRS89), forward and inverse, each chained
// with the National-Grid-free UTM step so that a grid pair is converted too.
TEST(GridPipelinesAgainstProj, AGridStepIsHgridshiftOnTheSameFile)
{
    const std::string grid = "/usr/share/proj/BETA2007.gsb";
    if (ReadWholeFile(grid).empty()) GTEST_SKIP() << grid << " is not installed (proj-data)";
    const std::string path = std::string(VOSTREL_TEST_WORK_DIR) + "/pipeline_grid.reg";
    const std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\Grid]\n"
                             "\"BETA_Forward\"=\"" +
                             grid + ",Forward\"\n\"BETA_Inverse\"=\"" + grid +
                             ",Inverse\"\n\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\DE\\FiLambda_WGS84]\n"
                             "\"1\"=\"Grid,BETA_Forward\"\n\"2\"=\"Special,FiLambda_WGS84\"\n\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\DE\\WGS84_FiLambda]\n"
                             "\"1\"=\"Special,WGS84_FiLambda\"\n\"2\"=\"Grid,BETA_Inverse\"\n";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    RegStore* store = AttachLibrary(path);
    ASSERT_EQ(g_module.relationCount, 2u) << "the Grid models load from " << grid;
    // Germany east of 12° E, where zone 33 stays within the library's series.
    const Territory germany = {"DE", 47.5, 54.8, 12.0, 15.0};
    for (uint32_t r = 0; r < g_module.relationCount; ++r)
        EXPECT_TRUE(CompareWithProj(g_module.relations[r], germany, 0.003));
    DetachLibrary(store);
    remove(path.c_str());
}

// The EPSG columns of the systems table against PROJ's database: each EPSG
// name's axis rule, applied to the directions of the library's own pair,
// gives the axis directions EPSG defines for the code, in its order.
TEST(EpsgAxesAgainstProj, EveryEpsgNameWritesEpsgsAxisOrderAndDirections)
{
    // The directions of the library's x and y for each relation system, as
    // the steps' heads state them.
    struct Directions {
        uint16_t system;
        const char* x;
        const char* y;
    } const kLibrary[] = {
        {kSystemFiLambda, "north", "east"},  // latitude, longitude
        {kSystemKrovak, "south", "west"},    // X southwards, Y westwards
        {kSystemNatGrid, "east", "north"},
        {kSystemWgs84, "east", "south"},  // the northing negated
    };
    auto opposite = [](const std::string& d) -> std::string {
        if (d == "north") return "south";
        if (d == "south") return "north";
        if (d == "east") return "west";
        return "east";
    };
    size_t count, checked = 0;
    const ToolSystem* systems = ToolSystems(&count);
    for (size_t i = 0; i < count; ++i) {
        const ToolSystem& s = systems[i];
        if (s.epsg == 0) continue;
        const Directions* library = nullptr;
        for (const Directions& d : kLibrary)
            if (d.system == s.relation) library = &d;
        ASSERT_NE(library, nullptr) << s.name;
        PJ* crs = proj_create(PJ_DEFAULT_CTX, s.name.c_str());
        ASSERT_NE(crs, nullptr) << s.name;
        PJ* cs = proj_crs_get_coordinate_system(PJ_DEFAULT_CTX, crs);
        ASSERT_NE(cs, nullptr) << s.name;
        ASSERT_EQ(proj_cs_get_axis_count(PJ_DEFAULT_CTX, cs), 2) << s.name;
        const int8_t rule[2] = {s.axes.first, s.axes.second};
        for (int k = 0; k < 2; ++k) {
            const char* direction = nullptr;
            ASSERT_TRUE(proj_cs_get_axis_info(PJ_DEFAULT_CTX, cs, k, nullptr, nullptr, &direction, nullptr, nullptr,
                                              nullptr, nullptr));
            std::string ours = abs(rule[k]) == 1 ? library->x : library->y;
            if (rule[k] < 0) ours = opposite(ours);
            EXPECT_EQ(ours, direction) << s.name << " axis " << k + 1;
        }
        proj_destroy(cs);
        proj_destroy(crs);
        ++checked;
    }
    EXPECT_EQ(checked, 6u) << "EPSG:4326, 4258, 5514, 27700, 32633, 25833";
}

}  // namespace
