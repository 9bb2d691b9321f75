// The acquisition run: its callbacks, the loop, the post-acquisition pass, the clearing of old
// results and the demonstration record.
#include "views/run_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/math_panel.h"
#include "analysis/measure.h"
#include "analysis/pulse_panel.h"
#include "analysis/spectrum.h"
#include "drivers/tolvar_32.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "instrument/acquisition.h"
#include "instrument/module.h"
#include "platform/analysis/analysis.h"
#include "platform/clock/clock.h"
#include "platform/sysenv/sysenv.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/sample_access.h"
#include "views/sample_store.h"

namespace {

constexpr int kMainItemCycle = 5;

// Does nothing once the control panel is closed, so the loop can switch its lamps without checking
// the panel first.
void SetIndicator(SessionRecord *r, int control, int on) {
    if (r->ControlPanel > 0 && IsPanel(r->ControlPanel)) SetCtrlValue(r->ControlPanel, control, on);
}

bool ViewHasSlot(const SessionRecord *r, int view) { return r->ViewRecords[view].SlotCount > 0; }

}  // namespace

// A failed read ends the run without a word from the reads themselves: one box for it, unless
// the pass already showed one.
void ShowReadFailure(SessionRecord *r, int32_t status, int boxesBefore) {
    if (status >= 0 || status == StatusGivenUp || status == StatusReadWarning) return;
    // RunAcquisitionLoop takes this count before the wait. If it has moved, a box for the same
    // failure was already shown, so a second one is suppressed.
    if (r->DriverErrorBoxes != boxesBefore) return;
    char text[256 + 1] = {};
    const uint32_t session = r->ModuleCount > 0 ? r->Modules[0].DriverSession : 0;
    tolvar_error_message(session, status, text);
    // The last element is forced to zero so that the text ends inside the array whatever the
    // driver call wrote.
    text[256] = '\0';
    const std::string name = r->ModuleCount > 0 ? r->Modules[0].DisplayName : std::string();
    ShowMessage(r, "%s %s: %s", name.c_str(), "tolvar_readWaveform", text);
    ++r->DriverErrorBoxes;
}

// Both flags are set before the call is posted, so a second start arriving before the loop begins
// is turned away. If posting fails they are cleared again, because RunAcquisitionLoop will not run
// to do it. Returns 1 when the loop was posted, 0 otherwise.
int PostRunLoop(SessionRecord *r) {
    if (!r || r->RunLoopActive.load() || r->QuitRequested.load()) return 0;
    r->RunLoopActive = 1;
    r->RunningFlag = 1;
    if (PostDeferredCall(RunAcquisitionLoop, r) < 0) {
        r->RunningFlag = 0;
        r->RunLoopActive = 0;
        return 0;
    }
    return 1;
}

int SignalChangeRefused(SessionRecord *r) {
    if (!r || (!r->RunLoopActive.load() && !r->RunningFlag.load())) return 0;
    ShowMessage(r, "%s",
                Text(r, "Панель занята. Остановите выполняемую операцию, чтобы добавить, удалить или загрузить сигнал.",
                     "The panel is busy. Stop the running operation before adding, removing or loading a signal."));
    return 1;
}

int StartCallback(int toolbar, int item, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    // Any item other than Run is handled as Stop below.
    if (item == r->MainItems[kMainItemRun].Index) {
        if (!ViewHasSlot(r, 0)) return 0;
        PostRunLoop(r);
        return 0;
    }
    // Stop, also with an empty view: a run started from the control panel ends here too.
    r->RunningFlag = 0;
    EndStage(r);
    Delay(1.0);
    StopModules(r);
    return 0;
}

// Copies the toggle into RepeatMode as 0 or 1 and mirrors it on the control panel. The loop reads
// RepeatMode after each processed acquisition, so switching it off during a run lets the current
// pass finish.
int CiklCallback(int toolbar, int item, int event, void *callbackData, int, int) {
    (void)item;
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    ToolbarItemDesc &cycle = r->MainItems[kMainItemCycle];
    int value = cycle.State;
    if (cycle.ItemPanel > 0) GetCtrlValue(cycle.ItemPanel, cycle.ItemControl, &value);
    cycle.State = value ? 1 : 0;
    r->Config.RepeatMode = cycle.State;
    SetIndicator(r, ARM_AUTO, cycle.State);
    return 0;
}

int GOCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    // The button's colour tells start from stop. The variable is preset to idle, so a colour read
    // that leaves it untouched leads to a start, which PostRunLoop refuses while a run is active.
    int colour = kStartButtonIdle;
    GetCtrlAttr(panel, control, CtrlAttr::ButtonColor, &colour);
    if (colour == kStartButtonIdle) {
        PostRunLoop(r);
        return 0;
    }
    r->RunningFlag = 0;
    StopModules(r);
    EndStage(r);
    return 0;
}

void RunAcquisitionLoop(void *data) {
    SessionRecord *r = static_cast<SessionRecord *>(data);
    if (!r || !IsSessionRecord(r)) return;
    if (!r->QuitRequested.load()) {
        ClearResults(r);
        for (;;) {
            if (ArmModules(r) != 0) break;
            if (CheckStop(r)) break;
            SetIndicator(r, ARM_WAIT, 1);
            SetIndicator(r, ARM_TRG, 0);
            BeginStage(r, StageNone, 0, "", 0);
            const int boxes = r->DriverErrorBoxes;
            const int32_t status = WaitAndReadSignals(r);
            r->LastDriverStatus = status;
            if (status != 0 && status != StatusReadWarning) {
                ShowReadFailure(r, status, boxes);
                break;
            }
            if (CheckStop(r)) break;
            SetIndicator(r, ARM_WAIT, 0);
            SetIndicator(r, ARM_TRG, 0);
            ProcessAcquisition(r, nullptr);
            if (CheckStop(r) || r->Config.RepeatMode == 0 || r->RunningFlag.load() == 0) break;
        }
        SetIndicator(r, ARM_WAIT, 0);
        SetIndicator(r, ARM_TRG, 0);
        RememberRunTimebase(r);
    }
    // A run that has ended never leaves the panel busy.
    r->RunningFlag = 0;
    r->RunLoopActive = 0;
    EndStage(r);
}

void ProcessAcquisition(SessionRecord *r, SignalRecord *signal) {
    if (!r) return;
    // The signals are taken now; each one's slot is found again before it is used.
    const ViewRecord &view = r->ViewRecords[kViewOscillogram];
    std::vector<SignalRecord *> list;
    for (int k = 0; k < view.SlotCount && k < kMaxViewSlots; ++k)
        if (view.Slots[k].Signal && (!signal || view.Slots[k].Signal == signal)) list.push_back(view.Slots[k].Signal);
    for (SignalRecord *s : list) {
        const int slot = FindSignalSlot(r, kViewOscillogram, s);
        if (slot < 0) continue;
        if (s->Type == SignalTypeM) {
            BuildMathSignal(r, kViewOscillogram, slot);
            if (FindSignalSlot(r, kViewOscillogram, s) < 0) continue;
        }
        RedrawView(r, kViewOscillogram, s);
    }
    if (!CheckStop(r)) {
        r->TimebaseChangedSinceRun = 0;
        if (r->PaneShown[kPaneSpectrum]) BuildSpectrum(r, signal);
    }
    if (!CheckStop(r) && r->PaneShown[kPaneHistogram]) BuildHistogram(r, signal);
    if (!CheckStop(r) && r->PaneShown[kPaneMeasure]) MeasureParameters(r, 1);
    if (!CheckStop(r) && r->PaneShown[kPanePulse]) MeasurePulses(r);
    EndStage(r);
}

void ClearResults(SessionRecord *r) {
    if (!r) return;
    for (int v = 0; v < kViewCount; ++v) DeleteSlotPlots(r, v, -1);
    if (r->PulsePanel > 0 && IsPanel(r->PulsePanel)) DeleteTableRows(r->PulsePanel, IMP_TABLE, 1, -1);
    int rows = 0;
    if (r->MeasurePanel > 0 && IsPanel(r->MeasurePanel) && GetNumTableRows(r->MeasurePanel, MSR_TABLE, &rows) == 0)
        for (int row = 1; row <= rows; ++row) {
            SetTableCellValue(r->MeasurePanel, MSR_TABLE, row, 3, "-");
            SetTableCellValue(r->MeasurePanel, MSR_TABLE, row, 4, "-");
        }
}

int GenerateDemoSignal(SessionRecord *r, SignalRecord *s, int slot) {
    (void)slot;
    if (!r || !s) return 0;
    const TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
    const int64_t points = tb.Points;
    const int64_t half = points / 2;
    s->Stores[kStoreWaveform].Complete = 0;
    s->Stores[kStoreSpectrum].Complete = 0;
    MarkSamplesChanged(s->Stores[kStoreWaveform]);
    const bool inMemory = points <= int64_t{MaxInMemoryPoints};
    SampleStore &store = s->Stores[kStoreWaveform];
    FILE *data = nullptr, *overviewFile = nullptr;
    double *work = nullptr, *overview = nullptr;
    int64_t overviewCount = 0;
    if (inMemory) {
        if (!store.Buffer) return 0;
    } else {
        if (store.DataPath.empty() || store.OverviewPath.empty()) return 0;
        RemoveFileIfExists(store.DataPath);
        RemoveFileIfExists(store.OverviewPath);
        data = std::fopen(store.DataPath.c_str(), "wb");
        overviewFile = std::fopen(store.OverviewPath.c_str(), "wb");
        work = static_cast<double *>(
            std::malloc(size_t(std::min<int64_t>(std::max<int64_t>(half, 1), MaxInMemoryPoints)) * sizeof(double)));
        overview =
            static_cast<double *>(std::malloc(size_t(std::max<int64_t>(OverviewCount(points), 1)) * sizeof(double)));
    }
    bool ok = inMemory || (data && overviewFile && work && overview);
    // 100 x df x dt cycles per sample: 50 periods over the first half with df = 1 / (N dt).
    const double frequency = 100.0 * r->Config.Timebases[kViewSpectrum].SampleInterval * tb.SampleInterval;
    double phase = 0.0;
    int64_t written = 0;
    for (int part = 0; ok && part < 2; ++part) {
        for (int64_t done = 0; ok && done < half;) {
            const int64_t n = std::min<int64_t>(half - done, MaxInMemoryPoints);
            double *out = inMemory ? store.Buffer + written : work;
            if (part == 0) SineWave(n, 1.0, frequency, &phase, out);
            else std::fill(out, out + n, 0.0);
            if (!inMemory) {
                if (std::fwrite(out, sizeof(double), size_t(n), data) != size_t(n)) ok = false;
                else overviewCount += BuildOverview(r, out, n, overview + overviewCount);
            }
            done += n;
            written += n;
            if (ok && CheckStop(r)) ok = false;
        }
    }
    if (ok && !inMemory) {
        const bool whole =
            std::fwrite(overview, sizeof(double), size_t(overviewCount), overviewFile) == size_t(overviewCount);
        store.HasOverview = whole ? 1 : 0;
    }
    if (data) std::fclose(data);
    if (overviewFile) std::fclose(overviewFile);
    std::free(work);
    std::free(overview);
    MarkSamplesChanged(store);
    RedrawView(r, kViewOscillogram, s);
    return ok ? 1 : 0;
}
