// Cubic splines and the peak detector.

#include <algorithm>
#include <cstdlib>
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

int PeakDetector(const double *x, int64_t n, double threshold, int64_t width, int kind, int64_t *count,
                 double **positions, double **amplitudes) {
    if (!x || !count || !positions || !amplitudes || (kind != 0 && kind != 1) || width < 3 || !(threshold == threshold))
        return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    // A valley is a peak of the negated samples.
    const double sign = kind == 0 ? 1.0 : -1.0;
    const double limit = sign * threshold;
    std::vector<double> foundAt, foundValue;
    const int64_t before = (width - 1) / 2;
    try {
        for (int64_t i = 1; i + 1 < n; ++i) {
            const double v = sign * x[i];
            // A local extreme: higher than the sample before and not lower than the one after, so
            // a flat top counts once, at its first sample.
            if (!(v > sign * x[i - 1] && v >= sign * x[i + 1])) continue;
            // Least-squares parabola v(t) = a t^2 + b t + c over `width` samples around i (the
            // window shifted inward at the record's ends), t relative to i.
            int64_t first = std::clamp<int64_t>(i - before, 0, std::max<int64_t>(0, n - width));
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
            double position = static_cast<double>(i), value = v;
            if (det != 0.0) {
                const double a =
                    (st2y * (s2 * s0 - s1 * s1) - s3 * (sty * s0 - s1 * sy) + s2 * (sty * s1 - s2 * sy)) / det;
                const double b =
                    (s4 * (sty * s0 - sy * s1) - st2y * (s3 * s0 - s1 * s2) + s2 * (s3 * sy - sty * s2)) / det;
                const double c =
                    (s4 * (s2 * sy - s1 * sty) - s3 * (s3 * sy - s1 * st2y) + st2y * (s3 * s1 - s2 * s2)) / det;
                if (a < 0.0) {
                    const double t =
                        std::clamp(-b / (2.0 * a), static_cast<double>(first - i), static_cast<double>(last - i));
                    position = static_cast<double>(i) + t;
                    value = (a * t + b) * t + c;
                }
            }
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

void AnalysisFree(void *block) { std::free(block); }
