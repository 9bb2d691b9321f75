#pragma once
// The calibrations of the module. They work on the image of the module's calibration memory that
// the session holds (CalibrationImagePointer; layout in drivers/tolvar_calibration.h); the driver
// applies that image whenever it configures the module, and only the write button of the
// calibration toolbar puts it into the module's memory.
//
// Every automatic or manual calibration is one run: it starts only when it can finish (the panel
// idle, a calibrated signal chosen, for the procedures that measure a slot of that signal in the
// oscillogram and a record held in memory, an image at hand), takes its signal, input, module,
// impedance and range once, keeps a copy of the image, and either completes and keeps what it
// wrote or ends early (Stop, a quit request, a failed measurement or driver call, a search that
// did not converge, a factor that cannot be computed) and puts the copy back. Either way the
// module is reset and marked for reconfiguration at the end.
//
// One procedure per file: calibration_adc.cpp (the ADC panel CACP), calibration_thresholds.cpp
// (comparator thresholds, also of the start input), calibration_filter.cpp (offset codes of the
// filter), calibration_voltage_source.cpp (panel CGNR), calibration_pulse_source.cpp (panel
// CGN2); calibration_control.cpp holds the memory buttons, the mode ring, the calibrate button and
// the refresh of the four panels; calibration_run.cpp the run and the routines the procedures
// share.

#include <cstdint>
#include <string>

#include "drivers/tolvar_calibration.h"
#include "instrument/module_config.h"

struct SessionRecord;
struct SignalRecord;
struct ModuleEntry;

namespace cal = tolvar_calibration;

// What a run calibrates: the modes of the ring CMOD_CMOD (1..4), then the two toggles of the ADC
// panel that run on their own.
enum CalibrationProcedure : int32_t {
    kProcedureVoltageSource = 1,
    kProcedurePulseSource = 2,
    kProcedureAdc = 3,
    kProcedureStartThresholds = 4,
    kProcedureThresholds = 5,  // "Калибр.L"
    kProcedureFilter = 6,      // "Калибр.FNC"
};

// Items of the calibration toolbar by their place in its table.
enum CalibrationToolbarItem : int {
    kCalItemCalibrate = 0,
    kCalItemMode = 2,
    kCalItemSignal = 3,
    kCalItemRange = 4,
    kCalItemImpedance1M = 5,
    kCalItemImpedance50 = 6,
    kCalItemRead = 7,
    kCalItemWrite = 8,
};
constexpr int kCalibrationItemCount = 10;
// The value of the range item that stands for all ranges ("все").
constexpr int kCalibrationAllRanges = 10;
// The panel's own status for a signal whose module is not among the session's modules.
constexpr int32_t StatusModuleNotInSession = static_cast<int32_t>(0xBFFC0860);

// Nominal values of the eight ranges of the built-in sources, V.
inline constexpr double kSourceNominal[8] = {0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0};

// The range (0..9, 10 all) and the impedance (0 1 MOhm, 1 50 Ohm) of the calibration toolbar.
int CalibrationRange(const SessionRecord *record);
int CalibrationImpedance(const SessionRecord *record);

// The image as the session holds it. Accesses check their indices and the image's size; a
// refused read gives NaN (F64) or 0 (U16) and a refused write changes nothing.
struct CalibrationImage {
    uint8_t *Data = nullptr;
    int32_t Size = 0;
    bool Valid() const { return Data && Size >= cal::kImageSize; }
    double F64(const cal::Field &field, int32_t element) const;
    uint16_t U16(const cal::Field &field, int32_t element) const;
    bool SetF64(const cal::Field &field, int32_t element, double value) const;
    bool SetU16(const cal::Field &field, int32_t element, uint16_t value) const;
};
CalibrationImage SessionCalibrationImage(SessionRecord *record);

// The calibrations' messages to the operator (in the panel's language).
enum CalibrationMessage : int {
    kMessageBusy,           // the panel is busy
    kMessageNoSignal,       // no calibrated signal
    kMessageNotShown,       // the signal (arg) is not in the oscillogram
    kMessageRecordTooLong,  // the oscillogram's record is not held in memory
    kMessageAllRanges,      // "all" chosen where one range is needed
    kMessageSourceRange,    // a range the built-in sources do not have
    kMessageNoImage,        // no calibration memory image
    kMessageNotConnected,   // the write without a module
};
void ShowCalibrationMessage(SessionRecord *record, CalibrationMessage message, const char *arg = "");
// "Invalid value <field>: <allowed>." in the panel's language.
void ShowInvalidCalibrationValue(SessionRecord *record, const char *fieldRu, const char *fieldEn, const char *allowedRu,
                                 const char *allowedEn);

// One run (the session's ActiveCalibration while it lasts).
struct CalibrationRun {
    int32_t Procedure = 0;
    SignalRecord *Signal = nullptr;
    ModuleEntry *Module = nullptr;
    int32_t ModuleIndex = 0;  // of the module among the session's modules
    uint32_t Session = 0;     // the module's driver session
    int16_t Input = 0;        // of the signal
    int16_t Impedance = 0;    // the calibration toolbar's, at the start
    int32_t Range = 0;        // the calibration toolbar's, at the start
    // The first failure: a driver status, or -1 for a stop or a measurement given up; 0 while the
    // run goes well.
    int32_t Outcome = 0;
    std::string Failure;  // what failed, for the message that the coefficients are unchanged
    int32_t FailureRange = -1;
    uint8_t Saved[cal::kImageSize] = {};
    int32_t SavedEnabled[kCalibrationItemCount] = {};
    int32_t TogglePanel = 0, ToggleControl = 0;  // the toggle that is on while the run lasts
};

// Starts a run of the procedure when it can finish; otherwise tells the operator why (busy, no
// signal, signal not in the oscillogram, record too long, no image) and returns null. The toggle
// (panel and control, 0 for none) is on while the run lasts. The caller sets CalibrationMode and
// its stage.
CalibrationRun *StartCalibrationRun(SessionRecord *record, int32_t procedure, int togglePanel, int toggleControl);
// Ends the run: a run that did not complete gets its image back (the panels are refreshed and a
// search or factor that failed is named); then the module is reset, SettingsChanged set,
// CalibrationMode cleared, the toolbar items and the toggle restored; the run is deleted and the
// panel left idle (its read lamps out, not running, whatever the repeat mode).
void FinishCalibrationRun(SessionRecord *record, CalibrationRun *run);
// Whether a calibration command must wait: while a run lasts, tells the operator and returns
// true.
bool CalibrationCommandRefused(SessionRecord *record);
// Shows the toggle in line with the run: on while its own run lasts, else off.
void SyncCalibrationToggle(SessionRecord *record, int panel, int control);

// Records a failure of the run (the first one counts); returns the status.
int32_t CalibrationFailed(CalibrationRun *run, int32_t status);
// Records a search that did not converge or a factor that cannot be computed: what (Russian and
// English, the session's language chosen) on which input range. Returns -1.
int32_t CalibrationNotDone(SessionRecord *record, CalibrationRun *run, const char *russian, const char *english,
                           int range);
// The text of an input range as the calibration toolbar's range menu reads it.
std::string CalibrationRangeText(SessionRecord *record, int range);

// A checked driver call of a run: made only for a real driver session (the module's, or the one
// given), under the driver-call rule; a failure ends the run. True when it succeeded or was not
// made.
template <class Call>
bool CalibrationCallOn(SessionRecord *record, CalibrationRun *run, uint32_t session, const char *name, Call &&call) {
    if (!IsRealSession(session)) return true;
    const int32_t status = CheckDriverStatus(record, session, name, call());
    if (status == 0) return true;
    CalibrationFailed(run, status);
    return false;
}
template <class Call>
bool CalibrationCall(SessionRecord *record, CalibrationRun *run, const char *name, Call &&call) {
    return CalibrationCallOn(record, run, run->Session, name, static_cast<Call &&>(call));
}
// An unchecked call: made only for a real driver session; its status is not looked at.
template <class Call>
void CalibrationUnchecked(uint32_t session, Call &&call) {
    if (IsRealSession(session)) call();
}

// One acquisition of the run: tolvar_config (checked or not), the pause, tolvar_trigger (checked
// or not), WaitAndReadSignals and the redraw of the signal, which takes the readings; with
// redrawFirst the redraw comes before the wait (the readings then come from the record before).
// 0, or the failure (recorded; a failed read is reported unless the wait reported it).
int32_t CalibrationAcquire(SessionRecord *record, CalibrationRun *run, double pause, bool checkConfig,
                           bool checkTrigger, bool redrawFirst = false);
// The second half of an acquisition: WaitAndReadSignals and the redraw (before the wait with
// redrawFirst). 0, or the failure (recorded).
int32_t CalibrationRead(SessionRecord *record, CalibrationRun *run, bool redrawFirst = false);
// The readings of the ADC panel: the mean (CACP_VALUE) and the four parts (n 1..4).
double CalibrationMean(SessionRecord *record);
double CalibrationPartReading(SessionRecord *record, int n);
// Lets pending events run; true (the run recorded as stopped) when the run must end.
bool CalibrationStopped(SessionRecord *record, CalibrationRun *run);
// The time base of view 0 to the module (tolvar_configTime, checked).
bool CalibrationTimebase(SessionRecord *record, CalibrationRun *run);
// Switches the signal and the calibration toolbar to input range k (the range menus' item k + 3).
void CalibrationSwitchRange(SessionRecord *record, CalibrationRun *run, int k);
// Shows a value in a numeric field of a calibration panel.
void ShowCalibrationValue(int panel, int control, double value);

// One part of the ADC part search: its code (0..255), the passes on which its reading changed
// sides of the target, the passes in a row on the target. A part has finished at three.
struct PartSearchState {
    uint16_t Code = 128;
    int Passes = 0;
    int Hits = 0;
};
// One pass for one part, e the reading's distance from the target now and before the one
// before: the code steps by one against e's side (held within 0..255); a change of side counts, a
// reading on the target counts when the one before was off it, and three on the target in a row
// finish the part.
void PartSearchStep(double e, double before, PartSearchState *part);

// The procedures, run inside their run (calibration_*.cpp); each returns 0 or the failure.
int32_t AdcCalibration(SessionRecord *record, CalibrationRun *run);
int32_t VoltageSourceCalibration(SessionRecord *record, CalibrationRun *run);
int32_t PulseSourceCalibration(SessionRecord *record, CalibrationRun *run);
// Thresholds of the start input (control 0) or of the signal's input (the toggle), inside their
// own stage.
int32_t ThresholdCalibration(SessionRecord *record, CalibrationRun *run, bool startInput);
// The calibrate button's steps for a mode (1..4): the run, CalibrationMode, stage 12, the
// procedure, the end. Does nothing when the run cannot start.
void RunCalibrationMode(SessionRecord *record, int mode);

// Routines the procedures share (their names are the panel's own, after the driver's prefix).
// The offset code of the filter path: OFS_FNC for bandwidth 4, else OFS. 0, or the failure.
int32_t tolvar_calcKsmFNC(SessionRecord *record, SignalRecord *signal, int range, int16_t imp, int moduleIndex,
                          int bandwidth);
// Zero codes and factors of the comparators of one input (2 the start input). 0, or the failure.
int32_t CalibrateThresholds(SessionRecord *record, SignalRecord *signal, int range, int imp, int input, int panel);
// Both 12-bit comparator codes by successive approximation; which 0 the zero codes, 1 the codes
// at the test level. 0, or the failure (-1 after a stop).
int32_t tolvar_getStateCPL(SessionRecord *record, SignalRecord *signal, int panel, uint16_t codes[2], int which,
                           int input);
// One measurement of the signal's channel: the mean of the four part readings. 0, the failure,
// or StatusModuleNotInSession.
int32_t tolvar_clbrCH(SessionRecord *record, SignalRecord *signal, double *result);
// Searches capU (which 0) or capC of source range r until the measurement meets the target.
int32_t tolvar_CPUG_grubo_to4no(SessionRecord *record, SignalRecord *signal, int r, int which, double target,
                                uint16_t sourceValue);

// Copies the part switches of the ADC panel into the sub-trace entries of the signal's slot in
// view 0.
void CopyPartSwitches(SessionRecord *record, SignalRecord *signal);
// Shows capU, capC and KdG of the calibration range (range 7 for those above) on panel CGN2; no
// control binds it.
int GGnr2Callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Shows the image on the four calibration panels (the refresh; cbACPCallback with control 0).
void RefreshCalibrationPanels(SessionRecord *record);
