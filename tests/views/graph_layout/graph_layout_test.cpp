// The graph windows laid out on real panels, offscreen: scroll bars, their buttons and switches,
// the zero-level strip and the graph for the three views and several panel sizes; the range
// label's text; the visible window after the record changed; time-field ranges; slot panels and
// the size callback of the panes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/session.h"
#include "platform/scrollbar/scrollbar.h"
#include "platform/ui/ui.h"
#include "tests/support/panel_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/graph_layout.h"

namespace {

class GraphLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::RegisterPanelResource();
        record = NewSessionRecord();
        ASSERT_NE(record, nullptr);
        record->ControlPanel = LoadPanel(0, ARM);
        for (int v = 0; v < 3; ++v) {
            record->ViewRecords[v].GraphPanel = LoadPanel(0, GP);
            ASSERT_GT(record->ViewRecords[v].GraphPanel, 0);
        }
    }
    void TearDown() override {
        for (int v = 0; v < 3; ++v) DiscardPanel(record->ViewRecords[v].GraphPanel);
        DiscardPanel(record->ControlPanel);
        FreeSessionRecord(record);
    }
    int Attr(int panel, int control, CtrlAttr attr) {
        int value = -99999;
        GetCtrlAttr(panel, control, attr, &value);
        return value;
    }
    SessionRecord *record = nullptr;
};

struct Place {
    int control, top, left;
};
struct Box {
    int control, top, left, height, width;
};
struct GeometryCase {
    int view, height, width;
    int grownHeight;                    // the panel's height after the layout
    int vBarTop, vBarLeft, vBarLength;  // 0: no vertical bar
    int hBarTop, hBarLeft, hBarLength;  // 0: no horizontal bar
    std::vector<Place> places;
    std::vector<Box> boxes;
};

// Combines the fixture with a parameter, so every case gets freshly loaded panels and a panel that
// grew in one case cannot affect another.
class GraphGeometryTest : public GraphLayoutTest, public ::testing::WithParamInterface<GeometryCase> {};

// Sizes the panel, runs the layout once and compares bars, controls and button visibility with the
// case, then runs the layout again to check that it replaces its bars instead of piling them up.
// The size must be set first because the layout works from it, and the height is read back because
// the layout may enlarge the panel.
TEST_P(GraphGeometryTest, ControlsLieWhereTheLayoutRulesPutThem) {
    const GeometryCase &c = GetParam();
    ViewRecord &view = record->ViewRecords[c.view];
    const int panel = view.GraphPanel;
    SetPanelSize(panel, c.height, c.width);
    LayoutGraphWindow(record, c.view);

    int h = 0;
    GetPanelAttr(panel, PanelAttr::Height, &h);
    EXPECT_EQ(h, c.grownHeight);
    // The ASSERT stops the test when the bar was not created, since the attribute reads below need
    // a real control id.
    if (c.vBarTop) {
        ASSERT_GT(view.VerticalScrollBar, 0);
        EXPECT_EQ(Attr(panel, view.VerticalScrollBar, CtrlAttr::Top), c.vBarTop);
        EXPECT_EQ(Attr(panel, view.VerticalScrollBar, CtrlAttr::Left), c.vBarLeft);
        int length = 0;
        ScrollBar_GetAttribute(panel, view.VerticalScrollBar, ScrollBarAttr::Length, &length);
        EXPECT_EQ(length, c.vBarLength);
    } else {
        // A view without this bar must hold 0 as its id, which is also what the later checks use
        // to skip it.
        EXPECT_EQ(view.VerticalScrollBar, 0);
    }
    if (c.hBarTop) {
        ASSERT_GT(view.HorizontalScrollBar, 0);
        EXPECT_EQ(Attr(panel, view.HorizontalScrollBar, CtrlAttr::Top), c.hBarTop);
        EXPECT_EQ(Attr(panel, view.HorizontalScrollBar, CtrlAttr::Left), c.hBarLeft);
        int length = 0;
        ScrollBar_GetAttribute(panel, view.HorizontalScrollBar, ScrollBarAttr::Length, &length);
        EXPECT_EQ(length, c.hBarLength);
    } else {
        EXPECT_EQ(view.HorizontalScrollBar, 0);
    }
    for (const Place &p : c.places) {
        EXPECT_EQ(Attr(panel, p.control, CtrlAttr::Top), p.top) << "control " << p.control;
        EXPECT_EQ(Attr(panel, p.control, CtrlAttr::Left), p.left) << "control " << p.control;
    }
    for (const Box &b : c.boxes) {
        EXPECT_EQ(Attr(panel, b.control, CtrlAttr::Top), b.top) << "control " << b.control;
        EXPECT_EQ(Attr(panel, b.control, CtrlAttr::Left), b.left) << "control " << b.control;
        EXPECT_EQ(Attr(panel, b.control, CtrlAttr::Height), b.height) << "control " << b.control;
        EXPECT_EQ(Attr(panel, b.control, CtrlAttr::Width), b.width) << "control " << b.control;
    }
    // Buttons of a bar the view lacks are hidden.
    for (int control : {GP_STARTH, GP_ENDH})
        EXPECT_EQ(Attr(panel, control, CtrlAttr::Visible), c.vBarTop ? 1 : 0) << "control " << control;
    for (int control : {GP_STARTW, GP_ENDW})
        EXPECT_EQ(Attr(panel, control, CtrlAttr::Visible), c.hBarTop ? 1 : 0) << "control " << control;
    // Laid out twice, the window keeps one bar of each kind in the same place.
    const int vBar = view.VerticalScrollBar, hBar = view.HorizontalScrollBar;
    // The second layout has to delete the old bars and create new ones under other ids. The ids
    // saved above must therefore no longer name controls, while the new horizontal bar stands
    // where the old one did.
    LayoutGraphWindow(record, c.view);
    if (vBar) EXPECT_FALSE(IsCtrl(panel, vBar));
    if (hBar) EXPECT_FALSE(IsCtrl(panel, hBar));
    if (c.hBarTop) EXPECT_EQ(Attr(panel, view.HorizontalScrollBar, CtrlAttr::Top), c.hBarTop);
}

INSTANTIATE_TEST_SUITE_P(
    ViewsAndSizes, GraphGeometryTest,
    ::testing::Values(
        GeometryCase{0,
                     400,
                     600,
                     400,
                     67,
                     584,
                     284,
                     383,
                     70,
                     484,
                     {{GP_STARTH, 36, 585},
                      {GP_STARTH_2, 52, 585},
                      {GP_ENDH_2, 351, 585},
                      {GP_ENDH, 367, 585},
                      {GP_TOG_5, 35, 583},
                      {GP_TOG_6, 51, 584},
                      {GP_TOG_7, 350, 584},
                      {GP_TOG_8, 366, 584},
                      {GP_TOG_9, 382, 599},
                      {GP_STARTW, 384, 40},
                      {GP_STARTW_2, 384, 55},
                      {GP_ENDW_2, 384, 554},
                      {GP_ENDW, 384, 569},
                      {GP_TOG_1, 382, 39},
                      {GP_TOG_2, 382, 54},
                      {GP_TOG_3, 382, 553},
                      {GP_TOG_4, 382, 568}},
                     {{GP_PCH, 35, 40, 348, 51}, {GP_GRAPH, 35, 92, 348, 492}}},
        GeometryCase{0,
                     800,
                     1000,
                     800,
                     67,
                     984,
                     684,
                     783,
                     70,
                     884,
                     {{GP_ENDH, 767, 985}, {GP_TOG_9, 782, 999}, {GP_ENDW, 784, 969}},
                     {{GP_PCH, 35, 40, 748, 51}, {GP_GRAPH, 35, 92, 748, 892}}},
        GeometryCase{1,
                     400,
                     600,
                     400,
                     0,
                     0,
                     0,
                     383,
                     70,
                     500,
                     {{GP_STARTW, 384, 40},
                      {GP_ENDW_2, 384, 570},
                      {GP_ENDW, 384, 585},
                      {GP_TOG_3, 382, 569},
                      {GP_TOG_4, 382, 584}},
                     {{GP_PCH, 35, 40, 348, 51}, {GP_GRAPH, 35, 92, 348, 508}}},
        GeometryCase{2, 400, 600, 400, 0, 0, 0, 0, 0, 0, {}, {{GP_PCH, 35, 40, 364, 51}, {GP_GRAPH, 35, 92, 364, 508}}},
        // A graph pane made 50 px high grows back to the strip and one row.
        GeometryCase{2, 50, 500, 66, 0, 0, 0, 0, 0, 0, {}, {{GP_GRAPH, 35, 92, 30, 408}}},
        GeometryCase{1, 50, 500, 66, 0, 0, 0, 49, 70, 400, {}, {{GP_GRAPH, 35, 92, 14, 408}}}));

TEST_F(GraphLayoutTest, RangeLabelShowsVoltsPerDivisionInThePanelsLanguage) {
    struct Case {
        int language;
        double range, zoom;
        const char *text;
    };
    // The expected figure is the range divided by five times the zoom: 5 / (5 x 2) gives 0.50 and
    // 50 / (5 x 4) gives 2.50. Both languages use two decimals, and the trailing space of the
    // language 0 text is part of the comparison.
    for (const Case &c : {Case{0, 5.0, 1.0, "1.00 В/дел "}, Case{0, 5.0, 2.0, "0.50 В/дел "},
                          Case{1, 5.0, 1.0, "1.00 V/seg"}, Case{1, 50.0, 4.0, "2.50 V/seg"}}) {
        record->LanguageFlag = c.language;
        EXPECT_EQ(RangeLabelText(record, c.range, c.zoom), c.text);
    }
}

// UpdateTimeLimits must bring a stale window back inside the record and pass the result to the
// scroll bar. Each case sets a record length and a window, then checks both the view fields and
// the bar.
TEST_F(GraphLayoutTest, VisibleWindowFollowsTheRecordLength) {
    struct Case {
        uint32_t points;
        int32_t first;
        uint32_t visible;
        int32_t expectFirst;
        uint32_t expectVisible;
    };
    // View 1 has a horizontal bar at this size, and the bar exists only after a layout, so the
    // layout has to run before the limits are updated.
    SetPanelSize(record->ViewRecords[1].GraphPanel, 400, 600);
    LayoutGraphWindow(record, 1);
    ViewRecord &view = record->ViewRecords[1];
    ASSERT_GT(view.HorizontalScrollBar, 0);
    // A start inside the record is kept and the length is cut to what remains: start 200 of 1000
    // leaves 800. A start at or past the end goes back to 0, so 800 in a record of 500 becomes 0
    // with 500 visible, and 1000 of 1000 becomes 0 with 10. An empty record gives 0 and 0.
    for (const Case &c : {Case{1000, 0, 1000, 0, 1000}, Case{1000, 100, 50, 100, 50}, Case{1000, 200, 1000, 200, 800},
                          Case{500, 800, 1000, 0, 500}, Case{1000, 1000, 10, 0, 10}, Case{0, 0, 10, 0, 0}}) {
        record->Config.Timebases[1].Points = c.points;
        view.FirstPoint = c.first;
        view.VisiblePoints = c.visible;
        UpdateTimeLimits(record, 1);
        EXPECT_EQ(view.FirstPoint, c.expectFirst) << c.points << " " << c.first << " " << c.visible;
        EXPECT_EQ(view.VisiblePoints, c.expectVisible) << c.points << " " << c.first << " " << c.visible;
        // The sum is taken in 64 bits so that it cannot wrap around; a negative start would turn
        // into a huge number and fail too.
        EXPECT_LE(uint64_t(view.FirstPoint) + view.VisiblePoints, c.points);
        int maximum = -1, part = -1, position = -1;
        ScrollBar_GetAttribute(view.GraphPanel, view.HorizontalScrollBar, ScrollBarAttr::Maximum, &maximum);
        ScrollBar_GetAttribute(view.GraphPanel, view.HorizontalScrollBar, ScrollBarAttr::VisiblePart, &part);
        ScrollBar_GetAttribute(view.GraphPanel, view.HorizontalScrollBar, ScrollBarAttr::Position, &position);
        // The bar's maximum is the whole record length, not the last possible start, and its
        // visible part is the clipped length rather than the requested one.
        EXPECT_EQ(maximum, int(c.points));
        EXPECT_EQ(part, int(c.expectVisible));
        EXPECT_EQ(position, c.expectFirst);
    }
}

// The field must run from 0 to points times interval, here 1024 x 0.2e-9 = 2.048e-7, and step by
// one sample interval.
TEST_F(GraphLayoutTest, TimeFieldRangeIsTheRecordsDuration) {
    record->Config.Timebases[0].Points = 1024;
    record->Config.Timebases[0].SampleInterval = 0.2e-9;
    const int panel = NewPanel(0, "", 0, 0, 100, 100);
    // The field is created as Double because its limits are read back below into double variables.
    const int field = NewCtrl(panel, UiKind::Numeric, UiDataType::Double, "", 10, 10);
    SetTimeControlRange(record, 0, panel, field);
    double minimum = -1, maximum = -1, step = -1;
    GetCtrlAttr(panel, field, CtrlAttr::MinValue, &minimum);
    GetCtrlAttr(panel, field, CtrlAttr::MaxValue, &maximum);
    GetCtrlAttr(panel, field, CtrlAttr::Increment, &step);
    EXPECT_DOUBLE_EQ(minimum, 0.0);
    // The values are tiny, so the tolerances are set far below one sample interval; a customary
    // tolerance such as 1e-9 would accept an error of several samples.
    EXPECT_NEAR(maximum, 2.048e-7, 1e-18);
    EXPECT_NEAR(step, 0.2e-9, 1e-20);
    DiscardPanel(panel);
}

// Sizes one slot twice. For three rows and a width of 300 the slot becomes 314 wide, the inner
// panel 299, and control 2 moves to left 297; the inner panel is two pixels lower in height than
// the slot, 81 against 83.
TEST_F(GraphLayoutTest, SlotPanelTakesItsRowsAndWidth) {
    const int slot = LoadPanel(0, PQ);
    const int inner = NewPanel(slot, "", 0, 0, 10, 10);
    SizeSlotPanel(record, slot, inner, 3, 300, "");
    int h = 0, w = 0, ih = 0, iw = 0, titled = -1;
    void *data = nullptr;
    GetPanelAttr(slot, PanelAttr::Height, &h);
    GetPanelAttr(slot, PanelAttr::Width, &w);
    GetPanelAttr(inner, PanelAttr::Height, &ih);
    GetPanelAttr(inner, PanelAttr::Width, &iw);
    GetPanelAttr(slot, PanelAttr::TitleBarVisible, &titled);
    GetPanelAttr(slot, PanelAttr::CallbackData, &data);
    EXPECT_EQ(h, 83);
    EXPECT_EQ(w, 314);
    EXPECT_EQ(ih, 81);
    EXPECT_EQ(iw, 299);
    EXPECT_EQ(titled, 0);
    // The slot's callback data must be the session record itself, compared as a pointer.
    EXPECT_EQ(data, record);
    EXPECT_EQ(Attr(slot, 2, CtrlAttr::Left), 297);
    // The same slot is sized again, so the title bar that was off after the first call must now be
    // switched on along with the text C1.
    SizeSlotPanel(record, slot, inner, 1, 140, "C1");
    std::string title;
    GetPanelAttr(slot, PanelAttr::Title, &title);
    GetPanelAttr(slot, PanelAttr::TitleBarVisible, &titled);
    EXPECT_EQ(title, "C1");
    EXPECT_EQ(titled, 1);
    DiscardPanel(slot);
}

// CloseGPanel receives the record as callback data and has to tell a graph panel from a table pane
// by the panel id. View 2 has no bars, so a 300 x 500 panel gives a graph of 300 - 36 = 264 by 500
// - 92 = 408.
TEST_F(GraphLayoutTest, SizeCallbackLaysOutGraphsAndKeepsTablesBelowThePaneStrip) {
    const int graph = record->ViewRecords[2].GraphPanel;
    SetPanelSize(graph, 300, 500);
    EXPECT_EQ(CloseGPanel(graph, 0, kEvPanelSize, record, 0, 0), 0);
    EXPECT_EQ(Attr(graph, GP_GRAPH, CtrlAttr::Height), 264);
    EXPECT_EQ(Attr(graph, GP_GRAPH, CtrlAttr::Width), 408);

    const int pane = LoadPanel(0, MSR);
    // A height of 20 is below the 32 pixels kept above the table, so the callback must raise the
    // pane to 32.
    SetPanelSize(pane, 20, 400);
    CloseGPanel(pane, 0, kEvPanelSize, record, 0, 0);
    int h = 0;
    GetPanelAttr(pane, PanelAttr::Height, &h);
    EXPECT_EQ(h, 32);
    SetPanelSize(pane, 200, 450);
    CloseGPanel(pane, 0, kEvPanelSize, record, 0, 0);
    // The table fills the rest of the pane: it starts at 32, takes the full width and is 200 - 32
    // = 168 high.
    EXPECT_EQ(Attr(pane, MSR_TABLE, CtrlAttr::Top), 32);
    EXPECT_EQ(Attr(pane, MSR_TABLE, CtrlAttr::Width), 450);
    EXPECT_EQ(Attr(pane, MSR_TABLE, CtrlAttr::Height), 168);
    // Other events change nothing.
    SetPanelSize(pane, 10, 450);
    // The height of 10 would be raised to 32 by a size event, so finding it unchanged shows that
    // the move event did not run the resizing.
    CloseGPanel(pane, 0, kEvPanelMove, record, 0, 0);
    GetPanelAttr(pane, PanelAttr::Height, &h);
    EXPECT_EQ(h, 10);
    DiscardPanel(pane);
}

TEST_F(GraphLayoutTest, ViewAxesStartFromTheWholeRecord) {
    record->LanguageFlag = 1;
    for (int v = 0; v < 3; ++v) {
        ViewRecord &view = record->ViewRecords[v];
        // These fields are set to values that differ from the expected ones, so a reset that
        // SetViewAxes leaves out would be noticed.
        view.ZoomFactorY = 3;
        view.FirstPoint = 7;
        view.VerticalOffset = 100;
        SetViewAxes(record, v);
        EXPECT_EQ(view.ZoomFactorY, 1.0);
        EXPECT_EQ(view.FirstPoint, 0);
        EXPECT_EQ(view.VerticalOffset, 512);
        EXPECT_EQ(view.VisiblePoints, record->Config.Timebases[v].Points);
    }
    // The remaining checks read settings that are in place once SetViewAxes has run for all three
    // views.
    EXPECT_EQ(record->Config.SampleWidth, 8);
    EXPECT_EQ(record->Config.RecordLengthDivisor, 1);
    EXPECT_EQ(record->Config.SpectrumWindow, 5);
    EXPECT_EQ(record->Config.SpectrumUnits, 2);
    EXPECT_EQ(record->ViewRecords[1].YRangeMax, 1.0);
    EXPECT_EQ(record->ViewRecords[2].YRangeMax, 0.1);
    double longest = 0;
    GetCtrlAttr(record->ControlPanel, ARM_TIME, CtrlAttr::MaxValue, &longest);
    // The limit equals 2^30 x 1e-6, a record of 2^30 points at an interval of 1e-6.
    EXPECT_NEAR(longest, 1073.741824, 1e-9);
}

}  // namespace
