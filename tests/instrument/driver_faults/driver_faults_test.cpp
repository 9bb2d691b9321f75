// Every call the panel makes to the module driver, the carrier driver and VISA on an operator's
// path, failed once by the simulated module: the panel shows one box naming the call (or, where
// its design says so, goes on without a word), the session stays as it was, and the same action
// done again works.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "drivers/tolvar_32.h"
#include "drivers/visa.h"
#include "framework/session.h"
#include "instrument/calibration.h"
#include "instrument/entry.h"
#include "instrument/generator.h"
#include "instrument/self_test.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/panel_config.h"
#include "views/signal_slots.h"

namespace fs = std::filesystem;

namespace {

// Every call of the three drivers the panel may make.
const char *const kCalls[] = {"viOpenDefaultRM",
                              "viOpen",
                              "viClose",
                              "viFindRsrc",
                              "viFindNext",
                              "viGetAttribute",
                              "pelkor_init",
                              "pelkor_close",
                              "pelkor_m_type_q",
                              "pelkor_m_get_attribute",
                              "pelkor_revision_query",
                              "tolvar_init",
                              "tolvar_connect",
                              "tolvar_close",
                              "tolvar_reset",
                              "tolvar_revision_query",
                              "tolvar_config",
                              "tolvar_configInput",
                              "tolvar_configInput_Q",
                              "tolvar_configFncDidgit",
                              "tolvar_configMode",
                              "tolvar_configBaseFreq",
                              "tolvar_configInputEx",
                              "tolvar_configTime",
                              "tolvar_configEvents",
                              "tolvar_configTrigger",
                              "tolvar_ready_Q",
                              "tolvar_statL_Q",
                              "tolvar_stop",
                              "tolvar_trigger",
                              "tolvar_trigger_auto",
                              "tolvar_readWaveform",
                              "tolvar_self_test",
                              "tolvar_testOK_off",
                              "tolvar_testMemory",
                              "tolvar_testCH",
                              "tolvar_setGenerator",
                              "tolvar_offGenerator",
                              "tolvar_dataRPZU_Q",
                              "tolvar_readDataRPZU",
                              "tolvar_writeDataRPZU",
                              "tolvar_configACP",
                              "tolvar_configClbr20_50",
                              "tolvar_configLevels",
                              "tolvar_configL"};

std::map<std::string, int> CallCounts() {
    std::map<std::string, int> counts;
    for (const char *c : kCalls) counts[c] = SimCallCount(c);
    return counts;
}

// The calls made between two counts.
std::set<std::string> CallsBetween(const std::map<std::string, int> &before, const std::map<std::string, int> &after) {
    std::set<std::string> made;
    for (const auto &[name, n] : after)
        if (n > before.at(name)) made.insert(name);
    return made;
}

enum class Outcome {
    Box,       // one box naming the call
    Silent,    // the panel goes on without a word (its design)
    Returned,  // before the window exists: the status goes back to the caller, no panel is made
};

struct Step {
    const char *call;
    Outcome outcome;
    const char *named = nullptr;  // the name the box gives, when not the call's own
};

std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const UiPopup &p : PopupHistory())
        if (p.kind == UiPopupKind::Message && p.text.find("libtolvar_math") == std::string::npos) out.push_back(p.text);
    return out;
}

// Whether the text names the call (and not a longer name that begins with it).
bool NamesCall(const std::string &text, const std::string &call) {
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        const size_t end = at + call.size();
        if (end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            return true;
    }
    return false;
}

std::vector<uint8_t> ConfigBytes(const SessionRecord *r) {
    std::vector<uint8_t> b(kPanelConfigSize);
    EncodePanelConfig(r->Config, b.data());
    return b;
}

std::set<std::string> Entries(const std::string &dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
    return names;
}

// Lets a posted run finish, bounded by real time.
void Settle(SessionRecord *r) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (r->RunLoopActive.load() && std::chrono::steady_clock::now() < deadline) ProcessSystemEvents();
    ProcessSystemEvents();
}

// An operator's path through the shown panel: what is set up once, the action, and whether it
// did its work.
struct Path {
    const char *name;
    std::function<void(SessionRecord *)> prepare;
    std::function<void(SessionRecord *)> act;
    std::function<bool(SessionRecord *)> worked;
    std::vector<Step> steps;
    // Every call the action makes is in steps (else only those listed are failed).
    bool complete = true;
};

SignalRecord &C1(SessionRecord *r) { return r->Signals[SignalTypeC][0]; }

void Run(SessionRecord *r) {
    r->SettingsChanged = 1;  // the operator changed a setting: the run sends the configuration
    test_support::ClickItem(r->MainItems[kMainItemRun]);
    Settle(r);
}

bool ReadWhole(SessionRecord *r) { return C1(r).Stores[kStoreWaveform].Complete == 1 && r->LastDriverStatus == 0; }

void RepeatThenStop(SessionRecord *r) {
    // The operator presses Stop while the second pass reads.
    SimCallHook("tolvar_readWaveform", SimCallCount("tolvar_readWaveform") + 2,
                [r] { PostDeferredCall([r] { test_support::ClickItem(r->MainItems[kMainItemStop]); }); });
    r->Config.RepeatMode = 1;
    Run(r);
}

void SingleRead(SessionRecord *r) {
    // A record taken meanwhile (armed by another program on the module): the read finds it ready.
    const uint32_t session = r->Modules[0].DriverSession;
    tolvar_config(session);
    tolvar_trigger(session);
    ClockAdvance(0.01);
    test_support::ClickCtrl(r->ControlPanel, ARM_GO_3);
    Settle(r);
}

bool Idle(SessionRecord *r) { return r->RunningFlag.load() == 0 && r->RunLoopActive.load() == 0; }

void Choose(int panel, int control, int index) {
    auto *box = qobject_cast<QComboBox *>(uiCtrlWidget(panel, control));
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void Press(int panel, int control) {
    auto *b = qobject_cast<QAbstractButton *>(uiCtrlWidget(panel, control));
    ASSERT_NE(b, nullptr);
    b->click();
}

// The generator of C1's module, chosen in the pane's module ring, in "ГНПТ" at 0.5 V.
void UseGenerator(SessionRecord *r) {
    Choose(r->GeneratorItems[kGeneratorItemModule].PopupPanelHandle, 2, 1);
    Choose(r->GeneratorItems[kGeneratorItemMode].PopupPanelHandle, 2, 1);
    SetCtrlValue(r->GeneratorPanel, GNR_U0, 0.5);
}

// The checks of the test tree with these names ticked (a name ending in '*' ticks the first one it
// begins), C1 the tested signal, one input range.
void TickChecks(SessionRecord *r, std::initializer_list<std::string> names) {
    Choose(r->TestItems[2].PopupPanelHandle, 2, 1);
    r->TestItems[3].Value = 4;
    auto *tree = qobject_cast<QTreeWidget *>(uiCtrlWidget(r->TestPanel, TST_TEST));
    ASSERT_NE(tree, nullptr);
    for (const std::string &name : names) {
        const bool prefix = name.back() == '*';
        const std::string stem = prefix ? name.substr(0, name.size() - 1) : name;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const std::string text = (*it)->text(0).toStdString();
            if (prefix ? text.rfind(stem, 0) == 0 : text == stem) {
                (*it)->setCheckState(0, Qt::Checked);
                break;
            }
        }
    }
}

// Every check that ran passed.
bool ChecksPassed(SessionRecord *r) {
    int n = 0, ran = 0;
    GetNumTreeItems(r->TestPanel, TST_TEST, &n);
    for (int i = 0; i < n; ++i) {
        intptr_t value = 0;
        int mark = -9;
        GetTreeItemAttr(r->TestPanel, TST_TEST, i, TreeAttr::Value, &value);
        GetTreeItemAttr(r->TestPanel, TST_TEST, i, TreeAttr::ResultMark, &mark);
        const auto *node = reinterpret_cast<const TestNode *>(value);
        if (!node || !node->TestFunction || mark == -1) continue;
        ++ran;
        if (mark != 0) return false;
    }
    return ran > 0 && r->TestRunActive == 0;
}

// The steps the arming of a run takes, in its order.
std::vector<Step> ArmingSteps() {
    return {{"tolvar_configInput", Outcome::Box},
            {"tolvar_configInput_Q", Outcome::Box, "tolvar_configInput"},  // the read-back goes by the setting's name
            {"tolvar_configFncDidgit", Outcome::Box},
            {"tolvar_configMode", Outcome::Box},
            {"tolvar_configTime", Outcome::Box},
            {"tolvar_configTrigger", Outcome::Box},
            {"tolvar_configInputEx", Outcome::Box},
            {"tolvar_configBaseFreq", Outcome::Box},
            {"tolvar_config", Outcome::Box},
            {"tolvar_ready_Q", Outcome::Box},
            {"tolvar_stop", Outcome::Box},
            {"tolvar_trigger", Outcome::Box}};
}

// Those of the configuration alone: the arming without its readiness query, stop and start.
std::vector<Step> ConfigurationSteps() {
    std::vector<Step> steps = ArmingSteps();
    steps.resize(steps.size() - 3);
    return steps;
}

std::vector<Step> With(std::vector<Step> steps, std::initializer_list<Step> more) {
    steps.insert(steps.end(), more);
    return steps;
}

const std::vector<Path> &Paths() {
    static const std::vector<Path> paths = {
        {"configuration and a single run", [](SessionRecord *r) { r->Config.RepeatMode = 0; }, Run, ReadWhole,
         With(ArmingSteps(), {{"tolvar_readWaveform", Outcome::Box}})},
        {"a run that input 1 triggers",
         [](SessionRecord *r) {
             r->Config.RepeatMode = 0;
             r->Config.TriggerSource = 1;
         },
         Run, ReadWhole,
         With(ArmingSteps(), {{"tolvar_configEvents", Outcome::Box}, {"tolvar_readWaveform", Outcome::Box}})},
        {"repeat mode and Stop", nullptr, RepeatThenStop,
         [](SessionRecord *r) { return C1(r).Stores[kStoreWaveform].Complete == 1 && Idle(r); },
         With(ArmingSteps(), {{"tolvar_readWaveform", Outcome::Box}})},
        {"the single read of a ready module",
         [](SessionRecord *r) { r->Config.RepeatMode = 0; },
         SingleRead,
         [](SessionRecord *r) { return Idle(r) && ReadWhole(r); },
         {{"tolvar_ready_Q", Outcome::Box}, {"tolvar_readWaveform", Outcome::Box}, {"tolvar_stop", Outcome::Silent}},
         false},
        {"the instrument menu: reset",
         nullptr,
         [](SessionRecord *r) { ASSERT_TRUE(test_support::ChooseMenuItem(r->MainMenuBar, MENU_INSTR_RESET)); },
         [](SessionRecord *r) { return r->LastDriverStatus == 0; },
         {{"tolvar_reset", Outcome::Box}},
         false},
        {"the instrument menu: configure", nullptr,
         [](SessionRecord *r) { ASSERT_TRUE(test_support::ChooseMenuItem(r->MainMenuBar, MENU_INSTR_CNFG)); },
         [](SessionRecord *r) { return r->LastDriverStatus == 0; }, ConfigurationSteps()},
        {"the instrument menu: version",
         nullptr,
         [](SessionRecord *r) { ASSERT_TRUE(test_support::ChooseMenuItem(r->MainMenuBar, MENU_HLP_VRS)); },
         [](SessionRecord *) { return true; },
         // The panel of versions shows an empty text for a revision it could not learn.
         {{"tolvar_revision_query", Outcome::Silent}, {"pelkor_revision_query", Outcome::Silent}}},
        {"the calibration memory: read",
         [](SessionRecord *r) { r->CurrentChannelSignal = &C1(r); },
         [](SessionRecord *r) { test_support::ClickItem(r->CalibrationItems[kCalItemRead]); },
         [](SessionRecord *r) { return r->LastDriverStatus == 0; },
         {{"tolvar_dataRPZU_Q", Outcome::Box}, {"tolvar_readDataRPZU", Outcome::Box}}},
        {"the calibration memory: write",
         [](SessionRecord *r) { r->CurrentChannelSignal = &C1(r); },
         [](SessionRecord *r) { test_support::ClickItem(r->CalibrationItems[kCalItemWrite]); },
         [](SessionRecord *r) { return r->LastDriverStatus == 0; },
         {{"tolvar_writeDataRPZU", Outcome::Box}}},
        {"the generator: send",
         UseGenerator,
         [](SessionRecord *r) { Press(r->GeneratorPanel, GNR_SETG); },
         [](SessionRecord *r) { return r->LastDriverStatus == 0; },
         {{"tolvar_setGenerator", Outcome::Box}}},
        {"the generator: off",
         UseGenerator,
         [](SessionRecord *r) {
             Choose(r->GeneratorItems[kGeneratorItemMode].PopupPanelHandle, 2, 1);
             r->LastDriverStatus = 0;
             Choose(r->GeneratorItems[kGeneratorItemMode].PopupPanelHandle, 2, 0);
         },
         [](SessionRecord *r) { return r->LastDriverStatus == 0; },
         {{"tolvar_offGenerator", Outcome::Box}}},
        {"the self-test and the range test",
         [](SessionRecord *r) {
             TickChecks(
                 r, {"Проверка мезонина", "Самоконтроль", "Тест 1. \"ОК отключен\"", "Проверка памяти", "Тест памяти *",
                     "Проверка измерительного канала", "Проверка диапазонов", "Проверка смещения 2"});
         },
         [](SessionRecord *r) { test_support::ClickItem(r->TestItems[0]); },
         ChecksPassed,
         {{"tolvar_self_test", Outcome::Box},
          {"tolvar_testOK_off", Outcome::Box},
          {"tolvar_testMemory", Outcome::Box},
          {"tolvar_testCH", Outcome::Box},
          // The range table sets the source to 0 V and switches it off at its end unchecked: the
          // table's own readings show whether the source answered.
          {"tolvar_setGenerator", Outcome::Silent},
          {"tolvar_configInput", Outcome::Box},
          {"tolvar_configTime", Outcome::Box},
          {"tolvar_configTrigger", Outcome::Box},
          {"tolvar_config", Outcome::Box},
          {"tolvar_stop", Outcome::Box},
          {"tolvar_trigger", Outcome::Box},
          {"tolvar_ready_Q", Outcome::Box},
          {"tolvar_readWaveform", Outcome::Box},
          {"tolvar_offGenerator", Outcome::Silent}}},
        {"reading into swap files",
         [](SessionRecord *r) {
             r->Config.RepeatMode = 0;
             TimebaseRecord &tb = r->Config.Timebases[0];
             tb.Points = 16777216;
             tb.SampleInterval = 2e-10;
             tb.WindowLength = tb.Points * 2e-10;
         },
         Run,
         ReadWhole,
         {{"tolvar_readWaveform", Outcome::Box}},
         false},
    };
    return paths;
}

class DriverFaults : public ::testing::Test {
protected:
    void SetUp() override {
        previousDir = fs::current_path();
        dir = fs::temp_directory_path() / ("zarvik_faults_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        UiEnsureApplication();
        SetScreenAreas({UiArea{0, 0, 1000, 1600}});
        ClockUseVirtual(true);
        ClearPopupHistory();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
    }
    void TearDown() override {
        SetPopupHook(nullptr);
        ClockUseVirtual(false);
        SetScreenAreas({});
        fs::current_path(previousDir);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Opens the panel on the simulated bench with C1 in the oscillogram, runs the scenario in its
    // event loop and closes it.
    void Session(const std::function<void(SessionRecord *)> &scenario) {
        SimConfigure(sim::DefaultBench());
        ViSession rm = 0, carrier = 0;
        ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier, &rm), VI_SUCCESS);
        void *handle = nullptr;
        ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
        ASSERT_NE(handle, nullptr);
        PostDeferredCall([&] {
            SessionRecord *r = static_cast<SessionRecord *>(handle);
            AttachSignal(r, 0, &C1(r));
            scenario(r);
            Settle(r);
            EntryClose(&handle);
        });
        EXPECT_EQ(EntryDisplay(handle), 0);
        viClose(carrier);
        viClose(rm);
    }
    fs::path dir, previousDir;
};

TEST_F(DriverFaults, EachCallOnEachPathFailsOnceAndTheNextActionWorks) {
    for (const Path &path : Paths()) {
        SCOPED_TRACE(path.name);
        Session([&](SessionRecord *r) {
            if (path.prepare) path.prepare(r);
            // Once without a fault: the calls the path makes.
            ClearPopupHistory();
            const std::map<std::string, int> before = CallCounts();
            path.act(r);
            ASSERT_TRUE(path.worked(r));
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
            const std::set<std::string> made = CallsBetween(before, CallCounts());
            std::set<std::string> listed;
            for (const Step &s : path.steps) listed.insert(s.call);
            for (const std::string &c : listed) EXPECT_TRUE(made.count(c)) << c << " is not on the path";
            if (path.complete)
                for (const std::string &c : made) EXPECT_TRUE(listed.count(c)) << c << " is not in the table";

            for (const Step &step : path.steps) {
                SCOPED_TRACE(step.call);
                const std::vector<uint8_t> config = ConfigBytes(r);
                const std::vector<std::string> slotNames = test_support::SlotNames(r, 0);
                const std::set<std::string> files = Entries(r->WorkingDirectory);
                ClearPopupHistory();
                SimFailCall(step.call, SimCallCount(step.call) + 1, TOLVAR_ERROR_SIMULATED);
                path.act(r);
                const std::vector<std::string> boxes = BoxTexts();
                if (step.outcome == Outcome::Box) {
                    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
                    EXPECT_TRUE(NamesCall(boxes[0], step.named ? step.named : step.call)) << boxes[0];
                } else {
                    EXPECT_EQ(boxes, std::vector<std::string>{});
                }
                EXPECT_EQ(ConfigBytes(r), config);
                EXPECT_EQ(test_support::SlotNames(r, 0), slotNames);
                // Nothing new is left behind (a record that did not arrive takes its swap files along).
                for (const std::string &name : Entries(r->WorkingDirectory)) EXPECT_TRUE(files.count(name)) << name;
                // The same action again.
                ClearPopupHistory();
                path.act(r);
                EXPECT_TRUE(path.worked(r));
                EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
            }
        });
    }
}

// Opening and closing the panel as the host does: the calls before the window exists give their
// status back to the host; those of the closing are not looked at (the session ends anyway).
TEST_F(DriverFaults, OpeningAndClosingFailOnceAndTheNextOpeningWorks) {
    SimConfigure(sim::DefaultBench());
    ViSession rm = 0, carrier = 0;
    ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier, &rm), VI_SUCCESS);
    struct Counted {
        std::set<std::string> opening, closing;
    } made;
    // Opens, shows and closes the panel; false when the opening gave no panel.
    auto open = [&](int32_t *status) {
        void *handle = nullptr;
        const std::map<std::string, int> atStart = CallCounts();
        *status = EntryInit(carrier, 1, 0, 0, &handle);
        if (!handle) return false;
        PostDeferredCall([&] { EntryClose(&handle); });
        const std::map<std::string, int> shown = CallCounts();
        made.opening = CallsBetween(atStart, shown);
        EXPECT_EQ(EntryDisplay(handle), 0);
        made.closing = CallsBetween(shown, CallCounts());
        return true;
    };
    int32_t status = -1;
    ASSERT_TRUE(open(&status));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    const std::vector<Step> opening = {{"pelkor_m_type_q", Outcome::Returned},
                                       {"viGetAttribute", Outcome::Returned},
                                       {"tolvar_init", Outcome::Returned},
                                       {"tolvar_connect", Outcome::Returned},
                                       // The caption goes without the carrier's description.
                                       {"pelkor_m_get_attribute", Outcome::Silent}};
    const std::vector<Step> closing = {{"tolvar_close", Outcome::Silent}};
    std::set<std::string> listedOpening, listedClosing;
    for (const Step &s : opening) listedOpening.insert(s.call);
    for (const Step &s : closing) listedClosing.insert(s.call);
    EXPECT_EQ(made.opening, listedOpening);
    EXPECT_EQ(made.closing, listedClosing);

    for (const std::vector<Step> *table : {&opening, &closing})
        for (const Step &step : *table) {
            SCOPED_TRACE(step.call);
            ClearPopupHistory();
            SimFailCall(step.call, SimCallCount(step.call) + 1, TOLVAR_ERROR_SIMULATED);
            const bool shown = open(&status);
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
            if (step.outcome == Outcome::Returned) {
                EXPECT_FALSE(shown);
                EXPECT_EQ(status, TOLVAR_ERROR_SIMULATED);
            } else {
                EXPECT_TRUE(shown);
                EXPECT_EQ(status, 0);
            }
            // The working directories of the panels opened so far went with them.
            for (const auto &e : fs::directory_iterator(dir)) EXPECT_FALSE(e.is_directory()) << e.path();
            ASSERT_TRUE(open(&status));
            EXPECT_EQ(status, 0);
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
        }
    viClose(carrier);
    viClose(rm);
}

}  // namespace
