// The calibrations as the operator drives them, over the simulated module: the calibration pane
// opened by its tab of the instrument column, the calibrated signal picked in its chooser with
// the keyboard, the mode in its ring, the range in the calibration toolbar's menu, the impedance
// by its item, the runs started by the calibrate button and the page toggles, the memory buttons
// clicked, each where the operator can see and reach it. Every choice reaches the run it
// starts, and a run leaves the signal and the toolbar on the last range it handled.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <set>

#include "framework/layout_tree.h"
#include "framework/toolbar_tables.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui_extend.h"
#include "tests/instrument/calibration/sim_fixture.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_fixtures.h"
#include "views/graph_layout.h"
#include "views/plotting.h"

namespace {

constexpr int kRangeMenuAll = MRNG_RANG_10 + 1;

class CalibrationWindow : public SimCalibrationPanel {
public:
    // The menu choices the popup hook gives next (item ids).
    std::deque<int> menuChoices;

    void SetUp() override {
        SimCalibrationPanel::SetUp();
        SetPopupHook([this](const UiPopup &p) {
            UiPopupAnswer a;
            if (p.kind != UiPopupKind::Menu) return a;
            a.press = menuChoices.empty() ? UiPopupAnswer::Escape : UiPopupAnswer::Button;
            if (!menuChoices.empty()) {
                a.button = menuChoices.front();
                menuChoices.pop_front();
            }
            return a;
        });
    }

    // The calibration pane as the operator opens it: the window made large, the instrument column
    // opened from the main toolbar, the calibration tab clicked.
    static void ShowPane(SessionRecord *r) {
        test_support::ResizeWindow(r->MainPanel, 1250, 1100);
        ASSERT_TRUE(test_support::ClickToolbarItem(r->MainItems[kMainItemOpenInstrument]));
        ASSERT_TRUE(test_support::ClickToolbarItem(r->ModeTabItemsCopy[kPaneCalibration]));
        ASSERT_EQ(r->PaneShown[kPaneCalibration], 1);
        ProcessSystemEvents();
    }

    static QComboBox *Ring(const ToolbarItemDesc &item) {
        return qobject_cast<QComboBox *>(uiCtrlWidget(item.PopupPanelHandle, 2));
    }
    // An entry of a toolbar item's ring picked with the arrow keys, as the operator steps to it.
    static void PickEntry(const ToolbarItemDesc &item, const std::string &text) {
        QComboBox *box = Ring(item);
        ASSERT_TRUE(test_support::Reachable(box, box->rect().center()));
        const int index = box->findText(QString::fromStdString(text));
        ASSERT_GE(index, 0) << text;
        box->setFocus();
        for (int step = 0; step < box->count() && box->currentIndex() != index; ++step) {
            const int key = box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier), release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(box, &press);
            QApplication::sendEvent(box, &release);
        }
    }
    static void PickSignal(SessionRecord *r, const std::string &name) {
        PickEntry(r->CalibrationItems[kCalItemSignal], name);
    }
    static void PickMode(SessionRecord *r, const std::string &name) {
        PickEntry(r->CalibrationItems[kCalItemMode], name);
    }
    // A range chosen in the calibration toolbar's range menu (its item id).
    void PickRange(SessionRecord *r, int menuItem) {
        menuChoices.push_back(menuItem);
        ASSERT_TRUE(test_support::ClickToolbarItem(r->CalibrationItems[kCalItemRange]));
    }
    // The impedance chosen by clicking the item shown (it switches to the other one).
    static void ClickImpedance(SessionRecord *r) {
        const ToolbarItemDesc *cal = r->CalibrationItems;
        ASSERT_TRUE(test_support::ClickToolbarItem(
            test_support::ItemShown(cal[kCalItemImpedance1M]) ? cal[kCalItemImpedance1M] : cal[kCalItemImpedance50]));
    }
    static void Click(SessionRecord *r, int item) {
        ASSERT_TRUE(test_support::ClickToolbarItem(r->CalibrationItems[item]));
    }
    static void ClickOnPage(int panel, int control) { ASSERT_TRUE(test_support::ClickControl(panel, control)); }

    // Whether the widget behind a toolbar item (its ring, when it has one) is seen and takes input.
    static bool Usable(const ToolbarItemDesc &item) {
        QWidget *w = item.PopupPanelHandle > 0 ? uiCtrlWidget(item.PopupPanelHandle, 2) : nullptr;
        if (!w) {
            int panel = 0, control = 0;
            Toolbar_GetCtrlFromIndex(item.Toolbar, item.Index, &panel, &control);
            w = uiCtrlWidget(panel, control);
        }
        return w && test_support::Reachable(w, w->rect().center());
    }
    static double Field(int panel, int control) { return test_support::FieldValue(panel, control); }
    static int Lamp(SessionRecord *r, int control) {
        int on = -1;
        GetCtrlValue(r->ControlPanel, control, &on);
        return on;
    }
    // The control panel after a run: nothing reads, nothing runs, the start button ready.
    static void ExpectIdle(SessionRecord *r) {
        EXPECT_EQ(Lamp(r, ARM_TRG), 0);
        EXPECT_EQ(Lamp(r, ARM_WAIT), 0);
        EXPECT_EQ(r->RunningFlag.load(), 0);
        std::string label;
        GetCtrlAttr(r->ControlPanel, ARM_GO, CtrlAttr::LabelText, &label);
        EXPECT_EQ(label, "ПУСК");
        EXPECT_TRUE(test_support::ItemShown(r->MainItems[kMainItemRun]));
    }
    // The messages shown (not the menus), without the companion file's warning.
    static std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const UiPopup &p : PopupHistory())
            if (p.kind != UiPopupKind::Menu && p.text.find("libtolvar_math") == std::string::npos)
                out.push_back(p.text);
        return out;
    }
};

// The elements of the image that differ: their names ("KOf[0][3][1]", "OFS_n[2][0][3][1]",
// "KdG[4]") and their places, the indices without a part's number ("[0][3][1]", "[4]").
struct Changes {
    std::set<std::string> names, places;
};

std::string Index(int i) {
    std::string text = "[";
    text += std::to_string(i);
    text += "]";
    return text;
}

// The place of an element of a field: its indices, without a part's number.
std::string Place(const cal::Field &f, int e) {
    if (f.shape == cal::Shape::Source) return Index(e);
    const int k = f.shape == cal::Shape::Part ? e % 40 : e;  // [ch][range][imp] of the part's table
    return Index(k / 20) + Index(k % 20 / 2) + Index(k % 2);
}

Changes ChangedElements(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after) {
    Changes out;
    for (const cal::Field &f : cal::kFields) {
        const int size = cal::ElementBytes(f.element);
        for (int e = 0; e < cal::ElementCount(f.shape); ++e) {
            const int at = cal::ByteOffset(f, e);
            if (std::equal(before.begin() + at, before.begin() + at + size, after.begin() + at)) continue;
            std::string name = f.name;
            if (f.shape == cal::Shape::Part) name += Index(e / 40 + 1);
            name += Place(f, e);
            out.names.insert(name);
            out.places.insert(Place(f, e));
        }
    }
    return out;
}

// The initial values of every element at the places: the module uncalibrated there, so that a
// run has something to find.
void Uncalibrate(SessionRecord *r, const std::set<std::string> &places) {
    const CalibrationImage im = SessionCalibrationImage(r);
    for (const cal::Field &f : cal::kFields)
        for (int e = 0; e < cal::ElementCount(f.shape); ++e) {
            if (!places.count(Place(f, e))) continue;
            const std::string name = f.name;
            if (f.element == cal::Element::F64) im.SetF64(f, e, name == "KUo" ? 0.0 : 1.0);
            else if (name == "capC" || name == "capU") im.SetU16(f, e, 0);
            else if (name == "OFS" || name == "OFS_FNC") im.SetU16(f, e, 32768);
            else if (name == "OFS_n" || name == "AMP_n") im.SetU16(f, e, 128);
            else im.SetU16(f, e, 2048);
        }
}

TEST_F(CalibrationWindow, TheChooserPicksTheSignalAndTheRefreshShowsItsInput) {
    withC2 = true;
    Panel([&](SessionRecord *r) {
        ShowPane(r);
        const CalibrationImage im = Image(r);
        // Elements of the two inputs on the toolbar's range and impedance that tell them apart.
        const int range = CalibrationRange(r), imp = CalibrationImpedance(r);
        for (int ch = 0; ch < 2; ++ch) {
            im.SetU16(cal::OFS_n, cal::PartElement(cal::OFS_n, 2, ch, range, imp), uint16_t(101 + ch));
            im.SetF64(cal::KOf, cal::InputElement(cal::KOf, ch, range, imp), 1.25 + ch);
            im.SetU16(cal::capL20, cal::InputElement(cal::capL20, ch, range, imp), uint16_t(2001 + ch));
        }
        const ToolbarItemDesc &chooser = r->CalibrationItems[kCalItemSignal];
        ASSERT_TRUE(Usable(chooser));
        const int adc = r->CalAdcPanel;
        struct Case {
            const char *entry;
            SignalRecord *signal;
            int ch;
        } cases[] = {{"C2", c2, 1}, {"C1", c1, 0}, {"C2", c2, 1}};
        for (const Case &c : cases) {
            ShowCalibrationValue(adc, CACP_OFS_2, 7);
            PickSignal(r, c.entry);
            EXPECT_EQ(r->CurrentChannelSignal, c.signal) << c.entry;
            EXPECT_EQ(Ring(chooser)->currentText().toStdString(), c.entry);
            EXPECT_EQ(Field(adc, CACP_OFS_2), 101 + c.ch) << c.entry;
            EXPECT_EQ(Field(adc, CACP_K), 1.25 + c.ch) << c.entry;
            EXPECT_EQ(Field(adc, CACP_capL20), 2001 + c.ch) << c.entry;
        }
        // "-" leaves no calibrated signal: the calibrate button says so and starts nothing.
        PickSignal(r, "-");
        EXPECT_EQ(r->CurrentChannelSignal, nullptr);
        PickMode(r, "АЦП");
        const int configs = SimCallCount("tolvar_configTime");
        Click(r, kCalItemCalibrate);
        EXPECT_EQ(SimCallCount("tolvar_configTime"), configs);
        EXPECT_EQ(Messages(), std::vector<std::string>{"Выберите калибруемый сигнал."});
    });
}

// Every element of the image holds a value of its own, each one the pages can show and enter
// back unchanged (codes within their fields, factors exact in six decimals).
void FillDistinct(SessionRecord *r) {
    const CalibrationImage im = SessionCalibrationImage(r);
    for (const cal::Field &f : cal::kFields) {
        const std::string name = f.name;
        for (int e = 0; e < cal::ElementCount(f.shape); ++e) {
            if (f.element == cal::Element::F64) im.SetF64(f, e, 1.0 + (e + 1) / 64.0);
            else if (name == "OFS_n" || name == "AMP_n") im.SetU16(f, e, uint16_t(e + 1));
            else if (name == "OFS" || name == "OFS_FNC") im.SetU16(f, e, uint16_t(30000 + e));
            else im.SetU16(f, e, uint16_t(1000 + e));
        }
    }
}

// Each range or impedance chosen on the toolbar brings the pages onto its own elements, so that
// "Ввод" right after the choice stores into them what they already hold. The ranges above 5 V
// have no 50 Ohm input: choosing one of them after 50 Ohm goes back to 1 MOhm, on the toolbar
// too; 5 V and "все" keep it.
TEST_F(CalibrationWindow, EachChoiceOnTheToolbarShowsItsOwnElements) {
    Panel([&](SessionRecord *r) {
        ShowPane(r);
        PickSignal(r, "C1");
        PickMode(r, "АЦП");
        FillDistinct(r);
        const CalibrationImage im = Image(r);
        const int adc = r->CalAdcPanel;
        struct Step {
            const char *name;
            int menuItem;  // the range menu's item; 0 clicks the impedance item shown
            int range, imp;
        } steps[] = {
            {"0.5 V", MRNG_RANG_4, 3, 0},
            {"50 Ohm", 0, 3, 1},
            {"0.1 V at 50 Ohm", MRNG_RANG_2, 1, 1},
            {"1 MOhm", 0, 1, 0},
            {"50 Ohm again", 0, 1, 1},
            {"5 V keeps 50 Ohm", MRNG_RANG_7, 6, 1},
            {"10 V goes back to 1 MOhm", MRNG_RANG_8, 7, 0},
            {"no 50 Ohm on 10 V", 0, 7, 0},
            {"2.5 V", MRNG_RANG_6, 5, 0},
            {"50 Ohm on 2.5 V", 0, 5, 1},
            {"all keeps 50 Ohm", kRangeMenuAll, 10, 1},
            {"20 V goes back to 1 MOhm", MRNG_RANG_9, 8, 0},
            {"0.05 V", MRNG_RANG_1, 0, 0},
            {"50 Ohm on 0.05 V", 0, 0, 1},
            {"50 V goes back to 1 MOhm", MRNG_RANG_10, 9, 0},
        };
        for (const Step &c : steps) {
            SCOPED_TRACE(c.name);
            if (c.menuItem) PickRange(r, c.menuItem);
            else ClickImpedance(r);
            ASSERT_EQ(CalibrationRange(r), c.range);
            ASSERT_EQ(CalibrationImpedance(r), c.imp);
            EXPECT_EQ(test_support::ItemShown(r->CalibrationItems[kCalItemImpedance1M]), c.imp == 0);
            EXPECT_EQ(test_support::ItemShown(r->CalibrationItems[kCalItemImpedance50]), c.imp == 1);
            const int source = std::min(c.range, 7);
            EXPECT_EQ(Field(r->CalSourcePanel, CGNR_KUp), im.F64(cal::KUp, source));
            EXPECT_EQ(Field(r->CalPulseSourcePanel, CGN2_capU), im.U16(cal::capU, source));
            const std::vector<uint8_t> before = Bytes(r);
            ClearPopupHistory();
            ClickOnPage(adc, CACP_VVOD);
            EXPECT_EQ(Bytes(r), before);
            if (c.range == kCalibrationAllRanges) {
                EXPECT_EQ(Messages(), std::vector<std::string>{"Выберите один диапазон: «все» здесь не подходит."});
                continue;
            }
            EXPECT_EQ(Messages(), std::vector<std::string>{});
            const int el = cal::InputElement(cal::KOf, 0, c.range, c.imp);
            EXPECT_EQ(Field(adc, CACP_OFS_1), im.U16(cal::OFS_n, cal::PartElement(cal::OFS_n, 1, 0, c.range, c.imp)));
            EXPECT_EQ(Field(adc, CACP_AMP_4), im.U16(cal::AMP_n, cal::PartElement(cal::AMP_n, 4, 0, c.range, c.imp)));
            EXPECT_EQ(Field(adc, CACP_OFS), im.U16(cal::OFS, el));
            EXPECT_EQ(Field(adc, CACP_K), im.F64(cal::KOf, el));
            EXPECT_EQ(Field(adc, CACP_kUf), im.F64(cal::kUf, el));
            EXPECT_EQ(Field(adc, CACP_capL10), im.U16(cal::capL10, cal::InputElement(cal::capL10, 0, c.range, c.imp)));
        }
    });
}

// The range and impedance chosen on the toolbar are the ones each procedure calibrates: the run
// changes the image only in their elements (the pulse source in range 4, whose codes serve the
// ranges below it, and in the range chosen; the start input in its one element, whatever the range).
struct ChosenCase {
    const char *name;
    const char *mode;  // the ring's entry, or the page toggle's control
    int toggle;
    int range;  // the menu's item
    bool fifty;
    std::set<std::string> places;  // of the elements the run may change
};

std::ostream &operator<<(std::ostream &os, const ChosenCase &c) { return os << c.name; }

class ChosenItems : public CalibrationWindow, public ::testing::WithParamInterface<ChosenCase> {};

// Answers the voltage source's awaited readings with the source's true output, typed into the
// reading's field and entered with its button, as the operator reads a voltmeter.
void AnswerReadings(SessionRecord *r) {
    PostDeferredCall([r] {
        if (!r->ActiveCalibration) return;
        int shown = 0;
        GetCtrlAttr(r->CalSourcePanel, CGNR_Uout, CtrlAttr::Visible, &shown);
        if (shown) {
            char text[32];
            std::snprintf(text, sizeof text, "%.6f", SimSourceOutput(0, 0, 1));
            test_support::TypeValue(r->CalSourcePanel, CGNR_Uout, text);
            CalibrationWindow::ClickOnPage(r->CalSourcePanel, CGNR_VVOD);
        }
        AnswerReadings(r);
    });
}

TEST_P(ChosenItems, ReachTheRun) {
    const ChosenCase c = GetParam();
    Panel([&](SessionRecord *r) {
        ShowPane(r);
        PickSignal(r, "C1");
        // A page's toggle is pressed on its page, which the mode ring brings up.
        PickMode(r, c.toggle ? "АЦП" : c.mode);
        // 50 Ohm is taken up to 2.5 V: chosen on 0.5 V, then the range.
        if (c.fifty) {
            PickRange(r, MRNG_RANG_4);
            ClickImpedance(r);
            ASSERT_EQ(CalibrationImpedance(r), 1);
        }
        PickRange(r, c.range);
        ASSERT_EQ(CalibrationRange(r), c.range - MRNG_RANG_1);
        Uncalibrate(r, c.places);
        const std::vector<uint8_t> before = Bytes(r);
        if (!strcmp(c.mode, "ГНПТ")) AnswerReadings(r);
        if (c.toggle) ClickOnPage(r->CalAdcPanel, c.toggle);
        else Click(r, kCalItemCalibrate);
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        EXPECT_EQ(r->ActiveCalibration, nullptr);
        const Changes changed = ChangedElements(before, Bytes(r));
        EXPECT_FALSE(changed.names.empty());
        EXPECT_TRUE(std::includes(c.places.begin(), c.places.end(), changed.places.begin(), changed.places.end()))
            << ::testing::PrintToString(changed.names);
        ExpectIdle(r);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, ChosenItems,
    ::testing::Values(ChosenCase{"AdcAt1MOhm", "АЦП", 0, MRNG_RANG_3, false, {"[0][2][0]"}},
                      ChosenCase{"AdcAt50Ohm", "АЦП", 0, MRNG_RANG_2, true, {"[0][1][1]"}},
                      // 50 Ohm chosen on 0.5 V does not reach 10 V, which has no 50 Ohm input
                      ChosenCase{"AdcAt10VAfter50Ohm", "АЦП", 0, MRNG_RANG_8, true, {"[0][7][0]"}},
                      ChosenCase{"ThresholdsAt50Ohm", "", CACP_CLBR_2, MRNG_RANG_5, true, {"[0][4][1]"}},
                      ChosenCase{"FilterAt50Ohm", "", CACP_CLBR_3, MRNG_RANG_6, true, {"[0][5][1]"}},
                      ChosenCase{"StartInput", "СВ", 0, MRNG_RANG_7, false, {"[2][0][0]"}},
                      ChosenCase{"PulseSource", "ГИПФ", 0, MRNG_RANG_3, false, {"[4]", "[2]"}},
                      ChosenCase{"VoltageSource", "ГНПТ", 0, MRNG_RANG_4, false, {"[3]"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A run leaves the signal and the calibration toolbar on the last range it handled: the signal's
// range, both range items and what the slot's range item shows.
struct LastRangeCase {
    const char *name;
    const char *mode;
    int range;  // the menu's item
    bool fifty;
    int last;
    const char *text;
};

std::ostream &operator<<(std::ostream &os, const LastRangeCase &c) { return os << c.name; }

class LastRange : public CalibrationWindow, public ::testing::WithParamInterface<LastRangeCase> {};

TEST_P(LastRange, SignalAndToolbarStayOnIt) {
    const LastRangeCase c = GetParam();
    Panel([&](SessionRecord *r) {
        ShowPane(r);
        PickSignal(r, "C1");
        PickMode(r, c.mode);
        if (c.fifty) {
            PickRange(r, MRNG_RANG_2);
            ClickImpedance(r);
        }
        PickRange(r, c.range);
        Click(r, kCalItemCalibrate);
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        const int slot = FindSignalSlot(r, 0, c1);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(c1->RangeIndex, uint32_t(c.last));
        EXPECT_EQ(CalibrationRange(r), c.last);
        EXPECT_EQ(test_support::ItemText(r->CalibrationItems[kCalItemRange]), c.text);
        EXPECT_EQ(test_support::ItemText(r->ViewRecords[0].Slots[slot].Toolbar[3]), c.text);
        EXPECT_EQ(CalibrationImpedance(r), c.fifty ? 1 : 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Runs, LastRange,
                         ::testing::Values(LastRangeCase{"AdcOneRange", "АЦП", MRNG_RANG_3, false, 2, "0.25 В"},
                                           LastRangeCase{"AdcAllAt1MOhm", "АЦП", kRangeMenuAll, false, 9, "50 В"},
                                           LastRangeCase{"AdcAllAt50Ohm", "АЦП", kRangeMenuAll, true, 6, "5 В"},
                                           LastRangeCase{"PulseSourceAll", "ГИПФ", kRangeMenuAll, false, 7, "10 В"},
                                           LastRangeCase{"PulseSourceLowRange", "ГИПФ", MRNG_RANG_3, false, 2,
                                                         "0.25 В"},
                                           // 1 V: after the ranges below it with its codes, once more
                                           LastRangeCase{"PulseSourceOneVolt", "ГИПФ", MRNG_RANG_5, false, 4, "1 В"}),
                         [](const auto &info) { return std::string(info.param.name); });

// In repeat mode too, a run leaves the control panel idle, whichever way it started, and the
// next one starts.
TEST_F(CalibrationWindow, RunsInRepeatModeLeaveThePanelIdle) {
    Panel([&](SessionRecord *r) {
        ShowPane(r);
        ASSERT_TRUE(test_support::ClickControl(r->ControlPanel, ARM_AUTO));
        ASSERT_EQ(r->Config.RepeatMode, 1);
        PickSignal(r, "C1");
        PickMode(r, "АЦП");
        PickRange(r, MRNG_RANG_4);
        struct Start {
            const char *name;
            int toggle;  // the page's toggle, or 0 for the calibrate button
        } starts[] = {{"calibrate button", 0}, {"Калибр.FNC", CACP_CLBR_3}, {"calibrate button again", 0}};
        for (const Start &c : starts) {
            SCOPED_TRACE(c.name);
            const int configs = SimCallCount("tolvar_configInput");
            if (c.toggle) ClickOnPage(r->CalAdcPanel, c.toggle);
            else Click(r, kCalItemCalibrate);
            EXPECT_EQ(Messages(), std::vector<std::string>{});
            EXPECT_GT(SimCallCount("tolvar_configInput"), configs);
            ExpectIdle(r);
        }
        // A panel left running would hold the window's close; the failures above tell it instead.
        r->RunningFlag = 0;
    });
}

// One session of an operator: the signal, mode and range chosen, the run started by the button;
// while it lasts the toolbar's items do not take input and the page's commands wait; afterwards
// the write button puts the image into the module's memory, a value typed and entered changes
// the image alone, and the read button brings the module's memory back onto the pages.
TEST_F(CalibrationWindow, AnOperatorsSession) {
    Panel([&](SessionRecord *r) {
        ShowPane(r);
        PickSignal(r, "C1");
        PickMode(r, "АЦП");
        PickRange(r, MRNG_RANG_5);  // 1 V
        const ToolbarItemDesc *cal = r->CalibrationItems;
        const int items[] = {kCalItemCalibrate,   kCalItemMode, kCalItemSignal, kCalItemRange,
                             kCalItemImpedance1M, kCalItemRead, kCalItemWrite};
        for (int i : items) EXPECT_TRUE(Usable(cal[i])) << i;
        std::vector<int> usableDuring;
        std::vector<std::string> messagesDuring;
        std::vector<uint8_t> imageDuring;
        SimCallHook("tolvar_configACP", SimCallCount("tolvar_configACP") + 10, [&] {
            for (int i : items)
                if (Usable(cal[i])) usableDuring.push_back(i);
            imageDuring = Bytes(r);
            ClearPopupHistory();
            ClickOnPage(r->CalAdcPanel, CACP_VVOD);
            ClickOnPage(r->CalAdcPanel, CACP_RST_1);
            messagesDuring = Messages();
            EXPECT_EQ(Bytes(r), imageDuring);
        });
        auto memory = [r] {
            std::vector<uint8_t> m(cal::kImageSize);
            EXPECT_EQ(tolvar_readDataRPZU(Vi(r), m.data(), cal::kImageSize), 0);
            return m;
        };
        const std::vector<uint8_t> stored = memory();
        Click(r, kCalItemCalibrate);
        EXPECT_EQ(usableDuring, std::vector<int>{});
        const std::string busy = "Панель занята. Остановите выполняемую операцию, чтобы начать калибровку.";
        EXPECT_EQ(messagesDuring, (std::vector<std::string>{busy, busy}));
        for (int i : items) EXPECT_TRUE(Usable(cal[i])) << i;
        const std::vector<uint8_t> calibrated = Bytes(r);
        EXPECT_NE(calibrated, stored);
        EXPECT_EQ(memory(), stored);  // the memory changes only by the write button

        ClearPopupHistory();
        Click(r, kCalItemWrite);
        EXPECT_EQ(memory(), calibrated);
        // A value typed on the page and entered: the image takes it, the memory does not.
        const int adc = r->CalAdcPanel;
        const int el = cal::PartElement(cal::OFS_n, 3, 0, 4, 0);
        const uint16_t code = Image(r).U16(cal::OFS_n, el);
        test_support::TypeValue(adc, CACP_OFS_3, std::to_string(code == 200 ? 201 : 200));
        ClickOnPage(adc, CACP_VVOD);
        EXPECT_NE(Image(r).U16(cal::OFS_n, el), code);
        EXPECT_EQ(memory(), calibrated);
        // The read brings the module's memory back, and the page shows it.
        Click(r, kCalItemRead);
        EXPECT_EQ(Bytes(r), calibrated);
        EXPECT_EQ(Field(adc, CACP_OFS_3), code);
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        for (int i : {kCalItemRead, kCalItemWrite}) {
            int on = -1;
            GetCtrlValue(cal[i].ItemPanel, cal[i].ItemControl, &on);
            EXPECT_EQ(on, 0) << i;
            EXPECT_TRUE(Usable(cal[i])) << i;
        }
    });
}

}  // namespace
