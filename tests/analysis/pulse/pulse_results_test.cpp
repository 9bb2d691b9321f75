// Table values, means, duty ratio, delay, the phase condition and the region of a measurement;
// and the measurement's passes on two pulse trains, with results worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/pulse_results.h"
#include "analysis/pulse_timing.h"

namespace {

const double kNaN = std::nan("");

// Rounds as the table shows: floating point to the decimals, engineering to the decimals of a
// mantissa of 1 to 999.
double Round(int style, double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    if (style == kPulseStyleEngineering && v != 0) {
        // Zero skips this branch because its logarithm is minus infinity, which would make the
        // division 0 / 0. The exponent is taken down to a multiple of 3: for 2.3456e-6, log10 is
        // about -5.63, a third of it floors to -2 and e is 1e-6, so the mantissa 2.3456 rounds to
        // 2.35 at two decimals.
        const double e = std::pow(10.0, 3 * std::floor(std::log10(std::fabs(v)) / 3));
        return std::round(v / e * scale) / scale * e;
    }
    return std::round(v * scale) / scale;
}

PulseRecord Record(double amplitude, double duration, double start, double rise, double fall, double oa, double od) {
    PulseRecord r{};
    r.Amplitude = amplitude, r.Duration = duration, r.StartTime = start, r.RiseTime = rise, r.FallTime = fall;
    r.OvershootAmplitude = oa, r.OvershootDuration = od;
    return r;
}

TEST(PulseTable, RoundedValuesAndMeans) {
    std::vector<PulseRecord> r = {
        Record(-1.23456, 2.3456e-6, 1.5e-6, 1.004e-9, 2.0e-9, -0.2, 3.0e-9),
        Record(-0.98765, 2.0e-6, 5.5e-6, 1.0e-9, 3.0e-9, -0.3, 0.0),  // no overshoot duration
        PulseRecord{},
    };
    // The third argument is the index of the record that receives the means, so the array needs
    // one element beyond the pulses it can hold.
    PreparePulseTable(r.data(), 2, 2, Round);
    // Rounded in the records.
    EXPECT_DOUBLE_EQ(r[0].Amplitude, -1.2346);
    EXPECT_DOUBLE_EQ(r[0].Duration, 2.35e-6);
    EXPECT_DOUBLE_EQ(r[0].RiseTime, 1.0e-9);
    EXPECT_EQ(r[1].OvershootAmplitude, 0.0);
    // Means of the rounded values; absolute values for the amplitudes, no start time.
    const PulseRecord &m = r[2];
    EXPECT_DOUBLE_EQ(m.Amplitude, (1.2346 + 0.9877) / 2);
    EXPECT_DOUBLE_EQ(m.Duration, (2.35e-6 + 2.0e-6) / 2);
    EXPECT_EQ(m.StartTime, 0.0);
    EXPECT_DOUBLE_EQ(m.RiseTime, 1.0e-9);
    EXPECT_DOUBLE_EQ(m.FallTime, 2.5e-9);
    // The second overshoot, cleared for lack of a duration, still counts in the divisor: (0.2 + 0)
    // / 2.
    EXPECT_DOUBLE_EQ(m.OvershootAmplitude, 0.1);
    EXPECT_DOUBLE_EQ(m.OvershootDuration, 1.5e-9);

    double values[7];
    PulseTableValues(Record(1, 2, 3, 4, 5, 6, 0), values);
    const double expected[7] = {1, 2, 3, 4, 5, 0, 0};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(values[c], expected[c]);
    EXPECT_EQ(PulseTableColumns[0].style, kPulseStyleFloating);
    EXPECT_EQ(PulseTableColumns[0].decimals, 4);
    EXPECT_EQ(PulseTableColumns[6].style, kPulseStyleEngineering);
    EXPECT_EQ(PulseTableColumns[6].decimals, 2);
}

TEST(PulseTable, DutyRatioFromPulsesTwoOn) {
    std::vector<PulseRecord> r = {Record(1, 100, 0, 0, 0, 0, 0), Record(1, 2, 0, 0, 0, 0, 0),
                                  Record(1, 4, 0, 0, 0, 0, 0)};
    EXPECT_DOUBLE_EQ(PulseDutyRatio(r.data(), 3, 9.0), 3.0);
    EXPECT_TRUE(std::isnan(PulseDutyRatio(r.data(), 2, 9.0)));
}

TEST(PulseTable, DelayByEdges) {
    // Reference pulses [5, 55) + 100 k, measured pulses [10, 50) + 100 k.
    std::vector<PulseRecord> ref, sig;
    for (int k = 0; k < 5; ++k) {
        ref.push_back(Record(1, 50, 5 + 100 * k, 1, 1, 0, 0));
        ref.back().EndTime = 55 + 100 * k;
        sig.push_back(Record(1, 40, 10 + 100 * k, 1, 1, 0, 0));
        sig.back().EndTime = 50 + 100 * k;
    }
    struct Case {
        bool refRising, sigRising;
        double delay;
        double marks[4];
    };
    // The delay runs from a reference edge to the next measured edge. The marks are the measured
    // record, its edge, the reference record and its edge, with 1 for rising and 7 for falling. A
    // rising reference uses record 1 (at 105), a falling one record 0 (at 55). Falling to falling
    // is 55 to 150, because the measured fall at 50 comes too early.
    for (const Case &c : {Case{true, true, 5, {1, 1, 1, 1}}, Case{true, false, 45, {1, 7, 1, 1}},
                          Case{false, true, 55, {1, 1, 0, 7}}, Case{false, false, 95, {1, 7, 0, 7}}}) {
        SCOPED_TRACE(testing::Message() << c.refRising << c.sigRising);
        double marks[4] = {9, 9, 9, 9};
        EXPECT_DOUBLE_EQ(PulseDelay(sig.data(), 5, ref.data(), 5, c.refRising, c.sigRising, marks), c.delay);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(marks[i], c.marks[i]);
    }
    double marks[4] = {9, 9, 9, 9};
    EXPECT_TRUE(std::isnan(PulseDelay(sig.data(), 5, ref.data(), 2, true, true, marks)));
    EXPECT_EQ(marks[0], 9);  // too few reference pulses: untouched
    // The single measured pulse starts at 10, before the reference edge at 105, so its mark
    // becomes -1 while the reference mark is still set.
    EXPECT_TRUE(std::isnan(PulseDelay(sig.data(), 1, ref.data(), 5, true, true, marks)));
    EXPECT_EQ(marks[0], -1);  // no measured pulse after the edge
    EXPECT_EQ(marks[2], 1);
}

TEST(PulseTable, PeriodsComparableForAPhase) {
    EXPECT_TRUE(PulsePeriodsComparable(1.01e-3, 1.00e-3));
    EXPECT_FALSE(PulsePeriodsComparable(1.03e-3, 1.00e-3));
    EXPECT_FALSE(PulsePeriodsComparable(kNaN, 1.0e-3));
    EXPECT_FALSE(PulsePeriodsComparable(1.0e-3, kNaN));
    EXPECT_TRUE(PulsePeriodsComparable(100.0, 99.5));   // within 2 %, under a second apart
    EXPECT_FALSE(PulsePeriodsComparable(100.0, 98.5));  // within 2 %, but a whole second apart
}

TEST(PulseRegion, SpanKeptWithinTheRecord) {
    struct Case {
        double from, to;
        int64_t start, count;
    };
    for (const Case &c :
         {Case{0.0, 1.0, 0, 1000}, Case{0.0105, 0.5, 11, 489}, Case{-5.0, 0.0025, 0, 3}, Case{0.5, 7.0, 500, 500},
          Case{0.6, 0.4, 600, 0}, Case{kNaN, 0.1, 0, 100}, Case{0.1, HUGE_VAL, 100, 900}}) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.to);
        const PulseSampleSpan s = PulseRegionSpan(c.from, c.to, 1e-3, 1000);
        EXPECT_EQ(s.start, c.start);
        EXPECT_EQ(s.count, c.count);
    }
}

TEST(PulseRegion, LimitsByMode) {
    struct Case {
        const char *name;
        int mode;
        double from, to;  // typed values on entry
        double expectedFrom, expectedTo;
    };
    const double dt = 0.5;  // 1000 points: the record spans 500 s
    for (const Case &c :
         {Case{"whole record", 0, 7, 8, 0, 500}, Case{"visible window", 1, 7, 8, 50, 150},
          Case{"between cursors, swapped", 2, 7, 8, 30, 120}, Case{"typed", 3, 10, 20, 10, 20},
          Case{"typed, From after To", 3, 30, 20, 20, 20}, Case{"typed, negative To", 3, -5, -3, 0, 0},
          Case{"typed, To beyond", 3, 10, 900, 10, 500}, Case{"typed, negative From", 3, -10, 40, 0, 40}}) {
        SCOPED_TRACE(c.name);
        double from = c.from, to = c.to;
        PulseRegionLimits(c.mode, 1000, dt, 100, 200, 120.0, 30.0, &from, &to);
        EXPECT_DOUBLE_EQ(from, c.expectedFrom);
        EXPECT_DOUBLE_EQ(to, c.expectedTo);
    }
    EXPECT_EQ(PulseMaximumCount(0), 1);
    EXPECT_EQ(PulseMaximumCount(-4), 1);
    EXPECT_EQ(PulseMaximumCount(5), 5);
}

// 0/1 V trains of period 100 samples: high [first, first + width) + 100 k.
std::vector<double> Train(int n, int first, int width) {
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    for (int s = first; s < n; s += 100)
        for (int i = s; i < s + width && i < n; ++i) x[static_cast<size_t>(i)] = 1.0;
    return x;
}

TEST(PulseMeasurementPasses, TwoTrainsGiveHandDerivedResults) {
    // Measured: 40 samples high from 10; reference: 50 samples high from 5; dt 1 us.
    const int n = 1000, m = 20;
    const double dt = 1e-6, from = 0.0, limit = 0.5;
    const std::vector<double> sig = Train(n, 10, 40), ref = Train(n, 5, 50);
    // The extra record at index m takes the means of the table.
    std::vector<PulseRecord> sp(m + 1), rp(m + 1);

    // Pass 1 and the table.
    int32_t count = AnalysePulses(0, 0, sig.data(), n, dt, from, 0.0, 0.0, limit, sp.data(), m, 0, nullptr);
    ASSERT_EQ(count, 10);
    EXPECT_DOUBLE_EQ(sp[3].StartTime, 310 * dt);
    PreparePulseTable(sp.data(), count, m, Round);
    EXPECT_NEAR(sp[m].Duration, 40 * dt, 1e-15);
    const double period = PulseTrainPeriod(sp.data(), count, 0, dt);
    EXPECT_NEAR(period, 100 * dt, 1e-15);
    // Period over mean width, in samples: 100 / 40.
    EXPECT_NEAR(PulseDutyRatio(sp.data(), count, period), 2.5, 1e-9);

    // Pass 2 against the mean, with feet; the reference likewise.
    count = AnalysePulses(0, 0, sig.data(), n, dt, from, 0.0, 0.4, limit, sp.data(), m, 1, nullptr);
    ASSERT_EQ(count, 10);
    EXPECT_EQ(sp[0].PointIndex[13], 10);
    const int32_t rc = AnalysePulses(0, 0, ref.data(), n, dt, from, 0.0, 0.5, limit, rp.data(), m, 1, nullptr);
    ASSERT_EQ(rc, 10);

    double marks[4];
    EXPECT_NEAR(PulseDelay(sp.data(), count, rp.data(), rc, true, true, marks), 5 * dt, 1e-15);
    // The reference falls at 55, after the measured fall at 50, so the delay runs to the next one
    // at 150.
    EXPECT_NEAR(PulseDelay(sp.data(), count, rp.data(), rc, false, false, marks), 95 * dt, 1e-15);

    const double referencePeriod = PulseTrainPeriod(rp.data(), rc, 0, dt);
    ASSERT_TRUE(PulsePeriodsComparable(referencePeriod, period));
    // NaN compares unequal to everything, so the checks on the marks fail unless the call writes
    // both.
    double phaseMarks[2] = {kNaN, kNaN};
    // The trains are 5 samples apart in a period of 100: 360 * 5 / 100 = 18 degrees.
    EXPECT_NEAR(PulseTrainPhase(sp.data(), count, rp.data(), rc, referencePeriod, 0, dt, phaseMarks), 18.0, 1e-6);
    EXPECT_EQ(phaseMarks[0], 1);
    EXPECT_EQ(phaseMarks[1], 1);

    // With the default amplitude limit of 1 V the pass against the mean finds nothing.
    EXPECT_EQ(AnalysePulses(0, 0, sig.data(), n, dt, from, 0.0, 0.4, 1.0, sp.data(), m, 1, nullptr), 0);
}

}  // namespace
