// The main window: the layout tree of MAIN with its panes, toolbars and floating panes.
#include "framework/main_window.h"

#include "analysis/measure.h"

#include <algorithm>
#include <string>

#include "framework/later_routines.h"
#include "framework/layout_tree.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "framework/settings.h"
#include "framework/toolbar_backend.h"
#include "framework/toolbar_builder.h"
#include "framework/toolbar_tables.h"
#include "framework/window_callbacks.h"
#include "instrument/generator.h"
#include "instrument/self_test.h"
#include "platform/localize/localize.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/cursors.h"
#include "views/graph_interaction.h"
#include "views/graph_layout.h"
#include "views/later_routines.h"

namespace {

// The item size Build falls back on; the two cursor panes pass 20 and 17 instead.
constexpr int kItemSize = 30;
// The constants from here to kCursorLockItem are positions, counted from 0, in item arrays built
// from the toolbar tables. A row inserted ahead of one in its table must move the constant too, or
// the menu is looked up on the wrong item.
constexpr int kCalibrationRangeItem = 4;
constexpr int kTestRangeItem = 3;
constexpr int kViewAddSignalItem = 2;
constexpr int kCursorLockItem = 2;
constexpr int kRangeMenuAll = 13;  // the appended "all" of a range menu

// Handed to the layout tree as its toolbar discarder. The backend is looked up at each call, and
// without one nothing is discarded.
void DiscardToolbarOfTree(int toolbar) {
    if (ToolbarBackend *tb = CurrentToolbarBackend()) tb->Discard(toolbar);
}

// A pane that the operator sizes but can neither maximise nor minimise.
void SunkenPane(int panel) {
    SetPanelAttr(panel, PanelAttr::FrameStyle, static_cast<int>(UiFrameStyle::Sunken));
    SetPanelAttr(panel, PanelAttr::CanMaximize, 0);
    SetPanelAttr(panel, PanelAttr::CanMinimize, 0);
}

BasePanelNode *NewNode(SessionRecord *r, BasePanelNode *parent, int resource, int kind, int fixedHeight, int fixedWidth,
                       double weight, int visible, int closePicture, int tabImage, int titleShown,
                       int *panel = nullptr) {
    int handle = 0;
    BasePanelNode *node = bp_NewPanel(r, r->LayoutRoot, parent, resource, kind, -1, fixedHeight, fixedWidth, weight,
                                      visible, r->ImagesPanel > 0 ? r->ImagesPanel : 1, closePicture, tabImage,
                                      r->LanguageFlag != 0 ? 1 : 0, titleShown, &handle);
    if (panel) *panel = node ? node->Panel : 0;
    return node;
}

// Records the toolbar whose toolbars and pop-ups the node releases.
void Own(BasePanelNode *node, int slot, ToolbarItemDesc *items, int count, int host = 0) {
    // A null node is accepted so that callers can pass on the result of NewNode or Floating
    // unchecked.
    if (!node) return;
    // The node keeps a pointer into the session record's array, not a copy, so the array must
    // outlive the node.
    node->Items[slot] = items;
    node->ItemCounts[slot] = count;
    // A node has several item slots but one ToolbarHost, and that belongs to slot 0; a host given
    // with another slot is ignored.
    if (host > 0 && slot == 0) node->ToolbarHost = host;
}

// Builds a toolbar from table into dest and returns its host panel. The two may be the same array,
// which is how the zoom and cursor toolbars are built after their items were adjusted.
int Build(SessionRecord *r, ToolbarItemDesc *dest, const ToolbarItemDesc *table, int count, int hostResource,
          int parentPanel, int hostHeight = 0, int hostWidth = 0, int mode = ToolbarRows, int itemSize = kItemSize) {
    const int host = BuildToolbar(r, dest, table, count, IMAGES_OSN2, hostResource, parentPanel, hostHeight, hostWidth,
                                  mode, itemSize);
    // A backing panel lies at the top of its pane (the columns of one-item toolbars are placed apart).
    if (hostResource != 0 && host > 0) SetPanelPos(host, 0, 0);
    return host;
}

// A floating pane over the given node at top, left.
BasePanelNode *Floating(SessionRecord *r, BasePanelNode *over, int height, int width, int top, int left,
                        int closePicture, int *panel, const char *title = nullptr) {
    // The node starts with weight 0.0 and visible 0, so it takes no share of the space of the pane
    // it belongs to and stays out of sight until it is shown.
    BasePanelNode *node = NewNode(r, over, PQ, LayoutFloating, height, width, 0.0, 0, closePicture, 0, 1, panel);
    if (!node) return nullptr;
    if (title) {
        SetPanelAttr(node->Panel, PanelAttr::Title, title);
        node->Title = title;
    }
    // The position goes both into the node and onto the panel, so that the tree's record and the
    // screen agree from the start.
    node->Top = top;
    node->Left = left;
    SetPanelPos(node->Panel, top, left);
    HidePanel(node->Panel);
    return node;
}

// Appends "all" to the end of a range menu, where kRangeMenuAll then addresses it. An item without
// a menu bar is skipped.
void AppendAllRanges(SessionRecord *r, const ToolbarItemDesc &item) {
    if (item.MenuBarHandle <= 0) return;
    NewMenuItem(item.MenuBarHandle, MRNG_RANG, Text(r, "все", "all"), -1, MRNGCallback, r);
}

// Reads the state of the cursor toolbar's panel item, so for views 0 and 1 the cursor toolbar must
// be filled before BuildCursorPane asks.
bool CursorsShown(const ViewRecord &view) { return view.CursorToolbar[kCursorItemPanel].State != 0; }

}  // namespace

void BuildCursorPane(SessionRecord *r, int v) {
    ViewRecord &view = r->ViewRecords[v];
    BasePanelNode *graph = view.WindowNode;
    if (!graph) return;

    view.CursorPaneNode = Floating(r, graph, 54, 340, 45, 200, IMAGES_EXIT, &view.CursorPane,
                                   Text(r, "Измерение курсорами", "Measurement by cursors"));
    const int tableHost =
        Build(r, view.CursorTableToolbar, CursorTableItems, 20, TOOL, view.CursorPane, 22, 310, ToolbarRows, 20);
    Own(view.CursorPaneNode, 0, view.CursorTableToolbar, 20, tableHost);
    view.CursorTablePanel = LoadPanel(view.CursorPane, PCR);
    if (view.CursorTablePanel > 0) {
        if (r->LanguageFlag) LocalizePanel(view.CursorTablePanel, ZarvikLanguageFile().c_str());
        SetPanelPos(view.CursorTablePanel, 22, 0);
        SetPanelAttr(view.CursorTablePanel, PanelAttr::CallbackData, static_cast<void *>(r));
        DisplayPanel(view.CursorTablePanel);
    }

    view.CursorMovePaneNode =
        Floating(r, graph, 80, 80, 45, 200, 0, &view.CursorMovePane, Text(r, "Курсоры", "Cursors"));
    const int moveHost =
        Build(r, view.CursorMoveToolbar, CursorMoveItems, 13, TOOL, view.CursorMovePane, 80, 80, ToolbarRows, 17);
    Own(view.CursorMovePaneNode, 0, view.CursorMoveToolbar, 13, moveHost);

    const int graphPanel = view.GraphPanel;
    for (int c = 0; c < 2; ++c) {
        CursorRecord &cursor = view.Cursors[c];
        cursor.Colour = uint32_t(kCursorColours[c]);
        cursor.Style = 4;
        cursor.Slot = -1;
        const ToolbarItemDesc &box = view.CursorTableToolbar[c == 0 ? 5 : 9];
        if (box.ItemPanel > 0) SetCtrlValue(box.ItemPanel, box.ItemControl, kCursorColours[c]);
        const ToolbarItemDesc &number = view.CursorTableToolbar[c == 0 ? 4 : 8];
        if (number.PopupPanelHandle > 0) {
            SetCtrlAttr(number.PopupPanelHandle, 2, CtrlAttr::LabelText, c == 0 ? "1" : "2");
            SetCtrlAttr(number.PopupPanelHandle, 2, CtrlAttr::LabelColor, kCursorColours[c]);
        }
        const int colour = CursorsShown(view) ? kCursorColours[c] : kUiTransparent;
        SetCursorAttribute(graphPanel, GP_GRAPH, c + 1, CursorAttr::Color, colour);
        // The style a new cursor's record (4) names in its style menu: the horizontal line.
        SetCursorAttribute(graphPanel, GP_GRAPH, c + 1, CursorAttr::Style, graph::kCursorHorizontalLine);
        if (v == kViewOscillogram && view.NavigatorPanel > 0)
            SetCursorAttribute(view.NavigatorPanel, HST_GRAPH, c + 1, CursorAttr::Color, colour);
        ShowCursorColour(r, v, c);
    }
    if (view.CursorTablePanel > 0) {
        const char *unit = v == kViewOscillogram ? Text(r, "с", "s") : Text(r, "Гц", "Hz");
        SetTableCellValue(view.CursorTablePanel, PCR_TABX, 1, 4, unit);
        SetTableRowAttr(view.CursorTablePanel, PCR_TABX, 1, RowAttr::Label, v == kViewOscillogram ? "t" : "f");
        // The X table fits its 32 pixels: a short header above its one row.
        SetCtrlAttr(view.CursorTablePanel, PCR_TABX, CtrlAttr::ColumnLabelsHeight, 15);
        SetTableRowAttr(view.CursorTablePanel, PCR_TABX, 1, RowAttr::Height, 15);
        // The rows' signals are kept out of sight.
        SetTableColumnAttr(view.CursorTablePanel, PCR_TABY, 5, ColumnAttr::Visible, 0);
    }
    // The movement pane's number button names cursor 1, in its colour.
    const ToolbarItemDesc &moveNumber = view.CursorMoveToolbar[0];
    if (moveNumber.PopupPanelHandle > 0)
        SetCtrlAttr(moveNumber.PopupPanelHandle, 2, CtrlAttr::LabelColor, kCursorColours[0]);
    // The oscillogram's cursors are never bound to peaks.
    if (v == kViewOscillogram && view.CursorMoveToolbar[kCursorLockItem].MenuBarHandle > 0)
        DiscardMenuItem(view.CursorMoveToolbar[kCursorLockItem].MenuBarHandle, MCR_MENU_3);
    r->ActiveCursor = 0;
}

void BuildGraphWindow(SessionRecord *r, int v, BasePanelNode *parent, double weight, int visible, int tabImage) {
    ViewRecord &view = r->ViewRecords[v];
    int panel = 0;
    BasePanelNode *node = NewNode(r, parent, GP, LayoutLeaf, 0, 0, weight, visible, 0, tabImage, 0, &panel);
    if (!node) return;
    node->TopMargin = kGraphTopMargin;
    view.WindowNode = node;
    view.GraphPanel = panel;

    const int host = Build(r, view.ViewToolbar, ViewToolbarItems[v], 20, TOOL, panel);
    Own(node, 0, view.ViewToolbar, 20, host);

    if (v == kViewOscillogram || v == kViewSpectrum) {
        std::copy(ZoomToolbarItems, ZoomToolbarItems + 6, view.ZoomToolbar);
        std::copy(CursorToolbarItems, CursorToolbarItems + 4, view.CursorToolbar);
        if (v == kViewSpectrum) {
            // The spectrum zooms in X only and has no navigator; its cursors can show maxima.
            for (int i : {kZoomItemY, kZoomItemXY, kZoomItemCancelShift, kZoomItemNavigator})
                view.ZoomToolbar[i].Active = 0;
            view.CursorToolbar[kCursorItemPeaks].Active = 1;
        }
        const int zoomHost = Build(r, view.ZoomToolbar, view.ZoomToolbar, 6, TOOL, panel,
                                   v == kViewOscillogram ? 230 : 84, 39, ToolbarColumnOfOne);
        SetPanelPos(zoomHost, node->TopMargin + 5, 0);
        Own(node, 1, view.ZoomToolbar, 6);
        const int cursorHost =
            Build(r, view.CursorToolbar, view.CursorToolbar, 4, TOOL, panel, 100, 39, ToolbarColumnOfOne);
        SetPanelPos(cursorHost, node->TopMargin + (v == kViewOscillogram ? 235 : 89), 0);
        Own(node, 2, view.CursorToolbar, 4);
    }
    if (v == kViewOscillogram) {
        view.NavigatorNode =
            NewNode(r, node, HST, LayoutFloating, 144, 216, 0.0, 0, IMAGES_EXIT, 0, 1, &view.NavigatorPanel);
        if (view.NavigatorNode) {
            view.NavigatorNode->Top = 45;
            view.NavigatorNode->Left = 300;
            SetPanelPos(view.NavigatorPanel, 45, 300);
            HidePanel(view.NavigatorPanel);
            SetCtrlAttr(view.NavigatorPanel, HST_EXIT, CtrlAttr::CallbackData, static_cast<void *>(view.NavigatorNode));
        }
    }
    BuildCursorPane(r, v);
    if (v == kViewSpectrum || v == kViewHistogram) {
        const int bar = view.ViewToolbar[kViewAddSignalItem].MenuBarHandle;
        if (bar > 0) {
            SetMenuAttr(bar, MADD1_CH_ALL, MenuAttr::CallbackFunction, MADDCallback);
            SetMenuAttr(bar, MADD1_CH_CANCEL, MenuAttr::CallbackFunction, MADDCallback);
        }
        r->ModePaneNodes[v == kViewSpectrum ? kPaneSpectrum : kPaneHistogram] = node;
        SunkenPane(panel);
    }
    if (v == kViewOscillogram) {
        int colour = 0;
        if (GetGraphAttr(panel, GP_GRAPH, GraphAttr::PlotBackColor, &colour) >= 0)
            r->Config.PlotBackground = uint32_t(colour) & 0xFFFFFF;
    }
}

void BuildMeasurementPane(SessionRecord *r, BasePanelNode *parent, double weight, int visible) {
    BasePanelNode *node =
        NewNode(r, parent, MSR, LayoutLeaf, 0, 0, weight, visible, 0, IMAGES_MEAS, 0, &r->MeasurePanel);
    if (!node) return;
    r->MeasurePaneNode = node;
    r->ModePaneNodes[kPaneMeasure] = node;
    const int host = Build(r, r->MeasureItems, MeasureToolbarItems, 6, TOOL, r->MeasurePanel, 32, 2000);
    Own(node, 0, r->MeasureItems, 6, host);
    // Four toolbar rows of 34 pixels, the widest (the segment with its region menu) about 262: the pane
    // and its host hold them all.
    r->MeasureParamNode = Floating(r, node, 136, 272, 50, 150, IMAGES_EXIT, &r->MeasureParamPanel);
    const int paramHost =
        Build(r, r->MeasureSettingItemsCopy, MeasureSettingItems, 21, TOOL, r->MeasureParamPanel, 136, 272);
    Own(r->MeasureParamNode, 0, r->MeasureSettingItemsCopy, 21, paramHost);
    ApplyMeasureRingLabels(r);  // the parameter choice in the panel's language
    SetCtrlAttr(r->MeasurePanel, MSR_TABLE, kCtrlAttrEnableTableMenu, 0);
    SunkenPane(r->MeasurePanel);
}

void BuildPulsePane(SessionRecord *r, BasePanelNode *parent, double weight, int visible) {
    BasePanelNode *node =
        NewNode(r, parent, IMP, LayoutLeaf, 0, 0, weight, visible, IMAGES_EXIT, IMAGES_IMP, 0, &r->PulsePanel);
    if (!node) return;
    r->PulsePaneNode = node;
    r->ModePaneNodes[kPanePulse] = node;
    const int host = Build(r, r->PulseItems, PulseToolbarItems, 10, TOOL, r->PulsePanel, 32, 2000);
    Own(node, 0, r->PulseItems, 10, host);
    r->PulseSettingNode = Floating(r, node, 110, 300, 50, 150, IMAGES_EXIT, &r->PulseSettingPanel);
    const int settingHost =
        Build(r, r->PulseSettingItemsCopy, PulseSettingItems, 15, TOOL, r->PulseSettingPanel, 140, 300);
    Own(r->PulseSettingNode, 0, r->PulseSettingItemsCopy, 15, settingHost);
    r->PulseExtraNode = Floating(r, node, 145, 250, 50, 220, IMAGES_EXIT, &r->PulseExtraPanel,
                                 Text(r, "Дополнительные измерения", "Additional measurements"));
    const int extraHost = Build(r, r->PulseExtraItemsCopy, PulseExtraItems, 18, TOOL, r->PulseExtraPanel, 145, 250);
    Own(r->PulseExtraNode, 0, r->PulseExtraItemsCopy, 18, extraHost);
    SetCtrlAttr(r->PulsePanel, IMP_TABLE, kCtrlAttrEnableTableMenu, 0);
    SunkenPane(r->PulsePanel);
}

void ApplyPanelConfig(SessionRecord *r) {
    if (!r) return;
    RememberRunTimebase(r);

    r->SettingsChanged = 1;
    r->Config.InterpolationOn = 0;
    r->Config.SyncAdjust = 1;
    r->TimebaseChangedSinceRun = 0;

    ShowTriggerMasterChoice(r);
    UpdateTriggerControls(r);
    ShowReferenceSourceChoice(r);
    ShowReferenceModeChoice(r);
    ApplyTimebase(r);

    if (r->CalibrationItems[kCalibrationRangeItem].MenuBarHandle > 0)
        MRNGCallback(r->CalibrationItems[kCalibrationRangeItem].MenuBarHandle, MRNG_RANG_1, r, r->CalibrationRowPanel);
    if (r->TestItems[kTestRangeItem].MenuBarHandle > 0)
        MRNGCallback(r->TestItems[kTestRangeItem].MenuBarHandle, MRNG_RANG_1, r, r->TestPanel);

    for (int v = 0; v < kViewCount; ++v) SetViewAxes(r, v);

    if (r->MainMenuBar > 0) {
        SetMenuAttr(r->MainMenuBar, MENU_TOOL_LAN_SUBMENU_3_RUS, MenuAttr::Checked, r->LanguageFlag == 0 ? 1 : 0);
        SetMenuAttr(r->MainMenuBar, MENU_TOOL_LAN_SUBMENU_3_ENG, MenuAttr::Checked, r->LanguageFlag == 1 ? 1 : 0);
        SetMenuAttr(r->MainMenuBar, MENU_INSTR_ITP, MenuAttr::Checked, r->Config.InterpolationOn ? 1 : 0);
        SetMenuAttr(r->MainMenuBar, MENU_INSTR_SNH, MenuAttr::Checked, r->Config.SyncAdjust ? 1 : 0);
    }
    if (r->ControlPanel > 0) {
        SetCtrlValue(r->ControlPanel, ARM_AUTOTRIG, int(r->Config.AutoTrigger));
        SetCtrlValue(r->ControlPanel, ARM_AUTO, int(r->Config.RepeatMode));
    }
    ToolbarItemDesc &cycle = r->MainItems[kMainItemCycle];
    cycle.State = r->Config.RepeatMode ? 1 : 0;
    if (cycle.ItemPanel > 0) SetCtrlValue(cycle.ItemPanel, cycle.ItemControl, cycle.State);
}

int BuildMainWindow(SessionRecord *r) {
    if (!r) return -1;
    SetLayoutImagesPanel(IMAGES);
    SetLayoutToolbarDiscarder(DiscardToolbarOfTree);

    // 1. The root on MAIN, a row: the left column and the control panel.
    int main = 0;
    BasePanelNode *root =
        bp_NewPanel(r, nullptr, nullptr, MAIN, LayoutRow, -1, 0, 0, 1.0, 1, r->ImagesPanel > 0 ? r->ImagesPanel : 1,
                    IMAGES_EXIT, 0, r->LanguageFlag != 0 ? 1 : 0, 1, &main);
    if (!root || main <= 0) return main > 0 ? -1 : main;
    r->LayoutRoot = root;
    r->MainPanel = main;

    // 2. The stored language and geometry.
    ReadSettings(r, kSettingsFileName);

    // 3, 4. The main menu and the about panel.
    r->MainMenuBar = LoadMenuBar(main, MENU);
    if (r->MainMenuBar > 0) {
        if (r->LanguageFlag) LocalizeMenuBar(r->MainMenuBar, ZarvikLanguageFile().c_str());
        SetMenuAttr(r->MainMenuBar, MENU, MenuAttr::CallbackData, static_cast<void *>(r));
    }
    r->AboutPanel = LoadPanel(0, ABOUT);
    if (r->AboutPanel > 0) {
        if (r->LanguageFlag) LocalizePanel(r->AboutPanel, ZarvikLanguageFile().c_str());
        SetPanelAttr(r->AboutPanel, PanelAttr::CallbackData, static_cast<void *>(r));
    }

    // 5, 6. Below the menu bar: column A with the toolbar strip.
    root->TopMargin = 26;
    BasePanelNode *columnA = NewNode(r, root, TOOL, LayoutColumn, 0, 0, 1.0, 1, 0, 0, 0);
    r->StripNode = NewNode(r, columnA, TOOL2, LayoutRow, 1, 1, 0.0, 1, 0, 0, 0);
    if (r->StripNode) {
        const int host = Build(r, r->MainItems, MainToolbarItems, 35, TOOL2, r->StripNode->Panel);
        SetPanelSize(host, 100, 4000);
        Own(r->StripNode, 0, r->MainItems, 35, host);
    }

    // 7, 8. The control panel beside the column; the oscillogram in it.
    r->ControlPanelNode = NewNode(r, root, ARM, LayoutLeaf, 1, 1, 0.27, 1, 0, 0, 0, &r->ControlPanel);
    PlaceControlPanelArrows(r);
    BuildGraphWindow(r, kViewOscillogram, columnA, 1.0, 1, 0);

    // 9, 10. The instrument column with its mode tabs and panes.
    BasePanelNode *column = NewNode(r, columnA, TOOL, LayoutColumn, 0, 0, 0.6, 0, IMAGES_EXIT, 0, 0);
    r->InstrumentColumnNode = column;
    if (column) {
        const int host = Build(r, r->ModeTabItemsCopy, ModeTabItems, 10, TOOL, column->Panel);
        Own(column, 0, r->ModeTabItemsCopy, 10, host);
        column->TopMargin = 34;
    }
    BuildMeasurementPane(r, column, 1.0, 1);
    BuildPulsePane(r, column, 1.0, 0);
    BuildGraphWindow(r, kViewSpectrum, column, 1.0, 0, IMAGES_FFT);
    BuildGraphWindow(r, kViewHistogram, column, 1.0, 0, IMAGES_GST);

    // 11. The generator pane.
    r->GeneratorPaneNode = NewNode(r, column, GNR, LayoutLeaf, 0, 0, 1.0, 0, 0, IMAGES_GNR, 0, &r->GeneratorPanel);
    if (r->GeneratorPaneNode) {
        const int host = Build(r, r->GeneratorItems, GeneratorToolbarItems, 6, TOOL2, r->GeneratorPanel);
        Own(r->GeneratorPaneNode, 0, r->GeneratorItems, 6, host);
        r->GeneratorPaneNode->TopMargin = 64;
        r->ModePaneNodes[kPaneGenerator] = r->GeneratorPaneNode;
        SunkenPane(r->GeneratorPanel);
        // The pane's own close button closes it like the tree's, and the tree keeps it at the pane's
        // top right, clear of the toolbar, as it keeps the close buttons it makes.
        SetCtrlAttr(r->GeneratorPanel, GNR_EXIT, CtrlAttr::CallbackData, static_cast<void *>(r->GeneratorPaneNode));
        r->GeneratorPaneNode->CloseButton = GNR_EXIT;
        InitGeneratorPane(r);
    }

    // 12, 13. The calibration row: its toolbar above the tab pages of the four calibrations.
    r->CalibrationRowNode = NewNode(r, column, 0, LayoutRow, 0, 0, 1.0, 0, 0, IMAGES_CLBR, 0, &r->CalibrationRowPanel);
    if (r->CalibrationRowNode) {
        BasePanelNode *tabs = NewNode(r, r->CalibrationRowNode, 0, LayoutTabs, 0, 0, 1.0, 1, 0, 0, 0);
        r->ModePaneNodes[kPaneCalibration] = r->CalibrationRowNode;
        const int host = Build(r, r->CalibrationItems, CalibrationToolbarItems, 10, TOOL2, r->CalibrationRowPanel);
        Own(r->CalibrationRowNode, 0, r->CalibrationItems, 10, host);
        // The pages lie below the calibration toolbar.
        r->CalibrationRowNode->TopMargin = 34;
        if (tabs) {
            tabs->TopMargin = 12;
            r->CalSourceNode = NewNode(r, tabs, CGNR, LayoutLeaf, 0, 0, 1.0, 1, 0, 0, 0, &r->CalSourcePanel);
            r->CalPulseSourceNode = NewNode(r, tabs, CGN2, LayoutLeaf, 0, 0, 1.0, 1, 0, 0, 0, &r->CalPulseSourcePanel);
            r->CalAdcNode = NewNode(r, tabs, CACP, LayoutLeaf, 0, 0, 1.0, 1, 0, 0, 0, &r->CalAdcPanel);
            r->CalThresholdNode = NewNode(r, tabs, CB, LayoutLeaf, 0, 0, 1.0, 1, 0, 0, 0, &r->CalThresholdPanel);
        }
        SunkenPane(r->CalibrationRowPanel);
        const ToolbarItemDesc &range = r->CalibrationItems[kCalibrationRangeItem];
        AppendAllRanges(r, range);
        // 20 V, 50 V and "all" are out of the calibrations' reach.
        if (range.MenuBarHandle > 0)
            for (int item : {MRNG_RANG_9, MRNG_RANG_10, kRangeMenuAll})
                SetMenuAttr(range.MenuBarHandle, item, MenuAttr::Dimmed, 1);
    }

    // 14, 15. The test row: the self-test pane and its log.
    BasePanelNode *testRow = NewNode(r, column, 0, LayoutRow, 0, 0, 1.0, 0, 0, IMAGES_TST, 0, &r->TestRowPanel);
    if (testRow) {
        testRow->TopMargin = 0;
        r->ModePaneNodes[kPaneTest] = testRow;
        r->TestPaneNode = NewNode(r, testRow, TST, LayoutLeaf, 0, 0, 1.0, 1, 0, 0, 0, &r->TestPanel);
        if (r->TestPaneNode) {
            const int host = Build(r, r->TestItems, TestToolbarItems, 6, TOOL2, r->TestPanel);
            Own(r->TestPaneNode, 0, r->TestItems, 6, host);
        }
        BuildTestTree(r);
        r->TestLogNode = NewNode(r, testRow, LOG, LayoutLeaf, 0, 0, 1.0, 0, 0, 0, 0, &r->TestLogPanel);
        if (r->TestLogNode) {
            const int host = Build(r, r->LogItems, LogToolbarItems, 5, TOOL2, r->TestLogPanel);
            Own(r->TestLogNode, 0, r->LogItems, 5, host);
        }
        SunkenPane(r->TestRowPanel);
        AppendAllRanges(r, r->TestItems[kTestRangeItem]);
    }

    // 16, 17. The first layout; the view toolbar's strip.
    bp_Layout(root);
    r->ViewToolbarHost = r->ViewRecords[kViewOscillogram].ViewToolbar[0].HostPanel;
    if (r->ViewToolbarHost > 0) SetPanelSize(r->ViewToolbarHost, 24, 360);

    // 18. Signals and menus, the configuration, the stored settings.
    BuildSourceMenus(r);
    ApplyPanelConfig(r);
    ReadSettings(r, kSettingsFileName);
    // No cursor of the oscillogram is shown yet: no region between them can be chosen.
    ShowCursorRegionChoice(r);

    // Whatever geometry the settings gave, the tree fills MAIN and every graph follows its pane.
    int h = 0, w = 0;
    GetPanelAttr(main, PanelAttr::Height, &h);
    GetPanelAttr(main, PanelAttr::Width, &w);
    root->Height = h;
    root->Width = w;
    // The strip's own height is what it holds now (its toolbar row), not what it was loaded with.
    if (r->StripNode) bp_UpdateSums(r->StripNode);
    bp_Layout(root);
    PlaceMainCloseButton(r);
    for (int v = 0; v < kViewCount; ++v) LayoutGraphWindow(r, v);
    DisplayPanel(main);
    return main;
}
