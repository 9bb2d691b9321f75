/*
 * Checks the clock in both modes: virtual, where waits return at once and only move Timer and the
 * wall date on, and real, where they take their time; a fixture switches the virtual mode on
 * before each of its tests and off again after it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock/clock.h"

namespace {

struct VirtualClock : ::testing::Test {
    void SetUp() override { ClockUseVirtual(true); }
    void TearDown() override { ClockUseVirtual(false); }
};

TEST_F(VirtualClock, TenSecondDelayReturnsAtOnceAndMovesTheClock) {
    auto wallStart = std::chrono::steady_clock::now();
    double t0 = Timer();
    Delay(10.0);
    SleepMs(250);
    double waited = Timer() - t0;
    EXPECT_NEAR(waited, 10.25, 1e-9);
    EXPECT_LT(std::chrono::steady_clock::now() - wallStart, std::chrono::seconds(2));
}

TEST_F(VirtualClock, StandsStillWithoutWaitsAndIgnoresNegativeDelays) {
    double t0 = Timer();
    // This sleep goes past the clock's own functions, so virtual time must not notice it.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Delay(-3.0);
    EXPECT_EQ(Timer(), t0);
}

TEST_F(VirtualClock, WallDateMovesOnWithVirtualTime) {
    double before = CurrentDateTimeNumber();
    Delay(3600.0);
    EXPECT_NEAR(CurrentDateTimeNumber() - before, 3600.0, 1.0);
}

TEST(RealClock, MeasuresRealTime) {
    ClockUseVirtual(false);
    double t0 = Timer();
    Delay(0.02);
    // No upper bound, since a busy machine may wake late.
    EXPECT_GE(Timer() - t0, 0.019);
}

TEST(RealClock, DateTimeFieldsAreInRange) {
    ClockDateTime d = CurrentDateTime();
    EXPECT_GE(d.year, 2020);
    EXPECT_GE(d.month, 1);
    EXPECT_LE(d.month, 12);
    EXPECT_GE(d.second, 0.0);
    // Leaves room for a leap second.
    EXPECT_LT(d.second, 61.0);
}

}  // namespace
