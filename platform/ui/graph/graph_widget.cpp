#include "platform/ui/graph/graph_widget.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace graph {

namespace {

// Event and key codes of the user-interface layer (ui.h), repeated so that the widget stands alone.
enum : int {
    kEvCommit = 1,
    kEvValueChanged = 2,
    kEvLeftClick = 3,
    kEvLeftDoubleClick = 4,
    kEvRightClick = 5,
    kEvRightDoubleClick = 6,
    kEvKeyPress = 7,
    kEvGotFocus = 8,
    kEvMouseMove = 33,
};
enum : int {
    kKeyEsc = 0x1B00,
    kKeyEnter = 0x0D00,
    kKeyTab = 0x0900,
    kKeyBackspace = 0x0800,
    kKeyDelete = 0x7F00,
    kKeyUp = 0x0100,
    kKeyDown = 0x0200,
    kKeyLeft = 0x0300,
    kKeyRight = 0x0400,
    kKeyPageUp = 0x0500,
    kKeyPageDown = 0x0600,
    kKeyHome = 0x0700,
    kKeyEnd = 0x0A00,
    kKeyF1 = 0x1000,
};
enum : int { kModShift = 0x10000, kModCtrl = 0x20000, kModAlt = 0x40000 };
constexpr int kTransparent = 0x1000000;
constexpr int kDivisions = 10;
constexpr std::size_t kMaxSpares = 8;

// Starts at 1 so that 0 can mean failure in the Plot functions and a free cursor in CursorState.
std::atomic<int> g_nextPlot{1};

// Colours are 0xRRGGBB: 0xFF8000 gives red 255, green 128 and blue 0. Higher bits are masked off,
// so callers test Visible first where transparency matters.
QColor Rgb(int rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
// Colours run from 0 to 0xFFFFFF. kTransparent is one above that range, so it and any negative
// value count as nothing to draw.
bool Visible(int rgb) { return rgb >= 0 && rgb < kTransparent; }

QFont FontFor(const std::string &family, int points) {
    // Families this machine lacks (the resource names fonts of another platform) fall back to
    // DejaVu Sans, which carries Cyrillic. The font database is asked once per family name.
    static std::map<std::string, QString> known;
    auto it = known.find(family);
    if (it == known.end()) {
        QString f = QString::fromStdString(family);
        if (f.isEmpty() || !QFontDatabase::hasFamily(f)) f = QStringLiteral("DejaVu Sans");
        it = known.emplace(family, f).first;
    }
    QFont font(it->second);
    font.setPointSize(points > 0 ? points : 9);
    return font;
}

Qt::PenStyle PenStyleOf(int lineStyle) {
    switch (lineStyle) {
        case kLineDash: return Qt::DashLine;
        case kLineDot: return Qt::DotLine;
        default: return Qt::SolidLine;
    }
}

int KeyCode(const QKeyEvent *e) {
    switch (e->key()) {
        case Qt::Key_Escape: return kKeyEsc;
        case Qt::Key_Return:
        case Qt::Key_Enter: return kKeyEnter;
        case Qt::Key_Tab: return kKeyTab;
        case Qt::Key_Backspace: return kKeyBackspace;
        case Qt::Key_Delete: return kKeyDelete;
        case Qt::Key_Up: return kKeyUp;
        case Qt::Key_Down: return kKeyDown;
        case Qt::Key_Left: return kKeyLeft;
        case Qt::Key_Right: return kKeyRight;
        case Qt::Key_PageUp: return kKeyPageUp;
        case Qt::Key_PageDown: return kKeyPageDown;
        case Qt::Key_Home: return kKeyHome;
        case Qt::Key_End: return kKeyEnd;
        default: break;
    }
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12) return kKeyF1 + ((e->key() - Qt::Key_F1) << 8);
    const QString t = e->text();
    return t.isEmpty() ? 0 : static_cast<int>(t.toUcs4().value(0));
}

int Modifiers(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? kModShift : 0) | (m & Qt::ControlModifier ? kModCtrl : 0) |
           (m & Qt::AltModifier ? kModAlt : 0);
}

void DrawPoint(QPainter &p, QPointF c, int style) {
    const double r = 3;
    switch (style) {
        case kPointEmptySquare: p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)); break;
        case kPointSolidSquare: p.fillRect(QRectF(c.x() - r, c.y() - r, 2 * r + 1, 2 * r + 1), p.pen().color()); break;
        case kPointCross:
            p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
            break;
        case kPointX:
            p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
            p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
            break;
        case kPointEmptyCircle: p.drawEllipse(c, r, r); break;
        case kPointSolidCircle: {
            const QBrush old = p.brush();
            p.setBrush(p.pen().color());
            p.drawEllipse(c, r, r);
            p.setBrush(old);
            break;
        }
        default: p.fillRect(QRectF(c.x() - 1, c.y() - 1, 3, 3), p.pen().color()); break;
    }
}

// One row of the plot area's image: the columns whose run of pixels covers row r take the colour.
// Branch-free, so that it runs in vector registers (the wider ones where the processor has them).
__attribute__((target_clones("avx2", "default"))) void FillRow(QRgb *row, int r, const int *tops, const int *bottoms,
                                                               int w, QRgb colour) {
    for (int c = 0; c < w; ++c) {
        const std::uint32_t inside = 0u - std::uint32_t((r >= tops[c]) & (r <= bottoms[c]));
        row[c] = (row[c] & ~inside) | (colour & inside);
    }
}

// One row of pixels written in a single run of plain vector stores (for a row that is not in the
// cache, this is faster than the library's copy, which splits it).
void StoreRow(QRgb *to, const QRgb *from, std::size_t n) {
    std::size_t i = 0;
#ifdef __SSE2__
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i)));
#endif
    for (; i < n; ++i) to[i] = from[i];
}

// A row of the plot area where the columns' envelopes cover it (non-zero colours), else line.
void CoverRow(QRgb *__restrict to, const QRgb *__restrict cover, const QRgb *__restrict line, std::size_t w) {
    for (std::size_t c = 0; c < w; ++c) to[c] = cover[c] | (line[c] & (0u - QRgb(cover[c] == 0)));
}

// The whole pixels below v (v well within the range of int): std::floor without a call.
int FloorInt(double v) {
    const int t = int(v);
    return t - int(double(t) > v);
}

// Pixel coordinates far outside the widget are brought near it, so that QPainter never sees
// numbers it cannot rasterise.
double ClampPx(double v) { return std::clamp(v, -1e6, 1e6); }

}  // namespace

// One counter serves all graphs, so a handle belongs to one plot in the whole process, and the
// atomic increment keeps that true across threads.
int NewPlotHandle() { return g_nextPlot.fetch_add(1); }

// The envelope of a waveform for one x range and width, kept until either changes.
struct EnvelopeCache {
    double first = 0, perColumn = 0;
    int columns = -1;
    std::vector<EnvelopeColumn> cols;
    std::uint64_t version = 0;  // of the columns (numbered in the process)
};

std::atomic<std::uint64_t> g_layouts{1};

struct GraphWidget::Plot {
    enum Kind { Waveform, XY, Text, Rect, Line, Polygon } kind = XY;
    int handle = 0;
    int color = 0xFFFFFF, fill = kTransparent;
    int plotStyle = kPlotThinLine, pointStyle = kPointDot, lineStyle = kLineSolid, pointFrequency = 1;
    // waveform
    std::unique_ptr<WaveformReduction> red;
    RecordKey key;  // the record red was made from (revision 0: none kept)
    double gain = 1, offset = 0, x0 = 0, dx = 1;
    EnvelopeCache env;
    // the envelope's runs of rows and what they were laid out for: the envelope's version, the
    // plot area's rows, the y axis's mapping, the plot's scale and colour (as bits)
    Spans spans;
    std::array<std::uint64_t, 9> spansFor{};
    // XY, polygon; rectangle and line use two points
    std::vector<double> xs, ys;
    // text
    std::string text, font;
    int back = kTransparent;

    // Turns a stored sample into a y axis value: with gain 0.5 and offset 1, a sample of 4 is
    // drawn at 3. Samples stay unscaled in red, so every reader of them has to apply this.
    double YOf(double v) const { return v * gain + offset; }
};

GraphWidget::GraphWidget(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held, and mouseMoveEvent also
    // reports moves with none.
    setMouseTracking(true);
    // Qt does not clear the background under this attribute, so Paint has to cover every pixel of
    // the widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Sets the margins that PlotArea needs, so it runs before anything can ask for the plot area.
    UpdateLabelFont();
    SetNumCursors(4);
}

// Defined here because the list of unique pointers can be destroyed only where Plot is a complete
// type.
GraphWidget::~GraphWidget() = default;

// A linear search in painting order. The pointer is good until that plot is deleted. Handle 0
// finds nothing, as numbering starts at 1.
GraphWidget::Plot *GraphWidget::Find(int handle) const {
    for (const auto &p : plots_)
        if (p->handle == handle) return p.get();
    return nullptr;
}

// Gives the plot its handle and appends it, so a new plot is painted after the older ones of its
// pass. Each Plot function ends here once its input has been accepted.
int GraphWidget::Add(std::unique_ptr<Plot> p) {
    p->handle = NewPlotHandle();
    const int h = p->handle;
    plots_.push_back(std::move(p));
    Changed();
    return h;
}

void GraphWidget::Changed() {
    shownValid_ = paintedInPlace_ = false;
    if (!delayed_) update();
}

void GraphWidget::Refresh() {
    shownValid_ = paintedInPlace_ = false;
    update();
}

std::unique_ptr<WaveformReduction> GraphWidget::TakeSpare(std::size_t n) {
    // storage of a deleted waveform is taken again: the smallest spare that is large enough, one
    // that keeps no record's reduced form first
    auto best = spares_.end();
    auto better = [&](const Spare &a, const Spare &b) {
        if ((a.key.revision != 0) != (b.key.revision != 0)) return a.key.revision == 0;
        return a.red->Capacity() < b.red->Capacity();
    };
    for (auto it = spares_.begin(); it != spares_.end(); ++it)
        if (it->red->Capacity() >= n && (best == spares_.end() || better(*it, *best))) best = it;
    if (best == spares_.end()) return std::make_unique<WaveformReduction>();
    std::unique_ptr<WaveformReduction> red = std::move(best->red);
    spares_.erase(best);
    return red;
}

int GraphWidget::PlotWaveform(const double *y, std::size_t n, double yGain, double yOffset, double x0, double dx,
                              int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color) {
    if (y == nullptr || n == 0 || !std::isfinite(dx) || dx == 0 || !std::isfinite(x0)) return 0;
    auto p = std::make_unique<Plot>();
    p->kind = Plot::Waveform;
    p->red = TakeSpare(n);
    reducedSamples_ += n;
    if (!p->red->Build(y, n)) return 0;
    return AddWaveform(std::move(p), yGain, yOffset, x0, dx, plotStyle, pointStyle, lineStyle, pointFrequency, color);
}

int GraphWidget::PlotRecordWindow(const double *record, std::size_t total, std::uint64_t revision, std::size_t first,
                                  std::size_t n, double yGain, double yOffset, double x0, double dx, int plotStyle,
                                  int pointStyle, int lineStyle, int pointFrequency, int color) {
    if (record == nullptr || first > total || n > total - first) return 0;
    if (revision == 0)
        return PlotWaveform(record + first, n, yGain, yOffset, x0, dx, plotStyle, pointStyle, lineStyle, pointFrequency,
                            color);
    if (n == 0 || !std::isfinite(dx) || dx == 0 || !std::isfinite(x0)) return 0;
    const RecordKey key{record, total, 0, revision};
    // The kept form of this record that covers the window, else any kept form of it.
    auto kept = spares_.end();
    auto covers = [&](const Spare &s) { return s.key.first <= first && first + n <= s.key.first + s.red->Extent(); };
    for (auto it = spares_.begin(); it != spares_.end(); ++it)
        if (it->key.Same(key) && (kept == spares_.end() || (covers(*it) && !covers(*kept)))) kept = it;
    auto p = std::make_unique<Plot>();
    p->kind = Plot::Waveform;
    p->key = key;
    if (kept != spares_.end() && covers(*kept)) {
        // Nothing read: the same samples, another window of them.
        p->key.first = kept->key.first;
        p->red = std::move(kept->red);
        spares_.erase(kept);
    } else if (kept != spares_.end()) {
        // The same record looked at elsewhere (scrolled, zoomed out): reduced whole, once, so that
        // every window of it is drawn from then on without a sample read. This keeps 2.5 bytes per
        // sample of the record for the trace (a 2-byte code each and the pyramid).
        p->red = std::move(kept->red);
        spares_.erase(kept);
        reducedSamples_ += total;
        if (!p->red->Build(record, total)) return 0;
    } else {
        // New samples: only the window is read, as for any waveform.
        p->key.first = first;
        p->red = TakeSpare(n);
        reducedSamples_ += n;
        if (!p->red->Build(record + first, n)) return 0;
    }
    if (!p->red->SetWindow(first - p->key.first, n)) return 0;
    return AddWaveform(std::move(p), yGain, yOffset, x0, dx, plotStyle, pointStyle, lineStyle, pointFrequency, color);
}

void GraphWidget::KeepSpare(std::unique_ptr<WaveformReduction> red, const RecordKey &key) {
    if (!red) return;
    if (spares_.size() >= kMaxSpares) spares_.erase(spares_.begin());
    spares_.push_back({std::move(red), key});
}

bool GraphWidget::PrepareInterleaved(const double *y, std::size_t n, bool whole, unsigned parts, double *sum) {
    for (auto &p : prepared_) KeepSpare(std::move(p));
    if (y == nullptr || n == 0) return false;
    if (whole) prepared_[0] = TakeSpare(n);
    WaveformReduction *list[4] = {};
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t count = n > k ? (n - k + 3) / 4 : 0;
        if (!(parts & (1u << k)) || count == 0) continue;
        prepared_[1 + k] = TakeSpare(count);
        list[k] = prepared_[1 + k].get();
    }
    reducedSamples_ += n;
    if (WaveformReduction::BuildInterleaved(y, n, prepared_[0].get(), list, sum)) return true;
    for (auto &p : prepared_) KeepSpare(std::move(p));
    return false;
}

int GraphWidget::PlotPrepared(int which, double yGain, double yOffset, double x0, double dx, int plotStyle,
                              int pointStyle, int lineStyle, int pointFrequency, int color) {
    if (which < -1 || which > 3 || !std::isfinite(dx) || dx == 0 || !std::isfinite(x0)) return 0;
    std::unique_ptr<WaveformReduction> &red = prepared_[which + 1];
    if (!red || red->size() == 0) return 0;
    auto p = std::make_unique<Plot>();
    p->kind = Plot::Waveform;
    p->red = std::move(red);
    return AddWaveform(std::move(p), yGain, yOffset, x0, dx, plotStyle, pointStyle, lineStyle, pointFrequency, color);
}

int GraphWidget::PlotWaveformAgain(const GraphWidget &source, int sourcePlot, double yGain, double yOffset, double x0,
                                   double dx, int plotStyle, int pointStyle, int lineStyle, int pointFrequency,
                                   int color) {
    if (!std::isfinite(dx) || dx == 0 || !std::isfinite(x0)) return 0;
    const WaveformReduction *from = nullptr;
    for (const auto &q : source.plots_)
        if (q->handle == sourcePlot && q->kind == Plot::Waveform && q->red) from = q->red.get();
    if (!from || from->size() == 0) return 0;
    auto p = std::make_unique<Plot>();
    p->kind = Plot::Waveform;
    p->red = TakeSpare(from->size());
    if (!p->red->CopyFrom(*from)) return 0;
    return AddWaveform(std::move(p), yGain, yOffset, x0, dx, plotStyle, pointStyle, lineStyle, pointFrequency, color);
}

int GraphWidget::AddWaveform(std::unique_ptr<Plot> p, double yGain, double yOffset, double x0, double dx, int plotStyle,
                             int pointStyle, int lineStyle, int pointFrequency, int color) {
    p->gain = yGain;
    p->offset = yOffset;
    p->x0 = x0;
    p->dx = dx;
    p->plotStyle = plotStyle;
    p->pointStyle = pointStyle;
    p->lineStyle = lineStyle;
    p->pointFrequency = std::max(1, pointFrequency);
    p->color = color;
    return Add(std::move(p));
}

int GraphWidget::PlotXY(const double *x, const double *y, std::size_t n, int plotStyle, int pointStyle, int lineStyle,
                        int pointFrequency, int color) {
    if (x == nullptr || y == nullptr || n == 0) return 0;
    auto p = std::make_unique<Plot>();
    p->kind = Plot::XY;
    // Both arrays are copied, so the caller may free or change its own afterwards. Values that are
    // not finite are kept, and PaintXY breaks the line at them.
    p->xs.assign(x, x + n);
    p->ys.assign(y, y + n);
    p->plotStyle = plotStyle;
    p->pointStyle = pointStyle;
    p->lineStyle = lineStyle;
    p->pointFrequency = std::max(1, pointFrequency);
    p->color = color;
    return Add(std::move(p));
}

int GraphWidget::PlotText(double x, double y, const std::string &text, const std::string &font, int textColor,
                          int backColor) {
    auto p = std::make_unique<Plot>();
    p->kind = Plot::Text;
    // The point is where the top left corner of the text's box goes, unless Paint has to move the
    // box to keep it inside the plot area.
    p->xs = {x};
    p->ys = {y};
    p->text = text;
    p->font = font;
    p->color = textColor;
    p->back = backColor;
    return Add(std::move(p));
}

int GraphWidget::PlotRectangle(double x1, double y1, double x2, double y2, int frameColor, int fillColor) {
    auto p = std::make_unique<Plot>();
    p->kind = Plot::Rect;
    // The corners may come in any order, as Paint normalises the rectangle after converting it to
    // pixels.
    p->xs = {x1, x2};
    p->ys = {y1, y2};
    p->color = frameColor;
    p->fill = fillColor;
    return Add(std::move(p));
}

int GraphWidget::PlotLine(double x1, double y1, double x2, double y2, int color, int lineStyle) {
    auto p = std::make_unique<Plot>();
    p->kind = Plot::Line;
    p->xs = {x1, x2};
    p->ys = {y1, y2};
    p->color = color;
    p->lineStyle = lineStyle;
    return Add(std::move(p));
}

int GraphWidget::PlotPolygon(const double *x, const double *y, std::size_t n, int lineColor, int fillColor) {
    // Painting joins the last point to the first, so the caller need not repeat the first one.
    if (x == nullptr || y == nullptr || n == 0) return 0;
    auto p = std::make_unique<Plot>();
    p->kind = Plot::Polygon;
    p->xs.assign(x, x + n);
    p->ys.assign(y, y + n);
    p->color = lineColor;
    p->fill = fillColor;
    return Add(std::move(p));
}

bool GraphWidget::DeletePlot(int handle) {
    auto keep = [&](std::unique_ptr<Plot> &p) { KeepSpare(std::move(p->red), p->key); };
    bool found = false;
    for (auto it = plots_.begin(); it != plots_.end();) {
        if (handle == -1 || (*it)->handle == handle) {
            keep(*it);
            it = plots_.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    if (!found) return handle == -1;
    // a cursor on a deleted plot stays where it was, free
    for (auto &c : cursors_)
        if (c.plot != 0 && Find(c.plot) == nullptr) c.plot = 0;
    Changed();
    return true;
}

bool GraphWidget::HasPlot(int handle) const { return Find(handle) != nullptr; }

bool GraphWidget::PlotTextOf(int handle, std::string *text, int *textColor, int *backColor) const {
    const Plot *p = Find(handle);
    if (!p || p->kind != Plot::Text) return false;
    if (text) *text = p->text;
    if (textColor) *textColor = p->color;
    if (backColor) *backColor = p->back;
    return true;
}

std::vector<int> GraphWidget::PlotHandles() const {
    std::vector<int> h;
    for (const auto &p : plots_) h.push_back(p->handle);
    return h;
}

// Only waveforms and XY plots have points that can be counted and read. For other kinds the result
// is false and n is not written.
bool GraphWidget::PlotPointCount(int handle, std::size_t *n) const {
    const Plot *p = Find(handle);
    if (p == nullptr || (p->kind != Plot::Waveform && p->kind != Plot::XY)) return false;
    *n = p->kind == Plot::Waveform ? p->red->size() : p->xs.size();
    return true;
}

// Gives the axis coordinates of one point. A waveform's x is computed: with x0 = 10 and dx = 0.5,
// index 4 lies at 12. On a bad index or another kind it returns false and leaves x and y as they
// were, which Cursor relies on.
bool GraphWidget::PointOf(const Plot &p, long index, double *x, double *y) const {
    if (index < 0) return false;
    const auto i = static_cast<std::size_t>(index);
    if (p.kind == Plot::Waveform) {
        if (i >= p.red->size()) return false;
        *x = p.x0 + p.dx * static_cast<double>(i);
        *y = p.YOf(p.red->Value(i));
        return true;
    }
    if (p.kind == Plot::XY) {
        if (i >= p.xs.size()) return false;
        *x = p.xs[i];
        *y = p.ys[i];
        return true;
    }
    return false;
}

bool GraphWidget::PlotPoint(int handle, std::size_t index, double *x, double *y) const {
    const Plot *p = Find(handle);
    return p != nullptr && PointOf(*p, static_cast<long>(index), x, y);
}

bool GraphWidget::PlotData(int handle, std::vector<double> *x, std::vector<double> *y) const {
    std::size_t n = 0;
    // This also proves that the plot exists and has n readable points, so Find and each PointOf
    // below succeed.
    if (!PlotPointCount(handle, &n)) return false;
    const Plot *p = Find(handle);
    x->resize(n);
    y->resize(n);
    for (std::size_t i = 0; i < n; ++i) PointOf(*p, static_cast<long>(i), &(*x)[i], &(*y)[i]);
    return true;
}

std::size_t GraphWidget::PlotBytes(int handle) const {
    const Plot *p = Find(handle);
    if (p == nullptr) return 0;
    // Counts reserved capacity and not just the elements in use, since that is the memory actually
    // held.
    std::size_t bytes = sizeof(Plot) + p->env.cols.capacity() * sizeof(EnvelopeColumn);
    if (p->red) bytes += p->red->BytesKept();
    bytes += (p->xs.capacity() + p->ys.capacity()) * sizeof(double) + p->text.capacity();
    return bytes;
}

// Finds the point closest in x, which is how an attached cursor snaps. A waveform needs one
// division because its samples are evenly spaced, while XY data may be in any order and is
// searched throughout.
long GraphWidget::NearestIndex(const Plot &p, double x) const {
    if (p.kind == Plot::Waveform) {
        const double n = static_cast<double>(p.red->size());
        // With x0 = 0 and dx = 0.5, x = 1.3 gives 2.6, so sample 3 at x = 1.5 is the nearest.
        const double k = std::round((x - p.x0) / p.dx);
        // Positions beyond either end give the first or last sample, and a position that is not
        // finite gives the first. The clamp comes before the cast because a double outside the
        // range of long must not be converted.
        return static_cast<long>(std::clamp(std::isfinite(k) ? k : 0.0, 0.0, n - 1));
    }
    long best = 0;
    double d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < p.xs.size(); ++i)
        if (std::fabs(p.xs[i] - x) < d) {
            d = std::fabs(p.xs[i] - x);
            best = static_cast<long>(i);
        }
    // The comparison above is strict, so of several equally near points the first wins.
    return best;
}

// ---- axes ----

void GraphWidget::SetAxisScaling(int axis, int mode, double min, double max) {
    // Any axis number other than kYAxis means the x axis, here and in the other axis functions.
    AxisState &a = axes_[axis == kYAxis ? 1 : 0];
    a.mode = mode == kAutoScale ? kAutoScale : kManualScale;
    // Unusable limits, such as an empty range, still switch the mode but leave the previous limits
    // in force, so the range never becomes zero wide through this call. Limits in reverse order
    // are swapped: 5 and 1 become 1 to 5.
    if (a.mode == kManualScale && std::isfinite(min) && std::isfinite(max) && min != max) {
        a.min = std::min(min, max);
        a.max = std::max(min, max);
    }
    Changed();
}

// Gives the limits in force. In automatic mode they are worked out anew from all plots at each
// call, so they follow every added or deleted plot. Text, rectangles and lines do not widen the
// range.
void GraphWidget::Range(int axis, double *min, double *max) const {
    const AxisState &a = axes_[axis == kYAxis ? 1 : 0];
    if (a.mode == kManualScale) {
        *min = a.min;
        *max = a.max;
        return;
    }
    // Starting from an inverted infinite range lets the first finite value set both ends.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    auto take = [&](double v) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    for (const auto &p : plots_) {
        if (p->kind == Plot::Waveform) {
            if (axis == kXAxis) {
                take(p->x0);
                // Taking both ends covers a negative step too, where the last sample has the
                // smallest x.
                take(p->x0 + p->dx * static_cast<double>(p->red->size() - 1));
            } else if (p->red->Overall().valid()) {
                take(p->YOf(p->red->Overall().min));
                // The overall extremes are of unscaled samples, so both are converted. A negative
                // gain swaps them, and take sorts that out.
                take(p->YOf(p->red->Overall().max));
            }
        } else if (p->kind == Plot::XY || p->kind == Plot::Polygon) {
            const auto &v = axis == kXAxis ? p->xs : p->ys;
            for (double d : v) take(d);
            // Bars are centred on their x, so the outer ones need half a width more: a lone bar
            // plot at 1, 2 and 3 spans 0.5 to 3.5.
            if (axis == kXAxis && p->kind == Plot::XY && p->plotStyle == kPlotVerticalBar && p->xs.size() > 1) {
                const double w = std::fabs(p->xs[1] - p->xs[0]) / 2;
                take(lo - w);
                take(hi + w);
            }
            // Bars are drawn from zero, so zero has to be in view even when all values are far
            // from it.
            if (axis == kYAxis && p->kind == Plot::XY && p->plotStyle == kPlotVerticalBar) take(0.0);
        }
    }
    // With no finite value found, lo is still above hi. Writing the test with a negation would
    // catch NaN as well.
    if (!(lo <= hi)) {  // nothing to scale to: keep the last range
        *min = a.min;
        *max = a.max;
        return;
    }
    AutoscaleRange(lo, hi, min, max);
}

void GraphWidget::AxisScaling(int axis, int *mode, double *min, double *max) const {
    *mode = axes_[axis == kYAxis ? 1 : 0].mode;
    // The caller gets the range actually shown, also in automatic mode, and not the stored manual
    // limits.
    Range(axis, min, max);
}

void GraphWidget::SetAxisName(int axis, const std::string &name) {
    ++labelsVersion_;
    axes_[axis == kYAxis ? 1 : 0].name = name;
    Changed();
}

std::string GraphWidget::AxisName(int axis) const { return axes_[axis == kYAxis ? 1 : 0].name; }

void GraphWidget::ClearAxisLabels(int axis) {
    ++labelsVersion_;
    axes_[axis == kYAxis ? 1 : 0].labels.clear();
    Changed();
}

void GraphWidget::AddAxisLabel(int axis, double value, const std::string &text) {
    ++labelsVersion_;
    axes_[axis == kYAxis ? 1 : 0].labels.emplace_back(value, text);
    Changed();
}

// ---- look ----

void GraphWidget::SetPlotBackColor(int rgb) {
    plotBack_ = rgb;
    Changed();
}
void GraphWidget::SetFrameColor(int rgb) {
    ++lookVersion_;
    frame_ = rgb;
    Changed();
}
void GraphWidget::SetGridColor(int rgb) {
    grid_ = rgb;
    Changed();
}
void GraphWidget::SetLabelColor(int rgb) {
    ++lookVersion_;
    labelColor_ = rgb;
    Changed();
}

void GraphWidget::SetLabelFont(const std::string &family, int points) {
    labelFamily_ = family;
    // A size of zero or less keeps the current one, so the family can be changed alone.
    if (points > 0) labelSize_ = points;
    UpdateLabelFont();
    Changed();
}

void GraphWidget::UpdateLabelFont() {
    ++lookVersion_;
    labelFont_ = FontFor(labelFamily_, labelSize_);
    labelCache_.clear();
    const QFontMetrics fm(labelFont_);
    labelLine_ = fm.height();
    marginLeft_ = fm.horizontalAdvance(QStringLiteral("-888.888m")) + fm.height() + 8;
    marginTop_ = fm.height() / 2 + 4;
    marginRight_ = fm.horizontalAdvance(QStringLiteral("888.88m")) / 2 + 4;
    marginBottom_ = 2 * fm.height() + 8;
}

QRect GraphWidget::PlotArea() const {
    // In a widget smaller than its margins the area is still one pixel each way, so dividing by
    // its width or height stays possible. A width of 400 with margins of 60 and 20 leaves 320.
    return QRect(marginLeft_, marginTop_, std::max(1, width() - marginLeft_ - marginRight_),
                 std::max(1, height() - marginTop_ - marginBottom_));
}

// ---- cursors ----

void GraphWidget::SetNumCursors(int n) {
    // Lowering the number drops the highest cursors with their state, and raising it again brings
    // back fresh hidden ones.
    n = std::clamp(n, 0, 10);
    const int old = static_cast<int>(cursors_.size());
    cursors_.resize(n);
    for (int i = old; i < n; ++i) cursors_[i].color = kTransparent;  // hidden until given a colour
    Changed();
}

bool GraphWidget::SetCursor(int cursor, double x, double y) {
    if (cursor < 1 || cursor > NumCursors()) return false;
    CursorState &c = cursors_[cursor - 1];
    const CursorState before = c;
    if (const Plot *p = c.plot ? Find(c.plot) : nullptr) {
        c.index = NearestIndex(*p, x);
        PointOf(*p, c.index, &c.x, &c.y);
    } else {
        c.plot = 0;
        c.x = x;
        c.y = y;
    }
    // a cursor placed where it is changes nothing that shows
    if (c.plot != before.plot || c.index != before.index || c.x != before.x || c.y != before.y) Changed();
    return true;
}

bool GraphWidget::Cursor(int cursor, double *x, double *y) const {
    if (cursor < 1 || cursor > NumCursors()) return false;
    const CursorState &c = cursors_[cursor - 1];
    *x = c.x;
    *y = c.y;
    // For an attached cursor the live sample replaces the stored position. If it cannot be read,
    // the stored values written above remain.
    if (const Plot *p = c.plot ? Find(c.plot) : nullptr) PointOf(*p, c.index, x, y);
    return true;
}

bool GraphWidget::AttachCursor(int cursor, int plot, long index) {
    if (cursor < 1 || cursor > NumCursors()) return false;
    if (plot == 0) {
        // Free again, where it is.
        CursorState &c = cursors_[cursor - 1];
        if (const Plot *p = c.plot ? Find(c.plot) : nullptr) PointOf(*p, c.index, &c.x, &c.y);
        c.plot = 0;
        c.index = 0;
        return true;
    }
    const Plot *p = Find(plot);
    double x, y;
    if (p == nullptr || !PointOf(*p, index, &x, &y)) return false;
    CursorState &c = cursors_[cursor - 1];
    c.plot = plot;
    c.index = index;
    c.x = x;
    c.y = y;
    Changed();
    return true;
}

// Reports plot 0 and index 0 for a free cursor, and equally for one whose plot is gone.
bool GraphWidget::CursorAttachment(int cursor, int *plot, long *index) const {
    if (cursor < 1 || cursor > NumCursors()) return false;
    const CursorState &c = cursors_[cursor - 1];
    *plot = c.plot && Find(c.plot) ? c.plot : 0;
    *index = *plot ? c.index : 0;
    return true;
}

bool GraphWidget::SetCursorColor(int cursor, int rgb) {
    if (cursor < 1 || cursor > NumCursors()) return false;
    if (cursors_[cursor - 1].color == rgb) return true;
    cursors_[cursor - 1].color = rgb;
    Changed();
    return true;
}

int GraphWidget::CursorColor(int cursor) const {
    return cursor >= 1 && cursor <= NumCursors() ? cursors_[cursor - 1].color : -1;
}

bool GraphWidget::SetCursorStyle(int cursor, int style) {
    if (cursor < 1 || cursor > NumCursors() || style < kCursorLongCross || style > kCursorShortCrossAlt) return false;
    if (cursors_[cursor - 1].style == style) return true;
    cursors_[cursor - 1].style = style;
    Changed();
    return true;
}

int GraphWidget::CursorStyle(int cursor) const {
    return cursor >= 1 && cursor <= NumCursors() ? cursors_[cursor - 1].style : -1;
}

// ---- conversions ----

void GraphWidget::PixelToGraph(QPointF px, double *x, double *y) const {
    // Converts through the same area and ranges as Paint, so a click maps to the value drawn under
    // it.
    const QRect a = PlotArea();
    double xmin, xmax, ymin, ymax;
    Range(kXAxis, &xmin, &xmax);
    Range(kYAxis, &ymin, &ymax);
    *x = AxisMap{xmin, xmax, double(a.left()), double(a.width())}.ToValue(px.x());
    *y = AxisMap{ymin, ymax, double(a.top() + a.height()), -double(a.height())}.ToValue(px.y());
}

QPointF GraphWidget::GraphToPixel(double x, double y) const {
    // The y map starts at the bottom edge and has a negative length, so larger values lie higher.
    // An area with top 10 and height 200 gives a start of 210 and a length of -200.
    const QRect a = PlotArea();
    double xmin, xmax, ymin, ymax;
    Range(kXAxis, &xmin, &xmax);
    Range(kYAxis, &ymin, &ymax);
    return {AxisMap{xmin, xmax, double(a.left()), double(a.width())}.ToPixel(x),
            AxisMap{ymin, ymax, double(a.top() + a.height()), -double(a.height())}.ToPixel(y)};
}

// ---- painting ----

namespace {

// The image a painter on `device` with the device transform t writes pixel for pixel, with the
// whole-pixel shift of that transform: a 32-bit image of its own (writing into one that shares its
// pixels would write into the others too) at one device pixel per pixel, no scale or rotation.
// Null for any other device.
QImage *PixelImage(QPaintDevice *device, const QTransform &t, QPoint *shift) {
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto *image = static_cast<QImage *>(device);
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    if (!image->isDetached() || image->devicePixelRatio() != 1.0 || t.type() > QTransform::TxTranslate ||
        t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return nullptr;
    *shift = QPoint(int(t.dx()), int(t.dy()));
    return image;
}

// A changed graph painted straight into the image that the widget's painter p draws into (the
// window's backing store), when p draws into an image pixel for pixel with the widget wholly inside
// it: copying a picture of the whole graph into that image afterwards would cost as much as
// drawing it. Paint writes the whole widget, so the pixels of the widget outside the region being
// painted are kept and put back. p is ended on success; false leaves it painting on the widget.
bool PaintInPlace(GraphWidget &graph, QPainter &p, const QRegion &region) {
    QPaintEngine *engine = p.paintEngine();
    QPoint shift;
    QImage *image = PixelImage(engine ? engine->paintDevice() : nullptr, p.deviceTransform(), &shift);
    if (!image || graph.devicePixelRatioF() != 1.0) return false;
    if (!image->rect().contains(graph.rect().translated(shift))) return false;
    p.end();
    // Another painter still on the image (a picture of a window rendered through a painter of the
    // caller's): the graph is painted through p as ever.
    QPainter into;
    if (image->paintingActive() || !into.begin(image)) {
        p.begin(&graph);
        return false;
    }
    // What lies outside the region (an opaque sibling over the graph, say) stays as it is.
    struct Kept {
        QRect rect;
        QImage pixels;
    };
    std::vector<Kept> kept;
    for (const QRect &r : QRegion(graph.rect()).subtracted(region)) {
        const QRect at = r.translated(shift);
        kept.push_back({at, image->copy(at)});
    }
    into.translate(shift);
    graph.Paint(into);
    into.end();
    const int bytes = 4;
    for (const Kept &k : kept)
        for (int y = 0; y < k.rect.height(); ++y)
            std::memcpy(image->scanLine(k.rect.top() + y) + std::size_t(k.rect.left()) * bytes,
                        k.pixels.constScanLine(y), std::size_t(k.rect.width()) * bytes);
    return true;
}

}  // namespace

void GraphWidget::paintEvent(QPaintEvent *e) {
    // After a change the graph is painted in place; the picture kept for showing it again while
    // nothing changes is taken at the first paint that finds nothing changed.
    if (!shownValid_ && !paintedInPlace_) {
        QPainter p(this);
        if (PaintInPlace(*this, p, e->region())) {
            paintedInPlace_ = true;
            spares_.clear();
            return;
        }
    }
    paintedInPlace_ = false;
    // Everything Paint draws is opaque, so the graph drawn into an image and the image shown are
    // the same pixels as the graph drawn in place.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    if (!shownValid_ || shown_.size() != pixels || shown_.devicePixelRatio() != ratio) {
        if (shown_.size() != pixels) shown_ = QImage(pixels, QImage::Format_RGB32);
        shown_.setDevicePixelRatio(ratio);
        QPainter into(&shown_);
        Paint(into);
        shownValid_ = true;
    }
    QPainter p(this);
    p.drawImage(0, 0, shown_);
    // storage of deleted waveforms that no new plot took is given back once the graph is shown
    spares_.clear();
}

void GraphWidget::resizeEvent(QResizeEvent *) {
    shownValid_ = paintedInPlace_ = false;
    update();
}

void GraphWidget::changeEvent(QEvent *e) {
    shownValid_ = paintedInPlace_ = false;  // fonts, palette, style: drawn anew
    ++lookVersion_;
    QWidget::changeEvent(e);
}

void GraphWidget::Paint(QPainter &p) {
    const QRect area = PlotArea();
    double xmin, xmax, ymin, ymax;
    Range(kXAxis, &xmin, &xmax);
    Range(kYAxis, &ymin, &ymax);
    // When the painter draws pixel for pixel into an image that holds the whole graph, every pixel
    // of it is written once straight into the image: the frame, then the plot area with its
    // outline; the labels follow over the frame.
    QImage *target = DirectTarget(p, area);
    const QPoint shift = p.deviceTransform().map(QPoint(0, 0));
    const bool chrome = target && target->rect().contains(rect().translated(shift)) && rect().contains(area);
    const bool outline = chrome && area.width() >= 2 && area.height() >= 2;
    const QRgb frame = 0xFF000000u | QRgb(Visible(frame_) ? frame_ : 0xC0C0C0);
    copyRows_ = chrome;
    if (chrome) {
        // The labels that have the frame to themselves are copied into each row just written
        // (while it is at hand); the rows above and below the plot area here, the rest with the
        // area's rows, the frame beside it too. Their places and inks are found again only when
        // something they show or their look changed.
        const std::array<std::uint64_t, 12> plan{
            std::uint64_t(std::uint32_t(width())) << 32 | std::uint32_t(height()),
            std::uint64_t(std::uint32_t(area.left())) << 32 | std::uint32_t(area.top()),
            std::uint64_t(std::uint32_t(area.width())) << 32 | std::uint32_t(area.height()),
            std::bit_cast<std::uint64_t>(xmin),
            std::bit_cast<std::uint64_t>(xmax),
            std::bit_cast<std::uint64_t>(ymin),
            std::bit_cast<std::uint64_t>(ymax),
            labelsVersion_,
            lookVersion_,
            labelStoreVersion_,
            std::uint64_t(target->format()) << 32 | std::uint32_t(p.renderHints()),
            std::uint64_t(std::uint32_t(target->dotsPerMeterX())) << 32 | std::uint32_t(target->dotsPerMeterY())};
        if (plan != labelPlan_ || !labelsSettled_) {
            LayoutLabels(area, xmin, xmax, ymin, ymax);
            PrepareLabels(p, *target, area);
            labelPlan_ = plan;
        }
        nextCopy_ = 0;
        copying_.clear();
        for (int y = 0; y < area.top(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(target->scanLine(y + shift.y())) + shift.x();
            std::fill_n(row, width(), frame);
            CopyLabels(row, y);
        }
    } else {
        FillFrame(p, area);
    }
    const AxisMap mx{xmin, xmax, double(area.left()), double(area.width())};
    const AxisMap my{ymin, ymax, double(area.top() + area.height()), -double(area.height())};

    // The plot area is first drawn pixel by pixel: its background, the grid and the envelopes of
    // deep waveforms, whose tall strokes would cost a span per pixel row through a painter.
    // Everything else is painted over it. The pixels go straight into the image being painted
    // when the painter draws into one pixel for pixel, else into an image of the plot area that
    // the painter draws.
    const int W = area.width(), H = area.height();
    QRgb *pixels = nullptr;
    std::size_t stride = 0;
    if (target) {
        const QPoint at = area.topLeft() + shift;
        stride = std::size_t(target->bytesPerLine()) / sizeof(QRgb);
        pixels = reinterpret_cast<QRgb *>(target->bits()) + std::size_t(at.y()) * stride + std::size_t(at.x());
    } else {
        if (layer_.size() != area.size()) {  // storage is kept, so a resize allocates nothing
            const std::size_t need = std::size_t(W) * std::size_t(H);
            if (layerStore_.size() < need) layerStore_.resize(need);
            layer_ =
                QImage(reinterpret_cast<uchar *>(layerStore_.data()), W, H, qsizetype(W) * 4, QImage::Format_RGB32);
        }
        // the image's pixels are written through the storage itself: the image is only a view of
        // it for the painter (its own accessors would copy it whenever the painter still holds it)
        pixels = layerStore_.data();
        stride = std::size_t(W);
    }
    spans_.clear();
    for (const auto &plot : plots_)
        if (plot->kind == Plot::Waveform) PaintWaveform(p, *plot, area, mx, my, true);
    const FrameSides sides{chrome ? area.left() : 0, chrome ? width() - area.right() - 1 : 0, frame};
    copyTop_ = area.top();
    ComposePlotArea(pixels, stride, W, H, outline, sides);
    if (!target) p.drawImage(area.topLeft(), layer_);
    if (chrome) {
        for (int y = area.bottom() + 1; y < height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(target->scanLine(y + shift.y())) + shift.x();
            std::fill_n(row, width(), frame);
            CopyLabels(row, y);
        }
        if (!outline) PaintAxes(p, area, true, false);
        DrawLabelsLeft(p);
    } else {
        LayoutLabels(area, xmin, xmax, ymin, ymax);
        labelPlan_ = {};
        PaintAxes(p, area, true);
    }

    p.save();
    p.setClipRect(area);
    for (const auto &plot : plots_) {
        const QColor color = Rgb(plot->color);
        switch (plot->kind) {
            case Plot::Waveform: PaintWaveform(p, *plot, area, mx, my, false); break;
            case Plot::XY: PaintXY(p, *plot, area, mx, my); break;
            case Plot::Rect: {
                const QRectF r = QRectF(QPointF(ClampPx(mx.ToPixel(plot->xs[0])), ClampPx(my.ToPixel(plot->ys[0]))),
                                        QPointF(ClampPx(mx.ToPixel(plot->xs[1])), ClampPx(my.ToPixel(plot->ys[1]))))
                                     .normalized();
                if (Visible(plot->fill)) p.fillRect(r, Rgb(plot->fill));
                if (Visible(plot->color)) {
                    p.setPen(QPen(color, 1));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(r);
                }
                break;
            }
            case Plot::Line:
                if (Visible(plot->color)) {
                    p.setPen(QPen(color, 1, PenStyleOf(plot->lineStyle)));
                    p.drawLine(QPointF(ClampPx(mx.ToPixel(plot->xs[0])), ClampPx(my.ToPixel(plot->ys[0]))),
                               QPointF(ClampPx(mx.ToPixel(plot->xs[1])), ClampPx(my.ToPixel(plot->ys[1]))));
                }
                break;
            case Plot::Polygon: {
                QPolygonF poly;
                for (std::size_t i = 0; i < plot->xs.size(); ++i)
                    poly << QPointF(ClampPx(mx.ToPixel(plot->xs[i])), ClampPx(my.ToPixel(plot->ys[i])));
                p.setPen(Visible(plot->color) ? QPen(color, 1) : QPen(Qt::NoPen));
                p.setBrush(Visible(plot->fill) ? QBrush(Rgb(plot->fill)) : QBrush(Qt::NoBrush));
                p.drawPolygon(poly);
                p.setBrush(Qt::NoBrush);
                break;
            }
            case Plot::Text: {
                const QFont f = FontFor(plot->font, labelSize_);
                const QFontMetrics fm(f);
                const QString t = QString::fromStdString(plot->text);
                QRect r(0, 0, fm.horizontalAdvance(t) + 4, fm.height());
                r.moveTopLeft(QPoint(int(std::lround(ClampPx(mx.ToPixel(plot->xs[0])))),
                                     int(std::lround(ClampPx(my.ToPixel(plot->ys[0]))))));
                // a text at an edge of the plot area is moved in so that it stays readable
                if (r.right() > area.right()) r.moveRight(area.right());
                if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
                if (r.left() < area.left()) r.moveLeft(area.left());
                if (r.top() < area.top()) r.moveTop(area.top());
                if (Visible(plot->back)) p.fillRect(r, Rgb(plot->back));
                p.setFont(f);
                p.setPen(color);
                p.drawText(r, Qt::AlignCenter, t);
                break;
            }
        }
    }
    PaintCursors(p, area, mx, my);
    p.restore();
}

GraphWidget::LabelText &GraphWidget::Label(const std::string &text) {
    auto it = labelCache_.find(text);
    if (it != labelCache_.end()) return it->second;
    LabelText &l = labelCache_[text];
    l.text.setText(QString::fromStdString(text));
    l.text.setTextFormat(Qt::PlainText);
    l.text.prepare(QTransform(), labelFont_);
    l.size = l.text.size();
    l.inks.reserve(4);
    return l;
}

void GraphWidget::FillFrame(QPainter &p, const QRect &area) {
    const QColor frame = Rgb(Visible(frame_) ? frame_ : 0xC0C0C0);
    p.fillRect(QRect(0, 0, width(), area.top()), frame);
    p.fillRect(QRect(0, area.bottom() + 1, width(), height() - area.bottom() - 1), frame);
    p.fillRect(QRect(0, area.top(), area.left(), area.height()), frame);
    p.fillRect(QRect(area.right() + 1, area.top(), width() - area.right() - 1, area.height()), frame);
}

void GraphWidget::LayoutLabels(const QRect &area, double xmin, double xmax, double ymin, double ymax) {
    // The store of texts (with their inks, a few KiB each) is emptied when it holds more than a
    // few hundred, and only here: the texts laid out are kept while they are drawn.
    if (labelCache_.size() > 256) {
        labelCache_.clear();
        ++labelStoreVersion_;
    }
    labelItems_.clear();
    const int labelTop = area.bottom() + 4;
    auto centredAt = [&](const std::string &text, double x, double top) {
        LabelText &l = Label(text);
        labelItems_.push_back({&l, QPointF(std::round(x - l.size.width() / 2), top), false});
    };
    // x labels: the custom ones when there are any, else one per division (fewer when crowded)
    if (!axes_[0].labels.empty()) {
        const AxisMap mx{xmin, xmax, double(area.left()), double(area.width())};
        for (const auto &[v, text] : axes_[0].labels) {
            const double px = mx.ToPixel(v);
            if (px < area.left() - 1 || px > area.right() + 1) continue;
            centredAt(text, px, labelTop);
        }
    } else {
        if (!(xTextsFor_ == std::pair(std::bit_cast<std::uint64_t>(xmin), std::bit_cast<std::uint64_t>(xmax)))) {
            xTexts_ = AxisLabels(xmin, xmax, kDivisions);
            xTextsFor_ = {std::bit_cast<std::uint64_t>(xmin), std::bit_cast<std::uint64_t>(xmax)};
        }
        double widest = 0;
        for (const auto &l : xTexts_) widest = std::max(widest, Label(l).size.width());
        const double pitch = double(area.width()) / kDivisions;
        const int every = std::max(1, int(std::ceil((widest + 6) / std::max(1.0, pitch))));
        for (int i = 0; i <= kDivisions; i += every)
            centredAt(xTexts_[std::size_t(i)], area.left() + pitch * i, labelTop);
    }
    {
        if (!(yTextsFor_ == std::pair(std::bit_cast<std::uint64_t>(ymin), std::bit_cast<std::uint64_t>(ymax)))) {
            yTexts_ = AxisLabels(ymin, ymax, kDivisions);
            yTextsFor_ = {std::bit_cast<std::uint64_t>(ymin), std::bit_cast<std::uint64_t>(ymax)};
        }
        const double pitch = double(area.height()) / kDivisions;
        const int every = std::max(1, int(std::ceil((labelLine_ + 2) / std::max(1.0, pitch))));
        for (int i = 0; i <= kDivisions; i += every) {
            const std::string &text = yTexts_[std::size_t(i)];
            LabelText &l = Label(text);
            const double y = area.bottom() - std::round(pitch * i);
            labelItems_.push_back(
                {&l, QPointF(area.left() - 4 - l.size.width(), std::round(y - l.size.height() / 2)), false});
        }
    }
    // axis names: x below its labels, y turned along the left edge
    if (!axes_[0].name.empty()) centredAt(axes_[0].name, area.left() + area.width() / 2.0, labelTop + labelLine_ + 1);
    if (!axes_[1].name.empty())
        labelItems_.push_back({&Label(axes_[1].name), QPointF(2, area.top() + area.height() / 2), true});
}

namespace {

// Draws one label as the painter draws it: a turned one about its origin.
void DrawLabel(QPainter &p, const QStaticText &st, QSizeF size, QPointF at, bool turned) {
    if (!turned) {
        p.drawStaticText(at, st);
        return;
    }
    p.save();
    p.translate(at);
    p.rotate(-90);
    p.drawStaticText(QPointF(std::round(-size.width() / 2), 0), st);
    p.restore();
}

}  // namespace

void GraphWidget::PaintAxes(QPainter &p, const QRect &area, bool outline, bool labels) {
    if (outline) {
        p.setPen(QPen(Rgb(0x808080), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(area.adjusted(0, 0, -1, -1));
    }
    p.setBrush(Qt::NoBrush);
    if (!labels) return;
    p.setFont(labelFont_);
    p.setPen(Rgb(Visible(labelColor_) ? labelColor_ : 0));
    for (const LabelItem &l : labelItems_) DrawLabel(p, l.text->text, l.text->size, l.at, l.turned);
}

void GraphWidget::PrepareLabels(const QPainter &p, const QImage &target, const QRect &area) {
    const QColor pen = Rgb(Visible(labelColor_) ? labelColor_ : 0);
    const LabelLook look{lookVersion_, int(p.renderHints()), target.dotsPerMeterX(), target.dotsPerMeterY()};
    if (!(look == inkLook_)) {
        for (auto &[text, l] : labelCache_) l.inks.clear();
        inkLook_ = look;
    }
    const QRgb frame = 0xFF000000u | QRgb(Visible(frame_) ? frame_ : 0xC0C0C0);
    // A new label is drawn once over the frame's colour in a scratch image, within a margin around
    // its text's box, and its ink read there; ink that reaches the margin's edge may have gone
    // past it, and such a label is not kept (it is always drawn, and nothing is copied beside it).
    const int margin = std::max(4, labelLine_ / 2);
    const std::size_t n = labelItems_.size();
    labelBoxes_.resize(n);
    labelInks_.assign(n, nullptr);
    QPainter scratch;
    for (std::size_t i = 0; i < n; ++i) {
        const LabelItem &l = labelItems_[i];
        const QSizeF size = l.text->size;
        // the label's place in whole pixels (its anchor), its place within a pixel and the box of
        // its text about the anchor
        QRect box;
        QPoint anchor;
        double fx = 0, fy = 0;
        if (!l.turned) {
            const double x0 = std::floor(l.at.x()), y0 = std::floor(l.at.y());
            fx = l.at.x() - x0;
            fy = l.at.y() - y0;
            anchor = QPoint(int(x0), int(y0));
            box = QRect(0, 0, int(std::ceil(fx + size.width())), int(std::ceil(fy + size.height())));
        } else {
            // turned by -90 degrees about its origin: the text's x runs up, its y to the right
            anchor = l.at.toPoint();
            const double u0 = std::round(-size.width() / 2);
            box = QRect(QPoint(0, -int(std::ceil(u0 + size.width()))),
                        QPoint(int(std::ceil(size.height())) - 1, int(-u0) - 1));
        }
        // (the image's format too: a graph is painted into the window's image and into its own)
        const std::uint64_t place = std::uint64_t(target.format()) << 32 | (l.turned ? 1u << 30 : 0u) |
                                    std::uint32_t(std::lround(fx * 64)) << 8 | std::uint32_t(std::lround(fy * 64));
        LabelInk *ink = nullptr;
        for (LabelInk &k : l.text->inks)
            if (k.place == place) ink = &k;
        bool fresh = false;
        if (!ink && l.text->inks.size() == l.text->inks.capacity()) {
            ink = &notKept_;  // (a text at many places within a pixel: drawn at the others)
        } else if (!ink) {
            // a text at a place seen the first time is drawn; its ink is read when it is seen again
            ink = &l.text->inks.emplace_back();  // (within the capacity: the others stay where they are)
            ink->place = place;
            fresh = true;
        } else if (!ink->read && ink->kept) {
            ink->read = true;
            const QRect read = box.adjusted(-margin, -margin, margin, margin);
            if (scratch_.format() != target.format() || scratch_.width() < read.width() ||
                scratch_.height() < read.height()) {
                if (scratch.isActive()) scratch.end();
                scratch_ = QImage(std::max(read.width(), scratch_.width()), std::max(read.height(), scratch_.height()),
                                  target.format());
            }
            if (!scratch.isActive()) {
                scratch_.setDotsPerMeterX(target.dotsPerMeterX());
                scratch_.setDotsPerMeterY(target.dotsPerMeterY());
                scratch.begin(&scratch_);
                scratch.setRenderHints(p.renderHints());
                scratch.setFont(labelFont_);
                scratch.setPen(pen);
            }
            for (int y = 0; y < read.height(); ++y)
                std::fill_n(reinterpret_cast<QRgb *>(scratch_.scanLine(y)), read.width(), frame);
            const QPoint origin = -read.topLeft();  // the anchor in the scratch image
            DrawLabel(scratch, l.text->text, l.text->size,
                      l.turned ? QPointF(origin) : QPointF(origin) + QPointF(fx, fy), l.turned);
            // (the painter's pixels are read while it is active: it draws straight into them)
            int top = read.height(), bottom = -1, left = read.width(), right = -1;
            for (int y = 0; y < read.height(); ++y) {
                const QRgb *row = reinterpret_cast<const QRgb *>(scratch_.constScanLine(y));
                for (int x = 0; x < read.width(); ++x)
                    if (row[x] != frame) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            }
            if (top > bottom) {
                ink->box = QRect();
            } else if (left == 0 || top == 0 || right == read.width() - 1 || bottom == read.height() - 1) {
                ink->kept = false;
            } else {
                const QRect found(QPoint(left, top), QPoint(right, bottom));
                ink->box = found.translated(-origin);
                ink->pixels.resize(std::size_t(found.width()) * std::size_t(found.height()));
                for (int r = 0; r < found.height(); ++r)
                    std::memcpy(ink->pixels.data() + std::size_t(r) * std::size_t(found.width()),
                                reinterpret_cast<const QRgb *>(scratch_.constScanLine(found.top() + r)) + found.left(),
                                std::size_t(found.width()) * sizeof(QRgb));
            }
        }
        labelInks_[i] = ink;
        // a label not kept might reach anywhere, one not read yet as far as the margin
        constexpr int kFar = 1 << 28;
        labelBoxes_[i] = !ink->kept ? QRect(QPoint(-kFar, -kFar), QPoint(kFar, kFar))
                         : fresh    ? box.adjusted(-margin, -margin, margin, margin).translated(anchor)
                                    : ink->box.translated(anchor);
    }
    if (scratch.isActive()) scratch.end();
    // A label is copied only where it has the frame to itself: inside the graph, outside the plot
    // area and clear of every other label; the others are drawn, in their order.
    // (while a label is drawn to be read the next time, the places are found again then)
    labelsSettled_ =
        std::all_of(labelInks_.begin(), labelInks_.end(), [](const LabelInk *k) { return k->read || !k->kept; });
    labelCopied_.assign(n, 0);
    copies_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const QRect &b = labelBoxes_[i];
        bool alone =
            labelInks_[i]->kept && labelInks_[i]->read && (b.isEmpty() || (rect().contains(b) && !b.intersects(area)));
        for (std::size_t j = 0; j < n && alone && !b.isEmpty(); ++j) alone = j == i || !b.intersects(labelBoxes_[j]);
        labelCopied_[i] = alone;
        if (alone && !b.isEmpty()) copies_.push_back(i);
    }
    std::sort(copies_.begin(), copies_.end(),
              [&](std::size_t a, std::size_t b) { return labelBoxes_[a].top() < labelBoxes_[b].top(); });
    nextCopy_ = 0;
    copying_.clear();
}

void GraphWidget::CopyLabels(QRgb *row, int y) {
    // the rows are written top to bottom: the labels begun above or on this one, until they end
    while (nextCopy_ < copies_.size() && labelBoxes_[copies_[nextCopy_]].top() <= y)
        copying_.push_back(copies_[nextCopy_++]);
    for (std::size_t k = 0; k < copying_.size();) {
        const std::size_t i = copying_[k];
        const QRect &b = labelBoxes_[i];
        if (b.bottom() < y) {
            copying_[k] = copying_.back();
            copying_.pop_back();
            continue;
        }
        if (y >= b.top())
            std::memcpy(row + b.left(),
                        labelInks_[i]->pixels.data() + std::size_t(y - b.top()) * std::size_t(b.width()),
                        std::size_t(b.width()) * sizeof(QRgb));
        ++k;
    }
}

void GraphWidget::DrawLabelsLeft(QPainter &p) {
    p.setBrush(Qt::NoBrush);
    p.setFont(labelFont_);
    p.setPen(Rgb(Visible(labelColor_) ? labelColor_ : 0));
    for (std::size_t i = 0; i < labelItems_.size(); ++i)
        if (!labelCopied_[i])
            DrawLabel(p, labelItems_[i].text->text, labelItems_[i].text->size, labelItems_[i].at,
                      labelItems_[i].turned);
}

void GraphWidget::PaintWaveform(QPainter &p, Plot &plot, const QRect &area, const AxisMap &mx, const AxisMap &my,
                                bool envelopePass) {
    if (!Visible(plot.color)) return;
    const WaveformReduction &r = *plot.red;
    const int W = area.width();
    // sample position of the left edge of the plot area and samples per pixel column
    const double first = (mx.min - plot.x0) / plot.dx;
    const double perColumn = (mx.max - mx.min) / (double(W) * plot.dx);
    p.setPen(QPen(Rgb(plot.color), 1, PenStyleOf(plot.lineStyle)));
    auto ypx = [&](double v) { return ClampPx(my.ToPixel(plot.YOf(v))); };

    const bool envelope = std::fabs(perColumn) > 2.0 && plot.plotStyle != kPlotScatter;
    if (envelope != envelopePass) return;
    if (!envelope) {
        // few samples per column: the samples themselves, as a line or as points
        const double a = std::floor(std::min(first, first + perColumn * W)) - 1;
        const double b = std::ceil(std::max(first, first + perColumn * W)) + 1;
        const double n = double(r.size());
        const auto ia = std::size_t(std::clamp(a, 0.0, n)), ib = std::size_t(std::clamp(b + 1, 0.0, n));
        if (std::fabs(perColumn) > 2.0) {
            // points of a dense scatter plot: one per pixel column is all that shows
        }
        QPolygonF line;
        auto flush = [&] {
            if (line.size() > 1) p.drawPolyline(line);
            else if (line.size() == 1) p.drawPoint(line[0]);
            line.clear();
        };
        const std::size_t stride = std::fabs(perColumn) > 2.0 ? std::size_t(std::fabs(perColumn)) : 1;
        for (std::size_t i = ia; i < ib; i += stride) {
            const double v = r.Value(i);
            if (!std::isfinite(v)) {
                flush();
                continue;
            }
            const QPointF pt(ClampPx(mx.ToPixel(plot.x0 + plot.dx * double(i))), ypx(v));
            if (plot.plotStyle == kPlotScatter) {
                if ((i % std::size_t(plot.pointFrequency)) == 0) DrawPoint(p, pt, plot.pointStyle);
            } else {
                line << pt;
            }
        }
        flush();
        return;
    }

    // many samples per column: the min/max envelope, one vertical stroke per column, each joined to
    // the last sample of the column before so that a steep edge shows as a stroke, never a gap
    EnvelopeCache &e = plot.env;
    if (e.columns != W || e.first != first || e.perColumn != perColumn) {
        e.cols.resize(std::size_t(W));
        if (perColumn > 0) {
            r.Envelope(first, perColumn, W, e.cols.data());
        } else {  // a negative step: columns run from the last sample down
            r.Envelope(first + perColumn * W, -perColumn, W, e.cols.data());
            std::reverse(e.cols.begin(), e.cols.end());
            for (auto &c : e.cols) std::swap(c.first, c.last);
        }
        e.columns = W;
        e.first = first;
        e.perColumn = perColumn;
        e.version = g_layouts.fetch_add(1);
    }
    // each column a vertical run of pixels in the plot area's image, written row by row so that
    // the image is walked in the order it lies in memory
    const QRgb colour = 0xFF000000u | QRgb(plot.color);
    const int H = area.height(), top0 = area.top();
    Spans &spans = plot.spans;
    spans_.push_back(&spans);
    const std::array<std::uint64_t, 9> layout{e.version,
                                              std::uint64_t(std::uint32_t(H)) << 32 | std::uint32_t(top0),
                                              std::bit_cast<std::uint64_t>(my.min),
                                              std::bit_cast<std::uint64_t>(my.max),
                                              std::bit_cast<std::uint64_t>(my.origin),
                                              std::bit_cast<std::uint64_t>(my.length),
                                              std::bit_cast<std::uint64_t>(plot.gain),
                                              std::bit_cast<std::uint64_t>(plot.offset),
                                              colour};
    if (layout == plot.spansFor && spans.top.size() == std::size_t(W)) return;
    plot.spansFor = layout;
    spans.version = g_layouts.fetch_add(1);
    spans.colour = colour;
    spans.top.assign(std::size_t(W), H);
    spans.bottom.assign(std::size_t(W), -1);
    int rowFirst = H, rowLast = -1;
    // a column whose range does not meet the one before is stretched to it, so that a steep
    // edge shows as a stroke, never a gap
    bool havePrev = false;
    int prevTop = 0, prevBottom = 0;
    for (int c = 0; c < W; ++c) {
        const EnvelopeColumn &col = e.cols[std::size_t(c)];
        if (col.count == 0 || !(col.min <= col.max)) {
            havePrev = false;
            continue;
        }
        double y1 = ypx(col.min), y2 = ypx(col.max);
        if (y1 > y2) std::swap(y1, y2);
        int top = FloorInt(y1) - top0, bottom = FloorInt(y2) - top0;
        if (havePrev) {
            if (bottom < prevTop) bottom = prevTop;
            if (top > prevBottom) top = prevBottom;
        }
        havePrev = true;
        prevTop = top;
        prevBottom = bottom;
        const int a = std::max(0, top), b = std::min(H - 1, bottom);
        if (a <= b) {
            spans.top[std::size_t(c)] = a;
            spans.bottom[std::size_t(c)] = b;
            rowFirst = std::min(rowFirst, a);
            rowLast = std::max(rowLast, b);
        }
    }
    spans.rowFirst = rowFirst;
    spans.rowLast = rowLast;
    (void)p;
}

QImage *GraphWidget::DirectTarget(const QPainter &p, const QRect &area) const {
    // nothing clipped, blended or faded either
    QPoint shift;
    QImage *image = PixelImage(p.device(), p.deviceTransform(), &shift);
    if (!image || p.hasClipping() || p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0)
        return nullptr;
    return image->rect().contains(area.translated(shift)) ? image : nullptr;
}

void GraphWidget::ComposePlotArea(QRgb *pixels, std::size_t stride, int W, int H, bool outline, FrameSides sides) {
    // the outline over a row just written and the frame beside it, while the row is at hand
    constexpr QRgb kOutline = 0xFF808080u;
    auto edge = [&](QRgb *row, int r) {
        std::fill_n(row - sides.left, sides.left, sides.colour);
        std::fill_n(row + W, sides.right, sides.colour);
        if (!outline) return;
        if (r == 0 || r == H - 1) {
            std::fill_n(row, W, kOutline);
        } else {
            row[0] = kOutline;
            row[W - 1] = kOutline;
        }
    };
    // The rows of the background: plain; with the pixels of the vertical grid lines (on even
    // rows); the row of a horizontal grid line (every other pixel), without and with them.
    const QRgb back = 0xFF000000u | QRgb(Visible(plotBack_) ? plotBack_ : 0);
    const bool grid = Visible(grid_);
    const QRgb g = 0xFF000000u | QRgb(grid_);
    backRows_.assign(std::size_t(W) * 4, back);
    QRgb *plain = backRows_.data(), *withLines = plain + W, *gridRow = withLines + W, *gridRowWithLines = gridRow + W;
    gridRows_.assign(std::size_t(H), 0);
    if (grid) {
        for (int c = 0; c < W; c += 2) gridRow[c] = gridRowWithLines[c] = g;
        for (int i = 1; i < kDivisions; ++i) {
            const int x = int(std::lround(double(W) * i / kDivisions));
            const int y = int(std::lround(double(H) * i / kDivisions));
            // in a plot area of a few pixels a division rounds to the edge past the last pixel
            if (x < W) withLines[x] = gridRowWithLines[x] = g;
            if (y < H) gridRows_[std::size_t(y)] = 1;
        }
    }
    spanCount_ = spans_.size();
    if (spanCount_ > 32) {  // many envelopes: each laid over every row it reaches, in plot order
        for (int r = 0; r < H; ++r) {
            QRgb *row = pixels + std::size_t(r) * stride;
            const bool lines = grid && (r & 1) == 0, across = gridRows_[std::size_t(r)] != 0;
            std::memcpy(row, across ? (lines ? gridRowWithLines : gridRow) : (lines ? withLines : plain),
                        std::size_t(W) * sizeof(QRgb));
            for (std::size_t k = 0; k < spanCount_; ++k) {
                const Spans &s = *spans_[k];
                if (r >= s.rowFirst && r <= s.rowLast) FillRow(row, r, s.top.data(), s.bottom.data(), W, s.colour);
            }
            edge(row, r);
            if (copyRows_) CopyLabels(row - sides.left, copyTop_ + r);
        }
        return;
    }
    // A column's colour changes only on the rows where one of its runs begins or ends past: those
    // changes, sorted by row, keep two rows up to date (with and without the pixels of the vertical
    // grid lines, for even and odd rows), and each row of the area is a copy of one of them. A
    // pixel shows the last envelope in plot order whose run covers it, else the background.
    const std::size_t w = std::size_t(W);
    cover_.assign(w, 0);
    active_.assign(w, 0);
    // a change: column << 6 | envelope << 1 | begins (sorted again only when a layout changed)
    eventsKey_.assign({std::uint64_t(W), std::uint64_t(H)});
    for (const Spans *sp : spans_) eventsKey_.push_back(sp->version);
    const bool sorted = eventsKey_ == eventsFor_;
    eventsFor_.swap(eventsKey_);
    if (!sorted) eventStart_.assign(std::size_t(H) + 1, 0);
    for (int pass = 0; pass < 2 && !sorted; ++pass) {
        if (pass == 1) {
            for (std::size_t r = 1; r < eventStart_.size(); ++r) eventStart_[r] += eventStart_[r - 1];
            events_.resize(eventStart_[std::size_t(H)]);
        }
        for (std::size_t k = 0; k < spanCount_; ++k) {
            const Spans &sp = *spans_[k];
            for (std::size_t c = 0; c < w; ++c) {
                const int a = sp.top[c], b = sp.bottom[c];
                if (a > b) continue;
                const bool ends = b + 1 < H;  // (a run down to the last row never ends)
                if (pass == 0) {
                    ++eventStart_[std::size_t(a) + 1];
                    if (ends) ++eventStart_[std::size_t(b) + 2];
                } else {
                    events_[eventStart_[std::size_t(a)]++] = std::uint32_t(c << 6 | k << 1 | 1);
                    if (ends) events_[eventStart_[std::size_t(b) + 1]++] = std::uint32_t(c << 6 | k << 1);
                }
            }
        }
    }
    // (the fill above moved each row's start to the next row's: the changes of row r now lie in
    // [eventStart_[r - 1], eventStart_[r]), those of row 0 from 0)
    // The two rows are kept whole, with the frame beside them and the outline at their ends, so
    // that each row of the image is written in one run.
    const std::size_t L = std::size_t(sides.left), full = L + w + std::size_t(sides.right);
    auto wholeRow = [&](std::vector<QRgb> &into, const QRgb *middle) {
        into.resize(full);
        std::fill_n(into.data(), L, sides.colour);
        std::copy_n(middle, w, into.data() + L);
        std::fill_n(into.data() + L + w, std::size_t(sides.right), sides.colour);
        if (outline) into[L] = into[L + w - 1] = kOutline;
    };
    wholeRow(evenRow_, withLines);
    wholeRow(oddRow_, plain);
    QRgb *even = evenRow_.data() + L, *odd = oddRow_.data() + L, *cross = nullptr;
    if (outline || std::find(gridRows_.begin(), gridRows_.end(), 1) != gridRows_.end()) {
        wholeRow(crossRow_, plain);
        cross = crossRow_.data() + L;
    }
    std::size_t e = 0;
    for (int r = 0; r < H; ++r) {
        bool changed = false;
        for (const std::size_t end = eventStart_[std::size_t(r)]; e < end; ++e) {
            const std::uint32_t ev = events_[e];
            const std::size_t c = ev >> 6;
            const std::uint32_t bit = 1u << ((ev >> 1) & 31);
            active_[c] = (ev & 1) ? active_[c] | bit : active_[c] & ~bit;
            const QRgb colour = active_[c] ? spans_[std::size_t(31 - __builtin_clz(active_[c]))]->colour : 0;
            cover_[c] = colour;
            even[c] = colour ? colour : withLines[c];
            odd[c] = colour ? colour : plain[c];
            changed = true;
        }
        if (changed && outline) even[0] = even[w - 1] = odd[0] = odd[w - 1] = kOutline;
        const QRgb *from = (r & 1) == 0 ? even - L : odd - L;
        if (outline && (r == 0 || r == H - 1)) {
            std::fill_n(cross, w, kOutline);
            from = cross - L;
        } else if (gridRows_[std::size_t(r)]) {
            const QRgb *line = (r & 1) == 0 ? gridRowWithLines : gridRow;
            CoverRow(cross, cover_.data(), line, w);
            if (outline) cross[0] = cross[w - 1] = kOutline;
            from = cross - L;
        }
        StoreRow(pixels + std::size_t(r) * stride - L, from, full);
        if (copyRows_) CopyLabels(pixels + std::size_t(r) * stride - L, copyTop_ + r);
    }
}

// Draws XY data as bars, markers or a connected line, in the order the points were given.
void GraphWidget::PaintXY(QPainter &p, const Plot &plot, const QRect &area, const AxisMap &mx, const AxisMap &my) {
    if (!Visible(plot.color)) return;
    const QColor color = Rgb(plot.color);
    const std::size_t n = plot.xs.size();
    if (plot.plotStyle == kPlotVerticalBar) {
        // bars centred on x, as wide as the spacing of x
        const double w = n > 1 ? std::fabs(plot.xs[1] - plot.xs[0]) : (mx.max - mx.min) / 20;
        // Bars start at zero, or at the nearest edge when zero is out of view: for a range of 5 to
        // 10 they start at 5.
        const double base = ClampPx(my.ToPixel(std::clamp(0.0, my.min, my.max)));
        p.setPen(QPen(color.darker(130), 1));
        p.setBrush(color);
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(plot.xs[i]) || !std::isfinite(plot.ys[i])) continue;
            const QRectF r(QPointF(ClampPx(mx.ToPixel(plot.xs[i] - w / 2)), ClampPx(my.ToPixel(plot.ys[i]))),
                           QPointF(ClampPx(mx.ToPixel(plot.xs[i] + w / 2)), base));
            // A negative value puts the bar below its base and the corners in reverse order, which
            // normalized puts right.
            p.drawRect(r.normalized());
        }
        p.setBrush(Qt::NoBrush);
        return;
    }
    p.setPen(QPen(color, 1, PenStyleOf(plot.lineStyle)));
    QPolygonF line;
    // Ends the current run at a point that is not finite. A run of fewer than two points draws no
    // line.
    auto flush = [&] {
        if (line.size() > 1) p.drawPolyline(line);
        line.clear();
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(plot.xs[i]) || !std::isfinite(plot.ys[i])) {
            flush();
            continue;
        }
        const QPointF pt(ClampPx(mx.ToPixel(plot.xs[i])), ClampPx(my.ToPixel(plot.ys[i])));
        if (plot.plotStyle == kPlotScatter) {
            if (i % std::size_t(plot.pointFrequency) == 0) {
                // A solid pen replaces the plot's line style so that marker outlines are not
                // dashed.
                p.setPen(QPen(color, 1));
                DrawPoint(p, pt, plot.pointStyle);
            }
        } else {
            line << pt;
        }
    }
    flush();
    (void)area;
}

void GraphWidget::PaintCursors(QPainter &p, const QRect &area, const AxisMap &mx, const AxisMap &my) {
    for (int i = 1; i <= NumCursors(); ++i) {
        const CursorState &c = cursors_[std::size_t(i - 1)];
        if (!Visible(c.color)) continue;
        double x, y;
        Cursor(i, &x, &y);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        const double px = std::round(ClampPx(mx.ToPixel(x))), py = std::round(ClampPx(my.ToPixel(y)));
        p.setPen(QPen(Rgb(c.color), 1));
        switch (c.style) {
            case kCursorLongCross:
                p.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
                p.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
                break;
            case kCursorVerticalLine: p.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom())); break;
            case kCursorHorizontalLine: p.drawLine(QPointF(area.left(), py), QPointF(area.right(), py)); break;
            default:
                p.drawLine(QPointF(px - 8, py), QPointF(px + 8, py));
                p.drawLine(QPointF(px, py - 8), QPointF(px, py + 8));
                break;
        }
    }
}

// ---- events ----

int GraphWidget::Raise(int event, int d1, int d2) { return sink_ ? sink_(event, d1, d2) : 0; }

// Mouse positions pass through Out first, and are sent with y as the first data value and x as the
// second.
int GraphWidget::RaiseMouse(int event, QPoint widgetPos) {
    const QPoint o = Out(widgetPos);
    return Raise(event, o.y(), o.x());
}

void GraphWidget::MoveDragCursor(QPoint pos) {
    // the mouse moves the highest-numbered cursor (cursor 4 of a graph with four)
    if (NumCursors() == 0) return;
    const QRect a = PlotArea();
    // The position is held inside the plot area, so a drag that leaves it moves the cursor along
    // the edge.
    const QPoint in(std::clamp(pos.x(), a.left(), a.right()), std::clamp(pos.y(), a.top(), a.bottom()));
    double x, y;
    PixelToGraph(in, &x, &y);
    // Goes through SetCursor, so a dragged cursor that is attached to a plot steps from sample to
    // sample.
    SetCursor(NumCursors(), x, y);
}

namespace {

// Watches the graph's own events ahead of filters installed before it: a left press in the plot
// area moves the drag cursor first, so that whoever reports the click reports it there.
class PressFilter : public QObject {
public:
    // The graph is the filter's parent and so deletes it, which keeps g_ valid as long as the
    // filter exists.
    explicit PressFilter(GraphWidget *g) : QObject(g), g_(g) {}
    bool eventFilter(QObject *o, QEvent *e) override {
        if (o == g_ && e->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(e);
            const QPoint pos = me->position().toPoint();
            // mousePressEvent moves the cursor again to the same place, which changes nothing. If
            // another filter stops the press, the cursor has moved all the same.
            if (me->button() == Qt::LeftButton && g_->PlotArea().contains(pos)) g_->MoveDragCursor(pos);
        }
        // The event is only observed, so it goes on to the other filters and the widget.
        return false;
    }

private:
    GraphWidget *g_;
};

}  // namespace

bool GraphWidget::event(QEvent *e) {
    // installed when the widget is first polished (it is shown), after the filters that the panel
    // layer gave it when it was made, so that it runs before them
    if (e->type() == QEvent::Polish && pressFilter_ == nullptr) {
        // Qt calls the filter installed last first. The null test in the condition keeps a second
        // polish event from adding another filter.
        pressFilter_ = new PressFilter(this);
        installEventFilter(pressFilter_);
    }
    return QWidget::event(e);
}

void GraphWidget::mousePressEvent(QMouseEvent *e) {
    inputModifiers_ = Modifiers(e->modifiers());
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        dragging_ = PlotArea().contains(pos);
        if (dragging_) MoveDragCursor(pos);
        if (!hostRaisesInput_) RaiseMouse(kEvLeftClick, pos);
    } else if (e->button() == Qt::RightButton) {
        if (!hostRaisesInput_) RaiseMouse(kEvRightClick, pos);
    }
}

void GraphWidget::mouseMoveEvent(QMouseEvent *e) {
    inputModifiers_ = Modifiers(e->modifiers());
    const QPoint pos = e->position().toPoint();
    if (dragging_ && (e->buttons() & Qt::LeftButton)) {
        MoveDragCursor(pos);
        RaiseMouse(kEvValueChanged, pos);
    } else if (e->buttons() == Qt::NoButton) {
        RaiseMouse(kEvMouseMove, pos);
    }
}

void GraphWidget::mouseReleaseEvent(QMouseEvent *e) {
    inputModifiers_ = Modifiers(e->modifiers());
    if (e->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        RaiseMouse(kEvCommit, e->position().toPoint());
    }
}

void GraphWidget::mouseDoubleClickEvent(QMouseEvent *e) {
    inputModifiers_ = Modifiers(e->modifiers());
    if (hostRaisesInput_) return;
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) RaiseMouse(kEvLeftDoubleClick, pos);
    else if (e->button() == Qt::RightButton) RaiseMouse(kEvRightDoubleClick, pos);
}

void GraphWidget::keyPressEvent(QKeyEvent *e) {
    inputModifiers_ = Modifiers(e->modifiers());
    const int key = KeyCode(e);
    if (key == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    // the graph itself neither zooms nor pans on keys; the callback decides. (On a panel the panel
    // layer has reported the key already, and a key its callback swallowed never gets here.)
    if (hostRaisesInput_ || Raise(kEvKeyPress, key, Modifiers(e->modifiers())) == 0) Raise(kEvCommit, 0, 0);
    e->accept();
}

void GraphWidget::focusInEvent(QFocusEvent *e) {
    // The base class handles the focus change first, so the callback runs after it.
    QWidget::focusInEvent(e);
    if (!hostRaisesInput_) Raise(kEvGotFocus, 0, 0);
}

}  // namespace graph
