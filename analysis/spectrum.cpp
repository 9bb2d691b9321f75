// Spectrum computation, the vertical scale of the spectrum view, the histogram region and the
// tables of the window and unit menus.

#include "analysis/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    if (x != work) std::memcpy(work, x, static_cast<size_t>(n) * sizeof(double));
    WindowConstants wc;
    int status = ScaledWindow(work, n, window, &wc);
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
        const double shift = 20.0 * std::log10(ref);
        for (int64_t k = 0; k < bins; ++k) {
            const double a = work[k];
            if (a != 0.0) work[k] = 20.0 * std::log10(a) - shift;
        }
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
