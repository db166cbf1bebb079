// vostrel convert-file run as a user runs it, on data no one here wrote: the
// Natural Earth countries that Debian's python3-geopandas ships, whose
// polygons of Czechia, Slovakia and the United Kingdom are converted and
// compared vertex by vertex with PROJ running the same operations (each
// relation's steps with the shipped configuration's parameters: its Helmert
// model as a position-vector helmert, the national Krovak as krovak, the
// National Grid as tmerc on Airy); a GeoPackage round trip; the formats;
// CSV points; failed features, skipped and kept; and the errors, a failed
// write among them. Built where GDAL and PROJ are found.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <proj.h>

namespace {

const std::string kTool = VOSTREL_TOOL;
const std::string kRegistry = std::string("--registry=") + VOSTREL_CONFIG_FILE;
const std::string kNaturalEarth = VOSTREL_NATURAL_EARTH;

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct Vertex {
    double x, y;
};

// Every vertex of a geometry, in the order of its parts.
void AppendVertices(OGRGeometryH geometry, std::vector<Vertex>* out)
{
    if (geometry == nullptr) return;
    const int parts = OGR_G_GetGeometryCount(geometry);
    if (parts > 0) {
        for (int i = 0; i < parts; ++i) AppendVertices(OGR_G_GetGeometryRef(geometry, i), out);
        return;
    }
    for (int i = 0; i < OGR_G_GetPointCount(geometry); ++i)
        out->push_back({OGR_G_GetX(geometry, i), OGR_G_GetY(geometry, i)});
}

// One feature as read back: its fields as text, its geometry type, its vertices.
struct Feature {
    long long fid;
    std::vector<std::string> fields;
    OGRwkbGeometryType type;
    std::vector<Vertex> vertices;
};

struct Layer {
    bool opened = false;
    int epsg = 0;  // the layer's spatial reference's EPSG code, 0: none
    std::vector<std::string> fieldNames;
    std::vector<Feature> features;
};

Layer ReadLayer(const std::string& path, const char* where = nullptr)
{
    Layer layer;
    GDALDatasetH data = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (data == nullptr) return layer;
    layer.opened = true;
    OGRLayerH l = GDALDatasetGetLayer(data, 0);
    if (where != nullptr) OGR_L_SetAttributeFilter(l, where);
    OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(l);
    if (srs != nullptr) {
        OGRSpatialReferenceH copy = OSRClone(srs);
        OSRAutoIdentifyEPSG(copy);
        const char* code = OSRGetAuthorityCode(copy, nullptr);
        layer.epsg = code != nullptr ? atoi(code) : 0;
        OSRDestroySpatialReference(copy);
    }
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(l);
    for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i)
        layer.fieldNames.push_back(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, i)));
    OGRFeatureH f;
    while ((f = OGR_L_GetNextFeature(l)) != nullptr) {
        Feature feature;
        feature.fid = OGR_F_GetFID(f);
        for (int i = 0; i < OGR_F_GetFieldCount(f); ++i) feature.fields.push_back(OGR_F_GetFieldAsString(f, i));
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        feature.type = g != nullptr ? OGR_G_GetGeometryType(g) : wkbNone;
        AppendVertices(g, &feature.vertices);
        layer.features.push_back(feature);
        OGR_F_Destroy(f);
    }
    GDALClose(data);
    return layer;
}

std::string FieldOf(const Layer& layer, const Feature& feature, const std::string& name)
{
    for (size_t i = 0; i < layer.fieldNames.size(); ++i)
        if (layer.fieldNames[i] == name) return feature.fields[i];
    return "<no field " + name + ">";
}

// PROJ's pipelines for the shipped relations, in the files' GIS order:
// longitude and latitude in degrees, EPSG:5514's easting and northing
// (-Y, -X), the National Grid's easting and northing. The parameters are
// config/vostrel.reg's: WGS84_SJTSK, SK_WGS84_SJTSK, WGS84_OSGB36, SJTSK_WGS84.
const char kToGrid[] = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=WGS84 ";
const char kCzForward[] = "+step +proj=helmert +x=-570.8 +y=-85.7 +z=-462.8 +rx=-4.998 +ry=-1.587 +rz=-5.261 "
                          "+s=-3.56 +convention=position_vector +step +inv +proj=cart +ellps=bessel "
                          "+step +proj=krovak +ellps=bessel";
const char kSkForward[] = "+step +proj=helmert +x=-485.0 +y=-169.5 +z=-483.8 +rx=-7.786 +ry=-4.398 +rz=-4.103 +s=0 "
                          "+convention=position_vector +step +inv +proj=cart +ellps=bessel "
                          "+step +proj=krovak +ellps=bessel";
const char kGbForward[] = "+step +proj=helmert +x=-446.448 +y=125.157 +z=-542.060 +rx=-0.1502 +ry=-0.2470 "
                          "+rz=-0.8421 +s=20.4894 +convention=position_vector "
                          "+step +inv +proj=cart +a=6377563.396 +b=6356256.909 "
                          "+step +proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 "
                          "+a=6377563.396 +b=6356256.909";
const char kCzInverse[] = "+proj=pipeline +step +inv +proj=krovak +ellps=bessel +step +proj=cart +ellps=bessel "
                          "+step +proj=helmert +x=570.8 +y=85.7 +z=462.8 +rx=4.998 +ry=1.587 +rz=5.261 +s=3.56 "
                          "+convention=position_vector +step +inv +proj=cart +ellps=WGS84 "
                          "+step +proj=unitconvert +xy_in=rad +xy_out=deg";

// The vertices through a PROJ pipeline.
std::vector<Vertex> ThroughProj(const std::string& pipeline, const std::vector<Vertex>& in)
{
    PJ* p = proj_create(PJ_DEFAULT_CTX, pipeline.c_str());
    EXPECT_NE(p, nullptr) << pipeline;
    std::vector<Vertex> out;
    if (p == nullptr) return out;
    for (const Vertex& v : in) {
        PJ_COORD c = proj_trans(p, PJ_FWD, proj_coord(v.x, v.y, 0, 0));
        out.push_back({c.xy.x, c.xy.y});
    }
    proj_destroy(p);
    return out;
}

double LargestDifference(const std::vector<Vertex>& a, const std::vector<Vertex>& b)
{
    EXPECT_EQ(a.size(), b.size());
    double worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = fmax(worst, fmax(fabs(a[i].x - b[i].x), fabs(a[i].y - b[i].y)));
    return worst;
}

struct ToolRun {
    int status;
    std::string err;
};

class ConvertFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        GDALAllRegister();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = std::string(VOSTREL_TEST_WORK_DIR) + "/" + name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(std::filesystem::exists(kNaturalEarth))
            << kNaturalEarth << " is missing: apt-get install python3-geopandas (scripts/deps.sh native)";
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Runs `vostrel --registry=<shipped> convert-file ARGS`, standard error to
    // a file; `fileLimit` > 0 limits the size of the files it writes (bytes),
    // with SIGXFSZ ignored, so that a write past it fails as on a full disk.
    ToolRun Run(const std::vector<std::string>& args, long fileLimit = 0)
    {
        std::vector<std::string> all{kTool, kRegistry, "convert-file"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : all) argv.push_back(s.data());
        argv.push_back(nullptr);
        const std::string errPath = Path("stderr");
        pid_t pid = fork();
        if (pid == 0) {
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            if (fileLimit > 0) {
                signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit = {(rlim_t)fileLimit, (rlim_t)fileLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            unsetenv("VOSTREL_REGISTRY");
            execv(kTool.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(errPath)};
    }

    std::string dir_;
};

// --- Natural Earth against PROJ -------------------------------------------------

struct CountryCase {
    const char* label;
    const char* context;
    const char* country;  // Natural Earth's name
    const char* target;
    int epsg;
    const char* forward;  // the pipeline's steps after the geocentric WGS84
};

const CountryCase kCountries[] = {
    {"Czechia", "CZ", "Czechia", "Krovak", 5514, kCzForward},
    {"Slovakia", "SK", "Slovakia", "EPSG:5514", 5514, kSkForward},
    {"UnitedKingdom", "GB", "United Kingdom", "NatGrid", 27700, kGbForward},
};

void PrintTo(const CountryCase& c, std::ostream* out) { *out << c.label; }

class NaturalEarthAgainstProj : public ConvertFileTest, public ::testing::WithParamInterface<CountryCase> {};

TEST_P(NaturalEarthAgainstProj, EveryVertexWithinAMillimetreOfProj)
{
    const CountryCase& c = GetParam();
    const std::string where = std::string("name = '") + c.country + "'";
    const std::string out = Path("country.gpkg");
    ToolRun run = Run({"--context", c.context, "--where", where, "EPSG:4326", c.target, kNaturalEarth, out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << "a progress line on a standard error that is no terminal";
    Layer in = ReadLayer(kNaturalEarth, where.c_str()), got = ReadLayer(out);
    ASSERT_EQ(in.features.size(), 1u);
    ASSERT_EQ(got.features.size(), 1u);
    EXPECT_EQ(got.epsg, c.epsg);
    for (const char* field : {"name", "iso_a3", "continent"})
        EXPECT_EQ(FieldOf(got, got.features[0], field), FieldOf(in, in.features[0], field)) << field;
    for (const char* field : {"pop_est", "gdp_md_est"})
        EXPECT_EQ(std::stod(FieldOf(got, got.features[0], field)), std::stod(FieldOf(in, in.features[0], field)))
            << field;
    // A Shapefile's polygon layer holds polygons and multipolygons: written as multipolygons.
    EXPECT_EQ(wkbFlatten(got.features[0].type), wkbMultiPolygon);
    const std::vector<Vertex> expected = ThroughProj(std::string(kToGrid) + c.forward, in.features[0].vertices);
    ASSERT_GT(expected.size(), 10u);
    EXPECT_LT(LargestDifference(got.features[0].vertices, expected), 0.001) << c.country << ": metres";
}

INSTANTIATE_TEST_SUITE_P(Countries, NaturalEarthAgainstProj, ::testing::ValuesIn(kCountries),
                         [](const ::testing::TestParamInfo<CountryCase>& info) {
                             return std::string(info.param.label);
                         });

// The Krovak GeoPackage back to latitude and longitude: PROJ's inverse
// chain over the GeoPackage's own vertices, within a millimetre (1e-8
// degrees); and the original vertices within the reverse Helmert's
// negated parameters (centimetres: 1e-6 degrees).
TEST_F(ConvertFileTest, GeoPackageRoundTrip)
{
    const char where[] = "name = 'Czechia'";
    ASSERT_EQ(Run({"--context", "CZ", "--where", where, "FiLambda", "Krovak", kNaturalEarth, Path("cz.gpkg")}).status,
              0);
    ToolRun back = Run({"--context", "CZ", "Krovak", "EPSG:4326", Path("cz.gpkg"), Path("back.geojson")});
    ASSERT_EQ(back.status, 0) << back.err;
    Layer grid = ReadLayer(Path("cz.gpkg")), geo = ReadLayer(Path("back.geojson")),
          original = ReadLayer(kNaturalEarth, where);
    ASSERT_EQ(geo.features.size(), 1u);
    EXPECT_EQ(geo.epsg, 4326);
    EXPECT_EQ(FieldOf(geo, geo.features[0], "name"), "Czechia");
    EXPECT_LT(LargestDifference(geo.features[0].vertices, ThroughProj(kCzInverse, grid.features[0].vertices)), 1e-8);
    EXPECT_LT(LargestDifference(geo.features[0].vertices, original.features[0].vertices), 1e-6);
}

// Every common format gives the GeoPackage's vertices and fields.
TEST_F(ConvertFileTest, FormatsAgree)
{
    const char where[] = "name = 'Slovakia'";
    ASSERT_EQ(Run({"--context", "SK", "--where", where, "FiLambda", "Krovak", kNaturalEarth, Path("sk.gpkg")}).status,
              0);
    Layer reference = ReadLayer(Path("sk.gpkg"));
    ASSERT_EQ(reference.features.size(), 1u);
    for (const char* name : {"sk.geojson", "sk.shp", "sk.fgb", "sk.csv"}) {
        ToolRun run = Run({"--context", "SK", "--where", where, "FiLambda", "Krovak", kNaturalEarth, Path(name)});
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        Layer got = ReadLayer(Path(name));
        ASSERT_EQ(got.features.size(), 1u) << name;
        EXPECT_EQ(FieldOf(got, got.features[0], "iso_a3"), "SVK") << name;
        EXPECT_LT(LargestDifference(got.features[0].vertices, reference.features[0].vertices), 1e-6) << name;
        if (std::string(name) != "sk.csv") {
            EXPECT_EQ(got.epsg, 5514) << name;
        }
    }
    // Heights pass through; GDAL gives a GeoJSON file with them EPSG:4979, which holds latitudes and longitudes.
    WriteText(Path("z.geojson"), R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                                 R"("geometry":{"type":"Point","coordinates":[14.4003,50.0903,230.5]}}]})");
    ToolRun high = Run({"--context", "CZ", "FiLambda", "Krovak", Path("z.geojson"), Path("z.gpkg")});
    ASSERT_EQ(high.status, 0) << high.err;
    GDALDatasetH z = GDALOpenEx(Path("z.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(z, nullptr);
    OGRFeatureH point = OGR_L_GetNextFeature(GDALDatasetGetLayer(z, 0));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(OGR_G_GetZ(OGR_F_GetGeometryRef(point), 0), 230.5);
    OGR_F_Destroy(point);
    GDALClose(z);
    // --format chooses the driver whatever the extension.
    ASSERT_EQ(Run({"--context", "SK", "--where", where, "--format", "GeoJSON", "FiLambda", "Krovak", kNaturalEarth,
                   Path("sk.txt")})
                  .status,
              0);
    EXPECT_NE(ReadText(Path("sk.txt")).find("\"FeatureCollection\""), std::string::npos);
}

// Every layer of a data set, by its name, with its own fields; the host grid
// has no EPSG code (a plane, not the geographic reference a GeoPackage
// assumes without one), UTM 33's northing is positive.
TEST_F(ConvertFileTest, LayersAndReferences)
{
    GDALDriverH gpkg = GDALGetDriverByName("GPKG");
    GDALDatasetH data = GDALCreate(gpkg, Path("two.gpkg").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(data, nullptr);
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(wgs84, 4326);
    OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
    const char* const names[2] = {"towns", "roads"};
    const char* const shapes[2] = {"POINT (14.4003 50.0903)", "LINESTRING (14.4 50.1,16.6 49.2,17.2 49.6)"};
    for (int i = 0; i < 2; ++i) {
        OGRLayerH layer = GDALDatasetCreateLayer(data, names[i], wgs84, i == 0 ? wkbPoint : wkbLineString, nullptr);
        OGRFieldDefnH field = OGR_Fld_Create(i == 0 ? "town" : "road", OFTString);
        OGR_L_CreateField(layer, field, TRUE);
        OGR_Fld_Destroy(field);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(feature, 0, i == 0 ? "Praha" : "D1");
        OGRGeometryH geometry = nullptr;
        char* wkt = const_cast<char*>(shapes[i]);
        OGR_G_CreateFromWkt(&wkt, nullptr, &geometry);
        OGR_F_SetGeometryDirectly(feature, geometry);
        ASSERT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
        OGR_F_Destroy(feature);
    }
    OSRDestroySpatialReference(wgs84);
    GDALClose(data);

    ToolRun run = Run({"--context", "CZ", "EPSG:4326", "UTM33", Path("two.gpkg"), Path("utm.gpkg")});
    ASSERT_EQ(run.status, 0) << run.err;
    GDALDatasetH out = GDALOpenEx(Path("utm.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(GDALDatasetGetLayerCount(out), 2);
    for (int i = 0; i < 2; ++i) {
        OGRLayerH layer = GDALDatasetGetLayerByName(out, names[i]);
        ASSERT_NE(layer, nullptr) << names[i];
        EXPECT_EQ(OGR_L_GetFeatureCount(layer, TRUE), 1);
        EXPECT_EQ(wkbFlatten(OGR_L_GetGeomType(layer)), i == 0 ? wkbPoint : wkbLineString);
        OGRFeatureH feature = OGR_L_GetNextFeature(layer);
        ASSERT_NE(feature, nullptr);
        EXPECT_STREQ(OGR_F_GetFieldAsString(feature, 0), i == 0 ? "Praha" : "D1");
        std::vector<Vertex> vertices;
        AppendVertices(OGR_F_GetGeometryRef(feature), &vertices);
        for (const Vertex& v : vertices) EXPECT_GT(v.y, 5.3e6) << names[i];  // northings of Czechia, positive
        OGR_F_Destroy(feature);
    }
    GDALClose(out);
    EXPECT_EQ(ReadLayer(Path("utm.gpkg")).epsg, 32633);

    ASSERT_EQ(Run({"--context", "CZ", "EPSG:4326", "Sevrinka", Path("two.gpkg"), Path("host.gpkg")}).status, 0);
    GDALDatasetH host = GDALOpenEx(Path("host.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    OGRSpatialReferenceH plane = OGR_L_GetSpatialRef(GDALDatasetGetLayer(host, 0));
    EXPECT_TRUE(plane == nullptr || (OSRIsLocal(plane) && OSRGetAuthorityCode(plane, nullptr) == nullptr));
    GDALClose(host);
}

// CSV points from longitude and latitude columns, and lines from a WKT
// column: the geometry replaces its columns, the other fields stay.
TEST_F(ConvertFileTest, CsvPointsAndWkt)
{
    WriteText(Path("points.csv"),
              "id,lon,lat,name\n1,14.4003,50.0903,Prague Castle\n2,16.6068,49.1951,\"Brno, centre\"\n");
    ToolRun run = Run({"--context", "CZ", "EPSG:4326", "EPSG:5514", Path("points.csv"), Path("grid.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = ReadText(Path("grid.csv"));
    EXPECT_EQ(text.substr(0, text.find('\n')), "X,Y,id,name") << text;
    Layer got = ReadLayer(Path("grid.csv"));
    ASSERT_EQ(got.features.size(), 2u);
    EXPECT_EQ(FieldOf(got, got.features[1], "name"), "Brno, centre");
    std::vector<Vertex> grid;
    for (const Feature& f : got.features) grid.push_back({std::stod(f.fields[0]), std::stod(f.fields[1])});
    EXPECT_LT(LargestDifference(grid, ThroughProj(std::string(kToGrid) + kCzForward,
                                                  {{14.4003, 50.0903}, {16.6068, 49.1951}})),
              0.001);
    // EPSG:5514 is the pair negated and swapped: Prague Castle at X 1042496, Y 744252 (the README's first conversion).
    EXPECT_NEAR(grid[0].x, -744252, 0.5);
    EXPECT_NEAR(grid[0].y, -1042496, 0.5);

    WriteText(Path("lines.csv"), "WKT,road\n\"LINESTRING (14.4 50.1,16.6 49.2)\",D1\n");
    ASSERT_EQ(Run({"--context", "CZ", "FiLambda", "Krovak", Path("lines.csv"), Path("lines.gpkg")}).status, 0);
    Layer lines = ReadLayer(Path("lines.gpkg"));
    ASSERT_EQ(lines.features.size(), 1u);
    EXPECT_EQ(wkbFlatten(lines.features[0].type), wkbLineString);
    EXPECT_EQ(FieldOf(lines, lines.features[0], "road"), "D1");
    EXPECT_LT(LargestDifference(lines.features[0].vertices,
                                ThroughProj(std::string(kToGrid) + kCzForward, {{14.4, 50.1}, {16.6, 49.2}})),
              0.001);
}

// --- Failed features ---------------------------------------------------------------

// Features 2 and 4 fail: a line with a vertex at latitude 95 (no place; the
// axes of a Krovak pair given as latitude and longitude look like that) and
// a point in Australia, far beyond the Krovak grid.
const char kMixed[] = R"({"type":"FeatureCollection","features":[
{"type":"Feature","id":1,"properties":{"n":"castle"},"geometry":{"type":"Point","coordinates":[14.4003,50.0903]}},
{"type":"Feature","id":2,"properties":{"n":"bad line"},"geometry":{"type":"LineString","coordinates":[[14.4,50.1],[50.1,95.0]]}},
{"type":"Feature","id":3,"properties":{"n":"square"},"geometry":{"type":"Polygon","coordinates":[[[14,50],[14.1,50],[14.1,50.1],[14,50]]]}},
{"type":"Feature","id":4,"properties":{"n":"far"},"geometry":{"type":"Point","coordinates":[150.0,-30.0]}}]})";

TEST_F(ConvertFileTest, FailedFeaturesAreReportedAndLeftOut)
{
    WriteText(Path("mixed.geojson"), kMixed);
    ToolRun run = Run({"--context", "CZ", "FiLambda", "Krovak", Path("mixed.geojson"), Path("out.gpkg")});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("2 of 4 features failed (feature ids 2, 4)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("50.1 95"), std::string::npos) << run.err;
    Layer got = ReadLayer(Path("out.gpkg"));
    ASSERT_EQ(got.features.size(), 2u);
    EXPECT_EQ(FieldOf(got, got.features[0], "n"), "castle");
    EXPECT_EQ(FieldOf(got, got.features[1], "n"), "square");
    // The features keep their ids (GeoJSON's "id", a GeoPackage's fid), as
    // ogr2ogr keeps them: the square is still 3, not renumbered 2.
    EXPECT_EQ(got.features[0].fid, 1);
    EXPECT_EQ(got.features[1].fid, 3);
    run = Run({"--context", "CZ", "FiLambda", "Krovak", Path("mixed.geojson"), Path("out.geojson")});
    EXPECT_EQ(run.status, 1) << run.err;
    got = ReadLayer(Path("out.geojson"));
    ASSERT_EQ(got.features.size(), 2u);
    EXPECT_EQ(got.features[0].fid, 1);
    EXPECT_EQ(got.features[1].fid, 3);
}

TEST_F(ConvertFileTest, KeepFailedWritesThemAsTheyWere)
{
    WriteText(Path("mixed.geojson"), kMixed);
    ToolRun run = Run(
        {"--context", "CZ", "--keep-failed", "FiLambda", "Krovak", Path("mixed.geojson"), Path("out.gpkg")});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("2 of 4 features failed"), std::string::npos) << run.err;
    Layer in = ReadLayer(Path("mixed.geojson")), got = ReadLayer(Path("out.gpkg"));
    ASSERT_EQ(got.features.size(), 4u);
    EXPECT_EQ(LargestDifference(got.features[1].vertices, in.features[1].vertices), 0.0);
    EXPECT_EQ(LargestDifference(got.features[3].vertices, in.features[3].vertices), 0.0);
    EXPECT_GT(LargestDifference(got.features[0].vertices, in.features[0].vertices), 1000.0);  // converted
}

// --- Errors --------------------------------------------------------------------------

TEST_F(ConvertFileTest, UsageErrorsWriteNothing)
{
    WriteText(Path("mixed.geojson"), kMixed);
    WriteText(Path("existing.gpkg"), "keep me");
    ASSERT_EQ(Run({"--context", "CZ", "FiLambda", "Krovak", kNaturalEarth, Path("cz.gpkg"), "--where",
                   "name = 'Czechia'"})
                  .status,
              0);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--context", "CZ", "FiLambda", "Krovax", Path("mixed.geojson"), Path("a.gpkg")}, "no system"},
        {{"--context", "GB", "FiLambda", "OrdSurv", Path("mixed.geojson"), Path("a.gpkg")},
         "grid references are texts"},
        {{"--context", "XX", "FiLambda", "Krovak", Path("mixed.geojson"), Path("a.gpkg")}, "no relation"},
        // One system at both ends needs no relation, but a context of the
        // configuration: a misspelt one would skip its datum shift.
        {{"--context", "XX", "EPSG:4326", "EPSG:4258", Path("mixed.geojson"), Path("a.gpkg")}, "no relation"},
        {{"--context", "CZ", "FiLambda", "Krovak", Path("missing.geojson"), Path("a.gpkg")}, "cannot open"},
        {{"--context", "CZ", "FiLambda", "Krovak", Path("mixed.geojson"), Path("a.unknownext")}, "--format"},
        {{"--context", "CZ", "--format", "NoSuchDriver", "FiLambda", "Krovak", Path("mixed.geojson"), Path("a.gpkg")},
         "no driver"},
        // The layer says it is in EPSG:5514: not latitude and longitude.
        {{"--context", "CZ", "FiLambda", "Krovak", Path("cz.gpkg"), Path("a.gpkg")}, "is in EPSG:5514"},
        {{"--context", "CZ", "FiLambda", "Krovak", Path("mixed.geojson"), Path("mixed.geojson"), "--overwrite"},
         "the same file"},
    };
    for (const Case& c : cases) {
        ToolRun run = Run(c.args);
        EXPECT_EQ(run.status, 2) << c.message << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(Path("a.gpkg"))) << c.message;
    }
    ToolRun exists = Run({"--context", "CZ", "FiLambda", "Krovak", Path("mixed.geojson"), Path("existing.gpkg")});
    EXPECT_EQ(exists.status, 2);
    EXPECT_NE(exists.err.find("--overwrite"), std::string::npos) << exists.err;
    EXPECT_EQ(ReadText(Path("existing.gpkg")), "keep me");
    EXPECT_EQ(ReadText(Path("mixed.geojson")), kMixed);
    ToolRun replaced = Run(
        {"--context", "CZ", "--overwrite", "FiLambda", "Krovak", Path("mixed.geojson"), Path("existing.gpkg")});
    EXPECT_EQ(replaced.status, 1) << replaced.err;
    EXPECT_EQ(ReadLayer(Path("existing.gpkg")).features.size(), 2u);
    // --ignore-srs converts the layer as the system given.
    EXPECT_EQ(Run({"--context", "CZ", "--ignore-srs", "FiLambda", "Krovak", Path("cz.gpkg"), Path("b.gpkg")}).status,
              1);
}

// A write that fails (a directory that is not there; a file size limit
// reached in the middle of writing, as a full disk does) is an error, and
// no incomplete output is left behind.
TEST_F(ConvertFileTest, FailedWritesAreReported)
{
    ToolRun missing = Run({"--context", "CZ", "FiLambda", "Krovak", kNaturalEarth, Path("no/such/dir/out.gpkg")});
    EXPECT_EQ(missing.status, 2) << missing.err;
    EXPECT_NE(missing.err.find("cannot create"), std::string::npos) << missing.err;
    for (const char* name : {"world.gpkg", "world.geojson", "world.fgb"}) {
        ToolRun full = Run({"--context", "CZ", "--keep-failed", "FiLambda", "Krovak", kNaturalEarth, Path(name)},
                           20000);
        EXPECT_EQ(full.status, 2) << name << ": " << full.err;
        EXPECT_NE(full.err.find("not written"), std::string::npos) << name << ": " << full.err;
        EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
    }
}

}  // namespace
