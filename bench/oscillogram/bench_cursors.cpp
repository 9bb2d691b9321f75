// The cursors of the oscillogram on an in-memory record of 8,388,608 points, in the offscreen main
// window at a fixed size, against plain passes over the same samples measured in the same run
// (each subject takes turns with its baseline after a warm-up; their medians are compared):
//
//   BM_EdgeStep/0,1,2   a bound cursor's one-sample step at the window's edge (a one-sample scroll
//                       and the redraw), 1,048,576 visible samples at the start, middle and end
//                       vs a min/max scan of the visible samples        (limit 2x)
//   BM_LevelDrag/0,1,2  one drag event of the level cursor ends: level, position, redraw
//                       vs the same scan                                (limit 2x)
//   BM_StepSearch       a step search across the whole record that finds nothing
//                       vs a plain loop over the record testing the same threshold (limit 1.5x)
//   BM_PeakUpKey        the up key of a peak-bound cursor (the highest peak of the record)
//                       vs one summing pass over the record             (limit 4x)
//
// Each prints its baseline, its own time and the ratio, and a verdict line with its target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/bench_ratio.h"
#include "framework/layout_tree.h"
#include "framework/session.h"
#include "platform/ui/ui.h"
#include "tests/support/panel_window.h"
#include "ui/gp.h"
#include "views/cursors.h"
#include "views/graph_layout.h"
#include "views/later_routines.h"
#include "views/plotting.h"
#include "views/sample_access.h"
#include "views/signal_slots.h"

namespace {

constexpr uint32_t kPoints = 8388608;
constexpr uint32_t kVisible = 1048576;
constexpr double kDt = 1e-9;
constexpr int kHeight = 600, kWidth = 1000;  // the main window

struct Fixture {
    SessionRecord *r = nullptr;
    SignalRecord *c1 = nullptr;
    Fixture() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        r = test_support::OpenOfflineWindow();
        SetPanelSize(r->MainPanel, kHeight, kWidth);
        r->LayoutRoot->Height = kHeight;
        r->LayoutRoot->Width = kWidth;
        bp_Layout(r->LayoutRoot);
        c1 = &r->Signals[SignalTypeC][0];
        AttachSignal(r, 0, c1);
        c1->Range = 2.5;
        TimebaseRecord &tb = r->Config.Timebases[0];
        tb.Points = kPoints;
        tb.SampleInterval = kDt;
        tb.WindowLength = kPoints * kDt;
        // A sine of 4,096 samples a period with noise: a local maximum every few samples.
        std::mt19937_64 random(3);
        std::normal_distribution<double> noise(0.0, 0.01);
        test_support::FillWaveform(
            r, c1, [&](int64_t i) { return std::sin(2.0 * M_PI * double(i) / 4096.0) + noise(random); });
        ViewRecord &v = r->ViewRecords[0];
        v.CursorToolbar[0].State = 1;
        v.FirstPoint = 0;
        v.VisiblePoints = kPoints;
        UpdateTimeLimits(r, 0);
        RedrawView(r, 0, nullptr);
    }
    ViewRecord &View() { return r->ViewRecords[0]; }
    const double *Samples() const { return c1->Stores[0].Buffer; }
    // The window at the start, the middle or the end of the record.
    int32_t WindowAt(int where) const {
        return where == 0 ? 0 : where == 1 ? int32_t((kPoints - kVisible) / 2) : int32_t(kPoints - kVisible);
    }
    void Zoom(int where) {
        View().FirstPoint = WindowAt(where);
        View().VisiblePoints = kVisible;
        UpdateTimeLimits(r, 0);
        RedrawView(r, 0, nullptr);
    }
};

Fixture &F() {
    static Fixture f;
    return f;
}

// The plain passes, written so that they vectorise; their results are kept.
double MinMaxScan(const double *x, int64_t n) {
    double lo0 = x[0], lo1 = x[0], hi0 = x[0], hi1 = x[0];
    int64_t i = 0;
    for (; i + 2 <= n; i += 2) {
        lo0 = std::min(lo0, x[i]);
        lo1 = std::min(lo1, x[i + 1]);
        hi0 = std::max(hi0, x[i]);
        hi1 = std::max(hi1, x[i + 1]);
    }
    for (; i < n; ++i) lo0 = std::min(lo0, x[i]), hi0 = std::max(hi0, x[i]);
    return std::max(hi0, hi1) - std::min(lo0, lo1);
}

double SumPass(const double *x, int64_t n) {
    double s[4] = {0, 0, 0, 0};
    const int64_t whole = n - n % 4;
    for (int64_t i = 0; i < whole; i += 4)
        for (int k = 0; k < 4; ++k) s[k] += x[i + k];
    for (int64_t i = whole; i < n; ++i) s[0] += x[i];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

int64_t ThresholdLoop(const double *x, int64_t n, double value, double threshold) {
    for (int64_t i = 1; i < n; ++i)
        if (std::fabs(x[i] - value) <= threshold) return i;
    return -1;
}

const char *kWhere[3] = {"start", "middle", "end"};

// Rounds of subject and baseline in turns after a warm-up, each round after setup; the verdict.
template <class Setup, class Subject, class Baseline>
void InTurns(benchmark::State &state, const std::string &name, double target, Setup &&setup, Subject &&subject,
             Baseline &&baseline) {
    bench::Turns turns;
    setup();
    bench::Turns::WarmUp(subject, baseline);
    for (auto _ : state) {
        setup();
        state.SetIterationTime(turns.Round(subject, baseline));
    }
    turns.Show(state);
    bench::Report(name, turns.Ratio(), target);
}

void BM_EdgeStep(benchmark::State &state) {
    Fixture &f = F();
    const int where = int(state.range(0));
    f.Zoom(where);
    ViewRecord &v = f.View();
    CursorRecord &cursor = v.Cursors[0];
    // At the end of the record the cursor steps back from the window's first sample, elsewhere
    // forward from its last one.
    const bool back = where == 2;
    InTurns(
        state, std::string("cursors.edge_step_") + kWhere[where] + "_vs_minmax_scan", 2.0,
        [&] {
            v.FirstPoint = f.WindowAt(where);
            cursor = {0, 4, 1, 0xFF0033, (back ? v.FirstPoint : v.FirstPoint + int64_t(kVisible) - 1) * kDt, 0.0};
            f.r->ActiveCursor = 0;
            f.r->GraphKeyState = back ? kKeyDown : kKeyUp;
        },
        [&] { MoveCursor(f.r, 0); },
        [&] { benchmark::DoNotOptimize(MinMaxScan(f.Samples() + f.WindowAt(where), kVisible)); });
    if (v.FirstPoint == f.WindowAt(where)) state.SkipWithError("the window did not scroll");
}
BENCHMARK(BM_EdgeStep)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_LevelDrag(benchmark::State &state) {
    Fixture &f = F();
    const int where = int(state.range(0));
    f.Zoom(where);
    ViewRecord &v = f.View();
    f.r->Config.TriggerSource = 1;
    int k = 0;
    double x = 0.0, y = 0.0;
    InTurns(
        state, std::string("cursors.level_drag_") + kWhere[where] + "_vs_minmax_scan", 2.0,
        [&] {
            x = (v.FirstPoint + 1000.0 + 64.0 * (k % 16)) * kDt;
            y = 0.1 * (k++ % 5);
        },
        [&] { UpdateCursorTable(f.r, 0, 2, x, y); },
        [&] { benchmark::DoNotOptimize(MinMaxScan(f.Samples() + v.FirstPoint, kVisible)); });
    f.r->Config.TriggerSource = 0;
}
BENCHMARK(BM_LevelDrag)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_StepSearch(benchmark::State &state) {
    Fixture &f = F();
    double *x = f.c1->Stores[0].Buffer;
    const double kept = x[0];
    x[0] = 100.0;  // no other sample lies near it
    const double threshold = f.c1->Range / 512.0;
    int64_t index = 0;
    InTurns(
        state, "cursors.step_search_vs_threshold_loop", 1.5, [&] { index = 0; },
        [&] { benchmark::DoNotOptimize(FindSampleStep(f.r, f.c1, 0, &index, 0, kPoints - 1)); },
        [&] { benchmark::DoNotOptimize(ThresholdLoop(x, kPoints, x[0], threshold)); });
    if (index != 0) state.SkipWithError("the search found a sample");
    x[0] = kept;
}
BENCHMARK(BM_StepSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PeakUpKey(benchmark::State &state) {
    Fixture &f = F();
    ViewRecord &v = f.View();
    v.FirstPoint = 0;
    v.VisiblePoints = kPoints;
    UpdateTimeLimits(f.r, 0);
    RedrawView(f.r, 0, nullptr);
    CursorRecord &cursor = v.Cursors[0];
    InTurns(
        state, "cursors.peak_up_key_vs_sum_pass", 4.0,
        [&] {
            cursor = {0, 4, 2, 0xFF0033, 5.0 * kDt, 0.0};
            f.r->ActiveCursor = 0;
            f.r->GraphKeyState = kKeyUp;
        },
        [&] { MoveCursor(f.r, 0); }, [&] { benchmark::DoNotOptimize(SumPass(f.Samples(), kPoints)); });
    if (cursor.X == 5.0 * kDt) state.SkipWithError("the cursor did not move");
}
BENCHMARK(BM_PeakUpKey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char **argv) { return bench::Main(argc, argv); }
