// The demonstration record: a 1 V sine of 50 periods in the first half, zeros after; in memory,
// or chunk by chunk into the swap file with its overview; a stop leaves it incomplete.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/session.h"
#include "platform/ui/ui.h"
#include "views/run_loop.h"
#include "views/sample_store.h"

namespace {

namespace fs = std::filesystem;

class DemoSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiEnsureApplication();
        r = NewSessionRecord();
        ASSERT_NE(r, nullptr);
        dir = fs::temp_directory_path() / ("zarvik_demo_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        r->WorkingDirectory = dir.string();
        s = &r->Signals[0][0];
        s->Name = "C1";
        s->Session = r;
        CreateSignalStorage(r, s);
        r->RunningFlag = 1;  // as inside a read: the stop checks let it go on
    }
    void TearDown() override {
        DeleteSignalStorage(r, s);
        FreeSessionRecord(r);
        fs::remove_all(dir);
    }
    void Record(uint32_t points, double dt) {
        r->Config.Timebases[0].Points = points;
        r->Config.Timebases[0].SampleInterval = dt;
        r->Config.Timebases[1].SampleInterval = 1.0 / (points * dt);
    }
    SessionRecord *r = nullptr;
    SignalRecord *s = nullptr;
    fs::path dir;
};

TEST_F(DemoSignalTest, InMemoryFiftyPeriodsThenZeros) {
    Record(1024, 1e-9);
    ASSERT_NE(s->Stores[0].Buffer, nullptr);
    EXPECT_EQ(GenerateDemoSignal(r, s, 0), 1);
    const double *b = s->Stores[0].Buffer;
    for (int i = 0; i < 512; i += 7) EXPECT_NEAR(b[i], std::sin(2 * M_PI * 100.0 / 1024.0 * i), 1e-9) << i;
    for (int i = 512; i < 1024; ++i) ASSERT_EQ(b[i], 0.0) << i;
    EXPECT_EQ(s->Stores[0].Complete, 0);  // the read marks it from the result
}

TEST_F(DemoSignalTest, LongRecordGoesToTheSwapFileWithItsOverview) {
    constexpr uint32_t kLong = 16777216;
    Record(kLong, 0.2e-9);
    EXPECT_EQ(GenerateDemoSignal(r, s, 0), 1);
    EXPECT_EQ(fs::file_size(s->Stores[0].DataPath), uint64_t(kLong) * 8);
    EXPECT_EQ(fs::file_size(s->Stores[0].OverviewPath), 16384u * 8);
    EXPECT_EQ(s->Stores[0].HasOverview, 1);
    // Sample 1 of the sine and the first overview values: block 0 its minimum, block 1 its maximum.
    FILE *f = std::fopen(s->Stores[0].DataPath.c_str(), "rb");
    double v[2] = {};
    ASSERT_EQ(std::fread(v, 8, 2, f), 2u);
    std::fclose(f);
    EXPECT_NEAR(v[1], std::sin(2 * M_PI * 100.0 / kLong), 1e-12);
    f = std::fopen(s->Stores[0].OverviewPath.c_str(), "rb");
    double o[2] = {};
    ASSERT_EQ(std::fread(o, 8, 2, f), 2u);
    std::fclose(f);
    EXPECT_EQ(o[0], 0.0);  // the rising sine's least value in the first block is its start
    EXPECT_NEAR(o[1], std::sin(2 * M_PI * 100.0 / kLong * 2047), 1e-12);
}

TEST_F(DemoSignalTest, AStopAfterTheFirstChunkLeavesNoOverview) {
    Record(16777216, 0.2e-9);
    PostDeferredCall([this] { r->RunningFlag = 0; });  // seen by the first chunk's stop check
    EXPECT_EQ(GenerateDemoSignal(r, s, 0), 0);
    EXPECT_EQ(s->Stores[0].HasOverview, 0);
    EXPECT_EQ(fs::file_size(s->Stores[0].DataPath), 8388608u * 8);
    EXPECT_EQ(fs::file_size(s->Stores[0].OverviewPath), 0u);
}

TEST_F(DemoSignalTest, NoBufferOrNoSwapFileGivesNothing) {
    Record(1024, 1e-9);
    double *buffer = s->Stores[0].Buffer;
    s->Stores[0].Buffer = nullptr;
    EXPECT_EQ(GenerateDemoSignal(r, s, 0), 0);
    s->Stores[0].Buffer = buffer;
    Record(16777216, 0.2e-9);
    s->Stores[0].DataPath = (dir / "missing" / "C1.wfm").string();
    EXPECT_EQ(GenerateDemoSignal(r, s, 0), 0);
}

}  // namespace
