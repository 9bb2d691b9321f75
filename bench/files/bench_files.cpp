// Signal files against the plainest form of the same transfer, in the same directory and run:
//
//   BM_SaveSignal   an 8,388,608-point signal saved to a ".wfm" file (temporary file, rename)
//   BM_PlainWrite   the same bytes written sequentially to one file
//   BM_ReadSignal   that file opened, checked and read back into a signal's memory buffer
//   BM_PlainRead    the same bytes read sequentially into a buffer
//
// Each subject is held to 1.5 times its baseline; the ratios are printed after the runs.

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

void BM_SaveSignal(benchmark::State &state) {
    Bench &b = Shared();
    for (auto _ : state)
        if (SaveSignalFile(b.record, b.signalFile, {&b.source}, kPoints, kInterval) != 0)
            state.SkipWithError("save failed");
}

void BM_PlainWrite(benchmark::State &state) {
    Bench &b = Shared();
    // From the same memory buffer as the save, after the same 48 bytes of header and block head.
    const double *samples = b.source.Stores[0].Buffer;
    for (auto _ : state) {
        FILE *f = std::fopen(b.plainFile.c_str(), "wb");
        if (!f || std::fwrite(b.head, 1, sizeof b.head, f) != sizeof b.head ||
            std::fwrite(samples, 8, kPoints, f) != size_t(kPoints))
            state.SkipWithError("write failed");
        if (f) std::fclose(f);
    }
}

void BM_ReadSignal(benchmark::State &state) {
    Bench &b = Shared();
    for (auto _ : state) {
        SignalFileReader reader;
        if (OpenSignalFile(b.signalFile, 1, &reader) != SignalFileOpen::Ok ||
            !ReadSignalBlock(b.record, &reader, 0, &b.target))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(b.target.Stores[0].Buffer[kPoints - 1]);
    }
}

void BM_PlainRead(benchmark::State &state) {
    Bench &b = Shared();
    // The plain file holds the same bytes as the signal file; they go into the same kind of memory
    // buffer as the read.
    std::error_code ec;
    fs::copy_file(b.signalFile, b.plainFile, fs::copy_options::overwrite_existing, ec);
    double *samples = b.target.Stores[0].Buffer;
    for (auto _ : state) {
        FILE *f = std::fopen(b.plainFile.c_str(), "rb");
        if (!f || std::fread(b.head, 1, sizeof b.head, f) != sizeof b.head ||
            std::fread(samples, 8, kPoints, f) != size_t(kPoints))
            state.SkipWithError("read failed");
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(samples[kPoints - 1]);
    }
}

BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveSignal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSignal)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_SaveSignal", "BM_PlainWrite", 1.5}, {"BM_ReadSignal", "BM_PlainRead", 1.5}});
}
