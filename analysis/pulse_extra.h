#pragma once
// Operations beside the pulse analysis: edge lists built from the pulse scan, the groups of pulse
// points, a look-ahead moving average, harmonic distortion with its bars, a noise record and a
// chi-square test of normality. Like the pulse analysis they work on arrays of doubles; what is to
// be drawn comes back as coordinates, which the views plot (PlotPulseGroups and PlotHarmonics in
// views/plotting.h).

#include <cstdint>

#include "analysis/pulse_analysis.h"

// One edge of a pulse.
struct PulseEdge {
    int32_t kind;       // 0 rising, 1 falling
    double level;       // V, the pulse's TopLevelRise (rising) or TopLevelFall (falling)
    double transition;  // s, RiseTime or FallTime
    double settling;    // s, rising edges: (point 12 - point 0) x dt; falling edges 0
    double time;        // s, StartTime (rising) or EndTime (falling)
};

// Appends the record's rising edge (when RiseTime is not 0) and then its falling edge (when
// FallTime is not 0) at edges[count]. Returns the new count.
int32_t PulseToEdges(int32_t count, PulseEdge *edges, const PulseRecord &record, double dt);

// Merges two pulse lists by StartTime (ties go to the positive list) and turns each pulse taken
// into its edges. No pulse is taken once maxEdges edges are written, so edges needs room for
// maxEdges + 1. Returns the edge count.
int32_t MergeEdgeLists(int32_t maxEdges, int32_t positiveCount, int32_t negativeCount, PulseEdge *edges,
                       const PulseRecord *positive, const PulseRecord *negative, double dt);

// The edges of the positive and negative pulses of a record, in time order. The first and last
// samples are held at zeroLevel during the call, so that a level held at either end closes a
// pulse; both are given back afterwards. edges needs room for maxEdges + 1. Returns the edge
// count (0 for n or maxEdges below 1, or while another analysis holds the scan state).
int32_t AnalyseEdges(double *samples, int32_t n, double dt, double regionStart, double durationLimit, double zeroLevel,
                     double amplitudeLimit, PulseEdge *edges, int32_t maxEdges);

// The points of one group of every record, record by record: group 0 the crossings (points 0, 1,
// 2, 6, 7, 8), group 1 the overshoot points (3, 4, 5); at x = xOffset + xScale x index and
// y = yScale x samples[index]. Empty for another group, for count below 1 or when there is no
// memory for them.
PulsePlotPoints PulseGroupCoordinates(const double *samples, double xScale, double xOffset, const PulseRecord *records,
                                      int32_t count, double yScale, int group);

// In place, each sample becomes the mean of the K samples starting at it, the window cut at the
// end of the array. K below 1 leaves the samples unchanged. Returns 0.
int32_t SmoothSamples(double *samples, int32_t n, int32_t K);

// Total harmonic distortion in percent of the record's strongest component (bin 0 excluded),
// over harmonics harmonics (1..40, the fundamental counted). Returns 0, or -1 when the record
// cannot be analysed (thd then NaN).
int32_t ComputeDistortion(const double *samples, int32_t n, double dt, int32_t harmonics, double *thd);
// As ComputeDistortion, and each harmonic as a vertical line at its frequency from 0 to its
// amplitude, all in one polygon: (f, 0), (f, amplitude), (f, 0) per harmonic, from the last
// harmonic to the first, into bars. Returns 0, or -1 (bars empty) as ComputeDistortion.
int32_t HarmonicBars(const double *samples, int32_t n, double dt, int32_t harmonics, double *thd,
                     PulsePlotPoints *bars);

// n values of Gaussian noise of standard deviation peakToPeak / (2 sqrt 3) about level. The
// generator's running sequence continues from call to call. Returns 0, or -1 on bad arguments.
int32_t MakeNoiseRecord(double level, double peakToPeak, int32_t n, double *out);

// Chi-square test of the samples against the normal distribution of their own mean and standard
// deviation, over bins classes from the minimum to the maximum, at the probability of column
// levelColumn (0..15) of the chi-square table. result gets 1 when the statistic does not exceed
// the quantile, else 0. Returns 0; -1 (result -1) when the degrees of freedom bins - 3 fall
// outside 1..30, for a column outside 0..15, for n below 1 and for constant data.
int32_t TestNormality(const double *samples, int32_t n, int32_t bins, int32_t levelColumn, int32_t *result);

// The statistic of TestNormality and the number of classes that contributed to it. Returns 0,
// or -1 for unusable data or bins below 1.
int32_t NormalityStatistic(const double *samples, int32_t n, int32_t bins, double *statistic, int32_t *classes);

// P(|Z| < z) of the standard normal distribution for z = row / 10 + column / 100.
extern const double NormalTable[51][10];
// Upper-tail quantiles of the chi-square distribution: row df - 1 (df 1..30), column the
// probability of ChiSquareProbabilities.
extern const double ChiSquareTable[30][16];
extern const double ChiSquareProbabilities[16];
// P(|Z| < |z|) looked up in NormalTable with |z| truncated to two decimals (1 from 5.1 on).
double NormalTableLookup(double z);
