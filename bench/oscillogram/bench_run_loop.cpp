// Repeated acquisitions of the simulated module at 10,240 points of 0.2 ns (real clock), one
// pass of the run loop (arming, wait, read, post pass with its redraw) against the bare driver
// cycle: stop, trigger, readiness polled with the same 1 ms pause, the read of the record, plus
// one redraw of it. The figure is passes per second; "ratio" in the summary is pass / baseline
// (limit 2x). If the module rounds the record length, the run says so and uses 16,384 points.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_ratio.h"
#include "drivers/tolvar_32.h"
#include "drivers/visa.h"
#include "framework/session.h"
#include "instrument/entry.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/graph_layout.h"
#include "views/plotting.h"
#include "views/run_loop.h"

namespace {

struct Fixture {
    SessionRecord *r = nullptr;
    void *handle = nullptr;
    uint32_t points = 10240;
    bool ok = false;
    std::string note;

    Fixture() {
        SimConfigure(sim::DefaultBench());
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        ViSession carrier = 0;
        if (test_support::OpenSimulatedCarrier(&carrier) != VI_SUCCESS) return;
        if (EntryInit(carrier, 1, 0, 0, &handle) != 0 || !handle) return;
        r = static_cast<SessionRecord *>(handle);
        uiRegisterResource(&ZarvikResource());
        ViewRecord &view = r->ViewRecords[0];
        view.GraphPanel = LoadPanel(0, GP);
        SetPanelSize(view.GraphPanel, 600, 1000);
        LayoutGraphWindow(r, 0);
        r->ModuleCount = 1;
        r->Modules[0].InUse = 1;
        buffer.assign(16384, 0.0);
        SignalRecord &c1 = test_support::AddChannelSignal(r, 0, 0, 0, buffer.data());
        c1.Colour = 0xFFFF00;
        view.Slots[0].Plots[kPlotTrace].Shown = 1;
        ok = Configure(points);
        if (ok && c1.Stores[0].Points != points) {
            note = "the simulated module rounds record lengths: 16,384 points";
            points = 16384;
            ok = Configure(points);
        }
        if (ok && r->Signals[0][0].Stores[0].Points != points) ok = false;
    }
    // View 0's time base set directly, then one pass to apply it.
    bool Configure(uint32_t n) {
        TimebaseRecord &tb = r->Config.Timebases[0];
        tb.Points = n;
        tb.SampleInterval = 0.2e-9;
        tb.WindowLength = n * tb.SampleInterval;
        ViewRecord &view = r->ViewRecords[0];
        view.FirstPoint = 0;
        view.VisiblePoints = n;
        r->Config.RepeatMode = 0;
        r->SettingsChanged = 1;
        return Pass();
    }
    bool Pass() {
        r->RunningFlag = 1;
        r->RunLoopActive = 1;
        RunAcquisitionLoop(r);
        return r->LastDriverStatus == 0 && r->Signals[0][0].Stores[0].Complete;
    }
    std::vector<double> buffer;
};

Fixture &F() {
    static Fixture f;
    return f;
}

void BM_RunLoopPass(benchmark::State &state) {
    Fixture &f = F();
    if (!f.ok) return state.SkipWithError("no session on the simulated module");
    int64_t passes = 0;
    for (auto _ : state) {
        if (!f.Pass() || f.r->Signals[0][0].Stores[0].Points != f.points)
            return state.SkipWithError("a record lacks the points asked");
        ++passes;
    }
    state.counters["passes_per_s"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
    state.counters["points"] = f.points;
    if (!f.note.empty()) state.SetLabel(f.note);
}

void BM_BareDriverCycle(benchmark::State &state) {
    Fixture &f = F();
    if (!f.ok) return state.SkipWithError("no session on the simulated module");
    const uint32_t session = f.r->Modules[0].DriverSession;
    SignalRecord &c1 = f.r->Signals[0][0];
    for (auto _ : state) {
        tolvar_stop(session);
        tolvar_trigger(session);
        uint16_t ready = 0;
        while (ready == 0) {
            if (tolvar_ready_Q(session, &ready) != 0) return state.SkipWithError("readiness query failed");
            if (ready == 0) SleepMs(1);
        }
        int32_t n = int32_t(f.points);
        if (tolvar_readWaveform(session, 0, 0, 0, &n, 1, 0, nullptr, c1.Stores[0].Buffer, nullptr, nullptr, nullptr) !=
                0 ||
            n != int32_t(f.points))
            return state.SkipWithError("a record lacks the points asked");
        RedrawView(f.r, 0, &c1);
    }
    state.counters["passes_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BareDriverCycle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunLoopPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    UiEnsureApplication();
    const int result = RunBenchmarksWithRatios(argc, argv, {{"BM_RunLoopPass", "BM_BareDriverCycle", 2.0}});
    if (F().r) {
        F().r->Signals[0][0].Stores[0].Buffer = nullptr;
        void *handle = F().handle;
        EntryClose(&handle);
    }
    return result;
}
