#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "drivers/tolvar_32.h"
#include "fixture.h"
#include "instrument/acquisition.h"
#include "instrument/module_config.h"

namespace {

using Names = std::vector<std::string>;
using Arming = FakeSession;
using WaitAndRead = FakeSession;

TEST_F(Arming, WithoutMasterStopsAndTriggersTheModulesInUse) {
    // The fixture starts with this flag set. Clearing it keeps configuration calls out of the log.
    r->SettingsChanged = 0;
    EXPECT_EQ(ArmModules(r), 0);
    EXPECT_EQ(fake::Names(), (Names{"tolvar_ready_Q", "tolvar_stop", "tolvar_trigger"}));
    EXPECT_EQ(r->Modules[0].ReadyState, 3);
}

TEST_F(Arming, MasterLastAndReconfigurationFirst) {
    // Module numbers count from 1, so this is Modules[0]. SettingsChanged is still set, which puts
    // the configuration calls ahead of the arming calls.
    r->Config.MasterModule = 1;
    EXPECT_EQ(ArmModules(r), 0);
    const Names names = fake::Names();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names.front(), "tolvar_configInput");
    // Only the tail is compared, since the configuration calls come before it. With a master, a
    // second ready query follows its trigger.
    EXPECT_EQ(Names(names.end() - 4, names.end()),
              (Names{"tolvar_ready_Q", "tolvar_stop", "tolvar_trigger", "tolvar_ready_Q"}));
    EXPECT_EQ(r->SettingsChanged, 0);
    // A master past the modules counts as none.
    fake::Reset();
    // The session has one module. The flag was cleared by the arming above, so this log has no
    // configuration calls.
    r->Config.MasterModule = 5;
    EXPECT_EQ(ArmModules(r), 0);
    EXPECT_EQ(fake::Names(), (Names{"tolvar_ready_Q", "tolvar_stop", "tolvar_trigger"}));
}

TEST_F(Arming, NothingToArmAndFailures) {
    r->SignalCount[SignalTypeC] = 0;
    EXPECT_EQ(ArmModules(r), 0);  // configures, then nothing to arm
    EXPECT_EQ(fake::Names().back(), "tolvar_config");
    r->SignalCount[SignalTypeC] = 1;
    fake::Reset();
    // The log shows the driver being asked for the error text right after the failing trigger, and
    // the popup names that call.
    fake::QueueStatus("tolvar_trigger", {TOLVAR_ERROR_NOT_CONNECTED});
    EXPECT_EQ(ArmModules(r), TOLVAR_ERROR_NOT_CONNECTED);
    EXPECT_EQ(fake::Names(), (Names{"tolvar_ready_Q", "tolvar_stop", "tolvar_trigger", "tolvar_error_message"}));
    ASSERT_EQ(PopupHistory().size(), 1u);
    EXPECT_NE(PopupHistory()[0].text.find("tolvar_trigger: "), std::string::npos);
    fake::Reset();
    // Setting the flag again brings the configuration back into the path. Its failure must end
    // arming before any trigger.
    r->SettingsChanged = 1;
    fake::QueueStatus("tolvar_config", {TOLVAR_ERROR_PARAMETER});
    EXPECT_EQ(ArmModules(r), TOLVAR_ERROR_PARAMETER);
    EXPECT_EQ(fake::CallsOf("tolvar_trigger").size(), 0u);
}

TEST_F(WaitAndRead, ProgramSourceTimesOutAtTwiceTheWindow) {
    // The limit is twice the window plus 0.1 s: 2 × 0.05 + 0.1 = 0.2.
    r->Config.Timebases[0].WindowLength = 0.05;  // limit 0.2 s
    fake::QueueValue("tolvar_ready_Q", "state", {0});
    const double start = Timer();
    EXPECT_EQ(WaitAndReadSignals(r), -1);
    const double waited = Timer() - start;
    EXPECT_GT(waited, 0.2);
    // Polls are about a millisecond apart on the virtual clock, so 3 ms leaves room for the last
    // poll to overshoot the limit.
    EXPECT_LT(waited, 0.203);
    const Names names = fake::Names();
    EXPECT_EQ(fake::CallsOf("tolvar_readWaveform").size(), 0u);
    // A timeout still stops the modules, and does so without reading and without a popup.
    EXPECT_EQ(Names(names.end() - 3, names.end()), (Names{"tolvar_ready_Q", "tolvar_stop", "tolvar_stop"}));
    EXPECT_TRUE(PopupHistory().empty());
}

TEST_F(WaitAndRead, AutoTriggerForcesOneStartThenWaitsForAStop) {
    r->Config.TriggerSource = 1;
    r->Config.AutoTrigger = 1;
    r->Config.Timebases[0].WindowLength = 0.01;  // limit 0.12 s
    fake::QueueValue("tolvar_ready_Q", "state", {0});
    // The state stays at 0, so nothing but this stop ends the wait. It fires inside query 1000,
    // and the count below shows that no further query follows.
    fake::Hook("tolvar_ready_Q", 1000, [this] { r->RunningFlag = 0; });
    EXPECT_EQ(WaitAndReadSignals(r), -1);
    EXPECT_EQ(fake::CallsOf("tolvar_trigger_auto").size(), 1u);
    EXPECT_EQ(fake::CallsOf("tolvar_ready_Q").size(), 1000u);
    // The forced start came when the limit first ran out (after about 121 polls).
    const Names names = fake::Names();
    size_t at = 0;
    while (at < names.size() && names[at] != "tolvar_trigger_auto") ++at;
    // The index equals the number of log entries ahead of the forced start. The limit is 2 × 0.01
    // + 0.1 = 0.12 s, or about 120 polls of a millisecond.
    EXPECT_GE(at, 120u);
    EXPECT_LE(at, 123u);
}

TEST_F(WaitAndRead, TriggerInputIsReadFirstThenTheOthersInSlotOrder) {
    AddChannel(1, 1, 0);
    AddChannel(2, 0, 0);  // a third signal on input 1 (another view of the same input)
    // Trigger sources count inputs from 1 while the driver counts from 0, so source 2 is input 1,
    // which belongs to C2. C1 and C3 follow, each with a read of its own although they share input
    // 0.
    r->Config.TriggerSource = 2;
    r->Config.SyncAdjust = 3;
    EXPECT_EQ(WaitAndReadSignals(r), 0);
    std::vector<std::string> inputs;
    for (const fake::Call &c : fake::CallsOf("tolvar_readWaveform")) inputs.push_back(c.args[1] + "/" + c.args[2]);
    EXPECT_EQ(inputs, (std::vector<std::string>{"1/3", "0/3", "0/3"}));
    EXPECT_EQ(fake::Names().front(), "tolvar_ready_Q");
    EXPECT_EQ(fake::Names().back(), "tolvar_stop");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r->Signals[0][i].Stores[0].Complete, 1) << i;
}

TEST_F(WaitAndRead, NothingToReadCallsNothing) {
    r->ViewRecords[0].SlotCount = 0;
    EXPECT_EQ(WaitAndReadSignals(r), 0);
    EXPECT_TRUE(fake::Names().empty());
}

TEST_F(WaitAndRead, InMemoryRecordAtTheLargestLength) {
    SignalRecord &c1 = r->Signals[0][0];
    buffers.emplace_back(MaxInMemoryPoints, 0.0);
    c1.Stores[0].Buffer = buffers.back().data();
    TimebaseRecord &tb = r->Config.Timebases[0];
    tb.Points = MaxInMemoryPoints;
    tb.SampleInterval = 1e-9;
    tb.WindowLength = MaxInMemoryPoints * 1e-9;
    fake::SetWaveform([](int input, uint32_t i) { return input * 10.0 + (i % 7) * 0.25; });
    c1.Stores[1].Complete = 1;
    EXPECT_EQ(WaitAndReadSignals(r), 0);
    ASSERT_EQ(fake::CallsOf("tolvar_readWaveform").size(), 1u);
    EXPECT_EQ(
        fake::CallsOf("tolvar_readWaveform")[0].Text(),
        "tolvar_readWaveform(512, 0, 0, 0, *=8388608, 1, 0, null, buffer, null, null, null) -> points=8388608 = 0");
    EXPECT_EQ(c1.Stores[0].Buffer[MaxInMemoryPoints - 1], ((MaxInMemoryPoints - 1) % 7) * 0.25);
    EXPECT_EQ(c1.Stores[0].Complete, 1);
    EXPECT_EQ(c1.Stores[0].HasOverview, 0);
    EXPECT_EQ(c1.Stores[0].Points, MaxInMemoryPoints);
    EXPECT_EQ(c1.Stores[0].Step, 1e-9);
    EXPECT_EQ(c1.Stores[0].Span, tb.WindowLength);
    EXPECT_EQ(c1.Stores[1].Complete, 0);  // the spectrum no longer matches
    EXPECT_EQ(r->Progress.CurrentStage.load(), 9);
}

// A working directory of the test's own, removed with what is left in it.
struct WorkingDirectory {
    std::string path;
    WorkingDirectory() {
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array.
        char name[] = "/tmp/zarvik_acq_XXXXXX";
        path = mkdtemp(name);
    }
    ~WorkingDirectory() {
        // rmdir fails on a directory that is not empty, so a test that creates other files here
        // needs their names added to this list.
        for (const char *f : {"/C1.wfm", "/C1_o.wfm"}) std::remove((path + f).c_str());
        rmdir(path.c_str());
    }
};

// A missing file gives -1, which differs from the 0 of an empty one.
int64_t FileSize(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(WaitAndRead, LongRecordGoesIntoBothSwapFiles) {
    WorkingDirectory dir;
    UseWorkingDirectory(dir.path);
    SignalRecord &c1 = r->Signals[0][0];
    TimebaseRecord &tb = r->Config.Timebases[0];
    tb.Points = 16777216;
    tb.SampleInterval = 2e-10;
    tb.WindowLength = tb.Points * 2e-10;
    r->CalibrationMode = 1;
    fake::SetWaveform([](int, uint32_t i) { return (i / 1024) % 3 - 1.0; });
    fake::QueueValue("tolvar_readWaveform", "level", {0.125});
    EXPECT_EQ(WaitAndReadSignals(r), 0);
    ASSERT_EQ(fake::CallsOf("tolvar_readWaveform").size(), 1u);
    const fake::Call call = fake::CallsOf("tolvar_readWaveform")[0];
    EXPECT_EQ(call.args[2], "1000");  // calibration reads
    EXPECT_EQ(call.args[5], "2");
    EXPECT_EQ(call.args[8], "file");
    EXPECT_EQ(call.args[9], "file");
    EXPECT_EQ(call.args[10], "callback");
    EXPECT_EQ(call.args[11], "user");
    EXPECT_EQ(FileSize(dir.path + "/C1.wfm"), 16777216LL * 8);
    EXPECT_EQ(FileSize(dir.path + "/C1_o.wfm"), 16384LL * 8);
    EXPECT_EQ(c1.Stores[0].Complete, 1);
    EXPECT_EQ(c1.Stores[0].HasOverview, 1);
    EXPECT_EQ(c1.Stores[0].Points, 16777216u);
    EXPECT_EQ(c1.Channel->ReadValue, 0.125);
}

TEST_F(WaitAndRead, StopDuringALongReadCancelsItAndGivesUp) {
    WorkingDirectory dir;
    UseWorkingDirectory(dir.path);
    TimebaseRecord &tb = r->Config.Timebases[0];
    tb.Points = 16777216;
    // The stop request arrives as an event while the driver writes the first block.
    fake::SetWaveform([this](int, uint32_t i) {
        if (i == 1) PostDeferredCall([](void *d) { static_cast<SessionRecord *>(d)->RunningFlag = 0; }, r);
        return 0.0;
    });
    EXPECT_EQ(WaitAndReadSignals(r), -1);
    const fake::Call call = fake::CallsOf("tolvar_readWaveform")[0];
    EXPECT_EQ(call.status, StatusCancelRead);
    EXPECT_LT(FileSize(dir.path + "/C1.wfm"), 16777216LL * 8);
    EXPECT_EQ(r->Signals[0][0].Stores[0].Complete, 1);  // the cancelled long read counts
}

TEST_F(WaitAndRead, ProgressCallbackChecksOnlyOnANewBlock) {
    const int32_t start = ReadProgressBlock();
    const int32_t next = (start + 1) * 1024;
    r->RunningFlag = 0;                                                // a stop is pending
    EXPECT_EQ(ReadProgressCallback(0, r, 0, start * 1024 + 5), 0);     // same block: no check
    EXPECT_EQ(ReadProgressCallback(0, r, 0, next), StatusCancelRead);  // new block: stop seen
    EXPECT_EQ(ReadProgressBlock(), start);                             // the counter stays
    r->RunningFlag = 1;
    EXPECT_EQ(ReadProgressCallback(0, r, 0, next + 1), 0);
    EXPECT_EQ(ReadProgressBlock(), start + 1);
    EXPECT_EQ(ReadProgressCallback(0, nullptr, 0, next + 2048), 0);  // no session: no check
    EXPECT_EQ(ReadProgressBlock(), start + 3);
}

TEST_F(WaitAndRead, FailedReadsLeaveTheirStoreIncomplete) {
    SignalRecord &c2 = AddChannel(1, 1, 0);
    SignalRecord &c1 = r->Signals[0][0];
    // Statuses are used up in read order, so C1 fails and C2 succeeds. The result is 0 because it
    // follows the last read; each store's Complete flag tells which signal failed.
    fake::QueueStatus("tolvar_readWaveform", {TOLVAR_ERROR_NO_DATA, 0});
    EXPECT_EQ(WaitAndReadSignals(r), 0);
    EXPECT_EQ(c1.Stores[0].Complete, 0);
    EXPECT_EQ(c2.Stores[0].Complete, 1);
    EXPECT_TRUE(PopupHistory().empty());  // the run loop shows read failures
    fake::Reset();
    // With the order turned round the last read returns the warning, and that becomes the result.
    // A warning leaves the store incomplete just as an error does.
    fake::QueueStatus("tolvar_readWaveform", {0, StatusReadWarning});
    EXPECT_EQ(WaitAndReadSignals(r), StatusReadWarning);
    EXPECT_EQ(c1.Stores[0].Complete, 1);
    EXPECT_EQ(c2.Stores[0].Complete, 0);
    EXPECT_EQ(r->LastDriverStatus, StatusReadWarning);
}

TEST_F(WaitAndRead, MissingBufferOrUncreatableFileIsReportedWithoutADriverCall) {
    SignalRecord &c1 = r->Signals[0][0];
    c1.Stores[0].Buffer = nullptr;
    EXPECT_EQ(WaitAndReadSignals(r), -1);
    EXPECT_EQ(fake::CallsOf("tolvar_readWaveform").size(), 0u);
    ASSERT_EQ(PopupHistory().size(), 1u);
    EXPECT_EQ(PopupHistory()[0].text, "Не возможно занять память для сигнала C1");
    EXPECT_EQ(c1.Stores[0].Complete, 0);

    fake::Reset();
    r->LanguageFlag = 1;
    UseWorkingDirectory("/nonexistent/zarvik");
    r->Config.Timebases[0].Points = 16777216;
    EXPECT_EQ(WaitAndReadSignals(r), -1);
    EXPECT_EQ(fake::CallsOf("tolvar_readWaveform").size(), 0u);
    ASSERT_EQ(PopupHistory().size(), 2u);
    EXPECT_EQ(PopupHistory()[1].text, "Cannot create file /nonexistent/zarvik/C1.wfm");
    EXPECT_EQ(PopupHistory()[1].title, "ZARVIK");
}

TEST_F(WaitAndRead, StopModulesActsOnModulesInUse) {
    r->ModuleCount = 2;
    r->Modules[1].DriverSession = kSession2;
    EXPECT_EQ(StopModules(r), 0);
    EXPECT_EQ(fake::Log(), "tolvar_stop(512) = 0\n");
    fake::Reset();
    r->Modules[1].InUse = 1;
    // The single status goes to the first module. The log ends with its error text, so the second
    // module gets no stop call after a failure.
    fake::QueueStatus("tolvar_stop", {TOLVAR_ERROR_INVALID_SESSION});
    EXPECT_EQ(StopModules(r), TOLVAR_ERROR_INVALID_SESSION);
    EXPECT_EQ(fake::Names(), (Names{"tolvar_stop", "tolvar_error_message"}));
}

}  // namespace
