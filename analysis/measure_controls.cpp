// The measurement pane's toolbar, its table and the parameter pane that edits the current row;
// the callback that every signal chooser of the panel shares; the start and end fields of the
// measurement, pulse and histogram regions.
#include "analysis/measure_controls.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/measure.h"
#include "analysis/pulse_menus.h"
#include "analysis/pulse_panel.h"
#include "framework/layout_tree.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_builder.h"
#include "framework/toolbar_callbacks.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/later_routines.h"
#include "views/plotting.h"
#include "views/sample_access.h"
#include "views/signal_choosers.h"

namespace {

constexpr int kColumnName = 1, kColumnSignal = 2, kColumnResult = 3, kColumnAverage = 4, kColumnFrom = 5, kColumnTo = 6,
              kColumnCount = 7;
constexpr int kPopupControl = 2;
constexpr int kDefaultPrecision = 6;
constexpr int kMaxPrecision = 15;  // the number text keeps at most this many decimals
constexpr int kGeneratorMaxValues = 1024;
constexpr int kHistogramFrom = 14, kHistogramTo = 16;
constexpr int kCursorMoveSelector = 0, kCursorMoveBinding = 2, kCursorMoveLock = 8;
constexpr int kPulseSignalItem = 2;
constexpr int kCalibrationSignalItem = 3, kTestSignalItem = 2;

template <size_t N>
int ItemOf(const ToolbarItemDesc (&items)[N], int toolbar, int index) {
    if (toolbar <= 0 || index <= 0) return -1;
    for (size_t i = 0; i < N; ++i)
        if (items[i].Toolbar == toolbar && items[i].Index == index) return static_cast<int>(i);
    return -1;
}

// Whether (handle, id) is the pop-up control of the item.
bool IsPopupOf(const ToolbarItemDesc &item, int handle, int id) {
    return handle > 0 && handle == item.PopupPanelHandle && id == kPopupControl;
}

int TableRows(const SessionRecord *s) {
    int rows = 0;
    if (s->MeasurePanel <= 0 || GetNumTableRows(s->MeasurePanel, MSR_TABLE, &rows) < 0) return 0;
    return std::min(rows, kMeasureTableMaxRows);
}

// The row of the table's active cell, 0 when it names no row.
int ActiveRow(const SessionRecord *s) {
    int row = 0, column = 0;
    if (s->MeasurePanel <= 0 || GetActiveTableCell(s->MeasurePanel, MSR_TABLE, &row, &column) < 0) return 0;
    return row >= 1 && row <= TableRows(s) ? row : 0;
}

bool HasCurrentRow(const SessionRecord *s) { return s->CurrentMeasureRow >= 1 && s->CurrentMeasureRow <= TableRows(s); }

bool Busy(const SessionRecord *s) { return s->RunLoopActive.load() || s->RunningFlag.load(); }

ToolbarItemDesc &Item(SessionRecord *s, int item) { return s->MeasureItems[item]; }
ToolbarItemDesc &Setting(SessionRecord *s, int item) { return s->MeasureSettingItemsCopy[item]; }

int ToggleOn(const ToolbarItemDesc &d) {
    int v = 0;
    if (d.Toolbar <= 0 || Toolbar_GetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Value, &v) < 0) return 0;
    return v;
}

void SetToggle(ToolbarItemDesc &d, int on) {
    d.State = on;
    if (d.Toolbar > 0) Toolbar_SetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Value, on);
}

// Delete, Reset and Parameters are offered while the table holds a row.
void EnableRowItems(SessionRecord *s, int enabled) {
    for (int i = kMeasureItemDelete; i <= kMeasureItemParameters; ++i) Item(s, i).Enabled = enabled;
    ApplyToolbarItemStates(&Item(s, kMeasureItemDelete), kMeasureItemParameters - kMeasureItemDelete + 1);
}

void HideParameterPane(SessionRecord *s) {
    if (s->MeasureParamNode) bp_HidePanel(s->MeasureParamNode);
    else if (s->MeasureParamPanel > 0) HidePanel(s->MeasureParamPanel);
}

void ShowParameterPane(SessionRecord *s) {
    if (s->MeasureParamNode) bp_ShowPanel(s->MeasureParamNode);
    else if (s->MeasureParamPanel > 0) DisplayPanel(s->MeasureParamPanel);
}

// Result, average and count start again.
void ClearResult(SessionRecord *s, int row) {
    const int panel = s->MeasurePanel;
    SetTableCellValue(panel, MSR_TABLE, row, kColumnResult, "-");
    SetTableCellValue(panel, MSR_TABLE, row, kColumnAverage, "-");
    SetTableCellValue(panel, MSR_TABLE, row, kColumnCount, 0);
    s->MeasureRows[0][row].Average = 0.0;
}

// The current row's region applied again through the region menu, as the operator would choose
// it: its segment follows its mode and its result starts again.
void ApplyRowRegion(SessionRecord *s, int mode) {
    const int bar = Setting(s, kMeasureSettingRegion).MenuBarHandle;
    const int row = s->CurrentMeasureRow;
    if (bar > 0) {
        MIMPCallback(bar, MenuChoiceItem(std::clamp(mode, 0, 3)), s, s->MeasureParamPanel);
        return;
    }
    // Without the parameter pane the whole record is the segment.
    MeasureRow &m = s->MeasureRows[0][row];
    const TimebaseRecord &tb = s->Config.Timebases[kViewOscillogram];
    m.RegionMode = 0;
    m.From = 0.0;
    m.To = tb.Points * tb.SampleInterval;
    SetTableCellValue(s->MeasurePanel, MSR_TABLE, row, kColumnFrom, m.From);
    SetTableCellValue(s->MeasurePanel, MSR_TABLE, row, kColumnTo, m.To);
    ClearResult(s, row);
}

void RunItem(SessionRecord *s, int item) {
    const ToolbarItemDesc &d = Item(s, item);
    if (d.Toolbar > 0) MSRCallback(d.Toolbar, d.Index, kEvCommit, s, 0, 0);
}

// ---- The toolbar's items ----

void AddRow(SessionRecord *s) {
    const int panel = s->MeasurePanel;
    const int rows = TableRows(s);
    const int r = ActiveRow(s) + 1;
    if (panel <= 0 || r > kMeasureTableMaxRows || rows >= kMeasureTableMaxRows) return;
    s->CurrentMeasureRow = r;
    // The settings of the rows from r on move down with their rows.
    for (int k = rows; k >= r; --k) s->MeasureRows[0][k + 1] = s->MeasureRows[0][k];
    s->MeasureRows[0][r] = MeasureRow{};
    if (InsertTableRows(panel, MSR_TABLE, r, 1) < 0) return;
    SetTableSelection(panel, MSR_TABLE, r, 1, r, 6);
    for (int c = kColumnName; c <= kColumnAverage; ++c) SetTableCellValue(panel, MSR_TABLE, r, c, "-");
    for (int c : {kColumnResult, kColumnAverage}) {
        SetTableCellAttr(panel, MSR_TABLE, r, c, CellAttr::Format, 0);
        SetTableCellAttr(panel, MSR_TABLE, r, c, CellAttr::Precision, kDefaultPrecision);
    }
    SetActiveTableCell(panel, MSR_TABLE, r, 1);
    EnableRowItems(s, 1);
    ApplyRowRegion(s, 0);
    const ToolbarItemDesc &format = Setting(s, kMeasureSettingFormat);
    if (format.PopupPanelHandle > 0) SetRingIndex(format.PopupPanelHandle, kPopupControl, 0);
    const ToolbarItemDesc &precision = Setting(s, kMeasureSettingPrecision);
    if (precision.PopupPanelHandle > 0) SetCtrlValue(precision.PopupPanelHandle, kPopupControl, kDefaultPrecision);
    RefreshMeasureParameters(s);
}

void DeleteRow(SessionRecord *s) {
    const int panel = s->MeasurePanel;
    const int rows = TableRows(s);
    const int r = ActiveRow(s);
    if (r < 1) return;
    DeleteTableRows(panel, MSR_TABLE, r, 1);
    // The settings of the rows below move up with them.
    for (int k = r; k < rows; ++k) s->MeasureRows[0][k] = s->MeasureRows[0][k + 1];
    s->MeasureRows[0][rows] = MeasureRow{};
    if (rows - 1 <= 0) EnableRowItems(s, 0);
    s->CurrentMeasureRow = std::min(s->CurrentMeasureRow - 1, rows - 1);
    if (s->CurrentMeasureRow <= 0) {
        s->CurrentMeasureRow = 0;
        HideParameterPane(s);
        SetToggle(Item(s, kMeasureItemParameters), 0);
        return;
    }
    ApplyRowRegion(s, s->MeasureRows[0][s->CurrentMeasureRow].RegionMode);
    RefreshMeasureParameters(s);
}

void ResetRow(SessionRecord *s) {
    const int r = ActiveRow(s);
    if (r < 1) return;
    s->CurrentMeasureRow = r;
    ClearResult(s, r);
    ApplyRowRegion(s, s->MeasureRows[0][r].RegionMode);
}

void ParametersItem(SessionRecord *s) {
    ToolbarItemDesc &toggle = Item(s, kMeasureItemParameters);
    toggle.State = ToggleOn(toggle);
    const int r = ActiveRow(s);
    if (r < 1 || r > kMeasureTableMaxRows) {
        // Without a row there is nothing to edit; switched off, the pane goes all the same.
        if (!toggle.State) HideParameterPane(s);
        return;
    }
    s->CurrentMeasureRow = r;
    RefreshMeasureParameters(s);
}

// ---- The parameter choice ----

enum class ParameterKind { Phase, Power, Regard, Other };

ParameterKind KindOf(const SessionRecord *s, const std::string &label) {
    if (label.find(Text(s, "Фаза", "Phase")) != std::string::npos) return ParameterKind::Phase;
    if (label.find(Text(s, "Мощность", "Power")) != std::string::npos) return ParameterKind::Power;
    if (label.find(Text(s, "Отношение", "Regard")) != std::string::npos) return ParameterKind::Regard;
    return ParameterKind::Other;
}

void SetItemsActive(SessionRecord *s, int first, int last, int active) {
    for (int i = first; i <= last; ++i) Setting(s, i).Active = active;
}

// ---- Signal choosers ----

bool InView0(const SessionRecord *s, const SignalRecord *signal) {
    return signal && FindSignalSlot(s, kViewOscillogram, signal) >= 0;
}

void ShowBusyRefusal(SessionRecord *s) {
    ShowMessage(s, "%s",
                Text(s, "Панель занята. Остановите выполняемую операцию, чтобы выбрать другой сигнал.",
                     "The panel is busy. Stop the running operation before choosing another signal."));
}

// A signal that stops being the pulse signal (or reference) loses its marks and pulse records.
void DropPulses(SessionRecord *s, SignalRecord *signal) {
    if (!signal) return;
    ViewRecord &v = s->ViewRecords[kViewOscillogram];
    const int slot = FindSignalSlot(s, kViewOscillogram, signal);
    if (slot >= 0)
        for (int entry : {kPlotPulsePoints, kPlotPhasePoints, kPlotDelayPoints})
            DeletePlot(s, v.GraphPanel, GP_GRAPH, &v.Slots[slot].Plots[entry].Handle);
    std::free(signal->Pulses);  // grown with ReallocOrFree
    signal->Pulses = nullptr;
    signal->PulseCount = 0;
}

void ChoosePulseSignal(SessionRecord *s, int handle, int id, SignalRecord **current) {
    if (Busy(s)) {
        // A measurement in progress writes the pulse records: the choice stays.
        ShowChosenSignal(s, handle, id, *current);
        ShowBusyRefusal(s);
        return;
    }
    DropPulses(s, *current);
    SignalRecord *chosen = ChosenSignal(s, handle, id);
    *current = InView0(s, chosen) ? chosen : nullptr;
    if (*current) (*current)->ViewRow[4] = FindSignalSlot(s, kViewOscillogram, *current) + 1;
}

void ChooseMeasureSignal(SessionRecord *s, int handle, int id, bool reference) {
    if (!HasCurrentRow(s)) return;
    MeasureRow &row = s->MeasureRows[0][s->CurrentMeasureRow];
    SignalRecord *chosen = ChosenSignal(s, handle, id);
    (reference ? row.ReferenceSignal : row.Signal) = InView0(s, chosen) ? chosen : nullptr;
    ShowMeasureRowSignals(s, s->CurrentMeasureRow);
    RunItem(s, kMeasureItemReset);
}

// Values of a view-0 signal into the generator table: at most 1,024, never past the record or the
// table.
void FillGeneratorTable(SessionRecord *s, SignalRecord *signal) {
    const int panel = s->GeneratorPanel;
    if (!InView0(s, signal) || !signal->Stores[kStoreWaveform].Complete || panel <= 0) return;
    unsigned wanted = 0;
    if (GetCtrlValue(panel, GNR_N, &wanted) < 0) return;
    const uint32_t points = signal->Stores[kStoreWaveform].Points;
    int64_t n = std::min<int64_t>({static_cast<int64_t>(wanted), kGeneratorMaxValues, static_cast<int64_t>(points)});
    if (n <= 0) return;
    double factor = 1.0;
    double *samples = nullptr;
    if (GetSampleRange(s, signal, kStoreWaveform, 1, 0, &n, &factor, &samples) && samples) {
        int rows = 0;
        GetNumTableRows(panel, GNR_TABLE, &rows);
        const int64_t m = std::min<int64_t>({n, kGeneratorMaxValues, static_cast<int64_t>(rows)});
        for (int64_t i = 0; i < m; ++i) SetTableCellValue(panel, GNR_TABLE, static_cast<int>(i + 1), 1, samples[i]);
    }
    ReleaseSampleBlock(s, &samples);
}

// The cursor whose number the view's cursor-move pane shows.
int SelectedCursor(const ToolbarItemDesc &selector) {
    std::string label;
    if (selector.PopupPanelHandle <= 0 ||
        GetCtrlAttr(selector.PopupPanelHandle, kPopupControl, CtrlAttr::LabelText, &label) < 0) {
        if (selector.Toolbar > 0)
            Toolbar_GetItemAttribute(selector.Toolbar, selector.Index, ToolbarItemAttr::Label, &label);
    }
    return CursorOfSelectorLabel(label);
}

void LockCursor(SessionRecord *s, int view, int handle, int id) {
    ViewRecord &v = s->ViewRecords[view];
    SignalRecord *chosen = ChosenSignal(s, handle, id);
    const int slot = chosen ? FindSignalSlot(s, view, chosen) : -1;
    if (slot < 0) ShowChosenSignal(s, handle, id, nullptr);  // "-"
    const int c = SelectedCursor(v.CursorMoveToolbar[kCursorMoveSelector]);
    CursorRecord &cursor = v.Cursors[c];
    cursor.Slot = slot;
    cursor.Binding = slot >= 0 ? view + 1 : 0;
    const int bar = v.CursorMoveToolbar[kCursorMoveBinding].MenuBarHandle;
    if (bar > 0) MIMPCallback(bar, MenuChoiceItem(cursor.Binding), s, v.CursorMovePane);
    UpdateCursorTable(s, view, c, cursor.X, cursor.Y);
}

}  // namespace

void RefreshMeasureParameters(SessionRecord *s) {
    if (!s || !HasCurrentRow(s)) return;
    const int panel = s->MeasurePanel;
    const int r = s->CurrentMeasureRow;
    // 1. The row's caption.
    char caption[32];
    std::snprintf(caption, sizeof caption, Text(s, "Параметр %2d", "Parameter %2d"), r);
    ToolbarItemDesc &label = Setting(s, kMeasureSettingLabel);
    if (label.Toolbar > 0) Toolbar_SetItemAttribute(label.Toolbar, label.Index, ToolbarItemAttr::Label, caption);
    SyncItemPopupPanel(&label);
    SyncItemPopupPanel(&Setting(s, kMeasureSettingParameter));
    // 2. Only while the Parameters toggle is on.
    if (!ToggleOn(Item(s, kMeasureItemParameters))) {
        HideParameterPane(s);
        return;
    }
    // 3. The row's cells.
    SetTableSelection(panel, MSR_TABLE, r, 1, r, kColumnCount);
    // 4. The choosers show the row's signals (their first entry when it has none).
    const MeasureRow &row = s->MeasureRows[0][r];
    const ToolbarItemDesc &signal = Setting(s, kMeasureSettingSignal);
    const ToolbarItemDesc &reference = Setting(s, kMeasureSettingReference);
    ShowChosenSignal(s, signal.PopupPanelHandle, kPopupControl, row.Signal);
    ShowChosenSignal(s, reference.PopupPanelHandle, kPopupControl, row.ReferenceSignal);
    // 5. The parameter ring shows the row's parameter and the items it needs.
    const ToolbarItemDesc &parameter = Setting(s, kMeasureSettingParameter);
    const int ring = parameter.PopupPanelHandle;
    std::string name;
    GetTableCellValue(panel, MSR_TABLE, r, kColumnName, &name);
    if (ring > 0) {
        int count = 0;
        GetNumRingItems(ring, kPopupControl, &count);
        if (name.empty()) {
            std::string first;
            if (count > 0 && GetRingItemLabel(ring, kPopupControl, 0, &first) == 0) {
                SetRingIndex(ring, kPopupControl, 0);
                SetTableCellValue(panel, MSR_TABLE, r, kColumnName, first.c_str());
            }
        } else {
            for (int i = 0; i < count; ++i) {
                std::string item;
                if (GetRingItemLabel(ring, kPopupControl, i, &item) != 0 || item != name) continue;
                SetRingIndex(ring, kPopupControl, i);
                MSRPCallback(ring, kPopupControl, 0, s, 0, 0);
                break;
            }
        }
    }
    // 6. The result cell's number format and precision.
    int format = 0, precision = kDefaultPrecision;
    GetTableCellAttr(panel, MSR_TABLE, r, kColumnResult, CellAttr::Format, &format);
    GetTableCellAttr(panel, MSR_TABLE, r, kColumnResult, CellAttr::Precision, &precision);
    const ToolbarItemDesc &formatItem = Setting(s, kMeasureSettingFormat);
    if (formatItem.PopupPanelHandle > 0)
        SetCtrlValue(formatItem.PopupPanelHandle, kPopupControl, std::clamp(format, 0, 2));
    const ToolbarItemDesc &precisionItem = Setting(s, kMeasureSettingPrecision);
    if (precisionItem.PopupPanelHandle > 0) {
        const int field = precisionItem.PopupPanelHandle;
        SetCtrlAttr(field, kPopupControl, CtrlAttr::MinValue, 0.0);
        SetCtrlAttr(field, kPopupControl, CtrlAttr::MaxValue, static_cast<double>(kMaxPrecision));
        SetCtrlAttr(field, kPopupControl, CtrlAttr::CoerceRange, 1);
        SetCtrlValue(field, kPopupControl, std::clamp(precision, 0, kMaxPrecision));
    }
    // 7.
    ShowParameterPane(s);
}

int MSRCallback(int toolbar, int index, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *s = GetSessionFromToolbar(callbackData, toolbar);
    if (!s) return 0;
    switch (ItemOf(s->MeasureItems, toolbar, index)) {
    case kMeasureItemMeasure:
        // A run measures each record itself; its wait must not be ended from here.
        if (Busy(s)) return 0;
        MeasureParameters(s, 0);
        EndStage(s);
        break;
    case kMeasureItemAdd: AddRow(s); break;
    case kMeasureItemDelete: DeleteRow(s); break;
    case kMeasureItemReset: ResetRow(s); break;
    case kMeasureItemParameters: ParametersItem(s); break;
    default: break;
    }
    return 0;
}

int MSRTableCallback(int panel, int, int event, void *callbackData, int eventData1, int) {
    SessionRecord *s = GetSessionFromPanel(callbackData, panel);
    if (!s || panel != s->MeasurePanel) return 0;
    switch (event) {
    case kEvLeftClick:
    case kEvLeftDoubleClick: {
        // The row the click lies on; the title row and the space below the rows carry 0.
        const int row = eventData1;
        if (row < 1 || row > TableRows(s)) return 0;
        s->CurrentMeasureRow = row;
        SetToggle(Item(s, kMeasureItemParameters), 1);
        SetActiveTableCell(panel, MSR_TABLE, row, 1);
        RunItem(s, kMeasureItemParameters);
        break;
    }
    case kEvSelectionChange: {
        int top = 0, left = 0, bottom = 0, right = 0;
        GetTableSelection(panel, MSR_TABLE, &top, &left, &bottom, &right);
        if (top < 1 || top > TableRows(s)) return 0;
        s->CurrentMeasureRow = top;
        if (bottom == top) RunItem(s, kMeasureItemParameters);
        break;
    }
    default: break;
    }
    return 0;
}

int MSRPCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvValueChanged && event != 0) return 0;
    SessionRecord *s = GetSessionFromPanel(callbackData, panel);
    if (!s || !IsPopupOf(Setting(s, kMeasureSettingParameter), panel, control)) return 0;
    int index = -1;
    std::string label;
    if (GetRingIndex(panel, control, &index) < 0 || index < 0 || GetRingItemLabel(panel, control, index, &label) < 0)
        return 0;
    const bool row = HasCurrentRow(s);
    const MeasureRow &m = s->MeasureRows[0][row ? s->CurrentMeasureRow : 0];
    switch (KindOf(s, label)) {
    case ParameterKind::Phase:
        SetItemsActive(s, kMeasureSettingReferenceLabel, kMeasureSettingReference, 1);
        SetItemsActive(s, kMeasureSettingResistanceLabel, kMeasureSettingResistance, 0);
        break;
    case ParameterKind::Power:
        SetItemsActive(s, kMeasureSettingReferenceLabel, kMeasureSettingReference, 0);
        SetItemsActive(s, kMeasureSettingResistanceLabel, kMeasureSettingResistance, 1);
        SetItemsActive(s, kMeasureSettingVoltageLabel, kMeasureSettingVoltage, 0);
        if (row && Setting(s, kMeasureSettingResistance).PopupPanelHandle > 0)
            SetCtrlValue(Setting(s, kMeasureSettingResistance).PopupPanelHandle, kPopupControl, m.Resistance);
        break;
    case ParameterKind::Regard:
        SetItemsActive(s, kMeasureSettingReferenceLabel, kMeasureSettingResistance, 0);
        SetItemsActive(s, kMeasureSettingVoltageLabel, kMeasureSettingVoltage, 1);
        if (row && Setting(s, kMeasureSettingVoltage).PopupPanelHandle > 0)
            SetCtrlValue(Setting(s, kMeasureSettingVoltage).PopupPanelHandle, kPopupControl, m.ReferenceVoltage);
        break;
    case ParameterKind::Other: SetItemsActive(s, kMeasureSettingReferenceLabel, kMeasureSettingVoltage, 0); break;
    }
    // The items appear or go, and the pop-ups of those that stay follow them.
    ApplyToolbarItemStates(&Setting(s, kMeasureSettingReferenceLabel),
                           kMeasureSettingVoltage - kMeasureSettingReferenceLabel + 1);
    if (!row) return 0;
    SetTableCellValue(s->MeasurePanel, MSR_TABLE, s->CurrentMeasureRow, kColumnName, label.c_str());
    // The operator's choice starts the row's results again; the refresh's does not.
    if (event == kEvValueChanged) RunItem(s, kMeasureItemReset);
    return 0;
}

int PADDCallback(int handle, int id, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *s = GetSessionFromPanel(callbackData, handle);
    if (!s) return 0;
    if (IsPopupOf(Setting(s, kMeasureSettingSignal), handle, id)) {
        ChooseMeasureSignal(s, handle, id, false);
    } else if (IsPopupOf(Setting(s, kMeasureSettingReference), handle, id)) {
        ChooseMeasureSignal(s, handle, id, true);
    } else if (IsPopupOf(s->PulseItems[kPulseSignalItem], handle, id)) {
        ChoosePulseSignal(s, handle, id, &s->PulseRegion.Signal);
    } else if (IsPopupOf(s->PulseExtraItemsCopy[kPulseExtraReference], handle, id)) {
        ChoosePulseSignal(s, handle, id, &s->PulseReference);
    } else if (IsPopupOf(s->CalibrationItems[kCalibrationSignalItem], handle, id)) {
        SignalRecord *chosen = ChosenSignal(s, handle, id);
        s->CurrentChannelSignal = InView0(s, chosen) ? chosen : nullptr;
        cbACPCallback(s->CalAdcPanel, 0, kEvCommit, s, 0, 0);
    } else if (IsPopupOf(s->TestItems[kTestSignalItem], handle, id)) {
        SignalRecord *chosen = ChosenSignal(s, handle, id);
        s->SelfTestSignal = InView0(s, chosen) ? chosen : nullptr;
    } else if (handle > 0 && handle == s->GeneratorPanel && id == GNR_PADD) {
        FillGeneratorTable(s, ChosenSignal(s, handle, id));
    } else {
        for (int view = kViewOscillogram; view <= kViewSpectrum; ++view) {
            if (!IsPopupOf(s->ViewRecords[view].CursorMoveToolbar[kCursorMoveLock], handle, id)) continue;
            LockCursor(s, view, handle, id);
            break;
        }
    }
    return 0;
}

int PMSRRCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvValueChanged) return 0;
    SessionRecord *s = GetSessionFromPanel(callbackData, panel);
    if (!s || !IsPopupOf(Setting(s, kMeasureSettingResistance), panel, control) || !HasCurrentRow(s)) return 0;
    GetCtrlValue(panel, control, &s->MeasureRows[0][s->CurrentMeasureRow].Resistance);
    return 0;
}

int PMSRUCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvValueChanged) return 0;
    SessionRecord *s = GetSessionFromPanel(callbackData, panel);
    if (!s || !IsPopupOf(Setting(s, kMeasureSettingVoltage), panel, control) || !HasCurrentRow(s)) return 0;
    GetCtrlValue(panel, control, &s->MeasureRows[0][s->CurrentMeasureRow].ReferenceVoltage);
    return 0;
}

int FRMCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvValueChanged) return 0;
    SessionRecord *s = GetSessionFromPanel(callbackData, panel);
    if (!s || !HasCurrentRow(s)) return 0;
    CellAttr attr;
    int value = 0;
    if (IsPopupOf(Setting(s, kMeasureSettingFormat), panel, control)) {
        attr = CellAttr::Format;
        int index = 0;
        GetRingIndex(panel, control, &index);
        value = std::clamp(index, 0, 2);
    } else if (IsPopupOf(Setting(s, kMeasureSettingPrecision), panel, control)) {
        attr = CellAttr::Precision;
        GetCtrlValue(panel, control, &value);
        if (value < 0 || value > kMaxPrecision) {
            value = std::clamp(value, 0, kMaxPrecision);
            SetCtrlValue(panel, control, value);
        }
    } else {
        return 0;
    }
    // Taken up by the next measurement.
    for (int c : {kColumnResult, kColumnAverage})
        SetTableCellAttr(s->MeasurePanel, MSR_TABLE, s->CurrentMeasureRow, c, attr, value);
    return 0;
}

int MSRXCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvValueChanged) return 0;
    SessionRecord *s = GetSessionFromPanel(callbackData, panel);
    if (!s) return 0;
    double v = 0.0;
    if (GetCtrlValue(panel, control, &v) < 0) return 0;
    const bool from = IsPopupOf(Setting(s, kMeasureSettingFrom), panel, control);
    if (from || IsPopupOf(Setting(s, kMeasureSettingTo), panel, control)) {
        // 1. The current row's segment, stored as typed; its results start again.
        if (!HasCurrentRow(s)) return 0;
        const int r = s->CurrentMeasureRow;
        MeasureRow &row = s->MeasureRows[0][r];
        ClearResult(s, r);
        (from ? row.From : row.To) = v;
        SetTableCellValue(s->MeasurePanel, MSR_TABLE, r, from ? kColumnFrom : kColumnTo, v);
    } else if (IsPopupOf(s->PulseSettingItemsCopy[kPulseSettingFrom], panel, control)) {
        s->PulseRegion.From = v;  // 2. The pulse region.
    } else if (IsPopupOf(s->PulseSettingItemsCopy[kPulseSettingTo], panel, control)) {
        s->PulseRegion.To = v;
    } else {
        // 3. The histogram's range.
        ViewRecord &histogram = s->ViewRecords[kViewHistogram];
        if (IsPopupOf(histogram.ViewToolbar[kHistogramFrom], panel, control)) histogram.HistogramRegion.From = v;
        else if (IsPopupOf(histogram.ViewToolbar[kHistogramTo], panel, control)) histogram.HistogramRegion.To = v;
    }
    return 0;
}
