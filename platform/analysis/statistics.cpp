// Statistics, element-wise operations and the histogram.

#include <algorithm>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

int Sum1D(const double *x, int64_t n, double *sum) {
    if (!x || !sum) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    *sum = Accumulate(n, [x](int64_t i) { return x[i]; });
    return AnalysisOk;
}

int Mean(const double *x, int64_t n, double *mean) {
    if (!x || !mean) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    *mean = Accumulate(n, [x](int64_t i) { return x[i]; }) / static_cast<double>(n);
    return AnalysisOk;
}

int RMS(const double *x, int64_t n, double *rms) {
    if (!x || !rms) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    *rms = std::sqrt(Accumulate(n, [x](int64_t i) { return x[i] * x[i]; }) / static_cast<double>(n));
    return AnalysisOk;
}

int StdDev(const double *x, int64_t n, double *mean, double *stdDev) {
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

namespace {

// The largest and smallest value, NaN samples never winning: max(x, hi) with the sample first
// keeps hi when the sample is NaN, which is the SSE2 rule of maxpd and minpd.
void Extremes(const double *x, int64_t n, double *hiOut, double *loOut) {
    double hi = -std::numeric_limits<double>::infinity();
    double lo = std::numeric_limits<double>::infinity();
    int64_t i = 0;
#ifdef __SSE2__
    __m128d h0 = _mm_set1_pd(hi), h1 = h0, h2 = h0, h3 = h0;
    __m128d l0 = _mm_set1_pd(lo), l1 = l0, l2 = l0, l3 = l0;
    for (; i + 8 <= n; i += 8) {
        const __m128d a = _mm_loadu_pd(x + i), b = _mm_loadu_pd(x + i + 2);
        const __m128d c = _mm_loadu_pd(x + i + 4), d = _mm_loadu_pd(x + i + 6);
        h0 = _mm_max_pd(a, h0);
        h1 = _mm_max_pd(b, h1);
        h2 = _mm_max_pd(c, h2);
        h3 = _mm_max_pd(d, h3);
        l0 = _mm_min_pd(a, l0);
        l1 = _mm_min_pd(b, l1);
        l2 = _mm_min_pd(c, l2);
        l3 = _mm_min_pd(d, l3);
    }
    double hs[2], ls[2];
    _mm_storeu_pd(hs, _mm_max_pd(_mm_max_pd(h0, h1), _mm_max_pd(h2, h3)));
    _mm_storeu_pd(ls, _mm_min_pd(_mm_min_pd(l0, l1), _mm_min_pd(l2, l3)));
    hi = hs[0] > hs[1] ? hs[0] : hs[1];
    lo = ls[0] < ls[1] ? ls[0] : ls[1];
#endif
    for (; i < n; ++i) {
        hi = x[i] > hi ? x[i] : hi;
        lo = x[i] < lo ? x[i] : lo;
    }
    *hiOut = hi;
    *loOut = lo;
}

// The index of the first sample equal to v, or -1.
int64_t FirstEqual(const double *x, int64_t n, double v) {
    int64_t i = 0;
#ifdef __SSE2__
    const __m128d t = _mm_set1_pd(v);
    for (; i + 8 <= n; i += 8) {
        const __m128d a = _mm_cmpeq_pd(_mm_loadu_pd(x + i), t), b = _mm_cmpeq_pd(_mm_loadu_pd(x + i + 2), t);
        const __m128d c = _mm_cmpeq_pd(_mm_loadu_pd(x + i + 4), t), d = _mm_cmpeq_pd(_mm_loadu_pd(x + i + 6), t);
        if (_mm_movemask_pd(_mm_or_pd(_mm_or_pd(a, b), _mm_or_pd(c, d)))) break;
    }
#endif
    for (; i < n; ++i)
        if (x[i] == v) return i;
    return -1;
}

}  // namespace

int MaxMin1D(const double *x, int64_t n, double *max, int64_t *maxIndex, double *min, int64_t *minIndex) {
    if (!x) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    // First the values, then the first place of each.
    double hi = 0, lo = 0;
    Extremes(x, n, &hi, &lo);
    const int64_t iHi = (maxIndex || max) ? FirstEqual(x, n, hi) : 0;
    const int64_t iLo = (minIndex || min) ? FirstEqual(x, n, lo) : 0;
    if (iHi < 0) hi = NotANumber();
    if (iLo < 0) lo = NotANumber();
    if (max) *max = hi;
    if (maxIndex) *maxIndex = iHi;
    if (min) *min = lo;
    if (minIndex) *minIndex = iLo;
    return AnalysisOk;
}

namespace {

// Sums of d w, d w^2 and d^2 w^2 over the periodic Hann window w, with d = x - p, in vectors of
// the given width (two groups at a time, so that the additions overlap).
template <int Lanes>
[[gnu::always_inline]] inline void HannSums(const double *x, int64_t n, double p, const CosineRuns &cosines,
                                            double *sdw, double *sdw2, double *sd2w2) {
    using D = typename DoubleLanes<Lanes>::D;
    constexpr int kStep = 2 * Lanes;
    D a[2] = {}, b[2] = {}, c[2] = {};
    double ta = 0.0, tb = 0.0, tc = 0.0;
    const double *ct = cosines.Cos();
    const double *st = cosines.Sin();
    for (int64_t i0 = 0; i0 < n; i0 += kCosineBlock) {
        const int count = static_cast<int>(std::min<int64_t>(kCosineBlock, n - i0));
        double c0 = 0, s0 = 0;
        cosines.Start(i0, &c0, &s0);
        const double *xb = x + i0;
        int j = 0;
        for (; j + kStep <= count; j += kStep) {
            for (int g = 0; g < 2; ++g) {
                D cv, sv, xv;
                std::memcpy(&cv, ct + j + g * Lanes, sizeof cv);
                std::memcpy(&sv, st + j + g * Lanes, sizeof sv);
                std::memcpy(&xv, xb + j + g * Lanes, sizeof xv);
                const D w = 0.5 - 0.5 * (c0 * cv - s0 * sv);
                const D dw = (xv - p) * w;
                a[g] += dw;
                b[g] += dw * w;
                c[g] += dw * dw;
            }
        }
        for (; j < count; ++j) {
            const double w = 0.5 - 0.5 * (c0 * ct[j] - s0 * st[j]);
            const double dw = (xb[j] - p) * w;
            ta += dw;
            tb += dw * w;
            tc += dw * dw;
        }
    }
    const D sa = a[0] + a[1], sb = b[0] + b[1], sc = c[0] + c[1];
    for (int l = 0; l < Lanes; ++l) {
        ta += sa[l];
        tb += sb[l];
        tc += sc[l];
    }
    *sdw = ta;
    *sdw2 = tb;
    *sd2w2 = tc;
}

void HannSumsTwoLanes(const double *x, int64_t n, double p, const CosineRuns &cosines, double *sdw, double *sdw2,
                      double *sd2w2) {
    HannSums<2>(x, n, p, cosines, sdw, sdw2, sd2w2);
}

ANALYSIS_AVX2 void HannSumsFourLanes(const double *x, int64_t n, double p, const CosineRuns &cosines, double *sdw,
                                     double *sdw2, double *sd2w2) {
    HannSums<4>(x, n, p, cosines, sdw, sdw2, sd2w2);
}

}  // namespace

int ACDCEstimator(const double *x, int64_t n, double *ac, double *dc) {
    if (!x || !ac || !dc) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    if (n == 1) {
        *dc = x[0];
        *ac = 0.0;
        return AnalysisOk;
    }
    // One pass around a pilot level p (the mean of the first block), so that the sums stay
    // small when the offset is large against the alternating part:
    //   dc = p + sum d w / sum w, with d = x - p,
    //   sum (x - dc)^2 w^2 = sum d^2 w^2 - 2 e sum d w^2 + e^2 sum w^2, with e = dc - p.
    // The window's own sums have closed forms: sum w = n / 2, sum w^2 = 3 n / 8 (n = 2: 1).
    const int64_t pilotCount = std::min<int64_t>(n, kCosineBlock);
    const double p = Accumulate(pilotCount, [x](int64_t i) { return x[i]; }) / static_cast<double>(pilotCount);
    const double sumW = 0.5 * static_cast<double>(n);
    const double sumW2 = n == 2 ? 1.0 : 0.375 * static_cast<double>(n);
    const CosineRuns cosines(n);
    double sdw = 0.0, sdw2 = 0.0, sd2w2 = 0.0;
    if (HaveAvx2()) HannSumsFourLanes(x, n, p, cosines, &sdw, &sdw2, &sd2w2);
    else HannSumsTwoLanes(x, n, p, cosines, &sdw, &sdw2, &sd2w2);
    const double e = sdw / sumW;
    const double spread = sd2w2 - 2.0 * e * sdw2 + e * e * sumW2;
    *dc = p + e;
    *ac = std::sqrt(std::max(0.0, spread) / sumW2);
    return AnalysisOk;
}

int LinEv1D(const double *x, int64_t n, double a, double b, double *y) {
    if (!x || !y) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    for (int64_t i = 0; i < n; ++i) y[i] = a * x[i] + b;
    return AnalysisOk;
}

int Abs1D(const double *x, int64_t n, double *y) {
    if (!x || !y) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    for (int64_t i = 0; i < n; ++i) y[i] = std::fabs(x[i]);
    return AnalysisOk;
}

int Mul1D(const double *a, const double *b, int64_t n, double *y) {
    if (!a || !b || !y) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    for (int64_t i = 0; i < n; ++i) y[i] = a[i] * b[i];
    return AnalysisOk;
}

int Add1D(const double *a, const double *b, int64_t n, double *y) {
    if (!a || !b || !y) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    for (int64_t i = 0; i < n; ++i) y[i] = a[i] + b[i];
    return AnalysisOk;
}

int Histogram(const double *x, int64_t n, double base, double top, int64_t *counts, double *axis, int intervals) {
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
