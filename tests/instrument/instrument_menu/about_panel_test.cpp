// The Help menu over the simulated module: the version panel with the simulated drivers' texts
// and the companion library's line, its close box, and the help file handed to the desktop.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/session.h"
#include "instrument/instrument_menu.h"
#include "platform/sysenv/sysenv.h"
#include "platform/ui/ui.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_session.h"
#include "ui/gp.h"

namespace fs = std::filesystem;

namespace {

std::string Text(int panel, int control) {
    std::string t;
    GetCtrlValue(panel, control, &t);
    return t;
}

bool Visible(int panel) {
    int v = 0;
    GetPanelAttr(panel, PanelAttr::Visible, &v);
    return v != 0;
}

class HelpMenu : public test_support::WindowSession {
protected:
    void TearDown() override {
        SetDocumentOpenerHook(nullptr);
        WindowSession::TearDown();
    }
    static bool Choose(SessionRecord *r, int item) { return test_support::ChooseMenuItem(r->MainMenuBar, item); }
};

TEST_F(HelpMenu, TheVersionPanelShowsTheDriversTheModuleAndTheCompanionLibrary) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(Run(
            [&](SessionRecord *r) {
                const int about = r->AboutPanel;
                EXPECT_FALSE(Visible(about));
                for (int round = 0; round < 2; ++round) {
                    ASSERT_TRUE(Choose(r, MENU_HLP_VRS));
                    EXPECT_TRUE(Visible(about));
                    int items = 0;
                    GetNumRingItems(about, ABOUT_INST_VERSION, &items);
                    EXPECT_EQ(items, 1);
                    std::string module;
                    GetRingItemLabel(about, ABOUT_INST_VERSION, 0, &module);
                    EXPECT_EQ(module, "Модуль 45, прошивка 2.04, позиция 1 на SIM0::1::INSTR");
                    EXPECT_EQ(Text(about, ABOUT_DRVR_VERSION), "tolvar_32 1.0.0 (имитатор модуля)");
                    EXPECT_EQ(Text(about, ABOUT_DRVR_VERSION_2), "PELKOR_32 1.0.0 (имитатор носителя)");
                    EXPECT_EQ(Text(about, ABOUT_SOFT_VERSION), "3.02");
                    EXPECT_EQ(Text(about, ABOUT_CERT_MSG).rfind("libtolvar_math.so, версия:", 0), 0u);
                }
                // The pictures of the filled panel, for a person to look at.
                SavePanelImage(about,
                               (previousDir / ("about_panel_" + std::string(language ? "en" : "ru") + ".png")).c_str());
                // Its close box hides it.
                ASSERT_TRUE(test_support::PressCloseBox(about));
                EXPECT_FALSE(Visible(about));
            },
            language));
        EXPECT_TRUE(Boxes().empty());
    }
}

TEST_F(HelpMenu, TheHelpFileGoesToTheDesktopOrTheOperatorLearnsWhy) {
    std::vector<std::string> opened;
    int result = 0;
    SetDocumentOpenerHook([&](const std::string &path) {
        opened.push_back(path);
        return result;
    });
    struct Case {
        bool present;
        int result;
        int language;
        std::vector<std::string> boxes;
    } cases[] = {
        {true, 0, 0, {}},
        {false, 0, 0, {"Файл справки zarvik.chm не найден"}},
        {true, -ENOENT, 0, {"Не удалось открыть файл справки zarvik.chm"}},
        {false, 0, 1, {"Help file zarvik.chm not found"}},
        {true, -ENOENT, 1, {"Cannot open help file zarvik.chm"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.boxes.empty() ? "opened" : c.boxes[0]);
        fs::remove(dir / "zarvik.chm");
        if (c.present) std::ofstream(dir / "zarvik.chm") << "help";
        opened.clear();
        result = c.result;
        ClearPopupHistory();
        ASSERT_TRUE(Run([&](SessionRecord *r) { ASSERT_TRUE(Choose(r, MENU_HLP_HLP)); }, c.language));
        EXPECT_EQ(BoxTexts(), c.boxes);
        if (c.present) EXPECT_EQ(opened, std::vector<std::string>{(dir / "zarvik.chm").string()});
        else EXPECT_TRUE(opened.empty());
    }
}

}  // namespace
