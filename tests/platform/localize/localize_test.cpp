// English texts from a language file reach every kind of text of a loaded panel and menu bar;
// whatever the file does not name, or a missing file, leaves the Russian text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/localize/localize.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui.h"

namespace fs = std::filesystem;

namespace {

const UiRingItemDesc kRange[] = {{.label = "100 мВ", .value = 0.1}, {.label = "1 В", .value = 1}};
const UiTableColumnDesc kCols[] = {{.title = "Имя"}, {.title = "Значение"}};
const UiTabPageDesc kPages[] = {{.label = "Первая", .panelId = 2}, {.label = "Вторая"}};
const UiCtrlDesc kMainCtrls[] = {
    {.id = 2, .constant = "LP_GO", .kind = UiKind::CommandButton, .top = 30, .left = 10, .label = "ПУСК"},
    {.id = 3,
     .constant = "LP_MSG",
     .kind = UiKind::TextMessage,
     .dataType = UiDataType::String,
     .top = 60,
     .left = 10,
     .defaultText = "ЗАПУСК"},
    {.id = 4,
     .constant = "LP_RNG",
     .kind = UiKind::Ring,
     .dataType = UiDataType::Double,
     .top = 90,
     .left = 10,
     .label = "Диапазон",
     .items = kRange,
     .itemCount = 2},
    {.id = 5,
     .constant = "LP_TOG",
     .kind = UiKind::ToggleButton,
     .top = 120,
     .left = 10,
     .onText = "ВКЛ",
     .offText = "ВЫКЛ"},
    {.id = 6,
     .constant = "LP_TAB",
     .kind = UiKind::Table,
     .dataType = UiDataType::None,
     .top = 150,
     .left = 10,
     .height = 80,
     .width = 200,
     .columns = kCols,
     .columnCount = 2,
     .rowCount = 1},
    {.id = 7,
     .constant = "LP_TABS",
     .kind = UiKind::Tab,
     .dataType = UiDataType::None,
     .top = 240,
     .left = 10,
     .height = 100,
     .width = 200,
     .pages = kPages,
     .pageCount = 2},
};
const UiCtrlDesc kPageCtrls[] = {
    {.id = 2, .constant = "LPG_OK", .kind = UiKind::CommandButton, .top = 10, .left = 10, .label = "Готово"},
};
const UiPanelDesc kPanels[] = {
    {.id = 1,
     .constant = "LP",
     .title = "Панель",
     .height = 360,
     .width = 300,
     .controls = kMainCtrls,
     .controlCount = 6,
     .menuBarId = 1},
    {.id = 2,
     .constant = "LPG",
     .title = "Страница",
     .height = 60,
     .width = 150,
     .controls = kPageCtrls,
     .controlCount = 1},
};
const UiMenuItemDesc kMenu[] = {
    {.id = 2, .constant = "LM_FILE", .name = "Файл", .kind = UiMenuKind::Menu},
    {.id = 3, .constant = "LM_FILE_OPEN", .name = "Открыть", .parent = 2},
    {.id = 4, .constant = "LM_FILE_CLOSE", .name = "Выход", .parent = 2},
};
const UiMenuBarDesc kBars[] = {{.id = 1, .constant = "LM", .items = kMenu, .itemCount = 3}};
const UiResource kRes = {.panels = kPanels, .panelCount = 2, .menuBars = kBars, .menuBarCount = 1};

class Localize : public ::testing::Test {
protected:
    void SetUp() override {
        UiEnsureApplication();
        uiRegisterResource(&kRes);
        file = (fs::temp_directory_path() / ("loc_" + std::to_string(getpid()) + ".lwl")).string();
        // Starts with a UTF-8 byte order mark and a line ending in CRLF, neither of which may
        // disturb the keys after it. Ring items and tab pages are numbered from 0, table columns
        // from 1. Quotes protect outer spaces, and a backslash introduces an escaped character.
        std::ofstream(file) << "\xEF\xBB\xBF# test texts\r\n"
                               "LP.title = Panel\n"
                               "LP_GO.label = START\n"
                               "LP_MSG.text = \"  TRIG \"\n"
                               "LP_RNG.label = Range\n"
                               "LP_RNG.item.0 = 100 mV\n"
                               "LP_TOG.on = ON\n"
                               "LP_TOG.off = OFF\n"
                               "LP_TAB.column.2 = Value\n"
                               "LP_TABS.page.1 = Second\n"
                               "LPG_OK.label = Done\\nnow\n"
                               "LPG_OK.label = Done\n"
                               "LM_FILE = File\n"
                               "LM_FILE_CLOSE = Exit\n"
                               "LP_GO.tip = Start \\\"it\\\"\n";
        // The path is the same for all tests of the process, so anything remembered from an
        // earlier file there is dropped once the new one is written.
        LocalizeForgetFiles();
        // Loads the panel with its Russian texts; each test decides whether and how to localize
        // it.
        panel = LoadPanel(0, 1);
        ASSERT_GT(panel, 0);
    }
    void TearDown() override {
        // The panel goes before the resource it was loaded from is unregistered.
        DiscardPanel(panel);
        uiUnregisterResource(&kRes);
        fs::remove(file);
    }
    // The status is ignored: a failed read leaves the string empty, and the comparison with the
    // expected text then fails.
    std::string ctrlText(int p, int c, CtrlAttr a) {
        std::string s;
        GetCtrlAttr(p, c, a, &s);
        return s;
    }
    std::string file;
    int panel = 0;
};

TEST_F(Localize, EveryKindOfTextTakesItsEnglishAndUnnamedTextsStayRussian) {
    // The result counts replaced texts. The file names 13 different ones, and this one call must
    // also reach the tab page's panel and the menu bar, which are checked at the end.
    EXPECT_GT(LocalizePanel(panel, file.c_str()), 10);
    std::string s;
    GetPanelAttr(panel, PanelAttr::Title, &s);
    EXPECT_EQ(s, "Panel");
    EXPECT_EQ(ctrlText(panel, 2, CtrlAttr::LabelText), "START");
    // The button's description has no tooltip, so this text comes from the file alone, with its
    // escaped quotes resolved.
    EXPECT_EQ(ctrlText(panel, 2, CtrlAttr::TooltipText), "Start \"it\"");
    GetCtrlValue(panel, 3, &s);
    // Two spaces in front and one behind survive because the value is quoted in the file.
    EXPECT_EQ(s, "  TRIG ");
    EXPECT_EQ(ctrlText(panel, 4, CtrlAttr::LabelText), "Range");
    GetRingItemLabel(panel, 4, 0, &s);
    EXPECT_EQ(s, "100 mV");
    GetRingItemLabel(panel, 4, 1, &s);
    EXPECT_EQ(s, "1 В");  // not in the file
    double v = 0;
    GetCtrlValue(panel, 4, &v);
    EXPECT_EQ(v, 0.1);  // values stay
    EXPECT_EQ(ctrlText(panel, 5, CtrlAttr::OnText), "ON");
    EXPECT_EQ(ctrlText(panel, 5, CtrlAttr::OffText), "OFF");
    GetTableColumnAttr(panel, 6, 1, ColumnAttr::Title, &s);
    // The file names only column 2, so column 1 keeps its title.
    EXPECT_EQ(s, "Имя");
    GetTableColumnAttr(panel, 6, 2, ColumnAttr::Title, &s);
    EXPECT_EQ(s, "Value");
    GetTabPageAttr(panel, 7, 0, TabAttr::Label, &s);
    EXPECT_EQ(s, "Первая");
    GetTabPageAttr(panel, 7, 1, TabAttr::Label, &s);
    EXPECT_EQ(s, "Second");
    int page = 0;
    // The controls of a tab page belong to a panel of their own, which has to be looked up before
    // they can be read.
    ASSERT_EQ(GetTabPagePanel(panel, 7, 0, &page), 0);
    EXPECT_EQ(ctrlText(page, 2, CtrlAttr::LabelText), "Done");  // the later line wins
    int bar = GetPanelMenuBar(panel);
    ASSERT_GT(bar, 0);
    GetMenuAttr(bar, 2, MenuAttr::ItemName, &s);
    EXPECT_EQ(s, "File");
    GetMenuAttr(bar, 3, MenuAttr::ItemName, &s);
    EXPECT_EQ(s, "Открыть");
    GetMenuAttr(bar, 4, MenuAttr::ItemName, &s);
    EXPECT_EQ(s, "Exit");
}

TEST_F(Localize, AMissingFileLeavesEverythingRussian) {
    // A missing file is not an error: the result is simply zero replaced texts.
    EXPECT_EQ(LocalizePanel(panel, "/nonexistent/zarvik.lwl"), 0);
    // Loaded apart from the panel, so the test owns this bar and discards it at the end.
    int bar = LoadMenuBar(0, 1);
    EXPECT_EQ(LocalizeMenuBar(bar, "/nonexistent/zarvik.lwl"), 0);
    std::string s;
    GetPanelAttr(panel, PanelAttr::Title, &s);
    EXPECT_EQ(s, "Панель");
    EXPECT_EQ(ctrlText(panel, 2, CtrlAttr::LabelText), "ПУСК");
    GetMenuAttr(bar, 4, MenuAttr::ItemName, &s);
    EXPECT_EQ(s, "Выход");
    // The third argument is the fallback, returned when the file is missing and also when the file
    // lacks the key.
    EXPECT_EQ(LocalizedText("/nonexistent/zarvik.lwl", "LP.title", "Панель"), "Панель");
    EXPECT_EQ(LocalizedText(file.c_str(), "LP.title", "Панель"), "Panel");
    EXPECT_EQ(LocalizedText(file.c_str(), "NOPE", "как есть"), "как есть");
    DiscardMenuBar(bar);
}

TEST_F(Localize, AFileThatIsNotTextLeavesEverythingRussian) {
    // Each file names the panel's title and the button's label, with one broken byte sequence.
    struct Case {
        const char *name;
        std::string bytes;
    };
    const std::string good = "LP.title = Panel\nLP_GO.label = START\n";
    for (const Case &c : {Case{"a zero byte", good + std::string("LM_FILE = Fi\0le\n", 17)},
                          Case{"a cut sequence", good + "LM_FILE = \xD0\n"},
                          Case{"a stray continuation byte", "LP.title = \x9F\n" + good},
                          Case{"an overlong slash", good + "LM_FILE = \xC0\xAF\n"},
                          Case{"a surrogate", good + "LM_FILE = \xED\xA0\x80\n"},
                          Case{"beyond the last code point", good + "LM_FILE = \xF4\x90\x80\x80\n"},
                          Case{"a sequence cut by the end", good + "LM_FILE = \xE2\x82"}}) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        LocalizeForgetFiles();
        int p = LoadLocalizedPanel(0, 1, file.c_str());
        ASSERT_GT(p, 0);
        std::string s;
        GetPanelAttr(p, PanelAttr::Title, &s);
        EXPECT_EQ(s, "Панель");
        EXPECT_EQ(ctrlText(p, 2, CtrlAttr::LabelText), "ПУСК");
        GetMenuAttr(GetPanelMenuBar(p), 2, MenuAttr::ItemName, &s);
        EXPECT_EQ(s, "Файл");
        EXPECT_EQ(LocalizedText(file.c_str(), "LP.title", "Панель"), "Панель");
        DiscardPanel(p);
    }
    // The same file mended is read again once the cache forgets it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << good << "LM_FILE = Файл \xE2\x82\xAC\n";
    LocalizeForgetFiles();
    EXPECT_EQ(LocalizedText(file.c_str(), "LP.title", "Панель"), "Panel");
    EXPECT_EQ(LocalizedText(file.c_str(), "LM_FILE", "Файл"), "Файл €");
}

TEST_F(Localize, DeadHandlesAreRefusedAndAFreshLoadIsLocalizedInOneStep) {
    // The file is present and valid here, so the codes can come only from the handles, and they
    // stay distinct from a count of 0.
    EXPECT_EQ(LocalizePanel(999999, file.c_str()), kUiBadPanel);
    EXPECT_EQ(LocalizeMenuBar(999999, file.c_str()), kUiBadMenuBar);
    // A second instance of the panel that the fixture already loaded, so the two can be compared.
    int p = LoadLocalizedPanel(0, 1, file.c_str());
    ASSERT_GT(p, 0);
    EXPECT_EQ(ctrlText(p, 2, CtrlAttr::LabelText), "START");
    EXPECT_EQ(ctrlText(panel, 2, CtrlAttr::LabelText), "ПУСК");  // other instances untouched
    DiscardPanel(p);
}

}  // namespace
