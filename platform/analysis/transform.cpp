// Transform plans, the complex transforms and the cosine runs of the windows.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/analysis/analysis_internal.h"

namespace analysis_detail {

CosineRuns::CosineRuns(int64_t n) : n_(n) {
    const double step = 2.0 * M_PI / static_cast<double>(n);
    for (int j = 0; j < kCosineBlock; ++j) {
        cosTable_[j] = std::cos(step * j);
        sinTable_[j] = std::sin(step * j);
    }
}

void CosineRuns::Start(int64_t i0, double *c0, double *s0) const {
    // The block's first angle, reduced to one turn before it is scaled.
    const double turn = static_cast<double>(i0 % n_) / static_cast<double>(n_);
    *c0 = std::cos(2.0 * M_PI * turn);
    *s0 = std::sin(2.0 * M_PI * turn);
}

void CosineRuns::Fill(int64_t i0, int count, double *out) const {
    double c0 = 0, s0 = 0;
    Start(i0, &c0, &s0);
    for (int j = 0; j < count; ++j) out[j] = c0 * cosTable_[j] - s0 * sinTable_[j];
}

namespace {

enum PlanKind { kRealForward, kSplit };

struct CachedPlan {
    fftw_plan plan = nullptr;
    int kind = 0;
    int64_t n = 0;
    bool inPlace = false;
    bool aligned = false;
    // A split plan may only run on arrays whose imaginary part lies at the same distance from the
    // real part as when it was planned.
    ptrdiff_t separation = 0;
    uint64_t lastUse = 0;
};

constexpr int kCacheSize = 6;

struct PlanCache {
    std::recursive_mutex mutex;
    CachedPlan entries[kCacheSize];
    uint64_t clock = 0;

    ~PlanCache() { Release(); }

    void Release() {
        for (CachedPlan &e : entries) {
            if (e.plan) fftw_destroy_plan(e.plan);
            e = CachedPlan{};
        }
    }

    // The cached plan for the key, or the slot to fill (the empty or least recently used one).
    CachedPlan *Find(int kind, int64_t n, bool inPlace, bool aligned, bool *found, ptrdiff_t separation = 0) {
        CachedPlan *victim = &entries[0];
        for (CachedPlan &e : entries) {
            if (e.plan && e.kind == kind && e.n == n && e.inPlace == inPlace && e.aligned == aligned &&
                e.separation == separation) {
                e.lastUse = ++clock;
                *found = true;
                return &e;
            }
            if (!e.plan) {
                if (victim->plan) victim = &e;
            } else if (victim->plan && e.lastUse < victim->lastUse) {
                victim = &e;
            }
        }
        *found = false;
        return victim;
    }

    void Store(CachedPlan *slot, fftw_plan plan, int kind, int64_t n, bool inPlace, bool aligned,
               ptrdiff_t separation = 0) {
        if (slot->plan) fftw_destroy_plan(slot->plan);
        slot->separation = separation;
        slot->plan = plan;
        slot->kind = kind;
        slot->n = n;
        slot->inPlace = inPlace;
        slot->aligned = aligned;
        slot->lastUse = ++clock;
    }
};

PlanCache &Cache() {
    static PlanCache cache;
    return cache;
}

bool IsAligned(const void *p) { return fftw_alignment_of(static_cast<double *>(const_cast<void *>(p))) == 0; }

}  // namespace

TransformLock::TransformLock() { Cache().mutex.lock(); }
TransformLock::~TransformLock() { Cache().mutex.unlock(); }

fftw_plan RealForwardPlan(int64_t n, double *in, fftw_complex *out) {
    const bool inPlace = reinterpret_cast<double *>(out) == in;
    const bool aligned = IsAligned(in) && IsAligned(out);
    bool found = false;
    CachedPlan *slot = Cache().Find(kRealForward, n, inPlace, aligned, &found);
    if (found) return slot->plan;
    // Estimated planning reads and writes neither array.
    const unsigned flags = FFTW_ESTIMATE | (aligned ? 0u : static_cast<unsigned>(FFTW_UNALIGNED));
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, flags);
    if (!plan) return nullptr;
    Cache().Store(slot, plan, kRealForward, n, inPlace, aligned);
    return plan;
}

fftw_plan SplitPlan(int64_t n, double *re, double *im) {
    const bool aligned = IsAligned(re) && IsAligned(im);
    bool found = false;
    const ptrdiff_t separation = reinterpret_cast<intptr_t>(im) - reinterpret_cast<intptr_t>(re);
    CachedPlan *slot = Cache().Find(kSplit, n, true, aligned, &found, separation);
    if (found) return slot->plan;
    fftw_iodim dim;
    dim.n = static_cast<int>(n);
    dim.is = 1;
    dim.os = 1;
    const unsigned flags = FFTW_ESTIMATE | (aligned ? 0u : static_cast<unsigned>(FFTW_UNALIGNED));
    fftw_plan plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im, flags);
    if (!plan) return nullptr;
    Cache().Store(slot, plan, kSplit, n, true, aligned, separation);
    return plan;
}

int RealForward(const double *x, int64_t n, fftw_complex *X) {
    TransformLock lock;
    // Out of place, a one-dimensional real transform leaves its input as it was.
    double *in = const_cast<double *>(x);
    fftw_plan plan = RealForwardPlan(n, in, X);
    if (!plan) return AnalysisOutOfMemory;
    fftw_execute_dft_r2c(plan, in, X);
    return AnalysisOk;
}

}  // namespace analysis_detail

using namespace analysis_detail;

double *AnalysisAllocAligned(int64_t count) {
    if (count < 1 || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(double)) return nullptr;
    return static_cast<double *>(fftw_malloc(static_cast<size_t>(count) * sizeof(double)));
}

void AnalysisFreeAligned(double *block) {
    if (block) fftw_free(block);
}

namespace {

std::atomic<bool> &WideVectorsWanted() {
    static std::atomic<bool> wanted{true};
    return wanted;
}

}  // namespace

bool AnalysisWideVectors() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && WideVectorsWanted().load(std::memory_order_relaxed);
}

void AnalysisSetWideVectors(bool on) { WideVectorsWanted().store(on, std::memory_order_relaxed); }

void AnalysisReleasePlans() {
    TransformLock lock;
    Cache().Release();
    ReleaseWorkBlocks();
}

int FFT(double *re, double *im, int64_t n) {
    if (!re || !im || re == im) return AnalysisBadArgument;
    if (!TransformCountOk(n)) return AnalysisBadSize;
    TransformLock lock;
    fftw_plan plan = SplitPlan(n, re, im);
    if (!plan) return AnalysisOutOfMemory;
    fftw_execute_split_dft(plan, re, im, re, im);
    return AnalysisOk;
}

int InvFFT(double *re, double *im, int64_t n) {
    if (!re || !im || re == im) return AnalysisBadArgument;
    if (!TransformCountOk(n)) return AnalysisBadSize;
    // The inverse is the conjugate of the forward transform of the conjugate, divided by n; it
    // runs on the very arrays of the forward plan (a plan must not be run with re and im
    // exchanged: some of FFTW's algorithms keep the distance between the two).
    for (int64_t i = 0; i < n; ++i) im[i] = -im[i];
    {
        TransformLock lock;
        fftw_plan plan = SplitPlan(n, re, im);
        if (!plan) {
            for (int64_t i = 0; i < n; ++i) im[i] = -im[i];
            return AnalysisOutOfMemory;
        }
        fftw_execute_split_dft(plan, re, im, re, im);
    }
    const double scale = 1.0 / static_cast<double>(n);
    for (int64_t i = 0; i < n; ++i) {
        re[i] *= scale;
        im[i] *= -scale;
    }
    return AnalysisOk;
}
