// Cubic splines and the peak detector.

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "platform/analysis/analysis_internal.h"

using namespace analysis_detail;

int Spline(const double *x, const double *y, int64_t n, double firstBoundary, double lastBoundary, double *y2) {
    if (!x || !y || !y2 || !std::isfinite(firstBoundary) || !std::isfinite(lastBoundary)) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    for (int64_t i = 1; i < n; ++i)
        if (!(x[i] > x[i - 1])) return AnalysisBadArgument;
    if (n == 1) {
        y2[0] = 0.0;
        return AnalysisOk;
    }
    // Tridiagonal system for the inner second derivatives, solved by elimination forward and
    // substitution back; c holds the eliminated upper diagonal.
    double *c = static_cast<double *>(std::malloc(static_cast<size_t>(n) * sizeof(double)));
    if (!c) return AnalysisOutOfMemory;
    y2[0] = firstBoundary;
    c[0] = 0.0;
    double previous = firstBoundary;  // the right-hand side carried from the row before
    for (int64_t i = 1; i < n - 1; ++i) {
        const double h0 = x[i] - x[i - 1];
        const double h1 = x[i + 1] - x[i];
        const double rhs = 6.0 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
        const double lower = (i == 1) ? 0.0 : h0;
        const double diag = 2.0 * (h0 + h1) - lower * c[i - 1];
        double r = rhs - (i == 1 ? h0 * firstBoundary : lower * previous);
        if (i == n - 2) r -= h1 * lastBoundary;
        c[i] = h1 / diag;
        previous = r / diag;
        y2[i] = previous;
    }
    y2[n - 1] = lastBoundary;
    for (int64_t i = n - 3; i >= 1; --i) y2[i] -= c[i] * y2[i + 1];
    std::free(c);
    return AnalysisOk;
}

int SpInterp(const double *x, const double *y, const double *y2, int64_t n, double xValue, double *yValue) {
    if (!x || !y || !y2 || !yValue || !std::isfinite(xValue)) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    if (n == 1) {
        *yValue = y[0];
        return AnalysisOk;
    }
    // The piece [x_lo, x_lo+1] that holds xValue; the end pieces continue beyond the ends.
    int64_t lo = std::upper_bound(x, x + n, xValue) - x - 1;
    lo = std::clamp<int64_t>(lo, 0, n - 2);
    const double h = x[lo + 1] - x[lo];
    const double a = (x[lo + 1] - xValue) / h;
    const double b = (xValue - x[lo]) / h;
    *yValue = a * y[lo] + b * y[lo + 1] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[lo + 1]) * h * h / 6.0;
    return AnalysisOk;
}

namespace {

// The vertex of the least-squares parabola v(t) = a t^2 + b t + c over `width` samples around i
// (the window shifted inward at the record's ends), t relative to i, for the samples times sign:
// the vertex when the parabola curves downward (within the window), else the sample itself.
void PeakVertex(const double *x, int64_t n, int64_t i, int64_t width, double sign, double *position, double *value) {
    const int64_t before = (width - 1) / 2;
    const int64_t first = std::clamp<int64_t>(i - before, 0, std::max<int64_t>(0, n - width));
    const int64_t last = std::min(n - 1, first + width - 1);
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, sy = 0, sty = 0, st2y = 0;
    for (int64_t j = first; j <= last; ++j) {
        const double t = static_cast<double>(j - i);
        const double vj = sign * x[j];
        const double t2 = t * t;
        s0 += 1;
        s1 += t;
        s2 += t2;
        s3 += t2 * t;
        s4 += t2 * t2;
        sy += vj;
        sty += t * vj;
        st2y += t2 * vj;
    }
    // Normal equations [s4 s3 s2; s3 s2 s1; s2 s1 s0] (a b c) = (st2y sty sy), by Cramer's rule.
    const double det = s4 * (s2 * s0 - s1 * s1) - s3 * (s3 * s0 - s1 * s2) + s2 * (s3 * s1 - s2 * s2);
    *position = static_cast<double>(i);
    *value = sign * x[i];
    if (det == 0.0) return;
    const double a = (st2y * (s2 * s0 - s1 * s1) - s3 * (sty * s0 - s1 * sy) + s2 * (sty * s1 - s2 * sy)) / det;
    const double b = (s4 * (sty * s0 - sy * s1) - st2y * (s3 * s0 - s1 * s2) + s2 * (s3 * sy - sty * s2)) / det;
    const double c = (s4 * (s2 * sy - s1 * sty) - s3 * (s3 * sy - s1 * st2y) + st2y * (s3 * s1 - s2 * s2)) / det;
    if (a < 0.0) {
        const double t = std::clamp(-b / (2.0 * a), static_cast<double>(first - i), static_cast<double>(last - i));
        *position = static_cast<double>(i) + t;
        *value = (a * t + b) * t + c;
    }
}

// A local extreme: higher than the sample before and not lower than the one after, so a flat
// top counts once, at its first sample.
inline bool IsPeakAt(const double *x, int64_t i, double sign) {
    const double v = sign * x[i];
    return v > sign * x[i - 1] && v >= sign * x[i + 1];
}

}  // namespace

int PeakDetector(const double *x, int64_t n, double threshold, int64_t width, int kind, int64_t *count,
                 double **positions, double **amplitudes) {
    if (!x || !count || !positions || !amplitudes || (kind != 0 && kind != 1) || width < 3 || !(threshold == threshold))
        return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    // A valley is a peak of the negated samples.
    const double sign = kind == 0 ? 1.0 : -1.0;
    const double limit = sign * threshold;
    std::vector<double> foundAt, foundValue;
    try {
        for (int64_t i = 1; i + 1 < n; ++i) {
            if (!IsPeakAt(x, i, sign)) continue;
            double position = 0.0, value = 0.0;
            PeakVertex(x, n, i, width, sign, &position, &value);
            if (!(value > limit)) continue;
            foundAt.push_back(position);
            foundValue.push_back(sign * value);
        }
    } catch (const std::bad_alloc &) { return AnalysisOutOfMemory; }
    const size_t k = foundAt.size();
    // The caller releases both arrays with AnalysisFree; they are never null on success.
    double *p = static_cast<double *>(std::malloc(std::max<size_t>(1, k) * sizeof(double)));
    double *a = static_cast<double *>(std::malloc(std::max<size_t>(1, k) * sizeof(double)));
    if (!p || !a) {
        std::free(p);
        std::free(a);
        return AnalysisOutOfMemory;
    }
    std::copy(foundAt.begin(), foundAt.end(), p);
    std::copy(foundValue.begin(), foundValue.end(), a);
    *count = static_cast<int64_t>(k);
    *positions = p;
    *amplitudes = a;
    return AnalysisOk;
}

namespace {

// The search below visits blocks of this many peak candidates, the most promising first.
constexpr int64_t kPeakBlock = 2048;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// With width 3 the vertex of a peak at i, over the samples p, v, q around it (v > p, v >= q),
// lies at most s / 8 above v, s = (v - p) + (v - q), and never below it. Both bounds are widened by
// a margin far above the rounding of the fit, 1e-12 (|p| + |v| + |q|), which is at most
// 1e-12 (3 |v| + s).
constexpr double kMargin = 1e-12;
inline double SpreadOf(double p, double v, double q) { return (v - p) + (v - q); }
inline double UpperOf(double v, double s) { return v + s * 0.125 + kMargin * (3.0 * std::fabs(v) + s); }
inline double LowerOf(double v, double s) { return v - kMargin * (3.0 * std::fabs(v) + s); }

// For each block, an upper bound of the vertices of its peaks whose lower bound is not above
// ceiling (-infinity when there is none; +infinity when a bound cannot be computed). Without a
// ceiling the margin of the block is taken from its largest sample.
template <int Lanes, bool Ceiling>
[[gnu::always_inline]] inline void BlockBounds(const double *x, int64_t n, double ceiling, double *bounds) {
    using D = typename DoubleLanes<Lanes>::D;
    const int64_t blocks = (n - 2 + kPeakBlock - 1) / kPeakBlock;
    const D minusInf = D{} - kInfinity, slope = D{} + (0.125 + kMargin), margin = D{} + kMargin, three = D{} + 3.0,
            top = D{} + ceiling;
    for (int64_t b = 0; b < blocks; ++b) {
        const int64_t begin = 1 + b * kPeakBlock, end = std::min(n - 1, begin + kPeakBlock);
        D m = minusInf, high = minusInf, low = D{} + kInfinity;
        auto undefined = (m != m);
        int64_t i = begin;
        for (; i + Lanes <= end; i += Lanes) {
            D p, v, q;
            __builtin_memcpy(&p, x + i - 1, sizeof p);
            __builtin_memcpy(&v, x + i, sizeof v);
            __builtin_memcpy(&q, x + i + 1, sizeof q);
            const D spread = (v - p) + (v - q);
            D upper = v + spread * slope;
            auto eligible = (v > p) & (v >= q);
            if constexpr (Ceiling) {
                const D magnitude = v < 0 ? -v : v;
                upper += three * margin * magnitude;
                eligible &= ~(v - margin * (three * magnitude + spread) > top);
            } else {
                high = v > high ? v : high;
                low = v < low ? v : low;
            }
            undefined |= eligible & (upper != upper);
            const D candidate = eligible ? upper : minusInf;
            m = candidate > m ? candidate : m;
        }
        double best = -kInfinity, largest = 0.0;
        bool unknown = false;
        for (int k = 0; k < Lanes; ++k) {
            best = std::max(best, m[k]);
            unknown |= undefined[k] != 0;
            if constexpr (!Ceiling) largest = std::max({largest, high[k], -low[k]});
        }
        if constexpr (!Ceiling) best += 3.0 * kMargin * largest;
        for (; i < end; ++i) {
            const double p = x[i - 1], v = x[i], q = x[i + 1];
            if (!(v > p && v >= q)) continue;
            const double s = SpreadOf(p, v, q);
            if (LowerOf(v, s) > ceiling) continue;
            const double upper = UpperOf(v, s);
            if (upper != upper) unknown = true;
            else best = std::max(best, upper);
        }
        bounds[b] = unknown || best != best ? kInfinity : std::min(best, ceiling);
    }
}

ANALYSIS_AVX2 void BlockBoundsFourLanes(const double *x, int64_t n, double ceiling, double *bounds) {
    if (ceiling == kInfinity) BlockBounds<4, false>(x, n, ceiling, bounds);
    else BlockBounds<4, true>(x, n, ceiling, bounds);
}
void BlockBoundsTwoLanes(const double *x, int64_t n, double ceiling, double *bounds) {
    if (ceiling == kInfinity) BlockBounds<2, false>(x, n, ceiling, bounds);
    else BlockBounds<2, true>(x, n, ceiling, bounds);
}

}  // namespace

int HighestPeak(const double *x, int64_t n, double ceiling, double floor, int64_t exclude, int lastOfEqual,
                double *position, double *amplitude) {
    if (!x || !position || !amplitude || ceiling != ceiling || floor != floor) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    if (n < 3) return 0;
    const int64_t blocks = (n - 2 + kPeakBlock - 1) / kPeakBlock;
    std::vector<double> bounds;
    std::vector<int64_t> order;
    try {
        bounds.resize(static_cast<size_t>(blocks));
        order.resize(static_cast<size_t>(blocks));
    } catch (const std::bad_alloc &) { return AnalysisOutOfMemory; }
    if (HaveAvx2()) BlockBoundsFourLanes(x, n, ceiling, bounds.data());
    else BlockBoundsTwoLanes(x, n, ceiling, bounds.data());
    for (int64_t b = 0; b < blocks; ++b) order[size_t(b)] = b;
    std::sort(order.begin(), order.end(), [&](int64_t a, int64_t b) { return bounds[size_t(a)] > bounds[size_t(b)]; });

    // Blocks in falling order of their bounds; a block whose bound lies below the best vertex
    // found holds no better one, nor one as high.
    bool found = false;
    int64_t bestAt = -1;
    double bestValue = -kInfinity, bestPosition = 0.0;
    for (const int64_t b : order) {
        const double bound = bounds[size_t(b)];
        if (bound == -kInfinity || bound < floor || (found && bound < bestValue)) break;
        const int64_t begin = 1 + b * kPeakBlock, end = std::min(n - 1, begin + kPeakBlock);
        for (int64_t i = begin; i < end; ++i) {
            const double p = x[i - 1], v = x[i], q = x[i + 1];
            if (!(v > p && v >= q)) continue;
            const double upper = UpperOf(v, SpreadOf(p, v, q));
            if (found && upper < bestValue) continue;
            double at = 0.0, value = 0.0;
            PeakVertex(x, n, i, 3, 1.0, &at, &value);
            if (!(value > -kInfinity) || value > ceiling || !(value >= floor)) continue;
            if (exclude >= 0 && std::llround(at) == exclude) continue;
            const bool better =
                !found || value > bestValue || (value == bestValue && (lastOfEqual ? i > bestAt : i < bestAt));
            if (!better) continue;
            found = true;
            bestAt = i;
            bestValue = value;
            bestPosition = at;
        }
    }
    if (!found) return 0;
    *position = bestPosition;
    *amplitude = bestValue;
    return 1;
}

void AnalysisFree(void *block) { std::free(block); }
