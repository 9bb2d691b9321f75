// The calibration of the built-in pulse source (panel CGN2): the source feeds the calibrated
// channel, and each range's two DAC codes are searched by successive approximation and a one-step
// search until the channel reads the range's test level; the four lowest ranges take the 1 V
// range's codes and measure only their amplitude factor.
#include <cmath>
#include <cstdio>
#include <vector>

#include "drivers/tolvar_32.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "instrument/calibration.h"
#include "instrument/calibration_image.h"
#include "instrument/module_config.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"

namespace {

constexpr double kGeneratorHz = 1e7;
// The test voltage of each range: 0.8 of its nominal value.
constexpr double kTestVoltage[8] = {0.04, 0.08, 0.2, 0.4, 0.8, 2.0, 4.0, 8.0};
constexpr uint16_t kDefaultCapU[8] = {5759, 5759, 5759, 5759, 5759, 14399, 28797, 57594};
constexpr double kDefaultKdG[8] = {500, 500, 500, 500, 500, 200, 100, 50};
constexpr uint16_t kZeroSourceValue = 512, kSpanSourceValue = 112;
// A fine search of more steps than this does not converge.
constexpr int kFineSteps = 256;

void ShowSource(SessionRecord *r, int range) {
    const CalibrationImage im = SessionCalibrationImage(r);
    const int panel = r->CalPulseSourcePanel;
    ShowCalibrationValue(panel, CGN2_capC, im.U16(cal::capC, range));
    ShowCalibrationValue(panel, CGN2_capU, im.U16(cal::capU, range));
    ShowCalibrationValue(panel, CGN2_Kd, im.F64(cal::KdG, range));
}

bool SetSource(SessionRecord *r, CalibrationRun *run, int range, double value) {
    return CalibrationCall(r, run, "tolvar_setGenerator", [&] {
        return tolvar_setGenerator(run->Session, run->Input, 2, int16_t(range + 1), 1, &value, kGeneratorHz);
    });
}

// 1 MOhm, bandwidth index 4, the range in volts, the offset where one is given.
bool InputTo(SessionRecord *r, CalibrationRun *run, double range, double *offset) {
    return CalibrationCall(r, run, "tolvar_configInput",
                           [&] { return tolvar_configInput(run->Session, run->Input, 1, 0, 0, 4, &range, offset); });
}

}  // namespace

int32_t tolvar_clbrCH(SessionRecord *r, SignalRecord *signal, double *result) {
    CalibrationRun *run = r ? r->ActiveCalibration : nullptr;
    if (!run || !IsChannelSignal(signal)) return -1;
    int index = -1;
    for (int i = 0; i < r->ModuleCount && i < kMaxModules; ++i)
        if (&r->Modules[i] == signal->Channel->Module) index = i;
    if (index < 0) {
        r->LastDriverStatus = StatusModuleNotInSession;
        ShowMessage(r, "%s %s: %s", signal->Channel->Module->DisplayName.c_str(), "tolvar_clbrCH",
                    Text(r, "Модуль сигнала не найден в сеансе", "The signal's module is not in the session"));
        return CalibrationFailed(run, StatusModuleNotInSession);
    }
    const uint32_t s = r->Modules[index].DriverSession;
    const int32_t status = CalibrationAcquire(r, run, 0.1, true, true);
    if (status == 0 && result) {
        double sum = 0.0;
        for (int n = 1; n <= 4; ++n) sum += CalibrationPartReading(r, n);
        *result = sum / 4.0;
    }
    CalibrationUnchecked(s, [&] { tolvar_stop(s); });
    return status;
}

int32_t tolvar_CPUG_grubo_to4no(SessionRecord *r, SignalRecord *signal, int range, int which, double target,
                                uint16_t sourceValue) {
    CalibrationRun *run = r ? r->ActiveCalibration : nullptr;
    if (!run || range < 0 || range > 7) return -1;
    const cal::Field &field = which == 0 ? cal::capU : cal::capC;
    const CalibrationImage im = SessionCalibrationImage(r);
    const int panel = r->CalPulseSourcePanel;
    auto show = [&](double m) {
        ShowCalibrationValue(panel, CGN2_U, m);
        ShowCalibrationValue(panel, CGN2_capC, im.U16(cal::capC, range));
        ShowCalibrationValue(panel, CGN2_capU, im.U16(cal::capU, range));
    };
    auto measure = [&](double *m) {
        if (!SetSource(r, run, range, sourceValue)) return false;
        return tolvar_clbrCH(r, signal, m) == 0;
    };

    // Coarse: one bit at a time from the top.
    uint32_t q = 0x8000;
    im.SetU16(field, range, uint16_t(q));
    double m = 0.0;
    for (uint32_t bit = 0x8000; bit != 0;) {
        if (!measure(&m)) return run->Outcome;
        if (m - target >= 0.0) q &= ~bit;
        im.SetU16(field, range, uint16_t(q));
        show(m);
        if (CalibrationStopped(r, run)) return run->Outcome;
        bit >>= 1;
        q |= bit;
        im.SetU16(field, range, uint16_t(q));
    }

    // Fine: one code at a time until the measurement has crossed the target four times.
    std::vector<std::pair<double, uint32_t>> crossings;
    for (int steps = 0;; ++steps) {
        if (steps > kFineSteps) {
            CalibrationNotDone(r, run, "поиск кода ЦАП источника не сошёлся",
                               "the source DAC code search did not converge", range);
            return run->Outcome;
        }
        const double before = m;
        if (!measure(&m)) return run->Outcome;
        show(m);
        if (CalibrationStopped(r, run)) return run->Outcome;
        if ((before - target) * (m - target) < 0.0) {
            crossings.push_back({m, q});
            if (crossings.size() == 4) {
                auto best = crossings[0];
                for (const auto &c : crossings)
                    if (std::fabs(c.first - target) <= std::fabs(best.first - target)) best = c;
                im.SetU16(field, range, uint16_t(best.second));
                show(best.first);
                ProcessSystemEvents();
                return 0;
            }
        }
        const int64_t next = m - target < 0.0 ? int64_t(q) + 1 : int64_t(q) - 1;
        if (next < 0 || next > 0xFFFF) {
            CalibrationNotDone(r, run, "поиск кода ЦАП источника не сошёлся",
                               "the source DAC code search did not converge", range);
            return run->Outcome;
        }
        q = uint32_t(next);
        im.SetU16(field, range, uint16_t(q));
    }
}

int32_t PulseSourceCalibration(SessionRecord *r, CalibrationRun *run) {
    const uint32_t s = run->Session;
    SignalRecord *signal = run->Signal;
    const int panel = r->CalPulseSourcePanel;
    AcquireCalibrationImage(r, s, true);
    [&] {
        if (!CalibrationTimebase(r, run) ||
            !CalibrationCall(r, run, "tolvar_configTrigger", [&] { return tolvar_configTrigger(s, 0, 0); }))
            return;
        const int chosen = run->Range;
        const bool all = chosen > 7;
        auto image = [&] { return SessionCalibrationImage(r); };
        if (all || chosen <= 4) {
            // The 1 V range first: its codes serve the four below it.
            CalibrationSwitchRange(r, run, 4);
            image().SetU16(cal::capU, 4, kDefaultCapU[4]);
            // Its codes are searched for the default factor, as those of the ranges above.
            image().SetF64(cal::KdG, 4, kDefaultKdG[4]);
            ShowSource(r, 4);
            if (CalibrationStopped(r, run)) return;
            double zero = 0.0;
            if (!InputTo(r, run, 0.05, &zero) || tolvar_CPUG_grubo_to4no(r, signal, 4, 1, 0.0, kZeroSourceValue) != 0 ||
                !InputTo(r, run, kTestVoltage[4], nullptr) ||
                tolvar_CPUG_grubo_to4no(r, signal, 4, 0, kTestVoltage[4], kSpanSourceValue) != 0)
                return;
            ShowCalibrationValue(panel, CGN2_Kd, image().F64(cal::KdG, 4));
            ProcessSystemEvents();
            const uint16_t c = image().U16(cal::capC, 4), u = image().U16(cal::capU, 4);
            std::vector<int> low;
            if (all || chosen == 4) low = {0, 1, 2, 3};
            else low = {chosen};
            for (int range : low) {
                CalibrationSwitchRange(r, run, range);
                image().SetU16(cal::capC, range, c);
                image().SetU16(cal::capU, range, u);
                image().SetF64(cal::KdG, range, kDefaultKdG[range]);
                ShowSource(r, range);
                if (CalibrationStopped(r, run)) return;
                double level = kTestVoltage[range];
                if (!InputTo(r, run, kTestVoltage[range], nullptr) ||
                    !CalibrationCall(r, run, "tolvar_setGenerator",
                                     [&] { return tolvar_setGenerator(s, run->Input, 2, 0, 1, &level, kGeneratorHz); }))
                    return;
                double m = 0.0;
                if (tolvar_clbrCH(r, signal, &m) != 0) return;
                const double kdg = m * kDefaultKdG[range] / kTestVoltage[range];
                if (!std::isfinite(kdg) || kdg <= 0.0) {
                    CalibrationNotDone(r, run, "KdG не вычисляется", "KdG cannot be computed", range);
                    return;
                }
                image().SetF64(cal::KdG, range, kdg);
                ShowCalibrationValue(panel, CGN2_U, m);
                ShowCalibrationValue(panel, CGN2_Kd, kdg);
                if (CalibrationStopped(r, run)) return;
            }
        }
        if (all || chosen > 3) {
            std::vector<int> high;
            if (all) high = {5, 6, 7};
            else high = {chosen};
            for (int range : high) {
                CalibrationSwitchRange(r, run, range);
                image().SetU16(cal::capU, range, kDefaultCapU[range]);
                image().SetF64(cal::KdG, range, kDefaultKdG[range]);
                ShowSource(r, range);
                if (CalibrationStopped(r, run)) return;
                if (!InputTo(r, run, 1.0, nullptr) ||
                    tolvar_CPUG_grubo_to4no(r, signal, range, 1, 0.0, kZeroSourceValue) != 0 ||
                    !InputTo(r, run, kTestVoltage[range], nullptr) ||
                    tolvar_CPUG_grubo_to4no(r, signal, range, 0, kTestVoltage[range], kSpanSourceValue) != 0)
                    return;
                ShowCalibrationValue(panel, CGN2_Kd, image().F64(cal::KdG, range));
                if (CalibrationStopped(r, run)) return;
            }
        }
    }();
    // The source and the input go off whatever happened, once each.
    CalibrationCall(r, run, "tolvar_offGenerator", [&] { return tolvar_offGenerator(s); });
    CalibrationCall(r, run, "tolvar_configInput",
                    [&] { return tolvar_configInput(s, run->Input, 0, 0, 0, 0, nullptr, nullptr); });
    r->SettingsChanged = 1;
    return run->Outcome;
}

int ClbrG2Callback(int panel, int control, int event, void *callbackData, int, int) {
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    if (event != kEvCommit || CalibrationCommandRefused(r)) {
        SyncCalibrationToggle(r, panel, control);
        return 0;
    }
    const bool signal = IsChannelSignal(r->CurrentChannelSignal);
    RunCalibrationMode(r, kProcedurePulseSource);
    SyncCalibrationToggle(r, panel, control);
    return signal ? 0 : -1;
}

int GUK2Callback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    if (!IsChannelSignal(r->CurrentChannelSignal)) return -1;
    r->LastDriverStatus = 0;
    if (control != CGN2_capU && control != CGN2_capC && control != CGN2_Kd) return 0;
    if (CalibrationCommandRefused(r)) return 0;
    const int range = CalibrationRange(r);
    if (range > 7) {
        ShowCalibrationMessage(r, kMessageSourceRange);
        return 0;
    }
    const CalibrationImage im = SessionCalibrationImage(r);
    if (!im.Valid()) {
        ShowCalibrationMessage(r, kMessageNoImage);
        return 0;
    }
    double v = NAN;
    GetCtrlValue(panel, control, &v);
    if (control == CGN2_Kd) {
        if (!std::isfinite(v) || v <= 0.0) {
            ShowCalibrationValue(panel, control, im.F64(cal::KdG, range));
            ShowInvalidCalibrationValue(r, "Kd", "for Kd", "допустимо конечное число больше 0",
                                        "allowed a finite number above 0");
            return 0;
        }
        im.SetF64(cal::KdG, range, v);
    } else {
        // The field holds a 16-bit code of its own.
        im.SetU16(control == CGN2_capU ? cal::capU : cal::capC, range, uint16_t(std::lround(v)));
    }
    r->SettingsChanged = 1;
    return 0;
}

int GGnr2Callback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    if (!IsChannelSignal(r->CurrentChannelSignal)) return -1;
    r->LastDriverStatus = 0;
    if (!SessionCalibrationImage(r).Valid()) {
        ShowCalibrationMessage(r, kMessageNoImage);
        return 0;
    }
    ShowSource(r, std::clamp(CalibrationRange(r), 0, 7));
    return 0;
}
