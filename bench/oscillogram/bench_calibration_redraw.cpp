// A full redraw of the oscillogram over a record of 8,388,608 points in memory while a calibration
// runs (the mean and the four part readings, and the four sub-traces of the ADC parts), against
// the same redraw without the calibration, on an offscreen graph panel of fixed size. The two take
// turns in one loop, so that both see the same state of the machine, after a warm-up of each; the
// best of each is compared. Target: at most 2.5 times (the sub-traces add the trace's points once
// more).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/session.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/graph_layout.h"
#include "views/plotting.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kPoints = 8388608;
constexpr double kTarget = 2.5;

struct Fixture {
    SessionRecord *r = nullptr;
    std::vector<double> samples;

    Fixture() {
        uiRegisterResource(&ZarvikResource());
        r = NewSessionRecord();
        r->Config.InterpolationOn = 0;
        ViewRecord &view = r->ViewRecords[0];
        view.GraphPanel = LoadPanel(0, GP);
        SetPanelSize(view.GraphPanel, 600, 1000);
        LayoutGraphWindow(r, 0);
        r->CalAdcPanel = LoadPanel(0, CACP);
        samples.resize(kPoints);
        for (int64_t i = 0; i < kPoints; ++i) samples[size_t(i)] = std::sin(double(i) * 0.001) + 0.01 * double(i % 4);
        SignalRecord &s = r->Signals[0][0];
        s.Name = "C1";
        s.Range = 5.0;
        s.Colour = 0xFFFF00;
        s.Session = r;
        s.Stores[0].Complete = 1;
        s.Stores[0].Buffer = samples.data();
        s.Stores[0].Points = kPoints;
        s.Stores[0].Step = 1e-9;
        TimebaseRecord &tb = r->Config.Timebases[0];
        tb.Points = kPoints;
        tb.SampleInterval = 1e-9;
        view.Slots[0].Signal = &s;
        view.Slots[0].Plots[kPlotTrace].Shown = 1;
        for (int n = 0; n < 4; ++n) view.Slots[0].Plots[kPlotCalibrationFirst + n].Shown = 1;
        view.SlotCount = 1;
        view.FirstPoint = 0;
        view.VisiblePoints = kPoints;
        r->CurrentChannelSignal = &s;
    }
    ~Fixture() { r->Signals[0][0].Stores[0].Buffer = nullptr; }

    double Redraw(int calibrating) {
        r->CalibrationMode = calibrating;
        const auto t0 = Clock::now();
        RedrawView(r, 0, nullptr);
        const auto t1 = Clock::now();
        return std::chrono::duration<double>(t1 - t0).count();
    }
};

double g_ratio = 0.0, g_plain = 0.0, g_calibrating = 0.0;

void BM_CalibrationRedraw(benchmark::State &state) {
    Fixture f;
    f.Redraw(0);
    f.Redraw(1);
    double plain = 1e300, calibrating = 1e300;
    for (auto _ : state) {
        plain = std::min(plain, f.Redraw(0));
        calibrating = std::min(calibrating, f.Redraw(1));
    }
    double reading = 0.0;
    GetCtrlValue(f.r->CalAdcPanel, CACP_VALUE_4, &reading);
    benchmark::DoNotOptimize(reading);
    g_plain = plain;
    g_calibrating = calibrating;
    g_ratio = calibrating / plain;
    state.counters["plain_ms"] = plain * 1e3;
    state.counters["calibrating_ms"] = calibrating * 1e3;
    state.counters["ratio"] = g_ratio;
}
BENCHMARK(BM_CalibrationRedraw)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    UiEnsureApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_plain > 0)
        std::printf("ratio calibrating / plain redraw = %.2f (%.1f ms / %.1f ms), target %.1f: %s\n", g_ratio,
                    g_calibrating * 1e3, g_plain * 1e3, kTarget, g_ratio <= kTarget ? "met" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
