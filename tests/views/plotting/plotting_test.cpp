// The plotters on real graph panels, offscreen: scale label and x axis, a signal of another time
// base, the zero-level marker, the navigator's window, peak lines of a scrolled trace, the
// histogram's bins and range, a redraw under NoRedraw, the calibration readings, and the points
// and bars of the pulse analysis.
#include "views/plotting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "analysis/pulse_analysis.h"
#include "analysis/pulse_extra.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/graph_layout.h"
#include "views/run_loop.h"

namespace {

class PlottingTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::RegisterPanelResource();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        r = NewSessionRecord();
        ASSERT_NE(r, nullptr);
        r->Config.InterpolationOn = 0;
        for (int v = 0; v < 3; ++v) {
            ViewRecord &view = r->ViewRecords[v];
            view.GraphPanel = LoadPanel(0, GP);
            ASSERT_GT(view.GraphPanel, 0);
            SetPanelSize(view.GraphPanel, 480, 700);
            LayoutGraphWindow(r, v);
            ASSERT_GT(view.PlotHeight, 0);
        }
        r->ViewRecords[0].NavigatorPanel = LoadPanel(0, HST);
        TimebaseRecord &tb = r->Config.Timebases[0];
        tb.Points = 1024;
        tb.SampleInterval = 1e-9;
        tb.WindowLength = 1024e-9;
        ViewRecord &view = r->ViewRecords[0];
        view.FirstPoint = 0;
        view.VisiblePoints = 1000;
        c1 = AddSignal(0, 0, [](int64_t) { return 0.0; });
    }
    void TearDown() override {
        for (auto &list : r->Signals)
            for (SignalRecord &s : list) s.Stores[0].Buffer = nullptr;
        for (int v = 0; v < 3; ++v) DiscardPanel(r->ViewRecords[v].GraphPanel);
        DiscardPanel(r->ViewRecords[0].NavigatorPanel);
        if (r->CalAdcPanel) DiscardPanel(r->CalAdcPanel);
        FreeSessionRecord(r);
        SetPopupHook(nullptr);
    }
    // Channel signal index in the next slot of the view, with a record of view 0's length.
    template <class F>
    SignalRecord *AddSignal(int index, int viewIndex, F f) {
        SignalRecord &s = r->Signals[SignalTypeC][index];
        const TimebaseRecord &tb = r->Config.Timebases[0];
        s.Type = SignalTypeC;
        s.Name = "C" + std::to_string(index + 1);
        s.Range = 5.0;
        s.Colour = 0xFFFF00;
        s.Session = r;
        buffers[index].assign(tb.Points, 0.0);
        for (uint32_t i = 0; i < tb.Points; ++i) buffers[index][i] = f(int64_t(i));
        s.Stores[0].Buffer = buffers[index].data();
        s.Stores[0].Complete = 1;
        s.Stores[0].Points = tb.Points;
        s.Stores[0].Step = tb.SampleInterval;
        ViewRecord &view = r->ViewRecords[viewIndex];
        SignalSlot &slot = view.Slots[view.SlotCount++];
        slot.Signal = &s;
        slot.Plots[kPlotTrace].Shown = 1;
        return &s;
    }
    std::vector<int> Plots(int v) {
        graph::GraphWidget *g = GraphWidgetOf(r->ViewRecords[v].GraphPanel, GP_GRAPH);
        return g ? g->PlotHandles() : std::vector<int>{};
    }
    void Axis(int panel, int control, int axis, double *min, double *max) {
        int mode = -1;
        GetAxisScalingMode(panel, control, axis, &mode, min, max);
    }
    SessionRecord *r = nullptr;
    SignalRecord *c1 = nullptr;
    std::vector<double> buffers[6];
};

TEST_F(PlottingTest, ScaleLabelAndAxisFollowTheVisibleWindow) {
    RedrawView(r, 0, nullptr);
    const ViewRecord &view = r->ViewRecords[0];
    EXPECT_GT(view.Slots[0].Plots[kPlotTrace].Handle, 0);
    EXPECT_GT(view.Slots[0].Plots[kPlotRangeLabel].Handle, 0);
    EXPECT_GT(view.ScaleLabelPlot, 0);
    double min = 0, max = 0;
    Axis(view.GraphPanel, GP_GRAPH, graph::kXAxis, &min, &max);
    EXPECT_NEAR(min, -1e-9, 1e-18);  // 1 ns (T / 100 of 100 ns) before the first sample
    EXPECT_NEAR(max, 1000e-9, 1e-18);
    Axis(view.GraphPanel, GP_GRAPH, graph::kYAxis, &min, &max);
    // The y axis counts divisions around the zero line, not volts: a sample is divided by the
    // signal's range first, so 2.5 V in the 5 V range stands at 0.5.
    EXPECT_DOUBLE_EQ(min, -1.0);
    EXPECT_DOUBLE_EQ(max, 1.0);
    // 100 ns per division in the engineering form.
    double t = 100e-9;
    EXPECT_EQ(FormatNumber(2, &t, 3, "с/дел"), "100.000E-9 с/дел");
}

TEST_F(PlottingTest, ASignalOfAnotherTimeBaseOrScaleIsNotDrawn) {
    struct Case {
        const char *name;
        double step, range;
        int plotHeight;
    };
    // Step and Range are set afresh by each case, so nothing carries over. A plotHeight of -1 asks
    // for a height of zero, while 0 leaves the laid-out height alone.
    for (const Case &c : {Case{"time base", 2e-9, 5.0, 0}, Case{"zero range", 1e-9, 0.0, 0},
                          Case{"infinite range", 1e-9, INFINITY, 0}, Case{"no plot height", 1e-9, 5.0, -1}}) {
        c1->Stores[0].Step = c.step;
        c1->Range = c.range;
        const int height = r->ViewRecords[0].PlotHeight;
        if (c.plotHeight < 0) r->ViewRecords[0].PlotHeight = 0;
        RedrawView(r, 0, nullptr);
        const ViewRecord &view = r->ViewRecords[0];
        EXPECT_EQ(view.Slots[0].Plots[kPlotTrace].Handle, 0) << c.name;
        EXPECT_EQ(view.Slots[0].Plots[kPlotRangeLabel].Handle, 0) << c.name;
        // The signal's plots are withheld, yet the view's scale label and x axis are still set
        // from the time base.
        EXPECT_GT(view.ScaleLabelPlot, 0) << c.name;
        double min = 0, max = 0;
        Axis(view.GraphPanel, GP_GRAPH, graph::kXAxis, &min, &max);
        EXPECT_NEAR(max, 1000e-9, 1e-18) << c.name;
        r->ViewRecords[0].PlotHeight = height;
    }
}

TEST_F(PlottingTest, TheZeroLevelMarkerSitsOnTheZeroLine) {
    ViewRecord &view = r->ViewRecords[0];
    view.Slots[0].Splitter = GP_TEXT;  // any control of the panel stands in for the marker
    // Fixes the scale for the expected pixels: the axis spans two divisions, so one division is
    // 200 px whatever the layout gave.
    view.PlotHeight = 400;
    RedrawView(r, 0, c1);
    int top = 0, visible = 0;
    GetCtrlAttr(view.GraphPanel, GP_TEXT, CtrlAttr::Top, &top);
    GetCtrlAttr(view.GraphPanel, GP_TEXT, CtrlAttr::Visible, &visible);
    EXPECT_EQ(top, 234);
    EXPECT_EQ(visible, 1);
    view.Slots[0].Offset = 256;  // half a division up, 100 px at 400 px for two divisions
    RedrawView(r, 0, c1);
    GetCtrlAttr(view.GraphPanel, GP_TEXT, CtrlAttr::Top, &top);
    // Offset counts 512 to a division, so 256 moves the line by 0.5 * 200 = 100 px, and Top falls
    // from 234 to 134 because pixels count downwards.
    EXPECT_EQ(top, 134);
}

TEST_F(PlottingTest, TheNavigatorFramesTheVisibleWindow) {
    ViewRecord &view = r->ViewRecords[0];
    view.FirstPoint = 256;
    view.VisiblePoints = 512;
    view.Slots[0].Plots[kPlotTrace].Shown = 0;
    PlotOverview(r, 0, nullptr);
    EXPECT_GT(view.OverviewRectangle, 0);
    EXPECT_EQ(view.Slots[0].OverviewPlot, 0);
    double box[4] = {};
    OverviewWindow(r, 0, 1.0, box);
    // The frame stands one sample outside the window on either side: 256 - 1 = 255 and 256 + 512 +
    // 1 = 769, at 1 ns each. box holds left, bottom, right, top.
    EXPECT_NEAR(box[0], 255e-9, 1e-15);
    EXPECT_NEAR(box[2], 769e-9, 1e-15);
    EXPECT_DOUBLE_EQ(box[1], -1.0);
    EXPECT_DOUBLE_EQ(box[3], 1.0);
    // With the trace on the whole record is drawn beside it; a full delete forgets both handles.
    view.Slots[0].Plots[kPlotTrace].Shown = 1;
    PlotOverview(r, 0, nullptr);
    EXPECT_GT(view.Slots[0].OverviewPlot, 0);
    int n = 0;
    EXPECT_EQ(GetPlotPointCount(view.NavigatorPanel, HST_GRAPH, view.Slots[0].OverviewPlot, &n), 0);
    EXPECT_EQ(n, 1024);
    DeleteSlotPlots(r, 0, -1);
    EXPECT_EQ(view.Slots[0].OverviewPlot, 0);
    EXPECT_EQ(view.OverviewRectangle, 0);
}

TEST_F(PlottingTest, PeakLinesLieOnThePeaksOfAScrolledTrace) {
    // A 2.5 V cosine of 64 samples a period: peaks at multiples of 64, valleys half-way.
    for (int i = 0; i < 1024; ++i) buffers[0][size_t(i)] = 2.5 * std::cos(2.0 * M_PI * i / 64.0);
    ViewRecord &view = r->ViewRecords[0];
    view.FirstPoint = 300;
    view.VisiblePoints = 600;
    view.Slots[0].Plots[kPlotUpperPeaks].Shown = 1;
    view.Slots[0].Plots[kPlotLowerPeaks].Shown = 1;
    RedrawView(r, 0, nullptr);
    std::vector<double> x, y;
    ASSERT_EQ(GetPlotData(view.GraphPanel, GP_GRAPH, view.Slots[0].Plots[kPlotUpperPeaks].Handle, &x, &y), 0);
    // The first multiple of 64 from 300 on is 320 and the last below 300 + 600 is 896, so there
    // are (896 - 320) / 64 + 1 = 10 peaks. x is time from the record's start, not from the
    // window's.
    ASSERT_EQ(x.size(), 10u);  // 320, 384, ..., 896
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(x[i], (320 + 64 * double(i)) * 1e-9, 1e-15) << i;
        EXPECT_NEAR(y[i], 0.5, 1e-9) << i;  // 2.5 V of the 5 V range
    }
    ASSERT_EQ(GetPlotData(view.GraphPanel, GP_GRAPH, view.Slots[0].Plots[kPlotLowerPeaks].Handle, &x, &y), 0);
    // Valleys sit at 64k + 32: 288 is before the window and 928 past its end, which leaves 352 to
    // 864, nine of them.
    ASSERT_EQ(x.size(), 9u);  // 352, ..., 864
    EXPECT_NEAR(x[0], 352e-9, 1e-15);
    EXPECT_NEAR(y[0], -0.5, 1e-9);
}

TEST_F(PlottingTest, HistogramBinsAndItsAccumulatedRange) {
    r->Config.HistogramBins = 10;
    ViewRecord &view = r->ViewRecords[2];
    view.HistogramRegion.From = 0.0;
    view.HistogramRegion.To = 1000e-9;
    for (int i = 0; i < 1024; ++i) buffers[0][size_t(i)] = i < 1000 ? i / 999.0 : 0.0;
    view.Slots[0].Signal = c1;
    view.Slots[0].Plots[kPlotTrace].Shown = 1;
    view.SlotCount = 1;
    for (int repeat = 0; repeat < 2; ++repeat) {
        r->Config.RepeatMode = repeat;
        RedrawView(r, 2, nullptr);
        std::vector<double> x, y;
        ASSERT_EQ(GetPlotData(view.GraphPanel, GP_GRAPH, view.Slots[0].Plots[kPlotTrace].Handle, &x, &y), 0);
        ASSERT_EQ(x.size(), 10u);
        // Ten bins share 0 to 1 V, each 0.1 wide, and x is the centre of a bin: 0.05 for the
        // first, 0.95 for the last. The heights are shares of the samples, hence their sum of 1.
        for (int k = 0; k < 10; ++k) EXPECT_NEAR(x[size_t(k)], 0.05 + 0.1 * k, 1e-12);
        EXPECT_NEAR(std::accumulate(y.begin(), y.end(), 0.0), 1.0, 1e-12);
        // The panel is idle again after a redraw outside a run.
        EXPECT_EQ(r->RunningFlag.load(), 0) << repeat;
    }
    // A second signal of 0.5 .. 2.0 V widens the axis.
    AddSignal(1, 2, [](int64_t i) { return i < 1000 ? 0.5 + 1.5 * double(i) / 999.0 : 0.5; });
    RedrawView(r, 2, nullptr);
    double min = 0, max = 0;
    Axis(view.GraphPanel, GP_GRAPH, graph::kXAxis, &min, &max);
    EXPECT_DOUBLE_EQ(min, 0.0);
    EXPECT_DOUBLE_EQ(max, 2.0);
    // One signal of -3 .. 4 V: exactly its range after a full redraw.
    view.SlotCount = 1;
    for (int i = 0; i < 1000; ++i) buffers[0][size_t(i)] = -3.0 + 7.0 * i / 999.0;
    RedrawView(r, 2, nullptr);
    Axis(view.GraphPanel, GP_GRAPH, graph::kXAxis, &min, &max);
    EXPECT_DOUBLE_EQ(min, -3.0);
    EXPECT_DOUBLE_EQ(max, 4.0);
    // A constant signal: one bar of frequency 1 at its value. An empty region draws nothing.
    for (int i = 0; i < 1000; ++i) buffers[0][size_t(i)] = 0.25;
    // Sample 1000, at exactly 1000 ns, still holds 0.0 from the first ramp. A single bar therefore
    // also shows that the region's end is exclusive, since that zero would give a second value.
    RedrawView(r, 2, nullptr);
    std::vector<double> x, y;
    ASSERT_EQ(GetPlotData(view.GraphPanel, GP_GRAPH, view.Slots[0].Plots[kPlotTrace].Handle, &x, &y), 0);
    ASSERT_EQ(x.size(), 1u);
    EXPECT_DOUBLE_EQ(x[0], 0.25);
    EXPECT_DOUBLE_EQ(y[0], 1.0);
    view.HistogramRegion.To = 0.0;
    RedrawView(r, 2, nullptr);
    EXPECT_TRUE(Plots(2).empty());
}

TEST_F(PlottingTest, SpectrumTraceAndItsMaximumMarker) {
    // A spectrum of 512 bins at 1 kHz on file, its maximum in bin 100.
    const std::string path = ::testing::TempDir() + "zarvik_plot_C1.fft";
    std::vector<double> bins(512, -80.0);
    bins[100] = -3.0;
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bins.data(), 8, bins.size(), f);
    std::fclose(f);
    TimebaseRecord &tb = r->Config.Timebases[1];
    tb.Points = 512;
    tb.SampleInterval = 1000.0;
    // Store 1 holds the spectrum. It is given a DataPath and no buffer here, so the trace has to
    // come from the file; Step equals the interval of time base 1.
    c1->Stores[1] = {};
    c1->Stores[1].Complete = 1;
    c1->Stores[1].Points = 512;
    c1->Stores[1].Step = 1000.0;
    c1->Stores[1].DataPath = path;
    ViewRecord &view = r->ViewRecords[1];
    view.Slots[0].Signal = c1;
    view.Slots[0].Plots[kPlotTrace].Shown = 1;
    view.SlotCount = 1;
    view.FirstPoint = 0;
    view.VisiblePoints = 512;
    view.CursorToolbar[kCursorItemPeaks].State = 1;
    RedrawView(r, 1, nullptr);
    std::vector<double> x, y;
    ASSERT_EQ(GetPlotData(view.GraphPanel, GP_GRAPH, view.Slots[0].Plots[kPlotTrace].Handle, &x, &y), 0);
    ASSERT_EQ(y.size(), 512u);
    // Bin 100 at 1000 Hz a bin is 100 kHz. y is the stored value itself, not divided by the 5 V
    // range as in the oscillogram.
    EXPECT_NEAR(x[100], 100000.0, 1e-6);
    EXPECT_NEAR(y[100], -3.0, 1e-2);
    EXPECT_GT(view.Slots[0].Plots[kPlotRangeLabel].Handle, 0);  // the maximum's label
    view.CursorToolbar[kCursorItemPeaks].State = 0;
    RedrawView(r, 1, nullptr);
    EXPECT_EQ(view.Slots[0].Plots[kPlotRangeLabel].Handle, 0);
    std::remove(path.c_str());
}

TEST_F(PlottingTest, AFullRedrawUnderNoRedrawLeavesTheGraphEmpty) {
    RedrawView(r, 0, nullptr);
    ASSERT_FALSE(Plots(0).empty());
    r->NoRedraw = 1;
    RedrawView(r, 0, nullptr);
    // The redraw still deletes the old plots and zeroes their handles though it draws no new ones,
    // so the slot is not left with the handle of a deleted plot.
    EXPECT_TRUE(Plots(0).empty());
    EXPECT_EQ(r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle, 0);
}

TEST_F(PlottingTest, CalibrationReadingsOfTheVisibleSamples) {
    // Sample i = i mod 4: the parts at offsets 0, 2, 1, 3 are constant.
    for (int i = 0; i < 1024; ++i) buffers[0][size_t(i)] = i % 4;
    r->CalAdcPanel = LoadPanel(0, CACP);
    ASSERT_GT(r->CalAdcPanel, 0);
    r->CalibrationMode = 1;
    r->CurrentChannelSignal = c1;
    r->ViewRecords[0].VisiblePoints = 1000;
    for (int k = 0; k < 4; ++k) r->ViewRecords[0].Slots[0].Plots[kPlotCalibrationFirst + k].Shown = 1;
    RedrawView(r, 0, nullptr);
    double v = -1;
    GetCtrlValue(r->CalAdcPanel, CACP_VALUE, &v);
    // The mean of 0, 1, 2 and 3; 1000 is a multiple of 4, so each value occurs equally often and
    // the mean is exact.
    EXPECT_DOUBLE_EQ(v, 1.5);
    const int controls[4] = {36, 35, 34, 33};
    const double expected[4] = {0.0, 2.0, 1.0, 3.0};
    for (int k = 0; k < 4; ++k) {
        GetCtrlValue(r->CalAdcPanel, controls[k], &v);
        EXPECT_DOUBLE_EQ(v, expected[k]) << k;
        int n = 0;
        GetPlotPointCount(r->ViewRecords[0].GraphPanel, GP_GRAPH,
                          r->ViewRecords[0].Slots[0].Plots[kPlotCalibrationFirst + k].Handle, &n);
        EXPECT_EQ(n, 250) << k;
    }
}

// Each part reads its own samples wherever the window starts, switched off or not, drawable or
// not; only the drawn sub-traces follow the switches.
TEST_F(PlottingTest, CalibrationPartsReadTheirOwnSamples) {
    // Part n's samples hold n: index mod 4 = 0, 2, 1, 3 for parts 1, 2, 3, 4.
    const double partOf[4] = {1.0, 3.0, 2.0, 4.0};
    for (int i = 0; i < 1024; ++i) buffers[0][size_t(i)] = partOf[i % 4];
    r->CalAdcPanel = LoadPanel(0, CACP);
    ASSERT_GT(r->CalAdcPanel, 0);
    r->CalibrationMode = 1;
    r->CurrentChannelSignal = c1;
    struct Case {
        int first;
        int shown;  // bit k: part k + 1 switched on
        int height;
    } cases[] = {{0, 0xF, -1}, {3, 0xF, -1}, {5, 0x5, -1}, {6, 0x0, -1}, {1, 0xF, 0}};
    ViewRecord &view = r->ViewRecords[0];
    const int keptHeight = view.PlotHeight;
    const int controls[4] = {CACP_VALUE_1, CACP_VALUE_2, CACP_VALUE_3, CACP_VALUE_4};
    for (const Case &c : cases) {
        view.FirstPoint = c.first;
        view.VisiblePoints = 1000;
        view.PlotHeight = c.height < 0 ? keptHeight : c.height;
        for (int k = 0; k < 4; ++k) {
            SetCtrlValue(r->CalAdcPanel, controls[k], -1.0);
            view.Slots[0].Plots[kPlotCalibrationFirst + k].Shown = (c.shown >> k) & 1;
        }
        RedrawView(r, 0, nullptr);
        for (int k = 0; k < 4; ++k) {
            double v = -1;
            GetCtrlValue(r->CalAdcPanel, controls[k], &v);
            EXPECT_DOUBLE_EQ(v, k + 1.0) << "first " << c.first << " part " << k + 1;
            const int handle = view.Slots[0].Plots[kPlotCalibrationFirst + k].Handle;
            const bool drawn = c.height != 0 && ((c.shown >> k) & 1);
            EXPECT_EQ(handle > 0, drawn) << "first " << c.first << " part " << k + 1;
            if (!drawn) continue;
            // The sub-trace: the part's samples, scaled as the trace, from the window's start at
            // four times the trace's step.
            std::vector<double> tx, ty, x, y;
            GetPlotData(view.GraphPanel, GP_GRAPH, view.Slots[0].Plots[kPlotTrace].Handle, &tx, &ty);
            GetPlotData(view.GraphPanel, GP_GRAPH, handle, &x, &y);
            ASSERT_EQ(y.size(), 250u);
            int start = 0;
            while (partOf[(c.first + start) % 4] != k + 1.0) ++start;
            // (the trace keeps each value within 1/65534 of its block's span)
            for (double value : y) EXPECT_NEAR(value, ty[size_t(start)], 1e-4) << "part " << k + 1;
            EXPECT_DOUBLE_EQ(x[0], tx[0]);
            EXPECT_NEAR(x[1] - x[0], 4.0 * (tx[1] - tx[0]), 1e-15);
        }
    }
    view.PlotHeight = keptHeight;
}

// The pulse analysis's coordinates drawn on a graph control of its own, the axes fixed so that a
// point's pixel is known.
class PulseDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGraphControl();
        panel = NewPanel(0, "pulses", 0, 0, 300, 540);
        ASSERT_GT(panel, 0);
        graphId = NewCtrl(panel, UiKind::Graph, UiDataType::None, "", 0, 0, 500, 280);
        ASSERT_GT(graphId, 0);
        widget = GraphWidgetOf(panel, graphId);
        ASSERT_NE(widget, nullptr);
        Axes(0, 200, -1, 1);
        // Points 17 pixels and more apart: record 0 from index 0, record 1 from index 80, every
        // eighth sample; values -0.4 to 0.9.
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 14; ++k) {
                records[i].PointIndex[k] = 80 * i + 8 * k;
                records[i].PointValue[k] = 0.1 * k - 0.4 + 0.05 * i;
            }
    }
    void TearDown() override { DiscardPanel(panel); }
    void Axes(double x0, double x1, double y0, double y1) {
        SetAxisScalingMode(panel, graphId, graph::kXAxis, graph::kManualScale, x0, x1);
        SetAxisScalingMode(panel, graphId, graph::kYAxis, graph::kManualScale, y0, y1);
    }
    QImage Render() {
        QImage img(widget->size(), QImage::Format_RGB32);
        QPainter p(&img);
        widget->Paint(p);
        return img;
    }
    // Whether the colour lies within a pixel of the point (x, y).
    bool ColourAt(const QImage &img, double x, double y, int colour) {
        const QPointF at = widget->GraphToPixel(x, y);
        const int cx = int(std::lround(at.x())), cy = int(std::lround(at.y()));
        for (int py = cy - 1; py <= cy + 1; ++py)
            for (int px = cx - 1; px <= cx + 1; ++px)
                if (img.valid(px, py) && int(img.pixel(px, py) & 0xFFFFFF) == colour) return true;
        return false;
    }
    // The plot's points are the given coordinates, each drawn in the colour, and nothing of that
    // colour lies halfway to the next point of the same record (no line joins them).
    void ExpectScatter(int handle, const PulsePlotPoints &expected, int perRecord, int colour) {
        std::vector<double> x, y;
        ASSERT_EQ(GetPlotData(panel, graphId, handle, &x, &y), 0);
        EXPECT_EQ(x, expected.x);
        EXPECT_EQ(y, expected.y);
        const QImage img = Render();
        for (size_t i = 0; i < x.size(); ++i) EXPECT_TRUE(ColourAt(img, x[i], y[i], colour)) << i;
        for (size_t i = 0; i + 1 < x.size(); ++i)
            if ((i + 1) % size_t(perRecord) != 0)
                EXPECT_FALSE(ColourAt(img, (x[i] + x[i + 1]) / 2, (y[i] + y[i + 1]) / 2, colour)) << i;
    }
    int panel = 0, graphId = 0;
    graph::GraphWidget *widget = nullptr;
    PulseRecord records[2] = {};
};

TEST_F(PulseDrawingTest, PulsePointsAsOneScatterPlot) {
    struct Case {
        int point, perRecord;
    };
    for (const Case &c : {Case{0, 9}, Case{1, 1}, Case{7, 1}, Case{13, 1}}) {
        SCOPED_TRACE(c.point);
        const int h = PlotPulsePoints(panel, graphId, records, 2, 1.0, 0.0, 1.0, 0.0, c.point, 0x123456);
        ASSERT_GT(h, 0);
        EXPECT_EQ(widget->PlotHandles(), std::vector<int>{h});
        ExpectScatter(h, PulsePointCoordinates(records, 2, 1.0, 0.0, 1.0, 0.0, c.point), c.perRecord, 0x123456);
        DeleteGraphPlot(panel, graphId, h, kGraphRefreshNow);
    }
    // Scale and offset reach the plot.
    const int h = PlotPulsePoints(panel, graphId, records, 2, 0.5, 10.0, 0.5, 0.2, 0, 0x123456);
    ASSERT_GT(h, 0);
    ExpectScatter(h, PulsePointCoordinates(records, 2, 0.5, 10.0, 0.5, 0.2, 0), 9, 0x123456);
    DeleteGraphPlot(panel, graphId, h, kGraphRefreshNow);
    for (int point : {14, 20, -1}) EXPECT_EQ(PlotPulsePoints(panel, graphId, records, 2, 1, 0, 1, 0, point, 0), -1);
    EXPECT_EQ(PlotPulsePoints(panel, graphId, records, 0, 1, 0, 1, 0, 0, 0), -1);
    EXPECT_TRUE(widget->PlotHandles().empty());
}

TEST_F(PulseDrawingTest, GroupsInWhiteAndBlueWithTheirHandles) {
    std::vector<double> samples(200);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.005 * static_cast<double>(i) - 0.5;
    EXPECT_EQ(PlotPulseGroups(panel, graphId, samples.data(), 1.0, 0.0, records, 2, 1.0), 0);
    const int *h = PulseGroupPlots();
    ASSERT_GT(h[0], 0);
    ASSERT_GT(h[1], 0);
    EXPECT_EQ(h[2], 0);
    EXPECT_EQ(h[3], 0);
    EXPECT_EQ(widget->PlotHandles(), (std::vector<int>{h[0], h[1]}));
    const int white = h[0], blue = h[1];
    ExpectScatter(white, PulseGroupCoordinates(samples.data(), 1.0, 0.0, records, 2, 1.0, 0), 6, 0xFFFFFF);
    ExpectScatter(blue, PulseGroupCoordinates(samples.data(), 1.0, 0.0, records, 2, 1.0, 1), 3, 0x0000FF);

    // Without records nothing is drawn and the table stays as it was.
    EXPECT_EQ(PlotPulseGroups(panel, graphId, samples.data(), 1.0, 0.0, records, 0, 1.0), -1);
    EXPECT_EQ(widget->PlotHandles().size(), 2u);
    EXPECT_EQ(PulseGroupPlots()[0], white);
    EXPECT_EQ(PulseGroupPlots()[1], blue);
}

TEST_F(PulseDrawingTest, HarmonicBarsInOneDarkGreenPolygon) {
    const int n = 1000;
    const double dt = 1e-4;  // bins of 10 Hz; the fundamental in bin 10 is 100 Hz
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * 10 * i / n;
        x[static_cast<size_t>(i)] = 2 * std::sin(a) + 0.5 * std::sin(2 * a);
    }
    Axes(0, 400, -0.5, 2);
    double thd = 0;
    EXPECT_EQ(PlotHarmonics(panel, graphId, x.data(), n, dt, 3, &thd), 0);
    EXPECT_NEAR(thd, 25.0, 1e-6);
    ASSERT_EQ(widget->PlotHandles().size(), 1u);
    // The bars of 100 and 200 Hz stand from 0 to their amplitudes (V rms); nothing stands at 150 Hz.
    const QImage img = Render();
    EXPECT_TRUE(ColourAt(img, 100, 0.7, 0x008000));
    EXPECT_TRUE(ColourAt(img, 200, 0.2, 0x008000));
    EXPECT_FALSE(ColourAt(img, 100, 1.6, 0x008000));
    EXPECT_FALSE(ColourAt(img, 150, 0.2, 0x008000));

    EXPECT_EQ(PlotHarmonics(panel, graphId, nullptr, n, dt, 3, &thd), -1);
    EXPECT_TRUE(std::isnan(thd));
    EXPECT_EQ(widget->PlotHandles().size(), 1u);
}

}  // namespace
