// The recording fake: exact call logs, scripted results and hooks, in place of the real drivers.
#include <gtest/gtest.h>

#include <cstdio>

#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"
#include "sim/fake.h"

namespace {

class Fake : public ::testing::Test {
protected:
    // The log, the queues and the default statuses are reached through free functions and outlast
    // a single test. Without the reset, a test comparing the full log would also see the calls of
    // the tests before it.
    void SetUp() override { fake::Reset(); }
};

TEST_F(Fake, LogsArgumentsPointedValuesAndWriteBacks) {
    uint32_t vi = 0;
    ASSERT_EQ(tolvar_init("SIM0::1::INSTR", 1, 0, &vi), 0);
    EXPECT_EQ(vi, 0x100u);  // a fake session, not one of the simulator's
    // The queued value is written back by the next call that passes a range. The second
    // tolvar_configInput call passes null there, and its log line shows no write-back.
    fake::QueueValue("tolvar_configInput", "range", {10.0});
    double range = 7.0, offset = -0.5;
    ASSERT_EQ(tolvar_configInput(vi, 1, 1, 0, 0, 4, &range, &offset), 0);
    EXPECT_EQ(range, 10.0);
    ASSERT_EQ(tolvar_configInput(vi, 0, 1, 1, 1, 2, nullptr, &offset), 0);
    double levels[2] = {2048, 1024};
    ASSERT_EQ(tolvar_configLevels(vi, 2, 1, levels), 0);
    // A star marks the value found behind a pointer at the time of the call, so the first line has
    // the 7 that was passed and, after the arrow, the 10 written back. Arrays are logged with as
    // many values as the count argument says.
    EXPECT_EQ(fake::Log(),
              "tolvar_init(\"SIM0::1::INSTR\", 1, 0, out) -> vi=256 = 0\n"
              "tolvar_configInput(256, 1, 1, 0, 0, 4, *=7, *=-0.5) -> range=10 = 0\n"
              "tolvar_configInput(256, 0, 1, 1, 1, 2, null, *=-0.5) = 0\n"
              "tolvar_configLevels(256, 2, 1, [2048 1024]) = 0\n");
}

TEST_F(Fake, ScriptedStatusesValuesAndHooks) {
    fake::QueueStatus("tolvar_ready_Q", {0, 0, (int32_t)TOLVAR_ERROR_NO_DATA});
    fake::QueueValue("tolvar_ready_Q", "state", {0, 1});
    fake::SetDefaultStatus("tolvar_stop", (int32_t)0xBFFC0001);
    int stops = 0;
    fake::Hook("tolvar_ready_Q", 2, [&] { stops = (int)fake::CallsOf("tolvar_stop").size() + 100; });
    uint16_t state = 9;
    EXPECT_EQ(tolvar_ready_Q(5, &state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(tolvar_ready_Q(5, &state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(stops, 100);
    state = 7;
    EXPECT_EQ(tolvar_ready_Q(5, &state), TOLVAR_ERROR_NO_DATA);
    EXPECT_EQ(state, 7);  // a failing call writes nothing back
    EXPECT_EQ(tolvar_stop(5), (int32_t)0xBFFC0001);
    EXPECT_EQ(tolvar_stop(5), (int32_t)0xBFFC0001);
    EXPECT_EQ(fake::Names(), (std::vector<std::string>{"tolvar_ready_Q", "tolvar_ready_Q", "tolvar_ready_Q",
                                                       "tolvar_stop", "tolvar_stop"}));
    uint16_t present = 0, type = 0;
    fake::QueueValue("pelkor_m_type_q", "present", {0});
    EXPECT_EQ(pelkor_m_type_q(3, 2, &present, &type), 0);
    EXPECT_EQ(present, 0);
    EXPECT_EQ(type, 45);
}

// Here the user pointer leads to a bare threshold, and the read is cancelled at the first report
// that reaches it.
int32_t StopAt(uint32_t, void *user, int32_t, int32_t done) {
    return done >= *static_cast<int32_t *>(user) ? TOLVAR_STATUS_CANCEL_READ : 0;
}

TEST_F(Fake, ReadsDeliverScriptedSamplesIntoBuffersAndFiles) {
    fake::SetWaveform([](int input, uint32_t i) { return input * 100.0 + i; });
    double buf[8] = {};
    int32_t n = 8;
    double level = 0;
    ASSERT_EQ(tolvar_readWaveform(9, 1, 1000, 0, &n, 1, 0, &level, buf, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(buf[7], 107.0);
    EXPECT_EQ(level, 103.5);
    FILE *data = std::tmpfile(), *ov = std::tmpfile();
    int32_t stop = 3000, pts = 10000;
    EXPECT_EQ(tolvar_readWaveform(9, 0, 0, 0, &pts, 2, 0, nullptr, data, ov, StopAt, &stop), TOLVAR_STATUS_CANCEL_READ);
    EXPECT_EQ(pts, 3072);
    EXPECT_EQ(std::ftell(data), 3072 * 8);
    std::rewind(ov);
    double o[3];
    ASSERT_EQ(std::fread(o, 8, 3, ov), 3u);
    EXPECT_EQ(o[0], 0.0);     // minimum of block 0
    EXPECT_EQ(o[1], 2047.0);  // maximum of block 1
    EXPECT_EQ(o[2], 2048.0);
    std::fclose(data);
    std::fclose(ov);
    EXPECT_EQ(
        fake::CallsOf("tolvar_readWaveform")[1].Text(),
        "tolvar_readWaveform(9, 0, 0, 0, *=10000, 2, 0, null, file, file, callback, user) -> points=3072 = 0x3FFC0803");
}

TEST_F(Fake, CalibrationImageIsHandedOutInPlaceOrForCopying) {
    void *image = nullptr;
    int32_t size = 0;
    EXPECT_EQ(tolvar_dataRPZU_Q(0, &image, &size), 0);
    EXPECT_EQ(image, fake::Image().data());
    EXPECT_EQ(size, 3248);
    fake::SetImageResult(1);
    EXPECT_EQ(tolvar_dataRPZU_Q(0, &image, &size), 1);
    // Image returns the buffer itself and not a copy, so this edit is part of what is written
    // next. Memory shows the byte only after tolvar_writeDataRPZU.
    fake::Image()[5] = 0x42;
    ASSERT_EQ(tolvar_writeDataRPZU(300, fake::Image().data(), 3248), 0);
    EXPECT_EQ(fake::Memory()[5], 0x42);
}

}  // namespace
