// The control panel's callbacks: single read, repeat, auto-trigger and mode switches, the six
// knobs and their readouts, the channel buttons, print, clear and exit.
#include "views/control_panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/later_routines.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "instrument/acquisition.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/channel_controls.h"
#include "views/plotting.h"
#include "views/run_loop.h"
#include "views/signal_slots.h"
#include "views/timebase.h"
#include "views/timebase_tables.h"

namespace {

// The halved window holds at most this many samples of the interval before it moves down; the
// doubled one at least this many before it moves up.
constexpr double kFewestSamples = 1024.0;
constexpr double kMostSamples = 1073741824.0;
// Where a channel's settings panel appears: beside the row buttons, clear of the traces.
constexpr int kSlotPanelTop = 40, kSlotPanelStep = 25, kSlotPanelLeft = 54;

bool IsKnob(int control) {
    return control == ARM_LEVEL || control == ARM_OFFSET || control == ARM_VOLT || control == ARM_T0 ||
           control == ARM_TIME || control == ARM_TIME_2;
}

int Readout(int panel, int control) {
    int on = 0;
    GetCtrlAttr(panel, control, kCtrlAttrKnobReadout, &on);
    return on;
}
void SetReadout(int panel, int control, int on) { SetCtrlAttr(panel, control, kCtrlAttrKnobReadout, on ? 1 : 0); }

int IntValue(int panel, int control) {
    int v = 0;
    GetCtrlValue(panel, control, &v);
    return v;
}

void ShowMainField(SessionRecord *r, int item, double value) {
    const ToolbarItemDesc &d = r->MainItems[item];
    if (d.PopupPanelHandle > 0) SetCtrlValue(d.PopupPanelHandle, 2, value);
}

// The channel signals of a control-panel button (one per button as the window builds them).
std::vector<SignalRecord *> ButtonSignals(SessionRecord *r, int control) {
    std::vector<SignalRecord *> out;
    for (int i = 0; i < r->SignalCount[SignalTypeC] && i < kSignalsPerType; ++i) {
        SignalRecord *s = r->SignalsByAddress[SignalTypeC][i];
        if (s && s->ControlButton == control) out.push_back(s);
    }
    return out;
}

void Knob(SessionRecord *r, int panel, int control) {
    TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
    const double dt = tb.SampleInterval;
    double value = 0.0;
    if (GetCtrlValue(panel, control, &value) < 0 || std::isnan(value)) return;
    switch (control) {
    case ARM_LEVEL:
        r->Config.TriggerLevel1 = value;
        ShowMainField(r, kMainItemLevel1, value);
        PlaceTriggerLevelCursor(r);
        break;
    case ARM_OFFSET:
    case ARM_VOLT: {
        SignalRecord *s = ActiveChannelSignal(r);
        if (!s) return;
        if (control == ARM_OFFSET) {
            s->Channel->ZeroOffset = value;
            const ToolbarItemDesc &field =
                r->ViewRecords[kViewOscillogram].Slots[r->ActiveSlot].Toolbar[kSlotItemZeroLevel];
            if (field.PopupPanelHandle > 0) SetCtrlValue(field.PopupPanelHandle, 2, value);
        } else {
            s->RangeIndex = uint32_t(std::clamp(int(std::lround(value)), 0, kInputRangeCount - 1));
            ApplyInputRange(r, s);
        }
        break;
    }
    case ARM_T0: {
        const double step = kTriggerStepSamples * dt;
        tb.TriggerPosition = RoundToMultiple(value, step, step, (double(tb.Points) - kTriggerStepSamples) * dt);
        SetCtrlValue(panel, control, tb.TriggerPosition);
        ShowMainField(r, kMainItemPretrigger, tb.TriggerPosition);
        PlaceTriggerLevelCursor(r);
        break;
    }
    case ARM_TIME: {
        // One increment (1,024 dt) down halves the window, one up doubles it.
        const double step = kMinRecordPoints * dt;
        if (value == tb.WindowLength - step) tb.WindowLength /= 2.0;
        else if (value == tb.WindowLength + step) tb.WindowLength *= 2.0;
        else tb.WindowLength = value;
        FitRecordToDuration(r);
        break;
    }
    case ARM_TIME_2: StepWindowLength(r, int(std::lround(value)) - TimeStepKnobPosition()); break;
    default: return;
    }
    r->SettingsChanged = 1;
}

// The readouts: a commit switches the window's readout on (time knobs) or the knob's off; a left
// click above the knob's lower edge toggles it; losing the focus switches it off.
void KnobReadout(SessionRecord *r, int panel, int control, int event, int y) {
    const int shown = control == ARM_TIME_2 ? ARM_TIME : control;
    if (event == kEvCommit) {
        if (control == ARM_TIME_2 || control == ARM_TIME) SetReadout(panel, ARM_TIME, 1);
        else SetReadout(panel, control, 0);
        SetTimeStepKnobPosition(IntValue(panel, ARM_TIME_2));
    } else if (event == kEvLeftClick && control != ARM_VOLT) {
        int top = 0, height = 0;
        GetCtrlAttr(panel, control, CtrlAttr::Top, &top);
        GetCtrlAttr(panel, control, CtrlAttr::Height, &height);
        if (y < top + height) SetReadout(panel, shown, !Readout(panel, shown));
    } else if (event == kEvLostFocus && control != ARM_TIME && control != ARM_TIME_2) {
        SetReadout(panel, control, 0);
    }
    (void)r;
}

}  // namespace

void StepWindowLength(SessionRecord *r, int steps) {
    if (!r || steps == 0) return;
    TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
    for (int i = 0; i < std::abs(steps); ++i) {
        double previous = 0.0, next = 0.0;
        LookUpSampleInterval(tb.SampleInterval, &previous, &next);
        if (steps < 0) {
            if (tb.WindowLength / 2.0 / tb.SampleInterval <= kFewestSamples) tb.SampleInterval = previous;
            tb.WindowLength /= 2.0;
        } else {
            if (tb.WindowLength * 2.0 / tb.SampleInterval >= kMostSamples) tb.SampleInterval = next;
            tb.WindowLength *= 2.0;
        }
    }
    FitRecordToDuration(r);
}

int GO2Callback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    // Not inside a run or a long operation: it would start a second wait under theirs.
    if (r->RunLoopActive.load() || r->RunningFlag.load()) return 0;
    const int boxes = r->DriverErrorBoxes;
    ShowReadFailure(r, WaitAndReadSignals(r), boxes);
    ProcessAcquisition(r, nullptr);
    // A single read leaves the panel idle, in repeat mode too.
    r->RunningFlag = 0;
    EndStage(r);
    return 0;
}

int AutoCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    const int on = IntValue(panel, control) ? 1 : 0;
    r->Config.RepeatMode = on;
    ToolbarItemDesc &cycle = r->MainItems[kMainItemCycle];
    cycle.State = on;
    if (cycle.ItemPanel > 0) SetCtrlValue(cycle.ItemPanel, cycle.ItemControl, on);
    return 0;
}

int AutoTrigCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    r->Config.AutoTrigger = IntValue(panel, control) ? 1 : 0;
    return 0;
}

int RejimCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    // Two positions: the program (0) or the first channel (1).
    r->Config.TriggerSource = IntValue(panel, control) ? 1 : 0;
    UpdateTriggerControls(r);
    ApplyTimebase(r);
    r->SettingsChanged = 1;
    return 0;
}

int ARMCallback(int panel, int control, int event, void *callbackData, int eventData1, int) {
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r || !IsKnob(control)) return 0;
    if (event == kEvValueChanged) Knob(r, panel, control);
    else KnobReadout(r, panel, control, event, eventData1);
    return 0;
}

int PrintCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    const int status = PrintPanel(r->MainPanel, nullptr);
    if (status < 0 && status != kUiCancelled) ShowMessage(r, "%s", Text(r, "Ошибка печати", "Printing error"));
    return 0;
}

int ClearCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    for (int v = 0; v < kViewCount; ++v) {
        DeleteSlotPlots(r, v, -1);
        if (r->ViewRecords[v].GraphPanel > 0) RefreshGraph(r->ViewRecords[v].GraphPanel, GP_GRAPH);
    }
    return 0;
}

int CHCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    const std::vector<SignalRecord *> channels = ButtonSignals(r, control);
    if (channels.empty()) return 0;
    bool shown = false;
    for (SignalRecord *s : channels) shown = shown || FindSignalSlot(r, kViewOscillogram, s) >= 0;
    const int on = IntValue(panel, control) ? 1 : 0;

    if (!shown || on == 0) {
        // Attaching or detaching changes the signal set: not during a run; the button goes back.
        if (SignalChangeRefused(r)) {
            SetCtrlValue(panel, control, shown ? 1 : 0);
            return 0;
        }
        if (!shown) {
            for (SignalRecord *s : channels)
                if (FindSignalSlot(r, kViewOscillogram, s) < 0) AttachSignal(r, kViewOscillogram, s);
            SetCtrlValue(panel, control, 0);
        } else {
            SetCtrlAttr(panel, ARM_OFFSET, CtrlAttr::Dimmed, 1);
            SetCtrlAttr(panel, ARM_VOLT, CtrlAttr::Dimmed, 1);
            for (SignalRecord *s : channels) DetachSignals(r, kViewOscillogram, s);
        }
        // The knobs stay with the channel that is still selected, if any.
        if (ActiveChannelSignal(r)) ShowActiveChannelKnobs(r);
        return 0;
    }

    // Selected: its settings panel appears, the other channels' go.
    ViewRecord &view = r->ViewRecords[kViewOscillogram];
    for (int k = 0; k < view.SlotCount && k < kMaxViewSlots; ++k) {
        SignalSlot &slot = view.Slots[k];
        SignalRecord *s = slot.Signal;
        if (!s || s->Type != SignalTypeC) continue;
        if (std::find(channels.begin(), channels.end(), s) != channels.end()) {
            if (slot.Panel > 0) {
                SetPanelPos(slot.Panel, kSlotPanelStep * k + kSlotPanelTop, kSlotPanelLeft);
                DisplayPanel(slot.Panel);
            }
            r->ActiveView = kViewOscillogram;
            r->ActiveSlot = k;
            RedrawView(r, kViewOscillogram, s);
        } else {
            if (s->ControlButton > 0) SetCtrlValue(panel, s->ControlButton, 0);
            if (slot.Panel > 0) HidePanel(slot.Panel);
        }
    }
    ShowActiveChannelKnobs(r);
    return 0;
}

int ExitCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    if (AskQuestion(r, "%s", Text(r, "Завершить работу?", "Close the panel?")) != 0) return 0;
    r->QuitRequested = 1;
    ProcessSystemEvents();
    QuitUserInterface(r->EventLoopResult);
    return 0;
}
