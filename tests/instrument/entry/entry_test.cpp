#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drivers/visa.h"
#include "framework/session.h"
#include "instrument/entry.h"
#include "instrument/visa_binding.h"
#include "platform/clock/clock.h"
#include "platform/sysenv/sysenv.h"
#include "platform/ui/ui.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "views/signal_slots.h"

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

// The start time of a process as its stat file gives it (field 22), as text.
std::string StartTimeOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::string rest = text.substr(text.rfind(')') + 2);
    for (int field = 3; field < 22; ++field) rest = rest.substr(rest.find(' ') + 1);
    return rest.substr(0, rest.find(' '));
}

// A pid that names no process any more: a child that has ended and been reaped.
pid_t EndedPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

struct StaleCase {
    const char *name;
    const char *directory;  // in the project's directory
    std::string mark;       // the ".owner" file's text; empty: none
    bool folderInside;
    bool removed;
};

// A panel killed hard leaves its working directory; the next panel removes it, and only a
// directory that carries the panel's mark of an owner that has ended.
TEST(StaleWorkingDirectories, OnlyTheMarkedDirectoriesOfEndedPanelsAreRemoved) {
    const std::filesystem::path project =
        std::filesystem::temp_directory_path() / ("zarvik_stale_" + std::to_string(getpid()));
    std::filesystem::remove_all(project);
    std::filesystem::create_directories(project);
    const std::string ended = std::to_string(EndedPid());
    const std::string parent = std::to_string(getppid()), self = std::to_string(getpid());
    // A child that has ended but is not reaped yet: its pid still names a process.
    const pid_t zombie = fork();
    if (zombie == 0) _exit(0);
    ASSERT_GT(zombie, 0);
    siginfo_t info{};
    waitid(P_PID, zombie, &info, WEXITED | WNOWAIT);
    const std::string sig = "zarvik working directory\n";
    const std::vector<StaleCase> cases = {
        {"owner ended", "tmp1.5", sig + ended + "\n123\n", false, true},
        {"pid used again by a later process", "tmp2.5", sig + parent + "\n1\n", false, true},
        {"owner ended, not reaped yet", "tmp12.5", sig + std::to_string(zombie) + "\n" + StartTimeOf(zombie) + "\n",
         false, true},
        {"owner alive", "tmp3.5", sig + parent + "\n" + StartTimeOf(getppid()) + "\n", false, false},
        {"owner is this process", "tmp4.5", sig + self + "\n" + StartTimeOf(getpid()) + "\n", false, false},
        {"no mark", "tmp5.5", "", false, false},
        {"another program's mark", "tmp6.5", "other working directory\n" + ended + "\n123\n", false, false},
        {"mark cut short", "tmp7.5", sig + ended, false, false},
        {"mark with more after it", "tmp8.5", sig + ended + "\n123\nmore\n", false, false},
        {"a folder inside", "tmp9.5", sig + ended + "\n123\n", true, false},
        {"not a working directory's name", "work10", sig + ended + "\n123\n", false, false},
    };
    for (const StaleCase &c : cases) {
        const std::filesystem::path d = project / c.directory;
        std::filesystem::create_directories(d);
        if (!c.mark.empty()) std::ofstream(d / ".owner") << c.mark;
        std::ofstream(d / "C1.wfm") << "samples";
        std::ofstream(d / "C1_o.wfm") << "overview";
        if (c.folderInside) std::filesystem::create_directories(d / "kept");
    }
    // A link of a working directory's name to a marked directory is not followed.
    const std::filesystem::path target = project / "elsewhere";
    std::filesystem::create_directories(target);
    std::ofstream(target / ".owner") << sig + ended + "\n123\n";
    std::ofstream(target / "C1.wfm") << "samples";
    std::filesystem::create_directory_symlink(target, project / "tmp11.5");

    int expected = 0;
    for (const StaleCase &c : cases) expected += c.removed;
    EXPECT_EQ(RemoveStaleWorkingDirectories(project.string()), expected);
    for (const StaleCase &c : cases) {
        const std::filesystem::path d = project / c.directory;
        EXPECT_EQ(std::filesystem::exists(d), !c.removed) << c.name;
        if (c.removed) continue;
        EXPECT_TRUE(std::filesystem::exists(d / "C1.wfm")) << c.name;
        EXPECT_TRUE(std::filesystem::exists(d / "C1_o.wfm")) << c.name;
        EXPECT_EQ(std::filesystem::exists(d / ".owner"), !c.mark.empty()) << c.name;
    }
    EXPECT_TRUE(std::filesystem::exists(target / "C1.wfm"));
    EXPECT_TRUE(std::filesystem::is_symlink(project / "tmp11.5"));
    EXPECT_EQ(RemoveStaleWorkingDirectories(""), 0);
    waitpid(zombie, nullptr, 0);
    std::filesystem::remove_all(project);
}

// The panel's own working directory carries the mark of this process, and the teardown removes
// both.
TEST_F(Entry, TheWorkingDirectoryCarriesTheMarkOfItsOwner) {
    DisplayProbe probe;
    ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &probe.handle), 0);
    UiEnsureApplication();
    static std::string mark;
    PostDeferredCall(
        [](void *data) {
            DisplayProbe &p = *static_cast<DisplayProbe *>(data);
            p.workingDirectory = static_cast<SessionRecord *>(p.handle)->WorkingDirectory;
            std::ifstream f(p.workingDirectory + "/.owner");
            mark.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
            p.close = EntryClose(&p.handle);
        },
        &probe);
    EXPECT_EQ(EntryDisplay(probe.handle), 0);
    EXPECT_EQ(mark, "zarvik working directory\n" + std::to_string(getpid()) + "\n" + StartTimeOf(getpid()) + "\n");
    EXPECT_FALSE(DirectoryExists(probe.workingDirectory));
}

// A signal's slot toolbar has pull-down menus that stand apart from every panel: the teardown
// frees them too (they were left for the life of the process before).
TEST_F(Entry, TheTeardownFreesTheSlotToolbarsMenus) {
    DisplayProbe probe;
    ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &probe.handle), 0);
    UiEnsureApplication();
    static std::vector<int> menus;
    menus.clear();
    PostDeferredCall(
        [](void *data) {
            DisplayProbe &p = *static_cast<DisplayProbe *>(data);
            SessionRecord *r = static_cast<SessionRecord *>(p.handle);
            for (SignalRecord *s : {&r->Signals[SignalTypeC][0], &r->Signals[SignalTypeC][1]})
                if (AttachSignal(r, kViewOscillogram, s) != 0) return;
            for (const SignalSlot &slot : r->ViewRecords[kViewOscillogram].Slots)
                for (const ToolbarItemDesc &item : slot.Toolbar)
                    if (item.MenuBarHandle > 0 && IsMenuBar(item.MenuBarHandle)) menus.push_back(item.MenuBarHandle);
            p.close = EntryClose(&p.handle);
        },
        &probe);
    EXPECT_EQ(EntryDisplay(probe.handle), 0);
    EXPECT_EQ(probe.close, 0);
    ASSERT_FALSE(menus.empty());
    for (int menu : menus) EXPECT_FALSE(IsMenuBar(menu)) << menu;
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
