#include "analysis/pulse_timing.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline double Foot(const PulseRecord &r) { return r.PointIndex[13]; }

// Pulses closer to the expected spacing than this many samples count as one period apart.
constexpr double kSpacingTolerance = 2.0;

}  // namespace

double PulseTrainPeriod(const PulseRecord *records, int32_t count, int32_t polarity, double interval) {
    if (!records || count < 3) return kNaN;
    const double sign = records[1].Amplitude > 0 ? 1.0 : -1.0;
    double m = 0.0;
    if (polarity == 2) {
        // Only pulses of one sign; the first spacing that contributes is taken as it is.
        int32_t last = 1;
        bool any = false;
        for (int32_t k = 2; k < count; ++k) {
            if (!(sign * records[k].Amplitude > 0)) continue;
            m = (m + Foot(records[k]) - Foot(records[last])) / (any ? 2.0 : 1.0);
            any = true;
            last = k;
        }
        if (!any) return kNaN;
    } else {
        for (int32_t k = 2; k < count; ++k) m = (m + Foot(records[k]) - Foot(records[k - 1])) / (k == 2 ? 1.0 : 2.0);
    }
    return m * interval;
}

double PulseTrainPhase(const PulseRecord *measured, int32_t measuredCount, const PulseRecord *reference,
                       int32_t referenceCount, double referencePeriod, int32_t polarity, double interval,
                       double *marks) {
    if (!measured || !reference) return kNaN;
    if (measuredCount < (polarity == 2 ? 5 : 3)) return kNaN;
    if (!(referencePeriod == referencePeriod) || !(interval > 0) || referencePeriod == 0) return kNaN;
    const double periodSamples = std::trunc(referencePeriod / interval);
    if (!std::isfinite(periodSamples)) return kNaN;

    // The first reference pulse one period after its predecessor.
    int32_t j = 1;
    while (j < referenceCount &&
           !(std::fabs(Foot(reference[j]) - Foot(reference[j - 1]) - periodSamples) <= kSpacingTolerance))
        ++j;
    if (j >= referenceCount) return kNaN;
    const double sign = reference[j].Amplitude < 0 ? -1.0 : 1.0;

    // The first measured pulse of that sign, one period after its predecessor, after that foot.
    int32_t k = 1;
    while (k < measuredCount &&
           !(std::fabs(Foot(measured[k]) - Foot(measured[k - 1]) - periodSamples) <= kSpacingTolerance &&
             sign * measured[k].Amplitude >= 0 && Foot(measured[k]) > Foot(reference[j])))
        ++k;
    if (k >= measuredCount) return kNaN;
    if (marks) {
        marks[0] = k;
        marks[1] = j;
    }

    double sum = 0.0;
    int32_t pairs = 0;
    while (k < measuredCount && j < referenceCount) {
        while (k < measuredCount && sign * measured[k].Amplitude < 0) ++k;
        if (k >= measuredCount) return kNaN;
        while (j < referenceCount && sign * reference[j].Amplitude < 0) ++j;
        if (j >= referenceCount) return kNaN;
        sum += Foot(measured[k]) - Foot(reference[j]);
        ++pairs;
        ++k;
        ++j;
    }
    double phase = 360.0 * (sum / pairs) * interval / referencePeriod;
    if (phase >= 180.0) phase -= 360.0;
    else if (phase <= -180.0) phase += 360.0;
    return phase;
}
