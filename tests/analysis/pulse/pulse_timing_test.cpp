// Period and phase of pulse trains from hand-made records (feet and signs only).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/pulse_timing.h"

namespace {

// One record per foot; the sign of each amplitude from signs (all positive when empty).
std::vector<PulseRecord> Train(const std::vector<int> &feet, const std::vector<int> &signs = {}) {
    std::vector<PulseRecord> r(feet.size());
    for (size_t i = 0; i < feet.size(); ++i) {
        r[i] = PulseRecord{};
        r[i].PointIndex[13] = feet[i];
        r[i].Amplitude = signs.empty() ? 1.0 : signs[i];
    }
    return r;
}

std::vector<int> Feet(int first, int spacing, int count) {
    std::vector<int> f;
    for (int i = 0; i < count; ++i) f.push_back(first + i * spacing);
    return f;
}

TEST(PulseTrainPeriod, RecursiveMeanOfSpacings) {
    struct Case {
        const char *name;
        std::vector<int> feet, signs;
        int polarity;
        double expected;  // in samples, NaN: none
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {"regular", {0, 10, 20, 30, 40}, {}, 0, 10},
        // Spacings 12, 8, 14 from the second record on: 12, (12 + 8) / 2, (10 + 14) / 2.
        {"later spacings weigh more", {0, 10, 22, 30, 44}, {}, 0, 12},
        {"first record never counts", {-500, 10, 22, 30, 44}, {}, 1, 12},
        {"three records: one spacing", {0, 7, 17}, {}, 0, 10},
        {"two records", {0, 10}, {}, 0, nan},
        // Alternating signs, each sign every 10 samples: its true period, not half of it.
        {"alternating, both polarities", Feet(0, 5, 8), {1, -1, 1, -1, 1, -1, 1, -1}, 2, 10},
        {"alternating, second record positive", Feet(0, 5, 8), {-1, 1, -1, 1, -1, 1, -1, 1}, 2, 10},
        {"no later pulse of the second's sign", {0, 5, 10, 15}, {1, -1, 1, 1}, 2, nan},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PulseRecord> r = Train(c.feet, c.signs);
        const double p = PulseTrainPeriod(r.data(), static_cast<int32_t>(r.size()), c.polarity, 0.25);
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(p));
        else EXPECT_DOUBLE_EQ(p, c.expected * 0.25);
    }
}

TEST(PulseTrainPhase, ShiftedTrains) {
    const double interval = 0.5;
    const double period = 100 * interval;  // 100 samples
    struct Case {
        const char *name;
        int referenceFirst, measuredFirst;
        double phase;
        double markMeasured, markReference;
    };
    for (const Case &c :
         {Case{"measured 10 samples later", 0, 10, 36, 1, 1},
          Case{"measured 10 samples earlier wraps", 20, 10, -36, 2, 1}, Case{"a quarter period", 0, 25, 90, 1, 1},
          Case{"exactly half a period", 0, 50, -180, 1, 1}, Case{"more than half a period", 0, 60, -144, 1, 1}}) {
        SCOPED_TRACE(c.name);
        const std::vector<PulseRecord> ref = Train(Feet(c.referenceFirst, 100, 6));
        const std::vector<PulseRecord> mea = Train(Feet(c.measuredFirst, 100, 6));
        double marks[2] = {-7, -7};
        const double phase = PulseTrainPhase(mea.data(), 6, ref.data(), 6, period, 0, interval, marks);
        EXPECT_NEAR(phase, c.phase, 1e-9);
        EXPECT_EQ(marks[0], c.markMeasured);
        EXPECT_EQ(marks[1], c.markReference);
    }
}

TEST(PulseTrainPhase, SpacingToleranceAndSigns) {
    const double interval = 1.0;
    // The reference's first spacing is off by 3 samples: the pair starts at its second spacing.
    const std::vector<PulseRecord> ref = Train({0, 103, 203, 303, 403, 503});
    const std::vector<PulseRecord> mea = Train({13, 115, 215, 315, 415, 515});  // spacing 102: within 2
    double marks[2] = {-1, -1};
    // Reference 100 samples: j = 2 (103 -> 203 is the first spacing within 2 of 100); k = 2
    // (first spacing within 2 and foot after 203). Pairs (2,2)..(5,5): 12 samples each.
    EXPECT_NEAR(PulseTrainPhase(mea.data(), 6, ref.data(), 6, 100.0, 0, interval, marks), 360 * 12 / 100.0, 1e-9);
    EXPECT_EQ(marks[0], 2);
    EXPECT_EQ(marks[1], 2);

    // Both polarities: only pulses of the paired reference pulse's sign are paired.
    const std::vector<int> signs = {1, -1, 1, -1, 1, -1, 1, -1};
    const std::vector<PulseRecord> refBoth = Train(Feet(0, 50, 8), signs);
    const std::vector<PulseRecord> meaBoth = Train(Feet(20, 50, 8), signs);
    // The pairing looks at the spacing of neighbouring records: with the period of one sign
    // (100 samples) no spacing of 50 matches, so there is no pair.
    EXPECT_TRUE(std::isnan(PulseTrainPhase(meaBoth.data(), 8, refBoth.data(), 8, 100.0, 2, interval, marks)));
    // With 50: the first match is reference 1 (negative), so the negative pulses 1, 3, 5, 7 pair
    // with each other, 20 samples apart.
    marks[0] = marks[1] = -1;
    EXPECT_NEAR(PulseTrainPhase(meaBoth.data(), 8, refBoth.data(), 8, 50.0, 2, interval, marks), 360 * 20 / 50.0, 1e-9);
    EXPECT_EQ(marks[0], 1);
    EXPECT_EQ(marks[1], 1);

    struct Bad {
        const char *name;
        int measuredCount, polarity;
        double period;
    };
    for (const Bad &b : {Bad{"too few measured pulses", 2, 0, 100.0}, Bad{"too few for both polarities", 4, 2, 100.0},
                         Bad{"no matching spacing", 6, 0, 150.0}, Bad{"period not a number", 6, 0, std::nan("")}}) {
        SCOPED_TRACE(b.name);
        EXPECT_TRUE(std::isnan(
            PulseTrainPhase(mea.data(), b.measuredCount, ref.data(), 6, b.period, b.polarity, interval, nullptr)));
    }
}

}  // namespace
