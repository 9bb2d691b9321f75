#include "instrument/self_test.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "framework/later_routines.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "instrument/module_config.h"
#include "platform/clock/clock.h"
#include "platform/sysenv/sysenv.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"

namespace {

// The test toolbar's range menu (its item 3) and the range menu of a slot toolbar (item 3).
constexpr int kTestItemRange = 3;
constexpr int kSlotItemRange = 3;
// The range menu's items: the ten ranges from item 3, then "все" (all).
constexpr int kRangeMenuFirst = 3;
constexpr int kRangeMenuAll = 13;
constexpr int kAllRanges = 10;

// The room of the log's line buffer, without its terminating zero.
constexpr size_t kLogLineRoom = 1023;

// The block counters of the two progress callbacks.
std::atomic<int32_t> g_memoryBlock{0};
std::atomic<int32_t> g_channelBlock{0};

// The cabling requests of the four cable checks.
const char *const kCableRequests[4] = {
    "Соедините при помощи кабеля BNC-BNC\nсоединитель \"КАЛИБР\" с соединителем \"КАНАЛ1\" мезонина ЗАРВИК\n",
    "Соедините при помощи кабеля BNC-BNC\nсоединитель \"КАЛИБР\" с соединителем \"КАНАЛ2\" мезонина ЗАРВИК\n",
    "Соедините при помощи кабеля SMB-BNC\nсоединитель \"КАЛИБР\" с соединителем \"ЗАПУСК ВХ\" мезонина ЗАРВИК\n",
    "Соедините при помощи кабеля SMB-SMB\nсоединитель \"ОПОРНАЯ ЧАСТОТА ВХ\" с соединителем \"ОПОРНАЯ ЧАСТОТА "
    "ВЫХ\" мезонина ЗАРВИК\n",
};

// The memory patterns, in the order of the driver's pattern numbers.
const char *const kMemoryPatterns[4] = {"пила", "метла", "инкремент", "инкремент-32"};

TestTree *Tree(SessionRecord *r) { return r ? r->Tests.get() : nullptr; }

void DeleteNodes(TestNode *node) {
    for (int i = 0; i < node->ChildCount && i < kTestNodeChildren; ++i) {
        if (!node->Children[i]) continue;
        DeleteNodes(node->Children[i]);
        delete node->Children[i];
        node->Children[i] = nullptr;
    }
    node->ChildCount = 0;
}

void ResetFailed(TestNode *node) {
    node->Failed = 0;
    for (int i = 0; i < node->ChildCount; ++i)
        if (node->Children[i]) ResetFailed(node->Children[i]);
}

// Cuts a text to the room of the line buffer, never inside a character.
void CutToLine(std::string &text) {
    if (text.size() <= kLogLineRoom) return;
    size_t end = kLogLineRoom;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

std::string FormatV(const char *format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

bool TreeItemMarked(SessionRecord *r, const TestNode *node) {
    int marked = 0;
    return r->TestPanel > 0 &&
           GetTreeItemAttr(r->TestPanel, TST_TEST, node->TreeItem, TreeAttr::Marked, &marked) == 0 && marked != 0;
}

// The driver-test rule: a negative status fails the check; the check's note logs the driver's
// text, another error is shown with the call's name; 0 or above logs the text when asked. A
// status that cancelled the call means the operator stopped the check.
void ApplyTestStatus(SessionRecord *r, TestNode *node, uint32_t session, int32_t status, int32_t note, const char *call,
                     const char *text, bool logSuccess) {
    r->LastDriverStatus = status;
    if (status == StatusCancelRead) {
        LogInterrupted(r, node);
        return;
    }
    if (status < 0) {
        node->Failed = 1;
        if (status == note) LogPrintf(r, "%s", text);
        else if (status != StatusGivenUp) ShowDriverError(r, session, call);
        return;
    }
    if (logSuccess) LogPrintf(r, "%s", text);
}

SignalRecord *TestedSignal(SessionRecord *r) { return r ? r->SelfTestSignal : nullptr; }

std::string TwoDigits(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

}  // namespace

TestTree::~TestTree() {
    DeleteNodes(&Root);
    if (LogFile) std::fclose(LogFile);
}

// ---- The tree ----

TestNode *AddTestNode(SessionRecord *r, TestNode *parent, const TestTemplate &tmpl, TestFunctionPtr function) {
    TestTree *tree = Tree(r);
    if (!tree || !parent || parent->ChildCount < 0 || parent->ChildCount >= kTestNodeChildren) return nullptr;
    auto *node = new TestNode;
    node->Name = tmpl.Name ? tmpl.Name : "";
    node->Param1 = tmpl.Param1;
    node->Param2 = tmpl.Param2;
    node->TestFunction = function;
    node->Parent = parent;
    node->Depth = static_cast<int16_t>(parent->Depth + 1);
    node->SiblingIndex = parent->ChildCount;
    parent->Children[parent->ChildCount++] = node;
    node->Label = parent == &tree->Root ? "Тест " + std::to_string(node->SiblingIndex + 1)
                                        : parent->Label + "." + std::to_string(node->SiblingIndex + 1);
    if (r->TestPanel > 0) {
        InsertTreeItem(r->TestPanel, TST_TEST, parent == &tree->Root ? -1 : parent->TreeItem, -1, node->Name.c_str(),
                       reinterpret_cast<intptr_t>(node));
        node->TreeItem = tree->NextItem;
        SetTreeItemAttr(r->TestPanel, TST_TEST, node->TreeItem, TreeAttr::Marked, 0);
    } else {
        node->TreeItem = tree->NextItem;
    }
    ++tree->NextItem;
    return node;
}

void BuildTestTree(SessionRecord *r) {
    if (!r) return;
    r->Tests = std::make_shared<TestTree>();
    if (r->TestPanel > 0) {
        ClearTree(r->TestPanel, TST_TEST);
        SetCtrlAttr(r->TestPanel, TST_TEST, CtrlAttr::ShowMarks, 1);
    }
    TestNode *root = &r->Tests->Root;
    TestNode *board = AddTestNode(r, root, {"Проверка мезонина", 0, 0}, nullptr);
    AddTestNode(r, board, {"Самоконтроль", 0, 0}, SelfControlTest);
    for (int16_t cable = 1; cable <= 4; ++cable) {
        const std::string name = "Тест " + std::to_string(cable) + ". \"ОК отключен\"";
        AddTestNode(r, board, {name.c_str(), cable, 0}, CableTest);
    }
    TestNode *memory = AddTestNode(r, board, {"Проверка памяти", 0, 0}, nullptr);
    for (int16_t pattern = 0; pattern < 4; ++pattern) {
        const std::string quoted = std::string("\"") + kMemoryPatterns[pattern] + "\"";
        AddTestNode(r, memory, {("Тест памяти " + quoted).c_str(), pattern, 0}, MemoryTest);
        AddTestNode(r, memory, {("Чтение данных " + quoted).c_str(), pattern, 1}, MemoryTest);
    }
    TestNode *channel = AddTestNode(r, board, {"Проверка измерительного канала", 0, 0}, nullptr);
    AddTestNode(r, channel, {"Проверка диапазонов", 1, 0}, ChannelTest);
    AddTestNode(r, channel, {"Проверка смещения", 2, 0}, ChannelTest);
    AddTestNode(r, channel, {"Проверка смещения 2", 2, 0}, RangeErrorTest);
    AddTestNode(r, channel, {"Проверка синхронизации", 4, 0}, ChannelTest);
}

void FreeTestTree(TestNode *node) {
    if (!node) return;
    int kept = 0;
    for (int i = 0; i < node->ChildCount && i < kTestNodeChildren; ++i) {
        TestNode *child = node->Children[i];
        node->Children[i] = nullptr;
        if (!child) continue;
        if (child->TestFunction) {
            DeleteNodes(child);
            delete child;
            continue;
        }
        FreeTestTree(child);
        node->Children[kept++] = child;
    }
    node->ChildCount = static_cast<int16_t>(kept);
}

// ---- The log ----

namespace {

// Appends a line to the log file. A line that does not fit on the disk is taken back whole, the
// file is closed and the operator told once; the log pane goes on.
void WriteLogLine(SessionRecord *r, TestTree *tree, const std::string &text) {
    FILE *f = tree->LogFile;
    struct stat st {};
    const bool sized = std::fflush(f) == 0 && fstat(fileno(f), &st) == 0;
    bool written = std::fputs(text.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
    written = std::fflush(f) == 0 && written;
    if (written) return;
    if (sized) {
        const int cut = ftruncate(fileno(f), st.st_size);  // a cut that fails leaves the torn line only
        (void)cut;
    }
    std::fclose(f);
    tree->LogFile = nullptr;
    tree->LogToFile = false;
    ShowMessage(r, Text(r, "Ошибка записи в файл протокола %s", "Error writing log file %s"), tree->LogPath.c_str());
}

}  // namespace

void LogPrintf(SessionRecord *r, const char *format, ...) {
    if (!r || !format) return;
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    CutToLine(text);
    if (TestTree *tree = Tree(r); tree && tree->LogToFile && tree->LogFile) WriteLogLine(r, tree, text);
    const int panel = r->TestLogPanel;
    if (panel > 0 && IsPanel(panel)) {
        size_t start = 0;
        for (;;) {
            const size_t end = text.find('\n', start);
            AppendTextBoxLine(panel, LOG_LOG, text.substr(start, end == std::string::npos ? end : end - start).c_str());
            if (end == std::string::npos) break;
            start = end + 1;
        }
        int lines = 0, visible = 0;
        GetCtrlAttr(panel, LOG_LOG, CtrlAttr::NumLines, &lines);
        GetCtrlAttr(panel, LOG_LOG, CtrlAttr::VisibleLines, &visible);
        SetCtrlAttr(panel, LOG_LOG, CtrlAttr::FirstVisibleLine, std::max(0, lines - visible));
    }
    ProcessSystemEvents();
}

void ClearLogBox(SessionRecord *r) {
    if (r && r->TestLogPanel > 0) ClearTextBox(r->TestLogPanel, LOG_LOG);
}

std::string TestDateText() {
    const ClockDateTime now = CurrentDateTime();
    return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + std::to_string(now.year);
}

std::string TestTimeText() {
    const ClockDateTime now = CurrentDateTime();
    return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(int(std::floor(now.second)));
}

void LogInterrupted(SessionRecord *r, TestNode *node) {
    node->Failed = 1;
    LogPrintf(r, "%s", kTestInterruptedText);
}

// ---- Running ----

void RunTestTree(SessionRecord *r, TestNode *node) {
    if (!r || !node) return;
    for (int i = 0; i < node->ChildCount && i < kTestNodeChildren; ++i) {
        if (r->QuitRequested.load()) return;
        TestNode *child = node->Children[i];
        if (!child || !TreeItemMarked(r, child)) continue;
        SetCtrlAttr(r->TestPanel, TST_TEST, CtrlAttr::ActiveItem, int(child->TreeItem));
        if (child->TestFunction) RunTestNode(r, child);
        else RunTestTree(r, child);
    }
}

void RunTestNode(SessionRecord *r, TestNode *node) {
    if (!r || !node || !node->TestFunction) return;
    const SignalRecord *signal = TestedSignal(r);
    const std::string stageText = node->Name + " " + (signal ? signal->Name : std::string());
    BeginStage(r, StageSelfTest, r->Config.Timebases[0].Points, stageText.c_str(), signal ? int(signal->Colour) : 0);
    LogPrintf(r, "%s * %s %s *", node->Name.c_str(), TestDateText().c_str(), TestTimeText().c_str());
    LogPrintf(r, "%s", "");
    node->Failed = 0;
    node->TestFunction(r, node);
    LogPrintf(r, "\n\"%s\" - %s * %s %s *\n\n", node->Name.c_str(), node->Failed ? "НЕ НОРМА" : "НОРМА",
              TestDateText().c_str(), TestTimeText().c_str());
    if (r->TestPanel > 0)
        SetTreeItemAttr(r->TestPanel, TST_TEST, node->TreeItem, TreeAttr::ResultMark, node->Failed ? 1 : 0);
    for (TestNode *up = node->Parent; up; up = up->Parent) up->Failed |= node->Failed;
}

int TSTCallback(int toolbar, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r || !Tree(r) || r->QuitRequested.load()) return 0;
    if (r->RunLoopActive.load() || r->RunningFlag.load() || r->TestRunActive) {
        ShowMessage(r, "%s", kTestBusyText);
        return 0;
    }
    uint32_t session = 0;
    int16_t input = 0;
    if (!TestedInput(r, &session, &input)) return 0;
    // The tree is kept alive for the run, whatever a nested event does to the window.
    std::shared_ptr<TestTree> tree = r->Tests;
    r->TestRunActive = 1;
    int items = 0;
    GetNumTreeItems(r->TestPanel, TST_TEST, &items);
    for (int i = 0; i < items; ++i) SetTreeItemAttr(r->TestPanel, TST_TEST, i, TreeAttr::ResultMark, -1);
    ResetFailed(&tree->Root);
    RunTestTree(r, &tree->Root);
    r->RunningFlag = 0;
    EndStage(r);
    r->SettingsChanged = 1;
    r->TestRunActive = 0;
    return 0;
}

int RscLogCallback(int toolbar, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (r) ClearLogBox(r);
    return 0;
}

// ---- Shared by the checks ----

bool TestedInput(SessionRecord *r, uint32_t *session, int16_t *input) {
    SignalRecord *signal = TestedSignal(r);
    if (!IsChannelSignal(signal) || FindSignalSlot(r, 0, signal) < 0) return false;
    const uint32_t s = signal->Channel->Module->DriverSession;
    if (!IsRealSession(s)) return false;
    if (session) *session = s;
    if (input) *input = signal->Channel->InputNumber;
    return true;
}

int TestRangeValue(const SessionRecord *r) { return r ? r->TestItems[kTestItemRange].Value : kAllRanges; }

int TestRanges(const SessionRecord *r, int ranges[10]) {
    const int value = TestRangeValue(r);
    if (value >= 0 && value < kAllRanges) {
        ranges[0] = value;
        return 1;
    }
    for (int k = 0; k < kAllRanges; ++k) ranges[k] = k;
    return kAllRanges;
}

void SwitchTestRange(SessionRecord *r, int k) {
    SignalRecord *signal = TestedSignal(r);
    const int slot = FindSignalSlot(r, 0, signal);
    if (slot >= 0) {
        const SignalSlot &s = r->ViewRecords[0].Slots[slot];
        if (s.Toolbar[kSlotItemRange].MenuBarHandle > 0)
            MRNGCallback(s.Toolbar[kSlotItemRange].MenuBarHandle, kRangeMenuFirst + k, r, s.Panel);
    }
    const ToolbarItemDesc &item = r->TestItems[kTestItemRange];
    if (item.MenuBarHandle > 0) MRNGCallback(item.MenuBarHandle, kRangeMenuFirst + k, r, r->TestPanel);
}

void RestoreTestRange(SessionRecord *r, int value) {
    const ToolbarItemDesc &item = r->TestItems[kTestItemRange];
    if (item.MenuBarHandle <= 0) return;
    MRNGCallback(item.MenuBarHandle, value >= 0 && value < kAllRanges ? kRangeMenuFirst + value : kRangeMenuAll, r,
                 r->TestPanel);
}

// ---- The checks ----

int SelfControlTest(SessionRecord *r, TestNode *node) {
    node->Failed = 0;
    uint32_t session = 0;
    if (!TestedInput(r, &session, nullptr)) {
        node->Failed = 1;
        return 0;
    }
    bool passed = false;  // one pass completed
    for (;;) {
        if (CheckStop(r)) {
            if (!passed) LogInterrupted(r, node);
            break;
        }
        int16_t result = 0;
        char text[256 + 1] = {};
        const int32_t status = tolvar_self_test(session, &result, text);
        ApplyTestStatus(r, node, session, status, StatusSelfTestNote, "tolvar_self_test", text, true);
        if (status < 0 || status == StatusCancelRead) break;
        passed = true;
        if (CheckStop(r) || !r->Config.RepeatMode || !r->RunningFlag.load()) break;
    }
    return 0;
}

int CableTest(SessionRecord *r, TestNode *node) {
    node->Failed = 0;
    uint32_t session = 0;
    if (!TestedInput(r, &session, nullptr) || node->Param1 < 1 || node->Param1 > 4) {
        node->Failed = 1;
        return 0;
    }
    if (AskQuestion(r, "%s", kCableRequests[node->Param1 - 1]) == 1) {
        LogPrintf(r, "%s", kCableSkippedText);
        return 1;
    }
    int16_t result = 0;
    char text[256 + 1] = {};
    const int32_t status = tolvar_testOK_off(session, node->Param1, &result, text);
    ApplyTestStatus(r, node, session, status, StatusSelfTestNote2, "tolvar_testOK_off", text, true);
    CheckStop(r);
    return 0;
}

int MemoryTest(SessionRecord *r, TestNode *node) {
    node->Failed = 0;
    uint32_t session = 0;
    int16_t input = 0;
    if (!TestedInput(r, &session, &input)) {
        node->Failed = 1;
        return 0;
    }
    r->LastDriverStatus = 0;
    int16_t result = 0;
    char text[256 + 1] = {};
    const int32_t status =
        tolvar_testMemory(session, node->Param1, node->Param2, input, 0, int32_t(r->Config.Timebases[0].Points),
                          &result, text, TestMemoryProgress, r);
    ApplyTestStatus(r, node, session, status, StatusSelfTestNote2, "tolvar_testMemory", text, true);
    CheckStop(r);
    return 0;
}

int ChannelTest(SessionRecord *r, TestNode *node) {
    node->Failed = 0;
    uint32_t session = 0;
    int16_t input = 0;
    if (!TestedInput(r, &session, &input)) {
        node->Failed = 1;
        return 0;
    }
    const int chosen = TestRangeValue(r);
    int ranges[10];
    const int count = TestRanges(r, ranges);
    const TimebaseRecord &tb = r->Config.Timebases[0];
    for (int i = 0; i < count; ++i) {
        SwitchTestRange(r, ranges[i]);
        char text[256 + 1] = {};
        const int32_t status = tolvar_testCH(session, node->Param1, input, int16_t(ranges[i]), input, tb.WindowLength,
                                             tb.SampleInterval, text, TestChannelCallback, r);
        ApplyTestStatus(r, node, session, status, StatusSelfTestNote, "tolvar_testCH", text, false);
        if (status < 0 || status == StatusCancelRead) break;
        if (CheckStop(r)) {
            if (i + 1 < count) LogInterrupted(r, node);
            break;
        }
    }
    RestoreTestRange(r, chosen);
    return 0;
}

int32_t TestMemoryProgress(uint32_t, void *userData, int32_t, int32_t done) {
    const int32_t block = done / 1024;
    if (block != g_memoryBlock.load()) {
        if (userData && IsSessionRecord(userData) && CheckStop(static_cast<SessionRecord *>(userData)))
            return StatusCancelRead;
        g_memoryBlock = block;
    }
    return 0;
}

int32_t TestChannelCallback(uint32_t, void *userData, int32_t, int32_t done) {
    const int32_t block = done / 1024;
    if (block != g_channelBlock.load()) {
        if (userData && IsSessionRecord(userData) && CheckStop(static_cast<SessionRecord *>(userData)))
            return StatusCancelRead;
        g_channelBlock = block;
    }
    return 0;
}

// ---- Operations the panel does not call ----

void MarkTestItem(SessionRecord *r, TestNode *node) {
    if (!r || !node || r->TestPanel <= 0 || node->TreeItem < 0) return;
    const bool failed = node->Failed != 0;
    SetTreeItemTextParts(
        r->TestPanel, TST_TEST, node->TreeItem,
        {{node->Label + " ", 0x000000}, {failed ? "не норма" : "норма", failed ? 0xFF0000 : 0x0000FF}});
}

namespace {

bool OpenLogFile(SessionRecord *r, const char *mode) {
    TestTree *tree = Tree(r);
    if (tree->LogFile) std::fclose(tree->LogFile);
    tree->LogFile = tree->LogPath.empty() ? nullptr : std::fopen(tree->LogPath.c_str(), mode);
    tree->LogToFile = tree->LogFile != nullptr;
    if (!tree->LogToFile) ShowMessage(r, "%s", Text(r, "Ошибка открытия файла протокола", "Error opening log file"));
    return tree->LogToFile;
}

const char *LogFileTitle(const SessionRecord *r) { return Text(r, "Выбор файла протокола", "Select log file"); }

}  // namespace

int SelectLogFile(SessionRecord *r) {
    if (!Tree(r)) return -1;
    std::string path;
    if (FileSavePopup("", "tpm.log", "*.log", LogFileTitle(r), &path) == kFileNone) return -1;
    Tree(r)->LogPath = path;
    return OpenLogFile(r, "a") ? 0 : -1;
}

int ShowLogFile(SessionRecord *r) {
    if (!r) return -1;
    std::string path;
    if (FileOpenPopup("", "tpm.log", "*.log *.txt", LogFileTitle(r), &path) == kFileNone) return -1;
    return OpenDocument(path) == 0 ? 0 : -1;
}

int PrintLogFile(SessionRecord *r) {
    TestTree *tree = Tree(r);
    if (!tree || tree->LogPath.empty()) return -1;
    if (tree->LogFile) std::fclose(tree->LogFile);
    tree->LogFile = nullptr;
    tree->LogToFile = false;
    std::ifstream in(tree->LogPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const int printed = in ? PrintText(text.str()) : -1;
    const bool reopened = OpenLogFile(r, "a");
    return printed >= 0 && reopened ? 0 : -1;
}

void ClearLog(SessionRecord *r) {
    TestTree *tree = Tree(r);
    if (!tree) return;
    ClearLogBox(r);
    if (!tree->LogToFile) return;
    if (AskQuestion(r, "%s", "Очистить также файл протокола ?") == 0) OpenLogFile(r, "w");
}

int ClosePanelCallback(int panel, int, int event, void *, int, int) {
    if (event == kEvCommit) HidePanel(panel);
    return 0;
}
