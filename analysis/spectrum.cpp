// Spectrum computation, the vertical scale of the spectrum view, the histogram region and the
// tables of the window and unit menus.

#include "analysis/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/analysis/analysis.h"

const SpectrumWindowItem kSpectrumWindows[kSpectrumWindowCount] = {
    {"None", "Нет никакой обработки"},
    {"Hanning", "Вид обработки: синусоидально-прямоугольный\nДля анализа звуков и вибраций"},
    {"Hamming", "Вид обработки: синусоидально-прямоугольный\nДля анализа речи"},
    {"BlackHarris", "Вид обработки Black-Harris - универсальный анализ"},
    {"ExactBlack", "Вид обработки Exact Blackman - универсальный анализ"},
    {"Blackman", "Вид обработки Blackman используется для анализа звука"},
    {"FlatTop", "Вид обработки Flat-Top используется при калибровке"},
};

const char *const kSpectrumUnitItems[kSpectrumUnitCount] = {"В", "дБ", "дБм"};

const char *SpectrumUnitText(int units, int english) {
    static const char *const kEnglish[kSpectrumUnitCount] = {"V", "dB", "dBm"};
    if (units < 0 || units >= kSpectrumUnitCount) units = kSpectrumUnitDefault;
    return english ? kEnglish[units] : kSpectrumUnitItems[units];
}

int SpectrumWindowFromItem(int item) {
    return item >= 3 && item < 3 + kSpectrumWindowCount ? item - 3 : kSpectrumWindowDefault;
}

int SpectrumUnitsFromItem(int item) {
    return item >= 3 && item < 3 + kSpectrumUnitCount ? item - 3 : kSpectrumUnitDefault;
}

double SpectrumReferenceOrMinimum(int units, double reference) {
    const double minimum = units == SpectrumUnitDbm ? kSpectrumMinLoad : kSpectrumMinVoltage;
    return std::isfinite(reference) && reference >= minimum ? reference : minimum;
}

namespace {

// 20 log10(a) - shift for every non-zero bin, in place. Pairs of normal positive values take a
// logarithm of our own in SSE2 (exponent and mantissa split, log of the mantissa in [0.707,
// 1.414] by its atanh series, to about 1e-15); everything else goes
// through std::log10.
void DecibelsInPlace(double *a, int64_t n, double shift) {
    constexpr double kScale = 20.0 / M_LN10;
    int64_t k = 0;
#ifdef __SSE2__
    const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5), sqrt2 = _mm_set1_pd(M_SQRT2);
    const __m128d smallest = _mm_set1_pd(2.2250738585072014e-308), largest = _mm_set1_pd(1.7976931348623157e308);
    const __m128d ln2hi = _mm_set1_pd(6.93147180369123816490e-01), ln2lo = _mm_set1_pd(1.90821492927058770002e-10);
    const __m128d two52 = _mm_set1_pd(4503599627370496.0), scale = _mm_set1_pd(kScale), sh = _mm_set1_pd(shift);
    const __m128i mantissa = _mm_set1_epi64x(0x000FFFFFFFFFFFFFLL), exponentOne = _mm_set1_epi64x(0x3FF0000000000000LL);
    const __m128i magic = _mm_set1_epi64x(0x4330000000000000LL);
    const __m128d bias = _mm_set1_pd(1023.0);
    const __m128d c0 = _mm_set1_pd(1.0), c1 = _mm_set1_pd(1.0 / 3), c2 = _mm_set1_pd(1.0 / 5);
    const __m128d c3 = _mm_set1_pd(1.0 / 7), c4 = _mm_set1_pd(1.0 / 9), c5 = _mm_set1_pd(1.0 / 11);
    const __m128d c6 = _mm_set1_pd(1.0 / 13), c7 = _mm_set1_pd(1.0 / 15), c8 = _mm_set1_pd(1.0 / 17);
    // ln of two normal positive values.
    auto log2lanes = [&](__m128d v) {
        const __m128i bits = _mm_castpd_si128(v);
        // The biased exponent as a double through the 2^52 trick, and the mantissa in [1, 2).
        __m128d e = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(_mm_srli_epi64(bits, 52), magic)), two52);
        e = _mm_sub_pd(e, bias);
        __m128d m = _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(bits, mantissa), exponentOne));
        const __m128d big = _mm_cmpgt_pd(m, sqrt2);
        m = _mm_mul_pd(m, _mm_or_pd(_mm_and_pd(big, half), _mm_andnot_pd(big, one)));
        e = _mm_add_pd(e, _mm_and_pd(big, one));
        const __m128d s = _mm_div_pd(_mm_sub_pd(m, one), _mm_add_pd(m, one));
        const __m128d z = _mm_mul_pd(s, s);
        // sum z^i / (2i + 1) for i <= 8, in Estrin's order so that the steps overlap; with
        // z <= 0.0295 the rest is below 1e-15 of the sum.
        const __m128d z2 = _mm_mul_pd(z, z), z4 = _mm_mul_pd(z2, z2), z8 = _mm_mul_pd(z4, z4);
        const __m128d p01 = _mm_add_pd(c0, _mm_mul_pd(c1, z)), p23 = _mm_add_pd(c2, _mm_mul_pd(c3, z));
        const __m128d p45 = _mm_add_pd(c4, _mm_mul_pd(c5, z)), p67 = _mm_add_pd(c6, _mm_mul_pd(c7, z));
        const __m128d p03 = _mm_add_pd(p01, _mm_mul_pd(p23, z2)), p47 = _mm_add_pd(p45, _mm_mul_pd(p67, z2));
        const __m128d p = _mm_add_pd(_mm_add_pd(p03, _mm_mul_pd(p47, z4)), _mm_mul_pd(c8, z8));
        const __m128d lnm = _mm_mul_pd(_mm_add_pd(s, s), p);
        const __m128d ln = _mm_add_pd(_mm_mul_pd(e, ln2hi), _mm_add_pd(_mm_mul_pd(e, ln2lo), lnm));
        return _mm_sub_pd(_mm_mul_pd(ln, scale), sh);
    };
    auto normal = [&](__m128d v) { return _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(v, smallest), _mm_cmple_pd(v, largest))) == 3; };
    // Four at a time, so that two independent chains overlap.
    for (; k + 4 <= n; k += 4) {
        const __m128d v0 = _mm_loadu_pd(a + k), v1 = _mm_loadu_pd(a + k + 2);
        if (!normal(v0) || !normal(v1)) {
            for (int64_t j = k; j < k + 4; ++j)
                if (a[j] != 0.0) a[j] = 20.0 * std::log10(a[j]) - shift;
            continue;
        }
        const __m128d r0 = log2lanes(v0), r1 = log2lanes(v1);
        _mm_storeu_pd(a + k, r0);
        _mm_storeu_pd(a + k + 2, r1);
    }
    for (; k + 2 <= n; k += 2) {
        const __m128d v = _mm_loadu_pd(a + k);
        if (!normal(v)) {
            for (int64_t j = k; j < k + 2; ++j)
                if (a[j] != 0.0) a[j] = 20.0 * std::log10(a[j]) - shift;
            continue;
        }
        _mm_storeu_pd(a + k, log2lanes(v));
    }
#endif
    for (; k < n; ++k)
        if (a[k] != 0.0) a[k] = 20.0 * std::log10(a[k]) - shift;
}

// Extremes of the finite values (NaN and infinities take no part).
bool FiniteExtremes(const double *s, int64_t n, double *top, double *bottom) {
    double hi = 0, lo = 0;
    if (MaxMin1D(s, n, &hi, nullptr, &lo, nullptr) != AnalysisOk) return false;
    if (std::isfinite(hi) && std::isfinite(lo)) {
        *top = hi;
        *bottom = lo;
        return true;
    }
    // Rare: an infinite bin; a second, careful pass.
    bool any = false;
    for (int64_t i = 0; i < n; ++i) {
        const double v = s[i];
        if (!std::isfinite(v)) continue;
        if (!any) hi = lo = v;
        hi = std::max(hi, v);
        lo = std::min(lo, v);
        any = true;
    }
    if (any) {
        *top = hi;
        *bottom = lo;
    }
    return any;
}

}  // namespace

int ComputeSpectrum(const double *x, double *work, int64_t n, double dt, int window, int units, double reference,
                    SpectrumResult *result) {
    if (!x || !work || !result) return AnalysisBadArgument;
    if (window < 0 || window >= kSpectrumWindowCount) window = kSpectrumWindowDefault;
    if (units < 0 || units >= kSpectrumUnitCount) units = kSpectrumUnitDefault;
    if (n < 2 || n > AnalysisMaxPoints) return AnalysisBadSize;
    // The copy is made by the window itself, which reads x and writes work.
    WindowConstants wc;
    int status = ScaledWindowFrom(x, work, n, window, &wc);
    if (status != AnalysisOk) return status;
    double df = 0;
    // The phases are not needed; the transform runs in the working buffer itself.
    status = AmpPhaseSpectrum(work, n, 1, dt, work, nullptr, &df, n + 2);
    if (status != AnalysisOk) return status;
    const int64_t bins = n / 2;
    status = SpectrumUnitConversion(work, bins, 1, 0, 0, df, wc, work, nullptr);
    if (status != AnalysisOk) return status;
    if (units != SpectrumUnitVolt) {
        const double r = SpectrumReferenceOrMinimum(units, reference);
        const double ref = units == SpectrumUnitDecibel ? r : std::sqrt(r * 0.001);
        // 20 log10(a / ref) as 20 log10(a) - 20 log10(ref): one logarithm per bin.
        DecibelsInPlace(work, bins, 20.0 * std::log10(ref));
    }
    result->df = df;
    result->bins = bins;
    result->haveExtremes = FiniteExtremes(work, bins, &result->top, &result->bottom);
    return AnalysisOk;
}

SpectrumAxis SpectrumAxisFor(int units, double top, double bottom) {
    SpectrumAxis axis;
    if (units == SpectrumUnitVolt) {
        top = top + 0.05 * top;
        if (!(top > bottom)) top = bottom + 1.0;
    } else {
        const double tens = top / 10.0;
        const double whole = std::trunc(tens);
        top = 10.0 * (whole + (tens != whole ? 1.0 : 0.0));
        bottom = top - 100.0;
    }
    axis.top = top;
    axis.bottom = bottom;
    axis.zoom = (top - bottom) / 2.0;
    axis.verticalOffset = static_cast<int32_t>(std::trunc((top - axis.zoom) / (axis.zoom / 512.0) + 512.0));
    return axis;
}

int HistogramRegionSamples(double from, double to, double dt, uint32_t points, int64_t *first, int64_t *last) {
    if (!first || !last) return 0;
    *first = *last = 0;
    if (!(dt > 0) || !std::isfinite(dt)) return 0;
    const double n = static_cast<double>(points);
    // Clamped before rounding, so that no value out of range reaches the integer conversion.
    auto index = [&](double t) {
        const double i = t / dt;
        if (!(i > 0)) return int64_t{0};  // also NaN
        if (i >= n) return static_cast<int64_t>(points);
        return std::min<int64_t>(std::llround(i), points);
    };
    *first = index(from);
    *last = index(to);
    if (*last <= *first) return 0;
    return *last - *first < 0x2000000 ? 1 : -1;
}

void AmplitudePhaseInPlace(double *re, double *im, int64_t bins, double points) {
    if (!re || !im || bins <= 0) return;
    for (int64_t k = 0; k < bins; ++k) {
        const double a = re[k], b = im[k];
        double phase = std::atan2(b, a) + M_PI / 2.0;
        if (phase > M_PI) phase -= 2.0 * M_PI;
        re[k] = std::sqrt(a * a + b * b) / points;
        im[k] = phase * 180.0 / M_PI;
    }
}
