// A relation's chain as a PROJ pipeline (see tools/pipeline.h).
//
// The export follows the chain's values: a geographic pair is PROJ's
// longitude, latitude in radians between the steps; a grid pair is the
// library's pair (intX, intY) of the step's system, turned into and out of
// that system's EPSG axis order around each PROJ projection by axisswap
// steps. Neighbouring axisswap steps are joined, and one that changes
// nothing is dropped, so that FiLambda to Krovak ends with krovak itself
// when EPSG:5514 is asked for.
#include "tools/pipeline.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <vector>

#include "core/numbers.h"
#include "core/state.h"
#include "core/dispatch.h"
#include "core/systems.h"
#include "models/grid.h"
#include "platform/platform.h"
#include "tools/tool.h"

namespace {

// PROJ's krovak fixes these at the national values of S-JTSK.
const double kProjKrovakAlpha = 30.2881397527777778;  // co-latitude of the cone axis, degrees
const double kProjKrovakLatP = 78.5;                  // the pseudo standard parallel, degrees

// The shortest decimal text that reads back as the same double (a value as
// the configuration gave it), 0 for either zero.
std::string Number(double v)
{
    char text[32];
    std::to_chars_result r = std::to_chars(text, text + sizeof text, v == 0.0 ? 0.0 : v);
    return std::string(text, r.ptr);
}

// One operation of the pipeline: a PROJ step's text, or an axis swap (each
// output axis the input axis 1 or 2, negative when negated).
struct Operation {
    std::string text;  // empty for an axis swap
    int order[2];
};

Operation Swap(int first, int second) { return Operation{"", {first, second}}; }
Operation Step(const std::string& text) { return Operation{text, {0, 0}}; }

// The swap that writes the library's pair in an axis rule, and its inverse.
Operation WriteRule(ToolAxes axes) { return Swap(axes.first, axes.second); }
Operation ReadRule(ToolAxes axes)
{
    int order[2];
    const int rule[2] = {axes.first, axes.second};
    for (int i = 0; i < 2; ++i) order[abs(rule[i]) - 1] = rule[i] < 0 ? -(i + 1) : i + 1;
    return Swap(order[0], order[1]);
}

// Two swaps one after the other as one.
Operation Join(const Operation& a, const Operation& b)
{
    int order[2];
    for (int i = 0; i < 2; ++i) {
        int from = b.order[i];
        int inner = a.order[abs(from) - 1];
        order[i] = from < 0 ? -inner : inner;
    }
    return Swap(order[0], order[1]);
}

// The built-in steps and their PROJ counterparts: the PROJ steps in the
// step's own direction. `inverse` is set for a step that reads a grid pair
// (of the system `grid`) and gives a geographic one.
struct BuiltinCounterpart {
    const char* name;     // the built-in step
    const char* proj[2];  // its PROJ steps (null: none, or no second)
    bool inverse;
    uint16_t grid;
    const char* none;  // why there is none
};

#define VOSTREL_NATIONAL_GRID \
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +a=6377563.396 +b=6356256.909"
// The WGS84 steps take π as 3.14159265 and e² to six digits. Forward, the
// latitude and longitude are taken from degrees to radians with it (the
// affine step scales both by 3.14159265 / π, and the central meridian is 15°
// in those units); inverse, only the central meridian is (15 · 3.14159265 /
// 180 radians).
#define VOSTREL_UTM33 "+proj=tmerc +lon_0=14.999999982860002 +k=0.9996 +x_0=500000 +a=6378137 +es=0.00669438"
#define VOSTREL_UTM_SCALE "+proj=affine +s11=0.9999999988573335 +s22=0.9999999988573335"

const BuiltinCounterpart kBuiltins[] = {
    {"FiLambda_NatGrid", {VOSTREL_NATIONAL_GRID, nullptr}, false, kSystemNatGrid, nullptr},
    {"NatGrid_FiLambda", {"+inv " VOSTREL_NATIONAL_GRID, nullptr}, true, kSystemNatGrid, nullptr},
    {"FiLambda_WGS84", {VOSTREL_UTM_SCALE, VOSTREL_UTM33}, false, kSystemWgs84, nullptr},
    {"WGS84_FiLambda", {"+inv " VOSTREL_UTM33, nullptr}, true, kSystemWgs84, nullptr},
    {"Krovak_FiLambda", {nullptr, nullptr}, false, 0, "the historical series of the Krovak grid"},
    {"FiLambda_Krovak", {nullptr, nullptr}, false, 0, "the historical series of the Krovak grid"},
    {"Cr_Sevrinka_FiLambda", {nullptr, nullptr}, false, 0, "the host grid"},
    {"Cr_FiLambda_Sevrinka", {nullptr, nullptr}, false, 0, "the host grid"},
    {"NatGrid_OrdSurv", {nullptr, nullptr}, false, 0, "a grid reference is a text"},
    {"OrdSurv_NatGrid", {nullptr, nullptr}, false, 0, "a grid reference is a text"},
};

// The datum change between two ellipsoids: to geocentric, moved, back. The
// library takes the point at height 0 and drops the height it would give;
// here each change takes the pipeline's input height and gives it back
// (push, pop), so that a height of 0 (two-dimensional data) is the
// library's conversion, and the pipeline stays invertible.
void AddDatumShift(std::vector<Operation>* ops, const std::vector<double>& v, const std::string& helmert)
{
    ops->push_back(Step("+proj=push +v_3"));
    ops->push_back(Step("+proj=cart +a=" + Number(v[0]) + " +b=" + Number(v[1])));
    ops->push_back(Step(helmert));
    ops->push_back(Step("+inv +proj=cart +a=" + Number(v[2]) + " +b=" + Number(v[3])));
    ops->push_back(Step("+proj=pop +v_3"));
}

// The numbers of a loaded model's value as the configuration writes them
// (the family's items in order; its word, the direction, is not among
// them): the text under the family's key, read again through the platform
// and taken apart at its commas. False when it cannot be read again.
bool ModelNumbers(uint32_t family, const char* name, std::vector<double>* numbers)
{
    const ModelFamilyInfo& info = kModelFamilies[family];
    std::string path = std::string(kModelRootPath) + "\\" + info.word;
    PlatformKey key;
    if (PlatformOpenKey(path.c_str(), &key) != kStoreOk) return false;
    uint8_t data[kValueDataSize + 1];
    uint32_t length = kValueDataSize;
    const int32_t status = PlatformQueryValue(key, name, data, &length);
    PlatformCloseKey(key);
    if (status != kStoreOk || length > kValueDataSize) return false;
    data[length] = '\0';
    const char* p = (const char*)data;
    numbers->clear();
    for (const char* item = info.format; *item != '\0'; ++item) {
        std::string field;
        while (*p != '\0' && *p != ',') field.push_back(*p++);
        if (*p == ',') ++p;
        if (*item != 'f') continue;
        double value;
        const char* end = ScanDecimalNumber(field.c_str(), kExponentMismatch, &value);
        while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
        if (end == nullptr || *end != '\0' || !isfinite(value)) return false;
        numbers->push_back(value);
    }
    return true;
}

enum class Value { kGeographic, kGrid };

// Appends the operations of one step of the chain, moving *value on. False
// with the reason when the step has no PROJ counterpart.
bool AddStep(uint32_t code, std::vector<Operation>* ops, Value* value, std::string* reason)
{
    uint32_t family = StepFamily(code), index = StepIndex(code);
    if (family == kFamilySpecial) {
        const char* name = index >= 1 && index <= kSpecialStepCount ? kSpecialSteps[index].name : "?";
        for (const BuiltinCounterpart& b : kBuiltins) {
            if (strcmp(b.name, name) != 0) continue;
            if (b.proj[0] == nullptr) {
                *reason = std::string("it has no PROJ counterpart (") + b.none + ")";
                return false;
            }
            const ToolAxes rule = DefaultExportName(b.grid)->axes;
            if (b.inverse) ops->push_back(WriteRule(rule));
            for (const char* proj : b.proj)
                if (proj != nullptr) ops->push_back(Step(proj));
            if (!b.inverse) ops->push_back(ReadRule(rule));
            *value = b.inverse ? Value::kGeographic : Value::kGrid;
            return true;
        }
        *reason = "it has no PROJ counterpart here";
        return false;
    }
    if (family >= kFamilyCount || index >= g_module.models[family].count) {
        *reason = "it names no loaded model";
        return false;
    }
    const void* record = ModelRecord(family, index);
    const char* word = kModelFamilies[family].word;
    const char* modelName = (const char*)record;  // each record begins with its name
    std::vector<double> v;
    const bool datum = strcmp(word, "Helmert") == 0 || strcmp(word, "Delta") == 0;
    if ((datum || strcmp(word, "Krovak") == 0) && !ModelNumbers(family, modelName, &v)) {
        *reason = "its model's value cannot be read again from the configuration";
        return false;
    }
    if (strcmp(word, "Helmert") == 0) {
        // a, b, a, b, tx, ty, tz, scale ppm, rx, ry, rz arcseconds
        AddDatumShift(ops, v,
                      "+proj=helmert +x=" + Number(v[4]) + " +y=" + Number(v[5]) + " +z=" + Number(v[6]) +
                          " +rx=" + Number(v[8]) + " +ry=" + Number(v[9]) + " +rz=" + Number(v[10]) +
                          " +s=" + Number(v[7]) + " +convention=position_vector");
        return true;
    }
    if (strcmp(word, "Delta") == 0) {
        AddDatumShift(ops, v, "+proj=helmert +x=" + Number(v[4]) + " +y=" + Number(v[5]) + " +z=" + Number(v[6]));
        return true;
    }
    if (strcmp(word, "Krovak") == 0) {
        // a, b, latC, lonO, alphaC, latP, kP, fe, fn; Forward reads a
        // latitude and longitude, Inverse a grid pair.
        if (fabs(v[4] - kProjKrovakAlpha) > 1e-9 || fabs(v[5] - kProjKrovakLatP) > 1e-9) {
            *reason = "it has no PROJ counterpart (PROJ's krovak fixes the cone axis at 30.28813975 degrees and "
                      "the pseudo standard parallel at 78.5)";
            return false;
        }
        // PROJ's krovak writes EPSG:5514's easting = -westing and northing
        // = -southing, its false origin added after.
        std::string krovak = "+proj=krovak +lat_0=" + Number(v[2]) + " +lon_0=" + Number(v[3]) + " +k=" + Number(v[6]) +
                             " +x_0=" + Number(-v[7]) + " +y_0=" + Number(-v[8]) + " +a=" + Number(v[0]) +
                             " +b=" + Number(v[1]);
        const ToolAxes rule = DefaultExportName(kSystemKrovak)->axes;
        if (kModelFamilies[family].kinds(record, 0) == kKindRealPair) {
            ops->push_back(Step(krovak));
            ops->push_back(ReadRule(rule));
            *value = Value::kGrid;
        } else {
            ops->push_back(WriteRule(rule));
            ops->push_back(Step("+inv " + krovak));
            *value = Value::kGeographic;
        }
        return true;
    }
    if (strcmp(word, "Grid") == 0) {
        // The NTv2 file as the library resolved it; PROJ reads the same file.
        const GridModel& m = *(const GridModel*)record;
        const std::string path = GridModelPath(m);
        if (path.empty() || path.find_first_of(" \t\"") != std::string::npos) {
            *reason = "it has no PROJ counterpart here (a grid file path with a blank or a quote, which a PROJ "
                      "string cannot carry)";
            return false;
        }
        ops->push_back(Step(std::string(m.forward ? "" : "+inv ") + "+proj=hgridshift +grids=" + path));
        return true;
    }
    *reason = std::string("the ") + word + " family has no PROJ counterpart here";
    return false;
}

}  // namespace

PipelineExport ExportPipeline(const Relation& relation, const ToolSystem& from, const ToolSystem& to)
{
    PipelineExport result;
    std::vector<Operation> ops;
    Value value;
    // The height passes through untransformed.
    ops.push_back(Step("+proj=push +v_3"));
    if (from.kind == kKindRealPair) {
        ops.push_back(Swap(2, 1));
        ops.push_back(Step("+proj=unitconvert +xy_in=deg +xy_out=rad"));
        value = Value::kGeographic;
    } else if (from.kind == kKindIntPair) {
        ops.push_back(ReadRule(from.axes));
        value = Value::kGrid;
    } else {
        result.missing = from.name + " values are texts, which PROJ does not read";
        return result;
    }
    for (uint32_t k = 0; k < relation.stepCount && k < kMaxSteps; ++k) {
        std::string reason;
        if (!AddStep(relation.steps[k], &ops, &value, &reason)) {
            char step[kModelNameSize + 16];
            FormatStep(relation.steps[k], step, sizeof step);
            result.missing = "step " + std::to_string(k + 1) + " (" + TerminalText(step) + "): " + reason;
            return result;
        }
    }
    if (to.kind == kKindRealPair && value == Value::kGeographic) {
        ops.push_back(Step("+proj=unitconvert +xy_in=rad +xy_out=deg"));
        ops.push_back(Swap(2, 1));
    } else if (to.kind == kKindIntPair && value == Value::kGrid) {
        ops.push_back(WriteRule(to.axes));
    } else {
        result.missing = "the chain does not end in " + to.name + " values";
        return result;
    }
    ops.push_back(Step("+proj=pop +v_3"));

    // Neighbouring swaps joined, and those that change nothing dropped.
    std::vector<Operation> joined;
    for (const Operation& op : ops) {
        if (op.text.empty() && !joined.empty() && joined.back().text.empty())
            joined.back() = Join(joined.back(), op);
        else
            joined.push_back(op);
        if (joined.back().text.empty() && joined.back().order[0] == 1 && joined.back().order[1] == 2) joined.pop_back();
    }
    result.pipeline = "+proj=pipeline";
    for (const Operation& op : joined)
        result.pipeline += " +step " + (op.text.empty() ? "+proj=axisswap +order=" + std::to_string(op.order[0]) + "," +
                                                              std::to_string(op.order[1])
                                                        : op.text);
    result.ok = true;
    return result;
}

std::string PipelineJson(const std::string& pipeline)
{
    // The pipeline holds no character JSON must escape (letters, digits,
    // '+', '=', '-', '.', ',', '_' and blanks).
    return "{\"$schema\":\"https://proj.org/schemas/v0.5/projjson.schema.json\",\"type\":\"Conversion\","
           "\"name\":\"PROJ-based coordinate operation\",\"method\":{\"name\":\"PROJ-based operation method: " +
           pipeline + "\"},\"parameters\":[]}";
}
