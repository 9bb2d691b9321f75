// What a graph in a shown window puts on the screen: after each change and each repaint, the
// graph's pixels are those of a fresh painting of it, a sibling laid over it keeps its own, and a
// repaint of part of the graph leaves the rest as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/graph/graph_widget.h"

namespace {

using graph::GraphWidget;

QApplication *App() {
    static int argc = 1;
    static char name[] = "test_graph_screen";
    static char *argv[] = {name, nullptr};
    static QApplication *app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    return app;
}

constexpr QRgb kCoverColour = 0xFF00FF;

class GraphScreen : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        window = std::make_unique<QWidget>();
        window->resize(700, 500);
        graph = new GraphWidget(window.get());
        graph->setGeometry(37, 21, 600, 400);  // away from the window's corner
        graph->SetAxisScaling(graph::kXAxis, graph::kManualScale, 0, 1000);
        graph->SetAxisScaling(graph::kYAxis, graph::kManualScale, -1, 1);
        // An opaque sibling over the graph's bottom right corner.
        cover = new QWidget(window.get());
        cover->setAutoFillBackground(true);
        QPalette palette = cover->palette();
        palette.setColor(QPalette::Window, QColor::fromRgb(kCoverColour));
        cover->setPalette(palette);
        cover->setGeometry(graph->geometry().right() - 120, graph->geometry().bottom() - 70, 100, 50);
        cover->raise();
        window->show();
        Settle();
    }
    static void Settle() {
        for (int k = 0; k < 5; ++k) QApplication::processEvents();
    }
    // The window as the screen shows it, pending paints done first.
    QImage Screen() {
        Settle();
        return QGuiApplication::primaryScreen()
            ->grabWindow(window->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage Fresh() {
        QImage image(graph->size(), QImage::Format_RGB32);
        QPainter p(&image);
        graph->Paint(p);
        return image;
    }
    // The pixels of the graph's rectangle on the screen that differ from `expected` (the graph's
    // own pixels where `inside` says, `before` elsewhere), the cover's rectangle aside; and the
    // cover's pixels that are not its colour.
    struct Wrong {
        int graph = 0, cover = 0;
    };
    Wrong Compare(const QImage &screen, const QImage &expected, const std::function<bool(QPoint)> &inside,
                  const QImage &before) {
        Wrong w;
        const QPoint at = graph->pos();
        const QRect covered = cover->isVisible() ? cover->geometry() : QRect();
        for (int y = 0; y < graph->height(); ++y)
            for (int x = 0; x < graph->width(); ++x) {
                const QPoint s = at + QPoint(x, y);
                const QRgb shown = screen.pixel(s) & 0xFFFFFF;
                if (covered.contains(s)) {
                    w.cover += shown != kCoverColour;
                    continue;
                }
                const QRgb want = (inside(QPoint(x, y)) ? expected.pixel(x, y) : before.pixel(s)) & 0xFFFFFF;
                w.graph += shown != want;
            }
        return w;
    }
    std::vector<double> Wave(double cycles) {
        std::vector<double> y(20000);
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = 0.8 * std::sin(cycles * 2 * M_PI * double(i) / y.size());
        return y;
    }
    void Plot(double cycles, int colour) {
        const std::vector<double> y = Wave(cycles);
        graph->PlotWaveform(y.data(), y.size(), 1.0, 0.0, 0.0, 1000.0 / double(y.size()), graph::kPlotThinLine, 0,
                            graph::kLineSolid, 1, colour);
    }

    std::unique_ptr<QWidget> window;
    GraphWidget *graph = nullptr;
    QWidget *cover = nullptr;
};

TEST_F(GraphScreen, EveryChangeAndRepaintShowsTheGraphAsItIsAndKeepsWhatLiesOutside) {
    const auto all = [](QPoint) { return true; };
    const QRect part(50, 40, 200, 120);  // in graph coordinates
    const auto inPart = [&](QPoint p) { return part.contains(p); };
    struct Step {
        const char *name;
        std::function<void()> apply;
        std::function<bool(QPoint)> repainted;  // where the graph's new picture shows
    };
    const Step steps[] = {
        {"a trace added", [&] { Plot(3, 0xFFFF00); }, all},
        {"the cover repainted, nothing changed", [&] { cover->update(); }, all},
        {"part of the graph repainted, nothing changed", [&] { graph->update(part); }, all},
        {"the x axis zoomed", [&] { graph->SetAxisScaling(graph::kXAxis, graph::kManualScale, 100, 600); }, all},
        {"a trace added while drawing waits, part of the graph repainted",
         [&] {
             graph->SetDelayedDraw(true);
             Plot(7, 0x00FFFF);
             graph->update(part);
         },
         inPart},
        {"the waiting drawing shown",
         [&] {
             graph->SetDelayedDraw(false);
             graph->Refresh();
         },
         all},
        {"the cover moved away", [&] { cover->move(5, 5); }, all},
        {"the trace deleted, the cover back",
         [&] {
             graph->DeletePlot(-1);
             cover->move(graph->geometry().right() - 120, graph->geometry().bottom() - 70);
         },
         all},
        {"the graph moved within the window", [&] { graph->move(11, 13); }, all},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const QImage before = Screen();
        step.apply();
        const QImage screen = Screen();
        const Wrong w = Compare(screen, Fresh(), step.repainted, before);
        EXPECT_EQ(w.graph, 0);
        EXPECT_EQ(w.cover, 0);
    }
}

// A picture of the graph taken right after a change, before the screen shows it: grabbed, rendered
// into an image and rendered through a painter of the caller's at an offset.
TEST_F(GraphScreen, PicturesTakenRightAfterAChangeAreTheGraphsPainting) {
    struct Way {
        const char *name;
        std::function<QImage()> take;
    };
    const Way ways[] = {
        {"grabbed", [&] { return graph->grab().toImage().convertToFormat(QImage::Format_RGB32); }},
        {"rendered into an image",
         [&] {
             QImage image(graph->size(), QImage::Format_RGB32);
             graph->render(&image);
             return image;
         }},
        {"rendered through a painter at an offset",
         [&] {
             QImage image(graph->size() + QSize(40, 30), QImage::Format_RGB32);
             image.fill(Qt::black);
             QPainter p(&image);
             graph->render(&p, QPoint(40, 30));
             p.end();
             return image.copy(QRect(QPoint(40, 30), graph->size()));
         }},
    };
    int cycles = 2;
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        Plot(++cycles, 0xFFFF00);
        const QImage taken = way.take();
        const QImage fresh = Fresh();
        ASSERT_EQ(taken.size(), fresh.size());
        int wrong = 0;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                wrong += (taken.pixel(x, y) & 0xFFFFFF) != (fresh.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0);
        graph->DeletePlot(-1);
    }
}

}  // namespace
