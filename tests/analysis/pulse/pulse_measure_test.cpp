// The pulse measurement over a session, with a stand-in for the panel's controls and samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "analysis/pulse_measure.h"
#include "analysis/pulse_results.h"
#include "framework/session.h"
#include "tests/analysis/pulse/pulse_test_util.h"

namespace {

const double kNaN = std::nan("");

// One row of the fake pulse table. InsertTableRows creates rows with filled false and SetTableRow
// sets it, so a test can tell a row that was merely inserted from one that received values.
struct TableRow {
    bool filled = false;
    PulseTableRow kind = PulseTableRow::Pulse;
    int number = 0;
    double values[7] = {};
};

// Plays the panel's part for RunPulseMeasurement: settings are plain fields a test may change
// between runs, and table writes, indicators, marks, stages and messages are recorded for later
// checks. Nothing recorded is reset automatically between two runs in one test, so tests clear
// what they want to compare afresh.
class FakeHost : public PulseMeasureHost {
public:
    double dt = 1e-6;
    uint32_t points = 1000;
    std::map<SignalRecord *, std::vector<double>> samples;
    SignalRecord *failing = nullptr;
    // gets counts refused requests too, and failedGets counts those alone. Their difference is the
    // number of blocks that must come back through ReleaseSamples.
    int gets = 0, failedGets = 0, releases = 0;
    int32_t polarity = 0;
    // Values returned by successive reads of the count setting; the last one repeats. The list
    // must not be empty, because MaximumCount indexes with size() - 1.
    std::vector<int32_t> maxCounts = {12};
    int maxCountReads = 0;
    double durationLimit = 0, zeroLevel = 0, amplitudeLimit = 0.5;
    bool referenceRising = true, signalRising = true;
    int16_t stop = 0;
    bool withStopFlag = false;
    std::vector<TableRow> table;
    std::map<PulseIndicator, double> indicators;
    std::vector<std::pair<SignalRecord *, int>> marks;
    std::vector<SignalRecord *> stages;
    int sizeMessages = 0, noDataMessages = 0;

    double SampleInterval() override { return dt; }
    uint32_t RecordPoints() override { return points; }
    // Hands out a malloc'd copy and sets owned, which obliges the caller to return the block
    // through ReleaseSamples. A refusal leaves all outputs untouched. A signal that has no entry
    // in samples makes at() throw.
    bool GetSamples(SignalRecord *signal, int64_t start, int64_t *n, double **out, double *factor,
                    bool *owned) override {
        ++gets;
        if (signal == failing) {
            ++failedGets;
            return false;
        }
        const std::vector<double> &x = samples.at(signal);
        // Catches a region that was not clipped to the record: with 1000 samples, start 300 and n
        // 420 pass, while start 300 and n 800 fail.
        EXPECT_LE(start + *n, static_cast<int64_t>(x.size()));
        double *copy = static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(*n)));
        std::memcpy(copy, x.data() + start, sizeof(double) * static_cast<size_t>(*n));
        *out = copy;
        *factor = 1.0;
        *owned = true;
        return true;
    }
    void ReleaseSamples(double *block) override {
        ++releases;
        std::free(block);
    }
    // Sets the size of the signal's pulse records. A null Pulses works as a first allocation,
    // because realloc then acts like malloc. PulseCount is left alone here.
    bool ResizePulses(SignalRecord *signal, int32_t count) override {
        void *p = std::realloc(signal->Pulses, sizeof(PulseRecord) * static_cast<size_t>(count));
        // A failed realloc leaves the old block allocated, so it is freed here before the pointer
        // is overwritten with null; otherwise it would leak.
        if (!p) std::free(signal->Pulses);
        signal->Pulses = static_cast<PulseRecord *>(p);
        return p != nullptr;
    }
    int32_t Polarity() override { return polarity; }
    int32_t MaximumCount() override {
        // The post-increment moves to the next value on each read and min holds it at the last
        // one: {3, 500} gives 3, 500, 500 and so on.
        const size_t i = std::min(static_cast<size_t>(maxCountReads++), maxCounts.size() - 1);
        return maxCounts[i];
    }
    double DurationLimit() override { return durationLimit; }
    double ZeroLevel() override { return zeroLevel; }
    double AmplitudeLimit() override { return amplitudeLimit; }
    bool ReferenceEdgeRising() override { return referenceRising; }
    bool SignalEdgeRising() override { return signalRising; }
    // Returns the address of the live field, not a copy, so a stop raised by a pump callback in
    // the middle of a scan can be seen. It is null unless the test sets withStopFlag.
    const int16_t *StopFlag() override { return withStopFlag ? &stop : nullptr; }
    void ClearTable() override { table.clear(); }
    // New rows go in at the front and start unfilled.
    void InsertTableRows(int count) override { table.insert(table.begin(), static_cast<size_t>(count), TableRow{}); }
    void SetTableRow(int row, PulseTableRow kind, int number, const double values[7]) override {
        // Rows are numbered from 1, as in the real table, so row 1 is table[0]. ASSERT returns
        // from this function, so a row outside the table is reported and not written.
        ASSERT_GE(row, 1);
        ASSERT_LE(row, static_cast<int>(table.size()));
        TableRow &r = table[static_cast<size_t>(row - 1)];
        r.filled = true, r.kind = kind, r.number = number;
        std::memcpy(r.values, values, sizeof r.values);
    }
    double RoundValue(int style, double v, int decimals) override {
        const double scale = std::pow(10.0, decimals);
        // Engineering style rounds the mantissa at a power of ten divisible by 3. For 40e-6 and 2
        // decimals, log10 is about -4.4, divided by 3 and floored gives -2, so e is 1e-6 and 40.00
        // is rounded. Rounding 40e-6 directly to 2 decimals would give 0. Zero is excluded because
        // its logarithm is not finite.
        if (style == kPulseStyleEngineering && v != 0) {
            const double e = std::pow(10.0, 3 * std::floor(std::log10(std::fabs(v)) / 3));
            return std::round(v / e * scale) / scale * e;
        }
        return std::round(v * scale) / scale;
    }
    void SetIndicator(PulseIndicator which, double value) override { indicators[which] = value; }
    void PlotMarks(SignalRecord *signal, int kind) override { marks.emplace_back(signal, kind); }
    void BeginStage(SignalRecord *signal, uint32_t) override { stages.push_back(signal); }
    void ShowSizeMessage() override { ++sizeMessages; }
    void ShowNoDataMessage(SignalRecord *) override { ++noDataMessages; }

    // An indicator that was never set reads as -12345, not NaN, so a test expecting NaN fails
    // unless the measurement really wrote NaN.
    double Indicator(PulseIndicator which) const {
        auto it = indicators.find(which);
        return it == indicators.end() ? -12345.0 : it->second;
    }
    bool Marked(SignalRecord *signal, int kind) const {
        for (const auto &m : marks)
            if (m.first == signal && m.second == kind) return true;
        return false;
    }
};

// 0/1 V trains of period 100 samples: high [first, first + width) + 100 k.
std::vector<double> Train(int n, int first, int width) {
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    // The bound i < n cuts a pulse that would run past the end. Train(1000, 10, 40) has ten whole
    // pulses starting at 10, 110 .. 910, the last one high up to sample 949.
    for (int s = first; s < n; s += 100)
        for (int i = s; i < s + width && i < n; ++i) x[static_cast<size_t>(i)] = 1.0;
    return x;
}

// Sets up a 1000-sample session at 1 us per sample, with C1 measured and C2 as reference. C2 rises
// 5 samples before C1 in each period of 100, from which the expected delay of 5 us and phase of 18
// degrees follow.
class PulseMeasurement : public testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<SessionRecord>();
        for (SignalRecord *s : {C1(), C2()}) {
            // The store has to be complete and its step has to match the host's sample interval;
            // RegionsAndRefusals shows that the measurement otherwise does nothing.
            s->Stores[0].Complete = 1;
            s->Stores[0].Step = host_.dt;
            s->Stores[0].Points = host_.points;
        }
        host_.samples[C1()] = Train(1000, 10, 40);  // measured
        host_.samples[C2()] = Train(1000, 5, 50);   // reference
        session_->PulseRegion.Signal = C1();
        session_->PulseRegion.From = 0.0;
        session_->PulseRegion.To = 1000 * host_.dt;
        session_->PulseReference = C2();
    }
    void TearDown() override {
        // Runs after every test of the fixture. A test that resets the counters must therefore
        // reset gets, failedGets and releases together, or this balance no longer holds.
        EXPECT_EQ(host_.gets - host_.failedGets, host_.releases) << "every block handed over is given back";
        // The records came from realloc in ResizePulses, so they are given back with free; a
        // signal that was never measured holds null, which free accepts.
        for (SignalRecord *s : {C1(), C2()}) std::free(s->Pulses);
    }
    SignalRecord *C1() { return &session_->Signals[0][0]; }
    SignalRecord *C2() { return &session_->Signals[0][1]; }
    double *DelayMarks() { return session_->PulseValues.DelayMarks; }
    double *PhaseMarks() { return session_->PulseValues.PhaseMarks; }

    std::unique_ptr<SessionRecord> session_;
    FakeHost host_;
};

// The basic run with all default settings, checking the table, the indicators, the stored marks,
// the pulse records and the plotting calls together.
TEST_F(PulseMeasurement, TableAndTrainResults) {
    RunPulseMeasurement(session_.get(), host_);
    // Maximum count 12 and 10 pulses: the mean row, ten pulse rows, two empty rows.
    ASSERT_EQ(host_.table.size(), 13u);
    EXPECT_EQ(host_.table[0].kind, PulseTableRow::Mean);
    EXPECT_TRUE(host_.table[0].filled);
    for (int k = 1; k <= 10; ++k) {
        const TableRow &r = host_.table[static_cast<size_t>(k)];
        ASSERT_TRUE(r.filled);
        EXPECT_EQ(r.number, k);
        // Values 0, 1 and 2 are the amplitude, the width and the start time. The tenth pulse, for
        // example, starts at 10 + 100 * 9 = 910 us.
        EXPECT_DOUBLE_EQ(r.values[0], 1.0);
        EXPECT_NEAR(r.values[1], 40e-6, 1e-15);
        EXPECT_NEAR(r.values[2], (10 + 100 * (k - 1)) * 1e-6, 1e-15);
    }
    EXPECT_FALSE(host_.table[11].filled);
    EXPECT_FALSE(host_.table[12].filled);
    EXPECT_DOUBLE_EQ(host_.table[0].values[0], 1.0);
    EXPECT_NEAR(host_.table[0].values[1], 40e-6, 1e-15);
    // The mean row carries no mean start time; its value stays 0.
    EXPECT_EQ(host_.table[0].values[2], 0.0);

    EXPECT_NEAR(host_.Indicator(PulseIndicator::Period), 100e-6, 1e-15);
    // Period over width: 100 us / 40 us = 2.5.
    EXPECT_NEAR(host_.Indicator(PulseIndicator::DutyRatio), 2.5, 1e-9);
    // C1 rises at sample 110 and C2 at 105, so the delay is 5 us; as a share of the 100 us period
    // this is 5 / 100 * 360 = 18 degrees.
    EXPECT_NEAR(host_.Indicator(PulseIndicator::Delay), 5e-6, 1e-15);
    EXPECT_NEAR(host_.Indicator(PulseIndicator::Phase), 18.0, 1e-6);
    const double delayMarks[4] = {1, 1, 1, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(DelayMarks()[i], delayMarks[i]);
    EXPECT_EQ(PhaseMarks()[0], 1);
    EXPECT_EQ(PhaseMarks()[1], 1);
    EXPECT_EQ(C1()->PulseCount, 10);
    EXPECT_EQ(C2()->PulseCount, 10);
    EXPECT_EQ(C1()->Pulses[0].PointIndex[13], 10);  // the records hold pass 2, with feet
    for (int kind : {kPulseMarksPoints, kPulseMarksDelay, kPulseMarksPhase}) EXPECT_TRUE(host_.Marked(C1(), kind));
    EXPECT_TRUE(host_.Marked(C2(), kPulseMarksDelay));
    EXPECT_TRUE(host_.Marked(C2(), kPulseMarksPhase));
    // One stage is begun per signal, the measured one first and the reference second.
    EXPECT_EQ(host_.stages, (std::vector<SignalRecord *>{C1(), C2()}));
}

// C1 is high over samples 110 to 149 and C2 over 5 to 54 and 105 to 154. Rise to rise is 110 - 105
// = 5, reference rise to signal fall 150 - 105 = 45, reference fall to signal rise 110 - 55 = 55,
// and fall to fall 150 - 55 = 95.
TEST_F(PulseMeasurement, DelayForEveryEdgePair) {
    struct Case {
        bool refRising, sigRising;
        double delay;
        // In order: the signal's pulse counted from 0, its point, the reference's pulse, its
        // point. Point 1 belongs to a rising edge and point 7 to a falling one. {1, 1, 0, 7} thus
        // pairs the rise of C1's second pulse with the fall of C2's first.
        double marks[4];
    };
    for (const Case &c : {Case{true, true, 5, {1, 1, 1, 1}}, Case{true, false, 45, {1, 7, 1, 1}},
                          Case{false, true, 55, {1, 1, 0, 7}}, Case{false, false, 95, {1, 7, 0, 7}}}) {
        SCOPED_TRACE(testing::Message() << c.refRising << c.sigRising);
        host_.referenceRising = c.refRising;
        host_.signalRising = c.sigRising;
        RunPulseMeasurement(session_.get(), host_);
        EXPECT_NEAR(host_.Indicator(PulseIndicator::Delay), c.delay * 1e-6, 1e-15);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(DelayMarks()[i], c.marks[i]);
    }
}

TEST_F(PulseMeasurement, NoReferenceClearsTheMarks) {
    RunPulseMeasurement(session_.get(), host_);
    // Confirms that the first run did set marks; without this the checks after the second run
    // could pass on marks that were never written.
    ASSERT_EQ(DelayMarks()[0], 1);
    session_->PulseReference = nullptr;
    host_.marks.clear();
    host_.indicators.clear();
    RunPulseMeasurement(session_.get(), host_);
    // Without a reference the two pulse numbers become -1 and the two point numbers 0, while the
    // phase marks become NaN. Period needs C1 alone and is still measured.
    const double delayMarks[4] = {-1, 0, -1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(DelayMarks()[i], delayMarks[i]);
    EXPECT_TRUE(std::isnan(PhaseMarks()[0]));
    EXPECT_TRUE(std::isnan(PhaseMarks()[1]));
    EXPECT_TRUE(std::isnan(host_.Indicator(PulseIndicator::Delay)));
    EXPECT_TRUE(std::isnan(host_.Indicator(PulseIndicator::Phase)));
    EXPECT_NEAR(host_.Indicator(PulseIndicator::Period), 100e-6, 1e-15);
    // Compares the whole list, so any additional plotting of delay or phase marks would fail as
    // well.
    EXPECT_EQ(host_.marks, (std::vector<std::pair<SignalRecord *, int>>{{C1(), kPulseMarksPoints}}));
}

TEST_F(PulseMeasurement, DefaultAmplitudeLimitFindsNoSecondPass) {
    // A 0/1 V train against its mean of 0.4 V stays below 0.909 V: pass 2 finds nothing.
    host_.amplitudeLimit = 1.0;
    RunPulseMeasurement(session_.get(), host_);
    // The row count follows from the maximum count, 12 + 1, not from the pulses found, so the
    // table keeps its size with no pulse in the records.
    EXPECT_EQ(host_.table.size(), 13u);
    EXPECT_EQ(C1()->PulseCount, 0);
    EXPECT_TRUE(std::isnan(host_.Indicator(PulseIndicator::Delay)));
    EXPECT_TRUE(std::isnan(host_.Indicator(PulseIndicator::Phase)));
    EXPECT_EQ(DelayMarks()[0], -1);
}

TEST_F(PulseMeasurement, RegionsAndRefusals) {
    struct Case {
        const char *name;
        double from, to;
        size_t rows;
        int gets;
    };
    for (const Case &c :
         {Case{"empty region", 600e-6, 400e-6, 0, 0}, Case{"region beyond the record", -1.0, 5.0, 13, 2},
          Case{"part of the record", 300e-6, 720e-6, 13, 2}}) {
        SCOPED_TRACE(c.name);
        host_.gets = host_.failedGets = host_.releases = 0;
        host_.indicators.clear();
        session_->PulseRegion.From = c.from;
        session_->PulseRegion.To = c.to;
        RunPulseMeasurement(session_.get(), host_);
        EXPECT_EQ(host_.table.size(), c.rows);
        EXPECT_EQ(host_.gets, c.gets);
        EXPECT_TRUE(std::isnan(host_.Indicator(PulseIndicator::Phase)) || c.rows);
        if (!c.rows) {
            EXPECT_EQ(C1()->PulseCount, 0);
            EXPECT_TRUE(std::isnan(host_.Indicator(PulseIndicator::Period)));
        }
    }
    // The pulses of the part [300, 720) us: the starts 310 .. 610, counted from the region's start.
    ASSERT_TRUE(host_.table[1].filled);
    EXPECT_NEAR(host_.table[1].values[2], 310e-6, 1e-15);
    EXPECT_FALSE(host_.table[5].filled);
    EXPECT_TRUE(host_.table[4].filled);

    host_.gets = host_.failedGets = host_.releases = 0;
    // A store taken at another sample interval, or incomplete: nothing happens.
    C1()->Stores[0].Step = 2e-6;
    host_.table.assign(3, TableRow{});
    RunPulseMeasurement(session_.get(), host_);
    EXPECT_EQ(host_.table.size(), 3u);
    C1()->Stores[0].Step = host_.dt;
    C1()->Stores[0].Complete = 0;
    RunPulseMeasurement(session_.get(), host_);
    EXPECT_EQ(host_.table.size(), 3u);
    C1()->Stores[0].Complete = 1;
    EXPECT_EQ(host_.gets, 0);

    // 2^25 samples or more.
    host_.points = 1u << 26;
    session_->PulseRegion.From = 0;
    session_->PulseRegion.To = (1 << 25) * host_.dt;
    RunPulseMeasurement(session_.get(), host_);
    EXPECT_EQ(host_.sizeMessages, 1);
    EXPECT_EQ(host_.gets, 0);
    host_.points = 1000;

    // Samples that cannot be had.
    session_->PulseRegion.To = 1000 * host_.dt;
    host_.failing = C1();
    RunPulseMeasurement(session_.get(), host_);
    EXPECT_EQ(host_.noDataMessages, 1);
    EXPECT_TRUE(host_.table.empty());
    // A reference that cannot be had: delay and phase stay NaN, silently.
    host_.failing = C2();
    RunPulseMeasurement(session_.get(), host_);
    EXPECT_EQ(host_.noDataMessages, 1);
    EXPECT_TRUE(std::isnan(host_.Indicator(PulseIndicator::Delay)));
    EXPECT_TRUE(std::isnan(host_.Indicator(PulseIndicator::Phase)));
    EXPECT_EQ(host_.table.size(), 13u);
    host_.failing = nullptr;
}

// The record array is sized by a count read early, so a larger value read later must not widen the
// search beyond it.
TEST_F(PulseMeasurement, CountRaisedDuringTheScanDoesNotOverrunTheRecords) {
    // The count setting reads 3 for pass 1 and 500 afterwards: pass 2 still holds to 3.
    host_.maxCounts = {3, 500};
    RunPulseMeasurement(session_.get(), host_);
    // The mean row plus three pulse rows; below, a count of 0 gives the mean row plus one.
    EXPECT_EQ(host_.table.size(), 4u);
    EXPECT_EQ(C1()->PulseCount, 3);
    EXPECT_EQ(C2()->PulseCount, 3);
    // A count below 1 is taken as 1.
    host_.maxCounts = {0};
    host_.maxCountReads = 0;
    RunPulseMeasurement(session_.get(), host_);
    EXPECT_EQ(host_.table.size(), 2u);
}

// Events handled during a scan may start another search. The inner call has to return without
// touching the outer run's data.
TEST_F(PulseMeasurement, NestedSearchDuringAScanIsIgnored) {
    host_.withStopFlag = true;
    int nested = 0;
    ScriptedPump pump([&](int) {
        // The pump callback may run many times in one scan, so the nested call is made on the
        // first occasion alone.
        if (nested++ == 0) {
            EXPECT_TRUE(PulseMeasurementRunning());
            const int gets = host_.gets;
            RunPulseMeasurement(session_.get(), host_);
            // An unchanged request count shows that the inner call returned before it asked for
            // samples.
            EXPECT_EQ(host_.gets, gets);
        }
    });
    RunPulseMeasurement(session_.get(), host_);
    EXPECT_GT(nested, 0);
    // The running mark must be cleared at the end, or later searches would be ignored too.
    EXPECT_FALSE(PulseMeasurementRunning());
    EXPECT_EQ(C1()->PulseCount, 10);
    EXPECT_NEAR(host_.Indicator(PulseIndicator::Phase), 18.0, 1e-6);
}

TEST_F(PulseMeasurement, StopDuringTheScanKeepsThePulsesFound) {
    host_.withStopFlag = true;
    ScriptedPump pump([&](int call) {
        // The stop is raised at a fixed pump call, which makes the number of pulses found before
        // it repeatable.
        if (call == 4) host_.stop = 1;
    });
    RunPulseMeasurement(session_.get(), host_);
    EXPECT_EQ(host_.table.size(), 13u);
    EXPECT_TRUE(host_.table[3].filled);
    EXPECT_FALSE(host_.table[4].filled);  // three pulses before the stop
    // The pulses found before the stop are still evaluated, so a period is available.
    EXPECT_FALSE(std::isnan(host_.Indicator(PulseIndicator::Period)));
}

TEST_F(PulseMeasurement, PeriodAndPhaseOfTheSignalsRecords) {
    // The two functions tested here take the session and no host, so the sample interval must be
    // present in the session's own timebase.
    session_->Config.Timebases[0].SampleInterval = host_.dt;
    EXPECT_TRUE(std::isnan(ComputePulsePeriod(session_.get(), C1(), 0)));  // no records yet
    RunPulseMeasurement(session_.get(), host_);
    const double period = ComputePulsePeriod(session_.get(), C1(), 0);
    EXPECT_NEAR(period, 100e-6, 1e-15);
    // The last argument scales the result: 100 us times 2 gives 200 us.
    EXPECT_NEAR(ComputePulsePeriod(session_.get(), C1(), 0, 2.0), 200e-6, 1e-15);
    // Overwrites the marks left by the full run, so the check below proves that ComputePulsePhase
    // writes them itself.
    PhaseMarks()[0] = PhaseMarks()[1] = kNaN;
    EXPECT_NEAR(ComputePulsePhase(session_.get(), C1(), C2(), period, 0), 18.0, 1e-6);
    EXPECT_EQ(PhaseMarks()[0], 1);
    EXPECT_TRUE(std::isnan(ComputePulsePhase(session_.get(), C1(), nullptr, period, 0)));
}

}  // namespace
