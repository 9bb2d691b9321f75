// Sample storage against the plainest form of the same work, measured in the same run: after one
// untimed run of each, every iteration times the baseline and the storage routine one after the
// other (in alternating order) on the same data and in the same directory; "ratio" is the median
// storage time over the median baseline time (the iteration time reported is the storage
// routine's).
//
//   BM_BuildOverview      overview of 8,388,608 doubles vs a vector min/max scan per block
//                         (target 1.3)
//   BM_WriteSamplesToStore 16,777,216 doubles with overview vs one plain sequential write (1.3)
//   BM_CopySamples        16,777,216 doubles 8 to 8 with overview vs a read-write copy with a
//                         64 MiB buffer (1.2)
//   BM_StorageResident    resident memory of 18 reserved buffers (at most 1 %), and of one buffer
//                         filled (at least 90 %)

#include <benchmark/benchmark.h>
#include <emmintrin.h>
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

#include "bench/bench_ratio.h"
#include "framework/session.h"
#include "views/sample_store.h"

// The stop check of a session that nobody stops.
int CheckStop(SessionRecord *) { return 0; }

namespace {

// A whole number of 1024-sample blocks (8192 of them), which PlainBlockScan relies on.
constexpr int64_t kOverviewPoints = 8388608;
constexpr int64_t kFilePoints = 16777216;

// Builds the 128 MiB of test samples on the first call and returns the same vector afterwards: a
// slow sine plus noise. The noise keeps the top 24 bits of r, so it runs from 0 to about 0.168.
const std::vector<double> &Samples() {
    static std::vector<double> s;
    if (s.empty()) {
        s.resize(kFilePoints);
        // The fixed seed gives the same data on each run. It must not be zero, because a xorshift
        // generator started at zero stays there.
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
        // mkdtemp replaces the X characters in place, so the template has to be a writable array.
        // The result is a relative path, valid as long as the current directory does not change.
        char tmpl[] = "bench_store_XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
    }
    return dir;
}

// The baseline and the storage routine once each untimed, then once per iteration in turns (the
// order swapped every round, so that neither always meets the other's write-back); the medians
// are compared.
template <class Prepare, class Base, class Subject>
bench::Turns RunPair(benchmark::State &state, Prepare prepare, Base base, Subject subject) {
    bench::Turns turns;
    prepare();
    base();
    prepare();
    subject();
    bool subjectFirst = false;
    for (auto _ : state) {
        double tb = 0.0, ts = 0.0;
        prepare();
        if (subjectFirst) {
            ts = bench::Time(subject);
            tb = bench::Time(base);
        } else {
            tb = bench::Time(base);
            ts = bench::Time(subject);
        }
        subjectFirst = !subjectFirst;
        turns.Add(ts, tb);
        state.SetIterationTime(ts);
    }
    turns.Show(state);
    return turns;
}

// Plain per-block minimum and maximum in vectors: four two-lane accumulators each way.
__attribute__((noinline)) void PlainBlockScan(const double *x, int64_t n, double *out) {
    int64_t b = 0;
    for (int64_t at = 0; at < n; at += 1024, ++b) {
        const double *p = x + at;
        __m128d l0 = _mm_loadu_pd(p), l1 = l0, l2 = l0, l3 = l0, h0 = l0, h1 = l0, h2 = l0, h3 = l0;
        for (int i = 0; i < 1024; i += 8) {
            const __m128d a = _mm_loadu_pd(p + i), c = _mm_loadu_pd(p + i + 2), d = _mm_loadu_pd(p + i + 4),
                          e = _mm_loadu_pd(p + i + 6);
            l0 = _mm_min_pd(l0, a);
            l1 = _mm_min_pd(l1, c);
            l2 = _mm_min_pd(l2, d);
            l3 = _mm_min_pd(l3, e);
            h0 = _mm_max_pd(h0, a);
            h1 = _mm_max_pd(h1, c);
            h2 = _mm_max_pd(h2, d);
            h3 = _mm_max_pd(h3, e);
        }
        const __m128d l = _mm_min_pd(_mm_min_pd(l0, l1), _mm_min_pd(l2, l3));
        const __m128d h = _mm_max_pd(_mm_max_pd(h0, h1), _mm_max_pd(h2, h3));
        out[b] = (b % 2 == 0) ? _mm_cvtsd_f64(_mm_min_sd(l, _mm_unpackhi_pd(l, l)))
                              : _mm_cvtsd_f64(_mm_max_sd(h, _mm_unpackhi_pd(h, h)));
    }
}

void BM_BuildOverview(benchmark::State &state) {
    const double *x = Samples().data();
    std::vector<double> out(static_cast<size_t>(OverviewCount(kOverviewPoints)));
    std::vector<double> plain(out.size());
    const bench::Turns turns = RunPair(
        state, [] {},
        [&] {
            PlainBlockScan(x, kOverviewPoints, plain.data());
            benchmark::DoNotOptimize(plain.data());
        },
        [&] { benchmark::DoNotOptimize(BuildOverview(nullptr, x, kOverviewPoints, out.data())); });
    if (plain != out) std::fprintf(stderr, "the overview differs from the plain scan\n");
    bench::Report("storage.overview_vs_vector_block_scan", turns.Ratio(), 1.3);
}
BENCHMARK(BM_BuildOverview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Writes n doubles through the bare system call, carrying on after partial writes. It aborts on an
// error, since a shortened baseline would spoil the ratio. BM_CopySamples also uses it to make its
// source file.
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
    const bench::Turns turns = RunPair(
        state,
        [&] {
            ::unlink(plain.c_str());
            ::unlink(data.c_str());
        },
        [&] { PlainWrite(plain, x, kFilePoints); },
        [&] {
            if (WriteSamplesToStore(record.get(), data, overview, 0, kFilePoints, x) != 1) std::abort();
        });
    bench::Report("storage.write_samples_vs_plain_write", turns.Ratio(), 1.3);
    for (const std::string &p : {plain, data, overview}) ::unlink(p.c_str());
}
BENCHMARK(BM_WriteSamplesToStore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Copies through the caller's buffer, whose size sets the chunk: 16,777,216 samples with room for
// 8,388,608 take two rounds. The last chunk may be shorter, and a short read or write aborts.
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
    const bench::Turns turns = RunPair(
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
    bench::Report("storage.copy_samples_vs_plain_copy", turns.Ratio(), 1.2);
    for (const std::string &p : {source, plain, copy, overview}) ::unlink(p.c_str());
}
BENCHMARK(BM_CopySamples)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Resident set size in bytes.
double ResidentBytes() {
    // The first two fields of statm are the total and the resident size, both counted in pages,
    // hence the multiplication by the page size below.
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
    state.counters["rss_reserve_pct"] = 100.0 * reserveGrowth / (18.0 * bufferBytes);
    state.counters["rss_fill_pct"] = 100.0 * fillGrowth / bufferBytes;
    bench::Report("storage.resident_percent_of_reserved_buffers", 100.0 * reserveGrowth / (18.0 * bufferBytes), 1.0);
    bench::Report("storage.resident_percent_of_a_filled_buffer", 100.0 * fillGrowth / bufferBytes, 90.0,
                  bench::Goal::AtLeast);
}
BENCHMARK(BM_StorageResident)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
    Samples();
    const int status = bench::Main(argc, argv);
    ::rmdir(Dir().c_str());
    return status;
}
