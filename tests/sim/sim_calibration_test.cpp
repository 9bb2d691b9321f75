// The calibration searches of the panel, run against the simulated module from its hidden errors:
// each must converge where the near-factory image says the truth lies.
#include <cmath>
#include <cstring>

#include "tests/sim/sim_fixture.h"

namespace {

// Nominal ranges in volts. The position in this list is the range number used by configACP and by
// the image tables, so 5 means 2.5 V and 8 means 20 V.
const double kRanges[10] = {0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0, 20.0, 50.0};

class SimCalibration : public SimBench {
protected:
    uint8_t *image = nullptr;
    const int ch = 0, imp = 0;
    // Copy of the image as it was before any search changed it. The expected values come from
    // here, since the searches overwrite the live tables.
    uint8_t factory[3248];

    void OpenGrounded() {
        bench.carriers[0].modules[0].input[0] = {sim::Shape::Dc, 0.0, 1e6, 0.0, 0.5};
        Open();
        void *p = nullptr;
        int32_t size = 0;
        ASSERT_EQ(tolvar_dataRPZU_Q(vi, &p, &size), 0);
        image = static_cast<uint8_t *>(p);
        std::memcpy(factory, image, sizeof factory);
        Time(1e-9, 1024, 0);
        ASSERT_EQ(tolvar_configTrigger(vi, 0, 0), 0);
    }
    uint16_t &U16(int off, int el) { return *reinterpret_cast<uint16_t *>(image + off + 2 * el); }
    static uint16_t U16Of(const uint8_t *im, int off, int el) {
        return (uint16_t)(im[off + 2 * el] | im[off + 2 * el + 1] << 8);
    }
    void Generator(double level) {
        ASSERT_EQ(tolvar_setGenerator(vi, (int16_t)ch, (int16_t)(imp + 1), 0, 1, &level, 1e7), 0);
    }
    // One calibration read: the mean and the four part readings as the oscillogram computes them.
    void Measure(double &mean, double parts[4]) {
        std::vector<double> v = Acquire(ch, 1024, 1000);
        ASSERT_EQ(v.size(), 1024u);
        mean = Mean(v);
        static const int partOf[4] = {0, 2, 1, 3};
        bool first[4] = {true, true, true, true};
        for (size_t i = 0; i < v.size(); ++i) {
            int p = partOf[i % 4];
            parts[p] = first[p] ? v[i] : (v[i] + parts[p]) / 2;
            first[p] = false;
        }
    }
    double MeanReading() {
        double m = 0, p[4] = {0, 0, 0, 0};
        Measure(m, p);
        return m;
    }
    // Successive approximation of the 16-bit offset code, then the one-step walk.
    void OffsetSearch(int range, int bw, uint16_t &code) {
        double r = kRanges[range];
        ASSERT_EQ(tolvar_configInput(vi, ch, 1, 0, imp, bw, &r, nullptr), 0);
        Generator(0.0);
        code = 0x8000;
        double v = 0;
        for (int b = 15; b >= 0; --b) {
            code |= (uint16_t)(1u << b);
            ASSERT_EQ(tolvar_configACP(vi, ch, range, imp, &code), 0);
            v = MeanReading();
            if (v < 0) code &= (uint16_t) ~(1u << b);
        }
        double pv = v;
        uint16_t pc = code;
        int dir = v < 0 ? -1 : 1;
        for (int steps = 0; steps < 50 && (dir < 0 ? v < 0 : v > 0); ++steps) {
            pv = v;
            pc = code;
            code = (uint16_t)(code + dir);
            ASSERT_EQ(tolvar_configACP(vi, ch, range, imp, &code), 0);
            v = MeanReading();
        }
        if (std::fabs(pv) < std::fabs(v)) code = pc;
    }
    // The part search of the ADC trims towards target.
    void PartSearch(int off, int range, double target) {
        int el = ch * 20 + range * 2 + imp;
        int passes[4] = {0, 0, 0, 0};
        double prev[4] = {0, 0, 0, 0}, cur[4] = {0, 0, 0, 0}, mean = 0;
        ASSERT_EQ(tolvar_configACP(vi, ch, range, imp, nullptr), 0);
        Measure(mean, prev);
        for (int guard = 0; guard < 400 && (passes[0] < 3 || passes[1] < 3 || passes[2] < 3 || passes[3] < 3);
             ++guard) {
            ASSERT_EQ(tolvar_configACP(vi, ch, range, imp, nullptr), 0);
            Measure(mean, cur);
            for (int n = 0; n < 4; ++n) {
                double e = cur[n] - target, ep = prev[n] - target;
                uint16_t &c = U16(off + 80 * n, el);
                if (e < 0) {
                    ++c;
                    if (ep >= 0) ++passes[n];
                } else if (e > 0) {
                    --c;
                    if (ep <= 0) ++passes[n];
                } else if (ep != 0) ++passes[n];
                prev[n] = cur[n];
            }
        }
        for (int n = 0; n < 4; ++n) EXPECT_GE(passes[n], 3) << "part " << n + 1;
    }
};

TEST_F(SimCalibration, ComparatorSearchFindsTheHiddenZero) {
    OpenGrounded();
    for (int input : {0, 1, 2}) {
        double zero = 0.0;
        if (input < 2) {
            double r = 1.0, o = 0.0;
            ASSERT_EQ(tolvar_configInput(vi, (int16_t)input, 1, 0, 0, 4, &r, &o), 0);
        }
        ASSERT_EQ(tolvar_setGenerator(vi, (int16_t)input, 1, 0, 1, &zero, 1e7), 0);
        uint16_t codes[2] = {0x800, 0x800};
        for (uint16_t b = 0x800; b; b >>= 1) {
            double lv[2] = {(double)codes[0], (double)codes[1]};
            ASSERT_EQ(tolvar_configLevels(vi, (int16_t)input, 1, lv), 0);
            ASSERT_EQ(tolvar_config(vi), 0);
            ASSERT_EQ(tolvar_configL(vi), 0);
            Delay(1.0);
            uint32_t state = 0;
            ASSERT_EQ(tolvar_statL_Q(vi, &state), 0);
            if (!(state & 0xFFFF)) codes[0] &= (uint16_t)~b;
            if (!(state >> 16)) codes[1] &= (uint16_t)~b;
            codes[0] |= b >> 1;
            codes[1] |= b >> 1;
        }
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(codes[k], SimHiddenComparatorZero(0, 0, input, k), 1)
                << "input " << input << " comparator " << k;
    }
}

TEST_F(SimCalibration, OffsetCodeSearchConvergesOnTheHiddenZero) {
    OpenGrounded();
    for (int bw : {4, 3}) {
        uint16_t code = 0;
        OffsetSearch(4, bw, code);
        // Each bandwidth setting has its own offset table. The entry index here is 8, so bandwidth
        // 4 reads its expected code at byte 0x4F0.
        int want = U16Of(factory, bw == 4 ? 0x4E0 : 0x530, ch * 20 + 4 * 2 + imp);
        EXPECT_NEAR(code, want, 2) << "bandwidth " << bw;
    }
}

TEST_F(SimCalibration, PartSearchesTrimOffsetsAndGains) {
    OpenGrounded();
    const int range = 5;  // 2.5 V
    const int el = ch * 20 + range * 2 + imp;
    // Moves all eight trims to a common start, so the searches have to find their own way back to
    // the factory values.
    for (int n = 0; n < 4; ++n) U16(0xA30 + 80 * n, el) = U16(0xB70 + 80 * n, el) = 128;
    double r = 2.5, o = 0.0;
    ASSERT_EQ(tolvar_configInput(vi, ch, 1, 0, imp, 4, &r, &o), 0);
    Generator(0.0);
    // Offsets are trimmed first with 0 V applied, because an offset left in place would shift the
    // readings that the gain search compares with 2.0 V.
    PartSearch(0xA30, range, 0.0);
    Generator(0.8 * 2.5 * (1 + imp));
    PartSearch(0xB70, range, 0.8 * 2.5);
    for (int n = 0; n < 4; ++n) {
        EXPECT_NEAR(U16(0xA30 + 80 * n, el), U16Of(factory, 0xA30 + 80 * n, el), 3) << "offset part " << n + 1;
        EXPECT_NEAR(U16(0xB70 + 80 * n, el), U16Of(factory, 0xB70 + 80 * n, el), 4) << "gain part " << n + 1;
    }
    // PartSearch changes the trims after its last reading, so they are applied once more before
    // the final check at 2.0 V, which allows 7.5 mV.
    ASSERT_EQ(tolvar_configACP(vi, ch, range, imp, nullptr), 0);
    EXPECT_NEAR(MeanReading(), 2.0, 0.003 * 2.5);
}

TEST_F(SimCalibration, DividerFactorFromTheTwoPaths) {
    OpenGrounded();
    for (int range : {8, 9}) {
        double r = 5.0, o = 0.0;
        ASSERT_EQ(tolvar_configInput(vi, ch, 1, 0, imp, 4, &r, &o), 0);
        double la = range == 8 ? 4.0 : 2.0, lb = range == 8 ? 8.0 : 10.0, a[2], b[2];
        for (int i = 0; i < 2; ++i) {
            Generator(i ? la : 0.0);
            a[i] = MeanReading();
        }
        ASSERT_EQ(tolvar_configClbr20_50(vi, ch, kRanges[range]), 0);
        for (int i = 0; i < 2; ++i) {
            Generator(i ? lb : 0.0);
            b[i] = MeanReading();
        }
        ASSERT_EQ(tolvar_configClbr20_50(vi, ch, 0.0), 0);
        // Subtracting the 0 V readings cancels each path's offset. The spans are not divided by
        // their levels: for range 8, 4 V on the first path is set against 8 V on the second, so a
        // factor of 1 means the second path reads half its input.
        double kd = (a[1] - a[0]) / (b[1] - b[0]);
        double want = 0;
        // The factors are doubles, 8 bytes each; range 8 has entry 16, at byte 0x1A0. Copying the
        // bytes avoids any alignment demand on the buffer.
        std::memcpy(&want, factory + 0x120 + 8 * (ch * 20 + range * 2 + imp), 8);
        EXPECT_NEAR(kd, want, 0.004) << "range " << range;
    }
}

TEST_F(SimCalibration, PulseSourceCodeSearchesConverge) {
    OpenGrounded();
    struct Case {
        int r;
        double captureRange, target;
    } cases[] = {{4, 0.05, 0.8}, {6, 1.0, 4.0}};
    for (const Case &c : cases) {
        auto measure = [&](double sv) {
            EXPECT_EQ(tolvar_setGenerator(vi, ch, 2, (int16_t)(c.r + 1), 1, &sv, 1e7), 0);
            double mean = 0, parts[4] = {0, 0, 0, 0};
            Measure(mean, parts);
            return (parts[0] + parts[1] + parts[2] + parts[3]) / 4.0;
        };
        // coarse successive approximation, then a one-step search until four crossings
        auto search = [&](uint16_t &q, double target, double sv) {
            q = 0x8000;
            double m = 0;
            for (uint16_t bit = 0x8000; bit;) {
                m = measure(sv);
                if (m - target >= 0) q &= (uint16_t)~bit;
                bit >>= 1;
                q |= bit;
            }
            std::vector<std::pair<double, uint16_t>> rec;
            for (int guard = 0; guard < 500 && rec.size() < 4; ++guard) {
                double mp = m;
                m = measure(sv);
                if ((mp - target) * (m - target) < 0) rec.push_back({m, q});
                if (rec.size() == 4) break;
                q = (uint16_t)(m - target < 0 ? q + 1 : q - 1);
            }
            ASSERT_EQ(rec.size(), 4u);
            auto best = rec[0];
            for (auto &x : rec)
                if (std::fabs(x.first - target) <= std::fabs(best.first - target)) best = x;
            q = best.second;
        };
        double o = 0.0, range = c.captureRange;
        ASSERT_EQ(tolvar_configInput(vi, ch, 1, 0, 0, 4, &range, &o), 0);
        U16(0x0D0, c.r) = c.r == 4 ? 5759 : 28797;
        search(U16(0x0C0, c.r), 0.0, 512);
        range = c.target;
        ASSERT_EQ(tolvar_configInput(vi, ch, 1, 0, 0, 4, &range, &o), 0);
        search(U16(0x0D0, c.r), c.target, 112);
        EXPECT_NEAR(U16(0x0C0, c.r), U16Of(factory, 0x0C0, c.r), c.r == 4 ? 2 : 12) << "capC, range " << c.r;
        EXPECT_NEAR(U16(0x0D0, c.r), U16Of(factory, 0x0D0, c.r), 4) << "capU, range " << c.r;
    }
}

TEST_F(SimCalibration, GeneratorLevelsThroughTheCalibratedSources) {
    OpenGrounded();
    double r = 1.0, o = 0.0;
    ASSERT_EQ(tolvar_configInput(vi, ch, 1, 0, 0, 4, &r, &o), 0);
    for (int16_t source : {1, 2}) {
        double v = 0.7;
        ASSERT_EQ(tolvar_setGenerator(vi, ch, source, 0, 1, &v, 1e7), 0);
        EXPECT_NEAR(MeanReading(), 0.7, 0.003) << "source " << source;
    }
    // the 50 Ohm input sees half of the source
    ASSERT_EQ(tolvar_configInput(vi, ch, 1, 0, 1, 4, &r, &o), 0);
    double v = 0.8;
    ASSERT_EQ(tolvar_setGenerator(vi, ch, 2, 0, 1, &v, 1e7), 0);
    EXPECT_NEAR(MeanReading(), 0.4, 0.003);
    double bad[3] = {1, 2, 3};
    EXPECT_EQ(tolvar_setGenerator(vi, 4, 1, 0, 1, bad, 1e7), TOLVAR_ERROR_PARAMETER);
    EXPECT_EQ(tolvar_setGenerator(vi, 0, 3, 0, 1, bad, 1e7), TOLVAR_ERROR_PARAMETER);
    // The array holds only three levels, so a count of 4 must be refused before the levels are
    // read.
    EXPECT_EQ(tolvar_setGenerator(vi, 0, 2, 0, 4, bad, 1e7), TOLVAR_ERROR_PARAMETER);
    EXPECT_EQ(tolvar_setGenerator(vi, 0, 1, 0, 1, nullptr, 1e7), TOLVAR_ERROR_NULL_POINTER);
}

// The operator's voltmeter: the source's own output, before the 50 Ohm input halves it; each
// source only while it is the one set.
TEST_F(SimCalibration, TrueOutputOfBothSources) {
    OpenGrounded();
    double r = 1.0, o = 0.0;
    ASSERT_EQ(tolvar_configInput(vi, ch, 1, 0, 1, 4, &r, &o), 0);
    EXPECT_TRUE(std::isnan(SimSourceOutput(0, 0, 1)));
    double v = 0.6;
    ASSERT_EQ(tolvar_setGenerator(vi, ch, 1, 0, 1, &v, 1e7), 0);
    EXPECT_NEAR(SimSourceOutput(0, 0, 1), 0.6, 1e-3);
    EXPECT_TRUE(std::isnan(SimSourceOutput(0, 0, 2)));
    ASSERT_EQ(tolvar_setGenerator(vi, ch, 2, 0, 1, &v, 1e7), 0);
    EXPECT_NEAR(SimSourceOutput(0, 0, 2), 0.6, 1e-3);
    EXPECT_NEAR(MeanReading(), 0.3, 0.003);  // what the input sees of it
    ASSERT_EQ(tolvar_offGenerator(vi), 0);
    EXPECT_TRUE(std::isnan(SimSourceOutput(0, 0, 2)));
}

// The pulse source in volts goes through the range's codes, scaled by the default factor over
// the image's: a larger KdG gives less; 0.08 V lands on the 0.1 V range.
TEST_F(SimCalibration, PulseSourceVoltsFollowTheRangesCodes) {
    OpenGrounded();
    auto out = [&](double v) {
        EXPECT_EQ(tolvar_setGenerator(vi, ch, 2, 0, 1, &v, 1e7), 0);
        return SimSourceOutput(0, 0, 2);
    };
    const double factory = out(4.0);
    EXPECT_NEAR(factory, 4.0, 0.004);
    U16(0x0D0, 6) = uint16_t(U16(0x0D0, 6) * 1.1);  // capU of range 6
    EXPECT_NEAR(out(4.0), factory * 1.1, 0.004);
    double kdg = 0;
    std::memcpy(&kdg, image + 0x0E0 + 8 * 6, 8);
    kdg *= 2.0;
    std::memcpy(image + 0x0E0 + 8 * 6, &kdg, 8);
    EXPECT_NEAR(out(4.0), factory * 1.1 / 2.0, 0.004);
    // Range 1's zero code moves 0.08 V, range 4's does not.
    const double before = out(0.08);
    U16(0x0C0, 1) = uint16_t(U16(0x0C0, 1) + 100);
    EXPECT_NE(out(0.08), before);
    U16(0x0C0, 4) = uint16_t(U16(0x0C0, 4) + 100);
    U16(0x0C0, 1) = uint16_t(U16(0x0C0, 1) - 100);
    EXPECT_NEAR(out(0.08), before, 1e-9);
}

// An offset code handed to tolvar_configACP holds while range, impedance and bandwidth stay; a
// change of bandwidth brings the image's code of that bandwidth back.
TEST_F(SimCalibration, GivenOffsetCodeHoldsForItsBandwidthOnly) {
    OpenGrounded();
    const int range = 4, el = ch * 20 + range * 2 + imp;
    double r = 1.0;
    ASSERT_EQ(tolvar_configInput(vi, ch, 1, 0, imp, 3, &r, nullptr), 0);
    Generator(0.0);
    uint16_t far = uint16_t(U16Of(factory, 0x530, el) + 2000);
    ASSERT_EQ(tolvar_configACP(vi, ch, range, imp, &far), 0);
    EXPECT_LT(MeanReading(), -0.05);  // the far code holds at bandwidth 3
    EXPECT_LT(MeanReading(), -0.05);
    ASSERT_EQ(tolvar_configInput(vi, ch, 1, 0, imp, 4, &r, nullptr), 0);
    EXPECT_NEAR(MeanReading(), 0.0, 0.002);  // bandwidth 4: OFS_FNC of the image
    ASSERT_EQ(tolvar_configInput(vi, ch, 1, 0, imp, 3, &r, nullptr), 0);
    EXPECT_NEAR(MeanReading(), 0.0, 0.002);  // and back: OFS of the image
}

// Test hooks of the bench: a hook runs inside the n-th call of a function, and a failure can be
// set for a later call.
TEST_F(SimCalibration, CallHooksAndLateFailures) {
    OpenGrounded();
    const int uses = SimCallCount("tolvar_config");
    int seen = 0;
    SimCallHook("tolvar_config", uses + 2, [&] { seen = SimCallCount("tolvar_config"); });
    SimFailCall("tolvar_config", uses + 3, TOLVAR_ERROR_PARAMETER);
    EXPECT_EQ(tolvar_config(vi), 0);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(tolvar_config(vi), 0);
    EXPECT_EQ(seen, uses + 2);
    EXPECT_EQ(tolvar_config(vi), TOLVAR_ERROR_PARAMETER);
    EXPECT_EQ(tolvar_config(vi), 0);
    EXPECT_EQ(SimCallCount("tolvar_config"), uses + 4);
}

}  // namespace
