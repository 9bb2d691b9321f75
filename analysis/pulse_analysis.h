#pragma once
// Pulse analysis: finds the pulses in a run of samples and measures each one (amplitude,
// duration, start and end, rise and fall, overshoot and fourteen characteristic points).
//
// Every sample is taken as a signed deviation from a zero level, v(i) = Sign x (x[i] - ZeroLevel),
// so that one algorithm serves positive and negative pulses. Times are regionStart + index x dt.
// All halvings of indices are integer divisions that truncate toward zero.
//
// The code is pure computation on arrays of doubles. It meets the user interface at one point
// only: the event pump that a scan runs before each pulse when it has a stop flag, a small
// interface installed by the panel (and by tests); without it the pump does nothing. Points to be
// drawn come back as coordinates, which the views plot (PlotPulsePoints in views/plotting.h).

#include <cstdint>
#include <vector>

// One pulse. Field order is fixed: the panel's tables and the pulse marks read these by name.
struct PulseRecord {
    double Amplitude;           // V, Sign x top level (mean of the two top levels), from the zero level
    double TopLevelRise;        // V, Sign x level at point 9
    double TopLevelFall;        // V, Sign x level at point 10
    double Duration;            // s, (point 7 - point 1) x dt
    double StartTime;           // s, regionStart + point 1 x dt
    double EndTime;             // s, regionStart + point 7 x dt
    double RiseTime;            // s, (point 2 - point 0) x dt, at least dt
    double FallTime;            // s, (point 8 - point 6) x dt, at least dt
    double OvershootDuration;   // s, (point 5 - point 3) x dt, 0 without overshoot
    double OvershootAmplitude;  // V, Sign x (peak - top level), 0 without overshoot
    int32_t PointIndex[14];     // characteristic points (sample indices), see below
    double PointValue[14];      // the raw sample at each point
};
// Characteristic points:
//   0 10 % rise crossing          7 50 % fall crossing (pulse end)
//   1 50 % rise crossing (start)  8 10 % fall crossing; the scan resumes here
//   2 start of the top            9 first quarter point of the top
//   3 start of the overshoot     10 middle of the top
//   4 overshoot peak             11 third quarter point of the top
//   5 end of the overshoot       12 settling point after the overshoot
//   6 end of the top             13 foot: first sample of the rise above the zero level

// Working state of the scan routines: one instance for the whole program.
struct PulseScanState {
    int32_t Position;
    int32_t PointIndex[14];
    double TopLevel;            // D0
    double DurationSamples;     // D1
    double StartIndex;          // D2
    double RiseSamples;         // D3
    double FallSamples;         // D4
    double OvershootSamples;    // D5
    double OvershootAmplitude;  // D6
    double EndIndex;            // D7
    double TopSlope;
    double TopIntercept;
    double OvershootThreshold;
    double Peak;
    double TopLevelRise;
    double TopLevelFall;
    double Sign;
    double ZeroLevel;
    int32_t FirstPass;
};

// The program's one scan state.
PulseScanState &PulseScan();

// True while an analysis holds the scan state (a scan pumps events, so a callback can run inside
// it). AnalysePulses and AnalyseEdges called meanwhile return 0 and change nothing.
bool PulseAnalysisRunning();

// Lets pending user-interface events run; installed by the panel.
class PulseEventPump {
public:
    virtual ~PulseEventPump() = default;
    virtual void ProcessEvents() = 0;
};
// Installs the pump (null: none). Returns the previous one.
PulseEventPump *SetPulseEventPump(PulseEventPump *pump);

// Points to draw: point i at (x[i], y[i]).
struct PulsePlotPoints {
    std::vector<double> x, y;
};

// The entry point. polarity 0 positive, 1 negative, 2 both; mode 0 normal, 1 pulses measured from
// the top of the first opposite pulse. records has room for maxCount records; findFeet non-zero
// finds the feet at the end of each scan; stopFlag may be null. Returns the number of records
// written (0 for a bad polarity, mode, n or maxCount).
int32_t AnalysePulses(int32_t polarity, int32_t mode, const double *samples, int32_t n, double dt, double regionStart,
                      double durationLimit, double zeroLevel, double amplitudeLimit, PulseRecord *records,
                      int32_t maxCount, int32_t findFeet, const int16_t *stopFlag);

// One scan in the direction and against the zero level already set in the scan state.
int32_t ScanPulses(const double *samples, int32_t n, double regionStart, double dt, double durationLimit,
                   double amplitudeLimit, PulseRecord *records, int32_t maxCount, int32_t findFeet,
                   const int16_t *stopFlag);

// From the scan position, finds the next pulse whose 50 % duration is at least minSamples.
// 0 when one was found, 1 when the end of the data came first.
int32_t FindNextPulse(const double *samples, double riseLevel, double fallLevel, int32_t n, int32_t minSamples);

// The quarter points, the two top levels and the top line.
void EstimatePulseTop(const double *samples);
// Widens the top, re-estimates it and sets D0..D7 (D5 and D6 to 0).
void RefinePulseEdges(const double *samples, double dt);
// The overshoot region, peak, D5, D6 and the settling point; repeats D1..D4 and D7.
void MeasurePulseOvershoot(const double *samples, double dt);

// The foot of each record, searched back from point 0 and bounded by the previous record's
// point 8. Returns count.
int32_t FindPulseFeet(const double *samples, int32_t n, double regionStart, double dt, double durationLimit,
                      double amplitudeLimit, PulseRecord *records, int32_t count);

// Merges two lists by StartTime (ties go to the positive list) into at most maxCount records;
// when one list is empty the other is copied whole. Returns the records written.
int32_t MergePulseLists(int32_t maxCount, int32_t positiveCount, int32_t negativeCount, PulseRecord *out,
                        const PulseRecord *positive, const PulseRecord *negative);

// Characteristic points of every record, record by record: point 0 gives points 0..8 of each
// record, points 1..13 that single point. x = xOffset + xScale x index, y = yOffset + yScale x
// value. Empty when count is 0 or less, point is outside 0..13 or there is no memory for them.
PulsePlotPoints PulsePointCoordinates(const PulseRecord *records, int32_t count, double xScale, double xOffset,
                                      double yScale, double yOffset, int32_t point);
