// Reading a record from the simulated module, against the plain work of moving the same bytes:
// mode 1 (samples into memory) against a loop that writes as many doubles, mode 2 (samples and
// overview into files) against one sequential write of the same bytes. Each takes turns with its
// baseline after a warm-up and prints its verdict.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_ratio.h"
#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"
#include "platform/clock/clock.h"
#include "sim/bench.h"

namespace {

// Opens the carrier and the module, sets up one input and one trigger, starts a single acquisition
// and returns the module's handle. The clock is virtual, so no real waiting takes place: the jump
// of one second covers the record, since even 2^27 points of 1 ns last about 0.134 s.
uint32_t OpenArmed(uint32_t points) {
    ClockUseVirtual(true);
    SimConfigure(sim::DefaultBench());
    uint32_t carrier = 0, vi = 0;
    pelkor_init("SIM0::1::INSTR", 0, 0, &carrier);
    tolvar_init("SIM0::1::INSTR", 0, 0, &vi);
    tolvar_connect(vi, carrier, 1, 0, 0);
    double dt = 1e-9, w = points * dt, trig = 1024e-9, range = 2.5, offset = 0.0;
    tolvar_configTime(vi, &dt, &w, &trig);
    tolvar_configInput(vi, 0, 1, 0, 0, 0, &range, &offset);
    tolvar_configTrigger(vi, 0, 0);
    tolvar_config(vi);
    tolvar_trigger(vi);
    ClockAdvance(1.0);
    return vi;
}

// Mode 1 against a loop that writes as many doubles into a buffer of the same size, in turns
// after a warm-up.
void BM_ReadToMemory(benchmark::State &state) {
    const uint32_t n = 8388608;
    uint32_t vi = OpenArmed(n);
    std::vector<double> out(n, 1.0), plain(n, 1.0);
    int32_t pts = static_cast<int32_t>(n);
    const bench::Turns turns = bench::RunInTurns(
        state,
        [&] {
            pts = static_cast<int32_t>(n);
            tolvar_readWaveform(vi, 0, 0, 0, &pts, 1, 0, nullptr, out.data(), nullptr, nullptr, nullptr);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            double *p = plain.data();
            const double v = static_cast<double>(pts) * 1e-9;
            for (uint32_t i = 0; i < n; ++i) p[i] = v + static_cast<double>(i);
            benchmark::DoNotOptimize(p);
        });
    bench::Report("sim.read_to_memory_vs_plain_loop", turns.Ratio(), 3.0);
}
BENCHMARK(BM_ReadToMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// Mode 2 (samples and overview into files) against one sequential write of the same bytes, each
// into a file made anew, in turns after a warm-up.
void BM_ReadToFiles(benchmark::State &state) {
    const uint32_t n = 1u << 27;
    uint32_t vi = OpenArmed(n);
    const char *dataPath = "/tmp/bench_sim_read.wfm", *ovPath = "/tmp/bench_sim_read_o.wfm",
               *basePath = "/tmp/bench_sim_read_base.bin";
    std::vector<double> bytes(n, 0.5);
    const bench::Turns turns = bench::RunInTurns(
        state,
        [&] {
            std::remove(dataPath);
            std::remove(ovPath);
            FILE *d = std::fopen(dataPath, "wb"), *o = std::fopen(ovPath, "wb");
            int32_t pts = static_cast<int32_t>(n);
            tolvar_readWaveform(vi, 0, 0, 0, &pts, 2, 0, nullptr, d, o, nullptr, nullptr);
            std::fclose(d);
            std::fclose(o);
        },
        [&] {
            std::remove(basePath);
            const int fd = ::open(basePath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const char *p = reinterpret_cast<const char *>(bytes.data());
            size_t left = static_cast<size_t>(n) * 8;
            while (left > 0) {
                const ssize_t w = ::write(fd, p, left);
                if (w <= 0) break;
                p += w;
                left -= static_cast<size_t>(w);
            }
            ::close(fd);
        });
    for (const char *path : {dataPath, ovPath, basePath}) std::remove(path);
    bench::Report("sim.read_to_files_vs_plain_write", turns.Ratio(), 1.4);
}
BENCHMARK(BM_ReadToFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char **argv) { return bench::Main(argc, argv); }
