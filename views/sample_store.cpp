#include "views/sample_store.h"

#include <emmintrin.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "framework/session.h"
#include "platform/analysis/analysis.h"

// Sample and overview files are raw little-endian doubles, moved straight between memory and
// disk; that is only right on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "swap files are little-endian");
static_assert(sizeof(double) == 8 && sizeof(float) == 4);

namespace {

constexpr int64_t kChunk = MaxInMemoryPoints;  // samples per transfer step
// Within a chunk, samples move in pieces small enough to stay in the processor's cache, so that
// the overview is reduced from data just read or written rather than from main memory. A piece
// holds an even number of overview blocks, so that counting blocks from 0 in every piece keeps
// the even/odd rule of the whole record.
constexpr int64_t kPiece = 131072;
static_assert(kChunk % kPiece == 0 && kPiece % (2 * OverviewBlockSize) == 0);
constexpr size_t kBufferBytes = size_t{MaxInMemoryPoints} * sizeof(double);

std::atomic<bool> g_failReservation{false};

// The stop check between chunks; without a session there is nobody to ask.
bool StopRequested(SessionRecord *record) { return record && CheckStop(record) != 0; }

// An anonymous private mapping: zero-filled, and pages are committed only when first written.
double *ReserveSampleBuffer() {
    if (g_failReservation) return nullptr;
    void *p = mmap(nullptr, kBufferBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<double *>(p);
}

void ReleaseSampleBuffer(double *buffer) {
    if (buffer) munmap(buffer, kBufferBytes);
}

void RemoveFile(const std::string &path) {
    if (!path.empty()) ::unlink(path.c_str());
}

// Writes all bytes at offset; false on a short write.
bool WriteAllAt(int fd, const void *data, size_t bytes, int64_t offset) {
    const char *p = static_cast<const char *>(data);
    while (bytes > 0) {
        const ssize_t w = ::pwrite(fd, p, std::min(bytes, size_t{1} << 30), static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        bytes -= size_t(w);
        offset += w;
    }
    return true;
}

bool WriteAll(int fd, const void *data, size_t bytes) {
    const char *p = static_cast<const char *>(data);
    while (bytes > 0) {
        const ssize_t w = ::write(fd, p, std::min(bytes, size_t{1} << 30));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        bytes -= size_t(w);
    }
    return true;
}

bool ValidWidth(int32_t w) { return w == 8 || w == 4 || w == 1; }

int32_t SessionSampleWidth(const SessionRecord *record) {
    if (record && ValidWidth(record->Config.SampleWidth)) return record->Config.SampleWidth;
    return 8;
}

// The largest and smallest value of a block, with the analysis layer's MaxMin1D rules (NaN
// samples are skipped; a block of NaN gives NaN for both), but without its search for where they
// occur, which the overview does not need: eight independent lanes in vector minimum and maximum
// operations (minpd(v, lo) is v < lo ? v : lo, so a NaN sample keeps the lane's value), so that the
// reduction keeps up with memory.
void BlockMaxMin(const double *x, int64_t n, double *max, double *min) {
    constexpr int kLanes = 8;
    const double inf = std::numeric_limits<double>::infinity();
    __m128d h0 = _mm_set1_pd(-inf), h1 = h0, h2 = h0, h3 = h0;
    __m128d l0 = _mm_set1_pd(inf), l1 = l0, l2 = l0, l3 = l0;
    int64_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const __m128d a = _mm_loadu_pd(x + i), b = _mm_loadu_pd(x + i + 2);
        const __m128d c = _mm_loadu_pd(x + i + 4), d = _mm_loadu_pd(x + i + 6);
        l0 = _mm_min_pd(a, l0);
        l1 = _mm_min_pd(b, l1);
        l2 = _mm_min_pd(c, l2);
        l3 = _mm_min_pd(d, l3);
        h0 = _mm_max_pd(a, h0);
        h1 = _mm_max_pd(b, h1);
        h2 = _mm_max_pd(c, h2);
        h3 = _mm_max_pd(d, h3);
    }
    double hi[kLanes], lo[kLanes];
    _mm_storeu_pd(hi, h0);
    _mm_storeu_pd(hi + 2, h1);
    _mm_storeu_pd(hi + 4, h2);
    _mm_storeu_pd(hi + 6, h3);
    _mm_storeu_pd(lo, l0);
    _mm_storeu_pd(lo + 2, l1);
    _mm_storeu_pd(lo + 4, l2);
    _mm_storeu_pd(lo + 6, l3);
    for (int j = 0; i < n; ++i, ++j) {
        const double v = x[i];
        lo[j] = v < lo[j] ? v : lo[j];
        hi[j] = v > hi[j] ? v : hi[j];
    }
    double h = hi[0], l = lo[0];
    for (int j = 1; j < kLanes; ++j) {
        h = hi[j] > h ? hi[j] : h;
        l = lo[j] < l ? lo[j] : l;
    }
    if (h < l) h = l = std::numeric_limits<double>::quiet_NaN();  // every sample was NaN
    *max = h;
    *min = l;
}

}  // namespace

int32_t SampleWidthOfType(int32_t sampleType) {
    switch (sampleType) {
    case 1: return 4;
    case 2: return 1;
    default: return 8;
    }
}

void SetSampleBufferReservationFailure(bool fail) { g_failReservation = fail; }

void CreateSignalStorage(SessionRecord *record, SignalRecord *signal) {
    if (!signal) return;
    const std::string dir = record ? record->WorkingDirectory : std::string();
    auto path = [&](const char *suffix) { return dir.empty() ? std::string() : dir + "/" + signal->Name + suffix; };
    signal->Stores[kStoreWaveform].DataPath = path(".wfm");
    signal->Stores[kStoreSpectrum].DataPath = path(".fft");
    signal->Stores[kStoreWaveform].OverviewPath = path("_o.wfm");
    signal->Stores[kStoreSpectrum].OverviewPath = path("_o.fft");
    signal->Stores[kStoreWaveform].Complete = 0;
    signal->Stores[kStoreSpectrum].HasOverview = 0;
    ReleaseSampleBuffer(signal->Stores[kStoreWaveform].Buffer);
    signal->Stores[kStoreWaveform].Buffer = ReserveSampleBuffer();
    MarkSamplesChanged(signal->Stores[kStoreWaveform]);
}

void DeleteSignalStorage(SessionRecord *record, SignalRecord *signal) {
    (void)record;
    if (!signal) return;
    for (SampleStore &s : signal->Stores) {
        RemoveFile(s.DataPath);
        s.Complete = 0;
        RemoveFile(s.OverviewPath);
        s.HasOverview = 0;
        MarkSamplesChanged(s);
    }
    ReleaseSampleBuffer(signal->Stores[kStoreWaveform].Buffer);
    signal->Stores[kStoreWaveform].Buffer = nullptr;
}

int32_t BuildOverview(SessionRecord *record, const double *samples, int64_t n, double *out) {
    (void)record;
    if (!samples || !out || n <= 0) return 0;
    int64_t b = 0;
    for (int64_t at = 0; at < n; at += OverviewBlockSize, ++b) {
        const int64_t len = std::min<int64_t>(OverviewBlockSize, n - at);
        double hi, lo;
        BlockMaxMin(samples + at, len, &hi, &lo);
        out[b] = (b % 2 == 0) ? lo : hi;
    }
    return static_cast<int32_t>(b);
}

int32_t WriteSamplesToStore(SessionRecord *record, const std::string &dataPath, const std::string &overviewPath,
                            int64_t start, int64_t n, const double *samples) {
    if (start < 0 || n < 0 || (n > 0 && !samples) || dataPath.empty()) return 0;
    if (start > std::numeric_limits<int64_t>::max() / 8 - n) return 0;
    const int fd = ::open(dataPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);

    // An overview is owed for a record longer than the memory buffer.
    const bool owesOverview = n > kChunk;
    double *overview = nullptr;
    int ofd = -1;
    if (owesOverview && fd >= 0) {
        overview = static_cast<double *>(std::malloc(size_t(OverviewCount(n)) * sizeof(double)));
        RemoveFile(overviewPath);
        if (overview && !overviewPath.empty())
            ofd = ::open(overviewPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    } else if (owesOverview) {
        RemoveFile(overviewPath);
    }
    if (fd < 0) return 0;

    int64_t written = 0;
    int64_t overviewCount = 0;
    while (written < n) {
        const int64_t chunkEnd = written + std::min(n - written, kChunk);
        bool shortWrite = false;
        while (written < chunkEnd) {
            const int64_t piece = std::min(chunkEnd - written, kPiece);
            if (!WriteAllAt(fd, samples + written, size_t(piece) * 8, (start + written) * 8)) {
                shortWrite = true;
                break;
            }
            if (ofd >= 0) overviewCount += BuildOverview(record, samples + written, piece, overview + overviewCount);
            written += piece;
        }
        if (shortWrite || StopRequested(record)) break;
    }
    ::close(fd);

    bool overviewDone = !owesOverview;
    if (ofd >= 0) {
        overviewDone = WriteAll(ofd, overview, size_t(overviewCount) * sizeof(double));
        overviewDone = (::close(ofd) == 0) && overviewDone;
        if (!overviewDone) RemoveFile(overviewPath);
    }
    std::free(overview);
    return (written == n && overviewDone) ? 1 : 0;
}

int32_t ConvertSampleBlock(int64_t n, double *buffer, int32_t widthIn, int32_t widthOut, double gain, double offset) {
    if (!buffer || n <= 0 || widthOut != 8) return 0;
    // From the last sample down, each double is written over bytes whose narrower samples have
    // already been read, so no scratch array is needed.
    if (widthIn == 4) {
        const auto *in = reinterpret_cast<const unsigned char *>(buffer);
        for (int64_t i = n - 1; i >= 0; --i) {
            float f;
            std::memcpy(&f, in + i * 4, 4);
            buffer[i] = double(f);
        }
        return 1;
    }
    if (widthIn == 1) {
        const auto *in = reinterpret_cast<const signed char *>(buffer);
        for (int64_t i = n - 1; i >= 0; --i) buffer[i] = double(in[i]);
        for (int64_t at = 0; at < n; at += kChunk)
            LinEv1D(buffer + at, std::min(n - at, kChunk), gain, offset, buffer + at);
        return 1;
    }
    return 0;
}

int32_t CopySamples(SessionRecord *record, int64_t n, int32_t widthIn, FILE *fileIn, int32_t widthOut, FILE *fileOut,
                    double gain, double offset, FILE *overviewFile) {
    if (!fileIn || !fileOut || n < 0) return 0;
    if (!ValidWidth(widthIn) || !ValidWidth(widthOut)) return 0;
    if (widthIn != widthOut && widthOut != 8) return 0;  // only widening into doubles converts
    if (overviewFile && widthOut != 8) return 0;         // an overview is made of doubles
    if (n == 0) return 1;

    double *work = static_cast<double *>(std::malloc(size_t(std::min(n, kPiece)) * sizeof(double)));
    if (!work) return 0;
    double *overview = nullptr;
    if (overviewFile) {
        overview = static_cast<double *>(std::malloc(size_t(OverviewCount(n)) * sizeof(double)));
        if (!overview) {
            std::free(work);
            return 0;
        }
    }

    int64_t copied = 0;
    int64_t overviewCount = 0;
    bool ended = false;
    while (copied < n && !ended) {
        const int64_t chunkEnd = copied + std::min(n - copied, kChunk);
        while (copied < chunkEnd) {
            const int64_t piece = std::min(chunkEnd - copied, kPiece);
            const size_t got = std::fread(work, size_t(widthIn), size_t(piece), fileIn);
            if (got == 0) {
                ended = true;  // nothing more to read
                break;
            }
            if (widthIn != widthOut) ConvertSampleBlock(int64_t(got), work, widthIn, widthOut, gain, offset);
            if (std::fwrite(work, size_t(widthOut), got, fileOut) != got) {
                ended = true;
                break;
            }
            if (overview) overviewCount += BuildOverview(record, work, int64_t(got), overview + overviewCount);
            copied += int64_t(got);
            if (int64_t(got) < piece) {
                ended = true;  // the input ended early
                break;
            }
        }
        if (!ended && StopRequested(record)) ended = true;
    }

    bool ok = copied == n;
    if (ok && overview)
        ok = std::fwrite(overview, sizeof(double), size_t(overviewCount), overviewFile) == size_t(overviewCount);
    std::free(overview);
    std::free(work);
    return ok ? 1 : 0;
}

int32_t SeekSample(SessionRecord *record, FILE *file, int64_t index) {
    if (!file || index < 0) return -1;
    const int64_t width = SessionSampleWidth(record);
    if (index > std::numeric_limits<int64_t>::max() / width) return -1;
    return ::fseeko(file, static_cast<off_t>(index * width), SEEK_SET) == 0 ? 0 : -1;
}

double ReadSample(SessionRecord *record, const SignalRecord *signal, int32_t store, int64_t index) {
    if (!record || !signal || store < 0 || store > kStoreSpectrum || index < 0) return 0.0;
    const SampleStore &s = signal->Stores[store];
    if (store == kStoreWaveform && record->Config.Timebases[kViewOscillogram].Points <= MaxInMemoryPoints) {
        if (!s.Buffer || index >= int64_t{MaxInMemoryPoints}) return 0.0;
        return s.Buffer[index];
    }
    if (s.DataPath.empty()) return 0.0;
    FILE *f = std::fopen(s.DataPath.c_str(), "rb");
    if (!f) return 0.0;
    // The width follows the sample type; set it before positioning, so that the position and the
    // bytes read agree.
    const int32_t type = record->Config.SampleType;
    const int32_t width = SampleWidthOfType(type);
    record->Config.SampleWidth = width;
    unsigned char raw[8] = {};
    double value = 0.0;
    if (SeekSample(record, f, index) == 0 && std::fread(raw, 1, size_t(width), f) == size_t(width)) {
        if (width == 4) {
            float v;
            std::memcpy(&v, raw, 4);
            value = double(v);
        } else if (width == 1) {
            value = double(static_cast<signed char>(raw[0]));
        } else {
            std::memcpy(&value, raw, 8);
        }
    }
    std::fclose(f);
    return value;
}

void *ReallocOrFree(SessionRecord *record, void *block, size_t size) {
    (void)record;
    void *p = std::realloc(block, size ? size : 1);
    if (!p) std::free(block);
    return p;
}
