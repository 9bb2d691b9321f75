// Pulse scan over a deep record against plain passes over the same samples: a threshold-crossing
// count (in vectors) and a summing pass (which the compiler vectorises). The counters
// "ratio_crossing" and "ratio_sum" give the scan's time in units of each baseline.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "analysis/pulse_analysis.h"
#include "bench/bench_ratio.h"

namespace {

constexpr int32_t kN = 1048576;
constexpr int32_t kPulses = 1000;
constexpr double kDt = 1e-9;

// 1,000 rectangular pulses from 0 to 1 V with 3-sample edges, about half of each period high.
const std::vector<double> &Record() {
    // Built on the first call and shared afterwards, so the baselines and the scan read the same
    // memory.
    static std::vector<double> x;
    if (x.empty()) {
        x.assign(kN, 0.0);
        // Integer division gives 1,048 samples. Pulse 0 rises at 16 to 18, is high from 19 to 542
        // and falls at 543 to 545; pulse 1 starts at 1,064. The last pulse ends at 1,047,497,
        // inside the record, and the rest stays 0.
        const int32_t period = kN / kPulses;
        for (int32_t p = 0; p < kPulses; ++p) {
            const int32_t start = p * period + 16;
            const double edge[3] = {0.25, 0.5, 0.75};
            for (int k = 0; k < 3; ++k) x[start + k] = edge[k];
            for (int32_t i = start + 3; i < start + 3 + period / 2; ++i) x[i] = 1.0;
            for (int k = 0; k < 3; ++k) x[start + 3 + period / 2 + k] = edge[2 - k];
        }
    }
    return x;
}

// Neighbours on different sides of the level, two pairs per vector (the compiler does not
// vectorise the plain loop's mixed compare and count on its own).
__attribute__((noinline)) int64_t CountCrossings(const double *x, int32_t n, double level) {
    const __m128d l = _mm_set1_pd(level);
    __m128i a0 = _mm_setzero_si128(), a1 = a0;
    int32_t i = 0;
    // A block compares four neighbouring pairs and so reads five samples, x[i] to x[i + 4], hence
    // the bound of 5 with a step of 4. For 1,048,576 samples the loop stops at i = 1,048,572 and
    // leaves three pairs to the plain loop.
    for (; i + 5 <= n; i += 4) {
        const __m128d c0 = _mm_cmpgt_pd(_mm_loadu_pd(x + i), l), d0 = _mm_cmpgt_pd(_mm_loadu_pd(x + i + 1), l);
        const __m128d c1 = _mm_cmpgt_pd(_mm_loadu_pd(x + i + 2), l), d1 = _mm_cmpgt_pd(_mm_loadu_pd(x + i + 3), l);
        // A true comparison sets all 64 bits, so the xor is -1 as an integer where the two sides
        // differ and 0 elsewhere. Subtracting it adds one per crossing.
        a0 = _mm_sub_epi64(a0, _mm_castpd_si128(_mm_xor_pd(c0, d0)));
        a1 = _mm_sub_epi64(a1, _mm_castpd_si128(_mm_xor_pd(c1, d1)));
    }
    alignas(16) int64_t parts[2];
    _mm_store_si128(reinterpret_cast<__m128i *>(parts), _mm_add_epi64(a0, a1));
    int64_t count = parts[0] + parts[1];
    // Takes the remaining pairs; with fewer than two samples there is no pair and the count is 0.
    for (; i + 1 < n; ++i) count += (x[i] > level) != (x[i + 1] > level);
    return count;
}

__attribute__((noinline)) double SumPass(const double *x, int32_t n) {
    // Eight independent sums let the compiler use vectors without reordering floating-point
    // additions, which it may not do to a single running sum by default.
    double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) s[k] += x[i + k];
    for (; i < n; ++i) s[0] += x[i];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

// The scan against each baseline in turns after a warm-up (the scan runs once per baseline and
// round); medians compared. Targets: 6 and 10 times the crossing count, 25 and 50 times the sum
// (polarity 0 and 2).
void BM_AnalysePulses(benchmark::State &state) {
    const int32_t polarity = static_cast<int32_t>(state.range(0));
    std::vector<PulseRecord> records(kPulses);
    int32_t found = 0;
    auto scan = [&] {
        found = AnalysePulses(polarity, 0, Record().data(), kN, kDt, 0.0, 0.0, 0.0, 0.5, records.data(), kPulses, 0,
                              nullptr);
        benchmark::DoNotOptimize(records.data());
    };
    auto crossing = [] { benchmark::DoNotOptimize(CountCrossings(Record().data(), kN, 0.5)); };
    auto sum = [] { benchmark::DoNotOptimize(SumPass(Record().data(), kN)); };
    bench::Turns againstCrossing, againstSum;
    bench::Turns::WarmUp(scan, crossing);
    sum();
    for (auto _ : state) {
        againstCrossing.Round(scan, crossing);
        state.SetIterationTime(againstSum.Round(scan, sum));
    }
    state.counters["pulses"] = found;
    state.counters["ratio_crossing"] = againstCrossing.Ratio();
    state.counters["ratio_sum"] = againstSum.Ratio();
    const std::string name = "pulse.scan_polarity_" + std::to_string(polarity);
    bench::Report(name + "_vs_crossing_count", againstCrossing.Ratio(), polarity == 2 ? 10.0 : 6.0);
    bench::Report(name + "_vs_sum", againstSum.Ratio(), polarity == 2 ? 50.0 : 25.0);
}

}  // namespace

BENCHMARK(BM_AnalysePulses)->Arg(0)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char **argv) {
    Record();
    return bench::Main(argc, argv);
}
