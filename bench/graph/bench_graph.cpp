// Plotting deep records: two waveforms of 8,388,608 points on the oscillogram's graph and their
// overviews on the navigator's graph, both with plot areas 1,000 pixels wide.
//
// Baseline, measured in the same run and taking turns with each benchmark after a warm-up: one
// plain vectorised pass computing the minimum and the maximum of the same samples (all four
// plots' worth). Each benchmark prints its median time as a ratio of the baseline's ("ratio");
// targets: plotting at most 1.4, repainting after a resize or a zoom (from what the graph kept,
// the source untouched) at most 0.02, and at most 8 bytes kept per point.
// The repaint is measured twice: whole (the envelopes and every pixel of both graphs, axes and
// labels included) and its data side alone (the envelopes from the kept reduction).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/bench_ratio.h"
#include "bench/vector_min_max.h"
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

volatile std::size_t g_count = kN;  // read at run time, so the pass is not specialised to a constant

// The baseline: the oscillogram's plots, then the navigator's, each a min/max pass.
void Baseline() {
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < 2; ++k) {
            double a, b;
            bench::MinMaxPass(Samples(k).data(), g_count, a, b);
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
        }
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
        // The navigator shows the same records: as the panel does, it takes the oscillogram's
        // reduced form instead of reading the samples again.
        for (int k = 0; k < 2; ++k) {
            const int h =
                main.PlotWaveform(Samples(k).data(), kN, 1.0, 0.0, 0.0, 1e-9, 0, 0, 0, 1, k ? 0x00FF00 : 0xFFFF00);
            navigator.PlotWaveformAgain(main, h, 1.0, 0.0, 0.0, 1e-9, 0, 0, 0, 1, k ? 0x00FF00 : 0xFFFF00);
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

void BM_PlotTwoWaveformsAndNavigator(benchmark::State &st) {
    Window w;
    // The first plot allocates; every acquisition after it replots into the same storage.
    const bench::Turns turns = bench::RunInTurns(
        st, [&] { w.Plot(); }, Baseline);
    std::size_t bytes = 0;
    for (graph::GraphWidget *g : {&w.main, &w.navigator})
        for (int h : g->PlotHandles()) bytes += g->PlotBytes(h);
    st.counters["bytes_per_point"] = double(bytes) / double(4 * kN);
    bench::Report("graph.plot_vs_vector_min_max", turns.Ratio(), 1.4);
    bench::Report("graph.bytes_kept_per_point", double(bytes) / double(4 * kN), 8.0);
}

void BM_RepaintAfterResize(benchmark::State &st) {
    Window w;
    w.Plot();
    int step = 0;
    const bench::Turns turns = bench::RunInTurns(
        st,
        [&] {
            const int d = (++step & 1) ? -1 : 1;  // one pixel narrower, then back
            w.main.resize(w.main.width() + d, w.main.height());
            w.navigator.resize(w.navigator.width() + d, w.navigator.height());
            w.Paint();
        },
        Baseline);
    bench::Report("graph.repaint_after_resize_vs_vector_min_max", turns.Ratio(), 0.02);
}

void BM_RepaintAfterZoom(benchmark::State &st) {
    Window w;
    w.Plot();
    int step = 0;
    const double span = double(kN) * 1e-9;
    const bench::Turns turns = bench::RunInTurns(
        st,
        [&] {
            // a new visible window every time: halves, quarters, ... of the record at moving offsets
            const double width = span / double(1 << (1 + step % 12)), first = (step % 7) * width / 3;
            ++step;
            w.main.SetAxisScaling(graph::kXAxis, graph::kManualScale, first, first + width);
            w.Paint();
        },
        Baseline);
    bench::Report("graph.repaint_after_zoom_vs_vector_min_max", turns.Ratio(), 0.02);
}

// The data side of a repaint alone: the envelopes of the four plots for a new width (999 and 1,000
// columns in turn) or a new visible window, from what the reduction kept.
void BM_EnvelopesAfterResizeOrZoom(benchmark::State &st) {
    graph::WaveformReduction r[4];
    for (int k = 0; k < 4; ++k) r[k].Build(Samples(k % 2).data(), kN);
    std::vector<graph::EnvelopeColumn> cols(kWidth);
    int step = 0;
    const bench::Turns turns = bench::RunInTurns(
        st,
        [&] {
            ++step;
            const int width = kWidth - (step & 1);
            const double visible = double(kN) / double(1 << (step % 12)), first = (step % 7) * visible / 3;
            for (auto &red : r) {
                red.Envelope(first, visible / width, width, cols.data());
                benchmark::DoNotOptimize(cols.data());
            }
        },
        Baseline);
    bench::Report("graph.envelopes_after_resize_or_zoom_vs_vector_min_max", turns.Ratio(), 0.02);
}

}  // namespace

BENCHMARK(BM_PlotTwoWaveformsAndNavigator)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_RepaintAfterResize)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(60);
BENCHMARK(BM_RepaintAfterZoom)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(60);
BENCHMARK(BM_EnvelopesAfterResizeOrZoom)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(60);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Samples(0);
    Samples(1);
    return bench::Main(argc, argv);
}
