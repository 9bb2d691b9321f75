// The graph cursors on the offscreen main window: placing on the graph (window edges, vertical
// range, trace points), the cursor table's readout in both views, the level cursor on the trigger
// channel's trace and its drag, the moves by key with scrolling and searches, and the callbacks
// of the two cursor panes driven through their buttons, menus and table.
#include "views/cursors.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/layout_tree.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/scrollbar/scrollbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/panel_window.h"
#include "tests/support/widget_events.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/graph_layout.h"
#include "views/later_routines.h"
#include "views/plotting.h"
#include "views/sample_store.h"
#include "views/signal_slots.h"

namespace {

constexpr double kDt = 0.2e-9;  // the default sample interval; the record has 1,024 points

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        r = test_support::OpenOfflineWindow();
        ASSERT_NE(r, nullptr);
        c1 = &r->Signals[SignalTypeC][0];
        c2 = &r->Signals[SignalTypeC][1];
        ASSERT_EQ(AttachSignal(r, 0, c1), 0);
        c1->Range = 2.5;
        ASSERT_EQ(r->Config.Timebases[0].Points, 1024u);
    }
    void TearDown() override {
        test_support::CloseOfflineWindow(r);
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    ViewRecord &View(int v = 0) { return r->ViewRecords[v]; }
    int Graph(int v = 0) { return View(v).GraphPanel; }
    // The measuring cursors take part, as their toggle on the cursor column leaves them.
    void ShowCursors(int v = 0) {
        View(v).CursorToolbar[kCursorItemPanel].State = 1;
        bp_ShowPanel(View(v).CursorPaneNode);
    }
    void Zoom(int first, int visible) {
        View().FirstPoint = first;
        View().VisiblePoints = uint32_t(visible);
        UpdateTimeLimits(r, 0);
        RedrawView(r, 0, nullptr);
    }
    std::pair<double, double> GraphCursor(int cursor, int v = 0) {
        double x = NAN, y = NAN;
        GetGraphCursor(Graph(v), GP_GRAPH, cursor, &x, &y);
        return {x, y};
    }
    int AttachedIndex(int cursor, int v = 0) {
        int plot = 0, index = -1;
        GetGraphCursorIndex(Graph(v), GP_GRAPH, cursor, &plot, &index);
        return plot ? index : -1;
    }
    double Cell(int table, int row, int column, int v = 0) {
        double value = NAN;
        GetTableCellValue(View(v).CursorTablePanel, table, row, column, &value);
        return value;
    }
    // A spectrum of the view's time base on file: bin i is f(i).
    void SpectrumOnFile(SignalRecord *s, double (*f)(int64_t)) {
        dir = test_support::MakeWorkingDirectory(r, "zarvik-cursors-");
        const TimebaseRecord &tb = r->Config.Timebases[1];
        std::vector<double> bins(tb.Points);
        for (size_t i = 0; i < bins.size(); ++i) bins[i] = f(int64_t(i));
        SampleStore &store = s->Stores[kStoreSpectrum];
        store.DataPath = (dir / (s->Name + ".fft")).string();
        store.OverviewPath = (dir / (s->Name + "_o.fft")).string();
        ASSERT_EQ(WriteSamplesToStore(r, store.DataPath, store.OverviewPath, 0, int64_t(bins.size()), bins.data()), 1);
        store.Points = tb.Points;
        store.Step = tb.SampleInterval;
        store.Complete = 1;
    }
    SessionRecord *r = nullptr;
    SignalRecord *c1 = nullptr, *c2 = nullptr;
    std::filesystem::path dir;
};

double Sine64(int64_t i) { return 2.0 * std::sin(2.0 * M_PI * double(i) / 64.0); }

// Four bumps of distinct heights: 1.0 at 100, 2.0 at 300, 1.5 at 500, 0.5 at 700.
double Bumps(int64_t i) {
    double v = -0.5;
    const double at[4] = {100, 300, 500, 700}, height[4] = {1.5, 2.5, 2.0, 1.0};
    for (int k = 0; k < 4; ++k) v += height[k] * std::exp(-std::pow((double(i) - at[k]) / 6.0, 2.0));
    return v;
}

TEST_F(CursorTest, PlacementKeepsTheCursorInsideTheWindowAndOnItsTrace) {
    test_support::FillWaveform(r, c1, Sine64);
    ShowCursors();
    Zoom(100, 200);
    ASSERT_GT(View().Slots[0].Plots[kPlotTrace].Handle, 0);
    // The drawn point of cursor 0: its record's point brought inside the window and range.
    struct Case {
        const char *what;
        int binding;
        double x, y;
        double drawnX, drawnY;
        int attached;  // trace point, -1 free
    } cases[] = {
        {"left of the window", 0, 50 * kDt, 0.5, 100 * kDt, 0.5, -1},
        {"right of the window", 0, 400 * kDt, 0.5, 299 * kDt, 0.5, -1},
        {"below the range", 0, 150 * kDt, -1.5, 150 * kDt, -1.0 + 3.0 / 512, -1},
        {"above the range", 0, 150 * kDt, 1.25, 150 * kDt, 1.0 - 3.0 / 512, -1},
        {"bound, between two points", 1, 150.4 * kDt, 0.0, 150 * kDt, Sine64(150) / 2.5, 50},
        {"bound, outside the window", 1, 40 * kDt, 0.0, 100 * kDt, 0.0, -1},
    };
    r->ActiveCursor = 0;
    for (const Case &c : cases) {
        CursorRecord &cursor = View().Cursors[0];
        cursor.Slot = c.binding ? 0 : -1;
        cursor.Binding = c.binding;
        cursor.X = c.x;
        cursor.Y = c.y;
        PlaceGraphCursor(r, 0, 0);
        const auto [x, y] = GraphCursor(1);
        EXPECT_NEAR(x, c.drawnX, 1e-18) << c.what;
        EXPECT_NEAR(y, c.drawnY, 1e-4) << c.what;  // the graph keeps its points to 16 bits
        EXPECT_EQ(AttachedIndex(1), c.attached) << c.what;
        // Graph cursor 4, the one the operator drags, follows the active cursor.
        EXPECT_EQ(GraphCursor(4), GraphCursor(1)) << c.what;
        // Outside the window the record keeps its point; on the trace it takes the point's.
        EXPECT_DOUBLE_EQ(cursor.X, c.attached >= 0 ? c.drawnX : c.x) << c.what;
    }
    // Graph cursor 4 stays with the active cursor when another one is placed.
    r->ActiveCursor = 1;
    const auto drag = GraphCursor(4);
    View().Cursors[0] = {-1, 4, 0, 0xFF0033, 120 * kDt, 0.25};
    PlaceGraphCursor(r, 0, 0);
    EXPECT_EQ(GraphCursor(4), drag);
    EXPECT_NEAR(GraphCursor(1).first, 120 * kDt, 1e-18);

    // The spectrum's vertical range is zoomed with the view; its x in hertz.
    ViewRecord &spectrum = View(1);
    const double df = r->Config.Timebases[1].SampleInterval;
    spectrum.ZoomFactorY = 2.0;
    spectrum.VerticalOffset = 512;
    spectrum.FirstPoint = 10;
    spectrum.VisiblePoints = 100;
    spectrum.Cursors[1] = {-1, 4, 0, 0x0066FF, 500 * df, 3.0};
    PlaceGraphCursor(r, 1, 1);
    EXPECT_NEAR(GraphCursor(2, 1).first, 109 * df, 1e-6);
    EXPECT_NEAR(GraphCursor(2, 1).second, 2.0 - 3.0 / 512, 1e-9);
    // Nothing is drawn while redrawing is held off.
    r->NoRedraw = 1;
    spectrum.Cursors[1].Y = 0.5;
    PlaceGraphCursor(r, 1, 1);
    EXPECT_NEAR(GraphCursor(2, 1).second, 2.0 - 3.0 / 512, 1e-9);
    r->NoRedraw = 0;
}

TEST_F(CursorTest, ReadoutsOfFreeAndBoundCursors) {
    ASSERT_EQ(AttachSignal(r, 0, c2), 0);
    c2->Range = 1.0;
    test_support::FillWaveform(r, c1, Sine64);
    test_support::FillWaveform(r, c2, [](int64_t i) { return 0.001 * double(i); });
    View().Slots[0].Offset = 64;    // +1/8 of the scale
    View().Slots[1].Offset = -128;  // -1/4
    View().ZoomFactorY = 2.0;
    ShowCursors();
    RedrawView(r, 0, nullptr);
    const int y = PCR_TABY, x = PCR_TABX;

    // A free cursor without a signal: each row's volts at the height, by its own trace's offset.
    UpdateCursorTable(r, 0, 0, 10 * kDt, 0.5);
    EXPECT_DOUBLE_EQ(Cell(y, 1, 1), (0.5 / 2 - 0.125) * 2.5);
    EXPECT_DOUBLE_EQ(Cell(y, 2, 1), (0.5 / 2 + 0.25) * 1.0);
    // A free cursor with C2's slot: every row converts by that trace's offset.
    View().Cursors[1].Slot = 1;
    UpdateCursorTable(r, 0, 1, 30 * kDt, -0.25);
    EXPECT_DOUBLE_EQ(Cell(y, 1, 2), (-0.125 + 0.25) * 2.5);
    EXPECT_DOUBLE_EQ(Cell(y, 2, 2), (-0.125 + 0.25) * 1.0);
    EXPECT_DOUBLE_EQ(Cell(y, 1, 3), std::fabs(0.3125 - 0.3125));
    EXPECT_DOUBLE_EQ(Cell(y, 2, 3), std::fabs(0.5 - 0.125));
    EXPECT_DOUBLE_EQ(Cell(x, 1, 1), 10 * kDt);
    EXPECT_DOUBLE_EQ(Cell(x, 1, 2), 30 * kDt);
    EXPECT_NEAR(Cell(x, 1, 3), 20 * kDt, 1e-20);

    // Bound to C1's points: every row reads its own sample at the cursor.
    CursorRecord &bound = View().Cursors[0];
    bound.Slot = 0;
    bound.Binding = 1;
    UpdateCursorTable(r, 0, 0, 37.3 * kDt, 0.0);
    EXPECT_DOUBLE_EQ(bound.X, 37 * kDt);
    EXPECT_DOUBLE_EQ(Cell(y, 1, 1), Sine64(37));
    EXPECT_DOUBLE_EQ(Cell(y, 2, 1), 0.037);
    EXPECT_EQ(AttachedIndex(1), 37);
    // Beyond the record it stays on the last sample.
    UpdateCursorTable(r, 0, 0, 5000 * kDt, 0.0);
    EXPECT_DOUBLE_EQ(bound.X, 1023 * kDt);
    EXPECT_DOUBLE_EQ(Cell(y, 2, 1), 1.023);
    // A record of another time base is not read: the free conversion stands in.
    c2->Stores[0].Points = 2048;
    UpdateCursorTable(r, 0, 0, 37 * kDt, 0.5);
    EXPECT_DOUBLE_EQ(Cell(y, 1, 1), Sine64(37));
    EXPECT_DOUBLE_EQ(Cell(y, 2, 1), (0.5 / 2 - 0.125) * 1.0);

    // The spectrum: a free cursor reads its height, a bound one the bins of every row.
    ASSERT_EQ(AttachSignal(r, 1, c1), 0);
    SpectrumOnFile(c1, [](int64_t i) { return -100.0 + double(i); });
    RedrawView(r, 1, nullptr);
    ShowCursors(1);
    const double df = r->Config.Timebases[1].SampleInterval;
    UpdateCursorTable(r, 1, 1, 5 * df, -42.5);
    EXPECT_DOUBLE_EQ(Cell(y, 1, 2, 1), -42.5);
    View(1).Cursors[0].Slot = 0;
    View(1).Cursors[0].Binding = 2;
    UpdateCursorTable(r, 1, 0, 12 * df, 0.0);
    EXPECT_DOUBLE_EQ(Cell(y, 1, 1, 1), -88.0);
    EXPECT_DOUBLE_EQ(Cell(y, 1, 3, 1), std::fabs(-88.0 + 42.5));
    EXPECT_DOUBLE_EQ(Cell(x, 1, 1, 1), 12 * df);
    // Nothing moves while no cursor of the view takes part.
    View(1).CursorToolbar[kCursorItemPanel].State = 0;
    UpdateCursorTable(r, 1, 0, 20 * df, 0.0);
    EXPECT_DOUBLE_EQ(View(1).Cursors[0].X, 12 * df);
}

// The level cursor by trigger source, master module and where the trigger channel is shown.
TEST_F(CursorTest, LevelCursorSitsOnTheLevelOfItsTraceAndADragSetsLevelAndPosition) {
    ASSERT_EQ(AttachSignal(r, 0, c2), 0);
    c1->Range = 2.5;
    c2->Range = 1.0;
    View().Slots[0].Offset = 64;
    r->ModuleCount = 2;
    r->Modules[1].DisplayName = "other";
    struct Case {
        const char *what;
        int source, master;
        bool c1Shown;
        double range, offset;  // of the trace the level belongs to
        bool levelFollowsDrag;
    } cases[] = {
        {"channel 1, no master", 1, 0, true, 2.5, 64, true},      {"channel 2, no master", 2, 0, true, 1.0, 0, true},
        {"channel 1 of the master", 1, 1, true, 2.5, 64, true},   {"start input", 3, 0, true, 5.0, 0, true},
        {"a master without channels", 1, 2, true, 5.0, 0, false}, {"channel 1 not shown", 1, 0, false, 2.5, 0, false},
    };
    for (const Case &c : cases) {
        if (!c.c1Shown && FindSignalSlot(r, 0, c1) >= 0) DetachSignals(r, 0, c1);
        c1->Range = 2.5;
        r->Config.TriggerSource = int16_t(c.source);
        r->Config.MasterModule = int16_t(c.master);
        r->Config.TriggerLevel1 = 0.25;
        r->Config.Timebases[0].TriggerPosition = 320 * kDt;
        View().ZoomFactorY = 2.0;
        ShowLevelCursor(r);
        int colour = 0, style = -1;
        GetCursorAttribute(Graph(), GP_GRAPH, 3, CursorAttr::Color, &colour);
        GetCursorAttribute(Graph(), GP_GRAPH, 3, CursorAttr::Style, &style);
        EXPECT_EQ(colour, kLevelCursorColour) << c.what;
        EXPECT_EQ(style, graph::kCursorLongCross) << c.what;
        auto height = [&](double level, double zoom, double offset) {
            return zoom * (level / c.range + offset / 512.0);
        };
        EXPECT_NEAR(GraphCursor(3).first, 320 * kDt, 1e-20) << c.what;
        EXPECT_NEAR(GraphCursor(3).second, height(0.25, 2.0, c.offset), 1e-12) << c.what;
        // A zoom and a shifted trace keep it on the level.
        View().ZoomFactorY = 4.0;
        if (c.c1Shown) View().Slots[0].Offset = 32;
        const double offset = c.offset == 64 ? 32 : c.offset;
        RedrawView(r, 0, nullptr);
        ShowLevelCursor(r);
        EXPECT_NEAR(GraphCursor(3).second, height(0.25, 4.0, offset), 1e-12) << c.what;

        // A drag ends: the level from the height, the position on the 32-sample grid.
        r->SettingsChanged = 0;
        UpdateCursorTable(r, 0, 2, 333.3 * kDt, height(0.1, 4.0, offset));
        const double level = c.levelFollowsDrag ? 0.1 : 0.25;
        EXPECT_NEAR(r->Config.TriggerLevel1, level, 1e-12) << c.what;
        EXPECT_NEAR(r->Config.Timebases[0].TriggerPosition, 320 * kDt, 1e-20) << c.what;
        double armLevel = NAN, armT0 = NAN, field = NAN, pretrigger = NAN;
        GetCtrlValue(r->ControlPanel, ARM_LEVEL, &armLevel);
        GetCtrlValue(r->ControlPanel, ARM_T0, &armT0);
        GetCtrlValue(r->MainItems[kMainItemLevel1].PopupPanelHandle, 2, &field);
        GetCtrlValue(r->MainItems[kMainItemPretrigger].PopupPanelHandle, 2, &pretrigger);
        if (c.levelFollowsDrag) {
            EXPECT_NEAR(armLevel, 0.1, 1e-12) << c.what;
            EXPECT_NEAR(field, 0.1, 1e-12) << c.what;
        }
        EXPECT_NEAR(armT0, 320 * kDt, 1e-20) << c.what;
        EXPECT_NEAR(pretrigger, 320 * kDt, 1e-20) << c.what;
        EXPECT_EQ(r->SettingsChanged, 1) << c.what;
        // It is drawn where the stored level and position put it.
        EXPECT_NEAR(GraphCursor(3).first, 320 * kDt, 1e-20) << c.what;
        EXPECT_NEAR(GraphCursor(3).second, height(level, 4.0, offset), 1e-12) << c.what;
        // Beyond the limits: the level at its limit, the position at the ends of the grid.
        UpdateCursorTable(r, 0, 2, 5 * kDt, 100.0);
        if (c.levelFollowsDrag) EXPECT_NEAR(r->Config.TriggerLevel1, c.range, 1e-12) << c.what;
        EXPECT_NEAR(r->Config.Timebases[0].TriggerPosition, 32 * kDt, 1e-20) << c.what;
        UpdateCursorTable(r, 0, 2, 2000 * kDt, -100.0);
        if (c.levelFollowsDrag) EXPECT_NEAR(r->Config.TriggerLevel1, -c.range, 1e-12) << c.what;
        EXPECT_NEAR(r->Config.Timebases[0].TriggerPosition, 992 * kDt, 1e-20) << c.what;
        View().Slots[0].Offset = 64;
    }
    // The program trigger: no level cursor, and a drag of it does nothing.
    r->Config.TriggerSource = 0;
    ShowLevelCursor(r);
    int colour = 0;
    GetCursorAttribute(Graph(), GP_GRAPH, 3, CursorAttr::Color, &colour);
    EXPECT_EQ(colour, kUiTransparent);
    r->Config.TriggerLevel1 = 0.25;
    UpdateCursorTable(r, 0, 2, 333 * kDt, 0.9);
    EXPECT_EQ(r->Config.TriggerLevel1, 0.25);
}

struct MoveCase {
    const char *what;
    int binding;
    int key;
    double fromX, fromY;  // in samples and graph units
    int first, visible;   // the window before the move
    double toX, toY;      // samples, units
    int firstAfter;
};

TEST_F(CursorTest, KeysMoveByBindingScrollAtTheEdgesAndFollowSearches) {
    ShowCursors();
    const MoveCase cases[] = {
        {"free up", 0, kKeyUp, 200, 0.5, 0, 1024, 200, 0.5 + 1.0 / 512, 0},
        {"free down", 0, kKeyDown, 200, 0.5, 0, 1024, 200, 0.5 - 1.0 / 512, 0},
        {"free left", 0, kKeyLeft, 200, 0.5, 0, 1024, 199, 0.5, 0},
        {"free right", 0, kKeyRight, 200, 0.5, 0, 1024, 201, 0.5, 0},
        {"free right at the window's end", 0, kKeyRight, 299, 0.5, 100, 200, 300, 0.5, 101},
        {"free left at the window's start", 0, kKeyLeft, 100, 0.5, 100, 200, 99, 0.5, 99},
        {"free left at sample 0", 0, kKeyLeft, 0, 0.5, 0, 200, 0, 0.5, 0},
        {"free right at the record's end", 0, kKeyRight, 1023, 0.5, 824, 200, 1023, 0.5, 824},
        {"points up", 1, kKeyUp, 200, 0, 0, 1024, 201, 0, 0},
        {"points down at the window's start", 1, kKeyDown, 100, 0, 100, 200, 99, 0, 99},
        {"points right: the next sample at the level", 1, kKeyRight, 10, 0, 0, 1024, 22, 0, 0},
        {"points left: the one before", 1, kKeyLeft, 22, 0, 0, 1024, 10, 0, 0},
        {"points left: none before", 1, kKeyLeft, 10, 0, 0, 1024, 10, 0, 0},
        {"points right beyond the window", 1, kKeyRight, 10, 0, 0, 16, 22, 0, 7},
        {"peaks up: the highest", 2, kKeyUp, 700, 0, 0, 1024, 300, 0, 0},
        {"peaks down: the next lower", 2, kKeyDown, 300, 0, 0, 1024, 500, 0, 0},
        {"peaks down again", 2, kKeyDown, 500, 0, 0, 1024, 100, 0, 0},
        {"peaks down from the lowest", 2, kKeyDown, 700, 0, 0, 1024, 700, 0, 0},
        {"peaks left", 2, kKeyLeft, 500, 0, 0, 1024, 300, 0, 0},
        {"peaks right", 2, kKeyRight, 300, 0, 0, 1024, 500, 0, 0},
        {"peaks up beyond the window", 2, kKeyUp, 100, 0, 0, 200, 300, 0, 101},
        {"peaks left before the window", 2, kKeyLeft, 500, 0, 400, 200, 300, 0, 300},
        {"peaks left from sample 1: nothing to search", 2, kKeyLeft, 1, 0, 0, 1024, 1, 0, 0},
    };
    for (const MoveCase &c : cases) {
        test_support::FillWaveform(r, c1, c.binding == 2 ? Bumps : Sine64);
        Zoom(c.first, c.visible);
        CursorRecord &cursor = View().Cursors[0];
        cursor = {c.binding ? 0 : -1, 4, c.binding, 0xFF0033, c.fromX * kDt, c.fromY};
        r->ActiveCursor = 0;
        r->GraphKeyState = c.key;
        MoveCursor(r, 0);
        EXPECT_NEAR(cursor.X, c.toX * kDt, 1e-20) << c.what;
        if (c.binding == 0) EXPECT_DOUBLE_EQ(cursor.Y, c.toY) << c.what;
        EXPECT_EQ(View().FirstPoint, c.firstAfter) << c.what;
        int position = -1;
        ScrollBar_GetAttribute(Graph(), View().HorizontalScrollBar, ScrollBarAttr::Position, &position);
        EXPECT_EQ(position, c.firstAfter) << c.what;
        EXPECT_EQ(r->GraphKeyState, 0) << c.what;
        // The cursor is drawn inside the window, bound ones on the trace.
        const double x = GraphCursor(1).first;
        EXPECT_GE(x, View().FirstPoint * kDt - 1e-20) << c.what;
        EXPECT_LT(x, (View().FirstPoint + View().VisiblePoints) * kDt) << c.what;
        if (c.binding) EXPECT_EQ(AttachedIndex(1), int(c.toX) - View().FirstPoint) << c.what;
    }
    // No key: the cursor takes the place of the dragged graph cursor.
    View().Cursors[0] = {-1, 4, 0, 0xFF0033, 0, 0};
    SetGraphCursorIndex(Graph(), GP_GRAPH, 4, 0, 0);
    SetGraphCursor(Graph(), GP_GRAPH, 4, 300 * kDt, -0.5);
    r->GraphKeyState = 0;
    MoveCursor(r, 0);
    EXPECT_NEAR(View().Cursors[0].X, 300 * kDt, 1e-20);
    EXPECT_DOUBLE_EQ(View().Cursors[0].Y, -0.5);
    // The level cursor and no cursor are never moved by keys.
    for (int active : {2, -1}) {
        r->ActiveCursor = active;
        r->GraphKeyState = kKeyRight;
        MoveCursor(r, 0);
        EXPECT_NEAR(View().Cursors[0].X, 300 * kDt, 1e-20);
        EXPECT_EQ(r->GraphKeyState, 0);
    }
}

TEST_F(CursorTest, PaneButtonsMenusAndTableDriveTheCursors) {
    test_support::FillWaveform(r, c1, Sine64);
    ShowCursors();
    bp_ShowPanel(View().CursorMovePaneNode);
    RedrawView(r, 0, nullptr);
    ViewRecord &v = View();
    // The graph cursors start with the horizontal line their style menu checks.
    int style = -1;
    GetCursorAttribute(Graph(), GP_GRAPH, 1, CursorAttr::Style, &style);
    EXPECT_EQ(style, graph::kCursorHorizontalLine);

    // The number button switches the pane to cursor 2 and back.
    const int number = v.CursorMoveToolbar[0].PopupPanelHandle;
    ASSERT_GT(number, 0);
    v.Cursors[1].X = 60 * kDt;
    ASSERT_TRUE(test_support::ClickControl(number, 2));
    std::string label;
    int labelColour = 0, checked = 0, boxColour = 0;
    GetCtrlAttr(number, 2, CtrlAttr::LabelText, &label);
    GetCtrlAttr(number, 2, CtrlAttr::LabelColor, &labelColour);
    EXPECT_EQ(r->ActiveCursor, 1);
    EXPECT_EQ(label, "2");
    EXPECT_EQ(labelColour, 0x0066FF);
    const ToolbarItemDesc &box2 = v.CursorTableToolbar[9];
    GetCtrlValue(box2.ItemPanel, box2.ItemControl, &boxColour);
    EXPECT_EQ(boxColour, 0x0066FF);
    GetMenuAttr(v.CursorTableToolbar[10].MenuBarHandle, MCRS_CRS_3, MenuAttr::Checked, &checked);
    EXPECT_EQ(checked, 1);  // the new cursor's 4 checks the horizontal line
    EXPECT_DOUBLE_EQ(Cell(PCR_TABX, 1, 2), 60 * kDt);
    // The signal ring shows "-" for a cursor without a signal.
    const int ring = v.CursorMoveToolbar[8].PopupPanelHandle;
    int index = -1;
    GetRingIndex(ring, 2, &index);
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(test_support::ClickControl(number, 2));
    EXPECT_EQ(r->ActiveCursor, 0);

    // The arrows move the pane's cursor.
    v.Cursors[0] = {-1, 4, 0, 0xFF0033, 200 * kDt, 0.0};
    test_support::ClickItem(v.CursorMoveToolbar[6]);  // right
    EXPECT_NEAR(v.Cursors[0].X, 201 * kDt, 1e-20);
    test_support::ClickItem(v.CursorMoveToolbar[1]);  // up
    EXPECT_DOUBLE_EQ(v.Cursors[0].Y, 1.0 / 512);
    test_support::ClickItem(v.CursorMoveToolbar[4]);  // left
    test_support::ClickItem(v.CursorMoveToolbar[5]);  // down
    EXPECT_NEAR(v.Cursors[0].X, 200 * kDt, 1e-20);
    EXPECT_DOUBLE_EQ(v.Cursors[0].Y, 0.0);

    // The binding menu binds the pane's cursor to its signal, and the cursor takes its trace.
    v.Cursors[0].Slot = 0;
    SetMenuAttr(v.CursorMoveToolbar[2].MenuBarHandle, MCR_MENU_2, MenuAttr::Dimmed, 0);  // as the signal ring leaves it
    ASSERT_TRUE(test_support::ChooseFromMenu(v.CursorMoveToolbar[2], MCR_MENU_2));
    EXPECT_EQ(v.Cursors[0].Binding, 1);
    EXPECT_EQ(AttachedIndex(1), 200);

    // X typed into the table; the difference column changes nothing.
    auto *table = qobject_cast<QTableWidget *>(uiCtrlWidget(v.CursorTablePanel, PCR_TABX));
    ASSERT_NE(table, nullptr);
    table->item(0, 0)->setText("2e-08");
    EXPECT_NEAR(v.Cursors[0].X, 100 * kDt, 1e-20);
    table->item(0, 1)->setText("1e-07");
    EXPECT_NEAR(v.Cursors[1].X, 500 * kDt, 1e-20);
    table->item(0, 2)->setText("5e-09");
    EXPECT_NEAR(v.Cursors[0].X, 100 * kDt, 1e-20);
    EXPECT_NEAR(v.Cursors[1].X, 500 * kDt, 1e-20);
    // Beyond the record the bound cursor stays on its last sample.
    table->item(0, 0)->setText("1");
    EXPECT_NEAR(v.Cursors[0].X, 1023 * kDt, 1e-20);

    // Styles: the menu's choice, 0 kept as 5, one check mark, the graph's style one less.
    const ToolbarItemDesc &styles = v.CursorTableToolbar[6];
    struct StyleCase {
        int item, stored, graphStyle;
    } styleCases[] = {{MCRS_CRS_0, 5, graph::kCursorShortCrossAlt},
                      {MCRS_CRS_1, 1, graph::kCursorLongCross},
                      {MCRS_CRS_2, 2, graph::kCursorVerticalLine},
                      {MCRS_CRS_3, 3, graph::kCursorHorizontalLine},
                      {MCRS_CRS_0, 5, graph::kCursorShortCrossAlt}};
    for (const StyleCase &c : styleCases) {
        ASSERT_TRUE(test_support::ChooseFromMenu(styles, c.item));
        EXPECT_EQ(v.Cursors[0].Style, c.stored) << c.item;
        GetCursorAttribute(Graph(), GP_GRAPH, 1, CursorAttr::Style, &style);
        EXPECT_EQ(style, c.graphStyle) << c.item;
        for (int i = MCRS_CRS_0; i <= MCRS_CRS_3; ++i) {
            GetMenuAttr(styles.MenuBarHandle, i, MenuAttr::Checked, &checked);
            EXPECT_EQ(checked, i == c.item ? 1 : 0) << c.item << " item " << i;
        }
    }
    // Back on cursor 1 later, its short cross is checked again.
    SetMenuAttr(styles.MenuBarHandle, MCRS_CRS_0, MenuAttr::Checked, 0);
    ASSERT_TRUE(test_support::ClickControl(number, 2));
    ASSERT_TRUE(test_support::ClickControl(number, 2));
    GetMenuAttr(styles.MenuBarHandle, MCRS_CRS_0, MenuAttr::Checked, &checked);
    EXPECT_EQ(checked, 1);

    // A colour: the graph cursor, the number labels and the cursor's columns take it.
    const ToolbarItemDesc &box1 = v.CursorTableToolbar[5];
    SetCtrlValue(box1.ItemPanel, box1.ItemControl, 0x7F12ABCD);  // the low 24 bits count
    uiRaiseCtrlEvent(box1.ItemPanel, box1.ItemControl, kEvCommit);
    EXPECT_EQ(v.Cursors[0].Colour, 0x12ABCDu);
    int colour = 0;
    GetCursorAttribute(Graph(), GP_GRAPH, 1, CursorAttr::Color, &colour);
    EXPECT_EQ(colour, 0x12ABCD);
    GetCtrlAttr(v.CursorTableToolbar[4].PopupPanelHandle, 2, CtrlAttr::LabelColor, &colour);
    EXPECT_EQ(colour, 0x12ABCD);
    GetCtrlAttr(number, 2, CtrlAttr::LabelColor, &colour);
    EXPECT_EQ(colour, 0x12ABCD);
    // The X cell is filled with the colour and written in white, which reads on it.
    GetTableCellAttr(v.CursorTablePanel, PCR_TABX, 1, 1, CellAttr::BackColor, &colour);
    EXPECT_EQ(colour, 0x12ABCD);
    GetTableCellAttr(v.CursorTablePanel, PCR_TABX, 1, 1, CellAttr::TextColor, &colour);
    EXPECT_EQ(colour, 0xFFFFFF);
    GetTableCellAttr(v.CursorTablePanel, PCR_TABY, 1, 1, CellAttr::TextColor, &colour);
    EXPECT_EQ(colour, 0x12ABCD);
    // Without a cursor toggle on, the graph cursor stays hidden.
    v.CursorToolbar[kCursorItemPanel].State = 0;
    uiRaiseCtrlEvent(box1.ItemPanel, box1.ItemControl, kEvCommit);
    GetCursorAttribute(Graph(), GP_GRAPH, 1, CursorAttr::Color, &colour);
    EXPECT_EQ(colour, kUiTransparent);
}

TEST_F(CursorTest, TheRegionBetweenTheCursorsFollowsThem) {
    test_support::FillWaveform(r, c1, Sine64);
    ShowCursors();
    UpdateCursorTable(r, 0, 0, 700 * kDt, 0.0);
    UpdateCursorTable(r, 0, 1, 150 * kDt, 0.0);
    const ToolbarItemDesc &region = r->PulseSettingItemsCopy[14];
    MenuCallbackPtr fn = nullptr;
    void *data = nullptr;
    ASSERT_GE(GetMenuAttr(region.MenuBarHandle, 5, MenuAttr::CallbackFunction, &fn), 0);
    GetMenuAttr(region.MenuBarHandle, 5, MenuAttr::CallbackData, &data);
    fn(region.MenuBarHandle, 5, data, 0);  // "Область между курсорами"
    EXPECT_EQ(r->PulseRegion.RegionMode, 2);
    EXPECT_NEAR(r->PulseRegion.From, 150 * kDt, 1e-20);
    EXPECT_NEAR(r->PulseRegion.To, 700 * kDt, 1e-20);
}

TEST_F(CursorTest, TheSpectrumWritesItsUnitIntoTheCursorTable) {
    dir = test_support::MakeWorkingDirectory(r, "zarvik-cursors-");
    for (SignalRecord *s : {c1})
        for (int store : {0, 1}) {
            s->Stores[store].DataPath = (dir / (s->Name + (store ? ".fft" : ".wfm"))).string();
            s->Stores[store].OverviewPath = (dir / (s->Name + (store ? "_o.fft" : "_o.wfm"))).string();
        }
    test_support::FillWaveform(r, c1, Sine64);
    ASSERT_EQ(AttachSignal(r, 1, c1), 0);
    std::string unit;
    SetTableCellValue(View(1).CursorTablePanel, PCR_TABY, 1, 4, "");
    const ToolbarItemDesc &build = View(1).ViewToolbar[0];
    test_support::ClickItem(build);
    GetTableCellValue(View(1).CursorTablePanel, PCR_TABY, 1, 4, &unit);
    EXPECT_EQ(unit, "дБм");
}

// Pictures of the oscillogram with both cursor panes, readouts and the level cursor.
TEST_F(CursorTest, PicturesOfTheCursorPanesWithReadoutsAndTheLevelCursor) {
    for (int english = 0; english < 2; ++english) {
        if (english) {
            test_support::CloseOfflineWindow(r);
            r = test_support::OpenOfflineWindow(1);
            ASSERT_NE(r, nullptr);
            c1 = &r->Signals[SignalTypeC][0];
            c2 = &r->Signals[SignalTypeC][1];
            ASSERT_EQ(AttachSignal(r, 0, c1), 0);
        }
        ASSERT_EQ(AttachSignal(r, 0, c2), 0);
        c1->Range = 2.5;
        c2->Range = 2.5;
        test_support::FillWaveform(r, c1, Sine64);
        test_support::FillWaveform(r, c2, [](int64_t i) { return 1.5 * std::cos(2.0 * M_PI * double(i) / 256.0); });
        SetPanelSize(r->MainPanel, 700, 1200);
        r->LayoutRoot->Height = 700;
        r->LayoutRoot->Width = 1200;
        bp_Layout(r->LayoutRoot);
        View().CursorToolbar[kCursorItemPanel].State = 1;
        View().CursorToolbar[kCursorItemMove].State = 1;
        for (int c = 0; c < 2; ++c)
            SetCursorAttribute(Graph(), GP_GRAPH, c + 1, CursorAttr::Color, int(View().Cursors[c].Colour));
        bp_ShowPanel(View().CursorPaneNode);
        bp_ShowPanel(View().CursorMovePaneNode);
        SetPanelPos(View().CursorMovePane, 300, 60);
        View().Cursors[0].Slot = 0;
        View().Cursors[0].Binding = 1;
        r->Config.TriggerSource = 1;
        r->Config.TriggerLevel1 = 1.0;
        r->Config.Timebases[0].TriggerPosition = 256 * kDt;
        RedrawView(r, 0, nullptr);
        UpdateCursorTable(r, 0, 0, 100 * kDt, 0.0);
        UpdateCursorTable(r, 0, 1, 600 * kDt, -0.55);
        ProcessSystemEvents();
        const std::string file = english ? "cursor_panes_en.png" : "cursor_panes_ru.png";
        EXPECT_EQ(SavePanelImage(r->MainPanel, file.c_str()), 0);
    }
}

}  // namespace
