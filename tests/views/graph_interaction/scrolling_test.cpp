// Scrolling a zoomed oscillogram on the offscreen main window: the bars as the zoom sets them, the
// operator's moves of the bars, the four jump buttons and the four continuous-scroll buttons, on a
// record of 1,024 points and on one of 16,777,216, and a quit while a continuous scroll runs.
#include "views/scrolling.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include "instrument/entry.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_session.h"
#include "tests/views/graph_interaction/graph_fixture.h"
#include "views/graph_interaction.h"

namespace {

using graph_test::GraphWindow;

class Scrolling : public GraphWindow {
protected:
    // A key on a bar: page and arrow keys move it as clicks beside the thumb and on its arrows do.
    void KeyOnBar(int bar, int qtKey, int times = 1) {
        QWidget *w = uiCtrlWidget(View().GraphPanel, bar);
        ASSERT_NE(w, nullptr);
        for (int k = 0; k < times; ++k) {
            QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
            QApplication::sendEvent(w, &press);
        }
    }
    void Press(int control) { EXPECT_TRUE(test_support::ClickControl(View().GraphPanel, control)) << control; }
    int Value(int control) {
        int v = -1;
        GetCtrlValue(View().GraphPanel, control, &v);
        return v;
    }
    int Dimmed(int control) {
        int d = -1;
        GetCtrlAttr(View().GraphPanel, control, CtrlAttr::Dimmed, &d);
        return d;
    }
    // The next press of the button, from inside the running scroll after its first step.
    void PressAgainAfterOneStep(int control) {
        PostDeferredCall([this, control] { Press(control); });
    }
    int H() { return View().HorizontalScrollBar; }
    int V() { return View().VerticalScrollBar; }
};

TEST_F(Scrolling, TheVerticalBarShowsTheWindowInTheZoomedRange) {
    struct Case {
        double zoomY;
        int offset;
        int maximum, position;  // the position as the bar keeps it: 0 .. maximum - 1,024
    } cases[] = {
        {1, 512, 1024, 0},      {2, 1536, 2048, 0}, {2, 512, 2048, 1024},
        {2, -512, 2048, 1024},  {4, 2560, 4096, 0}, {4, 0, 4096, 2560},
        {4, -1536, 4096, 3072}, {0.5, 256, 512, 0}, {4096, 512, 4194304, 2097152},
    };
    for (const Case &c : cases) {
        SetWindow(0, 1024, c.zoomY, c.offset);
        EXPECT_EQ(Bar(V(), ScrollBarAttr::Maximum), c.maximum) << c.zoomY << " " << c.offset;
        EXPECT_EQ(Bar(V(), ScrollBarAttr::Position), c.position) << c.zoomY << " " << c.offset;
    }
}

TEST_F(Scrolling, BarsMoveTheWindowAndKeepItInTheRecord) {
    SetWindow(0, 256, 4, 2560);  // the first quarter, the top of a range zoomed 4 times
    KeyOnBar(H(), Qt::Key_PageDown);
    EXPECT_EQ(View().FirstPoint, 256);
    KeyOnBar(H(), Qt::Key_PageDown, 5);
    EXPECT_EQ(View().FirstPoint, 768);  // the bar stops at the end
    EXPECT_EQ(Bar(H(), ScrollBarAttr::Position), 768);
    KeyOnBar(V(), Qt::Key_PageDown);
    EXPECT_EQ(View().VerticalOffset, 2560 - 1024);
    KeyOnBar(V(), Qt::Key_PageDown, 4);
    EXPECT_EQ(View().VerticalOffset, 2560 - 3072);  // half a screen above the bottom

    // Positions beyond the record, as the bar's events could bring them.
    for (auto [position, first] : {std::pair{5000, 768}, std::pair{-40, 0}, std::pair{300, 300}}) {
        uiRaiseCtrlEvent(View().GraphPanel, H(), kEvScrollBarMoved, position, kScrollByDrag);
        EXPECT_EQ(View().FirstPoint, first) << position;
        EXPECT_EQ(Bar(H(), ScrollBarAttr::Position), first) << position;
    }
    // While it is dragged the horizontal bar waits for the drop; the vertical one follows.
    uiRaiseCtrlEvent(View().GraphPanel, H(), kEvScrollBarMoving, 100, kScrollByDrag);
    EXPECT_EQ(View().FirstPoint, 300);
    uiRaiseCtrlEvent(View().GraphPanel, V(), kEvScrollBarMoving, 1000, kScrollByDrag);
    EXPECT_EQ(View().VerticalOffset, 2560 - 1000);

    // Unzoomed vertically the bar cannot move the window.
    SetWindow(0, 256, 1, 512);
    KeyOnBar(V(), Qt::Key_PageDown);
    uiRaiseCtrlEvent(View().GraphPanel, V(), kEvScrollBarMoved, 300, kScrollByDrag);
    EXPECT_EQ(View().VerticalOffset, 512);
}

TEST_F(Scrolling, JumpButtonsReachTheEndsAndABarMoveComesBackWithinReach) {
    SetWindow(100, 256, 4, 1000);
    struct Step {
        int button;
        int first, offset;
    } steps[] = {
        {GP_ENDW, 768, 1000}, {GP_ENDW, 768, 1000},  // already at the end: unchanged
        {GP_STARTW, 0, 1000}, {GP_STARTW, 0, 1000},  // and at the start
        {GP_STARTH, 0, 2560}, {GP_STARTH, 0, 2560},  // centred on the top of the range
        {GP_ENDH, 0, -1536},  {GP_ENDH, 0, -1536},   // on its bottom
    };
    for (const Step &s : steps) {
        Press(s.button);
        EXPECT_EQ(View().FirstPoint, s.first) << s.button;
        EXPECT_EQ(View().VerticalOffset, s.offset) << s.button;
        EXPECT_EQ(Bar(H(), ScrollBarAttr::Position), s.first) << s.button;
    }
    // The bar reaches half a screen above the bottom: its next move starts from there.
    EXPECT_EQ(Bar(V(), ScrollBarAttr::Position), 3072);
    KeyOnBar(V(), Qt::Key_PageUp);
    EXPECT_EQ(View().VerticalOffset, 2560 - 2048);
    // Unzoomed, the vertical jumps move half a screen.
    SetWindow(0, 1024, 1, 512);
    Press(GP_STARTH);
    EXPECT_EQ(View().VerticalOffset, 1024);
    Press(GP_ENDH);
    EXPECT_EQ(View().VerticalOffset, 0);
}

TEST_F(Scrolling, ContinuousScrollRunsToTheLimitAndReleasesItsButton) {
    struct Case {
        const char *what;
        int button;
        int first, offset;          // before
        int wantFirst, wantOffset;  // at the limit
    } cases[] = {
        {"to the start", GP_STARTW_2, 40, 1000, 0, 1000},
        {"to the end", GP_ENDW_2, 700, 1000, 768, 1000},
        {"to the top", GP_STARTH_2, 300, 2401, 300, 2560},
        {"to the bottom", GP_ENDH_2, 300, -1401, 300, -1536},
    };
    for (const Case &c : cases) {
        SetWindow(c.first, 256, 4, c.offset);
        Press(c.button);
        EXPECT_EQ(View().FirstPoint, c.wantFirst) << c.what;
        EXPECT_EQ(View().VerticalOffset, c.wantOffset) << c.what;
        EXPECT_EQ(View().AutoScrollActive, 0) << c.what;
        EXPECT_EQ(Value(c.button), 0) << c.what;
        for (int b : {GP_STARTW_2, GP_STARTH_2, GP_ENDH_2, GP_ENDW_2}) EXPECT_EQ(Dimmed(b), 0) << c.what;
    }
    // A second press ends it: one step of a pixel (256 / 512 samples, raised to 1; 1,024 / 512 rows).
    for (auto [button, first, offset] : {std::tuple{GP_ENDW_2, 301, 1000}, std::tuple{GP_STARTW_2, 299, 1000},
                                         std::tuple{GP_STARTH_2, 300, 1002}, std::tuple{GP_ENDH_2, 300, 998}}) {
        SetWindow(300, 256, 4, 1000);
        PressAgainAfterOneStep(button);
        Press(button);
        EXPECT_EQ(View().FirstPoint, first) << button;
        EXPECT_EQ(View().VerticalOffset, offset) << button;
        EXPECT_EQ(Value(button), 0) << button;
        EXPECT_EQ(View().AutoScrollActive, 0) << button;
    }
}

TEST_F(Scrolling, ContinuousStepsFollowThePlotSize) {
    // 10,000 visible samples on 640 pixels: 16 a step.
    TimebaseRecord &tb = r->Config.Timebases[0];
    DetachSignals(r, 0, nullptr);
    tb.Points = 20000;
    SetPanelSize(r->MainPanel, 512 + 179, 640 + 365);
    r->LayoutRoot->Width = 640 + 365;
    bp_Layout(r->LayoutRoot);
    LayoutGraphWindow(r, 0);
    ASSERT_EQ(View().PlotWidth, 640);
    SetWindow(1000, 10000, 4, 1000);
    PressAgainAfterOneStep(GP_ENDW_2);
    Press(GP_ENDW_2);
    EXPECT_EQ(View().FirstPoint, 1016);
    // A plot taller than 1,024 pixels still moves a row a step.
    View().PlotHeight = 1500;
    PressAgainAfterOneStep(GP_ENDH_2);
    Press(GP_ENDH_2);
    EXPECT_EQ(View().VerticalOffset, 999);
    // With no pixel to step by the scroll ends at once.
    View().PlotHeight = 0;
    Press(GP_ENDH_2);
    EXPECT_EQ(View().VerticalOffset, 999);
    EXPECT_EQ(Value(GP_ENDH_2), 0);
}

TEST_F(Scrolling, ALongRecordIsScrolledToItsVeryEndAndBack) {
    TimebaseRecord &tb = r->Config.Timebases[0];
    DetachSignals(r, 0, nullptr);
    tb.Points = 16777216;
    SetWindow(0, 1048576);
    KeyOnBar(H(), Qt::Key_PageDown, 20);
    EXPECT_EQ(View().FirstPoint, 16777216 - 1048576);
    Press(GP_STARTW);
    EXPECT_EQ(View().FirstPoint, 0);
    Press(GP_ENDW);
    EXPECT_EQ(View().FirstPoint, 16777216 - 1048576);
    EXPECT_EQ(Bar(H(), ScrollBarAttr::Position), 16777216 - 1048576);
    SetWindow(16777216 - 1048576 - 100, 1048576);
    Press(GP_ENDW_2);  // 2,048 samples a step: the last step stops at the end
    EXPECT_EQ(View().FirstPoint, 16777216 - 1048576);
    SetWindow(4096, 1048576);
    Press(GP_STARTW_2);
    EXPECT_EQ(View().FirstPoint, 0);
}

class ScrollingSession : public test_support::WindowSession {};

TEST_F(ScrollingSession, AQuitDuringAContinuousScrollEndsTheDisplay) {
    int first = -1;
    EXPECT_TRUE(Run([&](SessionRecord *r) {
        ViewRecord &view = r->ViewRecords[0];
        view.FirstPoint = 0;
        view.VisiblePoints = 16;
        UpdateTimeLimits(r, 0);
        // The host closes the panel from a deferred call while the scroll runs.
        PostDeferredCall([r] {
            void *handle = r;
            EntryClose(&handle);
        });
        test_support::ClickControl(view.GraphPanel, GP_ENDW_2);
        first = view.FirstPoint;
    }));
    EXPECT_TRUE(ended);
    EXPECT_GE(first, 1);
    EXPECT_LT(first, 100);  // it ended long before the end of the record
}

}  // namespace
