#pragma once
// The graph control's widget: plot area with a 10 x 10 grid, a bottom x axis and a left y axis,
// plots (waveforms, XY, texts, rectangles, lines, polygons) by handle, cursors, and the mouse and
// key events of the control. It paints through QPainter only, so the screen, a PNG and a PDF get
// the same picture. graph.h binds it to the panels of the user-interface layer.

#include <QFont>
#include <QImage>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/graph/graph_axis.h"
#include "platform/ui/graph/waveform_reduction.h"

namespace graph {

// Plot styles of waveform and XY plots.
enum PlotStyle : int {
    kPlotThinLine = 0,     // points joined by a thin line
    kPlotScatter = 2,      // points only
    kPlotVerticalBar = 8,  // bars centred on x, height y, as wide as the spacing of x
};
// Point styles of scatter plots.
enum PointStyle : int {
    kPointDot = 0,          // a 3 x 3 dot
    kPointEmptySquare = 1,  // a 7 x 7 square frame
    kPointSolidSquare = 2,
    kPointCross = 3,  // +
    kPointX = 4,      // x
    kPointEmptyCircle = 5,
    kPointSolidCircle = 6,
};
// Line styles.
enum LineStyle : int { kLineSolid = 0, kLineDash = 1, kLineDot = 2 };
// Cursor styles.
enum CursorStyle : int {
    kCursorLongCross = 0,  // lines across the whole plot area
    kCursorVerticalLine = 1,
    kCursorHorizontalLine = 2,
    kCursorShortCross = 3,  // a cross 17 pixels wide (style 4 draws the same)
    kCursorShortCrossAlt = 4,
};
enum Axis : int { kXAxis = 0, kYAxis = 1 };
enum ScaleMode : int { kManualScale = 0, kAutoScale = 1 };

// The events the widget reports: a UiEvent code (ui.h) with its two data values. For mouse events
// d1 is the pointer's y and d2 its x, in the coordinates that the widget's point mapping gives
// (widget coordinates unless a mapping is set). For key presses d1 is the key code (UiKey or a
// Unicode character) and d2 the modifier bits. A non-zero result of a key press swallows it (no
// commit follows).
using GraphEventSink = std::function<int(int event, int d1, int d2)>;

struct EnvelopeCache;

// The record a waveform's reduced form was made from (PlotRecordWindow): its samples
// [first, first + the form's extent) of record[0, total) as they were at revision.
struct RecordKey {
    const double *record = nullptr;
    std::size_t total = 0, first = 0;
    std::uint64_t revision = 0;
    bool Same(const RecordKey &o) const {
        return revision != 0 && record == o.record && total == o.total && revision == o.revision;
    }
};

class GraphWidget : public QWidget {
    Q_OBJECT
public:
    explicit GraphWidget(QWidget *parent = nullptr);
    ~GraphWidget() override;

    void SetEventSink(GraphEventSink sink) { sink_ = std::move(sink); }
    // Maps a widget point to the coordinates events report (the panel's client area, say).
    void SetPointMapping(std::function<QPoint(QPoint)> out) { mapOut_ = std::move(out); }
    // On a panel, the panel layer itself raises the clicks, double clicks, key presses and focus
    // events of every control; the widget then raises only what is its own: the drag of the cursor
    // (value changed, commit), the commit after a key and pointer moves. The drag cursor still
    // moves before the panel layer reports the click.
    void SetHostRaisesInput(bool host) { hostRaisesInput_ = host; }
    // The modifier keys held at the mouse or key event the widget handles or handled last (bits
    // 0x10000 Shift, 0x20000 Ctrl, 0x40000 Alt, as the key presses report them).
    int InputModifiers() const { return inputModifiers_; }

    // ---- plots ----
    // Each returns a new handle (> 0, never reused in the process), or 0 on failure
    int PlotWaveform(const double *y, std::size_t n, double yGain, double yOffset, double x0, double dx, int plotStyle,
                     int pointStyle, int lineStyle, int pointFrequency, int color);
    // The samples [first, first + n) of a record of total samples that stays where it is and as
    // it is while its revision (never 0, never given to other contents) stays: the same plot as
    // PlotWaveform(record + first, n, ...), whose point 0 is sample first. The graph keeps the
    // reduced form with the record's key, so that the record plotted again with that key reads
    // no sample where the kept form covers the window: a window outside it (the same record
    // looked at elsewhere) has the whole record reduced once. Revision 0 plots as PlotWaveform.
    int PlotRecordWindow(const double *record, std::size_t total, std::uint64_t revision, std::size_t first,
                         std::size_t n, double yGain, double yOffset, double x0, double dx, int plotStyle,
                         int pointStyle, int lineStyle, int pointFrequency, int color);
    // Samples read by the reductions of this graph so far.
    std::uint64_t ReducedSamples() const { return reducedSamples_; }
    // The samples of a waveform plot of another graph (or of this one) plotted again with their
    // own scales and style, from what that plot keeps: the source samples are not read again.
    // 0 when sourcePlot is no waveform plot of source.
    int PlotWaveformAgain(const GraphWidget &source, int sourcePlot, double yGain, double yOffset, double x0, double dx,
                          int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color);
    // A waveform and its four interleaved parts (part k: y[k], y[k + 4], y[k + 8], ...) reduced in
    // one pass over the samples, for PlotPrepared to plot: whole asks for the waveform itself,
    // bit k of parts for part k. The sum of the samples comes from the same pass (sum may be
    // null). What was prepared before and not plotted is given up. False when memory cannot be had
    // (nothing is prepared then).
    bool PrepareInterleaved(const double *y, std::size_t n, bool whole, unsigned parts, double *sum);
    // A plot of what PrepareInterleaved reduced (which -1 the waveform, 0..3 a part), the same plot
    // as PlotWaveform of those samples; each is plotted once. 0 when it was not prepared.
    int PlotPrepared(int which, double yGain, double yOffset, double x0, double dx, int plotStyle, int pointStyle,
                     int lineStyle, int pointFrequency, int color);
    int PlotXY(const double *x, const double *y, std::size_t n, int plotStyle, int pointStyle, int lineStyle,
               int pointFrequency, int color);
    int PlotText(double x, double y, const std::string &text, const std::string &font, int textColor, int backColor);
    int PlotRectangle(double x1, double y1, double x2, double y2, int frameColor, int fillColor);
    int PlotLine(double x1, double y1, double x2, double y2, int color, int lineStyle);
    int PlotPolygon(const double *x, const double *y, std::size_t n, int lineColor, int fillColor);
    // Deletes one plot (false when the graph holds no such handle) or, with handle -1, all.
    bool DeletePlot(int handle);
    bool HasPlot(int handle) const;
    std::vector<int> PlotHandles() const;
    // The text of a text plot and its colours (false for any other plot).
    bool PlotTextOf(int handle, std::string *text, int *textColor = nullptr, int *backColor = nullptr) const;
    // Point count and values of a waveform or XY plot (waveform values as kept, with gain and offset).
    bool PlotPointCount(int handle, std::size_t *n) const;
    bool PlotPoint(int handle, std::size_t index, double *x, double *y) const;
    bool PlotData(int handle, std::vector<double> *x, std::vector<double> *y) const;
    // Bytes the graph keeps for a plot (its reduced form and copies).
    std::size_t PlotBytes(int handle) const;

    // Delayed drawing: while set, changes wait for Refresh().
    void SetDelayedDraw(bool delayed) { delayed_ = delayed; }
    bool DelayedDraw() const { return delayed_; }
    void Refresh();

    // ---- axes ----
    void SetAxisScaling(int axis, int mode, double min, double max);
    // The mode and the range in force (autoscaling gives the range the plots need now).
    void AxisScaling(int axis, int *mode, double *min, double *max) const;
    void SetAxisName(int axis, const std::string &name);
    std::string AxisName(int axis) const;
    void ClearAxisLabels(int axis);
    void AddAxisLabel(int axis, double value, const std::string &text);

    // ---- look ----
    void SetPlotBackColor(int rgb);
    int PlotBackColor() const { return plotBack_; }
    void SetFrameColor(int rgb);
    int FrameColor() const { return frame_; }
    void SetGridColor(int rgb);
    int GridColor() const { return grid_; }
    void SetLabelColor(int rgb);
    int LabelColor() const { return labelColor_; }
    void SetLabelFont(const std::string &family, int points);
    std::string LabelFontFamily() const { return labelFamily_; }
    int LabelFontSize() const { return labelSize_; }
    // The plot area in widget pixels.
    QRect PlotArea() const;

    // ---- cursors, numbered from 1 ----
    void SetNumCursors(int n);
    int NumCursors() const { return static_cast<int>(cursors_.size()); }
    bool SetCursor(int cursor, double x, double y);
    bool Cursor(int cursor, double *x, double *y) const;
    // Attaches the cursor to point index of a waveform or XY plot (it then sits on that point and a
    // drag snaps it to the nearest point); false for an unknown plot or index.
    bool AttachCursor(int cursor, int plot, long index);
    bool CursorAttachment(int cursor, int *plot, long *index) const;
    bool SetCursorColor(int cursor, int rgb);
    int CursorColor(int cursor) const;
    bool SetCursorStyle(int cursor, int style);
    int CursorStyle(int cursor) const;

    // ---- conversions ----
    // Between widget pixels and graph units, within or outside the plot area.
    void PixelToGraph(QPointF px, double *x, double *y) const;
    QPointF GraphToPixel(double x, double y) const;

    // Paints the whole control into a painter whose device has the widget's size.
    void Paint(QPainter &p);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    bool event(QEvent *) override;

public:
    struct Plot;
    struct CursorState {
        double x = 0, y = 0;
        int color = 0x1000000;  // transparent: hidden
        int style = kCursorLongCross;
        int plot = 0;  // attached plot handle, 0 free
        long index = 0;
    };
    struct AxisState {
        int mode = kAutoScale;
        double min = 0, max = 10;
        std::string name;
        std::vector<std::pair<double, std::string>> labels;
    };

private:
    std::vector<std::unique_ptr<Plot>> plots_;
    // Storage of deleted waveforms, reused, with the record each was made from.
    struct Spare {
        std::unique_ptr<WaveformReduction> red;
        RecordKey key;
    };
    std::vector<Spare> spares_;
    std::uint64_t reducedSamples_ = 0;
    std::unique_ptr<WaveformReduction> prepared_[5];  // the waveform and its parts, not plotted yet
    std::vector<CursorState> cursors_;
    AxisState axes_[2];
    int plotBack_ = 0x000000, frame_ = 0xC0C0C0, grid_ = 0x606060, labelColor_ = 0x000000;
    std::string labelFamily_;
    int labelSize_ = 9;
    bool delayed_ = false;
    bool dragging_ = false;
    bool hostRaisesInput_ = false;
    int inputModifiers_ = 0;
    QObject *pressFilter_ = nullptr;  // moves the drag cursor ahead of the filters of the panel layer
    GraphEventSink sink_;
    std::function<QPoint(QPoint)> mapOut_;
    std::vector<QRgb> layerStore_;
    // The runs of rows of the columns of each envelope of a paint, in plot order, and the rows of
    // the plot area's background (with and without the grid's pixels) they are laid over.
    // Each plot keeps its own with what they were laid out for; version tells one layout from
    // every other (numbered in the process), so that the changes of colour of the plot area's
    // columns (below) are sorted again only when a layout changed.
    struct Spans {
        std::vector<int> top, bottom;
        QRgb colour = 0;
        int rowFirst = 0, rowLast = -1;
        std::uint64_t version = 0;
    };
    std::vector<const Spans *> spans_;
    std::size_t spanCount_ = 0;
    std::vector<std::uint64_t> eventsFor_, eventsKey_;
    std::vector<QRgb> backRows_;
    std::vector<char> gridRows_;  // the rows of the horizontal grid lines
    // The texts around the plot area as last drawn straight into an image, each kept as the pixels
    // it changed over the frame (its ink, box relative to where it was drawn) for its text and its
    // place within a pixel, and copied while the look they were drawn with stays (lookVersion_
    // counts the changes of colours and fonts). A text whose ink reaches past the margin it was
    // read in is marked and always drawn.
    struct LabelInk {
        std::uint64_t place = 0;  // the image's format, turned, and the place within a pixel
        QRect box;
        std::vector<QRgb> pixels;
        bool kept = true, read = false;
    };
    // a text laid out, its size, and its inks
    struct LabelText {
        QStaticText text;
        QSizeF size;
        std::vector<LabelInk> inks;
    };
    struct LabelLook {
        std::uint64_t version = ~std::uint64_t(0);
        int hints = 0, dotsX = 0, dotsY = 0;
        bool operator==(const LabelLook &) const = default;
    };
    // the texts in the order they are drawn: top left of the text, or for a turned one (the y
    // axis's name) the origin it is turned about
    struct LabelItem {
        LabelText *text;
        QPointF at;
        bool turned;
    };
    LabelLook inkLook_;
    std::uint64_t lookVersion_ = 0;
    // the changes of the axes' names and labels, and of the store of laid-out texts; the labels'
    // places and inks (below) are found again when these or anything else in labelPlan_ change
    std::uint64_t labelsVersion_ = 0, labelStoreVersion_ = 0;
    std::array<std::uint64_t, 12> labelPlan_{};
    bool labelsSettled_ = false;
    std::vector<LabelItem> labelItems_;
    std::vector<QRect> labelBoxes_;
    std::vector<LabelInk *> labelInks_;
    LabelInk notKept_{0, QRect(), {}, false, false};
    std::vector<char> labelCopied_;
    std::vector<std::size_t> copies_, copying_;  // the labels copied, by their top row; those under way
    std::size_t nextCopy_ = 0;
    bool copyRows_ = false;  // the plot area's rows take the labels' copies (from row copyTop_)
    int copyTop_ = 0;
    QImage scratch_;                            // where a new label is drawn to read its ink
    std::vector<std::string> xTexts_, yTexts_;  // the division labels of the ranges (their bits) below
    std::pair<std::uint64_t, std::uint64_t> xTextsFor_{1, 0}, yTextsFor_{1, 0};
    // the changes of colour of the plot area's columns, sorted by row, and the rows they keep
    std::vector<std::uint32_t> events_, active_;
    std::vector<std::size_t> eventStart_;
    std::vector<QRgb> cover_, evenRow_, oddRow_, crossRow_;
    QFont labelFont_;
    int labelLine_ = 0, marginLeft_ = 0, marginTop_ = 0, marginRight_ = 0, marginBottom_ = 0;
    std::unordered_map<std::string, LabelText> labelCache_;  // axis labels and names
    void UpdateLabelFont();
    LabelText &Label(const std::string &text);
    QImage layer_;  // the plot area, drawn pixel by pixel before the painter adds the rest
    // The whole graph as last painted, shown again while nothing in it changes (a sibling painted
    // over it, a progress text beside it): Paint runs only after a change.
    QImage shown_;
    bool shownValid_ = false;
    bool paintedInPlace_ = false;  // the last change was painted straight into the window's image

    Plot *Find(int handle) const;
    int Add(std::unique_ptr<Plot> p);
    std::unique_ptr<WaveformReduction> TakeSpare(std::size_t n);
    void KeepSpare(std::unique_ptr<WaveformReduction> red, const RecordKey &key = {});
    int AddWaveform(std::unique_ptr<Plot> p, double yGain, double yOffset, double x0, double dx, int plotStyle,
                    int pointStyle, int lineStyle, int pointFrequency, int color);
    void Changed();
    void Range(int axis, double *min, double *max) const;
    QPoint Out(QPoint p) const { return mapOut_ ? mapOut_(p) : p; }
    int Raise(int event, int d1, int d2);
    int RaiseMouse(int event, QPoint widgetPos);

public:
    void MoveDragCursor(QPoint widgetPos);

private:
    bool PointOf(const Plot &p, long index, double *x, double *y) const;
    long NearestIndex(const Plot &p, double x) const;
    // The image that p paints into pixel for pixel, whose pixels can be written directly; else null.
    QImage *DirectTarget(const QPainter &p, const QRect &area) const;
    // The plot area's background, grid and envelopes (spans_), into H rows of W pixels, with the
    // outline of the area (its first and last rows and columns) when outline is set and the given
    // pixels of the frame's colour left and right of each row.
    struct FrameSides {
        int left = 0, right = 0;
        QRgb colour = 0;
    };
    void ComposePlotArea(QRgb *pixels, std::size_t stride, int W, int H, bool outline, FrameSides sides);
    void PaintWaveform(QPainter &p, Plot &plot, const QRect &area, const AxisMap &mx, const AxisMap &my,
                       bool envelopePass);
    void PaintXY(QPainter &p, const Plot &plot, const QRect &area, const AxisMap &mx, const AxisMap &my);
    // The plot area's outline and the axes' labels (labelItems_) through the painter.
    void PaintAxes(QPainter &p, const QRect &area, bool outline = true, bool labels = true);
    // The axes' labels and names (labelItems_) for these ranges.
    void LayoutLabels(const QRect &area, double xmin, double xmax, double ymin, double ymax);
    // For a paint straight into target: each label's ink, new ones read from a scratch drawing,
    // and which labels are copied (labelCopied_); CopyLabels then copies their rows into each row
    // of the graph as it is written (top to bottom; row: the graph's pixel row y from its left
    // edge), DrawLabelsLeft draws the others through the painter.
    void PrepareLabels(const QPainter &p, const QImage &target, const QRect &area);
    void CopyLabels(QRgb *row, int y);
    void DrawLabelsLeft(QPainter &p);
    // The frame around the plot area.
    void FillFrame(QPainter &p, const QRect &area);
    void PaintCursors(QPainter &p, const QRect &area, const AxisMap &mx, const AxisMap &my);
};

// The next plot handle of the process.
int NewPlotHandle();

}  // namespace graph
