// Spectrum of a deep record against a bare FFTW transform of the same length, and a measurement
// pass against a plain summing loop over the same samples. Each benchmark measures its baseline
// in the same run and reports the ratio.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/measure.h"
#include "analysis/spectrum.h"
#include "platform/analysis/analysis.h"
#include "views/sample_store.h"
#include "views/signal_record.h"

// The sample store asks for stops through the session; the benchmark writes without one.
int CheckStop(SessionRecord *) { return 0; }

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::vector<double> Record(int64_t n) {
    std::vector<double> x(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        x[i] = 0.8 * std::sin(2.0 * M_PI * double(i) / 1024.0) + 0.05 * std::sin(2.0 * M_PI * double(i) / 97.0);
    return x;
}

// The bare transform: a cached in-place real-to-complex plan of the same length and flags, on
// data already in place (restored before each run, outside the timing).
struct BaselineTransform {
    int64_t n;
    const double *x;
    double *buffer;
    fftw_plan plan;
    explicit BaselineTransform(const std::vector<double> &samples)
        : n(static_cast<int64_t>(samples.size())),
          x(samples.data()),
          buffer(static_cast<double *>(fftw_malloc(sizeof(double) * size_t(n + 2)))),
          plan(fftw_plan_dft_r2c_1d(int(n), buffer, reinterpret_cast<fftw_complex *>(buffer), FFTW_ESTIMATE)) {}
    ~BaselineTransform() {
        fftw_destroy_plan(plan);
        fftw_free(buffer);
    }
    double Run() {
        std::memcpy(buffer, x, sizeof(double) * size_t(n));
        const auto t0 = Clock::now();
        fftw_execute(plan);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(buffer[1]);
        return Seconds(t0, t1);
    }
};

// Copy, window (Blackman), transform, amplitude, unit conversion and extremes of one signal held
// in memory. The baseline and the spectrum take turns, so that both see the same state of the
// machine; the best of each is compared.
void BM_Spectrum(benchmark::State &state) {
    const int64_t n = int64_t{1} << state.range(0);
    const int units = static_cast<int>(state.range(1));
    const auto x = Record(n);
    double *work = AnalysisAllocAligned(n + 2);
    SpectrumResult result;
    ComputeSpectrum(x.data(), work, n, 1e-9, kSpectrumWindowDefault, units, 50.0, &result);  // plan made
    BaselineTransform bare(x);
    bare.Run();
    double baseline = 1e300, best = 1e300;
    for (auto _ : state) {
        baseline = std::min(baseline, bare.Run());
        const auto t0 = Clock::now();
        ComputeSpectrum(x.data(), work, n, 1e-9, kSpectrumWindowDefault, units, 50.0, &result);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(result.top);
        best = std::min(best, Seconds(t0, t1));
    }
    state.counters["baseline_ms"] = baseline * 1e3;
    state.counters["spectrum_ms"] = best * 1e3;
    state.counters["ratio"] = best / baseline;
    state.SetLabel(units == SpectrumUnitVolt ? "V" : "dBm");
    AnalysisFreeAligned(work);
}
BENCHMARK(BM_Spectrum)
    ->Args({20, SpectrumUnitVolt})
    ->Args({20, SpectrumUnitDbm})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(24);
BENCHMARK(BM_Spectrum)
    ->Args({24, SpectrumUnitVolt})
    ->Args({24, SpectrumUnitDbm})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

// The spectrum's store write (its n / 2 bins into a swap file with an overview), on its own line.
void BM_SpectrumStoreWrite(benchmark::State &state) {
    const int64_t bins = (int64_t{1} << state.range(0)) / 2;
    const auto s = Record(bins);
    char dir[] = "/tmp/zarvik-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string data = std::string(dir) + "/C1.fft", overview = std::string(dir) + "/C1.fov";
    for (auto _ : state) benchmark::DoNotOptimize(WriteSamplesToStore(nullptr, data, overview, 0, bins, s.data()));
    state.SetBytesProcessed(state.iterations() * bins * int64_t(sizeof(double)));
    std::remove(data.c_str());
    std::remove(overview.c_str());
    rmdir(dir);
}
BENCHMARK(BM_SpectrumStoreWrite)->Arg(20)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Measurement pass ----

constexpr int64_t kPassPoints = 1048576;
constexpr double kDt = 1e-9;

// The plain pass: a summing loop with independent partial sums, which the compiler vectorises.
__attribute__((noinline)) double PlainPass(const double *x, int64_t n) {
    double s[8] = {};
    int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j) s[j] += x[i + j];
    for (; i < n; ++i) s[0] += x[i];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

// The best of a few plain passes.
double BaselinePass(const double *x, int64_t n, int repeats) {
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(PlainPass(x, n));
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    return best;
}

// A signal's memory buffer is page-aligned, as the samples of the panel's records are.
struct AlignedSamples {
    double *p = nullptr;
    explicit AlignedSamples(int64_t n) : p(AnalysisAllocAligned(n)) {}
    ~AlignedSamples() { AnalysisFreeAligned(p); }
    double &operator[](int64_t i) { return p[i]; }
    double *data() { return p; }
};

struct PassSetup {
    AlignedSamples x{kPassPoints}, y{kPassPoints};
    SignalRecord c1, c2;
    MeasureTableRow cells[31];
    MeasureRow rows[31];
    MeasureServices services;
    MeasurePassInput input{1, kDt, uint32_t(kPassPoints)};
    int count = 0;

    explicit PassSetup(bool statisticalOnly) {
        for (int64_t i = 0; i < kPassPoints; ++i) {
            x[i] =
                0.1 + std::sin(2.0 * M_PI * double(i) / 1024.0) + 0.02 * std::sin(2.0 * M_PI * 3 * double(i) / 1024.0);
            y[i] = std::sin(2.0 * M_PI * (double(i) - 128) / 1024.0);
        }
        for (SignalRecord *s : {&c1, &c2}) {
            s->Stores[0].Complete = 1;
            s->Stores[0].Points = uint32_t(kPassPoints);
            s->Stores[0].Step = kDt;
        }
        c1.Name = "C1";
        c2.Name = "C2";
        c1.Stores[0].Buffer = x.data();
        c2.Stores[0].Buffer = y.data();
        for (const char *label : kMeasureEnglishLabels) {
            const int p = FindMeasureParameter(label, 1);
            if (statisticalOnly && p >= MeasureTHD) continue;
            ++count;
            cells[count].Name = label;
            cells[count].To = double(kPassPoints) * kDt;
            rows[count].Signal = &c1;
            rows[count].ReferenceSignal = &c2;
        }
        services.getSamples = [](SignalRecord *s, int64_t start, int64_t n, MeasureBlock *b) {
            *b = {s->Stores[0].Buffer + start, n, 1.0, false};
            return true;
        };
        services.format = [](int, double *v, int precision) {
            char text[64];
            std::snprintf(text, sizeof text, "%.*g", precision, *v);
            *v = std::strtod(text, nullptr);
            return std::string(text);
        };
    }
    void Run() { RunMeasurePass(input, cells, rows, count, 1, services); }
};

void BM_MeasurePass(benchmark::State &state) {
    const bool statisticalOnly = state.range(0) != 0;
    PassSetup setup(statisticalOnly);
    double baseline = BaselinePass(setup.x.data(), kPassPoints, 20);
    // The cold pass makes its transform plans.
    AnalysisReleasePlans();
    auto t0 = Clock::now();
    setup.Run();
    const double cold = Seconds(t0, Clock::now());
    double best = 1e300;
    // The plain passes and the measurement take turns, as in the spectrum's benchmark.
    for (auto _ : state) {
        baseline = std::min(baseline, BaselinePass(setup.x.data(), kPassPoints, 4));
        t0 = Clock::now();
        setup.Run();
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    for (int r = 1; r <= setup.count; ++r)
        if (setup.cells[r].Result == "-") state.SkipWithError(("no value for " + setup.cells[r].Name).c_str());
    state.counters["rows"] = setup.count;
    state.counters["baseline_ms"] = baseline * 1e3;
    state.counters["pass_ms"] = best * 1e3;
    state.counters["cold_ms"] = cold * 1e3;
    state.counters["ratio"] = best / baseline;
    state.counters["cold_ratio"] = cold / baseline;
    state.SetLabel(statisticalOnly ? "13 statistical rows" : "all 18 ring labels");
}
BENCHMARK(BM_MeasurePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(25);

}  // namespace

BENCHMARK_MAIN();
