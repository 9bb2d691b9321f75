#include "analysis/pulse_measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/pulse_results.h"
#include "analysis/pulse_timing.h"
#include "framework/reentry_guard.h"
#include "framework/session.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool g_measuring = false;

// A sample block handed over by the host, given back on every path.
class SampleBlock {
public:
    explicit SampleBlock(PulseMeasureHost &host) : host_(host) {}
    ~SampleBlock() { Release(); }
    SampleBlock(const SampleBlock &) = delete;
    SampleBlock &operator=(const SampleBlock &) = delete;
    // Gives back the block held so far before asking for the next, so a pointer from Data() ends
    // with the next Get. After a failure Data() is null.
    bool Get(SignalRecord *signal, int64_t start, int64_t *n, double *factor) {
        Release();
        bool owned = false;
        double *samples = nullptr;
        if (!host_.GetSamples(signal, start, n, &samples, factor, &owned) || !samples) {
            // A host may hand over a block and still report failure. The members have not taken
            // it, so the destructor would miss it.
            if (samples && owned) host_.ReleaseSamples(samples);
            return false;
        }
        samples_ = samples;
        owned_ = owned;
        return true;
    }
    void Release() {
        if (samples_ && owned_) host_.ReleaseSamples(samples_);
        // Clearing the pointer lets Release run again, as it does in the destructor, without
        // giving the block back twice.
        samples_ = nullptr;
        owned_ = false;
    }
    const double *Data() const { return samples_; }

private:
    PulseMeasureHost &host_;
    double *samples_ = nullptr;
    bool owned_ = false;
};

// A waveform the measurement can use: complete, taken at view 0's sample interval, not empty.
bool Usable(const SignalRecord *signal, double dt) {
    if (!signal) return false;
    const SampleStore &store = signal->Stores[kStoreWaveform];
    return store.Complete && store.Step == dt && store.Points > 0;
}

double MeanOf(const double *x, int64_t n) {
    double sum = 0;
    for (int64_t i = 0; i < n; ++i) sum += x[i];
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

void SetIndicatorsNaN(PulseMeasureHost &host) {
    host.SetIndicator(PulseIndicator::DutyRatio, kNaN);
    host.SetIndicator(PulseIndicator::Period, kNaN);
    host.SetIndicator(PulseIndicator::Delay, kNaN);
    host.SetIndicator(PulseIndicator::Phase, kNaN);
}

// Needs a count from 1 to m and a buffer of m + 1 records. Pulse k goes to row k + 1 and rows past
// count + 1 stay empty: m = 10 and count = 3 insert 11 rows and fill 4.
void FillTable(PulseMeasureHost &host, SignalRecord *signal, int32_t count, int32_t m) {
    host.InsertTableRows(m + 1);
    PreparePulseTable(signal->Pulses, count, m,
                      [&host](int style, double v, int decimals) { return host.RoundValue(style, v, decimals); });
    double values[7];
    for (int32_t k = 1; k <= count; ++k) {
        PulseTableValues(signal->Pulses[k - 1], values);
        host.SetTableRow(k + 1, PulseTableRow::Pulse, k, values);
    }
    // The record at index m, past the last possible pulse, supplies the mean row.
    PulseTableValues(signal->Pulses[m], values);
    values[2] = 0.0;
    host.SetTableRow(1, PulseTableRow::Mean, 0, values);
}

void Measure(SessionRecord *s, PulseMeasureHost &host) {
    SignalRecord *signal = s->PulseRegion.Signal;
    const double dt = host.SampleInterval();
    if (!Usable(signal, dt)) return;

    // Marks of an earlier measurement would point at records that are about to change.
    ResetPulseMarks(s->PulseValues.DelayMarks, s->PulseValues.PhaseMarks);

    const uint32_t points = host.RecordPoints();
    const PulseSampleSpan span = PulseRegionSpan(s->PulseRegion.From, s->PulseRegion.To, dt, points);
    if (span.count >= kPulseMeasureMaxSamples) {
        host.ShowSizeMessage();
        return;
    }
    host.ClearTable();
    if (span.count <= 0) {
        // An empty region: no pulses.
        signal->PulseCount = 0;
        host.PlotMarks(signal, kPulseMarksPoints);
        SetIndicatorsNaN(host);
        return;
    }

    SampleBlock block(host);
    int64_t n = span.count;
    double factor = 1.0;
    if (!block.Get(signal, span.start, &n, &factor)) {
        host.ShowNoDataMessage(signal);
        return;
    }
    n = std::clamp<int64_t>(n, 0, span.count);
    if (!(factor > 0)) factor = 1.0;
    // The interval of the analysis, kept for the whole measurement.
    const double interval = dt * factor;
    // Times count from the region's start; a start outside the record counts from its sample.
    const double from = s->PulseRegion.From;
    const double regionStart =
        (from >= 0 && from <= static_cast<double>(points) * dt) ? from : static_cast<double>(span.start) * dt;

    const int32_t polarity = host.Polarity();
    const int32_t m = PulseMaximumCount(host.MaximumCount());
    const double durationLimit = host.DurationLimit();
    const double zeroLevel = host.ZeroLevel();
    const double amplitudeLimit = host.AmplitudeLimit();
    const int16_t *stop = host.StopFlag();

    if (!host.ResizePulses(signal, m + 1) || !signal->Pulses) {
        signal->Pulses = nullptr;
        signal->PulseCount = 0;
        return;
    }
    host.BeginStage(signal, static_cast<uint32_t>(n));

    // Pass 1: the table and the pulse points.
    const int32_t n32 = static_cast<int32_t>(n);
    int32_t count = AnalysePulses(polarity, 0, block.Data(), n32, interval, regionStart, durationLimit, zeroLevel,
                                  amplitudeLimit, signal->Pulses, m, 0, stop);
    signal->PulseCount = count;
    host.PlotMarks(signal, kPulseMarksPoints);
    SetIndicatorsNaN(host);
    if (count <= 0) return;
    FillTable(host, signal, count, m);

    const double period = PulseTrainPeriod(signal->Pulses, count, polarity, interval);
    if (count > 2) {
        host.SetIndicator(PulseIndicator::Period, period);
        host.SetIndicator(PulseIndicator::DutyRatio, PulseDutyRatio(signal->Pulses, count, period));
    }

    // Pass 2: against the record's mean, with the feet. No more records than the buffer holds,
    // whatever the count setting says by now.
    const int32_t m2 = std::min(PulseMaximumCount(host.MaximumCount()), m);
    count = AnalysePulses(polarity, 0, block.Data(), n32, interval, regionStart, durationLimit, MeanOf(block.Data(), n),
                          amplitudeLimit, signal->Pulses, m2, 1, stop);
    signal->PulseCount = count;

    // The reference.
    SignalRecord *reference = s->PulseReference;
    if (!Usable(reference, dt)) return;
    int64_t nr = n;
    double referenceFactor = 1.0;
    if (!block.Get(reference, span.start, &nr, &referenceFactor)) return;
    nr = std::clamp<int64_t>(nr, 0, n);
    host.BeginStage(reference, static_cast<uint32_t>(nr));
    if (!host.ResizePulses(reference, m + 1) || !reference->Pulses) {
        reference->Pulses = nullptr;
        reference->PulseCount = 0;
        return;
    }
    const int32_t rc =
        AnalysePulses(polarity, 0, block.Data(), static_cast<int32_t>(nr), interval, regionStart, durationLimit,
                      MeanOf(block.Data(), nr), amplitudeLimit, reference->Pulses, m, 1, stop);
    reference->PulseCount = rc;
    // The signal may have been measured as its own reference.
    count = signal->PulseCount;
    if (rc <= 2) {
        host.SetIndicator(PulseIndicator::Delay, kNaN);
        return;
    }

    const double delay = PulseDelay(signal->Pulses, count, reference->Pulses, rc, host.ReferenceEdgeRising(),
                                    host.SignalEdgeRising(), s->PulseValues.DelayMarks);
    if (!std::isnan(delay)) {
        host.SetIndicator(PulseIndicator::Delay, delay);
        host.PlotMarks(signal, kPulseMarksDelay);
        host.PlotMarks(reference, kPulseMarksDelay);
    }

    const double referencePeriod = PulseTrainPeriod(reference->Pulses, rc, polarity, interval);
    if (PulsePeriodsComparable(referencePeriod, period)) {
        const double phase = PulseTrainPhase(signal->Pulses, count, reference->Pulses, rc, referencePeriod, polarity,
                                             interval, s->PulseValues.PhaseMarks);
        host.SetIndicator(PulseIndicator::Phase, phase);
        host.PlotMarks(signal, kPulseMarksPhase);
        host.PlotMarks(reference, kPulseMarksPhase);
    }
}

}  // namespace

void ResetPulseMarks(double delayMarks[4], double phaseMarks[2]) {
    // In the delay marks -1 stands for no pair, in the phase marks NaN does.
    delayMarks[0] = -1, delayMarks[1] = 0, delayMarks[2] = -1, delayMarks[3] = 0;
    phaseMarks[0] = phaseMarks[1] = kNaN;
}

bool PulseMeasurementRunning() { return g_measuring; }

void RunPulseMeasurement(SessionRecord *session, PulseMeasureHost &host) {
    if (!session || g_measuring || PulseAnalysisRunning()) return;
    ReentryGuard hold(g_measuring);
    Measure(session, host);
}

namespace {
double AnalysisInterval(const SessionRecord *session, double factor) {
    return session->Config.Timebases[kViewOscillogram].SampleInterval * (factor > 0 ? factor : 1.0);
}
}  // namespace

// Uses the records as they stand without a new scan; after a full measurement those are the ones
// of pass 2.
double ComputePulsePeriod(SessionRecord *session, SignalRecord *signal, int32_t polarity, double factor) {
    if (!session || !signal) return kNaN;
    return PulseTrainPeriod(signal->Pulses, signal->PulseCount, polarity, AnalysisInterval(session, factor));
}

double ComputePulsePhase(SessionRecord *session, SignalRecord *measured, SignalRecord *reference,
                         double referencePeriod, int32_t polarity, double factor) {
    if (!session || !measured || !reference) return kNaN;
    return PulseTrainPhase(measured->Pulses, measured->PulseCount, reference->Pulses, reference->PulseCount,
                           referencePeriod, polarity, AnalysisInterval(session, factor),
                           session->PulseValues.PhaseMarks);
}
