// Reading waveforms against the plainest form of the same read, in the same run: each iteration
// times the baseline and the panel's read one after the other on the same record, through the
// recording fake of the module driver; "ratio" is read time / baseline time.
//
//   BM_ReadInMemory  ReadChannelSignal of 8,388,608 points (mode 1) vs the driver filling a plain
//                    buffer of the same size
//   BM_ReadIntoFiles ReadChannelSignal of 16,777,216 points (mode 2) with its progress callback
//                    vs the same read into the same files with a callback that returns 0 at once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tolvar_32.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "instrument/acquisition.h"
#include "sim/fake.h"
#include "tests/support/panel_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kSession = 0x200;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Bench {
    std::unique_ptr<SessionRecord, void (*)(SessionRecord *)> holder{NewSessionRecord(), FreeSessionRecord};
    SessionRecord *r = holder.get();
    std::vector<double> buffer, plain;
    std::string dir;
    explicit Bench(uint32_t points) {
        fake::Reset();
        // The samples cost the same in both reads; keep them cheap so the reads themselves count.
        fake::SetWaveform([](int, uint32_t i) { return static_cast<double>(i & 1023) * 1e-3; });
        char tmpl[] = "bench_acquisition_XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
        r->WorkingDirectory = dir;
        r->ModuleCount = 1;
        r->Modules[0].DriverSession = kSession;
        r->Modules[0].InUse = 1;
        if (points <= MaxInMemoryPoints) {
            buffer.assign(points, 0.0);
            plain.assign(points, 0.0);
        }
        SignalRecord &c1 = test_support::AddChannelSignal(r, 0, 0, 0, buffer.empty() ? nullptr : buffer.data());
        // The swap-file names the signal storage gives C1 in the working directory.
        c1.Stores[kStoreWaveform].DataPath = dir + "/C1.wfm";
        c1.Stores[kStoreWaveform].OverviewPath = dir + "/C1_o.wfm";
        r->Config.Timebases[0].Points = points;
        r->RunningFlag = 1;
    }
    ~Bench() {
        std::remove((dir + "/C1.wfm").c_str());
        std::remove((dir + "/C1_o.wfm").c_str());
        rmdir(dir.c_str());
    }
    SignalRecord &C1() { return r->Signals[SignalTypeC][0]; }
};

int32_t GoOn(uint32_t, void *, int32_t, int32_t) { return 0; }

void BM_ReadInMemory(benchmark::State &state) {
    Bench b(MaxInMemoryPoints);
    double base = 0, read = 0;
    for (auto _ : state) {
        fake::Reset();
        int32_t points = static_cast<int32_t>(MaxInMemoryPoints);
        const auto t0 = Clock::now();
        tolvar_readWaveform(kSession, 0, 0, 0, &points, 1, 0, nullptr, b.plain.data(), nullptr, nullptr, nullptr);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(ReadChannelSignal(b.r, &b.C1(), 0));
        const auto t2 = Clock::now();
        EndStage(b.r);
        b.r->RunningFlag = 1;
        base += Seconds(t0, t1);
        read += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    state.counters["ratio"] = read / base;
    state.counters["limit"] = 1.1;
}

void BM_ReadIntoFiles(benchmark::State &state) {
    const uint32_t points = 16777216;
    Bench b(points);
    double base = 0, read = 0;
    for (auto _ : state) {
        fake::Reset();
        int32_t n = static_cast<int32_t>(points);
        const std::string data = b.dir + "/C1.wfm", overview = b.dir + "/C1_o.wfm";
        const auto t0 = Clock::now();
        std::remove(data.c_str());
        std::remove(overview.c_str());
        FILE *f = std::fopen(data.c_str(), "wb");
        FILE *o = std::fopen(overview.c_str(), "wb");
        double level = 0;
        tolvar_readWaveform(kSession, 0, 0, 0, &n, 2, 0, &level, f, o, GoOn, b.r);
        std::fclose(f);
        std::fclose(o);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(ReadChannelSignal(b.r, &b.C1(), 0));
        const auto t2 = Clock::now();
        EndStage(b.r);
        b.r->RunningFlag = 1;
        base += Seconds(t0, t1);
        read += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    state.counters["ratio"] = read / base;
    state.counters["limit"] = 1.5;
}

BENCHMARK(BM_ReadInMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadIntoFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
