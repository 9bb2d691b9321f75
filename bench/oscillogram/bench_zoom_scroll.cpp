// Zooming and scrolling the oscillogram on an in-memory record of 8,388,608 points with one trace,
// in the offscreen main window at a fixed size (a plot 1,000 pixels wide), against a plain
// vectorising min/max scan of the samples visible after the step, measured in the same run (each
// subject takes turns with its baseline after a warm-up; their medians are compared):
//
//   BM_ZoomInWhole/0,1,2    a horizontal zoom-in click on the whole record, at its start, middle
//                           and end (4,194,304 samples visible after it)          (limit 2x)
//   BM_ZoomIn2M/0,1,2       a zoom-in click from 2,097,152 to 1,048,576 visible    (limit 2x)
//   BM_ZoomY/0,1,2          a vertical zoom click, 1,048,576 visible               (limit 2x)
//   BM_BarStep/0,1,2        one move of the horizontal bar by a tenth of the window (limit 2x)
//   BM_ContinuousStep/0,1,2 one step of the continuous scroll                      (limit 2x)
//   BM_ContinuousRun        200 steps of the continuous scroll, its event dispatch included,
//                           vs 200 scans                                           (limit 2x)
//
// Each family also compares its end with its start (within 10 %).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/bench_ratio.h"
#include "bench/vector_min_max.h"
#include "framework/layout_tree.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/scrollbar/scrollbar.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/panel_window.h"
#include "ui/gp.h"
#include "views/graph_layout.h"
#include "views/later_routines.h"
#include "views/plotting.h"
#include "views/scrolling.h"
#include "views/signal_slots.h"

namespace {

constexpr int64_t kPoints = 8388608;
constexpr int64_t kVisible = 1048576;
constexpr double kDt = 1e-9;
// The main window: the plot area is 365 pixels narrower and 179 lower.
constexpr int kHeight = 179 + 500, kWidth = 365 + 1000;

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
        tb.Points = uint32_t(kPoints);
        tb.SampleInterval = kDt;
        tb.WindowLength = double(kPoints) * kDt;
        test_support::FillWaveform(r, c1, [](int64_t i) {
            return std::sin(2.0 * M_PI * double(i) / 4096.0) + 0.01 * std::sin(double(i) * 0.7);
        });
        for (int v = 0; v < kViewCount; ++v) LayoutGraphWindow(r, v);
        Window(0, kPoints);
    }
    ViewRecord &View() { return r->ViewRecords[0]; }
    int Panel() { return View().GraphPanel; }
    void Window(int64_t first, int64_t visible, double zoomY = 1.0, int offset = 512) {
        View().FirstPoint = int32_t(first);
        View().VisiblePoints = uint32_t(visible);
        View().ZoomFactorY = zoomY;
        View().VerticalOffset = offset;
        UpdateTimeLimits(r, 0);
        UpdateScrollBars(r, 0);
        RedrawView(r, 0, nullptr);
    }
    // A window of `visible` samples at the start, middle or end of the record.
    static int64_t At(int where, int64_t visible) {
        return where == 0 ? 0 : where == 1 ? (kPoints - visible) / 2 : kPoints - visible;
    }
    // A left click at a pixel of the plot area, as the graph reports it to its callback.
    void ClickPlot(int px, int py) {
        int top = 0, left = 0;
        GetCtrlAttr(Panel(), GP_GRAPH, CtrlAttr::Top, &top);
        GetCtrlAttr(Panel(), GP_GRAPH, CtrlAttr::Left, &left);
        uiRaiseCtrlEvent(Panel(), GP_GRAPH, kEvLeftClick, top + View().PlotTop + py, left + View().PlotLeft + px);
    }
    double Scan(int64_t first, int64_t n) {
        double mn = 0.0, mx = 0.0;
        bench::MinMaxPass(c1->Stores[0].Buffer + first, size_t(n), mn, mx);
        return mx - mn;
    }
};

Fixture &F() {
    static Fixture f;
    return f;
}

const char *kWhere[3] = {"start", "middle", "end"};

// The subject's median of each family at the start and at the end.
std::map<std::string, double> &Medians() {
    static std::map<std::string, double> m;
    return m;
}

template <class Setup, class Subject, class Baseline>
void InTurns(benchmark::State &state, const std::string &family, int where, Setup &&setup, Subject &&subject,
             Baseline &&baseline) {
    bench::Turns turns;
    setup();
    bench::Turns::WarmUp(subject, baseline);
    for (auto _ : state) {
        setup();
        state.SetIterationTime(turns.Round(subject, baseline));
    }
    turns.Show(state);
    bench::Report("zoom_scroll." + family + "_" + kWhere[where] + "_vs_minmax_scan", turns.Ratio(), 2.0);
    Medians()[family + kWhere[where]] = turns.Subject();
    if (where == 2 && Medians().count(family + "start"))
        bench::Report("zoom_scroll." + family + "_end_vs_start", turns.Subject() / Medians()[family + "start"], 1.1);
}

void UseToggle(int item) {
    for (int i : {kZoomItemX, kZoomItemY, kZoomItemXY}) F().View().ZoomToolbar[i].State = i == item ? 1 : 0;
}

// The pixel column that puts the clicked sample's window at the start, middle or end.
int ColumnFor(int where) { return where == 0 ? 0 : where == 1 ? 500 : 999; }

void BM_ZoomInWhole(benchmark::State &state) {
    Fixture &f = F();
    const int where = int(state.range(0));
    UseToggle(kZoomItemX);
    InTurns(
        state, "zoom_in_whole", where, [&] { f.Window(0, kPoints); }, [&] { f.ClickPlot(ColumnFor(where), 100); },
        [&] { benchmark::DoNotOptimize(f.Scan(Fixture::At(where, kPoints / 2), kPoints / 2)); });
    if (f.View().VisiblePoints != kPoints / 2) state.SkipWithError("no zoom");
}
BENCHMARK(BM_ZoomInWhole)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ZoomIn2M(benchmark::State &state) {
    Fixture &f = F();
    const int where = int(state.range(0));
    UseToggle(kZoomItemX);
    const int64_t first = Fixture::At(where, 2 * kVisible);
    InTurns(
        state, "zoom_in_2m", where, [&] { f.Window(first, 2 * kVisible); }, [&] { f.ClickPlot(ColumnFor(where), 100); },
        [&] { benchmark::DoNotOptimize(f.Scan(Fixture::At(where, kVisible), kVisible)); });
    if (f.View().VisiblePoints != kVisible) state.SkipWithError("no zoom");
}
BENCHMARK(BM_ZoomIn2M)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ZoomY(benchmark::State &state) {
    Fixture &f = F();
    const int where = int(state.range(0));
    UseToggle(kZoomItemY);
    const int64_t first = Fixture::At(where, kVisible);
    InTurns(
        state, "zoom_y", where, [&] { f.Window(first, kVisible); }, [&] { f.ClickPlot(500, 250); },
        [&] { benchmark::DoNotOptimize(f.Scan(first, kVisible)); });
    if (f.View().ZoomFactorY != 2.0) state.SkipWithError("no zoom");
    UseToggle(-1);
}
BENCHMARK(BM_ZoomY)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_BarStep(benchmark::State &state) {
    Fixture &f = F();
    const int where = int(state.range(0));
    // Forward from the start and the middle, back from the end.
    const int64_t first = Fixture::At(where, kVisible);
    const int64_t to = where == 2 ? first - kVisible / 10 : first + kVisible / 10;
    InTurns(
        state, "bar_step", where, [&] { f.Window(first, kVisible); },
        [&] { uiRaiseCtrlEvent(f.Panel(), f.View().HorizontalScrollBar, kEvScrollBarMoved, int(to), kScrollByStep); },
        [&] { benchmark::DoNotOptimize(f.Scan(to, kVisible)); });
    if (f.View().FirstPoint != to) state.SkipWithError("no scroll");
}
BENCHMARK(BM_BarStep)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ContinuousStep(benchmark::State &state) {
    Fixture &f = F();
    const int where = int(state.range(0));
    const int64_t first = Fixture::At(where, kVisible);
    const int button = where == 2 ? GP_STARTW_2 : GP_ENDW_2;
    InTurns(
        state, "continuous_step", where, [&] { f.Window(first, kVisible); }, [&] { ScrollOneStep(f.r, 0, button); },
        [&] { benchmark::DoNotOptimize(f.Scan(f.View().FirstPoint, kVisible)); });
    if (f.View().FirstPoint == first) state.SkipWithError("no scroll");
}
BENCHMARK(BM_ContinuousStep)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ContinuousRun(benchmark::State &state) {
    Fixture &f = F();
    // 200 steps of ceil(1,048,576 / 1,000) samples reach the end of the record.
    const int64_t step = (kVisible + 999) / 1000;
    const int64_t first = kPoints - kVisible - 200 * step + 1;
    int steps = 0;
    bench::Turns turns;
    auto setup = [&] { f.Window(first, kVisible); };
    auto subject = [&] {
        ViewRecord &v = f.View();
        v.AutoScrollActive = 1;
        const int32_t before = v.FirstPoint;
        ApplyScrollControls(f.r, 0, f.Panel(), GP_ENDW_2);
        steps = int((v.FirstPoint - before + step - 1) / step);
    };
    auto baseline = [&] {
        double keep = 0.0;
        for (int k = 0; k < 200; ++k) keep += f.Scan(first + k * step, kVisible);
        benchmark::DoNotOptimize(keep);
    };
    setup();
    bench::Turns::WarmUp(subject, baseline);
    for (auto _ : state) {
        setup();
        state.SetIterationTime(turns.Round(subject, baseline));
    }
    turns.Show(state);
    state.counters["steps"] = steps;
    bench::Report("zoom_scroll.continuous_200_steps_vs_200_scans", turns.Ratio(), 2.0);
    if (steps != 200) state.SkipWithError("not 200 steps");
}
BENCHMARK(BM_ContinuousRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv) { return bench::Main(argc, argv); }
