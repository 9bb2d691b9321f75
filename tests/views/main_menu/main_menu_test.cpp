// The main menu in the shown window: panel configurations saved and opened (and every file the
// opener refuses), printing the panes, leaving the panel and the items that do nothing.
#include "views/main_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/main_window.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/sysenv/sysenv.h"
#include "platform/ui/ui.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_session.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/panel_config.h"
#include "views/signal_slots.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encoded(const PanelConfig &c) {
    Bytes b(kPanelConfigSize);
    EncodePanelConfig(c, b.data());
    return b;
}

std::string Slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path &p, const Bytes &b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

std::vector<std::string> Entries(const fs::path &dir) {
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int Checked(const SessionRecord *r, int item) {
    int c = -1;
    GetMenuAttr(r->MainMenuBar, item, MenuAttr::Checked, &c);
    return c;
}

int PdfPages(const fs::path &pdf) {
    const std::string text = Slurp(pdf);
    int pages = 0;
    for (size_t at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1))
        pages += text.compare(at, 12, "/Type /Pages") != 0;
    return pages;
}

// A block as the operator leaves it: trigger, time base, histogram, repeat and auto-trigger set,
// and the settings that opening a configuration resets set otherwise.
void SetOperatorSettings(SessionRecord *r) {
    PanelConfig &c = r->Config;
    c.TriggerSource = 2;
    c.TriggerSlope = 1;
    c.TriggerEvent = 3;
    c.TriggerFilter = 1;
    c.DurationMode = 2;
    c.TriggerLevel1 = 0.375;
    c.TriggerLevel2 = -0.125;
    c.DurationThreshold1 = 2e-8;
    c.DurationThreshold2 = 4e-8;
    c.HistogramBins = 64;
    c.RepeatMode = 1;
    c.AutoTrigger = 1;
    c.TestMode = 1;
    c.InterpolationOn = 1;
    c.SyncAdjust = 0;
    c.SpectrumWindow = 2;
    c.SpectrumUnits = 0;
    TimebaseRecord &t = c.Timebases[0];
    t.Points = 4096;
    t.SampleInterval = 1e-9;
    t.WindowLength = 4096e-9;
    t.TriggerPosition = 1e-6;
}

class MainMenu : public test_support::WindowSession {
protected:
    // The file dialogs choose this path ("" cancels).
    void ChooseFiles(const std::string &path, bool fail = false) {
        answer = [path, fail](const UiPopup &p) {
            UiPopupAnswer a;
            if (p.kind == UiPopupKind::FileOpen || p.kind == UiPopupKind::FileSave) {
                a.press = path.empty() ? UiPopupAnswer::Escape : UiPopupAnswer::Button;
                a.path = path;
                a.failed = fail;
            }
            return a;
        };
    }
    static bool Choose(SessionRecord *r, int item) { return test_support::ChooseMenuItem(r->MainMenuBar, item); }
};

// ---- Configurations ----

TEST_F(MainMenu, ASavedConfigurationOpensAgainWithWhatApplyingResets) {
    const fs::path file = dir / "setup.cfg";
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        SetOperatorSettings(r);
        // As the controls leave them: the panel keeps its time base to its own steps. Then the
        // settings that opening resets, set otherwise.
        ApplyPanelConfig(r);
        r->Config.InterpolationOn = 1;
        r->Config.SyncAdjust = 0;
        r->Config.SpectrumWindow = 2;
        r->Config.SpectrumUnits = 0;
        const PanelConfig saved = r->Config;
        ChooseFiles(file.string());
        ASSERT_TRUE(Choose(r, MENU_FILE_SAVE));
        ASSERT_EQ(fs::file_size(file), kPanelConfigSize);
        const std::string bytes = Slurp(file);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), Encoded(saved));
        EXPECT_EQ(PopupHistory().back().title, "Сохранить конфигурацию панели");
        EXPECT_EQ(PopupHistory().back().filter, "*.cfg");

        // Everything else meanwhile, then the file again.
        r->Config.TriggerSource = 0;
        r->Config.TriggerLevel1 = 0;
        r->Config.HistogramBins = 10;
        r->Config.RepeatMode = 0;
        r->Config.AutoTrigger = 0;
        r->Config.TestMode = 0;
        r->Config.Timebases[0] = DefaultTimebase(0);
        SetMenuAttr(r->MainMenuBar, MENU_INSTR_TEST, MenuAttr::Checked, 0);
        r->SettingsChanged = 0;
        ASSERT_TRUE(Choose(r, MENU_FILE_OPEN));
        EXPECT_EQ(PopupHistory().back().title, "Открыть конфигурацию панели");
        EXPECT_EQ(r->LastFilePath, file.string());
        const PanelConfig &c = r->Config;
        EXPECT_EQ(c.TriggerSource, 2);
        EXPECT_EQ(c.TriggerSlope, 1);
        EXPECT_EQ(c.TriggerEvent, 3);
        EXPECT_EQ(c.DurationMode, 2);
        EXPECT_EQ(c.TriggerLevel1, 0.375);
        EXPECT_EQ(c.DurationThreshold2, 4e-8);
        EXPECT_EQ(c.HistogramBins, 64);
        EXPECT_EQ(c.Timebases[0].Points, 4096u);
        EXPECT_EQ(c.Timebases[0].TriggerPosition, saved.Timebases[0].TriggerPosition);
        EXPECT_GT(c.Timebases[0].TriggerPosition, 0.0);
        EXPECT_EQ(c.RepeatMode, 1);
        EXPECT_EQ(c.AutoTrigger, 1);
        EXPECT_EQ(c.TestMode, 1);
        EXPECT_EQ(r->SettingsChanged, 1);
        // What applying resets.
        EXPECT_EQ(c.SpectrumWindow, 5);
        EXPECT_EQ(c.SpectrumUnits, 2);
        EXPECT_EQ(c.InterpolationOn, 0);
        EXPECT_EQ(c.SyncAdjust, 1);
        EXPECT_EQ(Checked(r, MENU_INSTR_ITP), 0);
        EXPECT_EQ(Checked(r, MENU_INSTR_SNH), 1);
        // The test-mode mark follows the block, so the next choice turns it off.
        EXPECT_EQ(Checked(r, MENU_INSTR_TEST), 1);
        int repeat = -1;
        GetCtrlValue(r->ControlPanel, ARM_AUTO, &repeat);
        EXPECT_EQ(repeat, 1);
    }));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainMenu, EveryRefusedConfigurationIsToldAndChangesNothing) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        const Bytes good = Encoded(r->Config);
        auto with = [&](const std::function<void(PanelConfig &)> &change) {
            PanelConfig c{};
            EXPECT_TRUE(DecodePanelConfig(good.data(), good.size(), &c));
            change(c);
            return Encoded(c);
        };
        Bytes longer = good;
        longer.insert(longer.end(), {1, 2, 3, 4});
        Bytes changedLonger = with([](PanelConfig &c) { c.HistogramBins = 33; });
        changedLonger.insert(changedLonger.end(), 4, 0xFF);

        fs::create_directory(dir / "folder.cfg");
        fs::create_symlink(dir / "gone.cfg", dir / "broken.cfg");
        struct Case {
            const char *name;
            std::string file;
            Bytes bytes;  // written unless empty and `write` is false
            bool write;
            bool applied;
            bool fail = false;
        } cases[] = {
            {"295 bytes", "short.cfg", Bytes(good.begin(), good.end() - 1), true, false},
            {"empty", "empty.cfg", {}, true, false},
            {"missing", "broken.cfg", {}, false, false},
            {"a directory", "folder.cfg", {}, false, false},
            {"no .cfg in the name", "setup.bin", good, true, false},
            {"a trigger code out of range", "codes.cfg", with([](PanelConfig &c) { c.TriggerSource = 7; }), true,
             false},
            {"a broken time base", "time.cfg", with([](PanelConfig &c) { c.Timebases[0].Points = 1000; }), true, false},
            {"a level that is no number", "nan.cfg",
             with([](PanelConfig &c) { c.TriggerLevel1 = std::numeric_limits<double>::quiet_NaN(); }), true, false},
            {"an infinite reference", "inf.cfg",
             with([](PanelConfig &c) { c.SpectrumReference = std::numeric_limits<double>::infinity(); }), true, false},
            {"300 bytes", "long.cfg", changedLonger, true, true},
            {"the rule is a substring", "setup.cfg.bak", with([](PanelConfig &c) { c.HistogramBins = 44; }), true,
             true},
            {"a dialog that fails", "any.cfg", good, true, false, true},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const fs::path path = dir / c.file;
            if (c.write) WriteBytes(path, c.bytes);
            const Bytes before = Encoded(r->Config);
            ClearPopupHistory();
            ChooseFiles(path.string(), c.fail);
            ASSERT_TRUE(Choose(r, MENU_FILE_OPEN));
            if (c.applied) {
                EXPECT_TRUE(Boxes().empty());
                EXPECT_EQ(Encoded(r->Config)[0x70], c.bytes[0x70]);  // the histogram bins came from the file
            } else {
                EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Ошибка открытия конфигурации панели"});
                EXPECT_EQ(Encoded(r->Config), before);
            }
        }
        // A name with ".cfg" inside is saved too.
        ChooseFiles((dir / "out.cfg.bak").string());
        ClearPopupHistory();
        ASSERT_TRUE(Choose(r, MENU_FILE_SAVE));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(fs::file_size(dir / "out.cfg.bak"), kPanelConfigSize);
        // A cancel does nothing at all.
        const Bytes before = Encoded(r->Config);
        ChooseFiles("");
        ClearPopupHistory();
        ASSERT_TRUE(Choose(r, MENU_FILE_OPEN));
        ASSERT_TRUE(Choose(r, MENU_FILE_SAVE));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(Encoded(r->Config), before);
    }));
}

TEST_F(MainMenu, AFailedSaveKeepsTheOldFileByteForByte) {
    const fs::path text = dir / "data.txt", old = dir / "old.cfg";
    std::ofstream(text) << "not a configuration";
    std::ofstream(old) << "an older configuration";
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);
    const auto textTime = fs::last_write_time(text);
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        // A name without ".cfg" is never opened.
        ChooseFiles(text.string());
        ASSERT_TRUE(Choose(r, MENU_FILE_SAVE));
        EXPECT_EQ(Slurp(text), "not a configuration");
        EXPECT_EQ(fs::last_write_time(text), textTime);
        // A write that fails half-way.
        SetReplaceFaultHook(
            [](ReplaceStep step, const std::string &) { return step == ReplaceStep::Write ? ENOSPC : 0; });
        ChooseFiles(old.string());
        ASSERT_TRUE(Choose(r, MENU_FILE_SAVE));
        SetReplaceFaultHook(nullptr);
        EXPECT_EQ(Slurp(old), "an older configuration");
        // Saving is allowed while the panel is busy, and keeps the replaced file's permissions.
        r->RunningFlag = 1;
        ASSERT_TRUE(Choose(r, MENU_FILE_SAVE));
        r->RunningFlag = 0;
        EXPECT_EQ(fs::file_size(old), kPanelConfigSize);
    }));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Ошибка сохранения конфигурации панели",
                                                    "Ошибка сохранения конфигурации панели"}));
    struct stat st {};
    ASSERT_EQ(stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"data.txt", "libtolvar_math.so", "old.cfg"}));
}

TEST_F(MainMenu, OpeningDuringARunIsRefusedAndTheRunGoesOn) {
    const fs::path file = dir / "setup.cfg";
    int running = -1, bins = -1;
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        WriteBytes(file, [&] {
            PanelConfig c = r->Config;
            c.HistogramBins = 77;
            return Encoded(c);
        }());
        ASSERT_EQ(AttachSignal(r, 0, &r->Signals[SignalTypeC][0]), 0);
        r->Config.RepeatMode = 1;
        ChooseFiles(file.string());
        int step = 0;
        std::function<void()> act = [&] {
            if (step == 0 && r->RunningFlag) {
                Choose(r, MENU_FILE_OPEN);
                step = 1;
            } else if (step > 0 && step < 10) {
                ++step;
            } else if (step == 10) {
                running = r->RunningFlag;
                bins = r->Config.HistogramBins;
                test_support::ClickToolbarItem(r->MainItems[kMainItemStop]);
                return;
            }
            PostDeferredCall(act);
        };
        PostDeferredCall(act);
        ASSERT_TRUE(test_support::ClickToolbarItem(r->MainItems[kMainItemRun]));
        for (int i = 0; i < 100000 && (r->RunLoopActive || step < 10); ++i) ProcessSystemEvents();
    }));
    EXPECT_EQ(running, 1);
    EXPECT_NE(bins, 77);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "Панель занята. Остановите выполняемую операцию, чтобы открыть конфигурацию панели."});
}

TEST_F(MainMenu, TheEnglishPanelSpeaksEnglishInItsDialogsAndMessages) {
    ASSERT_TRUE(Run(
        [&](SessionRecord *r) {
            ChooseFiles((dir / "x.bin").string());
            ASSERT_TRUE(Choose(r, MENU_FILE_OPEN));
            EXPECT_EQ(PopupHistory().back().title, "ZARVIK");
            ASSERT_TRUE(Choose(r, MENU_FILE_SAVE));
            r->RunningFlag = 1;
            ASSERT_TRUE(Choose(r, MENU_FILE_OPEN));
            r->RunningFlag = 0;
        },
        1));
    std::vector<std::string> titles;
    for (const UiPopup &p : PopupHistory())
        if (p.kind == UiPopupKind::FileOpen || p.kind == UiPopupKind::FileSave) titles.push_back(p.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Open panel configuration", "Сохранить конфигурацию панели"}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "Error opening panel configuration", "Error saving panel configuration to the file",
                              "The panel is busy. Stop the running operation before opening a panel configuration."}));
}

// ---- Printing ----

TEST_F(MainMenu, EachPrintItemPrintsItsPaneOnOnePage) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        ASSERT_EQ(AttachSignal(r, 0, &r->Signals[SignalTypeC][0]), 0);
        struct Case {
            int item;
            int panel;
        } cases[] = {
            {MENU_FILE_PRINT_SUBMENU_OSC, r->ViewRecords[kViewOscillogram].GraphPanel},
            {MENU_FILE_PRINT_SUBMENU_FFT, r->ViewRecords[kViewSpectrum].GraphPanel},  // hidden: printed as it stands
            {MENU_FILE_PRINT_SUBMENU_GST, r->ViewRecords[kViewHistogram].GraphPanel},
            {MENU_FILE_PRINT_SUBMENU_MSR, r->MeasurePanel},
            {MENU_FILE_PRINT_SUBMENU_IMP, r->PulsePanel},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.item);
            const fs::path pdf = dir / ("print" + std::to_string(c.item) + ".pdf");
            answer = [&](const UiPopup &) {
                UiPopupAnswer a;
                a.path = pdf.string();
                return a;
            };
            ClearPopupHistory();
            ASSERT_TRUE(Choose(r, c.item));
            ASSERT_EQ(PopupHistory().size(), 1u);
            EXPECT_EQ(PopupHistory()[0].kind, UiPopupKind::Print);
            EXPECT_EQ(PopupHistory()[0].panel, c.panel);
            EXPECT_EQ(PdfPages(pdf), 1);
        }
        // What the oscillogram's page looks like, for a person to look at.
        PrintPanelPreview(r->ViewRecords[kViewOscillogram].GraphPanel,
                          (previousDir / "main_menu_print_oscillogram.png").c_str());

        // Cancelled: nothing; failed: the message.
        answer = [](const UiPopup &) {
            UiPopupAnswer a;
            a.press = UiPopupAnswer::Escape;
            return a;
        };
        ClearPopupHistory();
        ASSERT_TRUE(Choose(r, MENU_FILE_PRINT_SUBMENU_OSC));
        EXPECT_TRUE(Boxes().empty());
        answer = [&](const UiPopup &p) {
            UiPopupAnswer a;
            if (p.kind == UiPopupKind::Print) a.path = (dir / "no" / "such" / "page.pdf").string();
            return a;
        };
        ASSERT_TRUE(Choose(r, MENU_FILE_PRINT_SUBMENU_MSR));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Ошибка печати"});
    }));
}

// ---- Exit and the items that do nothing ----

TEST_F(MainMenu, ExitAsksAndOnlyTheFirstButtonEndsThePanel) {
    for (int confirm : {0, 1}) {
        SCOPED_TRACE(confirm);
        answer = confirm ? std::function<UiPopupAnswer(const UiPopup &)>() : Decline;
        ClearPopupHistory();
        int quit = -1;
        ASSERT_TRUE(Run(
            [&](SessionRecord *r) {
                ASSERT_TRUE(Choose(r, MENU_FILE_CLOSE));
                quit = r->QuitRequested;
            },
            1));
        EXPECT_EQ(quit, confirm);
        EXPECT_EQ(ended, confirm == 1);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Close the panel?"});
    }
}

TEST_F(MainMenu, TheOtherItemsDoNothing) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        const Bytes before = Encoded(r->Config);
        ClearPopupHistory();
        for (int item : {-1, 0, 1, 2, MENU_FILE_PRINT, MENU_FILE_PRINT_SUBMENU, MENU_FILE_SEPARATOR_2,
                         MENU_TOOL_DT_SUBMENU_2_R64, MENU_TOOL_DT_SUBMENU_2_R32, MENU_TOOL_DT_SUBMENU_2_I16, 99})
            ZRVCallback(r->MainMenuBar, item, nullptr, r->MainPanel);
        // The data items cannot be chosen: their submenu is dimmed.
        EXPECT_FALSE(Choose(r, MENU_TOOL_DT));
        EXPECT_TRUE(PopupHistory().empty());
        EXPECT_EQ(Encoded(r->Config), before);
        EXPECT_EQ(r->QuitRequested.load(), 0);
    }));
}

}  // namespace
