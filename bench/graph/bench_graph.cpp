// Plotting deep records: two waveforms of 8,388,608 points on the oscillogram's graph and their
// overviews on the navigator's graph, both with plot areas 1,000 pixels wide.
//
// Baseline, measured in the same run: one plain vectorised pass computing the minimum and the
// maximum of the same samples (all four plots' worth). Each benchmark prints its time as a ratio of
// that baseline ("ratio"); targets: plotting at most 1.5, repainting after a resize or a zoom (from
// what the graph kept, the source untouched) under 0.02, and at most 8 bytes kept per point.
// The repaint is measured twice: whole (the envelopes and every pixel of both graphs, axes and
// labels included) and its data side alone (the envelopes from the kept reduction).

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/ui/graph/graph_widget.h"

namespace {

constexpr std::size_t kN = 8388608;
constexpr int kWidth = 1000;

std::vector<double> &Samples(int k) {
    static std::vector<double> s[2];
    if (s[k].empty()) {
        s[k].resize(kN);
        for (std::size_t i = 0; i < kN; ++i)
            s[k][i] = std::sin(i * (0.001 + k * 0.0007)) + 0.01 * double((i * 7919) % 101);
    }
    return s[k];
}

// The fastest plain form of the work: min and max of every sample, four independent vector
// accumulators each way.
__attribute__((noinline)) void MinMaxPass(const double *p, std::size_t n, double &mn, double &mx) {
    __m128d l0 = _mm_set1_pd(p[0]), l1 = l0, l2 = l0, l3 = l0, h0 = l0, h1 = l0, h2 = l0, h3 = l0;
    const std::size_t whole = n - n % 8;
    std::size_t i = 0;
    for (; i < whole; i += 8) {
        const __m128d a = _mm_loadu_pd(p + i), b = _mm_loadu_pd(p + i + 2), c = _mm_loadu_pd(p + i + 4),
                      d = _mm_loadu_pd(p + i + 6);
        l0 = _mm_min_pd(l0, a);
        l1 = _mm_min_pd(l1, b);
        l2 = _mm_min_pd(l2, c);
        l3 = _mm_min_pd(l3, d);
        h0 = _mm_max_pd(h0, a);
        h1 = _mm_max_pd(h1, b);
        h2 = _mm_max_pd(h2, c);
        h3 = _mm_max_pd(h3, d);
    }
    const __m128d l = _mm_min_pd(_mm_min_pd(l0, l1), _mm_min_pd(l2, l3));
    const __m128d h = _mm_max_pd(_mm_max_pd(h0, h1), _mm_max_pd(h2, h3));
    double lo = _mm_cvtsd_f64(_mm_min_sd(l, _mm_unpackhi_pd(l, l)));
    double hi = _mm_cvtsd_f64(_mm_max_sd(h, _mm_unpackhi_pd(h, h)));
    for (; i < n; ++i) {
        lo = p[i] < lo ? p[i] : lo;
        hi = p[i] > hi ? p[i] : hi;
    }
    mn = lo;
    mx = hi;
}

volatile std::size_t g_count = kN;  // read at run time, so the pass is not specialised to a constant
double g_baseline = 0;              // seconds per iteration of the baseline

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Report(benchmark::State &st, double seconds) {
    const double per = seconds / double(st.iterations());
    if (g_baseline > 0) st.counters["ratio"] = per / g_baseline;
}

// The two graphs of the oscillogram window.
struct Window {
    graph::GraphWidget main, navigator;
    QImage mainImage, navImage;
    Window() {
        for (graph::GraphWidget *g : {&main, &navigator}) {
            g->resize(kWidth + 200, 400);
            const int extra = g->width() - g->PlotArea().width();
            g->resize(kWidth + extra, 400);
            g->SetAxisScaling(graph::kYAxis, graph::kManualScale, -1.5, 1.5);
        }
        main.SetAxisScaling(graph::kXAxis, graph::kManualScale, 0, double(kN) * 1e-9);
        navigator.SetAxisScaling(graph::kXAxis, graph::kManualScale, 0, double(kN) * 1e-9);
        mainImage = QImage(main.size(), QImage::Format_RGB32);
        navImage = QImage(navigator.size(), QImage::Format_RGB32);
    }
    void Plot() {
        main.DeletePlot(-1);
        navigator.DeletePlot(-1);
        for (int k = 0; k < 2; ++k) {
            main.PlotWaveform(Samples(k).data(), kN, 1.0, 0.0, 0.0, 1e-9, 0, 0, 0, 1, k ? 0x00FF00 : 0xFFFF00);
            navigator.PlotWaveform(Samples(k).data(), kN, 1.0, 0.0, 0.0, 1e-9, 0, 0, 0, 1, k ? 0x00FF00 : 0xFFFF00);
        }
        Paint();
    }
    void Paint() {
        QPainter a(&mainImage);
        main.Paint(a);
        QPainter b(&navImage);
        navigator.Paint(b);
    }
};

void BM_BaselineMinMax(benchmark::State &st) {
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        for (int pass = 0; pass < 2; ++pass)  // the oscillogram's plots, then the navigator's
            for (int k = 0; k < 2; ++k) {
                double a, b;
                MinMaxPass(Samples(k).data(), g_count, a, b);
                benchmark::DoNotOptimize(a);
                benchmark::DoNotOptimize(b);
            }
    }
    g_baseline = Seconds(std::chrono::steady_clock::now() - t0) / double(st.iterations());
    Report(st, g_baseline * double(st.iterations()));
}

void BM_PlotTwoWaveformsAndNavigator(benchmark::State &st) {
    Window w;
    w.Plot();  // the first plot allocates; every acquisition after it replots into the same storage
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) w.Plot();
    Report(st, Seconds(std::chrono::steady_clock::now() - t0));
    std::size_t bytes = 0;
    for (graph::GraphWidget *g : {&w.main, &w.navigator})
        for (int h : g->PlotHandles()) bytes += g->PlotBytes(h);
    st.counters["bytes_per_point"] = double(bytes) / double(4 * kN);
}

void BM_RepaintAfterResize(benchmark::State &st) {
    Window w;
    w.Plot();
    int step = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        const int d = (++step & 1) ? -1 : 1;  // one pixel narrower, then back
        w.main.resize(w.main.width() + d, w.main.height());
        w.navigator.resize(w.navigator.width() + d, w.navigator.height());
        w.Paint();
    }
    Report(st, Seconds(std::chrono::steady_clock::now() - t0));
}

void BM_RepaintAfterZoom(benchmark::State &st) {
    Window w;
    w.Plot();
    int step = 0;
    const double span = double(kN) * 1e-9;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        // a new visible window every time: halves, quarters, ... of the record at moving offsets
        const double width = span / double(1 << (1 + step % 12)), first = (step % 7) * width / 3;
        ++step;
        w.main.SetAxisScaling(graph::kXAxis, graph::kManualScale, first, first + width);
        w.Paint();
    }
    Report(st, Seconds(std::chrono::steady_clock::now() - t0));
}

// The data side of a repaint alone: the envelopes of the four plots for a new width (999 and 1,000
// columns in turn) or a new visible window, from what the reduction kept.
void BM_EnvelopesAfterResizeOrZoom(benchmark::State &st) {
    graph::WaveformReduction r[4];
    for (int k = 0; k < 4; ++k) r[k].Build(Samples(k % 2).data(), kN);
    std::vector<graph::EnvelopeColumn> cols(kWidth);
    int step = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        ++step;
        const int width = kWidth - (step & 1);
        const double visible = double(kN) / double(1 << (step % 12)), first = (step % 7) * visible / 3;
        for (auto &red : r) {
            red.Envelope(first, visible / width, width, cols.data());
            benchmark::DoNotOptimize(cols.data());
        }
    }
    Report(st, Seconds(std::chrono::steady_clock::now() - t0));
}

}  // namespace

BENCHMARK(BM_BaselineMinMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotTwoWaveformsAndNavigator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintAfterResize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintAfterZoom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopesAfterResizeOrZoom)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Samples(0);
    Samples(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
