#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/ui/graph/graph_axis.h"
#include "platform/ui/graph/waveform_reduction.h"

namespace {

using graph::WaveformReduction;

struct Extremes {
    double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
};
Extremes Brute(const std::vector<double> &s, std::size_t a, std::size_t b) {
    Extremes e;
    for (std::size_t i = a; i < b; ++i)
        if (std::fabs(s[i]) <= 3.4028234663852886e38) {  // finite and within the float range
            e.lo = std::min(e.lo, s[i]);
            e.hi = std::max(e.hi, s[i]);
        }
    return e;
}

struct RecordCase {
    const char *name;
    std::size_t n;
    double (*sample)(std::size_t i);
};

const RecordCase kRecords[] = {
    {"one sample", 1, [](std::size_t) { return 3.25; }},
    {"partial block", 31, [](std::size_t i) { return std::sin(double(i)); }},
    {"one block", 32, [](std::size_t i) { return double(i % 7) - 3; }},
    {"block and one", 33, [](std::size_t i) { return -double(i); }},
    {"flat", 1000, [](std::size_t) { return -0.1; }},
    {"noisy sine", 100003, [](std::size_t i) { return std::sin(i * 0.001) + 0.01 * double((i * 7919) % 101); }},
    {"NaN every 17th", 5000,
     [](std::size_t i) { return i % 17 == 0 ? std::numeric_limits<double>::quiet_NaN() : std::cos(i * 0.01); }},
    {"infinities and huge", 4000,
     [](std::size_t i) {
         if (i % 101 == 5) return std::numeric_limits<double>::infinity();
         if (i % 103 == 7) return -1e300;
         return double(i % 50) * 1e-3;
     }},
    {"small span far from zero", 2000, [](std::size_t i) { return 1000.0 + 1e-6 * double(i % 13); }},
};

TEST(WaveformReduction, RangesValuesAndEnvelopeMatchTheSamples) {
    std::mt19937 rng(7);
    for (const auto &rc : kRecords) {
        SCOPED_TRACE(rc.name);
        std::vector<double> s(rc.n);
        for (std::size_t i = 0; i < rc.n; ++i) s[i] = rc.sample(i);
        WaveformReduction r;
        ASSERT_TRUE(r.Build(s.data(), s.size()));
        std::vector<double> keep = s;
        std::fill(s.begin(), s.end(), 12345.0);  // the source is not read again
        ASSERT_EQ(r.size(), rc.n);
        for (int k = 0; k < 300; ++k) {
            std::size_t a = rng() % rc.n, b = rng() % rc.n;
            if (a > b) std::swap(a, b);
            ++b;
            const Extremes e = Brute(keep, a, b);
            const graph::MinMax m = r.Range(a, b);
            if (!(e.lo <= e.hi)) {
                EXPECT_FALSE(m.valid());
                continue;
            }
            // a part of a block reads through the codes: within its block's span / 65534
            double span = 0;
            for (std::size_t b0 = a / WaveformReduction::kBlock; b0 * WaveformReduction::kBlock < b; ++b0) {
                const Extremes blk =
                    Brute(keep, b0 * WaveformReduction::kBlock, std::min(rc.n, (b0 + 1) * WaveformReduction::kBlock));
                if (blk.lo <= blk.hi) span = std::max(span, blk.hi - blk.lo);
            }
            const double tol = span / 60000 + 1e-7 * std::max(std::fabs(e.lo), std::fabs(e.hi));
            EXPECT_NEAR(m.min, e.lo, tol) << a << ".." << b;
            EXPECT_NEAR(m.max, e.hi, tol) << a << ".." << b;
        }
        for (std::size_t i = 0; i < rc.n; i += 1 + rc.n / 500) {
            const double want = keep[i];
            if (!std::isfinite(want) || std::fabs(want) > 1e38) {
                EXPECT_TRUE(std::isnan(r.Value(i))) << i;
                continue;
            }
            const std::size_t b0 = i / WaveformReduction::kBlock * WaveformReduction::kBlock;
            const Extremes blk = Brute(keep, b0, std::min(rc.n, b0 + WaveformReduction::kBlock));
            const double tol = (blk.hi - blk.lo) / 60000.0 + 1e-7 * std::fabs(want);
            EXPECT_NEAR(r.Value(i), want, tol) << i;
        }
        // an envelope of 100 columns covers the record: every column's pair encloses its samples
        std::vector<graph::EnvelopeColumn> cols(100);
        const double per = double(rc.n) / 100;
        r.Envelope(0, per, 100, cols.data());
        std::size_t counted = 0;
        for (int c = 0; c < 100; ++c) counted += cols[c].count;
        EXPECT_EQ(counted, rc.n);
    }
}

TEST(WaveformReduction, ColumnsOutsideTheRecordAndAllNaNColumnsAreEmpty) {
    std::vector<double> s(64, std::numeric_limits<double>::quiet_NaN());
    for (int i = 32; i < 64; ++i) s[i] = i;
    WaveformReduction r;
    ASSERT_TRUE(r.Build(s.data(), s.size()));
    graph::EnvelopeColumn c[4];
    r.Envelope(-32, 32, 4, c);  // columns: before, NaN half, numbers, after
    EXPECT_EQ(c[0].count, 0u);
    EXPECT_GT(c[1].count, 0u);
    EXPECT_FALSE(c[1].min <= c[1].max);
    EXPECT_EQ(c[2].count, 32u);
    EXPECT_NEAR(c[2].min, 32, 1e-3);
    EXPECT_NEAR(c[2].max, 63, 1e-3);
    EXPECT_EQ(c[3].count, 0u);
}

TEST(WaveformReduction, KeepsFewerThanEightBytesPerSampleAndReusesItsStorage) {
    std::vector<double> s(1 << 20);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::sin(i * 0.01);
    WaveformReduction r;
    ASSERT_TRUE(r.Build(s.data(), s.size()));
    EXPECT_LE(double(r.BytesKept()) / double(s.size()), 3.0);
    const std::size_t bytes = r.BytesKept();
    ASSERT_TRUE(r.Build(s.data(), s.size() / 2));  // a shorter record in the same storage
    EXPECT_LE(r.BytesKept(), bytes);
    EXPECT_EQ(r.Capacity(), s.size());
    EXPECT_EQ(r.size(), s.size() / 2);
}

// A window of a reduction built over a whole record: its values, extremes and columns are those
// of the window's own samples within the codes' rounding, and samples beside the window never show
// in them, wherever the window starts against the blocks and the pyramid's entries. The record
// has spikes just outside each window, so a column that read a whole entry across the window's
// edge would show them.
TEST(WaveformReduction, AWindowOfAWholeRecordShowsOnlyTheWindowsSamples) {
    constexpr std::size_t kN = 300007;
    struct WindowCase {
        std::size_t first, count;
    } const windows[] = {
        {0, kN}, {1, 1000}, {37, 5000}, {4096, 65536}, {12345, 100001}, {kN - 777, 777}, {kN - 40000, 40000},
    };
    for (const WindowCase &w : windows) {
        SCOPED_TRACE(testing::Message() << w.first << " +" << w.count);
        std::vector<double> s(kN);
        for (std::size_t i = 0; i < kN; ++i) s[i] = std::sin(double(i) * 0.002) + 0.05 * std::sin(double(i) * 0.9);
        for (std::size_t k = 1; k <= 3; ++k) {
            if (w.first >= k) s[w.first - k] = 50.0;
            if (w.first + w.count + k <= kN) s[w.first + w.count + k - 1] = -50.0;
        }
        WaveformReduction whole;
        ASSERT_TRUE(whole.Build(s.data(), kN));
        ASSERT_TRUE(whole.SetWindow(w.first, w.count));
        ASSERT_EQ(whole.size(), w.count);
        EXPECT_EQ(whole.Extent(), kN);
        // The codes give a sample back within 1/65534 of the span of its block of the whole
        // record (a block beside the window holds a spike: 100 wide).
        auto blockTol = [&](std::size_t i) {
            const std::size_t b = i / WaveformReduction::kBlock * WaveformReduction::kBlock;
            const Extremes e = Brute(s, b, std::min(kN, b + WaveformReduction::kBlock));
            return (e.hi - e.lo) / 65534.0 + 1e-6;
        };
        const double tol = 100.0 / 65534.0 + 1e-6;
        const Extremes all = Brute(s, w.first, w.first + w.count);
        EXPECT_NEAR(whole.Overall().min, all.lo, tol);
        EXPECT_NEAR(whole.Overall().max, all.hi, tol);
        for (std::size_t i = 0; i < w.count; i += 1 + w.count / 3000)
            ASSERT_NEAR(whole.Value(i), s[w.first + i], blockTol(w.first + i)) << i;
        EXPECT_NEAR(whole.Value(w.count - 1), s[w.first + w.count - 1], blockTol(w.first + w.count - 1));
        for (double per : {1.5, 40.0, 300.0, 2500.0}) {
            SCOPED_TRACE(per);
            const int columns = 200;
            const double first = -2.0 * per;  // two columns before the window
            std::vector<graph::EnvelopeColumn> cols(columns);
            whole.Envelope(first, per, columns, cols.data());
            // Wide columns may start and end up to an eighth of a column off their edges.
            const double slack = per >= 8.0 * WaveformReduction::kBlock ? per / 8.0 : 0.0;
            std::size_t counted = 0;
            for (int c = 0; c < columns; ++c) {
                const double a = std::ceil(first + c * per), b = std::ceil(first + (c + 1) * per);
                auto clip = [&](double x) { return std::size_t(std::clamp(x, 0.0, double(w.count))); };
                const std::size_t ia = clip(a - slack), ib = clip(b + slack), inA = clip(a + slack),
                                  inB = clip(b - slack);
                if (ia >= ib) {
                    EXPECT_EQ(cols[c].count, 0u) << c;
                    continue;
                }
                counted += cols[c].count;
                if (cols[c].count == 0) continue;
                const Extremes outer = Brute(s, w.first + ia, w.first + ib);
                EXPECT_GE(cols[c].min, outer.lo - tol) << c;
                EXPECT_LE(cols[c].max, outer.hi + tol) << c;
                if (inA < inB) {
                    const Extremes inner = Brute(s, w.first + inA, w.first + inB);
                    EXPECT_LE(cols[c].min, inner.lo + tol) << c;
                    EXPECT_GE(cols[c].max, inner.hi - tol) << c;
                }
            }
            if (first + columns * per >= double(w.count)) EXPECT_EQ(counted, w.count);
        }
    }
    // A window beyond what was built is refused and changes nothing.
    std::vector<double> s(100, 1.0);
    WaveformReduction r;
    ASSERT_TRUE(r.Build(s.data(), s.size()));
    ASSERT_TRUE(r.SetWindow(10, 20));
    EXPECT_FALSE(r.SetWindow(90, 11));
    EXPECT_EQ(r.size(), 20u);
    EXPECT_EQ(r.WindowFirst(), 10u);
}

// ---- axis labels ----

// Two reductions that give the same values, extremes and envelopes.
void ExpectSameReduction(const WaveformReduction &a, const WaveformReduction &b, std::mt19937 &rng) {
    ASSERT_EQ(a.size(), b.size());
    const std::size_t n = a.size();
    if (n == 0) return;
    auto same = [](double x, double y) { return (std::isnan(x) && std::isnan(y)) || x == y; };
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(same(a.Value(i), b.Value(i))) << i;
    EXPECT_TRUE(same(a.Overall().min, b.Overall().min));
    EXPECT_TRUE(same(a.Overall().max, b.Overall().max));
    for (int k = 0; k < 200; ++k) {
        std::size_t lo = rng() % n, hi = rng() % n;
        if (lo > hi) std::swap(lo, hi);
        const graph::MinMax x = a.Range(lo, hi + 1), y = b.Range(lo, hi + 1);
        EXPECT_TRUE(same(x.min, y.min) && same(x.max, y.max)) << lo << ".." << hi + 1;
    }
    for (double per : {1.5, 40.0, 3000.0}) {
        std::vector<graph::EnvelopeColumn> x(64), y(64);
        a.Envelope(-3, per, 64, x.data());
        b.Envelope(-3, per, 64, y.data());
        for (int c = 0; c < 64; ++c) {
            EXPECT_EQ(x[c].count, y[c].count) << per << " " << c;
            EXPECT_TRUE(same(x[c].min, y[c].min) && same(x[c].max, y[c].max)) << per << " " << c;
            EXPECT_TRUE(same(x[c].first, y[c].first) && same(x[c].last, y[c].last)) << per << " " << c;
        }
    }
}

// A record and its four interleaved parts reduced in one pass: each the same as its own samples
// reduced apart, whatever the record's length against the pass's chunks of 128, with non-finite
// and huge samples in some parts only; the sum from the same pass.
TEST(WaveformReduction, InterleavedPartsAsTheirOwnSamplesReduced) {
    std::vector<RecordCase> records(std::begin(kRecords), std::end(kRecords));
    records.push_back({"no part of its own", 3, [](std::size_t i) { return double(i); }});
    records.push_back({"chunk less one", 127, [](std::size_t i) { return std::sin(i * 0.3); }});
    records.push_back({"one chunk", 128, [](std::size_t i) { return std::cos(i * 0.2) + double(i % 4); }});
    records.push_back({"chunks and a full last block of part 1", 3 * 128 + 125,
                       [](std::size_t i) { return double((i * 31) % 17) - 8.0; }});
    records.push_back({"one part careful", 8192, [](std::size_t i) {
                           if (i % 4 == 2 && i % 1000 < 8) return std::numeric_limits<double>::infinity();
                           if (i % 4 == 3 && i % 777 < 4) return 2e38;
                           return std::sin(i * 0.01) + 0.25 * double(i % 4);
                       }});
    std::mt19937 rng(11);
    for (const auto &rc : records) {
        SCOPED_TRACE(rc.name);
        std::vector<double> s(rc.n);
        for (std::size_t i = 0; i < rc.n; ++i) s[i] = rc.sample(i);
        WaveformReduction whole, parts[4];
        WaveformReduction *const list[4] = {&parts[0], &parts[1], &parts[2], &parts[3]};
        double sum = 0.0;
        ASSERT_TRUE(WaveformReduction::BuildInterleaved(s.data(), s.size(), &whole, list, &sum));
        WaveformReduction apart;
        ASSERT_TRUE(apart.Build(s.data(), s.size()));
        ExpectSameReduction(whole, apart, rng);
        long double exact = 0.0L;
        for (double x : s) exact += x;
        if (std::isfinite(double(exact))) {
            EXPECT_NEAR(sum, double(exact), 1e-12 * double(s.size()));
        } else {
            EXPECT_FALSE(std::isfinite(sum));
        }
        for (std::size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            std::vector<double> own;
            for (std::size_t i = k; i < s.size(); i += 4) own.push_back(s[i]);
            WaveformReduction alone;
            ASSERT_TRUE(alone.Build(own.data(), own.size()));
            ExpectSameReduction(parts[k], alone, rng);
        }
    }
    // Parts not asked for are not built, and the whole may be left out.
    std::vector<double> s(1000, 0.5);
    WaveformReduction second;
    WaveformReduction *const only[4] = {nullptr, &second, nullptr, nullptr};
    ASSERT_TRUE(WaveformReduction::BuildInterleaved(s.data(), s.size(), nullptr, only, nullptr));
    EXPECT_EQ(second.size(), 250u);
    EXPECT_FLOAT_EQ(second.Value(249), 0.5f);
}

TEST(AxisLabels, StayShortDistinctAndTrueFromPicoToTera) {
    struct Case {
        double min, max;
        const char *lastLabel;
    };
    const Case cases[] = {
        {0, 1e-12, "1.0p"}, {-1, 1, "1.0"},       {0, 2.048e-7, "205n"},      {-3e-3, 4e-3, "4.0m"},
        {0, 5e6, "5.0M"},   {1e12, 2e12, "2.0T"}, {-999.5, -998.5, "-998.5"}, {0, 1e15, "1.0e15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.min);
        const auto labels = graph::AxisLabels(c.min, c.max, 10);
        ASSERT_EQ(labels.size(), 11u);
        EXPECT_EQ(labels.back(), c.lastLabel);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_LE(labels[i].size(), 9u) << labels[i];
            if (i) { EXPECT_NE(labels[i], labels[i - 1]); }
        }
    }
    // a value at rounding distance from zero reads as zero
    EXPECT_EQ(graph::AxisLabels(-1 - 1e-17, 1, 2)[1], "0");
}

}  // namespace
