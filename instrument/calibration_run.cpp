// The run that brackets every calibration, and the routines the calibration procedures share.
#include <cmath>
#include <cstring>
#include <limits>

#include "drivers/tolvar_32.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_builder.h"
#include "instrument/acquisition.h"
#include "instrument/calibration.h"
#include "instrument/module_config.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/later_routines.h"
#include "views/plotting.h"
#include "views/signal_record.h"

// ---- toolbar values and the image ----

int CalibrationRange(const SessionRecord *r) { return r ? r->CalibrationItems[kCalItemRange].Value : 0; }

int CalibrationImpedance(const SessionRecord *r) { return r ? r->CalibrationItems[kCalItemImpedance1M].Value : 0; }

double CalibrationImage::F64(const cal::Field &field, int32_t element) const {
    double v = std::numeric_limits<double>::quiet_NaN();
    if (!Valid() || !cal::GetF64(Data, Size, field, element, &v)) return std::numeric_limits<double>::quiet_NaN();
    return v;
}

uint16_t CalibrationImage::U16(const cal::Field &field, int32_t element) const {
    uint16_t v = 0;
    if (!Valid() || !cal::GetU16(Data, Size, field, element, &v)) return 0;
    return v;
}

bool CalibrationImage::SetF64(const cal::Field &field, int32_t element, double value) const {
    return Valid() && cal::SetF64(Data, Size, field, element, value);
}

bool CalibrationImage::SetU16(const cal::Field &field, int32_t element, uint16_t value) const {
    return Valid() && cal::SetU16(Data, Size, field, element, value);
}

CalibrationImage SessionCalibrationImage(SessionRecord *r) {
    CalibrationImage image;
    if (!r || !r->CalibrationImagePointer || r->CalibrationImageSize < cal::kImageSize) return image;
    image.Data = static_cast<uint8_t *>(r->CalibrationImagePointer);
    image.Size = r->CalibrationImageSize;
    return image;
}

// ---- messages ----

void ShowCalibrationMessage(SessionRecord *r, CalibrationMessage message, const char *arg) {
    switch (message) {
    case kMessageBusy:
        ShowMessage(r, "%s",
                    Text(r, "Панель занята. Остановите выполняемую операцию, чтобы начать калибровку.",
                         "The panel is busy. Stop the running operation before starting a calibration."));
        break;
    case kMessageNoSignal:
        ShowMessage(r, "%s", Text(r, "Выберите калибруемый сигнал.", "Choose the signal to calibrate."));
        break;
    case kMessageNotShown:
        ShowMessage(r,
                    Text(r, "Сигнал %s не выведен на осциллограмму: калибровка невозможна.",
                         "Signal %s is not shown in the oscillogram: it cannot be calibrated."),
                    arg ? arg : "");
        break;
    case kMessageRecordTooLong:
        ShowMessage(r, "%s",
                    Text(r, "Калибровка возможна при длине записи не более 8388608 точек.",
                         "Calibration needs a record length of at most 8388608 points."));
        break;
    case kMessageAllRanges:
        ShowMessage(r, "%s",
                    Text(r, "Выберите один диапазон: «все» здесь не подходит.",
                         "Choose a single range: “all” cannot be used here."));
        break;
    case kMessageSourceRange:
        ShowMessage(
            r, "%s",
            Text(r, "Выберите диапазон источника от 0.05 до 10 В.", "Choose a source range from 0.05 V to 10 V."));
        break;
    case kMessageNoImage:
        ShowMessage(
            r, "%s",
            Text(r, "Образ калибровочной памяти недоступен.", "The calibration memory image is not available."));
        break;
    case kMessageNotConnected:
        ShowMessage(r, "%s",
                    Text(r, "Модуль не подключен: запись в РПЗУ не выполнена.",
                         "No module connected: the calibration memory was not written."));
        break;
    }
}

void ShowInvalidCalibrationValue(SessionRecord *r, const char *fieldRu, const char *fieldEn, const char *allowedRu,
                                 const char *allowedEn) {
    ShowMessage(r, Text(r, "Недопустимое значение %s: %s.", "Invalid value %s: %s."), Text(r, fieldRu, fieldEn),
                Text(r, allowedRu, allowedEn));
}

std::string CalibrationRangeText(SessionRecord *r, int range) {
    const int menu = r ? r->CalibrationItems[kCalItemRange].MenuBarHandle : 0;
    if (menu > 0 && range >= 0 && range <= kCalibrationAllRanges) {
        const std::string text = MenuChoiceText(menu, MRNG_RANG_1 + range);
        if (!text.empty()) return text;
    }
    static const char *const kNames[11] = {"0.05", "0.1", "0.25", "0.5", "1", "2.5", "5", "10", "20", "50", ""};
    if (range < 0 || range > kCalibrationAllRanges) return "";
    if (range == kCalibrationAllRanges) return Text(r, "все", "all");
    return std::string(kNames[range]) + Text(r, " В", " V");
}

// ---- the run ----

namespace {

bool PanelBusy(const SessionRecord *r) {
    return r->RunLoopActive.load() || r->RunningFlag.load() || r->ActiveCalibration || r->CalibrationMode;
}

bool MeasuresSamples(int32_t procedure) {
    return procedure == kProcedureAdc || procedure == kProcedureFilter || procedure == kProcedurePulseSource;
}

void SetToggle(int panel, int control, int on) {
    if (panel > 0 && control > 0 && IsPanel(panel)) SetCtrlValue(panel, control, on);
}

}  // namespace

CalibrationRun *StartCalibrationRun(SessionRecord *r, int32_t procedure, int togglePanel, int toggleControl) {
    if (!r) return nullptr;
    if (PanelBusy(r)) {
        ShowCalibrationMessage(r, kMessageBusy);
        return nullptr;
    }
    SignalRecord *signal = r->CurrentChannelSignal;
    if (!IsChannelSignal(signal)) {
        ShowCalibrationMessage(r, kMessageNoSignal);
        return nullptr;
    }
    if (MeasuresSamples(procedure)) {
        if (FindSignalSlot(r, kViewOscillogram, signal) < 0) {
            ShowCalibrationMessage(r, kMessageNotShown, signal->Name.c_str());
            return nullptr;
        }
        if (r->Config.Timebases[kViewOscillogram].Points > MaxInMemoryPoints) {
            ShowCalibrationMessage(r, kMessageRecordTooLong);
            return nullptr;
        }
    }
    // The ranges the tables have.
    if (procedure == kProcedureVoltageSource && CalibrationRange(r) > 7) {
        ShowCalibrationMessage(r, kMessageSourceRange);
        return nullptr;
    }
    if ((procedure == kProcedureThresholds || procedure == kProcedureFilter) &&
        CalibrationRange(r) >= kCalibrationAllRanges) {
        ShowCalibrationMessage(r, kMessageAllRanges);
        return nullptr;
    }
    const CalibrationImage image = SessionCalibrationImage(r);
    if (!image.Valid()) {
        ShowCalibrationMessage(r, kMessageNoImage);
        return nullptr;
    }

    auto *run = new CalibrationRun;
    run->Procedure = procedure;
    run->Signal = signal;
    run->Module = signal->Channel->Module;
    run->Session = run->Module->DriverSession;
    run->Input = signal->Channel->InputNumber;
    run->ModuleIndex = -1;
    for (int i = 0; i < r->ModuleCount && i < kMaxModules; ++i)
        if (&r->Modules[i] == run->Module) run->ModuleIndex = i;
    run->Impedance = static_cast<int16_t>(CalibrationImpedance(r));
    run->Range = CalibrationRange(r);
    std::memcpy(run->Saved, image.Data, sizeof run->Saved);

    // The toolbar's commands wait for the end of the run.
    for (int i = 0; i < kCalibrationItemCount; ++i) run->SavedEnabled[i] = r->CalibrationItems[i].Enabled;
    for (int i : {kCalItemCalibrate, kCalItemMode, kCalItemSignal, kCalItemRange, kCalItemImpedance1M,
                  kCalItemImpedance50, kCalItemRead, kCalItemWrite})
        r->CalibrationItems[i].Enabled = 0;
    ApplyToolbarItemStates(r->CalibrationItems, kCalibrationItemCount);

    run->TogglePanel = togglePanel;
    run->ToggleControl = toggleControl;
    SetToggle(togglePanel, toggleControl, 1);
    r->ActiveCalibration = run;
    return run;
}

void FinishCalibrationRun(SessionRecord *r, CalibrationRun *run) {
    if (!r || !run) return;
    if (run->Outcome != 0) {
        // Nothing half-done stays: the image as it was before the run, shown again.
        const CalibrationImage image = SessionCalibrationImage(r);
        if (image.Valid()) std::memcpy(image.Data, run->Saved, sizeof run->Saved);
        RefreshCalibrationPanels(r);
        if (!run->Failure.empty())
            ShowMessage(r,
                        Text(r, "Калибровка не удалась: %s, диапазон %s. Коэффициенты не изменены.",
                             "Calibration failed: %s, range %s. The coefficients are unchanged."),
                        run->Failure.c_str(), CalibrationRangeText(r, run->FailureRange).c_str());
    }
    // The failing status stays in the record, whatever the closing steps gave.
    if (run->Outcome != 0 && run->Outcome != StatusGivenUp) r->LastDriverStatus = run->Outcome;
    if (IsRealSession(run->Session)) tolvar_reset(run->Session);
    r->SettingsChanged = 1;
    r->CalibrationMode = 0;
    for (int i = 0; i < kCalibrationItemCount; ++i) r->CalibrationItems[i].Enabled = run->SavedEnabled[i];
    ApplyToolbarItemStates(r->CalibrationItems, kCalibrationItemCount);
    SetToggle(run->TogglePanel, run->ToggleControl, 0);
    r->ActiveCalibration = nullptr;
    delete run;
    // Nothing reads any more: the lamps of the control panel go out and the panel is idle, in
    // repeat mode too (a run starts only on an idle panel).
    if (r->ControlPanel > 0 && IsPanel(r->ControlPanel)) {
        SetCtrlValue(r->ControlPanel, ARM_WAIT, 0);
        SetCtrlValue(r->ControlPanel, ARM_TRG, 0);
    }
    r->RunningFlag = 0;
    EndStage(r);
}

bool CalibrationCommandRefused(SessionRecord *r) {
    if (!r || !r->ActiveCalibration) return false;
    ShowCalibrationMessage(r, kMessageBusy);
    return true;
}

void SyncCalibrationToggle(SessionRecord *r, int panel, int control) {
    const CalibrationRun *run = r ? r->ActiveCalibration : nullptr;
    SetToggle(panel, control, run && run->TogglePanel == panel && run->ToggleControl == control ? 1 : 0);
}

int32_t CalibrationFailed(CalibrationRun *run, int32_t status) {
    if (run && run->Outcome == 0) run->Outcome = status != 0 ? status : -1;
    return status;
}

int32_t CalibrationNotDone(SessionRecord *r, CalibrationRun *run, const char *russian, const char *english, int range) {
    if (run && run->Outcome == 0) {
        run->Outcome = -1;
        run->Failure = Text(r, russian, english);
        run->FailureRange = range;
    }
    return -1;
}

// ---- measuring ----

int32_t CalibrationAcquire(SessionRecord *r, CalibrationRun *run, double pause, bool checkConfig, bool checkTrigger,
                           bool redrawFirst) {
    const uint32_t s = run->Session;
    if (checkConfig) {
        if (!CalibrationCall(r, run, "tolvar_config", [&] { return tolvar_config(s); })) return run->Outcome;
    } else {
        CalibrationUnchecked(s, [&] { tolvar_config(s); });
    }
    Delay(pause);
    if (checkTrigger) {
        if (!CalibrationCall(r, run, "tolvar_trigger", [&] { return tolvar_trigger(s); })) return run->Outcome;
    } else {
        CalibrationUnchecked(s, [&] { tolvar_trigger(s); });
    }
    return CalibrationRead(r, run, redrawFirst);
}

int32_t CalibrationRead(SessionRecord *r, CalibrationRun *run, bool redrawFirst) {
    if (redrawFirst) RedrawView(r, kViewOscillogram, run->Signal);
    const int32_t boxes = r->DriverErrorBoxes;
    const int32_t status = WaitAndReadSignals(r);
    if (status != 0) {
        // A failed read is the operator's to know; the wait reports its own failures.
        if (status != StatusGivenUp && r->DriverErrorBoxes == boxes)
            CheckDriverStatus(r, run->Session, "tolvar_readWaveform", status);
        return CalibrationFailed(run, status);
    }
    if (!redrawFirst) RedrawView(r, kViewOscillogram, run->Signal);
    return 0;
}

double CalibrationMean(SessionRecord *r) {
    double v = std::numeric_limits<double>::quiet_NaN();
    if (r && r->CalAdcPanel > 0) GetCtrlValue(r->CalAdcPanel, CACP_VALUE, &v);
    return v;
}

double CalibrationPartReading(SessionRecord *r, int n) {
    static const int kControls[4] = {CACP_VALUE_1, CACP_VALUE_2, CACP_VALUE_3, CACP_VALUE_4};
    double v = std::numeric_limits<double>::quiet_NaN();
    if (r && r->CalAdcPanel > 0 && n >= 1 && n <= 4) GetCtrlValue(r->CalAdcPanel, kControls[n - 1], &v);
    return v;
}

bool CalibrationStopped(SessionRecord *r, CalibrationRun *run) {
    if (!CheckStop(r)) return false;
    CalibrationFailed(run, StatusGivenUp);
    return true;
}

bool CalibrationTimebase(SessionRecord *r, CalibrationRun *run) {
    const TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
    double step = tb.SampleInterval, span = tb.WindowLength, trigger = tb.TriggerPosition;
    return CalibrationCall(r, run, "tolvar_configTime",
                           [&] { return tolvar_configTime(run->Session, &step, &span, &trigger); });
}

void CalibrationSwitchRange(SessionRecord *r, CalibrationRun *run, int k) {
    const int slot = FindSignalSlot(r, kViewOscillogram, run->Signal);
    if (slot >= 0) {
        const SignalSlot &s = r->ViewRecords[kViewOscillogram].Slots[slot];
        const int menu = s.Toolbar[3].MenuBarHandle;
        if (menu > 0) MRNGCallback(menu, MRNG_RANG_1 + k, r, s.Panel);
    }
    const int menu = r->CalibrationItems[kCalItemRange].MenuBarHandle;
    if (menu > 0) MRNGCallback(menu, MRNG_RANG_1 + k, r, r->CalibrationRowPanel);
}

void CopyPartSwitches(SessionRecord *r, SignalRecord *signal) {
    static const int kSwitches[4] = {CACP_GRAPH_1, CACP_GRAPH_2, CACP_GRAPH_3, CACP_GRAPH_4};
    const int slot = FindSignalSlot(r, kViewOscillogram, signal);
    if (slot < 0 || r->CalAdcPanel <= 0) return;
    for (int n = 0; n < 4; ++n) {
        int shown = 1;
        GetCtrlValue(r->CalAdcPanel, kSwitches[n], &shown);
        r->ViewRecords[kViewOscillogram].Slots[slot].Plots[kPlotCalibrationFirst + n].Shown = shown;
    }
}

void ShowCalibrationValue(int panel, int control, double value) {
    if (panel > 0) SetCtrlValue(panel, control, value);
}
