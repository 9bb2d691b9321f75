// The signal menus on real offscreen panels: saving to ".wfm" files and reading them back as
// file signals, formula signals, choosing signals for the spectrum and histogram views, and the
// rows of the cursor readout table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/progress.h"
#include "framework/session.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "tests/support/panel_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/sample_store.h"
#include "views/signal_slots.h"
#include "views/timebase_tables.h"
#include "views/wfm_codec.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

WfmDecodedFile Decode(const fs::path &p) {
    const std::string bytes = ReadBytes(p);
    const WfmLimits limits{.MaxRecordPoints = MaxRecordPointsFor(1),
                           .Intervals = SampleIntervalTable,
                           .IntervalCount = kSampleIntervalCount};
    return DecodeWfmBytes(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), limits, 1u << 26);
}

// Copies the bytes because a double in the file need not be aligned: the first block starts at
// offset 20, which is no multiple of 8. The caller must leave eight bytes from offset on.
double DoubleAt(const std::string &bytes, size_t offset) {
    double d = 0;
    std::memcpy(&d, bytes.data() + offset, 8);
    return d;
}

class SignalMenus : public ::testing::Test {
protected:
    SessionRecord *r = nullptr;
    fs::path dir;
    int addBar[3] = {}, tableBar[3] = {}, saveBar = 0;
    std::deque<std::string> paths;  // answers of the file dialogs, in order ("" cancels)
    // Button given as the answer to a question popup: 1 accepts and 2 declines.
    int questionButton = 1;

    void SetUp() override {
        test_support::UsePanelLayers();
        SetPopupHook([this](const UiPopup &p) {
            UiPopupAnswer a;
            if (p.kind == UiPopupKind::FileOpen || p.kind == UiPopupKind::FileSave) {
                if (!paths.empty()) a.path = paths.front(), paths.pop_front();
            } else if (p.kind == UiPopupKind::Question) {
                a.press = UiPopupAnswer::Button;
                a.button = questionButton;
            }
            return a;
        });
        ClearPopupHistory();
        r = NewSessionRecord();
        ASSERT_NE(r, nullptr);
        dir = test_support::MakeWorkingDirectory(r, "zarvik-menus-");
        r->ProjectDirectory = dir.string();
        r->DemoMode = 1;
        r->Config.Timebases[0].Points = 1024;
        r->Config.Timebases[0].SampleInterval = 1e-9;
        r->ImagesPanel = LoadPanel(0, IMAGES);
        for (int v = 0; v < 3; ++v) {
            ViewRecord &view = r->ViewRecords[v];
            view.GraphPanel = LoadPanel(0, GP);
            view.CursorPane = NewPanel(0, "", 0, 0, 54, 340);
            view.CursorTablePanel = LoadPanel(view.CursorPane, PCR);
            // The menus as the view toolbars and the cursor-table toolbar hold them.
            addBar[v] = LoadMenuBar(0, v == 0 ? MADD : MADD1);
            view.ViewToolbar[2].MenuBarHandle = addBar[v];
            tableBar[v] = LoadMenuBar(0, MADD1);
            view.CursorTableToolbar[1].MenuBarHandle = tableBar[v];
        }
        saveBar = LoadMenuBar(0, MSAVE);
        r->ViewRecords[0].ViewToolbar[3].MenuBarHandle = saveBar;
    }
    void TearDown() override {
        for (int v = 0; v < 3; ++v) DetachSignals(r, v, nullptr);
        ReleaseAllSignals(r);
        for (int v = 0; v < 3; ++v) {
            DiscardPanel(r->ViewRecords[v].GraphPanel);
            DiscardPanel(r->ViewRecords[v].CursorPane);
            DiscardMenuBar(addBar[v]);
            DiscardMenuBar(tableBar[v]);
        }
        DiscardMenuBar(saveBar);
        DiscardPanel(r->ImagesPanel);
        FreeSessionRecord(r);
        SetPopupHook({});
        fs::remove_all(dir);
    }

    // A formula signal in view 0 through the menu; with a record of view 0's time base when
    // base is given: sample k = base + k / 1000.
    SignalRecord *Formula(double range, double base, bool withRecord = true) {
        const ViewRecord &v = r->ViewRecords[0];
        std::vector<SignalRecord *> before;
        for (int k = 0; k < v.SlotCount; ++k) before.push_back(v.Slots[k].Signal);
        MADDCallback(addBar[0], MADD_CH_OS, r, r->ViewRecords[0].GraphPanel);
        SignalRecord *s = nullptr;
        for (int k = 0; k < v.SlotCount; ++k)
            if (std::find(before.begin(), before.end(), v.Slots[k].Signal) == before.end()) s = v.Slots[k].Signal;
        if (!s) return nullptr;
        s->Range = range;
        if (withRecord) {
            SampleStore &store = s->Stores[0];
            const TimebaseRecord &tb = r->Config.Timebases[0];
            for (uint32_t k = 0; k < tb.Points; ++k) store.Buffer[k] = base + k / 1000.0;
            store.Points = tb.Points;
            store.Step = tb.SampleInterval;
            store.Span = tb.Points * tb.SampleInterval;
            store.Complete = 1;
        }
        return s;
    }
    void SaveAll(const fs::path &path) {
        paths.push_back(path.string());
        MSAVECallback(saveBar, MSAVE_CH_ALL, r, r->ViewRecords[0].GraphPanel);
    }
    void Open(const fs::path &path) {
        paths.push_back(path.string());
        MADDCallback(addBar[0], MADD_CH_FL, r, r->ViewRecords[0].GraphPanel);
    }
    std::vector<std::string> SlotNames(int view) { return test_support::SlotNames(r, view); }
    // Row labels with the identity column.
    std::vector<std::string> Rows(int view) { return test_support::CursorTableRows(r, view, true); }
    int PaneHeight(int view) { return test_support::CursorPaneHeight(r, view); }
    int Checked(int bar, int item) {
        int c = -1;
        GetMenuAttr(bar, item, MenuAttr::Checked, &c);
        return c;
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const UiPopup &p : PopupHistory())
            if (p.kind == UiPopupKind::Message) texts.push_back(p.text);
        return texts;
    }
    int Questions() {
        int n = 0;
        for (const UiPopup &p : PopupHistory()) n += p.kind == UiPopupKind::Question;
        return n;
    }
    int FilesIn(const fs::path &d) {
        int files = 0;
        for ([[maybe_unused]] const auto &e : fs::directory_iterator(d)) ++files;
        return files;
    }
};

TEST_F(SignalMenus, SaveAllWritesTheCompleteSignalsInSlotOrder) {
    SignalRecord *m1 = Formula(5.0, 0.0), *m2 = Formula(3.0, 1.0);
    Formula(1.0, 0.0, false);  // M3 has no record and is left out
    SignalRecord *m4 = Formula(60.0, 2.0);
    // A subdirectory as target makes the change of ProjectDirectory visible: the dialog starts in
    // the old directory, and after the save the property names the file's own.
    fs::create_directories(dir / "project");
    const fs::path path = dir / "project" / "all.wfm";
    SaveAll(path);

    EXPECT_TRUE(Messages().empty());
    // The save dialog is the sole popup, so leaving out M3 goes without a message.
    ASSERT_EQ(PopupHistory().size(), 1u);
    const UiPopup &dialog = PopupHistory()[0];
    EXPECT_EQ(dialog.kind, UiPopupKind::FileSave);
    EXPECT_EQ(dialog.title, "Сохранить сигнал");
    EXPECT_EQ(dialog.filter, "*.wfm");
    EXPECT_EQ(dialog.startDir, dir.string());
    EXPECT_EQ(r->LastFilePath, path.string());
    EXPECT_EQ(r->ProjectDirectory, (dir / "project").string());

    const std::string bytes = ReadBytes(path);
    // Three blocks for four signals: 24680 bytes. A block for M3 would make it 32900.
    ASSERT_EQ(bytes.size(), 20u + 3u * (28u + 8192u));
    const WfmDecodedFile file = Decode(path);
    ASSERT_EQ(file.Check, WfmHeaderCheck::Ok);
    EXPECT_EQ(file.Header.BlockCount, 3);
    EXPECT_EQ(file.Header.Points, 1024);
    EXPECT_EQ(file.Header.SampleInterval, 1e-9);
    EXPECT_EQ(file.Header.SampleWidth, 8);
    const SignalRecord *expected[] = {m1, m2, m4};
    ASSERT_EQ(file.Blocks.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        // Start of block k: 20, 8240 and 16460. The raw doubles are read at fixed offsets from
        // there, which pins the layout on disk independently of the decoder.
        const size_t at = 20 + k * (28 + 8192);
        EXPECT_EQ(DoubleAt(bytes, at), expected[k]->Range) << k;
        EXPECT_EQ(DoubleAt(bytes, at + 8), 1.0) << k;
        EXPECT_EQ(DoubleAt(bytes, at + 16), 0.0) << k;
        EXPECT_EQ(file.Blocks[k].Head.Colour, expected[k]->Colour) << k;
        // Compares all 1024 doubles byte for byte, so even a change in the last bit of a sample
        // fails.
        EXPECT_EQ(std::memcmp(file.Blocks[k].Samples.data(), expected[k]->Stores[0].Buffer, 8192), 0) << k;
    }
}

TEST_F(SignalMenus, PerSignalSavesAndRefusals) {
    Formula(5.0, 0.0);
    SignalRecord *m2 = Formula(3.0, 1.0), *m3 = Formula(1.0, 0.0, false);
    // The item carries its signal as callback data, and the call below passes the same pointer.
    // That is what separates saving one signal from MSAVE_CH_ALL, which gets the session record.
    const int item2 = NewMenuItem(saveBar, MSAVE_CH, "M2", -1, MSAVECallback, m2);
    const int item3 = NewMenuItem(saveBar, MSAVE_CH, "M3", -1, MSAVECallback, m3);
    const fs::path one = dir / "one.wfm";
    paths.push_back(one.string());
    MSAVECallback(saveBar, item2, m2, r->ViewRecords[0].GraphPanel);
    const WfmDecodedFile file = Decode(one);
    ASSERT_EQ(file.Blocks.size(), 1u);
    EXPECT_EQ(file.Header.BlockCount, 1);
    EXPECT_EQ(file.Blocks[0].Head.Range, 3.0);
    EXPECT_EQ(file.Blocks[0].Samples[5], m2->Stores[0].Buffer[5]);

    // A signal without a record, and a view with nothing to save, write nothing.
    r->LanguageFlag = 1;
    const fs::path none = dir / "none.wfm";
    // The dialog has to consume this path before the save is refused. Left in the queue, it would
    // answer the next dialog in place of the cancel, and the final count would find a second file.
    paths.push_back(none.string());
    MSAVECallback(saveBar, item3, m3, r->ViewRecords[0].GraphPanel);
    EXPECT_FALSE(fs::exists(none));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error writing data"}));

    // A cancelled dialog writes nothing and says nothing.
    paths.push_back("");
    MSAVECallback(saveBar, MSAVE_CH_ALL, r, r->ViewRecords[0].GraphPanel);
    // Still the one message from the refused save above; the cancel added none.
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(FilesIn(dir), 1);
}

TEST_F(SignalMenus, FailedSaveLeavesTheEarlierFile) {
    Formula(5.0, 0.0);
    const fs::path path = dir / "kept.wfm";
    SaveAll(path);
    const std::string earlier = ReadBytes(path);
    ASSERT_EQ(earlier.size(), 20u + 28u + 8192u);
    // A second signal makes the new save larger than the earlier file, so a replaced file could
    // not pass for the old one.
    Formula(3.0, 1.0);

    struct Case {
        const char *what;
        // The second target lies beneath kept.wfm, which is a regular file, so nothing can be
        // created there.
        fs::path target;
        bool stop;
    } cases[] = {
        {"stop during the write", path, true},
        {"directory that cannot be written", dir / "kept.wfm" / "x.wfm", false},
    };
    for (const Case &c : cases) {
        ClearPopupHistory();
        // A pending quit request makes the save stop. It is withdrawn right after the call so that
        // it can't affect the next case.
        r->QuitRequested = c.stop ? 1 : 0;
        SaveAll(c.target);
        r->QuitRequested = 0;
        EXPECT_EQ(Messages(), (std::vector<std::string>{"Ошибка записи данных"})) << c.what;
        EXPECT_EQ(ReadBytes(path), earlier) << c.what;
        EXPECT_EQ(FilesIn(dir), 1) << c.what;  // no temporary file left behind
    }
}

TEST_F(SignalMenus, ReadBackIntoTheSameTimebase) {
    Formula(5.0, 0.0);
    Formula(3.0, 1.0);
    Formula(60.0, 2.0);
    const fs::path path = dir / "back.wfm";
    SaveAll(path);
    // Colours are copied now because the removal below takes the signals away.
    std::vector<uint32_t> colours;
    for (int k = 0; k < 3; ++k) colours.push_back(r->ViewRecords[0].Slots[k].Signal->Colour);
    MADDCallback(addBar[0], MADD_CH_DEL, r, r->ViewRecords[0].GraphPanel);
    ASSERT_EQ(r->ViewRecords[0].SlotCount, 0);

    ClearPopupHistory();
    Open(path);
    // The file's 1024 points at 1e-9 equal the view's time base, so there is nothing to ask.
    EXPECT_EQ(Questions(), 0);
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(PopupHistory().size(), 1u);
    EXPECT_EQ(PopupHistory()[0].kind, UiPopupKind::FileOpen);
    EXPECT_EQ(PopupHistory()[0].title, "Открыть сигнал");
    EXPECT_EQ(PopupHistory()[0].filter, "*.wfm");
    ASSERT_EQ(SlotNames(0), (std::vector<std::string>{"F1", "F2", "F3"}));
    const struct {
        double range;
        uint32_t rangeIndex;
        double first;
    } expected[] = {{5.0, 6, 0.0}, {3.0, 6, 1.0}, {60.0, 9, 2.0}};
    for (int k = 0; k < 3; ++k) {
        const SignalRecord *f = r->ViewRecords[0].Slots[k].Signal;
        EXPECT_EQ(f->Label, f->Name + ": " + path.string());
        EXPECT_EQ(f->Range, expected[k].range);
        EXPECT_EQ(f->RangeIndex, expected[k].rangeIndex);
        EXPECT_EQ(f->Colour, colours[k]);
        // Block k becomes signal F(k + 1) and uses file source k, so the blocks have separate
        // sources.
        EXPECT_EQ(f->File, &r->FileSources[k]);
        EXPECT_EQ(f->Stores[0].Complete, 1);
        EXPECT_EQ(f->Stores[0].Points, 1024u);
        EXPECT_EQ(f->Stores[0].Step, 1e-9);
        // The span is a product and may differ from the literal in its last bits, unlike the step,
        // which is compared exactly.
        EXPECT_DOUBLE_EQ(f->Stores[0].Span, 1024e-9);
        EXPECT_EQ(f->Stores[0].Buffer[1023], expected[k].first + 1.023);
    }

    // Blocks beyond the six file places are left out with the creation's message; the signals
    // read so far stay.
    Open(path);
    r->LanguageFlag = 1;
    ClearPopupHistory();
    // The first two reads filled the six places with F1 to F6, so no block of this third read
    // finds one. A single message is expected, not one for each of the three blocks.
    Open(path);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Panel doesn't dispay more then 6 signals of that type"});
    EXPECT_EQ(SlotNames(0), (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5", "F6"}));
}

TEST_F(SignalMenus, AnotherTimebaseIsAskedFor) {
    Formula(5.0, 0.0);
    const fs::path path = dir / "other.wfm";
    SaveAll(path);
    MADDCallback(addBar[0], MADD_CH_DEL, r, r->ViewRecords[0].GraphPanel);
    TimebaseRecord &tb = r->Config.Timebases[0];
    tb.Points = 2048;
    tb.SampleInterval = 2e-9;

    // Declined: nothing changes.
    ClearPopupHistory();
    questionButton = 2;
    Open(path);
    ASSERT_EQ(Questions(), 1);
    const std::string &text = PopupHistory().back().text;
    EXPECT_EQ(
        text.rfind("     ВНИМАНИЕ!\nОткрытие файла приведет к изменению параметров панели:\n  - время измерения: ", 0),
        0u)
        << text;
    EXPECT_NE(text.find("\n  - период дискретизации: "), std::string::npos);
    EXPECT_NE(text.find("\n\nПродолжить чтение данных?"), std::string::npos);
    EXPECT_EQ(r->ViewRecords[0].SlotCount, 0);
    EXPECT_EQ(tb.Points, 2048u);
    EXPECT_EQ(tb.SampleInterval, 2e-9);

    // Accepted: the file's time base.
    r->LanguageFlag = 1;
    ClearPopupHistory();
    questionButton = 1;
    Open(path);
    ASSERT_EQ(Questions(), 1);
    EXPECT_EQ(PopupHistory().back().text.rfind("     ВНИМАНИЕ!\nOpening file changes panel parametrs:\n  - ", 0), 0u);
    EXPECT_NE(PopupHistory().back().text.find("\n\nReading data continue?"), std::string::npos);
    EXPECT_EQ(SlotNames(0), (std::vector<std::string>{"F1"}));
    EXPECT_EQ(tb.Points, 1024u);
    EXPECT_EQ(tb.SampleInterval, 1e-9);
}

TEST_F(SignalMenus, BadFilesAreRefusedBeforeAnySignalIsMadeAndSayWhy) {
    Formula(5.0, 0.0);
    Formula(3.0, 1.0);
    const fs::path path = dir / "cut.wfm";
    SaveAll(path);
    MADDCallback(addBar[0], MADD_CH_DEL, r, r->ViewRecords[0].GraphPanel);
    const std::string good = ReadBytes(path);
    auto write = [&](const char *name, std::string bytes) { std::ofstream(dir / name, std::ios::binary) << bytes; };
    auto patched = [&](size_t at, int32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    write("cut2.wfm", good.substr(0, good.size() - 100));  // the second block is cut short
    write("empty.wfm", "");
    write("stub.wfm", good.substr(0, 12));
    write("foreign.wfm", patched(16, 2));  // two bytes per sample
    write("odd.wfm", patched(4, 1000));    // not a power of two
    write("none.wfm", patched(0, 0));      // no block
    write("more.wfm", patched(0, 3));      // a third block that is not there
    std::string slow = good;
    const double interval = 3e-9;
    std::memcpy(slow.data() + 8, &interval, 8);
    write("slow.wfm", slow);
    TimebaseRecord &tb = r->Config.Timebases[0];
    tb.Points = 2048;

    struct Case {
        const char *file;
        const char *russian;
        const char *english;
    } cases[] = {
        {"cut2.wfm",
         "Ошибка чтения данных\ncut2.wfm: файл короче, чем указано в заголовке (2 сигн. по 1024 точек, а в файле "
         "16360 байт)",
         "Error reading data\ncut2.wfm: the file is shorter than its header says (2 signals of 1024 points, but "
         "16360 bytes)"},
        {"more.wfm",
         "Ошибка чтения данных\nmore.wfm: файл короче, чем указано в заголовке (3 сигн. по 1024 точек, а в файле "
         "16460 байт)",
         "Error reading data\nmore.wfm: the file is shorter than its header says (3 signals of 1024 points, but "
         "16460 bytes)"},
        {"empty.wfm", "Ошибка чтения данных\nempty.wfm: файл пуст", "Error data reading\nempty.wfm: the file is empty"},
        {"stub.wfm", "Ошибка чтения данных\nstub.wfm: файл короче заголовка",
         "Error reading data\nstub.wfm: the file is shorter than its header"},
        {"foreign.wfm", "Ошибка чтения данных\nforeign.wfm: неверный размер отсчёта: 2 байт",
         "Error reading data\nforeign.wfm: bad sample width: 2 bytes"},
        {"odd.wfm", "Ошибка чтения данных\nodd.wfm: число точек 1000 не степень двойки от 1024 до 1073741824",
         "Error reading data\nodd.wfm: the point count 1000 is not a power of two from 1024 to 1073741824"},
        {"none.wfm", "Ошибка чтения данных\nnone.wfm: в файле нет сигналов",
         "Error reading data\nnone.wfm: the file holds no signal"},
        {"slow.wfm", "Ошибка чтения данных\nslow.wfm: неверный период дискретизации: 3e-09 с",
         "Error reading data\nslow.wfm: bad sample interval: 3e-09 s"},
        {"missing.wfm", "Ошибка чтения данных\nmissing.wfm: файл не открывается",
         "Error reading data\nmissing.wfm: the file cannot be opened"},
    };
    for (int english : {0, 1}) {
        r->LanguageFlag = english;
        for (const Case &c : cases) {
            ClearPopupHistory();
            Open(dir / c.file);
            EXPECT_TRUE(SlotNames(0).empty()) << c.file;
            EXPECT_EQ(Messages(), std::vector<std::string>{english ? c.english : c.russian}) << c.file;
            EXPECT_EQ(Questions(), 0) << c.file;  // refused before the time base is asked about
            EXPECT_EQ(tb.Points, 2048u) << c.file;
            EXPECT_EQ(r->SignalCount[SignalTypeF], 0) << c.file;
        }
    }
}

TEST_F(SignalMenus, AFileWithoutAPlaceLeavesTheTimeBase) {
    // Six file signals take every place; a seventh file is refused with its time base.
    for (int k = 0; k < 6; ++k) ASSERT_NE(CreateSignal(r, SignalTypeF, 0, "x", nullptr), nullptr);
    Formula(5.0, 0.0);
    const fs::path path = dir / "one.wfm";
    SaveAll(path);
    TimebaseRecord &tb = r->Config.Timebases[0];
    tb.Points = 2048;
    ClearPopupHistory();
    Open(path);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Ресурсы панели не позволяют отобразить более 6 сигналов данного типа"});
    EXPECT_EQ(tb.Points, 2048u);
    EXPECT_EQ(tb.SampleInterval, 1e-9);
}

TEST_F(SignalMenus, DeepRecordThroughTheSwapFiles) {
    const int64_t n = 16777216;
    TimebaseRecord &tb = r->Config.Timebases[0];
    // Set before the signal is made, so that its storage is created for the deep record and not
    // for 1024 points.
    tb.Points = static_cast<uint32_t>(n);
    SignalRecord *m1 = Formula(2.5, 0.0, false);
    {
        // The block scope frees these 128 MiB of samples before the save and the read begin.
        std::vector<double> samples(n);
        // The values repeat every 4096 samples, running from -1.0 up to 3.095, so the expected
        // value at any index can be worked out again below.
        for (int64_t k = 0; k < n; ++k) samples[k] = (k % 4096) * 1e-3 - 1.0;
        // The transfer to the swap files runs between BeginStage and EndStage.
        BeginStage(r, StageFormula, static_cast<uint32_t>(n), "", 0);
        ASSERT_EQ(WriteSamplesToStore(r, m1->Stores[0].DataPath, m1->Stores[0].OverviewPath, 0, n, samples.data()), 1);
        EndStage(r);
    }
    SampleStore &store = m1->Stores[0];
    store.Points = static_cast<uint32_t>(n);
    store.Step = tb.SampleInterval;
    store.Span = n * tb.SampleInterval;
    // Set last, once the samples are in the files and the point count, step and span describe
    // them.
    store.Complete = store.HasOverview = 1;
    const fs::path path = dir / "deep.wfm";
    SaveAll(path);
    EXPECT_EQ(fs::file_size(path), 20u + 28u + static_cast<uint64_t>(n) * 8u);
    MADDCallback(addBar[0], MADD_CH_DEL, r, r->ViewRecords[0].GraphPanel);

    Open(path);
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(SlotNames(0), (std::vector<std::string>{"F1"}));
    const SignalRecord *f1 = r->ViewRecords[0].Slots[0].Signal;
    EXPECT_EQ(f1->Stores[0].Complete, 1);
    EXPECT_EQ(f1->Stores[0].HasOverview, 1);
    EXPECT_EQ(f1->Stores[0].Points, static_cast<uint32_t>(n));
    // The overview holds one double per 1024 samples: 16384 values, or 131072 bytes.
    EXPECT_EQ(fs::file_size(f1->Stores[0].OverviewPath), static_cast<uint64_t>(n / 1024) * 8u);
    // Checks both ends and the two neighbours at the midpoint. There the pattern wraps from 3.095
    // at 8388607 to -1.0 at 8388608, so an offset wrong by one sample would be noticed.
    for (int64_t k : {int64_t(0), int64_t(8388607), int64_t(8388608), n - 1})
        EXPECT_EQ(ReadSample(r, f1, 0, k), (k % 4096) * 1e-3 - 1.0) << k;
}

TEST_F(SignalMenus, FormulaSignalsKeepTheirOwnRecords) {
    SignalRecord *m1 = Formula(1.0, 0.0, false), *m2 = Formula(1.0, 0.0, false);
    EXPECT_EQ(m1->Formula, &r->FormulaRecords[0]);
    EXPECT_EQ(m2->Formula, &r->FormulaRecords[1]);
    EXPECT_EQ(m1->Label, "M1: ");
    const int item = NewMenuItem(addBar[0], MADD_CH, "M1", -1, MADDCallback, m1);
    MADDCallback(addBar[0], item, m1, r->ViewRecords[0].GraphPanel);  // checked: it goes
    EXPECT_EQ(SlotNames(0), (std::vector<std::string>{"M2"}));
    EXPECT_EQ(Checked(addBar[0], item), 0);
    // M1's place is the lowest free one, so the new signal gets that name and formula record 0
    // back while M2 keeps record 1.
    SignalRecord *again = Formula(1.0, 0.0, false);
    EXPECT_EQ(again->Name, "M1");
    EXPECT_EQ(again->Formula, &r->FormulaRecords[0]);
    EXPECT_NE(again->Formula, m2->Formula);
    // The recreated signal takes its old position ahead of M2 and is not appended.
    EXPECT_EQ(SlotNames(0), (std::vector<std::string>{"M1", "M2"}));
}

TEST_F(SignalMenus, SpectrumAndHistogramChooseAndCancel) {
    SignalRecord *m1 = Formula(1.0, 0.0, false);
    Formula(1.0, 0.0, false);
    for (int v : {1, 2}) {
        MADDCallback(addBar[v], MADD1_CH_ALL, r, r->ViewRecords[v].GraphPanel);
        // Choosing all a second time must not put a signal into the view twice.
        MADDCallback(addBar[v], MADD1_CH_ALL, r, r->ViewRecords[v].GraphPanel);
        EXPECT_EQ(SlotNames(v), (std::vector<std::string>{"M1", "M2"})) << v;
    }
    // A signal's own item toggles it, and its check mark shows where it is.
    const int item = NewMenuItem(addBar[1], MADD1_CH, "M1", -1, MADDCallback, m1);
    // The item was created after M1 had entered the view, so its check mark is set by hand to
    // agree with the slots.
    SetMenuAttr(addBar[1], item, MenuAttr::Checked, 1);
    MADDCallback(addBar[1], item, m1, r->ViewRecords[1].GraphPanel);
    EXPECT_EQ(SlotNames(1), (std::vector<std::string>{"M2"}));
    EXPECT_EQ(Checked(addBar[1], item), 0);
    MADDCallback(addBar[1], item, m1, r->ViewRecords[1].GraphPanel);
    EXPECT_EQ(SlotNames(1), (std::vector<std::string>{"M1", "M2"}));
    EXPECT_EQ(Checked(addBar[1], item), 1);

    // The spectrum's "cancel" takes its own signals out only.
    MADDCallback(addBar[1], MADD1_CH_CANCEL, r, r->ViewRecords[1].GraphPanel);
    EXPECT_TRUE(SlotNames(1).empty());
    EXPECT_EQ(Checked(addBar[1], item), 0);
    // The same signals sit in the other two views, and cancelling in the spectrum must leave those
    // slots alone.
    EXPECT_EQ(SlotNames(2), (std::vector<std::string>{"M1", "M2"}));
    EXPECT_EQ(SlotNames(0), (std::vector<std::string>{"M1", "M2"}));

    // The histogram's menu bar is the cursor table's kind of bar; its items act on the view.
    MADD1Callback(addBar[2], MADD1_CH_CANCEL, r, r->ViewRecords[2].GraphPanel);
    EXPECT_TRUE(SlotNames(2).empty());
    MADD1Callback(addBar[2], MADD1_CH_ALL, r, r->ViewRecords[2].GraphPanel);
    EXPECT_EQ(SlotNames(2), (std::vector<std::string>{"M1", "M2"}));

    // "Remove all" of the oscillogram takes every signal out of every view.
    MADDCallback(addBar[0], MADD_CH_DEL, r, r->ViewRecords[0].GraphPanel);
    for (int v = 0; v < 3; ++v) EXPECT_EQ(r->ViewRecords[v].SlotCount, 0) << v;
    // The signals themselves are released as well, not just taken out of the views.
    EXPECT_EQ(r->SignalCount[SignalTypeM], 0);
}

TEST_F(SignalMenus, CursorReadoutRowsFollowTheMenu) {
    SignalRecord *m1 = Formula(1.0, 0.0, false), *m2 = Formula(1.0, 0.0, false), *m3 = Formula(1.0, 0.0, false);
    const int bar = tableBar[0];
    const int panel = r->ViewRecords[0].CursorTablePanel;
    int items[3];
    SignalRecord *chosen[3] = {m1, m2, m3};
    for (int k = 0; k < 3; ++k)
        items[k] = NewMenuItem(bar, MADD1_CH, chosen[k]->Name.c_str(), -1, MADD1Callback, chosen[k]);
    const std::vector<std::string> all{"M1=12", "M2=13", "M3=14"};

    MADD1Callback(bar, MADD1_CH_ALL, r, panel);
    MADD1Callback(bar, MADD1_CH_ALL, r, panel);
    EXPECT_EQ(Rows(0), all);
    EXPECT_EQ(PaneHeight(0), 3 * 22 + 54);
    for (int item : items) EXPECT_EQ(Checked(bar, item), 1);
    EXPECT_EQ(Checked(bar, MADD1_CH_ALL), 0);

    // Unticked rows go; ticked again, each goes back to its place.
    MADD1Callback(bar, items[1], m2, panel);
    MADD1Callback(bar, items[0], m1, panel);
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"M3=14"}));
    EXPECT_EQ(Checked(bar, items[1]), 0);
    EXPECT_EQ(PaneHeight(0), 22 + 54);
    MADD1Callback(bar, items[1], m2, panel);
    MADD1Callback(bar, items[0], m1, panel);
    EXPECT_EQ(Rows(0), all);
    EXPECT_EQ(Checked(bar, items[0]), 1);

    MADD1Callback(bar, MADD1_CH_CANCEL, r, panel);
    EXPECT_TRUE(Rows(0).empty());
    EXPECT_EQ(PaneHeight(0), 54);
    for (int item : items) EXPECT_EQ(Checked(bar, item), 0);
    EXPECT_EQ(SlotNames(0), (std::vector<std::string>{"M1", "M2", "M3"}));  // the signals stay

    // A signal leaving the view takes its row along, as the slots keep them.
    MADD1Callback(bar, MADD1_CH_ALL, r, panel);
    DetachSignals(r, 0, m2);
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"M1=12", "M3=14"}));
}

}  // namespace
