// Sample storage against the plainest form of the same work, measured in the same run: each
// iteration times the baseline and the storage routine one after the other (in alternating
// order) on the same data and in the same directory; "ratio" is storage time / baseline time
// (the iteration time reported is the storage routine's).
//
//   BM_BuildOverview      overview of 8,388,608 doubles vs a plain vectorisable min/max scan
//   BM_WriteSamplesToStore 16,777,216 doubles with overview vs one plain sequential write
//   BM_CopySamples        16,777,216 doubles 8 to 8 with overview vs a read-write copy with a
//                         64 MiB buffer
//   BM_StorageResident    resident memory of 18 reserved buffers, and of one buffer filled

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/session.h"
#include "views/sample_store.h"

// The stop check of a session that nobody stops.
int CheckStop(SessionRecord *) { return 0; }

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kOverviewPoints = 8388608;
constexpr int64_t kFilePoints = 16777216;

const std::vector<double> &Samples() {
    static std::vector<double> s;
    if (s.empty()) {
        s.resize(kFilePoints);
        uint64_t r = 88172645463325252ull;
        for (int64_t i = 0; i < kFilePoints; ++i) {
            r ^= r << 13, r ^= r >> 7, r ^= r << 17;
            s[size_t(i)] = std::sin(double(i) * 0.0007) + double(r >> 40) * 1e-8;
        }
    }
    return s;
}

// The working directory of the benchmark: a fresh folder in the current directory.
const std::string &Dir() {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "bench_store_XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
    }
    return dir;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Runs the baseline and the storage routine once per iteration, in alternating order so that
// neither always meets the other's write-back, and reports both and their ratio.
template <class Prepare, class Base, class Subject>
void RunPair(benchmark::State &state, Prepare prepare, Base base, Subject subject) {
    double baseTime = 0.0, subjectTime = 0.0;
    bool subjectFirst = false;
    for (auto _ : state) {
        prepare();
        double tb = 0.0, ts = 0.0;
        auto timeBase = [&] {
            const auto t0 = Clock::now();
            base();
            benchmark::ClobberMemory();
            tb = Seconds(t0, Clock::now());
        };
        auto timeSubject = [&] {
            const auto t0 = Clock::now();
            subject();
            benchmark::ClobberMemory();
            ts = Seconds(t0, Clock::now());
        };
        if (subjectFirst) {
            timeSubject();
            timeBase();
        } else {
            timeBase();
            timeSubject();
        }
        subjectFirst = !subjectFirst;
        baseTime += tb;
        subjectTime += ts;
        state.SetIterationTime(ts);
    }
    state.counters["baseline_ms"] = 1e3 * baseTime / double(state.iterations());
    state.counters["store_ms"] = 1e3 * subjectTime / double(state.iterations());
    state.counters["ratio"] = subjectTime / baseTime;
}

// Plain per-block minimum and maximum: independent lanes, written to vectorise.
__attribute__((noinline)) void PlainBlockScan(const double *x, int64_t n, double *out) {
    int64_t b = 0;
    for (int64_t at = 0; at < n; at += 1024, ++b) {
        const double *p = x + at;
        double lo[8], hi[8];
        for (int j = 0; j < 8; ++j) lo[j] = hi[j] = p[j];
        for (int i = 8; i < 1024; i += 8) {
            for (int j = 0; j < 8; ++j) {
                const double v = p[i + j];
                lo[j] = v < lo[j] ? v : lo[j];
                hi[j] = v > hi[j] ? v : hi[j];
            }
        }
        double l = lo[0], h = hi[0];
        for (int j = 1; j < 8; ++j) {
            l = lo[j] < l ? lo[j] : l;
            h = hi[j] > h ? hi[j] : h;
        }
        out[b] = (b % 2 == 0) ? l : h;
    }
}

void BM_BuildOverview(benchmark::State &state) {
    const double *x = Samples().data();
    std::vector<double> out(static_cast<size_t>(OverviewCount(kOverviewPoints)));
    RunPair(
        state, [] {}, [&] { PlainBlockScan(x, kOverviewPoints, out.data()); },
        [&] { benchmark::DoNotOptimize(BuildOverview(nullptr, x, kOverviewPoints, out.data())); });
}
BENCHMARK(BM_BuildOverview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void PlainWrite(const std::string &path, const double *x, int64_t n) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char *p = reinterpret_cast<const char *>(x);
    size_t left = size_t(n) * 8;
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w <= 0) std::abort();
        p += w;
        left -= size_t(w);
    }
    ::close(fd);
}

void BM_WriteSamplesToStore(benchmark::State &state) {
    const double *x = Samples().data();
    auto record = std::make_unique<SessionRecord>();
    record->Config.SampleWidth = 8;
    const std::string plain = Dir() + "/plain.bin", data = Dir() + "/C1.wfm", overview = Dir() + "/C1_o.wfm";
    RunPair(
        state,
        [&] {
            ::unlink(plain.c_str());
            ::unlink(data.c_str());
        },
        [&] { PlainWrite(plain, x, kFilePoints); },
        [&] {
            if (WriteSamplesToStore(record.get(), data, overview, 0, kFilePoints, x) != 1) std::abort();
        });
    for (const std::string &p : {plain, data, overview}) ::unlink(p.c_str());
}
BENCHMARK(BM_WriteSamplesToStore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void PlainCopy(FILE *in, FILE *out, int64_t n, std::vector<double> &buffer) {
    int64_t left = n;
    while (left > 0) {
        const size_t chunk = size_t(std::min<int64_t>(left, int64_t(buffer.size())));
        if (std::fread(buffer.data(), 8, chunk, in) != chunk) std::abort();
        if (std::fwrite(buffer.data(), 8, chunk, out) != chunk) std::abort();
        left -= int64_t(chunk);
    }
}

void BM_CopySamples(benchmark::State &state) {
    auto record = std::make_unique<SessionRecord>();
    record->Config.SampleWidth = 8;
    const std::string source = Dir() + "/F1.wfm", plain = Dir() + "/plain.bin", copy = Dir() + "/F2.wfm",
                      overview = Dir() + "/F2_o.wfm";
    PlainWrite(source, Samples().data(), kFilePoints);
    std::vector<double> buffer(static_cast<size_t>(MaxInMemoryPoints));  // 64 MiB
    RunPair(
        state,
        [&] {
            ::unlink(plain.c_str());
            ::unlink(copy.c_str());
        },
        [&] {
            FILE *in = std::fopen(source.c_str(), "rb");
            FILE *out = std::fopen(plain.c_str(), "wb");
            PlainCopy(in, out, kFilePoints, buffer);
            std::fclose(in);
            std::fclose(out);
        },
        [&] {
            FILE *in = std::fopen(source.c_str(), "rb");
            FILE *out = std::fopen(copy.c_str(), "wb");
            FILE *ov = std::fopen(overview.c_str(), "wb");
            if (CopySamples(record.get(), kFilePoints, 8, in, 8, out, 1.0, 0.0, ov) != 1) std::abort();
            std::fclose(in);
            std::fclose(out);
            std::fclose(ov);
        });
    for (const std::string &p : {source, plain, copy, overview}) ::unlink(p.c_str());
}
BENCHMARK(BM_CopySamples)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Resident set size in bytes.
double ResidentBytes() {
    FILE *f = std::fopen("/proc/self/statm", "r");
    long size = 0, resident = 0;
    if (!f || std::fscanf(f, "%ld %ld", &size, &resident) != 2) std::abort();
    std::fclose(f);
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

void BM_StorageResident(benchmark::State &state) {
    constexpr double kMiB = 1024.0 * 1024.0;
    const double bufferBytes = double(MaxInMemoryPoints) * 8.0;
    auto record = std::make_unique<SessionRecord>();
    record->WorkingDirectory = Dir();
    double reserveGrowth = 0.0, fillGrowth = 0.0;
    for (auto _ : state) {
        const double before = ResidentBytes();
        for (int t = 0; t < 3; ++t)
            for (int i = 0; i < kSignalsPerType; ++i) {
                SignalRecord &s = record->Signals[t][i];
                s.Name = std::string(1, "CFM"[t]) + std::to_string(i + 1);
                CreateSignalStorage(record.get(), &s);
                if (!s.Stores[0].Buffer) std::abort();
            }
        const double reserved = ResidentBytes();
        double *b = record->Signals[0][0].Stores[0].Buffer;
        for (int64_t i = 0; i < int64_t{MaxInMemoryPoints}; ++i) b[i] = double(i);
        benchmark::ClobberMemory();
        const double filled = ResidentBytes();
        reserveGrowth = reserved - before;
        fillGrowth = filled - reserved;
        for (auto &row : record->Signals)
            for (SignalRecord &s : row) DeleteSignalStorage(record.get(), &s);
    }
    state.counters["reserved_MiB"] = 18.0 * bufferBytes / kMiB;
    state.counters["rss_reserve_MiB"] = reserveGrowth / kMiB;
    state.counters["rss_reserve_pct"] = 100.0 * reserveGrowth / (18.0 * bufferBytes);  // target <= 1
    state.counters["rss_fill_pct"] = 100.0 * fillGrowth / bufferBytes;                 // target >= 90
}
BENCHMARK(BM_StorageResident)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
    Samples();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::rmdir(Dir().c_str());
    return 0;
}
