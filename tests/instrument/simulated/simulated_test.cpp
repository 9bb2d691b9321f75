// The generator and the self-test end to end over the simulated module, from a panel that init and
// display brought up: the source's levels in an acquisition, every check on a good module, a
// cable off, a self-test note, and the measuring-range table on factory and on spoilt calibration.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drivers/tolvar_32.h"
#include "drivers/visa.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "instrument/entry.h"
#include "instrument/generator.h"
#include "instrument/self_test.h"
#include "platform/clock/clock.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/signal_slots.h"

namespace {

class OverTheSimulatedModule : public ::testing::Test {
protected:
    void SetUp() override {
        bench = sim::DefaultBench();
        ClockUseVirtual(true);
        ClearPopupHistory();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
    }
    void TearDown() override {
        SetPopupHook(nullptr);
        ClockUseVirtual(false);
    }
    // Opens the panel on the bench with C1 (1 V range) in the oscillogram as the tested signal and
    // runs the scenario inside the panel's event loop; the panel is closed afterwards.
    void Session(const std::function<void(SessionRecord *)> &scenario) {
        SimConfigure(bench);
        ViSession rm = 0, carrier = 0;
        ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier, &rm), VI_SUCCESS);
        void *handle = nullptr;
        ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
        ASSERT_NE(handle, nullptr);
        UiEnsureApplication();
        PostDeferredCall([&] {
            SessionRecord *r = static_cast<SessionRecord *>(handle);
            c1 = &r->Signals[SignalTypeC][0];
            c1->RangeIndex = 4;
            c1->Range = 1.0;
            AttachSignal(r, 0, c1);
            // C1 as the tested signal, chosen in the test toolbar's signal ring.
            Choose(r->TestItems[2].PopupPanelHandle, 2, 1);
            EXPECT_EQ(r->SelfTestSignal, c1);
            r->TestItems[3].Value = 10;
            scenario(r);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (r->RunLoopActive.load() && std::chrono::steady_clock::now() < deadline) ProcessSystemEvents();
            EntryClose(&handle);
        });
        EXPECT_EQ(EntryDisplay(handle), 0);
        viClose(carrier);
        viClose(rm);
    }
    static void Click(int panel, int control) {
        qobject_cast<QAbstractButton *>(uiCtrlWidget(panel, control))->click();
    }
    static void ClickItem(const ToolbarItemDesc &item) {
        int panel = 0, control = 0;
        ASSERT_EQ(Toolbar_GetCtrlFromIndex(item.Toolbar, item.Index, &panel, &control), 0);
        Click(panel, control);
    }
    static void Choose(int panel, int control, int index) {
        auto *box = qobject_cast<QComboBox *>(uiCtrlWidget(panel, control));
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The module that C1 brought into the generator's module ring.
    static void ChooseModule(SessionRecord *r) {
        Choose(r->GeneratorItems[kGeneratorItemModule].PopupPanelHandle, 2, 1);
    }
    static void Acquire(SessionRecord *r) {
        r->Config.RepeatMode = 0;
        const ToolbarItemDesc &run = r->MainItems[kMainItemRun];
        StartCallback(run.Toolbar, run.Index, kEvCommit, r, 0, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (r->RunLoopActive.load() && std::chrono::steady_clock::now() < deadline) ProcessSystemEvents();
    }
    std::vector<double> Record() const {
        const SampleStore &store = c1->Stores[kStoreWaveform];
        return std::vector<double>(store.Buffer, store.Buffer + store.Points);
    }
    static double Median(std::vector<double> v) {
        if (v.empty()) return 1e9;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    static void TickAll(SessionRecord *r) {
        auto *tree = qobject_cast<QTreeWidget *>(uiCtrlWidget(r->TestPanel, TST_TEST));
        for (QTreeWidgetItemIterator it(tree); *it; ++it) (*it)->setCheckState(0, Qt::Checked);
    }
    static void Tick(SessionRecord *r, std::initializer_list<const char *> names) {
        auto *tree = qobject_cast<QTreeWidget *>(uiCtrlWidget(r->TestPanel, TST_TEST));
        for (const char *name : names)
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->text(0).toStdString() == name) (*it)->setCheckState(0, Qt::Checked);
    }
    // The result mark of every check, by name.
    static std::vector<std::pair<std::string, int>> Marks(SessionRecord *r) {
        std::vector<std::pair<std::string, int>> out;
        int n = 0;
        GetNumTreeItems(r->TestPanel, TST_TEST, &n);
        for (int i = 0; i < n; ++i) {
            intptr_t value = 0;
            int mark = -9;
            GetTreeItemAttr(r->TestPanel, TST_TEST, i, TreeAttr::Value, &value);
            GetTreeItemAttr(r->TestPanel, TST_TEST, i, TreeAttr::ResultMark, &mark);
            const auto *node = reinterpret_cast<const TestNode *>(value);
            if (node->TestFunction) out.emplace_back(node->Name, mark);
        }
        return out;
    }
    static std::vector<std::string> Log(SessionRecord *r) {
        int n = 0;
        GetNumTextBoxLines(r->TestLogPanel, LOG_LOG, &n);
        std::vector<std::string> lines(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) GetTextBoxLine(r->TestLogPanel, LOG_LOG, i, &lines[size_t(i)]);
        return lines;
    }
    // The rows of the range tables in the log (the lines that end in a verdict).
    static std::vector<std::string> Rows(SessionRecord *r) {
        std::vector<std::string> rows;
        for (const std::string &l : Log(r))
            if (l.size() > 10 && l.front() == '|' &&
                (l.find("Норма") != std::string::npos || l.find("Не норма") != std::string::npos))
                if (l.find("Результат") == std::string::npos) rows.push_back(l);
        return rows;
    }
    sim::BenchSpec bench;
    SignalRecord *c1 = nullptr;
};

TEST_F(OverTheSimulatedModule, TheSourcesLevelsAreWhatTheRecordShows) {
    bench.carriers[0].modules[0].input[0] = {sim::Shape::Dc, 0.0, 1e6, 0.3, 0.5};
    Session([&](SessionRecord *r) {
        const int pane = r->GeneratorPanel;
        const int mode = r->GeneratorItems[kGeneratorItemMode].PopupPanelHandle;
        ChooseModule(r);
        // "ГНПТ" at 0.5 V on the first input: the source's DAC code for 0.5 V on its 0.5 V range
        // with the factory coefficients gives 0.5 V within one code (5 V / 65,536).
        Choose(mode, 2, 1);
        SetCtrlValue(pane, GNR_U0, 0.5);
        Click(pane, GNR_SETG);
        Acquire(r);
        ASSERT_EQ(c1->Stores[kStoreWaveform].Complete, 1);
        double mean = 0;
        const std::vector<double> dc = Record();
        for (double v : dc) mean += v / double(dc.size());
        EXPECT_NEAR(mean, 0.5, 0.002);

        // "ГИПФ" with two levels, 0.4 V and -0.2 V at 10 MHz: a square wave between them, half a
        // period each (100 ns, 500 samples of 0.2 ns in the record of 1,024).
        Choose(mode, 2, 2);
        SetCtrlValue(pane, GNR_RL, 2);
        MGnrCallback(pane, GNR_RL, kEvCommit, nullptr, 0, 0);
        SetCtrlValue(pane, GNR_U0, 0.4);
        SetCtrlValue(pane, GNR_UP, -0.2);
        Click(pane, GNR_SETG);
        Acquire(r);
        std::vector<double> high, low;
        for (double v : Record()) (v > 0.1 ? high : low).push_back(v);
        EXPECT_NEAR(double(high.size()) / 1024.0, 0.5, 0.06);
        EXPECT_NEAR(Median(high), 0.4, 0.003);
        EXPECT_NEAR(Median(low), -0.2, 0.003);

        // "ГПИ": the table takes the first samples of C1's record through the pane's signal chooser.
        const std::vector<double> square = Record();
        Choose(mode, 2, 3);
        SetCtrlValue(pane, GNR_N, 8u);
        Choose(pane, GNR_PADD, 1);
        for (int row = 1; row <= 8; ++row) {
            double v = -9;
            GetTableCellValue(pane, GNR_TABLE, row, 1, &v);
            EXPECT_DOUBLE_EQ(v, square[size_t(row - 1)]) << row;
        }

        // "откл.": the input sees the bench's own 0.3 V again.
        Choose(mode, 2, 0);
        Acquire(r);
        const std::vector<double> bench = Record();
        EXPECT_NEAR(Median(bench), 0.3, 0.003);
        EXPECT_GT(*std::min_element(bench.begin(), bench.end()), 0.29);
    });
    for (const UiPopup &p : PopupHistory())
        EXPECT_NE(p.text.find("libtolvar_math"), std::string::npos) << p.text;  // only the companion's note
}

TEST_F(OverTheSimulatedModule, EveryCheckPassesOnAGoodModuleWithItsCables) {
    std::vector<std::pair<std::string, int>> marks;
    std::vector<std::string> rows;
    Session([&](SessionRecord *r) {
        TickAll(r);
        ClickItem(r->TestItems[0]);
        marks = Marks(r);
        rows = Rows(r);
    });
    ASSERT_EQ(marks.size(), 17u);
    for (const auto &[name, mark] : marks) EXPECT_EQ(mark, 0) << name;
    EXPECT_EQ(rows.size(), 100u);
    for (const std::string &row : rows) EXPECT_NE(row.find("| Норма   |"), std::string::npos) << row;
}

TEST_F(OverTheSimulatedModule, ACableOffAndASelfTestNoteFailTheirChecks) {
    bench.carriers[0].modules[0].cable[2] = false;
    bench.carriers[0].modules[0].notes["tolvar_self_test"] = "Самоконтроль: отказ синтезатора частоты";
    std::vector<std::pair<std::string, int>> marks;
    std::vector<std::string> log;
    Session([&](SessionRecord *r) {
        Tick(r, {"Проверка мезонина", "Самоконтроль", "Тест 2. \"ОК отключен\"", "Тест 3. \"ОК отключен\""});
        ClickItem(r->TestItems[0]);
        marks = Marks(r);
        log = Log(r);
    });
    auto mark = [&](const std::string &name) {
        for (const auto &[n, m] : marks)
            if (n == name) return m;
        return -9;
    };
    EXPECT_EQ(mark("Самоконтроль"), 1);
    EXPECT_EQ(mark("Тест 2. \"ОК отключен\""), 0);
    EXPECT_EQ(mark("Тест 3. \"ОК отключен\""), 1);
    EXPECT_EQ(mark("Тест 1. \"ОК отключен\""), -1);
    EXPECT_NE(std::find(log.begin(), log.end(), "Самоконтроль: отказ синтезатора частоты"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Тест 3: нет сигнала на соединителе \"ЗАПУСК ВХ\""), log.end());
}

TEST_F(OverTheSimulatedModule, TheRangeTableFailsTheLargerVoltagesOfARangeWithASpoiltOffsetFactor) {
    std::vector<std::string> rows;
    int mark = -9;
    Session([&](SessionRecord *r) {
        // The offset factor of input 1 on the 1 V range, 1 MOhm, 5 % high in the live image.
        void *image = nullptr;
        int32_t size = 0;
        ASSERT_GE(tolvar_dataRPZU_Q(r->Modules[0].DriverSession, &image, &size), 0);
        auto *bytes = static_cast<uint8_t *>(image);
        double k = 0;
        std::memcpy(&k, bytes + 0x260 + 8 * (4 * 2), 8);
        k *= 1.05;
        std::memcpy(bytes + 0x260 + 8 * (4 * 2), &k, 8);
        r->TestItems[3].Value = 4;
        Tick(r, {"Проверка мезонина", "Проверка измерительного канала", "Проверка смещения 2"});
        // Under a locale with a decimal comma, when one is installed, the numbers keep their point.
        const char *locale = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
        ClickItem(r->TestItems[0]);
        if (locale) std::setlocale(LC_NUMERIC, "C");
        rows = Rows(r);
        for (const auto &[name, m] : Marks(r))
            if (name == "Проверка смещения 2") mark = m;
    });
    // 5 % of the offset is 0.5 % of the range per 0.1 V: 0.1 and 0.2 V stay within 1.5 %, 0.4 and
    // 0.8 V do not; at 1 V the reading stops at the ADC's full scale, 1 V, and passes.
    ASSERT_EQ(rows.size(), 10u);
    const char *verdicts[10] = {"Норма",    "Норма",    "Норма",    "Норма", "Не норма",
                                "Не норма", "Не норма", "Не норма", "Норма", "Норма"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(rows[size_t(i)].find(std::string("| ") + verdicts[i]), std::string::npos) << rows[size_t(i)];
        EXPECT_EQ(rows[size_t(i)].find(','), std::string::npos) << rows[size_t(i)];
    }
    EXPECT_NE(rows[4].find("| 0.40  | 0.4"), std::string::npos) << rows[4];
    EXPECT_EQ(mark, 1);
}

}  // namespace
