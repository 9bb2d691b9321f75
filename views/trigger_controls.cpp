// The trigger menus, level fields and slope items of the main toolbar, and the routine that
// shows, hides and limits the trigger items for the source and event.
#include "views/trigger_controls.h"

#include <algorithm>
#include <cmath>

#include "framework/later_routines.h"
#include "framework/layout_tree.h"
#include "framework/session.h"
#include "framework/toolbar_builder.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/cursors.h"
#include "views/later_routines.h"

namespace {

constexpr int kFirstMenuItem = 3;  // a menu's first choice; its value is 0
constexpr int kMainItemCount = 35;
constexpr int kSources = 4, kEvents = 6, kDurationModes = 3, kFilters = 3, kReferenceModes = 4;
constexpr int kStartInput = 3;
constexpr int kEventEdge = 0, kEventRunt = 1, kEventWindow = 2, kEventLevels = 3, kEventPulse = 4, kEventInterval = 5;
constexpr int kFilterOn = 1, kFilterAuto = 2;
constexpr int kDurationBelow = 0, kDurationAbove = 1, kDurationBetween = 2;

// The value of a choice: the item's place in its menu, when the item is one of the menu's.
int ChoiceOf(const ToolbarItemDesc &item, int menuBar, int menuItem, int count) {
    if (menuBar <= 0 || menuBar != item.MenuBarHandle) return -1;
    int kind = -1;
    if (GetMenuAttr(menuBar, menuItem, MenuAttr::Kind, &kind) < 0 || kind != 2) return -1;
    const int value = menuItem - kFirstMenuItem;
    return value >= 0 && value < count ? value : -1;
}

// The session of a menu choice on the main toolbar.
SessionRecord *Session(int menuBar, void *callbackData, int panel) {
    return GetSessionFromMenuBar(callbackData, menuBar, panel);
}

// The number field of a main toolbar item's pop-up.
int Field(const SessionRecord *r, int item) { return r->MainItems[item].PopupPanelHandle; }

void SetLimits(int panel, int control, double minimum, double maximum, double increment) {
    if (panel <= 0) return;
    SetCtrlAttr(panel, control, CtrlAttr::MinValue, minimum);
    SetCtrlAttr(panel, control, CtrlAttr::MaxValue, maximum);
    SetCtrlAttr(panel, control, CtrlAttr::Increment, increment);
}

double ReadBack(int panel, double fallback) {
    double v = fallback;
    if (panel <= 0 || GetCtrlValue(panel, 2, &v) < 0) return fallback;
    return v;
}

void Activate(SessionRecord *r, int item, bool active) { r->MainItems[item].Active = active ? 1 : 0; }

int SlopeItem(const SessionRecord *r) { return r->Config.TriggerSlope == 1 ? kMainItemFall : kMainItemRise; }

// The strip of the main toolbar: one row or two, and the window laid out again around it.
void SizeStrip(SessionRecord *r, int height) {
    BasePanelNode *strip = r->StripNode;
    if (!strip) return;
    // The rows' height inside the strip's frame.
    strip->Height = height + 2 * CurrentLayoutPanels().FrameWidth(strip->Panel);
    if (strip->Panel > 0) {
        int width = 0;
        GetPanelAttr(strip->Panel, PanelAttr::Width, &width);
        SetPanelSize(strip->Panel, height, std::max(1, width));
    }
    bp_UpdateSums(strip);
    if (r->LayoutRoot) bp_Layout(r->LayoutRoot);
}

}  // namespace

void ShowTriggerSlope(SessionRecord *r) {
    if (!r) return;
    const bool falling = r->Config.TriggerSlope == 1;
    SetMainToolbarItemActive(r, kMainItemRise, falling ? 0 : 1, false);
    SetMainToolbarItemActive(r, kMainItemFall, falling ? 1 : 0, true);
}

void UpdateTriggerControls(SessionRecord *r) {
    if (!r) return;
    PanelConfig &c = r->Config;
    const int source = c.TriggerSource;
    const bool triggered = source != 0;

    // 1. The knobs of the control panel and its mode switch.
    if (r->ControlPanel > 0) {
        SetCtrlAttr(r->ControlPanel, ARM_LEVEL, CtrlAttr::Dimmed, triggered ? 0 : 1);
        SetCtrlAttr(r->ControlPanel, ARM_T0, CtrlAttr::Dimmed, triggered ? 0 : 1);
        SetCtrlValue(r->ControlPanel, ARM_REJIM, int(source));
    }

    // 2. The levels' limits by source; the levels as their fields keep them.
    if (source >= 1 && source <= kStartInput) {
        double low = 0.0, high = 0.0, step = 0.0;
        const int level1 = Field(r, kMainItemLevel1), level2 = Field(r, kMainItemLevel2);
        if (TriggerLevelLimits(r, &low, &high, &step)) {
            SetLimits(r->ControlPanel, ARM_LEVEL, low, high, step);
            SetLimits(level1, 2, low, high, step);
            SetLimits(level2, 2, low, high, step);
        }
        if (level1 > 0) SetCtrlValue(level1, 2, c.TriggerLevel1);
        if (level2 > 0) SetCtrlValue(level2, 2, c.TriggerLevel2);
        ProcessSystemEvents();
        c.TriggerLevel1 = ReadBack(Field(r, kMainItemLevel1), c.TriggerLevel1);
        c.TriggerLevel2 = ReadBack(Field(r, kMainItemLevel2), c.TriggerLevel2);
        if (r->ControlPanel > 0) SetCtrlValue(r->ControlPanel, ARM_LEVEL, c.TriggerLevel1);
    }

    // 3. The menus' choices on their items.
    ShowMenuChoice(&r->MainItems[kMainItemTriggerMode], kFirstMenuItem + source);
    ShowMenuChoice(&r->MainItems[kMainItemTriggerEvent], kFirstMenuItem + c.TriggerEvent);
    ShowMenuChoice(&r->MainItems[kMainItemDurationMode], kFirstMenuItem + c.DurationMode);
    ShowMenuChoice(&r->MainItems[kMainItemTriggerFilter], kFirstMenuItem + c.TriggerFilter);

    // 4. The filter's parameter in the first duration field.
    const TimebaseRecord &tb = c.Timebases[kViewOscillogram];
    const int duration1 = Field(r, kMainItemDuration1);
    if (c.TriggerFilter == kFilterOn) {
        c.DurationThreshold1 = std::max(c.DurationThreshold1, tb.TriggerPosition);
        if (duration1 > 0) SetCtrlValue(duration1, 2, c.DurationThreshold1);
    } else if (c.TriggerFilter == kFilterAuto) {
        if (duration1 > 0) SetCtrlValue(duration1, 2, tb.WindowLength / 8192.0);
    }

    // 5. The items of the event.
    for (int item :
         {kMainItemTriggerFilter, kMainItemDurationLabel, kMainItemDuration1, kMainItemDuration2, kMainItemDurationMode,
          kMainItemLevelLabel, kMainItemLevel1, kMainItemLevel2, kMainItemRise, kMainItemFall})
        Activate(r, item, false);
    r->MainItems[kMainItemDurationLabel].Enabled = 1;
    r->MainItems[kMainItemDuration1].Enabled = 1;
    if (triggered) {
        switch (c.TriggerEvent) {
        case kEventEdge:
            for (int item : {SlopeItem(r), int(kMainItemLevelLabel), int(kMainItemLevel1), int(kMainItemTriggerFilter)})
                Activate(r, item, true);
            if (c.TriggerFilter == kFilterOn || c.TriggerFilter == kFilterAuto) {
                Activate(r, kMainItemDurationLabel, true);
                Activate(r, kMainItemDuration1, true);
                // Worked out by the module: shown, not edited.
                if (c.TriggerFilter == kFilterAuto) r->MainItems[kMainItemDuration1].Enabled = 0;
            }
            break;
        case kEventRunt:
        case kEventWindow:
            for (int item : {kMainItemLevelLabel, kMainItemLevel1, kMainItemLevel2}) Activate(r, item, true);
            break;
        case kEventLevels:
            for (int item :
                 {kMainItemLevelLabel, kMainItemLevel1, kMainItemLevel2, kMainItemDurationLabel, kMainItemDuration1})
                Activate(r, item, true);
            break;
        case kEventPulse:
            for (int item : {kMainItemDurationLabel, kMainItemDurationMode, kMainItemLevelLabel, kMainItemLevel1})
                Activate(r, item, true);
            if (c.DurationMode == kDurationBelow || c.DurationMode == kDurationBetween)
                Activate(r, kMainItemDuration1, true);
            if (c.DurationMode == kDurationAbove || c.DurationMode == kDurationBetween)
                Activate(r, kMainItemDuration2, true);
            break;
        case kEventInterval:
            for (int item : {SlopeItem(r), int(kMainItemDurationLabel), int(kMainItemDuration1)})
                Activate(r, item, true);
            break;
        default: break;
        }
    }

    // 6. The start input's impedance, while it is the source.
    const int impedance = r->MainItems[kMainItemStartImpedance].Value;
    Activate(r, kMainItemStartImpedance, source == kStartInput && impedance == 0);
    Activate(r, kMainItemStartImpedance50, source == kStartInput && impedance == 1);

    // 7. Every item as it now stands; the second row only while a channel or the input triggers.
    ApplyToolbarItemStates(r->MainItems, kMainItemCount);
    SizeStrip(r, triggered ? kTriggerStripTwoRows : kTriggerStripOneRow);
    ShowLevelCursor(r);
    r->SettingsChanged = 1;
}

// ---- Menus ----

void MSRCCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = Session(menuBar, callbackData, panel);
    if (!r) return;
    const int value = ChoiceOf(r->MainItems[kMainItemTriggerMode], menuBar, menuItem, kSources);
    if (value < 0 || value == r->Config.TriggerSource) return;
    r->Config.TriggerSource = int16_t(value);
    UpdateTriggerControls(r);
    ApplyTimebase(r);
    r->SettingsChanged = 1;
}

void MSRCMCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = Session(menuBar, callbackData, panel);
    if (!r) return;
    const int value = ChoiceOf(r->MainItems[kMainItemTriggerEvent], menuBar, menuItem, kEvents);
    if (value < 0 || value == r->Config.TriggerEvent) return;
    r->Config.TriggerEvent = int16_t(value);
    UpdateTriggerControls(r);
    ApplyTimebase(r);
    r->SettingsChanged = 1;
}

void MTRGCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = Session(menuBar, callbackData, panel);
    if (!r) return;
    const int value = ChoiceOf(r->MainItems[kMainItemDurationMode], menuBar, menuItem, kDurationModes);
    if (value < 0 || value == r->Config.DurationMode) return;
    r->Config.DurationMode = int16_t(value);
    UpdateTriggerControls(r);
    ApplyTimebase(r);
    r->SettingsChanged = 1;
}

void MFNCTRCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = Session(menuBar, callbackData, panel);
    if (!r) return;
    const int value = ChoiceOf(r->MainItems[kMainItemTriggerFilter], menuBar, menuItem, kFilters);
    if (value < 0) return;
    // The same filter again still refreshes the items.
    r->Config.TriggerFilter = int16_t(value);
    UpdateTriggerControls(r);
    r->SettingsChanged = 1;
}

void MMSTRCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = Session(menuBar, callbackData, panel);
    if (!r) return;
    const int value = ChoiceOf(r->MainItems[kMainItemTriggerMaster], menuBar, menuItem, kMaxModules + 1);
    if (value < 0 || value == r->Config.MasterModule) return;
    r->Config.MasterModule = int16_t(value);
    ShowTriggerMasterChoice(r);
    UpdateTriggerControls(r);
    r->SettingsChanged = 1;
}

void MMSTRGCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = Session(menuBar, callbackData, panel);
    if (!r) return;
    const int value = ChoiceOf(r->MainItems[kMainItemReferenceMaster], menuBar, menuItem, kMaxModules + 1);
    if (value < 0) return;
    r->Config.ReferenceSource = int16_t(value);
    ShowReferenceSourceChoice(r);
    ShowReferenceModeChoice(r);
    r->SettingsChanged = 1;
}

void MSRCGCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = Session(menuBar, callbackData, panel);
    if (!r) return;
    const int value = ChoiceOf(r->MainItems[kMainItemReferenceMode], menuBar, menuItem, kReferenceModes);
    if (value < 0) return;
    r->Config.ReferenceMode = int16_t(value);
    ShowReferenceModeChoice(r);
    r->SettingsChanged = 1;
}

// ---- Levels and slope ----

int LevelCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r || panel <= 0) return 0;
    const bool first = panel == Field(r, kMainItemLevel1);
    if (!first && panel != Field(r, kMainItemLevel2)) return 0;
    double value = 0.0;
    if (GetCtrlValue(panel, control, &value) < 0 || !std::isfinite(value)) return 0;
    (first ? r->Config.TriggerLevel1 : r->Config.TriggerLevel2) = value;
    if (r->ControlPanel > 0) SetCtrlValue(r->ControlPanel, ARM_LEVEL, r->Config.TriggerLevel1);
    PlaceGraphCursor(r, kViewOscillogram, 2);
    r->SettingsChanged = 1;
    return 0;
}

int SlopeCallback(int toolbar, int item, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    const ToolbarItemDesc &rise = r->MainItems[kMainItemRise], &fall = r->MainItems[kMainItemFall];
    if (rise.Toolbar > 0 && toolbar == rise.Toolbar && item == rise.Index) r->Config.TriggerSlope = 1;
    else if (fall.Toolbar > 0 && toolbar == fall.Toolbar && item == fall.Index) r->Config.TriggerSlope = 0;
    else return 0;
    ShowTriggerSlope(r);
    r->SettingsChanged = 1;
    return 0;
}
