// A full redraw of the oscillogram, painted (the graph panel and the navigator are shown on the
// offscreen platform and the redraw's paint events are dispatched), against the plainest form of
// the same work, the vector min/max pass over the samples it shows; subject and baseline take
// turns after a warm-up and their medians are compared:
//
//   BM_RedrawInMemory       8,388,608 points in memory, whole window     vs the pass over them (target 2)
//   BM_RedrawWithNavigator  the same with the navigator strip on          vs the pass over them (target 4)
//   BM_RedrawOverview       2^27 points on file, whole window (overview)  vs reading the overview file
//                                                                            and the pass over it (target 8)
//   BM_RedrawFileWindow     8,388,608 samples of that record (full reads) vs reading them from the file
//                                                                            and the pass (target 2)
//   BM_ScrollFileWindow     one continuous-scroll step of that window, painted
//                                                    vs reading the window it shows and the pass (target 2)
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
#include "bench/vector_min_max.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/graph_layout.h"
#include "views/plotting.h"
#include "views/sample_store.h"
#include "views/scrolling.h"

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
        // Shown, so that a redraw paints.
        DisplayPanel(view.GraphPanel);
        DisplayPanel(view.NavigatorPanel);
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

// Reads n samples from sample first of a file in chunks of 8,388,608 and passes over them; false
// when the file cannot be read.
bool ScanFile(const std::string &path, int64_t first, int64_t n, double *mn, double *mx) {
    static std::vector<double> chunk(kChunk);
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    fseeko(f, off_t(first) * 8, SEEK_SET);
    double lo = INFINITY, hi = -INFINITY;
    for (int64_t done = 0; done < n; done += kChunk) {
        const int64_t k = std::min(kChunk, n - done);
        if (std::fread(chunk.data(), 8, size_t(k), f) != size_t(k)) {
            std::fclose(f);
            return false;
        }
        double a = 0, b = 0;
        bench::MinMaxPass(chunk.data(), size_t(k), a, b);
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    std::fclose(f);
    *mn = lo;
    *mx = hi;
    return true;
}

// One redraw, painted: the redraw's refreshes are dispatched to the shown graphs.
void Redraw() {
    RedrawView(F().r, 0, nullptr);
    ProcessSystemEvents();
}

// The redraw and its baseline in turns; the kept bytes and the ratio on the benchmark's line.
template <class Baseline>
void RedrawInTurns(benchmark::State &state, const char *name, double target, Baseline baseline) {
    Fixture &f = F();
    const bench::Turns turns = bench::RunInTurns(state, Redraw, baseline);
    state.counters["kept_bytes"] = double(f.KeptBytes());
    state.counters["record_bytes"] = double(f.r->Config.Timebases[0].Points) * 8.0;
    state.counters["decimation"] = f.r->ViewRecords[0].DecimationFactor;
    bench::Report(name, turns.Ratio(), target);
}

void ScanInMemory() {
    double mn = 0, mx = 0;
    bench::MinMaxPass(F().samples.data(), size_t(kMemoryPoints), mn, mx);
    benchmark::DoNotOptimize(mn);
    benchmark::DoNotOptimize(mx);
}

void BM_RedrawInMemory(benchmark::State &state) {
    F().InMemory(false);
    RedrawInTurns(state, "redraw.in_memory_vs_vector_min_max", 2.0, ScanInMemory);
}

void BM_RedrawWithNavigator(benchmark::State &state) {
    F().InMemory(true);
    RedrawInTurns(state, "redraw.with_navigator_vs_vector_min_max", 4.0, ScanInMemory);
}

void BM_RedrawOverview(benchmark::State &state) {
    if (!F().OnFile()) return state.SkipWithError("cannot write the record's files");
    F().r->ViewRecords[0].FirstPoint = 0;
    F().r->ViewRecords[0].VisiblePoints = uint32_t(kFilePoints);
    const std::string overview = F().r->Signals[0][0].Stores[0].OverviewPath;
    RedrawInTurns(state, "redraw.overview_vs_read_and_pass_over_the_overview_file", 8.0, [&] {
        double mn = 0, mx = 0;
        if (!ScanFile(overview, 0, kFilePoints / 1024, &mn, &mx)) std::fprintf(stderr, "cannot read the overview\n");
        benchmark::DoNotOptimize(mn);
        benchmark::DoNotOptimize(mx);
    });
}

void BM_RedrawFileWindow(benchmark::State &state) {
    if (!F().OnFile()) return state.SkipWithError("cannot write the record's files");
    F().r->ViewRecords[0].FirstPoint = int32_t(kFilePoints / 2);
    F().r->ViewRecords[0].VisiblePoints = uint32_t(kChunk);
    const std::string data = F().r->Signals[0][0].Stores[0].DataPath;
    RedrawInTurns(state, "redraw.file_window_vs_read_and_vector_min_max", 2.0, [&] {
        double mn = 0, mx = 0;
        if (!ScanFile(data, kFilePoints / 2, kChunk, &mn, &mx)) std::fprintf(stderr, "cannot read the samples\n");
        benchmark::DoNotOptimize(mn);
        benchmark::DoNotOptimize(mx);
    });
}

void BM_ScrollFileWindow(benchmark::State &state) {
    if (!F().OnFile()) return state.SkipWithError("cannot write the record's files");
    ViewRecord &view = F().r->ViewRecords[0];
    const std::string data = F().r->Signals[0][0].Stores[0].DataPath;
    view.VisiblePoints = uint32_t(kChunk);
    // Each round starts from a window of its own, so that no round reads what the one before read.
    int round = 0;
    auto setup = [&] {
        view.FirstPoint = int32_t(kFilePoints / 4 + (round++ % 8) * kChunk);
        RedrawView(F().r, 0, nullptr);
        ProcessSystemEvents();
    };
    auto subject = [&] {
        ScrollOneStep(F().r, 0, GP_ENDW_2);
        ProcessSystemEvents();
    };
    auto baseline = [&] {
        double mn = 0, mx = 0;
        if (!ScanFile(data, view.FirstPoint, kChunk, &mn, &mx)) std::fprintf(stderr, "cannot read the samples\n");
        benchmark::DoNotOptimize(mn);
        benchmark::DoNotOptimize(mx);
    };
    bench::Turns turns;
    setup();
    subject();
    baseline();
    for (auto _ : state) {
        setup();
        // The baseline reads the window the step shows: after the step when it goes second.
        double s = 0, b = 0;
        if (round % 2) {
            s = bench::Time(subject);
            b = bench::Time(baseline);
        } else {
            const int32_t first = view.FirstPoint;
            view.FirstPoint = int32_t(first + (int64_t(kChunk) + view.PlotWidth - 1) / std::max(1, view.PlotWidth));
            b = bench::Time(baseline);
            view.FirstPoint = first;
            s = bench::Time(subject);
        }
        turns.Add(s, b);
        state.SetIterationTime(s);
    }
    turns.Show(state);
    bench::Report("redraw.file_scroll_step_vs_read_and_vector_min_max", turns.Ratio(), 2.0);
}

BENCHMARK(BM_RedrawInMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RedrawWithNavigator)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RedrawOverview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RedrawFileWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ScrollFileWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    UiEnsureApplication();
    return bench::Main(argc, argv);
}
