#pragma once
// A bench of one module on the virtual clock, opened the way the panel opens it.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"
#include "drivers/visa.h"
#include "platform/clock/clock.h"
#include "sim/bench.h"

class SimBench : public ::testing::Test {
protected:
    sim::BenchSpec bench = sim::DefaultBench();
    uint32_t rm = 0, carrier = 0, vi = 0;

    void SetUp() override { ClockUseVirtual(true); }
    void TearDown() override { ClockUseVirtual(false); }

    // Builds the bench and connects a module driver session to position 1.
    void Open() {
        SimConfigure(bench);
        ASSERT_EQ(viOpenDefaultRM(&rm), 0);
        ASSERT_EQ(viOpen(rm, "SIM0::1::INSTR", 0, 0, &carrier), 0);
        ASSERT_EQ(tolvar_init("SIM0::1::INSTR", 1, 1, &vi), 0);
        ASSERT_EQ(tolvar_connect(vi, carrier, 1, 1, 1), 0);
    }
    void Time(double dt, uint32_t n, double trig) {
        double w = dt * n;
        ASSERT_EQ(tolvar_configTime(vi, &dt, &w, &trig), 0);
    }
    void Input(int ch, double range, double offset = 0.0, int imp = 0, int bw = 0, int coupling = 0) {
        ASSERT_EQ(tolvar_configInput(vi, (int16_t)ch, 1, (int16_t)coupling, (int16_t)imp, (int16_t)bw, &range, &offset),
                  0);
    }
    // Arms, waits on the clock until ready (at most limit seconds) and reads input ch in volts.
    std::vector<double> Acquire(int ch, uint32_t n, int16_t option = 0, double limit = 1.0) {
        EXPECT_EQ(tolvar_config(vi), 0);
        EXPECT_EQ(tolvar_trigger(vi), 0);
        uint16_t ready = 0;
        double t0 = Timer();
        while (!ready && Timer() - t0 < limit) {
            EXPECT_EQ(tolvar_ready_Q(vi, &ready), 0);
            if (!ready) SleepMs(1);
        }
        std::vector<double> v(n);
        if (!ready) return {};
        int32_t pts = (int32_t)n;
        EXPECT_EQ(
            tolvar_readWaveform(vi, (int16_t)ch, option, 0, &pts, 1, 0, nullptr, v.data(), nullptr, nullptr, nullptr),
            0);
        v.resize(pts);
        return v;
    }
    static double Mean(const std::vector<double> &v) {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0 : s / v.size();
    }
};
