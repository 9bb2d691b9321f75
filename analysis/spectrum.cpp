// Spectrum computation, the vertical scale of the spectrum view, the histogram region and the
// tables of the window and unit menus.

#include "analysis/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "framework/messages.h"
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
    return Text(english, kSpectrumUnitItems[units], kEnglish[units]);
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

// 20 log10(a) - shift for every non-zero bin, in place. Groups of normal positive values take a
// logarithm of our own (exponent and mantissa split, log of the mantissa in [0.707, 1.414] by its
// atanh series, to about 1e-15); everything else goes through std::log10. One body serves two
// lanes (SSE2) and, where the processor has it, four (AVX2); both give the same values.
template <int Lanes>
struct LogLanes {
    typedef double D __attribute__((vector_size(8 * Lanes)));
    typedef int64_t I __attribute__((vector_size(8 * Lanes)));
    typedef uint64_t U __attribute__((vector_size(8 * Lanes)));
};

// 20 log10(v) - shift of a group of normal positive values, into *out. (Vectors go by address,
// so that the four-lane form never crosses a call of the plain ABI.)
template <int Lanes>
[[gnu::always_inline]] inline void DecibelsOf(const typename LogLanes<Lanes>::D &v, double shift,
                                              typename LogLanes<Lanes>::D *out) {
    using D = typename LogLanes<Lanes>::D;
    using I = typename LogLanes<Lanes>::I;
    using U = typename LogLanes<Lanes>::U;
    const D zero = {};
    const D one = zero + 1.0, half = zero + 0.5, sqrt2 = zero + M_SQRT2;
    const D two52 = zero + 4503599627370496.0, bias = zero + 1023.0;
    const D ln2hi = zero + 6.93147180369123816490e-01, ln2lo = zero + 1.90821492927058770002e-10;
    const U bits = reinterpret_cast<U>(v);
    // The biased exponent as a double through the 2^52 trick, and the mantissa in [1, 2).
    D e = reinterpret_cast<D>((bits >> 52) | (U{} + 0x4330000000000000ULL)) - two52 - bias;
    D m = reinterpret_cast<D>((bits & (U{} + 0x000FFFFFFFFFFFFFULL)) | (U{} + 0x3FF0000000000000ULL));
    const I big = m > sqrt2;
    m = m * reinterpret_cast<D>((reinterpret_cast<I>(half) & big) | (reinterpret_cast<I>(one) & ~big));
    e = e + reinterpret_cast<D>(reinterpret_cast<I>(one) & big);
    const D s = (m - one) / (m + one);
    const D z = s * s;
    // sum z^i / (2i + 1) for i <= 8, in Estrin's order so that the steps overlap; with
    // z <= 0.0295 the rest is below 1e-15 of the sum.
    const D z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    const D p01 = one + (1.0 / 3) * z, p23 = (1.0 / 5) + (1.0 / 7) * z;
    const D p45 = (1.0 / 9) + (1.0 / 11) * z, p67 = (1.0 / 13) + (1.0 / 15) * z;
    const D p03 = p01 + p23 * z2, p47 = p45 + p67 * z2;
    const D p = (p03 + p47 * z4) + (1.0 / 17) * z8;
    const D ln = e * ln2hi + (e * ln2lo + (s + s) * p);
    *out = ln * (20.0 / M_LN10) - shift;
}

template <int Lanes>
[[gnu::always_inline]] inline bool AllNormal(const typename LogLanes<Lanes>::D &v) {
    using D = typename LogLanes<Lanes>::D;
    using I = typename LogLanes<Lanes>::I;
    const D zero = {};
    const I ok = (v >= zero + 2.2250738585072014e-308) & (v <= zero + 1.7976931348623157e308);
    int64_t all = -1;
    for (int l = 0; l < Lanes; ++l) all &= ok[l];
    return all != 0;
}

template <int Lanes>
[[gnu::always_inline]] inline void DecibelsBody(double *a, int64_t n, double shift) {
    using D = typename LogLanes<Lanes>::D;
    int64_t k = 0;
    // Two groups at a time, so that two independent chains overlap.
    for (; k + 2 * Lanes <= n; k += 2 * Lanes) {
        D v0, v1, r0, r1;
        std::memcpy(&v0, a + k, sizeof v0);
        std::memcpy(&v1, a + k + Lanes, sizeof v1);
        if (!AllNormal<Lanes>(v0) || !AllNormal<Lanes>(v1)) {
            for (int64_t j = k; j < k + 2 * Lanes; ++j)
                if (a[j] != 0.0) a[j] = 20.0 * std::log10(a[j]) - shift;
            continue;
        }
        DecibelsOf<Lanes>(v0, shift, &r0);
        DecibelsOf<Lanes>(v1, shift, &r1);
        std::memcpy(a + k, &r0, sizeof r0);
        std::memcpy(a + k + Lanes, &r1, sizeof r1);
    }
    for (; k < n; ++k)
        if (a[k] != 0.0) a[k] = 20.0 * std::log10(a[k]) - shift;
}

void DecibelsTwoLanes(double *a, int64_t n, double shift) { DecibelsBody<2>(a, n, shift); }

__attribute__((target("avx2"))) void DecibelsFourLanes(double *a, int64_t n, double shift) {
    DecibelsBody<4>(a, n, shift);
}

void DecibelsInPlace(double *a, int64_t n, double shift) {
    if (AnalysisWideVectors()) DecibelsFourLanes(a, n, shift);
    else DecibelsTwoLanes(a, n, shift);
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
