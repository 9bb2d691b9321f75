// The trigger chosen in the toolbar over the simulated module: in repeat mode a periodic signal
// stands still from pass to pass, crossing the level at the trigger position with the chosen
// slope, and the level cursor sits on the level; with the program trigger it does not.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "drivers/visa.h"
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
#include "ui/gp.h"
#include "views/cursors.h"
#include "views/plotting.h"
#include "views/signal_slots.h"

namespace {

constexpr double kDt = 10e-9;  // ten periods of the bench's sine of about 1 MHz in 1,024 samples
constexpr int kTriggerSample = 320;

class TriggerRun : public ::testing::Test {
protected:
    void SetUp() override {
        ClockUseVirtual(true);
        ClearPopupHistory();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        // A sine whose phase moves from one millisecond of the clock to the next, so that
        // records taken without a trigger start anywhere in its period.
        sim::BenchSpec bench = sim::DefaultBench();
        bench.carriers[0].modules[0].input[0].frequency = 1.0003e6;
        SimConfigure(bench);
    }
    void TearDown() override {
        SetPopupHook(nullptr);
        ClockUseVirtual(false);
    }
    // Opens the panel on the bench with C1 on the 5 V range in the oscillogram, ten periods of its
    // sine in the window, and runs the scenario inside the panel's event loop.
    void Session(const std::function<void(SessionRecord *)> &scenario) {
        ViSession rm = 0, carrier = 0;
        ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier, &rm), VI_SUCCESS);
        void *handle = nullptr;
        ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
        UiEnsureApplication();
        PostDeferredCall([&] {
            SessionRecord *r = static_cast<SessionRecord *>(handle);
            c1 = &r->Signals[SignalTypeC][0];
            c1->RangeIndex = 6;
            c1->Range = 5.0;
            AttachSignal(r, 0, c1);
            TimebaseRecord &tb = r->Config.Timebases[0];
            tb.SampleInterval = kDt;
            tb.WindowLength = tb.Points * kDt;
            tb.TriggerPosition = kTriggerSample * kDt;
            r->SettingsChanged = 1;
            scenario(r);
            Settle(r);
            EntryClose(&handle);
        });
        EXPECT_EQ(EntryDisplay(handle), 0);
        viClose(carrier);
        viClose(rm);
    }
    static void Settle(SessionRecord *r) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (r->RunLoopActive.load() && std::chrono::steady_clock::now() < deadline) ProcessSystemEvents();
        ProcessSystemEvents();
    }
    // Runs repeated acquisitions until `passes` records were drawn and keeps each record. The
    // watch runs from the event loop, nested in the run's stop checks, and presses Stop.
    std::vector<std::vector<double>> Records(SessionRecord *r, int passes) {
        std::vector<std::vector<double>> records;
        int lastHandle = 0, budget = 200000;
        std::function<void()> watch = [&] {
            if (--budget <= 0) return;
            const int h = r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle;
            if (h > 0 && h != lastHandle) {
                lastHandle = h;
                records.emplace_back(c1->Stores[0].Buffer, c1->Stores[0].Buffer + 1024);
            }
            if (int(records.size()) >= passes) {
                test_support::ClickItem(r->MainItems[kMainItemStop]);
                return;
            }
            PostDeferredCall(watch);
        };
        r->Config.RepeatMode = 1;
        test_support::ClickItem(r->MainItems[kMainItemRun]);
        PostDeferredCall(watch);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((r->RunLoopActive.load() || int(records.size()) < passes) && budget > 0 &&
               std::chrono::steady_clock::now() < deadline)
            ProcessSystemEvents();
        Settle(r);
        return records;
    }
    // The largest difference between two records, sample by sample.
    static double Apart(const std::vector<double> &a, const std::vector<double> &b) {
        double d = 0.0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
        return d;
    }
    SignalRecord *c1 = nullptr;
};

TEST_F(TriggerRun, AChannelTriggerHoldsTheSineStillAtTheLevel) {
    Session([&](SessionRecord *r) {
        // The program trigger: every pass starts somewhere else in the period.
        std::vector<std::vector<double>> free = Records(r, 4);
        ASSERT_EQ(free.size(), 4u);
        double most = 0.0;
        for (size_t k = 1; k < free.size(); ++k) most = std::max(most, Apart(free[k - 1], free[k]));
        EXPECT_GT(most, 0.5);

        // Channel 1, rising, 0.5 V: chosen in the toolbar and typed into the level field.
        ASSERT_TRUE(test_support::ChooseFromMenu(r->MainItems[kMainItemTriggerMode], MSRC_SRCE_1));
        test_support::TypeValue(r->MainItems[kMainItemLevel1].PopupPanelHandle, 2, "0.5");
        ASSERT_DOUBLE_EQ(r->Config.TriggerLevel1, 0.5);
        for (int slope : {0, 1}) {
            if (slope == 1) test_support::ClickItem(r->MainItems[kMainItemRise]);
            ASSERT_EQ(r->Config.TriggerSlope, slope);
            std::vector<std::vector<double>> held = Records(r, 4);
            ASSERT_EQ(held.size(), 4u);
            // The first record may still be of the earlier setting; the others stand still
            // (within the module's jitter of a sample) and cross the level at the trigger position.
            for (size_t k = 2; k < held.size(); ++k) EXPECT_LT(Apart(held[k - 1], held[k]), 0.15) << slope;
            const std::vector<double> &last = held.back();
            EXPECT_NEAR(last[kTriggerSample], 0.5, 0.1) << slope;
            const double rise = last[kTriggerSample + 5] - last[kTriggerSample - 5];
            EXPECT_GT(slope == 0 ? rise : -rise, 0.3) << slope;
        }
        // The level cursor: a long cross at the trigger position and the level's height.
        double x = 0, y = 0;
        GetGraphCursor(r->ViewRecords[0].GraphPanel, GP_GRAPH, 3, &x, &y);
        EXPECT_NEAR(x, kTriggerSample * kDt, 1e-15);
        EXPECT_NEAR(y, LevelToHeight(r, 0.5), 1e-12);
        EXPECT_NEAR(y, 0.5 / 5.0, 1e-12);
        int colour = 0;
        GetCursorAttribute(r->ViewRecords[0].GraphPanel, GP_GRAPH, 3, CursorAttr::Color, &colour);
        EXPECT_EQ(colour, kLevelCursorColour);
        EXPECT_EQ(SavePanelImage(r->MainPanel, "trigger_run_ru.png"), 0);
    });
}

}  // namespace
