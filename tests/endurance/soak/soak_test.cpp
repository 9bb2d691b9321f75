// The panel run for long: repeated acquisitions of both channels over the simulated module with
// the spectrum and the measurement table computed and the oscillogram redrawn every pass. After a
// warm-up, the resident memory may grow by at most 1 MiB, the open descriptors and the threads
// stay as they were, and the working directory holds only the swap files of live signals. Nothing
// here is timed: the figures are printed for a person to read.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QThread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/measure_controls.h"
#include "framework/layout_tree.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_session.h"
#include "views/plotting.h"
#include "views/signal_slots.h"

namespace {

// The process's figures. Qt keeps worker threads of its own in pools (named "Thread (pooled)",
// each with an event descriptor) that it starts as work comes and ends after half a minute idle:
// those are counted apart, and every other thread and descriptor must stay as it was.
struct Usage {
    long residentKiB = 0;
    int descriptors = 0;  // other than event descriptors
    int eventDescriptors = 0;
    int threads = 0;  // other than Qt's pooled workers
    int pooled = 0;
};

Usage Measure() {
    Usage u;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) u.residentKiB = std::stol(line.substr(6));
    // The listing's own descriptor is counted in both measurements alike.
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        ++(target == "anon_inode:[eventfd]" ? u.eventDescriptors : u.descriptors);
    }
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string name;
        std::getline(comm, name);
        ++(name == "Thread (pooled)" ? u.pooled : u.threads);
    }
    return u;
}

// The files in the working directory that are no swap file of a signal of the session.
std::vector<std::string> StrayFiles(const SessionRecord *r) {
    std::set<std::string> owned;
    for (const auto &type : r->Signals)
        for (const SignalRecord &s : type)
            for (const SampleStore &store : s.Stores) {
                owned.insert(store.DataPath);
                owned.insert(store.OverviewPath);
            }
    std::vector<std::string> stray;
    for (const auto &e : std::filesystem::directory_iterator(r->WorkingDirectory)) {
        const std::string name = e.path().filename().string();
        if (name == ".owner") continue;
        if (!owned.count(e.path().string())) stray.push_back(name);
    }
    return stray;
}

class Soak : public test_support::WindowSession {
protected:
    // Watches the run from inside its stop checks (the run loop runs within one pass of the
    // event loop): repeat mode ends once the driver has read `target` reads in all.
    static void Watch(SessionRecord *r, int target) {
        PostDeferredCall([r, target] {
            if (SimCallCount("tolvar_readWaveform") >= target) {
                r->Config.RepeatMode = 0;
                return;
            }
            Watch(r, target);
        });
    }
    // Runs repeat mode for `passes` more passes of both channels and lets the run end after its
    // last pass.
    static void RunPasses(SessionRecord *r, int passes) {
        r->Config.RepeatMode = 1;
        Watch(r, SimCallCount("tolvar_readWaveform") + 2 * passes);
        ASSERT_TRUE(test_support::ClickToolbarItem(r->MainItems[kMainItemRun]));
        while (r->RunLoopActive.load()) ProcessSystemEvents();
        ProcessSystemEvents();
    }
    static void SetPoints(SessionRecord *r, uint32_t points) {
        TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
        tb.Points = points;
        tb.SampleInterval = 1e-9;
        tb.WindowLength = points * tb.SampleInterval;
        r->ViewRecords[kViewOscillogram].FirstPoint = 0;
        r->ViewRecords[kViewOscillogram].VisiblePoints = points;
        r->SettingsChanged = 1;
    }
    // Warms up, then runs the passes; checks the usage before and after.
    static void Stage(SessionRecord *r, uint32_t points, int warmUp, int passes) {
        SetPoints(r, points);
        RunPasses(r, warmUp);
        const Usage before = Measure();
        RunPasses(r, passes);
        const Usage after = Measure();
        std::printf(
            "soak 2 x %u points: after %d passes of warm-up %ld KiB resident, %d descriptors, %d threads "
            "(and %d of Qt's pooled workers with %d event descriptors); after %d more %ld KiB (%+ld KiB), "
            "%d descriptors, %d threads (%d pooled, %d event descriptors)\n",
            points, warmUp, before.residentKiB, before.descriptors, before.threads, before.pooled,
            before.eventDescriptors, passes, after.residentKiB, after.residentKiB - before.residentKiB,
            after.descriptors, after.threads, after.pooled, after.eventDescriptors);
        EXPECT_LE(after.residentKiB - before.residentKiB, 1024) << points << " points";
        EXPECT_EQ(after.descriptors, before.descriptors) << points << " points";
        EXPECT_EQ(after.threads, before.threads) << points << " points";
        // One event descriptor per pooled worker, and the pools stay within their bounds (the
        // application's pool and the one of the painting, each of the ideal thread count).
        EXPECT_EQ(after.eventDescriptors - after.pooled, before.eventDescriptors - before.pooled) << points;
        EXPECT_LE(after.pooled, 2 * QThread::idealThreadCount()) << points << " points";
        EXPECT_EQ(StrayFiles(r), std::vector<std::string>{}) << points << " points";
        EXPECT_EQ(r->RunningFlag.load(), 0);
        EXPECT_EQ(r->LastDriverStatus, 0);
    }
};

TEST_F(Soak, RepeatedAcquisitionsKeepMemoryDescriptorsThreadsAndFilesSteady) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        SignalRecord *c1 = &r->Signals[SignalTypeC][0], *c2 = &r->Signals[SignalTypeC][1];
        for (SignalRecord *s : {c1, c2}) {
            ASSERT_EQ(AttachSignal(r, kViewOscillogram, s), 0);
            ASSERT_EQ(AttachSignal(r, kViewSpectrum, s), 0);
        }
        // The instrument column with the measurement table: the mean of C1 and the maximum of C2.
        ASSERT_TRUE(test_support::ClickToolbarItem(r->MainItems[kMainItemOpenInstrument]));
        ASSERT_EQ(r->PaneShown[kPaneMeasure], 1);
        ASSERT_TRUE(test_support::AddMeasureRow(r, "Средн.знач,В", "C1"));
        ASSERT_TRUE(test_support::AddMeasureRow(r, "Макс.знач,В", "C2"));
        ASSERT_EQ(r->MeasureRows[0][1].Signal, c1);
        ASSERT_EQ(r->MeasureRows[0][2].Signal, c2);
        // The spectrum is computed every pass as while its pane is shown.
        r->PaneShown[kPaneSpectrum] = 1;
        Stage(r, 16384, 200, 10000);
        EXPECT_EQ(c1->Stores[kStoreSpectrum].Complete, 1);
        EXPECT_EQ(c2->Stores[kStoreSpectrum].Complete, 1);
        EXPECT_GT(r->ViewRecords[kViewOscillogram].Slots[0].Plots[kPlotTrace].Handle, 0);
        Stage(r, 1048576, 20, 1000);
        EXPECT_EQ(c1->Stores[kStoreWaveform].Points, 1048576);
    }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

}  // namespace
