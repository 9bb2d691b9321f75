// Statistics, element-wise operations and the histogram.

#include <algorithm>
#include <limits>

#include "platform/analysis/analysis_internal.h"

using namespace analysis_detail;

namespace {

// Sum of f(i) over i < n with eight partial sums, which keeps the loop fast and the rounding
// error small.
template <class F>
double Accumulate(int64_t n, F f) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        s0 += f(i);
        s1 += f(i + 1);
        s2 += f(i + 2);
        s3 += f(i + 3);
        s4 += f(i + 4);
        s5 += f(i + 5);
        s6 += f(i + 6);
        s7 += f(i + 7);
    }
    double tail = 0;
    for (; i < n; ++i) tail += f(i);
    return ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)) + tail;
}

}  // namespace

double NotANumber() { return std::numeric_limits<double>::quiet_NaN(); }

int IsNotANumber(double x) { return x != x ? 1 : 0; }

int Sum1D(const double* x, int64_t n, double* sum) {
    if (!x || !sum) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    *sum = Accumulate(n, [x](int64_t i) { return x[i]; });
    return AnalysisOk;
}

int Mean(const double* x, int64_t n, double* mean) {
    if (!x || !mean) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    *mean = Accumulate(n, [x](int64_t i) { return x[i]; }) / static_cast<double>(n);
    return AnalysisOk;
}

int RMS(const double* x, int64_t n, double* rms) {
    if (!x || !rms) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    *rms = std::sqrt(Accumulate(n, [x](int64_t i) { return x[i] * x[i]; }) / static_cast<double>(n));
    return AnalysisOk;
}

int StdDev(const double* x, int64_t n, double* mean, double* stdDev) {
    if (!x || !mean || !stdDev) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    const double m = Accumulate(n, [x](int64_t i) { return x[i]; }) / static_cast<double>(n);
    const double ss = Accumulate(n, [x, m](int64_t i) {
        const double d = x[i] - m;
        return d * d;
    });
    *mean = m;
    *stdDev = std::sqrt(ss / static_cast<double>(n));
    return AnalysisOk;
}

int MaxMin1D(const double* x, int64_t n, double* max, int64_t* maxIndex, double* min, int64_t* minIndex) {
    if (!x) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    // First the values (a comparison with NaN is false, so NaN samples never win), then the
    // first place of each.
    double hi = -std::numeric_limits<double>::infinity();
    double lo = std::numeric_limits<double>::infinity();
    for (int64_t i = 0; i < n; ++i) {
        hi = x[i] > hi ? x[i] : hi;
        lo = x[i] < lo ? x[i] : lo;
    }
    int64_t iHi = -1, iLo = -1;
    for (int64_t i = 0; i < n; ++i) {
        if (x[i] == hi) {
            iHi = i;
            break;
        }
    }
    for (int64_t i = 0; i < n; ++i) {
        if (x[i] == lo) {
            iLo = i;
            break;
        }
    }
    if (iHi < 0) hi = NotANumber();
    if (iLo < 0) lo = NotANumber();
    if (max) *max = hi;
    if (maxIndex) *maxIndex = iHi;
    if (min) *min = lo;
    if (minIndex) *minIndex = iLo;
    return AnalysisOk;
}

int ACDCEstimator(const double* x, int64_t n, double* ac, double* dc) {
    if (!x || !ac || !dc) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    if (n == 1) {
        *dc = x[0];
        *ac = 0.0;
        return AnalysisOk;
    }
    const CosineRuns cosines(n);
    double w[kCosineBlock];
    double sumXW = 0.0, sumW = 0.0;
    for (int64_t i0 = 0; i0 < n; i0 += kCosineBlock) {
        const int count = static_cast<int>(std::min<int64_t>(kCosineBlock, n - i0));
        cosines.Fill(i0, count, w);
        for (int j = 0; j < count; ++j) w[j] = 0.5 - 0.5 * w[j];
        const double* xb = x + i0;
        sumXW += Accumulate(count, [xb, &w](int64_t j) { return xb[j] * w[j]; });
        sumW += Accumulate(count, [&w](int64_t j) { return w[j]; });
    }
    const double mean = sumXW / sumW;
    double sumD = 0.0, sumW2 = 0.0;
    for (int64_t i0 = 0; i0 < n; i0 += kCosineBlock) {
        const int count = static_cast<int>(std::min<int64_t>(kCosineBlock, n - i0));
        cosines.Fill(i0, count, w);
        for (int j = 0; j < count; ++j) {
            const double v = 0.5 - 0.5 * w[j];
            w[j] = v * v;
        }
        const double* xb = x + i0;
        sumD += Accumulate(count, [xb, &w, mean](int64_t j) {
            const double d = xb[j] - mean;
            return d * d * w[j];
        });
        sumW2 += Accumulate(count, [&w](int64_t j) { return w[j]; });
    }
    *dc = mean;
    *ac = std::sqrt(sumD / sumW2);
    return AnalysisOk;
}

int LinEv1D(const double* x, int64_t n, double a, double b, double* y) {
    if (!x || !y) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    for (int64_t i = 0; i < n; ++i) y[i] = a * x[i] + b;
    return AnalysisOk;
}

int Abs1D(const double* x, int64_t n, double* y) {
    if (!x || !y) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    for (int64_t i = 0; i < n; ++i) y[i] = std::fabs(x[i]);
    return AnalysisOk;
}

int Mul1D(const double* a, const double* b, int64_t n, double* y) {
    if (!a || !b || !y) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    for (int64_t i = 0; i < n; ++i) y[i] = a[i] * b[i];
    return AnalysisOk;
}

int Add1D(const double* a, const double* b, int64_t n, double* y) {
    if (!a || !b || !y) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    for (int64_t i = 0; i < n; ++i) y[i] = a[i] + b[i];
    return AnalysisOk;
}

int Histogram(const double* x, int64_t n, double base, double top, int64_t* counts, double* axis, int intervals) {
    if (!x || !counts || intervals < 1) return AnalysisBadArgument;
    if (!std::isfinite(base) || !std::isfinite(top) || top < base) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    const double width = (top - base) / intervals;
    std::fill(counts, counts + intervals, int64_t{0});
    if (width == 0.0) {
        for (int64_t i = 0; i < n; ++i) counts[0] += x[i] == base ? 1 : 0;
    } else {
        const int64_t last = intervals - 1;
        for (int64_t i = 0; i < n; ++i) {
            const double v = x[i];
            if (!(v >= base && v <= top)) continue;  // also NaN
            int64_t k = static_cast<int64_t>(std::floor((v - base) / width));
            // The value top, and values just below it that round up, belong to the last class.
            counts[std::min(k, last)] += 1;
        }
    }
    if (axis)
        for (int i = 0; i < intervals; ++i) axis[i] = base + (i + 0.5) * width;
    return AnalysisOk;
}
