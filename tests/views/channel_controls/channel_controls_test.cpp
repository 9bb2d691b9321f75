// The slot toolbar of a channel, file and formula signal on the built window, driven through its
// widgets: range (with the 50 Ohm rule and the zero level's limits), impedance, coupling,
// bandwidth, the digital filter, names and colours, the formula editor; the calibration and test
// range menus with the calibration impedance, the start input's impedance, and the row buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include <Qt>

#include "framework/session.h"
#include "framework/toolbar_builder.h"
#include "framework/toolbar_tables.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "tests/support/window_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/channel_controls.h"
#include "views/plotting.h"
#include "views/signal_slots.h"
#include "views/timebase_tables.h"

namespace {

using namespace test_support;

const char *const kRangeTexts[] = {"0.05 В", "0.1 В", "0.25 В", "0.5 В", "1 В", "2.5 В", "5 В", "10 В", "20 В", "50 В"};
constexpr int kCalibrationRange = 4, kCalibration1M = 5, kCalibration50 = 6, kTestRange = 3, kRangeAll = 13;

class ChannelControls : public ::testing::Test {
protected:
    PanelWindow w;
    SessionRecord *r = w.r;
    SignalRecord *c1 = nullptr, *c2 = nullptr;
    void SetUp() override {
        c1 = w.AttachChannel(0);
        c2 = w.AttachChannel(1);
        ASSERT_NE(c1, nullptr);
        ASSERT_NE(c2, nullptr);
        r->SettingsChanged = 0;
    }
    SignalSlot &Slot(int k) { return r->ViewRecords[0].Slots[k]; }
    ToolbarItemDesc &Item(int k, int item) { return Slot(k).Toolbar[item]; }
    double Attr(int panel, int control, CtrlAttr attr) {
        double v = 0;
        GetCtrlAttr(panel, control, attr, &v);
        return v;
    }
    double Knob(int control) { return FieldValue(r->ControlPanel, control); }
    int KnobDimmed(int control) {
        int d = -1;
        GetCtrlAttr(r->ControlPanel, control, CtrlAttr::Dimmed, &d);
        return d;
    }
    void SelectRow(int k) { ClickCtrl(r->ViewRecords[0].GraphPanel, Slot(k).RowButton); }
    int ButtonValue(const SignalRecord *s) {
        int v = -1;
        GetCtrlValue(r->ControlPanel, s->ControlButton, &v);
        return v;
    }
};

TEST_F(ChannelControls, ARangeChoiceSetsRangeImpedanceAndZeroLevel) {
    struct Case {
        const char *what;
        int from, impedance;
        double offset;
        int chosen;
        int impedanceAfter;
        double offsetAfter, increment;
    } cases[] = {
        {"10 V gives up 50 Ohm", 6, 1, 0.0, 7, 0, 0.0, 0.02},
        {"5 V keeps 50 Ohm", 5, 1, 0.0, 6, 1, 0.0, 0.01},
        {"3 V meets 1 V", 6, 0, 3.0, 4, 0, 1.0, 0.002},
        {"-2 V meets 0.5 V", 6, 0, -2.0, 3, 0, -0.5, 0.001},
        {"50 V", 6, 0, 0.25, 9, 0, 0.25, 0.1},
        {"0.05 V", 6, 0, 0.0, 0, 0, 0.0, 0.0001},
    };
    SelectRow(0);  // the knobs follow C1
    for (const Case &c : cases) {
        c1->RangeIndex = uint32_t(c.from);
        c1->Channel->Impedance = int16_t(c.impedance);
        c1->Channel->ZeroOffset = c.offset;
        ApplyInputRange(r, c1);
        r->SettingsChanged = 0;
        ChooseFromItemMenu(w, Item(0, kSlotItemRange), MRNG_RANG_1 + c.chosen);
        EXPECT_EQ(int(c1->RangeIndex), c.chosen) << c.what;
        EXPECT_EQ(c1->Range, InputRangeTable[c.chosen]) << c.what;
        EXPECT_EQ(c1->Channel->Impedance, c.impedanceAfter) << c.what;
        EXPECT_EQ(ItemShown(Item(0, kSlotItemImpedance50)), c.impedanceAfter == 1) << c.what;
        EXPECT_EQ(ItemShown(Item(0, kSlotItemImpedance1M)), c.impedanceAfter == 0) << c.what;
        EXPECT_DOUBLE_EQ(c1->Channel->ZeroOffset, c.offsetAfter) << c.what;
        const int zero = Item(0, kSlotItemZeroLevel).PopupPanelHandle;
        EXPECT_DOUBLE_EQ(FieldValue(zero, 2), c.offsetAfter) << c.what;
        EXPECT_DOUBLE_EQ(Attr(zero, 2, CtrlAttr::Increment), c.increment) << c.what;
        EXPECT_EQ(Attr(zero, 2, CtrlAttr::MinValue), -50.0) << c.what;
        EXPECT_EQ(Attr(zero, 2, CtrlAttr::MaxValue), 50.0) << c.what;
        EXPECT_DOUBLE_EQ(Knob(ARM_OFFSET), c.offsetAfter) << c.what;
        EXPECT_DOUBLE_EQ(Attr(r->ControlPanel, ARM_OFFSET, CtrlAttr::Increment), c.increment) << c.what;
        EXPECT_EQ(Knob(ARM_VOLT), c.chosen) << c.what;
        EXPECT_EQ(ItemText(Item(0, kSlotItemRange)), kRangeTexts[c.chosen]) << c.what;
        EXPECT_EQ(r->SettingsChanged, 1) << c.what;
    }
    // C2 was left alone.
    EXPECT_EQ(c2->RangeIndex, 6u);
    EXPECT_EQ(c2->Range, 5.0);
}

TEST_F(ChannelControls, AMenuItemOfNoRangeChangesNothing) {
    const int bar = Item(0, kSlotItemRange).MenuBarHandle;
    MRNGCallback(bar, 2, r, 0);   // the menu's title
    MRNGCallback(bar, 40, r, 0);  // no such item
    EXPECT_EQ(c1->RangeIndex, 6u);
    EXPECT_EQ(r->SettingsChanged, 0);
}

TEST_F(ChannelControls, ImpedanceAndCouplingClicks) {
    c1->RangeIndex = 6;  // 5 V: 50 Ohm allowed
    ApplyInputRange(r, c1);
    EXPECT_TRUE(ItemShown(Item(0, kSlotItemImpedance1M)));
    PressItem(Item(0, kSlotItemImpedance1M));
    EXPECT_EQ(c1->Channel->Impedance, 1);
    EXPECT_TRUE(ItemShown(Item(0, kSlotItemImpedance50)));
    EXPECT_FALSE(ItemShown(Item(0, kSlotItemImpedance1M)));
    PressItem(Item(0, kSlotItemImpedance50));
    EXPECT_EQ(c1->Channel->Impedance, 0);
    c1->RangeIndex = 7;  // 10 V: 50 Ohm refused
    ApplyInputRange(r, c1);
    PressItem(Item(0, kSlotItemImpedance1M));
    EXPECT_EQ(c1->Channel->Impedance, 0);
    EXPECT_TRUE(ItemShown(Item(0, kSlotItemImpedance1M)));

    // DC at start: the DC item shows; a click switches to AC and shows the AC item.
    EXPECT_EQ(c1->Channel->Coupling, 0);
    EXPECT_TRUE(ItemShown(Item(0, kSlotItemDcCoupling)));
    r->SettingsChanged = 0;
    PressItem(Item(0, kSlotItemDcCoupling));
    EXPECT_EQ(c1->Channel->Coupling, 1);
    EXPECT_TRUE(ItemShown(Item(0, kSlotItemAcCoupling)));
    EXPECT_FALSE(ItemShown(Item(0, kSlotItemDcCoupling)));
    EXPECT_EQ(r->SettingsChanged, 1);
    PressItem(Item(0, kSlotItemAcCoupling));
    EXPECT_EQ(c1->Channel->Coupling, 0);
    // The capture button stays out of sight.
    EXPECT_FALSE(ItemShown(Item(0, kSlotItemCapture)));
}

TEST_F(ChannelControls, BandwidthAndTheDigitalFilter) {
    EXPECT_EQ(ItemText(Item(0, kSlotItemBandwidth)), "2 ГГц");
    ChooseFromItemMenu(w, Item(0, kSlotItemBandwidth), MFNC_RANG_4);
    EXPECT_EQ(c1->Channel->Bandwidth, 4);
    EXPECT_EQ(ItemText(Item(0, kSlotItemBandwidth)), "20 МГц");
    EXPECT_EQ(r->SettingsChanged, 1);
    EXPECT_FALSE(ItemShown(Item(0, kSlotItemFilterFrequency)));
    ToggleItem(Item(0, kSlotItemFilterSwitch));
    EXPECT_EQ(Slot(0).DigitalFilterOn, 1);
    EXPECT_TRUE(ItemShown(Item(0, kSlotItemFilterFrequency)));
    // A new bandwidth keeps the filter as the switch shows it.
    ChooseFromItemMenu(w, Item(0, kSlotItemBandwidth), MFNC_RANG_2);
    EXPECT_EQ(c1->Channel->Bandwidth, 2);
    EXPECT_TRUE(ItemShown(Item(0, kSlotItemFilterFrequency)));
    ToggleItem(Item(0, kSlotItemFilterSwitch));
    EXPECT_EQ(Slot(0).DigitalFilterOn, 0);
    EXPECT_FALSE(ItemShown(Item(0, kSlotItemFilterFrequency)));
}

TEST_F(ChannelControls, TheFilterFrequencyStepsBy100HzAndStaysInTheSpectrum) {
    ToggleItem(Item(0, kSlotItemFilterSwitch));
    const ToolbarItemDesc &field = Item(0, kSlotItemFilterFrequency);
    const double top = r->Config.Timebases[1].WindowLength - 100.0;
    struct Case {
        const char *what;
        double from;
        std::function<void()> act;
        double expected;
    } cases[] = {
        {"arrow up", 1000, [&] { KeyOnItemField(field, Qt::Key_Up); }, 1100},
        {"arrow down", 1000, [&] { KeyOnItemField(field, Qt::Key_Down); }, 900},
        {"typed one step up", 1000, [&] { TypeIntoItemField(field, "1001"); }, 1100},
        {"typed one step down", 1000, [&] { TypeIntoItemField(field, "999"); }, 900},
        {"typed", 1000, [&] { TypeIntoItemField(field, "1050"); }, 1050},
        {"typed beyond the spectrum", 1000, [&] { TypeIntoItemField(field, "1e12"); }, top},
        {"typed negative", 1000, [&] { TypeIntoItemField(field, "-5"); }, 0},
    };
    for (const Case &c : cases) {
        c1->Channel->DigitalFilter = c.from;
        SetCtrlValue(field.PopupPanelHandle, 2, c.from);
        r->SettingsChanged = 0;
        c.act();
        EXPECT_EQ(c1->Channel->DigitalFilter, c.expected) << c.what;
        EXPECT_EQ(ItemFieldValue(field), c.expected) << c.what;
        EXPECT_EQ(r->SettingsChanged, 1) << c.what;
    }
}

TEST_F(ChannelControls, TheZeroLevelFieldAndTheOffsetKnob) {
    SelectRow(0);
    const ToolbarItemDesc &zero = Item(0, kSlotItemZeroLevel);
    TypeIntoItemField(zero, "0.75");
    EXPECT_EQ(c1->Channel->ZeroOffset, 0.75);
    EXPECT_EQ(Knob(ARM_OFFSET), 0.75);
    KeyOnItemField(zero, Qt::Key_Up);  // one step of 5 V x 0.002
    EXPECT_DOUBLE_EQ(c1->Channel->ZeroOffset, 0.76);
    TypeIntoItemField(zero, "80");  // the field keeps it within 50 V
    EXPECT_EQ(c1->Channel->ZeroOffset, 50.0);
    // C2's field changes C2 only; the knob stays on the selected C1.
    TypeIntoItemField(Item(1, kSlotItemZeroLevel), "-1");
    EXPECT_EQ(c2->Channel->ZeroOffset, -1.0);
    EXPECT_EQ(Knob(ARM_OFFSET), 50.0);
}

TEST_F(ChannelControls, NamesKeepFiveCharactersAndTheDescription) {
    const ToolbarItemDesc &name = Item(0, kSlotItemName);
    const std::string description = c1->Label.substr(4);  // after "C1: "
    TypeIntoItemField(name, "Канал12");
    EXPECT_EQ(c1->Name, "Канал");
    EXPECT_EQ(c1->Label, "Канал: " + description);
    std::string shown;
    GetCtrlValue(name.ItemPanel, name.ItemControl, &shown);
    EXPECT_EQ(shown, "Канал");
    // A name with ": " in it: the description is still what followed the name.
    TypeIntoItemField(name, "A: b");
    EXPECT_EQ(c1->Name, "A: b");
    EXPECT_EQ(c1->Label, "A: b: " + description);
    TypeIntoItemField(name, "Z");
    EXPECT_EQ(c1->Label, "Z: " + description);
    // Empty and blank names are refused; the field shows the name kept.
    for (const char *refused : {"", "   "}) {
        TypeIntoItemField(name, refused);
        EXPECT_EQ(c1->Name, "Z") << '"' << refused << '"';
        GetCtrlValue(name.ItemPanel, name.ItemControl, &shown);
        EXPECT_EQ(shown, "Z");
    }
    EXPECT_EQ(CutSignalName("abcdefg"), "abcde");
    EXPECT_EQ(CutSignalName("ёжик в тумане"), "ёжик ");
}

TEST_F(ChannelControls, TheDisplaySwitchHidesAndRedrawsTheTrace) {
    for (uint32_t i = 0; i < 1024; ++i) c1->Stores[0].Buffer[i] = std::sin(i * 0.05);
    SampleStore &store = c1->Stores[0];
    store.Complete = 1;
    store.Points = 1024;
    store.Step = r->Config.Timebases[0].SampleInterval;
    RedrawView(r, 0, c1);
    ASSERT_GT(Slot(0).Plots[kPlotTrace].Handle, 0);
    ToggleItem(Item(0, kSlotItemDisplay));  // shown at start: now off
    EXPECT_EQ(Slot(0).Plots[kPlotTrace].Shown, 0);
    EXPECT_EQ(Slot(0).Plots[kPlotTrace].Handle, 0);
    ToggleItem(Item(0, kSlotItemDisplay));
    EXPECT_EQ(Slot(0).Plots[kPlotTrace].Shown, 1);
    EXPECT_GT(Slot(0).Plots[kPlotTrace].Handle, 0);
}

TEST_F(ChannelControls, TheCalibrationAndTestRangeMenus) {
    ToolbarItemDesc *cal = r->CalibrationItems;
    r->CurrentChannelSignal = c2;
    ChooseFromItemMenu(w, cal[kCalibrationRange], MRNG_RANG_1 + 6);  // 5 V
    EXPECT_EQ(cal[kCalibrationRange].Value, 6);
    EXPECT_EQ(ItemText(cal[kCalibrationRange]), "5 В");
    EXPECT_EQ(c2->RangeIndex, 6u);
    // At index 6 the calibrations refuse 50 Ohm (a signal at 5 V takes it).
    PressItem(cal[kCalibration1M]);
    EXPECT_EQ(cal[kCalibration1M].Value, 0);
    EXPECT_TRUE(ItemShown(cal[kCalibration1M]));
    ChooseFromItemMenu(w, cal[kCalibrationRange], MRNG_RANG_1 + 5);  // 2.5 V
    EXPECT_EQ(c2->RangeIndex, 5u);
    PressItem(cal[kCalibration1M]);
    EXPECT_EQ(cal[kCalibration1M].Value, 1);
    EXPECT_TRUE(ItemShown(cal[kCalibration50]));
    EXPECT_FALSE(ItemShown(cal[kCalibration1M]));
    PressItem(cal[kCalibration50]);
    EXPECT_EQ(cal[kCalibration1M].Value, 0);
    EXPECT_TRUE(ItemShown(cal[kCalibration1M]));
    // "All" is a range value of its own and leaves the signal's range.
    MRNGCallback(cal[kCalibrationRange].MenuBarHandle, kRangeAll, r, r->CalibrationRowPanel);
    EXPECT_EQ(cal[kCalibrationRange].Value, 10);
    EXPECT_EQ(c2->RangeIndex, 5u);
    // The test toolbar's menu keeps its own value.
    ToolbarItemDesc &test = r->TestItems[kTestRange];
    ChooseFromItemMenu(w, test, kRangeAll);
    EXPECT_EQ(test.Value, 10);
    EXPECT_EQ(ItemText(test), "все");
    MRNGCallback(test.MenuBarHandle, MRNG_RANG_1, r, r->TestPanel);  // as a configuration does
    EXPECT_EQ(test.Value, 0);
    EXPECT_EQ(ItemText(test), "0.05 В");
    EXPECT_EQ(c2->RangeIndex, 5u);
}

TEST_F(ChannelControls, TheStartInputImpedanceIsShownOnlyForTheExternalSource) {
    ToolbarItemDesc *main = r->MainItems;
    r->Config.TriggerSource = 3;
    main[kMainItemStartImpedance].Active = 1;
    ApplyToolbarItemStates(&main[kMainItemStartImpedance], 1);
    PressItem(main[kMainItemStartImpedance]);
    EXPECT_EQ(main[kMainItemStartImpedance].Value, 1);
    EXPECT_TRUE(ItemShown(main[kMainItemStartImpedance50]));
    EXPECT_FALSE(ItemShown(main[kMainItemStartImpedance]));
    PressItem(main[kMainItemStartImpedance50]);
    EXPECT_EQ(main[kMainItemStartImpedance].Value, 0);
    EXPECT_TRUE(ItemShown(main[kMainItemStartImpedance]));
    // With another source the value still changes, and both items stay hidden.
    r->Config.TriggerSource = 1;
    PressItem(main[kMainItemStartImpedance]);
    EXPECT_EQ(main[kMainItemStartImpedance].Value, 1);
    EXPECT_FALSE(ItemShown(main[kMainItemStartImpedance]));
    EXPECT_FALSE(ItemShown(main[kMainItemStartImpedance50]));
}

TEST_F(ChannelControls, ARowButtonShowsItsSlotAndTheKnobsFollowItsChannel) {
    c2->RangeIndex = 3;
    c2->Channel->ZeroOffset = 0.25;
    ApplyInputRange(r, c2);
    EXPECT_EQ(KnobDimmed(ARM_VOLT), 1);  // nothing selected yet
    SelectRow(1);
    EXPECT_EQ(r->ActiveView, 0);
    EXPECT_EQ(r->ActiveSlot, 1);
    int top = 0, left = 0, visible = 0;
    GetPanelAttr(Slot(1).Panel, PanelAttr::Top, &top);
    GetPanelAttr(Slot(1).Panel, PanelAttr::Left, &left);
    EXPECT_EQ(top, 25 * 1 + 40);
    EXPECT_EQ(left, 54);
    GetPanelAttr(Slot(0).Panel, PanelAttr::Visible, &visible);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(ButtonValue(c2), 1);
    EXPECT_EQ(ButtonValue(c1), 0);
    EXPECT_EQ(KnobDimmed(ARM_VOLT), 0);
    EXPECT_EQ(KnobDimmed(ARM_OFFSET), 0);
    EXPECT_EQ(Knob(ARM_VOLT), 3);
    EXPECT_EQ(Knob(ARM_OFFSET), 0.25);
    SelectRow(0);
    EXPECT_EQ(ButtonValue(c1), 1);
    EXPECT_EQ(ButtonValue(c2), 0);
    EXPECT_EQ(Knob(ARM_VOLT), 6);
}

// A formula signal's slot: the editor toggle sizes the settings panel, the formula is typed, the
// build button builds it (not under a run).
class FormulaSlot : public ::testing::Test {
protected:
    PanelWindow w;
    SessionRecord *r = w.r;
};

TEST_F(FormulaSlot, TheEditorOpensTheFormulaIsTypedAndBuilt) {
    MADDCallback(r->ViewRecords[0].ViewToolbar[2].MenuBarHandle, MADD_CH_OS, r, r->ViewRecords[0].GraphPanel);
    ASSERT_EQ(r->ViewRecords[0].SlotCount, 1);
    SignalSlot &slot = r->ViewRecords[0].Slots[0];
    SignalRecord *m1 = slot.Signal;
    ASSERT_EQ(m1->Type, SignalTypeM);
    // The formula row lies below the first row, not over it.
    int firstTop = -1, firstHeight = 0, formulaTop = -1;
    Toolbar_GetAttribute(slot.Toolbar[kSlotItemName].Toolbar, ToolbarAttr::Top, &firstTop);
    Toolbar_GetAttribute(slot.Toolbar[kSlotItemName].Toolbar, ToolbarAttr::Height, &firstHeight);
    Toolbar_GetAttribute(slot.Toolbar[kFormulaItemField].Toolbar, ToolbarAttr::Top, &formulaTop);
    EXPECT_EQ(formulaTop, firstTop + firstHeight);
    ToggleItem(slot.Toolbar[kFormulaItemEditor]);
    int h = 0, width = 0;
    GetPanelAttr(slot.Panel, PanelAttr::Height, &h);
    GetPanelAttr(slot.Panel, PanelAttr::Width, &width);
    EXPECT_EQ(h, 144);
    EXPECT_EQ(width, 299);
    // The shape "Введите формулу" lets the operator write one.
    ChooseFromItemMenu(w, slot.Toolbar[kSlotItemCapture], MMT_MENU_4);
    const ToolbarItemDesc &field = slot.Toolbar[kFormulaItemField];
    TypeIntoItemField(field, "sin(2*pi*t*1e7)");
    std::string formula;
    GetCtrlValue(field.ItemPanel, field.ItemControl, &formula);
    EXPECT_EQ(formula, "sin(2*pi*t*1e7)");
    // A calculator key types into it too.
    ClickCtrl(slot.FormulaPanel, CLC_PL);
    GetCtrlValue(field.ItemPanel, field.ItemControl, &formula);
    EXPECT_EQ(formula, "sin(2*pi*t*1e7)+");
    TypeIntoItemField(field, "sin(2*pi*t*1e7)");
    // Under a long operation the build button does nothing.
    r->RunningFlag = 1;
    PressItem(slot.Toolbar[kFormulaItemBuild]);
    EXPECT_EQ(m1->Stores[0].Complete, 0);
    r->RunningFlag = 0;
    PressItem(slot.Toolbar[kFormulaItemBuild]);
    EXPECT_EQ(m1->Stores[0].Complete, 1);
    EXPECT_NEAR(m1->Stores[0].Buffer[25], std::sin(2 * M_PI * 25 * 0.2e-9 * 1e7), 1e-9);
    ToggleItem(slot.Toolbar[kFormulaItemEditor]);
    GetPanelAttr(slot.Panel, PanelAttr::Height, &h);
    EXPECT_EQ(h, 54);
}

}  // namespace
