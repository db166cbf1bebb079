// What the floating-point guard (core/fpguard.h) costs one call: the guard
// around a little work, against the same work without it, on a host whose
// x87 and SSE flags are clear and on one whose flags are already raised (as
// they are in any host that computes: "inexact" is raised by almost every
// operation), with work that stays in SSE and with work in x87 extended
// precision, as the steps do.
//
//   Guard/<host>/<work>   the guard and the work
//   Unguarded/<work>      the work alone
// with <host> Clear or Raised and <work> None, Sse or X87.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_register.h"
#include "bench_support.h"
#include "core/fpguard.h"

namespace {

enum Work { kNone, kSse, kX87 };

// A short dependent chain of divisions and additions that raises "inexact"
// (and nothing else) in the unit it runs on.
inline void DoWork(Work work)
{
    static volatile double d = 1;
    static volatile long double e = 1;
    switch (work) {
    case kNone: break;
    case kSse: d = d / 3 + 1; break;
    case kX87: e = e / 3 + 1; break;
    }
}

// The host's flags: all clear, or "inexact" raised in both units.
void SetHostFlags(bool raised)
{
    const uint32_t mxcsr = 0x1F80;
    asm volatile("fnclex\n\tldmxcsr %0" : : "m"(mxcsr));
    if (!raised) return;
    volatile double d = 1;
    volatile long double e = 1;
    d = d / 3;
    e = e / 3;
}

void RunGuarded(benchmark::State& state, bool raised, Work work)
{
    SetHostFlags(raised);
    for (auto _ : state) {
        FpGuard guard;
        DoWork(work);
    }
}

void RunUnguarded(benchmark::State& state, Work work)
{
    SetHostFlags(false);
    for (auto _ : state) DoWork(work);
}

}  // namespace

void RegisterGuardBenchmarks(void)
{
    const struct {
        const char* name;
        Work work;
    } works[] = {{"None", kNone}, {"Sse", kSse}, {"X87", kX87}};
    for (const auto& w : works) {
        RegisterBench((std::string("Guard/Clear/") + w.name).c_str(), RunGuarded, false, w.work);
        RegisterBench((std::string("Guard/Raised/") + w.name).c_str(), RunGuarded, true, w.work);
        RegisterBench((std::string("Unguarded/") + w.name).c_str(), RunUnguarded, w.work);
    }
}
