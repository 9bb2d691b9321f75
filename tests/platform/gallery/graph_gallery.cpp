// Offscreen pictures of the graph control and the toolbar instrument, for a person to look at:
//   graph_gallery <directory>
// writes graph_waveforms.png, graph_histogram.png, graph_cursors.png and toolbar_items.png.

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/ui/graph/graph_widget.h"

#include "platform/toolbar/toolbar.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui_extend.h"

namespace {

// grab() renders the widget into a pixmap without its being shown on a screen, and the file format
// follows from the extension in the name. A failure is printed and returned, not fatal, so the
// caller can go on with the next picture.
bool Save(QWidget &w, const QString &dir, const char *name) {
    const QString path = QDir(dir).filePath(name);
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.toUtf8().constData());
    return ok;
}

// Each point is 1e-10 s apart, so 2,000,000 of them span the 200 µs of the X axis.
void Waveforms(graph::GraphWidget &g) {
    // two channels of 2,000,000 points each: a noisy sine and a square wave with ringing
    const std::size_t n = 2000000;
    std::vector<double> a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n);
        // t runs from 0 to 1 over the record: five slow periods with a small ripple on top, one
        // ripple period being about 667 points.
        a[i] = 0.6 * std::sin(2 * M_PI * 5 * t) + 0.05 * std::sin(2 * M_PI * 3000 * t);
        // The position within one of eight periods, from 0 to 1. The ringing starts afresh at each
        // period's beginning, the rising edge, and has decayed to about 2 % by phase 0.05. The
        // flat levels are 0.4 - 0.3 = 0.1 and -0.4 - 0.3 = -0.7.
        const double phase = std::fmod(t * 8, 1.0);
        b[i] = (phase < 0.5 ? 0.4 : -0.4) + 0.15 * std::exp(-phase * 80) * std::sin(phase * 900) - 0.3;
    }
    g.SetAxisName(graph::kXAxis, "Время, с");
    g.SetAxisName(graph::kYAxis, "Напряжение, В");
    g.SetAxisScaling(graph::kYAxis, graph::kManualScale, -1, 1);
    // Starting slightly below zero leaves a small margin to the left of the first point.
    g.SetAxisScaling(graph::kXAxis, graph::kManualScale, -2e-6, 200e-6);
    g.PlotWaveform(a.data(), n, 1.0, 0.0, 0.0, 1e-10, graph::kPlotThinLine, 0, 0, 1, 0xFFFF00);
    g.PlotWaveform(b.data(), n, 1.0, 0.0, 0.0, 1e-10, graph::kPlotThinLine, 0, 0, 1, 0x00FF00);
    // the buffers go at once: what shows was reduced at plot time
    a = {};
    b = {};
    // Text is placed in axis units, at the right edge of the range: 1 - 40 / 512 * 1024 / 300 is
    // about 0.73, and the next line, with 60, comes to 0.6.
    g.PlotText(200e-6, 1 - 40.0 / 512 * 1024 / 300, "0.20 В/дел ", "NIAppMetaFont", 0xFFFF00, 0x000000);
    g.PlotText(200e-6, 1 - 60.0 / 512 * 1024 / 300, "0.20 В/дел ", "NIAppMetaFont", 0x00FF00, 0x000000);
    g.PlotText(200e-6, -1, "20.2 µs/дел", "NIAppMetaFont", 0xFFFFFF, 0x000000);
    // 0x1000000 is one above the largest 24-bit colour, so it can't clash with a real one; Cursors
    // passes the same value to hide a cursor.
    g.PlotRectangle(40e-6, -0.7, 90e-6, 0.7, 0xFFFFFF, 0x1000000);
    // Marks the middle of the square wave, halfway between 0.1 and -0.7.
    g.PlotLine(0, -0.3, 200e-6, -0.3, 0x00FF00, graph::kLineDash);
}

// Ten bars 0.2 apart, centred from -0.9 to 0.9, so bars of that width fill the axis from -1 to 1.
// The tallest, at -0.1 and 0.1, reach about 0.27, which fits below the axis top of 0.4.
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
        // Puts a label of its own under each bar centre, such as -0.9 or 0.1.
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
    g.PlotText(0.15e-6, 0.9, "1: long cross (on point 150), 2: vertical, 3: horizontal, 4: short cross", "", 0xFFFFFF,
               0x1000000);
}

// Small pictures drawn from recipes, registered as a resource of the gallery.
void DrawPlay(QPainter &p, int w, int h) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 160, 0));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(w * 0.25, h * 0.2), QPointF(w * 0.8, h * 0.5), QPointF(w * 0.25, h * 0.8)}));
}
void DrawStop(QPainter &p, int w, int h) {
    p.fillRect(QRectF(w * 0.25, h * 0.25, w * 0.5, h * 0.5), QColor(200, 0, 0));
}
void DrawCycle(QPainter &p, int w, int h) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 160), 2));
    p.drawArc(QRectF(w * 0.2, h * 0.2, w * 0.6, h * 0.6), 30 * 16, 300 * 16);
}
void DrawZoom(QPainter &p, int w, int h) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QRectF(w * 0.2, h * 0.2, w * 0.45, h * 0.45));
    p.drawLine(QPointF(w * 0.6, h * 0.6), QPointF(w * 0.85, h * 0.85));
}
void DrawMenu(QPainter &p, int w, int h) {
    p.setPen(QPen(Qt::black, 2));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(w * 0.2, h * (0.3 + 0.2 * i)), QPointF(w * 0.8, h * (0.3 + 0.2 * i)));
}
const UiPictureDesc kPictures[] = {
    {.id = 9001, .constant = "G_PLAY", .width = 26, .height = 26, .draw = DrawPlay},
    {.id = 9002, .constant = "G_STOP", .width = 26, .height = 26, .draw = DrawStop},
    {.id = 9003, .constant = "G_CYCLE", .width = 26, .height = 26, .draw = DrawCycle},
    {.id = 9004, .constant = "G_ZOOM", .width = 26, .height = 26, .draw = DrawZoom},
    {.id = 9005, .constant = "G_MENU", .width = 26, .height = 26, .draw = DrawMenu},
};
const UiResource kGalleryResource = {.pictures = kPictures, .pictureCount = 5};

bool ToolbarPicture(const QString &dir) {
    uiRegisterResource(&kGalleryResource);
    const int host = NewPanel(0, "toolbar", 0, 0, 80, 760);
    const int tb = Toolbar_New(host, 0, "");
    Toolbar_SetAttribute(tb, ToolbarAttr::ButtonSize, 30);
    struct Row {
        int kind, width, picture;
        const char *label;
    };
    const Row rows[] = {
        {kToolbarCommandButton, 40, 9001, nullptr}, {kToolbarCommandButton, 40, 9002, nullptr},
        {kToolbarSeparator, 2, 0, nullptr},         {kToolbarToggle, 40, 9003, nullptr},
        {kToolbarRadio, 34, 9004, nullptr},         {kToolbarRadio, 34, 9004, nullptr},
        {kToolbarRadio, 34, 9004, nullptr},         {kToolbarSpacer, 12, 0, nullptr},
        {kToolbarTextButton, 70, 0, "Запуск:"},     {kToolbarRing, 110, 0, nullptr},
        {kToolbarTextField, 90, 0, "1.000 мкс"},    {kToolbarMenuButton, 34, 9005, nullptr},
        {kToolbarColorBox, 40, 0, nullptr},         {kToolbarSeparator, 2, 0, nullptr},
        {kToolbarCommandButton, 40, 9002, nullptr},
    };
    int index = 0;
    for (const Row &r : rows) {
        index = Toolbar_InsertItem(tb, -1, r.kind, 1, "", kToolbarItemCallback, 0, nullptr, nullptr, nullptr);
        Toolbar_SetItemAttribute(tb, index, ToolbarItemAttr::Width, r.width);
        if (r.picture) Toolbar_SetItemAttribute(tb, index, ToolbarItemAttr::Image, r.picture);
        if (r.label) Toolbar_SetItemAttribute(tb, index, ToolbarItemAttr::Label, r.label);
    }
    int panel = 0, ring = 0, colour = 0;
    Toolbar_GetCtrlFromIndex(tb, 10, &panel, &ring);
    for (const char *name : {"Хэннинга", "Хэмминга", "Блэкмана"}) InsertRingItem(panel, ring, -1, name, 1.0);
    Toolbar_GetCtrlFromIndex(tb, 13, &panel, &colour);
    Toolbar_SetItemAttribute(tb, 13, ToolbarItemAttr::Value, 0xFF0033);
    Toolbar_SetItemAttribute(tb, 4, ToolbarItemAttr::Value, 1);  // the toggle on
    Toolbar_SetItemAttribute(tb, 6, ToolbarItemAttr::Value, 1);  // the second of the radio group on
    Toolbar_SetItemAttribute(tb, 15, ToolbarItemAttr::Dimmed, 1);
    // a second row: a column-like run of one-item toolbars would stack the same way
    const int tb2 = Toolbar_New(host, 0, "");
    for (int k = 0; k < 3; ++k) {
        const int i = Toolbar_InsertItem(tb2, -1, kToolbarTextButton, 1, "", 0, 0, nullptr, nullptr, nullptr);
        Toolbar_SetItemAttribute(tb2, i, ToolbarItemAttr::Width, 80);
        Toolbar_SetItemAttribute(tb2, i, ToolbarItemAttr::Label, k == 0 ? "Row 2:" : k == 1 ? "C1" : "C2");
    }
    Toolbar_Display(tb);
    Toolbar_Display(tb2);
    DisplayPanel(host);
    ProcessSystemEvents();
    QWidget *w = uiPanelWidget(host);
    const bool ok = w != nullptr && Save(*w, dir, "toolbar_items.png");
    DiscardPanel(host);
    return ok;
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
    ok &= ToolbarPicture(dir);
    return ok ? 0 : 1;
}
