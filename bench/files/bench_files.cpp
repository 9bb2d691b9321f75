// Signal files against the plainest form of the same transfer, in the same directory and run,
// taking turns after a warm-up:
//
//   BM_SaveSignal   an 8,388,608-point signal saved to a ".wfm" file (temporary file, rename),
//                   against the same bytes written sequentially to one file
//   BM_ReadSignal   that file opened, checked and read back into a signal's memory buffer, against
//                   the same bytes read sequentially into a buffer
//
// Each subject is held to 1.5 times its baseline.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_ratio.h"
#include "framework/session.h"
#include "views/sample_store.h"
#include "views/signal_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kPoints = 8388608;
constexpr double kInterval = 1e-9;

struct Bench {
    SessionRecord *record = nullptr;
    SignalRecord source, target;
    fs::path dir;
    std::string signalFile, plainFile;
    char head[48] = {};

    Bench() {
        record = NewSessionRecord();
        dir = fs::temp_directory_path() / ("zarvik-bench-files-" + std::to_string(getpid()));
        fs::create_directories(dir);
        record->WorkingDirectory = dir.string();
        signalFile = (dir / "signal.wfm").string();
        plainFile = (dir / "plain.bin").string();
        for (SignalRecord *s : {&source, &target}) {
            s->Session = record;
            s->Range = 5.0;
            s->Colour = 0xFFFF00;
            CreateSignalStorage(record, s);
        }
        source.Name = "C1";
        target.Name = "F1";
        SampleStore &store = source.Stores[0];
        for (int32_t k = 0; k < kPoints; ++k) store.Buffer[k] = (k % 1000) * 1e-3;
        store.Points = kPoints;
        store.Step = kInterval;
        store.Span = kPoints * kInterval;
        store.Complete = 1;
        SaveSignalFile(record, signalFile, {&source}, kPoints, kInterval);
    }
    ~Bench() {
        DeleteSignalStorage(record, &source);
        DeleteSignalStorage(record, &target);
        FreeSessionRecord(record);
        fs::remove_all(dir);
    }
};

Bench &Shared() {
    static Bench b;
    return b;
}

// The save against a plain write of the same bytes (from the same memory buffer, after the same
// 48 bytes of header and block head), in turns.
void BM_SaveSignal(benchmark::State &state) {
    Bench &b = Shared();
    const double *samples = b.source.Stores[0].Buffer;
    const bench::Turns turns = bench::RunInTurns(
        state,
        [&] {
            if (SaveSignalFile(b.record, b.signalFile, {&b.source}, kPoints, kInterval) != 0)
                std::fprintf(stderr, "save failed\n");
        },
        [&] {
            FILE *f = std::fopen(b.plainFile.c_str(), "wb");
            if (!f || std::fwrite(b.head, 1, sizeof b.head, f) != sizeof b.head ||
                std::fwrite(samples, 8, kPoints, f) != size_t(kPoints))
                std::fprintf(stderr, "write failed\n");
            if (f) std::fclose(f);
        });
    bench::Report("files.save_signal_vs_plain_write", turns.Ratio(), 1.5);
}

// The read back into a signal's memory buffer against a plain read of the same bytes of the same
// file (the samples are its last 8 x 8,388,608 bytes) into the same buffer, in turns.
void BM_ReadSignal(benchmark::State &state) {
    Bench &b = Shared();
    const off_t at = static_cast<off_t>(fs::file_size(b.signalFile)) - off_t{8} * kPoints;
    double *samples = b.target.Stores[0].Buffer;
    const bench::Turns turns = bench::RunInTurns(
        state,
        [&] {
            SignalFileReader reader;
            if (OpenSignalFile(b.signalFile, 1, &reader) != SignalFileOpen::Ok ||
                !ReadSignalBlock(b.record, &reader, 0, &b.target))
                std::fprintf(stderr, "read failed\n");
            benchmark::DoNotOptimize(samples[kPoints - 1]);
        },
        [&] {
            FILE *f = std::fopen(b.signalFile.c_str(), "rb");
            if (!f || fseeko(f, at, SEEK_SET) != 0 || std::fread(samples, 8, kPoints, f) != size_t(kPoints))
                std::fprintf(stderr, "read failed\n");
            if (f) std::fclose(f);
            benchmark::DoNotOptimize(samples[kPoints - 1]);
        });
    bench::Report("files.read_signal_vs_plain_read", turns.Ratio(), 1.5);
}

BENCHMARK(BM_SaveSignal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReadSignal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char **argv) { return bench::Main(argc, argv); }
