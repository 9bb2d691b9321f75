// The graph cursors: placing them, the cursor table's readout, the moves by key, and the
// callbacks of the cursor table pane and of the cursor-movement pane.
#include "views/cursors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "instrument/module_config.h"
#include "platform/scrollbar/scrollbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/later_routines.h"
#include "views/plotting.h"
#include "views/sample_access.h"
#include "views/sample_store.h"
#include "views/timebase.h"

namespace {

constexpr int kDragCursor = 4;         // the graph cursor the operator drags
constexpr int kLevelCursor = 2;        // the level cursor's record; graph cursor 3
constexpr double kEdge = 3.0 / 512.0;  // a cursor outside the vertical range is drawn this far inside
constexpr double kStartInputRange = 5.0;
constexpr int kTriggerGrid = 32;  // the trigger position is a multiple of 32 sample intervals

// Items of the cursor-table toolbar and of the cursor-movement toolbar.
constexpr int kTableNumberItem[2] = {4, 8}, kTableColourItem[2] = {5, 9}, kTableStyleItem[2] = {6, 10};
constexpr int kMoveNumberItem = 0, kMoveUpItem = 1, kMoveBindingItem = 2, kMoveLeftItem = 4, kMoveDownItem = 5,
              kMoveRightItem = 6, kMoveSignalItem = 8;
// Columns of the cursor table: the two cursors, their difference; column 5 holds a row's identity.
constexpr int kDifferenceColumn = 3, kIdentityColumn = 5;

// Main toolbar fields that the level cursor writes.
constexpr int kMainLevel1 = 31, kMainPretrigger = 21;

bool CursorView(int view) { return view == kViewOscillogram || view == kViewSpectrum; }

const TimebaseRecord &Timebase(const SessionRecord *r, int view) { return r->Config.Timebases[view]; }

double Factor(const ViewRecord &v) { return v.DecimationFactor > 0.0 ? v.DecimationFactor : 1.0; }

// The slot's signal, or null for a slot index that names none.
SignalRecord *SlotSignal(const SessionRecord *r, int view, int slot) {
    const ViewRecord &v = r->ViewRecords[view];
    if (slot < 0 || slot >= v.SlotCount || slot >= kMaxViewSlots) return nullptr;
    return v.Slots[slot].Signal;
}

// Points (1) or peaks (2) for a cursor bound to a signal of the view, else 0 (free).
int Binding(const SessionRecord *r, int view, const CursorRecord &c) {
    if (c.Binding == 0 || !SlotSignal(r, view, c.Slot)) return 0;
    return c.Binding == 2 ? 2 : 1;
}

bool HasTrace(const SessionRecord *r, int view, int slot) {
    return SlotSignal(r, view, slot) && r->ViewRecords[view].Slots[slot].Plots[kPlotTrace].Handle > 0;
}

// Whether the view's store of the signal holds a complete record of the view's time base.
bool HoldsViewRecord(const SessionRecord *r, int view, const SignalRecord *s) {
    const SampleStore &store = s->Stores[view == kViewSpectrum ? kStoreSpectrum : kStoreWaveform];
    const TimebaseRecord &tb = Timebase(r, view);
    return store.Complete && store.Points == tb.Points && store.Step == tb.SampleInterval;
}

// The signal of a cursor-table row, from the identity it keeps (C1..C6, F1..F6, M1..M6 as 0..17).
SignalRecord *RowSignal(SessionRecord *r, int table, int row) {
    std::string text;
    if (GetTableCellValue(table, PCR_TABY, row, kIdentityColumn, &text) < 0 || text.empty()) return nullptr;
    char *end = nullptr;
    const long id = std::strtol(text.c_str(), &end, 10);
    if (!end || *end || id < 0 || id >= 3 * kSignalsPerType) return nullptr;
    return &r->Signals[id / kSignalsPerType][id % kSignalsPerType];
}

// The shown grid: the x positions FirstPoint dt + k dt f of the plotted points; x on it.
double SnapToGrid(const SessionRecord *r, int view, double x) {
    const ViewRecord &v = r->ViewRecords[view];
    const double dt = Timebase(r, view).SampleInterval, f = Factor(v);
    const double first = double(v.FirstPoint) * dt;
    return std::round((x - first) / (dt * f)) * dt * f + first;
}

// The sample index of x, within the record.
int64_t SampleIndex(const SessionRecord *r, int view, double x) {
    const TimebaseRecord &tb = Timebase(r, view);
    const int64_t last = int64_t(tb.Points) - 1;
    if (last < 0 || !(tb.SampleInterval > 0.0)) return 0;
    const double j = std::round(x / tb.SampleInterval);
    if (!(j >= 0.0)) return 0;
    return j > double(last) ? last : int64_t(j);
}

// The numeric field of a toolbar item's pop-up.
void ShowInField(const ToolbarItemDesc &item, double value) {
    if (item.PopupPanelHandle > 0) SetCtrlValue(item.PopupPanelHandle, 2, value);
}
double ReadField(const ToolbarItemDesc &item, double fallback) {
    double v = fallback;
    if (item.PopupPanelHandle <= 0 || GetCtrlValue(item.PopupPanelHandle, 2, &v) < 0) return fallback;
    return v;
}

// The trigger position on its grid: a multiple of 32 dt between 32 dt and (N - 32) dt.
double TriggerGridPosition(const SessionRecord *r, double x) {
    const TimebaseRecord &tb = Timebase(r, kViewOscillogram);
    const double step = kTriggerGrid * tb.SampleInterval;
    return RoundToMultiple(x, step, step, (double(tb.Points) - kTriggerGrid) * tb.SampleInterval);
}

// The level cursor's point: the trigger position at the height of the level.
void LevelCursorPoint(SessionRecord *r) {
    CursorRecord &c = r->ViewRecords[kViewOscillogram].Cursors[kLevelCursor];
    c.X = Timebase(r, kViewOscillogram).TriggerPosition;
    c.Y = LevelToHeight(r, r->Config.TriggerLevel1);
}

// A cell of the cursor table as a number (0 when it holds none).
double CellNumber(int panel, int control, int row, int column) {
    double v = 0.0;
    if (GetTableCellValue(panel, control, row, column, &v) < 0 || !std::isfinite(v)) return 0.0;
    return v;
}

// The readout of cursor c (0 or 1) of the view at sample j, in every row of the cursor table.
void WriteReadout(SessionRecord *r, int view, int c, int64_t j) {
    const ViewRecord &v = r->ViewRecords[view];
    const int table = v.CursorTablePanel;
    if (table <= 0) return;
    const CursorRecord &cursor = v.Cursors[c];
    const bool bound = Binding(r, view, cursor) != 0 && HasTrace(r, view, cursor.Slot);
    const int store = view == kViewSpectrum ? kStoreSpectrum : kStoreWaveform;
    int rows = 0;
    GetNumTableRows(table, PCR_TABY, &rows);
    for (int row = 1; row <= rows; ++row) {
        SignalRecord *s = RowSignal(r, table, row);
        if (!s) continue;
        double value = cursor.Y;
        if (bound && HoldsViewRecord(r, view, s)) {
            value = ReadSample(r, s, store, j);
        } else if (view == kViewOscillogram) {
            // The trace's volts at the cursor's height: the offset of the cursor's slot, or of the
            // row's own slot for a cursor without one.
            const int slot = SlotSignal(r, view, cursor.Slot) ? cursor.Slot : FindSignalSlot(r, view, s);
            const double offset = slot >= 0 ? v.Slots[slot].Offset : 0.0;
            const double zoom = v.ZoomFactorY != 0.0 ? v.ZoomFactorY : 1.0;
            value = (cursor.Y / zoom - offset / 512.0) * s->Range;
        }
        SetTableCellValue(table, PCR_TABY, row, c + 1, value);
        const double other = CellNumber(table, PCR_TABY, row, 2 - c);
        SetTableCellValue(table, PCR_TABY, row, kDifferenceColumn, std::fabs(value - other));
    }
    SetTableCellValue(table, PCR_TABX, 1, c + 1, cursor.X);
    const double otherX = CellNumber(table, PCR_TABX, 1, 2 - c);
    SetTableCellValue(table, PCR_TABX, 1, kDifferenceColumn, std::fabs(cursor.X - otherX));
}

// A new first visible sample: the scroll bar follows and the view is drawn again.
void ScrollTo(SessionRecord *r, int view, int64_t first) {
    ViewRecord &v = r->ViewRecords[view];
    const int64_t n = Timebase(r, view).Points;
    first = std::clamp<int64_t>(first, 0, std::max<int64_t>(0, n - int64_t(v.VisiblePoints)));
    if (first == v.FirstPoint) return;
    v.FirstPoint = int32_t(first);
    if (v.HorizontalScrollBar > 0 && v.GraphPanel > 0)
        ScrollBar_SetAttribute(v.GraphPanel, v.HorizontalScrollBar, ScrollBarAttr::Position, v.FirstPoint);
    RedrawView(r, view, nullptr);
}

// A move by one sample interval; the window scrolls by one sample at its edges.
void StepOneSample(SessionRecord *r, int view, int c, double direction) {
    ViewRecord &v = r->ViewRecords[view];
    CursorRecord &cursor = v.Cursors[c];
    const double dt = Timebase(r, view).SampleInterval, f = Factor(v);
    const int64_t n = Timebase(r, view).Points;
    double x = cursor.X + direction * dt;
    const double left = double(v.FirstPoint) * dt;
    const double right = (double(v.FirstPoint) + double(v.VisiblePoints)) * dt - dt * f;
    int64_t first = v.FirstPoint;
    if (x < left) {
        first = std::max<int64_t>(0, first - 1);
        x = double(first) * dt;
    } else if (x > right) {
        first = std::min<int64_t>(first + 1, std::max<int64_t>(0, n - int64_t(v.VisiblePoints)));
        x = (double(first) + double(v.VisiblePoints)) * dt - dt * f;
    }
    // The cursor is at its new place before the view is drawn again (the redraw places it).
    cursor.X = x;
    ScrollTo(r, view, first);
    cursor.X = x;
    UpdateCursorTable(r, view, c, cursor.X, cursor.Y);
}

// A search on the cursor's signal from its current sample; the window follows a sample found
// outside it.
void Search(SessionRecord *r, int view, int c, int binding, int key) {
    ViewRecord &v = r->ViewRecords[view];
    CursorRecord &cursor = v.Cursors[c];
    SignalRecord *s = SlotSignal(r, view, cursor.Slot);
    if (!s || !HoldsViewRecord(r, view, s)) return;
    const TimebaseRecord &tb = Timebase(r, view);
    const int64_t n = tb.Points;
    const int store = view == kViewSpectrum ? kStoreSpectrum : kStoreWaveform;
    cursor.X = SnapToGrid(r, view, cursor.X);
    const int64_t j = SampleIndex(r, view, cursor.X);
    int64_t found = j;
    if (binding == 1) {
        if (key == kKeyLeft && j > 0) FindSampleStep(r, s, store, &found, 0, 0);
        else if (key == kKeyRight && j < n - 1) FindSampleStep(r, s, store, &found, 0, n - 1);
    } else {
        int64_t from = 0, to = n, exclude = -1;
        if (key == kKeyDown) exclude = j;
        else if (key == kKeyLeft) to = j - 1;
        else if (key == kKeyRight) from = j + 1;
        if (to - from > 1) FindSamplePeak(r, s, view, &found, from, to, exclude);
    }
    found = std::clamp<int64_t>(found, 0, std::max<int64_t>(0, n - 1));
    cursor.X = double(found) * tb.SampleInterval;
    if (found < v.FirstPoint) ScrollTo(r, view, found);
    else if (found >= int64_t(v.FirstPoint) + int64_t(v.VisiblePoints))
        ScrollTo(r, view, found - int64_t(v.VisiblePoints) + 1);
    double y = cursor.Y;
    if (v.GraphPanel > 0) GetGraphCursor(v.GraphPanel, GP_GRAPH, kDragCursor, nullptr, &y);
    UpdateCursorTable(r, view, c, cursor.X, y);
}

// The view whose cursor-movement pane holds the toolbar item, or -1.
int ViewOfMoveItem(const SessionRecord *r, int toolbar, int item, int *which) {
    for (int view : {kViewOscillogram, kViewSpectrum})
        for (int i : {kMoveUpItem, kMoveLeftItem, kMoveDownItem, kMoveRightItem}) {
            const ToolbarItemDesc &d = r->ViewRecords[view].CursorMoveToolbar[i];
            if (d.Toolbar > 0 && d.Toolbar == toolbar && d.Index == item) {
                *which = i;
                return view;
            }
        }
    return -1;
}

// The label of the movement pane's cursor-number button.
std::string NumberLabel(const ViewRecord &v) {
    const ToolbarItemDesc &d = v.CursorMoveToolbar[kMoveNumberItem];
    std::string label;
    if (d.PopupPanelHandle > 0) GetCtrlAttr(d.PopupPanelHandle, 2, CtrlAttr::LabelText, &label);
    return label;
}

// Check marks of a style menu: the item of the style (short cross for 5, item style + 3 for 1 to
// 3, the horizontal line for the 4 a cursor starts with).
void CheckStyleItem(int menuBar, int style) {
    if (menuBar <= 0) return;
    const int item = style == 5 ? MCRS_CRS_0 : style == 4 ? MCRS_CRS_3 : style + MCRS_CRS_0;
    for (int i = MCRS_CRS_0; i <= MCRS_CRS_3; ++i) SetMenuAttr(menuBar, i, MenuAttr::Checked, i == item ? 1 : 0);
}

// The cursor-movement pane's signal ring on the cursor's signal ("-", its first entry, for none).
// The ring's entries carry their signal's identity.
void SelectCursorSignal(SessionRecord *r, int view, const CursorRecord &c) {
    const ToolbarItemDesc &d = r->ViewRecords[view].CursorMoveToolbar[kMoveSignalItem];
    if (d.PopupPanelHandle <= 0) return;
    const SignalRecord *s = SlotSignal(r, view, c.Slot);
    int count = 0, index = 0;
    GetNumRingItems(d.PopupPanelHandle, 2, &count);
    if (s) {
        const int type = std::clamp(s->Type, 0, 2);
        const double identity = double(type * kSignalsPerType + int(s - &r->Signals[type][0]));
        int found = -1;
        if (GetRingIndexFromValue(d.PopupPanelHandle, 2, identity, &found) >= 0 && found > 0) index = found;
    }
    if (count > 0) SetRingIndex(d.PopupPanelHandle, 2, index);
}

// The binding menu shows the cursor's binding through the menu's own callback.
void ShowBinding(SessionRecord *r, int view, const CursorRecord &c) {
    const int bar = r->ViewRecords[view].CursorMoveToolbar[kMoveBindingItem].MenuBarHandle;
    if (bar <= 0) return;
    const int item = c.Binding == 0 ? MCR_MENU_1 : c.Binding == 2 ? MCR_MENU_3 : MCR_MENU_2;
    MenuCallbackPtr fn = nullptr;
    void *data = nullptr;
    if (GetMenuAttr(bar, item, MenuAttr::CallbackFunction, &fn) < 0 || !fn) return;
    GetMenuAttr(bar, item, MenuAttr::CallbackData, &data);
    fn(bar, item, data, r->ViewRecords[view].CursorMovePane);
}

}  // namespace

bool MeasuringCursorsShown(const SessionRecord *r, int view) {
    if (!r || !CursorView(view)) return false;
    const ViewRecord &v = r->ViewRecords[view];
    return v.CursorToolbar[kCursorItemPanel].State != 0 || v.CursorToolbar[kCursorItemMove].State != 0;
}

bool LevelCursorShown(const SessionRecord *r) {
    return r && r->Config.TriggerSource >= 1 && r->Config.TriggerSource <= 3;
}

int TriggerChannelSlot(const SessionRecord *r) {
    if (!r || (r->Config.TriggerSource != 1 && r->Config.TriggerSource != 2)) return -1;
    const ModuleEntry *master = MasterEntry(const_cast<SessionRecord *>(r));
    const ViewRecord &v = r->ViewRecords[kViewOscillogram];
    for (int k = 0; k < v.SlotCount && k < kMaxViewSlots; ++k) {
        const SignalRecord *s = v.Slots[k].Signal;
        if (!IsChannelSignal(s)) continue;
        if (s->Channel->InputNumber != r->Config.TriggerSource - 1) continue;
        if (master && s->Channel->Module != master) continue;
        return k;
    }
    return -1;
}

void TriggerLevelScale(const SessionRecord *r, double *range, double *offset) {
    *range = kStartInputRange;
    *offset = 0.0;
    if (!r || (r->Config.TriggerSource != 1 && r->Config.TriggerSource != 2)) return;
    const int slot = TriggerChannelSlot(r);
    if (slot >= 0) {
        const SignalSlot &s = r->ViewRecords[kViewOscillogram].Slots[slot];
        *range = s.Signal->Range;
        *offset = s.Offset;
        return;
    }
    // Not shown: the channel's own range.
    const ModuleEntry *master = MasterEntry(const_cast<SessionRecord *>(r));
    for (int i = 0; i < r->SignalCount[SignalTypeC] && i < kSignalsPerType; ++i) {
        const SignalRecord *s = r->SignalsByAddress[SignalTypeC][i];
        if (!IsChannelSignal(s) || s->Channel->InputNumber != r->Config.TriggerSource - 1) continue;
        if (master && s->Channel->Module != master) continue;
        *range = s->Range;
        return;
    }
}

double LevelToHeight(const SessionRecord *r, double volts) {
    double range = 0.0, offset = 0.0;
    TriggerLevelScale(r, &range, &offset);
    if (!(range > 0.0)) range = kStartInputRange;
    const double zoom = r ? r->ViewRecords[kViewOscillogram].ZoomFactorY : 1.0;
    return zoom * (volts / range + offset / 512.0);
}

double HeightToLevel(const SessionRecord *r, double height) {
    double range = 0.0, offset = 0.0;
    TriggerLevelScale(r, &range, &offset);
    if (!(range > 0.0)) range = kStartInputRange;
    double zoom = r ? r->ViewRecords[kViewOscillogram].ZoomFactorY : 1.0;
    if (zoom == 0.0) zoom = 1.0;
    return (height / zoom - offset / 512.0) * range;
}

bool TriggerLevelLimits(const SessionRecord *r, double *minimum, double *maximum, double *increment) {
    if (!r) return false;
    double range = 0.0;
    if (r->Config.TriggerSource == 3) {
        range = kStartInputRange;
    } else {
        const int slot = TriggerChannelSlot(r);
        if (slot < 0) return false;
        range = r->ViewRecords[kViewOscillogram].Slots[slot].Signal->Range;
        if (!(range > 0.0) || !std::isfinite(range)) return false;
    }
    *minimum = -range;
    *maximum = range;
    *increment = range / 100.0;
    return true;
}

void PlaceGraphCursor(SessionRecord *r, int view, int c) {
    if (!r || r->NoRedraw || !CursorView(view) || c < 0 || c > 2) return;
    if (c == kLevelCursor && view != kViewOscillogram) return;
    ViewRecord &v = r->ViewRecords[view];
    const int panel = v.GraphPanel;
    if (panel <= 0) return;
    if (c == kLevelCursor) LevelCursorPoint(r);
    CursorRecord &cursor = v.Cursors[c];
    const double dt = Timebase(r, view).SampleInterval, f = Factor(v);

    // 1. At the window's edge when it lies outside.
    const double left = double(v.FirstPoint) * dt;
    const double end = (double(v.FirstPoint) + double(v.VisiblePoints)) * dt;
    double x = cursor.X;
    if (x < left) x = left;
    else if (x >= end) x = end - dt * f;
    // 2. Inside the vertical range.
    const double z = view == kViewOscillogram ? 1.0 : v.ZoomFactorY;
    const double bottom = z * (double(v.VerticalOffset) - 1024.0) / 512.0, top = z * double(v.VerticalOffset) / 512.0;
    double y = cursor.Y;
    if (y < bottom) y = bottom + kEdge;
    else if (y > top) y = top - kEdge;

    const bool moveDrag = r->ActiveCursor == c;
    // 3. A bound cursor inside the window sits on a point of its trace.
    const bool inside = cursor.X >= left && cursor.X < end && cursor.Y >= bottom && cursor.Y < top;
    if (c != kLevelCursor && inside && Binding(r, view, cursor) != 0 && HasTrace(r, view, cursor.Slot)) {
        const int plot = v.Slots[cursor.Slot].Plots[kPlotTrace].Handle;
        int points = 0;
        GetPlotPointCount(panel, GP_GRAPH, plot, &points);
        const double k = std::round((cursor.X - left) / (dt * f));
        const int index = int(std::clamp(k, 0.0, double(std::max(0, points - 1))));
        cursor.X = double(index) * dt * f + left;
        SetGraphCursorIndex(panel, GP_GRAPH, c + 1, plot, index);
        if (moveDrag) SetGraphCursorIndex(panel, GP_GRAPH, kDragCursor, plot, index);
        return;
    }
    SetGraphCursorIndex(panel, GP_GRAPH, c + 1, 0, 0);
    SetGraphCursor(panel, GP_GRAPH, c + 1, x, y);
    if (moveDrag) {
        SetGraphCursorIndex(panel, GP_GRAPH, kDragCursor, 0, 0);
        SetGraphCursor(panel, GP_GRAPH, kDragCursor, x, y);
    }
}

void UpdateCursorTable(SessionRecord *r, int view, int c, double x, double y) {
    if (!r || r->NoRedraw || !CursorView(view)) return;
    const bool levelShown = view == kViewOscillogram && LevelCursorShown(r);
    if (!MeasuringCursorsShown(r, view) && !levelShown) return;
    ViewRecord &v = r->ViewRecords[view];
    if (c == 0 || c == 1) {
        CursorRecord &cursor = v.Cursors[c];
        int64_t j = SampleIndex(r, view, x);
        if (Binding(r, view, cursor) != 0) {
            // On the shown grid, within the record.
            x = SnapToGrid(r, view, x);
            j = SampleIndex(r, view, x);
            const double dt = Timebase(r, view).SampleInterval;
            if (std::round(x / dt) != double(j)) x = double(j) * dt;
        }
        cursor.X = x;
        cursor.Y = y;
        WriteReadout(r, view, c, j);
        PlaceGraphCursor(r, view, c);
        return;
    }
    if (c != kLevelCursor || !levelShown) return;
    CursorRecord &cursor = v.Cursors[kLevelCursor];
    cursor.X = x;
    cursor.Y = y;
    // The level from the height on the trigger channel's trace (clamped to the level's limits);
    // without that trace in the oscillogram only the position follows.
    double low = 0.0, high = 0.0, step = 0.0;
    if (TriggerLevelLimits(r, &low, &high, &step)) {
        const double level = HeightToLevel(r, y);
        if (level == level) {
            ToolbarItemDesc &field = r->MainItems[kMainLevel1];
            ShowInField(field, std::clamp(level, low, high));
            r->Config.TriggerLevel1 = ReadField(field, std::clamp(level, low, high));
            if (r->ControlPanel > 0) SetCtrlValue(r->ControlPanel, ARM_LEVEL, r->Config.TriggerLevel1);
        }
    }
    TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
    tb.TriggerPosition = TriggerGridPosition(r, x);
    ShowInField(r->MainItems[kMainPretrigger], tb.TriggerPosition);
    if (r->ControlPanel > 0) SetCtrlValue(r->ControlPanel, ARM_T0, tb.TriggerPosition);
    PlaceGraphCursor(r, kViewOscillogram, kLevelCursor);
    RedrawView(r, kViewOscillogram, nullptr);
    r->SettingsChanged = 1;
}

void RefreshCursors(SessionRecord *r, int view) {
    if (!r || !CursorView(view)) return;
    if (MeasuringCursorsShown(r, view)) {
        ViewRecord &v = r->ViewRecords[view];
        for (int c = 0; c < 2; ++c) UpdateCursorTable(r, view, c, v.Cursors[c].X, v.Cursors[c].Y);
    }
    if (view == kViewOscillogram) ShowLevelCursor(r);
}

void ShowLevelCursor(SessionRecord *r) {
    if (!r) return;
    const int panel = r->ViewRecords[kViewOscillogram].GraphPanel;
    if (panel <= 0) return;
    const bool shown = LevelCursorShown(r);
    // Only a change is set: setting a cursor's look makes the graph draw itself again.
    const auto set = [&](CursorAttr attr, int value) {
        int now = -1;
        if (GetCursorAttribute(panel, GP_GRAPH, kLevelCursor + 1, attr, &now) != kUiOk || now != value)
            SetCursorAttribute(panel, GP_GRAPH, kLevelCursor + 1, attr, value);
    };
    set(CursorAttr::Style, graph::kCursorLongCross);
    set(CursorAttr::Color, shown ? kLevelCursorColour : kUiTransparent);
    if (shown) PlaceGraphCursor(r, kViewOscillogram, kLevelCursor);
}

void NotifyCursorsChanged(SessionRecord *, int) {}

void MoveCursor(SessionRecord *r, int view) {
    if (!r) return;
    const int key = r->GraphKeyState;
    const int c = r->ActiveCursor;
    if (CursorView(view) && (c == 0 || c == 1)) {
        ViewRecord &v = r->ViewRecords[view];
        CursorRecord &cursor = v.Cursors[c];
        const int binding = Binding(r, view, cursor);
        if (key == 0) {
            double x = cursor.X, y = cursor.Y;
            if (v.GraphPanel > 0) GetGraphCursor(v.GraphPanel, GP_GRAPH, kDragCursor, &x, &y);
            UpdateCursorTable(r, view, c, x, y);
        } else if (binding == 0) {
            if (key == kKeyUp || key == kKeyDown) {
                cursor.Y += (key == kKeyUp ? 1.0 : -1.0) / 512.0;
                UpdateCursorTable(r, view, c, cursor.X, cursor.Y);
            } else if (key == kKeyLeft || key == kKeyRight) {
                StepOneSample(r, view, c, key == kKeyRight ? 1.0 : -1.0);
            }
        } else if (binding == 1 && (key == kKeyUp || key == kKeyDown)) {
            StepOneSample(r, view, c, key == kKeyUp ? 1.0 : -1.0);
        } else if (key == kKeyUp || key == kKeyDown || key == kKeyLeft || key == kKeyRight) {
            Search(r, view, c, binding, key);
        }
    }
    r->GraphKeyState = 0;
}

// ---- The callbacks of the cursor panes ----

int CursorXCallback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
    (void)control;
    (void)eventData1;
    if (event != kEvValueChanged) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    const int c = eventData2 - 1;
    if (c != 0 && c != 1) return 0;  // the difference column changes nothing
    for (int view : {kViewOscillogram, kViewSpectrum}) {
        if (r->ViewRecords[view].CursorTablePanel != panel) continue;
        double x = r->ViewRecords[view].Cursors[c].X;
        if (GetTableCellValue(panel, PCR_TABX, 1, eventData2, &x) < 0 || !std::isfinite(x)) return 0;
        UpdateCursorTable(r, view, c, x, r->ViewRecords[view].Cursors[c].Y);
        return 0;
    }
    return 0;
}

int crNameCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    for (int view : {kViewOscillogram, kViewSpectrum}) {
        ViewRecord &v = r->ViewRecords[view];
        const ToolbarItemDesc &number = v.CursorMoveToolbar[kMoveNumberItem];
        if (number.PopupPanelHandle <= 0 || number.PopupPanelHandle != panel) continue;
        // The pane switches to the other cursor.
        const std::string label = NumberLabel(v);
        const int c = !label.empty() && label[0] == '1' ? 1 : 0;
        r->ActiveCursor = c;
        CursorRecord &cursor = v.Cursors[c];
        SetCtrlAttr(panel, control, CtrlAttr::LabelText, c == 0 ? "1" : "2");
        SetCtrlAttr(panel, control, CtrlAttr::LabelColor, int(cursor.Colour & 0xFFFFFF));
        const ToolbarItemDesc &box = v.CursorTableToolbar[kTableColourItem[c]];
        if (box.ItemPanel > 0) SetCtrlValue(box.ItemPanel, box.ItemControl, int(cursor.Colour & 0xFFFFFF));
        CheckStyleItem(v.CursorTableToolbar[kTableStyleItem[c]].MenuBarHandle, cursor.Style);
        SelectCursorSignal(r, view, cursor);
        ShowBinding(r, view, cursor);
        UpdateCursorTable(r, view, c, cursor.X, cursor.Y);
        return 0;
    }
    return 0;
}

int crMoveCallback(int toolbar, int item, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    int which = -1;
    const int view = ViewOfMoveItem(r, toolbar, item, &which);
    if (view < 0) return 0;
    const std::string label = NumberLabel(r->ViewRecords[view]);
    r->ActiveCursor = !label.empty() && label[0] == '2' ? 1 : 0;
    r->GraphKeyState = which == kMoveUpItem     ? kKeyUp
                       : which == kMoveDownItem ? kKeyDown
                       : which == kMoveLeftItem ? kKeyLeft
                                                : kKeyRight;
    MoveCursor(r, view);
    return 0;
}

void MCRSCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = GetSessionFromMenuBar(callbackData, menuBar, panel);
    if (!r || menuBar <= 0 || menuItem < MCRS_CRS_0 || menuItem > MCRS_CRS_3) return;
    for (int view : {kViewOscillogram, kViewSpectrum})
        for (int c = 0; c < 2; ++c) {
            ViewRecord &v = r->ViewRecords[view];
            if (v.CursorTableToolbar[kTableStyleItem[c]].MenuBarHandle != menuBar) continue;
            CursorRecord &cursor = v.Cursors[c];
            cursor.Style = menuItem - MCRS_CRS_0;
            if (cursor.Style == 0) cursor.Style = 5;
            if (v.GraphPanel > 0)
                SetCursorAttribute(v.GraphPanel, GP_GRAPH, c + 1, CursorAttr::Style, cursor.Style - 1);
            for (int i = MCRS_CRS_0; i <= MCRS_CRS_3; ++i)
                SetMenuAttr(menuBar, i, MenuAttr::Checked, i == menuItem ? 1 : 0);
            return;
        }
}

int CursorCCallback(int toolbar, int item, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    for (int view : {kViewOscillogram, kViewSpectrum})
        for (int c = 0; c < 2; ++c) {
            ViewRecord &v = r->ViewRecords[view];
            const ToolbarItemDesc &box = v.CursorTableToolbar[kTableColourItem[c]];
            if (box.Toolbar <= 0 || box.Toolbar != toolbar || box.Index != item) continue;
            int colour = int(v.Cursors[c].Colour);
            if (box.ItemPanel > 0) GetCtrlValue(box.ItemPanel, box.ItemControl, &colour);
            CursorRecord &cursor = v.Cursors[c];
            cursor.Colour = uint32_t(colour) & 0xFFFFFF;
            const int shown = int(cursor.Colour);
            if (v.GraphPanel > 0)
                SetCursorAttribute(v.GraphPanel, GP_GRAPH, c + 1, CursorAttr::Color,
                                   MeasuringCursorsShown(r, view) ? shown : kUiTransparent);
            const ToolbarItemDesc &number = v.CursorTableToolbar[kTableNumberItem[c]];
            if (number.PopupPanelHandle > 0) SetCtrlAttr(number.PopupPanelHandle, 2, CtrlAttr::LabelColor, shown);
            // The movement pane's number button, while it names this cursor.
            const std::string label = NumberLabel(v);
            const ToolbarItemDesc &move = v.CursorMoveToolbar[kMoveNumberItem];
            if (move.PopupPanelHandle > 0 && !label.empty() && label[0] == (c == 0 ? '1' : '2'))
                SetCtrlAttr(move.PopupPanelHandle, 2, CtrlAttr::LabelColor, shown);
            ShowCursorColour(r, view, c);
            return 0;
        }
    return 0;
}

void ShowCursorColour(SessionRecord *r, int view, int c) {
    if (!r || view < 0 || view >= kViewCount || c < 0 || c > 1) return;
    const ViewRecord &v = r->ViewRecords[view];
    const int table = v.CursorTablePanel;
    if (table <= 0) return;
    const int colour = int(v.Cursors[c].Colour & 0xFFFFFF);
    // The X cell is filled with the colour; its text is black or white, whichever reads on it.
    const int red = colour >> 16, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
    const bool light = 299 * red + 587 * green + 114 * blue > 150000;
    SetTableCellAttr(table, PCR_TABX, 1, c + 1, CellAttr::BackColor, colour);
    SetTableCellAttr(table, PCR_TABX, 1, c + 1, CellAttr::TextColor, light ? 0x000000 : 0xFFFFFF);
    int rows = 0;
    GetNumTableRows(table, PCR_TABY, &rows);
    for (int row = 1; row <= rows; ++row) SetTableCellAttr(table, PCR_TABY, row, c + 1, CellAttr::TextColor, colour);
}

int crARMGOCallback(int toolbar, int, int, void *callbackData, int, int) {
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    (void)GetViewIndexFromToolbar(r, toolbar);
    return 0;
}
