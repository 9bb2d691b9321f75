// The spectrum and histogram passes on a session: stores, axis, messages and skips.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/spectrum.h"
#include "framework/session.h"
#include "platform/analysis/analysis.h"

namespace {

// These tests run the spectrum and histogram passes on a session with one signal and watch them
// through hooks that stand in for the user interface. The fixture gives signal C1 a sine of known
// frequency and amplitude. The getSamples hook hands its samples to the pass, and the other hooks
// log messages, units, axes, redraws and clears. Computed bins are read back from the file named
// by the signal's second store. Logs gather over the whole test, so a test with several cases
// clears the ones it compares before each run.
struct RecordDeleter {
    void operator()(SessionRecord *r) const { FreeSessionRecord(r); }
};

class SpectrumPass : public ::testing::Test {
protected:
    static constexpr uint32_t kN = 1024;
    std::unique_ptr<SessionRecord, RecordDeleter> r{NewSessionRecord()};
    // Parentheses cannot be used directly in a member initialiser, and braces would make a vector
    // holding the single value 1024, hence the assignment form.
    std::vector<double> samples = std::vector<double>(kN);
    SignalRecord *c1 = nullptr;
    SpectrumHooks hooks;
    std::vector<std::string> messages, units;
    std::vector<SpectrumAxis> axes;
    std::vector<int> redraws;
    int fetches = 0, clears = 0;
    // When set, getSamples gives the pass a heap copy instead of a pointer into samples.
    bool ownBlocks = false;

    void SetUp() override {
        r->LanguageFlag = 1;
        TimebaseRecord &tb0 = r->Config.Timebases[0];
        tb0.Points = kN;
        tb0.SampleInterval = 1e-6;
        TimebaseRecord &tb1 = r->Config.Timebases[1];
        tb1.Points = kN / 2;
        // View 1 runs over frequency: its step is 1 / (1024 x 1 us) = 976.5625 Hz, and its 512
        // bins span 500 kHz.
        tb1.SampleInterval = 1.0 / (kN * 1e-6);
        tb1.WindowLength = tb1.Points * tb1.SampleInterval;
        r->Config.SpectrumWindow = 5;
        r->Config.SpectrumUnits = 0;
        // Fifty whole periods of amplitude 2 put the peak on bin 50, with an rms value of
        // 2/sqrt(2) = 1.414 V.
        for (uint32_t i = 0; i < kN; ++i) samples[i] = 2.0 * std::sin(2.0 * M_PI * 50.0 * i / kN);
        c1 = &r->Signals[0][0];
        c1->Name = "C1";
        c1->Colour = 0xFFFF00;
        c1->Stores[0].Complete = 1;
        c1->Stores[0].Points = kN;
        c1->Stores[0].Step = 1e-6;
        c1->Stores[0].Buffer = samples.data();
        // Files of their own: the cases run side by side in one folder.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of the running test is part of the file name, so tests running at the same time
        // do not overwrite or delete each other's spectra.
        c1->Stores[1].DataPath = "spectrum_pass_" + name + ".fft";
        c1->Stores[1].OverviewPath = "spectrum_pass_" + name + "_o.fft";
        r->ViewRecords[1].SlotCount = 1;
        r->ViewRecords[1].Slots[0].Signal = c1;
        // The third member of the block tells whether the pass receives memory of its own. The
        // malloc copy is marked true and no pointer to it is kept here, whereas the shared block
        // is marked false and must come back unchanged.
        hooks.getSamples = [this](SignalRecord *s, int64_t n, SpectrumBlock *b) {
            ++fetches;
            if (ownBlocks) {
                double *copy = static_cast<double *>(std::malloc(size_t(n) * sizeof(double)));
                std::memcpy(copy, s->Stores[0].Buffer, size_t(n) * sizeof(double));
                *b = {copy, n, true};
            } else {
                *b = {s->Stores[0].Buffer, n, false};
            }
            return true;
        };
        hooks.message = [this](const std::string &t) { messages.push_back(t); };
        // The meaning of the reference depends on the unit: a voltage for decibels, a load
        // resistance in ohms for dBm.
        hooks.referenceField = [](int u) { return u == SpectrumUnitDecibel ? 0.707 : 50.0; };
        hooks.showUnit = [this](const char *u) { units.push_back(u); };
        hooks.applyAxis = [this](const SpectrumAxis &a) { axes.push_back(a); };
        hooks.redraw = [this](int view, SignalRecord *) { redraws.push_back(view); };
        hooks.clearHistogram = [this] { ++clears; };
    }
    void TearDown() override {
        // The buffer belongs to the samples vector, which is destroyed before the record because
        // members go in reverse order of declaration. Clearing the pointer keeps the record from
        // holding freed memory.
        c1->Stores[0].Buffer = nullptr;
        std::remove(c1->Stores[1].DataPath.c_str());
        std::remove(c1->Stores[1].OverviewPath.c_str());
    }
    // The result is cut to the number of values really read, and is empty when there is no file,
    // so a check of its size also catches a spectrum that was not written or is too short.
    std::vector<double> Stored() {
        std::vector<double> bins(kN / 2, -1.0);
        std::FILE *f = std::fopen(c1->Stores[1].DataPath.c_str(), "rb");
        if (!f) return {};
        const size_t got = std::fread(bins.data(), sizeof(double), bins.size(), f);
        std::fclose(f);
        bins.resize(got);
        return bins;
    }
};

TEST_F(SpectrumPass, StoresTheSpectrumInEachUnitAndScalesTheAxis) {
    const double rms = 2.0 / std::sqrt(2.0);
    // With an rms value of 1.414 V, the decibel row gives 20 log10(1.414 / 0.707) = 6.02. For dBm
    // the reference is the voltage that makes 1 mW in the load, sqrt(0.001 x 50) = 0.2236 V, which
    // gives 16.02.
    struct Case {
        int units;
        double peak;
        const char *unit;
    } cases[] = {
        {SpectrumUnitVolt, rms, "V"},
        {SpectrumUnitDecibel, 20 * std::log10(rms / 0.707), "dB"},
        {SpectrumUnitDbm, 20 * std::log10(rms / std::sqrt(0.05)), "dBm"},
    };
    const std::vector<double> before = samples;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        axes.clear();
        redraws.clear();
        units.clear();
        r->Config.SpectrumUnits = int16_t(c.units);
        // No signal is named, so the pass finds C1 through the slots of view 1.
        RunSpectrumPass(r.get(), nullptr, hooks);
        // The shared block points at the live samples, so any transform done in place would show
        // up here.
        EXPECT_EQ(std::memcmp(before.data(), samples.data(), kN * sizeof(double)), 0);
        const SampleStore &s1 = c1->Stores[1];
        EXPECT_EQ(s1.Complete, 1);
        EXPECT_EQ(s1.Points, kN / 2);
        EXPECT_EQ(s1.Step, r->Config.Timebases[1].SampleInterval);
        const auto bins = Stored();
        ASSERT_EQ(bins.size(), kN / 2);
        double top = 0, bottom = 0;
        int64_t at = -1;
        MaxMin1D(bins.data(), kN / 2, &top, &at, &bottom, nullptr);
        EXPECT_EQ(at, 50);
        EXPECT_NEAR(top, c.peak, 1e-9);
        ASSERT_EQ(axes.size(), 1u);
        // The expected axis comes from the extremes of the stored bins, which ties the axis hook
        // to what is in the file.
        const SpectrumAxis expected = SpectrumAxisFor(c.units, top, bottom);
        EXPECT_DOUBLE_EQ(axes[0].top, expected.top);
        EXPECT_DOUBLE_EQ(axes[0].bottom, expected.bottom);
        EXPECT_EQ(axes[0].verticalOffset, expected.verticalOffset);
        EXPECT_EQ(units, std::vector<std::string>{c.unit});
        EXPECT_EQ(redraws, std::vector<int>{1});
    }
    // The last case was dBm, so the value given by the reference hook for that unit has been
    // stored in the configuration.
    EXPECT_DOUBLE_EQ(r->Config.SpectrumReference, 50.0);
    // 1.414 V rms is 16.0 dBm in 50 Ohm: the axis runs from -80 to 20 dBm.
    EXPECT_DOUBLE_EQ(axes[0].top, 20.0);
    EXPECT_DOUBLE_EQ(axes[0].bottom, -80.0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SpectrumPass, AnOwnedBlockServesAsTheWorkingCopy) {
    ownBlocks = true;
    RunSpectrumPass(r.get(), c1, hooks);
    const auto bins = Stored();
    ASSERT_EQ(bins.size(), kN / 2);
    EXPECT_NEAR(bins[50], 2.0 / std::sqrt(2.0), 1e-9);
}

// Each row spoils one condition on the input store: its step, its completeness or its length. All
// three lead to a skip without a message, a result or a redraw.
TEST_F(SpectrumPass, SignalsThatCannotBeTransformedAreSkippedSilently) {
    struct Case {
        const char *why;
        void (*change)(SignalRecord *);
    } cases[] = {
        {"other sample interval", [](SignalRecord *s) { s->Stores[0].Step = 2e-6; }},
        {"incomplete record", [](SignalRecord *s) { s->Stores[0].Complete = 0; }},
        {"other length", [](SignalRecord *s) { s->Stores[0].Points = kN / 2; }},
    };
    for (const Case &c : cases) {
        // SetUp puts the step, the length and the Complete flag of the input store back, so each
        // row starts with just one thing wrong. It can run again because it assigns its values and
        // hooks afresh.
        SetUp();
        c.change(c1);
        RunSpectrumPass(r.get(), nullptr, hooks);
        EXPECT_TRUE(messages.empty()) << c.why;
        EXPECT_EQ(c1->Stores[1].Complete, 0) << c.why;
        EXPECT_TRUE(redraws.empty()) << c.why;
        TearDown();
    }
}

TEST_F(SpectrumPass, RecordsOfTheSizeLimitGiveTheMessageAndNothingIsComputed) {
    // 0x2000000 is 33554432 points, the smallest size that is refused. The message comes before
    // any sample is fetched.
    r->Config.Timebases[0].Points = 0x2000000;
    RunSpectrumPass(r.get(), nullptr, hooks);
    EXPECT_EQ(messages, std::vector<std::string>{"It is impossible to build the spectrum for this data size."});
    EXPECT_EQ(fetches, 0);
    EXPECT_TRUE(redraws.empty());
    // An empty spectrum view: nothing at all.
    messages.clear();
    // The record is still too large here, so the silence shows that an empty view ends the pass
    // before the size is judged.
    r->ViewRecords[1].SlotCount = 0;
    RunSpectrumPass(r.get(), nullptr, hooks);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SpectrumPass, NaNSamplesLeaveTheAxisAndStillRedraw) {
    // Every bin is a sum over all samples, so a single NaN reaches them all and leaves no extremes
    // to build an axis from.
    samples[3] = NotANumber();
    RunSpectrumPass(r.get(), nullptr, hooks);
    EXPECT_TRUE(axes.empty());
    EXPECT_EQ(redraws, std::vector<int>{1});
}

TEST_F(SpectrumPass, APassStartedFromANestedEventReturnsAtOnce) {
    // Starting at -1 makes the later check for 0 also prove that the hook was called.
    int nestedFetches = -1;
    // The hook starts both passes from inside a running one. Without the guard the nested spectrum
    // pass would call this hook again and recurse without end. Returning 0 lets the outer pass
    // carry on to its single redraw.
    hooks.checkStop = [&] {
        const int before = fetches;
        RunSpectrumPass(r.get(), nullptr, hooks);
        RunHistogramPass(r.get(), nullptr, 0.0, 1e-4, hooks);
        nestedFetches = fetches - before;
        return 0;
    };
    r->ViewRecords[2].SlotCount = 1;
    RunSpectrumPass(r.get(), nullptr, hooks);
    EXPECT_EQ(nestedFetches, 0);
    EXPECT_EQ(redraws, std::vector<int>{1});
    EXPECT_FALSE(SpectrumPassRunning());
}

TEST_F(SpectrumPass, HistogramRegionChecks) {
    r->ViewRecords[2].SlotCount = 1;
    r->Config.Timebases[0].Points = 0x3000000;
    const double dt = r->Config.Timebases[0].SampleInterval;
    // With a step of 1 us, the first row covers 0x2000000 samples and gets the message, while the
    // second starts one sample later and is just small enough to be drawn. The third ends before
    // it starts, so the histogram is cleared without a message.
    struct Case {
        double from, to;
        int redraws, clears;
        size_t messages;
    } cases[] = {
        {0.0, 0x2000000 * dt, 0, 0, 1},
        {dt, 0x2000000 * dt, 1, 0, 0},
        {5 * dt, 4 * dt, 0, 1, 0},
    };
    for (const Case &c : cases) {
        redraws.clear();
        messages.clear();
        clears = 0;
        RunHistogramPass(r.get(), nullptr, c.from, c.to, hooks);
        EXPECT_EQ(int(redraws.size()), c.redraws) << c.from;
        EXPECT_EQ(clears, c.clears) << c.from;
        EXPECT_EQ(messages.size(), c.messages) << c.from;
    }
    EXPECT_EQ(redraws, std::vector<int>{});
    EXPECT_EQ(messages, std::vector<std::string>{});
}

TEST_F(SpectrumPass, AmplitudeAndPhaseOverViewOnesBins) {
    r->Config.Timebases[0].Points = 4;
    r->Config.Timebases[1].Points = 2;
    double re[3] = {4.0, 0.0, 7.0}, im[3] = {0.0, 8.0, 7.0};
    SpectrumToAmplitudePhase(r.get(), re, im);
    EXPECT_DOUBLE_EQ(re[0], 1.0);
    EXPECT_DOUBLE_EQ(im[0], 90.0);
    EXPECT_DOUBLE_EQ(re[1], 2.0);
    EXPECT_NEAR(im[1], 180.0, 1e-12);  // pi/2 + pi/2 = pi is not above pi
    EXPECT_EQ(re[2], 7.0);             // beyond view 1's bins: untouched
}

}  // namespace
