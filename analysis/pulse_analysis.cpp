#include "analysis/pulse_analysis.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "framework/reentry_guard.h"

namespace {

PulseScanState g_scan{};
bool g_running = false;
PulseEventPump *g_pump = nullptr;

inline double V(const double *x, int32_t i) { return g_scan.Sign * (x[i] - g_scan.ZeroLevel); }
inline double Line(int32_t i) { return g_scan.TopIntercept + g_scan.TopSlope * i; }
inline int32_t Half(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2); }

void PumpEvents() {
    if (g_pump) g_pump->ProcessEvents();
}

// The stop flag is raised from other threads too (the progress thread), so it is read atomically.
bool StopRequested(const int16_t *flag) {
    return std::atomic_ref<int16_t>(*const_cast<int16_t *>(flag)).load(std::memory_order_relaxed) != 0;
}

// durationLimit / dt truncated toward zero, kept within the 32-bit range (no pulse of a usable
// record can be that long); a result that is not a number accepts every pulse.
int32_t MinimumSamples(double durationLimit, double dt) {
    const double q = std::trunc(durationLimit / dt);
    if (!(q == q)) return 0;
    if (q >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (q <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(q);
}

// D1, D2, D3, D4 and D7 from the points.
void SetEdgeValues() {
    PulseScanState &s = g_scan;
    const int32_t *p = s.PointIndex;
    s.DurationSamples = static_cast<double>(p[7]) - p[1];
    s.StartIndex = p[1];
    s.RiseSamples = static_cast<double>(p[2]) - p[0];
    if (s.RiseSamples == 0) s.RiseSamples = 1;
    s.FallSamples = static_cast<double>(p[8]) - p[6];
    if (s.FallSamples == 0) s.FallSamples = 1;
    s.EndIndex = p[7];
}

bool Converged(const double *old, const double *now) {
    for (int k = 0; k < 8; ++k)
        if (!(std::fabs(old[k] - now[k]) <= 0.01 * old[k])) return false;
    return true;
}

void CopyEightValues(double *to) {
    const PulseScanState &s = g_scan;
    to[0] = s.TopLevel;
    to[1] = s.DurationSamples;
    to[2] = s.StartIndex;
    to[3] = s.RiseSamples;
    to[4] = s.FallSamples;
    to[5] = s.OvershootSamples;
    to[6] = s.OvershootAmplitude;
    to[7] = s.EndIndex;
}

// Both scans of the two-polarity modes go into lists of their own.
bool MakeList(std::vector<PulseRecord> &list, int32_t count) {
    try {
        list.assign(static_cast<size_t>(count), PulseRecord{});
    } catch (const std::bad_alloc &) { return false; } catch (const std::length_error &) {
        return false;
    }
    return true;
}

// Mode 1 for one polarity: the first pulse, then the opposite pulses measured from its top.
int32_t ScanFromTop(double sign, const double *samples, int32_t n, double dt, double regionStart, double durationLimit,
                    double zeroLevel, double amplitudeLimit, PulseRecord *records, int32_t maxCount,
                    const int16_t *stopFlag) {
    g_scan.Sign = sign;
    g_scan.ZeroLevel = zeroLevel;
    if (ScanPulses(samples, n, regionStart, dt, durationLimit, amplitudeLimit, records, 1, 0, stopFlag) != 1) return 0;
    g_scan.Sign = -sign;
    g_scan.ZeroLevel = zeroLevel + records[0].Amplitude;
    return ScanPulses(samples, n, regionStart, dt, durationLimit, amplitudeLimit, records, maxCount, 0, stopFlag);
}

}  // namespace

PulseScanState &PulseScan() { return g_scan; }
bool PulseAnalysisRunning() { return g_running; }

PulseEventPump *SetPulseEventPump(PulseEventPump *pump) {
    PulseEventPump *old = g_pump;
    g_pump = pump;
    return old;
}

int32_t FindNextPulse(const double *samples, double riseLevel, double fallLevel, int32_t n, int32_t minSamples) {
    PulseScanState &s = g_scan;
    // The machine runs on local copies; the state is written back before returning.
    int32_t p[9];
    std::memcpy(p, s.PointIndex, sizeof p);
    const double sign = s.Sign, zero = s.ZeroLevel, t = s.OvershootThreshold, peak = s.Peak;
    const bool firstPass = s.FirstPass != 0;
    const double r1 = 0.1 * riseLevel, r5 = 0.5 * riseLevel, r9 = 0.9 * riseLevel;
    const double f9 = 0.9 * fallLevel, f5 = 0.5 * fallLevel, f1 = 0.1 * fallLevel;
    auto v = [&](int32_t i) { return sign * (samples[i] - zero); };
    int32_t pos = s.Position;
    int32_t result = 1;

    while (pos < n) {
        // Rising phase. Each sample first marks every point from the previous sample's state up
        // to 4, then takes its own state.
        int state = 0;
        bool risen = false;
        while (pos < n) {
            if (state == 0) {
                // A run of samples at state 0 leaves only its last sample in points 0..4, and
                // the sample after it marks them again.
                int32_t q = pos;
                while (q < n && !(v(q) > r1)) ++q;
                if (q >= n) {
                    for (int k = 0; k <= 4; ++k) p[k] = n - 1;
                    pos = n;
                    break;
                }
                pos = q;
            }
            for (int k = state; k <= 4; ++k) p[k] = pos;
            const double x = v(pos);
            state = 0;
            if (x > r1) {
                state = 1;
                if (x > r5) {
                    state = 2;
                    if (x > r9) {
                        state = 3;
                        if (firstPass) {
                            // The first pass also needs the overshoot threshold.
                            if (x > t) {
                                state = 4;
                                if (x >= peak) risen = true;
                            }
                        } else {
                            risen = true;
                        }
                    }
                }
            }
            if (risen) break;
            ++pos;
        }
        if (!risen) break;

        // Falling phase: a chain like the rise; in the first pass a sample at or above the
        // overshoot threshold keeps the top going.
        state = 5;
        ++pos;
        const int topState = firstPass ? 5 : 6;
        bool fallen = false;
        while (pos < n) {
            if (state == topState) {
                // The top: samples that keep the state change nothing the next sample does not
                // overwrite.
                int32_t q = pos;
                if (firstPass)
                    while (q < n && !(v(q) < t)) ++q;
                else
                    while (q < n && !(v(q) < f9)) ++q;
                if (q >= n) {
                    for (int k = topState; k <= 8; ++k) p[k] = n - 1;
                    pos = n;
                    break;
                }
                pos = q;
            }
            for (int k = state; k <= 8; ++k) p[k] = pos;
            const double x = v(pos);
            state = 5;
            if (!firstPass || x < t) {
                state = 6;
                if (x < f9) {
                    state = 7;
                    if (x < f5) {
                        state = 8;
                        if (x < f1) fallen = true;
                    }
                }
            }
            if (fallen) break;
            ++pos;
        }
        if (!fallen) break;
        // Accepted when its 50 % duration is long enough; otherwise the search goes on from
        // its 10 % fall crossing.
        if (static_cast<int64_t>(p[7]) - p[1] >= minSamples) {
            result = 0;
            break;
        }
    }
    std::memcpy(s.PointIndex, p, sizeof p);
    s.Position = pos;
    return result;
}

void EstimatePulseTop(const double *samples) {
    PulseScanState &s = g_scan;
    int32_t *p = s.PointIndex;
    p[10] = Half(p[2], p[6]);
    p[9] = Half(p[2], p[10]);
    p[11] = Half(p[6], p[10]);
    s.TopLevelRise = V(samples, p[9]);
    s.TopLevelFall = V(samples, p[10]);
    s.TopSlope = (s.TopLevelFall - s.TopLevelRise) / (static_cast<double>(p[11]) - p[9] + 1);
    s.TopIntercept = s.TopLevelRise - s.TopSlope * p[9];
}

void RefinePulseEdges(const double *samples, double /*dt*/) {
    PulseScanState &s = g_scan;
    int32_t *p = s.PointIndex;
    EstimatePulseTop(samples);
    for (int32_t j = p[2]; j > p[1]; --j) {
        p[2] = j;
        if (!(V(samples, j) > Line(j))) break;
    }
    for (int32_t j = p[6]; j < p[7]; ++j) {
        p[6] = j;
        if (!(V(samples, j) > Line(j))) break;
    }
    EstimatePulseTop(samples);
    s.TopLevel = (s.TopLevelRise + s.TopLevelFall) / 2;
    s.OvershootSamples = 0;
    s.OvershootAmplitude = 0;
    SetEdgeValues();
}

void MeasurePulseOvershoot(const double *samples, double /*dt*/) {
    PulseScanState &s = g_scan;
    int32_t *p = s.PointIndex;
    EstimatePulseTop(samples);
    // Start: the first sample after the top's start above the top line (or point 9 - 1).
    for (int32_t j = p[2]; j < p[9]; ++j) {
        p[3] = j;
        if (!(V(samples, j) <= Line(j))) break;
    }
    // End: the first sample at or below the top line from the start on.
    for (int32_t j = p[3]; j <= p[9]; ++j) {
        p[5] = j;
        if (!(V(samples, j) > Line(j))) break;
    }
    // Peak: the first maximum wins.
    s.Peak = V(samples, p[3]);
    p[4] = p[3];
    for (int32_t j = p[3]; j <= p[5]; ++j) {
        const double v = V(samples, j);
        if (v > s.Peak) {
            p[4] = j;
            s.Peak = v;
        }
    }
    s.OvershootSamples = static_cast<double>(p[5]) - p[3];
    s.OvershootAmplitude = s.Peak - s.TopLevel;
    if (s.OvershootAmplitude < 0) {
        s.OvershootAmplitude = 0;
        s.OvershootSamples = 0;
    }
    // Settling: the first sample from point 5 on at or below the top plus a tenth of the
    // overshoot. When no sample lies in that range, the settling point is point 5 itself
    // rather than whatever an earlier pulse left there.
    p[12] = p[5];
    for (int32_t j = p[5]; j <= p[9]; ++j) {
        p[12] = j;
        if (!(V(samples, j) > s.TopLevel + 0.1 * s.OvershootAmplitude)) break;
    }
    SetEdgeValues();
}

int32_t ScanPulses(const double *samples, int32_t n, double regionStart, double dt, double durationLimit,
                   double amplitudeLimit, PulseRecord *records, int32_t maxCount, int32_t findFeet,
                   const int16_t *stopFlag) {
    PulseScanState &s = g_scan;
    int32_t *p = s.PointIndex;
    if (!samples || !records || n <= 0 || maxCount <= 0) return 0;
    const int32_t minSamples = MinimumSamples(durationLimit, dt);
    int32_t count = 0;
    s.Position = 0;
    while (s.Position < n && count < maxCount) {
        if (stopFlag) {
            PumpEvents();
            if (StopRequested(stopFlag)) break;
        }
        const double a = amplitudeLimit / 0.99;
        s.TopLevelRise = a;
        s.TopLevelFall = a;
        s.Peak = 0.0;
        s.OvershootThreshold = std::fabs(a) <= 1e-6 ? 0.5 * a : a + 0.15 * (0.0 - a);

        s.FirstPass = 1;
        if (FindNextPulse(samples, a, a, n, minSamples) == 1) break;
        s.FirstPass = 0;
        RefinePulseEdges(samples, dt);

        bool ended = false;
        for (int pass = 0; pass < 10; ++pass) {
            double old[8], now[8];
            CopyEightValues(old);
            s.Position = p[0];
            if (FindNextPulse(samples, s.TopLevelRise, s.TopLevelFall, n, minSamples) == 1) {
                ended = true;
                break;
            }
            RefinePulseEdges(samples, dt);
            CopyEightValues(now);
            if (Converged(old, now)) break;
        }
        if (ended) break;

        MeasurePulseOvershoot(samples, dt);

        PulseRecord &r = records[count];
        r.Amplitude = s.Sign * s.TopLevel;
        r.TopLevelRise = s.Sign * s.TopLevelRise;
        r.TopLevelFall = s.Sign * s.TopLevelFall;
        r.Duration = s.DurationSamples * dt;
        r.StartTime = regionStart + s.StartIndex * dt;
        r.EndTime = regionStart + s.EndIndex * dt;
        r.RiseTime = s.RiseSamples * dt;
        r.FallTime = s.FallSamples * dt;
        r.OvershootDuration = s.OvershootSamples * dt;
        r.OvershootAmplitude = s.Sign * s.OvershootAmplitude;
        for (int k = 0; k <= 12; ++k) r.PointIndex[k] = p[k];

        // Foot: the first sample of the rise above the zero level, looked for within half the
        // pulse's duration before point 0.
        r.PointIndex[13] = p[0];
        for (int32_t j = p[0]; j >= 0 && (static_cast<double>(p[0]) - j) < s.DurationSamples / 2; --j) {
            if (V(samples, j) <= 0) {
                r.PointIndex[13] = j + 1;
                break;
            }
        }
        for (int k = 0; k < 14; ++k) r.PointValue[k] = samples[r.PointIndex[k]];

        ++count;
        s.Position = p[8];
    }
    if (findFeet) FindPulseFeet(samples, n, regionStart, dt, durationLimit, amplitudeLimit, records, count);
    return count;
}

int32_t FindPulseFeet(const double *samples, int32_t n, double /*regionStart*/, double /*dt*/, double /*durationLimit*/,
                      double /*amplitudeLimit*/, PulseRecord *records, int32_t count) {
    if (!samples || !records || n <= 0 || count <= 0) return count > 0 ? count : 0;
    for (int32_t i = 0; i < count; ++i) {
        PulseRecord &r = records[i];
        const int32_t p0 = r.PointIndex[0];
        if (p0 < 0 || p0 >= n) continue;  // not a record of these samples
        r.PointIndex[13] = p0;
        for (int32_t j = p0; j >= 0; --j) {
            if (V(samples, j) <= 0) {
                r.PointIndex[13] = j + 1;
                break;
            }
            if (i > 0 && j <= records[i - 1].PointIndex[8]) break;
        }
        // j + 1 can only pass the last sample when point 0 itself lies at or below the zero level.
        if (r.PointIndex[13] >= n) r.PointIndex[13] = p0;
        r.PointValue[13] = samples[r.PointIndex[13]];
    }
    return count;
}

int32_t MergePulseLists(int32_t maxCount, int32_t positiveCount, int32_t negativeCount, PulseRecord *out,
                        const PulseRecord *positive, const PulseRecord *negative) {
    if (positiveCount < 0 || !positive) positiveCount = 0;
    if (negativeCount < 0 || !negative) negativeCount = 0;
    if (!out || maxCount <= 0 || (positiveCount == 0 && negativeCount == 0)) return 0;
    // A list on its own is taken whole, but no further than maxCount.
    if (negativeCount == 0 || positiveCount == 0) {
        const PulseRecord *from = negativeCount == 0 ? positive : negative;
        const int32_t count = std::min(maxCount, negativeCount == 0 ? positiveCount : negativeCount);
        std::memcpy(out, from, sizeof(PulseRecord) * static_cast<size_t>(count));
        return count;
    }
    int32_t written = 0, i = 0, j = 0;
    while (written < maxCount && (i < positiveCount || j < negativeCount)) {
        if (j >= negativeCount || (i < positiveCount && !(positive[i].StartTime > negative[j].StartTime)))
            out[written++] = positive[i++];
        else out[written++] = negative[j++];
    }
    return written;
}

int32_t AnalysePulses(int32_t polarity, int32_t mode, const double *samples, int32_t n, double dt, double regionStart,
                      double durationLimit, double zeroLevel, double amplitudeLimit, PulseRecord *records,
                      int32_t maxCount, int32_t findFeet, const int16_t *stopFlag) {
    if (g_running) return 0;
    if (polarity < 0 || polarity > 2 || mode < 0 || mode > 1) return 0;
    if (!samples || !records || n <= 0 || maxCount <= 0) return 0;
    ReentryGuard hold(g_running);  // holds the scan state for one analysis

    if (mode == 0 && polarity != 2) {
        g_scan.Sign = polarity == 0 ? 1.0 : -1.0;
        g_scan.ZeroLevel = zeroLevel;
        return ScanPulses(samples, n, regionStart, dt, durationLimit, amplitudeLimit, records, maxCount, findFeet,
                          stopFlag);
    }
    if (mode == 1 && polarity != 2)
        return ScanFromTop(polarity == 0 ? 1.0 : -1.0, samples, n, dt, regionStart, durationLimit, zeroLevel,
                           amplitudeLimit, records, maxCount, stopFlag);

    std::vector<PulseRecord> first, second;
    if (!MakeList(first, maxCount) || !MakeList(second, maxCount)) return 0;
    int32_t c1 = 0, c2 = 0;
    if (mode == 0) {
        if (stopFlag) {
            PumpEvents();
            if (StopRequested(stopFlag)) return 0;
        }
        g_scan.ZeroLevel = zeroLevel;
        g_scan.Sign = 1.0;
        c1 = ScanPulses(samples, n, regionStart, dt, durationLimit, amplitudeLimit, first.data(), maxCount, findFeet,
                        stopFlag);
        g_scan.ZeroLevel = zeroLevel;
        g_scan.Sign = -1.0;
        c2 = ScanPulses(samples, n, regionStart, dt, durationLimit, amplitudeLimit, second.data(), maxCount, findFeet,
                        stopFlag);
    } else {
        c1 = ScanFromTop(1.0, samples, n, dt, regionStart, durationLimit, zeroLevel, amplitudeLimit, first.data(),
                         maxCount, stopFlag);
        c2 = ScanFromTop(-1.0, samples, n, dt, regionStart, durationLimit, zeroLevel, amplitudeLimit, second.data(),
                         maxCount, stopFlag);
    }
    return MergePulseLists(maxCount, c1, c2, records, first.data(), second.data());
}

PulsePlotPoints PulsePointCoordinates(const PulseRecord *records, int32_t count, double xScale, double xOffset,
                                      double yScale, double yOffset, int32_t point) {
    PulsePlotPoints points;
    if (!records || count <= 0 || point < 0 || point >= 14) return points;
    const int first = point == 0 ? 0 : point;
    const int last = point == 0 ? 8 : point;
    try {
        points.x.reserve(static_cast<size_t>(count) * (last - first + 1));
        points.y.reserve(points.x.capacity());
    } catch (const std::exception &) { return PulsePlotPoints{}; }
    for (int32_t i = 0; i < count; ++i)
        for (int k = first; k <= last; ++k) {
            points.x.push_back(xOffset + xScale * records[i].PointIndex[k]);
            points.y.push_back(yOffset + yScale * records[i].PointValue[k]);
        }
    return points;
}
