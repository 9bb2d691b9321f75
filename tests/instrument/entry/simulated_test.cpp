// One acquisition over the simulated module, from a panel that init and display brought up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "drivers/visa.h"
#include "framework/session.h"
#include "instrument/acquisition.h"
#include "instrument/entry.h"
#include "instrument/module_config.h"
#include "platform/ui/ui.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"

namespace {

struct AcquisitionRun {
    void *handle = nullptr;
    std::vector<double> buffer = std::vector<double>(1024, 0.0);
    int32_t arm = 99, read = 99, longArm = 99, longRead = 99;
    double low = 0, high = 0;
    int64_t dataBytes = -1, overviewBytes = -1;
    bool overviewMatches = false;
};

int64_t FileSize(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

std::vector<double> ReadDoubles(const std::string &path, size_t first, size_t count) {
    std::vector<double> out(count);
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::fseek(f, static_cast<long>(first * 8), SEEK_SET);
    const size_t got = std::fread(out.data(), 8, count, f);
    std::fclose(f);
    out.resize(got);
    return out;
}

void Acquire(void *data) {
    AcquisitionRun &run = *static_cast<AcquisitionRun *>(data);
    SessionRecord *r = static_cast<SessionRecord *>(run.handle);
    r->Modules[0].InUse = 1;
    SignalRecord &c1 = test_support::AddChannelSignal(r, 0, 0, 0, run.buffer.data());
    TimebaseRecord &tb = r->Config.Timebases[0];
    tb.SampleInterval = 1e-8;  // ten periods of the bench's 1 MHz sine
    tb.WindowLength = 1024 * 1e-8;
    r->SettingsChanged = 1;
    r->RunningFlag = 1;
    run.arm = ArmModules(r);
    run.read = WaitAndReadSignals(r);
    run.low = *std::min_element(run.buffer.begin(), run.buffer.end());
    run.high = *std::max_element(run.buffer.begin(), run.buffer.end());

    tb.Points = 16777216;
    tb.SampleInterval = 2e-10;
    tb.WindowLength = tb.Points * 2e-10;
    r->SettingsChanged = 1;
    run.longArm = ArmModules(r);
    run.longRead = WaitAndReadSignals(r);
    const std::string dataPath = r->WorkingDirectory + "/C1.wfm", overview = r->WorkingDirectory + "/C1_o.wfm";
    run.dataBytes = FileSize(dataPath);
    run.overviewBytes = FileSize(overview);
    // Overview values 0..3 against the blocks they stand for.
    const std::vector<double> samples = ReadDoubles(dataPath, 0, 4096), values = ReadDoubles(overview, 0, 4);
    run.overviewMatches = samples.size() == 4096 && values.size() == 4;
    for (size_t b = 0; run.overviewMatches && b < 4; ++b) {
        auto first = samples.begin() + static_cast<long>(b * 1024), last = first + 1024;
        const double expected = (b % 2) ? *std::max_element(first, last) : *std::min_element(first, last);
        run.overviewMatches = values[b] == expected;
    }
    std::remove(dataPath.c_str());
    std::remove(overview.c_str());
    c1.Stores[0].Buffer = nullptr;
    r->RunningFlag = 0;
    EntryClose(&run.handle);
}

TEST(SimulatedModule, InitDisplayAndOneAcquisitionOfC1) {
    SimConfigure(sim::DefaultBench());
    SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
    ViSession carrier = 0;
    ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier), VI_SUCCESS);
    AcquisitionRun run;
    ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &run.handle), 0);
    UiEnsureApplication();
    PostDeferredCall(Acquire, &run);
    EXPECT_EQ(EntryDisplay(run.handle), 0);
    EXPECT_EQ(run.arm, 0);
    EXPECT_EQ(run.read, 0);
    EXPECT_LT(run.low, -0.5);  // the bench's 1 V sine on input 1
    EXPECT_GT(run.high, 0.5);
    EXPECT_EQ(run.longArm, 0);
    EXPECT_EQ(run.longRead, 0);
    EXPECT_EQ(run.dataBytes, 16777216LL * 8);
    EXPECT_EQ(run.overviewBytes, 16384LL * 8);
    EXPECT_TRUE(run.overviewMatches);
    SetPopupHook(nullptr);
}

}  // namespace
