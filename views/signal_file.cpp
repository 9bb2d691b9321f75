#include "views/signal_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "views/sample_store.h"
#include "views/timebase_tables.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStageWriteFile = 2;
constexpr int kStageReadFile = 1;

// Closes the file on every early return, but drops the result of fclose. Code that must know
// whether its last writes reached the file releases the pointer and closes it by hand.
struct FileCloser {
    void operator()(FILE *f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool WriteAll(FILE *f, const void *data, size_t bytes) { return std::fwrite(data, 1, bytes, f) == bytes; }

// Writes one signal's block: its head and points samples from its memory buffer or sample file.
bool WriteBlock(SessionRecord *record, FILE *out, const SignalRecord *signal, int32_t points,
                std::vector<double> &chunk, std::vector<uint8_t> &bytes) {
    uint8_t head[kWfmBlockHeadSize];
    EncodeWfmBlockHead({.Range = signal->Range, .Gain = 1.0, .Offset = 0.0, .Colour = signal->Colour}, head);
    if (!WriteAll(out, head, sizeof head)) return false;
    const SampleStore &store = signal->Stores[kStoreWaveform];
    File in;
    if (static_cast<uint32_t>(points) > MaxInMemoryPoints) {
        in.reset(std::fopen(store.DataPath.c_str(), "rb"));
        if (!in) return false;
    } else if (!store.Buffer) {
        return false;
    }
    for (int64_t done = 0; done < points;) {
        const int64_t m = std::min<int64_t>(points - done, MaxInMemoryPoints);
        const double *samples = nullptr;
        if (in) {
            chunk.resize(static_cast<size_t>(m));
            if (std::fread(chunk.data(), sizeof(double), static_cast<size_t>(m), in.get()) != static_cast<size_t>(m))
                return false;
            samples = chunk.data();
        } else {
            samples = store.Buffer + done;
        }
        if constexpr (std::endian::native == std::endian::little) {
            // The stored doubles are the file's bytes already: no staging copy.
            if (!WriteAll(out, samples, static_cast<size_t>(m) * 8)) return false;
        } else {
            bytes.resize(static_cast<size_t>(m) * 8);
            EncodeWfmSamples(samples, static_cast<size_t>(m), bytes.data());
            if (!WriteAll(out, bytes.data(), bytes.size())) return false;
        }
        done += m;
        if (CheckStop(record)) return false;
    }
    return true;
}

}  // namespace

bool SignalHasRecord(const SignalRecord *signal, int32_t points, double interval) {
    if (!signal || points <= 0) return false;
    const SampleStore &s = signal->Stores[kStoreWaveform];
    if (!s.Complete || s.Points != static_cast<uint32_t>(points)) return false;
    if (!(std::fabs(s.Step - interval) <= 1e-9 * std::fabs(interval))) return false;
    if (static_cast<uint32_t>(points) <= MaxInMemoryPoints) return s.Buffer != nullptr;
    return !s.DataPath.empty();
}

int SaveSignalFile(SessionRecord *record, const std::string &path, const std::vector<const SignalRecord *> &signals,
                   int32_t points, double interval) {
    if (signals.empty() || points <= 0) return -1;
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (dir / (target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return -1;
    const std::string temp(name.data());
    File out(fdopen(fd, "wb"));
    if (!out) {
        ::close(fd);
        std::remove(temp.c_str());
        return -1;
    }

    bool ok = true;
    uint8_t header[kWfmHeaderSize];
    EncodeWfmHeader({.BlockCount = static_cast<int32_t>(signals.size()),
                     .Points = points,
                     .SampleInterval = interval,
                     .SampleWidth = 8},
                    header);
    ok = WriteAll(out.get(), header, sizeof header);
    std::vector<double> chunk;
    std::vector<uint8_t> bytes;
    for (const SignalRecord *signal : signals) {
        if (!ok) break;
        BeginStage(record, kStageWriteFile, static_cast<uint32_t>(points),
                   Text(record, "Запись данных в файл", "Writing data to file"), static_cast<int>(signal->Colour));
        ok = WriteBlock(record, out.get(), signal, points, chunk, bytes);
    }
    FILE *raw = out.release();
    if (std::fclose(raw) != 0) ok = false;
    if (ok) {
        std::error_code ec;
        // The new file keeps the permissions an ordinary new file would get.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        fs::permissions(temp, static_cast<fs::perms>(0666 & ~mask), ec);
        fs::rename(temp, target, ec);
        if (ec) ok = false;
    }
    if (!ok) std::remove(temp.c_str());
    return ok ? 0 : -1;
}

SignalFileReader::~SignalFileReader() {
    if (File) std::fclose(File);
}

SignalFileOpen OpenSignalFile(const std::string &path, int16_t recordLengthDivisor, SignalFileReader *reader) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return SignalFileOpen::CannotOpen;
    if (size == 0) return SignalFileOpen::Empty;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return SignalFileOpen::CannotOpen;
    uint8_t header[kWfmHeaderSize];
    if (std::fread(header, 1, sizeof header, f) != sizeof header) {
        std::fclose(f);
        reader->Check = WfmHeaderCheck::TooShort;
        return SignalFileOpen::Invalid;
    }
    WfmHeader h = DecodeWfmHeader(header);
    reader->Header = h;
    const WfmLimits limits{.MaxRecordPoints = MaxRecordPointsFor(recordLengthDivisor),
                           .Intervals = SampleIntervalTable,
                           .IntervalCount = kSampleIntervalCount};
    reader->Check = ValidateWfmHeader(h, size, limits);
    if (reader->Check != WfmHeaderCheck::Ok) {
        std::fclose(f);
        return SignalFileOpen::Invalid;
    }
    // Every announced block must be there: counted by division, so no count overflows.
    const uint64_t blockSize =
        kWfmBlockHeadSize + static_cast<uint64_t>(h.Points) * static_cast<uint64_t>(h.SampleWidth);
    if ((size - kWfmHeaderSize) / blockSize < static_cast<uint64_t>(h.BlockCount)) {
        std::fclose(f);
        reader->Header = h;
        reader->Size = size;
        return SignalFileOpen::Truncated;
    }
    if (reader->File) std::fclose(reader->File);
    reader->File = f;
    reader->Size = size;
    reader->Header = h;
    return SignalFileOpen::Ok;
}

int ReadSignalBlock(SessionRecord *record, SignalFileReader *reader, int32_t block, SignalRecord *signal) {
    if (!reader || !reader->File || !signal) return 0;
    const WfmHeader &h = reader->Header;
    const int64_t n = h.Points;
    const int32_t width = h.SampleWidth;
    if (WfmBlockOffset(h, block) + kWfmBlockHeadSize + static_cast<uint64_t>(n) * width > reader->Size) return 0;
    if (fseeko(reader->File, static_cast<off_t>(WfmBlockOffset(h, block)), SEEK_SET) != 0) return 0;
    uint8_t head[kWfmBlockHeadSize];
    if (std::fread(head, 1, sizeof head, reader->File) != sizeof head) return 0;
    const WfmBlockHead b = DecodeWfmBlockHead(head);
    signal->Range = b.Range;
    signal->RangeIndex = static_cast<uint32_t>(RangeIndexForVolts(b.Range));
    signal->Colour = b.Colour;
    signal->StorageIndex = kStoreWaveform;

    SampleStore &store = signal->Stores[kStoreWaveform];
    store.Complete = 0;
    store.HasOverview = 0;
    MarkSamplesChanged(store);
    BeginStage(record, kStageReadFile, record ? record->Config.Timebases[kViewOscillogram].Points : 0,
               Text(record, "Чтение данных из файла", "Reading data from file"), static_cast<int>(signal->Colour));

    const bool inMemory = static_cast<uint64_t>(n) <= MaxInMemoryPoints;
    if (inMemory && !store.Buffer) return 0;
    File data, overview;
    std::vector<double> chunk, overviewValues;
    if (!inMemory) {
        std::remove(store.DataPath.c_str());
        data.reset(store.DataPath.empty() ? nullptr : std::fopen(store.DataPath.c_str(), "wb"));
        if (!data) return 0;
        try {
            chunk.resize(MaxInMemoryPoints);
            overviewValues.resize(static_cast<size_t>(OverviewCount(n)));
        } catch (const std::bad_alloc &) { return 0; }
    }
    std::vector<uint8_t> bytes;
    int64_t overviewDone = 0;
    for (int64_t done = 0; done < n;) {
        const int64_t m = std::min<int64_t>(n - done, MaxInMemoryPoints);
        double *target = inMemory ? store.Buffer + done : chunk.data();
        if (width == 8 && std::endian::native == std::endian::little) {
            // Little-endian binary64 samples are read straight into place.
            if (std::fread(target, 8, static_cast<size_t>(m), reader->File) != static_cast<size_t>(m)) return 0;
        } else {
            bytes.resize(static_cast<size_t>(m) * width);
            if (std::fread(bytes.data(), 1, bytes.size(), reader->File) != bytes.size()) return 0;
            DecodeWfmSamples(bytes.data(), static_cast<size_t>(m), width, b.Gain, b.Offset, target);
        }
        if (!inMemory) {
            if (std::fwrite(target, sizeof(double), static_cast<size_t>(m), data.get()) != static_cast<size_t>(m))
                return 0;
            overviewDone += BuildOverview(record, target, m, overviewValues.data() + overviewDone);
        }
        done += m;
        if (CheckStop(record)) return 0;
    }
    if (!inMemory) {
        FILE *raw = data.release();
        if (std::fclose(raw) != 0) return 0;
        std::remove(store.OverviewPath.c_str());
        overview.reset(std::fopen(store.OverviewPath.c_str(), "wb"));
        if (overview && std::fwrite(overviewValues.data(), sizeof(double), overviewValues.size(), overview.get()) ==
                            overviewValues.size()) {
            FILE *o = overview.release();
            store.HasOverview = std::fclose(o) == 0 ? 1 : 0;
        }
    }
    store.Points = static_cast<uint32_t>(n);
    store.Step = h.SampleInterval;
    store.Span = static_cast<double>(n) * h.SampleInterval;
    store.Complete = 1;
    MarkSamplesChanged(store);
    return 1;
}
