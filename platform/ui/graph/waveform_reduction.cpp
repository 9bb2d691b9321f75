#include "platform/ui/graph/waveform_reduction.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace graph {

void WaveformReduction::FreeDeleter::operator()(float *p) const { std::free(p); }

namespace {

inline MinMax Join(MinMax a, MinMax b) { return {a.min < b.min ? a.min : b.min, a.max > b.max ? a.max : b.max}; }

}  // namespace

bool WaveformReduction::Build(const double *s, std::size_t n) {
    n_ = 0;
    overall_ = {0.0f, 0.0f};
    if (n == 0 || s == nullptr) {
        Release();
        return true;
    }

    const std::size_t blocks = (n + kBlock - 1) / kBlock;
    // A reduction built again keeps its storage when it is large enough: a graph redrawn after
    // every acquisition then touches no fresh pages.
    if (capacityBlocks_ < blocks) {
        Release();
        // One block of floats is 64 bytes, so the copy is whole cache lines and aligned for streaming.
        float *copy = static_cast<float *>(std::aligned_alloc(64, blocks * kBlock * sizeof(float)));
        if (copy == nullptr) return false;
        copy_.reset(copy);
        capacityBlocks_ = blocks;
    }
    if (!SizeLevels(blocks)) {
        Release();
        return false;
    }
    MinMax *bottom = levels_[0].data();
    float *copy = copy_.get();

    // The one pass over the source: per block of 16 samples, its extremes and its float copy. The
    // copy is written with streaming stores: it is read back only for cursors and column edges.
    const std::size_t full = n / kBlock;
    for (std::size_t b = 0; b < full; ++b) {
        const double *p = s + b * kBlock;
        const __m128d x0 = _mm_loadu_pd(p + 0), x1 = _mm_loadu_pd(p + 2), x2 = _mm_loadu_pd(p + 4),
                      x3 = _mm_loadu_pd(p + 6), x4 = _mm_loadu_pd(p + 8), x5 = _mm_loadu_pd(p + 10),
                      x6 = _mm_loadu_pd(p + 12), x7 = _mm_loadu_pd(p + 14);
        __m128d lo = _mm_min_pd(_mm_min_pd(_mm_min_pd(x0, x1), _mm_min_pd(x2, x3)),
                                _mm_min_pd(_mm_min_pd(x4, x5), _mm_min_pd(x6, x7)));
        __m128d hi = _mm_max_pd(_mm_max_pd(_mm_max_pd(x0, x1), _mm_max_pd(x2, x3)),
                                _mm_max_pd(_mm_max_pd(x4, x5), _mm_max_pd(x6, x7)));
        lo = _mm_min_sd(lo, _mm_unpackhi_pd(lo, lo));
        hi = _mm_max_sd(hi, _mm_unpackhi_pd(hi, hi));
        float *q = copy + b * kBlock;
        _mm_stream_ps(q + 0, _mm_movelh_ps(_mm_cvtpd_ps(x0), _mm_cvtpd_ps(x1)));
        _mm_stream_ps(q + 4, _mm_movelh_ps(_mm_cvtpd_ps(x2), _mm_cvtpd_ps(x3)));
        _mm_stream_ps(q + 8, _mm_movelh_ps(_mm_cvtpd_ps(x4), _mm_cvtpd_ps(x5)));
        _mm_stream_ps(q + 12, _mm_movelh_ps(_mm_cvtpd_ps(x6), _mm_cvtpd_ps(x7)));
        bottom[b] = {static_cast<float>(_mm_cvtsd_f64(lo)), static_cast<float>(_mm_cvtsd_f64(hi))};
    }
    _mm_sfence();
    if (full < blocks) {  // a last, partial block; its unused places repeat the last sample
        const std::size_t first = full * kBlock;
        MinMax m{static_cast<float>(s[first]), static_cast<float>(s[first])};
        for (std::size_t i = first; i < blocks * kBlock; ++i) {
            const float v = static_cast<float>(s[i < n ? i : n - 1]);
            copy[i] = v;
            m = Join(m, {v, v});
        }
        bottom[full] = m;
    }

    // The levels above pair the blocks of the level below; they hold 1/16 + 1/32 + ... of the
    // samples' count, so building them is cheap next to the pass above.
    for (std::size_t k = 1; k < levels_.size(); ++k) {
        const std::vector<MinMax> &below = levels_[k - 1];
        std::vector<MinMax> &up = levels_[k];
        const std::size_t pairs = below.size() / 2;
        for (std::size_t i = 0; i < pairs; ++i) up[i] = Join(below[2 * i], below[2 * i + 1]);
        if (below.size() & 1) up.back() = below.back();
    }
    overall_ = levels_.back()[0];
    n_ = n;
    return true;
}

void WaveformReduction::Release() {
    copy_.reset();
    levels_.clear();
    capacityBlocks_ = 0;
    n_ = 0;
}

bool WaveformReduction::SizeLevels(std::size_t blocks) {
    try {
        std::size_t count = 0;
        for (std::size_t m = blocks;; m = (m + 1) / 2) {
            ++count;
            if (m == 1) break;
        }
        levels_.resize(count);
        std::size_t m = blocks;
        for (auto &l : levels_) {
            l.resize(m);
            m = (m + 1) / 2;
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

MinMax WaveformReduction::ScanCopy(std::size_t a, std::size_t b) const {
    const float *p = copy_.get();
    float lo = p[a], hi = p[a];
    for (std::size_t i = a + 1; i < b; ++i) {
        const float v = p[i];
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    return {lo, hi};
}

MinMax WaveformReduction::Range(std::size_t a, std::size_t b) const {
    if (b - a <= 2 * kBlock) return ScanCopy(a, b);
    std::size_t A = (a + kBlock - 1) / kBlock, B = b / kBlock;  // whole blocks [A, B)
    MinMax r = ScanCopy(a, a + 1);
    if (a < A * kBlock) r = Join(r, ScanCopy(a, A * kBlock));
    if (B * kBlock < b) r = Join(r, ScanCopy(B * kBlock, b));
    for (std::size_t level = 0; A < B; ++level) {
        const std::vector<MinMax> &l = levels_[level];
        if (A & 1) r = Join(r, l[A++]);
        if (B & 1) r = Join(r, l[--B]);
        A >>= 1;
        B >>= 1;
    }
    return r;
}

void WaveformReduction::Envelope(double first, double perColumn, int columns, EnvelopeColumn *out) const {
    const double n = static_cast<double>(n_);
    for (int c = 0; c < columns; ++c) {
        const double lo = std::ceil(first + c * perColumn), hi = std::ceil(first + (c + 1) * perColumn);
        const double a = std::max(lo, 0.0), b = std::min(hi, n);
        EnvelopeColumn &e = out[c];
        if (!(a < b)) {
            e = {0.0f, 0.0f, 0.0f, 0.0f, 0};
            continue;
        }
        const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        const MinMax m = Range(ia, ib);
        e = {m.min, m.max, copy_[ia], copy_[ib - 1], static_cast<std::uint32_t>(ib - ia)};
    }
}

std::size_t WaveformReduction::BytesKept() const {
    if (n_ == 0) return 0;
    std::size_t bytes = capacityBlocks_ * kBlock * sizeof(float);
    for (const auto &l : levels_) bytes += l.capacity() * sizeof(MinMax);
    return bytes;
}

}  // namespace graph
