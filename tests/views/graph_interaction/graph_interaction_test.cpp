// The oscillogram and spectrum graphs as the operator uses them on the offscreen main window:
// click and rectangle zoom with the toggles and with Ctrl and Shift, the zoom column's buttons, the
// cursor toggles and their panes, cursor grabs and drags, arrow keys, the histogram's hover
// readout and the zero-level markers, all through mouse and key events on the widgets.
#include "views/graph_interaction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <cmath>
#include <string>
#include <vector>

#include "framework/main_window.h"
#include "framework/messages.h"
#include "framework/toolbar_tables.h"
#include "platform/clock/clock.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/graph/graph_widget.h"
#include "tests/support/panel_fixtures.h"
#include "tests/views/graph_interaction/graph_fixture.h"
#include "views/cursors.h"
#include "views/timebase.h"

namespace {

using graph_test::GraphWindow;
using test_support::ClickItem;

constexpr double kDt = 0.2e-9;  // the default sample interval
constexpr int kNone = -1;
enum Action { kLeft, kRight, kDouble, kRectangle };

class GraphInteraction : public GraphWindow {
public:
    // Only the given zoom toggle on (kNone: all off), as the operator leaves the column.
    void UseToggle(int item, int v = 0) {
        for (int i : {kZoomItemX, kZoomItemY, kZoomItemXY}) {
            ToolbarItemDesc &d = View(v).ZoomToolbar[i];
            if (d.Toolbar <= 0) continue;
            if ((d.State != 0) != (i == item)) ClickItem(d);
        }
    }
    bool Dimmed(int bar, int item) {
        int dimmed = -1;
        GetMenuAttr(bar, item, MenuAttr::Dimmed, &dimmed);
        return dimmed == 1;
    }
    bool PaneShown(const BasePanelNode *node) {
        int visible = 0;
        GetPanelAttr(node->Panel, PanelAttr::Visible, &visible);
        return visible != 0;
    }
    std::vector<int> RegionBars() {
        return {r->MeasureSettingItemsCopy[20].MenuBarHandle, r->PulseSettingItemsCopy[14].MenuBarHandle,
                View(2).ViewToolbar[17].MenuBarHandle};
    }
    std::pair<double, double> Cursor(int graphCursor, int v = 0) {
        double x = NAN, y = NAN;
        GetGraphCursor(View(v).GraphPanel, GP_GRAPH, graphCursor, &x, &y);
        return {x, y};
    }
};

TEST_F(GraphInteraction, ClicksAndRectanglesZoomByTheRules) {
    struct Case {
        const char *what;
        int toggle;
        Qt::KeyboardModifiers mods;
        Action action;
        int px, py, px2, py2;  // the pointer; a rectangle's end
        int first;
        uint32_t visible;
        double zoomY;
        int offset;  // before
        int wantFirst;
        uint32_t wantVisible;
        double wantZoomX, wantZoomY;
        int wantOffset;
    } cases[] = {
        // clang-format off
        // Horizontally: 512 pixels across the visible samples.
        {"Ctrl-click in the middle", kNone, Qt::ControlModifier, kLeft, 256, 100, 0, 0, 0, 1024, 1, 512, 256, 512, 0.5, 1, 512},
        {"X toggle, click at the left", kZoomItemX, {}, kLeft, 0, 100, 0, 0, 256, 512, 1, 512, 256, 256, 0.25, 1, 512},
        {"X toggle, click at the right edge", kZoomItemX, {}, kLeft, 511, 9, 0, 0, 0, 1024, 1, 512, 511, 512, 0.5, 1, 512},
        {"four samples are not halved", kNone, Qt::ControlModifier, kLeft, 256, 9, 0, 0, 100, 4, 1, 512, 100, 4, 4.0 / 1024, 1, 512},
        {"five samples are", kNone, Qt::ControlModifier, kLeft, 256, 9, 0, 0, 100, 5, 1, 512, 101, 2, 2.0 / 1024, 1, 512},
        {"Ctrl-click outside the plot area", kNone, Qt::ControlModifier, kLeft, -4, 9, 0, 0, 0, 1024, 1, 512, 0, 1024, 1, 1, 512},
        {"right click, unzoomed", kNone, Qt::ControlModifier, kRight, 256, 9, 0, 0, 0, 1024, 1, 512, 0, 1024, 1, 1, 512},
        {"right click doubles around the pointer", kNone, Qt::ControlModifier, kRight, 256, 9, 0, 0, 256, 256, 1, 512, 128, 512, 0.5, 1, 512},
        {"right click takes the rest of the record", kZoomItemX, {}, kRight, 0, 9, 0, 0, 700, 256, 1, 512, 700, 324, 324.0 / 1024, 1, 512},
        {"right click reaches the whole record", kZoomItemX, {}, kRight, 256, 9, 0, 0, 256, 512, 1, 512, 0, 1024, 1, 1, 512},
        {"double click zooms twice", kNone, Qt::ControlModifier, kDouble, 0, 9, 0, 0, 0, 1024, 1, 512, 0, 256, 0.25, 1, 512},
        // Vertically: row 2 py, value (offset - row) / 512.
        {"Shift-click", kNone, Qt::ShiftModifier, kLeft, 100, 128, 0, 0, 0, 1024, 1, 512, 0, 1024, 1, 2, 768},
        {"Y toggle, right click", kZoomItemY, {}, kRight, 100, 256, 0, 0, 0, 1024, 2, 768, 0, 1024, 1, 1, 640},
        {"Y toggle, right click at the top", kZoomItemY, {}, kRight, 100, 0, 0, 0, 0, 1024, 1, 512, 0, 1024, 1, 0.5, 256},
        {"Shift-click at the largest zoom", kNone, Qt::ShiftModifier, kLeft, 100, 0, 0, 0, 0, 1024, 4096, 512, 0, 1024, 1, 4096, 512},
        {"Shift right click at the smallest", kNone, Qt::ShiftModifier, kRight, 100, 0, 0, 0, 0, 1024, 1.0 / 1024, 512, 0, 1024, 1, 1.0 / 1024, 512},
        {"Ctrl and Shift together", kNone, Qt::ControlModifier | Qt::ShiftModifier, kLeft, 256, 256, 0, 0, 0, 1024, 1, 512, 256, 512, 0.5, 2, 512},
        // Rectangles: samples 256-768 and rows 128-384 from every corner.
        {"rectangle from the top left", kZoomItemXY, {}, kRectangle, 128, 64, 384, 192, 0, 1024, 1, 512, 256, 512, 0.5, 4, 1536},
        {"rectangle from the bottom right", kZoomItemXY, {}, kRectangle, 384, 192, 128, 64, 0, 1024, 1, 512, 256, 512, 0.5, 4, 1536},
        {"rectangle from the bottom left", kZoomItemXY, {}, kRectangle, 128, 192, 384, 64, 0, 1024, 1, 512, 256, 512, 0.5, 4, 1536},
        {"rectangle from the top right", kZoomItemXY, {}, kRectangle, 384, 64, 128, 192, 0, 1024, 1, 512, 256, 512, 0.5, 4, 1536},
        {"rectangle of no width", kZoomItemXY, {}, kRectangle, 128, 64, 128, 192, 0, 1024, 1, 512, 0, 1024, 1, 1, 512},
        {"rectangle of no height", kZoomItemXY, {}, kRectangle, 128, 64, 384, 64, 0, 1024, 1, 512, 0, 1024, 1, 1, 512},
        {"rectangle on a zoomed window", kZoomItemXY, {}, kRectangle, 0, 256, 256, 384, 100, 512, 2, 1024, 100, 256, 0.25, 8, 2048},
        // 16 x 512 would be 8,192: cut to 4,096, the top row 0 staying at the top.
        {"rectangle past the largest zoom", kZoomItemXY, {}, kRectangle, 0, 0, 256, 1, 0, 1024, 16, 512, 0, 512, 0.5, 4096, 131072},
        // Ended beyond the plot area: it stops at the last pixel (sample 1,022, row 1,022).
        {"rectangle ended outside the plot area", kZoomItemXY, {}, kRectangle, 256, 256, 700, 700, 0, 1024, 1, 512, 512, 510, 510.0 / 1024, 1024.0 / 510, 0},
        // clang-format on
    };
    for (const Case &c : cases) {
        SetWindow(c.first, c.visible, c.zoomY, c.offset);
        UseToggle(c.toggle);
        switch (c.action) {
        case kLeft: Click(c.px, c.py, Qt::LeftButton, c.mods); break;
        case kRight: Click(c.px, c.py, Qt::RightButton, c.mods); break;
        case kDouble: DoubleClick(c.px, c.py, Qt::LeftButton, c.mods); break;
        case kRectangle: Drag(At(c.px, c.py), At(c.px2, c.py2), c.mods); break;
        }
        const ViewRecord &w = View();
        EXPECT_EQ(w.FirstPoint, c.wantFirst) << c.what;
        EXPECT_EQ(w.VisiblePoints, c.wantVisible) << c.what;
        EXPECT_EQ(w.ZoomFactorX, c.wantZoomX) << c.what;
        EXPECT_DOUBLE_EQ(w.ZoomFactorY, c.wantZoomY) << c.what;
        EXPECT_EQ(w.VerticalOffset, c.wantOffset) << c.what;
        EXPECT_EQ(w.ZoomRectY, -1) << c.what;
        EXPECT_EQ(w.ZoomRectPlot, 0) << c.what;
        // The bars show the window.
        EXPECT_EQ(Bar(w.HorizontalScrollBar, ScrollBarAttr::Maximum), 1024) << c.what;
        EXPECT_EQ(Bar(w.HorizontalScrollBar, ScrollBarAttr::VisiblePart), int(c.wantVisible)) << c.what;
        EXPECT_EQ(Bar(w.HorizontalScrollBar, ScrollBarAttr::Position), c.wantFirst) << c.what;
        const int vmax = int(1024 * c.wantZoomY);
        EXPECT_EQ(Bar(w.VerticalScrollBar, ScrollBarAttr::Maximum), vmax) << c.what;
        const int vpos = int(512 * c.wantZoomY + 512 - c.wantOffset);
        EXPECT_EQ(Bar(w.VerticalScrollBar, ScrollBarAttr::Position), std::clamp(vpos, 0, std::max(0, vmax - 1024)))
            << c.what;
    }
}

TEST_F(GraphInteraction, ZoomStateStaysTrueAndInsideTheRecord) {
    // A rectangle zoom is a zoom: a longer record leaves its window where it was.
    UseToggle(kZoomItemXY);
    Drag(At(128, 64), At(384, 192));
    ASSERT_EQ(State(), "first 256 visible 512 zoomX 0.5 zoomY 4 offset 1536");
    TimebaseRecord &tb = r->Config.Timebases[0];
    tb.Points = 2048;
    UpdateTimeAxis(r);
    EXPECT_EQ(State(), "first 256 visible 512 zoomX 0.25 zoomY 4 offset 1536");
    // A shorter one keeps the window inside: every later zoom and scroll too.
    SetWindow(1800, 200, 4, 1536);
    tb.Points = 1024;
    UpdateTimeAxis(r);
    EXPECT_EQ(View().FirstPoint, 0);
    EXPECT_EQ(View().VisiblePoints, 200u);
    SetWindow(900, 124);
    UseToggle(kZoomItemX);
    for (auto [px, button] :
         {std::pair{511, Qt::RightButton}, std::pair{511, Qt::LeftButton}, std::pair{0, Qt::RightButton},
          std::pair{511, Qt::RightButton}, std::pair{300, Qt::LeftButton}}) {
        Click(px, 10, button);
        EXPECT_GE(View().FirstPoint, 0) << State();
        EXPECT_GE(View().VisiblePoints, 1u) << State();
        EXPECT_LE(View().FirstPoint + int64_t(View().VisiblePoints), 1024) << State();
        EXPECT_EQ(View().ZoomFactorX == 1.0, View().VisiblePoints == 1024u) << State();
    }
    // "Отмена масштабирования": the whole record and the start's vertical window.
    UseToggle(kNone);
    ClickItem(View().ZoomToolbar[kZoomItemCancel]);
    EXPECT_EQ(State(), "first 0 visible 1024 zoomX 1 zoomY 1 offset 512");
    EXPECT_EQ(Bar(View().VerticalScrollBar, ScrollBarAttr::Maximum), 1024);
}

TEST_F(GraphInteraction, ManyShiftClicksStopAtTheBoundsOfTheVerticalZoom) {
    for (int k = 0; k < 20; ++k) Click(100, 0, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(View().ZoomFactorY, 4096.0);
    EXPECT_EQ(View().VerticalOffset, 512 << 12);  // row 0 stays at the top: doubled 12 times
    EXPECT_EQ(Bar(View().VerticalScrollBar, ScrollBarAttr::Maximum), 4096 * 1024);
    for (int k = 0; k < 40; ++k) Click(100, 511, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(View().ZoomFactorY, 1.0 / 1024);
    EXPECT_EQ(Bar(View().VerticalScrollBar, ScrollBarAttr::Maximum), 1);
}

TEST_F(GraphInteraction, SpectrumZoomsWithCtrlOnlyAndTheColumnsActOnTheirOwnView) {
    // The spectrum has the X toggle only: Ctrl zooms it, Shift does nothing.
    ASSERT_EQ(AttachSignal(r, 1, c1), 0);
    ASSERT_EQ(View(1).ZoomToolbar[kZoomItemY].Toolbar, 0);
    const uint32_t n = r->Config.Timebases[1].Points;
    ASSERT_EQ(View(1).VisiblePoints, n);
    const int w = View(1).PlotWidth;
    Click(w / 2, 10, Qt::LeftButton, Qt::ShiftModifier, 1);
    EXPECT_EQ(View(1).VisiblePoints, n);
    EXPECT_EQ(View(1).ZoomFactorY, 1.0);
    Click(0, 10, Qt::LeftButton, Qt::ControlModifier, 1);
    EXPECT_EQ(View(1).VisiblePoints, n / 2);
    EXPECT_EQ(View(1).ZoomFactorX, 0.5);
    EXPECT_EQ(View().VisiblePoints, 1024u);  // the oscillogram is left as it was
    ClickItem(View(1).ZoomToolbar[kZoomItemCancel]);
    EXPECT_EQ(View(1).VisiblePoints, n);
    EXPECT_EQ(View(1).ZoomFactorX, 1.0);
}

TEST_F(GraphInteraction, ZoomTogglesExcludeEachOtherAndTheButtonsUndoShiftsAndShowTheNavigator) {
    ToolbarItemDesc *zoom = View().ZoomToolbar;
    ClickItem(zoom[kZoomItemX]);
    ClickItem(zoom[kZoomItemXY]);
    EXPECT_EQ(zoom[kZoomItemX].State, 0);
    EXPECT_EQ(zoom[kZoomItemXY].State, 1);
    ClickItem(zoom[kZoomItemY]);
    EXPECT_EQ(zoom[kZoomItemXY].State, 0);
    EXPECT_EQ(zoom[kZoomItemY].State, 1);
    int value = -1;
    Toolbar_GetItemAttribute(zoom[kZoomItemXY].Toolbar, zoom[kZoomItemXY].Index, ToolbarItemAttr::Value, &value);
    EXPECT_EQ(value, 0);
    ClickItem(zoom[kZoomItemY]);  // off: only its own state
    EXPECT_EQ(zoom[kZoomItemY].State, 0);
    EXPECT_EQ(zoom[kZoomItemX].State + zoom[kZoomItemXY].State, 0);

    // "Отмена сдвига по Y": every trace back on its zero line; with no trace nothing happens.
    View().Slots[0].Offset = 200;
    ClickItem(zoom[kZoomItemCancelShift]);
    EXPECT_EQ(View().Slots[0].Offset, 0);
    DetachSignals(r, 0, nullptr);
    ClickItem(zoom[kZoomItemCancelShift]);
    EXPECT_EQ(View().SlotCount, 0);
    ASSERT_EQ(AttachSignal(r, 0, c1), 0);
    test_support::FillWaveform(r, c1, [](int64_t i) { return std::sin(double(i) / 40.0); });
    RedrawView(r, 0, nullptr);

    // The navigator: the record's overview in its pane, the pane hidden again.
    ClickItem(zoom[kZoomItemNavigator]);
    EXPECT_TRUE(PaneShown(View().NavigatorNode));
    EXPECT_GT(View().Slots[0].OverviewPlot, 0);
    ClickItem(zoom[kZoomItemNavigator]);
    EXPECT_FALSE(PaneShown(View().NavigatorNode));
}

TEST_F(GraphInteraction, CursorTogglesShowTheirPanesColoursAndTheRegionChoice) {
    for (int bar : RegionBars()) EXPECT_TRUE(Dimmed(bar, MXX_MENU_3));
    auto colour = [&](int cursor, int v = 0) {
        int c = -1;
        GetCursorAttribute(View(v).GraphPanel, GP_GRAPH, cursor, CursorAttr::Color, &c);
        return c;
    };
    ToolbarItemDesc *cursors = View().CursorToolbar;
    ClickItem(cursors[kCursorItemPanel]);
    EXPECT_TRUE(PaneShown(View().CursorPaneNode));
    EXPECT_EQ(colour(1), kCursorColours[0]);
    EXPECT_EQ(colour(2), kCursorColours[1]);
    for (int bar : RegionBars()) EXPECT_FALSE(Dimmed(bar, MXX_MENU_3));
    ClickItem(cursors[kCursorItemMove]);
    ClickItem(cursors[kCursorItemPanel]);
    EXPECT_FALSE(PaneShown(View().CursorPaneNode));
    // The movement pane alone keeps them, below the top of the column, clear of the column and of
    // the zero-level markers' strip.
    ASSERT_TRUE(PaneShown(View().CursorMovePaneNode));
    EXPECT_EQ(colour(1), kCursorColours[0]);
    for (int bar : RegionBars()) EXPECT_FALSE(Dimmed(bar, MXX_MENU_3));
    QWidget *pane = uiPanelWidget(View().CursorMovePaneNode->Panel);
    QWidget *markers = uiCtrlWidget(View().GraphPanel, GP_PCH);
    QWidget *column = uiPanelWidget(cursors[kCursorItemMove].HostPanel);
    ASSERT_TRUE(pane && markers && column);
    const QRect paneRect(pane->mapToGlobal(QPoint(0, 0)), pane->size());
    EXPECT_FALSE(paneRect.intersects(QRect(markers->mapToGlobal(QPoint(0, 0)), markers->size())));
    EXPECT_FALSE(paneRect.intersects(QRect(column->mapToGlobal(QPoint(0, 0)), column->size())));
    EXPECT_EQ(View().CursorMovePaneNode->Top - 58, [&] {
        int top = 0;
        GetPanelAttr(cursors[kCursorItemMove].HostPanel, PanelAttr::Top, &top);
        return top;
    }());
    ClickItem(cursors[kCursorItemMove]);
    EXPECT_EQ(colour(1), kUiTransparent);
    EXPECT_EQ(colour(2), kUiTransparent);
    for (int bar : RegionBars()) EXPECT_TRUE(Dimmed(bar, MXX_MENU_3));
    // The spectrum's toggles leave the region choice to the oscillogram's cursors.
    ClickItem(View(1).CursorToolbar[kCursorItemPanel]);
    EXPECT_EQ(colour(1, 1), kCursorColours[0]);
    for (int bar : RegionBars()) EXPECT_TRUE(Dimmed(bar, MXX_MENU_3));
}

TEST_F(GraphInteraction, DragsGrabTheNearestCursorWithinReach) {
    ClickItem(View().CursorToolbar[kCursorItemPanel]);
    r->Config.TriggerSource = 0;  // no level cursor
    // Cursor 0 at sample 200 and 0.5, cursor 1 at 232 and 0.45: a pixel column is 2 samples, a
    // pixel row 2 rows (1/256); the reach is 5 % of the window (51.2 samples) and 50 rows.
    auto place = [&] {
        UpdateCursorTable(r, 0, 0, 200 * kDt, 0.5);
        UpdateCursorTable(r, 0, 1, 232 * kDt, 0.45);
    };
    struct Case {
        const char *what;
        int fromX, fromY;  // pixels: column = sample / 2, row = (1 - value) x 256
        int grabbed;       // -1: none
    } cases[] = {
        {"near cursor 0", 101, 128, 0},         {"between, nearer 1 but not in both", 110, 128, 0},
        {"near cursor 1 in both", 118, 141, 1}, {"too far right", 170, 128, -1},
        {"too far below", 100, 180, -1},
    };
    for (const Case &c : cases) {
        place();
        r->ActiveCursor = -1;
        Drag(At(c.fromX, c.fromY), At(300, 64));
        const double x0 = View().Cursors[0].X, x1 = View().Cursors[1].X;
        EXPECT_EQ(r->ActiveCursor, c.grabbed) << c.what;
        // The dropped cursor lies at the drop (sample 600, value 0.75), the other where it was.
        EXPECT_NEAR(x0, c.grabbed == 0 ? 600 * kDt : 200 * kDt, 2 * kDt) << c.what;
        EXPECT_NEAR(x1, c.grabbed == 1 ? 600 * kDt : 232 * kDt, 2 * kDt) << c.what;
        if (c.grabbed >= 0) EXPECT_NEAR(View().Cursors[c.grabbed].Y, 0.75, 0.01) << c.what;
        if (c.grabbed >= 0) EXPECT_NEAR(Cursor(c.grabbed + 1).first, 600 * kDt, 2 * kDt) << c.what;
    }
}

TEST_F(GraphInteraction, SpectrumCursorsAreGrabbedAtItsVerticalZoom) {
    ASSERT_EQ(AttachSignal(r, 1, c1), 0);
    ClickItem(View(1).CursorToolbar[kCursorItemPanel]);
    // A scale of 100 units over the plot's height, as in decibels.
    View(1).ZoomFactorY = 100.0;
    RedrawView(r, 1, nullptr);
    const int panel = View(1).GraphPanel;
    SetAxisScalingMode(panel, GP_GRAPH, graph::kYAxis, graph::kManualScale, 0.0, 100.0);
    const double dt = r->Config.Timebases[1].SampleInterval;
    const int w = View(1).PlotWidth, h = View(1).PlotHeight;
    const int px = int(std::lround(100.0 * w / View(1).VisiblePoints));
    // The pixel row of a height, by the graph's own mapping.
    auto rowOf = [&](double height) {
        int row = 0;
        double best = 1e300;
        for (int py = 0; py < h; ++py) {
            double x = 0, y = 0;
            const QPoint p = Graph(1)->mapTo(uiPanelWidget(panel), At(px, py, 1));
            GetGraphCoordsFromPoint(panel, GP_GRAPH, p.x(), p.y(), &x, &y);
            if (std::fabs(y - height) < best) {
                best = std::fabs(y - height);
                row = py;
            }
        }
        return row;
    };
    // Within 50/512 of the zoomed scale (9.8 units) it is grabbed, beyond it not.
    for (auto [below, grabbed] : {std::pair{3.0, 0}, std::pair{15.0, -1}}) {
        UpdateCursorTable(r, 1, 0, 100 * dt, 50.0);
        SetAxisScalingMode(panel, GP_GRAPH, graph::kYAxis, graph::kManualScale, 0.0, 100.0);
        ASSERT_NEAR(Cursor(1, 1).second, 50.0, 0.5);
        r->ActiveCursor = -1;
        Drag(At(px, rowOf(50.0 - below), 1), At(px + 40, rowOf(50.0 - below), 1), {}, 1);
        EXPECT_EQ(r->ActiveCursor, grabbed) << below;
        EXPECT_EQ(View(1).Cursors[0].X > 110 * dt, grabbed == 0) << below;
    }
}

TEST_F(GraphInteraction, ArrowKeysMoveAnActiveCursorOnlyAndLeaveNoKeyForTheNextRectangle) {
    ClickItem(View().CursorToolbar[kCursorItemPanel]);
    r->Config.TriggerSource = 0;
    UpdateCursorTable(r, 0, 0, 200 * kDt, 0.5);
    // A click on empty graph: no cursor is active, the key moves nothing.
    Click(400, 400);
    EXPECT_EQ(r->ActiveCursor, -1);
    Key(Qt::Key_Right);
    EXPECT_EQ(r->GraphKeyState, 0);
    EXPECT_NEAR(View().Cursors[0].X, 200 * kDt, 1e-18);
    // A rectangle after it zooms.
    UseToggle(kZoomItemXY);
    Drag(At(128, 64), At(384, 192));
    EXPECT_EQ(State(), "first 256 visible 512 zoomX 0.5 zoomY 4 offset 1536");
    // A grabbed cursor moves by key.
    UseToggle(kNone);
    ClickItem(View().ZoomToolbar[kZoomItemCancel]);
    UpdateCursorTable(r, 0, 0, 200 * kDt, 0.5);
    Drag(At(100, 128), At(150, 128));
    ASSERT_EQ(r->ActiveCursor, 0);
    const double before = View().Cursors[0].X;
    Key(Qt::Key_Right);
    EXPECT_GT(View().Cursors[0].X, before);
    EXPECT_EQ(r->GraphKeyState, 0);
}

TEST_F(GraphInteraction, TheLevelCursorIsDraggedToANewLevelAndPosition) {
    r->Config.TriggerSource = 1;
    r->Config.TriggerLevel1 = 0.0;
    r->Config.Timebases[0].TriggerPosition = 320 * kDt;
    ShowLevelCursor(r);
    auto [x, y] = Cursor(3);
    ASSERT_NEAR(x, 320 * kDt, 1e-18);
    ASSERT_NEAR(y, 0.0, 1e-3);
    r->ActiveCursor = -1;
    // From the cursor (sample 320, row 512) to sample 640 and row 384: 0.25 of the 2.5 V scale.
    Drag(At(160, 256), At(320, 192));
    EXPECT_EQ(r->ActiveCursor, 2);
    EXPECT_NEAR(r->Config.TriggerLevel1, 0.25 * 2.5, 0.01);
    EXPECT_NEAR(r->Config.Timebases[0].TriggerPosition, 640 * kDt, 1e-18);
    // Dropped, it stays where it was put.
    std::tie(x, y) = Cursor(3);
    EXPECT_NEAR(x, 640 * kDt, 1e-18);
    EXPECT_NEAR(y, r->Config.TriggerLevel1 / 2.5, 1e-3);
}

TEST_F(GraphInteraction, HistogramHoverReadoutComesAfterASecondAndGoesAfterThree) {
    ClockUseVirtual(true);
    ASSERT_EQ(AttachSignal(r, 2, c1), 0);
    const ToolbarItemDesc &binsField = View(2).ViewToolbar[11];  // the bins field
    test_support::TypeValue(binsField.PopupPanelHandle, 2, "4");
    RedrawView(r, 2, nullptr);
    const int trace = View(2).Slots[0].Plots[kPlotTrace].Handle;
    ASSERT_GT(trace, 0);
    std::vector<double> xs, ys;
    ASSERT_GE(GetPlotData(View(2).GraphPanel, GP_GRAPH, trace, &xs, &ys), 0);
    ASSERT_EQ(xs.size(), 4u);
    const int panel = View(2).GraphPanel;
    // The pixel of a graph point, by the graph's own mapping.
    auto pixel = [&](double gx, double gy) {
        QPoint best;
        double bestD = 1e300;
        for (int py = 0; py < View(2).PlotHeight; py += 1)
            for (int px = 0; px < View(2).PlotWidth; px += 1) {
                const QPoint p = Graph(2)->mapTo(uiPanelWidget(panel), At(px, py, 2));
                double x = 0, y = 0;
                GetGraphCoordsFromPoint(panel, GP_GRAPH, p.x(), p.y(), &x, &y);
                const double d = std::hypot((x - gx) / (xs[1] - xs[0]), (y - gy) / 0.1);
                if (d < bestD) {
                    bestD = d;
                    best = QPoint(px, py);
                }
            }
        return best;
    };
    auto text = [&] {
        std::string t;
        if (View(2).HoverTextPlot > 0) GraphWidgetOf(panel, GP_GRAPH)->PlotTextOf(View(2).HoverTextPlot, &t);
        return t;
    };
    const double w = xs[1] - xs[0];
    const QPoint top = pixel(xs[1], ys[1]);
    const QPoint edge = pixel(xs[1] - w / 2 + w / 10, ys[1] / 2);
    Move(top.x(), top.y(), 2);  // a hover period begins
    ClockAdvance(0.5);
    Move(top.x(), top.y(), 2);
    EXPECT_EQ(text(), "") << "nothing in the first second";
    ClockAdvance(1.0);
    Move(top.x(), top.y(), 2);
    char want[32];
    std::snprintf(want, sizeof want, "W = %.2f", ys[1]);
    EXPECT_EQ(text(), want);
    int colour = 0, back = 0;
    GraphWidgetOf(panel, GP_GRAPH)->PlotTextOf(View(2).HoverTextPlot, nullptr, &colour, &back);
    EXPECT_EQ(colour, int(c1->Colour & 0xFFFFFF));
    EXPECT_EQ(back, int(r->Config.PlotBackground & 0xFFFFFF));
    QApplication::processEvents();
    Graph(2)->grab().save("histogram_hover_ru.png");
    Move(edge.x(), edge.y(), 2);
    double left = xs[1] - w / 2;
    EXPECT_EQ(text(), FormatNumber(2, &left, 1, "В"));
    ClockAdvance(2.0);
    Move(edge.x(), edge.y(), 2);
    EXPECT_EQ(View(2).HoverTextPlot, 0) << "gone after three seconds";
    // One bin: no readout.
    test_support::TypeValue(binsField.PopupPanelHandle, 2, "1");
    RedrawView(r, 2, nullptr);
    ASSERT_EQ(r->Config.HistogramBins, 1);
    for (double t : {0.0, 1.5}) {
        ClockAdvance(t);
        Move(top.x(), top.y(), 2);
    }
    EXPECT_EQ(View(2).HoverTextPlot, 0);
}

TEST_F(GraphInteraction, ZeroLevelMarkerDragMovesTheTraceAndDrawsGuides) {
    QWidget *marker = uiCtrlWidget(View().GraphPanel, View().Slots[0].Splitter);
    ASSERT_NE(marker, nullptr);
    QWidget *panel = uiPanelWidget(View().GraphPanel);
    // The pointer at a row of the plot area, in the marker's own coordinates.
    auto rowPoint = [&](int py) {
        const QPoint inGraph = Graph()->mapTo(panel, At(0, py));
        return QPoint(marker->width() / 2, inGraph.y() - marker->mapTo(panel, QPoint(0, 0)).y());
    };
    auto send = [&](QEvent::Type type, int py, Qt::MouseButtons held) {
        const QPoint p = rowPoint(py);
        QMouseEvent e(type, QPointF(p), QPointF(marker->mapToGlobal(p)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(marker, &e);
    };
    send(QEvent::MouseButtonPress, 256, Qt::LeftButton);
    send(QEvent::MouseMove, 128, Qt::LeftButton);
    // Row 256 of the 1,024: the zero line a quarter up, the guides along it.
    EXPECT_EQ(View().Slots[0].Offset, 256);
    auto guides = [&] {
        int n = 0;
        graph::GraphWidget *g = GraphWidgetOf(View().GraphPanel, GP_GRAPH);
        for (int plot : g->PlotHandles()) {
            std::string t;
            int colour = 0;
            if (g->PlotTextOf(plot, &t, &colour) && t == c1->Name && colour == int(c1->Colour & 0xFFFFFF)) ++n;
        }
        return n;
    };
    EXPECT_EQ(guides(), 1);
    send(QEvent::MouseButtonRelease, 0, Qt::NoButton);
    EXPECT_EQ(View().Slots[0].Offset, 512);  // dropped at the top
    EXPECT_EQ(guides(), 0);
    // Dropped, the trace is drawn on its new zero line and stays there.
    QApplication::processEvents();
    EXPECT_EQ(View().Slots[0].Offset, 512);
}

// A zoomed oscillogram with a rectangle being drawn, the navigator and both cursor panes, saved
// for looking at in the window's language.
void LooksRight(GraphInteraction &t, const char *file) {
    t.SetWindow(256, 512, 2, 768);
    RedrawView(t.r, 0, nullptr);
    ViewRecord &view = t.View();
    for (ToolbarItemDesc *d : {&view.ZoomToolbar[kZoomItemNavigator], &view.CursorToolbar[kCursorItemPanel],
                               &view.CursorToolbar[kCursorItemMove]})
        ClickItem(*d);
    t.UseToggle(kZoomItemXY);
    t.Drag(t.At(100, 100), t.At(300, 250), {}, 0, false);
    EXPECT_GT(view.ZoomRectPlot, 0);
    QApplication::processEvents();
    // No pane covers another.
    std::vector<QRect> panes;
    for (BasePanelNode *node : {view.NavigatorNode, view.CursorPaneNode, view.CursorMovePaneNode}) {
        QWidget *w = uiPanelWidget(node->Panel);
        ASSERT_TRUE(w && w->isVisible());
        panes.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    for (size_t i = 0; i < panes.size(); ++i)
        for (size_t j = i + 1; j < panes.size(); ++j) EXPECT_FALSE(panes[i].intersects(panes[j])) << i << " " << j;
    uiPanelWidget(t.r->MainPanel)->window()->grab().save(file);
    t.Mouse(QEvent::MouseButtonRelease, t.At(300, 250), Qt::LeftButton, Qt::NoButton, {});
    EXPECT_EQ(view.ZoomRectPlot, 0);
}

class GraphInteractionEnglish : public GraphInteraction {
protected:
    GraphInteractionEnglish() { english = 1; }
};

TEST_F(GraphInteraction, LooksRightZoomedWithARectangleTheNavigatorAndTheCursorPanes) {
    LooksRight(*this, "graph_zoom_ru.png");
}

TEST_F(GraphInteractionEnglish, LooksRightZoomedWithARectangleTheNavigatorAndTheCursorPanes) {
    LooksRight(*this, "graph_zoom_en.png");
}

}  // namespace
