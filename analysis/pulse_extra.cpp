#include "analysis/pulse_extra.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/analysis/analysis.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kMaxHarmonics = 40;

template <typename T>
bool Allocate(std::vector<T> &v, size_t count) {
    try {
        v.assign(count, T{});
    } catch (const std::bad_alloc &) { return false; } catch (const std::length_error &) {
        return false;
    }
    return true;
}

// Merges like MergePulseLists, turning each pulse taken into edges until maxEdges is reached.
int32_t MergeInto(int32_t maxEdges, int32_t pc, int32_t nc, PulseEdge *edges, const PulseRecord *positive,
                  const PulseRecord *negative, double dt) {
    int32_t count = 0, i = 0, j = 0;
    while (count < maxEdges && (i < pc || j < nc)) {
        if (j >= nc || (i < pc && !(positive[i].StartTime > negative[j].StartTime)))
            count = PulseToEdges(count, edges, positive[i++], dt);
        else count = PulseToEdges(count, edges, negative[j++], dt);
    }
    return count;
}

// The given points of every record, y read from the samples.
PulsePlotPoints GroupPoints(const double *samples, double xScale, double xOffset, const PulseRecord *records,
                            int32_t count, double yScale, const int *points, int pointCount) {
    PulsePlotPoints out;
    if (!Allocate(out.x, static_cast<size_t>(count) * pointCount) || !Allocate(out.y, out.x.size()))
        return PulsePlotPoints{};
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i)
        for (int k = 0; k < pointCount; ++k, ++at) {
            const int32_t index = records[i].PointIndex[points[k]];
            out.x[at] = xOffset + xScale * index;
            out.y[at] = yScale * samples[index];
        }
    return out;
}

// The harmonic amplitudes and frequencies of a record and its distortion.
int32_t Harmonics(const double *samples, int32_t n, double dt, int32_t harmonics, double *amps, double *freqs,
                  int32_t *used, double *thd) {
    // Set first, so that every failing return leaves NaN and not a stale value.
    if (thd) *thd = kNaN;
    if (!samples || n < 2 || !(dt > 0)) return -1;
    harmonics = std::clamp<int32_t>(harmonics, 1, kMaxHarmonics);
    std::vector<double> spectrum;
    if (!Allocate(spectrum, static_cast<size_t>(n))) return -1;
    double df = 0;
    if (AutoPowerSpectrum(samples, n, dt, spectrum.data(), &df) != AnalysisOk) return -1;
    int64_t k = -1;
    double largest = 0;
    // The search starts at bin 1, so k is one less than the bin number and k + 1 below restores
    // it: k = 4 is bin 5, a fundamental of 5 x df.
    if (MaxMin1D(spectrum.data() + 1, n - 1, &largest, &k, nullptr, nullptr) != AnalysisOk || k < 0) return -1;
    double distortion = kNaN;
    if (HarmonicAnalyzer(spectrum.data(), n / 2, n, harmonics, 0, 1.0 / dt, static_cast<double>(k + 1) * df, amps,
                         freqs, &distortion, nullptr) != AnalysisOk)
        return -1;
    *used = harmonics;
    if (thd) *thd = distortion;
    return 0;
}

}  // namespace

int32_t PulseToEdges(int32_t count, PulseEdge *edges, const PulseRecord &record, double dt) {
    if (record.RiseTime != 0)
        edges[count++] =
            PulseEdge{0, record.TopLevelRise, record.RiseTime,
                      (static_cast<double>(record.PointIndex[12]) - record.PointIndex[0]) * dt, record.StartTime};
    if (record.FallTime != 0) edges[count++] = PulseEdge{1, record.TopLevelFall, record.FallTime, 0.0, record.EndTime};
    return count;
}

int32_t MergeEdgeLists(int32_t maxEdges, int32_t positiveCount, int32_t negativeCount, PulseEdge *edges,
                       const PulseRecord *positive, const PulseRecord *negative, double dt) {
    // A null list counts as empty whatever its count says, so the merge does not dereference it.
    if (positiveCount < 0 || !positive) positiveCount = 0;
    if (negativeCount < 0 || !negative) negativeCount = 0;
    if (!edges || (positiveCount == 0 && negativeCount == 0)) return 0;
    // A list on its own is taken whole, but still no further than maxEdges.
    return MergeInto(maxEdges, positiveCount, negativeCount, edges, positive, negative, dt);
}

int32_t AnalyseEdges(double *samples, int32_t n, double dt, double regionStart, double durationLimit, double zeroLevel,
                     double amplitudeLimit, PulseEdge *edges, int32_t maxEdges) {
    if (!samples || !edges || n <= 0 || maxEdges <= 0 || PulseAnalysisRunning()) return 0;
    const int32_t room = maxEdges / 2 + 1;
    std::vector<PulseRecord> positive, negative;
    if (!Allocate(positive, static_cast<size_t>(room)) || !Allocate(negative, static_cast<size_t>(room))) return 0;

    const double first = samples[0], last = samples[n - 1];
    samples[0] = zeroLevel;
    samples[n - 1] = zeroLevel;
    PulseScanState &s = PulseScan();
    s.Sign = 1.0;
    s.ZeroLevel = zeroLevel;
    const int32_t pc =
        ScanPulses(samples, n, regionStart, dt, durationLimit, amplitudeLimit, positive.data(), room, 0, nullptr);
    s.Sign = -1.0;
    s.ZeroLevel = zeroLevel;
    const int32_t nc =
        ScanPulses(samples, n, regionStart, dt, durationLimit, amplitudeLimit, negative.data(), room, 0, nullptr);
    const int32_t count = MergeEdgeLists(maxEdges, pc, nc, edges, positive.data(), negative.data(), dt);
    samples[0] = first;
    samples[n - 1] = last;
    return count;
}

PulsePlotPoints PulseGroupCoordinates(const double *samples, double xScale, double xOffset, const PulseRecord *records,
                                      int32_t count, double yScale, int group) {
    if (!records || !samples || count <= 0) return PulsePlotPoints{};
    static const int kCrossings[6] = {0, 1, 2, 6, 7, 8};
    static const int kOvershoot[3] = {3, 4, 5};
    if (group == 0) return GroupPoints(samples, xScale, xOffset, records, count, yScale, kCrossings, 6);
    if (group == 1) return GroupPoints(samples, xScale, xOffset, records, count, yScale, kOvershoot, 3);
    return PulsePlotPoints{};
}

int32_t SmoothSamples(double *samples, int32_t n, int32_t K) {
    if (!samples || n <= 0 || K < 1) return 0;
    // Working forward in place is possible because a window reads only from i onward, where
    // nothing has been replaced yet. With K = 3, {3, 6, 9, 12} becomes {6, 9, 10.5, 12}.
    for (int32_t i = 0; i < n; ++i) {
        // Added in 64 bits, since i + K can pass the int32_t range for a large K.
        const int32_t end = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(i) + K, n));
        double sum = 0;
        for (int32_t j = i; j < end; ++j) sum += samples[j];
        samples[i] = sum / (end - i);
    }
    return 0;
}

int32_t ComputeDistortion(const double *samples, int32_t n, double dt, int32_t harmonics, double *thd) {
    double amps[kMaxHarmonics], freqs[kMaxHarmonics];
    int32_t used = 0;
    return Harmonics(samples, n, dt, harmonics, amps, freqs, &used, thd);
}

int32_t HarmonicBars(const double *samples, int32_t n, double dt, int32_t harmonics, double *thd,
                     PulsePlotPoints *bars) {
    double amps[kMaxHarmonics], freqs[kMaxHarmonics];
    int32_t used = 0;
    if (bars) *bars = PulsePlotPoints{};
    if (Harmonics(samples, n, dt, harmonics, amps, freqs, &used, thd) != 0) return -1;
    if (!bars) return 0;
    if (!Allocate(bars->x, static_cast<size_t>(3 * used)) || !Allocate(bars->y, bars->x.size())) {
        *bars = PulsePlotPoints{};
        return 0;
    }
    size_t at = 0;
    for (int h = used - 1; h >= 0; --h) {
        bars->x[at] = freqs[h], bars->y[at++] = 0.0;
        bars->x[at] = freqs[h], bars->y[at++] = amps[h];
        bars->x[at] = freqs[h], bars->y[at++] = 0.0;
    }
    return 0;
}

int32_t MakeNoiseRecord(double level, double peakToPeak, int32_t n, double *out) {
    if (!out || n <= 0) return -1;
    // The divisor gives the standard deviation of a uniform distribution of that width: a
    // peakToPeak of 2 gives about 0.577.
    if (GaussNoise(n, peakToPeak / (2.0 * std::sqrt(3.0)), -17, out) != AnalysisOk) return -1;
    if (LinEv1D(out, n, 1.0, level, out) != AnalysisOk) return -1;
    return 0;
}

double NormalTableLookup(double z) {
    // Truncated to two decimals; the small allowance keeps a value such as 0.29 in its own cell.
    const double hundredths = std::floor(std::fabs(z) * 100.0 + 1e-9);
    // The table ends at 5.09, which is 509 here. The negated test also catches NaN and infinity
    // before the cast to int.
    if (!(hundredths < 510.0)) return 1.0;
    const int i = static_cast<int>(hundredths);
    // A z of 1.96 becomes 196, so row 19, column 6.
    return NormalTable[i / 10][i % 10];
}

int32_t NormalityStatistic(const double *samples, int32_t n, int32_t bins, double *statistic, int32_t *classes) {
    if (!samples || n < 1 || bins < 1 || !statistic) return -1;
    double mean = 0, sd = 0, max = 0, min = 0;
    // The bounds are divided by sd below, so data without spread must be refused here.
    if (StdDev(samples, n, &mean, &sd) != AnalysisOk || !(sd > 0)) return -1;
    if (MaxMin1D(samples, n, &max, nullptr, &min, nullptr) != AnalysisOk || !(max > min)) return -1;
    std::vector<int64_t> counts;
    if (!Allocate(counts, static_cast<size_t>(bins))) return -1;
    if (Histogram(samples, n, min, max, counts.data(), nullptr, bins) != AnalysisOk) return -1;

    // Gives the table's two-sided probability the sign of its side, so that half the difference of
    // two bounds is the probability between them. From z = -1 to 1 that is 0.5 x (0.6827 + 0.6827)
    // = 0.6827.
    auto signedP = [&](double bound) {
        const double z = (bound - mean) / sd;
        return (z < 0 ? -1.0 : 1.0) * NormalTableLookup(z);
    };
    const double width = (max - min) / bins;
    double lower = min, chi = 0;
    int64_t carried = 0;
    int32_t used = 0;
    for (int32_t i = 0; i < bins; ++i) {
        // While classes are handed on, lower stays put, so the merged class's probability covers
        // the same stretch as its samples. Near the mean, counts of 6, 7 and 20 become one class
        // of 33.
        const int64_t c = counts[static_cast<size_t>(i)] + carried;
        const double upper = min + (i + 1) * width;
        // A class far out in a tail, or too small, hands its samples to the next class.
        if (std::fabs((upper - mean) / sd) >= 5.1 || c < 15) {
            carried = c;
            continue;
        }
        const double p = 0.5 * (signedP(upper) - signedP(lower));
        const double expected = static_cast<double>(n) * p;
        const double d = static_cast<double>(c) - expected;
        // Samples where the table gives no probability make the statistic infinite, which fails
        // the test without a division by zero.
        chi += expected > 0 ? d * d / expected : std::numeric_limits<double>::infinity();
        lower = upper;
        carried = 0;
        ++used;
    }
    *statistic = chi;
    if (classes) *classes = used;
    return 0;
}

int32_t TestNormality(const double *samples, int32_t n, int32_t bins, int32_t levelColumn, int32_t *result) {
    int32_t ignored = 0;
    if (!result) result = &ignored;
    *result = -1;
    // One degree goes to the fixed total and two to the mean and standard deviation taken from the
    // samples. The range check below lets 4 to 33 bins pass.
    const int32_t df = bins - 3;
    if (df < 1 || df > 30 || levelColumn < 0 || levelColumn > 15) return -1;
    double chi = 0;
    if (NormalityStatistic(samples, n, bins, &chi, nullptr) != 0) return -1;
    *result = chi <= ChiSquareTable[df - 1][levelColumn] ? 1 : 0;
    return 0;
}
