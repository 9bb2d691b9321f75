// The offset code of the filter path: the 16-bit code (OFS_FNC with bandwidth index 4, OFS with
// the others) that brings the mean reading of the grounded input to zero, by successive
// approximation and a one-step walk; and the toggle "Калибр.FNC" that runs it alone.
#include <cmath>
#include <cstdio>

#include "drivers/tolvar_32.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "instrument/calibration.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/timebase_tables.h"

namespace {

// A walk of more steps than this does not converge.
constexpr int kWalkSteps = 256;
constexpr double kGeneratorHz = 1e7;

}  // namespace

int32_t tolvar_calcKsmFNC(SessionRecord *r, SignalRecord *signal, int range, int16_t imp, int moduleIndex,
                          int bandwidth) {
    CalibrationRun *run = r ? r->ActiveCalibration : nullptr;
    if (!run || !IsChannelSignal(signal) || range < 0 || range >= kInputRangeCount) return -1;
    const uint32_t s = run->Session;
    const uint32_t configSession =
        moduleIndex >= 0 && moduleIndex < r->ModuleCount ? r->Modules[moduleIndex].DriverSession : s;
    const int16_t ch = signal->Channel->InputNumber;
    const cal::Field &field = bandwidth == 4 ? cal::OFS_FNC : cal::OFS;
    const int control = bandwidth == 4 ? CACP_OFS_FNC : CACP_OFS;
    const int el = cal::InputElement(field, ch, range, imp);
    const int panel = r->CalAdcPanel;
    const CalibrationImage im = SessionCalibrationImage(r);
    uint16_t code = 0x8000;
    auto show = [&] {
        im.SetU16(field, el, code);
        ShowCalibrationValue(panel, control, code);
    };
    // One reading of the code as it stands; checked calls as the approximation makes them.
    auto measure = [&](bool checked, double *v) {
        show();
        if (!CalibrationCall(r, run, "tolvar_configACP",
                             [&] { return tolvar_configACP(s, ch, int16_t(range), imp, &code); }))
            return false;
        if (checked) {
            if (!CalibrationCallOn(r, run, configSession, "tolvar_config",
                                   [&] { return tolvar_config(configSession); }))
                return false;
        } else {
            CalibrationUnchecked(configSession, [&] { tolvar_config(configSession); });
        }
        Delay(0.5);
        if (checked) {
            if (!CalibrationCall(r, run, "tolvar_trigger", [&] { return tolvar_trigger(s); })) return false;
        } else {
            CalibrationUnchecked(s, [&] { tolvar_trigger(s); });
        }
        if (CalibrationRead(r, run) != 0) return false;
        *v = CalibrationMean(r);
        return true;
    };

    [&] {
        double R = InputRangeTable[range], zero = 0.0;
        if (!CalibrationCall(r, run, "tolvar_configTrigger", [&] { return tolvar_configTrigger(s, 0, 0); })) return;
        if (!CalibrationTimebase(r, run)) return;
        if (!CalibrationCall(r, run, "tolvar_configInput",
                             [&] { return tolvar_configInput(s, ch, 1, 0, imp, int16_t(bandwidth), &R, nullptr); }))
            return;
        if (!CalibrationCall(r, run, "tolvar_setGenerator",
                             [&] { return tolvar_setGenerator(s, ch, int16_t(imp + 1), 0, 1, &zero, kGeneratorHz); }))
            return;
        code = 0x8000;
        double v = 0.0;
        bool lastCleared = false;
        for (int b = 15; b >= 0; --b) {
            code = uint16_t(code | (1u << b));
            if (!measure(true, &v)) return;
            lastCleared = v < 0.0;
            if (lastCleared) code = uint16_t(code & ~(1u << b));
            show();
            if (CalibrationStopped(r, run)) return;
        }
        // The code that the last step left is measured itself before the walk starts from it.
        if (lastCleared && !measure(false, &v)) return;
        if (v == 0.0) return;
        double before = v;
        uint16_t closer = code;
        const int step = v < 0.0 ? -1 : 1;
        for (int steps = 0; step < 0 ? v < 0.0 : v > 0.0; ++steps) {
            const int next = int(code) + step;
            if (steps >= kWalkSteps || next < 0 || next > 0xFFFF) {
                CalibrationNotDone(r, run, "поиск кода смещения фильтра не сошёлся",
                                   "the filter offset code search did not converge", range);
                return;
            }
            before = v;
            closer = code;
            code = uint16_t(next);
            if (!measure(false, &v)) return;
            show();
            if (CalibrationStopped(r, run)) return;
        }
        // The code before the crossing lay closer to zero.
        if (std::fabs(before) < std::fabs(v)) {
            code = closer;
            if (!measure(false, &v)) return;
            show();
            CalibrationStopped(r, run);
        }
    }();

    // The generator goes back to 0 V whatever happened, once.
    double zero = 0.0;
    CalibrationCall(r, run, "tolvar_setGenerator",
                    [&] { return tolvar_setGenerator(s, ch, 1, 0, 1, &zero, kGeneratorHz); });
    return run->Outcome;
}

int cbFNCCallback(int panel, int control, int event, void *callbackData, int, int) {
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    if (event != kEvCommit) {
        SyncCalibrationToggle(r, panel, control);
        return 0;
    }
    const bool signal = IsChannelSignal(r->CurrentChannelSignal);
    CalibrationRun *run = StartCalibrationRun(r, kProcedureFilter, panel, control);
    if (!run) {
        SyncCalibrationToggle(r, panel, control);
        return signal ? 0 : -1;
    }
    r->LastDriverStatus = 0;
    r->CalibrationMode = 1;
    char text[300];
    std::snprintf(text, sizeof text, "Калибровка фильтра %s", run->Signal->Name.c_str());
    BeginStage(r, StageCalibration, r->Config.Timebases[kViewOscillogram].Points, text,
               static_cast<int>(run->Signal->Colour));
    tolvar_calcKsmFNC(r, run->Signal, run->Range, run->Impedance, run->ModuleIndex, 4);
    EndStage(r);
    r->CalibrationMode = 0;
    FinishCalibrationRun(r, run);
    return 0;
}
