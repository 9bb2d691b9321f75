#pragma once
// The pulse table's values and the train results of the pulse measurement, worked out from the
// pulse records: the rounded table values and their mean record, the duty ratio, the delay
// against a reference train, whether two periods are close enough for a phase, and the region
// of samples that a measurement covers.

#include <cstdint>
#include <functional>

#include "analysis/pulse_analysis.h"

// Number styles of the table's columns (as FormatNumber takes them).
constexpr int kPulseStyleFloating = 0;
constexpr int kPulseStyleEngineering = 2;

struct PulseColumnFormat {
    int style;
    int decimals;
};
// Columns 1..7 of the pulse table: Amplitude, Duration, StartTime, RiseTime, FallTime,
// OvershootAmplitude, OvershootDuration.
extern const PulseColumnFormat PulseTableColumns[7];

// The seven table values of a record in column order (OvershootAmplitude reads 0 when the record
// has no overshoot duration).
void PulseTableValues(const PulseRecord &record, double out[7]);

// Rounds a value to what its column shows and returns it (the panel passes FormatNumber's
// rounding).
using PulseValueRounder = std::function<double(int style, double value, int decimals)>;

// Prepares records 0 .. count - 1 for the table: a record without overshoot duration gets an
// overshoot amplitude of 0, and every table value is rounded in the record. The record at
// meanIndex gets the means of the rounded values (of the absolute values for Amplitude and
// OvershootAmplitude; StartTime 0). meanIndex must not lie within 0 .. count - 1.
void PreparePulseTable(PulseRecord *records, int32_t count, int32_t meanIndex, const PulseValueRounder &round);

// Period over the mean Duration of pulses 2 .. count (records 1 .. count - 1); NaN for 2 pulses
// or fewer.
double PulseDutyRatio(const PulseRecord *records, int32_t count, double period);

// Delay of the measured train after the reference edge: the reference's second pulse start for a
// rising reference edge, else its first pulse end; the first measured pulse whose start (rising
// signal edge) or end (falling) is not earlier gives the delay. marks (4 values) gets the
// measured pulse index (-1 when none qualifies) and its point (1 or 7), the reference pulse index
// and its point (1 and 1, or 0 and 7). NaN, marks untouched, when the reference has 2 pulses or
// fewer.
double PulseDelay(const PulseRecord *measured, int32_t measuredCount, const PulseRecord *reference,
                  int32_t referenceCount, bool referenceRising, bool signalRising, double *marks);

// Whether the measured period P is close enough to the reference period Tr for a phase: within
// 2 % of Tr and less than a whole second apart. False when either is not a number.
bool PulsePeriodsComparable(double referencePeriod, double period);

// Samples of view 0's record that a region covers: start and end are From / dt and To / dt
// rounded to the nearest integer (halves away from zero) and kept within [0, points]; count is
// end - start, 0 when end is not after start.
struct PulseSampleSpan {
    int64_t start;
    int64_t count;
};
PulseSampleSpan PulseRegionSpan(double from, double to, double dt, uint32_t points);

// The limits of a region by its mode, from view 0 (points, sample interval, first visible point,
// visible points, the two cursors' times): 0 the whole record, 1 the visible window, 2 between
// the cursors (the smaller first), 3 the typed segment, To kept within [0, points x dt] and From
// within [0, To]. from and to hold the typed segment on entry.
void PulseRegionLimits(int32_t mode, uint32_t points, double dt, int64_t firstPoint, int64_t visiblePoints,
                       double cursor0, double cursor1, double *from, double *to);

// The maximum count as the measurement uses it: at least 1.
inline int32_t PulseMaximumCount(int32_t value) { return value < 1 ? 1 : value; }
