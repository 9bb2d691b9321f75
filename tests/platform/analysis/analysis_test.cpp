// The analysis layer against values worked out from the definitions.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/analysis/analysis.h"

namespace {

std::vector<double> Sine(int64_t n, double amplitude, double cyclesPerRecord, double offset = 0.0, double phase = 0.0) {
    std::vector<double> x(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) x[i] = offset + amplitude * std::sin(2.0 * M_PI * cyclesPerRecord * i / n + phase);
    return x;
}

std::vector<std::complex<double>> DirectDft(const std::vector<double> &re, const std::vector<double> &im) {
    const size_t n = re.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> s = 0;
        for (size_t j = 0; j < n; ++j)
            s += std::complex<double>(re[j], im[j]) * std::polar(1.0, -2.0 * M_PI * double(j * k % n) / double(n));
        out[k] = s;
    }
    return out;
}

std::vector<double> Random(int64_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> x(static_cast<size_t>(n));
    for (double &v : x) v = d(g);
    return x;
}

TEST(AnalysisStatistics, SumsMeansAndSpreadFromTheirDefinitions) {
    const std::vector<double> x = {1.0, 2.0, 3.0, 4.0, 10.0};
    double sum = 0, mean = 0, rms = 0, sd = 0, m2 = 0;
    ASSERT_EQ(Sum1D(x.data(), 5, &sum), AnalysisOk);
    ASSERT_EQ(Mean(x.data(), 5, &mean), AnalysisOk);
    ASSERT_EQ(RMS(x.data(), 5, &rms), AnalysisOk);
    // StdDev hands back the mean as well, so m2 has to agree with what Mean gave.
    ASSERT_EQ(StdDev(x.data(), 5, &m2, &sd), AnalysisOk);
    EXPECT_DOUBLE_EQ(sum, 20.0);
    EXPECT_DOUBLE_EQ(mean, 4.0);
    // The squares are 1 + 4 + 9 + 16 + 100 = 130.
    EXPECT_DOUBLE_EQ(rms, std::sqrt(130.0 / 5.0));
    EXPECT_DOUBLE_EQ(m2, 4.0);
    // Divisor n: (9 + 4 + 1 + 0 + 36) / 5.
    EXPECT_DOUBLE_EQ(sd, std::sqrt(10.0));
    // Long sums (the unrolled path with a tail) stay exact on integers.
    std::vector<double> ramp(1003);
    // An odd length leaves at least one element over for a loop that takes an even number at a
    // time.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = double(i);
    ASSERT_EQ(Sum1D(ramp.data(), 1003, &sum), AnalysisOk);
    // The total is 502503, far below 2^53, so each partial sum is exact in whatever order the
    // terms are added, and plain equality is fair.
    EXPECT_EQ(sum, 1002.0 * 1003.0 / 2.0);
}

TEST(AnalysisStatistics, MaxMinReportsFirstOccurrencesAndSkipsNaN) {
    const double nan = NotANumber();
    struct Case {
        std::vector<double> x;
        double max;
        int64_t iMax;
        double min;
        int64_t iMin;
    } cases[] = {
        {{3, 1, 3, 1, 2}, 3, 0, 1, 1},
        {{nan, 2, -5, 2, -5, nan}, 2, 1, -5, 2},
        {{7}, 7, 0, 7, 0},
        {{-INFINITY, 0, INFINITY}, INFINITY, 2, -INFINITY, 0},
    };
    for (const Case &c : cases) {
        double mx = 0, mn = 0;
        int64_t imx = 9, imn = 9;
        ASSERT_EQ(MaxMin1D(c.x.data(), int64_t(c.x.size()), &mx, &imx, &mn, &imn), AnalysisOk);
        EXPECT_EQ(mx, c.max);
        EXPECT_EQ(imx, c.iMax);
        EXPECT_EQ(mn, c.min);
        EXPECT_EQ(imn, c.iMin);
    }
    const double allNan[] = {nan, nan};
    double mx = 0, mn = 0;
    int64_t imx = 0, imn = 0;
    ASSERT_EQ(MaxMin1D(allNan, 2, &mx, &imx, &mn, &imn), AnalysisOk);
    EXPECT_TRUE(IsNotANumber(mx) && IsNotANumber(mn));
    EXPECT_EQ(imx, -1);
    EXPECT_EQ(imn, -1);
    EXPECT_FALSE(IsNotANumber(1.0));
}

TEST(AnalysisStatistics, AcDcIsExactForOffsetSinesOverWholePeriods) {
    struct Case {
        int64_t n;
        double periods, amplitude, offset, phase;
    } cases[] = {
        {1000, 2, 1.0, 0.5, 0.0}, {1024, 50, 3.0, -2.0, 1.0},   {777, 7, 0.25, 10.0, 2.5},
        {5000, 3, 2.0, 0.0, 0.3}, {1000, 4, 1e-6, 1000.0, 0.2},  // a large offset does not swamp a small alternating
                                                                 // part
    };
    for (const Case &c : cases) {
        const auto x = Sine(c.n, c.amplitude, c.periods, c.offset, c.phase);
        double ac = 0, dc = 0;
        ASSERT_EQ(ACDCEstimator(x.data(), c.n, &ac, &dc), AnalysisOk);
        EXPECT_NEAR(dc, c.offset, 1e-12) << c.n;
        EXPECT_NEAR(ac, c.amplitude / std::sqrt(2.0), 1e-12) << c.n;
    }
    const double one = 4.5;
    double ac = 1, dc = 0;
    ASSERT_EQ(ACDCEstimator(&one, 1, &ac, &dc), AnalysisOk);
    EXPECT_EQ(dc, 4.5);
    EXPECT_EQ(ac, 0.0);
}

// Input and output are the same array throughout, and each step works on the result of the one
// before, so the order of the calls matters. The numbers are exact in binary, which allows
// comparison without a tolerance. The first element goes -1, 2 * -1 + 1 = -1, then 1, 1 * 2 = 2
// and 2 + 2 = 4.
TEST(AnalysisElementWise, LinearAbsAndProductWorkInPlace) {
    std::vector<double> x = {-1.0, 2.0, -3.5};
    const std::vector<double> b = {2.0, 0.5, -2.0};
    ASSERT_EQ(LinEv1D(x.data(), 3, 2.0, 1.0, x.data()), AnalysisOk);
    EXPECT_EQ(x, (std::vector<double>{-1.0, 5.0, -6.0}));
    ASSERT_EQ(Abs1D(x.data(), 3, x.data()), AnalysisOk);
    EXPECT_EQ(x, (std::vector<double>{1.0, 5.0, 6.0}));
    ASSERT_EQ(Mul1D(x.data(), b.data(), 3, x.data()), AnalysisOk);
    EXPECT_EQ(x, (std::vector<double>{2.0, 2.5, -12.0}));
    ASSERT_EQ(Add1D(x.data(), b.data(), 3, x.data()), AnalysisOk);
    EXPECT_EQ(x, (std::vector<double>{4.0, 3.0, -14.0}));
}

// Cosine-sum coefficients of each code, for the direct form of the window.
const std::vector<std::vector<double>> kTerms = {
    {1.0},
    {0.5, 0.5},
    {0.54, 0.46},
    {0.42323, 0.49755, 0.07922},
    {7938.0 / 18608, 9240.0 / 18608, 1430.0 / 18608},
    {0.42, 0.5, 0.08},
    {0.215578948, 0.41663158, 0.277263158, 0.083578947, 0.006947368},
};

// Sums the cosine terms with alternating signs. The divisor is n, not n - 1, which gives the
// periodic form: for code 1 the value is 0.5 - 0.5 = 0 at i = 0 and 1 at i = n / 2, and the
// closing zero would fall at i = n, outside the record. The code indexes kTerms directly and must
// lie in 0..6.
double DirectWindow(int code, int64_t i, int64_t n) {
    double w = 0;
    for (size_t m = 0; m < kTerms[code].size(); ++m)
        w += (m % 2 ? -1.0 : 1.0) * kTerms[code][m] * std::cos(2.0 * M_PI * double(m) * double(i) / double(n));
    return w;
}

TEST(AnalysisWindows, EveryWindowKeepsABinCentredSinesAmplitudeAndMatchesItsDefinition) {
    const int64_t n = 3 * 512 + 37;  // several blocks of cosines and a partial one
    for (int code = 0; code <= 6; ++code) {
        SCOPED_TRACE(code);
        // 100 whole cycles centre the sine on bin 100, far from bin 0 and from its mirror image at
        // bin n - 100, so the side terms of a window can't reach either.
        auto x = Sine(n, 2.0, 100.0);
        WindowConstants wc;
        ASSERT_EQ(ScaledWindow(x.data(), n, code, &wc), AnalysisOk);
        double sumW = 0, sumW2 = 0;
        for (int64_t i = 0; i < n; ++i) {
            const double w = DirectWindow(code, i, n);
            sumW += w;
            sumW2 += w * w;
        }
        // The coherent gain is the mean of the window, which is the factor by which windowing
        // lowers a bin-centred sine.
        const double cg = sumW / n;
        EXPECT_NEAR(wc.coherentGain, cg, 1e-12);
        // The noise bandwidth in bins is n times the sum of squares over the square of the sum;
        // for code 0, all ones, it is 1.
        EXPECT_NEAR(wc.enbw, n * sumW2 / (sumW * sumW), 1e-12);
        const auto raw = Sine(n, 2.0, 100.0);
        // ScaledWindow divides by the coherent gain as well as applying the window. Every 97th
        // sample is enough to show the shape, and the raw sine is made again because x was
        // overwritten.
        for (int64_t i = 0; i < n; i += 97) EXPECT_NEAR(x[i], raw[i] * DirectWindow(code, i, n) / cg, 1e-12);

        std::vector<double> amp(n / 2);
        double df = 0;
        ASSERT_EQ(AmpPhaseSpectrum(x.data(), n, 0, 1e-3, amp.data(), nullptr, &df), AnalysisOk);
        // Because of that division the peak bin holds the sine's RMS value, 2 / sqrt(2) = 1.414,
        // whichever window was used.
        EXPECT_NEAR(amp[100], 2.0 / std::sqrt(2.0), 1e-9);
        EXPECT_DOUBLE_EQ(df, 1.0 / (n * 1e-3));
    }
    WindowConstants hann;
    // On a record of ones the constants follow by hand: the mean of the window is 0.5 and the mean
    // of its square 0.375, so the bandwidth is 0.375 / 0.25 = 1.5 bins.
    std::vector<double> x(1024, 1.0);
    ASSERT_EQ(ScaledWindow(x.data(), 1024, WindowHanning, &hann), AnalysisOk);
    EXPECT_NEAR(hann.coherentGain, 0.5, 1e-15);
    EXPECT_NEAR(hann.enbw, 1.5, 1e-12);
}

// Three checks for each length: the complex transform against the direct sum, the way back through
// the inverse, and the real-input spectra against the direct sum with a zero imaginary part.
TEST(AnalysisTransforms, NonPowerOfTwoAndPrimeLengthsAgreeWithADirectDft) {
    for (int64_t n : {2, 3, 5, 7, 12, 97, 100, 127}) {
        SCOPED_TRACE(n);
        // The real and imaginary parts get different seeds; equal parts could hide a mix-up of the
        // two arrays.
        const auto re0 = Random(n, 1 + unsigned(n));
        const auto im0 = Random(n, 1000 + unsigned(n));
        const auto expected = DirectDft(re0, im0);
        auto re = re0, im = im0;
        ASSERT_EQ(FFT(re.data(), im.data(), n), AnalysisOk);
        for (int64_t k = 0; k < n; ++k) {
            EXPECT_NEAR(re[k], expected[k].real(), 1e-10);
            EXPECT_NEAR(im[k], expected[k].imag(), 1e-10);
        }
        // The inverse works on the transform just computed and must restore the input without
        // further scaling, so the factor 1 / n belongs to InvFFT.
        ASSERT_EQ(InvFFT(re.data(), im.data(), n), AnalysisOk);
        for (int64_t k = 0; k < n; ++k) {
            EXPECT_NEAR(re[k], re0[k], 1e-12);
            EXPECT_NEAR(im[k], im0[k], 1e-12);
        }

        // The real spectra: amplitudes, phases, lent buffer and power.
        const std::vector<double> zero(size_t(n), 0.0);
        const auto X = DirectDft(re0, zero);
        // One element more than the n / 2 results is allocated and filled with -1, to show whether
        // the call writes past them.
        std::vector<double> amp(n / 2 + 1, -1.0), phase(n / 2 + 1, -1.0), power(n / 2 + 1, -1.0);
        double df = 0;
        auto x = re0;
        ASSERT_EQ(AmpPhaseSpectrum(x.data(), n, 0, 0.5, amp.data(), phase.data(), &df), AnalysisOk);
        // Without the last argument, as here, the input record must come back unchanged.
        EXPECT_EQ(x, re0);
        ASSERT_EQ(AutoPowerSpectrum(re0.data(), n, 0.5, power.data(), &df), AnalysisOk);
        EXPECT_DOUBLE_EQ(df, 1.0 / (n * 0.5));
        for (int64_t k = 0; k < n / 2; ++k) {
            // Each bin above 0 has a mirror bin holding the same amplitude. Together they make a
            // sine of peak 2 |X| / n, thus RMS sqrt(2) |X| / n, while bin 0 has no partner and
            // stays |X| / n. Power is the square of this, which is why scale appears twice there.
            const double scale = k == 0 ? 1.0 : std::sqrt(2.0);
            EXPECT_NEAR(amp[k], scale * std::abs(X[k]) / n, 1e-12);
            EXPECT_NEAR(phase[k], std::arg(X[k]), 1e-9);
            EXPECT_NEAR(power[k], scale * scale * std::norm(X[k]) / (double(n) * n), 1e-12);
        }
        EXPECT_EQ(amp[n / 2], -1.0);  // n / 2 values only
        // The same array is input and output here. Its length, n + 2, is passed as the last
        // argument; the spectrum then replaces the record and must match the one computed in a
        // separate buffer.
        std::vector<double> lent(size_t(n) + 2);
        std::copy(re0.begin(), re0.end(), lent.begin());
        ASSERT_EQ(AmpPhaseSpectrum(lent.data(), n, 0, 0.5, lent.data(), nullptr, &df, n + 2), AnalysisOk);
        for (int64_t k = 0; k < n / 2; ++k) EXPECT_NEAR(lent[k], amp[k], 1e-12);
    }
}

TEST(AnalysisTransforms, PhasesUnwrapIntoSmallSteps) {
    // A delayed impulse has phase -2 pi k d / n, which wraps many times.
    const int64_t n = 64;
    std::vector<double> x(n, 0.0), amp(n / 2), phase(n / 2);
    // The impulse sits at d = 5, so the phase falls by 2 pi 5 / 64, about 0.49 rad, per bin. That
    // is well under pi, so unwrapping has one clear answer; a delay of more than n / 2 samples
    // would not.
    x[5] = 1.0;
    double df = 0;
    // The third argument, 0 in the other tests, is 1 here and asks for unwrapped phase.
    ASSERT_EQ(AmpPhaseSpectrum(x.data(), n, 1, 1.0, amp.data(), phase.data(), &df), AnalysisOk);
    // The last bin, k = 31, lies near -15.2 rad, while a wrapped phase would stay within -pi..pi.
    for (int64_t k = 0; k < n / 2; ++k) EXPECT_NEAR(phase[k], -2.0 * M_PI * k * 5 / n, 1e-9);
}

TEST(AnalysisTransforms, PowerSpectrumKeepsParsevalsRuleAndLeavesItsInput) {
    // All three lengths are even; an odd one has no bin at n / 2 and the correction below would be
    // wrong.
    for (int64_t n : {1024, 1000, 4096 + 2}) {
        const auto x = Random(n, unsigned(n));
        const auto copy = x;
        std::vector<double> s(n / 2);
        double df = 0;
        ASSERT_EQ(AutoPowerSpectrum(x.data(), n, 1e-6, s.data(), &df), AnalysisOk);
        EXPECT_EQ(x, copy);
        double energy = 0, nyquist = 0, total = 0;
        for (int64_t i = 0; i < n; ++i) {
            energy += x[i] * x[i];
            // The alternating sum is the transform at n / 2, where the exponential is just +1, -1,
            // +1 and so on.
            nyquist += (i % 2 ? -1.0 : 1.0) * x[i];
        }
        for (double v : s) total += v;
        // The bin at n / 2 is left out of the n / 2 values.
        EXPECT_NEAR(total + nyquist * nyquist / (double(n) * n), energy / n, 1e-12);
    }
}

TEST(AnalysisSpectra, UnitConversionBuildsOnlyLinearVoltsRms) {
    std::vector<double> s = {1.0, 2.0};
    std::string unit;
    const WindowConstants wc;
    ASSERT_EQ(SpectrumUnitConversion(s.data(), 2, 1, 0, 0, 1.0, wc, s.data(), &unit), AnalysisOk);
    EXPECT_EQ(unit, "V");
    // The spectrum is already in linear volts RMS, so the accepted combination leaves the numbers
    // alone.
    EXPECT_EQ(s, (std::vector<double>{1.0, 2.0}));
    // Starting from the accepted 1, 0, 0, the first two tuples change the type, the third the
    // scaling, the fourth the display, and the last both scaling and display.
    for (auto [type, scaling, display] : {std::tuple{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 2, 3}})
        EXPECT_LT(SpectrumUnitConversion(s.data(), 2, type, scaling, display, 1.0, wc, s.data(), &unit), 0);
}

TEST(AnalysisSpectra, HarmonicAnalyzerGivesTheDistortionOfCoherentSines) {
    const int64_t n = 4096;
    const double dt = 1e-3;
    struct Case {
        double h2, h3, h5;
        int window;
    } cases[] = {{0.1, 0.05, 0.0, 0}, {0.0, 0.2, 0.0, 1}, {0.3, 0.0, 0.1, 6}, {0.0, 0.0, 0.0, 3}};
    for (const Case &c : cases) {
        std::vector<double> x(n);
        for (int64_t i = 0; i < n; ++i) {
            const double t = 2.0 * M_PI * 40.0 * i / n;
            x[i] = 0.3 + std::sin(t) + c.h2 * std::sin(2 * t + 0.4) + c.h3 * std::cos(3 * t) + c.h5 * std::sin(5 * t);
        }
        std::vector<double> s(n / 2);
        double df = 0;
        ASSERT_EQ(AutoPowerSpectrum(x.data(), n, dt, s.data(), &df), AnalysisOk);
        double amps[3], freqs[3], thd = 0, thdn = 0;
        ASSERT_EQ(HarmonicAnalyzer(s.data(), n / 2, n, 3, c.window, 1.0 / dt, 40 * df, amps, freqs, &thd, &thdn),
                  AnalysisOk);
        EXPECT_NEAR(amps[0], 1.0 / std::sqrt(2.0), 1e-12);
        EXPECT_NEAR(amps[1], c.h2 / std::sqrt(2.0), 1e-12);
        EXPECT_NEAR(freqs[2], 120 * df, 1e-9);
        EXPECT_NEAR(thd, 100.0 * std::hypot(c.h2, c.h3), 1e-9);
        // The fifth harmonic lies outside the three analysed: noise to the analyser.
        EXPECT_NEAR(thdn, 100.0 * std::sqrt(c.h2 * c.h2 + c.h3 * c.h3 + c.h5 * c.h5), 1e-9);
    }
    // No fundamental: NaN; harmonics at or above half the rate: 0.
    std::vector<double> s(64, 0.0);
    s[20] = 1.0;
    double amps[40], freqs[40], thd = 0, thdn = 0;
    ASSERT_EQ(HarmonicAnalyzer(s.data(), 64, 128, 40, 0, 128.0, 5.0, amps, freqs, &thd, &thdn), AnalysisOk);
    EXPECT_TRUE(IsNotANumber(thd) && IsNotANumber(thdn));
    EXPECT_EQ(amps[3], 1.0);   // 20 Hz, bins 19..21
    EXPECT_EQ(amps[13], 0.0);  // 70 Hz is beyond 64 Hz
    EXPECT_EQ(freqs[39], 200.0);
}

// The hot loops run with four lanes where the processor allows and with two otherwise; both
// must give the same values, element for element. Lengths cover a whole and a partial cosine
// block and tails of every size.
TEST(AnalysisVectorForms, WideAndPlainLoopsGiveTheSameValues) {
    if (!AnalysisWideVectors()) GTEST_SKIP() << "this processor runs the two-lane forms only";
    struct Restore {
        ~Restore() { AnalysisSetWideVectors(true); }
    } restore;
    for (const int64_t n : {int64_t{2}, int64_t{7}, int64_t{512}, int64_t{1025}, int64_t{4099}}) {
        auto x = Random(n, 11);
        for (double &v : x) v += 0.3;
        // Windowing, copied and in place, for every code.
        for (int code = 0; code <= 6; ++code) {
            std::vector<double> forms[2];
            for (int wide = 0; wide < 2; ++wide) {
                AnalysisSetWideVectors(wide != 0);
                forms[wide] = x;
                WindowConstants wc;
                ASSERT_EQ(ScaledWindow(forms[wide].data(), n, code, &wc), 0);
            }
            EXPECT_EQ(forms[0], forms[1]) << "window " << code << ", n = " << n;
        }
        // Amplitudes (also in place), power spectra and the AC and DC parts.
        std::vector<double> amp[2], inPlace[2], power[2];
        double ac[2], dc[2], df = 0;
        for (int wide = 0; wide < 2; ++wide) {
            AnalysisSetWideVectors(wide != 0);
            amp[wide].assign(size_t(n / 2), 0.0);
            power[wide].assign(size_t(n / 2), 0.0);
            ASSERT_EQ(AmpPhaseSpectrum(x.data(), n, 0, 1e-3, amp[wide].data(), nullptr, &df), 0);
            inPlace[wide] = x;
            inPlace[wide].resize(size_t(n + 2));
            ASSERT_EQ(AmpPhaseSpectrum(inPlace[wide].data(), n, 0, 1e-3, inPlace[wide].data(), nullptr, &df, n + 2), 0);
            inPlace[wide].resize(size_t(n / 2));
            ASSERT_EQ(AutoPowerSpectrum(x.data(), n, 1e-3, power[wide].data(), &df), 0);
            ASSERT_EQ(ACDCEstimator(x.data(), n, &ac[wide], &dc[wide]), 0);
        }
        EXPECT_EQ(amp[0], amp[1]) << "n = " << n;
        EXPECT_EQ(inPlace[0], amp[0]) << "n = " << n;
        EXPECT_EQ(inPlace[1], amp[1]) << "n = " << n;
        EXPECT_EQ(power[0], power[1]) << "n = " << n;
        // The sums are added in another order, so only the rounding may differ.
        EXPECT_NEAR(ac[0], ac[1], 1e-13 * ac[0]) << "n = " << n;
        EXPECT_NEAR(dc[0], dc[1], 1e-13) << "n = " << n;
    }
}

TEST(AnalysisHistogram, ClassesCountTheTopValueAndSkipWhatLiesOutside) {
    // The classes are 0.25 wide and closed at the bottom, so 0.25 and 0.5 open a new class. The
    // last one is closed at both ends and takes 0.99 and both 1.0. Seven of the ten values are
    // counted; -0.01, 1.01 and the NaN are dropped.
    const std::vector<double> x = {0.0, 0.1, 0.25, 0.5, 0.99, 1.0, 1.0, -0.01, 1.01, NotANumber()};
    // Starting at 9 shows that the counts are set afresh and not added to what was there.
    int64_t counts[4] = {9, 9, 9, 9};
    double axis[4];
    ASSERT_EQ(Histogram(x.data(), int64_t(x.size()), 0.0, 1.0, counts, axis, 4), AnalysisOk);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], 1);
    EXPECT_EQ(counts[3], 3);
    // The axis holds class centres, not edges: 0 + 0.25 / 2 = 0.125.
    EXPECT_EQ(axis[0], 0.125);
    EXPECT_EQ(axis[3], 0.875);
    const double same[] = {2.0, 2.0, 3.0};
    int64_t one = 0;
    double centre = 0;
    // An empty range is allowed: with both limits at 2.0 the single class takes the values equal
    // to 2.0, and its centre is that value.
    ASSERT_EQ(Histogram(same, 3, 2.0, 2.0, &one, &centre, 1), AnalysisOk);
    EXPECT_EQ(one, 2);
    EXPECT_EQ(centre, 2.0);
}

// Frequency is in cycles per sample and phase in degrees. Each call leaves in the phase argument
// the phase of the sample after its last, so that the next block can go on without a jump.
TEST(AnalysisGenerators, WavesFollowTheirShapesAndCarryThePhase) {
    std::vector<double> whole(300), parts(300);
    double phase = 30.0;
    ASSERT_EQ(SineWave(300, 2.0, 0.013, &phase, whole.data()), AnalysisOk);
    // 30 + 360 * 0.013 * 300 = 1434, which is 354 after taking off three full turns.
    EXPECT_NEAR(phase, std::fmod(30.0 + 360.0 * 0.013 * 300, 360.0), 1e-9);
    for (int i = 0; i < 300; i += 37) EXPECT_NEAR(whole[i], 2.0 * std::sin(2 * M_PI * 0.013 * i + M_PI / 6), 1e-12);
    phase = 30.0;
    ASSERT_EQ(SineWave(123, 2.0, 0.013, &phase, parts.data()), AnalysisOk);
    // Two blocks of 123 and 177 samples share one phase variable and must join into the same 300
    // samples.
    ASSERT_EQ(SineWave(177, 2.0, 0.013, &phase, parts.data() + 123), AnalysisOk);
    for (int i = 0; i < 300; ++i) EXPECT_NEAR(parts[i], whole[i], 1e-12);

    double p = 0.0;
    std::vector<double> sq(8), tri(8);
    ASSERT_EQ(SquareWave(8, 1.5, 0.125, &p, 25.0, sq.data()), AnalysisOk);
    // 0.125 cycles per sample make a period of 8 samples; a duty of 25 % keeps the first 2 of them
    // high.
    EXPECT_EQ(sq, (std::vector<double>{1.5, 1.5, -1.5, -1.5, -1.5, -1.5, -1.5, -1.5}));
    p = 0.0;
    ASSERT_EQ(TriangleWave(8, 2.0, 0.125, &p, tri.data()), AnalysisOk);
    const std::vector<double> expected = {0, 1, 2, 1, 0, -1, -2, -1};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(tri[i], expected[i], 1e-12);
    // After exactly one period the phase is back at 0, not at 360.
    EXPECT_NEAR(p, 0.0, 1e-9);
}

TEST(AnalysisGenerators, NoiseRestartsWithItsSeedAndHasItsSpread) {
    const int64_t n = 200000;
    std::vector<double> a(n), b(n), g(n);
    ASSERT_EQ(WhiteNoise(n, 0.5, 7, a.data()), AnalysisOk);
    ASSERT_EQ(WhiteNoise(n, 0.5, 7, b.data()), AnalysisOk);
    EXPECT_EQ(a, b);
    // Passing -1 must not restart the run that seed 7 gives.
    ASSERT_EQ(WhiteNoise(n, 0.5, -1, b.data()), AnalysisOk);
    EXPECT_NE(a, b);
    double mx = 0, mn = 0, mean = 0, sd = 0;
    // The index outputs may be null when just the values are wanted.
    MaxMin1D(a.data(), n, &mx, nullptr, &mn, nullptr);
    EXPECT_LE(mx, 0.5);
    EXPECT_GE(mn, -0.5);
    StdDev(a.data(), n, &mean, &sd);
    // Values spread evenly over -a..a have a standard deviation of a / sqrt(3), here 0.289.
    EXPECT_NEAR(sd, 0.5 / std::sqrt(3.0), 0.005);
    ASSERT_EQ(GaussNoise(n, 2.0, 3, g.data()), AnalysisOk);
    StdDev(g.data(), n, &mean, &sd);
    // The mean of 200000 values with spread 2 strays by about 2 / sqrt(200000) = 0.0045, so 0.03
    // leaves ample room for chance.
    EXPECT_NEAR(mean, 0.0, 0.03);
    EXPECT_NEAR(sd, 2.0, 0.03);
}

TEST(AnalysisInterpolation, NaturalSplineMatchesTheHandSolution) {
    // y = 0 1 0 1 at x = 0..3: 4 m1 + m2 = -12, m1 + 4 m2 = 12, so m1 = -4, m2 = 4.
    const double x[] = {0, 1, 2, 3}, y[] = {0, 1, 0, 1};
    double y2[4];
    // The two zeros are the second derivatives at the ends, which makes the spline natural; y2
    // receives the second derivative at each point and is what SpInterp needs besides x and y.
    ASSERT_EQ(Spline(x, y, 4, 0.0, 0.0, y2), AnalysisOk);
    EXPECT_NEAR(y2[0], 0.0, 1e-15);
    EXPECT_NEAR(y2[1], -4.0, 1e-12);
    EXPECT_NEAR(y2[2], 4.0, 1e-12);
    EXPECT_NEAR(y2[3], 0.0, 1e-15);
    double v = 0;
    // At 0.5 in the first piece: 0.5 y1 + (0.125 - 0.5) m1 / 6 = 0.5 + 0.25.
    ASSERT_EQ(SpInterp(x, y, y2, 4, 0.5, &v), AnalysisOk);
    EXPECT_NEAR(v, 0.75, 1e-12);
    // Exactly on an inner point the spline must return the given value, whichever of the two
    // neighbouring pieces is used.
    ASSERT_EQ(SpInterp(x, y, y2, 4, 2.0, &v), AnalysisOk);
    EXPECT_NEAR(v, 0.0, 1e-12);
    // Three points 0 1 0: m1 = 6 (-1 - 1) / 4 = -3; at 0.5: 0.5 + 0.375 * 3 / 6.
    double y3[3];
    ASSERT_EQ(Spline(x, y, 3, 0.0, 0.0, y3), AnalysisOk);
    EXPECT_NEAR(y3[1], -3.0, 1e-12);
    ASSERT_EQ(SpInterp(x, y, y3, 3, 0.5, &v), AnalysisOk);
    EXPECT_NEAR(v, 0.6875, 1e-12);
    // A straight line stays straight, beyond the ends too.
    const double lx[] = {0, 0.5, 2, 3.5}, ly[] = {1, 2, 5, 8};
    double l2[4];
    ASSERT_EQ(Spline(lx, ly, 4, 0.0, 0.0, l2), AnalysisOk);
    // -1.0 and 4.0 lie outside 0..3.5, where the end pieces are carried on; the uneven spacing
    // also checks that step widths enter properly.
    for (double t : {-1.0, 0.25, 1.7, 3.5, 4.0}) {
        ASSERT_EQ(SpInterp(lx, ly, l2, 4, t, &v), AnalysisOk);
        EXPECT_NEAR(v, 1 + 2 * t, 1e-12);
    }
    EXPECT_LT(Spline(lx, ly, 4, 0.0, 0.0, nullptr), 0);
    const double unordered[] = {0, 2, 1};
    // The x values must rise; here 2 is followed by 1.
    EXPECT_EQ(Spline(unordered, ly, 3, 0.0, 0.0, l2), AnalysisBadArgument);
}

TEST(AnalysisPeaks, PeaksAndValleysLieAtTheParabolasVertex) {
    std::vector<double> x(40);
    for (int i = 0; i < 40; ++i) {
        const double a = i - 10.3, b = i - 30.6;
        // Two exact parabolas: a peak of 5 at 10.3 and a valley of -100 at 30.6. Both vertices lie
        // between samples, so the right place comes out only by fitting. The values fall across
        // the join at 20, which therefore adds no turning point.
        x[i] = i < 20 ? 5.0 - a * a : -100.0 + 0.1 * b * b;
    }
    int64_t count = -1;
    double *at = nullptr, *value = nullptr;
    // The fifth argument selects peaks with 0 and valleys with 1; the fourth is the number of
    // points in the fit. Samples 9 to 12 are the ones above the threshold of 0.
    ASSERT_EQ(PeakDetector(x.data(), 40, 0.0, 3, 0, &count, &at, &value), AnalysisOk);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(at[0], 10.3, 1e-9);
    EXPECT_NEAR(value[0], 5.0, 1e-9);
    // The detector allocates both arrays and the caller has to release them with AnalysisFree,
    // before the next call overwrites the pointers.
    AnalysisFree(at);
    AnalysisFree(value);
    ASSERT_EQ(PeakDetector(x.data(), 40, 0.0, 5, 1, &count, &at, &value), AnalysisOk);
    // The first sample, 5 - 10.3 * 10.3 = -101.09, is lower than the valley, but the end of a
    // record is no turning point and is not reported.
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(at[0], 30.6, 1e-9);
    EXPECT_NEAR(value[0], -100.0, 1e-9);
    AnalysisFree(at);
    AnalysisFree(value);
    // A threshold above the vertex finds nothing.
    ASSERT_EQ(PeakDetector(x.data(), 40, 5.1, 3, 0, &count, &at, &value), AnalysisOk);
    EXPECT_EQ(count, 0);
    AnalysisFree(at);
    AnalysisFree(value);
}

// The choice HighestPeak makes, taken the slow way from PeakDetector's whole list.
struct Choice {
    bool found = false;
    double at = 0.0, value = 0.0;
};
Choice ChooseFromList(const std::vector<double> &x, double ceiling, double floor, int64_t exclude, bool last) {
    int64_t count = 0;
    double *at = nullptr, *value = nullptr;
    Choice c;
    if (PeakDetector(x.data(), int64_t(x.size()), -INFINITY, 3, 0, &count, &at, &value) != AnalysisOk) return c;
    for (int64_t k = 0; k < count; ++k) {
        if (value[k] > ceiling || !(value[k] >= floor)) continue;
        if (exclude >= 0 && std::llround(at[k]) == exclude) continue;
        if (!c.found || value[k] > c.value || (last && value[k] == c.value)) c = {true, at[k], value[k]};
    }
    AnalysisFree(at);
    AnalysisFree(value);
    return c;
}

TEST(AnalysisPeaks, HighestPeakChoosesAsTheWholeListWould) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<std::vector<double>> records;
    // A noisy sine over many blocks; its copy quantised to 1/64 (flat tops and equal peaks); one with
    // infinite and missing values; short records.
    std::vector<double> sine = Sine(100000, 1.0, 37.0, 0.2);
    for (double &v : sine) v += noise(random);
    records.push_back(sine);
    std::vector<double> steps = sine;
    for (double &v : steps) v = std::round(v * 64.0) / 64.0;
    records.push_back(steps);
    std::vector<double> odd = Sine(9000, 3.0, 5.0);
    odd[100] = INFINITY;
    odd[4000] = odd[4001] = INFINITY;
    odd[5000] = NAN;
    odd[7000] = -INFINITY;
    records.push_back(odd);
    records.push_back({0.0, 1.0, 0.0});
    records.push_back({1.0, 2.0});
    records.push_back(std::vector<double>(5000, 0.25));
    for (size_t r = 0; r < records.size(); ++r) {
        const std::vector<double> &x = records[r];
        const int64_t n = int64_t(x.size());
        const Choice top = ChooseFromList(x, INFINITY, -INFINITY, -1, false);
        std::vector<std::tuple<double, double, int64_t, bool>> queries = {{INFINITY, -INFINITY, -1, false}};
        if (top.found) {
            // The walk down from the top, as the cursor's down key takes it, and a floor above it all.
            queries.push_back({top.value, -1000.0, std::llround(top.at), true});
            queries.push_back({top.value * 0.5, -1000.0, std::llround(top.at), true});
            queries.push_back({INFINITY, top.value + 1.0, -1, false});
        }
        for (const auto &[ceiling, floor, exclude, last] : queries) {
            const Choice want = ChooseFromList(x, ceiling, floor, exclude, last);
            double at = -1.0, value = -1.0;
            const int got = HighestPeak(x.data(), n, ceiling, floor, exclude, last ? 1 : 0, &at, &value);
            ASSERT_EQ(got, want.found ? 1 : 0) << "record " << r << " ceiling " << ceiling;
            if (!want.found) continue;
            EXPECT_EQ(at, want.at) << "record " << r << " ceiling " << ceiling;
            EXPECT_EQ(value, want.value) << "record " << r << " ceiling " << ceiling;
        }
    }
    double at = 0, value = 0;
    EXPECT_EQ(HighestPeak(nullptr, 10, INFINITY, -INFINITY, -1, 0, &at, &value), AnalysisBadArgument);
    EXPECT_EQ(HighestPeak(sine.data(), 0, INFINITY, -INFINITY, -1, 0, &at, &value), AnalysisBadSize);
    EXPECT_EQ(HighestPeak(sine.data(), 10, NAN, -INFINITY, -1, 0, &at, &value), AnalysisBadArgument);
}

TEST(AnalysisArguments, BadCodesAndSizesReturnANegativeStatus) {
    std::vector<double> x(16, 1.0), y(16), s(16);
    const double *c = x.data();
    double v = 0, w = 0;
    int64_t k = 0, counts[4];
    WindowConstants wc;
    const int64_t tooMany = AnalysisMaxPoints + 1;
    const int statuses[] = {
        Mean(c, 0, &v),
        Mean(c, tooMany, &v),
        Mean(nullptr, 4, &v),
        Sum1D(c, -1, &v),
        RMS(c, 4, nullptr),
        StdDev(c, 0, &v, &w),
        MaxMin1D(nullptr, 4, &v, &k, &w, &k),
        ACDCEstimator(c, 0, &v, &w),
        LinEv1D(c, 0, 1, 0, y.data()),
        ScaledWindow(x.data(), 16, 7, &wc),
        ScaledWindow(x.data(), 16, -1, &wc),
        ScaledWindow(x.data(), 0, 1, &wc),
        AmpPhaseSpectrum(x.data(), 1, 0, 1.0, y.data(), nullptr, &v),
        AmpPhaseSpectrum(x.data(), 16, 0, 0.0, y.data(), nullptr, &v),
        AmpPhaseSpectrum(x.data(), tooMany, 0, 1.0, y.data(), nullptr, &v),
        AutoPowerSpectrum(c, 1, 1.0, s.data(), &v),
        AutoPowerSpectrum(c, 16, -1.0, s.data(), &v),
        HarmonicAnalyzer(c, 8, 16, 0, 0, 1.0, 0.1, y.data(), s.data(), &v, &w),
        HarmonicAnalyzer(c, 8, 16, 41, 0, 1.0, 0.1, y.data(), s.data(), &v, &w),
        HarmonicAnalyzer(c, 8, 16, 3, 7, 1.0, 0.1, y.data(), s.data(), &v, &w),
        HarmonicAnalyzer(c, 8, 16, 3, 0, 1.0, 0.0, y.data(), s.data(), &v, &w),
        FFT(x.data(), y.data(), 1),
        FFT(x.data(), x.data(), 16),
        InvFFT(x.data(), nullptr, 16),
        Histogram(c, 16, 0.0, 1.0, counts, nullptr, 0),
        Histogram(c, 16, 1.0, 0.0, counts, nullptr, 4),
        SineWave(0, 1.0, 0.1, &v, y.data()),
        PeakDetector(c, 16, 0.0, 2, 0, &k, nullptr, nullptr),
    };
    for (size_t i = 0; i < sizeof statuses / sizeof statuses[0]; ++i) EXPECT_LT(statuses[i], 0) << "call " << i;
}

}  // namespace
