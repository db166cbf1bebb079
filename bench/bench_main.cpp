// The benchmark program: attaches the library over the default
// configuration and the benchmark fixture, registers every group, runs them
// with Google Benchmark's usual output, and ends with the comparison tables
// (markdown) that bench/README.md shows:
//   - each chain against PROJ's equivalent pipeline, ns per point and the
//     ratio PROJ / vostrel, point by point and over arrays of 1024 points;
//   - the engine's overhead: each chain through RecountCoord against its
//     bare steps, and the same chain through RecountCoordTxt;
//   - the fast kernels' double math against glibc's functions;
//   - every step alone;
//   - loading, with the time per n log2 n and the table memory per relation;
//   - loading configuration files of 10 and 100 MB: time, peak and resident
//     memory.
//
// Usage: vostrel_bench [--tables=FILE] [Google Benchmark options]
//   --tables=FILE also writes the tables to FILE. With
//   --benchmark_repetitions=N the tables use each benchmark's fastest
//   repetition.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

// What the tables need of one benchmark, held in nanoseconds whatever unit it was reported in, so
// that any two entries can be subtracted or divided directly.
struct Result {
    double nanoseconds = 0;  // real time per iteration
    // The benchmark's own counters by name, such as bytes_per_relation or file_MB; only the
    // loading tables read them.
    std::map<std::string, double> counters;
    // Either "min", for a time taken from the minimum over repetitions, or empty for a plain run.
    // ReportRuns reads it back to decide whether an entry may be replaced.
    std::string label;
};
// Filled by the reporter while the benchmarks run and read by PrintTables afterwards. The map's
// sorted order is also the row order of the tables that walk it directly.
std::map<std::string, Result> g_results;

// Passes everything to the console and keeps each benchmark's time: the
// minimum over the repetitions when there are some (each benchmark computes
// it, see bench_register.h), else the one run.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // Google Benchmark calls this with batches of finished runs, which may be single repetitions
    // or the aggregates over them. Both carry the same run name, so a minimum lands on the entry
    // that its repetitions wrote.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A failed benchmark stores nothing here, so its lookup gives null and the tables show
            // a dash or leave out the row.
            if (run.error_occurred) continue;
            bool minimum = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            // Mean, median and deviation share the run name with the minimum; without this they
            // would overwrite the time under that name.
            if (run.run_type == Run::RT_Aggregate && !minimum) continue;
            std::string name = run.run_name.str();
            // An explicit repetition count becomes part of the name. Cutting from there to the end
            // gives back the plain name that the tables look up:
            // "Chain/CZ/FiLambda_Krovak/repeats:5" becomes "Chain/CZ/FiLambda_Krovak".
            size_t repeats = name.find("/repeats:");
            if (repeats != std::string::npos) name.erase(repeats);
            // A stored minimum gives way only to another minimum. Plain runs replace one another,
            // so without a minimum the last one stays.
            if (!minimum && g_results.count(name) != 0 && g_results[name].label == "min") continue;
            Result r;
            // The adjusted time is per iteration in the benchmark's own unit, and the multiplier
            // is that unit's count per second. For milliseconds, 2.5 becomes 2.5 * 1e9 / 1e3 =
            // 2,500,000 ns.
            r.nanoseconds = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& c : run.counters) r.counters[c.first] = c.second.value;
            r.label = minimum ? "min" : "";
            g_results[name] = r;
        }
    }
};

// Null when the benchmark did not run, was filtered out or failed, so callers must test the
// result. The pointer leads into g_results itself: a caller that wants to scale the time must copy
// the entry first.
const Result* Find(const std::string& name)
{
    auto it = g_results.find(name);
    return it == g_results.end() ? nullptr : &it->second;
}

// Formats a table cell and accepts null, which lets callers pass Find's result straight in. Times
// under 100 keep one decimal and longer ones none: 42.37 gives "42.4", 250.6 gives "251".
std::string Nanoseconds(const Result* r)
{
    if (r == nullptr) return "-";
    char text[32];
    snprintf(text, sizeof text, r->nanoseconds < 100 ? "%.1f" : "%.0f", r->nanoseconds);
    return text;
}

// One row of the two comparison tables. PrintTables derives the names of the related benchmarks by
// cutting off a fixed prefix, so chain must begin with "Chain/" and proj with "Proj/".
struct ProjPair {
    const char* job;
    const char* chain;  // benchmark name
    const char* proj;
    // The letter of a footnote printed under the first table, or an empty string. It must not be
    // null, because its first character is read to choose the brackets.
    const char* note;
};

// Rows come out in this order. Several chains may share one PROJ benchmark: the host-grid and
// grid-reference rows are set against the same pipelines as the rows without those steps, which
// their notes point out.
const ProjPair kProjPairs[] = {
    {"Krovak forward (Bessel)", "Chain/BENCH/FiLambda_Krovak", "Proj/krovak", ""},
    {"Krovak inverse (Bessel)", "Chain/BENCH/Krovak_FiLambda", "Proj/krovak_inverse", ""},
    {"WGS84 to Krovak (Helmert, Krovak)", "Chain/CZ/FiLambda_Krovak", "Proj/helmert_krovak", ""},
    {"Krovak to WGS84", "Chain/CZ/Krovak_FiLambda", "Proj/helmert_krovak_inverse", ""},
    {"host grid to Krovak (host, Helmert, Krovak)", "Chain/CZ/Sevrinka_Krovak", "Proj/helmert_krovak", "a"},
    {"Krovak to host grid", "Chain/CZ/Krovak_Sevrinka", "Proj/helmert_krovak_inverse", "a"},
    {"National Grid forward (Airy)", "Chain/BENCH/FiLambda_NatGrid", "Proj/tmerc_natgrid", ""},
    {"National Grid inverse (Airy)", "Chain/BENCH/NatGrid_FiLambda", "Proj/tmerc_natgrid_inverse", ""},
    {"WGS84 to National Grid (Helmert, NatGrid)", "Chain/GB/FiLambda_NatGrid", "Proj/helmert_tmerc_natgrid", ""},
    {"National Grid to WGS84", "Chain/GB/NatGrid_FiLambda", "Proj/helmert_tmerc_natgrid_inverse", ""},
    {"WGS84 to grid-reference text", "Chain/GB/FiLambda_OrdSurv", "Proj/helmert_tmerc_natgrid", "b"},
    {"grid-reference text to WGS84", "Chain/GB/OrdSurv_FiLambda", "Proj/helmert_tmerc_natgrid_inverse", "b"},
    {"UTM 33 forward (WGS84)", "Chain/BENCH/FiLambda_WGS84", "Proj/utm33", ""},
    {"UTM 33 inverse (WGS84)", "Chain/BENCH/WGS84_FiLambda", "Proj/utm33_inverse", ""},
    {"Cone forward (conformal conic)", "Chain/CONE/FiLambda_NatGrid", "Proj/lcc", ""},
    {"Cone inverse", "Chain/CONE/NatGrid_FiLambda", "Proj/lcc_inverse", ""},
    {"ConeAlb forward (Albers)", "Chain/ALBERS/FiLambda_NatGrid", "Proj/aea", ""},
    {"ConeAlb inverse", "Chain/ALBERS/NatGrid_FiLambda", "Proj/aea_inverse", ""},
};

// Reads g_results without changing it, so main can call it once for the console and again for a
// file with the same figures.
void PrintTables(FILE* out)
{
    fprintf(out, "\n### Chains against PROJ (ns per point)\n\n");
    fprintf(out, "| job | vostrel | extended path | PROJ | PROJ / vostrel |\n|---|---:|---:|---:|---:|\n");
    for (const ProjPair& p : kProjPairs) {
        const Result *ours = Find(p.chain), *theirs = Find(p.proj);
        // Skipping the prefix leaves the context and relation: "Chain/CZ/FiLambda_Krovak" is
        // looked up as "Exact/CZ/FiLambda_Krovak".
        const Result* exact = Find(std::string("Exact/") + (p.chain + strlen("Chain/")));
        // The dash stays unless both times exist. Above 1 means that PROJ takes longer: 300 ns
        // against 150 ns gives 2.00.
        char ratio[32] = "-";
        if (ours != nullptr && theirs != nullptr)
            snprintf(ratio, sizeof ratio, "%.2f", theirs->nanoseconds / ours->nanoseconds);
        fprintf(out, "| %s%s%s%s | %s | %s | %s | %s |\n", p.job, *p.note ? " (" : "", p.note, *p.note ? ")" : "",
                Nanoseconds(ours).c_str(), Nanoseconds(exact).c_str(), Nanoseconds(theirs).c_str(), ratio);
    }
    fprintf(out, "\n(a) PROJ has no host grid: its column is the Helmert and Krovak pipeline alone.\n"
                 "(b) PROJ makes no grid-reference text: its column is the Helmert and tmerc pipeline.\n");

    fprintf(out, "\n### Arrays against PROJ (ns per point, 1024 points per call)\n\n");
    fprintf(out,
            "| job | RecountCoordArray | RecountCoordArrayReal | RecountCoord | proj_trans_generic | PROJ / vostrel "
            "| PROJ / real |\n|---|---:|---:|---:|---:|---:|---:|\n");
    for (const ProjPair& p : kProjPairs) {
        std::string array = std::string("Array/") + (p.chain + strlen("Chain/"));
        std::string projArray = std::string("ProjArray/") + (p.proj + strlen("Proj/"));
        std::string arrayReal = std::string("ArrayReal/") + (p.chain + strlen("Chain/"));
        const Result *ours = Find(array), *single = Find(p.chain), *theirs = Find(projArray), *real = Find(arrayReal);
        // Unlike the first table, which prints every pair, this one leaves out a job whose array
        // benchmark has no result.
        if (ours == nullptr) continue;
        // Works on copies because one iteration covers kPointCount points and has to be divided
        // down. Dividing the stored entries would spoil them for the second printing, which would
        // divide again. The single-point time is per point already and stays as it is.
        Result oursPerPoint = *ours, theirsPerPoint, realPerPoint;
        oursPerPoint.nanoseconds /= kPointCount;
        if (real != nullptr) {
            realPerPoint = *real;
            realPerPoint.nanoseconds /= kPointCount;
        }
        char ratio[32] = "-", realRatio[32] = "-";
        if (theirs != nullptr) {
            theirsPerPoint = *theirs;
            theirsPerPoint.nanoseconds /= kPointCount;
            snprintf(ratio, sizeof ratio, "%.2f", theirsPerPoint.nanoseconds / oursPerPoint.nanoseconds);
            // Nested under the PROJ test because this ratio needs both the PROJ time and the
            // real-valued one.
            if (real != nullptr)
                snprintf(realRatio, sizeof realRatio, "%.2f", theirsPerPoint.nanoseconds / realPerPoint.nanoseconds);
        }
        fprintf(out, "| %s%s%s%s | %s | %s | %s | %s | %s | %s |\n", p.job, *p.note ? " (" : "", p.note,
                *p.note ? ")" : "", Nanoseconds(&oursPerPoint).c_str(),
                Nanoseconds(real != nullptr ? &realPerPoint : nullptr).c_str(), Nanoseconds(single).c_str(),
                Nanoseconds(theirs != nullptr ? &theirsPerPoint : nullptr).c_str(), ratio, realRatio);
    }

    fprintf(out, "\n### The engine's overhead (ns per point)\n\n");
    fprintf(out, "| relation | bare steps | bare kernels | RecountCoord | overhead | extended path | its overhead | "
                 "RecountCoordTxt |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
    // Each row joins up to five benchmarks that share the "context/relation" part of their names
    // and differ in the prefix.
    for (size_t c = 0; c < kBenchChainCount; ++c) {
        std::string name = std::string(kBenchChains[c].context) + "/" + kBenchChains[c].relation;
        const Result *bare = Find("Floor/" + name), *chain = Find("Chain/" + name), *text = Find("Text/" + name);
        const Result *kernels = Find("FastFloor/" + name), *exact = Find("Exact/" + name);
        // Only a chain with neither bare steps nor a RecountCoord time is dropped; other gaps show
        // as dashes.
        if (bare == nullptr && chain == nullptr) continue;
        // The kernels column then repeats the bare time, and the overhead below is taken against
        // that.
        if (kernels == nullptr) kernels = bare;  // no step of the chain has a kernel
        char overhead[32] = "-", exactOverhead[32] = "-";
        // The sign is printed because this is a difference of two separate measurements and can
        // fall below zero. A chain of 130.0 ns over kernels of 118.5 ns gives +11.5.
        if (kernels != nullptr && chain != nullptr)
            snprintf(overhead, sizeof overhead, "%+.1f", chain->nanoseconds - kernels->nanoseconds);
        // The extended path is compared with the bare steps, not with the kernels.
        if (bare != nullptr && exact != nullptr)
            snprintf(exactOverhead, sizeof exactOverhead, "%+.1f", exact->nanoseconds - bare->nanoseconds);
        fprintf(out, "| %s | %s | %s | %s | %s | %s | %s | %s |\n", name.c_str(), Nanoseconds(bare).c_str(),
                Nanoseconds(kernels).c_str(), Nanoseconds(chain).c_str(), overhead, Nanoseconds(exact).c_str(),
                exactOverhead, Nanoseconds(text).c_str());
    }
    // Adds the text benchmarks of these two groups, which are found by prefix and fill only the
    // first and last columns. Skipping five characters removes "Text/" from the printed name.
    for (const auto& r : g_results)
        if (r.first.rfind("Text/DisplaySevrinka/", 0) == 0 || r.first.rfind("Text/CoordToSevrinka/", 0) == 0)
            fprintf(out, "| %s | | | | | | | %s |\n", r.first.c_str() + 5, Nanoseconds(&r.second).c_str());

    fprintf(out, "\n### The floating-point guard (ns per call)\n\n"
                 "| host's flags | work in the call | guard and work | work alone | guard |\n"
                 "|---|---|---:|---:|---:|\n");
    for (const char* host : {"Clear", "Raised"})
        for (const char* work : {"None", "Sse", "X87"}) {
            // The work alone is measured without regard to the host's flags, so the Clear and
            // Raised rows subtract the same figure.
            const Result *guarded = Find(std::string("Guard/") + host + "/" + work),
                         *alone = Find(std::string("Unguarded/") + work);
            if (guarded == nullptr || alone == nullptr) continue;
            fprintf(out, "| %s | %s | %s | %s | %.1f |\n", host, work, Nanoseconds(guarded).c_str(),
                    Nanoseconds(alone).c_str(), guarded->nanoseconds - alone->nanoseconds);
        }

    fprintf(out, "\n### The fast kernels' double math (ns per value, over 1024)\n\n"
                 "| function | glibc | scalar | SSE2 | AVX2 | glibc / AVX2 |\n|---|---:|---:|---:|---:|---:|\n");
    for (const char* function : {"SinCos", "Atan", "Atan2", "Exp", "Log", "Sqrt", "Pow"}) {
        const std::string prefix = std::string("FastMath/") + function + "/";
        // The order must match the column headings, and the ratio below relies on glibc being
        // first and AVX2 last.
        const Result* forms[4] = {Find(prefix + "Libm"), Find(prefix + "Scalar"), Find(prefix + "Sse2"),
                                  Find(prefix + "Avx2")};
        // Without the glibc time there is nothing to compare with, so the row is left out; a
        // missing form only leaves a dash.
        if (forms[0] == nullptr) continue;
        fprintf(out, "| %s%s |", function, strcmp(function, "SinCos") == 0 ? " (glibc: sin and cos)" : "");
        for (const Result* r : forms) {
            // One iteration handles 1024 values, so 10240 ns prints as 10.00.
            if (r != nullptr)
                fprintf(out, " %.2f |", r->nanoseconds / 1024);
            else
                fprintf(out, " - |");
        }
        // Both times cover the same number of values, so the ratio needs no division by 1024.
        if (forms[3] != nullptr)
            fprintf(out, " %.1f |\n", forms[0]->nanoseconds / forms[3]->nanoseconds);
        else
            fprintf(out, " - |\n");
    }

    fprintf(out, "\n### Steps alone (ns per point)\n\n| step | extended | fast kernel |\n|---|---:|---:|\n");
    for (const auto& r : g_results) {
        // The slash in the prefix matters: "ModelKernel/" entries do not match "Model/" and so get
        // no rows of their own.
        const bool step = r.first.rfind("Step/", 0) == 0, model = r.first.rfind("Model/", 0) == 0;
        if (!step && !model) continue;
        // The part after the first slash is shared with the kernel's benchmark: "Step/X" pairs
        // with "Kernel/X", and "Model/X" with "ModelKernel/X". A step without a kernel shows a
        // dash.
        const Result* kernel = Find((step ? "Kernel/" : "ModelKernel/") + r.first.substr(r.first.find('/') + 1));
        fprintf(out, "| %s | %s | %s |\n", r.first.c_str(), Nanoseconds(&r.second).c_str(),
                Nanoseconds(kernel).c_str());
    }

    fprintf(out, "\n### Loading\n\n| store | relations | attach (ms) | ns per relation | ns per n log2 n | "
                 "table bytes per relation |\n|---|---:|---:|---:|---:|---:|\n");
    for (const char* kind : {"", "Relations/", "Parse/"})
        for (const char* n : {"10", "1000", "100000"}) {
            const Result* load = Find(std::string("Load/") + kind + n);
            if (load == nullptr) continue;
            double count = atof(n);
            // Chosen by the first character of the kind; the empty kind yields the terminating
            // zero and falls through to the last text.
            const char* what = *kind == 'R'   ? "relations of built-in steps"
                               : *kind == 'P' ? "parsing the store with models (text only)"
                                              : "relations naming models, as many models";
            char bytes[32] = "";
            if (load->counters.count("bytes_per_relation"))
                snprintf(bytes, sizeof bytes, "%.0f", load->counters.at("bytes_per_relation"));
            // An attach of 1 ms with 1000 relations gives 1000 ns per relation and, as 1000 *
            // log2(1000) is about 9966, about 100.3 ns per n log2 n. A steady last figure across
            // the sizes means that the time grows as n log2 n.
            fprintf(out, "| %s | %s | %.3f | %.0f | %.1f | %s |\n", what, n, load->nanoseconds / 1e6,
                    load->nanoseconds / count, load->nanoseconds / (count * log2(count)), bytes);
        }

    fprintf(out, "\n### Loading a configuration file\n\n| file (MB) | load (ms) | MB/s over the load | "
                 "peak (MB) | peak / file | resident after (MB) | parsing alone (ms) | parsing (MB/s) |\n"
                 "|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const char* size : {"10MB", "100MB"}) {
        // The suffix is what Google Benchmark appends for a fixed iteration count and manual
        // timing. If the registration changes either setting, this name must change with it, or
        // the row vanishes.
        const Result* load = Find(std::string("Load/File/") + size + "/iterations:1/manual_time");
        // The file_MB counter stands for the whole set: the at() calls below throw if one of the
        // other counters is absent, so they must be set together.
        if (load == nullptr || load->counters.count("file_MB") == 0) continue;
        const auto& c = load->counters;
        const Result* parse = Find(std::string("Load/ParseFile/") + size);
        // Holds two cells with their leading bars, which is why the row's format has no bar before
        // the last %s.
        char parsing[64] = "| - | -";
        // Megabytes over seconds: 10 MB parsed in 50,000,000 ns, or 0.05 s, is 200 MB/s.
        if (parse != nullptr)
            snprintf(parsing, sizeof parsing, "| %.0f | %.0f", parse->nanoseconds / 1e6,
                     c.at("file_MB") / (parse->nanoseconds / 1e9));
        fprintf(out, "| %.1f | %.0f | %.0f | %.1f | %.2f | %.1f %s |\n", c.at("file_MB"), load->nanoseconds / 1e6,
                c.at("MB_per_s"), c.at("peak_MB"), c.at("peak_MB") / c.at("file_MB"), c.at("resident_MB"), parsing);
    }
}

}  // namespace

// The order matters: the program's own option is removed before Google Benchmark sees the
// arguments, everything is registered before the run, and the tables come last because they read
// what the reporter collected.
int main(int argc, char** argv)
{
    const char* tablesPath = nullptr;
    int kept = 1;
    // Closes up the arguments in place, starting after the program name. The write position never
    // passes the read position, so no argument is lost. If --tables= stayed in, the check for
    // unrecognized arguments would end the program.
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--tables=", 9) == 0)
            tablesPath = argv[i] + 9;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    // A missing configuration is not fatal: chains without a result become dashes or absent rows.
    if (!AttachBenchConfiguration())
        fprintf(stderr, "note: %s not found; only the benchmark fixture's relations are timed\n", VOSTREL_CONFIG_FILE);
    RegisterStepBenchmarks();
    RegisterChainBenchmarks();
    RegisterProjBenchmarks();
    RegisterRegisterBenchmarks();
    RegisterGuardBenchmarks();
    RegisterFastMathBenchmarks();
    // Last: loading detaches the configuration the others convert along.
    RegisterLoadBenchmarks();

    // Takes the options it knows out of the arguments, so whatever is left afterwards is a mistake
    // and ends the program before anything is timed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    // Passing a reporter puts it in place of the default one; the usual console output still
    // appears because it derives from ConsoleReporter.
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The loading benchmark attaches its own stores; put the configuration
    // back before anything else runs.
    DetachBenchConfiguration();
    PrintTables(stdout);
    // The file is opened only after the tables have gone to the console, so a path that cannot be
    // written costs the exit status but not the results.
    if (tablesPath != nullptr) {
        FILE* out = fopen(tablesPath, "w");
        if (out == nullptr) {
            fprintf(stderr, "cannot write %s\n", tablesPath);
            return 1;
        }
        PrintTables(out);
        fclose(out);
    }
    benchmark::Shutdown();
    return 0;
}
