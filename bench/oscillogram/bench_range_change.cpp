// A range change of a channel shown in the oscillogram (ApplyInputRange: the range item, the zero
// level's limits, the trigger refresh and the redraw of its slots) against a plain min/max scan of
// the samples the view shows, on the built window at a fixed size over an in-memory record of
// 8,388,608 points, with the view zoomed to 1,048,576 samples at the start, middle and end of the
// record. The two take turns, each turn changing the range; the best of each is compared.
//
//   BM_RangeChange/0,1,2   window at the start, middle, end    vs the scan of that window (limit 2.5x)
//
// "ratio" is the range change's best time over the scan's; the summary says whether it is met.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/session.h"
#include "platform/ui/ui.h"
#include "tests/support/window_fixtures.h"
#include "views/plotting.h"
#include "views/signal_routines.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kPoints = 8388608;
constexpr uint32_t kVisible = 1048576;
constexpr double kLimit = 2.5;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The plain scan: min and max in one pass, which the compiler vectorises.
__attribute__((noinline)) void MinMax(const double *x, int64_t n, double *mn, double *mx) {
    double lo = x[0], hi = x[0];
    for (int64_t i = 0; i < n; ++i) {
        lo = x[i] < lo ? x[i] : lo;
        hi = x[i] > hi ? x[i] : hi;
    }
    *mn = lo;
    *mx = hi;
}

struct Fixture {
    test_support::PanelWindow window;
    SessionRecord *r = window.r;
    SignalRecord *c1 = nullptr;
    Fixture() {
        SetPanelSize(r->MainPanel, 800, 1200);
        r->LayoutRoot->Height = 800;
        r->LayoutRoot->Width = 1200;
        c1 = window.AttachChannel(0);
        if (!c1 || !c1->Stores[0].Buffer) return;
        TimebaseRecord &tb = r->Config.Timebases[0];
        tb.Points = kPoints;
        tb.SampleInterval = 1e-9;
        tb.WindowLength = kPoints * 1e-9;
        double *x = c1->Stores[0].Buffer;
        for (uint32_t i = 0; i < kPoints; ++i) x[i] = std::sin(i * 0.001) + 0.1 * std::sin(i * 0.37);
        SampleStore &store = c1->Stores[0];
        store.Complete = 1;
        store.Points = kPoints;
        store.Step = tb.SampleInterval;
        store.Span = tb.WindowLength;
        ViewRecord &view = r->ViewRecords[0];
        view.ZoomFactorX = double(kPoints) / kVisible;
        view.VisiblePoints = kVisible;
    }
};

Fixture &F() {
    static Fixture f;
    return f;
}

void BM_RangeChange(benchmark::State &state) {
    Fixture &f = F();
    if (!f.c1 || !f.c1->Stores[0].Buffer) return state.SkipWithError("no channel with a memory buffer");
    const int64_t first = state.range(0) == 0 ? 0 : state.range(0) == 1 ? (kPoints - kVisible) / 2 : kPoints - kVisible;
    ViewRecord &view = f.r->ViewRecords[0];
    view.FirstPoint = int32_t(first);
    const double *x = f.c1->Stores[0].Buffer + first;
    double mn = 0, mx = 0;
    // Warm: both have run once before the turns.
    MinMax(x, kVisible, &mn, &mx);
    ApplyInputRange(f.r, f.c1);
    double scan = 1e300, change = 1e300;
    int turn = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        MinMax(x, kVisible, &mn, &mx);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(mn);
        benchmark::DoNotOptimize(mx);
        f.c1->RangeIndex = (turn++ & 1) ? 6 : 5;  // 5 V and 2.5 V in turn
        const auto t2 = Clock::now();
        ApplyInputRange(f.r, f.c1);
        const auto t3 = Clock::now();
        scan = std::min(scan, Seconds(t0, t1));
        change = std::min(change, Seconds(t2, t3));
    }
    if (view.Slots[0].Plots[kPlotTrace].Handle <= 0) return state.SkipWithError("the trace was not drawn");
    const double ratio = change / scan;
    state.counters["scan_ms"] = scan * 1e3;
    state.counters["change_ms"] = change * 1e3;
    state.counters["ratio"] = ratio;
    char label[96];
    std::snprintf(label, sizeof label, "%s: ratio %.2f, target %.1fx, %s",
                  state.range(0) == 0   ? "start"
                  : state.range(0) == 1 ? "middle"
                                        : "end",
                  ratio, kLimit, ratio <= kLimit ? "met" : "MISSED");
    state.SetLabel(label);
}
BENCHMARK(BM_RangeChange)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    UiEnsureApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
