#pragma once
// The offscreen main window with a plot area of 512 x 512 pixels in the oscillogram, so that a
// pixel column is VisiblePoints / 512 samples and a pixel row two rows of the 1,024, and the
// operator's hand on a graph: clicks, double clicks and drags with Ctrl and Shift, arrow keys and
// pointer moves, delivered to the graph's widget at points of its plot area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>

#include "framework/layout_tree.h"
#include "framework/session.h"
#include "platform/scrollbar/scrollbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/panel_window.h"
#include "ui/gp.h"
#include "views/graph_layout.h"
#include "views/later_routines.h"
#include "views/plotting.h"
#include "views/signal_slots.h"

namespace graph_test {

class GraphWindow : public ::testing::Test {
protected:
    void SetUp() override {
        r = test_support::OpenOfflineWindow(english);
        ASSERT_NE(r, nullptr);
        c1 = &r->Signals[SignalTypeC][0];
        ASSERT_EQ(AttachSignal(r, 0, c1), 0);
        c1->Range = 2.5;
        test_support::FillWaveform(r, c1, [](int64_t i) { return std::sin(double(i) / 40.0); });
        // The plot area is the window less 365 pixels across and 179 down.
        SetPanelSize(r->MainPanel, 512 + 179, 512 + 365);
        r->LayoutRoot->Height = 512 + 179;
        r->LayoutRoot->Width = 512 + 365;
        bp_Layout(r->LayoutRoot);
        for (int v = 0; v < kViewCount; ++v) LayoutGraphWindow(r, v);
        RedrawView(r, 0, nullptr);
        QApplication::processEvents();
        ASSERT_EQ(View().PlotWidth, 512);
        ASSERT_EQ(View().PlotHeight, 512);
        ASSERT_EQ(r->Config.Timebases[0].Points, 1024u);
    }
    void TearDown() override { test_support::CloseOfflineWindow(r); }

public:
    ViewRecord &View(int v = 0) { return r->ViewRecords[v]; }
    QWidget *Graph(int v = 0) { return uiCtrlWidget(View(v).GraphPanel, GP_GRAPH); }
    // A point of the plot area (pixel column, row from its top left) in the graph widget.
    QPoint At(int px, int py, int v = 0) { return QPoint(View(v).PlotLeft + px, View(v).PlotTop + py); }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers mods,
               int v = 0) {
        QWidget *w = Graph(v);
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, mods);
        QApplication::sendEvent(w, &e);
    }
    void Click(int px, int py, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}, int v = 0) {
        Mouse(QEvent::MouseButtonPress, At(px, py, v), button, button, mods, v);
        Mouse(QEvent::MouseButtonRelease, At(px, py, v), button, Qt::NoButton, mods, v);
    }
    void DoubleClick(int px, int py, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        Click(px, py, button, mods);
        Mouse(QEvent::MouseButtonDblClick, At(px, py), button, button, mods);
        Mouse(QEvent::MouseButtonRelease, At(px, py), button, Qt::NoButton, mods);
    }
    // Press at one point, move in steps to the other with the button held, release there.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}, int v = 0, bool release = true) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods, v);
        // The hand starts to move where it pressed.
        for (int k = 0; k <= 4; ++k)
            Mouse(QEvent::MouseMove, from + (to - from) * k / 4, Qt::NoButton, Qt::LeftButton, mods, v);
        if (release) Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods, v);
    }
    void Key(int qtKey, int v = 0) {
        QWidget *w = Graph(v);
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    void Move(int px, int py, int v) { Mouse(QEvent::MouseMove, At(px, py, v), Qt::NoButton, Qt::NoButton, {}, v); }

    int Bar(int bar, ScrollBarAttr attr, int v = 0) {
        int value = -1;
        ScrollBar_GetAttribute(View(v).GraphPanel, bar, attr, &value);
        return value;
    }
    // The zoom state as one printable line.
    std::string State(int v = 0) {
        const ViewRecord &w = View(v);
        char text[200];
        std::snprintf(text, sizeof text, "first %d visible %u zoomX %.6g zoomY %.6g offset %d", w.FirstPoint,
                      w.VisiblePoints, w.ZoomFactorX, w.ZoomFactorY, w.VerticalOffset);
        return text;
    }
    void SetWindow(int first, uint32_t visible, double zoomY = 1.0, int offset = 512) {
        View().FirstPoint = first;
        View().VisiblePoints = visible;
        View().ZoomFactorY = zoomY;
        View().VerticalOffset = offset;
        UpdateTimeLimits(r, 0);
        UpdateScrollBars(r, 0);
    }

    int english = 0;  // the language the window is built in
    SessionRecord *r = nullptr;
    SignalRecord *c1 = nullptr;
};

}  // namespace graph_test
