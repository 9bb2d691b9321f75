// Repeated acquisitions through the panel as the host shows it: init and display over the
// simulated module (real clock, the bench's default inputs: a 1 MHz sine on input 1 and a 100 kHz
// square wave on input 2), the main window shown on the offscreen platform, both channels in the
// oscillogram, and one pass of the run loop after another (arming, the wait, both reads and the
// post pass: redraws, spectra, the measurement table), each pass's paint events dispatched.
//
//   BM_ShownPanel/16384, /1048576   two channels of that many points at 0.2 ns, the spectrum pane
//       and the measurement pane open, 30 table rows: the 18 ring labels on C1 (its phases against
//       C2) and the first 12 on C2 (every spectral one among them, phases against C1). Targets: at
//       least 500 and 20 passes per second. The column is opened and the rows are made as the
//       operator makes them (the column's toolbar item; Add, the parameter, signal and reference
//       rings); the column shows one mode pane at a time, so the spectrum pass beside the table is
//       switched on in code, and the benchmark's label says so.
//   BM_PassAgainstDriverCycle   the pass with the panes closed, two channels of 16,384 points,
//       against the bare driver cycle of the same acquisition (stop, trigger, the readiness polled
//       with the same 1 ms pause, both reads, both redraws), in turns: processor time per pass
//       over the cycle's (target 2; 5.6 before the controls stopped setting their palettes again
//       and again), and real time. The cycle's own rate is what the simulated module allows.
//
// Processor time is the process's (every thread), per pass.
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/measure.h"
#include "analysis/measure_controls.h"
#include "bench/bench_ratio.h"
#include "drivers/tolvar_32.h"
#include "drivers/visa.h"
#include "framework/layout_tree.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "instrument/entry.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/widget_events.h"
#include "ui/gp.h"
#include "views/graph_layout.h"
#include "views/plotting.h"
#include "views/run_loop.h"
#include "views/signal_slots.h"

namespace {

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

const char *const kNote = "rows made by Add and the rings; spectrum pass on in code";

struct Panel {
    void *handle = nullptr;
    SessionRecord *r = nullptr;
    bool ok = false;
    std::string error;

    SignalRecord *Channel(int k) {
        return r->SignalCount[SignalTypeC] > k ? r->SignalsByAddress[SignalTypeC][k] : nullptr;
    }

    // Both channels in the oscillogram's slots.
    bool BothChannelsShown() {
        for (int k = 0; k < 2; ++k) {
            SignalRecord *s = Channel(k);
            if (!s) return false;
            if (FindSignalSlot(r, kViewOscillogram, s) < 0) AttachSignal(r, kViewOscillogram, s);
            const int slot = FindSignalSlot(r, kViewOscillogram, s);
            if (slot < 0) return false;
            r->ViewRecords[kViewOscillogram].Slots[slot].Plots[kPlotTrace].Shown = 1;
        }
        return true;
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
        if (!Pass()) return false;
        // The view's time limits, as a change of the time base shows them: the rows the table's
        // Add makes take their span from them.
        UpdateTimeLimits(r, 0);
        return Channel(0)->Stores[0].Points == n && Channel(1)->Stores[0].Points == n;
    }
    bool Pass() {
        r->RunningFlag = 1;
        r->RunLoopActive = 1;
        RunAcquisitionLoop(r);
        ProcessSystemEvents();
        return r->LastDriverStatus == 0 && Channel(0)->Stores[0].Complete && Channel(1)->Stores[0].Complete;
    }
    // The instrument column opened by its toolbar item, as the operator opens it: the
    // measurement pane shows. The column shows one mode pane at a time, so the spectrum pass is
    // switched on in code beside it (the heaviest pass); the label says so.
    bool ShowPanes(bool on) {
        if (on && !r->PaneShown[kPaneMeasure]) test_support::ClickToolbarItem(r->MainItems[kMainItemOpenInstrument]);
        else if (!on && r->PaneShown[kPaneMeasure])
            test_support::ClickToolbarItem(r->MainItems[kMainItemCloseInstrument]);
        r->PaneShown[kPaneSpectrum] = on ? 1 : 0;
        ProcessSystemEvents();
        return !on || r->PaneShown[kPaneMeasure];
    }
    // The table's rows made by its Add button and chosen in its rings, as the operator makes
    // them: the labels in the panel's language, the signal, and the other channel as the
    // reference (what the phase rows measure against). False when a choice is not in its ring.
    bool FillTable() {
        // The rows of an earlier record length go by the table's Delete button.
        for (int left = MeasureRowCount(); left > 0; --left)
            test_support::ClickToolbarItem(r->MeasureItems[kMeasureItemDelete]);
        std::vector<std::string> labels;
        const int ring = LoadPanel(0, PMSRP);
        for (int i = 1; i <= kMeasureRingLabels; ++i) {
            std::string label = kMeasureEnglishLabels[i - 1];
            if (!r->LanguageFlag) GetRingItemLabel(ring, PMSRP_MSRP, i, &label);
            labels.push_back(label);
        }
        DiscardPanel(ring);
        int rows = 0;
        for (int k = 0; k < 2; ++k)
            for (int label = 0; label < kMeasureRingLabels && rows < kMeasureRows - 1; ++label) {
                if (k == 1 && label >= 12) break;
                if (!test_support::AddMeasureRow(r, labels[size_t(label)], Channel(k)->Name)) return false;
                const int popup = r->MeasureSettingItemsCopy[kMeasureSettingReference].PopupPanelHandle;
                const int index = test_support::RingEntryIndex(popup, 2, Channel(1 - k)->Name);
                if (index < 0) return false;
                test_support::ChooseRingEntry(popup, 2, index);
                ++rows;
            }
        ProcessSystemEvents();
        // Every row spans the whole record.
        const TimebaseRecord &tb = r->Config.Timebases[0];
        const double span = tb.Points * tb.SampleInterval;
        for (int row = 1; row <= rows; ++row)
            if (std::fabs(r->MeasureRows[0][row].To - span) > 1e-9 * span) return false;
        return MeasureRowCount() == rows;
    }
    int MeasureRowCount() {
        int rows = 0;
        GetNumTableRows(r->MeasurePanel, MSR_TABLE, &rows);
        return rows;
    }
};

Panel &ThePanel() {
    static Panel p;
    return p;
}

void BM_ShownPanel(benchmark::State &state) {
    Panel &p = ThePanel();
    const uint32_t n = uint32_t(state.range(0));
    if (!p.ok) return state.SkipWithError(p.error.c_str());
    if (!p.ShowPanes(true)) return state.SkipWithError("the measurement pane did not open");
    if (!p.Configure(n)) return state.SkipWithError("a record lacks the points asked");
    if (!p.FillTable()) return state.SkipWithError("a row could not be made");
    p.Pass();  // the warm-up: plans made, stores and the graphs' storage in place
    std::vector<double> real, cpu;
    for (auto _ : state) {
        const double c0 = ProcessSeconds();
        const double t = bench::Time([&] {
            if (!p.Pass()) state.SkipWithError("a pass failed");
        });
        cpu.push_back(ProcessSeconds() - c0);
        real.push_back(t);
        state.SetIterationTime(t);
    }
    // The table was measured: a row of each channel has its value.
    std::string c1, c2;
    GetTableCellValue(p.r->MeasurePanel, MSR_TABLE, 8, 3, &c1);   // C1's frequency
    GetTableCellValue(p.r->MeasurePanel, MSR_TABLE, 26, 3, &c2);  // C2's frequency
    const double rate = 1.0 / bench::Median(real);
    state.counters["passes_per_s"] = rate;
    state.counters["cpu_ms_per_pass"] = bench::Median(cpu) * 1e3;
    state.counters["real_ms_per_pass"] = bench::Median(real) * 1e3;
    state.SetLabel(std::string(kNote) + "; C1 " + c1 + " Hz, C2 " + c2 + " Hz");
    bench::Report("run_loop.passes_per_second_shown_panel_2x" + std::to_string(n), rate, n > 100000 ? 20.0 : 500.0,
                  bench::Goal::AtLeast, kNote);
}
BENCHMARK(BM_ShownPanel)->Arg(16384)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ShownPanel)->Arg(1048576)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The bare cycle of one acquisition of both channels and their redraws.
bool DriverCycle(Panel &p) {
    const uint32_t session = p.r->Modules[0].DriverSession;
    tolvar_stop(session);
    tolvar_trigger(session);
    uint16_t ready = 0;
    while (ready == 0) {
        if (tolvar_ready_Q(session, &ready) != 0) return false;
        if (ready == 0) SleepMs(1);
    }
    for (int k = 0; k < 2; ++k) {
        SignalRecord *s = p.Channel(k);
        int32_t n = int32_t(p.r->Config.Timebases[0].Points);
        if (tolvar_readWaveform(session, int16_t(k), 0, 0, &n, 1, 0, nullptr, s->Stores[0].Buffer, nullptr, nullptr,
                                nullptr) != 0)
            return false;
    }
    for (int k = 0; k < 2; ++k) RedrawView(p.r, 0, p.Channel(k));
    ProcessSystemEvents();
    return true;
}

void BM_PassAgainstDriverCycle(benchmark::State &state) {
    Panel &p = ThePanel();
    if (!p.ok) return state.SkipWithError(p.error.c_str());
    p.ShowPanes(false);
    if (!p.Configure(16384)) return state.SkipWithError("a record lacks the points asked");
    bench::Turns cpu;
    bench::Turns real;
    p.Pass();
    DriverCycle(p);
    bool passFirst = false;
    for (auto _ : state) {
        double cs = 0, cb = 0, ts = 0, tb = 0;
        auto pass = [&] {
            const double c0 = ProcessSeconds();
            ts = bench::Time([&] { p.Pass(); });
            cs = ProcessSeconds() - c0;
        };
        auto cycle = [&] {
            const double c0 = ProcessSeconds();
            tb = bench::Time([&] { DriverCycle(p); });
            cb = ProcessSeconds() - c0;
        };
        if (passFirst) {
            pass();
            cycle();
        } else {
            cycle();
            pass();
        }
        passFirst = !passFirst;
        cpu.Add(cs, cb);
        real.Add(ts, tb);
        state.SetIterationTime(ts);
    }
    state.counters["cpu_ratio"] = cpu.Ratio();
    state.counters["real_ratio"] = real.Ratio();
    state.counters["pass_cpu_ms"] = cpu.Subject() * 1e3;
    state.counters["cycle_cpu_ms"] = cpu.Baseline() * 1e3;
    // What the simulated module allows at most: the bare cycle's rate.
    state.counters["cycle_passes_per_s"] = real.Baseline() > 0 ? 1.0 / real.Baseline() : 0.0;
    bench::Report("run_loop.pass_cpu_vs_driver_cycle_2x16384", cpu.Ratio(), 2.0);
}
BENCHMARK(BM_PassAgainstDriverCycle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Runs inside the panel's event loop, then closes the panel (which ends the loop).
void RunAll(void *) {
    Panel &p = ThePanel();
    p.r = static_cast<SessionRecord *>(p.handle);
    p.ok = p.r && p.BothChannelsShown();
    if (!p.ok) p.error = "the panel did not show both channels";
    benchmark::RunSpecifiedBenchmarks();
    bench::PrintVerdicts();
    EntryClose(&p.handle);
}

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    SimConfigure(sim::DefaultBench());
    SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
    ViSession rm = 0, carrier = 0;
    Panel &p = ThePanel();
    if (test_support::OpenSimulatedCarrier(&carrier, &rm) != VI_SUCCESS ||
        EntryInit(carrier, 1, 0, 0, &p.handle) != 0 || !p.handle) {
        std::printf("the panel did not open over the simulated module\n");
        return 0;
    }
    UiEnsureApplication();
    PostDeferredCall(RunAll, nullptr);
    EntryDisplay(p.handle);
    viClose(carrier);
    viClose(rm);
    benchmark::Shutdown();
    return 0;
}
