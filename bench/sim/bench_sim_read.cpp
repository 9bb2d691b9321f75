// Reading a record from the simulated module, against the plain work of moving the same bytes:
// mode 1 (samples into memory) against a loop that writes as many doubles, mode 2 (samples and
// overview into files) against one sequential write of the same bytes. Each prints its ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"
#include "platform/clock/clock.h"
#include "sim/bench.h"

namespace {

using Clock = std::chrono::steady_clock;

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

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_ReadToMemory(benchmark::State &state) {
    const uint32_t n = 8388608;
    uint32_t vi = OpenArmed(n);
    std::vector<double> out(n, 1.0), plain(n, 1.0);
    double sim = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int32_t pts = (int32_t)n;
        tolvar_readWaveform(vi, 0, 0, 0, &pts, 1, 0, nullptr, out.data(), nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(out.data());
        auto t1 = Clock::now();
        double *p = plain.data();
        const double v = (double)pts * 1e-9;
        for (uint32_t i = 0; i < n; ++i) p[i] = v + (double)i;
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        sim += Seconds(t0, t1);
        base += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters["ratio"] = sim / base;
    std::printf("mode-1 read of %u points: %.2f x the plain loop\n", n, sim / base);
}
BENCHMARK(BM_ReadToMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadToFiles(benchmark::State &state) {
    const uint32_t n = 1u << 27;
    uint32_t vi = OpenArmed(n);
    const char *dataPath = "/tmp/bench_sim_read.wfm", *ovPath = "/tmp/bench_sim_read_o.wfm",
               *basePath = "/tmp/bench_sim_read_base.bin";
    std::vector<double> bytes(n, 0.5);
    double sim = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        FILE *d = std::fopen(dataPath, "wb"), *o = std::fopen(ovPath, "wb");
        int32_t pts = (int32_t)n;
        tolvar_readWaveform(vi, 0, 0, 0, &pts, 2, 0, nullptr, d, o, nullptr, nullptr);
        std::fclose(d);
        std::fclose(o);
        auto t1 = Clock::now();
        int fd = ::open(basePath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const char *p = reinterpret_cast<const char *>(bytes.data());
        size_t left = (size_t)n * 8;
        while (left > 0) {
            ssize_t w = ::write(fd, p, left);
            if (w <= 0) break;
            p += w;
            left -= (size_t)w;
        }
        ::close(fd);
        auto t2 = Clock::now();
        sim += Seconds(t0, t1);
        base += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
        std::remove(dataPath);
        std::remove(ovPath);
        std::remove(basePath);
    }
    state.counters["ratio"] = sim / base;
    std::printf("mode-2 read of %u points: %.2f x one sequential write\n", n, sim / base);
}
BENCHMARK(BM_ReadToFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
