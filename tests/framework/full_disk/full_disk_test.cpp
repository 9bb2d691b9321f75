// Every file the operator writes, written where the disk fills part-way: one message in the
// panel's language, the file that was there byte for byte, no temporary file beside it, the
// session as it was, and the same save done again once there is room.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "framework/session.h"
#include "instrument/self_test.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "sim/fake.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/panel_config.h"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

constexpr uint32_t kSession = 0x200;
constexpr uint32_t kDeepPoints = 16777216;  // beyond the memory buffers: read into swap files

std::string Slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Entries(const fs::path &dir) {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const UiPopup &p : PopupHistory())
        if (p.kind == UiPopupKind::Message) out.push_back(p.text);
    return out;
}

void Press(int panel, int control) {
    auto *b = qobject_cast<QAbstractButton *>(uiCtrlWidget(panel, control));
    ASSERT_NE(b, nullptr);
    b->click();
}

// One read of the module, as the operator's single read takes it.
void SingleRead(SessionRecord *r) {
    fake::QueueValue("tolvar_ready_Q", "state", {1});
    ClickCtrl(r->ControlPanel, ARM_GO_3);
}

std::vector<uint8_t> ConfigBytes(const SessionRecord *r) {
    std::vector<uint8_t> b(kPanelConfigSize);
    EncodePanelConfig(r->Config, b.data());
    return b;
}

struct Case {
    const char *name;
    const char *file;     // in the place written to; "" when the case writes only swap files
    std::string earlier;  // what that file held before
    rlim_t room;          // the bytes a file may grow to there
    // Makes ready what the save needs (its record, its log file).
    std::function<void(PanelWindow &, const fs::path &)> prepare;
    std::function<void(PanelWindow &, const fs::path &)> save;
    std::string russian, english;  // the message; "%s" stands for the file's path
};

std::string WithPath(const std::string &text, const fs::path &path) {
    const size_t at = text.find("%s");
    return at == std::string::npos ? text : text.substr(0, at) + path.string() + text.substr(at + 2);
}

const std::vector<Case> &Cases() {
    static const std::vector<Case> cases = {
        {"signal file", "record.wfm", std::string(5000, 'w'), 4096, nullptr,
         [](PanelWindow &w, const fs::path &path) {
             w.filePaths.push_back(path.string());
             ChooseFromItemMenu(w, w.r->ViewRecords[0].ViewToolbar[3], MSAVE_CH_ALL);
         },
         "Ошибка записи данных", "Error writing data"},
        {"configuration", "setup.cfg", std::string(kPanelConfigSize, 'c'), kPanelConfigSize / 2, nullptr,
         [](PanelWindow &w, const fs::path &path) {
             w.filePaths.push_back(path.string());
             ASSERT_TRUE(ChooseMenuItem(w.r->MainMenuBar, MENU_FILE_SAVE));
         },
         "Ошибка сохранения конфигурации панели", "Error saving panel configuration to the file"},
        {"settings file", "zarvik.ini", "[other]\nkept=1\n", 24, nullptr,
         [](PanelWindow &w, const fs::path &) {
             // The language the panel speaks already: the settings are written, with nothing to say.
             ASSERT_TRUE(ChooseMenuItem(w.r->MainMenuBar,
                                        w.r->LanguageFlag ? MENU_TOOL_LAN_SUBMENU_3_ENG : MENU_TOOL_LAN_SUBMENU_3_RUS));
         },
         "Не удалось сохранить настройки в файле zarvik.ini", "Cannot save the settings to zarvik.ini"},
        {"test log", "tpm.log", "было\n", 40,
         [](PanelWindow &w, const fs::path &path) {
             w.filePaths.push_back(path.string());
             ASSERT_EQ(SelectLogFile(w.r), 0);
         },
         [](PanelWindow &w, const fs::path &) {
             LogPrintf(w.r, "%s", "строка протокола, которой не хватает места на диске");
         },
         "Ошибка записи в файл протокола %s", "Error writing log file %s"},
        {"generator table", "table.gnr", std::string(40, 'g'), 16, nullptr,
         [](PanelWindow &w, const fs::path &path) {
             w.filePaths.push_back(path.string());
             Press(w.r->GeneratorPanel, GNR_SVF);
         },
         "Ошибка записи данных генератора в файл %s", "Error writing generator data to file %s"},
        {"deep record into swap files", "", "", 1 << 20,
         [](PanelWindow &w, const fs::path &) {
             TimebaseRecord &tb = w.r->Config.Timebases[0];
             tb.Points = kDeepPoints;
             tb.SampleInterval = 2e-10;
             tb.WindowLength = kDeepPoints * 2e-10;
         },
         [](PanelWindow &w, const fs::path &) { SingleRead(w.r); },
         "ЗАРВИК мез.№ 1 tolvar_readWaveform: fake error 0xBFFC0008",
         "ЗАРВИК мез.№ 1 tolvar_readWaveform: fake error 0xBFFC0008"},
    };
    return cases;
}

TEST(FullDisk, EverySaveFailsCleanlyAndTheNextOneWorks) {
    const fs::path start = fs::current_path();
    for (int english : {0, 1})
        for (const Case &c : Cases()) {
            SCOPED_TRACE(testing::Message() << c.name << (english ? ", English" : ", Russian"));
            fake::Reset();
            ClearPopupHistory();
            PanelWindow w(english, kSession);
            SessionRecord *r = w.r;
            ASSERT_NE(w.AttachChannel(0), nullptr);
            fake::SetWaveform([](int, uint32_t i) { return (i % 1000) * 1e-3; });
            SingleRead(r);
            const fs::path place = w.dir / "place";
            fs::create_directories(place);
            fs::current_path(place);  // where the settings file lives
            const fs::path path = place / (*c.file ? c.file : "kept.wfm");
            std::ofstream(path, std::ios::binary) << (*c.file ? c.earlier : std::string("an older record"));
            if (c.prepare) c.prepare(w, path);
            if (*c.file) SingleRead(r);  // a record of the time base in memory again
            const SampleStore &store = r->Signals[SignalTypeC][0].Stores[kStoreWaveform];
            const std::vector<double> samples = store.Buffer && store.Points <= MaxInMemoryPoints
                                                    ? std::vector<double>(store.Buffer, store.Buffer + store.Points)
                                                    : std::vector<double>();
            const std::string before = Slurp(path);
            const std::set<std::string> placeBefore = Entries(place), workBefore = Entries(w.dir);
            const std::vector<uint8_t> config = ConfigBytes(r);
            const int signalCount = r->SignalCount[SignalTypeC];
            ClearPopupHistory();
            {
                FileSizeLimit full(c.room);
                ASSERT_TRUE(full.Active());
                c.save(w, path);
            }
            EXPECT_EQ(Messages(), std::vector<std::string>{WithPath(english ? c.english : c.russian, path)});
            EXPECT_EQ(Slurp(path), before);
            EXPECT_EQ(Entries(place), placeBefore);  // no temporary file left
            // The session: the configuration, the signals and their records.
            EXPECT_EQ(ConfigBytes(r), config);
            EXPECT_EQ(r->SignalCount[SignalTypeC], signalCount);
            if (!samples.empty()) { EXPECT_TRUE(std::equal(samples.begin(), samples.end(), store.Buffer)); }
            for (const std::string &name : Entries(w.dir)) {
                EXPECT_TRUE(workBefore.count(name)) << name;
                // A record that did not arrive leaves no part of itself in its swap files.
                if (!*c.file && name != "place") { EXPECT_EQ(fs::file_size(w.dir / name), 0u) << name; }
            }
            if (!*c.file) { EXPECT_EQ(store.Complete, 0); }

            // With room again the same save works.
            ClearPopupHistory();
            if (c.prepare && *c.file) c.prepare(w, path);
            c.save(w, path);
            EXPECT_EQ(Messages(), std::vector<std::string>{}) << c.name;
            if (*c.file) {
                EXPECT_NE(Slurp(path), before);
                EXPECT_EQ(Entries(place), placeBefore);
            } else {
                EXPECT_EQ(store.Complete, 1);
                EXPECT_EQ(fs::file_size(store.DataPath), uint64_t(kDeepPoints) * 8);
            }
            fs::current_path(start);
        }
}

}  // namespace
