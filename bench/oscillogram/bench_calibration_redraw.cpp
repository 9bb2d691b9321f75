// A full redraw of the oscillogram over a record of 8,388,608 points in memory while a calibration
// runs (the mean and the four part readings, and the four sub-traces of the ADC parts), against
// the same redraw without the calibration, both painted on a shown graph panel of fixed size.
// Subject and baseline take turns after a warm-up and their medians are compared. Target: at most
// 2.5 times (the sub-traces add the trace's points once more).
//
//   verdict calibration_redraw.calibrating_vs_plain_redraw <ratio> <= 2.5 met|missed
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/bench_ratio.h"
#include "framework/session.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/graph_layout.h"
#include "views/plotting.h"

namespace {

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
        // Shown, so that a redraw paints.
        DisplayPanel(view.GraphPanel);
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

    // One redraw, painted, with the calibration on or off; the readings it leaves are kept.
    void Redraw(int calibrating) {
        r->CalibrationMode = calibrating;
        RedrawView(r, 0, nullptr);
        ProcessSystemEvents();
        double reading = 0.0;
        GetCtrlValue(r->CalAdcPanel, CACP_VALUE_4, &reading);
        benchmark::DoNotOptimize(reading);
    }
};

void BM_CalibrationRedraw(benchmark::State &state) {
    Fixture f;
    const bench::Turns turns = bench::RunInTurns(
        state, [&f] { f.Redraw(1); }, [&f] { f.Redraw(0); });
    bench::Report("calibration_redraw.calibrating_vs_plain_redraw", turns.Ratio(), kTarget);
}
BENCHMARK(BM_CalibrationRedraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    UiEnsureApplication();
    return bench::Main(argc, argv);
}
