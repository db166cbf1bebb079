// The double math of the fast kernels (core/fastmath.h) against the C
// library's double functions, over arrays of 1024 values:
//
//   FastMath/<function>/Libm     glibc, one call per value (SinCos: sin and cos)
//   FastMath/<function>/Scalar   the plain double form
//   FastMath/<function>/Sse2     two lanes
//   FastMath/<function>/Avx2     four lanes (where the processor has AVX2)
//
// with <function> SinCos, Atan, Atan2, Exp, Log, Sqrt, Pow; the table divides
// by 1024 (ns per value).
#include <benchmark/benchmark.h>
#include <math.h>

#include <string>
#include <vector>

#include "bench_register.h"
#include "bench_support.h"
#include "core/fastmath.h"

namespace {

const size_t kValues = 1024;

// Each function's inputs: uniform over the ranges the kernels use.
struct Inputs {
    std::vector<double> a, b;
    double out0[kValues], out1[kValues];
};

Inputs MakeInputs(double aLow, double aHigh, double bLow, double bHigh)
{
    Inputs in;
    uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (double)(state >> 11) * 0x1p-53;
    };
    for (size_t i = 0; i < kValues; ++i) {
        in.a.push_back(aLow + (aHigh - aLow) * next());
        in.b.push_back(bLow + (bHigh - bLow) * next());
    }
    return in;
}

enum Form { kScalar, kSse2, kAvx2 };

template <class Op>
void RunFast(benchmark::State& state, Inputs in, Form form)
{
    if (form == kAvx2 && !FastCpuHasAvx2()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const double* inputs[2] = {in.a.data(), in.b.data()};
    double* outputs[2] = {in.out0, in.out1};
    for (auto _ : state) {
        if (form == kScalar)
            FastBatchScalar<Op>(kValues, inputs, outputs);
        else if (form == kSse2)
            FastBatchSse2<Op>(kValues, inputs, outputs);
        else
            FastBatchAvx2<Op>(kValues, inputs, outputs);
        benchmark::DoNotOptimize(in.out0);
        benchmark::ClobberMemory();
    }
}

template <class F>
void RunLibm(benchmark::State& state, Inputs in, F f)
{
    for (auto _ : state) {
        for (size_t i = 0; i < kValues; ++i) f(in, i);
        benchmark::DoNotOptimize(in.out0);
        benchmark::ClobberMemory();
    }
}

template <class Op, class F>
void RegisterFunction(const char* name, const Inputs& in, F libm)
{
    const std::string prefix = std::string("FastMath/") + name + "/";
    RegisterBench((prefix + "Libm").c_str(), RunLibm<F>, in, libm);
    RegisterBench((prefix + "Scalar").c_str(), RunFast<Op>, in, kScalar);
    RegisterBench((prefix + "Sse2").c_str(), RunFast<Op>, in, kSse2);
    RegisterBench((prefix + "Avx2").c_str(), RunFast<Op>, in, kAvx2);
}

}  // namespace

void RegisterFastMathBenchmarks(void)
{
    RegisterFunction<FastSinCosOp>("SinCos", MakeInputs(-4, 4, 0, 0), [](Inputs& in, size_t i) {
        in.out0[i] = sin(in.a[i]);
        in.out1[i] = cos(in.a[i]);
    });
    RegisterFunction<FastAtanOp>("Atan", MakeInputs(-10, 10, 0, 0),
                                 [](Inputs& in, size_t i) { in.out0[i] = atan(in.a[i]); });
    RegisterFunction<FastAtan2Op>("Atan2", MakeInputs(-1, 1, -1, 1),
                                  [](Inputs& in, size_t i) { in.out0[i] = atan2(in.a[i], in.b[i]); });
    RegisterFunction<FastExpOp>("Exp", MakeInputs(-10, 10, 0, 0),
                                [](Inputs& in, size_t i) { in.out0[i] = exp(in.a[i]); });
    RegisterFunction<FastLogOp>("Log", MakeInputs(1e-3, 1e3, 0, 0),
                                [](Inputs& in, size_t i) { in.out0[i] = log(in.a[i]); });
    RegisterFunction<FastSqrtOp>("Sqrt", MakeInputs(0, 1e3, 0, 0),
                                 [](Inputs& in, size_t i) { in.out0[i] = sqrt(in.a[i]); });
    RegisterFunction<FastPowOp>("Pow", MakeInputs(0.5, 2, -2, 2),
                                [](Inputs& in, size_t i) { in.out0[i] = pow(in.a[i], in.b[i]); });
}
