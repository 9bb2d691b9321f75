// The spectrum computation, the axis rules, the histogram region and the menu tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/spectrum.h"
#include "platform/analysis/analysis.h"

namespace {

// These tests check the numerical side of the spectrum without a session: the transform with its
// units, the vertical axis, the sample range of a histogram, the amplitude and phase conversion
// and the menu tables. Most feed in values whose result can be worked out by hand, such as the
// sine made here, whose whole number of periods puts its peak on one known bin. ComputeSpectrum
// writes its bins into the caller's working buffer and the bin count, spacing and extremes into a
// result structure. The checks read both.
std::vector<double> Sine(int64_t n, double amplitude, int bin, double offset = 0.0) {
    std::vector<double> x(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) x[i] = offset + amplitude * std::sin(2.0 * M_PI * bin * double(i) / double(n));
    return x;
}

TEST(SpectrumCompute, PeakAtTheSinesBinInEachUnitAndTheRecordUntouched) {
    const int64_t n = 4096;
    const double dt = 1e-6, a = 3.0;
    const double rms = a / std::sqrt(2.0);
    // The expected peak is the rms value, 3 / sqrt(2) = 2.1213, whichever window is used, so each
    // window's own attenuation has to be compensated. For 600 ohms the dBm reference is sqrt(0.001
    // x 600) = 0.7746 V, which gives about 8.75 dBm.
    struct Case {
        int window, units;
        double reference, expected;
    } cases[] = {
        {0, SpectrumUnitVolt, 0.707, rms},
        {1, SpectrumUnitVolt, 0.707, rms},
        {5, SpectrumUnitDecibel, 0.707, 20 * std::log10(rms / 0.707)},
        {6, SpectrumUnitDbm, 50.0, 20 * std::log10(rms / std::sqrt(0.05))},
        {3, SpectrumUnitDbm, 600.0, 20 * std::log10(rms / std::sqrt(0.6))},
        // A non-positive reference falls back to the smallest the field accepts.
        {2, SpectrumUnitDecibel, 0.0, 20 * std::log10(rms / 1e-6)},
    };
    const auto x = Sine(n, a, 100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window * 10 + c.units);
        const auto copy = x;
        // The working buffer is two values longer than the record, since the n / 2 + 1 complex
        // values of a real transform take n + 2 doubles. Only the first n / 2 entries are read as
        // bins afterwards.
        std::vector<double> work(n + 2);
        SpectrumResult r;
        ASSERT_EQ(ComputeSpectrum(copy.data(), work.data(), n, dt, c.window, c.units, c.reference, &r), 0);
        // With a separate working buffer the input has to come back bit for bit.
        EXPECT_EQ(copy, x);
        EXPECT_EQ(r.bins, n / 2);
        EXPECT_DOUBLE_EQ(r.df, 1.0 / (n * dt));
        EXPECT_NEAR(work[100], c.expected, 1e-9);
        EXPECT_TRUE(r.haveExtremes);
        EXPECT_NEAR(r.top, c.expected, 1e-9);
        int64_t peak = -1;
        double top = 0;
        MaxMin1D(work.data(), n / 2, &top, &peak, nullptr, nullptr);
        EXPECT_EQ(peak, 100);
    }
}

TEST(SpectrumCompute, DecibelsOfEveryBinFollowTheVoltSpectrum) {
    // Bins from 1e-300 to 1e3: the logarithm over the whole range of magnitudes.
    const int64_t n = 2 * 1024;
    std::vector<double> x(n);
    // The exponent climbs from -300 to 3 over 97 samples and then starts again, while the last
    // factor runs through -1, 0 and 1, which mixes signs and exact zeros into the record.
    for (int64_t i = 0; i < n; ++i) x[i] = std::pow(10.0, -300.0 + 303.0 * double(i % 97) / 96.0) * ((i * 7) % 3 - 1.0);
    std::vector<double> volts(n + 2), dbm(n + 2);
    SpectrumResult rv, rd;
    ASSERT_EQ(ComputeSpectrum(x.data(), volts.data(), n, 1e-3, 0, SpectrumUnitVolt, 0, &rv), 0);
    ASSERT_EQ(ComputeSpectrum(x.data(), dbm.data(), n, 1e-3, 0, SpectrumUnitDbm, 75.0, &rd), 0);
    for (int64_t k = 0; k < n / 2; ++k) {
        // The volt spectrum of the same record serves as the reference for the dBm one. A zero bin
        // has no logarithm and is expected to stay 0.
        const double expected = volts[k] == 0.0 ? 0.0 : 20.0 * std::log10(volts[k] / std::sqrt(0.075));
        // The tolerance is relative for values above 1 and absolute below, so results near 0 dBm
        // are not held to an impossible precision.
        EXPECT_NEAR(dbm[k], expected, 1e-12 * std::max(1.0, std::fabs(expected))) << k;
    }
    double tiny[4] = {1e-310, 5e-324, 1.0, 0.0}, work[6];
    ASSERT_EQ(ComputeSpectrum(tiny, work, 4, 1.0, 0, SpectrumUnitDecibel, 1.0, &rd), 0);
    EXPECT_TRUE(std::isfinite(work[0]) && std::isfinite(work[1]));
}

TEST(SpectrumCompute, DecibelsAreTheSameWithFourLanesAndWithTwo) {
    if (!AnalysisWideVectors()) GTEST_SKIP() << "this processor runs the two-lane forms only";
    // The vector width is a setting shared by the whole process. A failed ASSERT leaves the test
    // early, and the destructor still turns the wide form on again for the tests that follow.
    struct Restore {
        ~Restore() { AnalysisSetWideVectors(true); }
    } restore;
    // Bins over the whole range of magnitudes, with zero, subnormal and huge ones among them, and
    // a length whose bins leave a tail after the groups of eight.
    const int64_t n = 2 * 1037;
    // The 1037 bins make 129 groups of eight and a tail of five, so both the grouped and the
    // remaining bins are compared.
    std::vector<double> x(n);
    for (int64_t i = 0; i < n; ++i) x[i] = std::pow(10.0, -300.0 + 600.0 * double(i % 89) / 88.0) * ((i * 7) % 3 - 1.0);
    x[10] = 0.0;
    std::vector<double> forms[2];
    for (int wide = 0; wide < 2; ++wide) {
        AnalysisSetWideVectors(wide != 0);
        forms[wide].assign(n + 2, 0.0);
        SpectrumResult r;
        ASSERT_EQ(ComputeSpectrum(x.data(), forms[wide].data(), n, 1e-3, 0, SpectrumUnitDbm, 50.0, &r), 0);
    }
    // What lies beyond the bins is leftover working space, so it is cut off before the comparison.
    forms[0].resize(n / 2);
    forms[1].resize(n / 2);
    // The comparison is exact, without a tolerance: the two forms must agree to the last bit of
    // each value.
    EXPECT_EQ(forms[0], forms[1]);
}

TEST(SpectrumCompute, ZeroBinsStayZeroAndNaNTakesNoPartInTheExtremes) {
    const int64_t n = 256;
    std::vector<double> zeros(n + 2, 0.0);
    SpectrumResult r;
    // In place: the record's own block serves as the working buffer.
    ASSERT_EQ(ComputeSpectrum(zeros.data(), zeros.data(), n, 1e-3, 5, SpectrumUnitDbm, 50.0, &r), 0);
    // The logarithm of zero would be minus infinity. Zero bins are kept at 0 instead, so the
    // extremes below are both 0 and stay finite.
    for (int64_t k = 0; k < n / 2; ++k) EXPECT_EQ(zeros[k], 0.0);
    EXPECT_TRUE(r.haveExtremes);
    EXPECT_EQ(r.top, 0.0);
    EXPECT_EQ(r.bottom, 0.0);
    auto bad = Sine(n, 1.0, 5);
    // One NaN sample spreads through the transform into all bins, which leaves none to take
    // extremes from.
    bad[7] = NotANumber();
    std::vector<double> work(n + 2);
    ASSERT_EQ(ComputeSpectrum(bad.data(), work.data(), n, 1e-3, 0, SpectrumUnitVolt, 1.0, &r), 0);
    EXPECT_FALSE(r.haveExtremes);
    // A record of one sample and a sample interval of zero are both refused with a negative
    // result.
    EXPECT_LT(ComputeSpectrum(bad.data(), work.data(), 1, 1e-3, 0, 0, 1.0, &r), 0);
    EXPECT_LT(ComputeSpectrum(bad.data(), work.data(), n, 0.0, 0, 0, 1.0, &r), 0);
}

TEST(SpectrumAxisRule, VoltsGrowByFivePercentDecibelsRoundToDecades) {
    // The zoom is half the axis height, and the offset is 1024 x top / height with the fraction
    // dropped: 1024 x 2.1 / 2.0 = 1075.2 gives 1075. Decibel axes are 100 high. Their top stays on
    // an exact multiple of ten; otherwise it is cut toward zero and raised by ten, so 3.2 becomes
    // 10, and -23 goes to -20 and then -10.
    struct Case {
        int units;
        double top, bottom;
        double axisTop, axisBottom, zoom;
        int32_t offset;
    } cases[] = {
        {SpectrumUnitVolt, 2.0, 0.1, 2.1, 0.1, 1.0, 1075},
        {SpectrumUnitVolt, 0.0, 0.0, 1.0, 0.0, 0.5, 1024},  // no height: one volt
        {SpectrumUnitDecibel, 3.2, -150.0, 10.0, -90.0, 50.0, 102},
        {SpectrumUnitDecibel, 20.0, -10.0, 20.0, -80.0, 50.0, 204},
        {SpectrumUnitDbm, -23.0, -200.0, -10.0, -110.0, 50.0, -102},  // truncated toward zero
        {SpectrumUnitDbm, -30.0, -200.0, -30.0, -130.0, 50.0, -307},
    };
    for (const Case &c : cases) {
        const SpectrumAxis axis = SpectrumAxisFor(c.units, c.top, c.bottom);
        EXPECT_NEAR(axis.top, c.axisTop, 1e-12) << c.top;
        EXPECT_NEAR(axis.bottom, c.axisBottom, 1e-12) << c.top;
        EXPECT_NEAR(axis.zoom, c.zoom, 1e-12) << c.top;
        EXPECT_EQ(axis.verticalOffset, c.offset) << c.top;
    }
}

TEST(HistogramRegion, ClampedRoundedAndLimitedInSize) {
    const uint32_t big = 0x3000000;
    const double dt = 1e-9;
    struct Case {
        double from, to;
        uint32_t points;
        int expected;
        int64_t first, last;
    } cases[] = {
        {0.0, 1e-6, 1000, 1, 0, 1000},
        {-5e-6, 5e-6, 1000, 1, 0, 1000},  // clamped into the record
        {0.4e-9, 2.5e-9, 1000, 1, 0, 3},  // rounded, halves away from zero
        {5e-7, 4e-7, 1000, 0, 500, 400},  // reversed: nothing
        {3e-7, 3e-7, 1000, 0, 300, 300},
        {0.0, 0x2000000 * dt, big, -1, 0, 0x2000000},
        {1e-9, 0x2000000 * dt, big, 1, 1, 0x2000000},
    };
    for (const Case &c : cases) {
        int64_t first = -7, last = -7;
        EXPECT_EQ(HistogramRegionSamples(c.from, c.to, dt, c.points, &first, &last), c.expected) << c.from;
        EXPECT_EQ(first, c.first) << c.from;
        EXPECT_EQ(last, c.last) << c.from;
    }
}

TEST(SpectrumAmplitudePhase, AmplitudeAndQuarterTurnedPhaseInDegrees) {
    double re[] = {3.0, -1.0, 0.0, -1.0};
    double im[] = {4.0, 0.5, -1.0, 0.0};
    // The magnitude is divided by the last argument, 5 / 5 = 1, and the phase is turned by 90
    // degrees, 53.13 + 90 = 143.13. A phase above 180 loses a full turn: 153.43 + 90 - 360 =
    // -116.57.
    AmplitudePhaseInPlace(re, im, 4, 5.0);
    EXPECT_DOUBLE_EQ(re[0], 1.0);
    EXPECT_NEAR(im[0], std::atan2(4.0, 3.0) * 180 / M_PI + 90, 1e-12);
    EXPECT_NEAR(re[1], std::sqrt(1.25) / 5, 1e-15);
    EXPECT_NEAR(im[1], std::atan2(0.5, -1.0) * 180 / M_PI + 90 - 360, 1e-12);
    EXPECT_NEAR(im[2], 0.0, 1e-12);
    EXPECT_NEAR(im[3], -90.0, 1e-12);  // pi + pi/2 reduced by a turn
}

TEST(SpectrumMenus, ItemsMapToValuesAndBadItemsToTheDefaults) {
    for (int item = 3; item <= 9; ++item) EXPECT_EQ(SpectrumWindowFromItem(item), item - 3);
    for (int item : {-1, 0, 2, 10, 99}) EXPECT_EQ(SpectrumWindowFromItem(item), 5);
    for (int item = 3; item <= 5; ++item) EXPECT_EQ(SpectrumUnitsFromItem(item), item - 3);
    for (int item : {2, 6}) EXPECT_EQ(SpectrumUnitsFromItem(item), 2);
    EXPECT_STREQ(kSpectrumWindows[5].text, "Blackman");
    EXPECT_STREQ(SpectrumUnitText(1, 1), "dB");
    EXPECT_STREQ(SpectrumUnitText(2, 0), "дБм");
    EXPECT_STREQ(SpectrumUnitText(0, 0), "В");
    EXPECT_EQ(SpectrumReferenceOrMinimum(SpectrumUnitDecibel, -1.0), kSpectrumMinVoltage);
    // NaN compares false with everything, so a plain test for being below the minimum would let it
    // through. It has to end at the minimum load.
    EXPECT_EQ(SpectrumReferenceOrMinimum(SpectrumUnitDbm, NotANumber()), kSpectrumMinLoad);
    EXPECT_EQ(SpectrumReferenceOrMinimum(SpectrumUnitDbm, 50.0), 50.0);
}

}  // namespace
