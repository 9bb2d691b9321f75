// The deepest record of the suite: 2^28 points (2 GiB of samples) on one channel, read into swap
// files with an overview, then drawn from the overview, zoomed to full resolution at its start,
// middle and end, measured over the zoomed window and saved. The resident memory is sampled the
// whole time and must stay under 300 MiB; every sample on disk and every one drawn is compared
// with the record the simulated module renders. ZARVIK_DEEP_POINTS asks for another length (a
// power of two; the largest the panel takes is 2^30) for a run by hand.
// before any header of Qt, whose "signals" keyword would clash with a parameter name
#include "views/signal_file.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/measure.h"
#include "analysis/measure_controls.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_session.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/sample_store.h"
#include "views/signal_slots.h"
#include "views/wfm_codec.h"

namespace {

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The highest resident memory seen while it lives, sampled every two milliseconds.
class PeakResident {
public:
    PeakResident()
        : thread_([this] {
              while (!done_.load()) {
                  const long now = ResidentKiB();
                  if (now > peak_.load()) peak_ = now;
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~PeakResident() { Stop(); }
    long Stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return peak_.load();
    }
    long Peak() const { return std::max(peak_.load(), ResidentKiB()); }

private:
    std::atomic<bool> done_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Compares a file's doubles from byte `offset` on with the expected ones, piece by piece.
class FileCompare {
public:
    FileCompare(const std::string &path, long offset) : f_(std::fopen(path.c_str(), "rb")) {
        if (f_) std::fseek(f_, offset, SEEK_SET);
    }
    ~FileCompare() {
        if (f_) std::fclose(f_);
    }
    // The index of the first sample that differs (or is missing), -1 when all agree.
    int64_t Next(uint64_t first, const double *expected, uint32_t n) {
        buffer_.resize(n);
        if (!f_ || std::fread(buffer_.data(), 8, n, f_) != n) return static_cast<int64_t>(first);
        for (uint32_t i = 0; i < n; ++i)
            if (buffer_[i] != expected[i]) return static_cast<int64_t>(first + i);
        return -1;
    }
    bool AtEnd() { return f_ && std::fgetc(f_) == EOF; }

private:
    FILE *f_;
    std::vector<double> buffer_;
};

class DeepRecord : public test_support::WindowSession {};

TEST_F(DeepRecord, ReadDrawnZoomedMeasuredAndSavedWithinItsMemory) {
    int64_t points = int64_t{1} << 28;
    if (const char *asked = std::getenv("ZARVIK_DEEP_POINTS")) points = std::atoll(asked);
    ASSERT_TRUE(points > 8388608 && (points & (points - 1)) == 0) << "a power of two above the memory buffer";
    const int64_t window = int64_t{1} << 20;
    const uint64_t bytes = uint64_t(points) * 8;
    // The swap file, its overview and the saved file, with room to spare.
    const uint64_t needed = 2 * bytes + bytes / 512 + (uint64_t{512} << 20);
    for (const std::string &where : {GetProjectDir(), dir.string()}) {
        struct statvfs fs {};
        ASSERT_EQ(statvfs(where.c_str(), &fs), 0) << where;
        const uint64_t free = uint64_t(fs.f_bavail) * fs.f_frsize;
        if (free < needed)
            GTEST_SKIP() << "the deepest record needs " << (needed >> 20) << " MiB free in " << where << ", it has "
                         << (free >> 20) << " MiB";
    }
    const std::string saved = (dir / "deep.wfm").string();
    PeakResident peak;
    long peakAfterRead = 0, peakAfterDraw = 0, peakAfterZoom = 0;
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        SignalRecord *c1 = &r->Signals[SignalTypeC][0];
        c1->RangeIndex = 6;
        c1->Range = 5.0;
        ASSERT_EQ(AttachSignal(r, kViewOscillogram, c1), 0);
        ASSERT_TRUE(test_support::ClickToolbarItem(r->MainItems[kMainItemOpenInstrument]));
        ASSERT_TRUE(test_support::AddMeasureRow(r, "Средн.знач,В", "C1"));
        ASSERT_EQ(r->MeasureRows[0][1].Signal, c1);
        r->Config.RepeatMode = 0;
        TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
        tb.Points = static_cast<uint32_t>(points);
        tb.SampleInterval = 0.2e-9;
        tb.WindowLength = points * tb.SampleInterval;
        ViewRecord &view = r->ViewRecords[kViewOscillogram];
        view.FirstPoint = 0;
        view.VisiblePoints = points;
        r->SettingsChanged = 1;

        // The read, and the first drawing from the overview.
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(test_support::ClickToolbarItem(r->MainItems[kMainItemRun]));
        while (r->RunLoopActive.load()) ProcessSystemEvents();
        ProcessSystemEvents();
        const double readSeconds = Seconds(t0);
        peakAfterRead = peak.Peak();
        ASSERT_EQ(r->LastDriverStatus, 0);
        const SampleStore &store = c1->Stores[kStoreWaveform];
        ASSERT_EQ(store.Complete, 1);
        ASSERT_EQ(store.HasOverview, 1);
        ASSERT_EQ(store.Points, points);
        const int plot = view.Slots[0].Plots[kPlotTrace].Handle;
        int drawn = 0;
        ASSERT_EQ(GetPlotPointCount(view.GraphPanel, GP_GRAPH, plot, &drawn), 0);
        EXPECT_GT(drawn, 0);
        EXPECT_LE(drawn, OverviewCount(points));
        EXPECT_GT(view.DecimationFactor, 1.0);

        // Every sample and every overview value against the record the module renders; the
        // three windows to zoom into are kept for the drawing's check, and the mean of the middle.
        t0 = std::chrono::steady_clock::now();
        const int64_t starts[3] = {0, points / 2 - window / 2, points - window};
        std::vector<double> expected[3];
        for (auto &e : expected) e.reserve(size_t(window));
        double middleSum = 0;
        FileCompare data(store.DataPath, 0), overview(store.OverviewPath, 0);
        int64_t wrongSample = -1, wrongOverview = -1;
        std::vector<double> blocks;
        ASSERT_TRUE(
            SimRenderArmedRecord(0, 0, 0, uint64_t(points), 1u << 18, [&](uint64_t first, const double *x, uint32_t n) {
                if (wrongSample < 0) wrongSample = data.Next(first, x, n);
                blocks.clear();
                for (uint32_t b = 0; b < n; b += OverviewBlockSize) {
                    const double *from = x + b, *to = x + std::min<uint32_t>(n, b + OverviewBlockSize);
                    const bool odd = ((first + b) / OverviewBlockSize) & 1;
                    blocks.push_back(odd ? *std::max_element(from, to) : *std::min_element(from, to));
                }
                if (wrongOverview < 0) {
                    const int64_t at = overview.Next(first / OverviewBlockSize, blocks.data(), uint32_t(blocks.size()));
                    if (at >= 0) wrongOverview = at;
                }
                for (int w = 0; w < 3; ++w)
                    for (uint32_t i = 0; i < n; ++i) {
                        const int64_t k = int64_t(first + i) - starts[w];
                        if (k < 0 || k >= window) continue;
                        expected[w].push_back(x[i]);
                        if (w == 1) middleSum += x[i];
                    }
            }));
        EXPECT_EQ(wrongSample, -1) << "the first sample in the swap file that is not the one read";
        EXPECT_EQ(wrongOverview, -1) << "the first overview value that is not the block's";
        EXPECT_TRUE(data.AtEnd());
        EXPECT_TRUE(overview.AtEnd());
        const double compareSeconds = Seconds(t0);
        peakAfterDraw = peak.Peak();

        // Zoomed to full resolution at the start, in the middle and at the end: the trace is the
        // samples of the window, in divisions of the range.
        t0 = std::chrono::steady_clock::now();
        for (int w = 0; w < 3; ++w) {
            SCOPED_TRACE(w);
            ASSERT_EQ(expected[w].size(), size_t(window));
            view.FirstPoint = starts[w];
            view.VisiblePoints = window;
            RedrawView(r, kViewOscillogram, c1);
            ProcessSystemEvents();
            EXPECT_DOUBLE_EQ(view.DecimationFactor, 1.0);
            std::vector<double> x, y;
            ASSERT_EQ(GetPlotData(view.GraphPanel, GP_GRAPH, view.Slots[0].Plots[kPlotTrace].Handle, &x, &y), 0);
            ASSERT_EQ(y.size(), size_t(window));
            const double gain = view.ZoomFactorY / c1->Range, offset = view.ZoomFactorY * view.Slots[0].Offset / 512.0;
            int64_t wrong = -1;
            for (int64_t i = 0; i < window && wrong < 0; ++i)
                // the graph keeps its points in single precision
                if (std::fabs(y[size_t(i)] - (expected[w][size_t(i)] * gain + offset)) > 1e-6) wrong = starts[w] + i;
            EXPECT_EQ(wrong, -1) << "the first drawn sample that is not the record's";
            if (w != 1) continue;
            // Measured over the zoomed window in the middle, typed as the row's segment.
            MeasureRow &row = r->MeasureRows[0][1];
            row.RegionMode = MeasureRegionTyped;
            row.From = double(starts[1]) * tb.SampleInterval;
            row.To = double(starts[1] + window) * tb.SampleInterval;
            SetTableCellValue(r->MeasurePanel, MSR_TABLE, 1, 5, row.From);
            SetTableCellValue(r->MeasurePanel, MSR_TABLE, 1, 6, row.To);
            MeasureParameters(r, 0);
            std::string shown;
            GetTableCellValue(r->MeasurePanel, MSR_TABLE, 1, 3, &shown);
            EXPECT_NEAR(std::strtod(shown.c_str(), nullptr), middleSum / double(window), 1e-5) << shown;
        }
        const double zoomSeconds = Seconds(t0);
        peakAfterZoom = peak.Peak();

        // Saved, and the file holds the record.
        t0 = std::chrono::steady_clock::now();
        // as the menu's save does: the file, then the end of its busy stage
        const int savedResult = SaveSignalFile(r, saved, {c1}, static_cast<int32_t>(points), tb.SampleInterval);
        EndStage(r);
        ASSERT_EQ(savedResult, 0);
        const double saveSeconds = Seconds(t0);
        FileCompare savedSamples(saved, long(kWfmHeaderSize + kWfmBlockHeadSize));
        FileCompare swap(store.DataPath, 0);
        std::vector<double> chunk(1u << 18);
        int64_t wrongSaved = -1;
        {
            FILE *f = std::fopen(store.DataPath.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            for (int64_t at = 0; at < points && wrongSaved < 0; at += int64_t(chunk.size())) {
                ASSERT_EQ(std::fread(chunk.data(), 8, chunk.size(), f), chunk.size());
                wrongSaved = savedSamples.Next(uint64_t(at), chunk.data(), uint32_t(chunk.size()));
            }
            std::fclose(f);
        }
        EXPECT_EQ(wrongSaved, -1) << "the first saved sample that is not the record's";
        EXPECT_TRUE(savedSamples.AtEnd());
        std::printf(
            "deep record of %lld points: read %.1f s, compared %.1f s, zoomed and measured %.1f s, "
            "saved %.1f s; peak resident %ld KiB after the read, %ld after the comparison, %ld after "
            "the zooms; disk %llu MiB of swap file, %llu KiB of overview, %llu MiB saved\n",
            static_cast<long long>(points), readSeconds, compareSeconds, zoomSeconds, saveSeconds, peakAfterRead,
            peakAfterDraw, peakAfterZoom,
            static_cast<unsigned long long>(std::filesystem::file_size(store.DataPath) >> 20),
            static_cast<unsigned long long>(std::filesystem::file_size(store.OverviewPath) >> 10),
            static_cast<unsigned long long>(std::filesystem::file_size(saved) >> 20));
    }));
    const long top = peak.Stop();
    std::printf("deep record of %lld points: peak resident memory %ld KiB\n", static_cast<long long>(points), top);
    EXPECT_LT(top, 300L * 1024) << "KiB resident at the peak";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    std::remove(saved.c_str());
}

}  // namespace
