#pragma once
// The pulse measurement of one signal of the oscillogram over the session's pulse region: pass 1
// fills the pulse table and gives the period and duty ratio, pass 2 (against the record's mean,
// with feet) and the reference's pass give the delay and the phase.
//
// The measurement reads and writes the session's pulse fields and the signals' pulse records
// itself; everything it needs of the panel (view 0's time base, the samples, the settings, the
// table, the indicators, the marks, the progress stage and messages) goes through a
// PulseMeasureHost, which the panel binds to its controls and the tests replace.

#include <cstdint>

#include "analysis/pulse_analysis.h"

struct SessionRecord;
struct SignalRecord;

// The four result indicators of the additional measurements.
enum class PulseIndicator { Period, DutyRatio, Phase, Delay };

// Kinds of pulse marks on the oscillogram.
constexpr int kPulseMarksPoints = 0;
constexpr int kPulseMarksPhase = 1;
constexpr int kPulseMarksDelay = 2;

// Rows of the pulse table.
enum class PulseTableRow { Mean, Pulse };

class PulseMeasureHost {
public:
    virtual ~PulseMeasureHost() = default;
    // View 0: its sample interval (s) and its number of points.
    virtual double SampleInterval() = 0;
    virtual uint32_t RecordPoints() = 0;
    // Samples start .. start + *n - 1 of the signal's waveform at full resolution: *samples and
    // the decimation factor; *n may come back smaller. *owned tells whether the block must be
    // given back through ReleaseSamples. False when the samples cannot be had.
    virtual bool GetSamples(SignalRecord *signal, int64_t start, int64_t *n, double **samples, double *factor,
                            bool *owned) = 0;
    virtual void ReleaseSamples(double *samples) = 0;
    // Resizes the signal's Pulses to count records (the old block is freed when that fails:
    // Pulses null). False on failure.
    virtual bool ResizePulses(SignalRecord *signal, int32_t count) = 0;

    // The settings as they stand in the panes.
    virtual int32_t Polarity() = 0;
    virtual int32_t MaximumCount() = 0;
    virtual double DurationLimit() = 0;
    virtual double ZeroLevel() = 0;
    virtual double AmplitudeLimit() = 0;
    virtual bool ReferenceEdgeRising() = 0;
    virtual bool SignalEdgeRising() = 0;
    // The flag that a stop request raises (may be null), read by the scans after they let
    // pending events run.
    virtual const int16_t *StopFlag() = 0;

    // The pulse table: delete every row; insert count empty rows at row 1; fill a row (1-based)
    // with the seven values of the columns (the host formats and labels them; a pulse row is
    // labelled by its pulse number).
    virtual void ClearTable() = 0;
    virtual void InsertTableRows(int count) = 0;
    virtual void SetTableRow(int row, PulseTableRow kind, int pulseNumber, const double values[7]) = 0;
    // Rounds a value to what its column shows.
    virtual double RoundValue(int style, double value, int decimals) = 0;

    virtual void SetIndicator(PulseIndicator indicator, double value) = 0;
    virtual void PlotMarks(SignalRecord *signal, int kind) = 0;
    virtual void BeginStage(SignalRecord *signal, uint32_t units) = 0;
    // "It is impossible to execute pulse measurement for this data size."
    virtual void ShowSizeMessage() = 0;
    // "No data %s" with the signal's name.
    virtual void ShowNoDataMessage(SignalRecord *signal) = 0;
};

// Records of 2^25 samples or more are not measured.
constexpr int64_t kPulseMeasureMaxSamples = int64_t{1} << 25;

// The measurement. Nothing happens while another measurement or pulse analysis runs (the scans
// let events run, so a callback can start one inside another). The stage it begins stays open;
// the caller ends it.
void RunPulseMeasurement(SessionRecord *session, PulseMeasureHost &host);

// True while a measurement runs.
bool PulseMeasurementRunning();

// Period (s) of the signal's pulse records (NaN for fewer than 3) and phase (degrees) of the
// measured signal's records against the reference's (NaN when it cannot be determined; the pair
// found goes to the session's PhaseMarks). The analysis interval is view 0's sample interval x
// factor, the decimation factor of the samples that were analysed.
double ComputePulsePeriod(SessionRecord *session, SignalRecord *signal, int32_t polarity, double factor = 1.0);
double ComputePulsePhase(SessionRecord *session, SignalRecord *measured, SignalRecord *reference,
                         double referencePeriod, int32_t polarity, double factor = 1.0);

// The marks of no measurement: no phase pair, no delay pair.
void ResetPulseMarks(double delayMarks[4], double phaseMarks[2]);
