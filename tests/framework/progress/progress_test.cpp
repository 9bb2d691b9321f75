#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "framework/progress.h"
#include "framework/session.h"
#include "platform/clock/clock.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"

namespace {

// Lets unique_ptr release a record through FreeSessionRecord.
struct RecordDeleter {
    void operator()(SessionRecord *r) const { FreeSessionRecord(r); }
};
using RecordPtr = std::unique_ptr<SessionRecord, RecordDeleter>;

// A session with the oscillogram's graph panel and the control panel loaded, on the virtual clock.
class BusyState : public ::testing::Test {
protected:
    RecordPtr r{NewSessionRecord()};
    int gp = 0, arm = 0;
    void SetUp() override {
        // From here on the tests move time forward with ClockAdvance.
        ClockUseVirtual(true);
        UiEnsureApplication();
        static const bool registered = uiRegisterResource(&ZarvikResource()) >= 0;
        (void)registered;
        gp = LoadPanel(0, GP);
        arm = LoadPanel(0, ARM);
        ASSERT_GT(gp, 0);
        ASSERT_GT(arm, 0);
        r->ViewRecords[0].GraphPanel = gp;
        r->ControlPanel = arm;
        // The slide and text start hidden with recognisable contents, so a stage that must leave
        // them alone can be told from one that resets them.
        SetCtrlAttr(gp, GP_SLIDE, CtrlAttr::Visible, 0);
        SetCtrlAttr(gp, GP_TEXT, CtrlAttr::Visible, 0);
        SetCtrlValue(gp, GP_TEXT, "before");
        SetCtrlValue(gp, GP_SLIDE, 42.0);
    }
    void TearDown() override {
        // Ends the stage first, so that no progress thread is running when its panels are
        // discarded and the clock is switched back.
        EndStage(r.get());
        DiscardPanel(gp);
        DiscardPanel(arm);
        ClockUseVirtual(false);
    }
    int Visible(int control) {
        int v = -1;
        GetCtrlAttr(gp, control, CtrlAttr::Visible, &v);
        return v;
    }
    double Slide() {
        double v = -1;
        GetCtrlValue(gp, GP_SLIDE, &v);
        return v;
    }
    std::string Text() {
        std::string t;
        GetCtrlValue(gp, GP_TEXT, &t);
        return t;
    }
    int GoColour() {
        int c = -1;
        GetCtrlAttr(arm, ARM_GO, CtrlAttr::ButtonColor, &c);
        return c;
    }
    std::string GoLabel() {
        std::string t;
        GetCtrlAttr(arm, ARM_GO, CtrlAttr::LabelText, &t);
        return t;
    }
    // Lets posted events run until the slide shows the value (or a generous real-time bound).
    bool WaitForSlide(double value) {
        // Bounded by the real clock, because the virtual one stands still while this loop waits.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            ProcessSystemEvents();
            if (std::abs(Slide() - value) < 1e-6) return true;
        }
        return false;
    }
};

TEST_F(BusyState, ShortStageEntersAndLeavesTheRunningState) {
    for (int english = 0; english < 2; ++english) {
        r->LanguageFlag = english;
        // One unit short of the limit: 12582911 / 4194304 is just under 3 s, so no thread starts
        // and the slide and text are filled in but stay hidden.
        BeginStage(r.get(), StageWaveformRead, 12582911, "Чтение данных C1", 0x00FF00);
        EXPECT_EQ(r->RunningFlag.load(), 1);
        EXPECT_EQ(r->StopFlag.load(), 0);
        EXPECT_EQ(r->Progress.CurrentStage.load(), 9);
        EXPECT_EQ(r->Progress.ThreadId.load(), 0);  // under 3 s: no thread
        EXPECT_EQ(Text(), "Чтение данных C1");
        EXPECT_EQ(Slide(), 0.0);
        int fill = -1;
        GetCtrlAttr(gp, GP_SLIDE, CtrlAttr::FillColor, &fill);
        EXPECT_EQ(fill, 0x00FF00);
        EXPECT_EQ(Visible(GP_SLIDE), 0);
        EXPECT_EQ(Visible(GP_TEXT), 0);
        EXPECT_EQ(GoColour(), 0xFF0000);
        EXPECT_EQ(GoLabel(), english ? "STOP" : "СТОП");
        // Run and Stop take turns: exactly one of them is active, and it follows the running
        // state.
        EXPECT_EQ(r->MainItems[kMainItemRun].Active, 0);
        EXPECT_EQ(r->MainItems[kMainItemStop].Active, 1);
        EXPECT_DOUBLE_EQ(r->Progress.Stages[9].Rate, 4194304.0);

        EndStage(r.get());
        EXPECT_EQ(r->RunningFlag.load(), 0);
        EXPECT_EQ(r->StopFlag.load(), 1);
        // -1 stands for no current stage.
        EXPECT_EQ(r->Progress.CurrentStage.load(), -1);
        EXPECT_EQ(GoColour(), 0x9966);
        EXPECT_EQ(GoLabel(), english ? "START" : "ПУСК");
        EXPECT_EQ(r->MainItems[kMainItemRun].Active, 1);
        EXPECT_EQ(r->MainItems[kMainItemStop].Active, 0);
    }
}

TEST_F(BusyState, RunLoopStageLeavesProgressAloneAndZeroUnitsShowZero) {
    // StageNone sets the running state but leaves text, slide and current stage untouched, however
    // many units are passed.
    BeginStage(r.get(), StageNone, 999999999u, "never shown", 0x123456);
    EXPECT_EQ(Text(), "before");
    EXPECT_EQ(Slide(), 42.0);
    EXPECT_EQ(r->Progress.CurrentStage.load(), -1);
    EXPECT_EQ(r->RunningFlag.load(), 1);
    BeginStage(r.get(), StageSpectrum, 0, "spectrum", 0x123456);
    EXPECT_EQ(Slide(), 0.0);  // no work: 0, not NaN
}

TEST_F(BusyState, RepeatModeKeepsRunningUnlessQuitRequested) {
    r->Config.RepeatMode = 1;
    r->RunLoopActive = 1;  // between the passes of the run loop
    BeginStage(r.get(), StageNone, 0, "", 0);
    EndStage(r.get());
    EXPECT_EQ(r->RunningFlag.load(), 1);
    EXPECT_EQ(GoColour(), 0xFF0000);
    EXPECT_EQ(r->MainItems[kMainItemStop].Active, 1);
    r->QuitRequested = 1;
    EndStage(r.get());
    EXPECT_EQ(r->RunningFlag.load(), 0);
    EXPECT_EQ(GoColour(), 0x9966);
    EXPECT_EQ(r->MainItems[kMainItemRun].Active, 1);
}

// With repeat mode on but no run going, a stage of its own (a signal file read while idle) leaves
// the panel idle: else nothing would end the running state, and closing the panel would wait on
// it for ever.
TEST_F(BusyState, RepeatModeOutsideARunLeavesThePanelIdleAfterAStage) {
    r->Config.RepeatMode = 1;
    BeginStage(r.get(), StageFileRead, 100, "reading", 0xFF);
    EXPECT_EQ(r->RunningFlag.load(), 1);
    EndStage(r.get());
    EXPECT_EQ(r->RunningFlag.load(), 0);
    EXPECT_EQ(GoColour(), 0x9966);
    EXPECT_EQ(r->MainItems[kMainItemRun].Active, 1);
    EXPECT_EQ(r->MainItems[kMainItemStop].Active, 0);
}

TEST_F(BusyState, LongStageRunsTheProgressThreadUntilEndStage) {
    BeginStage(r.get(), StageFileRead, 12582912, "reading", 0xFF);
    EXPECT_NE(r->Progress.ThreadId.load(), 0);
    EXPECT_NE(r->Progress.Pool, 0);
    EXPECT_EQ(Visible(GP_SLIDE), 1);
    EXPECT_EQ(Visible(GP_TEXT), 1);
    ClockAdvance(1.5);
    EXPECT_TRUE(WaitForSlide(50.0));
    ClockAdvance(100.0);
    EXPECT_TRUE(WaitForSlide(100.0));                           // never past 100
    BeginStage(r.get(), StageWaveformRead, 100, "next", 0xFF);  // a stage meanwhile keeps the thread
    EXPECT_NE(r->Progress.ThreadId.load(), 0);

    EndStage(r.get());
    EXPECT_EQ(r->Progress.ThreadId.load(), 0);
    EXPECT_EQ(r->Progress.Pool, 0);
    EXPECT_EQ(Visible(GP_SLIDE), 0);
    EXPECT_EQ(Visible(GP_TEXT), 0);
    // Nothing the thread posted arrives after its stage ended.
    SetCtrlValue(gp, GP_SLIDE, 7.0);
    for (int i = 0; i < 20; ++i) ProcessSystemEvents();
    EXPECT_EQ(Slide(), 7.0);
}

TEST_F(BusyState, CheckStopSeesEventsThatStopOrQuit) {
    BeginStage(r.get(), StageMeasure, 10, "", 0);
    EXPECT_EQ(CheckStop(r.get()), 0);
    // The call only waits in the queue here. CheckStop itself runs it, and so sees the flag it
    // clears.
    PostDeferredCall([](void *d) { static_cast<SessionRecord *>(d)->RunningFlag = 0; }, r.get());
    EXPECT_EQ(CheckStop(r.get()), 1);
    // Sets the running flag again, so that the next stop can only come from the quit request.
    BeginStage(r.get(), StageMeasure, 10, "", 0);
    PostDeferredCall([](void *d) { static_cast<SessionRecord *>(d)->QuitRequested = 1; }, r.get());
    EXPECT_EQ(CheckStop(r.get()), 1);
    EXPECT_EQ(r->StopFlag.load(), 1);
}

// A record without panels must still go through a long stage, thread included, with nothing to
// draw on. This test uses the clock as it finds it.
TEST(BusyStateBare, WorksWithoutAnyPanel) {
    RecordPtr r(NewSessionRecord());
    BeginStage(r.get(), StageCalibration, 50000000u, "calibration", 0);
    EXPECT_NE(r->Progress.ThreadId.load(), 0);
    EXPECT_EQ(CheckStop(r.get()), 0);
    EndStage(r.get());
    EXPECT_EQ(r->Progress.ThreadId.load(), 0);
    EXPECT_EQ(r->RunningFlag.load(), 0);
}

}  // namespace
