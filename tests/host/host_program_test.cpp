// zarvik-host as a person runs it, over the panel library and the simulated module.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

struct Result {
    int code = -1;
    std::string output;
};

// The shell runs the program with stderr folded into stdout, so one string holds everything it
// printed. The code stays -1 when the pipe cannot be opened or the program ends by a signal.
Result RunHost(const std::string &args, const std::string &bench = "") {
    std::string cmd = "QT_QPA_PLATFORM=offscreen ";
    // Without a bench the variable is still set, to nothing, so a value in the caller's
    // environment does not reach the program.
    cmd += bench.empty() ? "ZARVIK_SIM= " : "ZARVIK_SIM=" + bench + " ";
    cmd += "./zarvik-host " + args + " 2>&1";
    Result r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int st = pclose(p);
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(HostProgram, ScreenshotOfTheMainWindow) {
    std::string png = "host_program_test.png";
    // A picture left by an earlier run would otherwise satisfy the size checks below.
    std::remove(png.c_str());
    Result r = RunHost("--screenshot " + png + " --after-ms 300");
    if (r.output.find("no main window to grab") != std::string::npos)
        GTEST_SKIP() << "the panel library shows no main window yet";
    ASSERT_EQ(r.code, 0) << r.output;
    QImage image(QString::fromStdString(png));
    EXPECT_GT(image.width(), 100);
    EXPECT_GT(image.height(), 100);
    std::remove(png.c_str());
}

TEST(HostProgram, EmptyPositionLeavesNoPanelAndSaysWhy) {
    std::string bench = "host_program_test.ini";
    {
        // The inner block closes the stream, which flushes the ini text to disk before the host
        // starts.
        std::ofstream f(bench);
        f << "[carrier 1]\nresource=SIM0::1::INSTR\nposition1=0\n";
    }
    Result r = RunHost("--module 1", bench);
    std::remove(bench.c_str());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("position 1 of SIM0::1::INSTR is empty"), std::string::npos) << r.output;
}

// A host started as a child process, offscreen, over the default bench; its output goes to a
// file of its own.
struct Child {
    pid_t pid = -1;
    std::string output;
    int status = -1;
    bool ended = false;
    Child(const std::string &program, const std::string &state) {
        output = "host_signal_" + std::to_string(getpid()) + "_" + state + ".out";
        std::remove(output.c_str());
        pid = fork();
        if (pid == 0) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("ZARVIK_SIM", "", 1);
            const std::string path = "./" + program;
            if (state.empty()) execl(path.c_str(), path.c_str(), (char *)nullptr);
            else execl(path.c_str(), path.c_str(), state.c_str(), (char *)nullptr);
            _exit(127);
        }
    }
    ~Child() {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::remove(output.c_str());
    }
    std::string Output() const {
        std::ifstream f(output);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    // Waits for the child's end; false when it has not ended within the time.
    bool Wait(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) return ended = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The working directory the child's panel made beside the program: the one whose mark names it.
    std::string WorkingDirectory() const {
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(".", ec)) {
            if (e.path().filename().string().rfind("tmp", 0) != 0) continue;
            std::ifstream f(e.path() / ".owner");
            std::string signature, owner;
            if (std::getline(f, signature) && std::getline(f, owner) && owner == std::to_string(pid))
                return e.path().string();
        }
        return std::string();
    }
};

bool WaitUntil(const std::function<bool()> &condition, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

struct EndCase {
    const char *program;  // the host program, or the host's logic put into a state first
    const char *state;
    int signal;
};

class EndedFromOutside : public ::testing::TestWithParam<EndCase> {};

// SIGTERM or Ctrl-C ends the panel through the same teardown as a close: the program says so,
// ends with 128 + the signal's number, and its working directory with the swap files in it is gone.
TEST_P(EndedFromOutside, TheTeardownOfACloseRunsAndNothingIsLeft) {
    const EndCase &c = GetParam();
    Child child(c.program, c.state);
    ASSERT_GT(child.pid, 0);
    std::string dir;
    ASSERT_TRUE(WaitUntil(
        [&] {
            dir = child.WorkingDirectory();
            return !dir.empty() && (*c.state == '\0' || child.Output().find("ready") != std::string::npos);
        },
        60))
        << child.Output();
    if (std::string(c.state) == "deep") {
        EXPECT_TRUE(std::filesystem::exists(dir + "/C1.wfm"));
        EXPECT_TRUE(std::filesystem::exists(dir + "/C1_o.wfm"));
    }
    ASSERT_EQ(kill(child.pid, c.signal), 0);
    ASSERT_TRUE(child.Wait(60)) << "the host did not end after the signal\n" << child.Output();
    ASSERT_TRUE(WIFEXITED(child.status)) << child.Output();
    EXPECT_EQ(WEXITSTATUS(child.status), 128 + c.signal) << child.Output();
    EXPECT_NE(child.Output().find("ended by signal " + std::to_string(c.signal)), std::string::npos) << child.Output();
    EXPECT_FALSE(std::filesystem::exists(dir)) << dir;
}

INSTANTIATE_TEST_SUITE_P(Host, EndedFromOutside,
                         ::testing::Values(EndCase{"zarvik-host", "", SIGTERM}, EndCase{"zarvik-host", "", SIGINT},
                                           EndCase{"host_signal_child", "idle", SIGTERM},
                                           EndCase{"host_signal_child", "repeat", SIGTERM},
                                           EndCase{"host_signal_child", "repeat", SIGINT},
                                           EndCase{"host_signal_child", "deep", SIGTERM},
                                           EndCase{"host_signal_child", "deep", SIGINT}),
                         [](const auto &info) {
                             return std::string(info.param.program[0] == 'z' ? "Host" : "Logic") +
                                    (*info.param.state ? info.param.state : "idle") +
                                    (info.param.signal == SIGTERM ? "Term" : "Int");
                         });

// A panel killed hard in the middle of a deep read leaves its working directory with the swap
// files; the next panel's start removes it, and leaves alone a directory it did not make.
TEST(HostProgram, AHardKilledPanelsWorkingDirectoryIsRemovedAtTheNextStart) {
    std::string stale;
    {
        Child killed("host_signal_child", "deep");
        ASSERT_GT(killed.pid, 0);
        ASSERT_TRUE(WaitUntil(
            [&] {
                stale = killed.WorkingDirectory();
                return !stale.empty() && killed.Output().find("ready") != std::string::npos;
            },
            60))
            << killed.Output();
        kill(killed.pid, SIGKILL);
        ASSERT_TRUE(killed.Wait(30));
    }
    // Another test's panel starting beside this one may already have removed it; while it is
    // there, it holds what the killed panel left.
    if (std::filesystem::exists(stale)) EXPECT_TRUE(std::filesystem::exists(stale + "/C1.wfm"));
    const std::string foreign = "tmp_not_a_panels_" + std::to_string(getpid());
    std::filesystem::create_directories(foreign);
    std::ofstream(foreign + "/C1.wfm") << "kept";

    Child next("zarvik-host", "");
    ASSERT_GT(next.pid, 0);
    ASSERT_TRUE(WaitUntil([&] { return !next.WorkingDirectory().empty(); }, 60)) << next.Output();
    EXPECT_FALSE(std::filesystem::exists(stale)) << stale;
    EXPECT_TRUE(std::filesystem::exists(foreign + "/C1.wfm"));
    kill(next.pid, SIGTERM);
    EXPECT_TRUE(next.Wait(60)) << next.Output();
    EXPECT_TRUE(std::filesystem::exists(foreign + "/C1.wfm"));
    std::filesystem::remove_all(foreign);
    std::filesystem::remove_all(stale);
}

}  // namespace
