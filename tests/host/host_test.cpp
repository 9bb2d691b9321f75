// The host's logic over the simulated carrier, with stand-in entry calls in place of the panel.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <sstream>

#include "host/host.h"
#include "sim/bench.h"

namespace {

// A panel stand-in: a main window shown by display, whose loop ends at close.
struct StandIn {
    // The entry calls are plain function pointers with no object behind them, so their switches
    // and log are static. They outlive each test, and SetUp puts the switches back.
    static inline std::vector<std::string> calls;
    static inline int32_t initStatus = 0;
    static inline bool giveHandle = true, modalFirst = false;
    static inline uint32_t session = 0;
    static inline uint16_t module = 0;
    static inline QEventLoop *loop = nullptr;
    static inline int token = 0;

    static int32_t Init(uint32_t nmvi, uint16_t m, uint16_t, uint16_t, void **data) {
        calls.push_back("init");
        session = nmvi;
        module = m;
        *data = giveHandle ? &token : nullptr;
        return initStatus;
    }
    static int32_t Display(void *vg) {
        calls.push_back("display");
        if (vg != &token) return -1;
        QMainWindow w;
        w.setCentralWidget(new QLabel("panel"));
        w.resize(320, 200);
        w.show();
        if (modalFirst) {
            QMessageBox box(QMessageBox::Warning, "ВНИМАНИЕ!", "message nobody answers", QMessageBox::Ok, &w);
            box.exec();
            calls.push_back("message closed");
        }
        QEventLoop l;
        loop = &l;
        l.exec();
        loop = nullptr;
        calls.push_back("teardown");
        return 0;
    }
    static int32_t Hide(void *vg) {
        calls.push_back("hide");
        if (vg != &token) return -1;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(w)) w->hide();
        return 0;
    }
    static int32_t Close(void **vg) {
        calls.push_back("close");
        if (!vg || *vg != &token) return -1;
        if (loop) loop->quit();
        return 0;
    }
};

class Host : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "host_test";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        StandIn::calls.clear();
        StandIn::initStatus = 0;
        StandIn::giveHandle = true;
        StandIn::modalFirst = false;
        SimConfigure(bench);
    }
    int Run(std::vector<std::string> args, bool withHide = false) {
        std::vector<char *> argv{const_cast<char *>("zarvik-host")};
        for (auto &a : args) argv.push_back(a.data());
        HostOptions o;
        std::string error;
        EXPECT_TRUE(ParseHostOptions((int)argv.size(), argv.data(), o, error)) << error;
        out.str("");
        err.str("");
        return RunHost(o, {StandIn::Init, StandIn::Display, StandIn::Close, withHide ? StandIn::Hide : nullptr}, out,
                       err);
    }
    std::string TempPng() {
        char p[] = "/tmp/hostshotXXXXXX";
        close(mkstemp(p));
        std::remove(p);
        return std::string(p) + ".png";
    }
    sim::BenchSpec bench = sim::DefaultBench();
    std::ostringstream out, err;
};

TEST_F(Host, ScreenshotGrabsTheMainWindowAndClosesThePanel) {
    for (bool modal : {false, true}) {
        StandIn::calls.clear();
        StandIn::modalFirst = modal;
        std::string png = TempPng();
        ASSERT_EQ(Run({"--screenshot", png, "--after-ms", "20", "--module", "1"}), 0) << err.str();
        QImage image(QString::fromStdString(png));
        EXPECT_EQ(image.width(), 320);
        EXPECT_EQ(image.height(), 200);
        std::remove(png.c_str());
        std::vector<std::string> want{"init", "display", "close", "teardown"};
        // Index 2 lies between "display" and "close": with a message open the log must read init,
        // display, message closed, close, teardown.
        if (modal) want.insert(want.begin() + 2, "message closed");
        EXPECT_EQ(StandIn::calls, want);
        EXPECT_EQ(StandIn::module, 1);
        EXPECT_GT(StandIn::session, 1u);
    }
}

// The picture is written while the panel closes: it is whole once the host returns, and only then
// is it reported, written or not. The panel is hidden before it is closed.
TEST_F(Host, ScreenshotIsReportedOnceWrittenAndThePanelIsHiddenBeforeItCloses) {
    struct Case {
        const char *name;
        bool writable;
    } cases[] = {{"a file in a folder", true}, {"a file in a missing folder", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StandIn::calls.clear();
        const std::string png = c.writable ? TempPng() : "/nonexistent-zarvik-folder/shot.png";
        EXPECT_EQ(Run({"--screenshot", png, "--after-ms", "0"}, true), c.writable ? 0 : 1);
        EXPECT_EQ(StandIn::calls, (std::vector<std::string>{"init", "display", "hide", "close", "teardown"}));
        EXPECT_EQ(out.str().find("main window saved to " + png) != std::string::npos, c.writable) << out.str();
        EXPECT_EQ(err.str().find("cannot write " + png) != std::string::npos, !c.writable) << err.str();
        if (!c.writable) continue;
        QImage image(QString::fromStdString(png));
        EXPECT_EQ(image.size(), QSize(320, 200));
        std::remove(png.c_str());
    }
}

TEST_F(Host, EmptyPositionIsNamed) {
    struct Case {
        uint16_t type;
        const char *text;
    } cases[] = {
        {0, "position 2 of SIM0::1::INSTR is empty"},
        {12, "position 2 of SIM0::1::INSTR holds a module of type 12, not 45"},
    };
    for (const Case &c : cases) {
        bench.carriers[0].modules[1].type = c.type;
        SimConfigure(bench);
        StandIn::giveHandle = false;
        StandIn::calls.clear();
        EXPECT_EQ(Run({"--module", "2"}), 1);
        EXPECT_NE(err.str().find(c.text), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find("zarvik_init"), std::string::npos) << err.str();
        EXPECT_EQ(StandIn::calls, std::vector<std::string>{"init"});
    }
}

TEST_F(Host, FailuresArePrintedWithTheirMeaning) {
    // The cast keeps the bit pattern, which makes the status negative as an int32_t; the host has
    // to print it as the unsigned hex form.
    StandIn::initStatus = (int32_t)0xBFFF009E;
    StandIn::giveHandle = false;
    EXPECT_EQ(Run({}), 1);
    EXPECT_NE(err.str().find("0xBFFF009E"), std::string::npos);
    EXPECT_NE(err.str().find("VISA"), std::string::npos) << err.str();
    StandIn::calls.clear();
    // The resource is opened before the panel is touched, so a failure here leaves the call log
    // empty.
    EXPECT_EQ(Run({"--resource", "SIM9::1::INSTR"}), 1);
    EXPECT_NE(err.str().find("cannot open SIM9::1::INSTR"), std::string::npos) << err.str();
    EXPECT_TRUE(StandIn::calls.empty());
}

TEST(HostOptions, Parsing) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"--resource", "SIM0::1::INSTR", "--module", "4", "--idquery", "--reset"}, true},
        {{"--screenshot", "a.png", "--after-ms", "0"}, true},
        {{"--module", "5"}, false},
        {{"--module"}, false},
        {{"--after-ms", "soon"}, false},
        {{"--frobnicate"}, false},
    };
    for (auto &c : cases) {
        std::vector<char *> argv{const_cast<char *>("zarvik-host")};
        for (auto &a : c.args) argv.push_back(a.data());
        HostOptions o;
        std::string error;
        EXPECT_EQ(ParseHostOptions((int)argv.size(), argv.data(), o, error), c.ok) << c.args[0];
        if (c.ok && c.args[0] == "--resource") {
            EXPECT_EQ(o.module, 4);
            EXPECT_TRUE(o.idQuery && o.reset);
        }
    }
}

}  // namespace
