#include "dll/thread_check.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

const double kDegree = 0.017453292519943295;

// Points in the areas of the shipped contexts (degrees of latitude and
// longitude): Prague, Brno, Bratislava, Kosice, London, Edinburgh. Every
// context gets every point; those outside its area may fail, which the check
// compares like any other result.
const double kSeedPoints[][2] = {
    {50.0875, 14.4214}, {49.1951, 16.6068}, {48.1486, 17.1077},
    {48.7164, 21.2611}, {51.5007, -0.1246}, {55.9486, -3.1999},
};

enum CallKind {
    kRecount,
    kRecountTxt,
    kDisplaySevrinka,
    kCoordToSevrinka,
    kJava,
    kDisplayCoord,
    kScan,
    kRecountArray,
    kRecountArrayReal,
    kLoadString,
    kLoadModel,
    kIsRelation,
    kGetRecountTyp,
};

// The most points of one RecountCoordArray call: a value per seed point.
const size_t kArrayPoints = 8;

// One value of a coordinate system, in the form its kind takes.
struct Value {
    int32_t ints[2] = {0, 0};
    double reals[2] = {0, 0};
    char text[64] = "";
};

struct Call {
    CallKind kind;
    std::string context;
    uint32_t code;     // a relation code, or a system
    Value value;       // the input pair or text (the direction of RecountCoordJava in text)
    std::string x, y;  // input texts
    int32_t labelled;
    std::vector<Value> points;  // the inputs of RecountCoordArray, at most kArrayPoints
};

Call MakeCall(CallKind kind, const std::string& context = "", uint32_t code = 0, const Value& value = Value())
{
    return Call{kind, context, code, value, "", "", 0, {}};
}

// The kind of the values of a system: 1 integer pair, 2 real pair, 3 text.
int SystemKind(uint32_t system)
{
    switch (system) {
    case VOSTREL_FILAMBDA:
    case VOSTREL_FILAMBDADECIMAL: return 2;
    case VOSTREL_ORDSURV: return 3;
    default: return 1;
    }
}

std::string Hex(const void* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = ((const unsigned char*)bytes)[i];
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string Describe(const Call& call)
{
    static const char* const kNames[] = {"RecountCoord",    "RecountCoordTxt",   "DisplaySevrinka",
                                         "CoordToSevrinka", "RecountCoordJava",  "DisplayCoord",
                                         "ScanFiLambda",    "RecountCoordArray", "RecountCoordArrayReal",
                                         "LoadCoordString", "LoadCoordModel",    "IsRelation",
                                         "GetRecountTyp"};
    char line[160];
    snprintf(line, sizeof line, "%s(%s, 0x%x, \"%s\", \"%s\", %d)", kNames[call.kind], call.context.c_str(),
             (unsigned)call.code, call.x.c_str(), call.y.c_str(), (int)call.labelled);
    return line;
}

// The result of one call: the return value and every byte of every output
// (the input texts too where the call writes into them). Fixed-size, so that
// the threads compare results without touching the heap.
struct Outcome {
    int32_t result;
    alignas(8) unsigned char out[2][64];  // room for a pair of doubles, a text or kArrayPoints doubles each
    char xText[64], yText[64];
    int32_t status[kArrayPoints];
};

bool operator==(const Outcome& a, const Outcome& b) { return memcmp(&a, &b, sizeof a) == 0; }

std::string Show(const Outcome& o)
{
    return std::to_string(o.result) + " " + Hex(o.out, sizeof o.out) + " " + Hex(o.xText, sizeof o.xText) + " " +
           Hex(o.yText, sizeof o.yText) + " " + Hex(o.status, sizeof o.status);
}

// Runs one call into *outcome.
void Run(const VostrelApi& api, const Call& call, Outcome* outcome)
{
    memset(outcome, 0, sizeof *outcome);
    unsigned char(&out)[2][64] = outcome->out;
    char* xText = outcome->xText;
    char* yText = outcome->yText;
    snprintf(xText, sizeof outcome->xText, "%s", call.x.c_str());
    snprintf(yText, sizeof outcome->yText, "%s", call.y.c_str());
    Value in = call.value;
    int32_t result = 0;
    switch (call.kind) {
    case kRecount: {
        RecountRequest request;
        memset(&request, 0, sizeof request);
        snprintf(request.contextName, sizeof request.contextName, "%s", call.context.c_str());
        request.recountTyp = call.code;
        switch (SystemKind(call.code >> 22)) {
        case 1: request.inX = &in.ints[0], request.inY = &in.ints[1]; break;
        case 2: request.inX = &in.reals[0], request.inY = &in.reals[1]; break;
        default: request.inX = in.text; break;
        }
        request.outX = out[0];
        request.outY = out[1];
        result = api.recountCoord(&request);
        break;
    }
    case kRecountTxt:
        result = api.recountCoordTxt(call.context.c_str(), call.code, xText, yText, (char*)out[0], (char*)out[1]);
        break;
    case kDisplaySevrinka:
        result = api.displaySevrinka(call.context.c_str(), call.code, in.ints, (char*)out[0], (char*)out[1],
                                     call.labelled);
        break;
    case kCoordToSevrinka:
        result = api.coordToSevrinka(call.context.c_str(), call.code, xText, yText, (int32_t*)out[0]);
        break;
    case kJava: {
        result = api.recountCoordJava(call.context.c_str(), call.value.text, xText, yText);
        break;
    }
    case kDisplayCoord: {
        const void* x = SystemKind(call.code) == 1 ? (const void*)&in.ints[0] : (const void*)&in.reals[0];
        const void* y = SystemKind(call.code) == 1 ? (const void*)&in.ints[1] : (const void*)&in.reals[1];
        if (SystemKind(call.code) == 3) x = in.text, y = nullptr;
        result = api.displayCoord(call.code, x, y, (char*)out[0], (char*)out[1], call.labelled);
        break;
    }
    case kScan: result = api.scanFiLambda(xText, (double*)out[0]); break;
    case kRecountArray: {
        // The inputs in the arrays of the source's kind (integers for a text
        // source, which the batch does not read).
        int32_t ix[kArrayPoints], iy[kArrayPoints];
        double rx[kArrayPoints], ry[kArrayPoints];
        const size_t n = call.points.size();
        for (size_t i = 0; i < n; ++i) {
            ix[i] = call.points[i].ints[0], iy[i] = call.points[i].ints[1];
            rx[i] = call.points[i].reals[0], ry[i] = call.points[i].reals[1];
        }
        const bool real = SystemKind(call.code >> 22) == 2;
        result = api.recountCoordArray(call.context.c_str(), call.code, (int32_t)n, real ? (void*)rx : (void*)ix,
                                       real ? (void*)ry : (void*)iy, out[0], out[1], outcome->status);
        break;
    }
    case kRecountArrayReal: {
        // Grid values as doubles with a quarter added, so that the
        // fractions are read; geographic values as they are.
        double x[kArrayPoints], y[kArrayPoints];
        const size_t n = call.points.size();
        const bool real = SystemKind(call.code >> 22) == 2;
        for (size_t i = 0; i < n; ++i) {
            x[i] = real ? call.points[i].reals[0] : call.points[i].ints[0] + 0.25;
            y[i] = real ? call.points[i].reals[1] : call.points[i].ints[1] + 0.25;
        }
        result = api.recountCoordArrayReal(call.context.c_str(), call.code, (int32_t)n, x, y, (double*)out[0],
                                           (double*)out[1], outcome->status);
        break;
    }
    case kLoadString: result = api.loadCoordString(call.code, (char*)out[0], sizeof out[0]); break;
    case kLoadModel: result = api.loadCoordModel(call.code, (char*)out[0], sizeof out[0]); break;
    case kIsRelation: result = api.isRelation(call.context.c_str(), call.code); break;
    case kGetRecountTyp: result = (int32_t)api.getRecountTyp(xText); break;
    }
    outcome->result = result;
}

int32_t VOSTREL_CALL CollectRelation(const char* contextName, uint32_t code, uintptr_t userData)
{
    auto* relations = (std::vector<std::pair<std::string, uint32_t>>*)userData;
    relations->emplace_back(contextName, code);
    return 1;
}

// The calls of one round, built from the relations the library reports.
std::vector<Call> BuildCalls(const VostrelApi& api, const std::vector<std::pair<std::string, uint32_t>>& relations)
{
    std::set<std::string> contexts;
    std::set<std::pair<std::string, uint32_t>> present(relations.begin(), relations.end());
    for (const auto& r : relations) contexts.insert(r.first);

    // The values of each system in each context: the seed points, and their
    // conversions from latitude and longitude where the context has them.
    std::map<std::pair<std::string, uint32_t>, std::vector<Value>> values;
    for (const std::string& context : contexts) {
        for (const auto& point : kSeedPoints) {
            Value geographic;
            geographic.reals[0] = point[0] * kDegree;
            geographic.reals[1] = point[1] * kDegree;
            values[{context, VOSTREL_FILAMBDA}].push_back(geographic);
            for (uint32_t system = 1; system <= 7; ++system) {
                uint32_t code = VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, system);
                if (system == VOSTREL_FILAMBDA || present.count({context, code}) == 0) continue;
                Value converted;
                RecountRequest request;
                memset(&request, 0, sizeof request);
                snprintf(request.contextName, sizeof request.contextName, "%s", context.c_str());
                request.recountTyp = code;
                request.inX = &geographic.reals[0];
                request.inY = &geographic.reals[1];
                request.outX = SystemKind(system) == 3 ? (void*)converted.text : (void*)&converted.ints[0];
                request.outY = &converted.ints[1];
                if (api.recountCoord(&request)) values[{context, system}].push_back(converted);
            }
        }
    }

    std::vector<Call> calls;
    for (const auto& relation : relations) {
        uint32_t source = relation.second >> 22;
        for (const Value& value : values[{relation.first, source}]) {
            calls.push_back(MakeCall(kRecount, relation.first, relation.second, value));
            Call txt = MakeCall(kRecountTxt, relation.first, relation.second);
            char x[64] = "", y[64] = "";
            if (SystemKind(source) == 1) {
                snprintf(x, sizeof x, "%d", (int)value.ints[0]);
                snprintf(y, sizeof y, "%d", (int)value.ints[1]);
            } else if (SystemKind(source) == 2) {
                api.displayCoord(VOSTREL_FILAMBDA, &value.reals[0], &value.reals[1], x, y, 0);
            } else {
                snprintf(x, sizeof x, "%s", value.text);
            }
            txt.x = x;
            txt.y = y;
            calls.push_back(txt);
        }
        Call array = MakeCall(kRecountArray, relation.first, relation.second);
        for (const Value& value : values[{relation.first, source}])
            if (array.points.size() < kArrayPoints) array.points.push_back(value);
        calls.push_back(array);
        array.kind = kRecountArrayReal;
        calls.push_back(array);
    }
    for (const std::string& context : contexts) {
        for (const Value& host : values[{context, VOSTREL_SEVRINKA}]) {
            for (uint32_t system = 1; system <= 7; ++system) {
                for (int32_t labelled = 0; labelled <= 1; ++labelled) {
                    Call display = MakeCall(kDisplaySevrinka, context, system, host);
                    display.labelled = labelled;
                    calls.push_back(display);
                }
                char x[64] = "", y[64] = "";
                if (!api.displaySevrinka(context.c_str(), system, host.ints, x, y, 0)) continue;
                Call back = MakeCall(kCoordToSevrinka, context, system);
                back.x = x;
                back.y = y;
                calls.push_back(back);
            }
            Call java = MakeCall(kJava, context);
            snprintf(java.value.text, sizeof java.value.text, "SV_FI");
            java.x = std::to_string(host.ints[0]);
            java.y = std::to_string(host.ints[1]);
            calls.push_back(java);
        }
        for (const auto& point : kSeedPoints) {
            Call java = MakeCall(kJava, context);
            snprintf(java.value.text, sizeof java.value.text, "FI_SV");
            char x[32], y[32];
            snprintf(x, sizeof x, "%.6f", point[0]);
            snprintf(y, sizeof y, "%.6f", point[1]);
            java.x = x;
            java.y = y;
            calls.push_back(java);
        }
    }
    for (const auto& entry : values) {
        uint32_t system = entry.first.second;
        for (const Value& value : entry.second) {
            for (int32_t labelled = 0; labelled <= 1; ++labelled) {
                Call display = MakeCall(kDisplayCoord, "", system, value);
                display.labelled = labelled;
                calls.push_back(display);
                if (system == VOSTREL_FILAMBDA) {
                    Call decimal = display;
                    decimal.code = VOSTREL_FILAMBDADECIMAL;
                    calls.push_back(decimal);
                }
            }
            if (system == VOSTREL_FILAMBDA) {
                char x[64] = "", y[64] = "";
                api.displayCoord(VOSTREL_FILAMBDA, &value.reals[0], &value.reals[1], x, y, 0);
                Call scan = MakeCall(kScan);
                scan.x = x;
                calls.push_back(scan);
                scan.x = y;
                calls.push_back(scan);
            }
        }
    }
    // The queries: every system's name and model text, every relation by
    // its code and by its name (and a code of no relation).
    static const char* const kSystemWords[] = {"",        "Sevrinka", "FiLambda",        "Krovak",
                                               "NatGrid", "OrdSurv",  "FiLambdaDecimal", "WGS84"};
    for (uint32_t system = 0; system <= 8; ++system) {
        calls.push_back(MakeCall(kLoadString, "", system));
        calls.push_back(MakeCall(kLoadModel, "", system));
    }
    for (const auto& relation : relations) {
        calls.push_back(MakeCall(kIsRelation, relation.first, relation.second));
        calls.push_back(MakeCall(kIsRelation, relation.first, relation.second ^ 1u));
        const uint32_t source = relation.second >> 22, target = relation.second & 0x3FFFFFu;
        if (source <= 7 && target >= 1 && target <= 7) {
            Call name = MakeCall(kGetRecountTyp);
            name.x = std::string(kSystemWords[source]) + "_" + kSystemWords[target];
            calls.push_back(name);
        }
    }
    return calls;
}

}  // namespace

ThreadCheckResult CheckConversionsUnderThreads(const VostrelApi& api, int threads, int rounds)
{
    ThreadCheckResult outcome;
    std::vector<std::pair<std::string, uint32_t>> relations;
    api.enumCoordTypes(nullptr, CollectRelation, (uintptr_t)&relations);
    outcome.relations = relations.size();
    const std::vector<Call> calls = BuildCalls(api, relations);
    outcome.cases = calls.size();

    std::vector<Outcome> expected(calls.size());
    std::set<std::pair<std::string, uint32_t>> converted;
    for (size_t k = 0; k < calls.size(); ++k) {
        const Call& call = calls[k];
        Run(api, call, &expected[k]);
        if (expected[k].result != 0) {
            ++outcome.succeeded;
            if (call.kind == kRecount) converted.insert({call.context, call.code});
            if (call.kind == kRecountArray) outcome.arrayPoints += (size_t)expected[k].result;
            if (call.kind == kRecountArrayReal) outcome.realArrayPoints += (size_t)expected[k].result;
        }
    }
    outcome.relationsConverted = converted.size();
    if (calls.empty()) return outcome;

    std::atomic<size_t> wrong{0}, made{0};
    std::mutex firstWrongLock;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const size_t n = calls.size();
            const size_t offset = (size_t)t * n / (size_t)threads;
            size_t local = 0;
            Outcome actual;
            for (int round = 0; round < rounds; ++round)
                for (size_t i = 0; i < n; ++i) {
                    const size_t k = (i + offset) % n;
                    Run(api, calls[k], &actual);
                    ++local;
                    if (actual == expected[k]) continue;
                    if (wrong++ == 0) {
                        std::lock_guard<std::mutex> hold(firstWrongLock);
                        outcome.firstWrong = Describe(calls[k]) + "\n  expected " + Show(expected[k]) +
                                             "\n  actual   " + Show(actual);
                    }
                }
            made += local;
        });
    }
    for (std::thread& worker : workers) worker.join();
    outcome.calls = made;
    outcome.wrong = wrong;
    return outcome;
}
