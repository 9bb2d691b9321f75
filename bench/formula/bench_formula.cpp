// A scalar formula over a million samples against the plain loop that computes the same sine.
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/math_signal.h"
#include "bench/bench_ratio.h"
#include "tests/support/formula_env.h"

namespace {

constexpr int64_t kPoints = 1 << 20;
constexpr double kDt = 2e-10;

using test_support::NoSignals;

void BM_PlainSine(benchmark::State &state) {
    std::vector<double> out(kPoints);
    for (auto _ : state) {
        double t = 0;
        for (int64_t s = 0; s < kPoints; ++s) {
            out[s] = std::sin(2 * std::numbers::pi * t * 10e+6);
            t += kDt;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["items"] = kPoints;
}

void BM_FormulaSine(benchmark::State &state) {
    std::vector<double> out(kPoints);
    NoSignals env;
    for (auto _ : state) {
        FormulaRecord record;
        std::string error;
        CompileFormulaText({"sin(2*Pi*t*10e+6)", {}, kPoints, true}, record, error);
        MathSignalRequest request;
        request.Shape = MathShapeFormula;
        request.Points = kPoints;
        request.ChunkPoints = kPoints;
        request.Dt = kDt;
        ComputeMathSamples(
            request, &record, env, out.data(), [](const double *, int64_t, int64_t) { return true; }, nullptr, error);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["items"] = kPoints;
}

BENCHMARK(BM_PlainSine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaSine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_FormulaSine", "BM_PlainSine", 4.0}});
}
