// The callbacks of the pulse pane's toolbar items and of the pull-down menus that the pane's
// code serves.
#include <algorithm>
#include <string>

#include "analysis/math_panel.h"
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
#include "views/later_routines.h"

namespace {

// The item of a table copy that was built as (toolbar, index); -1 when none.
template <size_t N>
int ItemOf(const ToolbarItemDesc (&items)[N], int toolbar, int index) {
    // Zero or negative handles and indices are refused before the search. A table entry whose
    // Toolbar and Index are both still 0 would otherwise match a (0, 0) event and be taken for a
    // real item.
    if (toolbar <= 0 || index <= 0) return -1;
    // The first match wins, and the position returned is the one the kPulseItem and kPulseExtra
    // constants name. IMPCallback can therefore use it directly as a switch value.
    for (size_t i = 0; i < N; ++i)
        if (items[i].Toolbar == toolbar && items[i].Index == index) return static_cast<int>(i);
    return -1;
}

// Reads the button itself rather than the State kept in the table. A failed read counts as
// switched off.
int ToggleState(const ToolbarItemDesc &d) {
    int v = 0;
    if (Toolbar_GetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Value, &v) < 0) return 0;
    return v;
}

// Shows one of a pair of edge buttons, switched on, and hides the other, switched off.
void SwitchEdge(ToolbarItemDesc &off, ToolbarItemDesc &on) {
    // The Active flags change even when neither button has been built, so the table still tells
    // which edge is chosen when there is no toolbar to show it. The handle tests below guard the
    // toolbar calls only.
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
    // Works like a radio group: one pass clears each item of the range except the chosen one. It
    // needs the identifiers first .. last to be consecutive, and an item outside the range gets no
    // check mark here.
    for (int i = first; i <= last; ++i) SetMenuAttr(menuBar, i, MenuAttr::Checked, i == item ? 1 : 0);
    // The check marks are already set at this point, so a menu whose toolbar item does not exist
    // still shows the right choice.
    if (d.Toolbar <= 0) return;
    const std::string name = ItemName(menuBar, item);
    Toolbar_SetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Tooltip, name.c_str());
    // A result of 0 or less means the item has no picture; the button then keeps the one it had.
    const int picture = PulseMenuPicture(resource, item);
    if (picture > 0 && s->ImagesPanel > 0) Toolbar_SetItemImageFromCtrl(d.Toolbar, d.Index, s->ImagesPanel, picture);
}

// An item that names no control of its own falls back to control 2 of its pop-up panel. Reads and
// writes of a field both go through here, so they reach the same control.
int FieldControl(const ToolbarItemDesc &d) { return d.PopupControl > 0 ? d.PopupControl : 2; }

// The limits of a region by its mode, from view 0: its record, its visible window and its two
// measuring cursors.
void RegionLimits(SessionRecord *s, int mode, double *from, double *to) {
    const TimebaseRecord &tb = s->Config.Timebases[kViewOscillogram];
    const ViewRecord &v = s->ViewRecords[kViewOscillogram];
    PulseRegionLimits(mode, tb.Points, tb.SampleInterval, v.FirstPoint, v.VisiblePoints, v.Cursors[0].X, v.Cursors[1].X,
                      from, to);
}

// The start and end fields of a pane: they take input only for a typed segment; they show the
// region's limits, which are read back from them.
void ShowRegionFields(const ToolbarItemDesc &fromItem, const ToolbarItemDesc &toItem, int mode, double *from,
                      double *to) {
    // Mode 3 is the typed segment. With any other mode the fields are indicators, so the user
    // cannot type limits that the chosen mode would contradict.
    const int ctrlMode = static_cast<int>(mode == 3 ? UiCtrlMode::Hot : UiCtrlMode::Indicator);
    for (const ToolbarItemDesc *d : {&fromItem, &toItem})
        if (d->PopupPanelHandle > 0) SetCtrlAttr(d->PopupPanelHandle, FieldControl(*d), CtrlAttr::Mode, ctrlMode);
    // Each limit is written and then read back, so the caller goes on with the value the control
    // really holds, should the control adjust it. Without a pop-up panel the computed limit stays
    // as it is.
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
    // Works on copies that start from the stored limits; the region receives them only after the
    // fields have been written and read back.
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
    // The same row number serves the table and the record array, so the caller must pass a row
    // that exists in both. From and To must already hold the new segment, because the cells are
    // filled from the record.
    MeasureRow &m = s->MeasureRows[0][row];
    const int panel = s->MeasurePanel;
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnFrom, m.From);
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnTo, m.To);
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnResult, "-");
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnAverage, "-");
    // The average in the record is cleared along with its cell, since a value gathered over the
    // old segment says nothing about the new one.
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
    // From code (the time base, the zoom or the cursors changed): every row follows its own mode;
    // a row whose segment stays as it was keeps its result, average and count.
    for (int k = 1; k <= rows; ++k) {
        MeasureRow &row = s->MeasureRows[0][k];
        double f = row.From, t = row.To;
        RegionLimits(s, row.RegionMode, &f, &t);
        if (f == row.From && t == row.To) continue;
        row.From = f, row.To = t;
        ResetMeasureRow(s, k);
    }
}

// Items of the histogram view's toolbar, of a formula signal's slot toolbar and of the cursor
// move toolbar.
constexpr int kHistogramFrom = 14, kHistogramTo = 16, kHistogramRegionMenu = 17;
constexpr int kSlotShape = 4, kSlotFormula = 7;
constexpr int kCursorMoveSelector = 0, kCursorMoveBinding = 2;
constexpr int kFormulaEditable = 0xFFFFFF, kFormulaShown = 0xE0E0E0;

void ApplyShape(SessionRecord *s, SignalSlot &slot, int index, int menuBar, int menuItem) {
    ToolbarItemDesc &shapeItem = slot.Toolbar[kSlotShape];
    ShowChoice(s, shapeItem, menuBar, MMT, MMT_MENU_1, MMT_MENU_4, menuItem);
    const int shape = MenuChoiceValue(menuItem);
    shapeItem.Value = shape;
    slot.Shape = shape;
    const ToolbarItemDesc &formula = slot.Toolbar[kSlotFormula];
    int panel = 0, control = 0;
    const bool field = formula.Toolbar > 0 &&
                       Toolbar_GetCtrlFromIndex(formula.Toolbar, formula.Index, &panel, &control) >= 0 && panel > 0 &&
                       control > 0;
    const bool typed = shape == 3;
    if (field) {
        SetCtrlAttr(panel, control, CtrlAttr::Mode,
                    static_cast<int>(typed ? UiCtrlMode::Normal : UiCtrlMode::Indicator));
        SetCtrlAttr(panel, control, CtrlAttr::TextBackColor, typed ? kFormulaEditable : kFormulaShown);
    }
    if (typed) {
        if (slot.FormulaPanel > 0) DisplayPanel(slot.FormulaPanel);
        if (slot.FormulaFunctionPanel > 0) HidePanel(slot.FormulaFunctionPanel);
        if (field) SetCtrlValue(panel, control, "");
    } else {
        if (slot.FormulaFunctionPanel > 0) DisplayPanel(slot.FormulaFunctionPanel);
        if (slot.FormulaPanel > 0) HidePanel(slot.FormulaPanel);
        ApplyGeneratorShape(s, kViewOscillogram, index, shape);
    }
}

// The label of the view's cursor selector (the button of its pop-up).
std::string SelectorLabel(const ToolbarItemDesc &d) {
    // The pop-up's own label comes first; the toolbar item's label is used when there is no pop-up
    // panel or its label cannot be read. With neither, the result is empty.
    std::string label;
    if (d.PopupPanelHandle > 0 && GetCtrlAttr(d.PopupPanelHandle, FieldControl(d), CtrlAttr::LabelText, &label) >= 0)
        return label;
    if (d.Toolbar > 0) Toolbar_GetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Label, &label);
    return label;
}

void ApplyCursorBinding(SessionRecord *s, int view, int menuBar, int menuItem) {
    ViewRecord &v = s->ViewRecords[view];
    const int last = view == kViewSpectrum ? MCR_MENU_3 : MCR_MENU_2;
    if (menuItem < MCR_MENU_1 || menuItem > MCR_MENU_3) return;
    const int cursor = CursorOfSelectorLabel(SelectorLabel(v.CursorMoveToolbar[kCursorMoveSelector]));
    s->ActiveCursor = cursor;
    ShowChoice(s, v.CursorMoveToolbar[kCursorMoveBinding], menuBar, MCR, MCR_MENU_1, last, menuItem);
    if (menuItem > last) SetMenuAttr(menuBar, menuItem, MenuAttr::Checked, 1);
    CursorRecord &c = v.Cursors[cursor];
    c.Binding = MenuChoiceValue(menuItem);
    const CursorMenuDimming d = CursorMenuDimmed(view, c.Slot >= 0);
    SetMenuAttr(menuBar, MCR_MENU_1, MenuAttr::Dimmed, d.free ? 1 : 0);
    SetMenuAttr(menuBar, MCR_MENU_2, MenuAttr::Dimmed, d.points ? 1 : 0);
    if (d.setPeaks) SetMenuAttr(menuBar, MCR_MENU_3, MenuAttr::Dimmed, d.peaks ? 1 : 0);
    // The cursor takes its place for the new binding.
    UpdateCursorTable(s, view, cursor, c.X, c.Y);
}

}  // namespace

int IMPCallback(int toolbar, int item, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *s = GetSessionFromToolbar(callbackData, toolbar);
    if (!s) return 0;
    const int pulse = ItemOf(s->PulseItems, toolbar, item);
    const int extra = ItemOf(s->PulseExtraItemsCopy, toolbar, item);
    // A toggle's state as the marks and panes read it.
    if (pulse >= 0 && s->PulseItems[pulse].Kind == ToolbarToggleButton)
        s->PulseItems[pulse].State = ToggleState(s->PulseItems[pulse]);
    if (extra >= 0 && s->PulseExtraItemsCopy[extra].Kind == ToolbarToggleButton)
        s->PulseExtraItemsCopy[extra].State = ToggleState(s->PulseExtraItemsCopy[extra]);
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
        if (s->PulseItems[pulse].State) bp_ShowPanel(node);
        else bp_HidePanel(node);
        return 0;
    }
    case kPulseItemDrawPoints: PlotPulseMarksFor(s, signal, 0); return 0;
    default: break;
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
    default: break;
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
        s->PulsePolarity = MenuChoiceValue(menuItem);
        polarity.Value = s->PulsePolarity;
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
    ViewRecord &histogram = s->ViewRecords[kViewHistogram];
    ToolbarItemDesc &histogramMenu = histogram.ViewToolbar[kHistogramRegionMenu];
    if (histogramMenu.MenuBarHandle > 0 && menuBar == histogramMenu.MenuBarHandle) {
        if (menuItem < MenuChoiceItem(0) || menuItem > MenuChoiceItem(3)) return;
        ShowChoice(s, histogramMenu, menuBar, MXX, MenuChoiceItem(0), MenuChoiceItem(3), menuItem);
        ViewRecord::Region &region = histogram.HistogramRegion;
        region.RegionMode = MenuChoiceValue(menuItem);
        double from = region.From, to = region.To;
        RegionLimits(s, region.RegionMode, &from, &to);
        ShowRegionFields(histogram.ViewToolbar[kHistogramFrom], histogram.ViewToolbar[kHistogramTo], region.RegionMode,
                         &from, &to);
        region.From = from, region.To = to;
        return;
    }
    ViewRecord &oscillogram = s->ViewRecords[kViewOscillogram];
    for (int i = 0; i < std::min(oscillogram.SlotCount, kMaxViewSlots); ++i) {
        SignalSlot &slot = oscillogram.Slots[i];
        if (slot.Toolbar[kSlotShape].MenuBarHandle <= 0 || menuBar != slot.Toolbar[kSlotShape].MenuBarHandle) continue;
        if (menuItem < MMT_MENU_1 || menuItem > MMT_MENU_4) return;
        ApplyShape(s, slot, i, menuBar, menuItem);
        return;
    }
    for (int view = 0; view <= kViewSpectrum; ++view) {
        ViewRecord &v = s->ViewRecords[view];
        ToolbarItemDesc &cursorMenu = v.CursorMoveToolbar[kCursorMoveBinding];
        if (cursorMenu.MenuBarHandle <= 0 || menuBar != cursorMenu.MenuBarHandle) continue;
        if (v.SlotCount <= 0) return;  // only while the view shows a signal
        ApplyCursorBinding(s, view, menuBar, menuItem);
        return;
    }
}
