// "C1*2" built as a formula signal of the panel (BuildMathSignal) against the plainest form of the
// same work, in turns after a warm-up:
//
//   in memory, 8,388,608 points: one pass that reads C1's samples and writes twice each into a
//     buffer of the same size (target: at most 3 times);
//   on file, 16,777,216 points: C1's sample file read and a new file of the same bytes written,
//     in chunks of the same size as the panel's (target: at most 2 times; the panel also writes
//     the overview).
#include <unistd.h>

#include <cstdio>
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
    int64_t points;

    explicit Bench(int64_t n) : points(n) {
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
    void Run() {
        BuildMathSignal(r, 0, 1);
        if (!m1->Stores[0].Complete) std::fprintf(stderr, "the formula signal was not built\n");
    }
};

// The plain pass in memory: y = 2 x over the record.
__attribute__((noinline)) void ReadWritePass(const double *__restrict x, int64_t n, double *__restrict y) {
    for (int64_t i = 0; i < n; ++i) y[i] = x[i] * 2.0;
}

void BM_FormulaInMemory(benchmark::State &state) {
    Bench b(8388608);
    std::vector<double> plain(static_cast<size_t>(b.points));
    const bench::Turns turns = bench::RunInTurns(
        state, [&] { b.Run(); },
        [&] {
            ReadWritePass(b.c1->Stores[0].Buffer, b.points, plain.data());
            benchmark::DoNotOptimize(plain.data());
        });
    bench::Report("formula.c1x2_in_memory_vs_read_write_pass", turns.Ratio(), 3.0);
}

// The plain transfer on file: the sample file read and the same bytes written to a new file, a
// chunk at a time.
bool CopyFile(const std::string &from, const std::string &to, std::vector<double> &chunk) {
    std::remove(to.c_str());
    FILE *in = std::fopen(from.c_str(), "rb");
    FILE *out = std::fopen(to.c_str(), "wb");
    bool ok = in && out;
    while (ok) {
        const size_t got = std::fread(chunk.data(), sizeof(double), chunk.size(), in);
        if (got == 0) break;
        for (size_t k = 0; k < got; ++k) chunk[k] *= 2.0;
        ok = std::fwrite(chunk.data(), sizeof(double), got, out) == got;
    }
    if (in) std::fclose(in);
    if (out) ok = std::fclose(out) == 0 && ok;
    return ok;
}

void BM_FormulaOnFile(benchmark::State &state) {
    Bench b(16777216);
    std::vector<double> chunk(static_cast<size_t>(MaxInMemoryPoints));
    const std::string plain = (b.dir / "plain.bin").string();
    const bench::Turns turns = bench::RunInTurns(
        state, [&] { b.Run(); },
        [&] {
            if (!CopyFile(b.c1->Stores[0].DataPath, plain, chunk)) std::fprintf(stderr, "the plain copy failed\n");
        });
    bench::Report("formula.c1x2_on_file_vs_read_write_files", turns.Ratio(), 2.0);
}

BENCHMARK(BM_FormulaInMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_FormulaOnFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char **argv) { return bench::Main(argc, argv); }
