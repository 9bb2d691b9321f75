// The oscillogram's zooms and scrolls draw an in-memory record from what the graph kept of it
// only while the record's samples stay as they were: after each way the samples of a store change
// (an acquisition, single or repeated, a file read into the signal, a formula computed, a record
// of another length, a store freed and made again, the tests' own fill), the next zoom or scroll
// shows the new samples, and a scroll across the whole record after that reads no sample.
// Before Qt's headers, whose keywords its parameter names would meet.
#include "views/signal_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/math_panel.h"
#include "drivers/visa.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "instrument/entry.h"
#include "platform/clock/clock.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/panel_window.h"
#include "tests/support/window_session.h"
#include "ui/gp.h"
#include "views/graph_layout.h"
#include "views/later_routines.h"
#include "views/plotting.h"
#include "views/sample_store.h"
#include "views/signal_slots.h"

namespace {

constexpr int64_t kVisible = 256;

class RecordReuse : public test_support::WindowSession {
protected:
    // The panel on the simulated bench with C1 (5 V range) in the oscillogram; the scenario runs
    // inside its event loop.
    void Session(const std::function<void(SessionRecord *)> &scenario) {
        EXPECT_TRUE(WindowSession::Run([&](SessionRecord *r) {
            SignalRecord *c1 = &r->Signals[SignalTypeC][0];
            c1->RangeIndex = 6;
            c1->Range = 5.0;
            AttachSignal(r, 0, c1);
            // The navigator on: its strip of the whole record follows the samples too.
            r->ViewRecords[0].ZoomToolbar[kZoomItemNavigator].State = 1;
            scenario(r);
            test_support::SettleRunLoop(r);
        }));
    }
    static void Acquire(SessionRecord *r, int repeat) {
        r->Config.RepeatMode = repeat;
        const ToolbarItemDesc &d = r->MainItems[kMainItemRun];
        StartCallback(d.Toolbar, d.Index, kEvCommit, r, 0, 0);
    }
    static graph::GraphWidget *Graph(SessionRecord *r) { return GraphWidgetOf(r->ViewRecords[0].GraphPanel, GP_GRAPH); }
    static graph::GraphWidget *Navigator(SessionRecord *r) {
        return GraphWidgetOf(r->ViewRecords[0].NavigatorPanel, HST_GRAPH);
    }
    // The window [first, first + kVisible) shown as a zoom or a scroll shows it; the samples the
    // graph read for it.
    static uint64_t Look(SessionRecord *r, int64_t first) {
        ViewRecord &v = r->ViewRecords[0];
        v.FirstPoint = int32_t(first);
        v.VisiblePoints = uint32_t(kVisible);
        UpdateTimeLimits(r, 0);
        const uint64_t before = Graph(r)->ReducedSamples() + Navigator(r)->ReducedSamples();
        RedrawView(r, 0, nullptr);
        return Graph(r)->ReducedSamples() + Navigator(r)->ReducedSamples() - before;
    }
    // The trace of the slot shows the window's samples of the store as they are now.
    static void ExpectShown(SessionRecord *r, const SignalRecord *s, int64_t first) {
        const ViewRecord &v = r->ViewRecords[0];
        const int k = FindSignalSlot(r, 0, s);
        ASSERT_GE(k, 0);
        std::vector<double> x, y;
        ASSERT_EQ(GetPlotData(v.GraphPanel, GP_GRAPH, v.Slots[k].Plots[kPlotTrace].Handle, &x, &y), 0);
        ASSERT_EQ(int64_t(y.size()), kVisible);
        const double gain = v.ZoomFactorY / s->Range, offset = v.ZoomFactorY * v.Slots[k].Offset / 512.0;
        for (int64_t i = 0; i < kVisible; i += 5)
            ASSERT_NEAR(y[size_t(i)], s->Stores[0].Buffer[first + i] * gain + offset, 1e-4) << first << "+" << i;
        // The navigator's strip: the whole record.
        ASSERT_EQ(GetPlotData(v.NavigatorPanel, HST_GRAPH, v.Slots[k].OverviewPlot, &x, &y), 0);
        ASSERT_EQ(y.size(), size_t(s->Stores[0].Points));
        for (size_t i = 0; i < y.size(); i += 7)
            ASSERT_NEAR(y[i], s->Stores[0].Buffer[i] * gain + offset, 1e-4) << "strip " << i;
    }
};

// Samples no writer below gives: a slow ramp from 1.3 V.
double Before(int64_t i) { return 1.3 + 1e-4 * double(i); }
double After(int64_t i) { return -0.9 * std::sin(double(i) * 0.05); }

struct Writer {
    const char *name;
    // Makes the signal the table shows (C1 unless it makes another) and returns it.
    std::function<SignalRecord *(SessionRecord *)> signal;
    std::function<void(SessionRecord *, SignalRecord *)> write;
};

SignalRecord *C1(SessionRecord *r) { return &r->Signals[SignalTypeC][0]; }

TEST_F(RecordReuse, AfterEveryWriterAZoomOrScrollShowsTheNewSamples) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zarvik_record_reuse_" + std::to_string(getpid()) + ".wfm");
    const Writer writers[] = {
        {"one acquisition", C1,
         [](SessionRecord *r, SignalRecord *) {
             Acquire(r, 0);
             test_support::SettleRunLoop(r);
         }},
        {"repeated acquisitions", C1,
         [](SessionRecord *r, SignalRecord *) {
             // Two passes, then Stop: the run loop runs nested in the events, so the count is
             // checked from a call it dispatches.
             int passes = 0, last = r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle, budget = 200000;
             std::function<void()> watch = [&] {
                 const int h = r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle;
                 if (h > 0 && h != last) {
                     ++passes;
                     last = h;
                 }
                 if (--budget <= 0) return;
                 if (passes < 2) {
                     PostDeferredCall(watch);
                     return;
                 }
                 const ToolbarItemDesc &stop = r->MainItems[kMainItemStop];
                 StartCallback(stop.Toolbar, stop.Index, kEvCommit, r, 0, 0);
             };
             Acquire(r, 1);
             PostDeferredCall(watch);
             test_support::SettleRunLoop(r);
             EXPECT_GE(passes, 2);
         }},
        {"a file read into the signal", C1,
         [&file](SessionRecord *r, SignalRecord *s) {
             // C2 holds the new samples and is saved; the file's record is read into C1.
             SignalRecord *c2 = &r->Signals[SignalTypeC][1];
             ASSERT_NE(c2->Stores[0].Buffer, nullptr);
             test_support::FillWaveform(r, c2, After);
             c2->Range = s->Range;
             const TimebaseRecord &tb = r->Config.Timebases[0];
             ASSERT_EQ(SaveSignalFile(r, file.string(), {c2}, int32_t(tb.Points), tb.SampleInterval), 0);
             SignalFileReader reader;
             ASSERT_EQ(OpenSignalFile(file.string(), 1, &reader), SignalFileOpen::Ok);
             const int read = ReadSignalBlock(r, &reader, 0, s);
             EndStage(r);  // the reader's progress, as the file menu ends it
             ASSERT_EQ(read, 1);
         }},
        {"a formula computed",
         [](SessionRecord *r) -> SignalRecord * {
             SignalRecord *m1 = CreateSignal(r, SignalTypeM, 0, "", &r->FormulaRecords[0]);
             if (!m1 || AttachSignal(r, 0, m1) != 0) return nullptr;
             m1->Range = 5.0;
             return m1;
         },
         [](SessionRecord *r, SignalRecord *m1) {
             SignalSlot &slot = r->ViewRecords[0].Slots[FindSignalSlot(r, 0, m1)];
             slot.Shape = 3;
             const ToolbarItemDesc &field = slot.Toolbar[7];
             ASSERT_GT(field.ItemPanel, 0);
             SetCtrlValue(field.ItemPanel, field.ItemControl, std::string("sin(i*0.05)*(-0.9)"));
             BuildMathSignal(r, 0, FindSignalSlot(r, 0, m1));
             EndStage(r);  // its progress, as the run ends it
             ASSERT_EQ(m1->Stores[0].Complete, 1);
         }},
        {"a record of another length", C1,
         [](SessionRecord *r, SignalRecord *s) {
             TimebaseRecord &tb = r->Config.Timebases[0];
             tb.Points *= 2;
             tb.WindowLength = tb.Points * tb.SampleInterval;
             test_support::FillWaveform(r, s, After);
         }},
        {"the store freed and made again", C1,
         [](SessionRecord *r, SignalRecord *s) {
             DeleteSignalStorage(r, s);
             CreateSignalStorage(r, s);
             test_support::FillWaveform(r, s, After);
         }},
        {"the tests' fill", C1, [](SessionRecord *r, SignalRecord *s) { test_support::FillWaveform(r, s, After); }},
    };
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.name);
        Session([&](SessionRecord *r) {
            SignalRecord *s = w.signal(r);
            ASSERT_NE(s, nullptr);
            const int64_t points = r->Config.Timebases[0].Points;
            ASSERT_GE(points, 4 * kVisible);
            test_support::FillWaveform(r, s, Before);
            // A window, then one outside it: the graph keeps the whole record (the strip was
            // read with the first).
            Look(r, 0);
            ASSERT_EQ(Look(r, points - kVisible), uint64_t(points));
            ExpectShown(r, s, points - kVisible);
            w.write(r, s);
            ASSERT_EQ(s->Stores[0].Complete, 1);
            ASSERT_NE(s->Stores[0].Buffer[7], Before(7));
            // A zoom or scroll after the change shows the new samples.
            Look(r, 300);
            ExpectShown(r, s, 300);
            Look(r, 40);
            ExpectShown(r, s, 40);
            // Across the whole record: nothing read, every window and the strip drawn from the
            // kept forms.
            const int64_t now = r->Config.Timebases[0].Points;
            for (int64_t first = 0; first + kVisible <= now; first += 97) {
                EXPECT_EQ(Look(r, first), 0u) << first;
                ExpectShown(r, s, first);
            }
        });
    }
    std::filesystem::remove(file);
}

}  // namespace
