// The window callbacks: closing the main window and its panes, the instrument column and its mode
// tabs, the control panel's arrows, "Сброс панели" and "Протокол проверки", and the window menu.
#include "framework/window_callbacks.h"

#include <string>

#include "framework/layout_tree.h"
#include "framework/main_window.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "instrument/module_config.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/graph_interaction.h"
#include "views/plotting.h"

namespace {

// Items by their place in their toolbar tables.
constexpr int kMeasureItemParameters = 5;  // "Параметры измерения"
constexpr int kPulseItemSettings = 4;      // "Входные параметры поиска импульсов"
constexpr int kPulseItemExtra = 7;         // "Дополнительные параметры измерения"
constexpr int kTestItemLog = 4;            // "Протокол проверки"

bool IsItem(const ToolbarItemDesc &item, int toolbar, int index) {
    return item.Toolbar > 0 && item.Toolbar == toolbar && item.Index == index;
}

// A toggle of a toolbar switched off: its state and its control.
void SwitchOff(ToolbarItemDesc &item) {
    item.State = 0;
    if (item.Toolbar > 0 && item.Index > 0)
        Toolbar_SetItemAttribute(item.Toolbar, item.Index, ToolbarItemAttr::Value, 0);
}

// The view's graph cursors 1 and 2 show their colours while either cursor toggle is on, else
// nothing; the oscillogram's navigator follows the oscillogram.
void ColourCursors(SessionRecord *r, int v) {
    ViewRecord &view = r->ViewRecords[v];
    const bool shown =
        view.CursorToolbar[kCursorItemPanel].State != 0 || view.CursorToolbar[kCursorItemMove].State != 0;
    for (int c = 0; c < 2; ++c) {
        const int colour = shown ? int(view.Cursors[c].Colour) : kUiTransparent;
        if (view.GraphPanel > 0) SetCursorAttribute(view.GraphPanel, GP_GRAPH, c + 1, CursorAttr::Color, colour);
        if (v == kViewOscillogram && view.NavigatorPanel > 0)
            SetCursorAttribute(view.NavigatorPanel, HST_GRAPH, c + 1, CursorAttr::Color, colour);
    }
}

// The pane of a mode, shown when it is hidden.
void ShowModePane(SessionRecord *r, int mode) {
    BasePanelNode *node = r->ModePaneNodes[mode];
    if (node && !node->Visible) bp_ShowPanel(node);
}

// The slot of view 0 whose panel is the given one, or null.
SignalSlot *OscillogramSlotOfPanel(SessionRecord *r, int panel) {
    ViewRecord &view = r->ViewRecords[kViewOscillogram];
    for (int k = 0; k < view.SlotCount && k < kMaxViewSlots; ++k)
        if (view.Slots[k].Panel == panel) return &view.Slots[k];
    return nullptr;
}

BasePanelNode *NodeOf(void *data) {
    return CallbackDataTag(data) == kLayoutNodeTag ? static_cast<BasePanelNode *>(data) : nullptr;
}

}  // namespace

bool ConfirmQuit(SessionRecord *r, const char *question, bool processEvents) {
    if (!r || AskQuestion(r, "%s", question) != 0) return false;
    r->QuitRequested = 1;
    if (processEvents) ProcessSystemEvents();
    QuitUserInterface(r->EventLoopResult);
    return true;
}

// ---- The main window and its panes ----

void PlaceMainCloseButton(SessionRecord *r) {
    if (!r || !r->LayoutRoot || !r->LayoutRoot->CloseButton) return;
    bp_PlaceCloseButton(r->LayoutRoot);
    SetCtrlAttr(r->MainPanel, r->LayoutRoot->CloseButton, CtrlAttr::ZPlane, 0);
}

int CloseMainPanel(int panel, int, int event, void *callbackData, int, int) {
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    if (event == kEvClose) {
        ConfirmQuit(r, Text(r, "Завершить работу?", "Close panel?"), false);
    } else if ((event == kEvPanelSize || event == kEvPanelMove) && r->LayoutRoot) {
        GetPanelAttr(r->MainPanel, PanelAttr::Top, &r->LayoutRoot->AbsTop);
        GetPanelAttr(r->MainPanel, PanelAttr::Left, &r->LayoutRoot->AbsLeft);
        bp_Layout(r->LayoutRoot);
        PlaceMainCloseButton(r);
    }
    return 0;
}

int ClosePanel(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvClose) return 0;
    if (!GetSessionFromPanel(callbackData, panel)) return 0;
    HidePanel(panel);
    return 0;
}

int CloseQPanel(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    // A floating pane closes as its own close button closes it, so its node and toggle follow.
    void *panelData = nullptr;
    GetPanelAttr(panel, PanelAttr::CallbackData, &panelData);
    if (BasePanelNode *node = NodeOf(panelData)) return bp_ClosePanelCallback(panel, control, kEvCommit, node, 0, 0);
    HidePanel(panel);
    SignalSlot *slot = OscillogramSlotOfPanel(r, panel);
    if (slot && slot->Signal && slot->Signal->Type == SignalTypeC) {
        SetCtrlAttr(r->ControlPanel, ARM_OFFSET, CtrlAttr::Dimmed, 1);
        SetCtrlAttr(r->ControlPanel, ARM_VOLT, CtrlAttr::Dimmed, 1);
        if (slot->Signal->ControlButton > 0) SetCtrlValue(r->ControlPanel, slot->Signal->ControlButton, 0);
    }
    return 0;
}

int bp_ClosePanelCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    BasePanelNode *node = NodeOf(callbackData);
    if (!node) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    // The main window's own close button asks, as its close box does.
    if (node == r->LayoutRoot) {
        ConfirmQuit(r, Text(r, "Завершить работу?", "Close panel?"), false);
        return 0;
    }
    bp_HidePanel(node);
    for (int v = 0; v < kViewCount; ++v) {
        ViewRecord &view = r->ViewRecords[v];
        if (node == view.CursorMovePaneNode) {
            SwitchOff(view.CursorToolbar[kCursorItemMove]);
            ColourCursors(r, v);
            ShowCursorRegionChoice(r);
            return 0;
        }
        if (node == view.CursorPaneNode) {
            SwitchOff(view.CursorToolbar[kCursorItemPanel]);
            ColourCursors(r, v);
            ShowCursorRegionChoice(r);
            return 0;
        }
        if (node == view.NavigatorNode) {
            SwitchOff(view.ZoomToolbar[kZoomItemNavigator]);
            return 0;
        }
    }
    if (node == r->MeasureParamNode) SwitchOff(r->MeasureItems[kMeasureItemParameters]);
    else if (node == r->PulseSettingNode) SwitchOff(r->PulseItems[kPulseItemSettings]);
    else if (node == r->PulseExtraNode) SwitchOff(r->PulseItems[kPulseItemExtra]);
    // The column, and the pulse and generator panes (each the column's only shown pane), close the
    // column: no pass runs for a pane nobody sees.
    else if (node == r->InstrumentColumnNode || node == r->PulsePaneNode || node == r->GeneratorPaneNode)
        CloseInstrumentColumn(r);
    return 0;
}

// ---- The instrument column and its mode tabs ----

void OpenInstrumentColumn(SessionRecord *r) {
    if (!r || !r->InstrumentColumnNode) return;
    SetMainToolbarItemActive(r, kMainItemOpenInstrument, 0, false);
    SetMainToolbarItemActive(r, kMainItemCloseInstrument, 1, true);
    bp_ShowPanel(r->InstrumentColumnNode);
    r->PaneShown[r->CurrentMode] = 1;
    ShowModePane(r, r->CurrentMode);
}

void CloseInstrumentColumn(SessionRecord *r) {
    if (!r || !r->InstrumentColumnNode) return;
    SetMainToolbarItemActive(r, kMainItemCloseInstrument, 0, false);
    SetMainToolbarItemActive(r, kMainItemOpenInstrument, 1, true);
    bp_HidePanel(r->InstrumentColumnNode);
    for (int &shown : r->PaneShown) shown = 0;
}

int MoveUDCallback(int toolbar, int index, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    if (IsItem(r->MainItems[kMainItemOpenInstrument], toolbar, index)) OpenInstrumentColumn(r);
    else if (IsItem(r->MainItems[kMainItemCloseInstrument], toolbar, index)) CloseInstrumentColumn(r);
    return 0;
}

int TabCallback(int toolbar, int index, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r || index < 0 || index > kPaneCount) return 0;
    for (int m = 0; m < kPaneCount; ++m) {
        if (!r->PaneShown[m]) continue;
        if (r->ModePaneNodes[m]) bp_HidePanel(r->ModePaneNodes[m]);
        r->PaneShown[m] = 0;
    }
    r->CurrentMode = index > 0 ? index - 1 : 0;
    r->PaneShown[r->CurrentMode] = 1;
    if (r->ModePaneNodes[r->CurrentMode]) bp_ShowPanel(r->ModePaneNodes[r->CurrentMode]);
    return 0;
}

// ---- The control panel's arrows ----

// The pane's width for a width of the control panel itself: the pane's frame lies around it.
int ControlPaneWidth(const SessionRecord *r, int panelWidth) {
    return panelWidth + 2 * CurrentLayoutPanels().FrameWidth(r->ControlPanel);
}

void PlaceControlPanelArrows(SessionRecord *r) {
    if (!r || r->ControlPanel <= 0) return;
    // The widening arrow lies wholly inside the strip that stays visible when the panel is narrow.
    SetCtrlAttr(r->ControlPanel, ARM_mLEFT, CtrlAttr::Left, 0);
    SetCtrlAttr(r->ControlPanel, ARM_mLEFT, CtrlAttr::Width, kControlPanelNarrow);
    SetCtrlAttr(r->ControlPanel, ARM_mLEFT, CtrlAttr::Visible, 0);
    SetCtrlAttr(r->ControlPanel, ARM_mRIGHT, CtrlAttr::Visible, 1);
}

int MoveLRCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r || !r->ControlPanelNode || (control != ARM_mLEFT && control != ARM_mRIGHT)) return 0;
    const bool widen = control == ARM_mLEFT;
    SetCtrlAttr(panel, control, CtrlAttr::Visible, 0);
    SetCtrlAttr(panel, widen ? ARM_mRIGHT : ARM_mLEFT, CtrlAttr::Visible, 1);
    r->ControlPanelNode->Width = ControlPaneWidth(r, widen ? kControlPanelWide : kControlPanelNarrow);
    bp_UpdateSums(r->ControlPanelNode);
    bp_Layout(r->LayoutRoot);
    return 0;
}

// ---- "Сброс панели" and "Протокол проверки" ----

void DoMBPCommand(SessionRecord *r, int toolbar, int index, int value) {
    if (!r) return;
    ToolbarItemDesc &log = r->TestItems[kTestItemLog];
    if (IsItem(log, toolbar, index)) {
        if (r->TestLogNode) {
            if (value == 0) bp_HidePanel(r->TestLogNode);
            else bp_ShowPanel(r->TestLogNode);
        }
        r->TestLogShown = value;
        log.State = value;
        Toolbar_SetItemAttribute(toolbar, index, ToolbarItemAttr::Value, value);
    } else if (IsItem(r->MainItems[kMainItemResetPanel], toolbar, index)) {
        // The plots go; nothing is drawn again until the next redraw.
        for (int v = 0; v < kViewCount; ++v) DeleteSlotPlots(r, v, -1);
    }
}

int MBPCallback(int toolbar, int index, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    int value = 0;
    Toolbar_GetItemAttribute(toolbar, index, ToolbarItemAttr::Value, &value);
    DoMBPCommand(r, toolbar, index, value);
    return 0;
}

// ---- The window menu ----

void MCFGCallback(int menuBar, int menuItem, void *, int) {
    void *data = nullptr;
    if (menuBar <= 0 || GetMenuAttr(menuBar, menuItem, MenuAttr::CallbackData, &data) < 0) return;
    if (!IsSessionRecord(data)) return;
    SessionRecord *r = static_cast<SessionRecord *>(data);
    std::string name;
    if (GetMenuAttr(menuBar, menuItem, MenuAttr::ItemName, &name) < 0) return;
    // The item's name becomes the tip of the item that opens the instrument column; menu items of
    // this platform carry no pictures, so its image stays.
    const ToolbarItemDesc &open = r->MainItems[kMainItemOpenInstrument];
    if (open.Toolbar > 0) Toolbar_SetItemAttribute(open.Toolbar, open.Index, ToolbarItemAttr::Tooltip, name.c_str());
}
