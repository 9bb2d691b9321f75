// The callbacks of the pulse pane's toolbar items and of the pull-down menus that the pane's
// code serves.
#include <algorithm>
#include <string>

#include "analysis/pulse_menus.h"
#include "analysis/pulse_panel.h"
#include "analysis/pulse_results.h"
#include "framework/layout_tree.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"

namespace {

PulseViewWindowReader g_window = nullptr;

// The item of a table copy that was built as (toolbar, index); -1 when none.
template <size_t N>
int ItemOf(const ToolbarItemDesc (&items)[N], int toolbar, int index) {
    if (toolbar <= 0 || index <= 0) return -1;
    for (size_t i = 0; i < N; ++i)
        if (items[i].Toolbar == toolbar && items[i].Index == index) return static_cast<int>(i);
    return -1;
}

int ToggleState(const ToolbarItemDesc &d) {
    int v = 0;
    if (Toolbar_GetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Value, &v) < 0) return 0;
    return v;
}

// Shows one of a pair of edge buttons, switched on, and hides the other, switched off.
void SwitchEdge(ToolbarItemDesc &off, ToolbarItemDesc &on) {
    off.Active = 0;
    on.Active = 1;
    if (off.Toolbar > 0) {
        Toolbar_SetItemAttribute(off.Toolbar, off.Index, ToolbarItemAttr::Value, 0);
        Toolbar_ActivateItem(off.Toolbar, off.Index, 0, 0);
    }
    if (on.Toolbar > 0) {
        Toolbar_ActivateItem(on.Toolbar, on.Index, 1, 1);
        Toolbar_SetItemAttribute(on.Toolbar, on.Index, ToolbarItemAttr::Value, 1);
    }
}

std::string ItemName(int menuBar, int item) {
    std::string name;
    GetMenuAttr(menuBar, item, MenuAttr::ItemName, &name);
    return name;
}

// Checks the chosen item of first .. last, gives its name to the toolbar item as its tip and its
// picture (when it has one).
void ShowChoice(SessionRecord *s, ToolbarItemDesc &d, int menuBar, int resource, int first, int last, int item) {
    for (int i = first; i <= last; ++i) SetMenuAttr(menuBar, i, MenuAttr::Checked, i == item ? 1 : 0);
    if (d.Toolbar <= 0) return;
    const std::string name = ItemName(menuBar, item);
    Toolbar_SetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Tooltip, name.c_str());
    const int picture = PulseMenuPicture(resource, item);
    if (picture > 0 && s->ImagesPanel > 0) Toolbar_SetItemImageFromCtrl(d.Toolbar, d.Index, s->ImagesPanel, picture);
}

int FieldControl(const ToolbarItemDesc &d) { return d.PopupControl > 0 ? d.PopupControl : 2; }

// The limits of a region by its mode, from view 0 (rule of the region menus). Without the view's
// window and cursors the segment stays as it is for modes 1 and 2.
void RegionLimits(SessionRecord *s, int mode, double *from, double *to) {
    const TimebaseRecord &tb = s->Config.Timebases[0];
    int64_t firstPoint = 0, visiblePoints = 0;
    double cursor0 = 0, cursor1 = 0;
    const bool window = g_window && g_window(s, &firstPoint, &visiblePoints, &cursor0, &cursor1);
    if (mode == 0 || mode == 3 || window)
        PulseRegionLimits(mode, tb.Points, tb.SampleInterval, firstPoint, visiblePoints, cursor0, cursor1, from, to);
}

// The start and end fields of a pane: they take input only for a typed segment; they show the
// region's limits, which are read back from them.
void ShowRegionFields(const ToolbarItemDesc &fromItem, const ToolbarItemDesc &toItem, int mode, double *from,
                      double *to) {
    const int ctrlMode = static_cast<int>(mode == 3 ? UiCtrlMode::Hot : UiCtrlMode::Indicator);
    for (const ToolbarItemDesc *d : {&fromItem, &toItem})
        if (d->PopupPanelHandle > 0) SetCtrlAttr(d->PopupPanelHandle, FieldControl(*d), CtrlAttr::Mode, ctrlMode);
    if (fromItem.PopupPanelHandle > 0) {
        SetCtrlValue(fromItem.PopupPanelHandle, FieldControl(fromItem), *from);
        GetCtrlValue(fromItem.PopupPanelHandle, FieldControl(fromItem), from);
    }
    if (toItem.PopupPanelHandle > 0) {
        SetCtrlValue(toItem.PopupPanelHandle, FieldControl(toItem), *to);
        GetCtrlValue(toItem.PopupPanelHandle, FieldControl(toItem), to);
    }
}

void ApplyPulseRegion(SessionRecord *s, int mode) {
    RegionRecord &region = s->PulseRegion;
    region.RegionMode = mode;
    double from = region.From, to = region.To;
    RegionLimits(s, mode, &from, &to);
    ShowRegionFields(s->PulseSettingItemsCopy[kPulseSettingFrom], s->PulseSettingItemsCopy[kPulseSettingTo], mode,
                     &from, &to);
    region.From = from;
    region.To = to;
}

// Items of the measurement pane's settings and columns of its table.
constexpr int kMeasureSettingFrom = 17, kMeasureSettingTo = 19, kMeasureSettingRegionMenu = 20;
constexpr int kMeasureColumnResult = 3, kMeasureColumnAverage = 4, kMeasureColumnFrom = 5, kMeasureColumnTo = 6,
              kMeasureColumnCount = 7;

// A measurement row with a new segment: its cells show the segment, no result and no average.
void ResetMeasureRow(SessionRecord *s, int row) {
    MeasureRow &m = s->MeasureRows[0][row];
    const int panel = s->MeasurePanel;
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnFrom, m.From);
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnTo, m.To);
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnResult, "-");
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnAverage, "-");
    m.Average = 0.0;
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnCount, 0);
}

void ApplyMeasureRegion(SessionRecord *s, int mode, bool fromMenu) {
    int rows = 0;
    if (s->MeasurePanel <= 0 || GetNumTableRows(s->MeasurePanel, MSR_TABLE, &rows) < 0) rows = 0;
    rows = std::min(rows, kMeasureRows - 1);
    const int current = s->CurrentMeasureRow;
    const bool hasCurrent = current >= 1 && current <= rows;
    const ToolbarItemDesc &fromItem = s->MeasureSettingItemsCopy[kMeasureSettingFrom];
    const ToolbarItemDesc &toItem = s->MeasureSettingItemsCopy[kMeasureSettingTo];

    double from = 0, to = 0;
    if (hasCurrent) {
        MeasureRow &row = s->MeasureRows[0][current];
        row.RegionMode = mode;
        from = row.From, to = row.To;
    } else {
        if (fromItem.PopupPanelHandle > 0) GetCtrlValue(fromItem.PopupPanelHandle, FieldControl(fromItem), &from);
        if (toItem.PopupPanelHandle > 0) GetCtrlValue(toItem.PopupPanelHandle, FieldControl(toItem), &to);
    }
    RegionLimits(s, mode, &from, &to);
    ShowRegionFields(fromItem, toItem, mode, &from, &to);

    if (fromMenu && hasCurrent) {
        MeasureRow &row = s->MeasureRows[0][current];
        row.From = from, row.To = to;
        ResetMeasureRow(s, current);
        return;
    }
    // From code (the time base changed): every row follows its own mode.
    for (int k = 1; k <= rows; ++k) {
        MeasureRow &row = s->MeasureRows[0][k];
        double f = row.From, t = row.To;
        RegionLimits(s, row.RegionMode, &f, &t);
        row.From = f, row.To = t;
        ResetMeasureRow(s, k);
    }
}

}  // namespace

void SetPulseViewWindowReader(PulseViewWindowReader reader) { g_window = reader; }

int IMPCallback(int toolbar, int item, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *s = GetSessionFromToolbar(callbackData, toolbar);
    if (!s) return 0;
    const int pulse = ItemOf(s->PulseItems, toolbar, item);
    const int extra = ItemOf(s->PulseExtraItemsCopy, toolbar, item);
    ToolbarItemDesc *x = s->PulseExtraItemsCopy;
    SignalRecord *signal = s->PulseRegion.Signal;
    switch (pulse) {
        case kPulseItemSearch:
            MeasurePulses(s);
            EndStage(s);
            return 0;
        case kPulseItemSettings:
        case kPulseItemExtra: {
            BasePanelNode *node = pulse == kPulseItemSettings ? s->PulseSettingNode : s->PulseExtraNode;
            if (!node) return 0;
            if (ToggleState(s->PulseItems[pulse]))
                bp_ShowPanel(node);
            else
                bp_HidePanel(node);
            return 0;
        }
        case kPulseItemDrawPoints:
            PlotPulseMarksFor(s, signal, 0);
            return 0;
        default:
            break;
    }
    switch (extra) {
        case kPulseExtraReferenceRise: SwitchEdge(x[kPulseExtraReferenceRise], x[kPulseExtraReferenceFall]); break;
        case kPulseExtraReferenceFall: SwitchEdge(x[kPulseExtraReferenceFall], x[kPulseExtraReferenceRise]); break;
        case kPulseExtraSignalRise: SwitchEdge(x[kPulseExtraSignalRise], x[kPulseExtraSignalFall]); break;
        case kPulseExtraSignalFall: SwitchEdge(x[kPulseExtraSignalFall], x[kPulseExtraSignalRise]); break;
        case kPulseExtraDrawPhase:
        case kPulseExtraDrawDelay: {
            const int kind = extra == kPulseExtraDrawPhase ? 1 : 2;
            PlotPulseMarksFor(s, signal, kind);
            PlotPulseMarksFor(s, s->PulseReference, kind);
            break;
        }
        default:
            break;
    }
    return 0;
}

void MIMPCallback(int menuBar, int menuItem, void *, int panel) {
    // The session comes from the chosen item itself; the builder gave every item the record.
    void *data = nullptr;
    if (menuBar <= 0 || GetMenuAttr(menuBar, menuItem, MenuAttr::CallbackData, &data) < 0) return;
    if (!IsSessionRecord(data)) return;
    SessionRecord *s = static_cast<SessionRecord *>(data);

    ToolbarItemDesc &polarity = s->PulseItems[kPulseItemPolarity];
    if (polarity.MenuBarHandle > 0 && menuBar == polarity.MenuBarHandle) {
        if (menuItem < MIMP_MENU_1 || menuItem > MIMP_MENU_3) return;
        ShowChoice(s, polarity, menuBar, MIMP, MIMP_MENU_1, MIMP_MENU_3, menuItem);
        polarity.Value = MenuChoiceValue(menuItem);
        return;
    }
    ToolbarItemDesc &region = s->PulseSettingItemsCopy[kPulseSettingRegionMenu];
    if (region.MenuBarHandle > 0 && menuBar == region.MenuBarHandle) {
        if (menuItem < MenuChoiceItem(0) || menuItem > MenuChoiceItem(3)) return;
        ShowChoice(s, region, menuBar, MXX, MenuChoiceItem(0), MenuChoiceItem(3), menuItem);
        ApplyPulseRegion(s, MenuChoiceValue(menuItem));
        return;
    }
    ToolbarItemDesc &measure = s->MeasureSettingItemsCopy[kMeasureSettingRegionMenu];
    if (measure.MenuBarHandle > 0 && menuBar == measure.MenuBarHandle) {
        if (menuItem < MenuChoiceItem(0) || menuItem > MenuChoiceItem(3)) return;
        ShowChoice(s, measure, menuBar, MXX, MenuChoiceItem(0), MenuChoiceItem(3), menuItem);
        ApplyMeasureRegion(s, MenuChoiceValue(menuItem), panel != 0);
        return;
    }
}
