// The controls of a signal's slot and the range and impedance items of the main, calibration and
// test toolbars.
#include "views/channel_controls.h"

#include <algorithm>
#include <cmath>

#include "framework/later_routines.h"
#include "framework/session.h"
#include "framework/toolbar_builder.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/run_loop.h"
#include "views/timebase_tables.h"

namespace {

constexpr int kFirstMenuItem = 3;  // a menu's first choice; the value is the item less 3
constexpr int kBandwidthCount = 5;
constexpr int kCalibrationRangeItem = 4, kCalibrationImpedance1M = 5, kCalibrationImpedance50 = 6;
constexpr int kTestRangeItem = 3;
constexpr int kTriggerSourceExternal = 3;
constexpr double kZeroLevelLimit = 50.0;
constexpr double kZeroLevelStepOfRange = 0.002;
constexpr double kFilterStep = 100.0;  // Hz, one arrow step of the filter field
constexpr double kFilterMargin = 100.0;
// The formula slot's settings panel: its height with the editor shown or not, and its width.
constexpr int kEditorHeight = 90, kFormulaPanelHeight = 54, kFormulaPanelWidth = 299;
// Where a slot's settings panel appears: beside the row buttons, clear of the traces.
constexpr int kSlotPanelTop = 40, kSlotPanelStep = 25, kSlotPanelLeft = 54;

struct SlotRef {
    int view = -1, slot = -1, item = -1;
    explicit operator bool() const { return view >= 0; }
};

bool ValidSlot(const SessionRecord *r, int view, int slot) {
    return r && view >= 0 && view < kViewCount && slot >= 0 && slot < r->ViewRecords[view].SlotCount &&
           r->ViewRecords[view].Slots[slot].Signal;
}

SignalSlot &SlotOf(SessionRecord *r, const SlotRef &at) { return r->ViewRecords[at.view].Slots[at.slot]; }

// The slot and item of a slot-toolbar item by its toolbar and index.
SlotRef FindToolbarItem(SessionRecord *r, int toolbar, int index) {
    if (toolbar <= 0 || index <= 0) return {};
    for (int v = 0; v < kViewCount; ++v)
        for (int k = 0; k < r->ViewRecords[v].SlotCount && k < kMaxViewSlots; ++k)
            for (int i = 0; i < kSlotToolbarItems; ++i) {
                const ToolbarItemDesc &d = r->ViewRecords[v].Slots[k].Toolbar[i];
                if (d.Toolbar == toolbar && d.Index == index) return {v, k, i};
            }
    return {};
}

// The slot whose item `item` carries the pop-up panel.
SlotRef FindPopup(SessionRecord *r, int panel, int item) {
    if (panel <= 0) return {};
    for (int v = 0; v < kViewCount; ++v)
        for (int k = 0; k < r->ViewRecords[v].SlotCount && k < kMaxViewSlots; ++k)
            if (r->ViewRecords[v].Slots[k].Toolbar[item].PopupPanelHandle == panel) return {v, k, item};
    return {};
}

// The slot whose item `item` carries the menu bar.
SlotRef FindMenu(SessionRecord *r, int menuBar, int item) {
    if (menuBar <= 0) return {};
    for (int v = 0; v < kViewCount; ++v)
        for (int k = 0; k < r->ViewRecords[v].SlotCount && k < kMaxViewSlots; ++k)
            if (r->ViewRecords[v].Slots[k].Toolbar[item].MenuBarHandle == menuBar) return {v, k, item};
    return {};
}

bool IsItem(const ToolbarItemDesc &d, int toolbar, int index) {
    return d.Toolbar > 0 && d.Toolbar == toolbar && d.Index == index;
}

int ItemValue(const ToolbarItemDesc &d) {
    int v = 0;
    if (d.Toolbar > 0 && Toolbar_GetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Value, &v) < 0) return 0;
    return v;
}

void SetItemValue(const ToolbarItemDesc &d, int value) {
    if (d.Toolbar > 0) Toolbar_SetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Value, value);
}

// Whether the toolbar shows the item.
bool Shown(const ToolbarItemDesc &d) {
    int active = 0;
    return d.Toolbar > 0 && Toolbar_GetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Active, &active) >= 0 &&
           active != 0;
}

// Shows exactly one of a pair of items (the toolbar is laid out again only when that changes).
void ShowOneOf(ToolbarItemDesc *items, int first, int second, bool showFirst) {
    items[first].Active = showFirst ? 1 : 0;
    items[second].Active = showFirst ? 0 : 1;
    if (Shown(items[first]) == showFirst && Shown(items[second]) == !showFirst) return;
    ApplyToolbarItemStates(&items[first], 1);
    ApplyToolbarItemStates(&items[second], 1);
}

bool IsChannel(const SignalRecord *s) { return s && s->Type == SignalTypeC && s->Channel; }

// A range or impedance the operator chose on the calibration toolbar: the calibration pages show
// the image at that choice, as when the calibrated signal is picked, so that what they show and
// enter belongs to it. A running calibration switches the range itself and shows its own values.
void RefreshCalibrationChoice(SessionRecord *r) {
    if (r->ActiveCalibration || r->CalAdcPanel <= 0) return;
    cbACPCallback(r->CalAdcPanel, 0, kEvCommit, r, 0, 0);
}

int ControlPanel(const SessionRecord *r) {
    return r->ControlPanel > 0 && IsPanel(r->ControlPanel) ? r->ControlPanel : 0;
}

void SetKnobsDimmed(SessionRecord *r, int dimmed) {
    if (const int arm = ControlPanel(r)) {
        SetCtrlAttr(arm, ARM_OFFSET, CtrlAttr::Dimmed, dimmed);
        SetCtrlAttr(arm, ARM_VOLT, CtrlAttr::Dimmed, dimmed);
    }
}

void SetChannelButton(SessionRecord *r, const SignalRecord *s, int on) {
    if (const int arm = ControlPanel(r); arm && s->ControlButton > 0) SetCtrlValue(arm, s->ControlButton, on);
}

// The zero level's limits and step follow the range.
void LimitZeroLevel(int panel, int control, double range, double value) {
    SetCtrlAttr(panel, control, CtrlAttr::MinValue, -kZeroLevelLimit);
    SetCtrlAttr(panel, control, CtrlAttr::MaxValue, kZeroLevelLimit);
    SetCtrlAttr(panel, control, CtrlAttr::Increment, range * kZeroLevelStepOfRange);
    SetCtrlValue(panel, control, value);
}

void RedrawEveryView(SessionRecord *r, SignalRecord *s) {
    for (int v = 0; v < kViewCount; ++v)
        if (FindSignalSlot(r, v, s) >= 0) RedrawView(r, v, s);
}

// A range menu's choice: the range of a slot's signal, the calibration range, the test range.
void ApplyRangeIndex(SessionRecord *r, SignalRecord *s, int index) {
    s->RangeIndex = uint32_t(index);
    ApplyInputRange(r, s);
    r->SettingsChanged = 1;
}

}  // namespace

std::string CutSignalName(const std::string &typed) {
    if (typed.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    std::size_t chars = 0, end = 0;
    for (; end < typed.size(); ++end)
        if ((static_cast<unsigned char>(typed[end]) & 0xC0) != 0x80 && chars++ == 5) break;
    return typed.substr(0, end);
}

std::string RenamedLabel(const std::string &oldName, const std::string &oldLabel, const std::string &newName) {
    const std::string head = oldName + ": ";
    std::string description;
    if (oldLabel.compare(0, head.size(), head) == 0) description = oldLabel.substr(head.size());
    else if (const std::size_t colon = oldLabel.find(": "); colon != std::string::npos)
        description = oldLabel.substr(colon + 2);
    return newName + ": " + description;
}

SignalRecord *ActiveChannelSignal(SessionRecord *r) {
    if (!r || r->ActiveView != kViewOscillogram || !ValidSlot(r, kViewOscillogram, r->ActiveSlot)) return nullptr;
    SignalRecord *s = r->ViewRecords[kViewOscillogram].Slots[r->ActiveSlot].Signal;
    return IsChannel(s) ? s : nullptr;
}

void ShowActiveChannelKnobs(SessionRecord *r) {
    const int arm = r ? ControlPanel(r) : 0;
    if (!arm) return;
    SignalRecord *s = ActiveChannelSignal(r);
    if (!s) {
        SetKnobsDimmed(r, 1);
        return;
    }
    LimitZeroLevel(arm, ARM_OFFSET, s->Range, s->Channel->ZeroOffset);
    SetCtrlValue(arm, ARM_VOLT, int(s->RangeIndex));
    SetKnobsDimmed(r, 0);
}

// ---- Applying a range and a bandwidth ----

void ApplyInputRange(SessionRecord *r, SignalRecord *s) {
    if (!r || !s) return;
    if (s->RangeIndex >= uint32_t(kInputRangeCount)) s->RangeIndex = kInputRangeCount - 1;
    s->Range = InputRangeTable[s->RangeIndex];
    ChannelSource *channel = IsChannel(s) ? s->Channel : nullptr;
    if (channel) {
        channel->ZeroOffset = std::clamp(channel->ZeroOffset, -s->Range, s->Range);
        if (s->Range > kMax50OhmRange) channel->Impedance = 0;
    }
    for (int v = 0; v < kViewCount; ++v) {
        const int k = FindSignalSlot(r, v, s);
        if (k < 0) continue;
        ToolbarItemDesc *items = r->ViewRecords[v].Slots[k].Toolbar;
        ShowMenuChoice(&items[kSlotItemRange], int(s->RangeIndex) + kFirstMenuItem);
        if (!channel || items[kSlotItemZeroLevel].PopupPanelHandle <= 0) continue;
        LimitZeroLevel(items[kSlotItemZeroLevel].PopupPanelHandle, 2, s->Range, channel->ZeroOffset);
        ShowOneOf(items, kSlotItemImpedance1M, kSlotItemImpedance50, channel->Impedance == 0);
    }
    if (channel) {
        // The knobs show the channel of the active slot, and no other.
        if (ActiveChannelSignal(r) == s) ShowActiveChannelKnobs(r);
        UpdateTriggerControls(r);
    }
    RedrawEveryView(r, s);
}

void ApplyBandwidth(SessionRecord *r, SignalRecord *s) {
    if (!r || !IsChannel(s)) return;
    const int k = FindSignalSlot(r, s->HomeView, s);
    if (k < 0) return;
    SignalSlot &slot = r->ViewRecords[s->HomeView].Slots[k];
    ToolbarItemDesc *items = slot.Toolbar;
    if (s->Channel->Bandwidth < 0 || s->Channel->Bandwidth >= kBandwidthCount) s->Channel->Bandwidth = 0;
    ShowMenuChoice(&items[kSlotItemBandwidth], s->Channel->Bandwidth + kFirstMenuItem);
    const int on = slot.DigitalFilterOn ? 1 : 0;
    items[kSlotItemFilterFrequency].Active = on;
    ApplyToolbarItemStates(&items[kSlotItemFilterFrequency], 1);
    SetItemValue(items[kSlotItemFilterSwitch], on);
    r->SettingsChanged = 1;
}

// ---- Callbacks ----

int ARMXCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    const int v = GetViewIndexFromPanel(r, panel);
    if (v < 0) return 0;
    ViewRecord &view = r->ViewRecords[v];
    int k = -1;
    for (int i = 0; i < view.SlotCount && i < kMaxViewSlots; ++i)
        if (view.Slots[i].RowButton == control) k = i;
    if (k < 0 || !view.Slots[k].Signal) return 0;
    SignalSlot &slot = view.Slots[k];
    if (slot.Panel > 0) {
        SetPanelPos(slot.Panel, kSlotPanelStep * k + kSlotPanelTop, kSlotPanelLeft);
        DisplayPanel(slot.Panel);
    }
    r->ActiveView = v;
    r->ActiveSlot = k;
    for (int i = 0; i < view.SlotCount && i < kMaxViewSlots; ++i) {
        if (i == k) continue;
        SignalSlot &other = view.Slots[i];
        if (other.Panel > 0) HidePanel(other.Panel);
        if (v == kViewOscillogram && IsChannel(other.Signal)) SetChannelButton(r, other.Signal, 0);
    }
    if (v == kViewOscillogram && IsChannel(slot.Signal)) SetChannelButton(r, slot.Signal, 1);
    ShowActiveChannelKnobs(r);
    RedrawView(r, v, slot.Signal);
    return 0;
}

void MRNGCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = GetSessionFromMenuBar(callbackData, menuBar, panel);
    if (!r || menuBar <= 0) return;
    const int index = menuItem - kFirstMenuItem;
    if (const SlotRef at = FindMenu(r, menuBar, kSlotItemRange)) {
        SignalRecord *s = SlotOf(r, at).Signal;
        if (at.view != s->HomeView || index < 0 || index >= kInputRangeCount) return;
        ApplyRangeIndex(r, s, index);
        return;
    }
    ToolbarItemDesc &calibration = r->CalibrationItems[kCalibrationRangeItem];
    if (calibration.MenuBarHandle == menuBar) {
        if (index < 0 || index > kAllRangesIndex) return;
        ShowMenuChoice(&calibration, menuItem);
        calibration.Value = index;
        // The ranges above 5 V have no 50 Ohm input: the calibrations go back to 1 MOhm there.
        ToolbarItemDesc *cal = r->CalibrationItems;
        if (index < kAllRangesIndex && InputRangeTable[index] > kMax50OhmRange &&
            cal[kCalibrationImpedance1M].Value != 0) {
            cal[kCalibrationImpedance1M].Value = 0;
            ShowOneOf(cal, kCalibrationImpedance1M, kCalibrationImpedance50, true);
            r->SettingsChanged = 1;
        }
        if (r->CurrentChannelSignal && index < kAllRangesIndex) ApplyRangeIndex(r, r->CurrentChannelSignal, index);
        RefreshCalibrationChoice(r);
        return;
    }
    ToolbarItemDesc &test = r->TestItems[kTestRangeItem];
    if (test.MenuBarHandle == menuBar) {
        if (index < 0 || index > kAllRangesIndex) return;
        ShowMenuChoice(&test, menuItem);
        test.Value = index;
    }
}

void MFNCCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = GetSessionFromMenuBar(callbackData, menuBar, panel);
    if (!r) return;
    const SlotRef at = FindMenu(r, menuBar, kSlotItemBandwidth);
    const int index = menuItem - kFirstMenuItem;
    if (!at || index < 0 || index >= kBandwidthCount) return;
    SignalRecord *s = SlotOf(r, at).Signal;
    if (!IsChannel(s)) return;
    s->Channel->Bandwidth = int16_t(index);
    ApplyBandwidth(r, s);
}

int FsnCallback(int toolbar, int item, int, void *callbackData, int, int) {
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    const SlotRef at = FindToolbarItem(r, toolbar, item);
    if (!at || at.item != kSlotItemFilterSwitch) return 0;
    SignalSlot &slot = SlotOf(r, at);
    slot.DigitalFilterOn = ItemValue(slot.Toolbar[kSlotItemFilterSwitch]) ? 1 : 0;
    slot.Toolbar[kSlotItemFilterFrequency].Active = slot.DigitalFilterOn;
    ApplyToolbarItemStates(&slot.Toolbar[kSlotItemFilterFrequency], 1);
    r->SettingsChanged = 1;
    return 0;
}

int FsCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvValueChanged) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    const SlotRef at = FindPopup(r, panel, kSlotItemFilterFrequency);
    if (!at) return 0;
    SignalRecord *s = SlotOf(r, at).Signal;
    if (!IsChannel(s)) return 0;
    double typed = 0.0;
    if (GetCtrlValue(panel, control, &typed) < 0) return 0;
    double &f = s->Channel->DigitalFilter;
    // The field steps by 1: one step up or down moves the cut-off by 100 Hz.
    if (typed == f + 1.0) f += kFilterStep;
    else if (typed == f - 1.0) f -= kFilterStep;
    else f = typed;
    const double top = r->Config.Timebases[kViewSpectrum].WindowLength - kFilterMargin;
    if (std::isnan(f) || f < 0.0) f = 0.0;
    if (f > top) f = std::max(top, 0.0);
    SetCtrlValue(panel, control, f);
    r->SettingsChanged = 1;
    return 0;
}

int OffsetCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvValueChanged) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    const SlotRef at = FindPopup(r, panel, kSlotItemZeroLevel);
    if (!at) return 0;
    SignalRecord *s = SlotOf(r, at).Signal;
    if (!IsChannel(s)) return 0;
    double value = 0.0;
    if (GetCtrlValue(panel, control, &value) < 0 || !std::isfinite(value)) return 0;
    s->Channel->ZeroOffset = std::clamp(value, -kZeroLevelLimit, kZeroLevelLimit);
    if (ActiveChannelSignal(r) == s)
        if (const int arm = ControlPanel(r)) SetCtrlValue(arm, ARM_OFFSET, s->Channel->ZeroOffset);
    r->SettingsChanged = 1;
    return 0;
}

namespace {

void Rename(SessionRecord *r, const SlotRef &at) {
    SignalSlot &slot = SlotOf(r, at);
    SignalRecord *s = slot.Signal;
    const ToolbarItemDesc &field = slot.Toolbar[kSlotItemName];
    std::string typed;
    if (field.ItemPanel > 0) GetCtrlValue(field.ItemPanel, field.ItemControl, &typed);
    const std::string name = CutSignalName(typed);
    if (!name.empty()) {
        s->Label = RenamedLabel(s->Name, s->Label, name);
        s->Name = name;
    }
    // The field shows the name as it is kept (the old one when the typed one was refused).
    if (field.ItemPanel > 0) SetCtrlValue(field.ItemPanel, field.ItemControl, s->Name);
    if (name.empty()) return;
    for (int v = 0; v < kViewCount; ++v)
        if (const int k = FindSignalSlot(r, v, s); k >= 0) UpdateSignalLabel(r, v, k);
}

void Recolour(SessionRecord *r, const SlotRef &at) {
    SignalSlot &slot = SlotOf(r, at);
    slot.Signal->Colour = uint32_t(ItemValue(slot.Toolbar[kSlotItemColour])) & 0xFFFFFF;
    for (int v = 0; v < kViewCount; ++v)
        if (const int k = FindSignalSlot(r, v, slot.Signal); k >= 0) UpdateSignalLabel(r, v, k);
}

void Display(SessionRecord *r, const SlotRef &at) {
    SignalSlot &slot = SlotOf(r, at);
    slot.Plots[kPlotTrace].Shown = ItemValue(slot.Toolbar[kSlotItemDisplay]) ? 1 : 0;
    if (slot.Plots[kPlotTrace].Shown) RedrawView(r, at.view, slot.Signal);
    else DeleteSlotPlots(r, at.view, at.slot);
}

void ChannelItem(SessionRecord *r, const SlotRef &at) {
    SignalSlot &slot = SlotOf(r, at);
    SignalRecord *s = slot.Signal;
    ChannelSource &c = *s->Channel;
    ToolbarItemDesc *items = slot.Toolbar;
    switch (at.item) {
    case kSlotItemAcCoupling: c.Coupling = 0; break;
    case kSlotItemDcCoupling: c.Coupling = 1; break;
    case kSlotItemImpedance1M: c.Impedance = s->Range <= kMax50OhmRange ? 1 : 0; break;
    case kSlotItemImpedance50: c.Impedance = 0; break;
    case kSlotItemBandwidth: {
        int value = -1;
        if (GetCtrlValue(items[at.item].ItemPanel, items[at.item].ItemControl, &value) < 0 || value < 0 ||
            value >= kBandwidthCount)
            return;
        c.Bandwidth = int16_t(value);
        break;
    }
    case kSlotItemFilterFrequency: {
        double value = 0.0;
        if (GetCtrlValue(items[at.item].ItemPanel, items[at.item].ItemControl, &value) < 0 || !(value >= 0.0)) return;
        c.DigitalFilter = value;
        break;
    }
    default: return;
    }
    if (at.item == kSlotItemAcCoupling || at.item == kSlotItemDcCoupling)
        ShowOneOf(items, kSlotItemAcCoupling, kSlotItemDcCoupling, c.Coupling == 1);
    if (at.item == kSlotItemImpedance1M || at.item == kSlotItemImpedance50)
        ShowOneOf(items, kSlotItemImpedance1M, kSlotItemImpedance50, c.Impedance == 0);
    r->SettingsChanged = 1;
}

void FormulaItem(SessionRecord *r, const SlotRef &at) {
    SignalSlot &slot = SlotOf(r, at);
    if (at.item == kFormulaItemEditor) {
        const int shown = ItemValue(slot.Toolbar[kFormulaItemEditor]) ? 1 : 0;
        if (slot.Panel > 0) SetPanelSize(slot.Panel, kEditorHeight * shown + kFormulaPanelHeight, kFormulaPanelWidth);
    } else if (at.item == kFormulaItemBuild) {
        // Not under a run or a long operation: its end would end theirs.
        if (r->RunLoopActive.load() || r->RunningFlag.load()) return;
        ProcessAcquisition(r, slot.Signal);
    }
}

}  // namespace

int ARMCCallback(int toolbar, int item, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    ToolbarItemDesc *main = r->MainItems;
    if (IsItem(main[kMainItemStartImpedance], toolbar, item) ||
        IsItem(main[kMainItemStartImpedance50], toolbar, item)) {
        // The start input's impedance, whatever the range: the 1 MOhm item switches to 50 Ohm.
        const int value = IsItem(main[kMainItemStartImpedance], toolbar, item) ? 1 : 0;
        main[kMainItemStartImpedance].Value = value;
        const bool external = r->Config.TriggerSource == kTriggerSourceExternal;
        main[kMainItemStartImpedance].Active = external && value == 0;
        main[kMainItemStartImpedance50].Active = external && value == 1;
        ApplyToolbarItemStates(&main[kMainItemStartImpedance], 2);
        r->SettingsChanged = 1;
        return 0;
    }
    ToolbarItemDesc *cal = r->CalibrationItems;
    if (IsItem(cal[kCalibrationImpedance1M], toolbar, item) || IsItem(cal[kCalibrationImpedance50], toolbar, item)) {
        // The calibrations take 50 Ohm up to the 2.5 V range (index 5).
        const bool to50 = IsItem(cal[kCalibrationImpedance1M], toolbar, item) &&
                          cal[kCalibrationRangeItem].Value <= kMax50OhmCalibrationIndex;
        cal[kCalibrationImpedance1M].Value = to50 ? 1 : 0;
        ShowOneOf(cal, kCalibrationImpedance1M, kCalibrationImpedance50, !to50);
        r->SettingsChanged = 1;
        RefreshCalibrationChoice(r);
        return 0;
    }
    const SlotRef at = FindToolbarItem(r, toolbar, item);
    if (!at) return 0;
    SignalRecord *s = SlotOf(r, at).Signal;
    switch (at.item) {
    case kSlotItemName: Rename(r, at); return 0;
    case kSlotItemColour: Recolour(r, at); return 0;
    case kSlotItemDisplay: Display(r, at); return 0;
    default: break;
    }
    if (at.view != s->HomeView) return 0;
    if (IsChannel(s)) ChannelItem(r, at);
    else if (s->Type == SignalTypeM) FormulaItem(r, at);
    return 0;
}
