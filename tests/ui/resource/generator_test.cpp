// The generator numbers what it is given as the panel's code expects, and refuses descriptions
// that would give a wrong or ambiguous resource.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string.
std::string readFile(const fs::path &p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces any earlier content. The stream closes at the end of the statement, so the generator
// sees the complete file.
void writeFile(const fs::path &p, const std::string &s) { std::ofstream(p) << s; }

// Gives each test its own directory with input files, an output directory and a log. A test calls
// run(), then looks at the exit status, the log and the generated files.
class Generator : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests running in parallel out of each other's
        // files.
        dir = fs::temp_directory_path() / ("uigen_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "src");
        // The picture list is the same for every run; run() rewrites only the panels and menus.
        writeFile(dir / "pictures.ui", "picture CLOSE 16x16\n  line 2 2 14 14\n");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Runs the generator; returns its exit status and leaves its messages in log.
    int run(const std::string &panels, const std::string &menus, bool checkSource = false) {
        writeFile(dir / "panels.ui", panels);
        writeFile(dir / "menus.ui", menus);
        std::string cmd = std::string(UIGEN_PATH) + " --panels " + (dir / "panels.ui").string() + " --menus " +
                          (dir / "menus.ui").string() + " --pictures " + (dir / "pictures.ui").string() + " --out " +
                          (dir / "out").string();
        if (checkSource) cmd += " --source-headers " + (dir / "src").string();
        // The redirection truncates the file, so log holds the messages of the latest run only.
        cmd += " 2>" + (dir / "log").string();
        int rc = std::system(cmd.c_str());
        log = readFile(dir / "log");
        // system() returns a wait status, not an exit code. Anything but a normal exit becomes -1,
        // which no test takes for success.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    fs::path dir;
    std::string log;
};

const char *kMenus =
    "menubar ZB\n  menu M \"m\"\n    item A \"a\" cb=ZCb\n"
    "menubar AB\n  menu F \"f\"\n    item P \"p\" cb=ACb\n      submenu S\n"
    "        item X \"x\" cb=ACb checked\n    separator SEP\n    item Q \"q\" cb=-Nowhere\n";

TEST_F(Generator, NumbersInByteOrderListOrderAndWalkOrder) {
    ASSERT_EQ(run("panel Pb \"b\" 10x10\npanel PB \"B\" 10x10\n  numeric Z\n  text A text=\"t\"\n"
                  "panel PA \"a\" 10x10 cb=PCb\n",
                  kMenus),
              0)
        << log;
    // The searched texts end in a semicolon, so "PA = 1;" can't be satisfied by a value such as
    // 10.
    std::string h = readFile(dir / "out/ui/gp.h");
    // 'A' < 'B' < 'b': byte order, not case-insensitive order
    EXPECT_NE(h.find("PA = 1;"), std::string::npos) << h;
    EXPECT_NE(h.find("PB = 2;"), std::string::npos);
    EXPECT_NE(h.find("Pb = 3;"), std::string::npos);
    // Controls start at 2 and follow the order of the description: Z comes before A because it is
    // listed first.
    EXPECT_NE(h.find("PB_Z = 2;"), std::string::npos);
    EXPECT_NE(h.find("PB_A = 3;"), std::string::npos);
    EXPECT_NE(h.find("AB = 1;"), std::string::npos);
    EXPECT_NE(h.find("ZB = 2;"), std::string::npos);
    // Menu entries also start at 2 and are numbered depth first: F 2, P 3, its submenu S 4, X
    // inside it 5, and only then SEP 6 and Q 7.
    EXPECT_NE(h.find("AB_F = 2;"), std::string::npos);
    EXPECT_NE(h.find("AB_F_P = 3;"), std::string::npos);
    EXPECT_NE(h.find("AB_F_P_S = 4;"), std::string::npos);
    EXPECT_NE(h.find("AB_F_P_S_X = 5;"), std::string::npos);
    EXPECT_NE(h.find("AB_F_SEP = 6;"), std::string::npos);
    EXPECT_NE(h.find("AB_F_Q = 7;"), std::string::npos);
    std::string cb = readFile(dir / "out/ui/callbacks.h");
    // Panel callbacks return int and take a panel first; menu callbacks return nothing and take a
    // menu bar.
    EXPECT_NE(cb.find("int PCb(int panel"), std::string::npos);
    EXPECT_NE(cb.find("void ACb(int menuBar"), std::string::npos);
    EXPECT_EQ(cb.find("Nowhere"), std::string::npos) << "an unbound name is declared nowhere";
    std::string keys = readFile(dir / "out/resource_keys.txt");
    EXPECT_EQ(keys, "") << "nothing Cyrillic, nothing to translate";
}

TEST_F(Generator, RefusesFaultyDescriptions) {
    struct Case {
        const char *what, *panels, *menus, *message;
    };
    // Constants join names with underscores, so control P on panel AB_F becomes AB_F_P, the same
    // as item P of menu F in bar AB. In the row with two shapes, ACb serves a control while kMenus
    // already uses it for menu items.
    const Case cases[] = {
        {"two constants alike", "panel A \"a\" 1x1\n  numeric X\n  numeric X\n", "", "defined twice"},
        {"panel control named like a menu item", "panel AB_F \"a\" 1x1\n  numeric P\n", kMenus, "defined twice"},
        {"unknown attribute", "panel A \"a\" 1x1\n  numeric X colour=#000000\n", "", "unknown attribute"},
        {"unknown kind", "panel A \"a\" 1x1\n  knobs X\n", "", "unknown control kind"},
        {"one name, two shapes", "panel A \"a\" 1x1\n  numeric X cb=ACb\n", kMenus, "both"},
        {"picture button without picture", "panel A \"a\" 1x1\n  picbutton X\n", "", "needs pic"},
        {"missing picture", "panel A \"a\" 1x1\n  picture X pic=NONE\n", "", "no such picture"},
        {"bad number", "panel A \"a\" 1x1\n  numeric X default=1,5\n", "", "not a number"},
        {"submenu without item", "", "menubar B\n  menu M \"m\"\n    submenu S\n", "opens from an item"},
        {"item outside a menu", "", "menubar B\n  item I \"i\"\n", "belong to a menu"},
        {"ring items on a numeric", "panel A \"a\" 1x1\n  numeric X\n    item \"x\" 1\n", "", "has no item"},
        {"unterminated text", "panel A \"a 1x1\n", "", "unterminated"},
    };
    for (const Case &c : cases) {
        EXPECT_NE(run(c.panels, c.menus), 0) << c.what;
        // A non-zero status alone could come from a crash or some other fault; the message shows
        // that the description was refused for the intended reason.
        EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
        EXPECT_NE(log.find(":"), std::string::npos) << "the message names the file and line";
    }
}

TEST_F(Generator, RewritesAStaleCommittedHeaderAndStopsOnce) {
    writeFile(dir / "src/gp.h", "stale\n");
    // The first run finds the stale header, replaces it and exits with 1. It also has to create
    // callbacks.h, which the source directory does not contain yet.
    EXPECT_EQ(run("panel A \"a\" 1x1\n", "", true), 1);
    EXPECT_NE(log.find("gp.h"), std::string::npos) << log;
    EXPECT_EQ(readFile(dir / "src/gp.h"), readFile(dir / "out/ui/gp.h"));
    EXPECT_EQ(readFile(dir / "src/callbacks.h"), readFile(dir / "out/ui/callbacks.h"));
    // With the same input the headers now agree, so the second run succeeds.
    EXPECT_EQ(run("panel A \"a\" 1x1\n", "", true), 0) << log;
}

}  // namespace
