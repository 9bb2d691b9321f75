// Pulse scan on small hand-made records. Every expected record below was worked out by hand
// from the scan rules (thresholds, crossing state machine, top line, widening, overshoot).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "analysis/pulse_analysis.h"
#include "tests/analysis/pulse/pulse_test_util.h"

namespace {

// Scans short records with AnalysePulses and compares whole PulseRecords with values written as
// sample counts and indices. Analyse wraps the call with a fixed interval and start time, and
// ExpectRecord turns the indices into times and checks values at the characteristic points.
// Further tests cover the stop flag, refusal of bad arguments and nested calls, repeated runs,
// merging of two lists and plotting of the points. Events are pumped only when a stop flag is
// passed, so tests that act during a scan must supply one.
constexpr double kDt = 0.5;
constexpr double kStart = 10.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A record as sample counts and indices; times follow as kStart + index x kDt.
struct Expected {
    // Amplitude and both top levels are measured from the zero level, while the 14 points are
    // plain sample indices into the record.
    double amplitude, topRise, topFall;
    int duration, start, end, rise, fall, overshootDuration;
    double overshootAmplitude;
    int points[14];
};

void ExpectRecord(const PulseRecord &r, const Expected &e, const std::vector<double> &x, const std::string &what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(r.Amplitude, e.amplitude, 1e-12);
    EXPECT_NEAR(r.TopLevelRise, e.topRise, 1e-12);
    EXPECT_NEAR(r.TopLevelFall, e.topFall, 1e-12);
    EXPECT_DOUBLE_EQ(r.Duration, e.duration * kDt);
    EXPECT_DOUBLE_EQ(r.StartTime, kStart + e.start * kDt);
    EXPECT_DOUBLE_EQ(r.EndTime, kStart + e.end * kDt);
    EXPECT_DOUBLE_EQ(r.RiseTime, e.rise * kDt);
    EXPECT_DOUBLE_EQ(r.FallTime, e.fall * kDt);
    EXPECT_DOUBLE_EQ(r.OvershootDuration, e.overshootDuration * kDt);
    EXPECT_NEAR(r.OvershootAmplitude, e.overshootAmplitude, 1e-12);
    for (int k = 0; k < 14; ++k) {
        EXPECT_EQ(r.PointIndex[k], e.points[k]) << "point " << k;
        if (r.PointIndex[k] >= 0 && r.PointIndex[k] < static_cast<int>(x.size())) {
            const double raw = x[static_cast<size_t>(r.PointIndex[k])];
            if (raw == raw) EXPECT_EQ(r.PointValue[k], raw) << "value at point " << k;
            else EXPECT_NE(r.PointValue[k], r.PointValue[k]) << "value at point " << k;
        }
    }
}

std::vector<PulseRecord> Analyse(const std::vector<double> &x, int polarity, double amplitudeLimit,
                                 double durationLimit = 0.0, int findFeet = 0, int maxCount = 10,
                                 double zeroLevel = 0.0, const int16_t *stop = nullptr) {
    std::vector<PulseRecord> records(static_cast<size_t>(maxCount > 0 ? maxCount : 1));
    const int32_t n = AnalysePulses(polarity, 0, x.data(), static_cast<int32_t>(x.size()), kDt, kStart, durationLimit,
                                    zeroLevel, amplitudeLimit, records.data(), maxCount, findFeet, stop);
    records.resize(static_cast<size_t>(n));
    return records;
}

// Changing every sign turns a record of positive pulses into the matching record for a negative
// scan.
std::vector<double> Mirror(std::vector<double> x) {
    for (double &v : x) v = -v;
    return x;
}

const std::vector<double> kSquare = {0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0};
const Expected kSquareFirst = {1, 1, 1, 6, 2, 8, 1, 1, 0, 0, {2, 2, 2, 2, 2, 2, 8, 8, 8, 3, 5, 6, 2, 2}};
const Expected kSquareSecond = {
    1, 1, 1, 3, 11, 14, 1, 1, 0, 0, {11, 11, 11, 11, 11, 11, 14, 14, 14, 11, 12, 13, 11, 11}};

// The first pass (thresholds from the amplitude limit) puts the start at index 2; the passes
// against the pulse's own top move it to the 50 % crossing at index 3.
const std::vector<double> kTrapezoid = {0, 0.08, 0.3, 0.7, 1, 1, 1, 1, 1, 0.7, 0.3, 0.08, 0, 0};
// The rise passes 10, 50 and 90 % at indices 2, 3 and 4 (0.3, 0.7 and 1), the fall drops below 90,
// 50 and 10 % at 9, 10 and 11, so both edges last 2 samples. Start and end are the 50 % points, 10
// - 3 = 7 samples. The foot in point 13 is index 1, where 0.08 is still above zero.
const Expected kTrapezoidPulse = {1, 1, 1, 7, 3, 10, 2, 2, 0, 0, {2, 3, 4, 4, 4, 4, 9, 10, 11, 5, 6, 7, 4, 1}};

std::vector<double> OvershootRecord() {
    std::vector<double> x(24, 1.0);
    x[0] = x[1] = x[22] = x[23] = 0;
    x[2] = 1.2, x[3] = 1.5, x[4] = 1.5, x[5] = 1.1;  // two equal peaks: the first one counts
    return x;
}
// Samples 2 to 5 lie above the top of 1, which gives an overshoot of 4 samples that ends at point
// 5, index 6. Its height is 1.5 - 1 = 0.5, and point 4 holds the first of the equal peaks, index
// 3.
const Expected kOvershootPulse = {1, 1, 1, 20, 2, 22, 1, 1, 4, 0.5, {2, 2, 2, 2, 3, 6, 22, 22, 22, 7, 12, 17, 6, 2}};

// A top rising linearly never lies above its own top line.
const std::vector<double> kLinearTop = {0, 0, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 0, 0};
// The overshoot stays 0 although the samples climb to 1.7, well above the amplitude of 1.3,
// because the top line climbs with them. On the rise, 90 % of 1.2 is 1.08, first reached at index
// 3.
const Expected kLinearTopPulse = {1.3, 1.2, 1.4, 8, 2, 10, 1, 1, 0, 0, {2, 2, 3, 3, 3, 3, 10, 10, 10, 4, 6, 8, 3, 2}};

// Only the levels change sign; times, durations and point indices are the same for the mirrored
// pulse.
Expected Negated(Expected e) {
    e.amplitude = -e.amplitude, e.topRise = -e.topRise, e.topFall = -e.topFall;
    e.overshootAmplitude = -e.overshootAmplitude;
    return e;
}

struct ScanCase {
    const char *name;
    std::vector<double> samples;
    int polarity;
    double amplitudeLimit;
    double durationLimit;
    std::vector<Expected> expected;
};

TEST(PulseScan, HandWorkedRecords) {
    const std::vector<ScanCase> cases = {
        {"ideal square", kSquare, 0, 0.5, 0.0, {kSquareFirst, kSquareSecond}},
        {"trapezoid refined", kTrapezoid, 0, 0.5, 0.0, {kTrapezoidPulse}},
        {"overshoot", OvershootRecord(), 0, 0.5, 0.0, {kOvershootPulse}},
        {"linear top", kLinearTop, 0, 0.5, 0.0, {kLinearTopPulse}},
        {"negative square", Mirror(kSquare), 1, 0.5, 0.0, {Negated(kSquareFirst), Negated(kSquareSecond)}},
        {"negative overshoot", Mirror(OvershootRecord()), 1, 0.5, 0.0, {Negated(kOvershootPulse)}},
        {"positive scan ignores negative pulses", Mirror(kSquare), 0, 0.5, 0.0, {}},
        // A 2-sample pulse is below the limit of 4 samples; the scan goes on after it.
        {"duration limit",
         {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0},
         0,
         0.5,
         4 * kDt,
         {{1, 1, 1, 6, 7, 13, 1, 1, 0, 0, {7, 7, 7, 7, 7, 7, 13, 13, 13, 8, 10, 11, 7, 7}}}},
        {"pulse still high at the end",
         {0, 0, 1, 1, 1, 0, 0, 1, 1, 1},
         0,
         0.5,
         0.0,
         {{1, 1, 1, 3, 2, 5, 1, 1, 0, 0, {2, 2, 2, 2, 2, 2, 5, 5, 5, 2, 3, 4, 2, 2}}}},
        // With a limit of 0 a pulse ends only below the zero level.
        {"amplitude limit 0, pulses from 0 to 1", kSquare, 0, 0.0, 0.0, {}},
        {"amplitude limit 0, bipolar square",
         {-1, -1, 1, 1, 1, 1, -1, -1, 1, 1, 1, 1, -1, -1},
         0,
         0.0,
         0.0,
         {{1, 1, 1, 4, 2, 6, 1, 1, 0, 0, {2, 2, 2, 2, 2, 2, 6, 6, 6, 3, 4, 5, 2, 2}},
          {1, 1, 1, 4, 8, 12, 1, 1, 0, 0, {8, 8, 8, 8, 8, 8, 12, 12, 12, 9, 10, 11, 8, 8}}}},
        // A sample that is not a number neither starts nor ends a pulse; before the rise it
        // also does not end the foot search.
        {"not-a-number before a pulse",
         {0, kNaN, 1, 1, 1, 1, 1, 1, 0, kNaN, 0},
         0,
         0.5,
         0.0,
         {{1, 1, 1, 6, 2, 8, 1, 1, 0, 0, {2, 2, 2, 2, 2, 2, 8, 8, 8, 3, 5, 6, 2, 1}}}},
        // A top level that is not a number ends the scan without a record.
        {"not-a-number on the top", {0, 0, 1, kNaN, 1, 1, 1, 1, 0, 0, kNaN, 0}, 0, 0.5, 0.0, {}},
    };
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PulseRecord> got = Analyse(c.samples, c.polarity, c.amplitudeLimit, c.durationLimit);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            ExpectRecord(got[i], c.expected[i], c.samples, "record " + std::to_string(i));
    }
}

TEST(PulseScan, FirstPassNeedsAboutNinetyOnePercentOfTheLimit) {
    struct Case {
        double height;
        size_t found;
    };
    // 0.9 x limit / 0.99 = 0.90909... of the limit.
    for (const Case &c : {Case{1.0, 1}, Case{0.91, 1}, Case{0.905, 0}, Case{0.9, 0}}) {
        SCOPED_TRACE(c.height);
        const std::vector<double> x = {0, 0, c.height, c.height, c.height, c.height, 0, 0};
        const std::vector<PulseRecord> got = Analyse(x, 0, 1.0);
        ASSERT_EQ(got.size(), c.found);
        if (c.found) {
            EXPECT_DOUBLE_EQ(got[0].Amplitude, c.height);  // later passes follow the pulse's top
        }
    }
}

TEST(PulseScan, ZeroLevelShiftsTheSamples) {
    std::vector<double> x = kSquare;
    for (double &v : x) v += 2.0;
    // With the zero level at 2 the resting samples count as 0 and the tops as 1. Without it the
    // samples at 2 would themselves lie above the limit of 0.5.
    const std::vector<PulseRecord> got = Analyse(x, 0, 0.5, 0.0, 0, 10, 2.0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_DOUBLE_EQ(got[0].Amplitude, 1.0);
    EXPECT_EQ(got[0].PointValue[1], 3.0);  // the raw sample
    EXPECT_DOUBLE_EQ(got[1].StartTime, kStart + 11 * kDt);
}

TEST(PulseScan, FeetSearchedBackToThePreviousPulse) {
    // A low pedestal (above zero, below 10 %) before the second pulse: the scan's own foot search
    // is bounded by half the duration, the foot search by the previous pulse's point 8.
    std::vector<double> pedestal(21, 0.0);
    for (int i = 2; i <= 7; ++i) pedestal[i] = 1;
    for (int i = 9; i <= 14; ++i) pedestal[i] = 0.02;
    for (int i = 15; i <= 18; ++i) pedestal[i] = 1;
    std::vector<double> touching = pedestal;
    touching[8] = 0.02;  // now the pedestal reaches back to the first pulse's point 8

    struct Case {
        const char *name;
        const std::vector<double> &x;
        int findFeet;
        int foot;
    };
    for (const Case &c :
         {Case{"no feet", pedestal, 0, 15}, Case{"feet", pedestal, 1, 9},
          Case{"feet bounded by the previous pulse", touching, 1, 15}, Case{"no feet, touching", touching, 0, 15}}) {
        SCOPED_TRACE(c.name);
        const std::vector<PulseRecord> got = Analyse(c.x, 0, 0.5, 0.0, c.findFeet);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].PointIndex[8], 8);
        EXPECT_EQ(got[0].PointIndex[13], 2);
        EXPECT_EQ(got[1].PointIndex[0], 15);
        EXPECT_EQ(got[1].PointIndex[13], c.foot);
        EXPECT_EQ(got[1].PointValue[13], c.x[static_cast<size_t>(c.foot)]);
    }
}

TEST(PulseScan, BothPolaritiesInterleavedAndCapped) {
    const std::vector<double> x = {0, 1, 1, 1, 0, -1, -1, -1, 0, 1, 1, 1, 0, -1, -1, -1, 0};
    struct Case {
        int maxCount;
        std::vector<int> starts;
        std::vector<double> amplitudes;
    };
    for (const Case &c : {Case{10, {1, 5, 9, 13}, {1, -1, 1, -1}}, Case{3, {1, 5, 9}, {1, -1, 1}}, Case{1, {1}, {1}}}) {
        SCOPED_TRACE(c.maxCount);
        const std::vector<PulseRecord> got = Analyse(x, 2, 0.5, 0.0, 0, c.maxCount);
        ASSERT_EQ(got.size(), c.starts.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].StartTime, kStart + c.starts[i] * kDt);
            EXPECT_DOUBLE_EQ(got[i].Amplitude, c.amplitudes[i]);
            EXPECT_DOUBLE_EQ(got[i].Duration, 3 * kDt);
        }
    }
    // One polarity alone, capped.
    EXPECT_EQ(Analyse(kSquare, 0, 0.5, 0.0, 0, 1).size(), 1u);
}

TEST(PulseScan, StopFlag) {
    const std::vector<double> x = {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0};
    int16_t stop = 0;
    {
        // The flag is raised by an event run before the second pulse.
        ScriptedPump pump([&](int call) {
            // Pump calls count from 1, and the second one comes before the second pulse is
            // scanned. The flag is seen at that same check, so one record remains and there is no
            // third call.
            if (call == 2) stop = 1;
        });
        EXPECT_EQ(Analyse(x, 0, 0.5, 0.0, 0, 10, 0.0, &stop).size(), 1u);
        EXPECT_EQ(pump.calls, 2);
    }
    for (int polarity : {0, 1, 2}) {
        SCOPED_TRACE(polarity);
        // The flag is already up when the scan begins, so the first check ends it for each
        // polarity.
        stop = 1;
        ScriptedPump pump;
        EXPECT_TRUE(Analyse(x, polarity, 0.5, 0.0, 0, 10, 0.0, &stop).empty());
        EXPECT_EQ(pump.calls, 1);  // both polarities: one check before any scan
    }
    {
        // Without a stop flag the events are not pumped.
        ScriptedPump pump;
        EXPECT_EQ(Analyse(x, 0, 0.5).size(), 3u);
        EXPECT_EQ(pump.calls, 0);
    }
}

TEST(PulseScan, BadArgumentsGiveNoRecords) {
    std::vector<PulseRecord> records(4);
    std::memset(records.data(), 0x5A, sizeof(PulseRecord) * records.size());
    const std::vector<PulseRecord> before = records;
    const double *x = kSquare.data();
    const int32_t n = static_cast<int32_t>(kSquare.size());
    struct Case {
        const char *name;
        int polarity, mode;
        const double *samples;
        int32_t n, maxCount;
        PulseRecord *records;
    };
    for (const Case &c :
         {Case{"polarity -1", -1, 0, x, n, 4, records.data()}, Case{"polarity 3", 3, 0, x, n, 4, records.data()},
          Case{"mode -1", 0, -1, x, n, 4, records.data()}, Case{"mode 2", 0, 2, x, n, 4, records.data()},
          Case{"n 0", 0, 0, x, 0, 4, records.data()}, Case{"n negative", 2, 0, x, -3, 4, records.data()},
          Case{"maxCount 0", 0, 0, x, n, 0, records.data()}, Case{"maxCount negative", 2, 0, x, n, -1, records.data()},
          Case{"no samples", 0, 0, nullptr, n, 4, records.data()}, Case{"no records", 0, 0, x, n, 4, nullptr}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnalysePulses(c.polarity, c.mode, c.samples, c.n, kDt, kStart, 0.0, 0.0, 0.5, c.records, c.maxCount,
                                1, nullptr),
                  0);
        EXPECT_EQ(std::memcmp(records.data(), before.data(), sizeof(PulseRecord) * records.size()), 0);
    }
}

TEST(PulseScan, RunsInARowGiveIdenticalRecords) {
    const std::vector<double> x = OvershootRecord();
    const std::vector<PulseRecord> first = Analyse(x, 0, 0.5, 0.0, 1);
    // A scan of other data in between leaves nothing behind that the next scan reads.
    std::vector<double> other(4096);
    // Runs of seven low and seven high samples make roughly 290 pulses, far more than the 100
    // asked for and below the cap of 1000.
    for (size_t i = 0; i < other.size(); ++i) other[i] = (i / 7) % 2 ? 3.0 : 0.0;
    EXPECT_GT(Analyse(other, 2, 0.5, 0.0, 1, 1000).size(), 100u);
    const std::vector<PulseRecord> second = Analyse(x, 0, 0.5, 0.0, 1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // Compares whole records byte by byte, so a field left unset that differed between the runs
    // would be noticed too.
    EXPECT_EQ(std::memcmp(&first[0], &second[0], sizeof(PulseRecord)), 0);
}

TEST(PulseScan, NestedAnalysisDuringAScanIsRefused) {
    const std::vector<double> x = {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0};
    int16_t stop = 0;
    std::vector<int32_t> nested;
    ScriptedPump pump([&](int) {
        EXPECT_TRUE(PulseAnalysisRunning());
        PulseRecord r[4];
        nested.push_back(AnalysePulses(0, 0, kSquare.data(), static_cast<int32_t>(kSquare.size()), kDt, 0, 0, 0, 0.5, r,
                                       4, 0, nullptr));
    });
    const std::vector<PulseRecord> got = Analyse(x, 2, 0.5, 0.0, 0, 10, 0.0, &stop);
    EXPECT_EQ(got.size(), 3u);
    ASSERT_FALSE(nested.empty());
    for (int32_t c : nested) EXPECT_EQ(c, 0);
    EXPECT_FALSE(PulseAnalysisRunning());
}

TEST(PulseScan, FromTheTopOfTheFirstOppositePulse) {
    // Mode 1, positive: the top of the first positive pulse (2 V above the zero level of 1 V)
    // becomes the zero level of a scan for the pulses below it.
    const std::vector<double> x = {1, 3, 3, 3, 1, 1, 3, 3, 3, 1, 1, 3, 3, 3, 1};
    std::vector<PulseRecord> records(8);
    const int32_t n = AnalysePulses(0, 1, x.data(), static_cast<int32_t>(x.size()), kDt, kStart, 0.0, 1.0, 1.0,
                                    records.data(), 8, 0, nullptr);
    ASSERT_EQ(n, 3);
    // Measured from 3 V, the stretches at 1 V are pulses of -2. They cover index 0, indices 4 and
    // 5, and indices 9 and 10; the last sample also drops to 1 V, but that pulse has no end and
    // gives no record.
    const int starts[3] = {0, 4, 9}, durations[3] = {1, 2, 2};
    for (int i = 0; i < n; ++i) {
        EXPECT_DOUBLE_EQ(records[i].Amplitude, -2.0);
        EXPECT_DOUBLE_EQ(records[i].StartTime, kStart + starts[i] * kDt);
        EXPECT_DOUBLE_EQ(records[i].Duration, durations[i] * kDt);
    }
}

// The merge cases look only at these two fields; the sign of the amplitude tells which list a
// record came from.
PulseRecord WithStart(double start, double amplitude) {
    PulseRecord r{};
    r.StartTime = start;
    r.Amplitude = amplitude;
    return r;
}

TEST(PulseMerge, ByStartTimeTiesToThePositiveList) {
    const PulseRecord positive[3] = {WithStart(1, 1), WithStart(3, 1), WithStart(5, 1)};
    const PulseRecord negative[3] = {WithStart(2, -1), WithStart(3, -1), WithStart(4, -1)};
    struct Case {
        int32_t maxCount, pc, nc;
        std::vector<double> starts, amplitudes;
    };
    for (const Case &c :
         {Case{10, 3, 3, {1, 2, 3, 3, 4, 5}, {1, -1, 1, -1, -1, 1}}, Case{4, 3, 3, {1, 2, 3, 3}, {1, -1, 1, -1}},
          Case{10, 1, 3, {1, 2, 3, 4}, {1, -1, -1, -1}},
          // An empty list: the other is copied whole, but no further than maxCount.
          Case{10, 0, 3, {2, 3, 4}, {-1, -1, -1}}, Case{10, 3, 0, {1, 3, 5}, {1, 1, 1}}, Case{10, 0, 0, {}, {}},
          Case{2, 0, 3, {2, 3}, {-1, -1}}, Case{1, 3, 0, {1}, {1}}, Case{0, 3, 0, {}, {}}, Case{-1, 0, 3, {}, {}}}) {
        SCOPED_TRACE(testing::Message() << c.maxCount << " " << c.pc << " " << c.nc);
        PulseRecord out[8] = {};
        for (PulseRecord &r : out) r.StartTime = 77;
        const int32_t n = MergePulseLists(c.maxCount, c.pc, c.nc, out, positive, negative);
        ASSERT_EQ(n, static_cast<int32_t>(c.starts.size()));
        EXPECT_EQ(out[n].StartTime, 77);  // nothing written beyond
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(out[i].StartTime, c.starts[static_cast<size_t>(i)]);
            EXPECT_EQ(out[i].Amplitude, c.amplitudes[static_cast<size_t>(i)]);
        }
    }
}

TEST(PulsePoints, CoordinatesOfCharacteristicPoints) {
    const std::vector<PulseRecord> records = Analyse(kSquare, 0, 0.5);
    ASSERT_EQ(records.size(), 2u);
    struct Case {
        int point;
        size_t perRecord;
        int firstPoint;
    };
    for (const Case &c : {Case{0, 9, 0}, Case{1, 1, 1}, Case{7, 1, 7}, Case{13, 1, 13}}) {
        SCOPED_TRACE(c.point);
        const PulsePlotPoints p = PulsePointCoordinates(records.data(), 2, 2.0, 1.0, 10.0, -5.0, c.point);
        ASSERT_EQ(p.x.size(), 2 * c.perRecord);
        ASSERT_EQ(p.y.size(), 2 * c.perRecord);
        for (size_t r = 0; r < 2; ++r)
            for (size_t k = 0; k < c.perRecord; ++k) {
                const int point = c.firstPoint + static_cast<int>(k);
                EXPECT_EQ(p.x[r * c.perRecord + k], 1.0 + 2.0 * records[r].PointIndex[point]);
                EXPECT_EQ(p.y[r * c.perRecord + k], -5.0 + 10.0 * records[r].PointValue[point]);
            }
    }
    for (int point : {14, 20, -1}) EXPECT_TRUE(PulsePointCoordinates(records.data(), 2, 1, 0, 1, 0, point).x.empty());
    EXPECT_TRUE(PulsePointCoordinates(records.data(), 0, 1, 0, 1, 0, 0).x.empty());
}

}  // namespace
