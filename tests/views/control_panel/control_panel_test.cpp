// The control panel on the built window, driven through its widgets: the knobs turned with arrow
// keys (trigger delay, window, time step, level, zero level and range) and their readouts, the
// channel buttons, the mode, repeat and auto-trigger switches, print, clear and exit.
#include <gtest/gtest.h>

#include <Qt>
#include <cmath>
#include <filesystem>
#include <string>

#include "framework/later_routines.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "tests/support/window_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/channel_controls.h"
#include "views/cursors.h"
#include "views/plotting.h"
#include "views/signal_slots.h"
#include "views/timebase.h"

namespace {

using namespace test_support;

class ControlPanel : public ::testing::Test {
protected:
    PanelWindow w;
    SessionRecord *r = w.r;
    int arm = r->ControlPanel;
    TimebaseRecord &Tb() { return r->Config.Timebases[0]; }
    double Knob(int control) { return FieldValue(arm, control); }
    int Int(int control) {
        int v = -1;
        GetCtrlValue(arm, control, &v);
        return v;
    }
    int Dimmed(int control) {
        int v = -1;
        GetCtrlAttr(arm, control, CtrlAttr::Dimmed, &v);
        return v;
    }
    int Readout(int control) {
        int v = -1;
        GetCtrlAttr(arm, control, kCtrlAttrKnobReadout, &v);
        return v;
    }
    void SetReadout(int control, int on) { SetCtrlAttr(arm, control, kCtrlAttrKnobReadout, on); }
    void Timebase(uint32_t points, double dt, int source = 0, double position = 0) {
        Tb().Points = points;
        Tb().SampleInterval = dt;
        Tb().TriggerPosition = position;
        r->Config.TriggerSource = int16_t(source);
        UpdateTriggerControls(r);  // as the source menu does: the level and delay knobs follow it
        ApplyTimebase(r);
        r->SettingsChanged = 0;
    }
    // A knob's value as if the operator had turned it there, with the event the knob raises.
    void TurnTo(int control, double value) {
        SetCtrlValue(arm, control, value);
        ARMCallback(arm, control, kEvValueChanged, nullptr, 0, 0);
    }
    int ButtonOf(const SignalRecord *s) { return s->ControlButton; }
    int ButtonValue(const SignalRecord *s) { return Int(s->ControlButton); }
};

TEST_F(ControlPanel, TheDelayKnobKeepsTheTriggerPositionOnTheGrid) {
    Timebase(2048, 1e-9, 1, 992e-9);
    KeyOnKnob(arm, ARM_T0, Qt::Key_Up);
    EXPECT_NEAR(Tb().TriggerPosition, 1024e-9, 1e-18);
    EXPECT_NEAR(ItemFieldValue(r->MainItems[kMainItemPretrigger]), 1024e-9, 1e-18);
    EXPECT_EQ(r->SettingsChanged, 1);
    struct Case {
        double turned, stored;
    } cases[] = {{1000e-9, 992e-9}, {1010e-9, 1024e-9}, {0, 32e-9}, {5e-6, 2016e-9}};
    for (const Case &c : cases) {
        TurnTo(ARM_T0, c.turned);
        EXPECT_NEAR(Tb().TriggerPosition, c.stored, 1e-18) << c.turned;
        EXPECT_NEAR(Knob(ARM_T0), c.stored, 1e-18) << c.turned;
        EXPECT_NEAR(ItemFieldValue(r->MainItems[kMainItemPretrigger]), c.stored, 1e-18) << c.turned;
    }
    // At its lower end a turn down changes nothing.
    TurnTo(ARM_T0, 32e-9);
    r->SettingsChanged = 0;
    KeyOnKnob(arm, ARM_T0, Qt::Key_Down);
    EXPECT_NEAR(Tb().TriggerPosition, 32e-9, 1e-18);
    EXPECT_EQ(r->SettingsChanged, 0);
}

TEST_F(ControlPanel, TheWindowKnobHalvesDoublesOrReplaces) {
    Timebase(2048, 1e-9);
    KeyOnKnob(arm, ARM_TIME, Qt::Key_Up);
    EXPECT_EQ(Tb().Points, 4096u);
    EXPECT_EQ(Tb().SampleInterval, 1e-9);
    EXPECT_EQ(Knob(ARM_TIME), 4096e-9);
    KeyOnKnob(arm, ARM_TIME, Qt::Key_Down, 2);
    EXPECT_EQ(Tb().Points, 1024u);
    EXPECT_EQ(r->SettingsChanged, 1);
    // At 1,024 points one increment down is no window: the knob stops at its lowest, which is
    // taken as the window (1,024 samples of 0.2 ns).
    KeyOnKnob(arm, ARM_TIME, Qt::Key_Down);
    EXPECT_EQ(Tb().Points, 1024u);
    EXPECT_EQ(Tb().SampleInterval, 0.2e-9);
    EXPECT_EQ(Knob(ARM_TIME), 2.048e-7);
    // Any other value becomes the window, fitted: 15,000 samples of 0.2 ns, then 5e11 samples,
    // one entry up and the interval of 2^30 samples.
    TurnTo(ARM_TIME, 3e-6);
    EXPECT_EQ(Tb().Points, 16384u);
    EXPECT_EQ(Tb().SampleInterval, 0.2e-9);
    TurnTo(ARM_TIME, 100.0);
    EXPECT_EQ(Tb().Points, 1u << 30);
    EXPECT_EQ(Tb().SampleInterval, 100e-9);
}

TEST_F(ControlPanel, TheTimeStepKnobDoublesAndHalvesStepByStep) {
    Timebase(1024, 0.2e-9);
    EXPECT_EQ(Int(ARM_TIME_2), 0);
    KeyOnKnob(arm, ARM_TIME_2, Qt::Key_Up);
    EXPECT_EQ(Tb().Points, 2048u);
    EXPECT_EQ(Int(ARM_TIME_2), 1);
    EXPECT_EQ(TimeStepKnobPosition(), 1);
    // Ten notches at once: each doubles in turn.
    KeyOnKnob(arm, ARM_TIME_2, Qt::Key_PageUp);
    EXPECT_EQ(Tb().Points, 2048u << 10);
    EXPECT_EQ(Tb().SampleInterval, 0.2e-9);
    EXPECT_EQ(Int(ARM_TIME_2), 11);
    // Three steps in one turn give what three single steps give.
    Timebase(4096, 5e-9);
    const int q = TimeStepKnobPosition();
    TurnTo(ARM_TIME_2, q + 3);
    const uint32_t together = Tb().Points;
    const double togetherDt = Tb().SampleInterval;
    Timebase(4096, 5e-9);
    for (int i = 0; i < 3; ++i) KeyOnKnob(arm, ARM_TIME_2, Qt::Key_Up);
    EXPECT_EQ(Tb().Points, together);
    EXPECT_EQ(Tb().SampleInterval, togetherDt);
    EXPECT_EQ(Tb().Points * Tb().SampleInterval, 8 * 4096 * 5e-9);
    // Halving at the finest interval keeps it.
    Timebase(2048, 0.2e-9);
    KeyOnKnob(arm, ARM_TIME_2, Qt::Key_Down);
    EXPECT_EQ(Tb().Points, 1024u);
    EXPECT_EQ(Tb().SampleInterval, 0.2e-9);
    EXPECT_EQ(Int(ARM_TIME_2), 0);
    r->SettingsChanged = 0;
    KeyOnKnob(arm, ARM_TIME_2, Qt::Key_Down);  // the knob's end: nothing moves
    EXPECT_EQ(r->SettingsChanged, 0);
    // The longest record at the longest interval: nothing to double.
    Timebase(1u << 30, 1e-6);
    EXPECT_EQ(Int(ARM_TIME_2), 32);
    KeyOnKnob(arm, ARM_TIME_2, Qt::Key_Up);
    EXPECT_EQ(Tb().Points, 1u << 30);
    // After a toolbar change the next step is one step from where the toolbar left the knob.
    Timebase(1024, 1e-9);
    PressItem(r->ViewRecords[0].ViewToolbar[13]);  // dt max: 1 us
    EXPECT_EQ(Int(ARM_TIME_2), 12);
    EXPECT_EQ(TimeStepKnobPosition(), 12);
    KeyOnKnob(arm, ARM_TIME_2, Qt::Key_Up);
    EXPECT_EQ(Tb().Points, 2048u);
    EXPECT_EQ(Tb().SampleInterval, 1e-6);
}

TEST_F(ControlPanel, TheLevelKnobIsMirroredOnTheToolbar) {
    r->Config.TriggerSource = 1;
    UpdateTriggerControls(r);
    SetCtrlAttr(arm, ARM_LEVEL, CtrlAttr::Increment, 0.05);
    KeyOnKnob(arm, ARM_LEVEL, Qt::Key_Up, 3);
    EXPECT_DOUBLE_EQ(r->Config.TriggerLevel1, 0.15);
    EXPECT_DOUBLE_EQ(ItemFieldValue(r->MainItems[kMainItemLevel1]), 0.15);
    const CursorRecord &level = r->ViewRecords[0].Cursors[2];
    EXPECT_EQ(level.X, Tb().TriggerPosition);
    EXPECT_DOUBLE_EQ(level.Y, LevelToHeight(r, 0.15));  // the level's height on its trace
}

TEST_F(ControlPanel, ReadoutsFollowCommitsClicksAndFocus) {
    Timebase(1024, 1e-9, 1);
    SetReadout(ARM_TIME, 0);
    KeyOnKnob(arm, ARM_TIME_2, Qt::Key_Up);  // a time knob's commit shows the window's readout
    EXPECT_EQ(Readout(ARM_TIME), 1);
    SetReadout(ARM_LEVEL, 1);
    KeyOnKnob(arm, ARM_LEVEL, Qt::Key_Up);  // another knob's commit hides its own
    EXPECT_EQ(Readout(ARM_LEVEL), 0);
    ClickCtrl(arm, ARM_LEVEL);  // a click toggles it
    EXPECT_EQ(Readout(ARM_LEVEL), 1);
    ClickCtrl(arm, ARM_LEVEL);
    EXPECT_EQ(Readout(ARM_LEVEL), 0);
    ClickCtrl(arm, ARM_TIME_2);  // the step knob toggles the window's
    EXPECT_EQ(Readout(ARM_TIME), 0);
    SetReadout(ARM_T0, 0);
    ClickCtrl(arm, ARM_T0);
    EXPECT_EQ(Readout(ARM_T0), 1);
    ARMCallback(arm, ARM_T0, kEvLostFocus, nullptr, 0, 0);
    EXPECT_EQ(Readout(ARM_T0), 0);
    ClickCtrl(arm, ARM_TIME);
    ARMCallback(arm, ARM_TIME, kEvLostFocus, nullptr, 0, 0);  // the time knobs keep theirs
    EXPECT_EQ(Readout(ARM_TIME), 1);
    ClickCtrl(arm, ARM_VOLT);  // the range knob has none to toggle
    EXPECT_EQ(Readout(ARM_VOLT), 0);
}

TEST_F(ControlPanel, ChannelButtonsRemoveRestoreAndSelect) {
    SignalRecord *c1 = w.AttachChannel(0), *c2 = w.AttachChannel(1);
    ASSERT_TRUE(c1 && c2);
    ViewRecord &view = r->ViewRecords[0];
    // Select C2: its settings panel appears beside its row, C1's goes; the knobs act on C2.
    ClickCtrl(arm, ButtonOf(c2));
    EXPECT_EQ(ButtonValue(c2), 1);
    EXPECT_EQ(ButtonValue(c1), 0);
    EXPECT_EQ(r->ActiveSlot, 1);
    int top = 0, left = 0, shown = 0;
    GetPanelAttr(view.Slots[1].Panel, PanelAttr::Top, &top);
    GetPanelAttr(view.Slots[1].Panel, PanelAttr::Left, &left);
    EXPECT_EQ(top, 65);
    EXPECT_EQ(left, 54);
    GetPanelAttr(view.Slots[0].Panel, PanelAttr::Visible, &shown);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Dimmed(ARM_VOLT), 0);
    KeyOnKnob(arm, ARM_VOLT, Qt::Key_Down);
    EXPECT_EQ(c2->RangeIndex, 5u);
    EXPECT_EQ(c1->RangeIndex, 6u);
    KeyOnKnob(arm, ARM_OFFSET, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(c2->Channel->ZeroOffset, 2.5 * 0.002);
    EXPECT_DOUBLE_EQ(ItemFieldValue(view.Slots[1].Toolbar[kSlotItemZeroLevel]), 2.5 * 0.002);
    // Remove C1 (its button off): C2 stays selected and keeps the knobs.
    ClickCtrl(arm, ButtonOf(c1));  // 0 -> 1 selects C1 first
    EXPECT_EQ(r->ActiveSlot, 0);
    ClickCtrl(arm, ButtonOf(c1));  // 1 -> 0 removes it
    EXPECT_EQ(view.SlotCount, 1);
    EXPECT_EQ(view.Slots[0].Signal, c2);
    EXPECT_EQ(r->ActiveSlot, -1);
    EXPECT_EQ(Dimmed(ARM_OFFSET), 1);
    EXPECT_EQ(Dimmed(ARM_VOLT), 1);
    // Press again: C1 comes back, not selected.
    ClickCtrl(arm, ButtonOf(c1));
    EXPECT_EQ(view.SlotCount, 2);
    EXPECT_EQ(view.Slots[0].Signal, c1);
    EXPECT_EQ(ButtonValue(c1), 0);
    // Attaching C1 while C2 is selected leaves the knobs on C2, whose slot moved.
    ClickCtrl(arm, ButtonOf(c1));
    ClickCtrl(arm, ButtonOf(c1));  // C1 out again
    ClickCtrl(arm, ButtonOf(c2));  // 0 -> 1: C2 selected
    ASSERT_EQ(view.Slots[r->ActiveSlot].Signal, c2);
    ClickCtrl(arm, ButtonOf(c1));  // C1 in, before C2
    EXPECT_EQ(view.Slots[r->ActiveSlot].Signal, c2);
    EXPECT_EQ(r->ActiveSlot, 1);
    KeyOnKnob(arm, ARM_VOLT, Qt::Key_Down);
    EXPECT_EQ(c2->RangeIndex, 4u);
    EXPECT_EQ(c1->RangeIndex, 6u);
}

TEST_F(ControlPanel, AButtonsStateNotItsColourTellsWhetherItsChannelIsShown) {
    SignalRecord *c1 = w.AttachChannel(0);
    // The off colour of a channel not shown, while it is shown: the button still selects.
    SetCtrlAttr(arm, ButtonOf(c1), CtrlAttr::OffColor, 0xE0E0E0);
    ClickCtrl(arm, ButtonOf(c1));
    EXPECT_EQ(r->ViewRecords[0].SlotCount, 1);
    EXPECT_EQ(r->ActiveSlot, 0);
}

TEST_F(ControlPanel, ChannelButtonsAreRefusedDuringARun) {
    SignalRecord *c1 = w.AttachChannel(0), *c2 = &r->Signals[SignalTypeC][1];
    r->RunLoopActive = 1;
    ClickCtrl(arm, ButtonOf(c2));  // would attach
    EXPECT_EQ(r->ViewRecords[0].SlotCount, 1);
    EXPECT_EQ(ButtonValue(c2), 0);
    ClickCtrl(arm, ButtonOf(c1));  // 0 -> 1: selecting is no signal change
    EXPECT_EQ(r->ActiveSlot, 0);
    ClickCtrl(arm, ButtonOf(c1));  // would detach
    EXPECT_EQ(r->ViewRecords[0].SlotCount, 1);
    EXPECT_EQ(ButtonValue(c1), 1);
    r->RunLoopActive = 0;
    int busy = 0;
    for (const UiPopup &p : PopupHistory()) busy += p.text.find("Панель занята") != std::string::npos;
    EXPECT_EQ(busy, 2);
}

TEST_F(ControlPanel, KnobsOfAnotherViewsSlotChangeNothing) {
    SignalRecord *c1 = w.AttachChannel(0);
    ASSERT_EQ(AttachSignal(r, 1, c1), 0);
    ClickCtrl(r->ViewRecords[1].GraphPanel, r->ViewRecords[1].Slots[0].RowButton);
    EXPECT_EQ(r->ActiveView, 1);
    EXPECT_EQ(r->ActiveSlot, 0);
    EXPECT_EQ(Dimmed(ARM_VOLT), 1);
    TurnTo(ARM_VOLT, 2);
    TurnTo(ARM_OFFSET, 1.0);
    EXPECT_EQ(c1->RangeIndex, 6u);
    EXPECT_EQ(c1->Channel->ZeroOffset, 0.0);
}

TEST_F(ControlPanel, TheSwitches) {
    Timebase(2048, 1e-9, 0, 0);
    ClickCtrl(arm, ARM_REJIM);
    EXPECT_EQ(r->Config.TriggerSource, 1);
    EXPECT_NEAR(Tb().TriggerPosition, 32e-9, 1e-18);  // the time base was applied for a channel source
    EXPECT_EQ(r->SettingsChanged, 1);
    ClickCtrl(arm, ARM_REJIM);
    EXPECT_EQ(r->Config.TriggerSource, 0);
    EXPECT_EQ(Tb().TriggerPosition, 0.0);
    // A source the switch cannot show is shown as "on".
    SetCtrlValue(arm, ARM_REJIM, 3);
    EXPECT_EQ(Int(ARM_REJIM), 1);

    ToolbarItemDesc &cycle = r->MainItems[kMainItemCycle];
    ClickCtrl(arm, ARM_AUTO);
    EXPECT_EQ(r->Config.RepeatMode, 1);
    int value = 0;
    Toolbar_GetItemAttribute(cycle.Toolbar, cycle.Index, ToolbarItemAttr::Value, &value);
    EXPECT_EQ(value, 1);
    ToggleItem(cycle);  // and back from the toolbar
    EXPECT_EQ(r->Config.RepeatMode, 0);
    EXPECT_EQ(Int(ARM_AUTO), 0);
    ClickCtrl(arm, ARM_AUTOTRIG);
    EXPECT_EQ(r->Config.AutoTrigger, 1);
    ClickCtrl(arm, ARM_AUTOTRIG);
    EXPECT_EQ(r->Config.AutoTrigger, 0);
}

TEST_F(ControlPanel, PrintClearAndExit) {
    // Print: to a file through the print popup; cancelled; failed.
    const std::filesystem::path pdf = w.dir / "panel.pdf";
    w.printPaths.push_back(pdf.string());
    ClickCtrl(arm, ARM_TOGGLEBUTTON_9);
    EXPECT_TRUE(std::filesystem::exists(pdf));
    w.printPaths.push_back("");
    ClickCtrl(arm, ARM_TOGGLEBUTTON_9);
    w.printPaths.push_back((w.dir / "no such folder" / "x.pdf").string());
    ClickCtrl(arm, ARM_TOGGLEBUTTON_9);
    int prints = 0, errors = 0;
    for (const UiPopup &p : PopupHistory()) {
        prints += p.kind == UiPopupKind::Print;
        errors += p.text == "Ошибка печати";
    }
    EXPECT_EQ(prints, 3);
    EXPECT_EQ(errors, 1);

    // Clear: no plot stays in any view.
    for (int v = 0; v < 3; ++v) {
        const double x[2] = {0, 1}, y[2] = {0, 1};
        PlotXY(r->ViewRecords[v].GraphPanel, GP_GRAPH, x, y, 2, graph::kPlotThinLine, 0, graph::kLineSolid, 1, 0xFF);
    }
    ClickCtrl(arm, ARM_TOGGLEBUTTON_8);
    for (int v = 0; v < 3; ++v)
        EXPECT_TRUE(GraphWidgetOf(r->ViewRecords[v].GraphPanel, GP_GRAPH)->PlotHandles().empty());

    // Exit: the second button leaves everything; the first ends the event loop.
    w.questionButtons.push_back(2);
    ClickCtrl(arm, ARM_EXIT);
    EXPECT_EQ(r->QuitRequested.load(), 0);
    EXPECT_EQ(PopupHistory().back().text, "Завершить работу?");
    r->EventLoopResult = 7;
    w.questionButtons.push_back(1);
    PostDeferredCall([&] { ClickCtrl(arm, ARM_EXIT); });
    EXPECT_EQ(RunUserInterface(), 7);
    EXPECT_EQ(r->QuitRequested.load(), 1);
}

}  // namespace
