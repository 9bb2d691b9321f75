// The time-base arithmetic, one table per function, the expected values worked out by hand from
// the rules (table of 13 intervals, records of 1,024 to 2^30 points, 32-sample trigger grid).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/session.h"
#include "platform/ui/ui.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/window_fixtures.h"
#include "ui/gp.h"
#include "views/timebase.h"
#include "views/timebase_tables.h"

namespace {

constexpr uint32_t kMax = 1u << 30;

TEST(TimebaseArithmetic, LookUpGivesTheEntryNotBelowAndItsNeighbours) {
    struct Case {
        double value, entry, previous, next;
    } cases[] = {
        {0.0, 0.2e-9, 0.2e-9, 0.4e-9},   // nothing below the first entry
        {-1.0, 0.2e-9, 0.2e-9, 0.4e-9},  // nor for a negative value
        {0.25e-9, 0.4e-9, 0.2e-9, 0.8e-9},
        {1e-9, 1e-9, 0.8e-9, 2e-9},  // an entry is its own look-up
        {3e-9, 5e-9, 2e-9, 10e-9},
        {1e-6, 1e-6, 500e-9, 1e-6},  // the last entry is held at the end
        {10.0, 1e-6, 500e-9, 1e-6},
        {1.0 / (976.5625 * 2048), 500e-9, 200e-9, 1e-6},  // 1 / (df N) within an ulp of 500 ns
    };
    for (const Case &c : cases) {
        double previous = 0, next = 0;
        EXPECT_EQ(LookUpSampleInterval(c.value, &previous, &next), c.entry) << c.value;
        EXPECT_EQ(previous, c.previous) << c.value;
        EXPECT_EQ(next, c.next) << c.value;
    }
    EXPECT_EQ(LookUpSampleInterval(std::numeric_limits<double>::quiet_NaN()), 1e-6);
}

TEST(TimebaseArithmetic, PowersOfTwoWithinTheirLimits) {
    struct Case {
        double value, min, max;
        uint32_t expected;
    } cases[] = {
        {0, 1024, kMax, 1024},
        {1025, 1024, kMax, 2048},
        {2048, 1024, kMax, 2048},
        {1e12, 1024, kMax, kMax},
        {3, 1, 16, 4},
        {-7, 1024, kMax, 1024},
        {std::numeric_limits<double>::quiet_NaN(), 1024, kMax, 1024},
        {4.096e-7 / 2e-10, 1024, kMax, 2048},  // a quotient that is a power of two gives itself
    };
    for (const Case &c : cases) EXPECT_EQ(RoundUpToPowerOfTwo(c.value, c.min, c.max), c.expected) << c.value;

    struct Doubling {
        double value, min, max, expected;
    } doubling[] = {{3e-9, 1e-9, 1e-6, 4e-9}, {0.5, 1, 8, 1}, {100, 1, 8, 8}, {5, 1.5, 100, 6}, {6, 1.5, 100, 6}};
    for (const Doubling &c : doubling) EXPECT_EQ(RoundUpByDoubling(c.value, c.min, c.max), c.expected) << c.value;
}

TEST(TimebaseArithmetic, FittingARecordMovesTheIntervalOneEntryAtMost) {
    struct Case {
        double span, interval;
        uint32_t points;
        double fitted;
    } cases[] = {
        {1e-7, 0.2e-9, 1024, 0.2e-9},    // 500 samples; nothing below 0.2 ns
        {1e-6, 5e-9, 1024, 2e-9},        // 200 samples: one entry down, then 500: 1,024
        {4.096e-7, 3e-9, 1024, 2e-9},    // 3 ns looks up 5 ns (82 samples), one entry down
        {1.0, 0.2e-9, kMax, 0.4e-9},     // 5e9 samples: one entry up, then clamped
        {1000.0, 1e-6, 1u << 30, 1e-6},  // 1e9 samples fit
        {2000.0, 1e-6, kMax, 1e-6},      // nothing above 1 us
        {3e-6, 1e-9, 4096, 1e-9},        // 3,000 samples: no move
    };
    for (const Case &c : cases) {
        double dt = c.interval;
        EXPECT_EQ(FitRecordToSpan(c.span, &dt, 1024, kMax), c.points) << c.span;
        EXPECT_EQ(dt, c.fitted) << c.span;
    }
}

TEST(TimebaseArithmetic, MultiplesOfTheTriggerStep) {
    // 2,048 points of 1 ns: the trigger position lies on multiples of 32 ns from 32 to 2,016 ns.
    const double step = 32e-9, last = 2016e-9;
    struct Case {
        double value, expected;
    } cases[] = {{1000e-9, 992e-9}, {1010e-9, 1024e-9}, {0, 32e-9},     {-5e-9, 32e-9},
                 {5000e-9, last},   {16e-9, 32e-9},     {15e-9, 32e-9}, {2016e-9, last}};
    for (const Case &c : cases) EXPECT_NEAR(RoundToMultiple(c.value, step, step, last), c.expected, 1e-18) << c.value;
}

TEST(TimebaseArithmetic, DelayAndDurationFieldsClampRoundAndSetTheirStep) {
    test_support::UsePanelLayers();
    const int popup = LoadPanel(0, PTTR);
    ASSERT_GT(popup, 0);
    struct Case {
        double value, min, max, step, expected;
    } cases[] = {
        {45, 1e-5, 30, 0.001, 30},  // a delay of 45 s is stored as 30 s
        {0.0123, 1e-5, 30, 0.001, 0.012},
        {0.005, 1e-5, 30, 1e-6, 0.005},
        {0, 1e-5, 30, 1e-6, 1e-5},
        {-1, 0, 1, 2e-9, 0},
        {3.5e-7, 0, 1, DurationStep(3.5e-7), 3.5e-7},
        {0.12344, 0, 1, DurationStep(0.12344), 0.1234},
        {2.0, 0, 1, DurationStep(2.0), 1.0},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(SetTimeControlStep(popup, c.value, c.min, c.max, c.step), c.expected, 1e-12) << c.value;
        double increment = 0;
        GetCtrlAttr(popup, 2, CtrlAttr::Increment, &increment);
        EXPECT_EQ(increment, c.step) << c.value;
    }
    // The field's own value is left to the caller.
    SetCtrlValue(popup, 2, 0.5);
    SetTimeControlStep(popup, 0.25, 0, 1, 1e-4);
    EXPECT_EQ(test_support::FieldValue(popup, 2), 0.5);
    DiscardPanel(popup);

    struct Step {
        double value, step;
    } steps[] = {{0, 2e-9}, {1e-6, 2e-9}, {1.1e-6, 1e-7}, {1e-3, 1e-7}, {2e-3, 1e-4}, {1, 1e-4}};
    for (const Step &s : steps) EXPECT_EQ(DurationStep(s.value), s.step) << s.value;
}

TEST(TimebaseArithmetic, TheLongestRecordIsAPowerOfTwoForEveryDivisor) {
    struct Case {
        int16_t divisor;
        int64_t points;
    } cases[] = {{1, 1 << 30}, {0, 1 << 30},    {-3, 1 << 30}, {2, 1 << 29},
                 {3, 1 << 28}, {1000, 1 << 20}, {32767, 32768}};
    for (const Case &c : cases) EXPECT_EQ(MaxRecordPointsFor(c.divisor), c.points) << c.divisor;
    EXPECT_NEAR(MinSpectrumStepFor(1), 0.000931322574615, 1e-15);
}

// The spectrum's step and range set the oscillogram's record (no window: the fields are absent).
class SpectrumArithmetic : public ::testing::Test {
protected:
    void SetUp() override { r = NewSessionRecord(); }
    void TearDown() override { FreeSessionRecord(r); }
    TimebaseRecord &Time() { return r->Config.Timebases[0]; }
    TimebaseRecord &Spectrum() { return r->Config.Timebases[1]; }
    SessionRecord *r = nullptr;
};

TEST_F(SpectrumArithmetic, RangeAndStepGiveTheRecordAndComeBackDerived) {
    struct Case {
        const char *what;
        bool range;  // SetSpectrumRange, else SetSpectrumStep
        double r, df;
        uint32_t points;
        double dt, derivedStep, derivedRange;
    } cases[] = {
        {"1 MHz at 1 kHz", true, 1e6, 1e3, 2048, 500e-9, 976.5625, 1e6},
        {"range above the top", true, 1e10, 1e3, 1u << 23, 0.2e-9, 1.0 / (0.2e-9 * (1 << 23)), 2.5e9},
        {"range below the bottom", true, 1e3, 1e3, 1024, 1e-6, 976.5625, 500000},
        {"step above the top", false, 2.5e9, 1e7, 1024, 0.2e-9, 4882812.5, 2.5e9},
        {"step 1 kHz at 1 MHz", false, 1e6, 1e3, 2048, 500e-9, 976.5625, 1e6},
        {"step below the bottom", false, 1e6, 1e-9, 1u << 30, 1e-6, 1.0 / (1e-6 * (1u << 30)), 1.0 / 2e-6},
    };
    for (const Case &c : cases) {
        Spectrum().WindowLength = c.r;
        Spectrum().SampleInterval = c.df;
        if (c.range) SetSpectrumRange(r);
        else SetSpectrumStep(r);
        EXPECT_EQ(Time().Points, c.points) << c.what;
        EXPECT_EQ(Time().SampleInterval, c.dt) << c.what;
        EXPECT_EQ(Time().WindowLength, c.points * c.dt) << c.what;
        EXPECT_EQ(Spectrum().Points, c.points / 2) << c.what;
        EXPECT_NEAR(Spectrum().SampleInterval, c.derivedStep, c.derivedStep * 1e-12) << c.what;
        EXPECT_NEAR(Spectrum().WindowLength, c.derivedRange, c.derivedRange * 1e-12) << c.what;
    }
}

}  // namespace
