// The trigger controls of the main toolbar on the offscreen window, driven through their menus,
// fields and buttons: which items each source, event, filter and duration mode shows, the level
// limits by source and range, the choices that change nothing, modules that are not there, the
// slope, the level fields mirrored on the control panel, and pictures of the toolbar.
#include "views/trigger_controls.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "framework/later_routines.h"
#include "framework/layout_tree.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/panel_window.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/cursors.h"
#include "views/signal_slots.h"

namespace {

class TriggerTest : public ::testing::Test {
protected:
    void SetUp() override { Open(0); }
    void TearDown() override { test_support::CloseOfflineWindow(r); }
    void Open(int english) {
        if (r) test_support::CloseOfflineWindow(r);
        r = test_support::OpenOfflineWindow(english);
        ASSERT_NE(r, nullptr);
        c1 = &r->Signals[SignalTypeC][0];
        c2 = &r->Signals[SignalTypeC][1];
    }
    ToolbarItemDesc &Item(int i) { return r->MainItems[i]; }
    bool Choose(int item, int menuItem) { return test_support::ChooseFromMenu(Item(item), menuItem); }
    std::string Label(int i) {
        std::string text;
        Toolbar_GetItemAttribute(Item(i).Toolbar, Item(i).Index, ToolbarItemAttr::Label, &text);
        return text;
    }
    // The items of the second row that are shown.
    std::set<int> Shown() {
        std::set<int> shown;
        for (int i : {11, 12, 23, 25, 26, 27, 28, 30, 31, 32, 33, 34}) {
            int active = 0;
            Toolbar_GetItemAttribute(Item(i).Toolbar, Item(i).Index, ToolbarItemAttr::Active, &active);
            EXPECT_EQ(active, Item(i).Active) << "item " << i;
            if (active) shown.insert(i);
        }
        return shown;
    }
    bool Dimmed(int i) {
        int dimmed = 0;
        Toolbar_GetItemAttribute(Item(i).Toolbar, Item(i).Index, ToolbarItemAttr::Dimmed, &dimmed);
        return dimmed != 0;
    }
    double Field(int item, CtrlAttr attr) {
        double v = NAN;
        GetCtrlAttr(Item(item).PopupPanelHandle, 2, attr, &v);
        return v;
    }
    double FieldValue(int item) {
        double v = NAN;
        GetCtrlValue(Item(item).PopupPanelHandle, 2, &v);
        return v;
    }
    int Arm(int control, CtrlAttr attr) {
        int v = -1;
        GetCtrlAttr(r->ControlPanel, control, attr, &v);
        return v;
    }
    int StripHeight() {
        int h = 0;
        GetPanelAttr(r->StripNode->Panel, PanelAttr::Height, &h);
        return h;
    }
    SessionRecord *r = nullptr;
    SignalRecord *c1 = nullptr, *c2 = nullptr;
};

TEST_F(TriggerTest, EachSourceEventFilterAndModeShowsItsItems) {
    ASSERT_EQ(AttachSignal(r, 0, c1), 0);
    struct Case {
        const char *what;
        int source, event, filter, mode, slope;
        std::set<int> shown;
        std::vector<int> dimmed;
        const char *sourceText, *eventText, *filterText, *modeText;
    } cases[] = {
        {"program", 0, 0, 0, 0, 0, {}, {}, "Программа", "Перепад", "ФНЧ выкл.", "<"},
        {"channel 1, edge, filter off", 1, 0, 0, 0, 0, {23, 30, 31, 33}, {}, "Канал 1", "Перепад", "ФНЧ выкл.", "<"},
        {"edge, falling", 1, 0, 0, 0, 1, {23, 30, 31, 34}, {}, "Канал 1", "Перепад", "ФНЧ выкл.", "<"},
        {"edge, filter on", 1, 0, 1, 0, 0, {23, 25, 26, 30, 31, 33}, {}, "Канал 1", "Перепад", "ФНЧ вкл.", "<"},
        {"edge, filter auto", 2, 0, 2, 0, 0, {23, 25, 26, 30, 31, 33}, {26}, "Канал 2", "Перепад", "ФНЧ авто", "<"},
        {"runt", 2, 1, 2, 0, 0, {30, 31, 32}, {}, "Канал 2", "Рант", "ФНЧ авто", "<"},
        {"window", 1, 2, 0, 0, 0, {30, 31, 32}, {}, "Канал 1", "Окно", "ФНЧ выкл.", "<"},
        {"levels", 1, 3, 0, 0, 0, {25, 26, 30, 31, 32}, {}, "Канал 1", "Уровни", "ФНЧ выкл.", "<"},
        {"pulse <", 1, 4, 0, 0, 0, {25, 26, 28, 30, 31}, {}, "Канал 1", "Импульс", "ФНЧ выкл.", "<"},
        {"pulse >", 1, 4, 0, 1, 0, {25, 27, 28, 30, 31}, {}, "Канал 1", "Импульс", "ФНЧ выкл.", ">"},
        {"pulse < >", 1, 4, 0, 2, 0, {25, 26, 27, 28, 30, 31}, {}, "Канал 1", "Импульс", "ФНЧ выкл.", "< >"},
        {"interval, falling", 1, 5, 0, 2, 1, {25, 26, 34}, {}, "Канал 1", "Интервал", "ФНЧ выкл.", "< >"},
        {"start input, edge", 3, 0, 0, 2, 0, {11, 23, 30, 31, 33}, {}, "ЗАПУСК ВХ", "Перепад", "ФНЧ выкл.", "< >"},
        {"program again", 0, 4, 0, 2, 0, {}, {}, "Программа", "Импульс", "ФНЧ выкл.", "< >"},
    };
    for (const Case &c : cases) {
        if (c.slope != r->Config.TriggerSlope) {
            r->Config.TriggerSlope = int16_t(c.slope);
            ShowTriggerSlope(r);
        }
        ASSERT_TRUE(Choose(kMainItemTriggerEvent, MSRCM_SRCE_0 + c.event)) << c.what;
        ASSERT_TRUE(Choose(kMainItemTriggerFilter, MFNCTR_RANG_0 + c.filter)) << c.what;
        ASSERT_TRUE(Choose(kMainItemDurationMode, MTRG_SRCE_0 + c.mode)) << c.what;
        ASSERT_TRUE(Choose(kMainItemTriggerMode, MSRC_SRCE_0 + c.source)) << c.what;
        UpdateTriggerControls(r);
        EXPECT_EQ(r->Config.TriggerSource, c.source) << c.what;
        EXPECT_EQ(r->Config.TriggerEvent, c.event) << c.what;
        EXPECT_EQ(r->Config.TriggerFilter, c.filter) << c.what;
        EXPECT_EQ(r->Config.DurationMode, c.mode) << c.what;
        EXPECT_EQ(Shown(), c.shown) << c.what;
        for (int i : {25, 26, 27})
            EXPECT_EQ(Dimmed(i), std::find(c.dimmed.begin(), c.dimmed.end(), i) != c.dimmed.end())
                << c.what << " item " << i;
        EXPECT_EQ(Label(kMainItemTriggerMode), c.sourceText) << c.what;
        EXPECT_EQ(Label(kMainItemTriggerEvent), c.eventText) << c.what;
        EXPECT_EQ(Label(kMainItemTriggerFilter), c.filterText) << c.what;
        EXPECT_EQ(Label(kMainItemDurationMode), c.modeText) << c.what;
        // The knobs of the level and the delay rest with the program trigger; the switch shows it.
        EXPECT_EQ(Arm(ARM_LEVEL, CtrlAttr::Dimmed), c.source == 0 ? 1 : 0) << c.what;
        EXPECT_EQ(Arm(ARM_T0, CtrlAttr::Dimmed), c.source == 0 ? 1 : 0) << c.what;
        int rejim = -1;
        GetCtrlValue(r->ControlPanel, ARM_REJIM, &rejim);
        EXPECT_EQ(rejim != 0, c.source != 0) << c.what;
        // One row of the toolbar for the program, two for the others.
        EXPECT_EQ(StripHeight(), c.source == 0 ? kTriggerStripOneRow : kTriggerStripTwoRows) << c.what;
        // The oscillogram lies below the strip.
        int graphTop = 0;
        GetPanelAttr(r->ViewRecords[0].GraphPanel, PanelAttr::Top, &graphTop);
        EXPECT_GE(graphTop, StripHeight()) << c.what;
    }
    // In edge mode with the filter on auto, the first duration field shows the window / 8192.
    ASSERT_TRUE(Choose(kMainItemTriggerMode, MSRC_SRCE_1));
    ASSERT_TRUE(Choose(kMainItemTriggerEvent, MSRCM_SRCE_0));
    ASSERT_TRUE(Choose(kMainItemTriggerFilter, MFNCTR_RANG_1));
    EXPECT_DOUBLE_EQ(FieldValue(kMainItemDuration1), 2.048e-7 / 8192);
    // With the filter on, the first threshold is raised to the trigger position.
    r->Config.Timebases[0].TriggerPosition = 64 * 0.2e-9;
    r->Config.DurationThreshold1 = 1e-12;
    ASSERT_TRUE(Choose(kMainItemTriggerFilter, MFNCTR_RANG_2));
    EXPECT_DOUBLE_EQ(r->Config.DurationThreshold1, 64 * 0.2e-9);
    EXPECT_DOUBLE_EQ(FieldValue(kMainItemDuration1), 64 * 0.2e-9);
    // The start input's impedance item follows its value.
    ASSERT_TRUE(Choose(kMainItemTriggerMode, MSRC_SRCE_3));
    Item(kMainItemStartImpedance).Value = 1;
    UpdateTriggerControls(r);
    EXPECT_EQ(Shown().count(12), 1u);
    EXPECT_EQ(Shown().count(11), 0u);
}

TEST_F(TriggerTest, LevelLimitsFollowTheTriggerChannelAndTheLevelsAreReadBack) {
    ASSERT_EQ(AttachSignal(r, 0, c1), 0);
    ASSERT_EQ(AttachSignal(r, 0, c2), 0);
    c1->Range = 0.5;
    c2->Range = 2.5;
    r->Config.TriggerLevel1 = 2.0;
    r->Config.TriggerLevel2 = -2.0;
    struct Case {
        const char *what;
        int source, master;
        double limit, increment, level1, level2;
    } cases[] = {
        {"channel 1 at 0.5 V", 1, 0, 0.5, 0.005, 0.5, -0.5},
        {"channel 2 at 2.5 V", 2, 0, 2.5, 0.025, 0.5, -0.5},
        {"the start input", 3, 0, 5.0, 0.05, 0.5, -0.5},
        // A master without channels: the limits stay as they were.
        {"channel 1 of a master without it", 1, 2, 5.0, 0.05, 0.5, -0.5},
        {"channel 1 of the master", 1, 1, 0.5, 0.005, 0.5, -0.5},
    };
    r->ModuleCount = 2;
    r->Modules[1].DisplayName = "other";
    for (const Case &c : cases) {
        r->Config.MasterModule = int16_t(c.master);
        ASSERT_TRUE(Choose(kMainItemTriggerMode, MSRC_SRCE_0 + c.source)) << c.what;
        UpdateTriggerControls(r);
        for (int item : {kMainItemLevel1, kMainItemLevel2}) {
            EXPECT_DOUBLE_EQ(Field(item, CtrlAttr::MinValue), -c.limit) << c.what;
            EXPECT_DOUBLE_EQ(Field(item, CtrlAttr::MaxValue), c.limit) << c.what;
            EXPECT_DOUBLE_EQ(Field(item, CtrlAttr::Increment), c.increment) << c.what;
        }
        double armMax = NAN, armLevel = NAN;
        GetCtrlAttr(r->ControlPanel, ARM_LEVEL, CtrlAttr::MaxValue, &armMax);
        GetCtrlValue(r->ControlPanel, ARM_LEVEL, &armLevel);
        EXPECT_DOUBLE_EQ(armMax, c.limit) << c.what;
        EXPECT_DOUBLE_EQ(r->Config.TriggerLevel1, c.level1) << c.what;
        EXPECT_DOUBLE_EQ(r->Config.TriggerLevel2, c.level2) << c.what;
        EXPECT_DOUBLE_EQ(armLevel, r->Config.TriggerLevel1) << c.what;
    }
    // Without the trigger channel in the oscillogram the limits stay until it comes back.
    r->Config.MasterModule = 0;
    ASSERT_TRUE(Choose(kMainItemTriggerMode, MSRC_SRCE_2));
    DetachSignals(r, 0, c2);
    c2->Range = 1.0;
    UpdateTriggerControls(r);
    EXPECT_DOUBLE_EQ(Field(kMainItemLevel1, CtrlAttr::MaxValue), 2.5);
    ASSERT_EQ(AttachSignal(r, 0, c2), 0);
    c2->Range = 1.0;
    UpdateTriggerControls(r);
    EXPECT_DOUBLE_EQ(Field(kMainItemLevel1, CtrlAttr::MaxValue), 1.0);
}

TEST_F(TriggerTest, ChoicesThatChangeNothingAndChoicesFromElsewhere) {
    ASSERT_TRUE(Choose(kMainItemTriggerMode, MSRC_SRCE_1));
    r->SettingsChanged = 0;
    // The same source, event or mode again does nothing.
    ASSERT_TRUE(Choose(kMainItemTriggerMode, MSRC_SRCE_1));
    ASSERT_TRUE(Choose(kMainItemTriggerEvent, MSRCM_SRCE_0));
    ASSERT_TRUE(Choose(kMainItemDurationMode, MTRG_SRCE_0));
    EXPECT_EQ(r->SettingsChanged, 0);
    // The same filter again refreshes the items and raises the flag.
    r->MainItems[kMainItemLevel1].Active = 0;
    ASSERT_TRUE(Choose(kMainItemTriggerFilter, MFNCTR_RANG_0));
    EXPECT_EQ(r->SettingsChanged, 1);
    EXPECT_EQ(r->MainItems[kMainItemLevel1].Active, 1);
    // A choice of another menu bar, or of an item the menu does not hold, is ignored.
    r->SettingsChanged = 0;
    MSRCCallback(Item(kMainItemTriggerEvent).MenuBarHandle, MSRC_SRCE_2, r, 0);
    MSRCCallback(Item(kMainItemTriggerMode).MenuBarHandle, 40, r, 0);
    MTRGCallback(Item(kMainItemTriggerMode).MenuBarHandle, MTRG_SRCE_2, r, 0);
    MFNCTRCallback(Item(kMainItemTriggerFilter).MenuBarHandle, MFNCTR_RANG, r, 0);
    MMSTRCallback(Item(kMainItemReferenceMaster).MenuBarHandle, 4, r, 0);
    EXPECT_EQ(r->Config.TriggerSource, 1);
    EXPECT_EQ(r->Config.DurationMode, 0);
    EXPECT_EQ(r->Config.MasterModule, 0);
    EXPECT_EQ(r->SettingsChanged, 0);
}

TEST_F(TriggerTest, MasterAndReferenceChoicesAndModulesThatAreNotThere) {
    // The master module and the reference: " -- " and the module, first characters shown.
    ASSERT_TRUE(Choose(kMainItemTriggerMaster, 4));
    EXPECT_EQ(r->Config.MasterModule, 1);
    EXPECT_EQ(Label(kMainItemTriggerMaster), "Мез1");
    ASSERT_TRUE(Choose(kMainItemReferenceMaster, 4));
    EXPECT_EQ(r->Config.ReferenceSource, 1);
    EXPECT_EQ(Label(kMainItemReferenceMaster), "Мез1");
    ASSERT_TRUE(Choose(kMainItemReferenceMode, MSRCG_SRCE_3));
    EXPECT_EQ(r->Config.ReferenceMode, 3);
    EXPECT_EQ(Label(kMainItemReferenceMode), "внешн.->");
    // A configuration naming a module that is not there: shown as none, the value kept.
    r->Config.MasterModule = 3;
    r->Config.ReferenceSource = 5;
    r->Config.ReferenceMode = 9;
    ShowTriggerMasterChoice(r);
    ShowReferenceSourceChoice(r);
    ShowReferenceModeChoice(r);
    EXPECT_EQ(Label(kMainItemTriggerMaster), " -- ");
    EXPECT_EQ(Label(kMainItemReferenceMaster), " -- ");
    EXPECT_EQ(Label(kMainItemReferenceMode), "внутр.");
    EXPECT_EQ(r->Config.MasterModule, 3);
    // A trigger event out of the menu shows its first item and shows no item of the second row.
    r->Config.TriggerSource = 1;
    r->Config.TriggerEvent = 7;
    UpdateTriggerControls(r);
    EXPECT_EQ(Label(kMainItemTriggerEvent), "Перепад");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(TriggerTest, SlopeItemsToggleAndLevelFieldsMirrorOnTheControlPanel) {
    ASSERT_EQ(AttachSignal(r, 0, c1), 0);
    c1->Range = 2.5;
    ASSERT_TRUE(Choose(kMainItemTriggerMode, MSRC_SRCE_1));
    EXPECT_EQ(Shown().count(kMainItemRise), 1u);
    r->SettingsChanged = 0;
    test_support::ClickItem(Item(kMainItemRise));
    EXPECT_EQ(r->Config.TriggerSlope, 1);
    EXPECT_EQ(Shown().count(kMainItemFall), 1u);
    EXPECT_EQ(Shown().count(kMainItemRise), 0u);
    EXPECT_EQ(r->SettingsChanged, 1);
    test_support::ClickItem(Item(kMainItemFall));
    EXPECT_EQ(r->Config.TriggerSlope, 0);
    EXPECT_EQ(Shown().count(kMainItemRise), 1u);

    // The first level typed into its field: the control panel's knob and the level cursor follow.
    r->SettingsChanged = 0;
    test_support::TypeValue(Item(kMainItemLevel1).PopupPanelHandle, 2, "0.75");
    EXPECT_DOUBLE_EQ(r->Config.TriggerLevel1, 0.75);
    double knob = NAN;
    GetCtrlValue(r->ControlPanel, ARM_LEVEL, &knob);
    EXPECT_DOUBLE_EQ(knob, 0.75);
    double x = NAN, y = NAN;
    GetGraphCursor(r->ViewRecords[0].GraphPanel, GP_GRAPH, 3, &x, &y);
    EXPECT_NEAR(y, 0.75 / 2.5, 1e-12);
    EXPECT_EQ(r->SettingsChanged, 1);
    // Beyond its limits the field keeps the limit; an arrow steps by the increment.
    test_support::TypeValue(Item(kMainItemLevel1).PopupPanelHandle, 2, "9");
    EXPECT_DOUBLE_EQ(r->Config.TriggerLevel1, 2.5);
    ASSERT_TRUE(test_support::PressKey(Item(kMainItemLevel1).PopupPanelHandle, 2, Qt::Key_Down));
    EXPECT_DOUBLE_EQ(r->Config.TriggerLevel1, 2.5 - 0.025);
    // The second level: its own value, the knob stays on the first.
    ASSERT_TRUE(Choose(kMainItemTriggerEvent, MSRCM_SRCE_2));
    test_support::TypeValue(Item(kMainItemLevel2).PopupPanelHandle, 2, "-1.25");
    EXPECT_DOUBLE_EQ(r->Config.TriggerLevel2, -1.25);
    GetCtrlValue(r->ControlPanel, ARM_LEVEL, &knob);
    EXPECT_DOUBLE_EQ(knob, 2.5 - 0.025);
}

// Pictures of the main toolbar: the program trigger, a channel in edge mode, a pulse event with
// "< >", the start input; in both languages.
TEST_F(TriggerTest, PicturesOfTheMainToolbar) {
    for (int english = 0; english < 2; ++english) {
        Open(english);
        SetPanelSize(r->MainPanel, 700, 1400);
        r->LayoutRoot->Height = 700;
        r->LayoutRoot->Width = 1400;
        bp_Layout(r->LayoutRoot);
        struct Shot {
            const char *name;
            int source, event, mode;
        } shots[] = {{"program", 0, 0, 0}, {"channel_edge", 1, 0, 0}, {"pulse", 2, 4, 2}, {"start_input", 3, 0, 0}};
        for (const Shot &s : shots) {
            ASSERT_TRUE(Choose(kMainItemTriggerEvent, MSRCM_SRCE_0 + s.event));
            ASSERT_TRUE(Choose(kMainItemDurationMode, MTRG_SRCE_0 + s.mode));
            ASSERT_TRUE(Choose(kMainItemTriggerMode, MSRC_SRCE_0 + s.source));
            ProcessSystemEvents();
            const std::string file = std::string("trigger_toolbar_") + s.name + (english ? "_en" : "_ru") + ".png";
            EXPECT_EQ(SavePanelImage(r->StripNode->Panel, file.c_str()), 0) << file;
        }
    }
}

}  // namespace
