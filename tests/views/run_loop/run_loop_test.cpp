// Runs of the oscillogram over the simulated module, with the virtual clock and every message
// recorded: one acquisition, repeated runs, stops, driver failures, the start button, refusals
// of signal changes while busy, and the clearing of old results.
#include "views/run_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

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
#include "tests/support/window_session.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/signal_slots.h"

namespace {

// Plays scripted operators against the whole panel, on a simulated module. A test adjusts the
// fixture's bench, then calls Session, which hands the bench to the simulator, opens the panel and
// runs the test's scenario inside its event loop. The scenario posts a run by calling the button
// callbacks directly; Settle pumps events until the run is over, and Watch slips checks and clicks
// in between. Because those checks run nested inside the run, they see its busy states. Message
// boxes are recorded as they appear and counted after Session returns.
constexpr const char *kBusyRu =
    "Панель занята. Остановите выполняемую операцию, чтобы добавить, удалить или загрузить сигнал.";

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        bench = sim::DefaultBench();
        ClockUseVirtual(true);
        ClearPopupHistory();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
    }
    void TearDown() override {
        SetPopupHook(nullptr);
        ClockUseVirtual(false);
    }
    // Opens the panel on the bench, attaches C1 (5 V range) to the oscillogram and runs the
    // scenario inside the panel's event loop; the panel is closed afterwards.
    void Session(const std::function<void(SessionRecord *)> &scenario, int english = 0) {
        SimConfigure(bench);
        ViSession rm = 0, carrier = 0;
        ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier, &rm), VI_SUCCESS);
        void *handle = nullptr;
        ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
        ASSERT_NE(handle, nullptr);
        static_cast<SessionRecord *>(handle)->LanguageFlag = english;
        UiEnsureApplication();
        PostDeferredCall([&] {
            SessionRecord *r = static_cast<SessionRecord *>(handle);
            c1 = &r->Signals[SignalTypeC][0];
            c1->RangeIndex = 6;
            c1->Range = 5.0;
            if (attachC1) AttachSignal(r, 0, c1);
            scenario(r);
            Settle(r);
            EntryClose(&handle);
        });
        EXPECT_EQ(EntryDisplay(handle), 0);
        viClose(carrier);
        viClose(rm);
    }
    static void Settle(SessionRecord *r) { test_support::SettleRunLoop(r); }
    static void Click(SessionRecord *r, int item) {
        const ToolbarItemDesc &d = r->MainItems[item];
        StartCallback(d.Toolbar, d.Index, kEvCommit, r, 0, 0);
    }
    static void StartButton(SessionRecord *r) { GOCallback(r->ControlPanel, ARM_GO, kEvCommit, r, 0, 0); }
    // Runs check() from the event loop again and again until it returns true (nested in the run's
    // stop checks while a run is on).
    static void Watch(std::function<bool()> check, int *budget) {
        PostDeferredCall([check, budget] {
            if (--*budget <= 0 || check()) return;
            Watch(check, budget);
        });
    }
    // The boxes of the run, without the companion file's warning (the test does not put that
    // library beside itself).
    static std::vector<UiPopup> RunMessages() {
        std::vector<UiPopup> out;
        for (const UiPopup &p : PopupHistory())
            if (p.text.find("libtolvar_math") == std::string::npos) out.push_back(p);
        return out;
    }
    int Messages(const std::string &part) {
        int n = 0;
        for (const UiPopup &p : PopupHistory()) n += p.text.find(part) != std::string::npos;
        return n;
    }
    int TraceCount(SessionRecord *r) {
        const int h = r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle;
        int n = -1;
        if (h <= 0 || GetPlotPointCount(r->ViewRecords[0].GraphPanel, GP_GRAPH, h, &n) != 0) return -1;
        return n;
    }
    static int Indicator(SessionRecord *r, int control) {
        int v = -1;
        GetCtrlValue(r->ControlPanel, control, &v);
        return v;
    }
    sim::BenchSpec bench;
    SignalRecord *c1 = nullptr;
    bool attachC1 = true;
};

TEST_F(RunLoopTest, OneRunDrawsTheRecordAndReturnsToIdle) {
    Session([&](SessionRecord *r) {
        ASSERT_EQ(r->ViewRecords[0].SlotCount, 1);
        r->Config.RepeatMode = 0;
        Click(r, kMainItemRun);
        EXPECT_EQ(r->RunLoopActive.load(), 1);  // posted, not yet run
        Settle(r);
        const ViewRecord &view = r->ViewRecords[0];
        const TimebaseRecord &tb = r->Config.Timebases[0];
        EXPECT_EQ(tb.Points, 1024u);
        EXPECT_EQ(c1->Stores[0].Complete, 1);
        // The trace holds the record's values, scaled to divisions of the 5 V range.
        std::vector<double> x, y;
        ASSERT_EQ(GetPlotData(view.GraphPanel, GP_GRAPH, view.Slots[0].Plots[kPlotTrace].Handle, &x, &y), 0);
        ASSERT_EQ(y.size(), 1024u);
        for (size_t i = 0; i < y.size(); i += 101) EXPECT_NEAR(y[i], c1->Stores[0].Buffer[i] / 5.0, 1e-3) << i;
        EXPECT_GT(view.Slots[0].Plots[kPlotRangeLabel].Handle, 0);
        EXPECT_GT(view.ScaleLabelPlot, 0);
        EXPECT_EQ(r->RunningFlag.load(), 0);
        EXPECT_EQ(r->MainItems[kMainItemRun].Active, 1);
        EXPECT_EQ(r->MainItems[kMainItemStop].Active, 0);
        std::string label;
        int colour = 0;
        GetCtrlAttr(r->ControlPanel, ARM_GO, CtrlAttr::LabelText, &label);
        GetCtrlAttr(r->ControlPanel, ARM_GO, CtrlAttr::ButtonColor, &colour);
        EXPECT_EQ(label, "ПУСК");
        EXPECT_EQ(colour, 0x9966);
        EXPECT_EQ(Indicator(r, ARM_WAIT), 0);
        EXPECT_EQ(Indicator(r, ARM_TRG), 0);
        EXPECT_EQ(view.LastPoints, tb.Points);
        EXPECT_EQ(view.LastSampleInterval, tb.SampleInterval);
        EXPECT_EQ(view.LastWindowLength, tb.WindowLength);
        EXPECT_EQ(r->LastDriverStatus, 0);
        EXPECT_EQ(r->RunLoopActive.load(), 0);
    });
    EXPECT_TRUE(RunMessages().empty());
}

TEST_F(RunLoopTest, RepeatModeRunsPassAfterPassUntilStop) {
    int passes = 0, lastHandle = 0, budget = 200000;
    bool busyBetween = true;
    double stoppedAt = 0.0;
    Session([&](SessionRecord *r) {
        r->Config.RepeatMode = 1;
        Click(r, kMainItemRun);
        Watch(
            [&] {
                const int h = r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle;
                if (h > 0 && h != lastHandle) {
                    lastHandle = h;
                    ++passes;
                    busyBetween &= r->RunningFlag.load() == 1 && r->MainItems[kMainItemStop].Active == 1;
                }
                if (passes < 3) return false;
                stoppedAt = Timer();
                Click(r, kMainItemStop);
                return true;
            },
            &budget);
        Settle(r);
        EXPECT_EQ(r->RunningFlag.load(), 0);
        EXPECT_EQ(r->MainItems[kMainItemRun].Active, 1);
        EXPECT_GE(Timer() - stoppedAt, 1.0 - 1e-9);  // the modules are stopped a second after Stop
    });
    EXPECT_GE(passes, 3);
    EXPECT_TRUE(busyBetween);
}

TEST_F(RunLoopTest, CycleOffEndsTheRunAfterTheCurrentPass) {
    int budget = 200000, handleAtToggle = 0;
    Session([&](SessionRecord *r) {
        ToolbarItemDesc &cycle = r->MainItems[5];
        ASSERT_GT(cycle.ItemPanel, 0);
        SetCtrlValue(cycle.ItemPanel, cycle.ItemControl, 1);
        CiklCallback(cycle.Toolbar, cycle.Index, kEvCommit, r, 0, 0);
        EXPECT_EQ(r->Config.RepeatMode, 1);
        EXPECT_EQ(Indicator(r, ARM_AUTO), 1);
        Click(r, kMainItemRun);
        Watch(
            [&] {
                if (Indicator(r, ARM_WAIT) != 1) return false;  // in the wait of a pass
                handleAtToggle = r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle;
                SetCtrlValue(cycle.ItemPanel, cycle.ItemControl, 0);
                CiklCallback(cycle.Toolbar, cycle.Index, kEvCommit, r, 0, 0);
                return true;
            },
            &budget);
        Settle(r);
        EXPECT_EQ(r->Config.RepeatMode, 0);
        EXPECT_EQ(Indicator(r, ARM_AUTO), 0);
        // The pass in progress was completed and drawn, and no other followed.
        const int drawn = r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle;
        EXPECT_GT(drawn, handleAtToggle);
        EXPECT_EQ(r->RunningFlag.load(), 0);
        EXPECT_EQ(r->MainItems[kMainItemRun].Active, 1);
        ProcessSystemEvents();
        EXPECT_EQ(r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle, drawn);
    });
}

TEST_F(RunLoopTest, StopDuringTheWaitEndsWithoutAPostPass) {
    // A trigger on input 1 that a flat input never meets: the module never gets ready.
    bench.carriers[0].modules[0].input[0] = {sim::Shape::Dc, 0.0, 1e6, 0.0, 0.5};
    int budget = 200000;
    Session([&](SessionRecord *r) {
        r->Config.TriggerSource = 1;
        r->Config.TriggerLevel1 = 0.5;
        r->Config.AutoTrigger = 0;
        r->Config.RepeatMode = 1;
        r->SettingsChanged = 1;
        Click(r, kMainItemRun);
        Watch(
            [&] {
                if (Indicator(r, ARM_WAIT) != 1) return false;
                Click(r, kMainItemStop);
                // Idle at once, before the loop has even seen the stop.
                EXPECT_EQ(r->MainItems[kMainItemRun].Active, 1);
                return true;
            },
            &budget);
        Settle(r);
        EXPECT_EQ(r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle, 0);
        EXPECT_EQ(r->LastDriverStatus, -1);
        EXPECT_EQ(r->RunningFlag.load(), 0);
    });
    EXPECT_TRUE(RunMessages().empty());
}

struct FailureCase {
    const char *name;
    const char *call;
    int use;
    int32_t status;
    int64_t readEnd;  // the simulated read ends early there (-1: no)
    bool postPass;    // the post-acquisition pass ran
    int messages;     // boxes shown
};

class RunLoopFailureTest : public RunLoopTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RunLoopFailureTest, DriverResultsEndTheRunOrLetThePostPassRun) {
    const FailureCase &c = GetParam();
    if (c.call) bench.faults.push_back({c.call, c.use, c.status});
    bench.carriers[0].modules[0].readEnd = c.readEnd;
    Session([&](SessionRecord *r) {
        r->Config.RepeatMode = std::string(c.name) == "arming fails in repeat mode" ? 1 : 0;
        r->TimebaseChangedSinceRun = 1;  // the post pass clears it
        Click(r, kMainItemRun);
        Settle(r);
        EXPECT_EQ(r->TimebaseChangedSinceRun == 0, c.postPass) << c.name;
        EXPECT_EQ(r->LastDriverStatus, c.status) << c.name;
        EXPECT_EQ(r->RunningFlag.load(), 0);
        EXPECT_EQ(r->MainItems[kMainItemRun].Active, 1);
        EXPECT_EQ(r->MainItems[kMainItemStop].Active, 0);
    });
    EXPECT_EQ(int(RunMessages().size()), c.messages) << c.name;
    // Shown by the driver-error rule: the module's name, the call, the driver's text.
    for (const UiPopup &p : RunMessages()) {
        EXPECT_EQ(p.text.rfind("ЗАРВИК", 0), 0u) << p.text;
        EXPECT_NE(p.text.find(std::string(c.call) + ": "), std::string::npos) << p.text;
    }
}

// Both status codes are negative as int32_t, since their top bit is set, so the sign does not
// separate a warning from a failure: 0xBFFC0810 lets the post pass run without a box, 0xBFFC0011
// ends the run with one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLoopFailureTest,
    ::testing::Values(FailureCase{"read warning", nullptr, 1, int32_t(0xBFFC0810), 500, true, 0},
                      FailureCase{"read fails", "tolvar_readWaveform", 1, int32_t(0xBFFC0011), -1, false, 1},
                      FailureCase{"readiness fails", "tolvar_ready_Q", 3, int32_t(0xBFFC0011), -1, false, 1},
                      FailureCase{"arming fails in repeat mode", "tolvar_trigger", 1, int32_t(0xBFFC0011), -1, false,
                                  1}),
    [](const auto &info) {
        // GoogleTest allows letters, digits and underscores in these names, and they must be
        // unique: "read warning" becomes read_warning.
        std::string n = info.param.name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(RunLoopTest, RunWithAnEmptyViewDoesNothingAndTwoClicksGiveOneRun) {
    attachC1 = false;
    Session([&](SessionRecord *r) {
        Click(r, kMainItemRun);
        EXPECT_EQ(r->RunLoopActive.load(), 0);
        EXPECT_EQ(r->RunningFlag.load(), 0);
        AttachSignal(r, 0, c1);
        r->Config.RepeatMode = 0;
        Click(r, kMainItemRun);
        Click(r, kMainItemRun);  // refused: the first run is still posted
        // 0 says that no second run was posted; one pending or active run at a time is the rule
        // that RunLoopActive keeps.
        EXPECT_EQ(PostRunLoop(r), 0);
        const int before = r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle;
        Settle(r);
        const int first = r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle;
        EXPECT_NE(first, before);
        ProcessSystemEvents();
        // No second run follows.
        EXPECT_EQ(r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle, first);
    });
}

TEST_F(RunLoopTest, StartButtonStartsWhenIdleAndStopsWhenRed) {
    attachC1 = false;
    int budget = 200000;
    Session([&](SessionRecord *r) {
        // Empty view: the start button still starts; Stop from the toolbar ends it.
        r->Config.RepeatMode = 1;
        StartButton(r);
        EXPECT_EQ(r->RunLoopActive.load(), 1);
        Watch(
            [&] {
                if (r->MainItems[kMainItemStop].Active != 1) return false;
                Click(r, kMainItemStop);
                return true;
            },
            &budget);
        Settle(r);
        EXPECT_EQ(r->RunningFlag.load(), 0);
        // With C1: started, then stopped by the button itself while red.
        AttachSignal(r, 0, c1);
        StartButton(r);
        budget = 200000;
        Watch(
            [&] {
                int colour = 0;
                GetCtrlAttr(r->ControlPanel, ARM_GO, CtrlAttr::ButtonColor, &colour);
                if (colour != 0xFF0000) return false;
                StartButton(r);
                EXPECT_EQ(r->RunningFlag.load(), 0);
                return true;
            },
            &budget);
        Settle(r);
        int colour = 0;
        GetCtrlAttr(r->ControlPanel, ARM_GO, CtrlAttr::ButtonColor, &colour);
        EXPECT_EQ(colour, 0x9966);
        EXPECT_EQ(r->MainItems[kMainItemRun].Active, 1);
    });
}

TEST_F(RunLoopTest, SignalChangesAreRefusedWhileARunIsActive) {
    int budget = 200000;
    Session([&](SessionRecord *r) {
        r->Config.RepeatMode = 1;
        Click(r, kMainItemRun);
        SignalRecord *c2 = &r->Signals[SignalTypeC][1];
        Watch(
            [&] {
                if (r->MainItems[kMainItemStop].Active != 1) return false;
                EXPECT_EQ(SignalChangeRefused(r), 1);
                // The safety nets: nothing is removed or added under the run.
                DetachSignals(r, 0, c1);
                EXPECT_EQ(r->ViewRecords[0].SlotCount, 1);
                EXPECT_EQ(AttachSignal(r, 0, c2), -1);
                EXPECT_EQ(CreateSignal(r, SignalTypeF, 0, "x.wfm", nullptr), nullptr);
                EXPECT_EQ(r->ViewRecords[0].SlotCount, 1);
                EXPECT_EQ(r->RunLoopActive.load(), 1);
                Click(r, kMainItemStop);
                return true;
            },
            &budget);
        Settle(r);
        EXPECT_EQ(SignalChangeRefused(r), 0);
        EXPECT_EQ(AttachSignal(r, 0, c2), 0);
        EXPECT_EQ(r->ViewRecords[0].SlotCount, 2);
        // A long analysis stage outside a run: removals are refused the same way.
        r->Config.RepeatMode = 0;
        BeginStage(r, StageSpectrum, 1000, "", 0);
        EXPECT_EQ(SignalChangeRefused(r), 1);
        DetachSignals(r, 0, c2);
        EXPECT_EQ(r->ViewRecords[0].SlotCount, 2);
        EndStage(r);
        DetachSignals(r, 0, c2);
        EXPECT_EQ(r->ViewRecords[0].SlotCount, 1);
    });
    EXPECT_EQ(Messages(kBusyRu), 2);
}

TEST_F(RunLoopTest, ClearingLeavesNoPlotsAndResetsTheResultColumns) {
    Session([&](SessionRecord *r) {
        r->Config.RepeatMode = 0;
        Click(r, kMainItemRun);
        Settle(r);
        ASSERT_GT(r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle, 0);
        int rows = 0;
        // rows stays 0 when there is no measurement table or it is empty, and the cell checks at
        // the end are then skipped.
        if (r->MeasurePanel > 0 && GetNumTableRows(r->MeasurePanel, MSR_TABLE, &rows) == 0 && rows > 0) {
            SetTableCellValue(r->MeasurePanel, MSR_TABLE, 1, 3, "1.0");
            SetTableCellValue(r->MeasurePanel, MSR_TABLE, 1, 2, "keep");
        }
        ClearResults(r);
        for (int v = 0; v < 3; ++v) {
            graph::GraphWidget *g = GraphWidgetOf(r->ViewRecords[v].GraphPanel, GP_GRAPH);
            if (g) EXPECT_TRUE(g->PlotHandles().empty()) << v;
        }
        EXPECT_EQ(r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle, 0);
        int impRows = -1;
        if (r->PulsePanel > 0 && GetNumTableRows(r->PulsePanel, IMP_TABLE, &impRows) == 0) EXPECT_EQ(impRows, 0);
        if (rows > 0) {
            std::string result, kept;
            GetTableCellValue(r->MeasurePanel, MSR_TABLE, 1, 3, &result);
            GetTableCellValue(r->MeasurePanel, MSR_TABLE, 1, 2, &kept);
            // A cleared result reads "-" and its row remains, whereas the pulse table loses its
            // rows altogether.
            EXPECT_EQ(result, "-");
            EXPECT_EQ(kept, "keep");
        }
    });
}

TEST_F(RunLoopTest, ThePostPassRunsOnlyTheAnalysesWhosePanesAreShown) {
    Session([&](SessionRecord *r) {
        r->Config.RepeatMode = 0;
        ASSERT_EQ(AttachSignal(r, 1, c1), 0);
        ASSERT_EQ(AttachSignal(r, 2, c1), 0);
        ViewRecord &histogram = r->ViewRecords[2];
        histogram.HistogramRegion.From = 0.0;
        histogram.HistogramRegion.To = r->Config.Timebases[0].WindowLength;
        // PaneShown[2] goes with view 1 and the spectrum, PaneShown[3] with view 2 and the
        // histogram: the index is one above the view's. The signal is attached to both views, so
        // it is the hidden pane that holds the spectrum back.
        r->PaneShown[2] = 0;
        r->PaneShown[3] = 1;
        Click(r, kMainItemRun);
        Settle(r);
        EXPECT_EQ(c1->Stores[1].Complete, 0);  // no spectrum
        const int slot = FindSignalSlot(r, 2, c1);
        ASSERT_GE(slot, 0);
        EXPECT_GT(histogram.Slots[slot].Plots[kPlotTrace].Handle, 0);
        EXPECT_EQ(r->RunningFlag.load(), 0);
        EXPECT_EQ(r->MainItems[kMainItemRun].Active, 1);
        // The spectrum pane shown: the pass computes it too.
        r->PaneShown[2] = 1;
        Click(r, kMainItemRun);
        Settle(r);
        EXPECT_EQ(c1->Stores[1].Complete, 1);
    });
}

TEST_F(RunLoopTest, ALongRecordIsDrawnFromItsOverviewAndZoomedAtFullResolution) {
    Session([&](SessionRecord *r) {
        r->Config.RepeatMode = 0;
        TimebaseRecord &tb = r->Config.Timebases[0];
        tb.Points = 16777216;
        tb.SampleInterval = 0.2e-9;
        tb.WindowLength = tb.Points * tb.SampleInterval;
        ViewRecord &view = r->ViewRecords[0];
        view.FirstPoint = 0;
        view.VisiblePoints = tb.Points;
        r->SettingsChanged = 1;
        Click(r, kMainItemRun);
        Settle(r);
        ASSERT_EQ(c1->Stores[0].Complete, 1);
        EXPECT_EQ(c1->Stores[0].HasOverview, 1);
        // The overview has one value per block of 1024 samples, 16777216 / 1024 = 16384, and
        // DecimationFactor reports that ratio.
        EXPECT_EQ(TraceCount(r), 16384);
        EXPECT_DOUBLE_EQ(view.DecimationFactor, 1024.0);
        // The middle half of the record, from 1/4 to 3/4. No new run is made: the redraw alone
        // goes back to the full samples, so the factor drops to 1.
        view.FirstPoint = 4194304;
        view.VisiblePoints = 8388608;
        RedrawView(r, 0, c1);
        EXPECT_EQ(TraceCount(r), 8388608);
        EXPECT_DOUBLE_EQ(view.DecimationFactor, 1.0);
    });
}

// Pictures of the window after a run, for a person to look at: trace, range and scale labels.
TEST_F(RunLoopTest, PicturesAfterARunInBothLanguages) {
    for (int english = 0; english < 2; ++english) {
        Session(
            [&](SessionRecord *r) {
                r->Config.RepeatMode = 0;
                // Ten periods of the 1 MHz sine across the window, at full height of the 1 V range.
                c1->RangeIndex = 4;
                c1->Range = 1.0;
                TimebaseRecord &tb = r->Config.Timebases[0];
                tb.SampleInterval = 10e-9;
                tb.WindowLength = tb.Points * tb.SampleInterval;
                r->SettingsChanged = 1;
                Click(r, kMainItemRun);
                Settle(r);
                ASSERT_GT(r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle, 0);
                const std::string file = english ? "run_loop_en.png" : "run_loop_ru.png";
                EXPECT_EQ(SavePanelImage(r->MainPanel, file.c_str()), 0);
            },
            english);
    }
}

}  // namespace
