#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <vector>

#include "platform/ui/graph/graph.h"
#include "platform/ui/ui_extend.h"

namespace {

struct Seen {
    int panel, control, event, d1, d2;
    void *data;
    double cursorX, cursorY;  // where cursor 4 was when the event arrived
};
std::vector<Seen> g_seen;
int g_swallowKeys = 0;
int Record(int panel, int control, int event, void *data, int d1, int d2) {
    double x = 0, y = 0;
    GetGraphCursor(panel, control, 4, &x, &y);
    g_seen.push_back({panel, control, event, d1, d2, data, x, y});
    return event == kEvKeyPress ? g_swallowKeys : 0;
}

class GraphControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiEnsureApplication();
        ASSERT_EQ(RegisterGraphControl(), kUiOk);
        panel = NewPanel(0, "graphs", 50, 50, 500, 800);
        ASSERT_GT(panel, 0);
        graph = NewCtrl(panel, UiKind::Graph, UiDataType::Double, "", 30, 40, 400, 700);
        ASSERT_GT(graph, 0);
        DisplayPanel(panel);
        SetCtrlCallback(panel, graph, Record, &cookie);
        g_seen.clear();
    }
    void TearDown() override { DiscardPanel(panel); }
    int panel = 0, graph = 0, cookie = 0;
};

TEST_F(GraphControlTest, PlotsCursorsAndAttributesThroughThePanel) {
    ASSERT_NE(GraphWidgetOf(panel, graph), nullptr);
    SetAxisScalingMode(panel, graph, graph::kXAxis, graph::kManualScale, 0, 1);
    SetAxisScalingMode(panel, graph, graph::kYAxis, graph::kManualScale, -1, 1);
    std::vector<double> *y = new std::vector<double>(1000, 0.25);
    const int h = PlotWaveform(panel, graph, y->data(), 1000, 2.0, 0.0, 0.0, 0.001, 0, 0, 0, 1, 0xFF0000);
    delete y;
    ASSERT_GT(h, 0);
    ASSERT_EQ(SetGraphCursorIndex(panel, graph, 1, h, 10), kUiOk);
    double cx, cy;
    ASSERT_EQ(GetGraphCursor(panel, graph, 1, &cx, &cy), kUiOk);
    EXPECT_DOUBLE_EQ(cx, 0.01);
    EXPECT_NEAR(cy, 0.5, 1e-6);
    EXPECT_EQ(DeleteGraphPlot(panel, graph, h, kGraphRefreshNow), kUiOk);
    EXPECT_EQ(DeleteGraphPlot(panel, graph, h, kGraphRefreshNow), kUiOk);  // a stale handle does nothing
    // attributes through the common calls and the graph's own
    EXPECT_EQ(SetCtrlAttr(panel, graph, CtrlAttr(GraphAttr::PlotBackColor), 0x203040), kUiOk);
    int colour = 0, top = 0, height = 0;
    EXPECT_EQ(GetCtrlAttr(panel, graph, CtrlAttr(GraphAttr::PlotBackColor), &colour), kUiOk);
    EXPECT_EQ(colour, 0x203040);
    EXPECT_EQ(GetGraphAttr(panel, graph, GraphAttr::PlotAreaTop, &top), kUiOk);
    EXPECT_EQ(GetGraphAttr(panel, graph, GraphAttr::PlotAreaHeight, &height), kUiOk);
    EXPECT_GT(top, 0);
    EXPECT_GT(height, 300);
    EXPECT_EQ(SetGraphAttr(panel, graph, GraphAttr::YName, "дБм"), kUiOk);
    std::string name;
    EXPECT_EQ(GetGraphAttr(panel, graph, GraphAttr::YName, &name), kUiOk);
    EXPECT_EQ(name, "дБм");
    EXPECT_EQ(PlotWaveform(panel, graph + 99, nullptr, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0), kUiBadControl);
}

TEST_F(GraphControlTest, EventsCarryPanelCoordinatesThatConvertBothWays) {
    SetAxisScalingMode(panel, graph, graph::kXAxis, graph::kManualScale, 0, 10);
    SetAxisScalingMode(panel, graph, graph::kYAxis, graph::kManualScale, -5, 5);
    int left = 0, top = 0, width = 0, height = 0;
    GetGraphAttr(panel, graph, GraphAttr::PlotAreaLeft, &left);
    GetGraphAttr(panel, graph, GraphAttr::PlotAreaTop, &top);
    GetGraphAttr(panel, graph, GraphAttr::PlotAreaWidth, &width);
    GetGraphAttr(panel, graph, GraphAttr::PlotAreaHeight, &height);
    QWidget *w = uiCtrlWidget(panel, graph);
    const QPoint local(left + width / 4, top + height / 2), drag = local + QPoint(30, 20);
    auto mouse = [&](QEvent::Type t, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(t, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    mouse(QEvent::MouseButtonPress, local, Qt::LeftButton);
    mouse(QEvent::MouseMove, drag, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, drag, Qt::NoButton);
    std::vector<int> kinds;
    for (const Seen &s : g_seen) kinds.push_back(s.event);
    // each event once: the panel layer's click, the graph's drag and commit, the panel's click-up
    EXPECT_EQ(kinds, (std::vector<int>{kEvLeftClick, kEvValueChanged, kEvLeftClickUp, kEvCommit}));
    ASSERT_FALSE(g_seen.empty());
    const Seen e = g_seen.front();
    EXPECT_EQ(e.event, kEvLeftClick);
    EXPECT_EQ(e.panel, panel);
    EXPECT_EQ(e.control, graph);
    EXPECT_EQ(e.data, &cookie);
    EXPECT_EQ(e.d1, 30 + local.y());  // the control lies at top 30, left 40 of the panel
    EXPECT_EQ(e.d2, 40 + local.x());
    // keys: one key press, then a commit unless the callback swallowed the key
    g_seen.clear();
    QKeyEvent leftKey(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(w, &leftKey);
    g_swallowKeys = 1;
    QKeyEvent rightKey(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(w, &rightKey);
    g_swallowKeys = 0;
    kinds.clear();
    for (const Seen &s : g_seen) kinds.push_back(s.event);
    EXPECT_EQ(kinds, (std::vector<int>{kEvKeyPress, kEvCommit, kEvKeyPress}));
    double gx, gy;
    ASSERT_EQ(GetGraphCoordsFromPoint(panel, graph, e.d2, e.d1, &gx, &gy), kUiOk);
    EXPECT_NEAR(gx, 2.5, 10.0 / width);
    EXPECT_NEAR(gy, 0.0, 10.0 / height);
    int px, py;
    ASSERT_EQ(GetGraphPointFromCoords(panel, graph, gx, gy, &px, &py), kUiOk);
    EXPECT_EQ(px, e.d2);
    EXPECT_EQ(py, e.d1);
    // cursor 4 was at the pointer when the click was reported
    EXPECT_DOUBLE_EQ(e.cursorX, gx);
    EXPECT_DOUBLE_EQ(e.cursorY, gy);
}

}  // namespace
