// Automatic parameter measurement: the keyword table, the value of one row and the pass over
// the rows.

#include "analysis/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "framework/messages.h"
#include "framework/reentry_guard.h"
#include "platform/analysis/analysis.h"
#include "views/signal_record.h"

namespace {

struct Keyword {
    const char *english;
    const char *russian;
};

// In search order; index + 1 is the MeasureParameter.
constexpr Keyword kKeywords[kMeasureParameterCount] = {
    {"Mean value", "Средн.знач"},
    {"Min value", "Мин.знач"},
    {"X min value", "X мин.знач"},
    {"Max value", "Макс.знач"},
    {"X max value", "X макс.знач"},
    {"Peak-to-peak", "Размах"},
    {"AC", "Перем.составл"},
    {"DC", "Пост.составл"},
    {"StdDev", "Ст.отклонен"},
    {"RMS", "Действ.знач.U"},
    {"Regard", "Отношение"},
    {"Power", "Мощность"},
    {"Area", "Площадь"},
    {"THD", "Коэф.гармоник"},
    {"Freaquency", "Частота"},
    {"Period", "Период"},
    {"Phase", "Фаза"},
};

// The limit of a segment, in samples.
constexpr int64_t kMaxSegment = 0x2000000;

// A block of doubles from the heap, released at the end of its scope; null when memory is short
// (or nothing is asked for).
struct Work {
    double *p = nullptr;
    explicit Work(int64_t n) {
        if (n > 0) p = static_cast<double *>(std::malloc(static_cast<size_t>(n) * sizeof(double)));
    }
    ~Work() { std::free(p); }
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;
};

bool Contains(const std::string &name, const char *word) { return name.find(word) != std::string::npos; }

// Sums with eight partial sums each, which the compiler turns into vector additions and which
// keeps the rounding small. sum f(i) / n.
template <class F>
double MeanOf(int64_t n, F f) {
    double s[8] = {};
    int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j) s[j] += f(i + j);
    for (; i < n; ++i) s[0] += f(i);
    return (((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]))) / static_cast<double>(n);
}

// sum |x - c| / n.
double MeanAbsAround(const double *x, int64_t n, double c) {
    return MeanOf(n, [x, c](int64_t i) { return std::fabs(x[i] - c); });
}

// sum (x - cx)(y - cy) / n.
double MeanProductAround(const double *x, double cx, const double *y, double cy, int64_t n) {
    return MeanOf(n, [x, cx, y, cy](int64_t i) { return (x[i] - cx) * (y[i] - cy); });
}

}  // namespace

const char *const kMeasureEnglishLabels[kMeasureRingLabels] = {
    "Mean value,V", "Max value,V",   "Min value,V", "X max value,s", "X min value,s", "Peak-to-peak,V",
    "Period,s",     "Freaquency,Hz", "Phase,deg.",  "Phase,rad.",    "THD,%",         "Area,V*s",
    "AC,V",         "DC,V",          "StdDev,V",    "RMS,V",         "Power,W",       "Regard,dB",
};

const char *MeasureKeyword(int parameter, int english) {
    if (parameter < 1 || parameter > kMeasureParameterCount) return "";
    return Text(english, kKeywords[parameter - 1].russian, kKeywords[parameter - 1].english);
}

int FindMeasureParameter(const std::string &name, int english) {
    for (int p = 1; p <= kMeasureParameterCount; ++p)
        if (Contains(name, MeasureKeyword(p, english))) return p;
    return MeasureNone;
}

namespace {

// The working block of one cache at a time outlives its pass (up to 32 MiB), so that the passes
// after each acquisition do not fault fresh pages in every time.
constexpr int64_t kKeptScratch = int64_t{1} << 22;

struct KeptScratch {
    double *p = nullptr;
    int64_t size = 0;
    const MeasureSegmentCache *owner = nullptr;
    ~KeptScratch() { std::free(p); }
};

KeptScratch &Kept() {
    thread_local KeptScratch kept;
    return kept;
}

}  // namespace

MeasureSegmentCache::~MeasureSegmentCache() {
    KeptScratch &kept = Kept();
    if (kept.owner == this) kept.owner = nullptr;
    else std::free(scratch_);
}

double *MeasureSegmentCache::Scratch(int64_t n) {
    if (n < 1) n = 1;
    if (n <= scratchSize_) return scratch_;
    KeptScratch &kept = Kept();
    const bool mine = kept.owner == this;
    if (mine) kept.owner = nullptr;
    else std::free(scratch_);
    scratch_ = nullptr;
    scratchSize_ = 0;
    if (n <= kKeptScratch && (mine || !kept.owner)) {
        if (kept.size < n) {
            std::free(kept.p);
            kept.p = static_cast<double *>(std::malloc(static_cast<size_t>(n) * sizeof(double)));
            kept.size = kept.p ? n : 0;
        }
        if (kept.p) {
            kept.owner = this;
            scratch_ = kept.p;
            scratchSize_ = kept.size;
            return scratch_;
        }
    }
    scratch_ = static_cast<double *>(std::malloc(static_cast<size_t>(n) * sizeof(double)));
    scratchSize_ = scratch_ ? n : 0;
    return scratch_;
}

MeasureSegmentCache::Entry *MeasureSegmentCache::Find(const Key &key, const Entry *keep) {
    if (!key.signal) return nullptr;
    for (Entry &e : entries_)
        if (e.key == key) return &e;
    // A pass measures a handful of segments; the oldest is dropped beyond a few.
    if (entries_.size() >= 8)
        entries_.erase(&entries_.front() == keep ? std::next(entries_.begin()) : entries_.begin());
    entries_.push_back(Entry{});
    entries_.back().key = key;
    return &entries_.back();
}

namespace {

// Records at least this long are searched around the expected peak when there is one.
constexpr int64_t kSearchNearFrom = 4096;
// Bins on each side of the expected peak.
constexpr int64_t kSearchHalfWidth = 4;

}  // namespace

namespace {

// The fundamental from the whole transform.
int FundamentalByTransform(const MeasureSamples &x, double *frequency, MeasureSegmentCache *cache) {
    const int64_t half = x.n / 2;
    Work own(cache ? 0 : half + 1);
    double *spectrum = cache ? cache->Scratch(half + 1) : own.p;
    if (!spectrum) return AnalysisOutOfMemory;
    double df = 0;
    const int status = AutoPowerSpectrum(x.x, x.n, x.interval, spectrum, &df);
    if (status != AnalysisOk) return status;
    double largest = 0;
    int64_t k = -1;
    if (MaxMin1D(spectrum + 1, half - 1, &largest, &k, nullptr, nullptr) != AnalysisOk || k < 0) return AnalysisOk;
    *frequency = static_cast<double>(k + 1) * df;
    return AnalysisOk;
}

// Bins of a record's power spectrum computed without its transform (PowerSpectrumBins), while its
// peak is still open.
struct OpenPeak {
    bool open = false;
    std::vector<std::pair<int64_t, double>> bins;  // bin, power; in order, each once
    double total = 0.0;                            // what bins 1 .. n/2 - 1 hold together at most

    // Adds the bins lo .. hi; false when they cannot be computed this way.
    bool Add(const MeasureSamples &x, int64_t lo, int64_t hi) {
        std::vector<double> power(static_cast<size_t>(hi - lo + 1));
        double total = 0.0;
        if (PowerSpectrumBins(x.x, x.n, lo, hi, power.data(), &total) != AnalysisOk) return false;
        this->total = total;
        for (int64_t k = lo; k <= hi; ++k) {
            bool known = false;
            for (const auto &b : bins) known = known || b.first == k;
            if (!known) bins.push_back({k, power[static_cast<size_t>(k - lo)]});
        }
        return true;
    }
    // The bin the whole spectrum peaks at, when the bins at hand tell it for certain (as
    // PowerSpectrumPeakNear tells it: the other bins together cannot reach the largest), else -1.
    int64_t Peak() const {
        double largest = -1.0, inside = 0.0;
        int64_t best = -1;
        for (const auto &[k, p] : bins) {
            inside += p;
            if (p > largest) {
                largest = p;
                best = k;
            }
        }
        const double rest = total * (1.0 + 1e-9) - inside * (1.0 - 1e-9);
        return largest * (1.0 - 1e-9) > rest ? best : -1;
    }
};

// The fundamental of x as MeasureFundamental finds it, except that a long record whose peak the
// bins around near leave open gives no frequency and keeps those bins in *open, for the caller to
// settle from the bins it needs or by the transform.
int FundamentalOrOpen(const MeasureSamples &x, double near, MeasureSegmentCache *cache, double *frequency,
                      OpenPeak *open) {
    const int64_t half = x.n / 2;
    *frequency = NotANumber();
    open->open = false;
    // The search runs over bins 1 .. n/2 - 1; with none there is no fundamental.
    if (half - 1 < 1) return AnalysisOk;
    if (x.n >= kSearchNearFrom && near > 0.0 && std::isfinite(near) && x.interval > 0.0) {
        const double center = near * static_cast<double>(x.n) * x.interval;
        if (center < static_cast<double>(half)) {
            const int64_t c = std::llround(center);
            const int64_t lo = std::max<int64_t>(1, c - kSearchHalfWidth),
                          hi = std::min(half - 1, c + kSearchHalfWidth);
            if (lo <= hi && open->Add(x, lo, hi)) {
                const int64_t bin = open->Peak();
                if (bin > 0) {
                    // The frequency as the spectrum's bin spacing gives it.
                    const double df = 1.0 / (static_cast<double>(x.n) * x.interval);
                    *frequency = static_cast<double>(bin) * df;
                    open->bins.clear();
                    return AnalysisOk;
                }
                open->open = true;
                return AnalysisOk;
            }
        }
    }
    return FundamentalByTransform(x, frequency, cache);
}

}  // namespace

int MeasureFundamental(const MeasureSamples &x, double *frequency, MeasureSegmentCache *cache, double near) {
    OpenPeak open;
    const int status = FundamentalOrOpen(x, near, cache, frequency, &open);
    if (status != AnalysisOk || !open.open) return status;
    return FundamentalByTransform(x, frequency, cache);
}

namespace {

// The cached entry of the row's own samples, or a scratch entry when nothing is cached.
struct RowResults {
    MeasureSegmentCache::Entry scratch;
    MeasureSegmentCache::Entry *e;
    RowResults(MeasureSegmentCache *cache, const MeasureRowInput &in) {
        e = cache ? cache->Find({in.signal, in.start, in.x.n, in.x.interval}) : nullptr;
        if (!e) e = &scratch;
    }
};

bool MaxMin(const MeasureSamples &x, MeasureSegmentCache::Entry *e) {
    if (!e->haveMaxMin) {
        if (MaxMin1D(x.x, x.n, &e->max, &e->maxIndex, &e->min, &e->minIndex) != AnalysisOk) return false;
        e->haveMaxMin = true;
    }
    return true;
}

bool AcDc(const MeasureSamples &x, MeasureSegmentCache::Entry *e) {
    if (!e->haveAcDc) {
        if (ACDCEstimator(x.x, x.n, &e->ac, &e->dc) != AnalysisOk) return false;
        e->haveAcDc = true;
    }
    return true;
}

// The RMS value, once per segment for the rows that need it.
double RmsOf(const MeasureSamples &x, MeasureSegmentCache::Entry *e) {
    if (!e->haveRms) {
        double rms = 0;
        e->rms = RMS(x.x, x.n, &rms) == AnalysisOk ? rms : NotANumber();
        e->haveRms = true;
    }
    return e->rms;
}

// The fundamental and the distortion of x from one power spectrum, kept in the entry.
bool SpectralResults(const MeasureSamples &x, MeasureSegmentCache::Entry *e, MeasureSegmentCache *cache) {
    if (e->haveFundamental && e->haveThd) return true;
    const int64_t half = x.n / 2;
    e->fundamental = NotANumber();
    e->thd = NotANumber();
    if (half - 1 >= 1) {
        Work own(cache ? 0 : half + 1);
        double *spectrum = cache ? cache->Scratch(half + 1) : own.p;
        if (!spectrum) return false;
        double df = 0;
        if (AutoPowerSpectrum(x.x, x.n, x.interval, spectrum, &df) != AnalysisOk) return false;
        double largest = 0;
        int64_t k = -1;
        if (MaxMin1D(spectrum + 1, half - 1, &largest, &k, nullptr, nullptr) == AnalysisOk && k >= 0)
            e->fundamental = static_cast<double>(k + 1) * df;
        double amps[40], freqs[40], thd = NotANumber(), thdn = 0;
        // The spectrum from bin 0, so that harmonic h is looked for at h times the fundamental's
        // bin.
        if (e->fundamental > 0 && HarmonicAnalyzer(spectrum, half, x.n, 3, 0, 1.0 / x.interval, e->fundamental, amps,
                                                   freqs, &thd, &thdn) == AnalysisOk)
            e->thd = thd;
    }
    e->haveFundamental = true;
    e->haveThd = true;
    return true;
}

// Whether two fundamentals' periods differ by more than a thousandth of the second's, which gives
// no phase.
bool PeriodsDiffer(double f1, double f2) {
    const double t1 = 1.0 / f1;
    const double t2 = 1.0 / f2;
    return std::fabs(t2 - t1) > 0.001 * t2;
}

// The run of bins looked at when an open peak is settled.
constexpr int64_t kSettleBins = 32;

enum class Settled { Agrees, Disagrees, Open };

// Settles the open peak of z against the other record's fundamental (z is the first of the two
// compared when first): Agrees, with *frequency, when its peak is a bin whose period agrees;
// Disagrees when its peak lies outside those bins for certain (a bin computed outside them is
// larger than each of them, or no bin agrees at all); Open when the bins leave it open.
Settled SettlePeak(const MeasureSamples &z, OpenPeak *open, double other, bool first, double *frequency) {
    const int64_t half = z.n / 2;
    const double df = 1.0 / (static_cast<double>(z.n) * z.interval);
    if (!(df > 0.0) || !std::isfinite(df) || !(other > 0.0) || !std::isfinite(other)) return Settled::Open;
    // The bins that agree lie within 0.2 % of the other frequency.
    const double around = other / df;
    if (!(around < 4e15)) return Settled::Open;
    const int64_t from = std::max<int64_t>(1, static_cast<int64_t>(std::floor(around * 0.998)) - 1);
    const int64_t to = std::min<int64_t>(half - 1, static_cast<int64_t>(std::ceil(around * 1.002)) + 1);
    if (to - from > kSettleBins) return Settled::Open;
    int64_t lo = -1, hi = -1;
    for (int64_t b = from; b <= to; ++b) {
        const double fb = static_cast<double>(b) * df;
        if (first ? PeriodsDiffer(fb, other) : PeriodsDiffer(other, fb)) continue;
        if (lo >= 0 && b != hi + 1) return Settled::Open;  // not one run
        if (lo < 0) lo = b;
        hi = b;
    }
    if (lo < 0) return Settled::Disagrees;
    if (!open->Add(z, lo, hi)) return Settled::Open;
    double inside = 0.0, outside = 0.0;
    for (const auto &[k, p] : open->bins) {
        double &largest = k >= lo && k <= hi ? inside : outside;
        largest = std::max(largest, p);
    }
    // The margin covers the rounding of these bins against the transform's.
    if (outside * (1.0 - 1e-9) > inside * (1.0 + 1e-9)) return Settled::Disagrees;
    const int64_t peak = open->Peak();
    if (peak < 0) return Settled::Open;
    if (peak < lo || peak > hi) return Settled::Disagrees;
    *frequency = static_cast<double>(peak) * df;
    return Settled::Agrees;
}

// Phase of the row's reference against x, in radians. The DC parts are removed and the
// products taken on the fly: nothing is written to either signal's samples. The conditions that
// give no value (no reference, periods that differ) are settled before the means are taken.
MeasureStatus PhaseRadians(const MeasureRowInput &in, MeasureSegmentCache::Entry *e, double fundamental,
                           const MeasureRowHooks &hooks, MeasureSegmentCache *cache, double *value) {
    const MeasureSamples &x = in.x;
    // A quarter period of x in samples; the reference is taken that much later.
    const int64_t q = std::llround(1.0 / fundamental / x.interval / 4.0);
    const int64_t n1 = x.n - q;
    if (n1 <= 0) return MeasureStatusSkip;
    // The shorter record's peak lies next to the whole record's.
    const MeasureSamples x1{x.x, n1, x.interval};
    double f1 = 0;
    OpenPeak open1;
    if (FundamentalOrOpen(x1, fundamental, cache, &f1, &open1) != AnalysisOk || (!open1.open && !(f1 > 0)))
        return MeasureStatusSkip;

    MeasureSamples y;
    const int got = hooks.reference ? hooks.reference(&y) : 0;
    if (got < 0) return MeasureStatusEndPass;
    // The reference comes over the same range as x, so its samples q .. q + n1 are the quarter
    // period later, in its own spacing.
    if (got == 0 || !y.x || y.n < q + n1) return MeasureStatusSkip;
    const MeasureSamples y1{y.x + q, n1, y.interval};
    // Where the reference's peak lies: the fundamental of its whole segment, which the
    // reference's own rows of the pass share.
    double near = 0.0;
    if (y.n >= kSearchNearFrom && cache) {
        MeasureSegmentCache::Entry *r = cache->Find({in.referenceSignal, in.start, y.n, y.interval}, e);
        if (r && SpectralResults(y, r, cache)) near = r->fundamental;
    }
    double f2 = 0;
    OpenPeak open2;
    if (FundamentalOrOpen(y1, near, cache, &f2, &open2) != AnalysisOk || (!open2.open && !(f2 > 0)))
        return MeasureStatusSkip;
    // Only the periods' agreement is asked of the two peaks: one still open is settled from the
    // bins that would agree with the other, and transformed only when those leave it open.
    if (open1.open && open2.open) {
        if (FundamentalByTransform(x1, &f1, cache) != AnalysisOk || !(f1 > 0)) return MeasureStatusSkip;
        open1.open = false;
    }
    if (open1.open || open2.open) {
        const bool first = open1.open;
        const MeasureSamples &z = first ? x1 : y1;
        double &f = first ? f1 : f2;
        switch (SettlePeak(z, first ? &open1 : &open2, first ? f2 : f1, first, &f)) {
        case Settled::Agrees: break;
        case Settled::Disagrees: return MeasureStatusSkip;
        case Settled::Open:
            if (FundamentalByTransform(z, &f, cache) != AnalysisOk || !(f > 0)) return MeasureStatusSkip;
            break;
        }
    }
    if (PeriodsDiffer(f1, f2)) return MeasureStatusSkip;

    double acx = 0, dcx = 0;
    if (ACDCEstimator(x.x, n1, &acx, &dcx) != AnalysisOk) return MeasureStatusSkip;
    const double mx = MeanAbsAround(x.x, n1, dcx);
    double acy = 0, dcy = 0;
    if (ACDCEstimator(y1.x, n1, &acy, &dcy) != AnalysisOk) return MeasureStatusSkip;
    const double my = MeanAbsAround(y1.x, n1, dcy);
    const double sxy = MeanProductAround(x.x, dcx, y1.x, dcy, n1);
    // For two sine waves: the sine of their phase difference.
    double r = (2.0 * sxy) / (M_PI * M_PI * mx * my / 4.0);
    if (std::fabs(r) > 1.0 && std::fabs(std::fabs(r) - 1.0) < 0.002) r = r <= 0.0 ? -1.0 : 1.0;
    *value = std::asin(r);  // NaN beyond +-1
    return MeasureStatusValue;
}

// The phase in radians or, when the name asks for degrees, in degrees. Rows of one pass that
// measure the same samples against the same reference share one computation.
MeasureStatus Phase(const MeasureRowInput &in, MeasureSegmentCache::Entry *e, double fundamental,
                    const MeasureRowHooks &hooks, MeasureSegmentCache *cache, double *value) {
    double radians = NotANumber();
    MeasureStatus status = MeasureStatusValue;
    const MeasureSegmentCache::Entry::Phase *memo = nullptr;
    if (in.referenceSignal)
        for (const auto &p : e->phases)
            if (p.reference == in.referenceSignal) memo = &p;
    if (memo) {
        status = static_cast<MeasureStatus>(memo->status);
        radians = memo->radians;
    } else {
        status = PhaseRadians(in, e, fundamental, hooks, cache, &radians);
        if (status == MeasureStatusEndPass) return status;
        if (in.referenceSignal) e->phases.push_back({in.referenceSignal, status, radians});
    }
    if (status != MeasureStatusValue) return status;
    *value = Contains(in.name, Text(in.english, "град", "deg")) ? radians * 180.0 / M_PI : radians;
    return MeasureStatusValue;
}

}  // namespace

MeasureStatus MeasureRowValue(const MeasureRowInput &in, MeasureSegmentCache *cache, const MeasureRowHooks &hooks,
                              double *value) {
    *value = NotANumber();
    const MeasureSamples &x = in.x;
    if (!x.x || x.n < 1 || !(x.interval > 0)) return MeasureStatusSkip;
    RowResults results(cache, in);
    MeasureSegmentCache::Entry *e = results.e;
    const int parameter = FindMeasureParameter(in.name, in.english);
    switch (parameter) {
    case MeasureMean: {
        double mean = 0;
        if (Mean(x.x, x.n, &mean) == AnalysisOk) *value = mean;
        return MeasureStatusValue;
    }
    case MeasureMin:
        if (MaxMin(x, e)) *value = e->min;
        return MeasureStatusValue;
    case MeasureXMin:
        if (MaxMin(x, e) && e->minIndex >= 0) *value = in.from + static_cast<double>(e->minIndex) * x.interval;
        return MeasureStatusValue;
    case MeasureMax:
        if (MaxMin(x, e)) *value = e->max;
        return MeasureStatusValue;
    case MeasureXMax:
        if (MaxMin(x, e) && e->maxIndex >= 0) *value = in.from + static_cast<double>(e->maxIndex) * x.interval;
        return MeasureStatusValue;
    case MeasurePeakToPeak:
        if (MaxMin(x, e)) *value = e->max - e->min;
        return MeasureStatusValue;
    case MeasureAC:
        if (AcDc(x, e)) *value = e->ac;
        return MeasureStatusValue;
    case MeasureDC:
        if (AcDc(x, e)) *value = e->dc;
        return MeasureStatusValue;
    case MeasureStdDev:
        if (!e->haveStdDev) {
            if (StdDev(x.x, x.n, &e->mean, &e->stdDev) != AnalysisOk) return MeasureStatusValue;
            e->haveStdDev = true;
        }
        *value = e->stdDev;
        return MeasureStatusValue;
    case MeasureRMS: *value = RmsOf(x, e); return MeasureStatusValue;
    case MeasureRegard:
        if (in.referenceVoltage == 0.0) return MeasureStatusSkip;
        *value = 20.0 * std::log10(RmsOf(x, e) / in.referenceVoltage);
        return MeasureStatusValue;
    case MeasurePower: {
        if (in.resistance == 0.0) return MeasureStatusSkip;
        const double rms = RmsOf(x, e);
        *value = rms * rms / in.resistance;
        return MeasureStatusValue;
    }
    case MeasureArea: {
        // The area under the curve, V s.
        double sum = 0;
        if (Sum1D(x.x, x.n, &sum) == AnalysisOk) *value = sum * x.interval;
        return MeasureStatusValue;
    }
    default: break;
    }

    // The spectral part (also for a name that matches no keyword, which gives no value).
    if (hooks.spectralStage) hooks.spectralStage();
    if (parameter == MeasureNone) return MeasureStatusValue;
    if (!SpectralResults(x, e, cache)) return MeasureStatusSkip;
    const double f = e->fundamental;
    if (!(f > 0)) return MeasureStatusValue;
    switch (parameter) {
    case MeasureTHD:
        if (e->thd <= 100.0) *value = e->thd;
        return MeasureStatusValue;
    case MeasureFrequency: *value = f; return MeasureStatusValue;
    case MeasurePeriod: *value = 1.0 / f; return MeasureStatusValue;
    case MeasurePhase: return Phase(in, e, f, hooks, cache, value);
    default: return MeasureStatusValue;
    }
}

// ---- The pass ----

namespace {

bool g_passRunning = false;

// Whether store 0 of a signal holds a complete record of view 0's time base.
bool StoreMatches(const SignalRecord *s, const MeasurePassInput &input) {
    const SampleStore &store = s->Stores[kStoreWaveform];
    return store.Complete && store.Step == input.dt && store.Points != 0 && store.Points == input.points;
}

// An owned block handed out by the sample access, released at the end of the row.
struct HeldBlock {
    const MeasureServices &services;
    MeasureBlock block;
    explicit HeldBlock(const MeasureServices &s) : services(s) {}
    ~HeldBlock() {
        if (block.owned && block.samples) {
            if (services.release) services.release(block.samples);
            else std::free(block.samples);
        }
    }
    HeldBlock(const HeldBlock &) = delete;
    HeldBlock &operator=(const HeldBlock &) = delete;
};

// Appends the pieces to one text.
std::string Joined(std::initializer_list<const char *> pieces) {
    std::string text;
    for (const char *p : pieces) text.append(p);
    return text;
}

// The text of a cell without a value.
const std::string &NoValueText() {
    static const std::string text(1, '-');
    return text;
}

}  // namespace

bool MeasurePassRunning() { return g_passRunning; }

void RunMeasurePass(const MeasurePassInput &input, MeasureTableRow *cells, MeasureRow *rows, int count, int fromLoop,
                    const MeasureServices &services) {
    if (g_passRunning || count <= 0 || !cells || !rows || !(input.dt > 0) || !std::isfinite(input.dt)) return;
    ReentryGuard guard(g_passRunning);
    const bool english = input.english != 0;
    for (int r = 1; r <= count; ++r) {
        cells[r].Result = NoValueText();
        cells[r].AverageText = NoValueText();
        if (services.showRow) services.showRow(r, cells[r]);
    }
    auto stop = [&] { return services.checkStop && services.checkStop() != 0; };
    const std::string allocationError = Text(english, "Невозможно измерить параметры. Ошибка выделения памяти!",
                                             "It is impossible to measure parameters. Allocating memory error!");
    MeasureSegmentCache cache;
    for (int r = 1; r <= count; ++r) {
        MeasureTableRow &cell = cells[r];
        MeasureRow &row = rows[r];
        const std::string &name = cell.Name;
        SignalRecord *signal = row.Signal;
        if (!signal) continue;
        const int storeIndex = signal->StorageIndex == kStoreSpectrum ? kStoreSpectrum : kStoreWaveform;
        if (!signal->Stores[storeIndex].Complete || !StoreMatches(signal, input)) continue;
        const bool phase = Contains(name, Text(english, "Фаза", "Phase"));
        if (phase && !row.ReferenceSignal) continue;

        // Indices beyond any record are skipped before they are rounded.
        const double first = cell.From / input.dt, last = cell.To / input.dt;
        if (!(std::fabs(first) < 4e18 && std::fabs(last) < 4e18)) continue;
        const int64_t start = std::llround(first);
        const int64_t end = std::llround(last);
        const int64_t n = end - start;
        if (n <= 0 || static_cast<uint64_t>(end) > input.points || static_cast<uint64_t>(start) > input.points)
            continue;
        if (n >= kMaxSegment) {
            if (services.message) {
                char text[512];
                std::snprintf(text, sizeof text,
                              Text(english, "Невозможно измерить %s для данного объема данных.",
                                   "It is impossible to execute %s measurement for this data size."),
                              name.c_str());
                services.message(text);
            }
            continue;
        }

        const std::string progress =
            english ? Joined({"\"", name.c_str(), "\" ", signal->Name.c_str(), " measurement executing"})
                    : Joined({"Измерение \"", name.c_str(), "\" ", signal->Name.c_str()});
        if (services.beginStage) services.beginStage(7, static_cast<uint32_t>(n), progress, signal->Colour);
        if (stop()) return;

        HeldBlock x(services);
        if (!services.getSamples || !services.getSamples(signal, start, n, &x.block) || !x.block.samples ||
            x.block.n <= 0) {
            if (services.message) services.message(allocationError);
            return;
        }
        // The spacing of what was handed out; the decimation factor stays local to the pass.
        const double interval = input.dt * x.block.factor;

        HeldBlock y(services);
        bool referenceFailed = false;
        MeasureRowHooks hooks;
        hooks.spectralStage = [&] {
            if (services.beginStage) services.beginStage(5, static_cast<uint32_t>(n), progress, signal->Colour);
        };
        hooks.reference = [&](MeasureSamples *out) -> int {
            SignalRecord *ref = row.ReferenceSignal;
            if (!ref || !StoreMatches(ref, input)) return 0;
            if (!services.getSamples(ref, start, n, &y.block) || !y.block.samples || y.block.n <= 0) {
                referenceFailed = true;
                return -1;
            }
            *out = {y.block.samples, y.block.n, input.dt * y.block.factor};
            return 1;
        };
        MeasureRowInput in;
        in.name = name;
        in.english = english;
        in.from = cell.From;
        in.referenceVoltage = row.ReferenceVoltage;
        in.resistance = row.Resistance;
        in.x = {x.block.samples, x.block.n, interval};
        in.signal = signal;
        in.start = start;
        in.referenceSignal = row.ReferenceSignal;
        double value = NotANumber();
        const MeasureStatus status = MeasureRowValue(in, &cache, hooks, &value);
        if (status == MeasureStatusEndPass || referenceFailed) {
            if (services.message) services.message(allocationError);
            return;
        }
        if (status == MeasureStatusSkip) continue;
        if (stop()) return;

        // The shown value, rounded as shown; the average is taken over rounded values.
        cell.Result = services.format ? services.format(cell.Format, &value, cell.Precision) : NoValueText();
        if (std::isnan(value) || std::isinf(value)) {
            cell.Result = NoValueText();
            if (services.showRow) services.showRow(r, cell);
            continue;
        }
        row.Average = cell.Count == 0 ? value : (row.Average + value) / 2.0;
        if (fromLoop || cell.Count == 0) ++cell.Count;
        cell.AverageText = services.format ? services.format(cell.Format, &row.Average, cell.Precision) : NoValueText();
        if (services.showRow) services.showRow(r, cell);
    }
}
