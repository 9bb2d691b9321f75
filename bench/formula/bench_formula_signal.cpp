// "C1*2" over a 16,777,216-point record held on file, against the same formula over an
// 8,388,608-point record in memory, per sample: the chunk cache must keep file reads cheap.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/math_panel.h"
#include "bench/bench_ratio.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/sample_store.h"
#include "views/signal_slots.h"

namespace {

struct Bench {
    SessionRecord *r = nullptr;
    std::filesystem::path dir;
    SignalRecord *c1 = nullptr, *m1 = nullptr;

    explicit Bench(int64_t points) {
        test_support::UsePanelLayers();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        r = NewSessionRecord();
        dir = test_support::MakeWorkingDirectory(r, "zarvik-bench-" + std::to_string(points) + "-");
        r->DemoMode = 1;
        r->ImagesPanel = LoadPanel(0, IMAGES);
        r->ViewRecords[0].GraphPanel = LoadPanel(0, GP);
        TimebaseRecord &tb = r->Config.Timebases[0];
        tb.Points = static_cast<uint32_t>(points);
        tb.SampleInterval = 1e-9;
        tb.WindowLength = points * 1e-9;
        c1 = CreateSignal(r, SignalTypeC, 0, "", &r->ChannelSources[0]);
        m1 = CreateSignal(r, SignalTypeM, 0, "", &r->FormulaRecords[0]);
        AttachSignal(r, 0, c1);
        AttachSignal(r, 0, m1);
        SampleStore &s = c1->Stores[0];
        BeginStage(r, 1, static_cast<uint32_t>(points), "", 0);
        if (points <= MaxInMemoryPoints) {
            for (int64_t k = 0; k < points; ++k) s.Buffer[k] = 0.001 * static_cast<double>(k % 1000);
        } else {
            std::vector<double> samples(points);
            for (int64_t k = 0; k < points; ++k) samples[k] = 0.001 * static_cast<double>(k % 1000);
            WriteSamplesToStore(r, s.DataPath, s.OverviewPath, 0, points, samples.data());
        }
        s.Points = static_cast<uint32_t>(points);
        s.Step = 1e-9;
        s.Complete = 1;
        SignalSlot &slot = r->ViewRecords[0].Slots[1];
        slot.Shape = 3;
        SetCtrlValue(slot.Toolbar[7].ItemPanel, slot.Toolbar[7].ItemControl, "C1*2");
    }
    ~Bench() {
        EndStage(r);
        DetachSignals(r, 0, nullptr);
        ReleaseAllSignals(r);
        FreeSessionRecord(r);
        std::filesystem::remove_all(dir);
    }
    void Run() { BuildMathSignal(r, 0, 1); }
};

void BM_FormulaInMemory(benchmark::State &state) {
    Bench b(8388608);
    for (auto _ : state) b.Run();
    state.counters["items"] = 8388608;
}

void BM_FormulaOnFile(benchmark::State &state) {
    Bench b(16777216);
    for (auto _ : state) b.Run();
    state.counters["items"] = 16777216;
}

BENCHMARK(BM_FormulaInMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FormulaOnFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_FormulaOnFile", "BM_FormulaInMemory", 3.0}});
}
