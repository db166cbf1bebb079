// The accuracy of every chain of the shipped configuration (config/vostrel.reg)
// against PROJ's EPSG operations with the same parameters, over dense grids
// of each context's territory (bench/outlines/outlines.txt), in metres on the
// ground. Its output is docs/accuracy.md.
//
// What a value means, the reference for each system:
//   FiLambda  the latitude and longitude themselves (ETRS89, taken as WGS84)
//   Krovak    PROJ: the inverse of EPSG's S-JTSK to WGS 84 transformation of
//             the context (CZ and CZHIST: code 1623; SK: code 4836; position
//             vector), then krovak (EPSG method 9819) on Bessel 1841
//   NatGrid   PROJ: Ordnance Survey's WGS84 to OSGB36 Helmert (as shipped),
//             then tmerc with the National Grid's parameters on Airy 1830
//   WGS84     PROJ: utm zone 33 on WGS84
//   OrdSurv   the National Grid pair that the library's own text step reads
//             from the reference (exact: the text carries the whole metres)
//   Sevrinka  the host grid is the library's own definition and has no
//             independent one: its value means what the library's own
//             inverse step "Cr_Sevrinka_FiLambda" gives
// For each relation A_B and each point P of the territory, the input is P
// made into a value of A (PROJ's grid value rounded to whole metres, the
// host grid by the library's forward step); the error is the distance
// between what the input means and what the chain's output means, so it
// includes the rounding of the output to whole metres (up to 0.71 m for a
// grid pair, about 7 m for the host grid's units of about 10 m). The round
// trip runs A_B and then B_A and measures how far the result lies from the
// input.
//
// Then: the historical series of the built-in Krovak steps against the
// national definition (the Krovak model) on the same Bessel points, by
// latitude; and the host grid's round trip at latitudes north of its area.
//
// Last, the real-valued batch (RecountCoordArrayReal, no rounding) to the
// millimetre: every relation between systems PROJ has, against PROJ running
// the relation's own steps with the configuration's own parameters (each
// Helmert model as a position-vector helmert, each Krovak model as krovak,
// the built-in steps as krovak, tmerc and utm), so that the difference is
// the formulas' alone; and the UTM steps by bands of longitude, with the
// part that the grid's short π adds taken apart from the series'.
//
// Usage: accuracy [--spacing=MINUTES] (default 0.6': about 1.1 km by 0.7 km)
#include <math.h>
#include <proj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "proj_chains.h"
#include "builtin/builtin.h"
#include "core/names.h"
#include "core/systems.h"
#include "models/cone.h"
#include "models/datum.h"
#include "models/families.h"
#include "models/krovak.h"
#include "models/linear.h"
#include "tools/systems.h"
#include "vostrel.h"

namespace {

const double kWgs84A = 6378137, kWgs84E2 = 0.00669437999014;

struct Vertex {
    double lon, lat;  // degrees
};
struct Outline {
    std::vector<std::string> contexts;
    std::vector<Vertex> vertices;
};

// Reads the outlines file: "outline NAME..." starts an outline, other lines
// are "lon lat", '#' starts a comment.
std::vector<Outline> ReadOutlines(const char* path)
{
    std::vector<Outline> outlines;
    FILE* file = fopen(path, "r");
    if (file == nullptr) return outlines;
    char line[256];
    while (fgets(line, sizeof line, file) != nullptr) {
        if (line[0] == '#' || line[0] == '\n') continue;
        if (strncmp(line, "outline", 7) == 0) {
            outlines.push_back({});
            char* save = nullptr;
            strtok_r(line, " \t\n", &save);
            for (char* word = strtok_r(nullptr, " \t\n", &save); word != nullptr;
                 word = strtok_r(nullptr, " \t\n", &save))
                outlines.back().contexts.push_back(word);
            continue;
        }
        Vertex v;
        if (!outlines.empty() && sscanf(line, "%lf %lf", &v.lon, &v.lat) == 2) outlines.back().vertices.push_back(v);
    }
    fclose(file);
    return outlines;
}

// Even-odd rule.
bool Inside(const Outline& o, double lon, double lat)
{
    bool inside = false;
    for (size_t i = 0, j = o.vertices.size() - 1; i < o.vertices.size(); j = i++) {
        const Vertex &a = o.vertices[i], &b = o.vertices[j];
        if ((a.lat > lat) != (b.lat > lat) && lon < (b.lon - a.lon) * (lat - a.lat) / (b.lat - a.lat) + a.lon)
            inside = !inside;
    }
    return inside;
}

std::vector<GeoPoint> GridOf(const Outline& o, double spacingMinutes)
{
    double south = 90, north = -90, west = 180, east = -180;
    for (const Vertex& v : o.vertices) {
        south = std::min(south, v.lat), north = std::max(north, v.lat);
        west = std::min(west, v.lon), east = std::max(east, v.lon);
    }
    std::vector<GeoPoint> points;
    const double step = spacingMinutes / 60;
    for (double lat = south + step / 2; lat < north; lat += step)
        for (double lon = west + step / 2; lon < east; lon += step)
            if (Inside(o, lon, lat)) points.push_back({lat * kBenchDegree, lon * kBenchDegree});
    return points;
}

// Metres on the ground between two points (radians), locally on WGS84.
double Distance(const GeoPoint& a, const GeoPoint& b)
{
    const double s = sin(a.lat), w = 1 - kWgs84E2 * s * s;
    const double meridian = kWgs84A * (1 - kWgs84E2) / (w * sqrt(w)), normal = kWgs84A / sqrt(w);
    return hypot((b.lat - a.lat) * meridian, (b.lon - a.lon) * normal * cos(a.lat));
}

// One value of a system, of whichever kind the system has.
struct Value {
    double real[2];
    int32_t integer[2];
    char text[64];
};

const char kKrovak[] = "+step +inv +proj=cart +ellps=bessel +step +proj=krovak +ellps=bessel";
const char kCzechHelmert[] =
    "+proj=pipeline +step +proj=cart +ellps=WGS84 +step +inv +proj=helmert +x=570.8 +y=85.7 +z=462.8 +rx=4.998 "
    "+ry=1.587 +rz=5.261 +s=3.56 +convention=position_vector ";
const char kSlovakHelmert[] =
    "+proj=pipeline +step +proj=cart +ellps=WGS84 +step +inv +proj=helmert +x=485.0 +y=169.5 +z=483.8 +rx=7.786 "
    "+ry=4.398 +rz=4.103 +s=0 +convention=position_vector ";
const char kBritain[] =
    "+proj=pipeline +step +proj=cart +ellps=WGS84 +step +proj=helmert +x=-446.448 +y=125.157 +z=-542.060 "
    "+rx=-0.1502 +ry=-0.2470 +rz=-0.8421 +s=20.4894 +convention=position_vector +step +inv +proj=cart "
    "+a=6377563.396 +b=6356256.909 +step +proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 "
    "+y_0=-100000 +a=6377563.396 +b=6356256.909";
const char kUtm33[] = "+proj=utm +zone=33 +ellps=WGS84";

// The reference of a grid system in a context (see the head of the file):
// PROJ's operation from ETRS89 longitude and latitude (radians) to the
// system's EPSG pair, whose axis rule (the systems table) gives the
// library's pair; or, for a system without an independent definition, the
// library's own steps to and from the values of another system.
struct Reference {
    const char* context;  // null: every context
    uint16_t system;
    const char* proj;      // null: the library's steps
    const char* projTail;  // appended to it, or null
    const char* toStep;    // the built-in step from `via` to the system, and back
    const char* fromStep;
    uint16_t via;
};
const Reference kReferences[] = {
    {"CZ", kSystemKrovak, kCzechHelmert, kKrovak, nullptr, nullptr, 0},
    {"CZHIST", kSystemKrovak, kCzechHelmert, kKrovak, nullptr, nullptr, 0},
    {"SK", kSystemKrovak, kSlovakHelmert, kKrovak, nullptr, nullptr, 0},
    {nullptr, kSystemNatGrid, kBritain, nullptr, nullptr, nullptr, 0},
    {nullptr, kSystemWgs84, kUtm33, nullptr, nullptr, nullptr, 0},
    {nullptr, kSystemSevrinka, nullptr, nullptr, "Cr_FiLambda_Sevrinka", "Cr_Sevrinka_FiLambda", kSystemFiLambda},
    {nullptr, kSystemOrdSurv, nullptr, nullptr, "NatGrid_OrdSurv", "OrdSurv_NatGrid", kSystemNatGrid},
};

const Reference* FindReference(const std::string& context, uint32_t system)
{
    for (const Reference& r : kReferences)
        if (r.system == system && (r.context == nullptr || context == r.context)) return &r;
    return nullptr;
}

// PROJ's reference grid of a system in a context, and the axis rule that
// writes the library's pair as PROJ's.
struct Grid {
    PJ* pj = nullptr;
    ToolAxes axes = {1, 2};
};

class References {
public:
    ~References()
    {
        for (auto& entry : grids_) proj_destroy(entry.second.pj);
    }

    // The grid of a system in a context, made once; null when the context
    // has none.
    const Grid* GridOf(const std::string& context, uint32_t system)
    {
        std::string key = context + "/" + std::to_string(system);
        auto found = grids_.find(key);
        if (found != grids_.end()) return found->second.pj != nullptr ? &found->second : nullptr;
        Grid grid;
        const Reference* reference = FindReference(context, system);
        std::string definition;
        if (reference != nullptr && reference->proj != nullptr)
            definition = std::string(reference->proj) + (reference->projTail != nullptr ? reference->projTail : "");
        if (!definition.empty()) {
            grid.pj = proj_create(PJ_DEFAULT_CTX, definition.c_str());
            grid.axes = DefaultExportName((uint16_t)system)->axes;
        }
        grids_[key] = grid;
        return grid.pj != nullptr ? &grids_[key] : nullptr;
    }

private:
    std::map<std::string, Grid> grids_;
};

References* g_references;

// Runs one built-in step on the given registers.
int RunSpecial(uint32_t index, WorkRegisters& reg) { return kSpecialSteps[index].run(nullptr, reg); }

// Runs the built-in step of that name.
int RunNamedStep(const char* name, WorkRegisters& reg)
{
    for (uint32_t i = 1; i <= kSpecialStepCount; ++i)
        if (strcmp(kSpecialSteps[i].name, name) == 0) return RunSpecial(i, reg);
    return 0;
}

// A value into the registers of its system's kind, and back.
void LoadRegisters(uint32_t system, const Value& v, WorkRegisters& reg)
{
    reg.intX = v.integer[0], reg.intY = v.integer[1];
    reg.realX = v.real[0], reg.realY = v.real[1];
    memcpy(reg.text, v.text, sizeof reg.text);
    (void)system;
}
void StoreRegisters(uint32_t system, const WorkRegisters& reg, Value* v)
{
    const uint16_t kind = SystemRelationKind(system);
    if (kind == kKindRealPair) v->real[0] = reg.realX, v->real[1] = reg.realY;
    if (kind == kKindIntPair) v->integer[0] = reg.intX, v->integer[1] = reg.intY;
    if (kind == kKindText) memcpy(v->text, reg.text, sizeof v->text);
}

// The point P made into a value of the system. False when it has none there.
bool MakeValue(const std::string& context, uint32_t system, const GeoPoint& p, Value* v)
{
    if (SystemRelationKind(system) == kKindRealPair) {
        v->real[0] = p.lat, v->real[1] = p.lon;
        return true;
    }
    const Reference* reference = FindReference(context, system);
    if (reference == nullptr) return false;
    if (reference->toStep != nullptr) {
        // The library's own steps from the value of the system they read.
        Value from = {};
        WorkRegisters& reg = ThreadRegisters();
        if (!MakeValue(context, reference->via, p, &from)) return false;
        LoadRegisters(reference->via, from, reg);
        if (!RunNamedStep(reference->toStep, reg)) return false;
        StoreRegisters(system, reg, v);
        return true;
    }
    const Grid* g = g_references->GridOf(context, system);
    if (g == nullptr) return false;
    PJ_COORD c = proj_trans(g->pj, PJ_FWD, proj_coord(p.lon, p.lat, 0, 0));
    const double written[2] = {c.xy.x, c.xy.y};
    double pair[2];
    ReadAxes(g->axes, written, pair);
    if (!(fabs(pair[0]) < 2e9 && fabs(pair[1]) < 2e9)) return false;
    v->integer[0] = (int32_t)floor(pair[0] + 0.5), v->integer[1] = (int32_t)floor(pair[1] + 0.5);
    return true;
}

// What a value of the system means, as a point. False when it means none.
bool Meaning(const std::string& context, uint32_t system, const Value& v, GeoPoint* p)
{
    if (SystemRelationKind(system) == kKindRealPair) {
        p->lat = v.real[0], p->lon = v.real[1];
        return isfinite(p->lat) && isfinite(p->lon);
    }
    const Reference* reference = FindReference(context, system);
    if (reference == nullptr) return false;
    if (reference->fromStep != nullptr) {
        Value to = {};
        WorkRegisters& reg = ThreadRegisters();
        LoadRegisters(system, v, reg);
        if (!RunNamedStep(reference->fromStep, reg)) return false;
        StoreRegisters(reference->via, reg, &to);
        return Meaning(context, reference->via, to, p);
    }
    const Grid* g = g_references->GridOf(context, system);
    if (g == nullptr) return false;
    const double pair[2] = {(double)v.integer[0], (double)v.integer[1]};
    double written[2];
    WriteAxes(g->axes, pair, written);
    PJ_COORD c = proj_trans(g->pj, PJ_INV, proj_coord(written[0], written[1], 0, 0));
    p->lat = c.lp.phi, p->lon = c.lp.lam;
    return isfinite(p->lat) && isfinite(p->lon);
}

// Runs a relation of the context through RecountCoord.
bool Convert(const char* context, uint32_t source, uint32_t target, const Value& in, Value* out)
{
    auto pointer = [](uint32_t system, const Value& v, int component) -> const void* {
        const uint16_t kind = SystemRelationKind(system);
        if (kind == kKindRealPair) return &v.real[component];
        if (kind == kKindText) return v.text;
        return &v.integer[component];
    };
    RecountRequest request;
    memset(&request, 0, sizeof request);
    snprintf(request.contextName, sizeof request.contextName, "%s", context);
    request.recountTyp = VOSTREL_RECOUNT_TYP(source, target);
    request.inX = (void*)pointer(source, in, 0);
    request.inY = (void*)pointer(source, in, 1);
    request.outX = (void*)pointer(target, *out, 0);
    request.outY = (void*)pointer(target, *out, 1);
    return RecountCoord(&request) != 0;
}

struct Stats {
    size_t count = 0, failed = 0;
    double max = 0, p95 = 0, median = 0;
};

Stats Summarise(std::vector<double> errors, size_t failed)
{
    Stats s;
    s.count = errors.size();
    s.failed = failed;
    if (errors.empty()) return s;
    std::sort(errors.begin(), errors.end());
    s.max = errors.back();
    s.p95 = errors[(size_t)floor(0.95 * (double)(errors.size() - 1))];
    s.median = errors[(errors.size() - 1) / 2];
    return s;
}

const char* SystemWord(uint32_t system)
{
    const SystemInfo* info = FindSystem(system);
    return info != nullptr && info->word != nullptr ? info->word : "?";
}

std::string Figure(double metres)
{
    char b[32];
    snprintf(b, sizeof b, "%.2f", metres);
    return b;
}

std::string Count(size_t n)
{
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u202f";
        out += digits[i];
    }
    return out;
}

// One context: every relation, and its round trip where the reverse exists.
void MeasureContext(const std::string& context, const std::vector<GeoPoint>& points)
{
    std::vector<std::pair<uint32_t, uint32_t>> relations;
    for (uint32_t i = 0; i < g_module.relationCount; ++i) {
        const Relation& r = g_module.relations[i];
        if (CompareNoCase(r.contextName, context.c_str()) != 0) continue;
        relations.push_back({RecountSource(r.recountTyp), RecountTarget(r.recountTyp)});
    }
    auto exists = [&](uint32_t s, uint32_t t) {
        return std::find(relations.begin(), relations.end(), std::make_pair(s, t)) != relations.end();
    };
    printf("\n%s, %s points:\n\n", context.c_str(), Count(points.size()).c_str());
    printf("| relation | max | 95 %% | median | round trip max | 95 %% | median |\n");
    printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& rel : relations) {
        const uint32_t s = rel.first, t = rel.second;
        std::vector<double> errors, trips;
        size_t failed = 0, tripFailed = 0;
        const bool back = exists(t, s);
        for (const GeoPoint& p : points) {
            Value in = {}, out = {}, again = {};
            GeoPoint from, to, home;
            if (!MakeValue(context, s, p, &in) || !Meaning(context, s, in, &from)) {
                ++failed;
                continue;
            }
            if (!Convert(context.c_str(), s, t, in, &out) || !Meaning(context, t, out, &to)) {
                ++failed;
                continue;
            }
            errors.push_back(Distance(from, to));
            if (!back) continue;
            if (!Convert(context.c_str(), t, s, out, &again) || !Meaning(context, s, again, &home)) {
                ++tripFailed;
                continue;
            }
            trips.push_back(Distance(from, home));
        }
        Stats e = Summarise(errors, failed), r = Summarise(trips, tripFailed);
        std::string name = std::string(SystemWord(s)) + " → " + SystemWord(t);
        // A system the library alone defines (the host grid).
        auto own = [&](uint32_t system) {
            const Reference* r = FindReference(context, system);
            return r != nullptr && r->toStep != nullptr && r->via == kSystemFiLambda;
        };
        if (own(s) || own(t)) name += " (h)";
        if (e.failed > 0) name += " (" + Count(e.failed) + " failed)";
        printf("| %s | %s | %s | %s |", name.c_str(), Figure(e.max).c_str(), Figure(e.p95).c_str(),
               Figure(e.median).c_str());
        if (back)
            printf(" %s | %s | %s |\n", Figure(r.max).c_str(), Figure(r.p95).c_str(), Figure(r.median).c_str());
        else
            printf(" | | |\n");
    }
}

// The historical series (the built-in steps) against the national
// definition (a Krovak model with the national parameters) on the same
// Bessel latitudes and longitudes, in metres of the grid before the
// datum, by half-degree bands of latitude; and a least-squares factor c of
// dX = c (latitude - 49.5°)^2.
void CompareHistoricalSeries(const std::vector<GeoPoint>& points, const char* name)
{
    KrovakModel model = {};
    ModelItems items = {{6377397.155, 6356078.962818, 49.5, 24.8333333333333333, 30.2881397527777778, 78.5, 0.9999, 0,
                         0},
                        "Forward",
                        7,
                        nullptr,
                        0};
    SetUpKrovakModel(&model, items);
    std::map<int, std::vector<double>> bands;
    std::vector<double> all;
    double sumDQ = 0, sumQQ = 0;
    for (const GeoPoint& p : points) {
        WorkRegisters& reg = ThreadRegisters();
        reg.realX = p.lat, reg.realY = p.lon;
        if (!RunSpecial(2, reg)) continue;  // "FiLambda_Krovak"
        const double hx = reg.intX, hy = reg.intY;
        long double x, y;
        if (!ProjectKrovak(model, p.lat, p.lon, &x, &y)) continue;
        const double d = hypot(hx - (double)x, hy - (double)y);
        const double q = pow(p.lat / kBenchDegree - 49.5, 2);
        sumDQ += fabs(hx - (double)x) * q, sumQQ += q * q;
        all.push_back(d);
        bands[(int)floor(p.lat / kBenchDegree * 2)].push_back(d);
    }
    Stats s = Summarise(all, 0);
    printf("\n%s (%s points): max %s m, 95 %% %s m, median %s m; dX is about %.1f m × (latitude − 49.5°)².\n\n", name,
           Count(s.count).c_str(), Figure(s.max).c_str(), Figure(s.p95).c_str(), Figure(s.median).c_str(),
           sumQQ > 0 ? sumDQ / sumQQ : 0.0);
    printf("| latitude | points | max | median |\n|---|---:|---:|---:|\n");
    for (const auto& band : bands) {
        Stats b = Summarise(band.second, 0);
        printf("| %.1f° to %.1f° | %s | %s | %s |\n", band.first / 2.0, band.first / 2.0 + 0.5, Count(b.count).c_str(),
               Figure(b.max).c_str(), Figure(b.median).c_str());
    }
}

// The host grid's steps there and back at latitudes north of its area, at
// 2° W: how far the point comes back (rounding to whole units included),
// and how far ten round trips drift.
void HostGridNorthwards()
{
    printf("\nHost grid at 2° W, latitude → host grid → latitude:\n\n");
    printf("| latitude | host y | one round trip | ten round trips |\n|---|---:|---:|---:|\n");
    for (double lat : {50.0, 54.0, 56.0, 57.0, 58.0, 59.0, 60.0, 61.0}) {
        GeoPoint start = {lat * kBenchDegree, -2 * kBenchDegree}, p = start, once = start;
        int32_t hostY = 0;
        for (int trip = 1; trip <= 10; ++trip) {
            WorkRegisters& reg = ThreadRegisters();
            reg.realX = p.lat, reg.realY = p.lon;
            RunSpecial(4, reg);
            if (trip == 1) hostY = reg.intY;
            RunSpecial(3, reg);
            p = {reg.realX, reg.realY};
            if (trip == 1) once = p;
        }
        printf("| %.0f° N | %d | %s m | %s m |\n", lat, (int)hostY, Figure(Distance(start, once)).c_str(),
               Figure(Distance(start, p)).c_str());
    }
}

// --- The real-valued path against PROJ running the same operations --------

std::string Millimetres(double metres)
{
    char b[32];
    snprintf(b, sizeof b, metres < 0.0995 ? "%.2f" : "%.0f", metres * 1000);
    return b;
}

// Every relation of a context between systems PROJ has (latitude and
// longitude, Krovak, National Grid, UTM): its input is P made into a value of
// the source by PROJ running the context's own chain from latitude and
// longitude (unrounded), its output RecountCoordArrayReal's, its reference
// PROJ running the relation's own chain. The difference in millimetres:
// between the grid pairs, or on the ground between the geographic points.
void MeasureRealPath(const std::string& context, const std::vector<GeoPoint>& points)
{
    std::map<uint32_t, const Relation*> fromGeographic;
    std::vector<const Relation*> relations;
    for (uint32_t i = 0; i < g_module.relationCount; ++i) {
        const Relation& r = g_module.relations[i];
        if (CompareNoCase(r.contextName, context.c_str()) != 0) continue;
        const uint32_t s = RecountSource(r.recountTyp), t = RecountTarget(r.recountTyp);
        if (!ProjHasSystem(s) || !ProjHasSystem(t)) continue;
        relations.push_back(&r);
        if (s == kSystemFiLambda) fromGeographic[t] = &r;
    }
    printf("\n%s, %s points:\n\n", context.c_str(), Count(points.size()).c_str());
    printf("| relation | max mm | 95 %% | median |\n|---|---:|---:|---:|\n");
    for (const Relation* r : relations) {
        const uint32_t s = RecountSource(r->recountTyp), t = RecountTarget(r->recountTyp);
        PJ* chain = ProjChainOperation(*r);
        PJ* source = s == kSystemFiLambda      ? nullptr
                     : fromGeographic.count(s) ? ProjChainOperation(*fromGeographic[s])
                                               : nullptr;
        if (chain == nullptr || (s != kSystemFiLambda && source == nullptr)) {
            proj_destroy(chain);
            proj_destroy(source);
            continue;
        }
        std::vector<double> inX, inY;
        for (const GeoPoint& p : points) {
            double x = p.lat, y = p.lon;
            if (source != nullptr)
                FromProj(s, proj_trans(source, PJ_FWD, ToProj(kSystemFiLambda, p.lat, p.lon)), &x, &y);
            inX.push_back(x);
            inY.push_back(y);
        }
        const size_t n = inX.size();
        std::vector<double> outX(n), outY(n);
        std::vector<int32_t> status(n);
        RecountCoordArrayReal(r->contextName, r->recountTyp, (int32_t)n, inX.data(), inY.data(), outX.data(),
                              outY.data(), status.data());
        std::vector<double> errors;
        size_t failed = 0;
        for (size_t i = 0; i < n; ++i) {
            double x, y;
            FromProj(t, proj_trans(chain, PJ_FWD, ToProj(s, inX[i], inY[i])), &x, &y);
            if (!status[i] || !isfinite(x) || !isfinite(y)) {
                ++failed;
                continue;
            }
            errors.push_back(t == kSystemFiLambda ? Distance({x, y}, {outX[i], outY[i]})
                                                  : hypot(outX[i] - x, outY[i] - y));
        }
        proj_destroy(chain);
        proj_destroy(source);
        const Stats e = Summarise(errors, failed);
        std::string name = std::string(SystemWord(s)) + " → " + SystemWord(t);
        if (e.failed > 0) name += " (" + Count(e.failed) + " failed)";
        printf("| %s | %s | %s | %s |\n", name.c_str(), Millimetres(e.max).c_str(), Millimetres(e.p95).c_str(),
               Millimetres(e.median).c_str());
    }
}

// The UTM steps alone ("FiLambda_WGS84" and "WGS84_FiLambda" in the real
// batch) against PROJ's utm zone 33, by bands of longitude from the central
// meridian 15° E, split into the part that comes from the grid's π taken as
// 3.14159265 and the series' own: the forward step scales latitude and the
// longitude from 15° by π̃/π, the inverse puts the central meridian at
// 15·π̃/180; PROJ at the point so moved isolates the series.
void UtmBands(const std::vector<GeoPoint>& points)
{
    const double piTilde = 3.14159265, ratio = piTilde / kBenchPi, meridian = 15 * kBenchDegree;
    PJ* utm = proj_create(PJ_DEFAULT_CTX, kZone33);
    std::map<int, std::vector<double>> forward, forwardSeries, inverse, inverseSeries;
    const uint32_t toGrid = VOSTREL_RECOUNT_TYP(kSystemFiLambda, kSystemWgs84);
    const uint32_t toGeo = VOSTREL_RECOUNT_TYP(kSystemWgs84, kSystemFiLambda);
    for (const GeoPoint& p : points) {
        const int band = (int)floor(fabs(p.lon - meridian) / kBenchDegree);
        double e, n, lat, lon;
        int32_t status;
        if (RecountCoordArrayReal("CZHIST", toGrid, 1, &p.lat, &p.lon, &e, &n, &status) != 1) continue;
        PJ_COORD exact = proj_trans(utm, PJ_FWD, proj_coord(p.lon, p.lat, 0, 0));
        PJ_COORD moved = proj_trans(utm, PJ_FWD,
                                    proj_coord(meridian + (p.lon - meridian) * ratio, p.lat * ratio, 0, 0));
        forward[band].push_back(hypot(e - exact.xy.x, -n - exact.xy.y));
        forwardSeries[band].push_back(hypot(e - moved.xy.x, -n - moved.xy.y));
        // The inverse from PROJ's grid value of the point.
        const double x = exact.xy.x, y = -exact.xy.y;
        if (RecountCoordArrayReal("CZHIST", toGeo, 1, &x, &y, &lat, &lon, &status) != 1) continue;
        inverse[band].push_back(Distance(p, {lat, lon}));
        inverseSeries[band].push_back(Distance(p, {lat, lon - 15 * piTilde / 180 + meridian}));
    }
    proj_destroy(utm);
    printf(
        "\nThe UTM zone 33 steps alone against PROJ's utm, by distance from the central meridian, in millimetres (as\n"
        "computed, and the series alone, without the part that π taken as 3.14159265 adds):\n\n");
    printf("| from 15° E | points | forward max | series alone | inverse max | series alone |\n");
    printf("|---|---:|---:|---:|---:|---:|\n");
    for (const auto& band : forward) {
        const int b = band.first;
        printf("| %d° to %d° | %s | %s | %s | %s | %s |\n", b, b + 1, Count(band.second.size()).c_str(),
               Millimetres(Summarise(band.second, 0).max).c_str(),
               Millimetres(Summarise(forwardSeries[b], 0).max).c_str(),
               Millimetres(Summarise(inverse[b], 0).max).c_str(),
               Millimetres(Summarise(inverseSeries[b], 0).max).c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    double spacing = 0.6;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--spacing=", 10) == 0)
            spacing = atof(argv[i] + 10);
        else {
            fprintf(stderr, "usage: accuracy [--spacing=MINUTES]\n");
            return 2;
        }
    }
    if (!(spacing > 0.01)) {
        fprintf(stderr, "accuracy: the spacing must exceed 0.01'\n");
        return 2;
    }
    std::vector<Outline> outlines = ReadOutlines(VOSTREL_BENCH_OUTLINES);
    if (outlines.empty()) {
        fprintf(stderr, "accuracy: cannot read the outlines %s\n", VOSTREL_BENCH_OUTLINES);
        return 1;
    }
    std::string text;
    {
        FILE* file = fopen(VOSTREL_CONFIG_FILE, "rb");
        if (file == nullptr) {
            fprintf(stderr, "accuracy: cannot read %s\n", VOSTREL_CONFIG_FILE);
            return 1;
        }
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        fclose(file);
    }
    AttachBenchText(text);
    References references;
    g_references = &references;

    printf("Metres on the ground, grid spacing %.2g' of latitude and longitude; (h): a host-grid chain, measured\n"
           "against the host grid's own inverse step.\n",
           spacing);
    std::map<std::string, std::vector<GeoPoint>> territory;
    for (const Outline& o : outlines)
        for (const std::string& context : o.contexts) territory[context] = GridOf(o, spacing);
    for (const char* context : {"CZ", "SK", "GB", "CZHIST"})
        if (territory.count(context)) MeasureContext(context, territory[context]);

    printf("\nThe historical series of the built-in Krovak steps against the national definition, on the same Bessel\n"
           "latitude and longitude:\n");
    if (territory.count("CZ")) CompareHistoricalSeries(territory["CZ"], "Czechia");
    if (territory.count("SK")) CompareHistoricalSeries(territory["SK"], "Slovakia");
    HostGridNorthwards();

    printf(
        "\nThe real-valued path (RecountCoordArrayReal: grid values unrounded) against PROJ running each chain's own\n"
        "steps (the configuration's Helmert parameters as a position-vector Helmert, krovak, tmerc, utm), in\n"
        "millimetres:\n");
    for (const char* context : {"CZ", "SK", "GB", "CZHIST"})
        if (territory.count(context)) MeasureRealPath(context, territory[context]);
    std::vector<GeoPoint> central;
    for (const char* context : {"CZ", "SK"})
        if (territory.count(context))
            central.insert(central.end(), territory[context].begin(), territory[context].end());
    UtmBands(central);
    g_references = nullptr;
    DetachBenchConfiguration();
    return 0;
}
