// zarvik-host as a person runs it, over the panel library and the simulated module.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cstdio>
#include <fstream>
#include <string>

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

}  // namespace
