// Windows, amplitude and power spectra, unit conversion and harmonic analysis.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

#include "platform/analysis/analysis_internal.h"

using namespace analysis_detail;

namespace {

// Cosine-sum coefficients a_0..a_4 of each window code.
constexpr int kMaxTerms = 5;
struct WindowTerms {
    int count;
    double a[kMaxTerms];
};
constexpr WindowTerms kWindowTerms[] = {
    {1, {1.0}},
    {2, {0.5, 0.5}},
    {2, {0.54, 0.46}},
    {3, {0.42323, 0.49755, 0.07922}},
    {3, {7938.0 / 18608.0, 9240.0 / 18608.0, 1430.0 / 18608.0}},
    {3, {0.42, 0.5, 0.08}},
    {5, {0.215578948, 0.41663158, 0.277263158, 0.083578947, 0.006947368}},
};
constexpr int kWindowCodes = static_cast<int>(sizeof kWindowTerms / sizeof kWindowTerms[0]);

// 1 when n divides m (m may be 0 or negative).
double Divides(int64_t n, int64_t m) { return (m % n) == 0 ? 1.0 : 0.0; }

// Sums of a periodic cosine-sum window over n samples, in closed form: the sum of
// cos(2 pi m i / n) over a whole period is n when n divides m and 0 otherwise.
void WindowSums(const WindowTerms &t, int64_t n, double *sumW, double *sumW2) {
    double s = 0.0, s2 = 0.0;
    for (int m = 0; m < t.count; ++m) {
        const double am = (m % 2 ? -1.0 : 1.0) * t.a[m];
        s += am * Divides(n, m);
        for (int k = 0; k < t.count; ++k) {
            const double ak = (k % 2 ? -1.0 : 1.0) * t.a[k];
            s2 += am * ak * 0.5 * (Divides(n, m - k) + Divides(n, m + k));
        }
    }
    *sumW = s * static_cast<double>(n);
    *sumW2 = s2 * static_cast<double>(n);
}

// Adds whole turns so that consecutive phases differ by at most pi.
void UnwrapPhase(double *phase, int64_t count) {
    double offset = 0.0;
    double previousRaw = count > 0 ? phase[0] : 0.0;
    for (int64_t k = 1; k < count; ++k) {
        const double raw = phase[k];
        const double jump = raw - previousRaw;
        offset -= 2.0 * M_PI * std::floor((jump + M_PI) / (2.0 * M_PI));
        phase[k] = raw + offset;
        previousRaw = raw;
    }
}

// The transform buffer of a spectrum whose input must stay as it was: the samples are copied
// into it and transformed in place, which FFTW does faster than a transform that preserves its
// input. Buffers of up to kKeptDoubles values are kept for the next call (taken under the
// transform lock, which the caller holds for the buffer's life), so that repeated spectra of one
// length do not fault fresh pages in every time; longer ones are released at once.
constexpr int64_t kKeptDoubles = int64_t{1} << 22;  // 32 MiB

struct KeptBlock {
    double *p = nullptr;
    int64_t count = 0;
    bool busy = false;
    ~KeptBlock() { fftw_free(p); }
};

KeptBlock &Kept() {
    static KeptBlock kept;
    return kept;
}

struct TransformBuffer {
    double *p = nullptr;
    bool kept = false;
    // The caller holds the transform lock.
    explicit TransformBuffer(int64_t count) {
        if (count <= 0) return;
        KeptBlock &k = Kept();
        if (count <= kKeptDoubles && !k.busy) {
            if (k.count < count) {
                fftw_free(k.p);
                k.p = static_cast<double *>(fftw_malloc(static_cast<size_t>(count) * sizeof(double)));
                k.count = k.p ? count : 0;
            }
            if (k.p) {
                k.busy = true;
                kept = true;
                p = k.p;
                return;
            }
        }
        p = static_cast<double *>(fftw_malloc(static_cast<size_t>(count) * sizeof(double)));
    }
    ~TransformBuffer() {
        if (kept) Kept().busy = false;
        else fftw_free(p);
    }
    TransformBuffer(const TransformBuffer &) = delete;
    TransformBuffer &operator=(const TransformBuffer &) = delete;
};

// out[k] = scale |X_k| (or scale |X_k|^2 when squared) for k0 <= k < k1. out may overlay X as
// the in-place amplitude does: each group of bins is read before out[k], out[k + 1], ... are
// written, and those lie below the bins still to be read.
void MagnitudesPlain(const fftw_complex *X, int64_t k0, int64_t k1, double scale, double *out, bool squared) {
    int64_t k = k0;
#ifdef __SSE2__
    const __m128d s = _mm_set1_pd(scale);
    for (; k + 2 <= k1; k += 2) {
        const __m128d a = _mm_loadu_pd(X[k]);
        const __m128d b = _mm_loadu_pd(X[k + 1]);
        const __m128d a2 = _mm_mul_pd(a, a), b2 = _mm_mul_pd(b, b);
        __m128d m = _mm_add_pd(_mm_unpacklo_pd(a2, b2), _mm_unpackhi_pd(a2, b2));
        if (!squared) m = _mm_sqrt_pd(m);
        _mm_storeu_pd(out + k, _mm_mul_pd(m, s));
    }
#endif
    for (; k < k1; ++k) {
        const double m = X[k][0] * X[k][0] + X[k][1] * X[k][1];
        out[k] = (squared ? m : std::sqrt(m)) * scale;
    }
}

// The same four bins at a time; each lane adds re^2 + im^2 exactly as the plain form does.
ANALYSIS_AVX2 void MagnitudesAvx2(const fftw_complex *X, int64_t k0, int64_t k1, double scale, double *out,
                                  bool squared) {
    int64_t k = k0;
    const __m256d s = _mm256_set1_pd(scale);
    for (; k + 4 <= k1; k += 4) {
        const __m256d a = _mm256_loadu_pd(X[k]);      // re0 im0 re1 im1
        const __m256d b = _mm256_loadu_pd(X[k + 2]);  // re2 im2 re3 im3
        const __m256d a2 = _mm256_mul_pd(a, a), b2 = _mm256_mul_pd(b, b);
        // m0 m2 m1 m3, then into order.
        __m256d m = _mm256_permute4x64_pd(_mm256_hadd_pd(a2, b2), 0xD8);
        if (!squared) m = _mm256_sqrt_pd(m);
        _mm256_storeu_pd(out + k, _mm256_mul_pd(m, s));
    }
    MagnitudesPlain(X, k, k1, scale, out, squared);
}

// x_i = in_i w_i for one window, w_i = sum_m b_m T_m(c_i) with c_i = cos(2 pi i / n) from the
// cosine runs (cos(m a) is the Chebyshev polynomial T_m of cos a). In place when in is x.
template <int Terms>
[[gnu::always_inline]] inline double WindowValue(double c, const double (&b)[kMaxTerms]) {
    if constexpr (Terms == 2) {
        return b[0] + b[1] * c;
    } else if constexpr (Terms == 3) {
        const double t2 = 2.0 * c * c - 1.0;
        return b[0] + b[1] * c + b[2] * t2;
    } else {
        const double t2 = 2.0 * c * c - 1.0;
        const double t3 = 2.0 * c * t2 - c;
        const double t4 = 2.0 * c * t3 - t2;
        return b[0] + b[1] * c + b[2] * t2 + b[3] * t3 + b[4] * t4;
    }
}

template <int Terms, bool InPlace>
[[gnu::always_inline]] inline void WindowRuns(const CosineRuns &cosines, const double *coefficients, const double *in,
                                              double *x, int64_t n) {
    double b[kMaxTerms] = {};
    for (int m = 0; m < Terms; ++m) b[m] = coefficients[m];
    const double *__restrict ct = cosines.Cos();
    const double *__restrict st = cosines.Sin();
    for (int64_t i0 = 0; i0 < n; i0 += kCosineBlock) {
        const int count = static_cast<int>(std::min<int64_t>(kCosineBlock, n - i0));
        double c0 = 0, s0 = 0;
        cosines.Start(i0, &c0, &s0);
        if constexpr (InPlace) {
            double *__restrict xb = x + i0;
            for (int j = 0; j < count; ++j) xb[j] = xb[j] * WindowValue<Terms>(c0 * ct[j] - s0 * st[j], b);
        } else {
            const double *__restrict ib = in + i0;
            double *__restrict xb = x + i0;
            for (int j = 0; j < count; ++j) xb[j] = ib[j] * WindowValue<Terms>(c0 * ct[j] - s0 * st[j], b);
        }
    }
}

[[gnu::always_inline]] inline void WindowAny(int terms, const CosineRuns &cosines, const double *b, const double *in,
                                             double *x, int64_t n) {
    const bool inPlace = in == x;
    if (terms == 2) inPlace ? WindowRuns<2, true>(cosines, b, in, x, n) : WindowRuns<2, false>(cosines, b, in, x, n);
    else if (terms == 3)
        inPlace ? WindowRuns<3, true>(cosines, b, in, x, n) : WindowRuns<3, false>(cosines, b, in, x, n);
    else inPlace ? WindowRuns<5, true>(cosines, b, in, x, n) : WindowRuns<5, false>(cosines, b, in, x, n);
}

void ApplyWindowPlain(int terms, const CosineRuns &cosines, const double *b, const double *in, double *x, int64_t n) {
    WindowAny(terms, cosines, b, in, x, n);
}

ANALYSIS_AVX2 void ApplyWindowAvx2(int terms, const CosineRuns &cosines, const double *b, const double *in, double *x,
                                   int64_t n) {
    WindowAny(terms, cosines, b, in, x, n);
}

void Magnitudes(const fftw_complex *X, int64_t k0, int64_t k1, double scale, double *out, bool squared) {
    if (HaveAvx2()) MagnitudesAvx2(X, k0, k1, scale, out, squared);
    else MagnitudesPlain(X, k0, k1, scale, out, squared);
}

// The transform of x (n values, left as they are) in a buffer of n + 2 values, read back as
// complex bins.
fftw_complex *TransformCopy(const double *x, int64_t n, TransformBuffer *buffer, int *status) {
    if (!buffer->p) {
        *status = AnalysisOutOfMemory;
        return nullptr;
    }
    std::memcpy(buffer->p, x, static_cast<size_t>(n) * sizeof(double));
    fftw_complex *X = reinterpret_cast<fftw_complex *>(buffer->p);
    *status = RealForward(buffer->p, n, X);
    return *status == AnalysisOk ? X : nullptr;
}

}  // namespace

void analysis_detail::ReleaseWorkBlocks() {
    KeptBlock &k = Kept();
    if (k.busy) return;
    fftw_free(k.p);
    k.p = nullptr;
    k.count = 0;
}

namespace {

bool DtOk(double dt) { return std::isfinite(dt) && dt > 0.0; }

}  // namespace

int ScaledWindow(double *x, int64_t n, int code, WindowConstants *wc) { return ScaledWindowFrom(x, x, n, code, wc); }

int ScaledWindowFrom(const double *in, double *x, int64_t n, int code, WindowConstants *wc) {
    if (!in || !x || code < 0 || code >= kWindowCodes) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    const WindowTerms &t = kWindowTerms[code];
    if (code == WindowNone || n == 1) {
        // A single sample has no shape to weigh; the normalised window of one point is 1.
        if (in != x) std::memmove(x, in, static_cast<size_t>(n) * sizeof(double));
        if (wc) *wc = WindowConstants{};
        return AnalysisOk;
    }
    double sumW = 0.0, sumW2 = 0.0;
    WindowSums(t, n, &sumW, &sumW2);
    const double cg = sumW / static_cast<double>(n);
    // Coefficients with the signs and the gain folded in: x_i *= sum_m b_m T_m(cos(2 pi i / n)),
    // since cos(m a) is the Chebyshev polynomial T_m of cos a.
    double b[kMaxTerms] = {};
    for (int m = 0; m < t.count; ++m) b[m] = (m % 2 ? -1.0 : 1.0) * t.a[m] / cg;
    const CosineRuns cosines(n);
    if (in != x && in < x + n && x < in + n) {
        // Overlapping but not the same: windowed in place after the move.
        std::memmove(x, in, static_cast<size_t>(n) * sizeof(double));
        in = x;
    }
    if (HaveAvx2()) ApplyWindowAvx2(t.count, cosines, b, in, x, n);
    else ApplyWindowPlain(t.count, cosines, b, in, x, n);
    if (wc) {
        wc->coherentGain = cg;
        wc->enbw = static_cast<double>(n) * sumW2 / (sumW * sumW);
    }
    return AnalysisOk;
}

int AmpPhaseSpectrum(double *x, int64_t n, int unwrap, double dt, double *amp, double *phase, double *df,
                     int64_t room) {
    if (!x || !amp || !df || !DtOk(dt)) return AnalysisBadArgument;
    if (!TransformCountOk(n)) return AnalysisBadSize;
    const bool inPlace = room >= n + 2;
    const int64_t half = n / 2;
    if (!inPlace && amp == x) return AnalysisBadArgument;
    TransformLock lock;
    TransformBuffer work(inPlace ? 0 : n + 2);
    int status = AnalysisOk;
    fftw_complex *X = nullptr;
    if (inPlace) {
        X = reinterpret_cast<fftw_complex *>(x);
        status = RealForward(x, n, X);
    } else {
        X = TransformCopy(x, n, &work, &status);
    }
    if (status != AnalysisOk) return status;
    // In place, amp[k] overwrites values that bins below k held, so each bin is read before any
    // later one is written.
    const double scale0 = 1.0 / static_cast<double>(n);
    const double scale = M_SQRT2 / static_cast<double>(n);
    if (phase) {
        for (int64_t k = 0; k < half; ++k) {
            const double re = X[k][0], im = X[k][1];
            phase[k] = std::atan2(im, re);
            amp[k] = std::sqrt(re * re + im * im) * (k == 0 ? scale0 : scale);
        }
        if (unwrap) UnwrapPhase(phase, half);
    } else {
        amp[0] = std::sqrt(X[0][0] * X[0][0] + X[0][1] * X[0][1]) * scale0;
        Magnitudes(X, 1, half, scale, amp, false);
    }
    *df = 1.0 / (static_cast<double>(n) * dt);
    return AnalysisOk;
}

int SpectrumUnitConversion(const double *s, int64_t n, int type, int scaling, int display, double /*df*/,
                           const WindowConstants & /*wc*/, double *out, std::string *unit) {
    if (!s || !out) return AnalysisBadArgument;
    if (!CountOk(n)) return AnalysisBadSize;
    if (type != 1 || scaling != 0 || display != 0) return AnalysisBadArgument;
    if (out != s) std::memmove(out, s, static_cast<size_t>(n) * sizeof(double));
    if (unit) {
        unit->clear();
        unit->push_back('V');
    }
    return AnalysisOk;
}

int AutoPowerSpectrum(const double *x, int64_t n, double dt, double *spectrum, double *df) {
    if (!x || !spectrum || !df || !DtOk(dt)) return AnalysisBadArgument;
    if (!TransformCountOk(n)) return AnalysisBadSize;
    const int64_t half = n / 2;
    TransformLock lock;
    TransformBuffer work(n + 2);
    int status = AnalysisOk;
    const fftw_complex *X = TransformCopy(x, n, &work, &status);
    if (status != AnalysisOk) return status;
    const double n2 = static_cast<double>(n) * static_cast<double>(n);
    spectrum[0] = (X[0][0] * X[0][0] + X[0][1] * X[0][1]) / n2;
    const double scale = 2.0 / n2;
    Magnitudes(X, 1, half, scale, spectrum, true);
    *df = 1.0 / (static_cast<double>(n) * dt);
    return AnalysisOk;
}

int HarmonicAnalyzer(const double *spectrum, int64_t size, int64_t fftSize, int harmonics, int windowCode, double fs,
                     double fundamental, double *amps, double *freqs, double *thd, double *thdPlusNoise) {
    if (!spectrum || !amps || !freqs) return AnalysisBadArgument;
    if (harmonics < 1 || harmonics > 40 || windowCode < 0 || windowCode >= kWindowCodes) return AnalysisBadArgument;
    if (!std::isfinite(fs) || fs <= 0.0 || !std::isfinite(fundamental) || fundamental <= 0.0)
        return AnalysisBadArgument;
    if (!CountOk(size) || fftSize < 2 || fftSize > AnalysisMaxPoints) return AnalysisBadSize;
    static constexpr int kHalfWidth[] = {1, 2, 2, 3, 3, 3, 5};
    const int64_t w = kHalfWidth[windowCode];
    const double df = fs / static_cast<double>(fftSize);
    double fundamentalBand = 0.0;
    double harmonicPower = 0.0;
    for (int h = 1; h <= harmonics; ++h) {
        const double f = h * fundamental;
        freqs[h - 1] = f;
        double power = 0.0;
        const int64_t k = std::llround(f / df);
        if (f < fs / 2.0 && k < size) {
            const int64_t lo = std::max<int64_t>(1, k - w);
            const int64_t hi = std::min<int64_t>(size - 1, k + w);
            for (int64_t i = lo; i <= hi; ++i) power += spectrum[i];
        }
        amps[h - 1] = std::sqrt(power);
        if (h == 1) fundamentalBand = power;
        else harmonicPower += power;
    }
    const double a1 = amps[0];
    double total = 0.0;
    if (size > 1) Sum1D(spectrum + 1, size - 1, &total);
    if (thd) *thd = a1 == 0.0 ? NotANumber() : 100.0 * std::sqrt(harmonicPower) / a1;
    if (thdPlusNoise)
        *thdPlusNoise = a1 == 0.0 ? NotANumber() : 100.0 * std::sqrt(std::max(0.0, total - fundamentalBand)) / a1;
    return AnalysisOk;
}
