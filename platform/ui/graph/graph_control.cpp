// The graph widget as the user-interface layer's control kind UiKind::Graph, and the calls of
// graph.h on (panel, control).

#include <cmath>

#include "platform/ui/graph/graph.h"
#include "platform/ui/ui_extend.h"

using graph::GraphWidget;

namespace {

int SetAttrValue(GraphWidget *g, int attr, const UiValue &v) {
    switch (static_cast<GraphAttr>(attr)) {
        case GraphAttr::PlotBackColor: g->SetPlotBackColor(int(v.asInt())); return kUiOk;
        case GraphAttr::FrameColor: g->SetFrameColor(int(v.asInt())); return kUiOk;
        case GraphAttr::GridColor: g->SetGridColor(int(v.asInt())); return kUiOk;
        case GraphAttr::LabelColor: g->SetLabelColor(int(v.asInt())); return kUiOk;
        case GraphAttr::LabelFont:
            if (v.type != UiValue::String) return kUiBadValue;
            g->SetLabelFont(v.s, 0);
            return kUiOk;
        case GraphAttr::LabelSize:
            if (v.asInt() < 1 || v.asInt() > 72) return kUiBadValue;
            g->SetLabelFont(g->LabelFontFamily(), int(v.asInt()));
            return kUiOk;
        case GraphAttr::XName:
        case GraphAttr::YName:
            if (v.type != UiValue::String) return kUiBadValue;
            g->SetAxisName(static_cast<GraphAttr>(attr) == GraphAttr::XName ? graph::kXAxis : graph::kYAxis, v.s);
            return kUiOk;
        case GraphAttr::NumCursors:
            if (v.asInt() < 0 || v.asInt() > 10) return kUiBadValue;
            g->SetNumCursors(int(v.asInt()));
            return kUiOk;
        case GraphAttr::DelayedDraw:
            g->SetDelayedDraw(v.asInt() != 0);
            if (v.asInt() == 0) g->Refresh();
            return kUiOk;
        case GraphAttr::PlotAreaTop:
        case GraphAttr::PlotAreaLeft:
        case GraphAttr::PlotAreaWidth:
        case GraphAttr::PlotAreaHeight: return kUiBadAttribute;  // read only
    }
    return kUiBadAttribute;
}

int GetAttrValue(GraphWidget *g, int attr, UiValue *out) {
    const QRect a = g->PlotArea();
    switch (static_cast<GraphAttr>(attr)) {
        case GraphAttr::PlotAreaTop: *out = UiValue::ofInt(a.top()); return kUiOk;
        case GraphAttr::PlotAreaLeft: *out = UiValue::ofInt(a.left()); return kUiOk;
        case GraphAttr::PlotAreaWidth: *out = UiValue::ofInt(a.width()); return kUiOk;
        case GraphAttr::PlotAreaHeight: *out = UiValue::ofInt(a.height()); return kUiOk;
        case GraphAttr::PlotBackColor: *out = UiValue::ofInt(g->PlotBackColor()); return kUiOk;
        case GraphAttr::FrameColor: *out = UiValue::ofInt(g->FrameColor()); return kUiOk;
        case GraphAttr::GridColor: *out = UiValue::ofInt(g->GridColor()); return kUiOk;
        case GraphAttr::LabelColor: *out = UiValue::ofInt(g->LabelColor()); return kUiOk;
        case GraphAttr::LabelFont: *out = UiValue::ofString(g->LabelFontFamily()); return kUiOk;
        case GraphAttr::LabelSize: *out = UiValue::ofInt(g->LabelFontSize()); return kUiOk;
        case GraphAttr::XName: *out = UiValue::ofString(g->AxisName(graph::kXAxis)); return kUiOk;
        case GraphAttr::YName: *out = UiValue::ofString(g->AxisName(graph::kYAxis)); return kUiOk;
        case GraphAttr::NumCursors: *out = UiValue::ofInt(g->NumCursors()); return kUiOk;
        case GraphAttr::DelayedDraw: *out = UiValue::ofInt(g->DelayedDraw() ? 1 : 0); return kUiOk;
    }
    return kUiBadAttribute;
}

GraphWidget *Create(QWidget *parent, const UiCtrlDesc *desc, int panel, int control) {
    auto *g = new GraphWidget(parent);
    // events go to the control's callback, with the pointer in the panel's client area
    QWidget *w = g;
    // with the modifier keys that went with the event the widget raises
    g->SetEventSink([g, panel, control](int event, int d1, int d2) {
        UiEventModifiers held(g->InputModifiers());
        return uiRaiseCtrlEvent(panel, control, event, d1, d2);
    });
    g->SetPointMapping([w](QPoint p) { return uiToPanelPoint(w, p); });
    // the panel layer reports clicks, double clicks, keys and focus of every control itself
    g->SetHostRaisesInput(true);
    if (desc != nullptr) {
        if (desc->backColor != kUiDefaultColor) g->SetPlotBackColor(desc->backColor);
        if (desc->frameColor != kUiDefaultColor) g->SetFrameColor(desc->frameColor);
        if (desc->textColor != kUiDefaultColor) g->SetLabelColor(desc->textColor);
        if (desc->font != nullptr || desc->textSize > 0) g->SetLabelFont(desc->font ? desc->font : "", desc->textSize);
        if (desc->extra[0] > 0) g->SetNumCursors(desc->extra[0]);
        if (desc->width > 0 && desc->height > 0) g->resize(desc->width, desc->height);
    }
    return g;
}

GraphWidget *Graph(int panel, int control, int *status) {
    RegisterGraphControl();
    if (!IsPanel(panel)) {
        *status = kUiBadPanel;
        return nullptr;
    }
    auto *g = qobject_cast<GraphWidget *>(uiCtrlWidget(panel, control));
    *status = g ? kUiOk : kUiBadControl;
    return g;
}

#define GRAPH_OR_RETURN(g)                            \
    int status_ = kUiOk;                              \
    GraphWidget *g = Graph(panel, control, &status_); \
    if (g == nullptr) return status_

// Plot handles are positive, so 0 or a negative result from the widget means the plot was refused
// and becomes kUiBadValue.
int Handle(int h) { return h > 0 ? h : kUiBadValue; }

}  // namespace

int RegisterGraphControl() {
    // The initializer of a function-local static runs once, on the first call; later calls only
    // read done. That lets Graph call this on each lookup without registering the kind again.
    static const bool done = [] {
        UiKindOps ops;
        ops.create = [](QWidget *parent, const UiCtrlDesc *desc, int panel, int control) -> QWidget * {
            return Create(parent, desc, panel, control);
        };
        ops.getAttr = [](QWidget *w, int attr, UiValue *out) {
            // The operations receive a plain QWidget, so the cast is checked before the graph
            // functions use it; a widget of another class gives kUiBadAttribute.
            auto *g = qobject_cast<GraphWidget *>(w);
            return g ? GetAttrValue(g, attr, out) : kUiBadAttribute;
        };
        ops.setAttr = [](QWidget *w, int attr, const UiValue &v) {
            auto *g = qobject_cast<GraphWidget *>(w);
            return g ? SetAttrValue(g, attr, v) : kUiBadAttribute;
        };
        uiRegisterControlKind(UiKind::Graph, ops);
        return true;
    }();
    return done ? kUiOk : kUiFailed;
}

// Drops the status, so a caller that must tell a bad panel from a bad control needs one of the int
// calls instead.
GraphWidget *GraphWidgetOf(int panel, int control) {
    int status = 0;
    return Graph(panel, control, &status);
}

int SetGraphAttr(int panel, int control, GraphAttr attr, int value) {
    GRAPH_OR_RETURN(g);
    // An integer sent to a text attribute such as XName is refused with kUiBadValue by the type
    // check in SetAttrValue.
    return SetAttrValue(g, int(attr), UiValue::ofInt(value));
}

int SetGraphAttr(int panel, int control, GraphAttr attr, const char *value) {
    GRAPH_OR_RETURN(g);
    // A null text counts as "", so passing nullptr clears an axis name.
    return SetAttrValue(g, int(attr), UiValue::ofString(value ? value : ""));
}

int GetGraphAttr(int panel, int control, GraphAttr attr, int *value) {
    GRAPH_OR_RETURN(g);
    UiValue v;
    const int s = GetAttrValue(g, int(attr), &v);
    if (s == kUiOk) {
        // Asking for a text attribute through the int overload is a bad value, and *value keeps
        // what it held. The string overload mirrors this for numeric attributes.
        if (v.type == UiValue::String) return kUiBadValue;
        *value = int(v.asInt());
    }
    return s;
}

int GetGraphAttr(int panel, int control, GraphAttr attr, std::string *value) {
    GRAPH_OR_RETURN(g);
    UiValue v;
    const int s = GetAttrValue(g, int(attr), &v);
    if (s == kUiOk) {
        if (v.type != UiValue::String) return kUiBadValue;
        *value = v.s;
    }
    return s;
}

int PlotWaveform(int panel, int control, const double *y, int n, double yGain, double yOffset, double x0, double dx,
                 int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color) {
    GRAPH_OR_RETURN(g);
    // The sign of n is tested before the conversion to std::size_t, where -1 would turn into a
    // huge count and the widget would read far past the array. PlotXY and PlotPolygon depend on
    // the same order.
    if (y == nullptr || n <= 0) return kUiBadValue;
    return Handle(g->PlotWaveform(y, std::size_t(n), yGain, yOffset, x0, dx, plotStyle, pointStyle, lineStyle,
                                  pointFrequency, color));
}

int PlotRecordWindow(int panel, int control, const double *record, int64_t total, uint64_t revision, int64_t first,
                     int n, double yGain, double yOffset, double x0, double dx, int plotStyle, int pointStyle,
                     int lineStyle, int pointFrequency, int color) {
    GRAPH_OR_RETURN(g);
    if (record == nullptr || n <= 0 || first < 0 || total < first || total - first < n) return kUiBadValue;
    return Handle(g->PlotRecordWindow(record, std::size_t(total), revision, std::size_t(first), std::size_t(n), yGain,
                                      yOffset, x0, dx, plotStyle, pointStyle, lineStyle, pointFrequency, color));
}

int PlotWaveformAgain(int panel, int control, int sourcePanel, int sourceControl, int sourcePlot, double yGain,
                      double yOffset, double x0, double dx, int plotStyle, int pointStyle, int lineStyle,
                      int pointFrequency, int color) {
    GRAPH_OR_RETURN(g);
    graph::GraphWidget *source = GraphWidgetOf(sourcePanel, sourceControl);
    if (!source) return kUiBadValue;
    return Handle(g->PlotWaveformAgain(*source, sourcePlot, yGain, yOffset, x0, dx, plotStyle, pointStyle, lineStyle,
                                       pointFrequency, color));
}

int PrepareInterleavedWaveform(int panel, int control, const double *y, int n, int whole, int parts, double *sum) {
    GRAPH_OR_RETURN(g);
    if (y == nullptr || n <= 0) return kUiBadValue;
    return g->PrepareInterleaved(y, std::size_t(n), whole != 0, unsigned(parts) & 0xFu, sum) ? kUiOk : kUiBadValue;
}

int PlotPreparedWaveform(int panel, int control, int which, double yGain, double yOffset, double x0, double dx,
                         int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color) {
    GRAPH_OR_RETURN(g);
    return Handle(
        g->PlotPrepared(which, yGain, yOffset, x0, dx, plotStyle, pointStyle, lineStyle, pointFrequency, color));
}

int PlotXY(int panel, int control, const double *x, const double *y, int n, int plotStyle, int pointStyle,
           int lineStyle, int pointFrequency, int color) {
    GRAPH_OR_RETURN(g);
    if (x == nullptr || y == nullptr || n <= 0) return kUiBadValue;
    return Handle(g->PlotXY(x, y, std::size_t(n), plotStyle, pointStyle, lineStyle, pointFrequency, color));
}

int PlotText(int panel, int control, double x, double y, const char *text, const char *font, int textColor,
             int backColor) {
    GRAPH_OR_RETURN(g);
    // Null text or font is replaced by "" before it reaches the widget; an empty font selects the
    // label font.
    return Handle(g->PlotText(x, y, text ? text : "", font ? font : "", textColor, backColor));
}

int PlotRectangle(int panel, int control, double x1, double y1, double x2, double y2, int frameColor, int fillColor) {
    GRAPH_OR_RETURN(g);
    return Handle(g->PlotRectangle(x1, y1, x2, y2, frameColor, fillColor));
}

int PlotLine(int panel, int control, double x1, double y1, double x2, double y2, int color, int lineStyle) {
    GRAPH_OR_RETURN(g);
    return Handle(g->PlotLine(x1, y1, x2, y2, color, lineStyle));
}

int PlotPolygon(int panel, int control, const double *x, const double *y, int n, int lineColor, int fillColor) {
    GRAPH_OR_RETURN(g);
    if (x == nullptr || y == nullptr || n <= 0) return kUiBadValue;
    return Handle(g->PlotPolygon(x, y, std::size_t(n), lineColor, fillColor));
}

// Asking for a later refresh switches delayed drawing on just for the deletion, then restores the
// earlier setting. If the graph was already delayed, kGraphRefreshNow doesn't override that. The
// outcome of DeletePlot is ignored, so an unknown handle still gives kUiOk.
int DeleteGraphPlot(int panel, int control, int plot, int refresh) {
    GRAPH_OR_RETURN(g);
    const bool delayed = g->DelayedDraw();
    if (refresh == kGraphRefreshLater) g->SetDelayedDraw(true);
    g->DeletePlot(plot);
    g->SetDelayedDraw(delayed);
    return kUiOk;
}

int RefreshGraph(int panel, int control) {
    GRAPH_OR_RETURN(g);
    g->Refresh();
    return kUiOk;
}

int GetPlotPointCount(int panel, int control, int plot, int *count) {
    GRAPH_OR_RETURN(g);
    std::size_t n = 0;
    // The null test comes first, so a call without a place for the result ends before the plot is
    // looked up. GetPlotData tests its vectors the same way.
    if (count == nullptr || !g->PlotPointCount(plot, &n)) return kUiBadValue;
    *count = int(n);
    return kUiOk;
}

int GetPlotData(int panel, int control, int plot, std::vector<double> *x, std::vector<double> *y) {
    GRAPH_OR_RETURN(g);
    if (x == nullptr || y == nullptr || !g->PlotData(plot, x, y)) return kUiBadValue;
    return kUiOk;
}

int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max) {
    GRAPH_OR_RETURN(g);
    if ((axis != graph::kXAxis && axis != graph::kYAxis) || (mode != graph::kManualScale && mode != graph::kAutoScale))
        return kUiBadValue;
    // Manual limits must be finite and strictly rising: 5 .. 5 would make the linear mapping
    // divide by max - min = 0. Comparing with NaN is false, and infinities need the explicit
    // isfinite. Autoscaling skips the test because it ignores both limits.
    if (mode == graph::kManualScale && !(std::isfinite(min) && std::isfinite(max) && min < max)) return kUiBadValue;
    g->SetAxisScaling(axis, mode, min, max);
    return kUiOk;
}

int GetAxisScalingMode(int panel, int control, int axis, int *mode, double *min, double *max) {
    GRAPH_OR_RETURN(g);
    if (axis != graph::kXAxis && axis != graph::kYAxis) return kUiBadValue;
    int m;
    double lo, hi;
    g->AxisScaling(axis, &m, &lo, &hi);
    // Each output is optional; a null pointer just skips that value, so a caller may ask for the
    // mode alone.
    if (mode) *mode = m;
    if (min) *min = lo;
    if (max) *max = hi;
    return kUiOk;
}

int ClearAxisItems(int panel, int control, int axis) {
    GRAPH_OR_RETURN(g);
    if (axis != graph::kXAxis && axis != graph::kYAxis) return kUiBadValue;
    g->ClearAxisLabels(axis);
    return kUiOk;
}

int InsertAxisItem(int panel, int control, int axis, double value, const char *text) {
    GRAPH_OR_RETURN(g);
    // A label needs a finite position on the axis; null text is accepted and stored as an empty
    // label.
    if ((axis != graph::kXAxis && axis != graph::kYAxis) || !std::isfinite(value)) return kUiBadValue;
    g->AddAxisLabel(axis, value, text ? text : "");
    return kUiOk;
}

int SetGraphCursor(int panel, int control, int cursor, double x, double y) {
    GRAPH_OR_RETURN(g);
    // The cursor number isn't checked here; the widget returns false for one it doesn't accept,
    // and that becomes kUiBadValue.
    return g->SetCursor(cursor, x, y) ? kUiOk : kUiBadValue;
}

int GetGraphCursor(int panel, int control, int cursor, double *x, double *y) {
    GRAPH_OR_RETURN(g);
    // Read into locals first, so the caller's x and y stay unchanged when the cursor is refused,
    // and either may be null.
    double a, b;
    if (!g->Cursor(cursor, &a, &b)) return kUiBadValue;
    if (x) *x = a;
    if (y) *y = b;
    return kUiOk;
}

int SetGraphCursorIndex(int panel, int control, int cursor, int plot, int index) {
    GRAPH_OR_RETURN(g);
    return g->AttachCursor(cursor, plot, index) ? kUiOk : kUiBadValue;
}

int GetGraphCursorIndex(int panel, int control, int cursor, int *plot, int *index) {
    GRAPH_OR_RETURN(g);
    int p;
    // The widget counts points as long; the index is narrowed to int on the way out.
    long i;
    if (!g->CursorAttachment(cursor, &p, &i)) return kUiBadValue;
    if (plot) *plot = p;
    if (index) *index = int(i);
    return kUiOk;
}

int SetCursorAttribute(int panel, int control, int cursor, CursorAttr attr, int value) {
    GRAPH_OR_RETURN(g);
    // CursorAttr has two values, so whatever isn't Color is handled as Style. A third one would
    // need its own branch here and in GetCursorAttribute.
    const bool ok = attr == CursorAttr::Color ? g->SetCursorColor(cursor, value) : g->SetCursorStyle(cursor, value);
    return ok ? kUiOk : kUiBadValue;
}

int GetCursorAttribute(int panel, int control, int cursor, CursorAttr attr, int *value) {
    GRAPH_OR_RETURN(g);
    const int v = attr == CursorAttr::Color ? g->CursorColor(cursor) : g->CursorStyle(cursor);
    // The getters return the value itself, so a negative result serves as the failure mark.
    if (v < 0 || value == nullptr) return kUiBadValue;
    *value = v;
    return kUiOk;
}

int GetGraphCoordsFromPoint(int panel, int control, int x, int y, double *gx, double *gy) {
    GRAPH_OR_RETURN(g);
    // The control's top-left corner in panel coordinates. With the graph at (40, 30), the panel
    // point (100, 80) becomes (60, 50) within the widget, which is what PixelToGraph works on.
    const QPoint origin = uiToPanelPoint(g, QPoint(0, 0));
    double a, b;
    g->PixelToGraph(QPointF(x - origin.x(), y - origin.y()), &a, &b);
    if (gx) *gx = a;
    if (gy) *gy = b;
    return kUiOk;
}

int GetGraphPointFromCoords(int panel, int control, double gx, double gy, int *x, int *y) {
    GRAPH_OR_RETURN(g);
    const QPoint origin = uiToPanelPoint(g, QPoint(0, 0));
    const QPointF p = g->GraphToPixel(gx, gy);
    // The inverse of the call above: rounds to the nearest pixel within the widget, then adds the
    // control's corner. With the corner at x = 40, 59.6 rounds to 60 and gives 100. Because of the
    // rounding, a trip to pixels and back may not return the exact starting value.
    if (x) *x = int(std::lround(p.x())) + origin.x();
    if (y) *y = int(std::lround(p.y())) + origin.y();
    return kUiOk;
}
