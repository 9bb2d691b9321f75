// The simulated module driver: settings, trigger, reads, texts, sessions and the bench file.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/sim/sim_fixture.h"

namespace {

// The 1 V, 1 MHz sine climbs about 5.4 mV per 1 ns sample where it crosses 0.5 V. The pre-trigger
// time of 1024 ns puts the crossing at sample 1024, so samples 1022 and 1025 must lie on opposite
// sides of the level, and the mean of samples 1023 and 1024 may miss it by 0.01 V, roughly two
// samples.
TEST_F(SimBench, EdgeTriggerHoldsTheCrossingAtThePreTriggerSample) {
    bench.carriers[0].modules[0].input[0] = {sim::Shape::Sine, 1.0, 1e6, 0.0, 0.5};
    Open();
    Time(1e-9, 4096, 1024e-9);
    Input(0, 1.0);
    double level = 0.5, param = 0;
    ASSERT_EQ(tolvar_configEvents(vi, 0, 0, 0, 0, 0, &param, &level), 0);
    ASSERT_EQ(tolvar_configTrigger(vi, 1, 0), 0);
    for (int rep = 0; rep < 6; ++rep) {
        SleepMs(3 + rep);  // the phase of the signal at arming differs every time
        std::vector<double> v = Acquire(0, 4096);
        ASSERT_EQ(v.size(), 4096u);
        // rising through 0.5 V between samples 1023 and 1024, within the noise
        EXPECT_LT(v[1022], 0.5) << rep;
        EXPECT_GT(v[1025], 0.5) << rep;
        EXPECT_NEAR(0.5 * (v[1023] + v[1024]), 0.5, 0.01) << rep;
        EXPECT_GT(v[1030], v[1018]) << rep;
    }
}

// The levels of -1 V and 1 V make it possible to tell the two slopes apart by sign alone. With
// slope 0 the record goes from low to high at the trigger, with slope 1 from high to low.
TEST_F(SimBench, StartInputFedByTheGeneratorTriggersOnBothSlopes) {
    Open();
    Time(1e-9, 4096, 2048e-9);
    Input(0, 2.5);
    double levels[2] = {-1.0, 1.0};
    ASSERT_EQ(tolvar_setGenerator(vi, 3, 2, 0, 2, levels, 250e3), 0);  // a square wave everywhere
    ASSERT_EQ(tolvar_configTrigger(vi, 1, 0), 0);
    for (int16_t slope : {0, 1}) {
        double level = 0.2;
        ASSERT_EQ(tolvar_configEvents(vi, 2, 0, slope, 0, 0, nullptr, &level), 0);
        for (int rep = 0; rep < 3; ++rep) {
            SleepMs(2 + rep);
            std::vector<double> v = Acquire(0, 4096);
            ASSERT_EQ(v.size(), 4096u);
            // The trigger sits at sample 2048, so these two samples are 8 ns before and after it.
            // That keeps both off the edge itself, where a value between the two levels could turn
            // up.
            double before = v[2040], after = v[2056];
            EXPECT_NEAR(slope == 0 ? before : after, -1.0, 0.02) << slope << " " << rep;
            EXPECT_NEAR(slope == 0 ? after : before, 1.0, 0.02) << slope << " " << rep;
        }
    }
}

TEST_F(SimBench, ProgramStartIsReadyAfterTheWindowPlusLatency) {
    Open();
    // 65536 points of 1 us make a window of 65.536 ms, long enough to be measured against a
    // polling step of 1 ms.
    Time(1e-6, 65536, 0);  // 65.5 ms window
    ASSERT_EQ(tolvar_configTrigger(vi, 0, 0), 0);
    ASSERT_EQ(tolvar_config(vi), 0);
    double t0 = Timer();
    ASSERT_EQ(tolvar_trigger(vi), 0);
    uint16_t ready = 0;
    while (!ready) {
        ASSERT_EQ(tolvar_ready_Q(vi, &ready), 0);
        if (!ready) SleepMs(1);
        // Ends the loop with a failure after one second if ready never comes, instead of hanging
        // the whole run.
        ASSERT_LT(Timer() - t0, 1.0);
    }
    double took = Timer() - t0;
    // The lower bound is the bare window, so a driver that reports ready before the last sample is
    // due fails here. The extra 3 ms above it has to cover both the latency and the 1 ms sleep
    // between polls.
    EXPECT_GE(took, 0.065536);
    EXPECT_LE(took, 0.065536 + 0.003);
}

TEST_F(SimBench, LevelOutsideTheSignalWaitsForTheForcedStart) {
    Open();
    Time(1e-9, 1024, 512e-9);
    Input(0, 5.0);
    // The level lies inside the 5 V range but above the signal's peak, so the trigger setting is
    // accepted and yet no crossing can happen.
    double level = 3.0;  // the sine on input 1 is 1 V
    ASSERT_EQ(tolvar_configEvents(vi, 0, 0, 0, 0, 0, nullptr, &level), 0);
    ASSERT_EQ(tolvar_configTrigger(vi, 1, 0), 0);
    ASSERT_EQ(tolvar_config(vi), 0);
    ASSERT_EQ(tolvar_trigger(vi), 0);
    uint16_t ready = 0;
    // The window is only about 1 us long, so some 2000 polls with a sleep of 1 ms leave no doubt
    // that the driver is waiting for the event and not for the record.
    for (int i = 0; i < 2000 && !ready; ++i) {
        ASSERT_EQ(tolvar_ready_Q(vi, &ready), 0);
        SleepMs(1);
    }
    EXPECT_EQ(ready, 0);
    double v[16];
    int32_t n = 16;
    // Reading while the start is still pending must give an error status instead of stale or empty
    // samples.
    EXPECT_EQ(tolvar_readWaveform(vi, 0, 0, 0, &n, 1, 0, nullptr, v, nullptr, nullptr, nullptr), TOLVAR_ERROR_NO_DATA);
    // The forced start completes the acquisition that is already armed: there is no new
    // tolvar_config or tolvar_trigger call in between.
    ASSERT_EQ(tolvar_trigger_auto(vi), 0);
    SleepMs(5);
    ASSERT_EQ(tolvar_ready_Q(vi, &ready), 0);
    EXPECT_NE(ready, 0);
}

// Owns a pair of temporary files for one read and removes them when it goes out of scope. The
// files exist from construction on, but ReadToFiles opens them again by name, so no descriptor is
// held here.
struct FileRead {
    std::string data, overview;
    FileRead() {
        char d[] = "/tmp/simwfmXXXXXX", o[] = "/tmp/simovwXXXXXX";
        // mkstemp replaces the X characters in the array itself, so the names can be copied into
        // the strings only after these calls. The returned descriptor is closed at once because
        // only the unique name is needed.
        close(mkstemp(d));
        close(mkstemp(o));
        data = d;
        overview = o;
    }
    ~FileRead() {
        std::remove(data.c_str());
        std::remove(overview.c_str());
    }
    // Reads a file of raw 8-byte doubles in the machine's own byte order. The integer division
    // drops an incomplete value at the end, and a file that can't be opened gives an empty vector,
    // which the callers' size checks then catch.
    static std::vector<double> Load(const std::string &p) {
        std::ifstream f(p, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<double> v(bytes.size() / 8);
        std::memcpy(v.data(), bytes.data(), v.size() * 8);
        return v;
    }
};

// State shared between a test and CancelCallback through the user pointer. A threshold of 0 means
// the read is never cancelled; the other two fields record how often the callback ran and the last
// progress it saw.
struct CancelAt {
    int32_t at;
    int calls = 0;
    int32_t last = 0;
};
int32_t CancelCallback(uint32_t, void *user, int32_t, int32_t done) {
    auto *c = static_cast<CancelAt *>(user);
    ++c->calls;
    // Progress must grow strictly from call to call. Since last starts at 0, the first call has to
    // report at least one point as well.
    EXPECT_GT(done, c->last);
    c->last = done;
    // Cancels at the first report that reaches the threshold, so the count at which the read stops
    // is the end of a reported piece and may lie above the threshold.
    return (c->at > 0 && done >= c->at) ? TOLVAR_STATUS_CANCEL_READ : 0;
}

// Reads input 0 into the two files, with 2 as the destination argument where the reads into memory
// pass 1. On return points holds the number of points delivered, which is less than the request
// after a cancel.
int32_t ReadToFiles(uint32_t vi, const FileRead &f, int32_t &points, double *level, CancelAt *cancel) {
    FILE *d = std::fopen(f.data.c_str(), "wb"), *o = std::fopen(f.overview.c_str(), "wb");
    int32_t st = tolvar_readWaveform(vi, 0, 0, 0, &points, 2, 0, level, d, o, CancelCallback, cancel);
    // Closing flushes the buffered data. Without it, a Load right after this call could see a
    // shorter file.
    std::fclose(d);
    std::fclose(o);
    return st;
}

TEST_F(SimBench, DeepRecordStreamsIntoTheDataAndOverviewFiles) {
    Open();
    Time(1e-9, 16777216, 1024e-9);
    Input(0, 2.5);
    ASSERT_EQ(tolvar_configTrigger(vi, 0, 0), 0);
    ASSERT_EQ(tolvar_config(vi), 0);
    ASSERT_EQ(tolvar_trigger(vi), 0);
    // The record lasts 16777216 ns, about 16.8 ms, so 300 ms is ample time for it to finish before
    // the read.
    SleepMs(300);
    FileRead f;
    int32_t points = 16777216;
    // A start value far from any possible mean on the 2.5 V range, so a level that the driver
    // didn't write would be noticed.
    double level = 99;
    CancelAt none{0};
    ASSERT_EQ(ReadToFiles(vi, f, points, &level, &none), 0);
    EXPECT_EQ(points, 16777216);
    // The callback runs once per 1024 points: 16777216 / 1024 = 16384.
    EXPECT_EQ(none.calls, 16384);
    std::vector<double> data = FileRead::Load(f.data), ov = FileRead::Load(f.overview);
    ASSERT_EQ(data.size() * 8, 134217728u);
    ASSERT_EQ(ov.size(), 16384u);
    double sum = 0;
    for (double x : data) sum += x;
    EXPECT_NEAR(level, sum / data.size(), 1e-9);
    // The overview has one value for each block of 1024 samples, the minimum for even blocks and
    // the maximum for odd ones. Value 0 is thus the minimum of samples 0 to 1023 and value 1 the
    // maximum of samples 1024 to 2047. The comparison is exact, because both files come from the
    // same samples.
    for (size_t b = 0; b < ov.size(); ++b) {
        auto first = data.begin() + b * 1024, last = first + 1024;
        double expect = (b % 2) ? *std::max_element(first, last) : *std::min_element(first, last);
        ASSERT_EQ(ov[b], expect) << b;
    }
}

TEST_F(SimBench, MemoryAndFileReadsOfOneRecordAgree) {
    // filtered and unfiltered inputs; pieces of the record are rendered apart and must join up
    for (int bw : {0, 4}) {
        Open();
        Time(0.2e-9, 1 << 22, 1024 * 0.2e-9);
        Input(0, 2.5, 0.1, 0, bw);
        std::vector<double> mem = Acquire(0, 1 << 22);
        ASSERT_EQ(mem.size(), (size_t)1 << 22);
        FileRead f;
        int32_t points = 1 << 22;
        double level = 0;
        CancelAt none{0};
        // No new trigger comes between the two reads, so this one fetches the record that Acquire
        // has already delivered into memory.
        ASSERT_EQ(ReadToFiles(vi, f, points, &level, &none), 0);
        // The vectors are compared bit for bit. The noise must therefore come out the same each
        // time a record is read, and a filter must not start afresh at the border between two
        // pieces.
        EXPECT_EQ(FileRead::Load(f.data), mem) << "bandwidth " << bw;
        EXPECT_NEAR(level, Mean(mem), 1e-9);
    }
}

TEST_F(SimBench, CallbackCancelLeavesAPartialFile) {
    Open();
    Time(1e-9, 1 << 20, 1024e-9);
    ASSERT_EQ(tolvar_config(vi), 0);
    ASSERT_EQ(tolvar_trigger(vi), 0);
    SleepMs(10);
    FileRead f;
    int32_t points = 1 << 20;
    // With reports every 1024 points, the first one to reach 300000 is the 293rd, at 300032
    // points.
    CancelAt cancel{300000};
    EXPECT_EQ(ReadToFiles(vi, f, points, nullptr, &cancel), TOLVAR_STATUS_CANCEL_READ);
    size_t written = FileRead::Load(f.data).size();
    EXPECT_GE(written, 300000u);
    EXPECT_LT(written, (size_t)(1 << 20));
    // The driver writes the delivered count back into points, and it must match what is really in
    // the file, since a caller has no other way to learn how much of it is valid.
    EXPECT_EQ((size_t)points, written);
}

TEST_F(SimBench, EarlyEndOfTheRecordIsAWarning) {
    // Makes the simulated read stop after 5000 points, though 8192 are asked for below. The buffer
    // still has room for the full request.
    bench.carriers[0].modules[0].readEnd = 5000;
    Open();
    Time(1e-9, 8192, 1024e-9);
    ASSERT_EQ(tolvar_config(vi), 0);
    ASSERT_EQ(tolvar_trigger(vi), 0);
    SleepMs(10);
    std::vector<double> v(8192);
    int32_t n = 8192;
    // A short read is a warning and not an error: the samples before the end are delivered and n
    // is cut down to their number.
    EXPECT_EQ(tolvar_readWaveform(vi, 0, 0, 0, &n, 1, 0, nullptr, v.data(), nullptr, nullptr, nullptr),
              TOLVAR_STATUS_READ_WARNING);
    EXPECT_EQ(n, 5000);
}

TEST_F(SimBench, GroundedInputWithOffsetReadsTheOffset) {
    bench.carriers[0].modules[0].input[0] = {sim::Shape::Dc, 0.0, 1e6, 0.0, 0.5};
    bench.carriers[0].modules[0].input[1] = {sim::Shape::Dc, 0.0, 1e6, 0.0, 0.5};
    Open();
    Time(1e-9, 8192, 0);
    struct Case {
        int ch;
        double range, offset;
        int imp, bw;
    } cases[] = {
        {0, 0.05, 0.03, 0, 0}, {0, 1.0, -0.6, 0, 4},   {1, 5.0, 2.0, 1, 2},  {1, 10.0, -7.5, 0, 3},
        {0, 20.0, 12.0, 0, 4}, {1, 50.0, -30.0, 0, 0}, {0, 0.25, 0.0, 1, 4},
    };
    for (const Case &c : cases) {
        Input(c.ch, c.range, c.offset, c.imp, c.bw);
        double mean = Mean(Acquire(c.ch, 8192));
        EXPECT_NEAR(mean, c.offset, 0.003 * c.range) << c.range << " V, offset " << c.offset;
    }
}

TEST_F(SimBench, SettingsAreCoercedAndPendingUntilConfig) {
    Open();
    struct {
        double dt, w, trig, dtOut, wOut, trigOut;
    } times[] = {
        {1e-9, 1024e-9, 512e-9, 1e-9, 1024e-9, 512e-9},  // valid values come back unchanged
        {0.3e-9, 1000 * 0.4e-9, 100e-9, 0.4e-9, 1024 * 0.4e-9, 102.4e-9},
        {3e-6, 1.0, 0.3, 1e-6, 1048576e-6, 0.299999488 - 0.000000128 * 0},
        {0.0, 10e-9, -1.0, 0.2e-9, 1024 * 0.2e-9, 0.0},
    };
    for (auto &t : times) {
        double dt = t.dt, w = t.w, trig = t.trig;
        ASSERT_EQ(tolvar_configTime(vi, &dt, &w, &trig), 0);
        EXPECT_DOUBLE_EQ(dt, t.dtOut);
        EXPECT_NEAR(w, t.wOut, t.wOut * 1e-12);
        double k = trig / (32 * dt);
        EXPECT_NEAR(k, std::round(k), 1e-6);
        EXPECT_LE(trig, w - 32 * dt + 1e-15);
        if (&t == &times[0] || &t == &times[1]) { EXPECT_NEAR(trig, t.trigOut, 1e-15); }
    }
    double r = 3.0, o = -9.0;
    ASSERT_EQ(tolvar_configInput(vi, 0, 1, 1, 0, 2, &r, &o), 0);
    EXPECT_EQ(r, 5.0);
    EXPECT_EQ(o, -5.0);
    double qr = 0;
    int16_t cpl = 9;
    ASSERT_EQ(tolvar_configInput_Q(vi, 0, nullptr, &cpl, nullptr, nullptr, &qr, nullptr), 0);
    EXPECT_EQ(qr, 5.0);  // the values set, as the driver corrected them, before they are applied
    EXPECT_EQ(cpl, 1);
    ASSERT_EQ(tolvar_config(vi), 0);
    ASSERT_EQ(tolvar_configInput_Q(vi, 0, nullptr, &cpl, nullptr, nullptr, &qr, nullptr), 0);
    EXPECT_EQ(cpl, 1);
    double big = 10.0;
    EXPECT_EQ(tolvar_configInput(vi, 0, 1, 0, 1, 0, &big, nullptr), TOLVAR_ERROR_IMPEDANCE);
    EXPECT_EQ(tolvar_configInput(vi, 0, 1, 0, 0, 7, nullptr, nullptr), TOLVAR_ERROR_PARAMETER);
    double over = 80.0;
    ASSERT_EQ(tolvar_configInput(vi, 1, 1, 0, 0, 0, &over, nullptr), 0);
    EXPECT_EQ(over, 50.0);
}

TEST_F(SimBench, InvalidSessionsGiveTheFixedErrorAndNeverMinusOne) {
    Open();
    uint32_t closed = 0;
    ASSERT_EQ(tolvar_init("SIM0::1::INSTR", 0, 0, &closed), 0);
    ASSERT_EQ(tolvar_close(closed), 0);
    for (uint32_t s : {0u, 1u, 2u, closed, carrier, 0xFFFFFFFFu}) {
        double d[4] = {1, 1, 1, 1};
        int16_t i16 = 0;
        uint16_t u16 = 0;
        uint32_t u32 = 0;
        int32_t n = 4;
        char text[256];
        void *p = nullptr;
        int32_t st[] = {
            tolvar_connect(s, carrier, 1, 0, 0),
            tolvar_close(s),
            tolvar_reset(s),
            tolvar_config(s),
            tolvar_configInput(s, 0, 1, 0, 0, 0, d, d + 1),
            tolvar_configInput_Q(s, 0, &i16, &i16, &i16, &i16, d, d),
            tolvar_configFncDidgit(s, 0, 0),
            tolvar_configMode(s, 0),
            tolvar_configBaseFreq(s, 0),
            tolvar_configInputEx(s, 0),
            tolvar_configTime(s, d, d + 1, d + 2),
            tolvar_configEvents(s, 0, 0, 0, 0, 0, d, d),
            tolvar_configTrigger(s, 0, 0),
            tolvar_ready_Q(s, &u16),
            tolvar_statL_Q(s, &u32),
            tolvar_stop(s),
            tolvar_trigger(s),
            tolvar_trigger_auto(s),
            tolvar_readWaveform(s, 0, 0, 0, &n, 1, 0, nullptr, d, nullptr, nullptr, nullptr),
            tolvar_self_test(s, &i16, text),
            tolvar_testOK_off(s, 1, &i16, text),
            tolvar_testMemory(s, 0, 0, 0, 0, 1024, &i16, text, nullptr, nullptr),
            tolvar_testCH(s, 1, 0, 0, 0, 1e-6, 1e-9, text, nullptr, nullptr),
            tolvar_setGenerator(s, 0, 1, 0, 1, d, 1e7),
            tolvar_offGenerator(s),
            tolvar_configLevels(s, 0, 1, d),
            tolvar_configL(s),
            tolvar_configACP(s, 0, 0, 0, nullptr),
            tolvar_configClbr20_50(s, 0, 0),
            tolvar_readDataRPZU(s, text, 4),
            tolvar_writeDataRPZU(s, text, 4),
        };
        for (int32_t x : st) EXPECT_EQ(x, TOLVAR_ERROR_INVALID_SESSION) << "session " << s;
        if (s != 0) {
            EXPECT_EQ(tolvar_dataRPZU_Q(s, &p, &n), TOLVAR_ERROR_INVALID_SESSION);
            EXPECT_EQ(tolvar_revision_query(s, text, text), TOLVAR_ERROR_INVALID_SESSION);
        }
    }
    // an unconnected session is told so
    uint32_t loose = 0;
    ASSERT_EQ(tolvar_init("SIM0::1::INSTR", 0, 0, &loose), 0);
    EXPECT_EQ(tolvar_config(loose), TOLVAR_ERROR_NOT_CONNECTED);
    EXPECT_EQ(tolvar_connect(loose, carrier, 2, 1, 0), TOLVAR_ERROR_NO_MODULE);
    EXPECT_EQ(tolvar_close(loose), 0);
    EXPECT_GT(vi, 1u);
    EXPECT_GT(carrier, 1u);
}

TEST_F(SimBench, SignalChainShapesTheInput) {
    // each case: bench signal on input 1, the input's settings, and what the record shows
    struct Case {
        const char *what;
        sim::SignalSpec signal;
        double range, offset;
        int imp, bw, coupling;
        double dt;
        double wantMean, wantPeakToPeak, tol;
    } cases[] = {
        {"DC level", {sim::Shape::Dc, 0, 1e6, 0.7, 0.5}, 1.0, 0.0, 0, 0, 0, 1e-9, 0.7, 0.0, 0.004},
        {"AC coupling takes the DC away",
         {sim::Shape::Sine, 0.5, 1e6, 0.7, 0.5},
         1.0,
         0.0,
         0,
         0,
         1,
         1e-9,
         0.0,
         1.0,
         0.01},
        {"square wave", {sim::Shape::Square, 0.4, 1e6, 0.1, 0.5}, 1.0, 0.0, 0, 0, 0, 1e-9, 0.1, 0.8, 0.01},
        {"pulse train with duty 0.25",
         {sim::Shape::Pulse, 1.0, 1e6, 0.0, 0.25},
         2.5,
         0.0,
         0,
         0,
         0,
         1e-9,
         0.25,
         1.0,
         0.01},
        {"20 MHz limit on 200 MHz", {sim::Shape::Sine, 1.0, 2e8, 0.0, 0.5}, 2.5, 0.0, 0, 4, 0, 0.2e-9, 0.0, 0.2, 0.03},
        {"clipped at the range", {sim::Shape::Sine, 3.0, 1e6, 0.0, 0.5}, 1.0, 0.0, 0, 0, 0, 1e-9, 0.0, 2.0, 0.01},
    };
    for (const Case &c : cases) {
        bench.carriers[0].modules[0].input[0] = c.signal;
        Open();
        Time(c.dt, 1 << 16, 0);
        Input(0, c.range, c.offset, c.imp, c.bw, c.coupling);
        std::vector<double> v = Acquire(0, 1 << 16);
        ASSERT_FALSE(v.empty());
        double mn = *std::min_element(v.begin(), v.end()), mx = *std::max_element(v.begin(), v.end());
        EXPECT_NEAR(Mean(v), c.wantMean, c.tol * c.range) << c.what;
        EXPECT_NEAR(mx - mn, c.wantPeakToPeak, 0.02 * c.range + c.tol * c.range) << c.what;
    }
    // test mode: a digital ramp instead of the converter
    Open();
    Time(1e-9, 8192, 0);
    Input(0, 1.0);
    ASSERT_EQ(tolvar_configMode(vi, 1), 0);
    std::vector<double> ramp = Acquire(0, 8192);
    ASSERT_EQ(ramp.size(), 8192u);
    for (size_t i = 1; i < 4096; ++i) ASSERT_NEAR(ramp[i] - ramp[i - 1], 1.0 / 2048, 1e-12) << i;
}

TEST_F(SimBench, MinimumDurationEventsSkipShortPulses) {
    bench.carriers[0].modules[0].input[0] = {sim::Shape::Pulse, 1.0, 1e6, 0.0, 0.1};  // 100 ns high
    Open();
    Time(1e-9, 2048, 512e-9);
    Input(0, 2.5);
    ASSERT_EQ(tolvar_configTrigger(vi, 1, 0), 0);
    // The pulses are high for 100 ns (duty 0.1 at 1 MHz). A minimum of 50 ns must trigger on them
    // and one of 200 ns must not.
    for (double minimum : {50e-9, 200e-9}) {
        double level = 0.5, param = minimum;
        ASSERT_EQ(tolvar_configEvents(vi, 0, 3, 0, 0, 0, &param, &level), 0);
        std::vector<double> v = Acquire(0, 2048, 0, 0.05);
        // An empty vector from Acquire stands for an acquisition that got no trigger, which is the
        // expected result for 200 ns only.
        EXPECT_EQ(v.empty(), minimum > 100e-9) << minimum;
        // In the pass without a trigger the acquisition is still waiting, so it is stopped here.
        ASSERT_EQ(tolvar_stop(vi), 0);
    }
}

TEST_F(SimBench, CalibrationMemoryIsKeptInTheBenchFile) {
    char path[] = "/tmp/simcalXXXXXX";
    close(mkstemp(path));
    // Only the unique name is kept. The module has to start without a file at that path, not with
    // the empty one mkstemp has created.
    std::remove(path);
    bench.carriers[0].modules[0].calibrationFile = path;
    Open();
    uint8_t image[3248];
    ASSERT_EQ(tolvar_readDataRPZU(vi, image, 3248), 0);
    // Changes one byte of the complete image, since the calibration memory is read and written
    // here as a whole block of 3248 bytes.
    image[0xA30] = 77;
    ASSERT_EQ(tolvar_writeDataRPZU(vi, image, 3248), 0);
    Open();  // a new bench loads the module's memory from the file
    uint8_t again[3248];
    ASSERT_EQ(tolvar_readDataRPZU(vi, again, 3248), 0);
    EXPECT_EQ(again[0xA30], 77);
    std::remove(path);
}

TEST_F(SimBench, SameSeedGivesTheSameSamples) {
    // Builds the whole bench anew for a seed and returns one noise record. Seed, signal and clock
    // are set again each time, so the seed is the only thing that differs between the calls.
    auto record = [&](uint64_t seed) {
        bench.seed = seed;
        bench.carriers[0].modules[0].input[1] = {sim::Shape::Noise, 0.2, 1e6, 0.1, 0.5};
        Open();
        ClockUseVirtual(true);  // restarts the virtual clock at its origin
        Time(2e-9, 4096, 1024e-9);
        Input(1, 1.0);
        return Acquire(1, 4096);
    };
    std::vector<double> a = record(7), b = record(7), c = record(8);
    // Rules out that the equality below passes merely because both records are empty.
    ASSERT_EQ(a.size(), 4096u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(SimBench, TextsForEveryStatus) {
    Open();
    char text[256];
    // The casts give the list a single element type, which the range loop needs to deduce it.
    for (int32_t st : {0, (int)TOLVAR_STATUS_CANCEL_READ, (int)TOLVAR_STATUS_READ_WARNING, (int)TOLVAR_ERROR_IMPEDANCE,
                       (int)TOLVAR_ERROR_SIMULATED, (int)VI_ERROR_LIBRARY_NFOUND}) {
        ASSERT_EQ(tolvar_error_message(0, st, text), 0);
        // The searched word is Russian for "unknown" and starts the fallback text, so finding it
        // would mean that a status has no text of its own.
        EXPECT_EQ(std::string(text).find("Неизвестная"), std::string::npos) << std::hex << st;
    }
    ASSERT_EQ(tolvar_error_message(vi, 0x12345, text), 0);
    // The fallback shows the code padded to eight hexadecimal digits.
    EXPECT_STREQ(text, "Неизвестная ошибка 0x00012345");
    char a[256], b[256];
    ASSERT_EQ(tolvar_revision_query(vi, a, b), 0);
    EXPECT_NE(std::string(b).find("45"), std::string::npos);
    ASSERT_EQ(pelkor_revision_query(0, a, b), 0);
    EXPECT_NE(std::string(a).find("PELKOR_32"), std::string::npos);
    ASSERT_EQ(pelkor_m_get_attribute(vi, PELKOR_ATTR_DESCRIPTION, a), 0);
    EXPECT_EQ(std::string(a), bench.carriers[0].description);
    char name[256];
    ASSERT_EQ(viGetAttribute(carrier, VI_ATTR_RSRC_NAME, name), 0);
    EXPECT_STREQ(name, "SIM0::1::INSTR");
}

TEST_F(SimBench, BenchFileDescribesCarriersPositionsAndFaults) {
    char path[] = "/tmp/simbenchXXXXXX";
    close(mkstemp(path));
    {
        std::ofstream f(path);
        f << "[bench]\nseed=5\nfail=tolvar_config,2,0xBFFC000A\n"
             "[carrier 1]\nresource=SIM0::1::INSTR\nposition1=0\nposition2=45\nposition3=12\n"
             "[carrier 2]\nresource=SIM1::4::INSTR\nposition1=45\n"
             "[module 1.2]\ninput1.shape=triangle\ninput1.amplitude=0.7\nnote.tolvar_self_test=АЦП канала 2: нет "
             "ответа\n";
    }
    sim::BenchSpec b = sim::DefaultBench();
    std::string err;
    ASSERT_TRUE(sim::LoadBench(path, b, &err)) << err;
    std::remove(path);
    bench = b;
    SimConfigure(bench);
    ASSERT_EQ(viOpenDefaultRM(&rm), 0);
    uint32_t list = 0, count = 0;
    char desc[256];
    ASSERT_EQ(viFindRsrc(rm, "?*INSTR", &list, &count, desc), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(desc, "SIM0::1::INSTR");
    ASSERT_EQ(viFindNext(list, desc), 0);
    EXPECT_STREQ(desc, "SIM1::4::INSTR");
    EXPECT_EQ(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);
    ASSERT_EQ(viOpen(rm, "SIM0::1::INSTR", 0, 0, &carrier), 0);
    uint16_t present = 9, type = 9;
    struct {
        uint16_t pos, present, type;
    } slots[] = {{1, 0, 0}, {2, 1, 45}, {3, 1, 12}, {4, 0, 0}};
    for (auto &s : slots) {
        ASSERT_EQ(pelkor_m_type_q(carrier, s.pos, &present, &type), 0);
        EXPECT_EQ(present, s.present);
        EXPECT_EQ(type, s.type);
    }
    ASSERT_EQ(tolvar_init("SIM0::1::INSTR", 1, 0, &vi), 0);
    EXPECT_EQ(tolvar_connect(vi, carrier, 1, 1, 0), TOLVAR_ERROR_NO_MODULE);
    EXPECT_EQ(tolvar_connect(vi, carrier, 3, 1, 0), TOLVAR_ERROR_NO_MODULE);
    ASSERT_EQ(tolvar_connect(vi, carrier, 2, 1, 0), 0);
    EXPECT_EQ(tolvar_config(vi), 0);
    EXPECT_EQ(tolvar_config(vi), TOLVAR_ERROR_SIMULATED);
    EXPECT_EQ(tolvar_config(vi), 0);
    int16_t result = 0;
    char text[256];
    EXPECT_EQ(tolvar_self_test(vi, &result, text), TOLVAR_STATUS_SELFTEST_NOTE);
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(text, "АЦП канала 2: нет ответа");
    b.visaMissing = true;
    SimConfigure(b);
    EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_LIBRARY_NFOUND);
    sim::BenchSpec broken;
    {
        std::ofstream f(path);
        f << "[module 1.9]\nerrors=1\n";
    }
    EXPECT_FALSE(sim::LoadBench(path, broken, &err));
    std::remove(path);
}

TEST_F(SimBench, SelfTestsPassAndReportMissingCables) {
    bench.carriers[0].modules[0].cable[2] = false;
    Open();
    int16_t result = 9;
    char text[256];
    EXPECT_EQ(tolvar_self_test(vi, &result, text), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tolvar_testOK_off(vi, 1, &result, text), 0);
    EXPECT_EQ(tolvar_testOK_off(vi, 3, &result, text), TOLVAR_STATUS_SELFTEST_NOTE_2);
    EXPECT_NE(std::string(text).find("ЗАПУСК ВХ"), std::string::npos);
    CancelAt cancel{4096};
    EXPECT_EQ(tolvar_testMemory(vi, 1, 0, 0, 0, 100000, &result, text, CancelCallback, &cancel),
              TOLVAR_STATUS_CANCEL_READ);
    EXPECT_EQ(cancel.calls, 4);
    CancelAt all{0};
    EXPECT_EQ(tolvar_testMemory(vi, 2, 1, 1, 0, 10000, &result, text, CancelCallback, &all), 0);
    EXPECT_EQ(all.calls, 10);
    EXPECT_EQ(all.last, 10000);
    for (int16_t t : {1, 2, 4})
        EXPECT_EQ(tolvar_testCH(vi, t, 0, 10, 0, 1e-6, 1e-9, text, nullptr, nullptr), 0) << text;
    // gain codes far off on the 5 V range of input 2: the range check names that range
    void *p = nullptr;
    int32_t size = 0;
    ASSERT_EQ(tolvar_dataRPZU_Q(vi, &p, &size), 0);
    auto *image = static_cast<uint8_t *>(p);
    for (int n = 0; n < 4; ++n) image[0xB70 + 80 * n + 2 * (20 + 6 * 2)] = 20;
    EXPECT_EQ(tolvar_testCH(vi, 1, 1, 10, 1, 1e-6, 1e-9, text, nullptr, nullptr), TOLVAR_STATUS_SELFTEST_NOTE);
    EXPECT_NE(std::string(text).find("канал 2"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find(" 5 В"), std::string::npos) << text;
    EXPECT_EQ(std::string(text).find("2.5 В"), std::string::npos) << text;
}

TEST_F(SimBench, CalibrationMemoryIsLiveAndWrittenOnRequest) {
    Open();
    void *p = nullptr;
    int32_t size = 0;
    // The image can be had without a session, and the pointer must be the same one that a
    // connected session gets.
    ASSERT_EQ(tolvar_dataRPZU_Q(0, &p, &size), 0);
    EXPECT_EQ(size, TOLVAR_CALIBRATION_IMAGE_SIZE);
    void *q = nullptr;
    ASSERT_EQ(tolvar_dataRPZU_Q(vi, &q, &size), 0);
    EXPECT_EQ(p, q);
    auto *image = static_cast<uint8_t *>(p);
    uint8_t memory[3248];
    ASSERT_EQ(tolvar_readDataRPZU(vi, memory, 3248), 0);
    EXPECT_EQ(std::memcmp(memory, image, 3248), 0);
    // the default codes of a near-factory module lie near their nominal values
    auto u16 = [&](int off, int el) { return image[off + 2 * el] | image[off + 2 * el + 1] << 8; };
    EXPECT_NEAR(u16(0x530, 0), 32768, 500);
    EXPECT_NEAR(u16(0xA30, 0), 128, 60);
    EXPECT_NEAR(u16(0x580, 0), 2048, 100);
    // Flipping a bit makes sure that the byte differs from the stored one, whatever its value was.
    image[0x530] ^= 0x40;  // the panel edits in place; the module's memory keeps its codes
    ASSERT_EQ(tolvar_readDataRPZU(vi, memory, 3248), 0);
    EXPECT_NE(memory[0x530], image[0x530]);
    ASSERT_EQ(tolvar_writeDataRPZU(vi, image, 3248), 0);
    ASSERT_EQ(tolvar_readDataRPZU(vi, memory, 3248), 0);
    EXPECT_EQ(memory[0x530], image[0x530]);
    bench.carriers[0].modules[0].imageCopy = true;
    Open();
    // With imageCopy set, the call returns a non-zero status and still supplies a pointer, so a
    // caller can't take that status as a sign that there is no image.
    EXPECT_NE(tolvar_dataRPZU_Q(vi, &q, &size), 0);
    EXPECT_NE(q, nullptr);
}

}  // namespace
