// The largest power-spectrum bin found from a few bins around a guess, against the largest bin of
// the whole transform: the same bin where it claims one, no claim where the other bins could
// hold a larger one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/analysis/analysis.h"

namespace {

// The largest bin among 1 .. n/2 - 1 of the full power spectrum.
int64_t FullPeak(const std::vector<double> &x) {
    const int64_t n = static_cast<int64_t>(x.size());
    std::vector<double> s(static_cast<size_t>(n / 2 + 1));
    double df = 0;
    EXPECT_EQ(AutoPowerSpectrum(x.data(), n, 1e-9, s.data(), &df), AnalysisOk);
    double largest = 0;
    int64_t k = -1;
    MaxMin1D(s.data() + 1, n / 2 - 1, &largest, &k, nullptr, nullptr);
    return k + 1;
}

struct Signal {
    const char *name;
    double cycles;  // of the main tone over the record (fractional: between bins)
    double second;  // amplitude of a second tone at 3.3 times the frequency
    double offset;  // DC
    bool square;
    double noise;
};

std::vector<double> Make(const Signal &s, int64_t n) {
    std::vector<double> x(static_cast<size_t>(n));
    uint64_t r = 12345;
    for (int64_t j = 0; j < n; ++j) {
        const double phase = 2 * M_PI * s.cycles * static_cast<double>(j) / static_cast<double>(n) + 0.3;
        double v = s.square ? (std::sin(phase) >= 0 ? 0.5 : -0.5) : std::sin(phase);
        v += s.second * std::sin(3.3 * phase);
        r ^= r << 13, r ^= r >> 7, r ^= r << 17;
        v += s.noise * (static_cast<double>(r >> 11) / 9007199254740992.0 - 0.5);
        x[static_cast<size_t>(j)] = s.offset + v;
    }
    return x;
}

TEST(SpectrumPeak, TheBinOfTheWholeTransformWhereItCanBeTold) {
    const Signal signals[] = {
        {"sine on a bin", 1047.0, 0, 0, false, 0},         {"sine between bins", 1047.5, 0, 0, false, 0},
        {"sine with offset", 333.27, 0, 5.0, false, 0.01}, {"two tones", 251.2, 0.7, 0, false, 0.001},
        {"square wave", 104.6, 0, 0, true, 0.002},         {"low frequency", 3.4, 0, 1.0, false, 0},
    };
    for (int64_t n : {int64_t{1046079}, int64_t{65537}, int64_t{131072}, int64_t{1048326}}) {
        for (const Signal &s : signals) {
            const std::vector<double> x = Make(s, n);
            const int64_t want = FullPeak(x);
            const int64_t guess = std::llround(s.cycles) + 1;  // one bin off
            int64_t got = -2;
            ASSERT_EQ(PowerSpectrumPeakNear(x.data(), n, guess, 4, &got), AnalysisOk);
            EXPECT_EQ(got, want) << s.name << ", " << n << " samples";
        }
    }
}

TEST(SpectrumPeak, NoClaimWhereTheOtherBinsCouldHoldMore) {
    const int64_t n = 100003;
    // A window beside the peak, two equal tones of which the window holds one, and noise alone.
    const std::vector<double> tone = Make({"", 500.2, 0, 0, false, 0}, n);
    const std::vector<double> pair = Make({"", 500.2, 1.0, 0, false, 0}, n);
    const std::vector<double> noise = Make({"", 10.0, 0, 0, false, 100.0}, n);
    int64_t got = 0;
    // Two tones 0.3 % apart in height, both in the window: the taller one's bin, told apart.
    std::vector<double> close(static_cast<size_t>(n));
    for (int64_t j = 0; j < n; ++j)
        close[static_cast<size_t>(j)] =
            0.997 * std::sin(2 * M_PI * 500.0 * j / n) + std::sin(2 * M_PI * 502.0 * j / n + 1.0);
    ASSERT_EQ(PowerSpectrumPeakNear(close.data(), n, 501, 4, &got), AnalysisOk);
    EXPECT_EQ(got, 502);
    EXPECT_EQ(FullPeak(close), 502);
    ASSERT_EQ(PowerSpectrumPeakNear(tone.data(), n, 520, 4, &got), AnalysisOk);
    EXPECT_EQ(got, -1);
    ASSERT_EQ(PowerSpectrumPeakNear(pair.data(), n, 500, 4, &got), AnalysisOk);
    EXPECT_EQ(got, -1);
    ASSERT_EQ(PowerSpectrumPeakNear(noise.data(), n, 10, 4, &got), AnalysisOk);
    EXPECT_EQ(got, -1);
    // A constant has no peak; a window beyond the searched bins holds none.
    const std::vector<double> flat(static_cast<size_t>(n), 2.0);
    ASSERT_EQ(PowerSpectrumPeakNear(flat.data(), n, 100, 4, &got), AnalysisOk);
    EXPECT_EQ(got, -1);
    ASSERT_EQ(PowerSpectrumPeakNear(tone.data(), n, n, 4, &got), AnalysisOk);
    EXPECT_EQ(got, -1);
    EXPECT_EQ(PowerSpectrumPeakNear(tone.data(), 1, 0, 4, &got), AnalysisBadSize);
    EXPECT_EQ(PowerSpectrumPeakNear(nullptr, n, 0, 4, &got), AnalysisBadArgument);
}

// The bins of a window as the transform gives them, and what all bins can hold at most.
TEST(SpectrumPeak, BinsOfAWindowAsTheTransformGivesThem) {
    for (int64_t n : {int64_t{15019}, int64_t{65536}}) {
        for (const Signal &s : {Signal{"sine with offset", 333.27, 0, 5.0, false, 0.01},
                                Signal{"square wave", 104.6, 0, 0, true, 0.002}}) {
            const std::vector<double> x = Make(s, n);
            std::vector<double> spectrum(static_cast<size_t>(n / 2 + 1));
            double df = 0;
            ASSERT_EQ(AutoPowerSpectrum(x.data(), n, 1e-9, spectrum.data(), &df), AnalysisOk);
            double all = 0;  // bins 1 .. n/2 - 1 as |X_k|^2
            for (int64_t k = 1; k < n / 2; ++k) all += spectrum[static_cast<size_t>(k)] * double(n) * double(n) / 2;
            for (int64_t lo : {int64_t{1}, int64_t{310}}) {
                const int64_t hi = lo + 30;
                std::vector<double> power(31, -1.0);
                double total = 0;
                ASSERT_EQ(PowerSpectrumBins(x.data(), n, lo, hi, power.data(), &total), AnalysisOk);
                EXPECT_GE(total, all * (1 - 1e-12)) << s.name << ", " << n;
                for (int64_t k = lo; k <= hi; ++k) {
                    const double want = spectrum[static_cast<size_t>(k)] * double(n) * double(n) / 2;
                    EXPECT_NEAR(power[static_cast<size_t>(k - lo)], want, 1e-11 * all) << s.name << ", bin " << k;
                }
            }
        }
    }
    // Windows outside bins 1 .. n/2 - 1, reversed, or too wide to be summed so.
    const std::vector<double> x = Make({"", 10.2, 0, 0, false, 0}, 4096);
    double power[4096], total = 0;
    EXPECT_EQ(PowerSpectrumBins(x.data(), 4096, 0, 3, power, &total), AnalysisBadArgument);
    EXPECT_EQ(PowerSpectrumBins(x.data(), 4096, 2046, 2048, power, &total), AnalysisBadArgument);
    EXPECT_EQ(PowerSpectrumBins(x.data(), 4096, 9, 8, power, &total), AnalysisBadArgument);
    EXPECT_EQ(PowerSpectrumBins(x.data(), 4096, 1, 2000, power, &total), AnalysisBadSize);
    // A constant: no energy around its mean, no power in any bin.
    const std::vector<double> flat(4096, 2.0);
    ASSERT_EQ(PowerSpectrumBins(flat.data(), 4096, 3, 5, power, &total), AnalysisOk);
    EXPECT_EQ(total, 0.0);
    EXPECT_EQ(power[0] + power[1] + power[2], 0.0);
}

}  // namespace
