// Spectrum of a deep record against a bare FFTW transform of the same length, and the
// measurement pass against one transform and one fused statistics pass per signal. Each
// benchmark measures its baseline in the same run, in turns, and prints its verdict.

#include <benchmark/benchmark.h>
#include <emmintrin.h>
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
#include "bench/bench_ratio.h"
#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"
#include "platform/analysis/analysis.h"
#include "platform/clock/clock.h"
#include "sim/bench.h"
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
    BaselineTransform(const double *samples, int64_t count)
        : n(count),
          x(samples),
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
// in memory, against the bare transform. They take turns after a warm-up, the order swapped every
// round; the medians are compared. Targets: 1.3 (V) and 1.6 (dBm) at 2^20, 1.2 at 2^24.
void BM_Spectrum(benchmark::State &state) {
    const int64_t n = int64_t{1} << state.range(0);
    const int units = static_cast<int>(state.range(1));
    const auto x = Record(n);
    double *work = AnalysisAllocAligned(n + 2);
    SpectrumResult result;
    auto spectrum = [&] {
        const double s = bench::Time(
            [&] { ComputeSpectrum(x.data(), work, n, 1e-9, kSpectrumWindowDefault, units, 50.0, &result); });
        benchmark::DoNotOptimize(result.top);
        return s;
    };
    BaselineTransform bare(x.data(), n);
    spectrum();  // the plan is made
    bare.Run();
    bench::Turns turns;
    bool spectrumFirst = false;
    for (auto _ : state) {
        double s = 0, b = 0;
        if (spectrumFirst) {
            s = spectrum();
            b = bare.Run();
        } else {
            b = bare.Run();
            s = spectrum();
        }
        spectrumFirst = !spectrumFirst;
        turns.Add(s, b);
        state.SetIterationTime(s);
    }
    turns.Show(state);
    const bool volts = units == SpectrumUnitVolt;
    state.SetLabel(volts ? "V" : "dBm");
    bench::Report("spectrum.2^" + std::to_string(state.range(0)) + (volts ? "_volts" : "_dbm") + "_vs_transform",
                  turns.Ratio(),
                  state.range(0) >= 24 ? 1.2
                  : volts              ? 1.3
                                       : 1.6);
    AnalysisFreeAligned(work);
}
BENCHMARK(BM_Spectrum)
    ->Args({20, SpectrumUnitVolt})
    ->Args({20, SpectrumUnitDbm})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(24);
BENCHMARK(BM_Spectrum)
    ->Args({24, SpectrumUnitVolt})
    ->Args({24, SpectrumUnitDbm})
    ->UseManualTime()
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
//
// Every ring label on C1 (its phase against C2) and on C2 (against C1), 36 rows over 2 x 1,048,576
// samples, against the honest minimum of the work per signal: one transform of 2^20 points and
// one fused statistics pass (sum, sum of squares, minimum, maximum), for both signals. Two
// fixtures: the simulated bench's inputs as its module delivers them (a 1 MHz sine and a 100 kHz
// square wave, which differ in frequency), and two sines of one frequency a quarter period apart.
// Target: at most 4 times.

constexpr int64_t kPassPoints = 1048576;
constexpr double kDt = 1e-9;

// The fused pass, vectorised: four lanes of each accumulator.
struct FusedStatistics {
    double sum, squares, min, max;
};
__attribute__((noinline)) FusedStatistics FusedPass(const double *x, int64_t n) {
    __m128d s0 = _mm_setzero_pd(), s1 = s0, q0 = s0, q1 = s0;
    __m128d lo0 = _mm_set1_pd(x[0]), lo1 = lo0, hi0 = lo0, hi1 = lo0;
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128d a = _mm_loadu_pd(x + i), b = _mm_loadu_pd(x + i + 2);
        s0 = _mm_add_pd(s0, a);
        s1 = _mm_add_pd(s1, b);
        q0 = _mm_add_pd(q0, _mm_mul_pd(a, a));
        q1 = _mm_add_pd(q1, _mm_mul_pd(b, b));
        lo0 = _mm_min_pd(lo0, a);
        lo1 = _mm_min_pd(lo1, b);
        hi0 = _mm_max_pd(hi0, a);
        hi1 = _mm_max_pd(hi1, b);
    }
    double p[8];
    _mm_storeu_pd(p, _mm_add_pd(s0, s1));
    _mm_storeu_pd(p + 2, _mm_add_pd(q0, q1));
    _mm_storeu_pd(p + 4, _mm_min_pd(lo0, lo1));
    _mm_storeu_pd(p + 6, _mm_max_pd(hi0, hi1));
    FusedStatistics f{p[0] + p[1], p[2] + p[3], std::min(p[4], p[5]), std::max(p[6], p[7])};
    for (; i < n; ++i) {
        f.sum += x[i];
        f.squares += x[i] * x[i];
        f.min = std::min(f.min, x[i]);
        f.max = std::max(f.max, x[i]);
    }
    return f;
}

// A signal's memory buffer is page-aligned, as the samples of the panel's records are.
struct AlignedSamples {
    double *p = nullptr;
    explicit AlignedSamples(int64_t n) : p(AnalysisAllocAligned(n)) {}
    ~AlignedSamples() { AnalysisFreeAligned(p); }
    double &operator[](int64_t i) { return p[i]; }
    double *data() { return p; }
};

// Both inputs of the simulated module at 1 ns, read as the acquisition reads them (in volts).
bool ReadSimulatedInputs(double *c1, double *c2) {
    ClockUseVirtual(true);
    SimConfigure(sim::DefaultBench());
    uint32_t carrier = 0, vi = 0;
    if (pelkor_init("SIM0::1::INSTR", 0, 0, &carrier) != 0 || tolvar_init("SIM0::1::INSTR", 0, 0, &vi) != 0)
        return false;
    tolvar_connect(vi, carrier, 1, 0, 0);
    double dt = kDt, w = kPassPoints * dt, trig = 1024e-9;
    tolvar_configTime(vi, &dt, &w, &trig);
    for (int16_t input = 0; input < 2; ++input) {
        double range = 2.5, offset = 0.0;
        tolvar_configInput(vi, input, 1, 0, 0, 0, &range, &offset);
    }
    tolvar_configTrigger(vi, 0, 0);
    tolvar_config(vi);
    tolvar_trigger(vi);
    ClockAdvance(1.0);
    bool ok = true;
    for (int16_t input = 0; input < 2; ++input) {
        int32_t n = static_cast<int32_t>(kPassPoints);
        ok = ok &&
             tolvar_readWaveform(vi, input, 0, 0, &n, 1, 0, nullptr, input ? c2 : c1, nullptr, nullptr, nullptr) == 0 &&
             n == static_cast<int32_t>(kPassPoints);
    }
    tolvar_close(vi);
    pelkor_close(carrier);
    ClockUseVirtual(false);
    return ok;
}

struct PassSetup {
    AlignedSamples x{kPassPoints}, y{kPassPoints};
    SignalRecord c1, c2;
    MeasureTableRow cells[37];
    MeasureRow rows[37];
    MeasureServices services;
    MeasurePassInput input{1, kDt, uint32_t(kPassPoints)};
    int count = 0;
    bool ok = true;

    explicit PassSetup(bool simulated) {
        if (simulated) {
            ok = ReadSimulatedInputs(x.data(), y.data());
        } else {
            for (int64_t i = 0; i < kPassPoints; ++i) {
                x[i] = 0.1 + std::sin(2.0 * M_PI * double(i) / 1024.0) +
                       0.02 * std::sin(2.0 * M_PI * 3 * double(i) / 1024.0);
                y[i] = std::sin(2.0 * M_PI * (double(i) - 128) / 1024.0);
            }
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
        for (SignalRecord *s : {&c1, &c2})
            for (const char *label : kMeasureEnglishLabels) {
                ++count;
                cells[count].Name = label;
                cells[count].To = double(kPassPoints) * kDt;
                rows[count].Signal = s;
                rows[count].ReferenceSignal = s == &c1 ? &c2 : &c1;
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
    ~PassSetup() { c1.Stores[0].Buffer = c2.Stores[0].Buffer = nullptr; }
    void Run() { RunMeasurePass(input, cells, rows, count, 1, services); }
    std::string Results() const {
        std::string text;
        for (int r = 1; r <= count; ++r)
            text += cells[r].Name + " " + (r <= count / 2 ? "C1" : "C2") + " " + cells[r].Result + "; ";
        return text;
    }
};

void BM_MeasurePass(benchmark::State &state) {
    const bool simulated = state.range(0) != 0;
    PassSetup setup(simulated);
    if (!setup.ok) return state.SkipWithError("the simulated module gave no record");
    BaselineTransform t1(setup.x.data(), kPassPoints), t2(setup.y.data(), kPassPoints);
    auto baseline = [&] {
        t1.Run();
        t2.Run();
        benchmark::DoNotOptimize(FusedPass(setup.x.data(), kPassPoints));
        benchmark::DoNotOptimize(FusedPass(setup.y.data(), kPassPoints));
    };
    // The cold pass makes its transform plans.
    AnalysisReleasePlans();
    const double cold = bench::Time([&] { setup.Run(); });
    bench::Turns turns;
    bench::Turns::WarmUp([&] { setup.Run(); }, baseline);
    for (auto _ : state) state.SetIterationTime(turns.Round([&] { setup.Run(); }, baseline));
    turns.Show(state);
    state.counters["rows"] = setup.count;
    state.counters["cold_ms"] = cold * 1e3;
    const std::string name =
        std::string("measure.pass_every_label_") + (simulated ? "simulated_inputs" : "one_frequency");
    bench::Report(name, turns.Ratio(), 4.0, bench::Goal::AtMost,
                  std::to_string(setup.count) + " rows vs 2 x (2^20 transform + fused pass)");
    if (state.thread_index() == 0 && std::getenv("ZARVIK_BENCH_SHOW_RESULTS"))
        std::printf("%s\n", setup.Results().c_str());
}
BENCHMARK(BM_MeasurePass)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char **argv) { return bench::Main(argc, argv); }
