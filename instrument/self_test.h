#pragma once
// The module's self-test: the tree of checks in the test pane (TST), the run of the ticked
// checks, the test functions over the module driver's tests, and the test log (LOG), which may
// also go to a log file. All texts of the checks and the log are Russian.

#include <cstdint>
#include <cstdio>
#include <string>

#include "drivers/tolvar_32.h"

struct SessionRecord;
struct TestNode;

// A test function: runs one check of the tree for the session's tested signal; 0, or 1 when the
// operator declined (the cable checks).
using TestFunctionPtr = int (*)(SessionRecord *record, TestNode *node);

inline constexpr int kTestNodeChildren = 10;

// What a node is made from: its name and the two arguments of its test function.
struct TestTemplate {
    const char *Name;
    int16_t Param1, Param2;
};

struct TestNode {
    std::string Name;
    int16_t Param1 = 0, Param2 = 0;
    TestFunctionPtr TestFunction = nullptr;  // null for a group
    uint16_t Failed = 0;                     // 0 passed; the range table counts its failing rows into it
    int16_t ChildCount = 0;
    TestNode *Children[kTestNodeChildren] = {};
    TestNode *Parent = nullptr;
    int16_t SiblingIndex = 0;  // place among the parent's children
    int16_t TreeItem = -1;     // index of the item in the tree control; -1 for the hidden root
    int16_t Depth = 0;         // 0 for the hidden root
    std::string Label;         // "Тест 1", "Тест 1.2", ...
};

// The tree of one main window: its hidden root owns every node; the log file of the log-file
// operations lives here too. Released with the session's window.
struct TestTree {
    TestNode Root;
    int16_t NextItem = 0;  // the tree item the next node gets
    std::FILE *LogFile = nullptr;
    std::string LogPath;
    bool LogToFile = false;
    TestTree() = default;
    TestTree(const TestTree &) = delete;
    TestTree &operator=(const TestTree &) = delete;
    ~TestTree();
};

// The refusal of a run while the panel is busy, the line of a check the operator stopped and that
// of a declined cabling request.
inline constexpr char kTestBusyText[] = "Панель занята. Остановите выполняемую операцию, чтобы начать проверку.";
inline constexpr char kTestInterruptedText[] = "Проверка прервана оператором.";
inline constexpr char kCableSkippedText[] = "Проверка пропущена: кабель не подключен.";

// Builds the tree in TST_TEST (the main window calls it); a tree built before is released.
void BuildTestTree(SessionRecord *record);
// Makes a node under parent from the template and gives it an item of the tree control: null when
// the parent already has ten children.
TestNode *AddTestNode(SessionRecord *record, TestNode *parent, const TestTemplate &tmpl, TestFunctionPtr function);
// Frees the checks under node, recursing into groups; the groups stay.
void FreeTestTree(TestNode *node);

// Appends one line to the log (a text with line feeds gives one line per part), writes it to the
// log file while logging to a file is on, shows the last line and lets pending events run. Driver
// texts and built rows go in as arguments ("%s"), never as the format.
void LogPrintf(SessionRecord *record, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Empties the log box.
void ClearLogBox(SessionRecord *record);

// Runs the ticked children of node in order (groups recurse); nothing more once a quit was asked.
void RunTestTree(SessionRecord *record, TestNode *node);
// Runs one check: busy state, header, the test function, the result line and the item's mark.
void RunTestNode(SessionRecord *record, TestNode *node);

// The test functions of the tree.
int SelfControlTest(SessionRecord *record, TestNode *node);
int CableTest(SessionRecord *record, TestNode *node);
int MemoryTest(SessionRecord *record, TestNode *node);
int ChannelTest(SessionRecord *record, TestNode *node);
int RangeErrorTest(SessionRecord *record, TestNode *node);

// Progress callbacks of the driver's memory and channel tests: the stop check once per new block
// of 1,024 counted units (each its own counter); StatusCancelRead cancels.
int32_t TestMemoryProgress(uint32_t session, void *userData, int32_t total, int32_t done);
int32_t TestChannelCallback(uint32_t session, void *userData, int32_t total, int32_t done);

// ---- Shared by the checks ----

// The driver session and input of the tested signal, when it is a channel signal with a slot in
// the oscillogram and a real module session.
bool TestedInput(SessionRecord *record, uint32_t *session, int16_t *input);
// The ranges a channel check runs: the test toolbar's range when it is 0..9, else all ten.
int TestRanges(const SessionRecord *record, int ranges[10]);
// Switches the tested signal to range k as the range menus of its oscillogram slot and of the test
// toolbar would.
void SwitchTestRange(SessionRecord *record, int k);
// Puts the test toolbar's range menu back on the operator's choice after a check.
void RestoreTestRange(SessionRecord *record, int value);
// The test toolbar's range choice: 0..9, or 10 for all.
int TestRangeValue(const SessionRecord *record);
// Marks the check failed as stopped by the operator and logs so.
void LogInterrupted(SessionRecord *record, TestNode *node);
// The platform's date ("MM-DD-YYYY") and time ("HH:MM:SS") texts of the clock.
std::string TestDateText();
std::string TestTimeText();

// ---- Operations the panel does not call ----

// Rewrites the node's tree item: its label in black, then "норма" in blue or "не норма" in red.
void MarkTestItem(SessionRecord *record, TestNode *node);
// Chooses a log file and opens it for appending; logging to a file is on after it. 0, or -1
// (cancelled, or "Ошибка открытия файла протокола" shown and logging off).
int SelectLogFile(SessionRecord *record);
// Chooses a log or text file and hands it to the desktop's default handler. 0 or -1.
int ShowLogFile(SessionRecord *record);
// Prints the log file (closed for the print, opened for appending again). 0 or -1.
int PrintLogFile(SessionRecord *record);
// Empties the log box; with logging to a file on, asks whether to empty the file too.
void ClearLog(SessionRecord *record);
// A control callback that hides its panel on commit.
int ClosePanelCallback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
