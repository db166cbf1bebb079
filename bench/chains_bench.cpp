// The configured chains as a caller runs them, per point: through the export
// RecountCoord (relation look-up, floating-point guard, the steps, the copy
// out), through RecountCoordArray over 1024 points per call, and as text
// through RecountCoordTxt, DisplaySevrinka and CoordToSevrinka. The same
// chains run bare as Floor/... (steps_bench.cpp).
#include <benchmark/benchmark.h>

#include <string.h>

#include <memory>
#include <string>

#include "bench_register.h"
#include "bench_support.h"
#include "builtin/builtin.h"
#include "core/engine.h"
#include "core/fastpath.h"
#include "core/state.h"
#include "core/state.h"
#include "core/types.h"
#include "vostrel.h"

namespace {

// The inputs of one chain, as numbers and as the texts a user would type.
struct ChainInputs {
    uint16_t inputKind;
    std::vector<GeoPoint> geo;
    std::vector<GridPoint> grid;
    std::vector<std::string> xTexts, yTexts;  // for text input, xTexts holds the reference
};

std::shared_ptr<ChainInputs> MakeInputs(const BenchChain& chain, const Relation* relation)
{
    auto in = std::make_shared<ChainInputs>();
    in->inputKind = relation->inputKind;
    if (chain.text) {
        for (const GridPoint& p : ConvertedPoints("BENCH", VOSTREL_RECOUNT_TYP(2, 4), chain.region)) {
            ThreadRegisters().intX = p.x;
            ThreadRegisters().intY = p.y;
            if (RunNatGridOrdSurv(ThreadRegisters())) {
                in->xTexts.push_back(ThreadRegisters().text);
                in->yTexts.push_back("");
            }
        }
    } else if (chain.fromContext != nullptr) {
        in->grid = ConvertedPoints(chain.fromContext, chain.from, chain.region);
        uint32_t source = RecountSource(chain.code);
        for (const GridPoint& p : in->grid) {
            char x[64], y[64];
            DisplayCoord(source, &p.x, &p.y, x, y, 0);
            in->xTexts.push_back(x);
            in->yTexts.push_back(y);
        }
    } else {
        in->geo = RegionPoints(chain.region);
        // RecountCoordTxt reads decimal degrees for a chain that starts with
        // "FiLambda_WGS84", degrees, minutes and seconds otherwise.
        uint32_t system = relation->steps[0] == MakeStepCode(kFamilySpecial, 9) ? VOSTREL_FILAMBDADECIMAL
                                                                                : VOSTREL_FILAMBDA;
        for (const GeoPoint& p : in->geo) {
            char x[64], y[64];
            DisplayCoord(system, &p.lat, &p.lon, x, y, 0);
            in->xTexts.push_back(x);
            in->yTexts.push_back(y);
        }
    }
    for (size_t i = 0; !in->xTexts.empty() && in->xTexts.size() < kPointCount; ++i) {
        in->xTexts.push_back(in->xTexts[i]);
        in->yTexts.push_back(in->yTexts[i]);
    }
    return in;
}

void RunChainNumbers(benchmark::State& state, const BenchChain* chain, std::shared_ptr<ChainInputs> in, uint32_t mode)
{
    // The fast path's mode for this run only (the library reads it at attach).
    struct ModeForRun {
        uint32_t saved = g_module.fastPathMode;
        explicit ModeForRun(uint32_t m) { g_module.fastPathMode = m; }
        ~ModeForRun() { g_module.fastPathMode = saved; }
    } modeForRun(mode);
    RecountRequest request;
    memset(&request, 0, sizeof request);
    strcpy(request.contextName, chain->context);
    request.recountTyp = chain->code;
    double realOut[2];
    int32_t intOut[2];
    char textOut[64];
    size_t i = 0, failed = 0;
    for (auto _ : state) {
        size_t k = i++ & (kPointCount - 1);
        switch (in->inputKind) {
        case kKindRealPair:
            request.inX = &in->geo[k].lat;
            request.inY = &in->geo[k].lon;
            break;
        case kKindIntPair:
            request.inX = &in->grid[k].x;
            request.inY = &in->grid[k].y;
            break;
        default:
            request.inX = (void*)in->xTexts[k].c_str();
            request.inY = nullptr;
            break;
        }
        // Outputs for every kind; the relation uses the pair it needs.
        request.outX = RecountTarget(chain->code) == VOSTREL_ORDSURV    ? (void*)textOut
                       : RecountTarget(chain->code) == VOSTREL_FILAMBDA ? (void*)&realOut[0]
                                                                        : (void*)&intOut[0];
        request.outY = RecountTarget(chain->code) == VOSTREL_FILAMBDA ? (void*)&realOut[1] : (void*)&intOut[1];
        if (!RecountCoord(&request)) ++failed;
        benchmark::DoNotOptimize(realOut);
        benchmark::DoNotOptimize(intOut);
        benchmark::DoNotOptimize(textOut);
    }
    if (failed != 0) state.SetLabel(std::to_string(failed) + " failed");
}

// RecountCoordArray over all the chain's points in one call; the tables
// divide its time by the number of points.
void RunChainArray(benchmark::State& state, const BenchChain* chain, std::shared_ptr<ChainInputs> in)
{
    const size_t n = kPointCount;
    std::vector<double> realX(n), realY(n), realOutX(n), realOutY(n);
    std::vector<int32_t> intX(n), intY(n), intOutX(n), intOutY(n), status(n);
    for (size_t k = 0; k < n; ++k) {
        if (in->inputKind == kKindRealPair) {
            realX[k] = in->geo[k].lat;
            realY[k] = in->geo[k].lon;
        } else {
            intX[k] = in->grid[k % in->grid.size()].x;
            intY[k] = in->grid[k % in->grid.size()].y;
        }
    }
    const bool realIn = in->inputKind == kKindRealPair;
    const bool realOut = RecountTarget(chain->code) == VOSTREL_FILAMBDA;
    const void* x = realIn ? (const void*)realX.data() : intX.data();
    const void* y = realIn ? (const void*)realY.data() : intY.data();
    void* xOut = realOut ? (void*)realOutX.data() : intOutX.data();
    void* yOut = realOut ? (void*)realOutY.data() : intOutY.data();
    size_t failed = 0;
    for (auto _ : state) {
        failed += n -
                  (size_t)RecountCoordArray(chain->context, chain->code, (int32_t)n, x, y, xOut, yOut, status.data());
        benchmark::ClobberMemory();
    }
    if (failed != 0) state.SetLabel(std::to_string(failed) + " failed");
}

// RecountCoordArrayReal over the same points as doubles (grid inputs with a
// quarter unit added, as a surveyed value would have a fraction).
void RunChainArrayReal(benchmark::State& state, const BenchChain* chain, std::shared_ptr<ChainInputs> in)
{
    const size_t n = kPointCount;
    std::vector<double> x(n), y(n), xOut(n), yOut(n);
    std::vector<int32_t> status(n);
    for (size_t k = 0; k < n; ++k) {
        if (in->inputKind == kKindRealPair) {
            x[k] = in->geo[k].lat;
            y[k] = in->geo[k].lon;
        } else {
            x[k] = in->grid[k % in->grid.size()].x + 0.25;
            y[k] = in->grid[k % in->grid.size()].y + 0.25;
        }
    }
    size_t failed = 0;
    for (auto _ : state) {
        failed += n - (size_t)RecountCoordArrayReal(chain->context, chain->code, (int32_t)n, x.data(), y.data(),
                                                    xOut.data(), yOut.data(), status.data());
        benchmark::ClobberMemory();
    }
    if (failed != 0) state.SetLabel(std::to_string(failed) + " failed");
}

void RunChainText(benchmark::State& state, const BenchChain* chain, std::shared_ptr<ChainInputs> in)
{
    char x[64], y[64], xOut[64], yOut[64];
    size_t i = 0, failed = 0;
    for (auto _ : state) {
        size_t k = i++ & (kPointCount - 1);
        // RecountCoordTxt trims its inputs in place: each call gets a fresh copy.
        memcpy(x, in->xTexts[k].c_str(), in->xTexts[k].size() + 1);
        memcpy(y, in->yTexts[k].c_str(), in->yTexts[k].size() + 1);
        if (!RecountCoordTxt(chain->context, chain->code, x, y, xOut, yOut)) ++failed;
        benchmark::DoNotOptimize(xOut);
        benchmark::DoNotOptimize(yOut);
    }
    if (failed != 0) state.SetLabel(std::to_string(failed) + " failed");
}

void RunDisplaySevrinka(benchmark::State& state, const char* context, uint32_t system,
                        std::shared_ptr<std::vector<GridPoint>> host)
{
    char xOut[64], yOut[64];
    size_t i = 0, failed = 0;
    for (auto _ : state) {
        const GridPoint& p = (*host)[i++ & (kPointCount - 1)];
        int32_t pair[2] = {p.x, p.y};
        if (!DisplaySevrinka(context, system, pair, xOut, yOut, 1)) ++failed;
        benchmark::DoNotOptimize(xOut);
        benchmark::DoNotOptimize(yOut);
    }
    if (failed != 0) state.SetLabel(std::to_string(failed) + " failed");
}

void RunCoordToSevrinka(benchmark::State& state, const char* context, uint32_t system, std::shared_ptr<ChainInputs> in)
{
    size_t i = 0, failed = 0;
    int32_t pair[2];
    for (auto _ : state) {
        size_t k = i++ & (kPointCount - 1);
        if (!CoordToSevrinka(context, system, in->xTexts[k].c_str(), in->yTexts[k].c_str(), pair)) ++failed;
        benchmark::DoNotOptimize(pair);
    }
    if (failed != 0) state.SetLabel(std::to_string(failed) + " failed");
}

}  // namespace

void RegisterChainBenchmarks(void)
{
    for (size_t c = 0; c < kBenchChainCount; ++c) {
        const BenchChain* chain = &kBenchChains[c];
        const Relation* relation = FindRelation(chain->context, chain->code);
        if (relation == nullptr) continue;
        auto in = MakeInputs(*chain, relation);
        if (in->xTexts.empty()) continue;
        std::string name = std::string(chain->context) + "/" + chain->relation;
        RegisterBench(("Chain/" + name).c_str(), RunChainNumbers, chain, in, kFastPathOn);
        RegisterBench(("Exact/" + name).c_str(), RunChainNumbers, chain, in, kFastPathExact);
        RegisterBench(("Text/" + name).c_str(), RunChainText, chain, in);
        if (!chain->text && RecountTarget(chain->code) != VOSTREL_ORDSURV &&
            (relation->inputKind == kKindRealPair || !in->grid.empty())) {
            RegisterBench(("Array/" + name).c_str(), RunChainArray, chain, in);
            RegisterBench(("ArrayReal/" + name).c_str(), RunChainArrayReal, chain, in);
        }
    }

    // The host application's two text calls, on the Krovak and grid-reference chains.
    auto czHost = std::make_shared<std::vector<GridPoint>>(
        ConvertedPoints("CZ", VOSTREL_RECOUNT_TYP(2, 1), kRegionCzechia));
    // Only the British host pairs whose grid reference exists (the others fail early).
    auto gbHost = std::make_shared<std::vector<GridPoint>>();
    for (const GridPoint& p : ConvertedPoints("GB", VOSTREL_RECOUNT_TYP(2, 1), kRegionBritain)) {
        char x[64], y[64];
        int32_t pair[2] = {p.x, p.y};
        if (DisplaySevrinka("GB", VOSTREL_ORDSURV, pair, x, y, 1)) gbHost->push_back(p);
    }
    for (size_t i = 0; !gbHost->empty() && gbHost->size() < kPointCount; ++i) gbHost->push_back((*gbHost)[i]);
    if (!czHost->empty())
        RegisterBench("Text/DisplaySevrinka/CZ/Krovak", RunDisplaySevrinka, "CZ", VOSTREL_KROVAK, czHost);
    if (!gbHost->empty())
        RegisterBench("Text/DisplaySevrinka/GB/OrdSurv", RunDisplaySevrinka, "GB", VOSTREL_ORDSURV, gbHost);
    for (size_t c = 0; c < kBenchChainCount; ++c) {
        const BenchChain* chain = &kBenchChains[c];
        bool krovak = strcmp(chain->context, "CZ") == 0 && chain->code == VOSTREL_RECOUNT_TYP(3, 2);
        bool reference = strcmp(chain->context, "GB") == 0 && chain->code == VOSTREL_RECOUNT_TYP(5, 2);
        const Relation* relation = FindRelation(chain->context, chain->code);
        if ((!krovak && !reference) || relation == nullptr) continue;
        auto in = MakeInputs(*chain, relation);
        if (in->xTexts.empty()) continue;
        RegisterBench(krovak ? "Text/CoordToSevrinka/CZ/Krovak" : "Text/CoordToSevrinka/GB/OrdSurv", RunCoordToSevrinka,
                      chain->context, krovak ? VOSTREL_KROVAK : VOSTREL_ORDSURV, in);
    }
}
