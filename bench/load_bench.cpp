// Loading: attaching the library over generated stores of 10, 1 000 and
// 100 000 relations, the time of the attach (the model family loader, the
// relation loader and the sort) and the memory of the tables it leaves, per
// relation.
//
//   Load/<n>            n relations and n models, the models spread evenly
//                       over the five families, every relation's middle step
//                       naming a Helmert or Delta model chosen at random
//   Load/Relations/<n>  n relations of built-in steps only, no models
//   Load/Parse/<n>      parsing the first store's text alone
//   Load/File/<m>MB     a host loading libvostrel.so (vostrel_load_probe, a
//                       process of its own each time) over a generated
//                       configuration file of about m MB of the first kind:
//                       the time of the load (parsing, attach, freeing the
//                       parsed store), the parsing rate over the whole
//                       load, the peak of the host's resident memory during
//                       the load and what stays resident afterwards, above
//                       the host's own before the load
//   Load/ParseFile/<m>MB  reading and parsing the same file alone, in this
//                       process (bytes per second: the parsing rate)
//
// The relations: contexts of 8 characters, each with the 36 relations the six
// system words can name, every one three steps long. A store is parsed once,
// before the timing.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bench_register.h"
#include "bench_support.h"
#include "core/lifecycle.h"
#include "core/state.h"
#include "core/types.h"
#include "platform/platform.h"

extern char** environ;

namespace {

const char* const kSystemWords[] = {"Sevrinka", "FiLambda", "Krovak", "NatGrid", "OrdSurv", "WGS84"};
const char* const kFamilyKeys[] = {"Linear", "Helmert", "Delta", "Cone", "ConeAlb"};
const char* const kFamilyValues[] = {
    "0.8660254,0.5,-0.5,0.8660254,%d.5,-2000.25",
    "6377397.155,6356078.962818,6378137,6356752.314245,570.8,85.7,%d.8,3.56,4.998,1.587,5.261",
    "6377397.155,6356078.962818,6378137,6356752.314245,589,76,%d",
    "6377397.155,6356078.962818,49.5,%d.25,Forward",
    "6380000,49,51,%d.5,Inverse",
};

struct Lcg {
    uint64_t state;
    uint32_t Next(uint32_t n)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (uint32_t)((state >> 33) % n);
    }
};

std::string GenerateStore(uint32_t relations, bool models)
{
    std::string text = "REGEDIT4\n\n";
    char line[256];
    uint32_t perFamily = (relations + 4) / 5;
    for (int f = 0; f < 5 && models; ++f) {
        text += std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation\\") + kFamilyKeys[f] +
                "]\n";
        for (uint32_t m = 0; m < perFamily; ++m) {
            char value[160];
            snprintf(value, sizeof value, kFamilyValues[f], (int)(m % 90));
            snprintf(line, sizeof line, "\"%s%05u\"=\"%s\"\n", kFamilyKeys[f], m, value);
            text += line;
        }
        text += "\n";
    }
    Lcg random{relations};
    uint32_t made = 0;
    for (uint32_t context = 0; made < relations; ++context) {
        for (int s = 0; s < 6 && made < relations; ++s)
            for (int t = 0; t < 6 && made < relations; ++t, ++made) {
                snprintf(line, sizeof line, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\C%07u\\%s_%s]\n",
                         context, kSystemWords[s], kSystemWords[t]);
                text += line;
                text += "\"1\"=\"Special,Cr_Sevrinka_FiLambda\"\n";
                uint32_t f = 1 + (made % 2);  // Helmert or Delta: real to real
                if (models)
                    snprintf(line, sizeof line, "\"2\"=\"%s,%s%05u\"\n", kFamilyKeys[f], kFamilyKeys[f],
                             random.Next(perFamily));
                else
                    snprintf(line, sizeof line, "\"2\"=\"Special,FiLambda_WGS84\"\n");
                text += line;
                text += "\"3\"=\"Special,FiLambda_Krovak\"\n\n";
            }
    }
    return text;
}

// Counts the bytes of the live memory blocks through the platform's block
// operations.
std::unordered_map<void*, size_t> g_blockSizes;
size_t g_liveBytes = 0;

void* CountingAlloc(uint32_t flags, size_t size)
{
    void* handle = kPlatformDefaultOps.blockAlloc(flags, size);
    if (handle != nullptr) {
        g_blockSizes[handle] = size;
        g_liveBytes += size;
    }
    return handle;
}

void* CountingReAlloc(void* handle, size_t size, uint32_t flags)
{
    void* grown = kPlatformDefaultOps.blockReAlloc(handle, size, flags);
    if (grown != nullptr) {
        g_liveBytes -= g_blockSizes[handle];
        g_blockSizes.erase(handle);
        g_blockSizes[grown] = size;
        g_liveBytes += size;
    }
    return grown;
}

void* CountingFree(void* handle)
{
    void* result = kPlatformDefaultOps.blockFree(handle);
    if (result == nullptr) {
        g_liveBytes -= g_blockSizes[handle];
        g_blockSizes.erase(handle);
    }
    return result;
}

void RunLoad(benchmark::State& state, uint32_t relations, bool models)
{
    // The configuration the other benchmarks ran on goes first (loading
    // runs last), so that only the generated tables are counted.
    DetachBenchConfiguration();
    std::string text = GenerateStore(relations, models);
    RegStore* store = RegStoreParse(text.data(), text.size());
    PlatformUseRegStore(store);
    g_platform.blockAlloc = CountingAlloc;
    g_platform.blockReAlloc = CountingReAlloc;
    g_platform.blockFree = CountingFree;
    size_t bytes = 0;
    uint32_t loaded = 0;
    for (auto _ : state) {
        LibraryEntry(nullptr, 1, nullptr);
        state.PauseTiming();
        bytes = g_liveBytes;
        loaded = g_module.relationCount;
        LibraryEntry(nullptr, 0, nullptr);
        state.ResumeTiming();
    }
    g_platform = kPlatformDefaultOps;
    PlatformUseRegStore(nullptr);
    RegStoreFree(store);
    state.counters["relations"] = loaded;
    state.counters["bytes_per_relation"] = (double)bytes / relations;
    if (loaded != relations) state.SetLabel("only " + std::to_string(loaded) + " loaded");
}

void RunParse(benchmark::State& state, uint32_t relations, bool models)
{
    std::string text = GenerateStore(relations, models);
    for (auto _ : state) {
        RegStore* store = RegStoreParse(text.data(), text.size());
        benchmark::DoNotOptimize(store);
        state.PauseTiming();
        RegStoreFree(store);
        state.ResumeTiming();
    }
    state.counters["bytes"] = (double)text.size();
    state.SetBytesProcessed((int64_t)text.size() * (int64_t)state.iterations());
}

// A generated configuration of the first kind of about `megabytes` MB,
// written once into the build directory; its path.
std::string ConfigurationFile(int megabytes)
{
    std::string path = std::string(VOSTREL_BENCH_WORK_DIR) + "/load_" + std::to_string(megabytes) + "MB.reg";
    if (FILE* existing = fopen(path.c_str(), "rb")) {
        fclose(existing);
        return path;
    }
    double perRelation = (double)GenerateStore(1000, true).size() / 1000;
    std::string text = GenerateStore((uint32_t)(megabytes * 1e6 / perRelation), true);
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return "";
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
}

// Runs the probe over a file: its figures, or false.
bool RunProbe(const std::string& path, long long* nanoseconds, long* rssBefore, long* peak, long* rssAfter)
{
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (strncmp(*e, "VOSTREL_REGISTRY=", 17) != 0) env.push_back(*e);
    env.push_back("VOSTREL_REGISTRY=" + path);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    char* argv[] = {(char*)VOSTREL_LOAD_PROBE, nullptr};
    pid_t child;
    int spawned = posix_spawn(&child, VOSTREL_LOAD_PROBE, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char line[256] = "";
    FILE* reader = fdopen(out[0], "r");
    bool read = reader != nullptr && fgets(line, sizeof line, reader) != nullptr;
    if (reader != nullptr) fclose(reader);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return read && sscanf(line, "%lld %ld %ld %ld", nanoseconds, rssBefore, peak, rssAfter) == 4;
}

void RunLoadFile(benchmark::State& state, int megabytes)
{
    std::string path = ConfigurationFile(megabytes);
    FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (file == nullptr) {
        state.SkipWithError("cannot write the configuration file");
        return;
    }
    fseek(file, 0, SEEK_END);
    double fileMb = (double)ftell(file) / 1e6;
    fclose(file);
    long long nanoseconds = 0;
    long before = 0, peak = 0, after = 0;
    for (auto _ : state) {
        if (!RunProbe(path, &nanoseconds, &before, &peak, &after)) {
            state.SkipWithError("the probe failed");
            return;
        }
        state.SetIterationTime((double)nanoseconds / 1e9);
    }
    state.counters["file_MB"] = fileMb;
    state.counters["MB_per_s"] = fileMb / ((double)nanoseconds / 1e9);
    state.counters["peak_MB"] = (double)(peak - before) * 1024 / 1e6;
    state.counters["resident_MB"] = (double)(after - before) * 1024 / 1e6;
}

// Reading and parsing the same file alone, in this process.
void RunParseFile(benchmark::State& state, int megabytes)
{
    std::string path = ConfigurationFile(megabytes);
    size_t bytes = 0;
    for (auto _ : state) {
        RegStore* store = RegStoreLoadFile(path.c_str());
        state.PauseTiming();
        if (store == nullptr || RegStoreProblem(store) != nullptr) {
            state.SkipWithError("the file did not load");
            RegStoreFree(store);
            return;
        }
        RegStoreFree(store);
        state.ResumeTiming();
    }
    if (FILE* file = fopen(path.c_str(), "rb")) {
        fseek(file, 0, SEEK_END);
        bytes = (size_t)ftell(file);
        fclose(file);
    }
    state.SetBytesProcessed((int64_t)bytes * (int64_t)state.iterations());
}

}  // namespace

void RegisterLoadBenchmarks(void)
{
    for (uint32_t n : {10u, 1000u, 100000u}) {
        auto* withModels =
            RegisterBench(("Load/" + std::to_string(n)).c_str(), RunLoad, n, true)->Unit(benchmark::kMillisecond);
        if (n >= 100000) withModels->Repetitions(2);  // seconds per load: two runs of it
        RegisterBench(("Load/Relations/" + std::to_string(n)).c_str(), RunLoad, n, false)
            ->Unit(benchmark::kMillisecond);
        RegisterBench(("Load/Parse/" + std::to_string(n)).c_str(), RunParse, n, true)->Unit(benchmark::kMillisecond);
    }
    for (int megabytes : {10, 100}) {
        RegisterBench(("Load/File/" + std::to_string(megabytes) + "MB").c_str(), RunLoadFile, megabytes)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        RegisterBench(("Load/ParseFile/" + std::to_string(megabytes) + "MB").c_str(), RunParseFile, megabytes)
            ->Unit(benchmark::kMillisecond);
    }
}
