// A formula of the time over a million samples, "sin(2*Pi*t*10e+6)", against a vectorised sine
// loop over the same points: the arguments computed in blocks and the sines taken by the same
// vectorised library in the widest vectors the processor has. Target: at most 3 times.
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/math_signal.h"
#include "bench/bench_ratio.h"
#include "platform/analysis/vector_math.h"
#include "tests/support/formula_env.h"

namespace {

// 1 << 20 is 1,048,576 samples, and both benchmarks use this count and step, so they cover the
// same stretch of time.
constexpr int64_t kPoints = 1 << 20;
constexpr double kDt = 2e-10;

using test_support::NoSignals;

// The plain form: arguments of a block, then their sines, block after block.
void VectorSineLoop(double *out) {
    constexpr int kBlock = 512;
    double arg[kBlock];
    for (int64_t s0 = 0; s0 < kPoints; s0 += kBlock) {
        for (int j = 0; j < kBlock; ++j) arg[j] = 2 * std::numbers::pi * (static_cast<double>(s0 + j) * kDt) * 10e+6;
        VectorSin(arg, kBlock, out + s0);
    }
    benchmark::DoNotOptimize(out);
}

void FormulaSine(double *out) {
    NoSignals env;
    FormulaRecord record;
    std::string error;
    CompileFormulaText({"sin(2*Pi*t*10e+6)", {}, kPoints, true}, record, error);
    MathSignalRequest request;
    request.Shape = MathShapeFormula;
    request.Points = kPoints;
    request.ChunkPoints = kPoints;
    request.Dt = kDt;
    ComputeMathSamples(
        request, &record, env, out, [](const double *, int64_t, int64_t) { return true; }, nullptr, error);
    benchmark::DoNotOptimize(out);
}

void BM_FormulaSine(benchmark::State &state) {
    std::vector<double> out(kPoints), plain(kPoints);
    const bench::Turns turns = bench::RunInTurns(
        state, [&] { FormulaSine(out.data()); }, [&] { VectorSineLoop(plain.data()); });
    // The two agree to the rounding of the arguments.
    double largest = 0;
    for (int64_t s = 0; s < kPoints; ++s) largest = std::max(largest, std::fabs(out[s] - plain[s]));
    state.counters["largest_difference"] = largest;
    state.counters["lanes"] = VectorMathLanes();
    bench::Report("formula.sine_vs_vector_sine_loop", turns.Ratio(), 3.0);
}
BENCHMARK(BM_FormulaSine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char **argv) { return bench::Main(argc, argv); }
