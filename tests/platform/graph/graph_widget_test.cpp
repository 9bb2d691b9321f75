#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <tuple>
#include <vector>

#include "platform/ui/graph/graph_widget.h"

namespace {

using graph::GraphWidget;

QApplication *App() {
    static int argc = 1;
    static char name[] = "test_graph_widget";
    static char *argv[] = {name, nullptr};
    static QApplication *app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    return app;
}

struct Event {
    int event, d1, d2;
    bool operator==(const Event &o) const { return event == o.event && d1 == o.d1 && d2 == o.d2; }
};
std::ostream &operator<<(std::ostream &os, const Event &e) {
    return os << "{" << e.event << "," << e.d1 << "," << e.d2 << "}";
}

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        g = std::make_unique<GraphWidget>();
        g->resize(600, 400);
        g->SetEventSink([this](int e, int d1, int d2) {
            events.push_back({e, d1, d2});
            return swallowKeys && e == 7 ? 1 : 0;
        });
        g->SetAxisScaling(graph::kXAxis, graph::kManualScale, 0, 10);
        g->SetAxisScaling(graph::kYAxis, graph::kManualScale, -1, 1);
    }
    QImage Render() {
        QImage img(g->size(), QImage::Format_RGB32);
        QPainter p(&img);
        g->Paint(p);
        return img;
    }
    static int Count(const QImage &img, QRgb c, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
        return n;
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), g->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(g.get(), &e);
    }
    std::unique_ptr<GraphWidget> g;
    std::vector<Event> events;
    bool swallowKeys = false;
};

TEST_F(GraphTest, EveryPlotKindDrawsUntilItsHandleIsDeleted) {
    const std::vector<double> y = {0, 0.5, -0.5, 0.25, 0.75}, x = {1, 3, 5, 7, 9};
    struct Kind {
        const char *name;
        int colour;
        std::function<int()> plot;
    };
    const std::vector<Kind> kinds = {
        {"waveform", 0xFF0000,
         [&] { return g->PlotWaveform(y.data(), y.size(), 1, 0, 1, 2, graph::kPlotThinLine, 0, 0, 1, 0xFF0000); }},
        {"xy line", 0x00FF00,
         [&] { return g->PlotXY(x.data(), y.data(), 5, graph::kPlotThinLine, 0, 0, 1, 0x00FF00); }},
        {"scatter", 0x0000FF,
         [&] {
             return g->PlotXY(x.data(), y.data(), 5, graph::kPlotScatter, graph::kPointSolidSquare, 0, 1, 0x0000FF);
         }},
        {"bars", 0xFFFF00,
         [&] { return g->PlotXY(x.data(), y.data(), 5, graph::kPlotVerticalBar, 0, 0, 0, 0xFFFF00); }},
        {"text", 0xFF00FF, [&] { return g->PlotText(2, 0.5, "W = 0.25", "NIAppMetaFont", 0xFF00FF, 0x000000); }},
        {"filled rectangle", 0x00FFFF, [&] { return g->PlotRectangle(2, -0.5, 4, 0.5, 0x00FFFF, 0x00FFFF); }},
        {"dashed line", 0x808000, [&] { return g->PlotLine(0, 0.1, 10, 0.1, 0x808000, graph::kLineDash); }},
        {"polygon", 0x008000,
         [&] {
             const double px[] = {6, 8, 7}, py[] = {-0.8, -0.8, -0.2};
             return g->PlotPolygon(px, py, 3, 0x008000, 0x008000);
         }},
    };
    const QRect area = g->PlotArea();
    std::vector<int> handles;
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        const int h = k.plot();
        ASSERT_GT(h, 0);
        EXPECT_GT(Count(Render(), k.colour, area), 0);
        EXPECT_TRUE(g->DeletePlot(h));
        EXPECT_EQ(Count(Render(), k.colour, area), 0);
        EXPECT_FALSE(g->DeletePlot(h));  // a second delete finds nothing
        handles.push_back(h);
    }
    // handles are never reused, not even across graphs
    GraphWidget other;
    const int h = other.PlotText(0, 0, "x", "", 0xFFFFFF, 0x1000000);
    for (int old : handles) EXPECT_NE(h, old);
    EXPECT_GT(h, handles.back());
}

TEST_F(GraphTest, AttachedCursorReadsItsPointAfterTheSourceIsGone) {
    auto samples = std::make_unique<std::vector<double>>(100000);
    for (std::size_t i = 0; i < samples->size(); ++i) (*samples)[i] = std::sin(i * 1e-3);
    const double want = (*samples)[777] * 0.5 + 0.1;
    const int h = g->PlotWaveform(samples->data(), samples->size(), 0.5, 0.1, 2.0, 1e-4, 0, 0, 0, 1, 0xFFFFFF);
    ASSERT_GT(h, 0);
    samples.reset();  // the caller frees its buffer at once
    ASSERT_TRUE(g->AttachCursor(1, h, 777));
    double x, y;
    ASSERT_TRUE(g->Cursor(1, &x, &y));
    EXPECT_DOUBLE_EQ(x, 2.0 + 777 * 1e-4);
    EXPECT_NEAR(y, want, 1e-5);
    // moving an attached cursor snaps it to the nearest point
    ASSERT_TRUE(g->SetCursor(1, 2.0 + 1000.4e-4, 5));
    int plot;
    long index;
    ASSERT_TRUE(g->CursorAttachment(1, &plot, &index));
    EXPECT_EQ(plot, h);
    EXPECT_EQ(index, 1000);
    // plot 0 frees it where it stands; it then moves freely
    double ax, ay;
    ASSERT_TRUE(g->Cursor(1, &ax, &ay));
    ASSERT_TRUE(g->AttachCursor(1, 0, 0));
    ASSERT_TRUE(g->CursorAttachment(1, &plot, &index));
    EXPECT_EQ(plot, 0);
    ASSERT_TRUE(g->Cursor(1, &x, &y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(ax, ay));
    ASSERT_TRUE(g->SetCursor(1, 2.0 + 1000.4e-4, 5));
    ASSERT_TRUE(g->Cursor(1, &x, &y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2.0 + 1000.4e-4, 5.0));
    ASSERT_TRUE(g->AttachCursor(1, h, 1000));
    // deleting the plot leaves the cursor free where it was
    g->DeletePlot(h);
    ASSERT_TRUE(g->CursorAttachment(1, &plot, &index));
    EXPECT_EQ(plot, 0);
    EXPECT_FALSE(g->AttachCursor(1, h, 0));
}

TEST_F(GraphTest, AWaveformPlottedAgainOnAnotherGraphKeepsItsPointsWhenTheFirstIsReplaced) {
    std::vector<double> samples(50000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(i * 2e-3);
    const int h = g->PlotWaveform(samples.data(), samples.size(), 1.0, 0.0, 0.0, 2e-4, 0, 0, 0, 1, 0xFFFF00);
    ASSERT_GT(h, 0);
    GraphWidget other;
    other.resize(600, 100);
    other.SetAxisScaling(graph::kXAxis, graph::kManualScale, 0, 10);
    other.SetAxisScaling(graph::kYAxis, graph::kManualScale, -2, 2);
    // Its own scales: gain 2, offset 0.5, another spacing.
    const int again = other.PlotWaveformAgain(*g, h, 2.0, 0.5, 1.0, 1e-4, 0, 0, 0, 1, 0x00FF00);
    ASSERT_GT(again, 0);
    EXPECT_EQ(other.PlotWaveformAgain(*g, h + 1000, 1.0, 0.0, 0.0, 1.0, 0, 0, 0, 1, 0), 0);  // no such plot
    // The first graph's plot replaced by other samples: the copy keeps what it was given.
    g->DeletePlot(h);
    std::vector<double> others(samples.size(), 0.25);
    ASSERT_GT(g->PlotWaveform(others.data(), others.size(), 1.0, 0.0, 0.0, 2e-4, 0, 0, 0, 1, 0xFFFF00), 0);
    std::size_t n = 0;
    ASSERT_TRUE(other.PlotPointCount(again, &n));
    EXPECT_EQ(n, samples.size());
    for (std::size_t i : {std::size_t{0}, std::size_t{777}, samples.size() - 1}) {
        double x = 0, y = 0;
        ASSERT_TRUE(other.PlotPoint(again, i, &x, &y));
        EXPECT_DOUBLE_EQ(x, 1.0 + static_cast<double>(i) * 1e-4);
        EXPECT_NEAR(y, 2.0 * samples[i] + 0.5, 1e-4) << i;
    }
}

// A waveform and parts of it prepared in one pass: each plotted once, the same picture and points
// as the plots of their own samples; what was not asked for, or was plotted, gives no plot.
TEST_F(GraphTest, PreparedWaveformAndPartsPlotAsTheirOwnSamples) {
    std::vector<double> samples(40001);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(i * 1e-3) + 0.2 * double(i % 4);
    std::vector<double> part2;
    for (std::size_t i = 2; i < samples.size(); i += 4) part2.push_back(samples[i]);
    double sum = 0.0;
    ASSERT_TRUE(g->PrepareInterleaved(samples.data(), samples.size(), true, 1u << 2, &sum));
    EXPECT_NEAR(sum, std::accumulate(samples.begin(), samples.end(), 0.0), 1e-9);
    const int whole = g->PlotPrepared(-1, 0.5, 0.1, 0.0, 2.5e-4, 0, 0, 0, 1, 0xFFFF00);
    const int part = g->PlotPrepared(2, 0.5, 0.1, 0.0, 1e-3, 0, 0, 0, 1, 0x00FF00);
    ASSERT_GT(whole, 0);
    ASSERT_GT(part, 0);
    EXPECT_EQ(g->PlotPrepared(-1, 0.5, 0.1, 0.0, 2.5e-4, 0, 0, 0, 1, 0xFFFF00), 0);  // plotted already
    EXPECT_EQ(g->PlotPrepared(1, 0.5, 0.1, 0.0, 1e-3, 0, 0, 0, 1, 0), 0);            // not asked for
    const QImage prepared = Render();
    std::vector<double> px, py, qx, qy;
    ASSERT_TRUE(g->PlotData(part, &px, &py));
    g->DeletePlot(-1);
    ASSERT_GT(g->PlotWaveform(samples.data(), samples.size(), 0.5, 0.1, 0.0, 2.5e-4, 0, 0, 0, 1, 0xFFFF00), 0);
    const int own = g->PlotWaveform(part2.data(), part2.size(), 0.5, 0.1, 0.0, 1e-3, 0, 0, 0, 1, 0x00FF00);
    ASSERT_TRUE(g->PlotData(own, &qx, &qy));
    EXPECT_EQ(px, qx);
    EXPECT_EQ(py, qy);
    EXPECT_EQ(Render(), prepared);
    // Nothing to prepare from.
    EXPECT_FALSE(g->PrepareInterleaved(nullptr, 10, true, 0xF, nullptr));
    EXPECT_EQ(g->PlotPrepared(2, 1.0, 0.0, 0.0, 1.0, 0, 0, 0, 1, 0), 0);
}

TEST_F(GraphTest, MouseAndKeysRaiseTheirEventsWithThePointer) {
    const QRect a = g->PlotArea();
    const QPoint in = a.center(), drag = in + QPoint(40, -30), outside(2, 2);
    Mouse(QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, drag, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, drag, Qt::LeftButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonDblClick, drag, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonPress, in, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonDblClick, in, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseMove, outside, Qt::NoButton, Qt::NoButton);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    QApplication::sendEvent(g.get(), &left);
    swallowKeys = true;
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(g.get(), &up);
    const std::vector<Event> want = {
        {3, in.y(), in.x()}, {2, drag.y(), drag.x()}, {1, drag.y(), drag.x()},        {4, drag.y(), drag.x()},
        {5, in.y(), in.x()}, {6, in.y(), in.x()},     {33, outside.y(), outside.x()}, {7, 0x0300, 0x10000},
        {1, 0, 0},           {7, 0x0100, 0},  // swallowed: no commit
    };
    EXPECT_EQ(events, want);
    // the drag moved cursor 4 to the pointer, and a press outside the plot area moves nothing
    double x, y, gx, gy;
    g->Cursor(4, &x, &y);
    g->PixelToGraph(drag, &gx, &gy);
    EXPECT_DOUBLE_EQ(x, gx);
    EXPECT_DOUBLE_EQ(y, gy);
    Mouse(QEvent::MouseButtonPress, outside, Qt::LeftButton, Qt::LeftButton);
    double x2, y2;
    g->Cursor(4, &x2, &y2);
    EXPECT_EQ(std::tie(x2, y2), std::tie(x, y));
}

TEST_F(GraphTest, PixelAndGraphUnitsRoundTripOnBothAxes) {
    for (auto [xmin, xmax, ymin, ymax] :
         {std::tuple{0.0, 10.0, -1.0, 1.0}, std::tuple{-5e-9, 3e-9, 0.0, 0.1}, std::tuple{1e6, 2e6, -90.0, 10.0}}) {
        g->SetAxisScaling(graph::kXAxis, graph::kManualScale, xmin, xmax);
        g->SetAxisScaling(graph::kYAxis, graph::kManualScale, ymin, ymax);
        const QRect a = g->PlotArea();
        const QPointF corner = g->GraphToPixel(xmin, ymax);
        EXPECT_DOUBLE_EQ(corner.x(), a.left());
        EXPECT_DOUBLE_EQ(corner.y(), a.top());
        for (QPointF px : {QPointF(a.left() + 13, a.top() + 7), QPointF(a.right(), a.bottom())}) {
            double x, y;
            g->PixelToGraph(px, &x, &y);
            const QPointF back = g->GraphToPixel(x, y);
            EXPECT_NEAR(back.x(), px.x(), 1e-6);
            EXPECT_NEAR(back.y(), px.y(), 1e-6);
        }
    }
}

TEST_F(GraphTest, DeepWaveformShowsSteepEdgesAsStrokesAndKeepsLittle) {
    // a square wave of 2,000,000 points on 500 or so columns: each edge column is painted from the
    // low level to the high one without a gap
    std::vector<double> s(2000000);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = (i / 250000) % 2 ? 0.8 : -0.8;
    g->SetAxisScaling(graph::kXAxis, graph::kManualScale, 0, double(s.size() - 1));
    const int h = g->PlotWaveform(s.data(), s.size(), 1, 0, 0, 1, 0, 0, 0, 1, 0x00FF00);
    EXPECT_LE(double(g->PlotBytes(h)) / double(s.size()), 8.0);
    const QImage img = Render();
    const QRect a = g->PlotArea();
    const int edge = int(std::lround(g->GraphToPixel(250000, 0).x()));
    const int top = int(std::lround(g->GraphToPixel(0, 0.8).y())),
              bottom = int(std::lround(g->GraphToPixel(0, -0.8).y()));
    int best = 0;
    for (int x = edge - 1; x <= edge + 1; ++x)
        best = std::max(best, Count(img, 0x00FF00, QRect(x, top, 1, bottom - top + 1)));
    EXPECT_GE(best, bottom - top - 1);
    // flat stretches are one pixel high
    const int mid = int(std::lround(g->GraphToPixel(125000, 0).x()));
    EXPECT_LE(Count(img, 0x00FF00, QRect(mid, a.top(), 1, a.height())), 2);
}

TEST_F(GraphTest, TextAtTheRightAndBottomEdgesStaysInsideThePlotArea) {
    g->PlotText(10, -1, "100 ns/div", "", 0xFFFFFF, 0x00FF00);
    const QImage img = Render();
    const QRect a = g->PlotArea();
    EXPECT_GT(Count(img, 0x00FF00, a), 100);
    EXPECT_EQ(Count(img, 0x00FF00, QRect(0, 0, img.width(), img.height())), Count(img, 0x00FF00, a));
}

// The plot area is drawn straight into the image being painted when the painter draws into it
// pixel for pixel, else through an image of the area that the painter draws: both give the same
// pixels, with or without the grid, for any number of overlapping envelopes (drawn in plot order)
// with a short waveform and a cursor over them, on a wide plot area and on narrow ones.
TEST_F(GraphTest, ThePlotAreaDrawnDirectlyOrThroughItsImageGivesTheSamePixels) {
    std::vector<double> deep[3];
    for (int k = 0; k < 3; ++k) {
        deep[k].resize(200000);
        for (std::size_t i = 0; i < deep[k].size(); ++i)
            deep[k][i] = std::sin(double(i) * (0.0001 + 0.00007 * k)) * (0.5 + 0.2 * k) + ((i / 9000) % 2 ? 0.1 : -0.1);
    }
    const std::vector<double> shallow{-0.9, 0.3, 0.9, -0.2, 0.5};
    const QSize full = g->size();
    const QRect wide = g->PlotArea();
    struct Case {
        int gridColour, envelopes, areaWidth, areaHeight;
    };
    constexpr int kNoGrid = 0x1000000;  // a transparent colour: no grid
    const Case cases[] = {
        {0x606060, 0, 0, 0}, {0x606060, 1, 0, 0}, {0x606060, 3, 0, 0}, {kNoGrid, 3, 0, 0}, {kNoGrid, 1, 0, 0},
        {0x606060, 3, 3, 0}, {0x606060, 2, 1, 1}, {0x606060, 3, 7, 5}, {kNoGrid, 2, 5, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << std::hex << c.gridColour << std::dec << ", " << c.envelopes
                                        << " envelopes, area " << c.areaWidth << "x" << c.areaHeight);
        g->DeletePlot(-1);
        g->resize(c.areaWidth ? full.width() - wide.width() + c.areaWidth : full.width(),
                  c.areaHeight ? full.height() - wide.height() + c.areaHeight : full.height());
        g->SetGridColor(c.gridColour);
        g->SetPlotBackColor(c.envelopes == 2 ? 0x102030 : 0x000000);
        g->SetAxisScaling(graph::kXAxis, graph::kManualScale, 0, double(deep[0].size() - 1));
        const int colours[] = {0xFFFF00, 0x00FF00, 0xFF00FF};
        for (int k = 0; k < c.envelopes; ++k)
            g->PlotWaveform(deep[k].data(), deep[k].size(), 1, 0, 0, 1, 0, 0, 0, 1, colours[k]);
        g->PlotWaveform(shallow.data(), shallow.size(), 1, 0, 0, 40000, 0, 0, 0, 1, 0x00FFFF);
        g->SetNumCursors(1);
        g->SetCursorColor(1, 0xFF0000);
        g->SetCursor(1, 60000, 0.25);

        const QImage direct = Render();
        // a clip keeps the painter from drawing pixel for pixel: the area goes through its image
        QImage through(g->size(), QImage::Format_RGB32);
        {
            QPainter p(&through);
            p.setClipRect(QRect(QPoint(0, 0), g->size()));
            g->Paint(p);
        }
        EXPECT_EQ(direct, through);
        // the same graph painted at a whole-pixel offset into a larger image, directly
        QImage shifted(g->size() + QSize(13, 6), QImage::Format_RGB32);
        shifted.fill(0x123456);
        {
            QPainter p(&shifted);
            p.translate(13, 6);
            g->Paint(p);
        }
        EXPECT_EQ(shifted.copy(QRect(QPoint(13, 6), g->size())), direct);
        EXPECT_EQ(shifted.pixel(12, 5) & 0xFFFFFF, 0x123456u);
        if (c.envelopes > 0 && !c.areaWidth) { EXPECT_GT(Count(direct, colours[c.envelopes - 1], g->PlotArea()), 100); }
    }
}

// The frame, the labels and the envelopes' runs drawn straight into the image are drawn anew after
// anything they show changes: each change below, painted directly after a direct paint before it,
// gives the pixels of the graph painted through the plot area's image.
TEST_F(GraphTest, TheFrameAndLabelsFollowEveryChangeOfWhatTheyShow) {
    std::vector<double> deep(100000);
    for (std::size_t i = 0; i < deep.size(); ++i) deep[i] = std::sin(double(i) * 0.0003);
    g->PlotWaveform(deep.data(), deep.size(), 1, 0, 0, 1e-4, 0, 0, 0, 1, 0xFFFF00);
    auto through = [&] {
        QImage img(g->size(), QImage::Format_RGB32);
        QPainter p(&img);
        p.setClipRect(QRect(QPoint(0, 0), g->size()));
        g->Paint(p);
        return img;
    };
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"x axis name", [&] { g->SetAxisName(graph::kXAxis, "Time, s"); }},
        {"y axis name", [&] { g->SetAxisName(graph::kYAxis, "Voltage, V"); }},
        {"x labels of its own", [&] { g->AddAxisLabel(graph::kXAxis, 2.5, "2.5 us"); }},
        {"x labels cleared", [&] { g->ClearAxisLabels(graph::kXAxis); }},
        {"label colour", [&] { g->SetLabelColor(0x0000FF); }},
        {"frame colour", [&] { g->SetFrameColor(0x404040); }},
        {"label font", [&] { g->SetLabelFont("", 12); }},
        {"y range", [&] { g->SetAxisScaling(graph::kYAxis, graph::kManualScale, -2, 2); }},
        {"x range", [&] { g->SetAxisScaling(graph::kXAxis, graph::kManualScale, 1, 7); }},
        {"size", [&] { g->resize(g->width() - 37, g->height() + 11); }},
        {"plot area colour", [&] { g->SetPlotBackColor(0x203040); }},
        {"grid colour", [&] { g->SetGridColor(0x00A000); }},
        {"a second plot over the first",
         [&] { g->PlotWaveform(deep.data(), deep.size(), 0.5, 0.2, 0, 1e-4, 0, 0, 0, 1, 0xFF00FF); }},
        {"the first plot deleted", [&] { g->DeletePlot(g->PlotHandles().front()); }},
    };
    Render();
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        const QImage direct = Render();
        EXPECT_EQ(direct, through());
        EXPECT_EQ(Render(), direct);  // and again, unchanged
    }
}

// Painted straight into an image, the labels seen before come from the ink they left when they
// were drawn: every graph below, painted that way the first time (its labels drawn), again (their
// inks read and copied), and at an offset into a larger image (copied), gives the pixels that the
// painter's own drawing of it gives. The
// cases cover sizes, ranges, the axes' names (the y one turned), labels of their own (crowded ones
// overlap and are drawn), fonts, colours, grid on and off, several plots and both image formats
// in turn.
TEST_F(GraphTest, LabelsCopiedFromTheirInkGiveThePixelsOfTheirDrawing) {
    std::vector<double> deep(150000);
    for (std::size_t i = 0; i < deep.size(); ++i) deep[i] = std::sin(double(i) * 0.0002) + 0.2 * std::sin(double(i));
    const std::vector<double> xs{0.5, 2, 3.5, 6}, ys{0.1, -0.4, 0.8, 0.2};
    struct Case {
        const char *what;
        QSize size;
        double xmin, xmax, ymin, ymax;
        const char *xName, *yName;
        std::vector<std::pair<double, const char *>> xLabels;
        int fontPoints, labelColour, frameColour, gridColour;
        bool plots;
        QImage::Format format;
    };
    constexpr int kNoGrid = 0x1000000;
    const Case cases[] = {
        {"plain", {600, 400}, 0, 10, -1, 1, "", "", {}, 9, 0x000000, 0xC0C0C0, 0x606060, false, QImage::Format_RGB32},
        {"names and plots",
         {640, 420},
         0,
         1.5e-3,
         -2.5,
         2.5,
         "Время, с",
         "Напряжение, В",
         {},
         9,
         0x000000,
         0xC0C0C0,
         0x606060,
         true,
         QImage::Format_RGB32},
        {"small ranges, large font",
         {500, 300},
         -3e-9,
         7e-9,
         1e-6,
         4e-6,
         "Time, s",
         "Voltage, V",
         {},
         14,
         0x0000FF,
         0xE0E0D0,
         kNoGrid,
         true,
         QImage::Format_RGB32},
        {"labels of its own, crowded",
         {420, 260},
         0,
         10,
         -1,
         1,
         "f, Hz",
         "",
         {{1, "1 kHz"}, {1.3, "1.3 kHz"}, {5, "µ5"}, {9.9, "edge label"}},
         9,
         0x202020,
         0xC0C0C0,
         0x606060,
         true,
         QImage::Format_RGB32},
        {"small font, narrow",
         {150, 120},
         -1e12,
         3e15,
         -7.77,
         8.88,
         "x",
         "y",
         {},
         7,
         0xFFFFFF,
         0x000080,
         0x606060,
         true,
         QImage::Format_ARGB32_Premultiplied},
        {"premultiplied",
         {600, 400},
         1,
         7,
         -100,
         100,
         "Time, s",
         "dBm",
         {},
         9,
         0x000000,
         0xC0C0C0,
         0x606060,
         true,
         QImage::Format_ARGB32_Premultiplied},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g->DeletePlot(-1);
        g->resize(c.size);
        g->SetAxisScaling(graph::kXAxis, graph::kManualScale, c.xmin, c.xmax);
        g->SetAxisScaling(graph::kYAxis, graph::kManualScale, c.ymin, c.ymax);
        g->SetAxisName(graph::kXAxis, c.xName);
        g->SetAxisName(graph::kYAxis, c.yName);
        g->ClearAxisLabels(graph::kXAxis);
        for (const auto &[v, text] : c.xLabels) g->AddAxisLabel(graph::kXAxis, v, text);
        g->SetLabelFont("", c.fontPoints);
        g->SetLabelColor(c.labelColour);
        g->SetFrameColor(c.frameColour);
        g->SetGridColor(c.gridColour);
        if (c.plots) {
            const double span = c.xmax - c.xmin;
            g->PlotWaveform(deep.data(), deep.size(), (c.ymax - c.ymin) / 3, (c.ymax + c.ymin) / 2, c.xmin,
                            span / double(deep.size()), 0, 0, 0, 1, 0xFFFF00);
            std::vector<double> x(xs), y(ys);
            for (double &v : x) v = c.xmin + v / 10 * span;
            for (double &v : y) v = (c.ymax + c.ymin) / 2 + v * (c.ymax - c.ymin) / 2;
            g->PlotXY(x.data(), y.data(), x.size(), 0, 0, 0, 1, 0x00FFFF);
            g->PlotText(x[1], y[1], "T1", "", 0xFF0000, 0x1000000);
        }
        auto paint = [&](QImage &img, bool plain, QPoint at) {
            QPainter p(&img);
            if (plain) p.setClipRect(QRect(QPoint(0, 0), img.size()));  // the painter draws everything
            p.translate(at);
            g->Paint(p);
        };
        // (then once more into an image of the other format, as the window's image and the
        // graph's own take turns)
        const QImage::Format other =
            c.format == QImage::Format_RGB32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        for (const QImage::Format format : {c.format, other, c.format}) {
            QImage drawn(g->size(), format), first(g->size(), format), again(g->size(), format);
            paint(drawn, true, {});
            paint(first, false, {});
            paint(again, false, {});
            EXPECT_EQ(first, drawn);
            EXPECT_EQ(again, drawn);
            QImage larger(g->size() + QSize(9, 5), format);
            larger.fill(0x123456);
            paint(larger, false, {9, 5});
            EXPECT_EQ(larger.copy(QRect(QPoint(9, 5), g->size())), drawn);
            EXPECT_EQ(larger.pixel(8, 4) & 0xFFFFFF, 0x123456u);
        }
    }
}

// Many envelopes on one graph are laid over each other in plot order as a few are: forty copies of
// one waveform under two others show as that waveform under the two.
TEST_F(GraphTest, ManyEnvelopesShowAsTheLastOfThemThatCoversEachPixel) {
    std::vector<double> deep[3];
    for (int k = 0; k < 3; ++k) {
        deep[k].resize(100000);
        for (std::size_t i = 0; i < deep[k].size(); ++i)
            deep[k][i] = std::sin(double(i) * 0.0002 * (k + 1)) * 0.3 * (k + 1);
    }
    g->SetAxisScaling(graph::kXAxis, graph::kManualScale, 0, double(deep[0].size() - 1));
    auto plot = [&](int copies) {
        g->DeletePlot(-1);
        for (int i = 0; i < copies; ++i)
            g->PlotWaveform(deep[0].data(), deep[0].size(), 1, 0, 0, 1, 0, 0, 0, 1, 0xFFFF00);
        g->PlotWaveform(deep[1].data(), deep[1].size(), 1, 0, 0, 1, 0, 0, 0, 1, 0x00FF00);
        g->PlotWaveform(deep[2].data(), deep[2].size(), 1, 0, 0, 1, 0, 0, 0, 1, 0xFF00FF);
        return Render();
    };
    const QImage few = plot(1);
    EXPECT_GT(Count(few, 0xFFFF00, g->PlotArea()), 100);
    EXPECT_EQ(plot(40), few);
    // and the frame, the outline and the labels around them are what the painter draws
    QImage through(g->size(), QImage::Format_RGB32);
    {
        QPainter p(&through);
        p.setClipRect(QRect(QPoint(0, 0), g->size()));
        g->Paint(p);
    }
    EXPECT_EQ(through, few);
}

TEST_F(GraphTest, AutoscaleFollowsThePlotsAndAxisNamesReadBack) {
    g->SetAxisScaling(graph::kXAxis, graph::kAutoScale, 0, 0);
    g->SetAxisScaling(graph::kYAxis, graph::kAutoScale, 0, 0);
    const double y[] = {-3, 4, 1};
    g->PlotWaveform(y, 3, 1.0, 0.0, 5.0, 0.5, 0, 0, 0, 1, 0xFFFFFF);
    int mode;
    double lo, hi;
    g->AxisScaling(graph::kXAxis, &mode, &lo, &hi);
    EXPECT_EQ(mode, graph::kAutoScale);
    EXPECT_DOUBLE_EQ(lo, 5.0);
    EXPECT_DOUBLE_EQ(hi, 6.0);
    g->AxisScaling(graph::kYAxis, &mode, &lo, &hi);
    EXPECT_NEAR(lo, -3, 1e-4);
    EXPECT_NEAR(hi, 4, 1e-4);
    g->SetAxisName(graph::kYAxis, "дБм");
    EXPECT_EQ(g->AxisName(graph::kYAxis), "дБм");
    g->SetPlotBackColor(0x102030);
    EXPECT_EQ(g->PlotBackColor(), 0x102030);
    EXPECT_EQ(Render().pixel(g->PlotArea().left() + 3, g->PlotArea().top() + 3) & 0xFFFFFF, 0x102030u);
}

TEST_F(GraphTest, CursorStylesAndTransparentColourHide) {
    g->SetCursor(1, 5, 0);
    g->SetCursorColor(1, 0xFF8800);
    const QRect a = g->PlotArea();
    struct Case {
        int style;
        bool fullRow, fullColumn;
    };
    for (const Case c :
         {Case{graph::kCursorLongCross, true, true}, Case{graph::kCursorVerticalLine, false, true},
          Case{graph::kCursorHorizontalLine, true, false}, Case{graph::kCursorShortCross, false, false}}) {
        SCOPED_TRACE(c.style);
        ASSERT_TRUE(g->SetCursorStyle(1, c.style));
        const QImage img = Render();
        const QPointF p = g->GraphToPixel(5, 0);
        const int row = Count(img, 0xFF8800, QRect(a.left(), int(std::lround(p.y())), a.width(), 1));
        const int col = Count(img, 0xFF8800, QRect(int(std::lround(p.x())), a.top(), 1, a.height()));
        EXPECT_EQ(row > a.width() / 2, c.fullRow);
        EXPECT_EQ(col > a.height() / 2, c.fullColumn);
        EXPECT_GT(row + col, 0);
    }
    g->SetCursorColor(1, 0x1000000);
    EXPECT_EQ(Count(Render(), 0xFF8800, a), 0);
    EXPECT_EQ(g->CursorColor(1), 0x1000000);
}

TEST_F(GraphTest, PaintsIntoAPdfAsOnScreen) {
    std::vector<double> s(100000);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::sin(i * 1e-3);
    g->SetAxisScaling(graph::kXAxis, graph::kManualScale, 0, 1e-4);
    g->PlotWaveform(s.data(), s.size(), 1, 0, 0, 1e-9, 0, 0, 0, 1, 0xFFFF00);
    g->PlotText(5e-5, 0.5, "Текст", "", 0xFFFFFF, 0x000000);
    const QString path = QDir::temp().filePath("graph_widget_test.pdf");
    {
        QPdfWriter pdf(path);
        QPainter p(&pdf);
        p.scale(double(pdf.width()) / g->width(), double(pdf.width()) / g->width());
        g->Paint(p);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    EXPECT_GT(f.size(), 2000);
    f.close();
    f.remove();
}

TEST_F(GraphTest, XYPlotsGiveBackTheirPoints) {
    const double x[] = {0.05, 0.15, 0.25}, y[] = {0.2, 0.5, 0.3};
    const int h = g->PlotXY(x, y, 3, graph::kPlotVerticalBar, 1, 0, 0, 0xFFFFFF);
    std::vector<double> xs, ys;
    ASSERT_TRUE(g->PlotData(h, &xs, &ys));
    EXPECT_EQ(xs, std::vector<double>(x, x + 3));
    EXPECT_EQ(ys, std::vector<double>(y, y + 3));
    std::size_t n = 0;
    EXPECT_TRUE(g->PlotPointCount(h, &n));
    EXPECT_EQ(n, 3u);
    const int t = g->PlotText(0, 0, "x", "", 0, 0);
    EXPECT_FALSE(g->PlotPointCount(t, &n));
}

}  // namespace

// A graph squeezed to a few pixels (a pane dragged nearly shut) still paints: its grid's last
// division rounds to the edge of the plot area and must not be drawn past it.
TEST_F(GraphTest, AGraphOfAFewPixelsPaintsInsideItsPlotArea) {
    std::vector<double> s(4096);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::sin(i * 1e-2);
    g->PlotWaveform(s.data(), s.size(), 1, 0, 0, 1e-3, 0, 0, 0, 1, 0xFFFF00);
    for (const QSize size : {QSize(1, 1), QSize(3, 2), QSize(60, 45), QSize(2, 400), QSize(600, 3)}) {
        g->resize(size);
        const QImage img = Render();
        EXPECT_EQ(img.size(), size);
    }
}

// A window of a record kept in memory, plotted again step after step as a zoom or a scroll does
// (the last plot deleted first): the graph reads the samples only for new contents and once for
// the whole record when the same contents are looked at outside what it kept, and every step
// draws the columns and reads back the points that a fresh plot of the window's samples gives.
TEST_F(GraphTest, ARecordWindowPlottedAgainReadsOnlyNewSamplesAndDrawsAsAFreshPlot) {
    constexpr std::size_t kN = 1000000;
    std::vector<double> a(kN), b(kN), other(kN);
    for (std::size_t i = 0; i < kN; ++i) {
        a[i] = 0.8 * std::sin(double(i) * 0.0003) + 0.1 * std::sin(double(i) * 0.7);
        b[i] = -0.5 * std::cos(double(i) * 0.00011);
        other[i] = 0.3;
    }
    std::vector<double> shown = a;  // what record `a` holds now
    struct Step {
        const char *what;
        std::size_t first, count;
        std::uint64_t revision;
        bool write;           // the record's samples change to b's before the step
        bool otherBuffer;     // the same revision, another buffer
        std::uint64_t reads;  // samples the step reads
    } const steps[] = {
        {"new contents: the window only", 100000, 200000, 7, false, false, 200000},
        {"zoom in within it", 150000, 50000, 7, false, false, 0},
        {"scroll outside it: the whole record once", 400000, 200000, 7, false, false, kN},
        {"the whole record", 0, kN, 7, false, false, 0},
        {"its last samples", kN - 1000, 1000, 7, false, false, 0},
        {"a window off every block edge", 123457, 77777, 7, false, false, 0},
        {"new samples, new revision", 400000, 200000, 8, true, false, 200000},
        {"the same buffer at an old revision is new contents", 400000, 200000, 7, false, false, 200000},
        {"another buffer at the same revision", 400000, 200000, 7, false, true, 200000},
        {"revision 0: always read", 400000, 200000, 0, false, false, 200000},
        {"revision 0 again", 450000, 100000, 0, false, false, 100000},
    };
    GraphWidget fresh;
    fresh.resize(g->size());
    int h = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.write) {
            std::copy(b.begin(), b.end(), a.begin());
            shown = b;
        }
        const std::vector<double> &record = s.otherBuffer ? other : a;
        const std::vector<double> &expect = s.otherBuffer ? other : shown;
        const double dx = 1e-9, x0 = dx * double(s.first);
        for (GraphWidget *w : {g.get(), &fresh}) {
            w->SetAxisScaling(graph::kXAxis, graph::kManualScale, x0, x0 + dx * double(s.count - 1));
            w->SetAxisScaling(graph::kYAxis, graph::kManualScale, -1, 1);
        }
        g->DeletePlot(h);
        const std::uint64_t before = g->ReducedSamples();
        h = g->PlotRecordWindow(record.data(), kN, s.revision, s.first, s.count, 1, 0, x0, dx, 0, 0, 0, 1, 0x00FF00);
        ASSERT_GT(h, 0);
        EXPECT_EQ(g->ReducedSamples() - before, s.reads);
        fresh.DeletePlot(-1);
        const int f = fresh.PlotWaveform(expect.data() + s.first, s.count, 1, 0, x0, dx, 0, 0, 0, 1, 0x00FF00);
        // Points by their index in the window, as cursors and readouts read them.
        std::size_t n = 0;
        ASSERT_TRUE(g->PlotPointCount(h, &n));
        EXPECT_EQ(n, s.count);
        for (std::size_t i = 0; i < s.count; i += s.count / 97) {
            double x = 0, y = 0, fx = 0, fy = 0;
            ASSERT_TRUE(g->PlotPoint(h, i, &x, &y));
            ASSERT_TRUE(fresh.PlotPoint(f, i, &fx, &fy));
            EXPECT_DOUBLE_EQ(x, fx);
            EXPECT_NEAR(y, expect[s.first + i], 1e-4) << i;
        }
        // The drawn columns of an envelope: the trace's run of pixels in each column, within a
        // pixel of the fresh plot's (a wide column's edges follow the kept form's pyramid entries).
        // A few samples a column are drawn as a line through the points read back above.
        if (s.count < 4 * std::size_t(g->PlotArea().width())) continue;
        const QImage mine = Render();
        QImage theirs(fresh.size(), QImage::Format_RGB32);
        {
            QPainter p(&theirs);
            fresh.Paint(p);
        }
        const QRect area = g->PlotArea();
        int columnsDrawn = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            int top[2] = {-1, -1}, bottom[2] = {-1, -1};
            for (int k = 0; k < 2; ++k) {
                const QImage &img = k == 0 ? mine : theirs;
                for (int y = area.top(); y <= area.bottom(); ++y)
                    if ((img.pixel(x, y) & 0xFFFFFF) == 0x00FF00) {
                        if (top[k] < 0) top[k] = y;
                        bottom[k] = y;
                    }
            }
            ASSERT_EQ(top[0] < 0, top[1] < 0) << x;
            if (top[0] < 0) continue;
            ++columnsDrawn;
            EXPECT_LE(std::abs(top[0] - top[1]), 1) << x;
            EXPECT_LE(std::abs(bottom[0] - bottom[1]), 1) << x;
        }
        EXPECT_GT(columnsDrawn, area.width() - 3);
    }
}
