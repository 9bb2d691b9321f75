// The calibration of the built-in DC voltage source (panel CGNR), by hand: the source is set to
// zero, to the positive and to the negative nominal value of the range, the operator types what
// an external voltmeter reads, and the range's offset and two gains follow.
#include <cmath>

#include "drivers/tolvar_32.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "instrument/calibration.h"
#include "instrument/module_config.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"

namespace {

constexpr int kPoints[3] = {CGNR_DDo, CGNR_DKp, CGNR_DKm};  // zero, positive, negative
constexpr double kGeneratorHz = 1e7;

// The range's multiplier of the DAC span: 1 up to 1 V, 5 above.
double SpanFactor(int r) { return r <= 4 ? 1.0 : 5.0; }

const char *PointName(int point) { return point == CGNR_DKp ? "dK+" : point == CGNR_DKm ? "dK-" : "dDo"; }

// A command of the panel that another calibration's run must not disturb.
bool OtherRunRefuses(SessionRecord *r) {
    if (!r->ActiveCalibration || r->ActiveCalibration->Procedure == kProcedureVoltageSource) return false;
    ShowCalibrationMessage(r, kMessageBusy);
    return true;
}

// The source range, with the message for one the source does not have.
bool SourceRange(SessionRecord *r, int *range) {
    *range = CalibrationRange(r);
    if (*range > 7) {
        ShowCalibrationMessage(r, kMessageSourceRange);
        return false;
    }
    if (!SessionCalibrationImage(r).Valid()) {
        ShowCalibrationMessage(r, kMessageNoImage);
        return false;
    }
    return true;
}

void SetEntryShown(SessionRecord *r, int shown) {
    const int panel = r->CalSourcePanel;
    if (panel <= 0) return;
    SetCtrlAttr(panel, CGNR_Uout, CtrlAttr::Visible, shown);
    SetCtrlAttr(panel, CGNR_VVOD, CtrlAttr::Visible, shown);
}

void SetPoint(SessionRecord *r, int point) { KGCallback(r->CalSourcePanel, point, kEvCommit, r, 0, 0); }

}  // namespace

int KGCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r || (control != CGNR_DDo && control != CGNR_DKp && control != CGNR_DKm)) return 0;
    if (OtherRunRefuses(r)) return 0;
    int range = 0;
    if (!SourceRange(r, &range)) return 0;
    r->CurrentSourcePoint = control;
    for (int p : kPoints) SetCtrlValue(panel, p, p == control ? 1 : 0);
    SetCtrlAttr(panel, CGNR_KUo, CtrlAttr::Dimmed, control == CGNR_DDo ? 0 : 1);
    SetCtrlAttr(panel, CGNR_KUp, CtrlAttr::Dimmed, control == CGNR_DKp ? 0 : 1);
    SetCtrlAttr(panel, CGNR_KUm, CtrlAttr::Dimmed, control == CGNR_DKm ? 0 : 1);
    SignalRecord *signal = r->CurrentChannelSignal;
    if (!IsChannelSignal(signal)) return -1;
    r->LastDriverStatus = 0;

    const CalibrationImage im = SessionCalibrationImage(r);
    const double nominal = kSourceNominal[range];
    const double v = control == CGNR_DDo ? 0.0 : control == CGNR_DKp ? nominal : -nominal;
    const double m = SpanFactor(range);
    const double k = v <= 0.0 ? im.F64(cal::KUm, range) : im.F64(cal::KUp, range);
    const double exact = 32768.0 + k * v / (5.0 * m) * 65536.0 - im.F64(cal::KUo, range);
    if (!std::isfinite(exact)) {
        const std::string ru = std::string("кода ЦАП точки ") + PointName(control),
                          en = std::string("for the DAC code of point ") + PointName(control);
        ShowInvalidCalibrationValue(r, ru.c_str(), en.c_str(), "коэффициенты KUo, KUp, KUm дают не число",
                                    "the coefficients KUo, KUp, KUm give no number");
        return 0;
    }
    // The nearest code, held to the DAC's span rather than wrapped to its other end.
    const double code = std::clamp(std::round(exact), 0.0, 65535.0);
    const uint32_t session = signal->Channel->Module->DriverSession;
    if (IsRealSession(session)) {
        const int32_t status =
            CheckDriverStatus(r, session, "tolvar_setGenerator",
                              tolvar_setGenerator(session, 2, 1, int16_t(range + 1), 1, &code, kGeneratorHz));
        if (status != 0) {
            CalibrationRun *run = r->ActiveCalibration;
            if (run) CalibrationFailed(run, status);
            return 0;
        }
    }
    SetCtrlValue(panel, CGNR_Uout, v);
    ProcessSystemEvents();
    return 0;
}

int32_t VoltageSourceCalibration(SessionRecord *r, CalibrationRun *run) {
    const int panel = r->CalSourcePanel, range = run->Range;
    const CalibrationImage im = SessionCalibrationImage(r);
    im.SetF64(cal::KUo, range, 0.0);
    im.SetF64(cal::KUp, range, 1.0);
    im.SetF64(cal::KUm, range, 1.0);
    ShowCalibrationValue(panel, CGNR_KUo, 0.0);
    ShowCalibrationValue(panel, CGNR_KUp, 1.0);
    ShowCalibrationValue(panel, CGNR_KUm, 1.0);
    bool stopped = false;
    r->LastDriverStatus = 0;
    for (int point : kPoints) {
        if (panel > 0) {
            for (int p : kPoints) SetCtrlValue(panel, p, p == point ? 1 : 0);
            SetEntryShown(r, 1);
            SetActiveCtrl(panel, CGNR_Uout);
        }
        SetPoint(r, point);
        if (run->Outcome != 0 && !stopped) break;
        // The operator's reading: until "Ввод" hides the entry. After a stop the remaining
        // points are still set, but not awaited.
        while (!stopped && panel > 0) {
            int shown = 0;
            GetCtrlAttr(panel, CGNR_Uout, CtrlAttr::Visible, &shown);
            if (!shown) break;
            if (CalibrationStopped(r, run)) stopped = true;
            else if (run->Outcome != 0) break;
            else SleepMs(5);
        }
        if (run->Outcome != 0 && !stopped) break;
    }
    if (panel > 0) {
        for (int p : kPoints) SetCtrlValue(panel, p, p == CGNR_DDo ? 1 : 0);
        SetEntryShown(r, 0);
    }
    CalibrationStopped(r, run);
    return run->Outcome;
}

int ClbrG1Callback(int panel, int control, int event, void *callbackData, int, int) {
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    if (event != kEvCommit || CalibrationCommandRefused(r)) {
        SyncCalibrationToggle(r, panel, control);
        return 0;
    }
    RunCalibrationMode(r, kProcedureVoltageSource);
    SyncCalibrationToggle(r, panel, control);
    return 0;
}

int GUCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    if (OtherRunRefuses(r)) return 0;
    if (IsChannelSignal(r->CurrentChannelSignal)) {
        r->LastDriverStatus = 0;
        int range = 0;
        if (!SourceRange(r, &range)) return 0;
        double u = NAN;
        GetCtrlValue(panel, CGNR_Uout, &u);
        const CalibrationImage im = SessionCalibrationImage(r);
        const double nominal = kSourceNominal[range], m = SpanFactor(range);
        const int point = r->CurrentSourcePoint;
        // A reading that cannot be one keeps the entry shown for another.
        bool ok = std::isfinite(u);
        if (point == CGNR_DKm) ok = ok && u < 0.0;
        else if (point == CGNR_DKp) ok = ok && u > 0.0;
        else ok = ok && std::fabs(u) < 2.5 * m;
        if (!ok) {
            char bound[96];
            std::snprintf(bound, sizeof bound, "%g", 2.5 * m);
            const std::string ru = point == CGNR_DKm ? std::string("допустимо конечное отрицательное число")
                                   : point == CGNR_DKp ? std::string("допустимо конечное положительное число")
                                                       : "допустимо по модулю меньше " + std::string(bound) + " В";
            const std::string en = point == CGNR_DKm   ? std::string("allowed a finite negative number")
                                   : point == CGNR_DKp ? std::string("allowed a finite positive number")
                                                       : "allowed below " + std::string(bound) + " V in magnitude";
            const std::string fieldRu = std::string("показания в точке ") + PointName(point);
            const std::string fieldEn = std::string("for the reading at point ") + PointName(point);
            ShowInvalidCalibrationValue(r, fieldRu.c_str(), fieldEn.c_str(), ru.c_str(), en.c_str());
            return 0;
        }
        if (point == CGNR_DKm) {
            im.SetF64(cal::KUm, range, -nominal / u);
            ShowCalibrationValue(panel, CGNR_KUm, -nominal / u);
        } else if (point == CGNR_DKp) {
            im.SetF64(cal::KUp, range, nominal / u);
            ShowCalibrationValue(panel, CGNR_KUp, nominal / u);
        } else {
            const double kuo = im.F64(cal::KUp, range) * (u / (m * 5.0)) * 65536.0;
            im.SetF64(cal::KUo, range, kuo);
            ShowCalibrationValue(panel, CGNR_KUo, kuo);
        }
        SetPoint(r, point == CGNR_DKm || point == CGNR_DKp ? point : CGNR_DDo);
        ProcessSystemEvents();
    }
    Delay(0.2);
    SetEntryShown(r, 0);
    return 0;
}

int GUopmCallback(int panel, int control, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    if (!IsChannelSignal(r->CurrentChannelSignal)) return -1;
    r->LastDriverStatus = 0;
    if (OtherRunRefuses(r)) return 0;
    int range = 0;
    if (!SourceRange(r, &range)) return 0;
    const CalibrationImage im = SessionCalibrationImage(r);
    const cal::Field *field = control == CGNR_KUp ? &cal::KUp : control == CGNR_KUm ? &cal::KUm : &cal::KUo;
    if (control != CGNR_KUp && control != CGNR_KUm && control != CGNR_KUo) return 0;
    double v = NAN;
    GetCtrlValue(panel, control, &v);
    const bool offset = control == CGNR_KUo;
    if (!std::isfinite(v) || (offset ? std::fabs(v) > 32767.0 : v <= 0.0)) {
        ShowCalibrationValue(panel, control, im.F64(*field, range));
        const std::string en = std::string("for ") + field->name;
        ShowInvalidCalibrationValue(r, field->name, en.c_str(),
                                    offset ? "допустимо от -32767 до 32767" : "допустимо конечное число больше 0",
                                    offset ? "allowed -32767 to 32767" : "allowed a finite number above 0");
        return 0;
    }
    im.SetF64(*field, range, v);
    SetPoint(r, control == CGNR_KUp ? CGNR_DKp : control == CGNR_KUm ? CGNR_DKm : CGNR_DDo);
    return 0;
}
