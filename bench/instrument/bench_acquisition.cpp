// Reading waveforms against the plainest form of the same read, in the same run: after a warm-up
// each iteration times the baseline and the panel's read one after the other (the order swapped
// every round) on the same record, through the recording fake of the module driver; "ratio" is
// the median read time over the median baseline time.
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

#include "bench/bench_ratio.h"
#include "drivers/tolvar_32.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "instrument/acquisition.h"
#include "sim/fake.h"
#include "tests/support/panel_fixtures.h"

namespace {

constexpr uint32_t kSession = 0x200;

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

// Both reads once untimed, then in turns, the order swapped every round.
template <class Base, class Read>
bench::Turns InTurns(benchmark::State &state, Base base, Read read) {
    bench::Turns turns;
    base();
    read();
    bool readFirst = false;
    for (auto _ : state) {
        double tb = 0, tr = 0;
        if (readFirst) {
            tr = read();
            tb = base();
        } else {
            tb = base();
            tr = read();
        }
        readFirst = !readFirst;
        turns.Add(tr, tb);
        state.SetIterationTime(tr);
    }
    turns.Show(state);
    return turns;
}

void BM_ReadInMemory(benchmark::State &state) {
    Bench b(MaxInMemoryPoints);
    const bench::Turns turns = InTurns(
        state,
        [&] {
            fake::Reset();
            int32_t points = static_cast<int32_t>(MaxInMemoryPoints);
            return bench::Time([&] {
                tolvar_readWaveform(kSession, 0, 0, 0, &points, 1, 0, nullptr, b.plain.data(), nullptr, nullptr,
                                    nullptr);
                benchmark::DoNotOptimize(b.plain.data());
            });
        },
        [&] {
            fake::Reset();
            const double t = bench::Time([&] { benchmark::DoNotOptimize(ReadChannelSignal(b.r, &b.C1(), 0)); });
            EndStage(b.r);
            b.r->RunningFlag = 1;
            return t;
        });
    bench::Report("acquisition.read_in_memory_vs_driver_read", turns.Ratio(), 1.1);
}

void BM_ReadIntoFiles(benchmark::State &state) {
    const uint32_t points = 16777216;
    Bench b(points);
    const std::string data = b.dir + "/C1.wfm", overview = b.dir + "/C1_o.wfm";
    const bench::Turns turns = InTurns(
        state,
        [&] {
            fake::Reset();
            return bench::Time([&] {
                int32_t n = static_cast<int32_t>(points);
                std::remove(data.c_str());
                std::remove(overview.c_str());
                FILE *f = std::fopen(data.c_str(), "wb");
                FILE *o = std::fopen(overview.c_str(), "wb");
                double level = 0;
                tolvar_readWaveform(kSession, 0, 0, 0, &n, 2, 0, &level, f, o, GoOn, b.r);
                std::fclose(f);
                std::fclose(o);
            });
        },
        [&] {
            fake::Reset();
            const double t = bench::Time([&] { benchmark::DoNotOptimize(ReadChannelSignal(b.r, &b.C1(), 0)); });
            EndStage(b.r);
            b.r->RunningFlag = 1;
            return t;
        });
    bench::Report("acquisition.read_into_files_vs_driver_read", turns.Ratio(), 1.5);
}

BENCHMARK(BM_ReadInMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ReadIntoFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char **argv) { return bench::Main(argc, argv); }
