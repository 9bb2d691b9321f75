// What the controls do to the driver, over the recording fake: no setting handler calls it; the
// next arming sends every value set, in the configuration's order; the single read; and a pass
// that keeps the time base it was armed with while the controls change it.
#include <gtest/gtest.h>

#include <Qt>
#include <string>
#include <vector>

#include "framework/later_routines.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "instrument/acquisition.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "sim/fake.h"
#include "tests/support/window_fixtures.h"
#include "ui/gp.h"
#include "views/channel_controls.h"
#include "views/plotting.h"
#include "views/timebase.h"

namespace {

using namespace test_support;

constexpr uint32_t kSession = 0x200;

class ControlsOverTheFake : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        ClockUseVirtual(true);
    }
    void TearDown() override { ClockUseVirtual(false); }
    std::vector<std::string> Texts(const std::string &name) {
        std::vector<std::string> out;
        for (const fake::Call &c : fake::CallsOf(name)) out.push_back(c.Text());
        return out;
    }
};

TEST_F(ControlsOverTheFake, SettingsReachTheModuleOnlyAtTheNextArming) {
    PanelWindow w(0, kSession);
    SessionRecord *r = w.r;
    SignalRecord *c1 = w.AttachChannel(0);
    ASSERT_NE(c1, nullptr);
    ToolbarItemDesc *items = r->ViewRecords[0].Slots[0].Toolbar;
    const int arm = r->ControlPanel;
    fake::Reset();

    ChooseFromItemMenu(w, items[kSlotItemRange], MRNG_RANG_1 + 4);  // 1 V
    PressItem(items[kSlotItemDcCoupling]);                          // AC
    PressItem(items[kSlotItemImpedance1M]);                         // 50 Ohm
    ChooseFromItemMenu(w, items[kSlotItemBandwidth], MFNC_RANG_2);  // 600 MHz
    ToggleItem(items[kSlotItemFilterSwitch]);
    TypeIntoItemField(items[kSlotItemFilterFrequency], "25000");
    TypeIntoItemField(items[kSlotItemZeroLevel], "0.3");
    ClickCtrl(arm, ARM_REJIM);  // channel 1 triggers
    KeyOnKnob(arm, ARM_TIME, Qt::Key_Up);
    KeyOnKnob(arm, ARM_T0, Qt::Key_Up, 2);
    SetCtrlAttr(arm, ARM_LEVEL, CtrlAttr::Increment, 0.01);
    KeyOnKnob(arm, ARM_LEVEL, Qt::Key_Up, 5);
    r->Config.TriggerSource = 3;
    PressItem(r->MainItems[kMainItemStartImpedance]);  // the start input at 50 Ohm
    r->Config.TriggerSource = 1;
    EXPECT_TRUE(fake::Calls().empty()) << fake::Log();
    EXPECT_EQ(r->SettingsChanged, 1);

    ASSERT_EQ(ArmModules(r), 0);
    EXPECT_EQ(fake::Names(),
              (std::vector<std::string>{"tolvar_configInput", "tolvar_configInput_Q", "tolvar_configFncDidgit",
                                        "tolvar_configMode", "tolvar_configTime", "tolvar_configEvents",
                                        "tolvar_configTrigger", "tolvar_configInputEx", "tolvar_configBaseFreq",
                                        "tolvar_config", "tolvar_ready_Q", "tolvar_stop", "tolvar_trigger"}));
    EXPECT_EQ(Texts("tolvar_configInput")[0], "tolvar_configInput(512, 0, 1, 1, 1, 2, *=1, *=0.3) = 0");
    EXPECT_EQ(Texts("tolvar_configFncDidgit")[0], "tolvar_configFncDidgit(512, 0, 25000) = 0");
    // 2,048 points of 0.2 ns, the trigger two grid steps in (3 x 32 samples).
    EXPECT_EQ(Texts("tolvar_configTime")[0], "tolvar_configTime(512, *=2e-10, *=4.096e-07, *=1.92e-08) = 0");
    EXPECT_EQ(Texts("tolvar_configEvents")[0], "tolvar_configEvents(512, 0, 0, 0, 0, 0, *=0, *=0.05) = 0");
    EXPECT_EQ(Texts("tolvar_configTrigger")[0], "tolvar_configTrigger(512, 1, 0) = 0");
    EXPECT_EQ(Texts("tolvar_configInputEx")[0], "tolvar_configInputEx(512, 1) = 0");
    EXPECT_EQ(r->SettingsChanged, 0);
}

TEST_F(ControlsOverTheFake, TheSingleReadReadsAReadyModuleWithoutArming) {
    PanelWindow w(0, kSession);
    SessionRecord *r = w.r;
    w.AttachChannel(0);
    w.AttachChannel(1);
    fake::Reset();
    fake::SetWaveform([](int input, uint32_t i) { return input + i * 1e-3; });

    // Ready at the first poll: one readiness query, the two reads, the stop.
    fake::QueueValue("tolvar_ready_Q", "state", {1});
    ClickCtrl(r->ControlPanel, ARM_GO_3);
    EXPECT_EQ(fake::Names(), (std::vector<std::string>{"tolvar_ready_Q", "tolvar_readWaveform", "tolvar_readWaveform",
                                                       "tolvar_stop"}));
    SignalRecord &c1 = r->Signals[SignalTypeC][0], &c2 = r->Signals[SignalTypeC][1];
    EXPECT_EQ(c1.Stores[0].Complete, 1);
    EXPECT_EQ(c2.Stores[0].Complete, 1);
    EXPECT_DOUBLE_EQ(c2.Stores[0].Buffer[10], 1.01);
    EXPECT_GT(r->ViewRecords[0].Slots[1].Plots[0].Handle, 0);
    EXPECT_EQ(r->RunningFlag.load(), 0);  // the panel is idle again

    // Not ready: the idle panel gives up at its first stop check.
    fake::Reset();
    fake::QueueValue("tolvar_ready_Q", "state", {0});
    ClickCtrl(r->ControlPanel, ARM_GO_3);
    EXPECT_EQ(fake::Names(), (std::vector<std::string>{"tolvar_ready_Q", "tolvar_stop", "tolvar_stop"}));
    EXPECT_EQ(r->RunningFlag.load(), 0);

    // During a run it is ignored.
    fake::Reset();
    r->RunLoopActive = 1;
    ClickCtrl(r->ControlPanel, ARM_GO_3);
    r->RunLoopActive = 0;
    EXPECT_TRUE(fake::Calls().empty());

    // In repeat mode too the single read leaves the panel idle.
    r->Config.RepeatMode = 1;
    fake::QueueValue("tolvar_ready_Q", "state", {1});
    ClickCtrl(r->ControlPanel, ARM_GO_3);
    EXPECT_EQ(r->RunningFlag.load(), 0);
}

TEST_F(ControlsOverTheFake, APassKeepsTheTimeBaseItWasArmedWith) {
    PanelWindow w(0, kSession);
    SessionRecord *r = w.r;
    SignalRecord *c1 = w.AttachChannel(0);
    ASSERT_NE(c1, nullptr);
    fake::Reset();
    // Arming asks once; the wait finds the module waiting, then ready.
    fake::QueueValue("tolvar_ready_Q", "state", {0, 0, 1});
    r->RunningFlag = 1;
    r->RunLoopActive = 1;  // as inside a run
    ASSERT_EQ(ArmModules(r), 0);
    EXPECT_EQ(Texts("tolvar_configTime")[0], "tolvar_configTime(512, *=2e-10, *=2.048e-07, *=0) = 0");
    // The operator doubles the record while the module waits.
    fake::Hook("tolvar_ready_Q", 2, [&] { KeyOnKnob(r->ControlPanel, ARM_TIME, Qt::Key_Up); });
    EXPECT_EQ(WaitAndReadSignals(r), 0);
    EXPECT_EQ(r->Config.Timebases[0].Points, 2048u);
    // The read asked for the armed 1,024 points and marked the store with them; the view, which
    // shows 2,048 now, does not draw it.
    const std::vector<fake::Call> reads = fake::CallsOf("tolvar_readWaveform");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_NE(reads[0].Text().find("*=1024"), std::string::npos) << reads[0].Text();
    EXPECT_EQ(c1->Stores[0].Points, 1024u);
    EXPECT_EQ(c1->Stores[0].Complete, 1);
    EXPECT_EQ(r->Armed.Kept, 0);
    RedrawView(r, 0, nullptr);
    EXPECT_EQ(r->ViewRecords[0].Slots[0].Plots[0].Handle, 0);
    // The next pass configures the new time base.
    fake::Reset();
    ASSERT_EQ(ArmModules(r), 0);
    EXPECT_EQ(Texts("tolvar_configTime")[0], "tolvar_configTime(512, *=2e-10, *=4.096e-07, *=0) = 0");
    r->RunLoopActive = 0;
    r->RunningFlag = 0;
}

TEST_F(ControlsOverTheFake, AReadOfAnotherLengthLeavesTheStoreIncomplete) {
    PanelWindow w(0, kSession);
    SessionRecord *r = w.r;
    SignalRecord *c1 = w.AttachChannel(0);
    fake::Reset();
    fake::QueueValue("tolvar_ready_Q", "state", {1});
    fake::QueueValue("tolvar_readWaveform", "points", {512});
    r->RunningFlag = 1;
    EXPECT_EQ(WaitAndReadSignals(r), 0);
    EXPECT_EQ(c1->Stores[0].Complete, 0);
    r->RunningFlag = 0;
}

}  // namespace
