// The self-test over the recording fake: the tree, the run of the ticked checks, the driver-test
// rule, stops, quits and refusals, the log, and the measuring-range table's calls and rows.
#include "instrument/self_test.h"

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/layout_tree.h"
#include "framework/progress.h"
#include "framework/toolbar_callbacks.h"
#include "instrument/range_table.h"
#include "instrument/range_table_text.h"
#include "platform/sysenv/sysenv.h"
#include "tests/instrument/fake_panel.h"

namespace {

constexpr const char *kBoard = "Проверка мезонина";
constexpr const char *kSelf = "Самоконтроль";
constexpr const char *kMemory = "Проверка памяти";
constexpr const char *kSaw = "Тест памяти \"пила\"";
constexpr const char *kChannel = "Проверка измерительного канала";
constexpr const char *kRanges = "Проверка диапазонов";
constexpr const char *kTable = "Проверка смещения 2";
constexpr const char *kCable1 = "Тест 1. \"ОК отключен\"";

class SelfTest : public FakePanel {
protected:
    void SetUp() override {
        FakePanel::SetUp();
        r->TestItems[3].Value = 10;
        r->Config.Timebases[0].Points = 4096;
    }
    QTreeWidget *TreeWidget() const { return qobject_cast<QTreeWidget *>(uiCtrlWidget(r->TestPanel, TST_TEST)); }
    QTreeWidgetItem *Item(const std::string &name) const {
        for (QTreeWidgetItemIterator it(TreeWidget()); *it; ++it)
            if ((*it)->text(0).toStdString() == name) return *it;
        return nullptr;
    }
    // Ticks items as the operator does, on their check boxes.
    void Tick(std::initializer_list<const char *> names) {
        for (const char *name : names) {
            QTreeWidgetItem *item = Item(name);
            ASSERT_NE(item, nullptr) << name;
            item->setCheckState(0, Qt::Checked);
        }
    }
    TestNode *Node(const std::string &name) const {
        QTreeWidgetItem *item = Item(name);
        return item ? reinterpret_cast<TestNode *>(item->data(0, Qt::UserRole).toLongLong()) : nullptr;
    }
    int Mark(const std::string &name) const {
        int mark = -9;
        GetTreeItemAttr(r->TestPanel, TST_TEST, Node(name)->TreeItem, TreeAttr::ResultMark, &mark);
        return mark;
    }
    void Run() { ClickItem(r->TestItems[0]); }
    void PressStop() {
        const ToolbarItemDesc &stop = r->MainItems[kMainItemStop];
        StartCallback(stop.Toolbar, stop.Index, kEvCommit, r, 0, 0);
    }
    std::vector<std::string> Log() const {
        int n = 0;
        GetNumTextBoxLines(r->TestLogPanel, LOG_LOG, &n);
        std::vector<std::string> lines;
        for (int i = 0; i < n; ++i) {
            std::string line;
            GetTextBoxLine(r->TestLogPanel, LOG_LOG, i, &line);
            lines.push_back(line);
        }
        return lines;
    }
    static int Count(const std::vector<std::string> &lines, const std::string &text) {
        int n = 0;
        for (const std::string &l : lines) n += l == text;
        return n;
    }
    static int CountPrefix(const std::vector<std::string> &lines, const std::string &prefix) {
        int n = 0;
        for (const std::string &l : lines) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    // The clock's date and time as the log writes them.
    static std::string Stamp() {
        const ClockDateTime t = CurrentDateTime();
        char text[64];
        std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute,
                      int(t.second));
        return text;
    }
    std::string StartLabel() const {
        std::string label;
        GetCtrlAttr(r->ControlPanel, ARM_GO, CtrlAttr::LabelText, &label);
        return label;
    }
};

// ---- The tree ----

TEST_F(SelfTest, TheTreeHoldsTwentyUntickedChecksInOrderWithTheirLabels) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Проверка мезонина", "Тест 1"},
        {"Самоконтроль", "Тест 1.1"},
        {"Тест 1. \"ОК отключен\"", "Тест 1.2"},
        {"Тест 2. \"ОК отключен\"", "Тест 1.3"},
        {"Тест 3. \"ОК отключен\"", "Тест 1.4"},
        {"Тест 4. \"ОК отключен\"", "Тест 1.5"},
        {"Проверка памяти", "Тест 1.6"},
        {"Тест памяти \"пила\"", "Тест 1.6.1"},
        {"Чтение данных \"пила\"", "Тест 1.6.2"},
        {"Тест памяти \"метла\"", "Тест 1.6.3"},
        {"Чтение данных \"метла\"", "Тест 1.6.4"},
        {"Тест памяти \"инкремент\"", "Тест 1.6.5"},
        {"Чтение данных \"инкремент\"", "Тест 1.6.6"},
        {"Тест памяти \"инкремент-32\"", "Тест 1.6.7"},
        {"Чтение данных \"инкремент-32\"", "Тест 1.6.8"},
        {"Проверка измерительного канала", "Тест 1.7"},
        {"Проверка диапазонов", "Тест 1.7.1"},
        {"Проверка смещения", "Тест 1.7.2"},
        {"Проверка смещения 2", "Тест 1.7.3"},
        {"Проверка синхронизации", "Тест 1.7.4"},
    };
    int items = 0;
    GetNumTreeItems(r->TestPanel, TST_TEST, &items);
    ASSERT_EQ(items, 20);
    for (int i = 0; i < items; ++i) {
        std::string name;
        intptr_t value = 0;
        int marked = -1, mark = -9;
        GetTreeItemAttr(r->TestPanel, TST_TEST, i, TreeAttr::Label, &name);
        GetTreeItemAttr(r->TestPanel, TST_TEST, i, TreeAttr::Value, &value);
        GetTreeItemAttr(r->TestPanel, TST_TEST, i, TreeAttr::Marked, &marked);
        GetTreeItemAttr(r->TestPanel, TST_TEST, i, TreeAttr::ResultMark, &mark);
        const auto *node = reinterpret_cast<const TestNode *>(value);
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(name, expected[size_t(i)].first) << i;
        EXPECT_EQ(node->Name, name) << i;
        EXPECT_EQ(node->Label, expected[size_t(i)].second) << i;
        EXPECT_EQ(node->TreeItem, i);
        EXPECT_EQ(marked, 0) << i;
        EXPECT_EQ(mark, -1) << i;
    }
    const TestNode *memory = Node(kMemory);
    ASSERT_EQ(memory->ChildCount, 8);
    EXPECT_EQ(memory->TestFunction, nullptr);
    EXPECT_EQ(memory->Depth, 2);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(memory->Children[k]->Param1, k / 2) << k;
        EXPECT_EQ(memory->Children[k]->Param2, k % 2) << k;
        EXPECT_EQ(memory->Children[k]->TestFunction, MemoryTest);
        EXPECT_EQ(memory->Children[k]->SiblingIndex, k);
    }
    EXPECT_EQ(Node(kTable)->TestFunction, RangeErrorTest);
    EXPECT_EQ(Node(kTable)->Param1, 2);
    EXPECT_EQ(Node("Проверка синхронизации")->Param1, 4);
    EXPECT_EQ(Node("Тест 3. \"ОК отключен\"")->Param1, 3);
    // Ticking a group ticks nothing under it.
    Tick({kMemory});
    int marked = 1;
    GetTreeItemAttr(r->TestPanel, TST_TEST, Node(kSaw)->TreeItem, TreeAttr::Marked, &marked);
    EXPECT_EQ(marked, 0);
}

TEST_F(SelfTest, ASecondWindowBuildsATreeOfItsOwn) {
    SessionRecord *other = NewSessionRecord();
    ASSERT_NE(other, nullptr);
    other->ModuleCount = 1;
    other->Modules[0].DisplayName = "ЗАРВИК мез.№ 2";
    other->ImagesPanel = LoadPanel(0, IMAGES);
    ASSERT_GT(BuildMainWindow(other), 0);
    other->UiUp = 1;
    ASSERT_NE(other->Tests, nullptr);
    EXPECT_NE(other->Tests.get(), r->Tests.get());
    EXPECT_EQ(other->Tests->Root.ChildCount, 1);
    EXPECT_EQ(r->Tests->Root.ChildCount, 1);
    EXPECT_NE(other->Tests->Root.Children[0], r->Tests->Root.Children[0]);
    int items = 0;
    GetNumTreeItems(other->TestPanel, TST_TEST, &items);
    EXPECT_EQ(items, 20);
    // Its teardown leaves this window's tree whole.
    DestroySession(other);
    GetNumTreeItems(r->TestPanel, TST_TEST, &items);
    EXPECT_EQ(items, 20);
    EXPECT_EQ(Node(kSaw)->Parent, Node(kMemory));
}

TEST_F(SelfTest, ANodeTakesTenChildrenAndNoMore) {
    TestNode *board = Node(kBoard);
    TestNode *group = AddTestNode(r, board, {"группа", 0, 0}, nullptr);
    ASSERT_NE(group, nullptr);
    for (int k = 0; k < 10; ++k) ASSERT_NE(AddTestNode(r, group, {"проверка", int16_t(k), 0}, CableTest), nullptr);
    EXPECT_EQ(AddTestNode(r, group, {"лишняя", 0, 0}, CableTest), nullptr);
    EXPECT_EQ(group->ChildCount, 10);
    EXPECT_EQ(group->Children[9]->Label, "Тест 1.8.10");
    // Freeing the checks under the board keeps the groups.
    FreeTestTree(board);
    EXPECT_EQ(board->ChildCount, 3);  // memory, channel, the new group
    EXPECT_EQ(group->ChildCount, 0);
    EXPECT_EQ(Node(kMemory)->ChildCount, 0);
}

// ---- Runs ----

TEST_F(SelfTest, OneSelfControlCheckLogsItsHeaderTextAndResult) {
    fake::SetText("tolvar_self_test", "message", "Самоконтроль: норма");
    Tick({kBoard, kSelf});
    const std::string stamp = Stamp();
    Run();
    EXPECT_EQ(Log(), (std::vector<std::string>{"Самоконтроль * " + stamp + " *", "", "Самоконтроль: норма", "",
                                               "\"Самоконтроль\" - НОРМА * " + stamp + " *", "", ""}));
    EXPECT_EQ(Mark(kSelf), 0);
    EXPECT_EQ(Mark(kBoard), -1);  // groups get no mark
    EXPECT_EQ(Texts("tolvar_self_test"),
              std::vector<std::string>{"tolvar_self_test(512, out, text) -> result=0 message=\"Самоконтроль: "
                                       "норма\" = 0"});
    EXPECT_EQ(r->RunningFlag.load(), 0);
    EXPECT_EQ(r->SettingsChanged, 1);
    EXPECT_EQ(r->TestRunActive, 0);
    EXPECT_EQ(StartLabel(), "ПУСК");
}

TEST_F(SelfTest, ANoteOfTheMemoryTestFailsTheCheckAndBothGroupsWithoutLinesOfTheirOwn) {
    fake::QueueStatus("tolvar_testMemory", {StatusSelfTestNote2});
    fake::SetText("tolvar_testMemory", "message", "Ошибка по адресу 0x100");
    Tick({kBoard, kMemory, kSaw});
    Run();
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Count(log, "Ошибка по адресу 0x100"), 1);
    EXPECT_EQ(CountPrefix(log, "\"Тест памяти \"пила\"\" - НЕ НОРМА * "), 1);
    EXPECT_EQ(CountPrefix(log, "Проверка памяти"), 0);
    EXPECT_EQ(CountPrefix(log, "\"Проверка"), 0);
    EXPECT_EQ(Mark(kSaw), 1);
    EXPECT_NE(Node(kSaw)->Failed, 0);
    EXPECT_NE(Node(kMemory)->Failed, 0);
    EXPECT_NE(Node(kBoard)->Failed, 0);
    EXPECT_TRUE(Boxes().empty());
    // The driver was asked for pattern 0, writing, input 1, the oscillogram's points.
    ASSERT_EQ(fake::CallsOf("tolvar_testMemory").size(), 1u);
    const std::vector<std::string> args = fake::CallsOf("tolvar_testMemory")[0].args;
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 6),
              (std::vector<std::string>{"512", "0", "0", "0", "0", "4096"}));
    EXPECT_EQ(args[8], "callback");
    EXPECT_EQ(args[9], "user");

    // A passing run after it leaves no group failed.
    fake::Reset();
    Run();
    EXPECT_EQ(Mark(kSaw), 0);
    EXPECT_EQ(Node(kMemory)->Failed, 0);
    EXPECT_EQ(Node(kBoard)->Failed, 0);
}

TEST_F(SelfTest, AnotherErrorOfADriverTestIsShownUnderTheModulesName) {
    fake::QueueStatus("tolvar_testMemory", {int32_t(0xBFFC0001)});
    fake::SetText("tolvar_error_message", "message", "Недействительный сеанс");
    Tick({kBoard, kMemory, kSaw});
    Run();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ЗАРВИК мез.№ 1: tolvar_testMemory   Недействительный сеанс"});
    EXPECT_EQ(Mark(kSaw), 1);
    EXPECT_EQ(r->LastDriverStatus, int32_t(0xBFFC0001));
}

TEST_F(SelfTest, AnUntickedGroupSkipsEverythingUnderIt) {
    Tick({kBoard, kSaw, "Чтение данных \"пила\"", "Тест памяти \"метла\"", kSelf});
    Run();
    EXPECT_TRUE(fake::CallsOf("tolvar_testMemory").empty());
    EXPECT_EQ(fake::CallsOf("tolvar_self_test").size(), 1u);
    EXPECT_EQ(Mark(kSaw), -1);
}

TEST_F(SelfTest, AllRangesRunTheChannelCheckTenTimesInOrder) {
    r->Config.Timebases[0].WindowLength = 2e-6;
    r->Config.Timebases[0].SampleInterval = 1e-9;
    Tick({kBoard, kChannel, kRanges});
    Run();
    const std::vector<fake::Call> calls = fake::CallsOf("tolvar_testCH");
    ASSERT_EQ(calls.size(), 10u);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(calls[size_t(k)].args, (std::vector<std::string>{"512", "1", "0", std::to_string(k), "0", "2e-06",
                                                                   "1e-09", "text", "callback", "user"}))
            << k;
    EXPECT_EQ(Mark(kRanges), 0);
    // A chosen range runs alone; success logs nothing of the driver's.
    fake::Reset();
    r->TestItems[3].Value = 6;
    fake::SetText("tolvar_testCH", "message", "ни слова");
    Run();
    ASSERT_EQ(fake::CallsOf("tolvar_testCH").size(), 1u);
    EXPECT_EQ(fake::CallsOf("tolvar_testCH")[0].args[3], "6");
    EXPECT_EQ(Count(Log(), "ни слова"), 0);
}

TEST_F(SelfTest, TheSignalFollowsEachRangeItIsTested) {
    std::vector<uint32_t> seen;
    for (int k = 1; k <= 10; ++k) fake::Hook("tolvar_testCH", k, [&] { seen.push_back(c1->RangeIndex); });
    Tick({kBoard, kChannel, kRanges});
    Run();
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(c1->RangeIndex, 9u);         // the tested signal keeps the last range
    EXPECT_EQ(r->TestItems[3].Value, 10);  // the operator's "all" stays for the next checks
}

TEST_F(SelfTest, DecliningACablingRequestSkipsTheCheckAndPassesIt) {
    answer = [](const UiPopup &p) {
        UiPopupAnswer a;
        if (p.kind == UiPopupKind::Question) {
            a.press = UiPopupAnswer::Button;
            a.button = 2;
        }
        return a;
    };
    Tick({kBoard, kCable1});
    Run();
    ASSERT_EQ(PopupHistory().size(), 1u);
    EXPECT_EQ(
        PopupHistory()[0].text,
        "Соедините при помощи кабеля BNC-BNC\nсоединитель \"КАЛИБР\" с соединителем \"КАНАЛ1\" мезонина ЗАРВИК\n");
    EXPECT_EQ(PopupHistory()[0].buttons, (std::vector<std::string>{"Да", "Нет"}));
    EXPECT_TRUE(fake::CallsOf("tolvar_testOK_off").empty());
    EXPECT_EQ(Count(Log(), "Проверка пропущена: кабель не подключен."), 1);
    EXPECT_EQ(Mark(kCable1), 0);
    // Accepted: the cable is tested.
    answer = nullptr;
    Run();
    EXPECT_EQ(Texts("tolvar_testOK_off"),
              std::vector<std::string>{"tolvar_testOK_off(512, 1, out, text) -> result=0 = 0"});
}

TEST_F(SelfTest, InRepeatModeSelfControlRepeatsUntilStopAndTheNextChecksRun) {
    r->Config.RepeatMode = 1;
    fake::SetText("tolvar_self_test", "message", "проход");
    fake::Hook("tolvar_self_test", 3, [&] { PostDeferredCall([this] { PressStop(); }); });
    Tick({kBoard, kSelf, kMemory, kSaw});
    Run();
    EXPECT_EQ(fake::CallsOf("tolvar_self_test").size(), 3u);
    EXPECT_EQ(Count(Log(), "проход"), 3);
    EXPECT_EQ(Mark(kSelf), 0);  // judged by its passes
    EXPECT_EQ(fake::CallsOf("tolvar_testMemory").size(), 1u);
    EXPECT_EQ(Mark(kSaw), 0);
    // Idle afterwards, also in repeat mode.
    EXPECT_EQ(r->RunningFlag.load(), 0);
    EXPECT_EQ(StartLabel(), "ПУСК");
    EXPECT_EQ(r->MainItems[kMainItemRun].Active, 1);
}

TEST_F(SelfTest, AStopDuringTheMemoryTestInterruptsItAndFailsIt) {
    fake::Hook("tolvar_testMemory:progress", 2, [this] { PostDeferredCall([this] { PressStop(); }); });
    Tick({kBoard, kMemory, kSaw, "Чтение данных \"пила\""});
    Run();
    const std::vector<fake::Call> calls = fake::CallsOf("tolvar_testMemory");
    ASSERT_EQ(calls.size(), 2u);  // the next ticked check still runs
    EXPECT_EQ(calls[0].status, StatusCancelRead);
    EXPECT_EQ(Count(Log(), kTestInterruptedText), 1);
    EXPECT_EQ(CountPrefix(Log(), "\"Тест памяти \"пила\"\" - НЕ НОРМА"), 1);
    EXPECT_EQ(Mark(kSaw), 1);
    EXPECT_EQ(Mark("Чтение данных \"пила\""), 0);
}

TEST_F(SelfTest, TheChannelCallbackGoesOnUnlessAStopWasAsked) {
    fake::QueueValue("tolvar_testCH", "callbacks", {3});
    r->TestItems[3].Value = 4;
    Tick({kBoard, kChannel, kRanges});
    Run();
    ASSERT_EQ(fake::CallsOf("tolvar_testCH").size(), 1u);
    EXPECT_EQ(fake::CallsOf("tolvar_testCH")[0].status, 0);
    EXPECT_EQ(Mark(kRanges), 0);

    fake::Reset();
    fake::QueueValue("tolvar_testCH", "callbacks", {3});
    r->TestItems[3].Value = 10;
    fake::Hook("tolvar_testCH:progress", 2, [this] { PostDeferredCall([this] { PressStop(); }); });
    Run();
    ASSERT_EQ(fake::CallsOf("tolvar_testCH").size(), 1u);  // no further range
    EXPECT_EQ(fake::CallsOf("tolvar_testCH")[0].status, StatusCancelRead);
    EXPECT_EQ(Count(Log(), kTestInterruptedText), 1);
    EXPECT_EQ(Mark(kRanges), 1);
}

TEST_F(SelfTest, AQuitDuringTheRunEndsItWithoutAnotherCheckOrQuestion) {
    fake::Hook("tolvar_self_test", 1, [this] { r->QuitRequested = 1; });
    Tick({kBoard, kSelf, kCable1, kMemory, kSaw});
    Run();
    EXPECT_EQ(fake::CallsOf("tolvar_self_test").size(), 1u);
    EXPECT_TRUE(fake::CallsOf("tolvar_testOK_off").empty());
    EXPECT_TRUE(fake::CallsOf("tolvar_testMemory").empty());
    EXPECT_TRUE(PopupHistory().empty());
    EXPECT_EQ(r->RunningFlag.load(), 0);
}

TEST_F(SelfTest, TestingIsRefusedWhileThePanelIsBusy) {
    Tick({kBoard, kSelf});
    const std::string refused = "ЗАРВИК: " + std::string(kTestBusyText);
    // During an acquisition run.
    r->RunLoopActive = 1;
    Run();
    r->RunLoopActive = 0;
    EXPECT_EQ(Boxes(), std::vector<std::string>{refused});
    EXPECT_TRUE(fake::Calls().empty());
    // During a calibration stage.
    ClearPopupHistory();
    BeginStage(r, StageCalibration, 10, "калибровка", 0xFF);
    Run();
    r->RunningFlag = 0;
    EndStage(r);
    EXPECT_EQ(Boxes(), std::vector<std::string>{refused});
    EXPECT_TRUE(fake::Calls().empty());
    // During a test run: a second click from inside the first.
    ClearPopupHistory();
    fake::Hook("tolvar_self_test", 1, [this] { Run(); });
    Run();
    EXPECT_EQ(Boxes(), std::vector<std::string>{refused});
    EXPECT_EQ(fake::CallsOf("tolvar_self_test").size(), 1u);
    EXPECT_EQ(r->TestRunActive, 0);
}

TEST_F(SelfTest, WithoutATestableSignalNothingRuns) {
    Tick({kBoard, kSelf});
    r->SettingsChanged = 0;
    ChooseIndex(r->TestItems[2].PopupPanelHandle, 2, 0);  // "-"
    ASSERT_EQ(r->SelfTestSignal, nullptr);
    Run();
    r->SelfTestSignal = &r->Signals[SignalTypeC][1];  // C2, not in the oscillogram
    Run();
    r->SelfTestSignal = c1;
    r->Modules[0].DriverSession = 1;  // a demonstration entry
    Run();
    r->Modules[0].DriverSession = kSession;
    EXPECT_TRUE(fake::Calls().empty());
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(PopupHistory().empty());
    EXPECT_EQ(r->SettingsChanged, 0);
}

TEST_F(SelfTest, ADriverTextIsLoggedAsItIs) {
    fake::SetText("tolvar_self_test", "message", "%d%s 100% \\n");
    Tick({kBoard, kSelf});
    Run();
    EXPECT_EQ(Count(Log(), "%d%s 100% \\n"), 1);
}

// ---- The log ----

TEST_F(SelfTest, TheLogSplitsLinesCutsLongOnesAndShowsItsLastLine) {
    // Shown in a large window, so that the box has its height.
    SetPanelSize(r->MainPanel, 900, 1400);
    r->LayoutRoot->Height = 900;
    r->LayoutRoot->Width = 1400;
    bp_ShowPanel(r->InstrumentColumnNode);
    bp_ShowPanel(r->ModePaneNodes[kPaneTest]);
    bp_ShowPanel(r->TestLogNode);
    ProcessSystemEvents();
    LogPrintf(r, "\nодин\n\nдва\n");
    EXPECT_EQ(Log(), (std::vector<std::string>{"", "один", "", "два", ""}));
    LogPrintf(r, "%s%%", "сто ");
    EXPECT_EQ(Log().back(), "сто %");
    // A long text is cut to 1,023 bytes, never inside a character.
    const std::string longText = "a" + std::string(1500, '\xD0');
    std::string cyrillic = "a";
    for (int i = 0; i < 700; ++i) cyrillic += "ж";
    LogPrintf(r, "%s", cyrillic.c_str());
    EXPECT_EQ(Log().back(), cyrillic.substr(0, 1023));
    EXPECT_EQ(Log().back().size(), 1023u);
    for (int i = 0; i < 200; ++i) LogPrintf(r, "строка %d", i);
    int first = -1, lines = 0, visible = 0;
    GetCtrlAttr(r->TestLogPanel, LOG_LOG, CtrlAttr::FirstVisibleLine, &first);
    GetCtrlAttr(r->TestLogPanel, LOG_LOG, CtrlAttr::NumLines, &lines);
    GetCtrlAttr(r->TestLogPanel, LOG_LOG, CtrlAttr::VisibleLines, &visible);
    int height = 0;
    GetCtrlAttr(r->TestLogPanel, LOG_LOG, CtrlAttr::Height, &height);
    EXPECT_GT(visible, 3) << height;
    EXPECT_LT(visible, 30);
    EXPECT_EQ(first, lines - visible);
    // "Очистить окно" empties it.
    ClickItem(r->LogItems[0]);
    EXPECT_TRUE(Log().empty());
}

// ---- Operations the panel does not call ----

TEST_F(SelfTest, AMarkedItemShowsItsLabelAndVerdictInTheirColours) {
    TestNode *saw = Node(kSaw);
    saw->Failed = 0;
    MarkTestItem(r, saw);
    std::vector<UiTextPart> parts;
    GetTreeItemTextParts(r->TestPanel, TST_TEST, saw->TreeItem, &parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].text, "Тест 1.6.1 ");
    EXPECT_EQ(parts[0].color, 0x000000);
    EXPECT_EQ(parts[1].text, "норма");
    EXPECT_EQ(parts[1].color, 0x0000FF);
    saw->Failed = 3;
    MarkTestItem(r, saw);
    GetTreeItemTextParts(r->TestPanel, TST_TEST, saw->TreeItem, &parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].text, "не норма");
    EXPECT_EQ(parts[1].color, 0xFF0000);
}

TEST_F(SelfTest, TheLogFileTakesEveryLineAndIsPrintedClearedAndReopened) {
    const std::filesystem::path file = dir / "tpm.log", pdf = dir / "log.pdf";
    answer = [&](const UiPopup &p) {
        UiPopupAnswer a;
        a.press = UiPopupAnswer::Button;
        if (p.kind == UiPopupKind::FileSave) a.path = file.string();
        if (p.kind == UiPopupKind::Print) a.path = pdf.string();
        return a;
    };
    {
        std::ofstream old(file);
        old << "было\n";
    }
    ASSERT_EQ(SelectLogFile(r), 0);
    ASSERT_FALSE(PopupHistory().empty());
    EXPECT_EQ(PopupHistory().back().defaultName, "tpm.log");
    EXPECT_EQ(PopupHistory().back().filter, "*.log");
    EXPECT_EQ(PopupHistory().back().title, "Выбор файла протокола");
    LogPrintf(r, "строка %d", 1);
    LogPrintf(r, "%s", "две\nчасти");
    auto contents = [&] {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    EXPECT_EQ(contents(), "было\nстрока 1\nдве\nчасти\n");
    // Printed from the file, then appended to again.
    ASSERT_EQ(PrintLogFile(r), 0);
    EXPECT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(PopupHistory().back().kind, UiPopupKind::Print);
    LogPrintf(r, "%s", "после печати");
    EXPECT_EQ(contents(), "было\nстрока 1\nдве\nчасти\nпосле печати\n");
    // Clearing asks about the file; the first button empties it too.
    ClearPopupHistory();
    ClearLog(r);
    ASSERT_EQ(PopupHistory().size(), 1u);
    EXPECT_EQ(PopupHistory()[0].text, "Очистить также файл протокола ?");
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(contents(), "");
    LogPrintf(r, "%s", "заново");
    EXPECT_EQ(contents(), "заново\n");
    // The second button keeps the file.
    answer = [](const UiPopup &) {
        UiPopupAnswer a;
        a.press = UiPopupAnswer::Escape;
        return a;
    };
    ClearLog(r);
    EXPECT_EQ(contents(), "заново\n");
}

TEST_F(SelfTest, ALogFileThatCannotBeOpenedLeavesLoggingToAFileOff) {
    r->LanguageFlag = 1;
    answer = [this](const UiPopup &p) {
        UiPopupAnswer a;
        if (p.kind == UiPopupKind::FileSave) {
            a.press = UiPopupAnswer::Button;
            a.path = (dir / "missing" / "tpm.log").string();
        }
        return a;
    };
    EXPECT_EQ(SelectLogFile(r), -1);
    EXPECT_EQ(PopupHistory().front().title, "Select log file");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ZARVIK: Error opening log file"});
    EXPECT_FALSE(r->Tests->LogToFile);
    LogPrintf(r, "%s", "только в окне");
    EXPECT_EQ(Log(), std::vector<std::string>{"только в окне"});
    // Without a file, clearing asks nothing.
    ClearPopupHistory();
    ClearLog(r);
    EXPECT_TRUE(PopupHistory().empty());
    // Cancelled: nothing.
    answer = nullptr;
    EXPECT_EQ(SelectLogFile(r), -1);
    EXPECT_EQ(Boxes().size(), 0u);
}

TEST_F(SelfTest, ALogFileIsShownByTheDesktopsViewer) {
    const std::filesystem::path file = dir / "tpm.log";
    std::vector<std::string> opened;
    SetDocumentOpenerHook([&](const std::string &path) {
        opened.push_back(path);
        return 0;
    });
    answer = [&](const UiPopup &p) {
        UiPopupAnswer a;
        if (p.kind == UiPopupKind::FileOpen) {
            a.press = UiPopupAnswer::Button;
            a.path = file.string();
        }
        return a;
    };
    EXPECT_EQ(ShowLogFile(r), 0);
    ASSERT_FALSE(PopupHistory().empty());
    EXPECT_EQ(PopupHistory().back().defaultName, "tpm.log");
    EXPECT_EQ(PopupHistory().back().filter, "*.log *.txt");
    EXPECT_EQ(opened, std::vector<std::string>{file.string()});
    // Cancelled: nothing is opened.
    answer = nullptr;
    EXPECT_EQ(ShowLogFile(r), -1);
    EXPECT_EQ(opened.size(), 1u);
    SetDocumentOpenerHook({});
}

TEST_F(SelfTest, TheCloseCallbackHidesItsPanel) {
    const int panel = NewPanel(0, "окно", 10, 10, 50, 50);
    DisplayPanel(panel);
    ClosePanelCallback(panel, 0, kEvLeftClick, nullptr, 0, 0);
    int visible = 0;
    GetPanelAttr(panel, PanelAttr::Visible, &visible);
    EXPECT_EQ(visible, 1);
    ClosePanelCallback(panel, 0, kEvCommit, nullptr, 0, 0);
    GetPanelAttr(panel, PanelAttr::Visible, &visible);
    EXPECT_EQ(visible, 0);
    DiscardPanel(panel);
}

// ---- The measuring-range table ----

class RangeTable : public SelfTest {
protected:
    void SetUp() override {
        SelfTest::SetUp();
        r->Config.Timebases[0].WindowLength = 1024e-9;
        r->Config.Timebases[0].SampleInterval = 1e-9;
        Tick({kBoard, kChannel, kTable});
    }
    TestNode *Check() const { return Node(kTable); }
    // The module reads back the offset each row sets (a level right on every test voltage).
    static void EchoOffsets() {
        for (int n = 1; n <= 200; ++n)
            fake::Hook("tolvar_configInput", n, [] {
                const fake::Call &call = fake::Calls().back();
                if (call.status == 0)
                    fake::QueueValue("tolvar_readWaveform", "level", {std::stod(call.args[7].substr(2))});
            });
    }
    // The log's lines from the first range line on.
    std::vector<std::string> Table() const {
        std::vector<std::string> lines = Log(), out;
        bool in = false;
        for (const std::string &l : lines) {
            in = in || l.find("Диапазон  ±") != std::string::npos;
            if (in) out.push_back(l);
        }
        return out;
    }
};

TEST_F(RangeTable, OneRangeMakesItsCallsInOrderAndSwitchesTheSourceOffAfter) {
    r->TestItems[3].Value = 4;  // 1 V
    fake::QueueValue("tolvar_ready_Q", "state", {0, 0, 1});
    fake::QueueValue("tolvar_readWaveform", "level", {0.1, -0.1, 0.2, -0.2, 0.4, -0.4, 0.8, -0.8, 1.0, -1.0});
    const double start = Timer();
    Run();
    const std::vector<std::string> names = fake::Names();
    std::vector<std::string> expected = {"tolvar_configTime", "tolvar_configTrigger", "tolvar_setGenerator"};
    for (int row = 0; row < 10; ++row) {
        for (const char *n : {"tolvar_configInput", "tolvar_config", "tolvar_stop", "tolvar_trigger"})
            expected.push_back(n);
        for (int poll = 0; poll < (row == 0 ? 3 : 1); ++poll) expected.push_back("tolvar_ready_Q");
        expected.push_back("tolvar_readWaveform");
    }
    expected.push_back("tolvar_offGenerator");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Texts("tolvar_configTime")[0], "tolvar_configTime(512, *=1e-09, *=1.024e-06, *=0) = 0");
    EXPECT_EQ(Texts("tolvar_configTrigger")[0], "tolvar_configTrigger(512, 0, 0) = 0");
    EXPECT_EQ(Texts("tolvar_setGenerator")[0], "tolvar_setGenerator(512, 0, 1, 0, 1, [0], 10000000) = 0");
    const std::vector<std::string> inputs = Texts("tolvar_configInput");
    ASSERT_EQ(inputs.size(), 10u);
    EXPECT_EQ(inputs[0], "tolvar_configInput(512, 0, 1, 0, 0, 4, *=1, *=0.1) = 0");
    EXPECT_EQ(inputs[1], "tolvar_configInput(512, 0, 1, 0, 0, 4, *=1, *=-0.1) = 0");
    EXPECT_EQ(inputs[9], "tolvar_configInput(512, 0, 1, 0, 0, 4, *=1, *=-1) = 0");
    const std::vector<fake::Call> reads = fake::CallsOf("tolvar_readWaveform");
    EXPECT_EQ(reads[0].args, (std::vector<std::string>{"512", "0", "0", "0", "*=1024", "1", "0", "out", "buffer",
                                                       "null", "null", "null"}));
    // 0.1 s of settling per row, and the two polls of the first wait 1 ms each.
    EXPECT_GE(Timer() - start, 1.0);
    EXPECT_LT(Timer() - start, 1.1);
    EXPECT_EQ(Mark(kTable), 0);
    EXPECT_EQ(Check()->Failed, 0);
}

TEST_F(RangeTable, TheTableHasTenRowsPerRangeWithTheToleranceInTheFirstOnly) {
    SignalRecord *c2 = &r->Signals[SignalTypeC][1];
    ASSERT_EQ(AttachSignal(r, 0, c2), 0);
    fake::Reset();
    ChooseIndex(r->TestItems[2].PopupPanelHandle, 2, 2);
    ASSERT_EQ(r->SelfTestSignal, c2);
    r->TestItems[3].Value = 4;
    // Out of tolerance: +0.4 V read as 0.4160 (1.60 %) and -1 V read as -0.98 (2.00 %).
    fake::QueueValue("tolvar_readWaveform", "level", {0.1, -0.1, 0.2, -0.2, 0.416, -0.4, 0.8, -0.8, 1.0, -0.98});
    Run();
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Count(log, "Таблица 1.2 Проверка диапазонов и погрешностей измерений напряжения. Канал 2"), 1);
    EXPECT_EQ(Count(log, "|       |          |    ,%     |погрешность|         |"), 1);
    const std::vector<std::string> table = Table();
    const std::string open = "|-------------------------------            ---------|";
    const std::string full = "|----------------------------------------------------|";
    std::vector<std::string> expected = {"|                  Диапазон  ± 1 В                   |", full, ""};
    const char *rows[10] = {
        "| 0.10  | 0.10000  | 0.00      |  1.50     | Норма   |",
        "| -0.10 | -0.10000 | 0.00      |           | Норма   |",
        "| 0.20  | 0.20000  | 0.00      |           | Норма   |",
        "| -0.20 | -0.20000 | 0.00      |           | Норма   |",
        "| 0.40  | 0.41600  | 1.60      |           | Не норма|",
        "| -0.40 | -0.40000 | 0.00      |           | Норма   |",
        "| 0.80  | 0.80000  | 0.00      |           | Норма   |",
        "| -0.80 | -0.80000 | 0.00      |           | Норма   |",
        "| 1.00  | 1.00000  | 0.00      |           | Норма   |",
        "| -1.00 | -0.98000 | 2.00      |           | Не норма|",
    };
    for (int i = 0; i < 10; ++i) {
        expected.push_back(rows[i]);
        expected.push_back(i == 9 ? full : open);
        expected.push_back("");
    }
    ASSERT_GE(table.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(table.begin(), table.begin() + long(expected.size())), expected);
    EXPECT_EQ(Check()->Failed, 2);
    EXPECT_EQ(Mark(kTable), 1);
    EXPECT_EQ(fake::CallsOf("tolvar_setGenerator")[0].args[1], "1");  // the source on input 2
    EXPECT_EQ(fake::CallsOf("tolvar_configInput")[0].args[1], "1");
}

TEST_F(RangeTable, ARecordThatNeverComesEndsTheCheckWithTheNote) {
    fake::QueueValue("tolvar_ready_Q", "state", {0});
    const double start = Timer();
    Run();
    EXPECT_GT(Timer() - start, 1.0 + 1024e-9);
    EXPECT_LT(Timer() - start, 1.2);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Count(log, "Проверка смещения нуля."), 1);
    EXPECT_EQ(Count(log, "Диапазон 0.05."), 1);
    EXPECT_EQ(Count(log, "Нет измеренных данных."), 1);
    EXPECT_EQ(fake::CallsOf("tolvar_configInput").size(), 1u);  // no further range
    EXPECT_EQ(fake::CallsOf("tolvar_offGenerator").size(), 1u);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Mark(kTable), 1);
}

TEST_F(RangeTable, AFailingDriverCallEndsItsRangeWithANamedBoxAndTheNextRangeIsMeasured) {
    std::vector<int32_t> statuses(30, 0);
    statuses.push_back(int32_t(0xBFFC0002));
    fake::QueueStatus("tolvar_configInput", statuses);
    fake::SetText("tolvar_error_message", "message", "Недопустимое значение параметра");
    EchoOffsets();
    Run();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ЗАРВИК: tolvar_configInput: Недопустимое значение параметра"});
    // Range 3 ended at its first row; ranges 4 to 9 measured their ten rows each.
    EXPECT_EQ(fake::CallsOf("tolvar_configInput").size(), 31u + 60u);
    EXPECT_EQ(fake::CallsOf("tolvar_offGenerator").size(), 10u);
    EXPECT_EQ(Check()->Failed, 1);
    EXPECT_EQ(Mark(kTable), 1);

    // A failing stop gets its name too.
    fake::Reset();
    ClearPopupHistory();
    r->TestItems[3].Value = 0;
    fake::QueueStatus("tolvar_stop", {int32_t(0xBFFC0001)});
    fake::SetText("tolvar_error_message", "message", "Недопустимое значение параметра");
    Run();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ЗАРВИК: tolvar_stop: Недопустимое значение параметра"});
    EXPECT_EQ(Mark(kTable), 1);
}

TEST_F(RangeTable, AStopDuringTheWaitInterruptsTheCheck) {
    r->TestItems[3].Value = 0;
    fake::QueueValue("tolvar_ready_Q", "state", {0});
    fake::Hook("tolvar_ready_Q", 5, [this] { PostDeferredCall([this] { PressStop(); }); });
    Run();
    EXPECT_EQ(Count(Log(), kTestInterruptedText), 1);
    EXPECT_EQ(Count(Log(), "Нет измеренных данных."), 0);
    EXPECT_EQ(Mark(kTable), 1);
    EXPECT_EQ(fake::CallsOf("tolvar_offGenerator").size(), 1u);
    EXPECT_LT(fake::CallsOf("tolvar_ready_Q").size(), 10u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RangeTable, ABufferThatCannotBeHadFailsTheCheckWithItsMessage) {
    SetRangeTableAllocationFailure(true);
    Run();
    SetRangeTableAllocationFailure(false);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ЗАРВИК: Не возможно занять память"});
    EXPECT_TRUE(fake::CallsOf("tolvar_setGenerator").empty());
    EXPECT_EQ(Table().size(), 0u);
    EXPECT_EQ(Mark(kTable), 1);
}

}  // namespace
