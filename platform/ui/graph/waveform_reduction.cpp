#include "platform/ui/graph/waveform_reduction.h"

#include <immintrin.h>
#include <sys/mman.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace graph {

void WaveformReduction::FreeDeleter::operator()(std::int16_t *p) const { std::free(p); }

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::int16_t kNoValue = -32768;  // the code of a non-finite sample
constexpr double kCodeSpan = 65534.0;      // codes -32767 .. 32767 span a block's [min, max]
// Blocks whose extremes lie beyond this take the careful path (float range, infinities).
constexpr double kFastLimit = 1e37;

inline MinMax Join(MinMax a, MinMax b) { return {a.min < b.min ? a.min : b.min, a.max > b.max ? a.max : b.max}; }

inline bool Usable(double x) { return std::fabs(x) <= static_cast<double>(FLT_MAX); }

// A block of samples one by one: extremes of the usable ones, then their codes.
MinMax CarefulBlock(const double *s, std::size_t count, std::size_t stride, std::int16_t *codes) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = s[i < stride ? i : stride - 1];
        if (!Usable(x)) continue;
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    if (!(lo <= hi)) {
        for (std::size_t i = 0; i < count; ++i) codes[i] = kNoValue;
        return {kInf, -kInf};
    }
    const double span = hi - lo, scale = span > 0 ? kCodeSpan / span : 0.0, base = lo;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = s[i < stride ? i : stride - 1];
        codes[i] = Usable(x) ? static_cast<std::int16_t>(std::lround((x - base) * scale) - 32767) : kNoValue;
    }
    return {static_cast<float>(lo), static_cast<float>(hi)};
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

// One block of 32 samples with 256-bit vectors: its extremes, and its codes with streaming
// stores. False, with nothing written, when the block needs the careful way.
__attribute__((target("avx2,fma"), always_inline)) inline bool FastBlockAvx2(const double *p, MinMax *bottom,
                                                                             std::int16_t *q) {
    constexpr std::size_t kBlk = WaveformReduction::kBlock, kVec = kBlk / 4;
    const __m128i lowest = _mm_set1_epi16(-32767);
    __m256d x[kVec];
    for (std::size_t k = 0; k < kVec; ++k) x[k] = _mm256_loadu_pd(p + 4 * k);
    __m256d lo[kVec / 2], hi[kVec / 2], sum[kVec / 2];
    for (std::size_t k = 0; k < kVec / 2; ++k) {
        lo[k] = _mm256_min_pd(x[2 * k], x[2 * k + 1]);
        hi[k] = _mm256_max_pd(x[2 * k], x[2 * k + 1]);
        sum[k] = _mm256_add_pd(x[2 * k], x[2 * k + 1]);
    }
    for (std::size_t w = kVec / 4; w >= 1; w /= 2)
        for (std::size_t k = 0; k < w; ++k) {
            lo[k] = _mm256_min_pd(lo[k], lo[k + w]);
            hi[k] = _mm256_max_pd(hi[k], hi[k + w]);
            sum[k] = _mm256_add_pd(sum[k], sum[k + w]);
        }
    __m128d l2 = _mm_min_pd(_mm256_castpd256_pd128(lo[0]), _mm256_extractf128_pd(lo[0], 1));
    __m128d h2 = _mm_max_pd(_mm256_castpd256_pd128(hi[0]), _mm256_extractf128_pd(hi[0], 1));
    __m128d t2 = _mm_add_pd(_mm256_castpd256_pd128(sum[0]), _mm256_extractf128_pd(sum[0], 1));
    const double l = _mm_cvtsd_f64(_mm_min_sd(l2, _mm_unpackhi_pd(l2, l2)));
    const double h = _mm_cvtsd_f64(_mm_max_sd(h2, _mm_unpackhi_pd(h2, h2)));
    const double t = _mm_cvtsd_f64(_mm_add_sd(t2, _mm_unpackhi_pd(t2, t2)));
    if (!(t - t == 0.0) || !(l >= -kFastLimit) || !(h <= kFastLimit)) return false;
    *bottom = {static_cast<float>(l), static_cast<float>(h)};
    const double span = h - l, sc = span > 0 ? kCodeSpan / span : 0.0;
    const __m256d scale = _mm256_set1_pd(sc), shift = _mm256_set1_pd(l * sc + 32767.0);
    for (std::size_t k = 0; k < kVec; k += 2) {
        const __m128i c0 = _mm256_cvtpd_epi32(_mm256_fmsub_pd(x[k], scale, shift));
        const __m128i c1 = _mm256_cvtpd_epi32(_mm256_fmsub_pd(x[k + 1], scale, shift));
        _mm_stream_si128(reinterpret_cast<__m128i *>(q + 4 * k), _mm_max_epi16(_mm_packs_epi32(c0, c1), lowest));
    }
    return true;
}

void PrefetchBlockAhead(const double *p) {
    _mm_prefetch(reinterpret_cast<const char *>(p + 256), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(p + 264), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(p + 272), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(p + 280), _MM_HINT_T0);
}

// The blocks of the one pass with 256-bit vectors; stops at the first block that needs the careful
// way and returns its index (full when every block was done).
__attribute__((target("avx2,fma"))) std::size_t FastBlocksAvx2(const double *s, std::size_t b, std::size_t full,
                                                               MinMax *bottom, std::int16_t *codes) {
    constexpr std::size_t kBlk = WaveformReduction::kBlock;
    for (; b < full; ++b) {
        PrefetchBlockAhead(s + b * kBlk);
        if (!FastBlockAvx2(s + b * kBlk, bottom + b, codes + b * kBlk)) return b;
    }
    return full;
}

// A whole block the careful way, its codes streamed as the fast way streams them.
void CarefulBlockStreamed(const double *p, MinMax *bottom, std::int16_t *q) {
    constexpr std::size_t kBlk = WaveformReduction::kBlock;
    alignas(16) std::int16_t tmp[kBlk];
    *bottom = CarefulBlock(p, kBlk, kBlk, tmp);
    for (std::size_t k = 0; k < kBlk; k += 8)
        _mm_stream_si128(reinterpret_cast<__m128i *>(q + k),
                         _mm_load_si128(reinterpret_cast<const __m128i *>(tmp + k)));
}

// Samples of the interleaved parts: part k of n samples holds those whose index is k (mod 4).
std::size_t PartCount(std::size_t n, std::size_t k) { return n > k ? (n - k + 3) / 4 : 0; }

}  // namespace

void WaveformReduction::Release() {
    codes_.reset();
    levels_.clear();
    capacityBlocks_ = 0;
    n_ = base_ = count_ = 0;
}

bool WaveformReduction::SizeLevels(std::size_t blocks) {
    try {
        std::size_t count = 1;
        for (std::size_t m = blocks; m > 1; m = (m + 1) / 2) ++count;
        levels_.resize(count);
        std::size_t m = blocks;
        for (auto &l : levels_) {
            l.resize(m);
            m = (m + 1) / 2;
        }
    } catch (const std::bad_alloc &) { return false; }
    return true;
}

bool WaveformReduction::CopyFrom(const WaveformReduction &other) {
    if (&other == this) return true;
    n_ = base_ = count_ = 0;
    overall_ = {0.0f, 0.0f};
    if (other.n_ == 0) {
        Release();
        return true;
    }
    const std::size_t blocks = (other.n_ + kBlock - 1) / kBlock;
    if (!Reserve(blocks)) return false;
    std::memcpy(codes_.get(), other.codes_.get(), blocks * kBlock * sizeof(std::int16_t));
    for (std::size_t l = 0; l < levels_.size(); ++l)
        std::memcpy(levels_[l].data(), other.levels_[l].data(), levels_[l].size() * sizeof(MinMax));
    overall_ = other.overall_;
    n_ = other.n_;
    base_ = other.base_;
    count_ = other.count_;
    return true;
}

bool WaveformReduction::Reserve(std::size_t blocks) {
    // A reduction built again keeps its storage when it is large enough: a graph redrawn after
    // every acquisition then touches no fresh pages.
    if (capacityBlocks_ < blocks) {
        Release();
        // One block of codes is 64 bytes, so the copy is whole cache lines, aligned for
        // streaming. A large copy asks for huge pages: a deep record then costs a few page faults,
        // not thousands.
        const std::size_t bytes = blocks * kBlock * sizeof(std::int16_t);
        constexpr std::size_t kHuge = std::size_t{2} << 20;
        const bool huge = bytes >= 2 * kHuge;
        const std::size_t rounded = huge ? (bytes + kHuge - 1) / kHuge * kHuge : (bytes + 63) / 64 * 64;
        auto *codes = static_cast<std::int16_t *>(std::aligned_alloc(huge ? kHuge : 64, rounded));
        if (codes == nullptr) return false;
        if (huge) madvise(codes, rounded, MADV_HUGEPAGE);
        codes_.reset(codes);
        capacityBlocks_ = blocks;
    }
    if (!SizeLevels(blocks)) {
        Release();
        return false;
    }
    return true;
}

bool WaveformReduction::Begin(const double *s, std::size_t n) {
    n_ = base_ = count_ = 0;
    overall_ = {0.0f, 0.0f};
    if (n == 0 || s == nullptr) {
        Release();
        return true;
    }
    return Reserve((n + kBlock - 1) / kBlock);
}

void WaveformReduction::Finish(std::size_t n) {
    // The levels above pair the blocks of the level below; together they hold 1/32 of the
    // samples' count, so building them is cheap next to the pass over the samples.
    for (std::size_t k = 1; k < levels_.size(); ++k) {
        const MinMax *below = levels_[k - 1].data();
        const std::size_t belowSize = levels_[k - 1].size();
        MinMax *up = levels_[k].data();
        const std::size_t pairs = belowSize / 2;
        for (std::size_t i = 0; i < pairs; ++i) up[i] = Join(below[2 * i], below[2 * i + 1]);
        if (belowSize & 1) up[pairs] = below[belowSize - 1];
    }
    overall_ = levels_.back()[0];
    n_ = count_ = n;
    base_ = 0;
}

bool WaveformReduction::SetWindow(std::size_t first, std::size_t count) {
    if (first > n_ || count > n_ - first) return false;
    base_ = first;
    count_ = count;
    overall_ = count == 0                  ? MinMax{0.0f, 0.0f}
               : first == 0 && count == n_ ? levels_.back()[0]
                                           : RangeOf(first, first + count);
    return true;
}

bool WaveformReduction::Build(const double *s, std::size_t n) {
    if (!Begin(s, n)) return false;
    if (n == 0 || s == nullptr) return true;
    MinMax *bottom = levels_[0].data();
    std::int16_t *codes = codes_.get();

    // The one pass over the source: per block of 32 samples, its extremes and its codes. A block
    // with a non-finite sample (its sum is not finite) or a huge one goes the careful way. The codes
    // are written with streaming stores: they are read back only for cursors and column edges.
    const std::size_t blocks = (n + kBlock - 1) / kBlock;
    const std::size_t full = n / kBlock;
    constexpr std::size_t kVec = kBlock / 2;
    const __m128i lowest = _mm_set1_epi16(-32767);  // a rounding below the range never reads as "no value"
    const bool avx2 = HasAvx2();
    for (std::size_t b = 0; b < full; ++b) {
        if (avx2 && (b = FastBlocksAvx2(s, b, full, bottom, codes)) == full) break;
        const double *p = s + b * kBlock;
        PrefetchBlockAhead(p);
        __m128d x[kVec];
        for (std::size_t k = 0; k < kVec; ++k) x[k] = _mm_loadu_pd(p + 2 * k);
        __m128d lo[kVec / 2], hi[kVec / 2], sum[kVec / 2];
        for (std::size_t k = 0; k < kVec / 2; ++k) {
            lo[k] = _mm_min_pd(x[2 * k], x[2 * k + 1]);
            hi[k] = _mm_max_pd(x[2 * k], x[2 * k + 1]);
            sum[k] = _mm_add_pd(x[2 * k], x[2 * k + 1]);
        }
        for (std::size_t w = kVec / 4; w >= 1; w /= 2)
            for (std::size_t k = 0; k < w; ++k) {
                lo[k] = _mm_min_pd(lo[k], lo[k + w]);
                hi[k] = _mm_max_pd(hi[k], hi[k + w]);
                sum[k] = _mm_add_pd(sum[k], sum[k + w]);
            }
        const double l = _mm_cvtsd_f64(_mm_min_sd(lo[0], _mm_unpackhi_pd(lo[0], lo[0])));
        const double h = _mm_cvtsd_f64(_mm_max_sd(hi[0], _mm_unpackhi_pd(hi[0], hi[0])));
        const double t = _mm_cvtsd_f64(_mm_add_sd(sum[0], _mm_unpackhi_pd(sum[0], sum[0])));
        std::int16_t *q = codes + b * kBlock;
        if (!(t - t == 0.0) || !(l >= -kFastLimit) || !(h <= kFastLimit)) {
            CarefulBlockStreamed(p, bottom + b, q);
            continue;
        }
        bottom[b] = {static_cast<float>(l), static_cast<float>(h)};
        // code = round((x - l) * scale) - 32767 = round(x * scale - shift), within -32767 .. 32767
        const double span = h - l, sc = span > 0 ? kCodeSpan / span : 0.0;
        const __m128d scale = _mm_set1_pd(sc), shift = _mm_set1_pd(l * sc + 32767.0);
        for (std::size_t k = 0; k < kVec; k += 4) {
            const __m128i c0 = _mm_cvtpd_epi32(_mm_sub_pd(_mm_mul_pd(x[k], scale), shift));
            const __m128i c1 = _mm_cvtpd_epi32(_mm_sub_pd(_mm_mul_pd(x[k + 1], scale), shift));
            const __m128i c2 = _mm_cvtpd_epi32(_mm_sub_pd(_mm_mul_pd(x[k + 2], scale), shift));
            const __m128i c3 = _mm_cvtpd_epi32(_mm_sub_pd(_mm_mul_pd(x[k + 3], scale), shift));
            const __m128i c = _mm_packs_epi32(_mm_unpacklo_epi64(c0, c1), _mm_unpacklo_epi64(c2, c3));
            _mm_stream_si128(reinterpret_cast<__m128i *>(q + 2 * k), _mm_max_epi16(c, lowest));
        }
    }
    _mm_sfence();
    if (full < blocks) {  // a last, partial block; its unused places repeat the last sample
        const std::size_t first = full * kBlock;
        bottom[full] = CarefulBlock(s + first, kBlock, n - first, codes + first);
    }
    Finish(n);
    return true;
}

// The interleaved parts with 256-bit vectors: each chunk of 128 samples is read once for the
// whole's four blocks, and transposed in registers into one block of each part, which is then
// reduced as a block of its own samples would be.
__attribute__((target("avx2,fma"))) double WaveformReduction::InterleavedAvx2(const double *s, std::size_t n,
                                                                              WaveformReduction *whole,
                                                                              WaveformReduction *const parts[4]) {
    const std::size_t chunks = n / (4 * kBlock);
    alignas(32) double lane[4][kBlock];
    __m256d total = _mm256_setzero_pd();
    for (std::size_t c = 0; c < chunks; ++c) {
        const double *p = s + c * 4 * kBlock;
        for (std::size_t j = 0; j < 4 && whole; ++j) {
            const std::size_t b = 4 * c + j;
            PrefetchBlockAhead(p + j * kBlock);
            if (!FastBlockAvx2(p + j * kBlock, whole->levels_[0].data() + b, whole->codes_.get() + b * kBlock))
                CarefulBlockStreamed(p + j * kBlock, whole->levels_[0].data() + b, whole->codes_.get() + b * kBlock);
        }
        if (!whole) PrefetchBlockAhead(p);
        // Four groups of four at a time, transposed: row k holds the four groups' samples of part k.
        for (std::size_t i = 0; i < kBlock / 4; ++i) {
            const __m256d g0 = _mm256_loadu_pd(p + 16 * i), g1 = _mm256_loadu_pd(p + 16 * i + 4);
            const __m256d g2 = _mm256_loadu_pd(p + 16 * i + 8), g3 = _mm256_loadu_pd(p + 16 * i + 12);
            total = _mm256_add_pd(total, _mm256_add_pd(_mm256_add_pd(g0, g1), _mm256_add_pd(g2, g3)));
            const __m256d t0 = _mm256_unpacklo_pd(g0, g1), t1 = _mm256_unpackhi_pd(g0, g1);
            const __m256d t2 = _mm256_unpacklo_pd(g2, g3), t3 = _mm256_unpackhi_pd(g2, g3);
            _mm256_store_pd(lane[0] + 4 * i, _mm256_permute2f128_pd(t0, t2, 0x20));
            _mm256_store_pd(lane[1] + 4 * i, _mm256_permute2f128_pd(t1, t3, 0x20));
            _mm256_store_pd(lane[2] + 4 * i, _mm256_permute2f128_pd(t0, t2, 0x31));
            _mm256_store_pd(lane[3] + 4 * i, _mm256_permute2f128_pd(t1, t3, 0x31));
        }
        for (int k = 0; k < 4; ++k) {
            WaveformReduction *part = parts[k];
            if (!part) continue;
            MinMax *bottom = part->levels_[0].data() + c;
            std::int16_t *q = part->codes_.get() + c * kBlock;
            if (!FastBlockAvx2(lane[k], bottom, q)) CarefulBlockStreamed(lane[k], bottom, q);
        }
    }
    // The sum goes on by groups of sixteen samples as far as they reach, then sample by sample.
    const std::size_t sets = n / 16;
    for (std::size_t i = chunks * (kBlock / 4); i < sets; ++i) {
        const double *p = s + 16 * i;
        const __m256d g0 = _mm256_loadu_pd(p), g1 = _mm256_loadu_pd(p + 4);
        const __m256d g2 = _mm256_loadu_pd(p + 8), g3 = _mm256_loadu_pd(p + 12);
        total = _mm256_add_pd(total, _mm256_add_pd(_mm256_add_pd(g0, g1), _mm256_add_pd(g2, g3)));
    }
    alignas(32) double sums[4];
    _mm256_store_pd(sums, total);
    double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    for (std::size_t i = 16 * sets; i < n; ++i) sum += s[i];
    return sum;
}

bool WaveformReduction::BuildInterleaved(const double *s, std::size_t n, WaveformReduction *whole,
                                         WaveformReduction *const parts[4], double *sum) {
    WaveformReduction *part[4] = {};
    for (int k = 0; k < 4; ++k) part[k] = parts ? parts[k] : nullptr;
    auto empty = [&] {
        if (whole) whole->Begin(nullptr, 0);
        for (WaveformReduction *p : part)
            if (p) p->Begin(nullptr, 0);
    };
    if (sum) *sum = 0.0;
    if (s == nullptr || n == 0) {
        empty();
        return true;
    }
    if (!HasAvx2()) {
        // Each one apart, from a copy of its samples; the sum by parts.
        double sums[4] = {0.0, 0.0, 0.0, 0.0};
        const std::size_t groups = n / 4;
        for (std::size_t i = 0; i < groups; ++i)
            for (std::size_t k = 0; k < 4; ++k) sums[k] += s[4 * i + k];
        double total = (sums[0] + sums[1]) + (sums[2] + sums[3]);
        for (std::size_t i = 4 * groups; i < n; ++i) total += s[i];
        if (sum) *sum = total;
        bool ok = !whole || whole->Build(s, n);
        for (std::size_t k = 0; k < 4 && ok; ++k) {
            if (!part[k]) continue;
            try {
                std::vector<double> own(PartCount(n, k));
                for (std::size_t i = 0; i < own.size(); ++i) own[i] = s[4 * i + k];
                ok = part[k]->Build(own.data(), own.size());
            } catch (const std::bad_alloc &) { ok = false; }
        }
        if (!ok) empty();
        return ok;
    }
    // Storage for all; a part without samples is empty.
    bool ok = !whole || whole->Begin(s, n);
    for (std::size_t k = 0; k < 4 && ok; ++k)
        if (part[k]) {
            ok = part[k]->Begin(s, PartCount(n, k));
            if (PartCount(n, k) == 0) part[k] = nullptr;
        }
    if (!ok) {
        empty();
        return false;
    }
    const double total = InterleavedAvx2(s, n, whole, part);
    if (sum) *sum = total;
    // What the chunks left: the whole's last blocks, and each part's last samples.
    const std::size_t chunks = n / (4 * kBlock);
    if (whole) {
        MinMax *bottom = whole->levels_[0].data();
        std::int16_t *codes = whole->codes_.get();
        const std::size_t full = n / kBlock;
        for (std::size_t b = 4 * chunks; b < full; ++b) {
            b = FastBlocksAvx2(s, b, full, bottom, codes);
            if (b < full) CarefulBlockStreamed(s + b * kBlock, bottom + b, codes + b * kBlock);
        }
        if (full * kBlock < n)
            bottom[full] = CarefulBlock(s + full * kBlock, kBlock, n - full * kBlock, codes + full * kBlock);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        if (!part[k]) continue;
        const std::size_t count = PartCount(n, k), first = chunks * kBlock;
        if (first >= count) continue;
        alignas(32) double own[kBlock];
        for (std::size_t i = first; i < count; ++i) own[i - first] = s[4 * i + k];
        MinMax *bottom = part[k]->levels_[0].data() + chunks;
        std::int16_t *codes = part[k]->codes_.get() + first;
        if (count - first == kBlock) {
            if (FastBlocksAvx2(own, 0, 1, bottom, codes) == 0) CarefulBlockStreamed(own, bottom, codes);
        } else {
            *bottom = CarefulBlock(own, kBlock, count - first, codes);
        }
    }
    _mm_sfence();
    if (whole) whole->Finish(n);
    for (std::size_t k = 0; k < 4; ++k)
        if (part[k]) part[k]->Finish(PartCount(n, k));
    return true;
}

double WaveformReduction::ValueAt(std::size_t i) const {
    const std::int16_t c = codes_[i];
    if (c == kNoValue) return std::numeric_limits<double>::quiet_NaN();
    const MinMax m = levels_[0][i / kBlock];
    const double base = m.min, span = static_cast<double>(m.max) - base;
    return base + (static_cast<double>(c) + 32767.0) * (span / kCodeSpan);
}

MinMax WaveformReduction::ScanCodes(std::size_t a, std::size_t b) const {
    // Codes are monotonic within a block, so the extreme codes give the extreme values.
    MinMax r{kInf, -kInf};
    while (a < b) {
        const std::size_t end = std::min(b, (a / kBlock + 1) * kBlock);
        int lo = 32768, hi = -32768;
        for (std::size_t i = a; i < end; ++i) {
            const int c = codes_[i];
            if (c == kNoValue) continue;
            lo = c < lo ? c : lo;
            hi = c > hi ? c : hi;
        }
        if (lo <= hi) {
            const MinMax m = levels_[0][a / kBlock];
            const double base = m.min, step = (static_cast<double>(m.max) - base) / kCodeSpan;
            const float vlo = static_cast<float>(base + (lo + 32767.0) * step);
            const float vhi = static_cast<float>(base + (hi + 32767.0) * step);
            r = Join(r, {std::max(vlo, m.min), std::min(vhi, m.max)});
        }
        a = end;
    }
    return r;
}

MinMax WaveformReduction::RangeOf(std::size_t a, std::size_t b) const {
    if (b - a <= 2 * kBlock) return ScanCodes(a, b);
    std::size_t A = (a + kBlock - 1) / kBlock, B = b / kBlock;  // whole blocks [A, B), at least one
    MinMax r{kInf, -kInf};
    if (a < A * kBlock) r = Join(r, ScanCodes(a, A * kBlock));
    if (B * kBlock < b) r = Join(r, ScanCodes(B * kBlock, b));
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
    // Indices of what was built: the window is [lo0, hi0) of it.
    const double lo0 = static_cast<double>(base_), hi0 = static_cast<double>(base_ + count_);
    first += lo0;
    // Wide columns read one level of the pyramid: the coarsest whose entries are at most an
    // eighth of a column, and start and end at that level's entry edges, so that neighbouring
    // columns read neighbouring entries.
    std::size_t level = 0, unit = 1;
    if (perColumn >= 8.0 * kBlock && !levels_.empty()) {
        unit = kBlock;
        while (level + 1 < levels_.size() && 2.0 * double(unit) * 8.0 <= perColumn) {
            ++level;
            unit *= 2;
        }
    }
    for (int c = 0; c < columns; ++c) {
        double lo = std::ceil(first + c * perColumn), hi = std::ceil(first + (c + 1) * perColumn);
        if (unit > 1) {
            if (lo > lo0 && lo < hi0) lo = std::round(lo / double(unit)) * double(unit);
            if (hi > lo0 && hi < hi0) hi = std::round(hi / double(unit)) * double(unit);
        }
        const double a = std::max(lo, lo0), b = std::min(hi, hi0);
        EnvelopeColumn &e = out[c];
        if (!(a < b)) {
            e = {0.0f, 0.0f, 0.0f, 0.0f, 0};
            continue;
        }
        const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        MinMax m{kInf, -kInf};
        if (unit > 1) {
            // Whole entries; where the window starts or ends within one, its part by the codes
            // (the last entry of what was built holds no sample beyond it).
            const MinMax *l = levels_[level].data();
            std::size_t i = ia / unit, end = (ib + unit - 1) / unit;
            // (Inside the window every edge lies on an entry's edge; units are powers of two.)
            if (ia == base_ && (ia & (unit - 1)) != 0) m = Join(m, RangeOf(ia, std::min(ib, ++i * unit)));
            if (i < end && ib == base_ + count_ && ib != n_ && (ib & (unit - 1)) != 0)
                m = Join(m, RangeOf(std::max(ia, --end * unit), ib));
            for (; i < end; ++i) m = Join(m, l[i]);
            e = {m.min, m.max, kNaN, kNaN, static_cast<std::uint32_t>(ib - ia)};
        } else {
            m = RangeOf(ia, ib);
            e = {m.min, m.max, static_cast<float>(ValueAt(ia)), static_cast<float>(ValueAt(ib - 1)),
                 static_cast<std::uint32_t>(ib - ia)};
        }
    }
}

std::size_t WaveformReduction::BytesKept() const {
    if (capacityBlocks_ == 0) return 0;
    std::size_t bytes = capacityBlocks_ * kBlock * sizeof(std::int16_t);
    for (const auto &l : levels_) bytes += l.capacity() * sizeof(MinMax);
    return bytes;
}

}  // namespace graph
