// The comparator thresholds of one input (or of the start input): the 12-bit code at which each
// comparator switches with the input at 0 V and at a test level, stored as the zero codes and the
// codes-per-volt factors; and the toggle "Калибр.L" that runs it alone.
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

constexpr double kGeneratorHz = 1e7;
// The factor F of the test levels, by input range.
constexpr double kTestLevelFactor[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

struct ThresholdControls {
    int state, zero1, zero2, level1, level2, k1, k2;
};
constexpr ThresholdControls kAdcControls{CACP_ST, CACP_capL10, CACP_capL20, CACP_capL1, CACP_capL2, CACP_KL1, CACP_KL2};
constexpr ThresholdControls kStartControls{CB_ST, CB_capL10, CB_capL20, CB_capL1, CB_capL2, CB_KL1, CB_KL2};

}  // namespace

int32_t tolvar_getStateCPL(SessionRecord *r, SignalRecord *, int panel, uint16_t codes[2], int which, int input) {
    CalibrationRun *run = r ? r->ActiveCalibration : nullptr;
    if (!run || !codes) return -1;
    const uint32_t s = run->Session;
    const ThresholdControls &c = input == 2 ? kStartControls : kAdcControls;
    codes[0] = codes[1] = 0x800;
    for (uint16_t bit = 0x800; bit != 0;) {
        const double levels[2] = {double(codes[0]), double(codes[1])};
        if (!CalibrationCall(r, run, "tolvar_configLevels",
                             [&] { return tolvar_configLevels(s, int16_t(input), 1, levels); }) ||
            !CalibrationCall(r, run, "tolvar_config", [&] { return tolvar_config(s); }) ||
            !CalibrationCall(r, run, "tolvar_configL", [&] { return tolvar_configL(s); }))
            return run->Outcome;
        Delay(1.0);
        uint32_t state = 0;
        if (!CalibrationCall(r, run, "tolvar_statL_Q", [&] { return tolvar_statL_Q(s, &state); })) return run->Outcome;
        if ((state & 0xFFFF) == 0) codes[0] = uint16_t(codes[0] & ~bit);
        if ((state >> 16) == 0) codes[1] = uint16_t(codes[1] & ~bit);
        ShowCalibrationValue(panel, c.state, double((state & 0xFFFF) | (state >> 16)));
        ShowCalibrationValue(panel, which ? c.level1 : c.zero1, codes[0]);
        ShowCalibrationValue(panel, which ? c.level2 : c.zero2, codes[1]);
        if (CalibrationStopped(r, run)) return run->Outcome;
        bit = uint16_t(bit >> 1);
        codes[0] = uint16_t(codes[0] | bit);
        codes[1] = uint16_t(codes[1] | bit);
    }
    return 0;
}

int32_t CalibrateThresholds(SessionRecord *r, SignalRecord *signal, int range, int imp, int input, int panel) {
    CalibrationRun *run = r ? r->ActiveCalibration : nullptr;
    if (!run || range < 0 || range >= kInputRangeCount || input < 0 || input > 2) return -1;
    const uint32_t s = run->Session;
    const ThresholdControls &c = input == 2 ? kStartControls : kAdcControls;
    const double R = InputRangeTable[range], F = kTestLevelFactor[range];
    double zero = 0.0;
    auto generator = [&](double level) {
        return CalibrationCall(r, run, "tolvar_setGenerator", [&] {
            return tolvar_setGenerator(s, int16_t(input), int16_t(imp + 1), 0, 1, &level, kGeneratorHz);
        });
    };
    if (!CalibrationTimebase(r, run) ||
        !CalibrationCall(r, run, "tolvar_configEvents",
                         [&] { return tolvar_configEvents(s, int16_t(input), 0, 0, 0, 0, nullptr, nullptr); }) ||
        !CalibrationCall(r, run, "tolvar_configTrigger", [&] { return tolvar_configTrigger(s, 1, 0); }))
        return run->Outcome;
    if (input < 2) {
        double range_ = R;
        if (!CalibrationCall(r, run, "tolvar_configInput", [&] {
                return tolvar_configInput(s, int16_t(input), 1, 0, int16_t(imp), 4, &range_, &zero);
            }))
            return run->Outcome;
    } else if (!CalibrationCall(r, run, "tolvar_configInputEx",
                                [&] { return tolvar_configInputEx(s, int16_t(imp)); })) {
        return run->Outcome;
    }
    if (!CalibrationCall(r, run, "tolvar_configTrigger", [&] { return tolvar_configTrigger(s, 1, 0); }) ||
        !generator(0.0))
        return run->Outcome;

    uint16_t z[2] = {0, 0}, t[2] = {0, 0};
    if (tolvar_getStateCPL(r, signal, panel, z, 0, input) != 0) return run->Outcome;
    // The start input has one element, whatever the range and impedance.
    const int el =
        input == 2 ? cal::InputElement(cal::capL10, 2, 0, 0) : cal::InputElement(cal::capL10, input, range, imp);
    const CalibrationImage im = SessionCalibrationImage(r);
    im.SetU16(cal::capL10, el, z[0]);
    im.SetU16(cal::capL20, el, z[1]);

    const double level = input == 2 ? 4.0 : (imp == 0 ? R / 2.0 : R);
    if (!generator(level)) return run->Outcome;
    if (tolvar_getStateCPL(r, signal, panel, t, 1, input) != 0) return run->Outcome;

    // Code differences, signed, per volt of the test level as the table scales it.
    const double divisor = input == 2 ? 1312.0 : F * ((R / 2.0) / R) * 0.2 * 4096.0;
    const double k1 = (int(t[0]) - int(z[0])) / divisor, k2 = (int(t[1]) - int(z[1])) / divisor;
    im.SetF64(cal::KL1, el, k1);
    im.SetF64(cal::KL2, el, k2);
    ShowCalibrationValue(panel, c.k1, k1);
    ShowCalibrationValue(panel, c.k2, k2);
    ProcessSystemEvents();
    return 0;
}

int32_t ThresholdCalibration(SessionRecord *r, CalibrationRun *run, bool startInput) {
    const int range = startInput ? 0 : run->Range, imp = startInput ? 0 : run->Impedance;
    r->CalibrationMode = 1;
    char text[300];
    std::snprintf(text, sizeof text, "Калибровка порогов %s", startInput ? "СВ" : run->Signal->Name.c_str());
    BeginStage(r, StageCalibration, r->Config.Timebases[kViewOscillogram].Points, text,
               startInput ? 0xFF : static_cast<int>(run->Signal->Colour));
    const int32_t status = CalibrateThresholds(r, run->Signal, range, imp, startInput ? 2 : run->Input,
                                               startInput ? r->CalThresholdPanel : r->CalAdcPanel);
    EndStage(r);
    r->CalibrationMode = 0;
    return status;
}

int cbLCallback(int panel, int control, int event, void *callbackData, int, int) {
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    if (event != kEvCommit) {
        if (control != 0) SyncCalibrationToggle(r, panel, control);
        return 0;
    }
    const bool signal = IsChannelSignal(r->CurrentChannelSignal);
    if (control == 0) {
        // The start input, as the calibrate button runs it in mode 4.
        if (!CalibrationCommandRefused(r)) RunCalibrationMode(r, kProcedureStartThresholds);
        return signal ? 0 : -1;
    }
    CalibrationRun *run = StartCalibrationRun(r, kProcedureThresholds, panel, control);
    if (!run) {
        SyncCalibrationToggle(r, panel, control);
        return signal ? 0 : -1;
    }
    r->LastDriverStatus = 0;
    ThresholdCalibration(r, run, false);
    FinishCalibrationRun(r, run);
    return 0;
}
