// The generator pane with the recording fake in the driver's place: what each mode dims, shows and
// steps; what "Ввод" sends for each mode; the module and "откл." choices; driver failures; reset;
// the ".gnr" files saved and opened through the pane's buttons.
#include "instrument/generator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "instrument/generator_file.h"
#include "platform/sysenv/sysenv.h"
#include "tests/instrument/fake_panel.h"
#include "ui/callbacks.h"
#include "views/signal_choosers.h"

namespace {

class Generator : public FakePanel {
protected:
    int Pane() const { return r->GeneratorPanel; }
    int ModeRing() const { return r->GeneratorItems[kGeneratorItemMode].PopupPanelHandle; }
    int ConnectionRing() const { return r->GeneratorItems[kGeneratorItemConnection].PopupPanelHandle; }
    int ModuleRing() const { return r->GeneratorItems[kGeneratorItemModule].PopupPanelHandle; }

    // The operator chooses the module that C1 brought into the module ring.
    void ChooseModule() {
        int count = 0;
        GetNumRingItems(ModuleRing(), 2, &count);
        ASSERT_EQ(count, 2);
        ChooseIndex(ModuleRing(), 2, 1);
    }
    void Mode(int mode, int levels = 1) {
        if (levels != 1) SetCtrlValue(Pane(), GNR_RL, levels);
        Choose(ModeRing(), 2, mode);
    }
    std::vector<double> Rows(int from, int to) {
        std::vector<double> v;
        for (int row = from; row <= to; ++row) {
            double x = -99;
            GetTableCellValue(Pane(), GNR_TABLE, row, 1, &x);
            v.push_back(x);
        }
        return v;
    }
    void WriteFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::vector<uint8_t> ReadFile(const std::filesystem::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // The file dialogs answer with this path.
    void AnswerFilesWith(const std::string &path) {
        answer = [path](const UiPopup &p) {
            UiPopupAnswer a;
            if (p.kind == UiPopupKind::FileOpen || p.kind == UiPopupKind::FileSave) {
                a.press = UiPopupAnswer::Button;
                a.path = path;
            }
            return a;
        };
    }
};

// ---- Mode rules ----

struct RulesCase {
    int mode, levels;
    // dimmed: U0 UP UN RL F SETG RSTG connection
    std::string dimmed;
    // shown: TABLE N PADD OPF SVF F S TEXTS RNG U0 UP UN RL
    std::string shown;
    double u0Step;
};

TEST_F(Generator, EachModeDimsShowsAndStepsTheControlsAsItsRulesSay) {
    const RulesCase cases[] = {
        {0, 1, "11111111", "0000010001111", 0.05}, {1, 1, "01110000", "0000010001111", 0.0001},
        {2, 1, "01100000", "0000010001111", 0.05}, {2, 2, "00100000", "0000010001111", 0.05},
        {2, 3, "00000000", "0000010001111", 0.05}, {4, 1, "01110000", "1111110000000", 0.05},
        {5, 1, "01110000", "0000001110000", 0.05},
    };
    ChooseModule();
    const int dimmedControls[7] = {GNR_U0, GNR_UP, GNR_UN, GNR_RL, GNR_F, GNR_SETG, GNR_RSTG};
    const int shownControls[13] = {GNR_TABLE, GNR_N,   GNR_PADD, GNR_OPF, GNR_SVF, GNR_F, GNR_S,
                                   GNR_TEXTS, GNR_RNG, GNR_U0,   GNR_UP,  GNR_UN,  GNR_RL};
    for (const RulesCase &c : cases) {
        SetCtrlValue(Pane(), GNR_RL, c.levels);
        // The mode ring, and for "ГИПФ" the number of levels too, commit as the operator's choice.
        Choose(ModeRing(), 2, c.mode);
        if (c.mode == 2) MGnrCallback(Pane(), GNR_RL, kEvCommit, nullptr, 0, 0);
        const std::string label = std::to_string(c.mode) + "/" + std::to_string(c.levels);
        std::string dimmed, shown;
        for (int control : dimmedControls) dimmed += Attr(Pane(), control, CtrlAttr::Dimmed) ? '1' : '0';
        dimmed += Attr(ConnectionRing(), 2, CtrlAttr::Dimmed) ? '1' : '0';
        for (int control : shownControls) shown += Attr(Pane(), control, CtrlAttr::Visible) ? '1' : '0';
        EXPECT_EQ(dimmed, c.dimmed) << label;
        EXPECT_EQ(shown, c.shown) << label;
        EXPECT_DOUBLE_EQ(AttrD(Pane(), GNR_U0, CtrlAttr::Increment), c.u0Step) << label;
        EXPECT_DOUBLE_EQ(AttrD(Pane(), GNR_UP, CtrlAttr::Increment), 0.05) << label;
        EXPECT_DOUBLE_EQ(AttrD(Pane(), GNR_UN, CtrlAttr::Increment), 0.05) << label;
        int rows = 0;
        GetNumTableRows(Pane(), GNR_TABLE, &rows);
        EXPECT_EQ(rows, 1024) << label;
    }
}

TEST_F(Generator, TheWindowStartsInModeZeroWithNoModuleAndNoDriverCall) {
    // The fixture's window: the mode and connection rings and every entry dimmed, the levels shown.
    EXPECT_EQ(Attr(ModeRing(), 2, CtrlAttr::Dimmed), 1);
    EXPECT_EQ(Attr(ConnectionRing(), 2, CtrlAttr::Dimmed), 1);
    for (int control : {GNR_U0, GNR_UP, GNR_UN, GNR_RL, GNR_F, GNR_SETG, GNR_RSTG})
        EXPECT_EQ(Attr(Pane(), control, CtrlAttr::Dimmed), 1) << control;
    EXPECT_EQ(Attr(Pane(), GNR_TABLE, CtrlAttr::Visible), 0);
    int rows = 0;
    GetNumTableRows(Pane(), GNR_TABLE, &rows);
    EXPECT_EQ(rows, 1024);
    double f = 0;
    GetCtrlValue(Pane(), GNR_F, &f);
    EXPECT_DOUBLE_EQ(f, 1e7);
    unsigned n = 0;
    GetCtrlValue(Pane(), GNR_N, &n);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(ChosenGeneratorModule(r), nullptr);
    EXPECT_TRUE(fake::Calls().empty()) << fake::Log();
}

// ---- Sending ----

struct SendCase {
    const char *name;
    int mode, levels;
    std::function<void(int pane)> set;
    std::string call;  // the fake's text of tolvar_setGenerator, "" for none
};

TEST_F(Generator, SendGivesTheDriverTheModesValuesAndMarksTheSettingsChanged) {
    auto levels = [](int pane) {
        SetCtrlValue(pane, GNR_U0, 0.25);
        SetCtrlValue(pane, GNR_UP, 0.75);
        SetCtrlValue(pane, GNR_UN, -0.5);
        SetCtrlValue(pane, GNR_F, 2e6);
    };
    auto table = [](unsigned n) {
        return [n](int pane) {
            SetCtrlValue(pane, GNR_N, n);
            for (unsigned row = 1; row <= 1024; ++row) SetTableCellValue(pane, GNR_TABLE, int(row), 1, row * 0.001);
            SetCtrlValue(pane, GNR_F, 5e5);
        };
    };
    const SendCase cases[] = {
        {"dc", 1, 1, [](int pane) { SetCtrlValue(pane, GNR_U0, 0.5); },
         "tolvar_setGenerator(512, 0, 1, 0, 1, [0.5], 10000000) = 0"},
        {"one level", 2, 1, levels, "tolvar_setGenerator(512, 0, 2, 0, 1, [0.25], 2000000) = 0"},
        {"two levels", 2, 2, levels, "tolvar_setGenerator(512, 0, 2, 0, 2, [0.25 0.75], 2000000) = 0"},
        {"three levels", 2, 3, levels, "tolvar_setGenerator(512, 0, 2, 0, 3, [0.25 0.75 -0.5], 2000000) = 0"},
        {"table of 5", 4, 1, table(5),
         "tolvar_setGenerator(512, 0, 4, 0, 5, [0.001 0.002 0.003 0.004 0.005], 500000) = 0"},
        {"ramp", 5, 1,
         [](int pane) {
             SetRingIndex(pane, GNR_RNG, 4);  // "2.5 В"
             SetCtrlValue(pane, GNR_S, 0.4);
             SetCtrlValue(pane, GNR_F, 1e6);
         },
         "tolvar_setGenerator(512, 0, 5, 0, 1, [2.5], 0.4) = 0"},
        {"off", 0, 1, [](int) {}, ""},
    };
    ChooseModule();
    for (const SendCase &c : cases) {
        Mode(c.mode, c.levels);
        if (c.mode == 2) MGnrCallback(Pane(), GNR_RL, kEvCommit, nullptr, 0, 0);
        c.set(Pane());
        fake::Reset();
        r->SettingsChanged = 0;
        // "Ввод" in mode 0 is dimmed for the operator; the toolbar's item sends in every mode.
        ClickItem(r->GeneratorItems[kGeneratorItemSend]);
        EXPECT_EQ(Texts("tolvar_setGenerator"),
                  c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
            << c.name;
        EXPECT_EQ(r->SettingsChanged, 1) << c.name;
    }
    // A full table goes whole.
    Mode(4);
    table(1024)(Pane());
    fake::Reset();
    Click(Pane(), GNR_SETG);
    const std::vector<fake::Call> calls = fake::CallsOf("tolvar_setGenerator");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[4], "1024");
    EXPECT_EQ(calls[0].args[5].substr(0, 13), "[0.001 0.002 ");
    EXPECT_EQ(calls[0].args[5].substr(calls[0].args[5].size() - 7), " 1.024]");
    // The chosen connection goes with the values.
    Mode(1);
    Choose(ConnectionRing(), 2, 3);
    fake::Reset();
    Click(Pane(), GNR_SETG);
    ASSERT_EQ(fake::CallsOf("tolvar_setGenerator").size(), 1u);
    EXPECT_EQ(fake::CallsOf("tolvar_setGenerator")[0].args[1], "3");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Generator, NoDriverCallForADemonstrationOrEmptySession) {
    for (uint32_t session : {0u, 1u}) {
        r->Modules[0].DriverSession = session;
        ChooseModule();
        Mode(1);
        fake::Reset();
        r->SettingsChanged = 0;
        Click(Pane(), GNR_SETG);
        Choose(ModeRing(), 2, 0);
        EXPECT_TRUE(fake::Calls().empty()) << session << "\n" << fake::Log();
        EXPECT_EQ(r->SettingsChanged, 1) << session;
    }
}

TEST_F(Generator, WithoutAModuleSendAndResetDoNothing) {
    r->SettingsChanged = 0;
    SetCtrlValue(Pane(), GNR_U0, 0.5);
    ClickItem(r->GeneratorItems[kGeneratorItemSend]);
    ClickItem(r->GeneratorItems[kGeneratorItemReset]);
    EXPECT_TRUE(fake::Calls().empty());
    EXPECT_EQ(r->SettingsChanged, 0);
    double u0 = 0;
    GetCtrlValue(Pane(), GNR_U0, &u0);
    EXPECT_DOUBLE_EQ(u0, 0.5);
}

TEST_F(Generator, ChoosingTheModuleAndChoosingOffEachSwitchTheGeneratorOffOnce) {
    ChooseModule();
    EXPECT_EQ(Texts("tolvar_offGenerator"), std::vector<std::string>{"tolvar_offGenerator(512) = 0"});
    // Module chosen: the mode ring comes back on "откл.", the connection ring on the first input.
    EXPECT_EQ(Attr(ModeRing(), 2, CtrlAttr::Dimmed), 0);
    EXPECT_EQ(Attr(ModeRing(), 2, CtrlAttr::CtrlIndex), 0);
    EXPECT_EQ(Attr(ConnectionRing(), 2, CtrlAttr::CtrlIndex), 0);
    Mode(2);
    EXPECT_EQ(fake::CallsOf("tolvar_offGenerator").size(), 1u);
    Mode(0);
    EXPECT_EQ(fake::CallsOf("tolvar_offGenerator").size(), 2u);
    // Back to " --": everything dims, nothing is sent.
    ChooseIndex(ModuleRing(), 2, 0);
    EXPECT_EQ(fake::CallsOf("tolvar_offGenerator").size(), 2u);
    EXPECT_EQ(Attr(ModeRing(), 2, CtrlAttr::Dimmed), 1);
    EXPECT_EQ(Attr(Pane(), GNR_SETG, CtrlAttr::Dimmed), 1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Generator, DriverFailuresGiveOneBoxEachAndMinusOneNone) {
    ChooseModule();
    Mode(1);
    fake::QueueStatus("tolvar_setGenerator", {int32_t(0xBFFC0002), -1});
    fake::SetText("tolvar_error_message", "message", "Недопустимое значение параметра");
    r->SettingsChanged = 0;
    Click(Pane(), GNR_SETG);
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"ЗАРВИК: ЗАРВИК мез.№ 1 tolvar_setGenerator: Недопустимое значение параметра"});
    EXPECT_EQ(r->LastDriverStatus, int32_t(0xBFFC0002));
    EXPECT_EQ(r->SettingsChanged, 0);  // nothing else changes
    Click(Pane(), GNR_SETG);
    EXPECT_EQ(Boxes().size(), 1u);
    fake::QueueStatus("tolvar_offGenerator", {int32_t(0xBFFC0001)});
    Mode(0);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1], "ЗАРВИК: ЗАРВИК мез.№ 1 tolvar_offGenerator: Недопустимое значение параметра");
}

TEST_F(Generator, ResetClearsTheModesEntriesOnlyAndSendsNothing) {
    ChooseModule();
    Mode(4);
    SetCtrlValue(Pane(), GNR_N, 3u);
    for (int row = 1; row <= 4; ++row) SetTableCellValue(Pane(), GNR_TABLE, row, 1, row + 0.5);
    fake::Reset();
    r->SettingsChanged = 0;
    Click(Pane(), GNR_RSTG);
    EXPECT_EQ(Rows(1, 4), (std::vector<double>{0.0, 0.0, 0.0, 4.5}));
    EXPECT_EQ(r->SettingsChanged, 1);
    EXPECT_TRUE(fake::Calls().empty());

    // The toolbar's reset does the same; in mode 2 it clears the three levels.
    Mode(2, 3);
    for (int control : {GNR_U0, GNR_UP, GNR_UN}) SetCtrlValue(Pane(), control, 1.5);
    SetCtrlValue(Pane(), GNR_F, 3e6);
    ClickItem(r->GeneratorItems[kGeneratorItemReset]);
    for (int control : {GNR_U0, GNR_UP, GNR_UN}) {
        double v = -1;
        GetCtrlValue(Pane(), control, &v);
        EXPECT_DOUBLE_EQ(v, 0.0) << control;
    }
    double f = 0;
    GetCtrlValue(Pane(), GNR_F, &f);
    EXPECT_DOUBLE_EQ(f, 3e6);
    EXPECT_TRUE(fake::CallsOf("tolvar_setGenerator").empty());
}

TEST_F(Generator, TypedCountsAreKeptWithinTheTable) {
    for (unsigned typed : {0u, 1025u, 4000000000u}) {
        SetCtrlValue(Pane(), GNR_N, typed);
        unsigned n = 0;
        GetCtrlValue(Pane(), GNR_N, &n);
        EXPECT_GE(n, 1u) << typed;
        EXPECT_LE(n, 1024u) << typed;
    }
}

// ---- ".gnr" files through the pane ----

TEST_F(Generator, ASavedTableOfThreeValuesIsTheLayoutByteForByteAndOpensInAFreshPane) {
    ChooseModule();
    Mode(4);
    SetCtrlValue(Pane(), GNR_N, 3u);
    SetCtrlValue(Pane(), GNR_F, 123456.75);
    const double values[3] = {0.5, -1.25, 3.0};
    for (int row = 1; row <= 3; ++row) SetTableCellValue(Pane(), GNR_TABLE, row, 1, values[row - 1]);
    SetTableCellValue(Pane(), GNR_TABLE, 4, 1, 9.0);
    const std::filesystem::path path = dir / "three.gnr";
    AnswerFilesWith(path.string());
    Click(Pane(), GNR_SVF);
    ASSERT_FALSE(PopupHistory().empty());
    const UiPopup &dialog = PopupHistory().front();
    EXPECT_EQ(dialog.kind, UiPopupKind::FileSave);
    EXPECT_EQ(dialog.title, "Сохранить данные");
    EXPECT_EQ(dialog.filter, "*.gnr");
    EXPECT_EQ(dialog.startDir, r->ProjectDirectory);
    EXPECT_EQ(r->LastFilePath, path.string());

    // By hand: n, the frequency and the three values, little-endian.
    std::vector<uint8_t> expected = {3, 0, 0, 0};
    auto put = [&expected](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) expected.push_back(uint8_t(bits >> (8 * i)));
    };
    put(123456.75);
    for (double v : values) put(v);
    ASSERT_EQ(expected.size(), 36u);
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_TRUE(Boxes().empty());

    // A fresh pane in mode 1 takes count, frequency and rows 1 to 3, and stays in mode 1.
    Mode(1);
    SetCtrlValue(Pane(), GNR_N, 1u);
    SetCtrlValue(Pane(), GNR_F, 1.0);
    for (int row = 1; row <= 4; ++row) SetTableCellValue(Pane(), GNR_TABLE, row, 1, 0.0);
    ClearPopupHistory();
    Click(Pane(), GNR_OPF);
    ASSERT_FALSE(PopupHistory().empty());
    EXPECT_EQ(PopupHistory().front().kind, UiPopupKind::FileOpen);
    EXPECT_EQ(PopupHistory().front().title, "Открыть данные");
    unsigned n = 0;
    double f = 0;
    GetCtrlValue(Pane(), GNR_N, &n);
    GetCtrlValue(Pane(), GNR_F, &f);
    EXPECT_EQ(n, 3u);
    EXPECT_DOUBLE_EQ(f, 123456.75);
    EXPECT_EQ(Rows(1, 4), (std::vector<double>{0.5, -1.25, 3.0, 0.0}));
    EXPECT_EQ(Attr(ModeRing(), 2, CtrlAttr::CtrlIndex), 1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Generator, AFrequencyBeyondTheFieldsLimitsOpensAsSaved) {
    const std::filesystem::path path = dir / "far.gnr";
    const double values[1] = {0.125};
    WriteFile(path, EncodeGeneratorTable(5e12, values, 1));
    ASSERT_EQ(OpenGeneratorTableFile(r, path.string()), 0);
    double f = 0;
    GetCtrlValue(Pane(), GNR_F, &f);
    EXPECT_DOUBLE_EQ(f, 5e12);
    const std::filesystem::path again = dir / "far2.gnr";
    ASSERT_EQ(SaveGeneratorTableFile(r, again.string()), 0);
    EXPECT_EQ(ReadFile(again), ReadFile(path));
}

TEST_F(Generator, AFailedSaveLeavesTheOldFileAsItWasAndNoTemporaryFile) {
    const std::filesystem::path path = dir / "old.gnr";
    const double old[2] = {7.0, 8.0};
    WriteFile(path, EncodeGeneratorTable(1.0, old, 2));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    const std::vector<uint8_t> before = ReadFile(path);
    SetCtrlValue(Pane(), GNR_N, 1u);
    // Failing half-way through the write, as a full disk would.
    SetReplaceFaultHook([](ReplaceStep step, const std::string &) { return step == ReplaceStep::Write ? ENOSPC : 0; });
    AnswerFilesWith(path.string());
    Click(Pane(), GNR_SVF);
    SetReplaceFaultHook({});
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ЗАРВИК: Ошибка записи данных генератора в файл " + path.string()});
    EXPECT_EQ(ReadFile(path), before);
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
    // A save that works replaces it and keeps its permissions.
    ClearPopupHistory();
    Click(Pane(), GNR_SVF);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ReadFile(path).size(), 20u);
    EXPECT_EQ(
        std::filesystem::status(path).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);

    // Where no file can be made: under a regular file, and into a directory without write
    // permission (which the superuser writes anyway).
    ClearPopupHistory();
    AnswerFilesWith((path / "new.gnr").string());
    Click(Pane(), GNR_SVF);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ЗАРВИК: Ошибка записи данных генератора в файл " +
                                                (path / "new.gnr").string()});
    const std::filesystem::path locked = dir / "locked";
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool writable = ::access(locked.c_str(), W_OK) == 0;
    ClearPopupHistory();
    AnswerFilesWith((locked / "new.gnr").string());
    Click(Pane(), GNR_SVF);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    if (!writable) {
        EXPECT_EQ(Boxes().size(), 1u);
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
}

struct RefusalCase {
    const char *name;
    std::vector<uint8_t> bytes;  // written to the file; directory when `directory`
    bool directory = false;
    bool unreadable = false;
};

std::vector<uint8_t> Header(uint32_t n, double f) {
    std::vector<uint8_t> b = EncodeGeneratorTable(f, nullptr, 0);
    for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(n >> (8 * i));
    return b;
}
std::vector<uint8_t> WithValues(std::vector<uint8_t> b, std::vector<double> values) {
    const std::vector<uint8_t> v = EncodeGeneratorTable(0, values.data(), uint32_t(values.size()));
    b.insert(b.end(), v.begin() + 12, v.end());
    return b;
}

TEST_F(Generator, AFileThatHoldsNoTableLeavesThePaneAsItWasWithAMessage) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const RefusalCase cases[] = {
        {"empty", {}},
        {"11 bytes", std::vector<uint8_t>(11, 1)},
        {"n 0", Header(0, 1e6)},
        {"n 1025", WithValues(Header(1025, 1e6), std::vector<double>(1025, 0.5))},
        {"n 4294967295", Header(4294967295u, 1e6)},
        {"short of 12 + 8n", WithValues(Header(3, 1e6), {1.0, 2.0})},
        {"NaN frequency", WithValues(Header(1, nan), {1.0})},
        {"infinite value", WithValues(Header(2, 1e6), {1.0, -inf})},
        {"directory", {}, true},
        {"missing", {}, false, true},
    };
    SetCtrlValue(Pane(), GNR_N, 2u);
    SetCtrlValue(Pane(), GNR_F, 777.0);
    SetTableCellValue(Pane(), GNR_TABLE, 1, 1, 1.5);
    SetTableCellValue(Pane(), GNR_TABLE, 2, 1, 2.5);
    for (const RefusalCase &c : cases) {
        const std::filesystem::path path = dir / (std::string(c.name) + ".gnr");
        if (c.directory) std::filesystem::create_directory(path);
        else if (!c.unreadable) WriteFile(path, c.bytes);
        ClearPopupHistory();
        AnswerFilesWith(path.string());
        Click(Pane(), GNR_OPF);
        const bool cannotOpen = c.directory || c.unreadable;
        const std::string text =
            cannotOpen ? "Не удалось открыть файл " + path.string()
                       : "Файл " + path.string() + " не содержит таблицы генератора (от 1 до 1024 значений)";
        EXPECT_EQ(Boxes(), std::vector<std::string>{"ЗАРВИК: " + text}) << c.name;
        unsigned n = 0;
        double f = 0;
        GetCtrlValue(Pane(), GNR_N, &n);
        GetCtrlValue(Pane(), GNR_F, &f);
        EXPECT_EQ(n, 2u) << c.name;
        EXPECT_DOUBLE_EQ(f, 777.0) << c.name;
        EXPECT_EQ(Rows(1, 3), (std::vector<double>{1.5, 2.5, 0.0})) << c.name;
    }
    // Cancelled: nothing.
    ClearPopupHistory();
    AnswerFilesWith("");
    Click(Pane(), GNR_OPF);
    Click(Pane(), GNR_SVF);
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
