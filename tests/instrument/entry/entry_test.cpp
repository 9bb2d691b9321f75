#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "drivers/visa.h"
#include "framework/session.h"
#include "instrument/entry.h"
#include "instrument/visa_binding.h"
#include "platform/clock/clock.h"
#include "platform/sysenv/sysenv.h"
#include "platform/ui/ui.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"

namespace {

bool DirectoryExists(const std::string &path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class Entry : public ::testing::Test {
protected:
    ViSession carrier = 0;
    void SetUp() override {
        SimConfigure(sim::DefaultBench());
        SetVisaLibraryName("");
        ClearPopupHistory();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier), VI_SUCCESS);
    }
    void TearDown() override {
        SetPopupHook(nullptr);
        SetSessionAllocationFailure(false);
        SetVisaLibraryName("");
    }
};

TEST_F(Entry, InitFillsTheRecordAndCloseTearsItDown) {
    void *handle = nullptr;
    ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
    ASSERT_TRUE(IsLiveSession(handle));
    SessionRecord *r = static_cast<SessionRecord *>(handle);
    const std::string description = sim::DefaultBench().carriers[0].description;
    EXPECT_EQ(r->Caption, "мез.№ 1 на " + description);
    EXPECT_GT(r->DriverSession, 1u);
    EXPECT_EQ(r->UiUp, 0);
    EXPECT_EQ(r->ModuleCount, 0);
    EXPECT_EQ(r->Modules[0].TypeCode, 45);
    EXPECT_EQ(r->Modules[0].DriverSession, r->DriverSession);
    EXPECT_EQ(r->Modules[0].CarrierSession, carrier);
    EXPECT_EQ(r->Modules[0].ModuleNumber, 1);
    EXPECT_EQ(r->Modules[0].InUse, 0);
    EXPECT_EQ(r->Modules[0].DisplayName, "ЗАРВИК " + r->Caption);
    EXPECT_TRUE(PopupHistory().empty());
    const int before = LiveSessionCount();
    EXPECT_EQ(EntryClose(&handle), 0);
    EXPECT_EQ(LiveSessionCount(), before - 1);
    EXPECT_FALSE(IsLiveSession(handle));
    EXPECT_EQ(EntryClose(&handle), -1);
}

TEST_F(Entry, MissingVisaLibraryGivesItsStatus) {
    SetVisaLibraryName("/nonexistent/libnovisa.so");
    void *handle = reinterpret_cast<void *>(intptr_t{5});
    EXPECT_EQ(EntryInit(carrier, 1, 0, 0, &handle), static_cast<int32_t>(0xBFFF009E));
    EXPECT_EQ(handle, nullptr);
}

TEST_F(Entry, AllocationFailureShowsTheBoxAndReturnsFour) {
    SetSessionAllocationFailure(true);
    void *handle = nullptr;
    EXPECT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 4);
    EXPECT_EQ(handle, nullptr);
    ASSERT_EQ(PopupHistory().size(), 1u);
    EXPECT_EQ(PopupHistory()[0].title, "ЗАРВИК");
    EXPECT_EQ(PopupHistory()[0].text, "Не возможно занять память");
}

struct DisplayProbe {
    void *handle = nullptr;
    std::string workingDirectory;
    bool directoryDuringLoop = false;
    int secondDisplay = -2, hide = -2, close = -2;
    int mainVisibleAfterSecond = -1, mainVisibleAfterHide = -1;
};

TEST_F(Entry, DisplayRunsTheLoopUntilCloseAndTearsDown) {
    const int host = NewPanel(0, "host", 0, 0, 40, 40);
    HidePanel(host);
    DisplayProbe probe;
    probe.handle = reinterpret_cast<void *>(static_cast<intptr_t>(host));
    ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &probe.handle), 0);
    SessionRecord *r = static_cast<SessionRecord *>(probe.handle);
    EXPECT_EQ(r->HostPanel, host);
    PostDeferredCall(
        [](void *data) {
            DisplayProbe &p = *static_cast<DisplayProbe *>(data);
            SessionRecord *s = static_cast<SessionRecord *>(p.handle);
            p.workingDirectory = s->WorkingDirectory;
            p.directoryDuringLoop = DirectoryExists(s->WorkingDirectory);
            p.hide = EntryHide(p.handle);
            GetPanelAttr(s->MainPanel, PanelAttr::Visible, &p.mainVisibleAfterHide);
            p.secondDisplay = EntryDisplay(p.handle);
            GetPanelAttr(s->MainPanel, PanelAttr::Visible, &p.mainVisibleAfterSecond);
            p.close = EntryClose(&p.handle);
        },
        &probe);
    EXPECT_EQ(EntryDisplay(probe.handle), 0);
    EXPECT_TRUE(probe.directoryDuringLoop);
    EXPECT_EQ(probe.workingDirectory.rfind(GetProjectDir() + "/tmp", 0), 0u);
    EXPECT_FALSE(DirectoryExists(probe.workingDirectory));
    EXPECT_EQ(probe.hide, 0);
    EXPECT_EQ(probe.mainVisibleAfterHide, 0);
    EXPECT_EQ(probe.secondDisplay, 0);
    EXPECT_EQ(probe.mainVisibleAfterSecond, 1);
    EXPECT_EQ(probe.close, 0);
    EXPECT_FALSE(IsLiveSession(probe.handle));
    int hostVisible = 0;
    GetPanelAttr(host, PanelAttr::Visible, &hostVisible);
    EXPECT_EQ(hostVisible, 1);
    // Without the companion library beside the test the warning names the file it looked for;
    // with it, no such warning.
    bool warned = false;
    for (const UiPopup &p : PopupHistory())
        warned |= p.title == "ВНИМАНИЕ!" && p.text.find("libtolvar_math.so не найден!") != std::string::npos;
    struct stat st {};
    const bool present = stat((GetDir() + "/libtolvar_math.so").c_str(), &st) == 0;
    EXPECT_EQ(warned, !present);
    DiscardPanel(host);
}

// Two panels opened within the same microsecond: the second must neither share nor, at its
// teardown, delete the first one's working directory with its swap files.
TEST_F(Entry, AWorkingDirectoryOfTheSameNameIsLeftToItsSession) {
    ClockUseVirtual(true);  // the date and time stand still, so the name the panel takes is known
    // Other tests running beside this one may hold the name of this moment: the test takes the
    // first free one.
    std::string taken;
    for (int attempt = 0; attempt < 100 && taken.empty(); ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "/tmp%f", CurrentDateTimeNumber());
        if (MakeDir(GetProjectDir() + name) == 0) taken = GetProjectDir() + name;
        else ClockAdvance(0.1);
    }
    ASSERT_FALSE(taken.empty());
    const std::string swapFile = taken + "/C1.wfm";
    std::fclose(std::fopen(swapFile.c_str(), "wb"));
    DisplayProbe probe;
    ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &probe.handle), 0);
    UiEnsureApplication();
    PostDeferredCall(
        [](void *data) {
            DisplayProbe &p = *static_cast<DisplayProbe *>(data);
            p.workingDirectory = static_cast<SessionRecord *>(p.handle)->WorkingDirectory;
            p.directoryDuringLoop = DirectoryExists(p.workingDirectory);
            p.close = EntryClose(&p.handle);
        },
        &probe);
    EXPECT_EQ(EntryDisplay(probe.handle), 0);
    ClockUseVirtual(false);
    EXPECT_NE(probe.workingDirectory, taken);
    EXPECT_EQ(probe.workingDirectory.rfind(taken, 0), 0u);  // the same name with a number
    EXPECT_TRUE(probe.directoryDuringLoop);
    EXPECT_FALSE(DirectoryExists(probe.workingDirectory));
    EXPECT_TRUE(std::filesystem::exists(swapFile));
    std::filesystem::remove_all(taken);
}

int g_callbacks = 0;
int CountingCallback(int, int, int, void *, int, int) {
    ++g_callbacks;
    return 0;
}

TEST_F(Entry, SafelyDiscardedPanelRunsNoCallback) {
    const int panel = NewPanel(0, "p", 0, 0, 100, 100);
    const int child = NewPanel(panel, "c", 0, 0, 50, 50);
    SetPanelAttr(panel, PanelAttr::CallbackFunction, static_cast<PanelCallbackPtr>(CountingCallback));
    SetPanelAttr(child, PanelAttr::CallbackFunction, static_cast<PanelCallbackPtr>(CountingCallback));
    const int button = NewCtrl(panel, UiKind::CommandButton, UiDataType::Int, "b", 1, 1);
    const int inner = NewCtrl(child, UiKind::Numeric, UiDataType::Int, "n", 1, 1);
    SetCtrlCallback(panel, button, CountingCallback, nullptr);
    SetCtrlCallback(child, inner, CountingCallback, nullptr);
    g_callbacks = 0;
    EXPECT_EQ(DiscardPanelSafely(panel), 0);
    EXPECT_FALSE(IsPanel(panel));
    EXPECT_FALSE(IsPanel(child));
    EXPECT_EQ(g_callbacks, 0);
    EXPECT_LT(DiscardPanelSafely(panel), 0);
}

TEST_F(Entry, DestroySessionRefusesRecordsWithoutTheMagic) {
    EXPECT_EQ(DestroySession(nullptr), -1);
    SessionRecord *r = NewSessionRecord();
    r->Magic = 7;
    EXPECT_EQ(DestroySession(r), -1);
    r->Magic = 4141;
    EXPECT_EQ(DestroySession(r), 0);
}

}  // namespace
