// The user-interface layer on real Qt widgets (offscreen): every control kind, operator drags,
// nested dispatch with deferred release, deferred calls, popups through the answer hook, menu
// ids, values from other threads, dead handles, printing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "tests/platform/ui/gallery_resource.h"

namespace fs = std::filesystem;
using namespace gallery;

namespace {

// One recorded callback call. The callback's data pointer is dropped because no test compares it.
struct Event {
    int panel, control, event, d1, d2;
};
// Shared by all tests of the fixture, since record is a plain function with nowhere else to put
// its findings. SetUp empties it, and tests clear it again before a step whose events they count.
std::vector<Event> g_events;

// Can be installed on a control as well as on a panel; the tests do both.
int record(int panel, int control, int event, void *, int d1, int d2) {
    g_events.push_back({panel, control, event, d1, d2});
    return 0;
}

// Gives the controls that raised the event, in order of arrival. Its size therefore counts the
// events, and comparing it with a one-element list checks the count and the sender at once.
std::vector<int> eventsOf(int event) {
    std::vector<int> v;
    for (auto &e : g_events)
        if (e.event == event) v.push_back(e.control);
    return v;
}

// A mouse event at a point of w; the screen position is that of the point before anything moved
// (the hand moves the pointer on the screen, not in the widget).
void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           QPoint origin = QPoint(-1, -1)) {
    // The default of -1,-1 means that no origin was given; a single click may then use the
    // widget's present place.
    if (origin == QPoint(-1, -1)) origin = w->mapToGlobal(QPoint(0, 0));
    // The screen point comes from the fixed origin and the local point from where the widget is
    // now. In a drag from 20,10 to 50,30 the first move goes to 35,20. If the widget has followed
    // by 15,10, the second move arrives at local 35,20 and not at 50,30, just as with a real
    // pointer.
    QPoint global = origin + at;
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack
    // and its effects are visible on return.
    QApplication::sendEvent(w, &e);
}

// Presses at from, drags to to and lets go, as the operator's hand would.
void drag(QWidget *w, QPoint from, QPoint to) {
    // Taken once before the press: the dragged widget may move under the pointer, and an origin
    // read again later would add that movement twice.
    QPoint origin = w->mapToGlobal(QPoint(0, 0));
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, origin);
    // Qt reports a move with no button as its cause and the held one in the button state. Going
    // through the midpoint gives two moves per drag, so a layer that raised an event per step
    // would fail the tests that expect exactly one.
    mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, origin);
    mouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, origin);
    // On release the left button is the cause and is no longer among those held.
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, origin);
}

// Gives each test a running application, the registered gallery resource and empty event and popup
// records, and afterwards discards the panels that the test handed over through gallery or keep.
// Child panels need no entry because they go with their parent. Menu bars loaded without a panel
// are not tracked, so the tests discard them themselves.
class Ui : public ::testing::Test {
protected:
    // The application has to come first, as Qt cannot create widgets without one. The records are
    // global and would otherwise carry over from the test before.
    void SetUp() override {
        UiEnsureApplication();
        uiRegisterResource(&resource());
        g_events.clear();
        ClearPopupHistory();
    }
    // The order matters. Panels go first; for one the test has already discarded the call merely
    // returns an error, which is ignored. The hook is dropped because hooks capture locals of the
    // test body, which are gone by now. The event loop then runs to delete widgets whose release
    // was deferred, and the resource is withdrawn last, when nothing made from it is left.
    void TearDown() override {
        for (int p : panels) DiscardPanel(p);
        SetPopupHook({});
        ProcessSystemEvents();
        uiUnregisterResource(&resource());
    }
    int gallery() {
        int p = LoadPanel(0, kPanel);
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_GT(p, 0);
        panels.push_back(p);
        DisplayPanel(p);
        return p;
    }
    // Returns its argument so that it can wrap the call that creates the panel.
    int keep(int p) {
        panels.push_back(p);
        return p;
    }
    // Handles to discard in TearDown. Google Test makes a new fixture object for each test, so the
    // list starts empty.
    std::vector<int> panels;
};

TEST_F(Ui, EveryKindIsCreatedValuedAndReadBackOnItsWidget) {
    int p = gallery();
    struct KindCase {
        int ctrl;
        UiKind kind;
    } kinds[] = {
        {kNumInt, UiKind::Numeric},      {kString, UiKind::String},
        {kRing, UiKind::Ring},           {kCommand, UiKind::CommandButton},
        {kToggle, UiKind::ToggleButton}, {kPictureButton, UiKind::PictureButton},
        {kSwitch, UiKind::BinarySwitch}, {kLed, UiKind::Led},
        {kBoolean, UiKind::Boolean},     {kMessage, UiKind::TextMessage},
        {kSlide, UiKind::Slide},         {kRingSlide, UiKind::RingSlide},
        {kKnob, UiKind::Knob},           {kColor, UiKind::ColorNumeric},
        {kDeco, UiKind::Decoration},     {kPicture, UiKind::Picture},
        {kCanvas, UiKind::Canvas},       {kSplitter, UiKind::Splitter},
        {kTable, UiKind::Table},         {kTree, UiKind::Tree},
        {kTextBox, UiKind::TextBox},     {kTab, UiKind::Tab},
        {kGraph, UiKind::Graph},         {kTimer, UiKind::Timer},
    };
    for (auto &k : kinds) {
        int kind = -1;
        EXPECT_EQ(GetCtrlAttr(p, k.ctrl, CtrlAttr::Kind, &kind), 0) << k.ctrl;
        EXPECT_EQ(kind, int(k.kind)) << k.ctrl;
        EXPECT_NE(uiCtrlWidget(p, k.ctrl), nullptr) << k.ctrl;
    }

    // defaults of the resource
    int i = 0;
    double d = 0;
    std::string s;
    EXPECT_EQ(GetCtrlValue(p, kNumInt, &i), 0);
    EXPECT_EQ(i, 5);
    GetCtrlValue(p, kRing, &d);
    EXPECT_EQ(d, 1.0);
    GetRingIndex(p, kRing, &i);
    EXPECT_EQ(i, 1);  // the first item with the default value
    GetCtrlValue(p, kStrRing, &s);
    EXPECT_EQ(s, "second");
    GetCtrlValue(p, kRingSlide, &i);
    EXPECT_EQ(i, 2);

    struct ValueCase {
        int ctrl;
        double set;
        double expect;
    } numbers[] = {
        {kNumInt, 42, 42},
        {kNumInt, 500, 100},
        {kNumInt, 7.6, 8},
        {kNumSci, 1.5, 1.5},
        {kNumSci, -20, -10},
        {kNumInd, -50, -50},
        {kRing, 10, 10},
        {kToggle, 1, 1},
        {kSwitch, 7, 7},
        {kSwitch, 3, 3},
        {kLed, 1, 1},
        {kBoolean, 1, 1},
        {kSlide, 7.5, 7.5},
        {kSlide, 99, 10},
        {kRingSlide, 3, 3},
        {kKnob, 55, 55},
        {kColor, 0x123456, 0x123456},
        {kTab, 1, 1},
        {kPictureButton, 0, 0},
    };
    for (auto &c : numbers) {
        EXPECT_EQ(SetCtrlValue(p, c.ctrl, c.set), 0) << c.ctrl;
        double got = -1;
        EXPECT_EQ(GetCtrlValue(p, c.ctrl, &got), 0) << c.ctrl;
        EXPECT_EQ(got, c.expect) << "control " << c.ctrl << " set " << c.set;
    }
    struct TextCase {
        int ctrl;
        const char *text;
    } texts[] = {
        {kString, "Строка ёЖ"}, {kMessage, "Новое сообщение"}, {kTextBox, "первая\nвторая"}, {kStrRing, "first"}};
    for (auto &c : texts) {
        EXPECT_EQ(SetCtrlValue(p, c.ctrl, c.text), 0) << c.ctrl;
        EXPECT_EQ(GetCtrlValue(p, c.ctrl, &s), 0);
        EXPECT_EQ(s, c.text);
    }

    // what the widgets show
    EXPECT_EQ(qobject_cast<QLineEdit *>(uiCtrlWidget(p, kString))->text().toStdString(), "Строка ёЖ");
    EXPECT_EQ(qobject_cast<QComboBox *>(uiCtrlWidget(p, kRing))->currentText().toStdString(), "10 В");
    EXPECT_EQ(qobject_cast<QPushButton *>(uiCtrlWidget(p, kToggle))->text().toStdString(), "ВКЛЮЧЕНО");
    EXPECT_TRUE(qobject_cast<QCheckBox *>(uiCtrlWidget(p, kBoolean))->isChecked());
    EXPECT_EQ(qobject_cast<QTabWidget *>(uiCtrlWidget(p, kTab))->currentIndex(), 1);
    auto *sci = uiCtrlWidget(p, kNumSci)->findChild<QLineEdit *>();
    EXPECT_EQ(sci->text().toStdString(), "-1.000E+01");

    // NaN is a value of its own, shown as such
    EXPECT_EQ(SetCtrlValue(p, kNumInd, std::nan("")), 0);
    GetCtrlValue(p, kNumInd, &d);
    EXPECT_TRUE(std::isnan(d));
    EXPECT_EQ(uiCtrlWidget(p, kNumInd)->findChild<QLineEdit *>()->text().toStdString(), "NaN");
    EXPECT_EQ(GetCtrlValue(p, kNumInd, &i), kUiBadValue);

    // wrong types and values are refused and change nothing
    EXPECT_EQ(SetCtrlValue(p, kString, 5), kUiBadValue);
    EXPECT_EQ(SetCtrlValue(p, kNumInt, "5"), kUiBadValue);
    EXPECT_EQ(SetCtrlValue(p, kRing, 3.0), kUiBadValue);
    EXPECT_EQ(GetCtrlValue(p, kNumInt, &s), kUiBadValue);
    GetCtrlValue(p, kRing, &d);
    EXPECT_EQ(d, 10.0);

    // DefaultCtrl brings the resource value back
    EXPECT_EQ(DefaultCtrl(p, kNumInt), 0);
    GetCtrlValue(p, kNumInt, &i);
    EXPECT_EQ(i, 5);
}

// A light, a switch and a colour box are drawn again when their value changes, and not when they
// are set to the value they show (a run sets its lights on every pass).
TEST_F(Ui, DrawnControlsRepaintOnlyWhenTheirValueChanges) {
    int p = gallery();
    struct PaintCount : QObject {
        int n = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            n += e->type() == QEvent::Paint;
            return false;
        }
    };
    struct Case {
        int ctrl;
        double first, second;
    } cases[] = {{kLed, 0, 1}, {kSwitch, 3, 7}, {kColor, 0x123456, 0x654321}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ctrl);
        QWidget *w = uiCtrlWidget(p, c.ctrl);
        ASSERT_NE(w, nullptr);
        PaintCount count;
        w->installEventFilter(&count);
        ASSERT_EQ(SetCtrlValue(p, c.ctrl, c.first), 0);
        ProcessSystemEvents();
        count.n = 0;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(SetCtrlValue(p, c.ctrl, c.first), 0);
        ProcessSystemEvents();
        EXPECT_EQ(count.n, 0);
        EXPECT_EQ(SetCtrlValue(p, c.ctrl, c.second), 0);
        ProcessSystemEvents();
        EXPECT_GE(count.n, 1);
        double got = -1;
        EXPECT_EQ(GetCtrlValue(p, c.ctrl, &got), 0);
        EXPECT_EQ(got, c.second);
        w->removeEventFilter(&count);
    }
}

// Covers rounding and the choice of exponent by comparing the text in the field. Engineering
// format keeps the exponent a multiple of three, so 0.012345 becomes 12.345E-3, and it leaves the
// exponent out when it is zero, so 5.5 shows as 5.50. With one decimal 999.96 rounds up to 1000,
// which has to be written as 1.0E+3.
TEST_F(Ui, NumbersAreShownInTheirFormatAndPrecision) {
    int p = gallery();
    struct Case {
        UiNumFormat format;
        int precision;
        double value;
        const char *shown;
    } cases[] = {
        {UiNumFormat::Floating, 3, 1.23456, "1.235"},
        {UiNumFormat::Floating, 0, -2.5, "-2"},  // printf rounds half to even
        {UiNumFormat::Scientific, 2, -0.00123, "-1.23E-03"},
        {UiNumFormat::Engineering, 3, 0.012345, "12.345E-3"},
        {UiNumFormat::Engineering, 1, 999.96, "1.0E+3"},  // rounding carries into the next group
        {UiNumFormat::Engineering, 2, 5.5, "5.50"},
    };
    // With coercion on, the control's range of -10..10 would turn 999.96 into 10 before it was
    // ever formatted.
    SetCtrlAttr(p, kNumSci, CtrlAttr::CoerceRange, 0);
    for (auto &c : cases) {
        SetCtrlAttr(p, kNumSci, CtrlAttr::Format, int(c.format));
        SetCtrlAttr(p, kNumSci, CtrlAttr::Precision, c.precision);
        SetCtrlValue(p, kNumSci, c.value);
        EXPECT_EQ(uiCtrlWidget(p, kNumSci)->findChild<QLineEdit *>()->text().toStdString(), c.shown) << c.value;
    }
}

// A number's range, step, precision, format or mode set again to what it is leaves the field as
// it is; set to something else, it shows at once. A range set again while the value lies outside
// it still brings the value inside.
TEST_F(Ui, NumberAttributesApplyWhenTheyChangeAndARangeSetAgainStillCoerces) {
    int p = gallery();
    QLineEdit *edit = uiCtrlWidget(p, kNumSci)->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    auto shown = [&] { return edit->text().toStdString() + (edit->isReadOnly() ? " read-only" : ""); };
    ASSERT_EQ(SetCtrlValue(p, kNumSci, 1.5), 0);
    const std::string before = shown();
    struct Case {
        CtrlAttr attr;
        double same, other;
        const char *shownOther;  // null: the text stays as it was
    } cases[] = {
        {CtrlAttr::MinValue, -10, 2, "2.000E+00"},  // the value follows a range that leaves it out
        {CtrlAttr::MaxValue, 10, 1, "1.000E+00"},
        {CtrlAttr::Increment, 0.05, 0.1, nullptr},
        {CtrlAttr::Precision, 3, 1, "1.5E+00"},
        {CtrlAttr::Format, double(UiNumFormat::Scientific), double(UiNumFormat::Floating), "1.500"},
        {CtrlAttr::Mode, double(UiCtrlMode::Hot), double(UiCtrlMode::Indicator), "1.500E+00 read-only"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.attr));
        double got = -1;
        EXPECT_EQ(SetCtrlAttr(p, kNumSci, c.attr, c.same), 0);
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(SetCtrlAttr(p, kNumSci, c.attr, c.other), 0);
        EXPECT_EQ(GetCtrlAttr(p, kNumSci, c.attr, &got), 0);
        EXPECT_EQ(got, c.other);
        EXPECT_EQ(shown(), c.shownOther ? c.shownOther : before);
        EXPECT_EQ(SetCtrlAttr(p, kNumSci, c.attr, c.same), 0);
        SetCtrlValue(p, kNumSci, 1.5);
        EXPECT_EQ(shown(), before);
    }
    // A value kept outside the range while coercing was off.
    SetCtrlAttr(p, kNumSci, CtrlAttr::CoerceRange, 0);
    SetCtrlValue(p, kNumSci, 50.0);
    SetCtrlAttr(p, kNumSci, CtrlAttr::CoerceRange, 1);
    double value = 0;
    GetCtrlValue(p, kNumSci, &value);
    ASSERT_EQ(value, 50.0);
    EXPECT_EQ(SetCtrlAttr(p, kNumSci, CtrlAttr::MaxValue, 10.0), 0);
    GetCtrlValue(p, kNumSci, &value);
    EXPECT_EQ(value, 10.0);
    EXPECT_EQ(shown(), "1.000E+01");
}

// Follows one child panel through a series of moves in which each step starts from the geometry
// the last one left. Positions are given as top, left and sizes as height, width, while QPoint
// takes x first, so the expected numbers swap places between the two.
TEST_F(Ui, OperatorDragsRaiseMoveAndSizeButGeometryFromCodeDoesNot) {
    int parent = keep(NewPanel(0, "Главная", 20, 20, 400, 600));
    int child = NewPanel(parent, "Окно", 60, 50, 100, 150);
    // Installed before the first display and not followed by a clear, so the emptiness checks
    // below also cover showing the panel.
    SetPanelAttr(child, PanelAttr::CallbackFunction, record);
    DisplayPanel(parent);
    DisplayPanel(child);
    ProcessSystemEvents();

    EXPECT_EQ(SetPanelPos(child, 80, 70), 0);
    EXPECT_EQ(SetPanelSize(child, 120, 160), 0);
    EXPECT_EQ(SetPanelAttr(child, PanelAttr::Left, 90), 0);
    // Move and resize notices may reach the layer only when the loop runs; without this the checks
    // for no event could pass too early.
    ProcessSystemEvents();
    EXPECT_TRUE(eventsOf(kEvPanelMove).empty());
    EXPECT_TRUE(eventsOf(kEvPanelSize).empty());
    int top = 0, left = 0, h = 0, w = 0;
    GetPanelAttr(child, PanelAttr::Top, &top);
    GetPanelAttr(child, PanelAttr::Left, &left);
    EXPECT_EQ(top, 80);
    EXPECT_EQ(left, 90);

    // The child's content sits inside a frame that carries the title bar and the sizing border, so
    // drags go to the frame's parts and not to the panel widget.
    QWidget *frame = uiPanelWidget(child)->parentWidget();
    auto *title = frame->findChild<QWidget *>("uiTitleBar");
    ASSERT_NE(title, nullptr);
    // Moves by 30 across and 20 down: left goes from 90 to 120 and top from 80 to 100. Two mouse
    // moves still make one event, as the event stands for the whole gesture.
    drag(title, QPoint(20, 10), QPoint(50, 30));
    EXPECT_EQ(eventsOf(kEvPanelMove).size(), 1u);
    EXPECT_TRUE(eventsOf(kEvPanelSize).empty());
    GetPanelAttr(child, PanelAttr::Top, &top);
    GetPanelAttr(child, PanelAttr::Left, &left);
    EXPECT_EQ(top, 100);
    EXPECT_EQ(left, 120);

    g_events.clear();
    // The last pixel inside the frame, since width and height themselves already lie outside.
    // Dragging it by 40,25 takes the width from 160 to 200 and the height from 120 to 145.
    QPoint corner(frame->width() - 1, frame->height() - 1);
    drag(frame, corner, corner + QPoint(40, 25));
    EXPECT_EQ(eventsOf(kEvPanelSize).size(), 1u);
    EXPECT_TRUE(eventsOf(kEvPanelMove).empty());
    GetPanelAttr(child, PanelAttr::Height, &h);
    GetPanelAttr(child, PanelAttr::Width, &w);
    EXPECT_EQ(h, 145);
    EXPECT_EQ(w, 200);

    // the operator cannot drag a child panel out of its parent
    drag(title, QPoint(20, 10), QPoint(2000, 2000));
    // h and w still hold 145 and 200 from the sizing step, as this drag changes the position only.
    // The limits 600 and 400 are the parent's width and height.
    GetPanelAttr(child, PanelAttr::Top, &top);
    GetPanelAttr(child, PanelAttr::Left, &left);
    EXPECT_LE(left + w, 600);
    EXPECT_LE(top + h, 400);

    // the close box raises the close event and the panel stays
    g_events.clear();
    auto *closeBox = title->findChild<QAbstractButton *>();
    ASSERT_NE(closeBox, nullptr);
    // click runs the handler before it returns, so the event is already recorded on the next line.
    // Closing is only a request: the program decides whether the panel goes.
    closeBox->click();
    EXPECT_EQ(eventsOf(kEvClose).size(), 1u);
    EXPECT_TRUE(IsPanel(child));

    // a panel that may not be moved stays put
    SetPanelAttr(child, PanelAttr::Movable, 0);
    g_events.clear();
    drag(title, QPoint(20, 10), QPoint(60, 40));
    int top2 = 0;
    GetPanelAttr(child, PanelAttr::Top, &top2);
    // Compared with the top read after the clamped drag, the last position the panel had.
    EXPECT_EQ(top2, top);
    EXPECT_TRUE(eventsOf(kEvPanelMove).empty());
}

// ---- Nested dispatch and deferred release ----

struct NestState {
    // The flags start at the value that fails the test: releasedDuringNested is true and the
    // others false, so a callback that never ran cannot pass for a good result. victimWidget is a
    // QPointer, which turns null when Qt deletes the widget and so shows the moment of real
    // destruction.
    int victim = 0, victimCtrl = 0;
    QPointer<QWidget> victimWidget;
    bool released = false, releasedDuringNested = true, deferredRan = false, victimDeadInNested = false;
};
// Global because the callback is installed without a data pointer, and the lambdas it posts
// capture nothing.
NestState g_nest;

// Acts as an outer callback that discards things, queues work and then runs the event loop inside
// itself. Deferred calls may run in that inner loop, but releases have to wait until this function
// has returned, since code further up the stack may still be using the widgets.
int nestingCallback(int panel, int control, int event, void *, int, int) {
    // Other events reach the same function; acting on them too would repeat the discards.
    if (event != kEvCommit) return 0;
    DiscardPanel(g_nest.victim);
    DiscardCtrl(panel, g_nest.victimCtrl);
    uiReleaseLater([] { g_nest.released = true; });
    PostDeferredCall([] {
        g_nest.deferredRan = true;
        // kNumInt is 2, and the page panel has a control 2 as well. A null widget therefore shows
        // that the panel's handle is dead, not that the control never existed. The handle dies at
        // once although the widgets are still there.
        g_nest.victimDeadInNested = !IsPanel(g_nest.victim) && uiCtrlWidget(g_nest.victim, kNumInt) == nullptr;
    });
    // The button's commit is the one callback in progress.
    EXPECT_EQ(uiCallbackDepth(), 1);
    // Run twice, so that a release which merely waited for the next pass of the loop would also be
    // caught.
    ProcessSystemEvents();
    ProcessSystemEvents();
    // Copied here because released becomes true as soon as this callback ends, and the test could
    // no longer tell the two moments apart.
    g_nest.releasedDuringNested = g_nest.released;
    // the discarded panel's widgets are still there while this callback runs
    EXPECT_FALSE(g_nest.victimWidget.isNull());
    (void)control;
    return 0;
}

TEST_F(Ui, DiscardsDuringANestedDispatchAreReleasedAfterTheOuterCallback) {
    int p = gallery();
    // The state is global, so leftovers of an earlier run in the same process are wiped.
    g_nest = {};
    g_nest.victim = LoadPanel(p, kPagePanel);
    g_nest.victimCtrl = kNumInt;
    g_nest.victimWidget = uiPanelWidget(g_nest.victim);
    SetCtrlAttr(p, kCommand, CtrlAttr::CallbackFunction, nestingCallback);
    // click returns only after the outer callback has ended. The checks that follow need no event
    // loop: the queued release must already have run by then.
    qobject_cast<QPushButton *>(uiCtrlWidget(p, kCommand))->click();
    EXPECT_TRUE(g_nest.deferredRan);
    EXPECT_TRUE(g_nest.victimDeadInNested);
    EXPECT_FALSE(g_nest.releasedDuringNested);
    EXPECT_TRUE(g_nest.released);
    EXPECT_EQ(uiCallbackDepth(), 0);
    EXPECT_FALSE(IsCtrl(p, kNumInt));
    EXPECT_FALSE(IsPanel(g_nest.victim));
    // The widgets themselves take one more pass of the loop before Qt has deleted them.
    ProcessSystemEvents();
    EXPECT_TRUE(g_nest.victimWidget.isNull());
}

int discardOwnPanel(int panel, int, int event, void *, int, int) {
    if (event == kEvCommit) DiscardPanel(panel);
    return 0;
}

// The button is still inside its own click when its panel goes, so deleting it at once would pull
// the object from under the running signal. The handle must be dead right after the click, and the
// widget gone after the next run of the loop.
TEST_F(Ui, ACallbackMayDiscardThePanelItRunsOn) {
    int p = LoadPanel(0, kPagePanel);
    DisplayPanel(p);
    SetCtrlAttr(p, 2, CtrlAttr::CallbackFunction, discardOwnPanel);
    QPointer<QWidget> button = uiCtrlWidget(p, 2);
    qobject_cast<QPushButton *>(button.data())->click();
    EXPECT_FALSE(IsPanel(p));
    ProcessSystemEvents();
    EXPECT_TRUE(button.isNull());
}

// Counts discard events over all controls that share the callback below; the test resets it.
int g_discardEvents = 0;
// Re-enters the discard code from within. For a control on the gallery it also discards kString, a
// sibling; on the page panel there is no control 5, so that call just fails.
int discardPanelOnDiscard(int panel, int, int event, void *, int, int) {
    if (event != kEvDiscard) return 0;
    ++g_discardEvents;
    DiscardPanel(panel);  // again, from inside its own discard
    DiscardCtrl(panel, kString);
    return 0;
}

// One call starts a chain: discarding kNumSci raises its discard event, whose callback discards
// the whole panel, which in turn raises the event for kNumInt and for the child's button, and
// these try again. The first call still has to return 0 although its panel vanished underneath it.
TEST_F(Ui, DiscardEventsMayDiscardAgainWithoutHarm) {
    int p = LoadPanel(0, kPanel);
    int child = LoadPanel(p, kPagePanel);
    g_discardEvents = 0;
    SetCtrlCallback(p, kNumInt, discardPanelOnDiscard, nullptr);
    SetCtrlCallback(p, kNumSci, discardPanelOnDiscard, nullptr);
    SetCtrlCallback(child, 2, discardPanelOnDiscard, nullptr);
    EXPECT_EQ(DiscardCtrl(p, kNumSci), 0);
    EXPECT_FALSE(IsPanel(p));
    EXPECT_FALSE(IsPanel(child));
    EXPECT_EQ(DiscardPanel(p), kUiBadPanel);
    ProcessSystemEvents();
    // A lower bound, as the test fixes only that the nested discards reached further controls and
    // not how many calls that takes.
    EXPECT_GE(g_discardEvents, 2);
}

// Shows that posting never runs the call on the spot, not even from the loop thread, and that
// calls run in the order of posting.
TEST_F(Ui, DeferredCallsRunOnTheLoopThreadWhenTheLoopNextRuns) {
    std::vector<int> order;
    std::thread::id loopThread = std::this_thread::get_id(), ranOn;
    PostDeferredCall([&] { order.push_back(1); });
    std::thread t([&] {
        PostDeferredCall([&] {
            order.push_back(2);
            ranOn = std::this_thread::get_id();
        });
    });
    // Joining before the loop runs fixes the order as 1, 2 and makes it valid to read the vector
    // here without a lock.
    t.join();
    EXPECT_TRUE(order.empty());
    ProcessSystemEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, loopThread);
    // The other form of the call takes a plain function and a pointer. The pointer is used later,
    // when the loop runs, so what it points to must still exist then.
    static int data = 0;
    EXPECT_EQ(PostDeferredCall([](void *d) { *static_cast<int *>(d) = 9; }, &data), 0);
    ProcessSystemEvents();
    EXPECT_EQ(data, 9);
}

// A call from another thread checks its target at once but applies the change later. The bad
// handle is reported to the caller straight away, while the good calls return 0 before anything
// has changed.
TEST_F(Ui, ValuesSetFromAnotherThreadArriveOnTheLoopThread) {
    int p = gallery();
    int st[3] = {};
    std::thread t([&] {
        EXPECT_FALSE(UiIsEventLoopThread());
        st[0] = SetCtrlValue(p, kNumInt, 77);
        st[1] = SetCtrlAttr(p, kNumInt, CtrlAttr::LabelText, "Из потока");
        // Handles count up from a small start, so this one is far beyond those given out so far.
        st[2] = SetCtrlValue(p + 100000, kNumInt, 1);
    });
    t.join();
    EXPECT_EQ(st[0], 0);
    EXPECT_EQ(st[1], 0);
    EXPECT_EQ(st[2], kUiBadPanel);
    int v = 0;
    GetCtrlValue(p, kNumInt, &v);
    // Still the default of the resource, although the thread has already been told that the call
    // succeeded.
    EXPECT_EQ(v, 5) << "nothing changes before the event loop runs";
    ProcessSystemEvents();
    GetCtrlValue(p, kNumInt, &v);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(uiCtrlWidget(p, kNumInt)->findChild<QLineEdit *>()->text().toStdString(), "77");
    std::string label;
    GetCtrlAttr(p, kNumInt, CtrlAttr::LabelText, &label);
    EXPECT_EQ(label, "Из потока");
}

// ---- Popups ----

TEST_F(Ui, TheAnswerHookAnswersQuestionBoxesWithEachButtonEnterAndEsc) {
    // One way of answering and the button number expected. The button field counts only for a
    // direct press and is 0 otherwise. Enter with the default button 2 gives 2, and Escape with
    // the cancel button 1 gives 1, so neither key is tied to a fixed side.
    struct Case {
        UiPopupAnswer::Press press;
        int button, enter, escape, expect;
    } cases[] = {
        {UiPopupAnswer::Button, 1, 1, 2, 1}, {UiPopupAnswer::Button, 2, 1, 2, 2}, {UiPopupAnswer::Enter, 0, 1, 2, 1},
        {UiPopupAnswer::Enter, 0, 2, 1, 2},  {UiPopupAnswer::Escape, 0, 1, 2, 2}, {UiPopupAnswer::Escape, 0, 1, 1, 1},
    };
    for (auto &c : cases) {
        SetPopupHook([&](const UiPopup &) {
            UiPopupAnswer a;
            a.press = c.press;
            a.button = c.button;
            return a;
        });
        // The history grows with each popup; clearing it lets the next check demand exactly one
        // entry.
        ClearPopupHistory();
        EXPECT_EQ(QuestionPopup("ЗАРВИК", "Завершить работу?", "Да", "Нет", c.enter, c.escape), c.expect);
        ASSERT_EQ(PopupHistory().size(), 1u);
        const UiPopup &pp = PopupHistory()[0];
        EXPECT_EQ(pp.kind, UiPopupKind::Question);
        EXPECT_EQ(pp.title, "ЗАРВИК");
        EXPECT_EQ(pp.text, "Завершить работу?");
        EXPECT_EQ(pp.buttons, (std::vector<std::string>{"Да", "Нет"}));
    }
    // The hook of the last case is still in place and answers with Escape. A box with a single
    // button gives 1 for that as well.
    EXPECT_EQ(MessagePopup("ЗАРВИК", "Готово"), 1);
    EXPECT_EQ(PopupHistory().back().buttons, std::vector<std::string>{"OK"});
}

TEST_F(Ui, FilePopupsReportNewOrExistingFilesAndRememberTheDirectory) {
    fs::path dir = fs::temp_directory_path() / ("ui_files_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "old.cfg") << "x";
    std::string answer;
    SetPopupHook([&](const UiPopup &) {
        UiPopupAnswer a;
        a.press = answer.empty() ? UiPopupAnswer::Escape : UiPopupAnswer::Button;
        a.path = answer;
        return a;
    });
    std::string path;
    answer = (dir / "old.cfg").string();
    EXPECT_EQ(FileOpenPopup(dir.c_str(), "", "*.cfg", "Открыть", &path), kFileExisting);
    EXPECT_EQ(path, answer);
    EXPECT_EQ(LastPopupDirectory(), dir.string());
    answer = "new.cfg";  // relative to the start directory
    EXPECT_EQ(FileSavePopup("", "new.cfg", "*.cfg", "Сохранить", &path), kFileNew);
    EXPECT_EQ(PopupHistory().back().startDir, dir.string());
    EXPECT_EQ(PopupHistory().back().defaultName, "new.cfg");
    EXPECT_EQ(path, (dir / "new.cfg").string());
    answer.clear();
    EXPECT_EQ(FileOpenPopup("", "", "*.cfg", "Открыть", &path), kFileNone);
    EXPECT_EQ(path, "");
    // a dialog that could not be shown is a failure, not a cancel
    SetPopupHook([&](const UiPopup &) {
        UiPopupAnswer a;
        a.failed = true;
        a.path = (dir / "old.cfg").string();
        return a;
    });
    EXPECT_EQ(FileOpenPopup("", "", "*.cfg", "Открыть", &path), kUiFailed);
    EXPECT_EQ(path, "");
    fs::remove_all(dir);
}

TEST_F(Ui, ScreensAndTheNormalGeometryOfAWindow) {
    const std::vector<UiArea> real = GetScreenAreas();
    ASSERT_FALSE(real.empty());
    EXPECT_GT(real[0].width, 0);
    SetScreenAreas({{0, 0, 1000, 1600}, {0, 1600, 1080, 1920}});
    ASSERT_EQ(GetScreenAreas().size(), 2u);
    EXPECT_EQ(GetScreenAreas()[1].left, 1600);
    SetScreenAreas({});
    EXPECT_EQ(GetScreenAreas().size(), real.size());

    int p = keep(NewPanel(0, "Окно", 40, 50, 200, 300));
    DisplayPanel(p);
    ProcessSystemEvents();
    auto normal = [&] {
        int t = 0, l = 0, h = 0, w = 0;
        GetPanelAttr(p, PanelAttr::NormalTop, &t);
        GetPanelAttr(p, PanelAttr::NormalLeft, &l);
        GetPanelAttr(p, PanelAttr::NormalHeight, &h);
        GetPanelAttr(p, PanelAttr::NormalWidth, &w);
        return std::vector<int>{t, l, h, w};
    };
    EXPECT_EQ(normal(), (std::vector<int>{40, 50, 200, 300}));
    EXPECT_EQ(SetPanelAttr(p, PanelAttr::NormalWidth, 10), kUiBadAttribute);
    // The window system maximises the window: its state follows, its normal geometry stays.
    uiPanelWidget(p)->window()->showMaximized();
    ProcessSystemEvents();
    int state = -1, width = 0;
    GetPanelAttr(p, PanelAttr::WindowState, &state);
    EXPECT_EQ(state, 2);
    GetPanelAttr(p, PanelAttr::Width, &width);
    EXPECT_GT(width, 300);
    EXPECT_EQ(normal(), (std::vector<int>{40, 50, 200, 300}));
    uiPanelWidget(p)->window()->showNormal();
    ProcessSystemEvents();
    GetPanelAttr(p, PanelAttr::WindowState, &state);
    EXPECT_EQ(state, 0);
}

TEST_F(Ui, TheToolkitsOwnTextsFollowTheChosenLanguage) {
    EXPECT_EQ(UseToolkitLanguage("ru"), kUiOk);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Перейти к:");
    EXPECT_EQ(UseToolkitLanguage("xx"), kUiNotFound);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Look in:");
    EXPECT_EQ(UseToolkitLanguage("ru"), kUiOk);
    EXPECT_EQ(UseToolkitLanguage("en"), kUiOk);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Look in:");
}

// ---- Menus ----

std::vector<std::pair<int, int>> g_menuCalls;  // item, panel
// Notes the item and the panel the menu was used on. The fixture does not clear the list, so a
// test does so before it counts.
void menuCallback(int, int item, void *, int panel) { g_menuCalls.emplace_back(item, panel); }

// The numbers matter because programs keep menu ids as constants. The resource uses 2 to 10, and
// each addition takes the next number even after a deletion.
TEST_F(Ui, MenuIdsFollowWalkOrderAndAdditionsTakeTheNextUnusedId) {
    int bar = LoadMenuBar(0, kBar);
    ASSERT_GT(bar, 0);
    std::vector<int> ids;
    // Menu 0 asks for the whole bar, in which each submenu's contents follow the submenu itself.
    EXPECT_EQ(GetMenuBarItems(bar, 0, &ids), 9);
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    int checked = 0, sub = 0;
    GetMenuAttr(bar, 10, MenuAttr::Checked, &checked);
    EXPECT_EQ(checked, 1);
    GetMenuAttr(bar, 4, MenuAttr::SubmenuId, &sub);
    EXPECT_EQ(sub, 5);

    // Goes into menu 2 in front of item 8. Its id 11 is discarded straight away so that the next
    // addition can show that the number is not given out again.
    int a = NewMenuItem(bar, 2, "Новый", 8, menuCallback);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(DiscardMenuItem(bar, a), 0);
    int m = NewMenu(bar, "Вид");
    EXPECT_EQ(m, 12) << "a deleted id is never given again";
    int sep = InsertMenuSeparator(bar, m);
    int item = NewMenuItem(bar, m, "Сетка", -1, menuCallback);
    int s = NewSubMenu(bar, item);
    int inner = NewMenuItem(bar, s, "Мелкая", -1, menuCallback);
    // Menus, separators, items and submenus all draw from the same sequence.
    EXPECT_EQ(std::vector<int>({sep, item, s, inner}), std::vector<int>({13, 14, 15, 16}));
    GetMenuBarItems(bar, 0, &ids);
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16}));
    // Asking for one menu lists its direct children, the separator 7 included, but not submenu 5
    // or item 6, which lie deeper.
    GetMenuBarItems(bar, 2, &ids);
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 7, 8}));
    // an item inserted before another stands before it
    int before = NewMenuItem(bar, 2, "Перед выходом", 8);
    GetMenuBarItems(bar, 2, &ids);
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 7, before, 8}));

    // pop-up: the hook chooses an item of a submenu; its callback gets the panel
    int p = gallery();
    SetMenuAttr(bar, 6, MenuAttr::CallbackFunction, menuCallback);
    SetPopupHook([](const UiPopup &pp) {
        UiPopupAnswer ans;
        ans.press = UiPopupAnswer::Button;
        // The hook chooses by the popup's title: 6 for the file menu and 0, no choice, for any
        // other.
        ans.button = pp.title == "Файл" ? 6 : 0;
        return ans;
    });
    g_menuCalls.clear();
    // Item 6 sits two levels down, in the submenu of item 4, and still counts as part of menu 2.
    EXPECT_EQ(RunPopupMenu(bar, 2, p, 10, 10), 6);
    EXPECT_EQ(g_menuCalls, (std::vector<std::pair<int, int>>{{6, p}}));
    EXPECT_EQ(GetMenuBarEventPanel(), p);
    EXPECT_EQ(PopupHistory().back().kind, UiPopupKind::Menu);
    SetMenuAttr(bar, 6, MenuAttr::Dimmed, 1);
    EXPECT_EQ(RunPopupMenu(bar, 2, p, 10, 10), 0) << "a dimmed item cannot be chosen";
    EXPECT_EQ(RunPopupMenu(bar, 12, p, 10, 10), 0) << "an item outside the menu is no choice";
    // Neither of the two calls that returned 0 may have run a callback, so the count is still the
    // one from the first popup.
    EXPECT_EQ(g_menuCalls.size(), 1u);
    // The bar was loaded without a panel, so the fixture does not clean it up.
    DiscardMenuBar(bar);
    EXPECT_FALSE(IsMenuBar(bar));
}

TEST_F(Ui, AMenuBarInAPanelCallsBackWithThatPanel) {
    int p = gallery();
    int bar = LoadMenuBar(p, kBar);
    ASSERT_GT(bar, 0);
    EXPECT_EQ(GetPanelMenuBar(p), bar);
    int h = 0;
    GetPanelAttr(p, PanelAttr::MenuBarHeight, &h);
    // The real height depends on font and style, so the test asks only that the bar takes up
    // visible room.
    EXPECT_GT(h, 10);
    SetMenuAttr(bar, 3, MenuAttr::CallbackFunction, menuCallback);
    g_menuCalls.clear();
    auto *menuBar = uiPanelWidget(p)->findChild<QMenuBar *>();
    ASSERT_NE(menuBar, nullptr);
    QAction *open = nullptr;
    // Goes through the Qt actions of the first menu by their text, to start the item the way the
    // operator would and not through the layer.
    for (QAction *a : menuBar->actions().first()->menu()->actions())
        if (a->text() == QString::fromUtf8("Открыть")) open = a;
    ASSERT_NE(open, nullptr);
    open->trigger();
    EXPECT_EQ(g_menuCalls, (std::vector<std::pair<int, int>>{{3, p}}));
    EXPECT_EQ(GetMenuBarEventPanel(), p);
    // checked marks belong to the program: choosing an item leaves them
    int checked = -1;
    SetMenuAttr(bar, 3, MenuAttr::Checked, 1);
    // Qt flips a checkable action by itself when it is triggered, so the layer has to put the mark
    // back. Both the layer's value and the Qt action are checked, as they could drift apart.
    open->trigger();
    GetMenuAttr(bar, 3, MenuAttr::Checked, &checked);
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(open->isChecked());
}

// ---- Handles ----

TEST_F(Ui, DeadAndForeignHandlesGiveErrorsAndChangeNothing) {
    int p = gallery();
    int dead = LoadPanel(0, kPagePanel);
    DiscardPanel(dead);
    int bar = LoadMenuBar(0, kBar);
    int deadBar = LoadMenuBar(0, kBar);
    DiscardMenuBar(deadBar);
    std::string s;
    int i = 0;
    double d = 0;
    std::vector<int> v;
    struct Case {
        const char *what;
        std::function<int()> call;
    } cases[] = {
        {"display dead", [&] { return DisplayPanel(dead); }},
        {"discard dead", [&] { return DiscardPanel(dead); }},
        {"menu bar as panel", [&] { return SetPanelAttr(bar, PanelAttr::Top, 5); }},
        {"panel as menu bar", [&] { return SetMenuAttr(p, 2, MenuAttr::Checked, 1); }},
        {"dead menu bar", [&] { return NewMenuItem(deadBar, 2, "x"); }},
        {"no such item", [&] { return SetMenuAttr(bar, 99, MenuAttr::Checked, 1); }},
        {"value of dead", [&] { return SetCtrlValue(dead, 2, 1); }},
        {"no such control", [&] { return SetCtrlValue(p, 999, 1); }},
        {"read no such control", [&] { return GetCtrlValue(p, 999, &i); }},
        {"attr of zero", [&] { return GetCtrlAttr(0, 2, CtrlAttr::Top, &i); }},
        {"ring op on numeric", [&] { return InsertRingItem(p, kNumInt, -1, "x", 1.0); }},
        {"table op on tree", [&] { return InsertTableRows(p, kTree, -1, 1); }},
        {"cell outside", [&] { return SetTableCellValue(p, kTable, 9, 9, 1.0); }},
        {"tree item outside", [&] { return SetTreeItemAttr(p, kTree, 5, TreeAttr::Marked, 1); }},
        {"text line outside", [&] { return GetTextBoxLine(p, kTextBox, 3, &s); }},
        {"tab page outside", [&] { return SetTabPageAttr(p, kTab, 7, TabAttr::Label, "x"); }},
        {"duplicate to dead", [&] { return DuplicateCtrl(p, kCommand, dead, nullptr, 0, 0); }},
        {"discard control twice",
         [&] {
             DiscardCtrl(p, kColor);
             return DiscardCtrl(p, kColor);
         }},
        {"children of dead", [&] { return GetChildPanels(dead, &v); }},
        {"print dead", [&] { return PrintPanel(dead, "/tmp/never.pdf"); }},
        {"image of dead", [&] { return SavePanelImage(dead, "/tmp/never.png"); }},
        {"bad attribute type", [&] { return SetCtrlAttr(p, kNumInt, CtrlAttr::LabelText, 5); }},
        {"ring item outside", [&] { return GetRingItemValue(p, kRing, 17, &d); }},
        {"menu bar into dead", [&] { return LoadMenuBar(dead, kBar); }},
        {"panel into dead", [&] { return LoadPanel(dead, kPagePanel); }},
        {"unknown resource", [&] { return LoadPanel(0, 4242); }},
        {"event to dead", [&] { return uiRaiseCtrlEvent(dead, 2, kEvCommit); }},
    };
    for (auto &c : cases) EXPECT_LT(c.call(), 0) << c.what;
    int top = 0;
    GetPanelAttr(p, PanelAttr::Top, &top);
    EXPECT_NE(top, 5);
    EXPECT_EQ(uiPanelWidget(dead), nullptr);
    EXPECT_EQ(uiPanelOfWidget(nullptr), 0);
    DiscardMenuBar(bar);
}

// Each round discards what it made before the next begins, so a scheme that recycled freed numbers
// would hand out one already seen. Panels, menu bars and bare handles are mixed, as a number has
// to be unique across all of them.
TEST_F(Ui, HandlesComeFromOneCounterAndAreNeverReused) {
    std::vector<int> seen;
    for (int round = 0; round < 3; ++round) {
        int p = LoadPanel(0, kPagePanel);
        int b = LoadMenuBar(0, kBar);
        int n = NewPanel(p, "", 0, 0, 10, 10);
        int t = uiNewHandle();
        for (int h : {p, b, n, t}) {
            EXPECT_GT(h, 0);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), h), 0) << h;
            seen.push_back(h);
        }
        DiscardPanel(p);
        DiscardMenuBar(b);
        EXPECT_FALSE(IsPanel(n)) << "children go with their parent";
    }
}

// ---- Lists ----

TEST_F(Ui, RingsTakeItemsAtRunTimeWithDuplicateValues) {
    int p = gallery();
    ClearRing(p, kRing);
    // Starts at -2, as -1 is the answer expected for an empty ring and must really be written.
    int i = -2;
    GetRingIndex(p, kRing, &i);
    EXPECT_EQ(i, -1);
    double d = 0;
    // With nothing selected there is no value to give, so the read fails and does not invent one.
    EXPECT_EQ(GetCtrlValue(p, kRing, &d), kUiBadValue);
    EXPECT_EQ(InsertRingItem(p, kRing, -1, "C1", 1.0), 0);
    EXPECT_EQ(InsertRingItem(p, kRing, -1, "C2", 2.0), 1);
    // The list is now "-" 2, C1 1, C2 2. C1 was selected at index 0 and has moved to 1 with its
    // item; the value 2 occurs at indices 0 and 2, and the first wins below.
    EXPECT_EQ(InsertRingItem(p, kRing, 0, "-", 2.0), 0);
    GetRingIndex(p, kRing, &i);
    EXPECT_EQ(i, 1) << "the selected item stays selected when one is inserted before it";
    EXPECT_EQ(SetCtrlValue(p, kRing, 2.0), 0);
    GetRingIndex(p, kRing, &i);
    EXPECT_EQ(i, 0) << "the first item with the value";
    GetRingIndexFromValue(p, kRing, 1.0, &i);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(GetRingIndexFromValue(p, kRing, 7.0, &i), kUiNotFound);
    // For replacing, -1 means the last item, here C2 at index 2.
    EXPECT_EQ(ReplaceRingItem(p, kRing, -1, "C3", 3.0), 2);
    std::string s;
    GetRingItemLabel(p, kRing, 2, &s);
    EXPECT_EQ(s, "C3");
    SetRingIndex(p, kRing, 2);
    // Removes two items from index 0 on. Only C3 remains, and it keeps its selection although its
    // index drops from 2 to 0.
    EXPECT_EQ(DeleteRingItems(p, kRing, 0, 2), 0);
    int n = 0;
    GetNumRingItems(p, kRing, &n);
    EXPECT_EQ(n, 1);
    GetCtrlValue(p, kRing, &d);
    EXPECT_EQ(d, 3.0);
    // Checks that the Qt box was kept in step with the layer's own list.
    auto *box = qobject_cast<QComboBox *>(uiCtrlWidget(p, kRing));
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->currentText().toStdString(), "C3");
    // a string ring compares texts, a pointer ring pointer-sized values
    EXPECT_EQ(InsertRingItem(p, kStrRing, -1, "Третий", "third"), 2);
    EXPECT_EQ(InsertRingItem(p, kStrRing, -1, "x", 1.0), kUiBadValue);
    EXPECT_EQ(SetCtrlValue(p, kStrRing, "third"), 0);
    GetCtrlValue(p, kStrRing, &s);
    EXPECT_EQ(s, "third");
    int ptrRing = NewCtrl(p, UiKind::Ring, UiDataType::Pointer, "Указатель", 300, 648);
    // Two objects give two distinct addresses to use as values; they travel as intptr_t because
    // the value calls take numbers and not pointers.
    static int a = 0, b = 0;
    InsertRingItem(p, ptrRing, -1, "a", reinterpret_cast<intptr_t>(&a));
    InsertRingItem(p, ptrRing, -1, "b", reinterpret_cast<intptr_t>(&b));
    EXPECT_EQ(SetCtrlValue(p, ptrRing, reinterpret_cast<intptr_t>(&b)), 0);
    intptr_t got = 0;
    GetCtrlValue(p, ptrRing, &got);
    EXPECT_EQ(got, reinterpret_cast<intptr_t>(&b));
}

TEST_F(Ui, TablesHaveTypedCellsColoursSelectionAndCellEvents) {
    int p = gallery();
    SetCtrlAttr(p, kTable, CtrlAttr::CallbackFunction, record);
    EXPECT_EQ(InsertTableRows(p, kTable, -1, 2), 4);
    EXPECT_EQ(InsertTableColumns(p, kTable, 2, 1, UiCellType::Numeric), 2);
    int rows = 0, cols = 0;
    GetNumTableRows(p, kTable, &rows);
    GetNumTableColumns(p, kTable, &cols);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(cols, 4);
    std::string s;
    GetTableColumnAttr(p, kTable, 3, ColumnAttr::Title, &s);
    EXPECT_EQ(s, "Значение") << "columns after the inserted one move right";

    SetTableCellAttr(p, kTable, 2, 3, CellAttr::MinValue, 0.0);
    SetTableCellAttr(p, kTable, 2, 3, CellAttr::MaxValue, 5.0);
    EXPECT_EQ(SetTableCellValue(p, kTable, 2, 3, 7.25), 0);
    double d = 0;
    GetTableCellValue(p, kTable, 2, 3, &d);
    EXPECT_EQ(d, 5.0) << "a cell's range holds";
    GetTableCellValue(p, kTable, 2, 3, &s);
    EXPECT_EQ(s, "5.000");
    SetTableCellAttr(p, kTable, 2, 3, CellAttr::Precision, 1);
    GetTableCellValue(p, kTable, 2, 3, &s);
    EXPECT_EQ(s, "5.0");
    EXPECT_EQ(SetTableCellValue(p, kTable, 1, 1, "Среднее"), 0);
    GetTableCellValue(p, kTable, 1, 1, &s);
    EXPECT_EQ(s, "Среднее");
    EXPECT_EQ(SetTableCellValue(p, kTable, 1, 3, "текст"), kUiBadValue) << "numeric cell";
    EXPECT_EQ(GetTableCellValue(p, kTable, 1, 1, &d), kUiBadValue) << "text cell";

    SetTableCellAttr(p, kTable, -1, 1, CellAttr::BackColor, 0xFFE0E0);
    int colour = 0;
    GetTableCellAttr(p, kTable, 5, 1, CellAttr::BackColor, &colour);
    EXPECT_EQ(colour, 0xFFE0E0);
    SetTableRowAttr(p, kTable, 2, RowAttr::Label, "C2");
    SetTableRowAttr(p, kTable, 2, RowAttr::LabelColor, 0xFF0000);
    GetTableRowAttr(p, kTable, 2, RowAttr::Label, &s);
    EXPECT_EQ(s, "C2");
    GetTableRowAttr(p, kTable, 2, RowAttr::LabelColor, &colour);
    EXPECT_EQ(colour, 0xFF0000);

    EXPECT_EQ(SetTableSelection(p, kTable, 2, 1, 3, 2), 0);
    int t = 0, l = 0, b = 0, r = 0;
    GetTableSelection(p, kTable, &t, &l, &b, &r);
    EXPECT_EQ(std::vector<int>({t, l, b, r}), std::vector<int>({2, 1, 3, 2}));
    SetTableSelection(p, kTable, 0, 0, 0, 0);
    GetTableSelection(p, kTable, &t, &l, &b, &r);
    EXPECT_EQ(t + l + b + r, 0);

    // a click on a cell tells the callback the cell
    auto *tw = qobject_cast<QTableWidget *>(uiCtrlWidget(p, kTable));
    tw->scrollToItem(tw->item(1, 2));
    ProcessSystemEvents();
    QRect cell = tw->visualRect(tw->model()->index(1, 2));
    g_events.clear();
    mouse(tw->viewport(), QEvent::MouseButtonPress, cell.center(), Qt::RightButton, Qt::RightButton);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events[0].event, kEvRightClick);
    EXPECT_EQ(g_events[0].d1, 2);
    EXPECT_EQ(g_events[0].d2, 3);
    // a click on the table's headers or its scroll bar, beside the cells: no cell
    for (QWidget *beside :
         std::initializer_list<QWidget *>{tw->horizontalHeader(), tw->verticalHeader(), tw->verticalScrollBar()}) {
        g_events.clear();
        mouse(beside, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
        mouse(beside, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
        ASSERT_FALSE(g_events.empty()) << beside->metaObject()->className();
        EXPECT_EQ(g_events[0].d1, 0);
        EXPECT_EQ(g_events[0].d2, 0);
    }
    QPoint inPanel = tw->viewport()->mapTo(uiPanelWidget(p), cell.center());
    GetTableCellFromPoint(p, kTable, inPanel.y(), inPanel.x(), &t, &l);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(l, 3);

    // the operator edits an editable numeric cell: the value is parsed, coerced and committed
    SetTableCellAttr(p, kTable, 2, 3, CellAttr::Mode, int(UiCtrlMode::Normal));
    g_events.clear();
    tw->item(1, 2)->setText("3,5");
    GetTableCellValue(p, kTable, 2, 3, &d);
    EXPECT_EQ(d, 3.5);
    ASSERT_EQ(eventsOf(kEvCommit).size(), 1u);
    EXPECT_EQ(DeleteTableRows(p, kTable, 1, -1), 0);
    GetNumTableRows(p, kTable, &rows);
    EXPECT_EQ(rows, 0);
}

// Rows inserted or deleted in the middle of a table: the cells and row labels around them keep
// their order, and new rows hold empty cells of their columns' types.
TEST_F(Ui, TableRowsInsertedAndDeletedInTheMiddleKeepTheRowsAround) {
    struct Step {
        const char *name;
        std::function<int(int)> change;  // on panel p
        std::vector<std::string> names;  // column 1 of every row, "" for a new row
    };
    const Step steps[] = {
        {"three before row 2", [](int p) { return InsertTableRows(p, kTable, 2, 3); }, {"a", "", "", "", "b", "c"}},
        {"two from row 3", [](int p) { return DeleteTableRows(p, kTable, 3, 2); }, {"a", "", "b", "c"}},
        {"one at the end", [](int p) { return InsertTableRows(p, kTable, -1, 1); }, {"a", "", "b", "c", ""}},
        {"from row 2 to the end", [](int p) { return DeleteTableRows(p, kTable, 2, -1); }, {"a"}},
    };
    int p = gallery();
    const char *names[] = {"a", "b", "c"};
    for (int row = 1; row <= 3; ++row) {
        SetTableCellValue(p, kTable, row, 1, names[row - 1]);
        SetTableCellValue(p, kTable, row, 2, 1.5 * row);
        SetTableRowAttr(p, kTable, row, RowAttr::Label, (std::string("r") + names[row - 1]).c_str());
    }
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_GE(step.change(p), 0);
        int rows = 0;
        GetNumTableRows(p, kTable, &rows);
        ASSERT_EQ(rows, int(step.names.size()));
        for (int row = 1; row <= rows; ++row) {
            const std::string &name = step.names[size_t(row - 1)];
            std::string text, label;
            GetTableCellValue(p, kTable, row, 1, &text);
            EXPECT_EQ(text, name) << "row " << row;
            double value = -1;
            GetTableCellValue(p, kTable, row, 2, &value);
            const double expected = name.empty() ? 0.0 : 1.5 * (name[0] - 'a' + 1);
            EXPECT_EQ(value, expected) << "row " << row;
            GetTableCellValue(p, kTable, row, 2, &text);
            if (name.empty()) EXPECT_EQ(text, "0.000") << "row " << row;
            GetTableRowAttr(p, kTable, row, RowAttr::Label, &label);
            if (!name.empty()) EXPECT_EQ(label, "r" + name) << "row " << row;
        }
    }
}

// Items are addressed by their place in display order, which changes whenever one is inserted
// above them.
TEST_F(Ui, TreesKeepHierarchyMarksResultMarksAndValues) {
    int p = gallery();
    int root = InsertTreeItem(p, kTree, -1, -1, "Модуль", 100);
    int a = InsertTreeItem(p, kTree, root, -1, "Память", 101);
    int b = InsertTreeItem(p, kTree, root, -1, "Каналы", 102);
    // Position 0 puts the item in front of its siblings, so it gets index 1 while the two before
    // it move to 2 and 3. From here on a and b hold outdated numbers, and the test uses 2 and 3
    // instead.
    int first = InsertTreeItem(p, kTree, root, 0, "Питание", 103);
    EXPECT_EQ(std::vector<int>({root, a, b, first}), std::vector<int>({0, 1, 2, 1}));
    int n = 0;
    GetNumTreeItems(p, kTree, &n);
    EXPECT_EQ(n, 4);
    std::string s;
    GetTreeItemAttr(p, kTree, 2, TreeAttr::Label, &s);
    EXPECT_EQ(s, "Память") << "indices follow display order";
    intptr_t v = 0;
    GetTreeItemAttr(p, kTree, 3, TreeAttr::Value, &v);
    EXPECT_EQ(v, 102);
    // Starts at a number that is no item here, so reading 0 proves that the root's index was
    // written.
    int parent = 5;
    GetTreeItemAttr(p, kTree, 3, TreeAttr::Parent, &parent);
    EXPECT_EQ(parent, 0);
    SetTreeItemAttr(p, kTree, 2, TreeAttr::Marked, 1);
    SetTreeItemAttr(p, kTree, 2, TreeAttr::ResultMark, 1);
    SetTreeCellText(p, kTree, 2, 1, "Не прошла");
    int marked = 0, mark = 0;
    GetTreeItemAttr(p, kTree, 2, TreeAttr::Marked, &marked);
    GetTreeItemAttr(p, kTree, 2, TreeAttr::ResultMark, &mark);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(mark, 1);
    auto *tree = qobject_cast<QTreeWidget *>(uiCtrlWidget(p, kTree));
    // Index 2 in display order is the root's second child, hence child 1 in Qt's count.
    QTreeWidgetItem *item = tree->topLevelItem(0)->child(1);
    EXPECT_EQ(item->checkState(0), Qt::Checked);
    EXPECT_FALSE(item->icon(0).isNull());
    EXPECT_EQ(item->text(1).toStdString(), "Не прошла");
    // the operator's check reaches the callback with the item and its state
    SetCtrlAttr(p, kTree, CtrlAttr::CallbackFunction, record);
    g_events.clear();
    // Checked on the Qt item, as a click would do it. It is the third child, display index 3; d1
    // carries that index and d2 the new state.
    tree->topLevelItem(0)->child(2)->setCheckState(0, Qt::Checked);
    ASSERT_EQ(eventsOf(kEvMarkStateChange).size(), 1u);
    EXPECT_EQ(g_events.back().d1, 3);
    EXPECT_EQ(g_events.back().d2, 1);
    EXPECT_EQ(DeleteTreeItem(p, kTree, 0), 0);
    GetNumTreeItems(p, kTree, &n);
    EXPECT_EQ(n, 0) << "an item goes with its children";
}

TEST_F(Ui, TextBoxesCountAppendAndDeleteLines) {
    int p = gallery();
    // Starts at -1, so that the 0 expected for the empty box must really come from the call.
    int n = -1;
    GetNumTextBoxLines(p, kTextBox, &n);
    EXPECT_EQ(n, 0);
    for (int i = 0; i < 30; ++i) AppendTextBoxLine(p, kTextBox, ("Строка " + std::to_string(i)).c_str());
    GetNumTextBoxLines(p, kTextBox, &n);
    EXPECT_EQ(n, 30);
    // The line in front shifts the others by one, so index 30 now holds "Строка 29" and there are
    // 31 lines.
    InsertTextBoxLine(p, kTextBox, 0, "Заголовок");
    std::string s;
    GetTextBoxLine(p, kTextBox, 0, &s);
    EXPECT_EQ(s, "Заголовок");
    GetTextBoxLine(p, kTextBox, 30, &s);
    EXPECT_EQ(s, "Строка 29");
    DeleteTextBoxLines(p, kTextBox, 1, 10);
    GetNumTextBoxLines(p, kTextBox, &n);
    EXPECT_EQ(n, 21);
    ProcessSystemEvents();
    EXPECT_EQ(SetCtrlAttr(p, kTextBox, CtrlAttr::FirstVisibleLine, 15), 0);
    int first = 0;
    GetCtrlAttr(p, kTextBox, CtrlAttr::FirstVisibleLine, &first);
    // How far the box can scroll depends on the font and its height, so the test asks only that it
    // moved.
    EXPECT_GT(first, 0);
    ClearTextBox(p, kTextBox);
    GetNumTextBoxLines(p, kTextBox, &n);
    EXPECT_EQ(n, 0);
}

TEST_F(Ui, TabPagesArePanelsWithLabelsPicturesAndAnActivePage) {
    int p = gallery();
    int n = 0;
    GetNumTabPages(p, kTab, &n);
    EXPECT_EQ(n, 2);
    int page0 = 0, page1 = 0;
    // Page indices count from 0, unlike those of the table.
    GetTabPagePanel(p, kTab, 0, &page0);
    GetTabPagePanel(p, kTab, 1, &page1);
    EXPECT_TRUE(IsCtrl(page0, 2)) << "the resource panel is loaded into the page";
    int parent = 0;
    GetPanelAttr(page0, PanelAttr::Parent, &parent);
    // The page's parent is the panel that holds the tab control, as the tab itself is a control
    // and has no panel handle.
    EXPECT_EQ(parent, p);
    int pic = 0;
    GetTabPageAttr(p, kTab, 1, TabAttr::PictureId, &pic);
    EXPECT_EQ(pic, kPic);
    int other = NewPanel(p, "Третья", 0, 0, 50, 100);
    // Turns an existing panel into a page and keeps its handle. From then on it belongs to the tab
    // control and drops out of the panel's list of children, which the count of 0 below confirms.
    EXPECT_EQ(InsertPanelAsTabPage(p, kTab, -1, other), 2);
    int page2 = 0;
    GetTabPagePanel(p, kTab, 2, &page2);
    EXPECT_EQ(page2, other);
    std::vector<int> kids;
    GetChildPanels(p, &kids);
    EXPECT_EQ(std::count(kids.begin(), kids.end(), other), 0);
    SetCtrlAttr(p, kTab, CtrlAttr::CallbackFunction, record);
    g_events.clear();
    qobject_cast<QTabWidget *>(uiCtrlWidget(p, kTab))->setCurrentIndex(2);  // the operator's choice
    ASSERT_EQ(eventsOf(kEvActiveTabChange).size(), 1u);
    // The event carries the page left and the page entered.
    EXPECT_EQ(g_events.back().d1, 0);
    EXPECT_EQ(g_events.back().d2, 2);
    g_events.clear();
    SetCtrlAttr(p, kTab, kCtrlAttrActiveTab, 1);
    EXPECT_TRUE(eventsOf(kEvActiveTabChange).empty()) << "code raises no event";
    // Deleting the page also ends the panel shown on it, so its handle is dead afterwards.
    EXPECT_EQ(DeleteTabPage(p, kTab, 0, 1), 0);
    EXPECT_FALSE(IsPanel(page0));
    GetNumTabPages(p, kTab, &n);
    EXPECT_EQ(n, 2);
}

// ---- Control events, duplicates, printing ----

TEST_F(Ui, ControlEventsCarryPanelCoordinatesKeysAndCommits) {
    int p = gallery();
    SetCtrlCallback(p, kCommand, record, nullptr);
    SetCtrlCallback(p, kString, record, nullptr);
    QWidget *button = uiCtrlWidget(p, kCommand);
    mouse(button, QEvent::MouseButtonPress, QPoint(5, 7), Qt::LeftButton, Qt::LeftButton);
    mouse(button, QEvent::MouseButtonRelease, QPoint(5, 7), Qt::LeftButton, Qt::NoButton);
    ASSERT_GE(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].event, kEvLeftClick);
    EXPECT_EQ(g_events[0].d1, 244 + 7);
    EXPECT_EQ(g_events[0].d2, 10 + 5);
    EXPECT_EQ(eventsOf(kEvCommit), std::vector<int>{kCommand});
    g_events.clear();
    QWidget *edit = uiCtrlWidget(p, kString);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edit, &esc);
    QKeyEvent ya(QEvent::KeyPress, Qt::Key_unknown, Qt::ShiftModifier, QString::fromUtf8("Я"));
    QApplication::sendEvent(edit, &ya);
    ASSERT_EQ(eventsOf(kEvKeyPress).size(), 2u);
    EXPECT_EQ(g_events[0].d1, kKeyEsc);
    EXPECT_EQ(g_events[1].d1, 0x42F);  // Я
    EXPECT_EQ(g_events[1].d2, kModShift);
    // setting values by code raises nothing
    g_events.clear();
    SetCtrlValue(p, kString, "тихо");
    SetCtrlValue(p, kNumInt, 3);
    EXPECT_TRUE(g_events.empty());
    // the operator's edit of a numeric field: parsed, coerced, committed
    SetCtrlCallback(p, kNumInt, record, nullptr);
    auto *field = uiCtrlWidget(p, kNumInt)->findChild<QLineEdit *>();
    field->setText("250");
    field->setModified(true);
    emit qobject_cast<QAbstractSpinBox *>(uiCtrlWidget(p, kNumInt))->editingFinished();
    int v = 0;
    GetCtrlValue(p, kNumInt, &v);
    EXPECT_EQ(v, 100);
    EXPECT_EQ(eventsOf(kEvCommit), std::vector<int>{kNumInt});
    // Typed key by key and ended with Enter, as the operator does: one commit, on Enter.
    g_events.clear();
    field->selectAll();
    for (QChar ch : QString("57")) {
        QKeyEvent key(QEvent::KeyPress, ch.unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &key);
    }
    EXPECT_TRUE(eventsOf(kEvCommit).empty());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(uiCtrlWidget(p, kNumInt), &enter);
    GetCtrlValue(p, kNumInt, &v);
    EXPECT_EQ(v, 57);
    EXPECT_EQ(eventsOf(kEvCommit), std::vector<int>{kNumInt});
}

TEST_F(Ui, AMovedOrHiddenControlTakesItsLabelAlong) {
    int p = gallery();
    SetCtrlAttr(p, kNumInt, CtrlAttr::LabelText, "Поле");
    QLabel *label = nullptr;
    for (QLabel *l : uiPanelWidget(p)->findChildren<QLabel *>())
        if (l->text() == QString::fromUtf8("Поле")) label = l;
    ASSERT_NE(label, nullptr);
    QWidget *field = uiCtrlWidget(p, kNumInt);
    const QPoint gap = field->pos() - label->pos();
    SetCtrlAttr(p, kNumInt, CtrlAttr::Top, 140);
    SetCtrlAttr(p, kNumInt, CtrlAttr::Left, 210);
    EXPECT_EQ(field->pos(), QPoint(210, 140));
    EXPECT_EQ(field->pos() - label->pos(), gap);
    int top = 0;
    GetCtrlAttr(p, kNumInt, CtrlAttr::Top, &top);
    EXPECT_EQ(top, 140);
    SetCtrlAttr(p, kNumInt, CtrlAttr::Visible, 0);
    EXPECT_FALSE(field->isVisible());
    EXPECT_FALSE(label->isVisible());
    SetCtrlAttr(p, kNumInt, CtrlAttr::Visible, 1);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(label->isVisible());
}

// A label given to a control made without one: shown above it, where the control's label has
// always been reported, and stacked as if made with the control (under the controls made after it).
TEST_F(Ui, ALabelGivenLaterShowsAboveItsControlUnderTheControlsMadeAfterIt) {
    struct Case {
        const char *name;
        UiKind kind;
        UiDataType type;
    };
    const Case cases[] = {
        {"numeric", UiKind::Numeric, UiDataType::Double},
        {"string", UiKind::String, UiDataType::String},
        {"ring", UiKind::Ring, UiDataType::Int},
        {"led", UiKind::Led, UiDataType::Int},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const int p = keep(NewPanel(0, "Метки", 20, 20, 300, 400));
        DisplayPanel(p);
        const int field = NewCtrl(p, k.kind, k.type, "", 100, 50, 20, 80);
        // made after the field, over the place of its label
        const int cover = NewCtrl(p, UiKind::CommandButton, UiDataType::Int, "Кнопка", 70, 40, 40, 120);
        ASSERT_GT(field, 0);
        ASSERT_GT(cover, 0);
        int topBefore = 0, leftBefore = 0;
        GetCtrlAttr(p, field, CtrlAttr::LabelTop, &topBefore);
        GetCtrlAttr(p, field, CtrlAttr::LabelLeft, &leftBefore);
        EXPECT_LT(topBefore, 100);
        EXPECT_EQ(leftBefore, 50);

        SetCtrlAttr(p, field, CtrlAttr::LabelText, "Имя");
        QWidget *client = uiPanelWidget(p);
        QLabel *label = nullptr;
        for (QLabel *l : client->findChildren<QLabel *>())
            if (l->text() == QString::fromUtf8("Имя")) label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->x(), 50);
        EXPECT_EQ(label->geometry().bottom(), 100 - 2);
        const QObjectList &order = client->children();
        EXPECT_LT(order.indexOf(uiCtrlWidget(p, field)), order.indexOf(label));
        EXPECT_LT(order.indexOf(label), order.indexOf(uiCtrlWidget(p, cover)));

        // the place does not depend on whether a text was ever given
        SetCtrlAttr(p, field, CtrlAttr::LabelText, "");
        EXPECT_FALSE(label->isVisible());
        int topAfter = 0, leftAfter = 0;
        GetCtrlAttr(p, field, CtrlAttr::LabelTop, &topAfter);
        GetCtrlAttr(p, field, CtrlAttr::LabelLeft, &leftAfter);
        EXPECT_EQ(topAfter, topBefore);
        EXPECT_EQ(leftAfter, leftBefore);
    }
}

// A child panel made without a title shows none; given one later, its title bar lies on top of its
// frame, right above the client area, and its close box and drag work as on any titled panel.
TEST_F(Ui, AChildPanelMadeWithoutATitleBarShowsOneWhenAsked) {
    const int parent = keep(NewPanel(0, "Главная", 20, 20, 400, 600));
    const int child = NewPanel(parent, "", 60, 50, 100, 150);
    SetPanelAttr(child, PanelAttr::CallbackFunction, record);
    DisplayPanel(parent);
    DisplayPanel(child);
    ProcessSystemEvents();
    QWidget *client = uiPanelWidget(child);
    QWidget *frame = client->parentWidget();
    auto titleBar = [&]() -> QWidget * {
        for (QWidget *w : frame->findChildren<QWidget *>("uiTitleBar"))
            if (w->isVisible()) return w;
        return nullptr;
    };
    EXPECT_EQ(titleBar(), nullptr);
    const int clientTop = client->y();

    SetPanelAttr(child, PanelAttr::Title, "Окно");
    SetPanelAttr(child, PanelAttr::TitleBarVisible, 1);
    ProcessSystemEvents();
    QWidget *title = titleBar();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->y(), clientTop);
    EXPECT_GT(title->height(), 0);
    EXPECT_EQ(client->y(), title->geometry().bottom() + 1);
    EXPECT_EQ(title->width(), client->width());
    int top = 0;
    GetPanelAttr(child, PanelAttr::Top, &top);
    EXPECT_EQ(top, 60);

    drag(title, QPoint(20, 10), QPoint(50, 30));
    EXPECT_EQ(eventsOf(kEvPanelMove).size(), 1u);
    GetPanelAttr(child, PanelAttr::Top, &top);
    EXPECT_EQ(top, 80);
    g_events.clear();
    auto *closeBox = title->findChild<QAbstractButton *>();
    ASSERT_NE(closeBox, nullptr);
    closeBox->click();
    EXPECT_EQ(eventsOf(kEvClose).size(), 1u);

    // hidden again, it is out of the way and the client area takes the frame's top
    SetPanelAttr(child, PanelAttr::TitleBarVisible, 0);
    ProcessSystemEvents();
    EXPECT_EQ(titleBar(), nullptr);
    EXPECT_EQ(client->y(), clientTop);
}

// Copies the picture button to another panel twice, with and without a new label. The last two
// numbers are top and left, and a null label asks for no replacement.
TEST_F(Ui, ADuplicateHasANewIdAndTheKindPictureLabelAndCallbackOfItsOriginal) {
    int p = gallery();
    int dest = keep(NewPanel(0, "Куда", 10, 10, 200, 300));
    SetCtrlCallback(p, kPictureButton, record, nullptr);
    SetCtrlAttr(p, kPictureButton, CtrlAttr::LabelText, "Кнопка");
    int id = DuplicateCtrl(p, kPictureButton, dest, nullptr, 40, 50);
    ASSERT_GT(id, 0);
    int id2 = DuplicateCtrl(p, kPictureButton, dest, "Вторая", 80, 50);
    EXPECT_NE(id, id2);
    int kind = 0, pic = 0, top = 0;
    GetCtrlAttr(dest, id, CtrlAttr::Kind, &kind);
    GetCtrlAttr(dest, id, CtrlAttr::PictureId, &pic);
    GetCtrlAttr(dest, id, CtrlAttr::Top, &top);
    EXPECT_EQ(kind, int(UiKind::PictureButton));
    EXPECT_EQ(pic, kPic);
    EXPECT_EQ(top, 40);
    std::string label;
    GetCtrlAttr(dest, id2, CtrlAttr::LabelText, &label);
    EXPECT_EQ(label, "Вторая");
    CtrlCallbackPtr cb = nullptr;
    GetCtrlAttr(dest, id, CtrlAttr::CallbackFunction, &cb);
    // The callback is copied with the control, so the new one works without further setup.
    EXPECT_EQ(cb, &record);
    EXPECT_FALSE(uiCtrlPicture(dest, id).isNull());
    g_events.clear();
    qobject_cast<QAbstractButton *>(uiCtrlWidget(dest, id))->click();
    ASSERT_EQ(eventsOf(kEvCommit).size(), 1u);
    // The event names the copy and its own panel, although the callback was installed on the
    // original.
    EXPECT_EQ(g_events.back().panel, dest);
    EXPECT_EQ(g_events.back().control, id);
}

TEST_F(Ui, PanelsAndTextsPrintToPdf) {
    int p = gallery();
    fs::path dir = fs::temp_directory_path() / ("ui_print_" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto isPdf = [](const fs::path &f) {
        std::ifstream in(f, std::ios::binary);
        char head[5] = {};
        in.read(head, 4);
        return std::string(head) == "%PDF" && fs::file_size(f) > 500;
    };
    EXPECT_EQ(PrintPanel(p, (dir / "panel.pdf").c_str()), 0);
    EXPECT_TRUE(isPdf(dir / "panel.pdf"));
    EXPECT_EQ(PrintText("Протокол проверки\nКанал 1: норма\n", (dir / "text.pdf").c_str()), 0);
    EXPECT_TRUE(isPdf(dir / "text.pdf"));
    // without a file the print popup asks; Esc cancels, a path from the hook prints there
    SetPopupHook([&](const UiPopup &pp) {
        UiPopupAnswer a;
        a.press = pp.text == "отмена" ? UiPopupAnswer::Escape : UiPopupAnswer::Enter;
        a.path = (dir / "hook.pdf").string();
        return a;
    });
    EXPECT_EQ(PrintText("отмена"), kUiCancelled);
    EXPECT_FALSE(fs::exists(dir / "hook.pdf"));
    // a page that cannot be written is a failure, not a cancel
    SetPopupHook([&](const UiPopup &) {
        UiPopupAnswer a;
        a.path = (dir / "no such folder" / "hook.pdf").string();
        return a;
    });
    EXPECT_EQ(PrintPanel(p), kUiFailed);
    SetPopupHook([&](const UiPopup &pp) {
        UiPopupAnswer a;
        a.press = pp.text == "отмена" ? UiPopupAnswer::Escape : UiPopupAnswer::Enter;
        a.path = (dir / "hook.pdf").string();
        return a;
    });
    EXPECT_EQ(PrintText("печать"), 0);
    EXPECT_TRUE(isPdf(dir / "hook.pdf"));
    EXPECT_EQ(PopupHistory().back().kind, UiPopupKind::Print);
    EXPECT_EQ(PopupHistory().back().panel, 0);
    // a panel's print names the panel; a hidden panel prints as it is laid out
    fs::remove(dir / "hook.pdf");
    HidePanel(p);
    EXPECT_EQ(PrintPanel(p), 0);
    EXPECT_TRUE(isPdf(dir / "hook.pdf"));
    EXPECT_EQ(PopupHistory().back().panel, p);
    // a page that cannot be written is a failure, not a cancel
    SetPopupHook([&](const UiPopup &) {
        UiPopupAnswer a;
        a.path = (dir / "no" / "such" / "dir.pdf").string();
        return a;
    });
    EXPECT_EQ(PrintPanel(p), kUiFailed);
    EXPECT_EQ(PrintPanelPreview(p, (dir / "page.png").c_str()), 0);
    EXPECT_GT(fs::file_size(dir / "page.png"), 1000u);
    EXPECT_EQ(SavePanelImage(p, (dir / "panel.png").c_str()), 0);
    EXPECT_GT(fs::file_size(dir / "panel.png"), 1000u);
    fs::remove_all(dir);
}

// Controls of a kind without an implementation get a placeholder widget. Registering the kind
// swaps it for the real one in panels that are already loaded. Nothing in this test withdraws the
// registration, so later tests should not count on the placeholder.
TEST_F(Ui, AKindRegisteredLaterTakesOverItsPlaceholdersAndItsValues) {
    int p = gallery();
    // A QPointer, as the old widget is deleted only when the loop runs again, and the test wants
    // to see it go.
    QPointer<QWidget> placeholder = uiCtrlWidget(p, kGraph);
    ASSERT_NE(placeholder, nullptr);
    UiKindOps ops;
    // The descriptor can be null, in which case the label shows a question mark.
    ops.create = [](QWidget *parent, const UiCtrlDesc *desc, int, int) -> QWidget * {
        auto *l = new QLabel(QString::fromUtf8(desc ? desc->constant : "?"), parent);
        // The value lives in a property of the widget, so getValue and setValue need no state of
        // their own.
        l->setProperty("value", 42);
        return l;
    };
    ops.getValue = [](QWidget *w, UiValue *out) {
        *out = UiValue::ofInt(w->property("value").toInt());
        return 0;
    };
    ops.setValue = [](QWidget *w, const UiValue &v) {
        w->setProperty("value", int(v.asInt()));
        return 0;
    };
    uiRegisterControlKind(UiKind::Graph, ops);
    auto *label = qobject_cast<QLabel *>(uiCtrlWidget(p, kGraph));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "G_GRAPH");
    // QRect takes left, top, width, height; the numbers are those of G_GRAPH, so the new widget
    // has taken over the old one's place.
    EXPECT_EQ(label->geometry(), QRect(648, 26, 230, 180));
    int v = 0;
    EXPECT_EQ(GetCtrlValue(p, kGraph, &v), 0);
    EXPECT_EQ(v, 42);
    SetCtrlValue(p, kGraph, 7);
    GetCtrlValue(p, kGraph, &v);
    EXPECT_EQ(v, 7);
    ProcessSystemEvents();
    EXPECT_TRUE(placeholder.isNull());
    // a custom control made from a widget of the caller's
    SetCtrlCallback(p, kCommand, record, nullptr);
    int id = uiNewCustomCtrl(p, UiKind(int(UiKind::Custom) + 1), new QLabel("x"), "Своё", 300, 648, record);
    // The resource uses the ids up to 28, and a control added at run time must not collide with
    // any of them.
    EXPECT_GT(id, kStrRing);
    g_events.clear();
    EXPECT_EQ(uiRaiseCtrlEvent(p, id, kEvCommit, 1, 2), 0);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].control, id);
    EXPECT_EQ(DiscardCtrl(p, id), 0);
}

TEST_F(Ui, FocusMovesRaiseLostAndGotFocusAndChildPanelsKeepTheirZOrder) {
    int p = gallery();
    // Qt passes focus only within the active window, so without this no focus events would arrive.
    QApplication::setActiveWindow(uiPanelWidget(p)->window());
    SetCtrlCallback(p, kNumInt, record, nullptr);
    SetCtrlCallback(p, kString, record, nullptr);
    // Gives the focus a known start, and the clear below drops the events of this first move.
    SetActiveCtrl(p, kNumInt);
    ProcessSystemEvents();
    g_events.clear();
    SetActiveCtrl(p, kString);
    ProcessSystemEvents();
    EXPECT_EQ(eventsOf(kEvLostFocus), std::vector<int>{kNumInt});
    EXPECT_EQ(eventsOf(kEvGotFocus), std::vector<int>{kString});
    EXPECT_EQ(GetActiveCtrl(p), kString);

    // Lists of child panels run from front to back. Plane 0 is the front, so giving a plane 1 puts
    // it behind b, and b must then report 0.
    int a = NewPanel(p, "А", 40, 40, 50, 80), b = NewPanel(p, "Б", 60, 60, 50, 80);
    std::vector<int> kids;
    GetChildPanels(p, &kids);
    EXPECT_EQ(kids, (std::vector<int>{b, a})) << "the newest in front";
    DisplayPanel(a);
    GetChildPanels(p, &kids);
    EXPECT_EQ(kids, (std::vector<int>{a, b})) << "a displayed panel comes to the front";
    SetPanelAttr(a, PanelAttr::ZPlane, 1);
    int z = -1;
    GetPanelAttr(b, PanelAttr::ZPlane, &z);
    EXPECT_EQ(z, 0);
}

// For a top-level panel the window system reports moves and sizes back for changes made by code as
// well. The layer has to tell these echoes from real operator actions and raise events for the
// latter only.
TEST_F(Ui, ATopLevelPanelRaisesMoveAndSizeOnlyForWhatTheWindowSystemDid) {
    int p = keep(NewPanel(0, "Окно верхнего уровня", 50, 60, 200, 300));
    SetPanelAttr(p, PanelAttr::CallbackFunction, record);
    DisplayPanel(p);
    ProcessSystemEvents();
    SetPanelPos(p, 70, 80);
    SetPanelSize(p, 210, 310);
    // The echoes of the two calls above may arrive only now, so the checks for no event mean
    // something after this.
    ProcessSystemEvents();
    EXPECT_TRUE(eventsOf(kEvPanelMove).empty());
    EXPECT_TRUE(eventsOf(kEvPanelSize).empty());
    // the window system moves and sizes the window, as it does when the operator drags it
    QWindow *win = uiPanelWidget(p)->window()->windowHandle();
    // The native window exists only after the panel was displayed.
    ASSERT_NE(win, nullptr);
    // Goes past the layer straight to the window. The arguments are x and y, so left becomes 100
    // and top 120.
    win->setPosition(100, 120);
    ProcessSystemEvents();
    EXPECT_EQ(eventsOf(kEvPanelMove).size(), 1u);
    int top = 0, left = 0, w = 0;
    GetPanelAttr(p, PanelAttr::Top, &top);
    GetPanelAttr(p, PanelAttr::Left, &left);
    EXPECT_EQ(top, 120);
    EXPECT_EQ(left, 100);
    win->resize(400, 250);
    ProcessSystemEvents();
    EXPECT_EQ(eventsOf(kEvPanelSize).size(), 1u);
    GetPanelAttr(p, PanelAttr::Width, &w);
    EXPECT_EQ(w, 400);
    // The panel's own widget has to follow the window, not just the attribute.
    EXPECT_EQ(uiPanelWidget(p)->width(), 400);
}

}  // namespace

namespace {

void Key(QWidget *w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void Wheel(QWidget *w, int delta) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

// A drag around the dial's centre from one angle to another (degrees, clockwise from the right),
// in moves of one degree, as a hand turns a knob.
void TurnDial(QWidget *w, double from, double to) {
    const QPointF centre(w->width() / 2.0, w->height() / 2.0);
    const double radius = std::min(w->width(), w->height()) / 3.0;
    auto at = [&](double deg) {
        const double a = deg * 3.14159265358979323846 / 180.0;
        return QPoint(int(std::lround(centre.x() + radius * std::cos(a))),
                      int(std::lround(centre.y() + radius * std::sin(a))));
    };
    mouse(w, QEvent::MouseButtonPress, at(from), Qt::LeftButton, Qt::LeftButton);
    const double step = to > from ? 1.0 : -1.0;
    for (double d = from + step; step > 0 ? d <= to : d >= to; d += step)
        mouse(w, QEvent::MouseMove, at(d), Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, at(to), Qt::LeftButton, Qt::NoButton);
}

}  // namespace

TEST_F(Ui, AKnobTurnsByOneIncrementPerNotchAndReportsOnlyChanges) {
    const int p = keep(NewPanel(0, "knobs", 50, 50, 200, 300));
    const int knob = NewCtrl(p, UiKind::Knob, UiDataType::Double, "", 10, 10, 120, 120);
    ASSERT_GT(knob, 0);
    // The window knob's case: a range of a thousand seconds with a step of 1,024 x 0.2 ns.
    SetCtrlAttr(p, knob, CtrlAttr::MinValue, 2.048e-7);
    SetCtrlAttr(p, knob, CtrlAttr::MaxValue, 1073.741824);
    SetCtrlAttr(p, knob, CtrlAttr::Increment, 2.048e-7);
    SetCtrlValue(p, knob, 4.096e-7);
    SetCtrlCallback(p, knob, record, nullptr);
    DisplayPanel(p);
    QWidget *dial = uiCtrlWidget(p, knob)->findChild<QDial *>();
    ASSERT_NE(dial, nullptr);
    auto value = [&] {
        double v = 0;
        GetCtrlValue(p, knob, &v);
        return v;
    };

    Key(dial, Qt::Key_Up);
    EXPECT_EQ(value(), 4.096e-7 + 2.048e-7);  // exactly one increment
    EXPECT_EQ(eventsOf(kEvValueChanged).size(), 1u);
    EXPECT_EQ(eventsOf(kEvCommit).size(), 1u);
    Key(dial, Qt::Key_Down);
    Key(dial, Qt::Key_Down);
    EXPECT_EQ(value(), 4.096e-7 - 2.048e-7);
    // At the end of its range a notch changes nothing and says nothing.
    g_events.clear();
    Key(dial, Qt::Key_Down);
    EXPECT_EQ(value(), 2.048e-7);
    EXPECT_TRUE(eventsOf(kEvValueChanged).empty());
    EXPECT_TRUE(eventsOf(kEvCommit).empty());

    // A wheel notch is one increment; a fast turn is several notches, each reported in turn, and
    // one commit.
    g_events.clear();
    Wheel(dial, 120);
    EXPECT_EQ(value(), 2.048e-7 + 2.048e-7);
    Wheel(dial, 360);
    EXPECT_NEAR(value(), 5 * 2.048e-7, 1e-18);
    EXPECT_EQ(eventsOf(kEvValueChanged).size(), 4u);
    EXPECT_EQ(eventsOf(kEvCommit).size(), 2u);

    // A drag turns notch by notch (here the smallest notch angle) and commits when let go.
    g_events.clear();
    const double before = value();
    TurnDial(dial, -90, -70);
    const size_t notches = eventsOf(kEvValueChanged).size();
    EXPECT_GE(notches, 4u);
    EXPECT_LE(notches, 5u);
    EXPECT_NEAR(value(), before + double(notches) * 2.048e-7, 1e-15);
    EXPECT_EQ(eventsOf(kEvCommit).size(), 1u);

    // An integer knob of a few positions: a notch is its share of the sweep.
    const int steps = NewCtrl(p, UiKind::Knob, UiDataType::Int, "", 10, 150, 120, 120);
    SetCtrlAttr(p, steps, CtrlAttr::MinValue, 0);
    SetCtrlAttr(p, steps, CtrlAttr::MaxValue, 9);
    SetCtrlAttr(p, steps, CtrlAttr::Increment, 1);
    SetCtrlValue(p, steps, 6);
    SetCtrlCallback(p, steps, record, nullptr);
    QWidget *dial2 = uiCtrlWidget(p, steps)->findChild<QDial *>();
    g_events.clear();
    TurnDial(dial2, -90, -90 + 3 * 300.0 / 9 + 5);  // three notches clockwise
    int v = 0;
    GetCtrlValue(p, steps, &v);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(eventsOf(kEvValueChanged).size(), 3u);
    Key(dial2, Qt::Key_PageDown);  // ten notches, held at the lower end
    GetCtrlValue(p, steps, &v);
    EXPECT_EQ(v, 0);
}

TEST_F(Ui, AChildPanelWithScrollBarsScrollsControlsThatReachBelowIt) {
    const int top = keep(NewPanel(0, "host", 20, 20, 300, 200));
    const int child = NewPanel(top, "", 10, 10, 100, 120);
    SetPanelAttr(child, PanelAttr::TitleBarVisible, 0);
    const int low = NewCtrl(child, UiKind::CommandButton, UiDataType::Int, "low", 250, 10, 24, 80);
    DisplayPanel(top);
    DisplayPanel(child);
    QWidget *client = uiPanelWidget(child);
    auto bars = [&] { return client->parentWidget()->findChildren<QScrollBar *>(Qt::FindDirectChildrenOnly); };
    EXPECT_TRUE(bars().empty());  // without the attribute nothing scrolls
    SetPanelAttr(child, PanelAttr::ScrollBarsVisible, 1);
    ASSERT_EQ(bars().size(), 1u);
    QScrollBar *bar = bars()[0];
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(bar->maximum() + 100, 250 + 24);
    bar->setValue(bar->maximum());
    const QPoint at = uiCtrlWidget(child, low)->mapTo(client->parentWidget(), QPoint(0, 24));
    EXPECT_LE(at.y(), client->parentWidget()->height());
    // The panel's own geometry is what it was given.
    int h = 0;
    GetPanelAttr(child, PanelAttr::Height, &h);
    EXPECT_EQ(h, 100);
    // Tall enough, it needs no bar.
    SetPanelSize(child, 290, 120);
    EXPECT_FALSE(bar->isVisible());
}
