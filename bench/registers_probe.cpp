// A shared object with the working registers' two possible homes, built the
// way libvostrel.so is (position-independent, default TLS model for a shared
// object), so that the benchmark can time the look-up each conversion makes
// (ThreadRegisters, core/engine.cpp) as the shipped library makes it, beside
// the address of one module-wide set.
#include "core/types.h"

static thread_local WorkRegisters t_probeRegisters;
static WorkRegisters g_probeRegisters;

__attribute__((visibility("default"), noinline)) WorkRegisters& ProbeThreadRegisters(void) { return t_probeRegisters; }

__attribute__((visibility("default"), noinline)) WorkRegisters& ProbeModuleRegisters(void) { return g_probeRegisters; }
