#include "views/signal_slots.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/messages.h"
#include "framework/session.h"
#include "framework/toolbar_builder.h"
#include "framework/toolbar_tables.h"
#include "instrument/entry.h"
#include "instrument/module_config.h"
#include "platform/localize/localize.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/cursors.h"
#include "views/graph_layout.h"
#include "views/plotting.h"
#include "views/sample_store.h"
#include "views/signal_routines.h"

namespace {

constexpr const char *kTypeLetter[3] = {"C", "F", "M"};
constexpr double kDigitalFilterOff = 1e9;  // Hz: the digital filter's "off" cut-off
constexpr int kSlotItemRange = 3;
constexpr int kSlotItemDisplay = 2;
constexpr int kSlotItemAcCoupling = 5;
constexpr int kSlotItemDcCoupling = 6;
constexpr int kSlotItemShape = 4;
constexpr int kSlotItemName = 0;
constexpr int kSlotItemFormula = 7;  // formula signals
constexpr int kSlotItemDigitalFilter = 15;
constexpr int kHomeSlotItems = 20;
constexpr int kOtherSlotItems = 3;
constexpr int kSlotItemSize = 20;
constexpr int kTableIdentityColumn = 5;
constexpr int kTableUnitColumn = 4;

bool Valid(const SessionRecord *record, int view) { return record && view >= 0 && view < kViewCount; }

int TypeOf(const SignalRecord *signal) { return std::clamp(signal->Type, 0, 2); }

// The index is the distance from the first record of the type: M2 lies one record past M1 and
// gives 1. A pointer outside that row gives -1.
int IndexOf(const SessionRecord *record, const SignalRecord *signal) {
    const int type = TypeOf(signal);
    const ptrdiff_t i = signal - &record->Signals[type][0];
    return (i >= 0 && i < kSignalsPerType) ? static_cast<int>(i) : -1;
}

bool IsChannelInView0(const SignalRecord *signal, int view) {
    return view == kViewOscillogram && signal->Type == SignalTypeC;
}

bool HasModule(const SignalRecord *signal) { return signal->Channel && signal->Channel->Module; }

// The identity kept in a cursor-table row (-1 when the cell holds none).
int RowIdentity(int panel, int row) {
    std::string text;
    if (GetTableCellValue(panel, PCR_TABY, row, 5, &text) < 0 || text.empty()) return -1;
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return (end && *end == 0) ? static_cast<int>(value) : -1;
}

}  // namespace

// The cursor table's rows follow the slots: the signal's row is found by its identity.
int CursorTableRowOf(const SessionRecord *record, int view, const SignalRecord *signal) {
    // The view is used as an index unchecked, so callers must pass 0 to 2.
    const int panel = record->ViewRecords[view].CursorTablePanel;
    int rows = 0;
    if (!panel || GetNumTableRows(panel, PCR_TABY, &rows) < 0) return 0;
    const int id = SignalIdentity(record, signal);
    for (int row = 1; row <= rows; ++row)
        if (RowIdentity(panel, row) == id) return row;
    return 0;
}

void SizeCursorPane(SessionRecord *record, int view) {
    if (!Valid(record, view)) return;
    const ViewRecord &v = record->ViewRecords[view];
    int rows = 0;
    if (v.CursorTablePanel) GetNumTableRows(v.CursorTablePanel, PCR_TABY, &rows);
    if (v.CursorPane && IsPanel(v.CursorPane)) {
        int width = 0;
        GetPanelAttr(v.CursorPane, PanelAttr::Width, &width);
        SetPanelSize(v.CursorPane, CursorPaneHeight(rows), std::max(1, width));
    }
    // The pane's node keeps the height too, so that showing the pane again keeps every row.
    if (v.CursorPaneNode) v.CursorPaneNode->Height = CursorPaneHeight(rows);
}

void InsertCursorTableRow(SessionRecord *record, int view, const SignalRecord *signal) {
    if (!Valid(record, view) || !signal) return;
    const ViewRecord &v = record->ViewRecords[view];
    const int table = v.CursorTablePanel;
    if (table <= 0 || !IsPanel(table)) return;
    int rows = 0;
    GetNumTableRows(table, PCR_TABY, &rows);
    const int id = SignalIdentity(record, signal);
    int before = rows + 1;
    for (int row = 1; row <= rows; ++row) {
        if (RowIdentity(table, row) > id) {
            before = row;
            break;
        }
    }
    InsertTableRows(table, PCR_TABY, before, 1);
    SetTableRowAttr(table, PCR_TABY, before, RowAttr::Label, signal->Name.c_str());
    SetTableRowAttr(table, PCR_TABY, before, RowAttr::LabelColor, static_cast<int>(signal->Colour));
    SetTableCellValue(table, PCR_TABY, before, kTableIdentityColumn, std::to_string(id).c_str());
    std::string unit = Text(record, "В", "V");
    if (view != kViewOscillogram && v.GraphPanel > 0) {
        std::string axis;
        if (GetCtrlAttr(v.GraphPanel, GP_GRAPH, CtrlAttr::LabelText, &axis) >= 0 && !axis.empty()) unit = axis;
    }
    SetTableCellValue(table, PCR_TABY, before, kTableUnitColumn, unit.c_str());
    for (int c = 0; c < 2; ++c) ShowCursorColour(record, view, c);
}

// Looks the row up afresh after every deletion, because the rows below move up; the loop ends when
// the lookup returns 0.
bool DeleteCursorTableRows(SessionRecord *record, int view, const SignalRecord *signal) {
    bool found = false;
    while (const int row = CursorTableRowOf(record, view, signal)) {
        DeleteTableRows(record->ViewRecords[view].CursorTablePanel, PCR_TABY, row, 1);
        found = true;
    }
    return found;
}

// Computed from the record's place in the session: F3 gives 1 x 6 + 2 = 8. A null argument or a
// record outside its type's array gives -1.
int SignalIdentity(const SessionRecord *record, const SignalRecord *signal) {
    if (!record || !signal) return -1;
    const int index = IndexOf(record, signal);
    return index < 0 ? -1 : TypeOf(signal) * kSignalsPerType + index;
}

SignalRecord *CreateSignal(SessionRecord *record, int type, int homeView, const std::string &sourceText, void *source) {
    if (!record || type < 0 || type > 2) return nullptr;
    // The signal set stays as it is while a run is active (the commands have told the operator).
    if (record->RunLoopActive.load()) return nullptr;
    int &count = record->SignalCount[type];
    if (count >= kSignalsPerType) {
        ShowMessage(record,
                    Text(record, "Ресурсы панели не позволяют отобразить более %d сигналов данного типа",
                         "Panel doesn't dispay more then %d signals of that type"),
                    kSignalsPerType);
        return nullptr;
    }
    SignalRecord **list = record->SignalsByAddress[type];
    int index = 0;
    for (; index < kSignalsPerType; ++index) {
        SignalRecord *candidate = &record->Signals[type][index];
        if (std::find(list, list + count, candidate) == list + count) break;
    }
    SignalRecord *signal = &record->Signals[type][index];
    int at = 0;
    while (at < count && list[at] < signal) ++at;
    for (int k = count; k > at; --k) list[k] = list[k - 1];
    list[at] = signal;

    // A record whose storage is still held (never the case after DeleteSignal) gives it back
    // before it is cleared, so no buffer is lost.
    if (signal->Stores[kStoreWaveform].Buffer) DeleteSignalStorage(record, signal);
    *signal = SignalRecord{};
    switch (type) {
    case SignalTypeC: signal->Channel = static_cast<ChannelSource *>(source); break;
    case SignalTypeF: signal->File = static_cast<FileSource *>(source); break;
    default: signal->Formula = static_cast<FormulaRecord *>(source); break;
    }
    signal->Session = record;
    signal->RangeIndex = 6;
    signal->Type = type;
    signal->HomeView = homeView;
    signal->Colour = SignalColourTable[type][index];
    signal->Name = std::string(kTypeLetter[type]) + std::to_string(index + 1);
    signal->Label = signal->Name + ": " + sourceText;
    CreateSignalStorage(record, signal);
    ++count;
    return signal;
}

// Frees the index, not the record, which belongs to the session. A signal that is not in the list
// is left alone, so a repeated call does nothing. Channel signals keep their sample storage here.
void DeleteSignal(SessionRecord *record, SignalRecord *signal) {
    if (!record || !signal) return;
    const int type = TypeOf(signal);
    int &count = record->SignalCount[type];
    SignalRecord **list = record->SignalsByAddress[type];
    SignalRecord **at = std::find(list, list + count, signal);
    if (at == list + count) return;
    std::free(signal->Pulses);  // grown with ReallocOrFree
    signal->Pulses = nullptr;
    signal->PulseCount = 0;
    // The storage goes with the record, so the next signal at this index starts clean.
    if (signal->Type != SignalTypeC) DeleteSignalStorage(record, signal);
    std::copy(at + 1, list + count, at);
    list[--count] = nullptr;
}

int AttachSignal(SessionRecord *record, int view, SignalRecord *signal) {
    if (!Valid(record, view) || !signal) return -1;
    if (record->RunLoopActive.load()) return -1;
    ViewRecord &v = record->ViewRecords[view];
    if (v.SlotCount >= kMaxViewSlots) return -1;
    int position = 0;
    while (position < v.SlotCount && v.Slots[position].Signal < signal) ++position;

    if (IsChannelInView0(signal, view) && HasModule(signal)) {
        if (record->DemoMode) signal->Channel->Module->DriverSession = 1;
        else if (EnableChannelInput(record, signal) != 0) return -1;
    }
    for (int k = v.SlotCount; k > position; --k) v.Slots[k] = v.Slots[k - 1];
    // Cursors stay on their signals: bindings at or after the new slot move up; so does the
    // active slot.
    for (CursorRecord &c : v.Cursors)
        if (c.Slot >= position) ++c.Slot;
    if (view == record->ActiveView && record->ActiveSlot >= position) ++record->ActiveSlot;
    v.Slots[position] = SignalSlot{};
    v.Slots[position].Signal = signal;
    v.Slots[position].Plots[0].Shown = 1;
    signal->Shown = 1;

    ++v.SlotCount;
    BuildSignalSlot(record, view, position);
    if (view == signal->HomeView) ActivateSignalSlot(record, view, position);
    RenumberSignalRows(record, view);
    AddSignalToChoosers(record, view, signal);
    UpdateViewSignalMenus(record, view, signal, 1);
    return 0;
}

void BuildSignalSlot(SessionRecord *record, int view, int slotIndex) {
    if (!Valid(record, view)) return;
    ViewRecord &v = record->ViewRecords[view];
    if (slotIndex < 0 || slotIndex >= v.SlotCount) return;
    SignalSlot &slot = v.Slots[slotIndex];
    SignalRecord *signal = slot.Signal;
    if (!signal) return;
    const bool home = view == signal->HomeView;
    const int gp = v.GraphPanel;
    const int images = record->ImagesPanel;
    const int type = TypeOf(signal);

    if (gp > 0 && IsPanel(gp)) {
        if (images > 0 && IsPanel(images)) {
            slot.RowButton = DuplicateCtrl(images, IMAGES_CHH, gp, nullptr, 0, 42);
            if (slot.RowButton > 0) {
                SetCtrlAttr(gp, slot.RowButton, CtrlAttr::LabelColor, static_cast<int>(record->Config.PlotBackground));
                SetCtrlAttr(gp, slot.RowButton, CtrlAttr::CallbackData, static_cast<void *>(record));
            }
            slot.Splitter = DuplicateCtrl(images, IMAGES_SPLITTER, gp, nullptr, 0, 65);
            if (slot.Splitter > 0) {
                SetCtrlAttr(gp, slot.Splitter, CtrlAttr::TextBackColor, static_cast<int>(signal->Colour));
                SetCtrlAttr(gp, slot.Splitter, CtrlAttr::CallbackData, static_cast<void *>(record));
            }
        }
        slot.Panel = LoadPanel(gp, PQ);
    }
    if (slot.Panel > 0) {
        const int count = home ? kHomeSlotItems : kOtherSlotItems;
        const int host = BuildToolbar(record, slot.Toolbar, SlotToolbarItems[type], count, IMAGES_OSN2, TOOL,
                                      slot.Panel, 0, 0, ToolbarRows, kSlotItemSize);
        const int rows = home ? (type == SignalTypeF ? 1 : 2) : 1;
        const int width = home ? (type == SignalTypeM ? 285 : 272) : 140;
        SizeSlotPanel(record, slot.Panel, host, rows, width, "");

        if (IsChannelInView0(signal, view)) {
            signal->Channel->DigitalFilter = kDigitalFilterOff;
            const ToolbarItemDesc &filter = slot.Toolbar[kSlotItemDigitalFilter];
            if (filter.ItemPanel) SetCtrlValue(filter.ItemPanel, filter.ItemControl, kDigitalFilterOff);
        }
        if (type == SignalTypeM && home) {
            slot.FormulaPanel = LoadPanel(slot.Panel, CLC);
            slot.FormulaFunctionPanel = LoadPanel(slot.Panel, CLC2);
            for (int p : {slot.FormulaPanel, slot.FormulaFunctionPanel}) {
                if (p <= 0) continue;
                if (record->LanguageFlag) LocalizePanel(p, ZarvikLanguageFile().c_str());
                SetPanelPos(p, 49, 0);
                // Inside the settings panel they need no title bar of their own, which would lie
                // over the toolbar's formula row.
                SetPanelAttr(p, PanelAttr::TitleBarVisible, 0);
                SetPanelAttr(p, PanelAttr::CallbackData, static_cast<void *>(record));
                SetCtrlAttr(p, CLC_K, CtrlAttr::MaxValue, static_cast<double>(std::max<uint32_t>(1, v.VisiblePoints)));
            }
            if (slot.FormulaPanel > 0) DisplayPanel(slot.FormulaPanel);
        }
        SetPanelAttr(slot.Panel, PanelAttr::CallbackData, static_cast<void *>(record));
        // The name (and a formula signal's formula) are typed by the operator.
        for (int item : {kSlotItemName, kSlotItemFormula}) {
            const ToolbarItemDesc &field = slot.Toolbar[item];
            if (field.Kind == ToolbarTextField && field.PopupPanel == 0 && field.ItemPanel > 0)
                SetCtrlAttr(field.ItemPanel, field.ItemControl, CtrlAttr::Mode, int(UiCtrlMode::Hot));
        }
        if (!home) {
            slot.Toolbar[kSlotItemRange].Enabled = 0;
            ApplyToolbarItemStates(&slot.Toolbar[kSlotItemRange], 1);
        }
        const ToolbarItemDesc &display = slot.Toolbar[kSlotItemDisplay];
        if (display.ItemPanel) SetCtrlValue(display.ItemPanel, display.ItemControl, slot.Plots[0].Shown);
        // Shown where the row button's settings appear: beside the rows, clear of the traces.
        SetPanelPos(slot.Panel, 25 * slotIndex + 40, 54);
        DisplayPanel(slot.Panel);
        // Behind the settings already open (a formula being written stays usable); a click on
        // the new row's button brings it to the front.
        SetPanelAttr(slot.Panel, PanelAttr::ZPlane, kMaxViewSlots * 4);
    }

    // The cursor table's row goes to the signal's place among the rows.
    InsertCursorTableRow(record, view, signal);
    SizeCursorPane(record, view);
}

// Brings a newly built slot to its starting settings, so it needs the toolbar from
// BuildSignalSlot. AttachSignal calls it in the home view only; showing the signal elsewhere does
// not reset them.
void ActivateSignalSlot(SessionRecord *record, int view, int slotIndex) {
    if (!Valid(record, view)) return;
    ViewRecord &v = record->ViewRecords[view];
    if (slotIndex < 0 || slotIndex >= v.SlotCount) return;
    SignalSlot &slot = v.Slots[slotIndex];
    SignalRecord *signal = slot.Signal;
    if (!signal) return;
    if (signal->Type == SignalTypeC && signal->Channel) {
        if (signal->Channel->Module) signal->Channel->Module->InUse = 1;
        // Coupling 1 marks AC and any other value DC, so exactly one of the two items is active.
        slot.Toolbar[kSlotItemAcCoupling].Active = signal->Channel->Coupling == 1;
        slot.Toolbar[kSlotItemDcCoupling].Active = signal->Channel->Coupling != 1;
        ApplyToolbarItemStates(&slot.Toolbar[kSlotItemAcCoupling], 2);
        signal->Channel->Bandwidth = 0;
        signal->Channel->DigitalFilter = kDigitalFilterOff;
        ApplyBandwidth(record, signal);
    } else if (signal->Type == SignalTypeM) {
        // The first shape of the shape menu (item 3): a sine.
        const ToolbarItemDesc &shape = slot.Toolbar[kSlotItemShape];
        MIMPCallback(shape.MenuBarHandle, 3, static_cast<void *>(record), slot.Panel);
    }
    ApplyInputRange(record, signal);
}

void RenumberSignalRows(SessionRecord *record, int view) {
    if (!Valid(record, view)) return;
    ViewRecord &v = record->ViewRecords[view];
    for (int i = 0; i < v.SlotCount; ++i) {
        SignalSlot &slot = v.Slots[i];
        if (slot.RowButton > 0 && v.GraphPanel > 0)
            SetCtrlAttr(v.GraphPanel, slot.RowButton, CtrlAttr::Top, 24 * i + 29);
        UpdateSignalLabel(record, view, i);
        if (slot.Signal) slot.Signal->ViewRow[view] = i + 1;
    }
}

void DetachSlot(SessionRecord *record, int view, int slotIndex) {
    if (!Valid(record, view)) return;
    ViewRecord &v = record->ViewRecords[view];
    if (slotIndex < 0 || slotIndex >= v.SlotCount) return;
    SignalSlot &slot = v.Slots[slotIndex];
    SignalRecord *signal = slot.Signal;
    if (signal) {
        signal->Shown = 0;
        UpdateViewSignalMenus(record, view, signal, 0);
    }
    DeleteSlotPlots(record, view, slotIndex);
    if (slot.Panel > 0 && IsPanel(slot.Panel)) DiscardPanel(slot.Panel);  // its toolbar and pop-ups go with it
    for (ToolbarItemDesc &item : slot.Toolbar) {
        if (item.PopupPanelHandle > 0 && IsPanel(item.PopupPanelHandle)) DiscardPanel(item.PopupPanelHandle);
        if (item.MenuBarHandle > 0 && IsMenuBar(item.MenuBarHandle)) DiscardMenuBar(item.MenuBarHandle);
    }
    if (v.GraphPanel > 0 && IsPanel(v.GraphPanel)) {
        if (slot.Splitter > 0) DiscardCtrl(v.GraphPanel, slot.Splitter);
        if (slot.RowButton > 0) DiscardCtrl(v.GraphPanel, slot.RowButton);
    }
    if (signal) {
        DeleteCursorTableRows(record, view, signal);
        signal->ViewRow[view] = 0;
        if (view == signal->HomeView) {
            if (IsChannelInView0(signal, view)) {
                // A channel record stays, with its memory buffer for the next acquisition; only
                // its swap files go and its stores are empty.
                for (SampleStore &s : signal->Stores) {
                    if (!s.DataPath.empty()) std::remove(s.DataPath.c_str());
                    if (!s.OverviewPath.empty()) std::remove(s.OverviewPath.c_str());
                    s.Complete = 0;
                    s.HasOverview = 0;
                    MarkSamplesChanged(s);
                }
                // Switched off, it is no longer offered anywhere; switched on, it comes back.
                RemoveSignalFromChoosers(record, signal);
            } else {
                DeleteSignalStorage(record, signal);
                RemoveSignalFromChoosers(record, signal);
                DeleteSignal(record, signal);
            }
        }
        if (IsChannelInView0(signal, view)) {
            if (HasModule(signal) && !record->DemoMode) DisableChannelInput(record, signal);
            if (record->ControlPanel > 0 && signal->ControlButton > 0) {
                SetCtrlValue(record->ControlPanel, signal->ControlButton, 0);
                SetCtrlAttr(record->ControlPanel, signal->ControlButton, CtrlAttr::OnColor, 0x808080);
                SetCtrlAttr(record->ControlPanel, signal->ControlButton, CtrlAttr::OffColor, 0xE0E0E0);
            }
        }
    }
    for (int k = slotIndex; k + 1 < v.SlotCount; ++k) v.Slots[k] = v.Slots[k + 1];
    v.Slots[v.SlotCount - 1] = SignalSlot{};
    --v.SlotCount;
    // A cursor on the removed slot is free; cursors on later slots move down with them. So does
    // the active slot; without one in the oscillogram the control panel's offset and range knobs
    // have nothing to act on.
    for (CursorRecord &c : v.Cursors) {
        if (c.Slot == slotIndex) c.Slot = -1;
        else if (c.Slot > slotIndex) --c.Slot;
    }
    if (view == record->ActiveView) {
        if (record->ActiveSlot == slotIndex) {
            record->ActiveSlot = -1;
            if (view == kViewOscillogram && record->ControlPanel > 0 && IsPanel(record->ControlPanel)) {
                SetCtrlAttr(record->ControlPanel, ARM_OFFSET, CtrlAttr::Dimmed, 1);
                SetCtrlAttr(record->ControlPanel, ARM_VOLT, CtrlAttr::Dimmed, 1);
            }
        } else if (record->ActiveSlot > slotIndex) {
            --record->ActiveSlot;
        }
    }
    SizeCursorPane(record, view);
}

void DetachSignals(SessionRecord *record, int view, SignalRecord *signal) {
    if (!Valid(record, view)) return;
    // Nothing is freed under a run or a long operation that may be reading it.
    if (record->RunLoopActive.load() || record->RunningFlag.load()) return;
    for (int w = 0; w < kViewCount; ++w) {
        ViewRecord &v = record->ViewRecords[w];
        // From the last slot to the first, so that removing one does not skip the next.
        for (int k = v.SlotCount - 1; k >= 0; --k) {
            SignalRecord *s = v.Slots[k].Signal;
            if (!s || (signal && s != signal)) continue;
            if (w == view || s->HomeView == view) DetachSlot(record, w, k);
        }
        RenumberSignalRows(record, w);
    }
}

void ReleaseAllSignals(SessionRecord *record) {
    if (!record) return;
    record->QuitRequested = 1;
    for (int type = 0; type < 3; ++type)
        for (int i = 0; i < record->SignalCount[type]; ++i)
            if (SignalRecord *s = record->SignalsByAddress[type][i]) DeleteSignalStorage(record, s);
    // Channel records are never deleted; their buffers go here too.
    for (SignalRecord &s : record->Signals[SignalTypeC]) DeleteSignalStorage(record, &s);
    // So do the pulses that a measurement found in any record.
    for (auto &signals : record->Signals)
        for (SignalRecord &s : signals) {
            std::free(s.Pulses);  // grown with ReallocOrFree
            s.Pulses = nullptr;
            s.PulseCount = 0;
        }
    CloseModuleSessions(record);
}
