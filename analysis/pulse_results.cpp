#include "analysis/pulse_results.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double *Field(PulseRecord &r, int column) {
    switch (column) {
    case 0: return &r.Amplitude;
    case 1: return &r.Duration;
    case 2: return &r.StartTime;
    case 3: return &r.RiseTime;
    case 4: return &r.FallTime;
    case 5: return &r.OvershootAmplitude;
    default: return &r.OvershootDuration;
    }
}

// A sample position from a time, kept within [0, points].
int64_t SampleAt(double time, double dt, uint32_t points) {
    const double q = time / dt;
    // Not a number, as from 0 / 0, would pass through the clamp and has no defined integer result.
    // Infinities are handled by the clamp.
    if (q != q) return 0;
    const double clamped = std::clamp(q, 0.0, static_cast<double>(points));
    return std::min<int64_t>(std::llround(clamped), points);
}

}  // namespace

const PulseColumnFormat PulseTableColumns[7] = {
    {kPulseStyleFloating, 4},    {kPulseStyleEngineering, 2}, {kPulseStyleEngineering, 2}, {kPulseStyleEngineering, 2},
    {kPulseStyleEngineering, 2}, {kPulseStyleFloating, 4},    {kPulseStyleEngineering, 2},
};

void PulseTableValues(const PulseRecord &r, double out[7]) {
    out[0] = r.Amplitude;
    out[1] = r.Duration;
    out[2] = r.StartTime;
    out[3] = r.RiseTime;
    out[4] = r.FallTime;
    out[5] = r.OvershootDuration == 0 ? 0.0 : r.OvershootAmplitude;
    out[6] = r.OvershootDuration;
}

void PreparePulseTable(PulseRecord *records, int32_t count, int32_t meanIndex, const PulseValueRounder &round) {
    // A mean record inside the range would be cleared and then added to itself. With count 0 the
    // mean stays all zeros and no division takes place.
    if (!records || meanIndex < 0 || (meanIndex < count)) return;
    PulseRecord &mean = records[meanIndex];
    for (int c = 0; c < 7; ++c) *Field(mean, c) = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        PulseRecord &r = records[k];
        // Done before the columns are summed, so a leftover amplitude cannot enter the mean. Such
        // a pulse still counts in the divisor.
        if (r.OvershootDuration == 0) r.OvershootAmplitude = 0;
        for (int c = 0; c < 7; ++c) {
            double *v = Field(r, c);
            if (round) *v = round(PulseTableColumns[c].style, *v, PulseTableColumns[c].decimals);
            if (c == 2) continue;  // the mean row shows no start time
            // Absolute values keep pulses of opposite sign from cancelling: amplitudes -2 and 4
            // give a mean of 3, not 1.
            const double shown = (c == 0 || c == 5) ? std::fabs(*v) : *v;
            *Field(mean, c) += shown / count;
        }
    }
}

double PulseDutyRatio(const PulseRecord *records, int32_t count, double period) {
    if (!records || count <= 2) return kNaN;
    double sum = 0;
    // Record 0 is left out of the sum and the divisor. Durations 1, 2 and 4 give a mean of 3, so a
    // period of 12 yields 4.
    for (int32_t k = 1; k < count; ++k) sum += records[k].Duration;
    return period / (sum / (count - 1));
}

double PulseDelay(const PulseRecord *measured, int32_t measuredCount, const PulseRecord *reference,
                  int32_t referenceCount, bool referenceRising, bool signalRising, double *marks) {
    if (!measured || !reference || referenceCount <= 2) return kNaN;
    const double edge = referenceRising ? reference[1].StartTime : reference[0].EndTime;
    // marks[1] is written only when a pulse qualifies, so test marks[0] for -1 before reading it.
    if (marks) {
        marks[0] = -1;
        marks[2] = referenceRising ? 1 : 0;
        marks[3] = referenceRising ? 1 : 7;
    }
    for (int32_t i = 0; i < measuredCount; ++i) {
        const double t = signalRising ? measured[i].StartTime : measured[i].EndTime;
        // The first hit in record order wins, so the delay is never negative: with the edge at
        // 2.0, starts at 0.5, 1.9 and 2.3 give 0.3.
        if (t >= edge) {
            if (marks) {
                marks[0] = i;
                marks[1] = signalRising ? 1 : 7;
            }
            return t - edge;
        }
    }
    return kNaN;
}

bool PulsePeriodsComparable(double referencePeriod, double period) {
    const double d = referencePeriod - period;
    // Written negated so that NaN is rejected. The next test matters for long periods: 100 s
    // against 98.5 s is within 2 % but more than a second apart.
    if (!(std::fabs(d) < 0.02 * referencePeriod)) return false;
    return std::trunc(d) == 0;
}

PulseSampleSpan PulseRegionSpan(double from, double to, double dt, uint32_t points) {
    // Each end is rounded by itself: with dt 0.001, times 0.0014 and 0.0036 become samples 1 and
    // 4, giving start 1 and count 3.
    const int64_t start = SampleAt(from, dt, points), end = SampleAt(to, dt, points);
    return PulseSampleSpan{start, end > start ? end - start : 0};
}

void PulseRegionLimits(int32_t mode, uint32_t points, double dt, int64_t firstPoint, int64_t visiblePoints,
                       double cursor0, double cursor1, double *from, double *to) {
    if (!from || !to) return;
    const double whole = static_cast<double>(points) * dt;
    switch (mode) {
    case 0: *from = 0.0, *to = whole; break;
    case 1:
        *from = static_cast<double>(firstPoint) * dt;
        *to = static_cast<double>(firstPoint + visiblePoints) * dt;
        break;
    case 2: *from = std::min(cursor0, cursor1), *to = std::max(cursor0, cursor1); break;
    case 3: {
        double t = *to, f = *from;
        if (!(t <= whole)) t = whole;  // also a value that is not a number
        if (!(t >= 0)) t = 0;
        if (!(f >= 0)) f = 0;
        if (f > t) f = t;
        *from = f, *to = t;
        break;
    }
    default: break;
    }
}
