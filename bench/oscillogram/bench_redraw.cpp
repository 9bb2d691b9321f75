// A full redraw of the oscillogram against a plain min/max scan of the samples it shows, on an
// offscreen graph panel of fixed size (baselines measured in the same run):
//
//   BM_RedrawInMemory       8,388,608 points in memory, whole window        vs BM_ScanInMemory (limit 2x)
//   BM_RedrawWithNavigator  the same with the navigator strip on             vs BM_ScanInMemory (limit 4x)
//   BM_RedrawOverview       2^27 points on file, whole window (overview)     vs BM_ScanWholeFile (limit 0.05x)
//   BM_RedrawFileWindow     8,388,608 samples of that record (full reads)    vs BM_ScanFileWindow (limit 2x)
//
// The redraws report "kept_bytes", what the graph keeps for its plots, against "record_bytes".
// The file record (1 GiB of samples and its overview) is written at the start and removed at
// the end; it needs about 1.1 GiB of free disk in the temporary directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_ratio.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/graph_layout.h"
#include "views/plotting.h"
#include "views/sample_store.h"

namespace {

namespace fs = std::filesystem;
constexpr int64_t kMemoryPoints = 8388608;
constexpr int64_t kFilePoints = int64_t{1} << 27;
constexpr int64_t kChunk = 8388608;

struct Fixture {
    SessionRecord *r = nullptr;
    std::vector<double> samples;
    fs::path dir;
    bool fileReady = false;

    Fixture() {
        uiRegisterResource(&ZarvikResource());
        r = NewSessionRecord();
        r->Config.InterpolationOn = 0;
        ViewRecord &view = r->ViewRecords[0];
        view.GraphPanel = LoadPanel(0, GP);
        SetPanelSize(view.GraphPanel, 600, 1000);
        LayoutGraphWindow(r, 0);
        view.NavigatorPanel = LoadPanel(0, HST);
        samples.resize(kMemoryPoints);
        for (int64_t i = 0; i < kMemoryPoints; ++i)
            samples[size_t(i)] = std::sin(double(i) * 0.001) + 0.1 * std::sin(double(i) * 0.37);
        SignalRecord &s = r->Signals[0][0];
        s.Name = "C1";
        s.Range = 5.0;
        s.Colour = 0xFFFF00;
        s.Session = r;
        s.Stores[0].Complete = 1;
        s.Stores[0].Buffer = samples.data();
        view.Slots[0].Signal = &s;
        view.Slots[0].Plots[kPlotTrace].Shown = 1;
        view.SlotCount = 1;
        dir = fs::temp_directory_path() / ("zarvik_bench_redraw_" + std::to_string(::getpid()));
    }
    ~Fixture() {
        r->Signals[0][0].Stores[0].Buffer = nullptr;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void InMemory(bool navigator) {
        TimebaseRecord &tb = r->Config.Timebases[0];
        tb.Points = kMemoryPoints;
        tb.SampleInterval = 1e-9;
        SignalRecord &s = r->Signals[0][0];
        s.Stores[0].Points = tb.Points;
        s.Stores[0].Step = tb.SampleInterval;
        ViewRecord &view = r->ViewRecords[0];
        view.FirstPoint = 0;
        view.VisiblePoints = kMemoryPoints;
        view.ZoomToolbar[kZoomItemNavigator].State = navigator ? 1 : 0;
    }
    // The sample file (the in-memory samples repeated) and its overview, written once.
    bool OnFile() {
        if (!fileReady) {
            fs::create_directories(dir);
            SignalRecord &s = r->Signals[0][0];
            s.Stores[0].DataPath = (dir / "C1.wfm").string();
            s.Stores[0].OverviewPath = (dir / "C1_o.wfm").string();
            FILE *data = std::fopen(s.Stores[0].DataPath.c_str(), "wb");
            FILE *overview = std::fopen(s.Stores[0].OverviewPath.c_str(), "wb");
            if (!data || !overview) return false;
            std::vector<double> o(kChunk / 1024);
            bool ok = true;
            for (int64_t done = 0; ok && done < kFilePoints; done += kChunk) {
                ok = std::fwrite(samples.data(), 8, size_t(kChunk), data) == size_t(kChunk);
                const int n = BuildOverview(r, samples.data(), kChunk, o.data());
                ok = ok && std::fwrite(o.data(), 8, size_t(n), overview) == size_t(n);
            }
            std::fclose(data);
            std::fclose(overview);
            if (!ok) return false;
            s.Stores[0].HasOverview = 1;
            fileReady = true;
        }
        TimebaseRecord &tb = r->Config.Timebases[0];
        tb.Points = uint32_t(kFilePoints);
        tb.SampleInterval = 1e-9;
        SignalRecord &s = r->Signals[0][0];
        s.Stores[0].Points = tb.Points;
        s.Stores[0].Step = tb.SampleInterval;
        r->ViewRecords[0].ZoomToolbar[kZoomItemNavigator].State = 0;
        return true;
    }
    size_t KeptBytes() {
        graph::GraphWidget *g = GraphWidgetOf(r->ViewRecords[0].GraphPanel, GP_GRAPH);
        graph::GraphWidget *n = GraphWidgetOf(r->ViewRecords[0].NavigatorPanel, HST_GRAPH);
        size_t bytes = 0;
        for (graph::GraphWidget *w : {g, n})
            if (w)
                for (int h : w->PlotHandles()) bytes += w->PlotBytes(h);
        return bytes;
    }
};

Fixture &F() {
    static Fixture f;
    return f;
}

// The plain scan: one pass of min and max over the samples.
void MinMax(const double *x, int64_t n, double *mn, double *mx) {
    double lo = x[0], hi = x[0];
    for (int64_t i = 0; i < n; ++i) {
        lo = x[i] < lo ? x[i] : lo;
        hi = x[i] > hi ? x[i] : hi;
    }
    *mn = lo;
    *mx = hi;
}

// Reads n samples from sample first of the record's file in chunks of 8,388,608 and scans them.
bool ScanFile(int64_t first, int64_t n, double *mn, double *mx) {
    static std::vector<double> chunk(kChunk);
    FILE *f = std::fopen(F().r->Signals[0][0].Stores[0].DataPath.c_str(), "rb");
    if (!f) return false;
    fseeko(f, off_t(first) * 8, SEEK_SET);
    double lo = INFINITY, hi = -INFINITY;
    for (int64_t done = 0; done < n; done += kChunk) {
        const int64_t k = std::min(kChunk, n - done);
        if (std::fread(chunk.data(), 8, size_t(k), f) != size_t(k)) {
            std::fclose(f);
            return false;
        }
        double a, b;
        MinMax(chunk.data(), k, &a, &b);
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    std::fclose(f);
    *mn = lo;
    *mx = hi;
    return true;
}

void BM_ScanInMemory(benchmark::State &state) {
    double mn = 0, mx = 0;
    for (auto _ : state) {
        MinMax(F().samples.data(), kMemoryPoints, &mn, &mx);
        benchmark::DoNotOptimize(mn);
        benchmark::DoNotOptimize(mx);
    }
}

void Redraw(benchmark::State &state) {
    Fixture &f = F();
    for (auto _ : state) RedrawView(f.r, 0, nullptr);
    state.counters["kept_bytes"] = double(f.KeptBytes());
    state.counters["record_bytes"] = double(f.r->Config.Timebases[0].Points) * 8.0;
    state.counters["decimation"] = f.r->ViewRecords[0].DecimationFactor;
}

void BM_RedrawInMemory(benchmark::State &state) {
    F().InMemory(false);
    Redraw(state);
}

void BM_RedrawWithNavigator(benchmark::State &state) {
    F().InMemory(true);
    Redraw(state);
}

void BM_ScanWholeFile(benchmark::State &state) {
    if (!F().OnFile()) return state.SkipWithError("cannot write the record's files");
    double mn = 0, mx = 0;
    for (auto _ : state)
        if (!ScanFile(0, kFilePoints, &mn, &mx)) return state.SkipWithError("cannot read the sample file");
}

void BM_RedrawOverview(benchmark::State &state) {
    if (!F().OnFile()) return state.SkipWithError("cannot write the record's files");
    F().r->ViewRecords[0].FirstPoint = 0;
    F().r->ViewRecords[0].VisiblePoints = uint32_t(kFilePoints);
    Redraw(state);
}

void BM_ScanFileWindow(benchmark::State &state) {
    if (!F().OnFile()) return state.SkipWithError("cannot write the record's files");
    double mn = 0, mx = 0;
    for (auto _ : state)
        if (!ScanFile(kFilePoints / 2, kChunk, &mn, &mx)) return state.SkipWithError("cannot read the sample file");
}

void BM_RedrawFileWindow(benchmark::State &state) {
    if (!F().OnFile()) return state.SkipWithError("cannot write the record's files");
    F().r->ViewRecords[0].FirstPoint = int32_t(kFilePoints / 2);
    F().r->ViewRecords[0].VisiblePoints = uint32_t(kChunk);
    Redraw(state);
}

BENCHMARK(BM_ScanInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawWithNavigator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWholeFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RedrawOverview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFileWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawFileWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    UiEnsureApplication();
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_RedrawInMemory", "BM_ScanInMemory", 2.0},
                                    {"BM_RedrawWithNavigator", "BM_ScanInMemory", 4.0},
                                    {"BM_RedrawOverview", "BM_ScanWholeFile", 0.05},
                                    {"BM_RedrawFileWindow", "BM_ScanFileWindow", 2.0}});
}
