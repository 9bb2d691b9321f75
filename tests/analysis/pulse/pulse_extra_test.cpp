// Edge lists, pulse-point groups, smoothing, distortion and its bars, noise and the normality test.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/pulse_extra.h"

namespace {

// Builds a record with only the fields these tests read; the rest stay zero. The two top levels
// differ (1.5 and 1.25), so a test can tell from an edge's level whether it was taken from the
// rising or the falling side.
PulseRecord Pulse(double start, double end, double rise, double fall, int p0, int p12) {
    PulseRecord r{};
    r.StartTime = start, r.EndTime = end, r.RiseTime = rise, r.FallTime = fall;
    r.TopLevelRise = 1.5, r.TopLevelFall = 1.25;
    r.PointIndex[0] = p0, r.PointIndex[12] = p12;
    return r;
}

TEST(PulseEdges, EdgesOfARecord) {
    PulseEdge edges[4] = {};
    struct Case {
        double rise, fall;
        std::vector<int> kinds;
    };
    // A rise or fall time of zero means that side of the pulse has no edge, so a record gives two,
    // one or no edges, the rising one first.
    for (const Case &c : {Case{0.5, 0.25, {0, 1}}, Case{0.0, 0.25, {1}}, Case{0.5, 0.0, {0}}, Case{0.0, 0.0, {}}}) {
        SCOPED_TRACE(testing::Message() << c.rise << " " << c.fall);
        const PulseRecord r = Pulse(3.0, 7.0, c.rise, c.fall, 10, 14);
        // Starting at position 1 checks that edges are appended behind existing ones and that the
        // return value is the new total, not the number added.
        const int32_t n = PulseToEdges(1, edges, r, 0.5);
        ASSERT_EQ(n, 1 + static_cast<int32_t>(c.kinds.size()));
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            const PulseEdge &e = edges[1 + i];
            EXPECT_EQ(e.kind, c.kinds[i]);
            if (e.kind == 0) {
                EXPECT_EQ(e.level, 1.5);
                EXPECT_EQ(e.transition, 0.5);
                // Settling of a rising edge is the distance from point 0 to point 12 times the
                // sample interval: (14 - 10) * 0.5 = 2.0. A falling edge carries 0.
                EXPECT_EQ(e.settling, (14 - 10) * 0.5);
                EXPECT_EQ(e.time, 3.0);
            } else {
                EXPECT_EQ(e.level, 1.25);
                EXPECT_EQ(e.transition, 0.25);
                EXPECT_EQ(e.settling, 0.0);
                EXPECT_EQ(e.time, 7.0);
            }
        }
    }
}

TEST(PulseEdges, MergeStopsAtMaxEdgesOnEveryPath) {
    const PulseRecord positive[4] = {Pulse(1, 2, 1, 1, 0, 0), Pulse(5, 6, 1, 1, 0, 0), Pulse(9, 10, 1, 1, 0, 0),
                                     Pulse(13, 14, 1, 1, 0, 0)};
    const PulseRecord negative[4] = {Pulse(3, 4, 1, 1, 0, 0), Pulse(5, 8, 1, 1, 0, 0), Pulse(11, 12, 1, 1, 0, 0),
                                     Pulse(15, 16, 1, 1, 0, 0)};
    struct Case {
        const char *name;
        int32_t maxEdges, pc, nc;
        std::vector<double> times;
    };
    for (const Case &c :
         {Case{"both lists", 20, 4, 4, {1, 2, 3, 4, 5, 6, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
          Case{"both lists, capped", 5, 4, 4, {1, 2, 3, 4, 5, 6}}, Case{"positive only, capped", 3, 4, 0, {1, 2, 5, 6}},
          Case{"negative only, capped", 4, 0, 4, {3, 4, 5, 8}}, Case{"negative only", 20, 0, 2, {3, 4, 5, 8}},
          Case{"none", 20, 0, 0, {}}}) {
        SCOPED_TRACE(c.name);
        std::vector<PulseEdge> edges(40);
        for (PulseEdge &e : edges) e.kind = 77;
        const int32_t n = MergeEdgeLists(c.maxEdges, c.pc, c.nc, edges.data(), positive, negative, 1.0);
        ASSERT_EQ(n, static_cast<int32_t>(c.times.size()));
        EXPECT_LE(n, c.maxEdges + 1);
        for (int32_t i = 0; i < n; ++i) EXPECT_EQ(edges[static_cast<size_t>(i)].time, c.times[static_cast<size_t>(i)]);
        EXPECT_EQ(edges[static_cast<size_t>(n)].kind, 77);  // nothing written beyond
    }
}

TEST(PulseEdges, AnalyseEdgesClosesPulsesAtBothEnds) {
    // High at the start and at the end: the held end samples close both pulses.
    std::vector<double> x = {1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1};
    const std::vector<double> before = x;
    std::vector<PulseEdge> edges(12);
    const int32_t n =
        AnalyseEdges(x.data(), static_cast<int32_t>(x.size()), 0.5, 10.0, 0.0, 0.0, 0.5, edges.data(), 10);
    ASSERT_EQ(n, 6);
    const double times[6] = {1, 3, 6, 9, 11, 13};
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(edges[static_cast<size_t>(i)].kind, i % 2);
        EXPECT_DOUBLE_EQ(edges[static_cast<size_t>(i)].time, 10.0 + times[i] * 0.5);
        EXPECT_DOUBLE_EQ(edges[static_cast<size_t>(i)].transition, 0.5);
        EXPECT_DOUBLE_EQ(edges[static_cast<size_t>(i)].level, 1.0);
    }
    EXPECT_EQ(x, before);  // both end samples given back

    // Negative pulses too, interleaved; the cap holds.
    std::vector<double> y = {0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, -1, 0};
    edges.assign(12, PulseEdge{77, 0, 0, 0, 0});
    EXPECT_EQ(AnalyseEdges(y.data(), static_cast<int32_t>(y.size()), 1.0, 0.0, 0.0, 0.0, 0.5, edges.data(), 10), 8);
    EXPECT_EQ(edges[2].level, -1.0);
    edges.assign(12, PulseEdge{77, 0, 0, 0, 0});
    EXPECT_EQ(AnalyseEdges(y.data(), static_cast<int32_t>(y.size()), 1.0, 0.0, 0.0, 0.0, 0.5, edges.data(), 3), 4);
    EXPECT_EQ(edges[4].kind, 77);

    EXPECT_EQ(AnalyseEdges(y.data(), 0, 1.0, 0.0, 0.0, 0.0, 0.5, edges.data(), 10), 0);
    EXPECT_EQ(AnalyseEdges(y.data(), -4, 1.0, 0.0, 0.0, 0.0, 0.5, edges.data(), 10), 0);
}

TEST(PulseGroups, CrossingsAndOvershootFromTheSamples) {
    std::vector<double> x(20);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.1 * static_cast<double>(i);
    PulseRecord r[2] = {};
    for (int k = 0; k < 14; ++k) r[0].PointIndex[k] = k, r[1].PointIndex[k] = 19 - k;
    const PulsePlotPoints white = PulseGroupCoordinates(x.data(), 2.0, 1.0, r, 2, 3.0, 0);
    const PulsePlotPoints blue = PulseGroupCoordinates(x.data(), 2.0, 1.0, r, 2, 3.0, 1);
    const int crossings[6] = {0, 1, 2, 6, 7, 8}, overshoot[3] = {3, 4, 5};
    ASSERT_EQ(white.x.size(), 12u);
    ASSERT_EQ(white.y.size(), 12u);
    ASSERT_EQ(blue.x.size(), 6u);
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 6; ++k) {
            const int index = r[i].PointIndex[crossings[k]];
            EXPECT_EQ(white.x[static_cast<size_t>(i * 6 + k)], 1.0 + 2.0 * index);
            EXPECT_EQ(white.y[static_cast<size_t>(i * 6 + k)], 3.0 * x[static_cast<size_t>(index)]);
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(blue.x[static_cast<size_t>(i * 3 + k)], 1.0 + 2.0 * r[i].PointIndex[overshoot[k]]);
    }
    EXPECT_TRUE(PulseGroupCoordinates(x.data(), 2.0, 1.0, r, 0, 3.0, 0).x.empty());
}

TEST(Smoothing, LookAheadMean) {
    struct Case {
        int K;
        std::vector<double> expected;
    };
    // Each sample becomes the mean of itself and the K - 1 samples after it, taken from the
    // original values: for K = 2, (1 + 3) / 2 = 2 and then (3 + 5) / 2 = 4. Near the end the
    // window shrinks to what is left, so the last sample never changes. K of 1 or less leaves the
    // data alone, and K beyond the length averages all the remaining samples.
    for (const Case &c : {Case{1, {1, 3, 5, 7}}, Case{2, {2, 4, 6, 7}}, Case{3, {3, 5, 6, 7}}, Case{0, {1, 3, 5, 7}},
                          Case{-2, {1, 3, 5, 7}}, Case{10, {4, 5, 6, 7}}}) {
        SCOPED_TRACE(c.K);
        std::vector<double> x = {1, 3, 5, 7};
        EXPECT_EQ(SmoothSamples(x.data(), 4, c.K), 0);
        EXPECT_EQ(x, c.expected);
    }
}

TEST(Distortion, CoherentSineWithSecondHarmonic) {
    const int n = 1024;
    const double dt = 1e-3;
    struct Case {
        double second, third;
        int harmonics;
        double thd;
    };
    for (const Case &c : {Case{0.1, 0.0, 5, 10.0}, Case{0.1, 0.05, 5, 100 * std::sqrt(0.01 + 0.0025)},
                          Case{0.1, 0.05, 2, 10.0}, Case{0.0, 0.0, 5, 0.0}, Case{0.1, 0.0, 99, 10.0}}) {
        SCOPED_TRACE(testing::Message() << c.second << " " << c.third << " " << c.harmonics);
        std::vector<double> x(n);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * 16 * i / n;
            x[static_cast<size_t>(i)] =
                0.3 + std::sin(a) + c.second * std::sin(2 * a + 0.4) + c.third * std::sin(3 * a);
        }
        double thd = -1;
        EXPECT_EQ(ComputeDistortion(x.data(), n, dt, c.harmonics, &thd), 0);
        EXPECT_NEAR(thd, c.thd, 1e-6);
    }
    double thd = 0;
    EXPECT_EQ(ComputeDistortion(nullptr, n, dt, 5, &thd), -1);
    EXPECT_TRUE(std::isnan(thd));
}

TEST(Distortion, HarmonicBarsInOnePolygon) {
    const int n = 1000;
    const double dt = 1e-4;  // bins of 10 Hz; the fundamental in bin 10 is 100 Hz
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * 10 * i / n;
        x[static_cast<size_t>(i)] = 2 * std::sin(a) + 0.5 * std::sin(2 * a);
    }
    double thd = 0;
    PulsePlotPoints p;
    EXPECT_EQ(HarmonicBars(x.data(), n, dt, 3, &thd, &p), 0);
    EXPECT_NEAR(thd, 25.0, 1e-6);
    ASSERT_EQ(p.x.size(), 9u);
    ASSERT_EQ(p.y.size(), 9u);
    // From the last harmonic to the first: (f, 0), (f, A), (f, 0); amplitudes in V rms.
    const double f[3] = {300, 200, 100}, a[3] = {0, 0.5 / std::sqrt(2.0), 2 / std::sqrt(2.0)};
    for (int h = 0; h < 3; ++h) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.x[static_cast<size_t>(3 * h + k)], f[h], 1e-9);
        EXPECT_EQ(p.y[static_cast<size_t>(3 * h)], 0.0);
        EXPECT_NEAR(p.y[static_cast<size_t>(3 * h + 1)], a[h], 1e-9);
        EXPECT_EQ(p.y[static_cast<size_t>(3 * h + 2)], 0.0);
    }
}

TEST(NoiseRecord, MeanAndSpreadWithinStatisticalBounds) {
    const int n = 200000;
    std::vector<double> x(n);
    ASSERT_EQ(MakeNoiseRecord(2.0, 1.0, n, x.data()), 0);
    double sum = 0, sq = 0;
    for (double v : x) sum += v;
    const double mean = sum / n;
    for (double v : x) sq += (v - mean) * (v - mean);
    // 1 / (2 * sqrt(3)), about 0.289, is the standard deviation of a uniform distribution of total
    // width 1.
    const double sd = std::sqrt(sq / n), expectedSd = 1.0 / (2 * std::sqrt(3.0));
    // Five standard errors of the mean, about 0.0032 for 200000 samples, so a chance failure is
    // very unlikely.
    EXPECT_NEAR(mean, 2.0, 5 * expectedSd / std::sqrt(static_cast<double>(n)));
    EXPECT_NEAR(sd, expectedSd, 0.01 * expectedSd);
    // The running sequence goes on: a second record differs from the first.
    std::vector<double> y(n);
    ASSERT_EQ(MakeNoiseRecord(2.0, 1.0, n, y.data()), 0);
    EXPECT_NE(x, y);
    EXPECT_EQ(MakeNoiseRecord(0.0, 1.0, 0, y.data()), -1);
}

// The q-quantiles of the standard normal distribution, by bisection on erfc.
std::vector<double> NormalQuantiles(int n) {
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The half step keeps p strictly between 0 and 1, where the quantile is finite. For n =
        // 2000 the smallest p is 0.00025, a quantile near -3.5, well inside the search range.
        const double p = (i + 0.5) / n;
        double lo = -10, hi = 10;
        for (int k = 0; k < 200; ++k) {
            const double mid = (lo + hi) / 2;
            (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
        }
        // Shifts and scales the quantile to mean 5 and standard deviation 2, so the test must
        // estimate both from the data.
        x[static_cast<size_t>(i)] = 5.0 + 2.0 * (lo + hi) / 2;
    }
    return x;
}

TEST(Normality, ChiSquareTest) {
    const std::vector<double> normal = NormalQuantiles(2000);
    std::vector<double> uniform(2000);
    for (size_t i = 0; i < uniform.size(); ++i) uniform[i] = static_cast<double>(i) / 1999.0;
    const std::vector<double> constant(100, 1.5);
    struct Case {
        const char *name;
        const std::vector<double> &x;
        int n, bins, column;
        int32_t ret, result;
    };
    for (const Case &c :
         {Case{"normal data", normal, 2000, 10, 10, 0, 1}, Case{"normal data, 30 classes", normal, 2000, 30, 10, 0, 1},
          Case{"uniform data", uniform, 2000, 10, 10, 0, 0}, Case{"df 0", normal, 2000, 3, 10, -1, -1},
          Case{"df 31", normal, 2000, 34, 10, -1, -1}, Case{"column 16", normal, 2000, 10, 16, -1, -1},
          Case{"column -1", normal, 2000, 10, -1, -1, -1}, Case{"no samples", normal, 0, 10, 10, -1, -1},
          Case{"constant data", constant, 100, 10, 10, -1, -1}}) {
        SCOPED_TRACE(c.name);
        int32_t result = 99;
        EXPECT_EQ(TestNormality(c.x.data(), c.n, c.bins, c.column, &result), c.ret);
        EXPECT_EQ(result, c.result);
    }
}

// Samples spread evenly inside classes of width 1 over [0, 4]; the minimum 0 and the maximum 4
// are among them.
std::vector<double> Classes(const int (&counts)[4]) {
    std::vector<double> x;
    for (int c = 0; c < 4; ++c) {
        // The first and last class each give one of their samples to the exact end point, 0 or 4,
        // so those two counts must be at least 1.
        const int inner = counts[c] - (c == 0 || c == 3 ? 1 : 0);
        if (c == 0) x.push_back(0.0);
        // The factor 0.999 keeps samples clear of the upper class boundary. For a first class of
        // 5, the four inner samples start at 0.5 / 4 * 0.999, about 0.125.
        for (int i = 0; i < inner; ++i) x.push_back(c + (i + 0.5) / inner * 0.999);
        if (c == 3) x.push_back(4.0);
    }
    return x;
}

// The statistic over the given classes (count, lower bound, upper bound), with p from the table.
double Statistic(const std::vector<double> &x, const std::vector<std::array<double, 3>> &terms) {
    // All samples count here, even those of a class that was left out, so the expected counts
    // still refer to the full record.
    const double n = static_cast<double>(x.size());
    double mean = 0, var = 0;
    for (double v : x) mean += v / n;
    for (double v : x) var += (v - mean) * (v - mean) / n;
    const double sd = std::sqrt(var);
    // The table holds the probability of lying within z on both sides of the mean and ignores the
    // sign, so the sign is put back here. Half the difference of two such values is the
    // probability between the bounds: from z = -1 to 1 it is 0.5 * (0.6827 + 0.6827) = 0.6827.
    auto sp = [&](double b) {
        const double z = (b - mean) / sd;
        return (z < 0 ? -1 : 1) * NormalTableLookup(z);
    };
    double chi = 0;
    for (const auto &t : terms) {
        const double e = n * 0.5 * (sp(t[2]) - sp(t[1]));
        chi += (t[0] - e) * (t[0] - e) / e;
    }
    return chi;
}

TEST(Normality, SmallClassesCarriedUpward) {
    struct Case {
        const char *name;
        int counts[4];
        std::vector<std::array<double, 3>> terms;
    };
    const std::vector<Case> cases = {
        // The first class is too small and goes into the second, which then spans [0, 2].
        {"small first class", {5, 20, 20, 15}, {{25, 0, 2}, {20, 2, 3}, {15, 3, 4}}},
        {"two small classes", {5, 6, 20, 15}, {{31, 0, 3}, {15, 3, 4}}},
        // A last class below 15 samples is left out.
        {"small last class", {20, 20, 20, 5}, {{20, 0, 1}, {20, 1, 2}, {20, 2, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> x = Classes(c.counts);
        double chi = 0;
        int32_t classes = 0;
        // The bounds are whole numbers because the data spans exactly 0 to 4 and four classes are
        // asked for.
        ASSERT_EQ(NormalityStatistic(x.data(), static_cast<int32_t>(x.size()), 4, &chi, &classes), 0);
        EXPECT_EQ(classes, static_cast<int32_t>(c.terms.size()));
        EXPECT_NEAR(chi, Statistic(x, c.terms), 1e-9);
    }
}

TEST(NormalityTables, EntriesFromTheDefinitions) {
    for (int i = 0; i < 510; ++i) {
        const double z = i / 100.0;
        const double exact = std::erf(z / std::sqrt(2.0));
        const double got = NormalTable[i / 10][i % 10];
        SCOPED_TRACE(z);
        if (i >= 500) EXPECT_EQ(got, 1.0);
        else EXPECT_NEAR(got, exact, (i >= 400 ? 0.5e-5 : 0.5e-4) + 1e-12);
    }
    EXPECT_EQ(NormalTableLookup(-1.969), NormalTable[19][6]);  // truncated, not rounded
    EXPECT_EQ(NormalTableLookup(0.29), NormalTable[2][9]);
    EXPECT_EQ(NormalTableLookup(7.0), 1.0);

    // Upper-tail probability of chi-square(df) by the closed forms: even df from the Poisson
    // sum, odd df from erfc and the step Q(df + 2) = Q(df) + (x/2)^(df/2) e^(-x/2) / Gamma(df/2 + 1).
    auto upper = [](int df, double x) {
        if (df % 2 == 0) {
            double term = 1, sum = 1;
            for (int k = 1; k < df / 2; ++k) sum += term *= x / 2 / k;
            return std::exp(-x / 2) * sum;
        }
        double q = std::erfc(std::sqrt(x / 2));
        for (int k = 1; k < df; k += 2) q += std::exp(k / 2.0 * std::log(x / 2) - x / 2 - std::lgamma(k / 2.0 + 1));
        return q;
    };
    for (int df = 1; df <= 30; ++df)
        for (int c = 0; c < 16; ++c) {
            const double p = ChiSquareProbabilities[c];
            double lo = 0, hi = 200;
            for (int k = 0; k < 200; ++k) {
                const double mid = (lo + hi) / 2;
                (upper(df, mid) > p ? lo : hi) = mid;
            }
            const double exact = (lo + hi) / 2;
            const double unit = std::pow(10.0, std::floor(std::log10(exact)) - 2);  // the third digit
            SCOPED_TRACE(testing::Message() << "df " << df << " p " << p);
            EXPECT_NEAR(ChiSquareTable[df - 1][c], exact, 0.5 * unit + 1e-12);
        }
    EXPECT_EQ(ChiSquareTable[0][10], 3.84);
    EXPECT_EQ(ChiSquareTable[29][15], 59.7);
}

}  // namespace
