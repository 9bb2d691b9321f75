// The window callbacks in the shown window, driven as the operator does it: the close box and the
// main window's close button, the instrument column and its tabs, the panes' close buttons and
// their toggles, the floating panes' close picture, the control panel's arrows, "Сброс панели",
// "Протокол проверки", an operator's resize of the window and the window menu.
#include <gtest/gtest.h>

#include <QToolButton>
#include <string>
#include <vector>

#include "framework/layout_tree.h"
#include "framework/main_window.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "framework/window_callbacks.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_session.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/signal_slots.h"

namespace {

using test_support::ClickControl;
using test_support::ClickToolbarItem;

bool PanelVisible(int panel) {
    int v = 0;
    return panel > 0 && GetPanelAttr(panel, PanelAttr::Visible, &v) == 0 && v != 0;
}

bool Shown(const BasePanelNode *node) { return node && node->Visible && PanelVisible(node->Panel); }

std::vector<int> Flags(const SessionRecord *r) { return std::vector<int>(r->PaneShown, r->PaneShown + kPaneCount); }

std::vector<int> OnlyFlag(int mode) {
    std::vector<int> flags(kPaneCount, 0);
    flags[mode] = 1;
    return flags;
}

int ItemValue(const ToolbarItemDesc &item) {
    int v = -1;
    Toolbar_GetItemAttribute(item.Toolbar, item.Index, ToolbarItemAttr::Value, &v);
    return v;
}

// The mode panes that are marked and seen.
std::vector<int> ShownModePanes(const SessionRecord *r) {
    std::vector<int> shown;
    for (int m = 0; m < kPaneCount; ++m)
        if (Shown(r->ModePaneNodes[m])) shown.push_back(m);
    return shown;
}

bool ColumnOpen(const SessionRecord *r) {
    return Shown(r->InstrumentColumnNode) && r->MainItems[kMainItemOpenInstrument].Active == 0 &&
           r->MainItems[kMainItemCloseInstrument].Active == 1;
}

bool ColumnClosed(const SessionRecord *r) {
    return !Shown(r->InstrumentColumnNode) && r->MainItems[kMainItemOpenInstrument].Active == 1 &&
           r->MainItems[kMainItemCloseInstrument].Active == 0 && Flags(r) == std::vector<int>(kPaneCount, 0);
}

int CursorColour(int panel, int control, int cursor) {
    int c = -1;
    GetCursorAttribute(panel, control, cursor, CursorAttr::Color, &c);
    return c;
}

class WindowCallbacks : public test_support::WindowSession {};

// ---- Leaving the panel ----

TEST_F(WindowCallbacks, TheCloseBoxAndTheWindowsCloseButtonAskBeforeTheyEndThePanel) {
    struct Case {
        int language;
        bool closeButton;  // the main window's own close button, else the window system's close box
        bool confirm;
        const char *question;
    } cases[] = {
        {0, false, false, "Завершить работу?"}, {1, false, false, "Close panel?"},
        {0, true, false, "Завершить работу?"},  {1, true, false, "Close panel?"},
        {0, false, true, "Завершить работу?"},  {1, true, true, "Close panel?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.question) + (c.closeButton ? " button" : " box") + (c.confirm ? " yes" : " no"));
        ClearPopupHistory();
        answer = c.confirm ? std::function<UiPopupAnswer(const UiPopup &)>() : Decline;
        int quitRequested = -1;
        ASSERT_TRUE(Run(
            [&](SessionRecord *r) {
                if (c.closeButton) ASSERT_TRUE(ClickControl(r->MainPanel, r->LayoutRoot->CloseButton));
                else ASSERT_TRUE(test_support::PressCloseBox(r->MainPanel));
                quitRequested = r->QuitRequested;
                if (!c.confirm) {
                    EXPECT_TRUE(PanelVisible(r->MainPanel));
                    EXPECT_EQ(r->LayoutRoot->Visible, 1);
                }
            },
            c.language));
        EXPECT_EQ(quitRequested, c.confirm ? 1 : 0);
        EXPECT_EQ(ended, c.confirm);  // the first button ended the display call, which tore down
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].kind, UiPopupKind::Question);
        EXPECT_EQ(Boxes()[0].text, c.question);
    }
}

TEST_F(WindowCallbacks, DecliningKeepsARepeatedRunGoing) {
    answer = Decline;
    int quitRequested = -1, running = -1;
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        ASSERT_EQ(AttachSignal(r, 0, &r->Signals[SignalTypeC][0]), 0);
        r->Config.RepeatMode = 1;
        ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemRun]));
        // The operator acts while the run's stop checks let events through: the close box, then,
        // a few passes later, Stop.
        int step = 0, budget = 100000;
        std::function<void()> act = [&] {
            if (--budget <= 0) step = 9;
            if (step == 0 && r->RunningFlag) {
                test_support::PressCloseBox(r->MainPanel);
                step = 1;
            } else if (step >= 1 && step < 20) {
                ++step;
            } else if (step == 20) {
                quitRequested = r->QuitRequested;
                running = r->RunningFlag;
                ClickToolbarItem(r->MainItems[kMainItemStop]);
                return;
            }
            PostDeferredCall(act);
        };
        PostDeferredCall(act);
        for (int i = 0; i < 100000 && (r->RunLoopActive || step < 20); ++i) ProcessSystemEvents();
        EXPECT_EQ(r->RunLoopActive.load(), 0);
    }));
    EXPECT_EQ(quitRequested, 0);
    EXPECT_EQ(running, 1);  // the run went on after the answer
    EXPECT_FALSE(ended);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Завершить работу?");
}

// ---- The instrument column and its tabs ----

TEST_F(WindowCallbacks, TheColumnOpensAndEachTabShowsItsPaneAlone) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        EXPECT_TRUE(ColumnClosed(r));
        ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemOpenInstrument]));
        EXPECT_TRUE(ColumnOpen(r));
        EXPECT_EQ(Flags(r), OnlyFlag(kPaneMeasure));
        EXPECT_EQ(ShownModePanes(r), std::vector<int>{kPaneMeasure});

        // One tab after the other, and each a second time: its pane alone is shown and marked.
        const int order[] = {kPaneSpectrum,    kPaneSpectrum, kPanePulse,   kPaneHistogram, kPaneGenerator,
                             kPaneCalibration, kPaneTest,     kPaneMeasure, kPaneTest};
        for (int mode : order) {
            SCOPED_TRACE(mode);
            ASSERT_TRUE(ClickToolbarItem(r->ModeTabItemsCopy[mode]));
            EXPECT_EQ(r->CurrentMode, mode);
            EXPECT_EQ(Flags(r), OnlyFlag(mode));
            EXPECT_EQ(ShownModePanes(r), std::vector<int>{mode});
            EXPECT_TRUE(ColumnOpen(r));
        }

        // Closing by the item and by the column's own close button alike.
        ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemCloseInstrument]));
        EXPECT_TRUE(ColumnClosed(r));
        ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemOpenInstrument]));
        EXPECT_EQ(Flags(r), OnlyFlag(kPaneTest));
        EXPECT_EQ(ShownModePanes(r), std::vector<int>{kPaneTest});
        ASSERT_TRUE(ClickControl(r->InstrumentColumnNode->Panel, r->InstrumentColumnNode->CloseButton));
        EXPECT_TRUE(ColumnClosed(r));
        EXPECT_EQ(r->CurrentMode, kPaneTest);
    }));
}

TEST_F(WindowCallbacks, IndexesOutsideTheTabsAndOtherEventsAreIgnored) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        OpenInstrumentColumn(r);
        const ToolbarItemDesc &tab = r->ModeTabItemsCopy[kPaneHistogram];
        for (int index : {-1, 8, 40}) TabCallback(tab.Toolbar, index, kEvCommit, r, 0, 0);
        TabCallback(tab.Toolbar, tab.Index, kEvGotFocus, r, 0, 0);
        TabCallback(tab.Toolbar, tab.Index, kEvCommit, nullptr, 0, 0);
        EXPECT_EQ(Flags(r), OnlyFlag(kPaneMeasure));
        // Index 0 gives the first mode.
        TabCallback(tab.Toolbar, tab.Index, kEvCommit, r, 0, 0);
        TabCallback(tab.Toolbar, 0, kEvCommit, r, 0, 0);
        EXPECT_EQ(r->CurrentMode, kPaneMeasure);
        EXPECT_EQ(ShownModePanes(r), std::vector<int>{kPaneMeasure});
        const ToolbarItemDesc &open = r->MainItems[kMainItemOpenInstrument];
        MoveUDCallback(open.Toolbar, 17, kEvCommit, r, 0, 0);
        MoveUDCallback(r->MainItems[kMainItemCloseInstrument].Toolbar, r->MainItems[kMainItemCloseInstrument].Index,
                       kEvLostFocus, r, 0, 0);
        EXPECT_TRUE(ColumnOpen(r));
    }));
}

TEST_F(WindowCallbacks, ThePulseAndGeneratorPanesCloseTheColumnAndComeBackWithIt) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        SignalRecord *c1 = &r->Signals[SignalTypeC][0];
        ASSERT_EQ(AttachSignal(r, 0, c1), 0);
        r->PulseRegion.Signal = c1;
        r->Config.RepeatMode = 0;
        auto runOnce = [&] {
            c1->PulseCount = -7;
            ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemRun]));
            for (int i = 0; i < 2000 && r->RunLoopActive; ++i) ProcessSystemEvents();
        };

        ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemOpenInstrument]));
        ASSERT_TRUE(ClickToolbarItem(r->ModeTabItemsCopy[kPanePulse]));
        runOnce();
        EXPECT_GE(c1->PulseCount, 0) << "the pulse pass runs while its pane is shown";

        ASSERT_TRUE(ClickControl(r->PulsePanel, r->PulsePaneNode->CloseButton));
        EXPECT_TRUE(ColumnClosed(r));
        runOnce();
        EXPECT_EQ(c1->PulseCount, -7) << "no pulse pass for a closed pane";

        ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemOpenInstrument]));
        EXPECT_EQ(ShownModePanes(r), std::vector<int>{kPanePulse});
        EXPECT_EQ(Flags(r), OnlyFlag(kPanePulse));
        runOnce();
        EXPECT_GE(c1->PulseCount, 0);

        ASSERT_TRUE(ClickToolbarItem(r->ModeTabItemsCopy[kPaneGenerator]));
        ASSERT_TRUE(ClickControl(r->GeneratorPanel, GNR_EXIT));
        EXPECT_TRUE(ColumnClosed(r));
        ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemOpenInstrument]));
        EXPECT_EQ(ShownModePanes(r), std::vector<int>{kPaneGenerator});
    }));
}

TEST_F(WindowCallbacks, ASpectrumIsComputedOnlyWhileItsTabIsShown) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        SignalRecord *c1 = &r->Signals[SignalTypeC][0];
        ASSERT_EQ(AttachSignal(r, 0, c1), 0);
        ASSERT_EQ(AttachSignal(r, 1, c1), 0);
        r->Config.RepeatMode = 0;
        auto runOnce = [&] {
            ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemRun]));
            for (int i = 0; i < 2000 && r->RunLoopActive; ++i) ProcessSystemEvents();
        };
        runOnce();
        EXPECT_EQ(c1->Stores[kStoreSpectrum].Complete, 0);
        ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemOpenInstrument]));
        ASSERT_TRUE(ClickToolbarItem(r->ModeTabItemsCopy[kPaneSpectrum]));
        runOnce();
        EXPECT_EQ(c1->Stores[kStoreSpectrum].Complete, 1);
        const int slot = FindSignalSlot(r, kViewSpectrum, c1);
        ASSERT_GE(slot, 0);
        EXPECT_GT(r->ViewRecords[kViewSpectrum].Slots[slot].Plots[kPlotTrace].Handle, 0);
    }));
}

// ---- Panes with their own close buttons ----

TEST_F(WindowCallbacks, ClosedPanesLeaveTheirTogglesOffSoOnePressBringsThemBack) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        ViewRecord &osc = r->ViewRecords[kViewOscillogram];
        OpenInstrumentColumn(r);
        struct Case {
            const char *name;
            BasePanelNode *node;
            ToolbarItemDesc *toggle;
            bool opensAgain;  // the toggle's own callback shows the pane (the others' are elsewhere)
        } cases[] = {
            {"navigator", osc.NavigatorNode, &osc.ZoomToolbar[kZoomItemNavigator], false},
            {"cursor table", osc.CursorPaneNode, &osc.CursorToolbar[kCursorItemPanel], false},
            {"measurement parameters", r->MeasureParamNode, &r->MeasureItems[5], false},
            {"pulse settings", r->PulseSettingNode, &r->PulseItems[4], true},
            {"additional pulse measurements", r->PulseExtraNode, &r->PulseItems[7], true},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_NE(c.node, nullptr);
            TabCallback(r->ModeTabItemsCopy[0].Toolbar, c.node == r->MeasureParamNode ? 1 : 2, kEvCommit, r, 0, 0);
            // Opened as its toggle opens it.
            Toolbar_SetItemAttribute(c.toggle->Toolbar, c.toggle->Index, ToolbarItemAttr::Value, 1);
            c.toggle->State = 1;
            bp_ShowPanel(c.node);
            ASSERT_TRUE(Shown(c.node));
            ASSERT_TRUE(ClickControl(c.node->Panel, c.node->CloseButton));
            EXPECT_FALSE(Shown(c.node));
            EXPECT_EQ(c.toggle->State, 0);
            EXPECT_EQ(ItemValue(*c.toggle), 0);
            // One press switches the toggle on again.
            Toolbar_SetItemAttribute(c.toggle->Toolbar, c.toggle->Index, ToolbarItemAttr::Dimmed, 0);
            ASSERT_TRUE(ClickToolbarItem(*c.toggle));
            EXPECT_EQ(ItemValue(*c.toggle), 1);
            if (c.opensAgain) EXPECT_TRUE(Shown(c.node));
        }
        // Closing them left the oscillogram where it was.
        EXPECT_TRUE(Shown(osc.WindowNode));

        // The close box in a floating pane's title bar closes it as its button does.
        ASSERT_TRUE(Shown(r->PulseExtraNode));  // opened again by the last press above
        QWidget *title = uiPanelWidget(r->PulseExtraPanel)->parentWidget()->findChild<QWidget *>("uiTitleBar");
        ASSERT_NE(title, nullptr);
        QToolButton *box = title->findChild<QToolButton *>();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(test_support::Click(box));
        EXPECT_FALSE(Shown(r->PulseExtraNode));
        EXPECT_EQ(ItemValue(r->PulseItems[7]), 0);
    }));
}

TEST_F(WindowCallbacks, ClosingACursorPaneColoursTheCursorsByTheRemainingToggle) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        ViewRecord &osc = r->ViewRecords[kViewOscillogram];
        for (int moveOn : {0, 1}) {
            SCOPED_TRACE(moveOn);
            osc.CursorToolbar[kCursorItemPanel].State = 1;
            osc.CursorToolbar[kCursorItemMove].State = moveOn;
            bp_ShowPanel(osc.CursorPaneNode);
            ASSERT_TRUE(ClickControl(osc.CursorPane, osc.CursorPaneNode->CloseButton));
            EXPECT_EQ(osc.CursorToolbar[kCursorItemPanel].State, 0);
            for (int c = 1; c <= 2; ++c) {
                const int expected = moveOn ? kCursorColours[c - 1] : kUiTransparent;
                EXPECT_EQ(CursorColour(osc.GraphPanel, GP_GRAPH, c), expected) << c;
                EXPECT_EQ(CursorColour(osc.NavigatorPanel, HST_GRAPH, c), expected) << c;
            }
        }
        // The movement pane has no close button; closing it the same way leaves the cursors
        // transparent once neither toggle is on.
        osc.CursorToolbar[kCursorItemMove].State = 1;
        bp_ShowPanel(osc.CursorMovePaneNode);
        bp_ClosePanelCallback(osc.CursorMovePane, 0, kEvCommit, osc.CursorMovePaneNode, 0, 0);
        EXPECT_EQ(osc.CursorToolbar[kCursorItemMove].State, 0);
        EXPECT_FALSE(Shown(osc.CursorMovePaneNode));
        EXPECT_EQ(CursorColour(osc.GraphPanel, GP_GRAPH, 1), kUiTransparent);
        EXPECT_EQ(CursorColour(osc.NavigatorPanel, HST_GRAPH, 2), kUiTransparent);
    }));
}

TEST_F(WindowCallbacks, TheCloseCrossOfASlotPanelReleasesAChannelAndOnlyHidesAFileSignal) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        SignalRecord *c1 = &r->Signals[SignalTypeC][0];
        ASSERT_EQ(AttachSignal(r, 0, c1), 0);
        SignalRecord *f1 = CreateSignal(r, SignalTypeF, 0, "signal.wfm", &r->FileSources[0]);
        ASSERT_NE(f1, nullptr);
        ASSERT_EQ(AttachSignal(r, 0, f1), 0);
        ViewRecord &osc = r->ViewRecords[kViewOscillogram];
        const int channelPanel = osc.Slots[FindSignalSlot(r, 0, c1)].Panel;
        const int filePanel = osc.Slots[FindSignalSlot(r, 0, f1)].Panel;

        SetCtrlValue(r->ControlPanel, c1->ControlButton, 1);
        DisplayPanel(channelPanel);
        ASSERT_TRUE(ClickControl(channelPanel, PQ_Q));
        int dimmed = 0, button = -1;
        EXPECT_FALSE(PanelVisible(channelPanel));
        GetCtrlAttr(r->ControlPanel, ARM_OFFSET, CtrlAttr::Dimmed, &dimmed);
        EXPECT_EQ(dimmed, 1);
        GetCtrlAttr(r->ControlPanel, ARM_VOLT, CtrlAttr::Dimmed, &dimmed);
        EXPECT_EQ(dimmed, 1);
        GetCtrlValue(r->ControlPanel, c1->ControlButton, &button);
        EXPECT_EQ(button, 0);

        SetCtrlAttr(r->ControlPanel, ARM_OFFSET, CtrlAttr::Dimmed, 0);
        SetCtrlValue(r->ControlPanel, c1->ControlButton, 1);
        DisplayPanel(filePanel);
        ASSERT_TRUE(ClickControl(filePanel, PQ_Q));
        EXPECT_FALSE(PanelVisible(filePanel));
        GetCtrlAttr(r->ControlPanel, ARM_OFFSET, CtrlAttr::Dimmed, &dimmed);
        EXPECT_EQ(dimmed, 0);
        GetCtrlValue(r->ControlPanel, c1->ControlButton, &button);
        EXPECT_EQ(button, 1);

        // On a floating pane the cross does what the pane's close button does.
        OpenInstrumentColumn(r);
        TabCallback(r->ModeTabItemsCopy[0].Toolbar, 2, kEvCommit, r, 0, 0);
        r->PulseItems[4].State = 1;
        Toolbar_SetItemAttribute(r->PulseItems[4].Toolbar, r->PulseItems[4].Index, ToolbarItemAttr::Value, 1);
        bp_ShowPanel(r->PulseSettingNode);
        EXPECT_EQ(CloseQPanel(r->PulseSettingPanel, PQ_Q, kEvCommit, nullptr, 0, 0), 0);
        EXPECT_FALSE(Shown(r->PulseSettingNode));
        EXPECT_EQ(ItemValue(r->PulseItems[4]), 0);
    }));
}

// ---- The control panel's arrows ----

TEST_F(WindowCallbacks, TheArrowsNarrowAndWidenTheControlPanelAndTheGraphTakesTheRest) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        const int arm = r->ControlPanel;
        const int graph = r->ViewRecords[kViewOscillogram].GraphPanel;
        auto width = [](int panel) {
            int w = 0;
            GetPanelAttr(panel, PanelAttr::Width, &w);
            return w;
        };
        auto shown = [&](int control) {
            int v = 0;
            GetCtrlAttr(arm, control, CtrlAttr::Visible, &v);
            return v;
        };
        EXPECT_EQ(width(arm), kControlPanelWide);
        EXPECT_EQ(shown(ARM_mRIGHT), 1);
        EXPECT_EQ(shown(ARM_mLEFT), 0);
        const int wideGraph = width(graph);

        ASSERT_TRUE(ClickControl(arm, ARM_mRIGHT));
        EXPECT_EQ(width(arm), kControlPanelNarrow);
        EXPECT_EQ(shown(ARM_mRIGHT), 0);
        EXPECT_EQ(shown(ARM_mLEFT), 1);
        EXPECT_EQ(width(graph), wideGraph + kControlPanelWide - kControlPanelNarrow);
        // The widening arrow can be reached in the strip that is left.
        ASSERT_TRUE(ClickControl(arm, ARM_mLEFT));
        EXPECT_EQ(width(arm), kControlPanelWide);
        EXPECT_EQ(width(graph), wideGraph);
        EXPECT_EQ(shown(ARM_mRIGHT), 1);
        EXPECT_EQ(shown(ARM_mLEFT), 0);
    }));
}

// ---- "Протокол проверки" and "Сброс панели" ----

TEST_F(WindowCallbacks, TheTestLogItemShowsAndHidesTheLogAndTheResetItemClearsEveryPlot) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        OpenInstrumentColumn(r);
        ASSERT_TRUE(ClickToolbarItem(r->ModeTabItemsCopy[kPaneTest]));
        EXPECT_FALSE(Shown(r->TestLogNode));
        ToolbarItemDesc &log = r->TestItems[4];
        ASSERT_TRUE(ClickToolbarItem(log));
        EXPECT_TRUE(Shown(r->TestLogNode));
        EXPECT_EQ(r->TestLogShown, 1);
        EXPECT_EQ(ItemValue(log), 1);
        ASSERT_TRUE(ClickToolbarItem(log));
        EXPECT_FALSE(Shown(r->TestLogNode));
        EXPECT_EQ(r->TestLogShown, 0);
        // The same index on another toolbar is another item.
        DoMBPCommand(r, r->MainItems[0].Toolbar, log.Index, 1);
        EXPECT_FALSE(Shown(r->TestLogNode));

        SignalRecord *c1 = &r->Signals[SignalTypeC][0];
        ASSERT_EQ(AttachSignal(r, 0, c1), 0);
        ASSERT_EQ(AttachSignal(r, 1, c1), 0);
        ASSERT_EQ(AttachSignal(r, 2, c1), 0);
        r->Config.RepeatMode = 0;
        r->PaneShown[kPaneSpectrum] = r->PaneShown[kPaneHistogram] = 1;
        r->ViewRecords[kViewHistogram].HistogramRegion.To = r->Config.Timebases[0].WindowLength;
        ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemRun]));
        for (int i = 0; i < 2000 && r->RunLoopActive; ++i) ProcessSystemEvents();
        auto plots = [&] {
            int n = 0;
            for (int v = 0; v < kViewCount; ++v)
                for (int k = 0; k < r->ViewRecords[v].SlotCount; ++k)
                    for (const SlotPlot &p : r->ViewRecords[v].Slots[k].Plots) n += p.Handle > 0;
            return n;
        };
        ASSERT_GE(plots(), 3);
        ASSERT_TRUE(ClickToolbarItem(r->MainItems[kMainItemResetPanel]));
        EXPECT_EQ(plots(), 0);
    }));
}

// ---- The window as the window system changes it ----

TEST_F(WindowCallbacks, AnOperatorsResizeOfTheWindowLaysThePanesOutToTheNewSize) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        test_support::ResizeWindow(r->MainPanel, 700, 1300);
        int h = 0, w = 0;
        GetPanelAttr(r->MainPanel, PanelAttr::Height, &h);
        GetPanelAttr(r->MainPanel, PanelAttr::Width, &w);
        EXPECT_EQ(h, 700);
        EXPECT_EQ(w, 1300);
        EXPECT_EQ(r->LayoutRoot->Width, 1300);
        EXPECT_EQ(r->LayoutRoot->Height, 700);
        // The control panel keeps its width at the right edge; the column takes the rest.
        const BasePanelNode *arm = r->ControlPanelNode, *columnA = r->LayoutRoot->Children[0];
        int armWidth = 0;
        GetPanelAttr(r->ControlPanel, PanelAttr::Width, &armWidth);
        EXPECT_EQ(armWidth, kControlPanelWide);
        EXPECT_LE(arm->Left + arm->Width, 1300);
        EXPECT_GE(arm->Left + arm->Width, 1300 - 8);
        EXPECT_GE(columnA->Width, 1300 - kControlPanelWide - 16);
        EXPECT_GE(arm->Height, 700 - 26 - 8);
        int top = 0, left = 0;
        GetPanelAttr(r->MainPanel, PanelAttr::Top, &top);
        GetPanelAttr(r->MainPanel, PanelAttr::Left, &left);
        EXPECT_EQ(r->LayoutRoot->AbsTop, top);
        EXPECT_EQ(r->LayoutRoot->AbsLeft, left);
    }));
}

// ---- The window menu ----

TEST_F(WindowCallbacks, AWindowMenuItemNamesTheColumnItem) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        const int bar = LoadMenuBar(0, MCFG);
        ASSERT_GT(bar, 0);
        SetMenuAttr(bar, MCFG_CFG_GST, MenuAttr::CallbackData, static_cast<void *>(r));
        ASSERT_TRUE(test_support::ChooseMenuItem(bar, MCFG_CFG_GST));
        std::string tip;
        const ToolbarItemDesc &open = r->MainItems[kMainItemOpenInstrument];
        Toolbar_GetItemAttribute(open.Toolbar, open.Index, ToolbarItemAttr::Tooltip, &tip);
        EXPECT_EQ(tip, "Гистограмма");
        // An item without the record changes nothing.
        ASSERT_TRUE(test_support::ChooseMenuItem(bar, MCFG_CFG_FFT));
        Toolbar_GetItemAttribute(open.Toolbar, open.Index, ToolbarItemAttr::Tooltip, &tip);
        EXPECT_EQ(tip, "Гистограмма");
        DiscardMenuBar(bar);
    }));
}

}  // namespace
