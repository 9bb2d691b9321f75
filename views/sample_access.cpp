// Sample access for the plots and the engines: memory, sample file, overview file or spline.
#include "views/sample_access.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/session.h"
#include "platform/analysis/analysis.h"
#include "views/sample_store.h"

namespace {

// Samples of a file chunk that one read moves at most.
constexpr int64_t kChunk = MaxInMemoryPoints;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The first sample, from i toward limit (both included, step +1 or -1), within threshold of
// value, or -1. Runs of samples are first tested together, so that the test over a run vectorises.
int64_t FindNear(const double *x, int64_t i, int64_t limit, int64_t step, double value, double threshold) {
    constexpr int64_t kRun = 256;
    while (step > 0 ? i <= limit : i >= limit) {
        const int64_t left = step > 0 ? limit - i + 1 : i - limit + 1;
        const int64_t count = std::min(kRun, left);
        const double *run = step > 0 ? x + i : x + i - count + 1;
        int hits = 0;
        for (int64_t k = 0; k < count; ++k) hits |= std::fabs(run[k] - value) <= threshold;
        if (hits) {
            for (int64_t k = 0; k < count; ++k) {
                const int64_t j = i + step * k;
                if (std::fabs(x[j] - value) <= threshold) return j;
            }
        }
        i += step * count;
    }
    return -1;
}

bool RecordInMemory(const SessionRecord *r) {
    return r->Config.Timebases[kViewOscillogram].Points <= MaxInMemoryPoints;
}

// An unknown width falls back to 8, as it does in SeekSample, so the byte position and the element
// size of the read stay in step.
int32_t ValidWidth(int32_t width) { return width == 8 || width == 4 || width == 1 ? width : 8; }

// The number of samples a store holds: its own record length, else view 0's.
int64_t StorePoints(const SessionRecord *r, const SignalRecord *s, int store) {
    const uint32_t own = s->Stores[store].Points;
    return own ? int64_t{own}
               : int64_t{r->Config.Timebases[store == kStoreSpectrum ? kViewSpectrum : kViewOscillogram].Points};
}

// Takes an owned block back for reuse: a pointer into a memory buffer is not the caller's.
double *OwnedBlock(SessionRecord *r, double *samples) { return IsSignalMemory(r, samples) ? nullptr : samples; }

// Reads up to n samples of the open file from its current position into out, in chunks; returns
// the number delivered.
int64_t ReadChunks(SessionRecord *r, FILE *file, int64_t n, double *out) {
    const int32_t width = ValidWidth(r->Config.SampleWidth);
    int64_t done = 0;
    while (done < n) {
        const int64_t want = std::min(kChunk, n - done);
        const size_t got = std::fread(out + done, size_t(width), size_t(want), file);
        // The narrow samples fill just the front of the chunk's space and are widened in place:
        // 1,000 floats arrive as 4,000 bytes and spread over the 8,000 bytes that out has for
        // them. Gain 1 and offset 0 leave the values unscaled.
        if (got > 0 && width != 8) ConvertSampleBlock(int64_t(got), out + done, width, 8, 1.0, 0.0);
        done += int64_t(got);
        // A short read means the end of the file or an error; what arrived so far still counts as
        // delivered.
        if (int64_t(got) < want) break;
    }
    return done;
}

// One sample of an open file, interpreted by the sample type (whose width SampleWidth takes).
bool ReadOne(SessionRecord *r, FILE *file, int64_t index, double *value) {
    const int32_t width = SampleWidthOfType(r->Config.SampleType);
    // SeekSample takes its byte position from Config.SampleWidth, so the width must be stored
    // before the seek. The session's configuration therefore changes even when the read fails.
    r->Config.SampleWidth = width;
    unsigned char raw[8] = {};
    if (SeekSample(r, file, index) != 0 || std::fread(raw, 1, size_t(width), file) != size_t(width)) return false;
    if (width == 4) {
        float v;
        std::memcpy(&v, raw, 4);
        *value = double(v);
    } else if (width == 1) {
        *value = double(static_cast<signed char>(raw[0]));
    } else {
        std::memcpy(value, raw, 8);
    }
    return true;
}

// Reads samples [start, start + n) of a store into a new heap block (memory or file); the number
// delivered into *got. Null on failure.
double *CopyRange(SessionRecord *r, SignalRecord *s, int store, bool inMemory, int64_t start, int64_t n, int64_t *got) {
    *got = 0;
    if (n <= 0) return nullptr;
    double *block = static_cast<double *>(std::malloc(size_t(n) * sizeof(double)));
    if (!block) return nullptr;
    if (inMemory) {
        if (!s->Stores[store].Buffer) {
            std::free(block);
            return nullptr;
        }
        // Nothing is checked against the buffer's length here; the caller must already have
        // limited start + n to it.
        std::memcpy(block, s->Stores[store].Buffer + start, size_t(n) * sizeof(double));
        *got = n;
        return block;
    }
    const SampleStore &st = s->Stores[store];
    FILE *file = st.DataPath.empty() ? nullptr : std::fopen(st.DataPath.c_str(), "rb");
    if (file && SeekSample(r, file, start) == 0) *got = ReadChunks(r, file, n, block);
    if (file) std::fclose(file);
    // A partial read is a success with a smaller *got. Only when nothing arrived is the block
    // given up.
    if (*got <= 0) {
        std::free(block);
        return nullptr;
    }
    return block;
}

}  // namespace

bool IsSignalMemory(const SessionRecord *r, const double *samples) {
    if (!r || !samples) return false;
    // A pointer handed out from memory lies within the record's length of a buffer.
    for (const auto &signals : r->Signals)
        for (const SignalRecord &s : signals) {
            const double *b = s.Stores[kStoreWaveform].Buffer;
            const int64_t extent = std::min<int64_t>(StorePoints(r, &s, 0), MaxInMemoryPoints);
            if (b && samples >= b && samples < b + std::max<int64_t>(extent, 1)) return true;
        }
    return false;
}

void ReleaseSampleBlock(SessionRecord *r, double **samples) {
    if (!samples) return;
    if (*samples && !IsSignalMemory(r, *samples)) std::free(*samples);
    *samples = nullptr;
}

int32_t GetSampleRange(SessionRecord *r, SignalRecord *s, int32_t store, int32_t fullResolution, int64_t start,
                       int64_t *count, double *factor, double **samples) {
    if (!r || !s || !count || !factor || !samples || store < 0 || store > kStoreSpectrum) return 0;
    *factor = 1.0;
    if (start < 0 || *count <= 0) return 0;
    // A few samples: interpolated.
    if (store == kStoreWaveform && *count <= kInterpolationMaxCount && r->Config.InterpolationOn && !r->CalibrationMode)
        return ReadInterpolatedRange(r, s, start, count, factor, samples);
    const int64_t points = StorePoints(r, s, store);
    // Memory: in place, no copy.
    if (store == kStoreWaveform && RecordInMemory(r)) {
        double *buffer = s->Stores[kStoreWaveform].Buffer;
        const int64_t limit = std::min<int64_t>(points, MaxInMemoryPoints);
        if (!buffer || start >= limit) return 0;
        if (double *owned = OwnedBlock(r, *samples)) std::free(owned);
        *count = std::min(*count, limit - start);
        *samples = buffer + start;
        return 1;
    }
    const SampleStore &st = s->Stores[store];
    // File at full resolution.
    if (fullResolution || *count <= int64_t{MaxInMemoryPoints}) {
        double *block =
            static_cast<double *>(ReallocOrFree(r, OwnedBlock(r, *samples), size_t(*count) * sizeof(double)));
        *samples = block;
        if (!block) return 0;
        // Nothing read: the block goes back, so a caller that gives up on the read loses nothing.
        const auto fail = [&] {
            std::free(block);
            *samples = nullptr;
            return 0;
        };
        FILE *file = st.DataPath.empty() ? nullptr : std::fopen(st.DataPath.c_str(), "rb");
        if (!file) return fail();
        int64_t got = 0;
        if (SeekSample(r, file, start) == 0) got = ReadChunks(r, file, *count, block);
        std::fclose(file);
        if (got <= 0) return fail();
        *count = got;
        return 1;
    }
    // Overview of a long record.
    if (!st.HasOverview || st.OverviewPath.empty()) return 0;
    FILE *file = std::fopen(st.OverviewPath.c_str(), "rb");
    if (!file) return 0;
    const int32_t result = ReadOverviewRange(r, file, start, count, factor, samples);
    std::fclose(file);
    return result;
}

int32_t ReadOverviewRange(SessionRecord *r, FILE *file, int64_t start, int64_t *count, double *factor,
                          double **samples) {
    if (!r || !file || !count || !factor || !samples) return 0;
    // Division drops an incomplete block. With blocks of 1,024, start 1,536 and count 5,000 give n
    // = 4 and first = 2, so the values of blocks 2 to 5 are read, which stand for samples 2,048 to
    // 6,143.
    int64_t n = *count / int64_t{OverviewBlockSize};
    *factor = double(OverviewBlockSize);
    // Halves round up.
    const int64_t first = int64_t(std::floor(double(uint64_t(start)) / double(OverviewBlockSize) + 0.5));
    // The overview file holds doubles; the read stops at its end.
    if (std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(file);
    // A start beyond the overview makes this negative and a failed ftell makes it zero; both end
    // in the refusal below.
    const int64_t available = size > 0 ? int64_t(size) / int64_t(sizeof(double)) - first : 0;
    n = std::min(n, available);
    if (n <= 0) return 0;
    if (fseeko(file, off_t(first) * off_t(sizeof(double)), SEEK_SET) != 0) return 0;
    double *block = static_cast<double *>(ReallocOrFree(r, OwnedBlock(r, *samples), size_t(n) * sizeof(double)));
    *samples = block;
    if (!block) return 0;
    // BuildOverview stores a block's minimum at even positions and its maximum at odd ones, so
    // neighbouring values trace the envelope of the signal.
    const size_t got = std::fread(block, sizeof(double), size_t(n), file);
    *count = int64_t(got);
    if (got == 0) {
        std::free(block);
        *samples = nullptr;
        return 0;
    }
    return 1;
}

int32_t ReadInterpolatedRange(SessionRecord *r, SignalRecord *s, int64_t start, int64_t *count, double *factor,
                              double **samples) {
    if (!r || !s || !count || !factor || !samples) return 0;
    const int64_t n = *count;
    if (n <= 0 || n > kInterpolationMaxCount || start < 0) return 0;
    // There are d output values per input sample, and k is d rounded to a whole number to size the
    // output. For n = 128, d and k are 4 and m is 1,024; the caller gets 512 values at a factor of
    // 0.25, which span its 128 samples.
    const double d = 1024.0 / (2.0 * double(n));
    const int64_t k = std::max<int64_t>(1, std::llround(d));
    const int64_t m = 2 * n * k;
    // 2n samples from start; only existing ones are read, the last stands in for the rest of the
    // right margin.
    const bool inMemory = RecordInMemory(r);
    int64_t limit = StorePoints(r, s, 0);
    if (inMemory) limit = std::min<int64_t>(limit, MaxInMemoryPoints);
    // Twice the window is read so that the curve near the window's end is shaped by the samples
    // that follow it. The second half serves as margin and is not reported to the caller.
    const int64_t want = std::min<int64_t>(2 * n, limit - start);
    int64_t got = 0;
    double *raw = want > 0 ? CopyRange(r, s, 0, inMemory, start, want, &got) : nullptr;
    double *xs = static_cast<double *>(std::malloc(size_t(2 * n) * sizeof(double)));
    double *ys = static_cast<double *>(std::malloc(size_t(2 * n) * sizeof(double)));
    double *y2 = static_cast<double *>(std::malloc(size_t(2 * n) * sizeof(double)));
    // The block has room for all m values, although the count returned covers the first half.
    double *out = static_cast<double *>(ReallocOrFree(r, OwnedBlock(r, *samples), size_t(m) * sizeof(double)));
    *samples = out;
    // All allocations are tested together, so success and failure share the same release of the
    // work arrays.
    bool ok = raw && xs && ys && y2 && out && got > 0;
    if (ok) {
        for (int64_t i = 0; i < 2 * n; ++i) {
            xs[i] = double(i);
            // With n = 40 and 50 samples read, positions 50 to 79 repeat sample 49.
            ys[i] = raw[std::min(i, got - 1)];
        }
        ok = Spline(xs, ys, 2 * n, 0.0, 0.0, y2) >= 0;
        for (int64_t j = 0; ok && j < m; ++j) ok = SpInterp(xs, ys, y2, 2 * n, double(j) / d, &out[j]) >= 0;
    }
    std::free(raw);
    std::free(xs);
    std::free(ys);
    std::free(y2);
    if (!ok) {
        // The caller's earlier block was resized into out, so it is gone too and the pointer must
        // be nulled.
        std::free(out);
        *samples = nullptr;
        return 0;
    }
    *count = m / 2;
    *factor = 1.0 / d;
    return 1;
}

double FindSampleStep(SessionRecord *r, SignalRecord *s, int32_t store, int64_t *index, int32_t spare, int64_t limit) {
    (void)spare;
    if (!r || !s || !index || store < 0 || store > kStoreSpectrum) return 0.0;
    const bool inMemory = store == kStoreWaveform && RecordInMemory(r);
    int64_t points = StorePoints(r, s, store);
    if (inMemory) points = std::min<int64_t>(points, MaxInMemoryPoints);
    if (points <= 0 || *index < 0 || *index >= points) return 0.0;
    limit = std::clamp<int64_t>(limit, 0, points - 1);
    FILE *file = nullptr;
    if (!inMemory) {
        const std::string &path = s->Stores[store].DataPath;
        file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
        if (!file) return 0.0;
    } else if (!s->Stores[kStoreWaveform].Buffer) {
        return 0.0;
    }
    const double threshold = s->Range / 512.0;
    const int64_t step = limit < *index ? -1 : 1;
    if (inMemory) {
        const double *x = s->Stores[kStoreWaveform].Buffer;
        const double startValue = x[*index];
        if (limit == *index) return startValue;
        const int64_t found = FindNear(x, *index + step, limit, step, startValue, threshold);
        if (found < 0) return x[limit];
        *index = found;
        return x[found];
    }
    double startValue = 0.0;
    if (!ReadOne(r, file, *index, &startValue)) {
        std::fclose(file);
        return 0.0;
    }
    double last = startValue;
    for (int64_t i = *index + step; limit != *index && (step > 0 ? i <= limit : i >= limit); i += step) {
        if (!ReadOne(r, file, i, &last)) {
            std::fclose(file);
            return 0.0;
        }
        if (std::fabs(last - startValue) <= threshold) {
            *index = i;
            break;
        }
    }
    std::fclose(file);
    return last;
}

double FindSamplePeak(SessionRecord *r, SignalRecord *s, int32_t view, int64_t *index, int64_t from, int64_t to,
                      int64_t exclude) {
    if (!r || !s || !index || view < 0 || view > kViewSpectrum) return 0.0;
    const int store = view;
    const bool inMemory = view == kViewOscillogram && r->Config.Timebases[view].Points <= MaxInMemoryPoints;
    int64_t points = StorePoints(r, s, store);
    if (inMemory) points = std::min<int64_t>(points, MaxInMemoryPoints);
    if (inMemory && !s->Stores[kStoreWaveform].Buffer) return 0.0;
    // The start value.
    double startValue = 0.0;
    if (*index < 0 || *index >= points) return 0.0;
    if (inMemory) {
        startValue = s->Stores[kStoreWaveform].Buffer[*index];
    } else {
        const std::string &path = s->Stores[store].DataPath;
        FILE *file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
        const bool ok = file && ReadOne(r, file, *index, &startValue);
        if (file) std::fclose(file);
        if (!ok) return 0.0;
    }
    double result = startValue;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, points);
    if (to - from <= 1) return result;
    int64_t n = to - from;
    const double *x = nullptr;
    double *block = nullptr;
    if (inMemory) {
        x = s->Stores[kStoreWaveform].Buffer + from;
    } else {
        block = CopyRange(r, s, store, false, from, n, &n);
        if (!block) return result;
        x = block;
    }
    // The peak the detector's list would give (the highest, or with exclude the highest not above
    // the start value), then the threshold it must clear: the DC level, raised to the bottom of
    // the view's visible range. The DC level is only worked out when the bottom does not decide.
    const bool highest = exclude < 0;
    double position = 0.0, amplitude = 0.0;
    if (HighestPeak(x, n, highest ? kInfinity : startValue, highest ? -kInfinity : -1000.0, exclude, highest ? 0 : 1,
                    &position, &amplitude) == 1) {
        const ViewRecord &v = r->ViewRecords[view];
        const double z = view == kViewOscillogram ? 1.0 : v.ZoomFactorY;
        const double bottom = z * (double(v.VerticalOffset) - 1024.0) / 512.0;
        if (amplitude > bottom) {
            double ac = 0.0, dc = 0.0;
            ACDCEstimator(x, n, &ac, &dc);
            const double threshold = std::max(dc, bottom);
            if (threshold == threshold && amplitude > threshold) {
                *index = from + std::llround(position);
                result = amplitude;
            }
        }
    }
    std::free(block);
    return result;
}

void AverageSamples(int64_t count, double *samples) {
    if (!samples || count < 2) return;
    // The window grows with the record: 4,096 samples average over 4, and anything below 3,072
    // uses 2.
    const int64_t w = std::max<int64_t>(count / 1024, 2);
    // Going forward makes averaging in place possible, since each mean uses later samples that are
    // not yet overwritten. For five samples, the first becomes the mean of the second and third,
    // the fourth takes the value of the fifth, and the fifth is unchanged.
    for (int64_t i = 0; i + 1 < count; ++i) {
        const int64_t end = std::min(count, i + 1 + w);
        double sum = 0.0;
        for (int64_t j = i + 1; j < end; ++j) sum += samples[j];
        // Near the end the window shrinks, so the sum is divided by the number of samples really
        // added, which is at least one.
        samples[i] = sum / double(end - i - 1);
    }
}
