// Offscreen pictures of the graph control and the toolbar instrument, for a person to look at:
//   graph_gallery <directory>
// writes graph_waveforms.png, graph_histogram.png, graph_cursors.png and, when the toolbar layer
// is built, toolbar_items.png.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/ui/graph/graph_widget.h"

#ifdef GALLERY_WITH_TOOLBAR
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui_extend.h"
#endif

namespace {

bool Save(QWidget &w, const QString &dir, const char *name) {
    const QString path = QDir(dir).filePath(name);
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.toUtf8().constData());
    return ok;
}

void Waveforms(graph::GraphWidget &g) {
    // two channels of 2,000,000 points each: a noisy sine and a square wave with ringing
    const std::size_t n = 2000000;
    std::vector<double> a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n);
        a[i] = 0.6 * std::sin(2 * M_PI * 5 * t) + 0.05 * std::sin(2 * M_PI * 3000 * t);
        const double phase = std::fmod(t * 8, 1.0);
        b[i] = (phase < 0.5 ? 0.4 : -0.4) + 0.15 * std::exp(-phase * 80) * std::sin(phase * 900) - 0.3;
    }
    g.SetAxisName(graph::kXAxis, "Время, с");
    g.SetAxisName(graph::kYAxis, "Напряжение, В");
    g.SetAxisScaling(graph::kYAxis, graph::kManualScale, -1, 1);
    g.SetAxisScaling(graph::kXAxis, graph::kManualScale, -2e-6, 200e-6);
    g.PlotWaveform(a.data(), n, 1.0, 0.0, 0.0, 1e-10, graph::kPlotThinLine, 0, 0, 1, 0xFFFF00);
    g.PlotWaveform(b.data(), n, 1.0, 0.0, 0.0, 1e-10, graph::kPlotThinLine, 0, 0, 1, 0x00FF00);
    // the buffers go at once: what shows was reduced at plot time
    a = {};
    b = {};
    g.PlotText(200e-6, 1 - 40.0 / 512 * 1024 / 300, "0.20 В/дел ", "NIAppMetaFont", 0xFFFF00, 0x000000);
    g.PlotText(200e-6, 1 - 60.0 / 512 * 1024 / 300, "0.20 В/дел ", "NIAppMetaFont", 0x00FF00, 0x000000);
    g.PlotText(200e-6, -1, "20.2 µs/дел", "NIAppMetaFont", 0xFFFFFF, 0x000000);
    g.PlotRectangle(40e-6, -0.7, 90e-6, 0.7, 0xFFFFFF, 0x1000000);
    g.PlotLine(0, -0.3, 200e-6, -0.3, 0x00FF00, graph::kLineDash);
}

void Histogram(graph::GraphWidget &g) {
    const int bins = 10;
    std::vector<double> x(bins), y(bins);
    for (int k = 0; k < bins; ++k) {
        x[k] = -0.9 + 0.2 * k;
        y[k] = std::exp(-x[k] * x[k] * 4) / 3.6;
    }
    g.SetAxisName(graph::kXAxis, "Напряжение, В");
    g.SetAxisName(graph::kYAxis, "Относит.частота варианты,W");
    g.SetAxisScaling(graph::kYAxis, graph::kManualScale, 0, 0.4);
    g.SetAxisScaling(graph::kXAxis, graph::kManualScale, -1.0, 1.0);
    g.PlotXY(x.data(), y.data(), bins, graph::kPlotVerticalBar, graph::kPointEmptySquare, 0, 1, 0x00CCFF);
    for (int k = 0; k < bins; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", x[k]);
        g.AddAxisLabel(graph::kXAxis, x[k], text);
    }
    g.PlotText(0.1, 0.3, "W = 0.28", "NIAppMetaFont", 0x00CCFF, 0x000000);
}

void Cursors(graph::GraphWidget &g) {
    const std::size_t n = 1000;
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = std::sin(i * 0.02) * std::exp(-double(i) / 700);
    g.SetAxisName(graph::kXAxis, "Time, s");
    g.SetAxisName(graph::kYAxis, "Voltage, V");
    g.SetAxisScaling(graph::kYAxis, graph::kManualScale, -1, 1);
    g.SetAxisScaling(graph::kXAxis, graph::kManualScale, 0, 1e-6);
    const int h = g.PlotWaveform(s.data(), n, 1.0, 0.0, 0.0, 1e-9, graph::kPlotThinLine, 0, 0, 1, 0xFFFF00);
    const double xs[] = {2e-7, 4e-7, 6e-7, 8e-7}, ys[] = {-0.5, 0.5, -0.6, 0.6};
    g.PlotXY(xs, ys, 4, graph::kPlotScatter, graph::kPointEmptyCircle, 0, 1, 0xFF00FF);
    g.SetNumCursors(5);
    const int styles[] = {graph::kCursorLongCross, graph::kCursorVerticalLine, graph::kCursorHorizontalLine,
                          graph::kCursorShortCross, graph::kCursorShortCross};
    const int colours[] = {0xFF0033, 0x0066FF, 0xFF8800, 0x00FFFF, 0xFFFFFF};
    for (int c = 1; c <= 5; ++c) {
        g.SetCursorColor(c, colours[c - 1]);
        g.SetCursorStyle(c, styles[c - 1]);
    }
    g.AttachCursor(1, h, 150);
    g.SetCursor(2, 0.55e-6, 0);
    g.SetCursor(3, 0, 0.35);
    g.AttachCursor(4, h, 700);
    g.SetCursor(5, 0.9e-6, -0.8);
    g.SetCursorColor(5, 0x1000000);  // hidden
    g.PlotText(0.15e-6, 0.9, "1: long cross (on point 150), 2: vertical, 3: horizontal, 4: short cross",
               "", 0xFFFFFF, 0x1000000);
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);
    bool ok = true;
    {
        graph::GraphWidget g;
        g.resize(900, 420);
        Waveforms(g);
        ok &= Save(g, dir, "graph_waveforms.png");
    }
    {
        graph::GraphWidget g;
        g.resize(700, 380);
        Histogram(g);
        ok &= Save(g, dir, "graph_histogram.png");
    }
    {
        graph::GraphWidget g;
        g.resize(700, 380);
        Cursors(g);
        ok &= Save(g, dir, "graph_cursors.png");
    }
#ifdef GALLERY_WITH_TOOLBAR
    ok &= ToolbarPicture(dir);
#endif
    return ok ? 0 : 1;
}
