// The settings file: which values count, where the main window goes and what language it speaks,
// the start size that shows the whole main toolbar and control panel, and the file a language
// choice writes, in the shown window on a 1600 x 1000 screen.
#include "framework/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/inifile/inifile.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_session.h"
#include "ui/gp.h"

namespace fs = std::filesystem;

namespace {

SettingValue V(int v) { return {true, v}; }
const SettingValue kNone{};

std::string Slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<std::string> Entries(const fs::path &dir) {
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Geometry {
    int top = 0, left = 0, height = 0, width = 0;
    bool operator==(const Geometry &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Geometry &g) {
    return o << g.height << "x" << g.width << " at " << g.top << "," << g.left;
}

Geometry MainGeometry(const SessionRecord *r) {
    Geometry g;
    GetPanelAttr(r->MainPanel, PanelAttr::Top, &g.top);
    GetPanelAttr(r->MainPanel, PanelAttr::Left, &g.left);
    GetPanelAttr(r->MainPanel, PanelAttr::Height, &g.height);
    GetPanelAttr(r->MainPanel, PanelAttr::Width, &g.width);
    return g;
}

// ---- The values alone ----

TEST(SettingsValues, OnlyDecimalValuesInTheirRangesCount) {
    struct Case {
        std::string text;
        SettingsValues expected;
    } cases[] = {
        {"[DEFINES]\nLanguage = 1\nWmain = 900\nHmain = 700\nTmain = -40\nLmain = 60\n",
         {V(1), V(900), V(700), V(-40), V(60)}},
        {"[DEFINES]\nLanguage = 1\n", {V(1), kNone, kNone, kNone, kNone}},
        {"[DEFINES]\nLanguage = 2\nWmain = 100\nHmain = 16384\nTmain = -16384\nLmain = 16384\n",
         {kNone, V(100), V(16384), V(-16384), V(16384)}},
        {"[DEFINES]\nLanguage = -1\nWmain = 99\nHmain = 16385\nTmain = -16385\nLmain = 16385\n", {}},
        {"[DEFINES]\nLanguage = x\nWmain = 0x258\nHmain = 7e2\nTmain = 1.5\nLmain = 10 px\n", {}},
        {"[DEFINES]\nWmain = 4294968296\nHmain = -4294967296\nTmain =\nLmain = 99999999999999999999\n", {}},
        {"[DEFINES]\nWmain = 0100\nHmain = +700\nTmain = 010\n", {kNone, V(100), V(700), V(10), kNone}},
        // Names without regard to case, blanks and line ends, the first of duplicates, other sections.
        {"[defines]\r\n  LANGUAGE  =  1  \r\n wmain=800\r\nWmain = 900\r\n", {V(1), V(800), kNone, kNone, kNone}},
        {"[OTHER]\nWmain = 900\n[ DEFINES ]\nHmain = 600\n[More]\nHmain = 700\n", {kNone, kNone, V(600), kNone, kNone}},
        {"Wmain = 900\n", {}},
        {"", {}},
        // Found by fuzzing: a header with a zero byte hides its keys; tabs and quotes as read.
        {std::string("[DEFINES]\nWmain = 900\n[DEFINES\t\0]\nHmain = 700\n", 46), {kNone, V(900), kNone, kNone, kNone}},
        {"[DEFINES]\nLmain = \"7\t\"\nTmain = \"\t7\"\n", {}},
        {"[DEFINES]\n[=\"]\"\nLmain = 600\n", {kNone, kNone, kNone, kNone, V(600)}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SettingsFromText(c.text), c.expected) << c.text;
        // Written over the same text, the values read back the same.
        IniFilePtr ini = IniMake(false);
        IniReadFromText(ini.get(), c.text);
        ASSERT_EQ(PutSettings(ini.get(), c.expected), 0);
        EXPECT_EQ(SettingsFromText(IniToText(ini.get())), c.expected) << c.text;
    }
}

TEST(SettingsValues, PuttingThemKeepsOtherKeysAndReadsBackTheSame) {
    IniFilePtr ini = IniMake(false);
    IniReadFromText(ini.get(), "[Other]\nx = 1\n[DEFINES]\nHmain = 5\nColour = red\n");
    const SettingsValues v{V(1), V(800), V(600), V(-20), V(30)};
    ASSERT_EQ(PutSettings(ini.get(), v), 0);
    EXPECT_EQ(IniToText(ini.get()),
              "[Other]\nx = 1\n\n[DEFINES]\nHmain = 600\nColour = red\nLanguage = 1\nWmain = 800\nTmain = -20\n"
              "Lmain = 30\n");
    EXPECT_EQ(SettingsFromText(IniToText(ini.get())), v);
}

TEST(SettingsValues, TheTitleBarMustLieOnSomeScreen) {
    const std::vector<UiArea> two = {{0, 0, 1000, 1600}, {0, 1600, 1080, 1920}};
    struct Case {
        int top, left, width;
        bool reachable;
    } cases[] = {
        {10, 10, 900, true},    {-40, 10, 900, true},         {-50, 10, 900, false},   {999, 10, 900, true},
        {1000, 10, 900, false}, {10, 1500, 900, true},        {10, 3420, 900, true},   {10, 3421, 900, false},
        {10, -800, 900, true},  {10, -801, 900, false},       {1050, 1700, 300, true}, {5000, 5000, 900, false},
        {10, 1550, 90, false},  {-16384, -16384, 100, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TitleBarReachable(c.top, c.left, c.width, two), c.reachable)
            << c.top << "," << c.left << " " << c.width;
    EXPECT_FALSE(TitleBarReachable(10, 10, 900, {}));
}

// ---- The settings of the shown window ----

class Settings : public test_support::WindowSession {};

TEST_F(Settings, TheFileSetsTheWindowAndTheLanguageAndEveryBadValueFallsBack) {
    const fs::path file = "zarvik.ini";
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        Geometry start;
        ASSERT_TRUE(MainStartSize(r, &start.height, &start.width));
        start.top = start.left = 10;
        struct Case {
            const char *name;
            std::string text;  // "" with kind 0: no file
            int kind;          // 0 a file (or none), 1 a directory, 2 a FIFO
            Geometry expected;
            int language;
        } cases[] = {
            {"no file", "", 0, start, 0},
            {"all five",
             "[DEFINES]\nLanguage = 1\nWmain = 900\nHmain = 700\nTmain = 40\nLmain = 60\n",
             0,
             {40, 60, 700, 900},
             1},
            {"only the language", "[DEFINES]\nLanguage = 1\n", 0, start, 1},
            {"width too small", "[DEFINES]\nWmain = 99\nHmain = 700\n", 0, {10, 10, 700, start.width}, 0},
            {"height too large", "[DEFINES]\nWmain = 900\nHmain = 16385\n", 0, {10, 10, start.height, 900}, 0},
            {"negative width", "[DEFINES]\nWmain = -900\n", 0, start, 0},
            {"words", "[DEFINES]\nWmain = wide\nHmain = 7e2\nTmain = 0x20\nLmain = 1.5\n", 0, start, 0},
            {"beyond 32 bits", "[DEFINES]\nWmain = 4294968196\nTmain = 4294967336\n", 0, start, 0},
            {"top out of range", "[DEFINES]\nTmain = -16385\nLmain = 60\n", 0, {10, 60, start.height, start.width}, 0},
            {"language 2", "[DEFINES]\nLanguage = 2\n", 0, start, 0},
            {"case, blanks, CRLF, duplicates",
             "[defines]\r\n language = 1 \r\nWMAIN = 800\r\nwmain = 900\r\n",
             0,
             {10, 10, start.height, 800},
             1},
            {"other sections", "[Window]\nWmain = 800\n[DEFINES]\nHmain = 600\n", 0, {10, 10, 600, start.width}, 0},
            {"off every screen",
             "[DEFINES]\nWmain = 900\nHmain = 700\nTmain = 5000\nLmain = 5000\n",
             0,
             {10, 10, 700, 900},
             0},
            {"title bar off the right edge",
             "[DEFINES]\nWmain = 900\nHmain = 700\nTmain = 40\nLmain = 1550\n",
             0,
             {10, 10, 700, 900},
             0},
            {"over 64 KiB", "[DEFINES]\nLanguage = 1\nWmain = 900\n" + std::string(70000, ';') + "\n", 0, start, 0},
            {"a directory", "", 1, start, 0},
            {"a FIFO", "", 2, start, 0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            fs::remove_all(file);
            if (c.kind == 1) fs::create_directory(file);
            if (c.kind == 2) ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
            if (c.kind == 0 && !c.text.empty()) WriteFile(file, c.text);
            const std::string before = c.kind == 0 && !c.text.empty() ? Slurp(file) : "";
            r->LanguageFlag = 0;
            SetPanelSize(r->MainPanel, 300, 400);
            SetPanelPos(r->MainPanel, 200, 200);
            ReadSettings(r, kSettingsFileName);  // a FIFO would block a plain open here
            EXPECT_EQ(MainGeometry(r), c.expected);
            EXPECT_EQ(r->LanguageFlag, c.language);
            if (!before.empty()) EXPECT_EQ(Slurp(file), before);  // reading never changes the file
        }
        fs::remove_all(file);
    }));
    EXPECT_TRUE(Boxes().empty());  // no message for any of them
}

TEST_F(Settings, TheStartSizeShowsTheWholeMainToolbarAndEveryControlOfTheControlPanel) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        const Geometry g = MainGeometry(r);
        EXPECT_EQ(g.top, 10);
        EXPECT_EQ(g.left, 10);
        EXPECT_LE(g.width, 1600);
        EXPECT_LE(g.height, 1000);
        for (const ToolbarItemDesc &item : r->MainItems) {
            if (item.Toolbar <= 0 || !item.Active || item.Kind == ToolbarSeparator) continue;
            // The second row of the toolbar lies below the strip until the trigger shows it.
            int toolbarTop = 0;
            Toolbar_GetAttribute(item.Toolbar, ToolbarAttr::Top, &toolbarTop);
            if (toolbarTop > 0) continue;
            int panel = 0, control = 0;
            ASSERT_GE(Toolbar_GetCtrlFromIndex(item.Toolbar, item.Index, &panel, &control), 0);
            QWidget *w = uiCtrlWidget(panel, control);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(test_support::Reachable(w, QPoint(w->width() - 2, w->height() / 2))) << item.TipRu;
        }
        std::vector<int> controls;
        GetPanelControls(r->ControlPanel, &controls);
        int checked = 0;
        for (int c : controls) {
            QWidget *w = uiCtrlWidget(r->ControlPanel, c);
            if (!w || !w->isVisible()) continue;
            ++checked;
            EXPECT_TRUE(test_support::OnScreen(w, QPoint(w->width() / 2, w->height() - 2))) << c;
        }
        EXPECT_GT(checked, 20);
    }));
}

TEST_F(Settings, ALanguageChoiceWritesTheFileAndTheNextStartUsesIt) {
    Geometry stored;
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        SetPanelSize(r->MainPanel, 820, 1010);
        SetPanelPos(r->MainPanel, 30, 40);
        stored = MainGeometry(r);
        ASSERT_TRUE(test_support::ChooseMenuItem(r->MainMenuBar, MENU_TOOL_LAN_SUBMENU_3_ENG));
        // The marks show the language in use until the next start.
        int russian = -1, english = -1;
        GetMenuAttr(r->MainMenuBar, MENU_TOOL_LAN_SUBMENU_3_RUS, MenuAttr::Checked, &russian);
        GetMenuAttr(r->MainMenuBar, MENU_TOOL_LAN_SUBMENU_3_ENG, MenuAttr::Checked, &english);
        EXPECT_EQ(russian, 1);
        EXPECT_EQ(english, 0);
        // The file dialogs speak the panel's language.
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Перейти к:");
    }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Смена языка произойдет при следующем запуске панели"});
    EXPECT_EQ(Slurp("zarvik.ini"), "[DEFINES]\nLanguage = 1\nWmain = 1010\nHmain = 820\nTmain = 30\nLmain = 40\n");

    ClearPopupHistory();
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        EXPECT_EQ(r->LanguageFlag, 1);
        EXPECT_EQ(MainGeometry(r), stored);
        std::string name, tip;
        GetMenuAttr(r->MainMenuBar, MENU_FILE, MenuAttr::ItemName, &name);
        EXPECT_EQ(name, "File");
        const ToolbarItemDesc &open = r->MainItems[kMainItemOpenInstrument];
        Toolbar_GetItemAttribute(open.Toolbar, open.Index, ToolbarItemAttr::Tooltip, &tip);
        EXPECT_EQ(tip, "Open instument");
        int english = -1;
        GetMenuAttr(r->MainMenuBar, MENU_TOOL_LAN_SUBMENU_3_ENG, MenuAttr::Checked, &english);
        EXPECT_EQ(english, 1);
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Look in:");
        // The language in use: written, but no message.
        ASSERT_TRUE(test_support::ChooseMenuItem(r->MainMenuBar, MENU_TOOL_LAN_SUBMENU_3_ENG));
    }));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_NE(Slurp("zarvik.ini").find("Language = 1"), std::string::npos);
}

TEST_F(Settings, WritingKeepsWhatOthersWroteAndStoresTheNormalGeometry) {
    WriteFile("zarvik.ini", "; kept\n[Window]\nColour = 3\n[DEFINES]\nLmain = 1\nLanguage = 0\nExtra = yes\n");
    ASSERT_EQ(chmod("zarvik.ini", 0640), 0);
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        SetPanelSize(r->MainPanel, 700, 900);
        SetPanelPos(r->MainPanel, 50, 60);
        SetPanelAttr(r->MainPanel, PanelAttr::WindowState, 2);  // maximised: the normal geometry is kept
        ProcessSystemEvents();
        r->NextLanguage = 1;
        EXPECT_EQ(WriteSettings(r, kSettingsFileName), 0);
        SetPanelAttr(r->MainPanel, PanelAttr::WindowState, 0);
    }));
    EXPECT_EQ(Slurp("zarvik.ini"),
              "[Window]\nColour = 3\n\n[DEFINES]\nLmain = 60\nLanguage = 1\nExtra = yes\n"
              "Wmain = 900\nHmain = 700\nTmain = 50\n");
    struct stat st {};
    ASSERT_EQ(stat("zarvik.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries("."), (std::vector<std::string>{"libtolvar_math.so", "zarvik.ini"}));
}

TEST_F(Settings, ASettingsFileThatCannotBeWrittenIsReportedAndLeftAsItWas) {
    struct Case {
        const char *name;
        int kind;  // 0 a directory named zarvik.ini, 1 an oversized file, 2 a read-only directory
    } cases[] = {{"directory", 0}, {"oversized", 1}, {"read-only directory", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == 2 && geteuid() == 0) continue;  // permissions do not hold for root
        fs::remove_all("zarvik.ini");
        std::string before;
        if (c.kind == 0) fs::create_directory("zarvik.ini");
        if (c.kind == 1) WriteFile("zarvik.ini", "[DEFINES]\nLanguage = 0\n" + std::string(70000, ';'));
        if (c.kind == 2) {
            WriteFile("zarvik.ini", "[DEFINES]\nLanguage = 0\n");
            fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec);
        }
        if (c.kind != 0) before = Slurp("zarvik.ini");
        ClearPopupHistory();
        ASSERT_TRUE(Run([&](SessionRecord *r) {
            ASSERT_TRUE(test_support::ChooseMenuItem(r->MainMenuBar, MENU_TOOL_LAN_SUBMENU_3_ENG));
        }));
        fs::permissions(".", fs::perms::owner_all);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Не удалось сохранить настройки в файле zarvik.ini"});
        if (c.kind == 0) EXPECT_TRUE(fs::is_directory("zarvik.ini"));
        else EXPECT_EQ(Slurp("zarvik.ini"), before);
        EXPECT_EQ(Entries("."), (std::vector<std::string>{"libtolvar_math.so", "zarvik.ini"}));
    }
    // In English the same.
    fs::remove_all("zarvik.ini");
    fs::create_directory("zarvik.ini");
    ClearPopupHistory();
    ASSERT_TRUE(Run(
        [&](SessionRecord *r) {
            ASSERT_TRUE(test_support::ChooseMenuItem(r->MainMenuBar, MENU_TOOL_LAN_SUBMENU_3_RUS));
        },
        1));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot save the settings to zarvik.ini"});
}

}  // namespace
