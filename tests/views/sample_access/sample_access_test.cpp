// The sample accessor and the two search routines of the cursors, over records in memory and on
// file: which path serves a call, the factor it reports, who owns the block, and that nothing is
// read past the record.
#include "views/sample_access.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/session.h"

namespace {

namespace fs = std::filesystem;

class SampleAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        r = NewSessionRecord();
        ASSERT_NE(r, nullptr);
        dir = fs::temp_directory_path() / ("zarvik_access_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        s = &r->Signals[0][0];
        s->Name = "C1";
        s->Session = r;
        s->Range = 5.12;
        s->Stores[0].DataPath = (dir / "C1.wfm").string();
        s->Stores[0].OverviewPath = (dir / "C1_o.wfm").string();
        s->Stores[1].DataPath = (dir / "C1.fft").string();
        r->Config.SampleType = 0;
        r->Config.SampleWidth = 8;
        r->Config.InterpolationOn = 1;
        InMemory(1024, [](int64_t i) { return 2.0 * double(i) + 1.0; });
    }
    void TearDown() override {
        s->Stores[0].Buffer = nullptr;
        FreeSessionRecord(r);
        fs::remove_all(dir);
    }
    template <class F>
    void InMemory(int64_t points, F f) {
        memory.assign(size_t(points), 0.0);
        for (int64_t i = 0; i < points; ++i) memory[size_t(i)] = f(i);
        s->Stores[0].Buffer = memory.data();
        s->Stores[0].Points = uint32_t(points);
        r->Config.Timebases[0].Points = uint32_t(points);
    }
    // A sparse sample file of `points` doubles with the given values written at their indices.
    void OnFile(const std::string &path, int64_t points, const std::vector<std::pair<int64_t, double>> &values) {
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), off_t(points) * 8), 0);
        for (auto [i, v] : values) {
            fseeko(f, off_t(i) * 8, SEEK_SET);
            std::fwrite(&v, 8, 1, f);
        }
        std::fclose(f);
    }
    void Overview(int64_t values) {
        std::vector<double> v(static_cast<size_t>(values));
        for (int64_t i = 0; i < values; ++i) v[size_t(i)] = double(i);
        FILE *f = std::fopen(s->Stores[0].OverviewPath.c_str(), "wb");
        std::fwrite(v.data(), 8, v.size(), f);
        std::fclose(f);
        s->Stores[0].HasOverview = 1;
    }
    void LongRecord(int64_t points) {
        r->Config.Timebases[0].Points = uint32_t(points);
        s->Stores[0].Points = uint32_t(points);
        s->Stores[0].Buffer = nullptr;
        OnFile(s->Stores[0].DataPath, points, {{0, 7.0}, {8388607, 8.0}, {8388608, 9.0}, {points - 1, 10.0}});
        Overview(points / 1024);
    }
    SessionRecord *r = nullptr;
    SignalRecord *s = nullptr;
    fs::path dir;
    std::vector<double> memory;
};

struct Served {
    int32_t result;
    int64_t count;
    double factor;
    double *samples;
};

Served Get(SessionRecord *r, SignalRecord *s, int store, int full, int64_t start, int64_t count) {
    Served out{0, count, 0.0, nullptr};
    out.result = GetSampleRange(r, s, store, full, start, &out.count, &out.factor, &out.samples);
    return out;
}

TEST_F(SampleAccessTest, WindowsInMemoryAreServedInPlaceOrInterpolated) {
    // 512 samples: the spline at the samples themselves.
    Served a = Get(r, s, 0, 0, 100, 512);
    ASSERT_EQ(a.result, 1);
    EXPECT_EQ(a.count, 512);
    EXPECT_DOUBLE_EQ(a.factor, 1.0);
    EXPECT_FALSE(IsSignalMemory(r, a.samples));
    for (int i = 0; i < 512; i += 37) EXPECT_NEAR(a.samples[i], memory[size_t(100 + i)], 1e-9) << i;
    ReleaseSampleBlock(r, &a.samples);

    // 513: the memory buffer itself.
    Served b = Get(r, s, 0, 0, 100, 513);
    ASSERT_EQ(b.result, 1);
    EXPECT_EQ(b.samples, memory.data() + 100);
    EXPECT_EQ(b.count, 513);
    EXPECT_DOUBLE_EQ(b.factor, 1.0);
    ReleaseSampleBlock(r, &b.samples);  // not freed: the buffer stays
    EXPECT_EQ(memory[100], 201.0);

    // 100: K = 5 over d = 5.12, 500 values reported. A spline through a straight line is that
    // line, so value j lies at 2 (start + j / 5.12) + 1.
    Served c = Get(r, s, 0, 0, 10, 100);
    ASSERT_EQ(c.result, 1);
    EXPECT_EQ(c.count, 500);
    EXPECT_DOUBLE_EQ(c.factor, 1.0 / 5.12);
    for (int j = 0; j < 500; j += 23) EXPECT_NEAR(c.samples[j], 2.0 * (10.0 + j / 5.12) + 1.0, 1e-9) << j;
    ReleaseSampleBlock(r, &c.samples);
}

TEST_F(SampleAccessTest, HalfWayValuesFollowTheNaturalSplineOfTheSamples) {
    // A unit spike at sample 1. Window of 256: 512 samples through the spline, d = 2, so value 2k+1
    // lies half-way between samples k and k+1, where a cubic piece gives
    // (y_k + y_k+1) / 2 - (M_k + M_k+1) / 16 with M the second derivatives of the natural spline:
    // 4 M_i + M_i-1 + M_i+1 = 6 (y_i-1 - 2 y_i + y_i+1), M_0 = M_511 = 0 (solved here directly).
    InMemory(1024, [](int64_t i) { return i == 1 ? 1.0 : 0.0; });
    const int n = 512;
    std::vector<double> b(n, 4.0), d(n, 0.0), m(n, 0.0);
    d[0] = 6.0;  // row 0 is unused (M_0 = 0); rows 1 and 2 see the spike
    d[1] = -12.0;
    d[2] = 6.0;
    for (int i = 2; i < n - 1; ++i) {
        b[i] -= 1.0 / b[i - 1];
        d[i] -= d[i - 1] / b[i - 1];
    }
    m[n - 2] = d[n - 2] / b[n - 2];
    for (int i = n - 3; i >= 1; --i) m[i] = (d[i] - m[i + 1]) / b[i];
    Served h = Get(r, s, 0, 0, 0, 256);
    ASSERT_EQ(h.result, 1);
    EXPECT_EQ(h.count, 512);
    EXPECT_DOUBLE_EQ(h.factor, 0.5);
    EXPECT_NEAR(h.samples[2], 1.0, 1e-12);  // at sample 1 itself
    EXPECT_NEAR(h.samples[1], 0.5 - (m[0] + m[1]) / 16.0, 1e-9);
    EXPECT_NEAR(h.samples[3], 0.5 - (m[1] + m[2]) / 16.0, 1e-9);
    EXPECT_NEAR(h.samples[5], 0.0 - (m[2] + m[3]) / 16.0, 1e-9);
    ReleaseSampleBlock(r, &h.samples);
}

TEST_F(SampleAccessTest, InterpolationStaysOffForSpectraAndCalibrationAndInsideTheRecord) {
    OnFile(s->Stores[1].DataPath, 1024, {{5, 3.5}});
    r->Config.Timebases[1].Points = 1024;
    s->Stores[1].Points = 1024;
    Served spectrum = Get(r, s, 1, 0, 0, 100);
    ASSERT_EQ(spectrum.result, 1);
    EXPECT_EQ(spectrum.count, 100);
    EXPECT_DOUBLE_EQ(spectrum.factor, 1.0);
    EXPECT_EQ(spectrum.samples[5], 3.5);
    EXPECT_FALSE(IsSignalMemory(r, spectrum.samples));
    ReleaseSampleBlock(r, &spectrum.samples);

    r->CalibrationMode = 1;
    Served calibration = Get(r, s, 0, 0, 10, 100);
    EXPECT_EQ(calibration.samples, memory.data() + 10);
    EXPECT_DOUBLE_EQ(calibration.factor, 1.0);
    r->CalibrationMode = 0;

    // The last ten samples: the margin is the last sample repeated, nothing past the buffer is
    // read (the buffer is exactly the record).
    Served end = Get(r, s, 0, 0, 1014, 10);
    ASSERT_EQ(end.result, 1);
    EXPECT_NEAR(end.samples[0], memory[1014], 1e-9);
    ReleaseSampleBlock(r, &end.samples);
    // In memory, a window that reaches past the end is cut to the record; one beyond it fails.
    Served cut = Get(r, s, 0, 0, 1000, 600);
    EXPECT_EQ(cut.count, 24);
    EXPECT_EQ(Get(r, s, 0, 0, 1024, 600).result, 0);
    s->Stores[0].Buffer = nullptr;
    EXPECT_EQ(Get(r, s, 0, 0, 0, 600).result, 0);
}

TEST_F(SampleAccessTest, LongRecordsOnFileComeFromTheOverviewOrAtFullResolution) {
    constexpr int64_t kLong = 16777216;
    LongRecord(kLong);
    // Plot call over the whole record: 16,384 overview values.
    Served plot = Get(r, s, 0, 0, 0, kLong);
    ASSERT_EQ(plot.result, 1);
    EXPECT_EQ(plot.count, 16384);
    EXPECT_DOUBLE_EQ(plot.factor, 1024.0);
    EXPECT_EQ(plot.samples[16383], 16383.0);
    ReleaseSampleBlock(r, &plot.samples);
    // Engine call: every sample, across the chunk boundary.
    Served engine = Get(r, s, 0, 1, 0, kLong);
    ASSERT_EQ(engine.result, 1);
    EXPECT_EQ(engine.count, kLong);
    EXPECT_DOUBLE_EQ(engine.factor, 1.0);
    EXPECT_EQ(engine.samples[0], 7.0);
    EXPECT_EQ(engine.samples[8388607], 8.0);
    EXPECT_EQ(engine.samples[8388608], 9.0);
    EXPECT_EQ(engine.samples[kLong - 1], 10.0);
    ReleaseSampleBlock(r, &engine.samples);
    // A window of exactly 8,388,608 samples: full resolution even for a plot.
    Served window = Get(r, s, 0, 0, 8388608, 8388608);
    ASSERT_EQ(window.result, 1);
    EXPECT_EQ(window.count, 8388608);
    EXPECT_DOUBLE_EQ(window.factor, 1.0);
    EXPECT_EQ(window.samples[0], 9.0);
    ReleaseSampleBlock(r, &window.samples);
    // The overview rounds its first value half up and stops at the end of its file.
    Served tail = Get(r, s, 0, 0, 16383 * 1024 - 512, 8388608 + 2048);
    ASSERT_EQ(tail.result, 1);
    EXPECT_EQ(tail.count, 1);
    EXPECT_EQ(tail.samples[0], 16383.0);
    ReleaseSampleBlock(r, &tail.samples);
    // Without an overview the plot call is refused.
    s->Stores[0].HasOverview = 0;
    EXPECT_EQ(Get(r, s, 0, 0, 0, kLong).result, 0);
}

TEST_F(SampleAccessTest, ShortOrMissingSwapFilesDeliverWhatTheyHold) {
    r->Config.Timebases[0].Points = 16777216;
    s->Stores[0].Points = 16777216;
    OnFile(s->Stores[0].DataPath, 1000, {{999, 4.0}});
    Served shortRead = Get(r, s, 0, 1, 0, 2000);
    ASSERT_EQ(shortRead.result, 1);
    EXPECT_EQ(shortRead.count, 1000);
    EXPECT_EQ(shortRead.samples[999], 4.0);
    ReleaseSampleBlock(r, &shortRead.samples);
    EXPECT_EQ(Get(r, s, 0, 1, 5000, 2000).result, 0);  // nothing past the data
    fs::remove(s->Stores[0].DataPath);
    Served missing = Get(r, s, 0, 1, 0, 2000);
    EXPECT_EQ(missing.result, 0);
    ReleaseSampleBlock(r, &missing.samples);
}

struct StepCase {
    const char *name;
    int64_t index, limit;
    int64_t expectedIndex;
    double expectedValue;
};

class SampleStepTest : public SampleAccessTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(SampleStepTest, StepsToTheNearestSampleWithinTheThreshold) {
    // Range 5.12: threshold 0.01.
    const std::vector<double> v = {0.0, 0.5, 0.3, 0.005, 0.7, 0.9, 0.0, 0.8};
    InMemory(int64_t(v.size()), [&](int64_t i) { return v[size_t(i)]; });
    const StepCase &c = GetParam();
    for (int onFile = 0; onFile < 2; ++onFile) {
        if (onFile) {
            std::vector<std::pair<int64_t, double>> values;
            for (size_t i = 0; i < v.size(); ++i) values.push_back({int64_t(i), v[i]});
            OnFile(s->Stores[0].DataPath, int64_t(v.size()), values);
            r->Config.Timebases[0].Points = 16777216;
            r->Config.SampleWidth = 4;  // reset from the sample type
        }
        int64_t index = c.index;
        const double value = FindSampleStep(r, s, 0, &index, 0, c.limit);
        EXPECT_EQ(index, c.expectedIndex) << c.name << " file " << onFile;
        EXPECT_DOUBLE_EQ(value, c.expectedValue) << c.name << " file " << onFile;
    }
    EXPECT_EQ(r->Config.SampleWidth, 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleStepTest,
                         ::testing::Values(StepCase{"up", 0, 7, 3, 0.005}, StepCase{"down", 6, 0, 3, 0.005},
                                           StepCase{"at the limit", 4, 4, 4, 0.7},
                                           StepCase{"none within", 1, 2, 1, 0.3},
                                           StepCase{"limit past the end", 4, 100, 4, 0.8}),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(SampleAccessTest, PeakSearchHonoursTheExcludeRule) {
    // Peaks at 10 (3.0), 30 (2.0), 50 (1.0) and 70 (2.0) on a zero line.
    InMemory(100, [](int64_t i) { return i == 10 ? 3.0 : i == 30 ? 2.0 : i == 50 ? 1.0 : i == 70 ? 2.0 : 0.0; });
    struct Case {
        int64_t index, from, to, exclude;
        int64_t expectedIndex;
        double expectedValue;
    };
    const Case cases[] = {
        {0, 0, 100, -1, 10, 3.0},   // no exclusion: the highest
        {10, 0, 100, 10, 70, 2.0},  // not the excluded one, not above the start; the later of a tie
        {70, 0, 100, 70, 30, 2.0},
        {50, 0, 100, 50, 50, 1.0},  // start value 1.0: the only peak not above it is excluded
        {10, 10, 100, 0, 70, 2.0},  // exclude 0 is sample `from` itself
        {5, 5, 6, -1, 5, 0.0},      // a range of one sample: nothing searched
    };
    for (const Case &c : cases) {
        int64_t index = c.index;
        const double value = FindSamplePeak(r, s, 0, &index, c.from, c.to, c.exclude);
        EXPECT_EQ(index, c.expectedIndex) << c.index << " " << c.exclude;
        EXPECT_DOUBLE_EQ(value, c.expectedValue) << c.index << " " << c.exclude;
    }
}

TEST_F(SampleAccessTest, AveragingReplacesEachSampleByTheMeanOfTheNextOnes) {
    std::vector<double> v = {1, 2, 3, 4, 5};
    AverageSamples(int64_t(v.size()), v.data());
    EXPECT_EQ(v, (std::vector<double>{2.5, 3.5, 4.5, 5.0, 5.0}));
}

}  // namespace
