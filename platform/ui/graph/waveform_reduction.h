#pragma once
// The reduced form of a waveform plot. A waveform may hold millions of samples and its caller frees
// or reuses the buffer right after plotting, so the graph reads the samples once, at plot time, and
// keeps only:
//   - a min/max pyramid whose bottom level covers blocks of 32 samples and each level above pairs
//     two blocks of the level below (floats, rounded outward so that a block's pair always encloses
//     its samples), and
//   - a compact copy of every sample: a 16-bit code within its block's [min, max] (what cursors
//     attached to a point and the edges of pixel columns read). A sample is given back within
//     1/131068 of its block's span (the pair is rounded outward to floats).
// Any range of samples then gets its minimum and maximum in O(log n), so an envelope of w pixel
// columns costs O(w log n) whatever the zoom, and the source is never needed again.
// Memory kept: 2 bytes per sample for the copy plus about 0.5 byte per sample for the pyramid (one
// 8-byte pair per 32 samples at the bottom, as many again in the levels above): 2.5 in all.
// Non-finite samples (NaN, infinities) and finite ones beyond the float range take no part in the
// extremes; they read back as NaN and a column holding only such samples is empty.
//
// A reduction shows a window of what it was built from: after Build the whole, after SetWindow a
// run of it. Everything below but Extent and SetWindow counts from the window's first sample, so
// a reduction built once over a whole record serves every window of it without reading a sample.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace graph {

struct MinMax {
    float min;
    float max;
    // False when no finite sample was met (the pair is then +inf, -inf).
    bool valid() const { return min <= max; }
};

// One pixel column of an envelope: extreme values of its samples and the first and last of them (in
// sample units, before gain and offset; NaN for wide columns, which read the pyramid alone). A
// column without samples has count 0; a column of only non-finite samples has count > 0 and
// min > max.
struct EnvelopeColumn {
    float min, max, first, last;
    std::uint32_t count;
};

class WaveformReduction {
public:
    static constexpr std::size_t kBlock = 32;  // samples per bottom-level block

    WaveformReduction() = default;
    WaveformReduction(const WaveformReduction &) = delete;
    WaveformReduction &operator=(const WaveformReduction &) = delete;

    // Reads n samples once (replacing what was built before; storage large enough is kept). Returns
    // false when memory for the reduced form cannot be had; the reduction is then empty.
    bool Build(const double *samples, std::size_t n);

    // The reduced forms of a waveform (whole) and of its four interleaved parts (parts[k]: the
    // samples k, k + 4, k + 8, ...) from one pass over the samples, each the same as Build of its
    // own samples makes. Any of them may be null (not built); a part without samples is empty.
    // The sum of the samples comes from the same pass (into *sum, when not null). False when
    // memory cannot be had; every one is then empty.
    static bool BuildInterleaved(const double *samples, std::size_t n, WaveformReduction *whole,
                                 WaveformReduction *const parts[4], double *sum);

    // The same reduced form as other's, copied (storage large enough is kept). False when memory
    // cannot be had; the reduction is then empty.
    bool CopyFrom(const WaveformReduction &other);

    // Samples in the window.
    std::size_t size() const { return count_; }
    // Samples built (the window lies within them).
    std::size_t Extent() const { return n_; }
    // Shows the samples [first, first + count) of those built; false, with nothing changed, when
    // they are not all there.
    bool SetWindow(std::size_t first, std::size_t count);
    std::size_t WindowFirst() const { return base_; }
    // Sample i of the window as kept (NaN for a non-finite sample); i must be below size().
    double Value(std::size_t i) const { return ValueAt(base_ + i); }
    // Minimum and maximum of the window's samples [a, b); a < b <= size().
    MinMax Range(std::size_t a, std::size_t b) const { return RangeOf(base_ + a, base_ + b); }
    // Minimum and maximum of the window's samples (size() > 0).
    MinMax Overall() const { return overall_; }

    // Envelope of `columns` pixel columns. Column c covers the samples whose window index lies in
    // [first + c * perColumn, first + (c + 1) * perColumn), clipped to the window; first may be
    // negative or beyond the window (those columns stay empty). Columns of 256 samples or more
    // start and end at the nearest edge of pyramid entries no wider than an eighth of a column
    // (edges of what was built: a window that starts within an entry has its columns' edges there).
    void Envelope(double first, double perColumn, int columns, EnvelopeColumn *out) const;

    // Bytes kept by this reduction.
    std::size_t BytesKept() const;
    // Samples the kept storage has room for (a reduction built again within it allocates nothing).
    std::size_t Capacity() const { return capacityBlocks_ * kBlock; }

private:
    struct FreeDeleter {
        void operator()(std::int16_t *p) const;
    };
    std::size_t n_ = 0;                 // samples built
    std::size_t base_ = 0, count_ = 0;  // the window
    std::unique_ptr<std::int16_t[], FreeDeleter> codes_;
    std::vector<std::vector<MinMax>> levels_;  // levels_[0]: blocks of kBlock samples
    MinMax overall_{0.0f, 0.0f};               // of the window
    std::size_t capacityBlocks_ = 0;

    MinMax ScanCodes(std::size_t a, std::size_t b) const;
    // Sample i and the extremes of [a, b) of what was built.
    double ValueAt(std::size_t i) const;
    MinMax RangeOf(std::size_t a, std::size_t b) const;
    // The start of a build: nothing kept, storage for n samples. False when it cannot be had.
    bool Begin(const double *s, std::size_t n);
    // The end of a build whose bottom level and codes are written: the levels above.
    void Finish(std::size_t n);
    // The whole chunks of 128 samples of BuildInterleaved, with 256-bit vectors; the sum of the
    // samples.
    static double InterleavedAvx2(const double *s, std::size_t n, WaveformReduction *whole,
                                  WaveformReduction *const parts[4]);
    void Release();
    bool SizeLevels(std::size_t blocks);
    // Storage for the given number of blocks, the levels sized for them.
    bool Reserve(std::size_t blocks);
};

}  // namespace graph
