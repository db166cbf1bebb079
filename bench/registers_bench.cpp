// What the per-thread working registers cost a conversion: the one look-up
// of the calling thread's registers that every conversion export makes,
// timed in the library's objects linked into this program, and in a shared
// object built as libvostrel.so is (registers_probe.cpp) beside the address
// of a module-wide set; and one configured chain through RecountCoord on one
// thread and on sixteen at once.
#include <benchmark/benchmark.h>

#include <string.h>

#include <memory>

#include "bench_register.h"
#include "bench_support.h"
#include "core/engine.h"
#include "core/types.h"
#include "vostrel.h"

WorkRegisters& ProbeThreadRegisters(void);
WorkRegisters& ProbeModuleRegisters(void);

namespace {

// Each iteration finds the registers and writes one of them, as a
// conversion's load of its input does.
void RunLookUp(benchmark::State& state, WorkRegisters& (*find)(void))
{
    int32_t value = 0;
    for (auto _ : state) {
        WorkRegisters& reg = find();
        reg.intX = ++value;
        benchmark::DoNotOptimize(&reg);
    }
}

// RecountCoord of the configured CZ Krovak_FiLambda chain over points of
// Czechia, on each of the benchmark's threads at once.
void RunConcurrentChain(benchmark::State& state, std::shared_ptr<std::vector<GridPoint>> points)
{
    RecountRequest request;
    memset(&request, 0, sizeof request);
    strcpy(request.contextName, "CZ");
    request.recountTyp = VOSTREL_RECOUNT_TYP(VOSTREL_KROVAK, VOSTREL_FILAMBDA);
    double out[2];
    size_t i = (size_t)state.thread_index() * 97, failed = 0;
    for (auto _ : state) {
        const GridPoint& p = (*points)[i++ % points->size()];
        request.inX = (void*)&p.x;
        request.inY = (void*)&p.y;
        request.outX = &out[0];
        request.outY = &out[1];
        if (!RecountCoord(&request)) ++failed;
        benchmark::DoNotOptimize(out);
    }
    if (failed != 0) state.SetLabel(std::to_string(failed) + " failed");
}

}  // namespace

void RegisterRegisterBenchmarks(void)
{
    RegisterBench("Registers/ThreadRegisters (library objects)", RunLookUp, ThreadRegisters);
    RegisterBench("Registers/thread-local (shared object)", RunLookUp, ProbeThreadRegisters);
    RegisterBench("Registers/module-wide (shared object)", RunLookUp, ProbeModuleRegisters);
    auto points = std::make_shared<std::vector<GridPoint>>(
        ConvertedPoints("CZ", VOSTREL_RECOUNT_TYP(VOSTREL_FILAMBDA, VOSTREL_KROVAK), kRegionCzechia));
    if (points->empty()) return;
    RegisterBench("Threads/CZ/Krovak_FiLambda", RunConcurrentChain, points)->Threads(1)->Threads(16)->UseRealTime();
}
