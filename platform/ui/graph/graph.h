#pragma once
// The graph control of the user-interface layer (control kind UiKind::Graph): plots, axes, cursors
// and conversions on a graph control of a panel, by panel handle and control id.
//
// Every call returns kUiOk (or a plot handle > 0) on success and a negative UiStatus on failure:
// kUiBadPanel / kUiBadControl when the panel or control is not a live graph, kUiBadValue for a
// bad argument. Event-loop thread only.
//
// Plots. Each plot call returns a handle unique in the process and never reused. The graph reads
// the caller's arrays during the call only: a waveform is reduced at once (a min/max pyramid and a
// 16-bit copy of each sample, about 2.5 bytes per point), so the caller may free or reuse its
// buffer right after. Non-finite values are skipped (a gap). A point frequency below 1 counts as 1.
//
// Events reach the control's callback as (panel, control, event, callbackData, eventData1,
// eventData2): kEvLeftClick (the drag cursor, the highest-numbered one, has then already moved to
// the pointer when it lies in the plot area), kEvValueChanged while that cursor is dragged,
// kEvCommit on release, kEvLeftDoubleClick and kEvRightDoubleClick (after the single click),
// kEvRightClick, kEvLeftClickUp and kEvRightClickUp, kEvMouseMove while no button is held:
// eventData1 = y, eventData2 = x in the panel's client area. kEvKeyPress with the key code and
// modifier bits, then kEvCommit (0, 0) unless the callback returned non-zero; the graph neither
// zooms nor pans by itself. kEvGotFocus. Inside every one of these callbacks GetEventModifiers
// (ui.h) gives the modifier keys held at the event (Ctrl or Shift with a click or a drag).
// (Clicks, keys and focus are reported by the panel layer as for every control; the graph adds
// the rest.)
//
// Printing: the graph paints with QPainter only, so PrintPanel and SavePanelImage show it as on
// screen.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/graph/graph_widget.h"
#include "platform/ui/ui.h"

// Attributes of a graph control, through SetCtrlAttr / GetCtrlAttr or the calls below.
enum class GraphAttr : int {
    PlotAreaTop = static_cast<int>(CtrlAttr::CustomBase) + 100,  // int, pixels from the control's top (get only)
    PlotAreaLeft,                                                // int, pixels from the control's left (get only)
    PlotAreaWidth,                                               // int (get only)
    PlotAreaHeight,                                              // int (get only)
    PlotBackColor,                                               // int colour of the plot area
    FrameColor,                                                  // int colour around the plot area
    GridColor,    // int colour of the division lines (kUiTransparent: none)
    LabelColor,   // int colour of the axis labels and names
    LabelFont,    // text: family of the axis labels and of texts plotted without a font
    LabelSize,    // int points
    XName,        // text: the x axis name
    YName,        // text: the y axis name
    NumCursors,   // int 0 .. 10 (4 by default; the mouse drags the highest-numbered one)
    DelayedDraw,  // int 0/1: with 1 changes wait for RefreshGraph
};

// Cursor attributes.
enum class CursorAttr : int {
    Color,  // int 0xRRGGBB; kUiTransparent hides the cursor
    Style,  // int graph::CursorStyle
};

// Registers the graph as the user-interface layer's kind UiKind::Graph (idempotent; every call
// below makes sure of it). Graphs of the resource are made by the registered kind, so a program
// calls it once before it loads panels that hold graphs (the panel does so before building its
// window).
int RegisterGraphControl();

// The widget behind a graph control; nullptr when the control is not a graph.
graph::GraphWidget *GraphWidgetOf(int panel, int control);

int SetGraphAttr(int panel, int control, GraphAttr attr, int value);
int SetGraphAttr(int panel, int control, GraphAttr attr, const char *value);
int GetGraphAttr(int panel, int control, GraphAttr attr, int *value);
int GetGraphAttr(int panel, int control, GraphAttr attr, std::string *value);

// Plots; colours 0xRRGGBB. plotStyle graph::PlotStyle, pointStyle graph::PointStyle, lineStyle
// graph::LineStyle. A waveform's point i is drawn at x0 + i * dx, y[i] * yGain + yOffset.
int PlotWaveform(int panel, int control, const double *y, int n, double yGain, double yOffset, double x0, double dx,
                 int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color);
// The samples [first, first + n) of a record of total samples that stays in memory, unchanged while
// its revision stays (a revision is never given to other contents; 0: unknown), plotted as
// PlotWaveform(panel, control, record + first, n, ...) plots them: point 0 is sample first. The
// graph keeps the reduced form with (record, total, revision), and a later plot of the same record
// and revision reads no sample where that form covers its window; a window outside it has the
// whole record reduced once (2.5 bytes per sample kept), after which every window of it is drawn
// without reading. New contents (another revision) read the window only, as PlotWaveform.
int PlotRecordWindow(int panel, int control, const double *record, int64_t total, uint64_t revision, int64_t first,
                     int n, double yGain, double yOffset, double x0, double dx, int plotStyle, int pointStyle,
                     int lineStyle, int pointFrequency, int color);
// The samples of waveform plot sourcePlot of graph (sourcePanel, sourceControl) plotted again on
// this graph, from the reduced form that plot keeps (the samples are not read again); the source
// plot may be deleted or replaced afterwards.
int PlotWaveformAgain(int panel, int control, int sourcePanel, int sourceControl, int sourcePlot, double yGain,
                      double yOffset, double x0, double dx, int plotStyle, int pointStyle, int lineStyle,
                      int pointFrequency, int color);
// A waveform and its four interleaved parts (part k: y[k], y[k + 4], y[k + 8], ...) reduced in one
// pass over the samples, for the plots that follow: whole 1 asks for the waveform itself, bit k of
// parts for part k; the sum of the samples from the same pass into *sum (when not null). What
// was prepared before and not plotted is given up. kUiOk, or kUiBadValue when nothing could be
// prepared.
int PrepareInterleavedWaveform(int panel, int control, const double *y, int n, int whole, int parts, double *sum);
// Plots what PrepareInterleavedWaveform reduced (which -1 the waveform, 0..3 a part) as
// PlotWaveform would plot those samples, without reading them again; each once.
int PlotPreparedWaveform(int panel, int control, int which, double yGain, double yOffset, double x0, double dx,
                         int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color);
int PlotXY(int panel, int control, const double *x, const double *y, int n, int plotStyle, int pointStyle,
           int lineStyle, int pointFrequency, int color);
// Text whose top-left corner lies at (x, y); kept inside the plot area at its edges. font "" or an
// unknown family: the label font. backColor kUiTransparent: no background.
int PlotText(int panel, int control, double x, double y, const char *text, const char *font, int textColor,
             int backColor);
// fillColor kUiTransparent: frame only.
int PlotRectangle(int panel, int control, double x1, double y1, double x2, double y2, int frameColor, int fillColor);
int PlotLine(int panel, int control, double x1, double y1, double x2, double y2, int color, int lineStyle);
int PlotPolygon(int panel, int control, const double *x, const double *y, int n, int lineColor, int fillColor);

// Deletes a plot (plot -1: every plot). An unknown or already deleted handle does nothing and
// gives kUiOk. refresh kGraphRefreshNow shows the change (unless delayed drawing is on);
// kGraphRefreshLater leaves it for RefreshGraph.
enum : int { kGraphRefreshLater = 0, kGraphRefreshNow = 1 };
int DeleteGraphPlot(int panel, int control, int plot, int refresh);
int RefreshGraph(int panel, int control);

// A waveform or XY plot's point count and its x and y values (waveform values as kept).
int GetPlotPointCount(int panel, int control, int plot, int *count);
int GetPlotData(int panel, int control, int plot, std::vector<double> *x, std::vector<double> *y);

// Axes: graph::kXAxis (bottom) or graph::kYAxis (left); mode graph::kManualScale with [min, max] or
// graph::kAutoScale (min and max ignored). Get gives the range in force.
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max);
int GetAxisScalingMode(int panel, int control, int axis, int *mode, double *min, double *max);
// Custom labels of an axis: while it has any, they replace its numeric labels.
int ClearAxisItems(int panel, int control, int axis);
int InsertAxisItem(int panel, int control, int axis, double value, const char *text);

// Cursors, numbered from 1.
int SetGraphCursor(int panel, int control, int cursor, double x, double y);
int GetGraphCursor(int panel, int control, int cursor, double *x, double *y);
// Attaches the cursor to point index of a waveform or XY plot; it then reads that point and a drag
// snaps it to the nearest point. SetGraphCursor on an attached cursor snaps likewise. A cursor
// whose plot is deleted stays where it was, free. plot 0 frees the cursor where it stands.
int SetGraphCursorIndex(int panel, int control, int cursor, int plot, int index);
// plot 0 and index 0 for a free cursor.
int GetGraphCursorIndex(int panel, int control, int cursor, int *plot, int *index);
int SetCursorAttribute(int panel, int control, int cursor, CursorAttr attr, int value);
int GetCursorAttribute(int panel, int control, int cursor, CursorAttr attr, int *value);

// Conversions between a point of the panel's client area (as mouse events give it) and graph units.
int GetGraphCoordsFromPoint(int panel, int control, int x, int y, double *gx, double *gy);
int GetGraphPointFromCoords(int panel, int control, double gx, double gy, int *x, int *y);
