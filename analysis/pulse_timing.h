#pragma once
// Period and phase of pulse trains, computed from their pulse records. The spacing of two pulses
// is the distance of their feet (point 13) in samples; interval is the sample interval of the
// analysis that produced the records (seconds).

#include <cstdint>

#include "analysis/pulse_analysis.h"

// Period in seconds from records 0 .. count - 1, NaN for fewer than 3 records. The first record
// never contributes; the spacings from the second record on are averaged recursively, each later
// one weighing half. With polarity 2 (both) only the pulses of the second record's sign take
// part, spaced from the previous pulse of that sign; NaN when none does.
double PulseTrainPeriod(const PulseRecord *records, int32_t count, int32_t polarity, double interval);

// Phase in degrees of the measured train against the reference train of period referencePeriod
// (seconds), in (-180, 180); positive when the measured pulses come later. NaN when it cannot be
// determined. The indices of the first paired measured and reference pulses go to marks[0] and
// marks[1] as soon as the pair is found (marks may be null).
double PulseTrainPhase(const PulseRecord *measured, int32_t measuredCount, const PulseRecord *reference,
                       int32_t referenceCount, double referencePeriod, int32_t polarity, double interval,
                       double *marks);
