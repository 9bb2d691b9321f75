// The signal choosers kept in step with the signals: the add-signal, cursor-table and save menus,
// the cursor lock rings, the signal rings of the measurement, pulse, calibration, test and
// generator panes, and the generator module ring.
#include "views/signal_choosers.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/session.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/signal_slots.h"

namespace {

// Items of the toolbar copies that carry choosers.
constexpr int kViewAddSignalItem = 2, kViewSaveItem = 3;
constexpr int kCursorTableMenuItem = 1;
constexpr int kCursorLockItem = 8;
constexpr int kMeasureSignalItem = 4, kMeasureReferenceItem = 6;
constexpr int kPulseSignalItem = 2, kPulseReferenceItem = 8;
constexpr int kCalibrationSignalItem = 3, kTestSignalItem = 2, kGeneratorModuleItem = 2;
constexpr int kSlotNameItem = 0, kSlotColourItem = 1;
constexpr int kChooserMenu = 2;    // the first menu of a bar
constexpr int kFirstMenuItem = 3;  // the first item after the menu's title
constexpr int kRingControl = 2;    // the control of an item's pop-up panel
constexpr uint32_t kPaleShade = 0xC0C0C0;
constexpr int kMeasureColumnSignal = 2, kMeasureColumnResult = 3, kMeasureColumnAverage = 4, kMeasureColumnCount = 7;
constexpr int kCursorTableIdentityColumn = 5;

SignalRecord *AsSignal(void *data) {
    return CallbackDataTag(data) == kSignalRecordTag ? static_cast<SignalRecord *>(data) : nullptr;
}

bool ValidView(int view) { return view >= 0 && view < kViewCount; }

// A ring of the panel: a pop-up control of a toolbar item, or a control of a pane.
struct Ring {
    int panel = 0;
    int control = kRingControl;
    bool Exists() const { return panel > 0 && IsPanel(panel); }
};

Ring ItemRing(const ToolbarItemDesc &item) { return {item.PopupPanelHandle, kRingControl}; }

Ring LockRing(SessionRecord *r, int view) {
    if (view != kViewOscillogram && view != kViewSpectrum) return {};
    return ItemRing(r->ViewRecords[view].CursorMoveToolbar[kCursorLockItem]);
}
Ring MeasureSignalRing(SessionRecord *r) { return ItemRing(r->MeasureSettingItemsCopy[kMeasureSignalItem]); }
Ring MeasureReferenceRing(SessionRecord *r) { return ItemRing(r->MeasureSettingItemsCopy[kMeasureReferenceItem]); }
Ring PulseSignalRing(SessionRecord *r) { return ItemRing(r->PulseItems[kPulseSignalItem]); }
Ring PulseReferenceRing(SessionRecord *r) { return ItemRing(r->PulseExtraItemsCopy[kPulseReferenceItem]); }
Ring CalibrationRing(SessionRecord *r) { return ItemRing(r->CalibrationItems[kCalibrationSignalItem]); }
Ring TestRing(SessionRecord *r) { return ItemRing(r->TestItems[kTestSignalItem]); }
Ring GeneratorModuleRing(SessionRecord *r) { return ItemRing(r->GeneratorItems[kGeneratorModuleItem]); }
Ring GeneratorDataRing(SessionRecord *r) { return {r->GeneratorPanel, GNR_PADD}; }

int AddSignalMenu(SessionRecord *r, int view) {
    return r->ViewRecords[view].ViewToolbar[kViewAddSignalItem].MenuBarHandle;
}
int CursorTableMenu(SessionRecord *r, int view) {
    if (view != kViewOscillogram && view != kViewSpectrum) return 0;
    return r->ViewRecords[view].CursorTableToolbar[kCursorTableMenuItem].MenuBarHandle;
}
int SaveMenu(SessionRecord *r) { return r->ViewRecords[kViewOscillogram].ViewToolbar[kViewSaveItem].MenuBarHandle; }

bool MenuExists(int bar) { return bar > 0 && IsMenuBar(bar); }

// The signal rings of view 0 that every signal shown there enters.
std::vector<Ring> View0Rings(SessionRecord *r) {
    return {MeasureSignalRing(r), MeasureReferenceRing(r), PulseSignalRing(r), PulseReferenceRing(r),
            GeneratorDataRing(r)};
}
// The rings that only channel signals of view 0 enter.
std::vector<Ring> ChannelRings(SessionRecord *r) { return {CalibrationRing(r), TestRing(r)}; }

bool IsChannel(const SignalRecord *s) { return s->Type == SignalTypeC; }

ModuleEntry *ModuleOf(const SignalRecord *s) { return IsChannel(s) && s->Channel ? s->Channel->Module : nullptr; }

int ModuleIndex(const SessionRecord *r, const ModuleEntry *m) {
    if (!m) return -1;
    const ptrdiff_t i = m - &r->Modules[0];
    return (i >= 0 && i < kMaxModules) ? static_cast<int>(i) : -1;
}

// ---- Rings ----

int RingCount(const Ring &ring) {
    int n = 0;
    if (!ring.Exists() || GetNumRingItems(ring.panel, ring.control, &n) < 0) return 0;
    return n;
}

int RingValue(const Ring &ring, int index) {
    double v = -1;
    if (GetRingItemValue(ring.panel, ring.control, index, &v) < 0) return -1;
    return static_cast<int>(v);
}

// Whether a value is an entry (after the first); the index, or where it belongs.
int FindValue(const Ring &ring, int value, int *index, int *insertAt) {
    const int n = RingCount(ring);
    int at = n;
    for (int i = 1; i < n; ++i) {
        const int v = RingValue(ring, i);
        if (v == value) {
            if (index) *index = i;
            return 1;
        }
        if (v > value && at == n) at = i;
    }
    if (insertAt) *insertAt = at;
    return 0;
}

void InsertValue(const Ring &ring, int value, const std::string &text) {
    if (!ring.Exists() || value < 0) return;
    int at = 0;
    if (FindValue(ring, value, nullptr, &at)) return;
    // The selection stays on its entry.
    InsertRingItem(ring.panel, ring.control, at, text.c_str(), static_cast<double>(value));
}

void InsertSignal(SessionRecord *r, const Ring &ring, const SignalRecord *s) {
    InsertValue(ring, SignalIdentity(r, s), s->Name);
}

void RenameValue(const Ring &ring, int value, const std::string &text) {
    int index = 0;
    if (ring.Exists() && FindValue(ring, value, &index, nullptr))
        SetRingItemLabel(ring.panel, ring.control, index, text.c_str());
}

// Removes the value's entry; a selection that pointed at it becomes null.
void RemoveValue(SessionRecord *r, const Ring &ring, int value, SignalRecord **selection) {
    int index = 0;
    if (ring.Exists() && FindValue(ring, value, &index, nullptr))
        DeleteSignalListItem(r, ring.panel, ring.control, index, selection);
}

// ---- Menus ----

std::vector<int> MenuEntries(int bar) {
    std::vector<int> ids;
    if (MenuExists(bar)) GetMenuBarItems(bar, kChooserMenu, &ids);
    return ids;
}

void *ItemData(int bar, int id) {
    void *data = nullptr;
    GetMenuAttr(bar, id, MenuAttr::CallbackData, &data);
    return data;
}

void InsertMenuEntry(SessionRecord *r, int bar, SignalRecord *s, MenuCallbackPtr fn, int checked) {
    if (!MenuExists(bar)) return;
    int found = 0, before = 0;
    FindSignalMenuItem(r, bar, s, kFirstMenuItem, &found, &before);
    if (found) return;
    const int id = NewMenuItem(bar, kChooserMenu, s->Label.c_str(), before > 0 ? before : -1, fn, s);
    if (id > 0 && checked) SetMenuAttr(bar, id, MenuAttr::Checked, 1);
}

void RemoveMenuEntry(SessionRecord *r, int bar, const SignalRecord *s) {
    if (!MenuExists(bar)) return;
    int found = 0, before = 0;
    FindSignalMenuItem(r, bar, s, kFirstMenuItem, &found, &before);
    if (found) DiscardMenuItem(bar, found);
}

void RenameMenuEntry(SessionRecord *r, int bar, const SignalRecord *s) {
    if (!MenuExists(bar)) return;
    int found = 0, before = 0;
    FindSignalMenuItem(r, bar, s, kFirstMenuItem, &found, &before);
    if (found) SetMenuAttr(bar, found, MenuAttr::ItemName, s->Label);
}

// Every item of the bar that carries the signal, submenus included.
void CheckEverywhere(int bar, const SignalRecord *s, int checked) {
    std::vector<int> ids;
    if (!MenuExists(bar) || GetMenuBarItems(bar, 0, &ids) < 0) return;
    for (int id : ids) {
        int kind = 0;
        if (GetMenuAttr(bar, id, MenuAttr::Kind, &kind) < 0 || kind != 2) continue;
        if (AsSignal(ItemData(bar, id)) == s) SetMenuAttr(bar, id, MenuAttr::Checked, checked);
    }
}

bool HasSignalEntry(int bar) {
    for (int id : MenuEntries(bar))
        if (AsSignal(ItemData(bar, id))) return true;
    return false;
}

// "Save all signals" is offered while the save menu holds a signal.
void DimSaveAll(SessionRecord *r) {
    const int bar = SaveMenu(r);
    if (MenuExists(bar)) SetMenuAttr(bar, MSAVE_CH_ALL, MenuAttr::Dimmed, HasSignalEntry(bar) ? 0 : 1);
}

// ---- Measurement rows ----

int MeasureTableRows(const SessionRecord *r) {
    int rows = 0;
    if (r->MeasurePanel <= 0 || GetNumTableRows(r->MeasurePanel, MSR_TABLE, &rows) < 0) return 0;
    return rows < kMeasureRows - 1 ? rows : kMeasureRows - 1;
}

void ResetMeasureResult(SessionRecord *r, int row) {
    const int panel = r->MeasurePanel;
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnResult, "-");
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnAverage, "-");
    SetTableCellValue(panel, MSR_TABLE, row, kMeasureColumnCount, 0);
    r->MeasureRows[0][row].Average = 0.0;
}

// Another slot of view 0 shows a channel of the module.
bool ModuleShownBesides(const SessionRecord *r, const ModuleEntry *module, const SignalRecord *besides) {
    const ViewRecord &v = r->ViewRecords[kViewOscillogram];
    for (int k = 0; k < v.SlotCount; ++k) {
        const SignalRecord *other = v.Slots[k].Signal;
        if (other && other != besides && ModuleOf(other) == module) return true;
    }
    return false;
}

}  // namespace

// ---- Look-ups ----

void FindSignalMenuItem(SessionRecord *r, int bar, const SignalRecord *signal, int firstItem, int *found,
                        int *insertBefore) {
    if (found) *found = 0;
    if (insertBefore) *insertBefore = 0;
    if (!r || !signal || !MenuExists(bar)) return;
    const int identity = SignalIdentity(r, signal);
    bool walking = firstItem <= 0;
    int before = 0;
    for (int id : MenuEntries(bar)) {
        if (!walking) {
            walking = id == firstItem;
            continue;
        }
        SignalRecord *s = AsSignal(ItemData(bar, id));
        if (!s) continue;  // fixed items are neither matches nor places
        if (s == signal) {
            if (found) *found = id;
            return;
        }
        if (before == 0 && SignalIdentity(r, s) > identity) before = id;
    }
    if (insertBefore) *insertBefore = before;
}

int FindSignalListIndex(SessionRecord *r, int panel, int control, const SignalRecord *signal, int *index,
                        int *insertAt) {
    const Ring ring{panel, control};
    if (!r || !ring.Exists()) {
        if (insertAt) *insertAt = 0;
        return 0;
    }
    if (!signal) {
        if (insertAt) *insertAt = RingCount(ring);
        return 0;
    }
    return FindValue(ring, SignalIdentity(r, signal), index, insertAt);
}

void DeleteSignalListItem(SessionRecord *, int panel, int control, int index, SignalRecord **selection) {
    int selected = -1;
    if (GetRingIndex(panel, control, &selected) < 0) return;
    if (DeleteRingItems(panel, control, index, 1) < 0) return;
    if (selected == index) {
        SetRingIndex(panel, control, 0);
        if (selection) *selection = nullptr;
    }
}

SignalRecord *SignalOfIdentity(SessionRecord *r, int identity) {
    if (!r || identity < 0 || identity >= 3 * kSignalsPerType) return nullptr;
    const int type = identity / kSignalsPerType;
    SignalRecord *s = &r->Signals[type][identity % kSignalsPerType];
    for (int i = 0; i < r->SignalCount[type] && i < kSignalsPerType; ++i)
        if (r->SignalsByAddress[type][i] == s) return s;
    return nullptr;
}

SignalRecord *ChosenSignal(SessionRecord *r, int panel, int control) {
    const Ring ring{panel, control};
    int index = -1;
    if (!r || !ring.Exists() || GetRingIndex(panel, control, &index) < 0 || index < 1) return nullptr;
    return SignalOfIdentity(r, RingValue(ring, index));
}

ModuleEntry *ChosenGeneratorModule(SessionRecord *r) {
    if (!r) return nullptr;
    const Ring ring = GeneratorModuleRing(r);
    int index = -1;
    if (!ring.Exists() || GetRingIndex(ring.panel, ring.control, &index) < 0 || index < 1) return nullptr;
    const int module = RingValue(ring, index);
    if (module < 0 || module >= kMaxModules || module >= r->ModuleCount) return nullptr;
    return &r->Modules[module];
}

void ShowChosenSignal(SessionRecord *r, int panel, int control, const SignalRecord *signal) {
    const Ring ring{panel, control};
    if (!r || !ring.Exists()) return;
    int index = 0;
    if (!FindSignalListIndex(r, panel, control, signal, &index, nullptr)) index = 0;
    if (RingCount(ring) > 0) SetRingIndex(panel, control, index);
}

// ---- Keeping the choosers ----

void AddSignalToChoosers(SessionRecord *r, int view, SignalRecord *s) {
    if (!r || !s || !ValidView(view)) return;
    // 1. The add-signal menu of every view offers every signal attached anywhere.
    for (int w = 0; w < kViewCount; ++w) InsertMenuEntry(r, AddSignalMenu(r, w), s, MADDCallback, 0);
    // 2, 3. The cursor-table menu (listed) and the cursor lock ring of the view.
    InsertMenuEntry(r, CursorTableMenu(r, view), s, MADD1Callback, 1);
    InsertSignal(r, LockRing(r, view), s);
    if (view != kViewOscillogram) return;
    // 4. The signal rings of the oscillogram's signals, each at its own place.
    for (const Ring &ring : View0Rings(r)) InsertSignal(r, ring, s);
    if (!IsChannel(s)) return;
    for (const Ring &ring : ChannelRings(r)) InsertSignal(r, ring, s);
    ModuleEntry *module = ModuleOf(s);
    const int index = ModuleIndex(r, module);
    const Ring generator = GeneratorModuleRing(r);
    if (index < 0 || !generator.Exists() || FindValue(generator, index, nullptr, nullptr)) return;
    InsertValue(generator, index, module->DisplayName);
    // A module new to the ring is taken up as if the operator had committed the ring.
    IGnrCallback(generator.panel, generator.control, kEvCommit, r, 0, 0);
}

void UpdateViewSignalMenus(SessionRecord *r, int view, SignalRecord *s, int add) {
    if (!r || !s || !ValidView(view)) return;
    // 1. Every entry of the view's add-signal menu that carries the signal (in the oscillogram
    // also the channel's entry under "add a real signal").
    CheckEverywhere(AddSignalMenu(r, view), s, add ? 1 : 0);
    if (add) {
        // 2. The save menu of view 0, the cursor-table menus of views 0 and 1, the lock ring.
        if (view == kViewOscillogram) InsertMenuEntry(r, SaveMenu(r), s, MSAVECallback, 0);
        InsertMenuEntry(r, CursorTableMenu(r, view), s, MADD1Callback, 1);
        InsertSignal(r, LockRing(r, view), s);
    } else {
        // 3. The same taken out again; a lock ring whose choice goes shows "-".
        if (view == kViewOscillogram) RemoveMenuEntry(r, SaveMenu(r), s);
        RemoveMenuEntry(r, CursorTableMenu(r, view), s);
        RemoveValue(r, LockRing(r, view), SignalIdentity(r, s), nullptr);
    }
    if (view == kViewOscillogram) DimSaveAll(r);
}

void RemoveSignalFromChoosers(SessionRecord *r, SignalRecord *s) {
    if (!r || !s) return;
    const int identity = SignalIdentity(r, s);
    // 1. The menus and lock rings of every view. (The cursors bound to its slots are freed as
    // each slot goes.)
    for (int w = 0; w < kViewCount; ++w) {
        RemoveValue(r, LockRing(r, w), identity, nullptr);
        RemoveMenuEntry(r, AddSignalMenu(r, w), s);
        RemoveMenuEntry(r, CursorTableMenu(r, w), s);
    }
    RemoveMenuEntry(r, SaveMenu(r), s);
    DimSaveAll(r);

    // 2. The measurement rows that named it lose it and start again.
    const int rows = MeasureTableRows(r);
    for (int k = 1; k <= rows; ++k) {
        MeasureRow &row = r->MeasureRows[0][k];
        if (row.Signal != s && row.ReferenceSignal != s) continue;
        if (row.Signal == s) row.Signal = nullptr;
        if (row.ReferenceSignal == s) row.ReferenceSignal = nullptr;
        ShowMeasureRowSignals(r, k);
        ResetMeasureResult(r, k);
    }
    for (int k = rows + 1; k < kMeasureRows; ++k) {
        MeasureRow &row = r->MeasureRows[0][k];
        if (row.Signal == s) row.Signal = nullptr;
        if (row.ReferenceSignal == s) row.ReferenceSignal = nullptr;
    }
    RemoveValue(r, MeasureSignalRing(r), identity, nullptr);
    RemoveValue(r, MeasureReferenceRing(r), identity, nullptr);
    RemoveValue(r, PulseSignalRing(r), identity, nullptr);
    RemoveValue(r, PulseReferenceRing(r), identity, nullptr);
    RemoveValue(r, GeneratorDataRing(r), identity, nullptr);
    if (r->PulseRegion.Signal == s) r->PulseRegion.Signal = nullptr;
    if (r->PulseReference == s) r->PulseReference = nullptr;
    if (!IsChannel(s)) return;
    RemoveValue(r, CalibrationRing(r), identity, nullptr);
    RemoveValue(r, TestRing(r), identity, nullptr);
    if (r->CurrentChannelSignal == s) r->CurrentChannelSignal = nullptr;
    if (r->SelfTestSignal == s) r->SelfTestSignal = nullptr;
    ModuleEntry *module = ModuleOf(s);
    if (module && !ModuleShownBesides(r, module, s))
        RemoveValue(r, GeneratorModuleRing(r), ModuleIndex(r, module), nullptr);
}

void RenameSignalInChoosers(SessionRecord *r, SignalRecord *s) {
    if (!r || !s) return;
    const int identity = SignalIdentity(r, s);
    // 1-3. Menu texts, lock rings and the cursor tables' row labels.
    for (int w = 0; w < kViewCount; ++w) RenameMenuEntry(r, AddSignalMenu(r, w), s);
    RenameMenuEntry(r, SaveMenu(r), s);
    for (int w = kViewOscillogram; w <= kViewSpectrum; ++w) {
        RenameMenuEntry(r, CursorTableMenu(r, w), s);
        RenameValue(LockRing(r, w), identity, s->Name);
        const int table = r->ViewRecords[w].CursorTablePanel;
        int tableRows = 0;
        if (table <= 0 || GetNumTableRows(table, PCR_TABY, &tableRows) < 0) continue;
        // Each row's label from the signal its identity column names.
        for (int row = 1; row <= tableRows; ++row) {
            std::string text;
            if (GetTableCellValue(table, PCR_TABY, row, kCursorTableIdentityColumn, &text) < 0 || text.empty())
                continue;
            char *end = nullptr;
            const long id = std::strtol(text.c_str(), &end, 10);
            const SignalRecord *shown = (end && *end == 0) ? SignalOfIdentity(r, static_cast<int>(id)) : nullptr;
            if (!shown) continue;
            SetTableRowAttr(table, PCR_TABY, row, RowAttr::Label, shown->Name.c_str());
            SetTableRowAttr(table, PCR_TABY, row, RowAttr::LabelColor, static_cast<int>(shown->Colour));
        }
    }
    // 4. The signal rings, and the measurement rows that name it.
    for (const Ring &ring : View0Rings(r)) RenameValue(ring, identity, s->Name);
    for (const Ring &ring : ChannelRings(r)) RenameValue(ring, identity, s->Name);
    const int rows = MeasureTableRows(r);
    for (int k = 1; k <= rows; ++k)
        if (r->MeasureRows[0][k].Signal == s || r->MeasureRows[0][k].ReferenceSignal == s) ShowMeasureRowSignals(r, k);
}

void UpdateSignalLabel(SessionRecord *r, int view, int slot, int redraw) {
    if (!r || !ValidView(view)) return;
    const ViewRecord &home = r->ViewRecords[view];
    if (slot < 0 || slot >= home.SlotCount) return;
    SignalRecord *s = home.Slots[slot].Signal;
    if (!s) return;
    const int colour = static_cast<int>(s->Colour & 0xFFFFFF);
    for (int w = 0; w < kViewCount; ++w) {
        ViewRecord &v = r->ViewRecords[w];
        for (int k = 0; k < v.SlotCount; ++k) {
            SignalSlot &shown = v.Slots[k];
            if (shown.Signal != s) continue;
            const int gp = v.GraphPanel;
            if (gp > 0 && IsPanel(gp)) {
                if (shown.RowButton > 0) {
                    SetCtrlAttr(gp, shown.RowButton, CtrlAttr::LabelText, s->Name.c_str());
                    SetCtrlAttr(gp, shown.RowButton, CtrlAttr::LabelColor, colour);
                }
                if (shown.Splitter > 0) SetCtrlAttr(gp, shown.Splitter, CtrlAttr::TextBackColor, colour);
            }
            const ToolbarItemDesc &name = shown.Toolbar[kSlotNameItem];
            if (name.Toolbar > 0)
                Toolbar_SetItemAttribute(name.Toolbar, name.Index, ToolbarItemAttr::Label, s->Name.c_str());
            const ToolbarItemDesc &box = shown.Toolbar[kSlotColourItem];
            if (box.Toolbar > 0) Toolbar_SetItemAttribute(box.Toolbar, box.Index, ToolbarItemAttr::Value, colour);
        }
    }
    if (IsChannel(s) && r->ControlPanel > 0 && s->ControlButton > 0) {
        SetCtrlAttr(r->ControlPanel, s->ControlButton, CtrlAttr::OnColor, colour);
        SetCtrlAttr(r->ControlPanel, s->ControlButton, CtrlAttr::OffColor, static_cast<int>(colour | kPaleShade));
    }
    RenameSignalInChoosers(r, s);
    if (!redraw) return;
    for (int w = 0; w < kViewCount; ++w)
        if (FindSignalSlot(r, w, s) >= 0) RedrawView(r, w, s);
}

void ShowMeasureRowSignals(SessionRecord *r, int row) {
    if (!r || row < 1 || row >= kMeasureRows || r->MeasurePanel <= 0) return;
    const MeasureRow &m = r->MeasureRows[0][row];
    std::string text = m.Signal ? m.Signal->Name : std::string();
    if (m.ReferenceSignal) text += "(" + m.ReferenceSignal->Name + ")";
    SetTableCellValue(r->MeasurePanel, MSR_TABLE, row, kMeasureColumnSignal, text.c_str());
}
