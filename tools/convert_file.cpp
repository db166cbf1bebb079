// vostrel convert-file: converts every vertex of every geometry of a vector
// data set (anything GDAL/OGR reads: GeoJSON, GeoPackage, Shapefile, CSV with
// a WKT column or X/Y columns, FlatGeobuf, ...) along one relation of a
// context, through the real-valued batch (RecountCoordArrayReal), and writes
// the layers, their fields and their geometry types to a new data set in the
// format GDAL chooses by OUT's extension or --format, with the target
// system's EPSG spatial reference where it has one.
//
// Axes: a data file's coordinates are in GIS order, x the easting or the
// longitude (degrees) and y the northing or the latitude; the library's pair
// is latitude, longitude in radians, Krovak X (southwards) and Y (westwards),
// National Grid easting and northing, UTM 33 easting and negated northing
// (FileSystems below says how each maps to the file's x and y). Z and M
// values pass through untransformed.
//
// Features are read in chunks; all their vertices go to the batch at once,
// and a feature any of whose vertices fails (the chain fails, or a point or
// a result lies outside its grid's area) is left out, or written as it was
// with --keep-failed. Exit status as `convert`: 0 every feature converted,
// 1 some failed, 2 usage, configuration, read and write errors. A failed
// write removes the incomplete output and says so.
//
// Built only where GDAL was found (VOSTREL_HAVE_GDAL); elsewhere the
// subcommand says that this build lacks it.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/engine.h"
#include "core/names.h"
#include "core/state.h"
#include "core/types.h"
#include "tools/tool.h"
#include "vostrel.h"

#if VOSTREL_HAVE_GDAL
#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#endif

void AddConvertFileCommand(CLI::App& app, ConvertFileOptions* options)
{
    CLI::App* command = app.add_subcommand(
        "convert-file", "Convert every geometry of a vector data set (GeoJSON, GeoPackage, Shapefile, CSV, ...)");
    command->add_option("--context", options->context, "Context of the relation (CZ, SK, GB, ...)")
        ->required()
        ->type_name("CTX");
    command->add_option("FROM", options->from, "Source system (a word or EPSG:code)")->required();
    command->add_option("TO", options->to, "Target system (a word or EPSG:code)")->required();
    command->add_option("IN", options->input, "Input data set")->required();
    command->add_option("OUT", options->output, "Output data set (created; see --overwrite)")->required();
    command->add_option("-f,--format", options->format, "GDAL driver of OUT (default: by its extension)")
        ->type_name("DRIVER");
    command->add_flag("--keep-failed", options->keepFailed,
                      "Write the features that fail as they were, instead of leaving them out");
    command->add_flag("--overwrite", options->overwrite, "Replace OUT when it exists");
    command->add_flag("--ignore-srs", options->ignoreSrs,
                      "Convert a layer whose spatial reference is not FROM's as if it were");
    command->add_option("--where", options->where, "Only the features that fit this attribute filter (OGR SQL)")
        ->type_name("SQL");
    command->add_option("--oo", options->openOptions, "Open option of IN's driver (NAME=VALUE)")
        ->type_name("NAME=VALUE");
    command->add_option("--dsco", options->datasetOptions, "Creation option of OUT (NAME=VALUE)")
        ->type_name("NAME=VALUE");
    command->add_option("--lco", options->layerOptions, "Creation option of each output layer (NAME=VALUE)")
        ->type_name("NAME=VALUE");
    command->footer(
        "Coordinates in the files are in GIS order: x the easting or longitude (degrees), y the northing or\n"
        "latitude. Krovak is written as EPSG:5514 (easting = -Y, northing = -X), UTM33 and WGS84 as EPSG:32633\n"
        "(the northing positive), FiLambda as EPSG:4326, NatGrid as EPSG:27700; Sevrinka has no EPSG code.\n"
        "Heights (Z) and measures (M) pass through unchanged. A CSV input takes its geometry from a WKT column\n"
        "or from X/Y columns (x, lon, longitude, easting / y, lat, latitude, northing); a CSV output writes\n"
        "X and Y columns for points and a WKT column otherwise.\n"
        "Exit status 0: every feature converted; 1: some failed (reported, and left out unless\n"
        "--keep-failed); 2: usage, configuration, read or write errors.\n"
        "Example:  vostrel convert-file --context CZ EPSG:4326 Krovak countries.shp countries.gpkg");
    options->command = command;
}

#if !VOSTREL_HAVE_GDAL

int RunConvertFile(const ConvertFileOptions&, const std::string&)
{
    fprintf(stderr,
            "vostrel convert-file: this build of vostrel has no GDAL (install libgdal-dev and build it again)\n");
    return kExitUsage;
}

#else

namespace {

// --- The systems of data files ----------------------------------------------
// How a system's library pair sits in a file, from the systems table
// (tools/systems.h): the file's x and y, each the library's x (1) or y (2),
// negated when negative; geographic values are degrees in the file and
// radians in the library, longitude first as GIS files hold them. A file is
// in an EPSG code's axes: an EPSG name's own, and for a word its relation
// system's first code (Krovak as EPSG:5514), or the library's pair where the
// system has none (Sevrinka). Grid references are texts: no file holds them.
struct FileSystem {
    std::string name;
    uint16_t relation;  // the relation system
    uint32_t epsg;      // the spatial reference of the output, 0: none
    int8_t axes[2];
    bool geographic;
};

const std::vector<FileSystem>& FileSystems(void)
{
    static const std::vector<FileSystem> systems = [] {
        std::vector<FileSystem> list;
        size_t count;
        const ToolSystem* names = ToolSystems(&count);
        for (size_t i = 0; i < count; ++i) {
            const ToolSystem& s = names[i];
            if (s.kind == kKindText) continue;
            const ToolSystem* code = s.epsg != 0 ? &s : DefaultExportName(s.relation);
            const bool hasCode = code != nullptr && code->epsg != 0;
            const ToolAxes rule = hasCode ? code->axes : s.axes;
            const bool geographic = s.kind == kKindRealPair;
            FileSystem f;
            f.name = s.name;
            f.relation = s.relation;
            f.epsg = hasCode ? code->epsg : 0;
            // EPSG's latitude, longitude as the file's longitude, latitude.
            f.axes[0] = geographic ? rule.second : rule.first;
            f.axes[1] = geographic ? rule.first : rule.second;
            f.geographic = geographic;
            list.push_back(f);
        }
        return list;
    }();
    return systems;
}

const FileSystem* FindFileSystem(const std::string& name)
{
    for (const FileSystem& system : FileSystems())
        if (CompareNoCase(name.c_str(), system.name.c_str()) == 0) return &system;
    return nullptr;
}

std::string FileSystemNames(void)
{
    std::string names;
    for (const FileSystem& system : FileSystems()) names += (names.empty() ? "" : ", ") + system.name;
    return names;
}

// True when a layer in the EPSG code holds values of the relation system.
// A layer in the three-dimensional forms of EPSG:4326 and EPSG:4258
// (EPSG:4979, EPSG:4937: a GeoJSON file with heights) holds latitudes and
// longitudes too; its heights pass through.
bool SystemHasCode(uint16_t relation, uint32_t code)
{
    if (relation == kSystemFiLambda && (code == 4979 || code == 4937)) return true;
    for (const FileSystem& system : FileSystems())
        if (system.relation == relation && system.epsg == code) return true;
    return false;
}

// The grids' areas in the library's pair, from the systems table; a
// geographic pair must be a latitude and a longitude.
struct PairArea {
    double x0, x1, y0, y1;
    bool checked;
};
const PairArea kPairAreas[] = {
#define SYSTEM(code, word, relation, kind, via, then, name, model, form, format, x0, x1, y0, y1, area, ...) \
    {x0, x1, y0, y1, area != nullptr},
#include "resources/systems.def"
#undef SYSTEM
};

bool InPairArea(uint16_t system, double x, double y)
{
    if (ToolSystemKind(system) == kKindRealPair) return fabs(x) <= 1.5707963267948966 && fabs(y) <= 3.141592653589793;
    if (system >= sizeof kPairAreas / sizeof kPairAreas[0] || !kPairAreas[system].checked) return true;
    const PairArea& a = kPairAreas[system];
    return x >= a.x0 && x <= a.x1 && y >= a.y0 && y <= a.y1;
}

const double kRadiansPerDegree = 0.017453292519943295, kDegreesPerRadian = 57.29577951308232;

void FileToPair(const FileSystem& s, double fx, double fy, double* px, double* py)
{
    double file[2] = {fx, fy}, pair[2] = {0, 0};
    for (int i = 0; i < 2; ++i) pair[abs(s.axes[i]) - 1] = s.axes[i] < 0 ? -file[i] : file[i];
    if (s.geographic) pair[0] *= kRadiansPerDegree, pair[1] *= kRadiansPerDegree;
    *px = pair[0], *py = pair[1];
}

void PairToFile(const FileSystem& s, double px, double py, double* fx, double* fy)
{
    double pair[2] = {px, py}, file[2];
    if (s.geographic) pair[0] *= kDegreesPerRadian, pair[1] *= kDegreesPerRadian;
    for (int i = 0; i < 2; ++i) file[i] = s.axes[i] < 0 ? -pair[abs(s.axes[i]) - 1] : pair[abs(s.axes[i]) - 1];
    *fx = file[0], *fy = file[1];
}

// --- GDAL's messages --------------------------------------------------------
// GDAL's warnings and errors go to standard error with the tool's name; the
// failures are counted, so that a write GDAL reports only in a message (a
// full disk at a flush) is a failed write too.
int g_gdalFailures;

void CPL_STDCALL ReportGdal(CPLErr level, CPLErrorNum, const char* message)
{
    if (level == CE_Debug) return;
    if (level >= CE_Failure) ++g_gdalFailures;
    fprintf(stderr, "vostrel convert-file: GDAL %s: %s\n", level >= CE_Failure ? "error" : "warning", message);
}

// --- The vertex passes ------------------------------------------------------
// OGRGeometry::transform visits every vertex of any geometry type in one
// fixed order; these "transformations" collect the vertices of a chunk of
// features into arrays (kCollect), and write the converted ones back in the
// same order (kApply). Neither fails, so no geometry is ever half converted.
class VertexPass final : public OGRCoordinateTransformation {
public:
    enum Mode { kCollect, kApply };
    VertexPass(Mode mode, std::vector<double>* x, std::vector<double>* y, OGRSpatialReference* target)
        : mode_(mode), x_(x), y_(y), target_(target)
    {
    }
    size_t cursor = 0;

    OGRSpatialReference* GetSourceCS() override { return target_; }
    OGRSpatialReference* GetTargetCS() override { return target_; }
    int Transform(int count, double* x, double* y, double*, double*, int* success) override
    {
        for (int i = 0; i < count; ++i) {
            if (mode_ == kCollect) {
                x_->push_back(x[i]);
                y_->push_back(y[i]);
            } else {
                x[i] = (*x_)[cursor];
                y[i] = (*y_)[cursor];
                ++cursor;
            }
            if (success != nullptr) success[i] = TRUE;
        }
        return TRUE;
    }
    int TransformWithErrorCodes(int count, double* x, double* y, double* z, double* t, int* codes) override
    {
        Transform(count, x, y, z, t, nullptr);
        if (codes != nullptr)
            for (int i = 0; i < count; ++i) codes[i] = 0;
        return TRUE;
    }
    OGRCoordinateTransformation* Clone() const override { return new VertexPass(*this); }
    OGRCoordinateTransformation* GetInverse() const override { return nullptr; }

private:
    Mode mode_;
    std::vector<double>*x_, *y_;
    OGRSpatialReference* target_;
};

// Why a feature failed: the first vertex that did, in the file's values.
enum class Failure { kNone, kPointOutside, kConversion, kResultOutside };

struct LayerTally {
    unsigned long features = 0, failed = 0, written = 0;
    std::vector<GIntBig> firstFailed;  // the first input feature ids
    Failure firstReason = Failure::kNone;
    double firstX = 0, firstY = 0;
};

struct Run {
    const ConvertFileOptions* options;
    const FileSystem* from;
    const FileSystem* to;
    char context[kContextNameSize];
    uint32_t recountTyp;
    bool identity;  // one relation system at both ends and no relation of it
    OGRSpatialReference* targetSrs;
    bool progress;  // standard error is a terminal
    time_t started, shown;
    unsigned long done = 0;
    std::vector<std::pair<std::string, unsigned long> > written;  // each output layer and its features
};

const size_t kChunkFeatures = 4096, kChunkVertices = 1 << 18;

// Converts the vertices (file values in, file values out) through the batch,
// with each point's failure.
void ConvertVertices(const Run& run, std::vector<double>& x, std::vector<double>& y, std::vector<Failure>& why)
{
    const size_t n = x.size();
    why.assign(n, Failure::kNone);
    if (run.identity) return;
    std::vector<double> px(n), py(n);
    std::vector<int32_t> status(n, 0);
    for (size_t i = 0; i < n; ++i) {
        FileToPair(*run.from, x[i], y[i], &px[i], &py[i]);
        if (!InPairArea(run.from->relation, px[i], py[i])) why[i] = Failure::kPointOutside;
    }
    for (size_t start = 0; start < n; start += (size_t)1 << 20) {
        int32_t count = (int32_t)std::min(n - start, (size_t)1 << 20);
        RecountCoordArrayReal(run.context, run.recountTyp, count, &px[start], &py[start], &px[start], &py[start],
                              &status[start]);
    }
    for (size_t i = 0; i < n; ++i) {
        if (why[i] != Failure::kNone) continue;
        if (status[i] == 0)
            why[i] = Failure::kConversion;
        else if (!InPairArea(run.to->relation, px[i], py[i]))
            why[i] = Failure::kResultOutside;
        else
            PairToFile(*run.to, px[i], py[i], &x[i], &y[i]);
    }
}

void ShowProgress(Run* run, const char* layer, GIntBig total, bool last)
{
    if (!run->progress) return;
    time_t now = time(nullptr);
    if (!last && (now - run->started < 2 || now == run->shown)) return;
    if (last && run->shown == 0) return;
    run->shown = now;
    if (last)
        fprintf(stderr, "\r%*s\r", 79, "");
    else if (total > 0)
        fprintf(stderr, "\rvostrel convert-file: %s: %lu of %lld features", layer, run->done, (long long)total);
    else
        fprintf(stderr, "\rvostrel convert-file: %s: %lu features", layer, run->done);
    fflush(stderr);
}

// Converts one chunk of features and writes them to the output layer. False
// when a write failed.
bool WriteChunk(Run* run, std::vector<OGRFeatureUniquePtr>& chunk, OGRLayer* out, const std::vector<int>& fieldMap,
                LayerTally* tally)
{
    std::vector<double> x, y;
    std::vector<size_t> begin;
    VertexPass collect(VertexPass::kCollect, &x, &y, nullptr);
    for (const OGRFeatureUniquePtr& feature : chunk) {
        begin.push_back(x.size());
        for (int g = 0; g < feature->GetGeomFieldCount(); ++g) {
            OGRGeometry* geometry = feature->GetGeomFieldRef(g);
            if (geometry != nullptr) geometry->transform(&collect);
        }
    }
    begin.push_back(x.size());
    std::vector<Failure> why;
    std::vector<double> fileX = x, fileY = y;  // the input values, for the report
    ConvertVertices(*run, x, y, why);
    VertexPass apply(VertexPass::kApply, &x, &y, run->targetSrs);
    OGRFeatureDefn* defn = out->GetLayerDefn();
    for (size_t f = 0; f < chunk.size(); ++f) {
        OGRFeature* feature = chunk[f].get();
        size_t failedAt = begin[f + 1];
        for (size_t i = begin[f]; i < begin[f + 1] && failedAt == begin[f + 1]; ++i)
            if (why[i] != Failure::kNone) failedAt = i;
        const bool failed = failedAt != begin[f + 1];
        ++tally->features;
        if (failed) {
            if (tally->failed == 0) {
                tally->firstReason = why[failedAt];
                tally->firstX = fileX[failedAt];
                tally->firstY = fileY[failedAt];
            }
            ++tally->failed;
            if (tally->firstFailed.size() < 10) tally->firstFailed.push_back(feature->GetFID());
            if (!run->options->keepFailed) continue;
        } else {
            apply.cursor = begin[f];
            for (int g = 0; g < feature->GetGeomFieldCount(); ++g) {
                OGRGeometry* geometry = feature->GetGeomFieldRef(g);
                if (geometry != nullptr) geometry->transform(&apply);
            }
        }
        OGRFeature written(defn);
        written.SetFrom(feature, fieldMap.data(), TRUE);
        // SetFrom with a field map leaves the id unset: keep the input's, which
        // a GeoJSON "id" or a GeoPackage fid holds (a driver that numbers its
        // features itself, as a Shapefile does, ignores it).
        written.SetFID(feature->GetFID());
        for (int g = 0; g < feature->GetGeomFieldCount() && g < written.GetGeomFieldCount(); ++g) {
            OGRGeometry* geometry = feature->StealGeometry(g);
            if (geometry != nullptr && !failed) geometry->assignSpatialReference(run->targetSrs);
            // A Shapefile's polygon is a polygon or a multipolygon: written to
            // a layer of the multi type, each is one.
            OGRwkbGeometryType declared = defn->GetGeomFieldDefn(g)->GetType();
            if (geometry != nullptr && OGR_GT_IsSubClassOf(wkbFlatten(declared), wkbGeometryCollection) &&
                !OGR_GT_IsSubClassOf(wkbFlatten(geometry->getGeometryType()), wkbGeometryCollection))
                geometry = OGRGeometryFactory::forceTo(geometry, declared);
            written.SetGeomFieldDirectly(g, geometry);
        }
        if (out->CreateFeature(&written) != OGRERR_NONE) return false;
        ++tally->written;
    }
    return true;
}

const char* FailureText(Failure reason)
{
    switch (reason) {
    case Failure::kPointOutside: return "lies outside the source system's area (axes swapped?)";
    case Failure::kConversion: return "does not convert (outside the relation's domain)";
    case Failure::kResultOutside: return "converts to a result outside the target system's area (axes swapped?)";
    case Failure::kNone: break;
    }
    return "";
}

void ReportTally(const char* layer, const LayerTally& tally)
{
    if (tally.failed == 0) return;
    std::string ids;
    for (GIntBig id : tally.firstFailed) ids += (ids.empty() ? "" : ", ") + std::to_string((long long)id);
    if (tally.failed > tally.firstFailed.size()) ids += ", ...";
    fprintf(stderr,
            "vostrel convert-file: layer %s: %lu of %lu features failed (feature ids %s); the first one's point "
            "%.10g %.10g %s\n",
            layer, tally.failed, tally.features, ids.c_str(), tally.firstX, tally.firstY,
            FailureText(tally.firstReason));
}

// The EPSG code of a spatial reference, or 0 when it has none that GDAL
// can tell.
uint32_t EpsgCode(const OGRSpatialReference* srs)
{
    if (srs == nullptr) return 0;
    std::unique_ptr<OGRSpatialReference> copy(srs->Clone());
    const char* authority = copy->GetAuthorityName(nullptr);
    if (authority == nullptr) {
        copy->AutoIdentifyEPSG();
        authority = copy->GetAuthorityName(nullptr);
    }
    if (authority == nullptr || !EQUAL(authority, "EPSG")) {
        const char* const options[] = {"MINIMUM_MATCH_CONFIDENCE=90", nullptr};
        OGRSpatialReferenceH* matches = nullptr;
        int* confidence = nullptr;
        int count = 0;
        matches = copy->FindMatches(const_cast<char**>(options), &count, &confidence);
        uint32_t code = 0;
        if (count > 0) {
            OGRSpatialReference* best = OGRSpatialReference::FromHandle(matches[0]);
            const char* name = best->GetAuthorityName(nullptr);
            const char* value = best->GetAuthorityCode(nullptr);
            if (name != nullptr && value != nullptr && EQUAL(name, "EPSG")) code = (uint32_t)atoi(value);
        }
        OSRFreeSRSArray(matches);
        CPLFree(confidence);
        return code;
    }
    const char* value = copy->GetAuthorityCode(nullptr);
    return value != nullptr ? (uint32_t)atoi(value) : 0;
}

// The output driver: --format, else by OUT's extension (the common formats
// by name, then any vector driver that creates files of that extension).
GDALDriver* ChooseDriver(const ConvertFileOptions& options)
{
    GDALDriverManager* manager = GetGDALDriverManager();
    if (!options.format.empty()) {
        GDALDriver* driver = manager->GetDriverByName(options.format.c_str());
        if (driver == nullptr)
            fprintf(stderr, "vostrel convert-file: GDAL has no driver \"%s\"\n", options.format.c_str());
        return driver;
    }
    std::string extension = CPLGetExtension(options.output.c_str());
    static const char* const kCommon[][2] = {
        {"geojson", "GeoJSON"}, {"json", "GeoJSON"},   {"gpkg", "GPKG"},           {"shp", "ESRI Shapefile"},
        {"csv", "CSV"},         {"fgb", "FlatGeobuf"}, {"geojsonl", "GeoJSONSeq"}, {"geojsons", "GeoJSONSeq"}};
    for (const auto& row : kCommon)
        if (EQUAL(extension.c_str(), row[0])) return manager->GetDriverByName(row[1]);
    GDALDriver* found = nullptr;
    for (int i = 0; !extension.empty() && i < manager->GetDriverCount(); ++i) {
        GDALDriver* driver = manager->GetDriver(i);
        const char* extensions = driver->GetMetadataItem(GDAL_DMD_EXTENSIONS);
        if (driver->GetMetadataItem(GDAL_DCAP_VECTOR) == nullptr ||
            driver->GetMetadataItem(GDAL_DCAP_CREATE) == nullptr || extensions == nullptr)
            continue;
        CPLStringList list(CSLTokenizeString2(extensions, " ", 0));
        if (list.FindString(extension.c_str()) >= 0) {
            found = driver;
            break;
        }
    }
    if (found == nullptr)
        fprintf(stderr,
                "vostrel convert-file: cannot tell the output format from \"%s\": give --format (GeoJSON, GPKG, "
                "\"ESRI Shapefile\", CSV, FlatGeobuf, ...)\n",
                options.output.c_str());
    return found;
}

// A layer's geometry type as written: a Shapefile's polygon and line layers
// hold their multi forms as well, which other formats declare.
OGRwkbGeometryType OutputType(GDALDataset* in, OGRwkbGeometryType type, GDALDriver* out)
{
    const bool fromShapefile = EQUAL(in->GetDriverName(), "ESRI Shapefile");
    const bool toShapefile = EQUAL(out->GetDescription(), "ESRI Shapefile");
    OGRwkbGeometryType flat = wkbFlatten(type);
    if (fromShapefile && !toShapefile && (flat == wkbPolygon || flat == wkbLineString))
        return OGR_GT_SetModifier(OGR_GT_GetCollection(flat), OGR_GT_HasZ(type), OGR_GT_HasM(type));
    return type;
}

// Reads the closed output back: true when each layer holds the features
// written to it. Some drivers do not report a failed write (the GeoJSON
// writer's formatted output to a full disk), so what counts is what is there.
bool OutputHoldsWhatWasWritten(const Run& run)
{
    CPLPushErrorHandler(CPLQuietErrorHandler);  // what is wrong is said after
    GDALDataset* data = GDALDataset::Open(run.options->output.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY);
    bool complete = data != nullptr;
    for (size_t i = 0; complete && i < run.written.size(); ++i) {
        // By name; a data set of one file per layer (CSV) names it by its file.
        OGRLayer* layer = data->GetLayerByName(run.written[i].first.c_str());
        if (layer == nullptr && data->GetLayerCount() == (int)run.written.size()) layer = data->GetLayer((int)i);
        complete = layer != nullptr && layer->GetFeatureCount(TRUE) == (GIntBig)run.written[i].second;
    }
    if (data != nullptr) GDALClose(data);
    CPLPopErrorHandler();
    return complete;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The number of vertices of a geometry (null: none), which bounds a chunk.
size_t CountVertices(OGRGeometryH geometry)
{
    if (geometry == nullptr) return 0;
    size_t count = (size_t)OGR_G_GetPointCount(geometry);
    for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
        count += CountVertices(OGR_G_GetGeometryRef(geometry, i));
    return count;
}

// Converts one input layer into a new output layer. 0 when every feature
// converted, 1 when some failed, 2 on a write error.
int ConvertLayer(Run* run, GDALDataset* in, OGRLayer* source, GDALDataset* out, GDALDriver* driver)
{
    const char* name = source->GetName();
    const ConvertFileOptions& options = *run->options;
    OGRFeatureDefn* defn = source->GetLayerDefn();
    if (!options.ignoreSrs) {
        uint32_t code = EpsgCode(source->GetSpatialRef());
        if (code != 0 && !SystemHasCode(run->from->relation, code)) {
            fprintf(stderr,
                    "vostrel convert-file: layer %s is in EPSG:%u, not in %s: give FROM as the system its "
                    "coordinates are in (--ignore-srs converts it as %s all the same)\n",
                    name, code, run->from->name.c_str(), run->from->name.c_str());
            return kExitUsage;
        }
    }
    CPLStringList layerOptions;
    for (const std::string& option : options.layerOptions) layerOptions.AddString(option.c_str());
    OGRwkbGeometryType type = OutputType(in,
                                         defn->GetGeomFieldCount() > 0 ? defn->GetGeomFieldDefn(0)->GetType() : wkbNone,
                                         driver);
    if (EQUAL(driver->GetDescription(), "CSV") && layerOptions.FetchNameValue("GEOMETRY") == nullptr && type != wkbNone)
        layerOptions.SetNameValue("GEOMETRY", wkbFlatten(type) == wkbPoint ? "AS_XY" : "AS_WKT");
    OGRLayer* layer = out->CreateLayer(name, run->targetSrs, type, layerOptions.List());
    if (layer == nullptr) {
        fprintf(stderr, "vostrel convert-file: cannot create the layer %s in %s\n", name, options.output.c_str());
        return kExitWriteError;
    }
    std::vector<int> fieldMap(defn->GetFieldCount(), -1);
    for (int i = 0; i < defn->GetFieldCount(); ++i) {
        int before = layer->GetLayerDefn()->GetFieldCount();
        if (layer->CreateField(defn->GetFieldDefn(i), TRUE) != OGRERR_NONE) {
            fprintf(stderr, "vostrel convert-file: cannot create the field %s of layer %s\n",
                    defn->GetFieldDefn(i)->GetNameRef(), name);
            return kExitWriteError;
        }
        fieldMap[i] = before;
    }
    for (int g = 1; g < defn->GetGeomFieldCount(); ++g) {
        OGRGeomFieldDefn field(defn->GetGeomFieldDefn(g));
        field.SetSpatialRef(run->targetSrs);
        if (layer->CreateGeomField(&field, TRUE) != OGRERR_NONE) {
            fprintf(stderr, "vostrel convert-file: %s cannot hold the second geometry field of layer %s\n",
                    options.output.c_str(), name);
            return kExitWriteError;
        }
    }
    const bool transactions = out->TestCapability(ODsCTransactions) != 0;
    LayerTally tally;
    if (!options.where.empty() && source->SetAttributeFilter(options.where.c_str()) != OGRERR_NONE) {
        fprintf(stderr, "vostrel convert-file: layer %s does not take the filter --where \"%s\"\n", name,
                options.where.c_str());
        return kExitUsage;
    }
    const GIntBig total = source->GetFeatureCount(FALSE);
    source->ResetReading();
    std::vector<OGRFeatureUniquePtr> chunk;
    bool more = true;
    while (more) {
        chunk.clear();
        size_t vertices = 0;
        while (chunk.size() < kChunkFeatures && vertices < kChunkVertices) {
            OGRFeatureUniquePtr feature(source->GetNextFeature());
            if (!feature) {
                more = false;
                break;
            }
            for (int g = 0; g < feature->GetGeomFieldCount(); ++g)
                vertices += CountVertices(OGRGeometry::ToHandle(feature->GetGeomFieldRef(g))) + 1;
            chunk.push_back(std::move(feature));
        }
        if (chunk.empty()) break;
        if (transactions && out->StartTransaction() != OGRERR_NONE) return kExitWriteError;
        bool written = WriteChunk(run, chunk, layer, fieldMap, &tally);
        if (transactions && written) written = out->CommitTransaction() == OGRERR_NONE;
        if (!written) {
            ShowProgress(run, name, total, true);
            fprintf(stderr, "vostrel convert-file: cannot write the features of layer %s to %s\n", name,
                    options.output.c_str());
            return kExitWriteError;
        }
        run->done += (unsigned long)chunk.size();
        ShowProgress(run, name, total, false);
    }
    ShowProgress(run, name, total, true);
    ReportTally(name, tally);
    run->written.emplace_back(layer->GetName(), tally.written);
    return tally.failed > 0 ? kExitFailed : kExitOk;
}

// Checks the systems and the relation; the usage message and false when
// they do not fit.
bool PrepareRun(const ConvertFileOptions& options, Run* run)
{
    for (const std::string* name : {&options.from, &options.to})
        if (FindFileSystem(*name) == nullptr) {
            fprintf(stderr, "vostrel convert-file: \"%s\" is no system of a data file's coordinates (systems: %s%s)\n",
                    name->c_str(), FileSystemNames().c_str(),
                    CompareNoCase(name->c_str(), "OrdSurv") == 0 ? "; grid references are texts: files hold NatGrid's "
                                                                   "numbers"
                                                                 : "");
            return false;
        }
    run->from = FindFileSystem(options.from);
    run->to = FindFileSystem(options.to);
    std::string context;
    if (!Utf8ToAnsi(options.context.data(), options.context.size(), &context) || context.size() >= kContextNameSize) {
        fprintf(stderr, "vostrel convert-file: the context name is not one of at most 8 characters\n");
        return false;
    }
    memset(run->context, 0, sizeof run->context);
    memcpy(run->context, context.data(), context.size());
    run->recountTyp = MakeRecountTyp(run->from->relation, run->to->relation);
    const Relation* relation = FindRelation(run->context, run->recountTyp);
    // One system at both ends copies the values without a relation, in a
    // context the configuration has (a misspelt one would skip a datum shift).
    run->identity = relation == nullptr && run->from->relation == run->to->relation && HasContext(run->context);
    char name[48];
    FormatRelationName(run->recountTyp, name, sizeof name);
    if (relation == nullptr && !run->identity) {
        fprintf(stderr,
                "vostrel convert-file: no relation %s in context %s (see vostrel relations; vostrel check tells "
                "why a configured one is missing)\n",
                name, options.context.c_str());
        return false;
    }
    // The real-valued conversion fails at every point of a chain through a
    // grid reference (whole metres).
    char step[kModelNameSize + 32];
    if (relation != nullptr && DescribeTextStep(relation, step, sizeof step)) {
        fprintf(stderr,
                "vostrel convert-file: relation %s in context %s passes through a grid reference (%s), which "
                "holds whole metres: files are converted in float metres\n",
                name, options.context.c_str(), TerminalText(step).c_str());
        return false;
    }
    return true;
}

}  // namespace

int RunConvertFile(const ConvertFileOptions& options, const std::string& registryPath)
{
    Run run;
    run.options = &options;
    if (!IsReadableFile(registryPath))
        fprintf(stderr, "vostrel convert-file: warning: cannot read the configuration %s; no relations are loaded\n",
                registryPath.c_str());
    RegStore* store = AttachLibrary(registryPath);
    if (!PrepareRun(options, &run)) {
        DetachLibrary(store);
        return kExitUsage;
    }
    GDALAllRegister();
    CPLPushErrorHandler(ReportGdal);
    int status = kExitOk;
    GDALDataset* in = nullptr;
    GDALDataset* out = nullptr;
    OGRSpatialReference target;
    run.targetSrs = nullptr;
    GDALDriver* driver = nullptr;
    struct stat existing;
    do {
        CPLStringList openOptions;
        for (const std::string& option : options.openOptions) openOptions.AddString(option.c_str());
        GDALDriverH identified = GDALIdentifyDriverEx(options.input.c_str(), GDAL_OF_VECTOR, nullptr, nullptr);
        if (identified != nullptr && EQUAL(GDALGetDriverShortName(identified), "CSV")) {
            // A CSV's geometry: a WKT column, or X and Y columns by their usual names.
            const char* const kCsv[][2] = {{"GEOM_POSSIBLE_NAMES", "WKT,geometry,geom,the_geom"},
                                           {"X_POSSIBLE_NAMES", "x,lon,long,longitude,easting"},
                                           {"Y_POSSIBLE_NAMES", "y,lat,latitude,northing"},
                                           {"KEEP_GEOM_COLUMNS", "NO"}};
            for (const auto& row : kCsv)
                if (openOptions.FetchNameValue(row[0]) == nullptr) openOptions.SetNameValue(row[0], row[1]);
        }
        in = GDALDataset::Open(options.input.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, openOptions.List());
        if (in == nullptr) {
            fprintf(stderr, "vostrel convert-file: cannot open %s as a vector data set\n", options.input.c_str());
            status = kExitUsage;
            break;
        }
        driver = ChooseDriver(options);
        if (driver == nullptr) {
            status = kExitUsage;
            break;
        }
        if (driver->GetMetadataItem(GDAL_DCAP_VECTOR) == nullptr ||
            driver->GetMetadataItem(GDAL_DCAP_CREATE) == nullptr) {
            fprintf(stderr, "vostrel convert-file: GDAL's %s driver does not create vector data sets\n",
                    driver->GetDescription());
            status = kExitUsage;
            break;
        }
        if (run.to->epsg != 0) {
            if (target.importFromEPSG((int)run.to->epsg) != OGRERR_NONE) {
                fprintf(stderr, "vostrel convert-file: PROJ's database does not know EPSG:%u\n", run.to->epsg);
                status = kExitUsage;
                break;
            }
            target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            run.targetSrs = &target;
        } else {
            // A grid without an EPSG code is a plane, as GDAL's undefined
            // Cartesian reference says (a GeoPackage without a reference would
            // call its layers geographic).
            target.SetLocalCS("Undefined cartesian SRS");
            run.targetSrs = &target;
        }
        if (SameFile(options.input, options.output)) {
            fprintf(stderr, "vostrel convert-file: IN and OUT are the same file\n");
            status = kExitUsage;
            break;
        }
        if (stat(options.output.c_str(), &existing) == 0) {
            if (!options.overwrite) {
                fprintf(stderr, "vostrel convert-file: %s exists (--overwrite replaces it)\n", options.output.c_str());
                status = kExitUsage;
                break;
            }
            if (!S_ISREG(existing.st_mode) ||
                (driver->Delete(options.output.c_str()) != CE_None && unlink(options.output.c_str()) != 0)) {
                fprintf(stderr, "vostrel convert-file: cannot replace %s\n", options.output.c_str());
                status = kExitUsage;
                break;
            }
        }
        CPLStringList datasetOptions;
        for (const std::string& option : options.datasetOptions) datasetOptions.AddString(option.c_str());
        out = driver->Create(options.output.c_str(), 0, 0, 0, GDT_Unknown, datasetOptions.List());
        if (out == nullptr) {
            fprintf(stderr, "vostrel convert-file: cannot create %s\n", options.output.c_str());
            status = kExitWriteError;
            break;
        }
        run.progress = isatty(STDERR_FILENO) != 0;
        run.started = time(nullptr);
        run.shown = 0;
        const int failuresBefore = g_gdalFailures;
        for (int i = 0; i < in->GetLayerCount() && status != kExitWriteError && status != kExitUsage; ++i) {
            int layerStatus = ConvertLayer(&run, in, in->GetLayer(i), out, driver);
            if (layerStatus != kExitOk) status = layerStatus;
        }
        GDALClose(out);
        out = nullptr;
        if ((status == kExitOk || status == kExitFailed) && g_gdalFailures != failuresBefore) {
            fprintf(stderr, "vostrel convert-file: converting %s to %s failed (GDAL's error above)\n",
                    options.input.c_str(), options.output.c_str());
            status = kExitWriteError;
        } else if ((status == kExitOk || status == kExitFailed) && !OutputHoldsWhatWasWritten(run)) {
            fprintf(stderr,
                    "vostrel convert-file: writing %s failed: read back, it does not hold every feature "
                    "written (a full disk?)\n",
                    options.output.c_str());
            status = kExitWriteError;
        }
        if (status == kExitWriteError || status == kExitUsage) {
            // What was written is incomplete: it goes, with the message above.
            if (driver->Delete(options.output.c_str()) != CE_None) unlink(options.output.c_str());
            fprintf(stderr, "vostrel convert-file: %s not written\n", options.output.c_str());
        }
    } while (false);
    if (out != nullptr) GDALClose(out);
    if (in != nullptr) GDALClose(in);
    CPLPopErrorHandler();
    DetachLibrary(store);
    return status;
}

#endif
