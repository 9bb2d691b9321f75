// The graphs of the views as the operator uses them: zoom by clicks and rectangles, the zoom and
// cursor columns, cursor drags and arrow keys, the histogram's hover readout and the drags of the
// oscillogram's zero-level markers.
#include "views/graph_interaction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/layout_tree.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "platform/clock/clock.h"
#include "platform/scrollbar/scrollbar.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/cursors.h"
#include "views/graph_layout.h"
#include "views/later_routines.h"
#include "views/plotting.h"
#include "views/zoom_arithmetic.h"

namespace {

constexpr int kDragCursor = 4;  // the graph cursor the operator drags
constexpr int kLevelCursor = 2;
constexpr const char *kTextFont = "NIAppMetaFont";
constexpr int kWhite = 0xFFFFFF;
// Region menus: the measurement pane's item 20, the pulse pane's item 14, the histogram view's
// item 17.
constexpr int kMeasureRegionItem = 20, kPulseRegionItem = 14, kHistogramRegionItem = 17;
// The movement pane lies this far below the top of the cursor column and right of the graph's
// left edge.
constexpr int kMovePaneTop = 58, kMovePaneGap = 4;
constexpr int kHoverBars = 100;

// The hover readout's tables of bar positions and heights, and the zero-level marker being
// dragged with its guide plots: one of each for the library.
double g_hoverX[kHoverBars], g_hoverY[kHoverBars];
struct MarkerDrag {
    SessionRecord *session = nullptr;
    SignalRecord *signal = nullptr;
    int guideLine = 0, guideText = 0;
} g_drag;

const TimebaseRecord &Timebase(const SessionRecord *r, int v) { return r->Config.Timebases[v]; }

bool Built(const ToolbarItemDesc &item) { return item.Toolbar > 0; }
bool On(const ToolbarItemDesc &item) { return Built(item) && item.State != 0; }

// A toggle switched off: its state and its control.
void SwitchOff(ToolbarItemDesc &item) {
    item.State = 0;
    if (Built(item)) Toolbar_SetItemAttribute(item.Toolbar, item.Index, ToolbarItemAttr::Value, 0);
}

int ToggleValue(const ToolbarItemDesc &item) {
    int v = item.State;
    if (Built(item)) Toolbar_GetItemAttribute(item.Toolbar, item.Index, ToolbarItemAttr::Value, &v);
    return v != 0 ? 1 : 0;
}

// The pointer of an event inside the plot area: pixel column and row from its top left.
struct PlotPoint {
    int64_t x = 0, y = 0;
    bool inside = false;
};

PlotPoint PointerInPlot(SessionRecord *r, int v, int panelY, int panelX) {
    ViewRecord &view = r->ViewRecords[v];
    const int panel = view.GraphPanel;
    // The plot area as the graph has it now.
    GetGraphAttr(panel, GP_GRAPH, GraphAttr::PlotAreaTop, &view.PlotTop);
    GetGraphAttr(panel, GP_GRAPH, GraphAttr::PlotAreaLeft, &view.PlotLeft);
    int top = 0, left = 0;
    GetCtrlAttr(panel, GP_GRAPH, CtrlAttr::Top, &top);
    GetCtrlAttr(panel, GP_GRAPH, CtrlAttr::Left, &left);
    PlotPoint p;
    p.x = int64_t(panelX) - left - view.PlotLeft;
    p.y = int64_t(panelY) - top - view.PlotTop;
    p.inside = view.PlotWidth >= 1 && view.PlotHeight >= 1 && p.x >= 0 && p.x < view.PlotWidth && p.y >= 0 &&
               p.y < view.PlotHeight;
    return p;
}

// The panel point of a plot-area pixel.
void PanelPointOf(SessionRecord *r, int v, const PlotPoint &p, int *panelY, int *panelX) {
    const ViewRecord &view = r->ViewRecords[v];
    int top = 0, left = 0;
    GetCtrlAttr(view.GraphPanel, GP_GRAPH, CtrlAttr::Top, &top);
    GetCtrlAttr(view.GraphPanel, GP_GRAPH, CtrlAttr::Left, &left);
    *panelY = int(p.y + top + view.PlotTop);
    *panelX = int(p.x + left + view.PlotLeft);
}

ZoomWindow WindowOf(const SessionRecord *r, int v) {
    const ViewRecord &view = r->ViewRecords[v];
    ZoomWindow w;
    w.points = Timebase(r, v).Points;
    w.first = view.FirstPoint;
    w.visible = view.VisiblePoints;
    w.zoomX = view.ZoomFactorX;
    w.zoomY = view.ZoomFactorY;
    w.verticalOffset = view.VerticalOffset;
    return w;
}

void Apply(SessionRecord *r, int v, const ZoomWindow &w) {
    ViewRecord &view = r->ViewRecords[v];
    view.FirstPoint = int32_t(w.first);
    view.VisiblePoints = uint32_t(w.visible);
    view.ZoomFactorX = w.zoomX;
    view.ZoomFactorY = w.zoomY;
    view.VerticalOffset = int32_t(w.verticalOffset);
}

// The horizontal bar over the record: maximum N, position FirstPoint, visible part VisiblePoints.
void ShowHorizontalWindow(SessionRecord *r, int v) {
    ViewRecord &view = r->ViewRecords[v];
    if (view.HorizontalScrollBar <= 0 || view.GraphPanel <= 0) return;
    const int64_t n = std::min<int64_t>(Timebase(r, v).Points, INT32_MAX);
    ScrollBar_SetAttribute(view.GraphPanel, view.HorizontalScrollBar, ScrollBarAttr::Maximum, int(n));
    ScrollBar_SetAttribute(view.GraphPanel, view.HorizontalScrollBar, ScrollBarAttr::VisiblePart,
                           int(std::min<uint32_t>(view.VisiblePoints, INT32_MAX)));
    ScrollBar_SetAttribute(view.GraphPanel, view.HorizontalScrollBar, ScrollBarAttr::Position, view.FirstPoint);
}

// ---- Zooming ----

void DeleteZoomRectangle(SessionRecord *r, int v) {
    ViewRecord &view = r->ViewRecords[v];
    DeletePlot(r, view.GraphPanel, GP_GRAPH, &view.ZoomRectPlot);
}

// The rectangle's sides from its start corner to the pointer, and the rectangle drawn again.
void DragZoomRectangle(SessionRecord *r, int v, PlotPoint p) {
    ViewRecord &view = r->ViewRecords[v];
    // A rectangle that was started inside the plot area stops at its edges.
    p.x = std::clamp<int64_t>(p.x, 0, std::max(0, view.PlotWidth - 1));
    p.y = std::clamp<int64_t>(p.y, 0, std::max(0, view.PlotHeight - 1));
    const int64_t offset = SampleOffsetOfPixel(p.x, view.VisiblePoints, view.PlotWidth);
    const int64_t row = RowOfPixel(p.y, view.PlotHeight);
    view.ZoomRectWidth = int32_t(std::llabs(offset - view.ZoomRectX));
    view.ZoomRectHeight = int32_t(std::llabs(row - view.ZoomRectY));
    view.ZoomRectLeftOfStart = offset < view.ZoomRectX ? 1 : 0;
    view.ZoomRectAboveStart = row < view.ZoomRectY ? 1 : 0;
    const int panel = view.GraphPanel;
    DeleteZoomRectangle(r, v);
    int y = 0, x = 0;
    PanelPointOf(r, v, p, &y, &x);
    double gx = 0.0, gy = 0.0;
    GetGraphCoordsFromPoint(panel, GP_GRAPH, x, y, &gx, &gy);
    const double dt = Timebase(r, v).SampleInterval;
    const int plot =
        PlotRectangle(panel, GP_GRAPH, (double(view.FirstPoint) + view.ZoomRectX) * dt,
                      (double(view.VerticalOffset) - view.ZoomRectY) / 512.0, gx, gy, kWhite, kUiTransparent);
    view.ZoomRectPlot = plot > 0 ? plot : 0;
}

void CommitZoomRectangle(SessionRecord *r, int v) {
    ViewRecord &view = r->ViewRecords[v];
    DeleteZoomRectangle(r, v);
    const int64_t width = view.ZoomRectWidth, height = view.ZoomRectHeight;
    const int64_t left = view.ZoomRectLeftOfStart ? int64_t(view.ZoomRectX) - width : view.ZoomRectX;
    const int64_t top = view.ZoomRectAboveStart ? int64_t(view.ZoomRectY) - height : view.ZoomRectY;
    view.ZoomRectY = -1;
    ZoomWindow w = WindowOf(r, v);
    if (!ZoomToRectangle(w, left, width, top, height)) {
        RefreshGraph(view.GraphPanel, GP_GRAPH);  // only the drawn rectangle goes
        return;
    }
    Apply(r, v, w);
    ShowHorizontalWindow(r, v);
    UpdateScrollBars(r, v);
    RedrawView(r, v, nullptr);
    UpdateTimeLimits(r, v);
}

// A click or double click that zooms: in with the left button, out with the right one,
// horizontally and (or) vertically.
void ClickZoom(SessionRecord *r, int v, const PlotPoint &p, bool in, bool horizontal, bool vertical) {
    ViewRecord &view = r->ViewRecords[v];
    ZoomWindow w = WindowOf(r, v);
    if (horizontal) {
        if (in) ZoomInX(w, p.x, view.PlotWidth);
        else ZoomOutX(w, p.x, view.PlotWidth);
    }
    bool verticalChanged = false;
    if (vertical) {
        const int64_t row = RowOfPixel(p.y, view.PlotHeight);
        verticalChanged = in ? ZoomInY(w, row) : ZoomOutY(w, row);
    }
    Apply(r, v, w);
    if (horizontal) ShowHorizontalWindow(r, v);
    if (verticalChanged) UpdateScrollBars(r, v);
    RedrawView(r, v, nullptr);
    UpdateTimeLimits(r, v);
}

// ---- Cursors ----

// Whether key moves and drags reach cursor c of the view: a measuring cursor while one of the
// view's cursor toggles is on, the level cursor while the trigger shows it.
bool CursorTakesPart(const SessionRecord *r, int v, int c) {
    if (c == 0 || c == 1) return MeasuringCursorsShown(r, v);
    return c == kLevelCursor && v == kViewOscillogram && LevelCursorShown(r);
}

// The nearest cursor within the tolerances of the pointer's point, tested in the order 0, 1, 2;
// a later one wins only when it lies strictly closer in both directions. -1 when none is near.
int GrabCursor(SessionRecord *r, int v, double x, double y) {
    const ViewRecord &view = r->ViewRecords[v];
    const double dt = Timebase(r, v).SampleInterval;
    const double z = v == kViewOscillogram ? 1.0 : view.ZoomFactorY;
    double bestX = 50.0 * double(view.VisiblePoints) * dt / 1000.0;
    double bestY = 50.0 / 512.0 * std::fabs(z);
    int grabbed = -1;
    for (int c = 0; c <= kLevelCursor; ++c) {
        if (!CursorTakesPart(r, v, c)) continue;
        double cx = 0.0, cy = 0.0;
        if (GetGraphCursor(view.GraphPanel, GP_GRAPH, c + 1, &cx, &cy) < 0) continue;
        const double dx = std::fabs(x - cx), dy = std::fabs(y - cy);
        if (dx < bestX && dy < bestY) {
            grabbed = c;
            bestX = dx;
            bestY = dy;
        }
    }
    return grabbed;
}

void CursorEvent(SessionRecord *r, int v, int event, int panelY, int panelX) {
    ViewRecord &view = r->ViewRecords[v];
    const int panel = view.GraphPanel;
    if (!MeasuringCursorsShown(r, v) && !(v == kViewOscillogram && LevelCursorShown(r))) return;
    if (event == kEvLeftClick) {
        r->ActiveCursor = -1;
        // The drag cursor follows the pointer itself, whatever trace it was attached to.
        double gx = 0.0, gy = 0.0;
        GetGraphCoordsFromPoint(panel, GP_GRAPH, panelX, panelY, &gx, &gy);
        SetGraphCursorIndex(panel, GP_GRAPH, kDragCursor, 0, 0);
        SetGraphCursor(panel, GP_GRAPH, kDragCursor, gx, gy);
        return;
    }
    double x = 0.0, y = 0.0;
    if (GetGraphCursor(panel, GP_GRAPH, kDragCursor, &x, &y) < 0) return;
    if (event == kEvValueChanged) {
        if (r->ActiveCursor == -1) r->ActiveCursor = GrabCursor(r, v, x, y);
        const int c = r->ActiveCursor;
        if (CursorTakesPart(r, v, c)) SetGraphCursor(panel, GP_GRAPH, c + 1, x, y);
        return;
    }
    if (event == kEvCommit) {
        const int c = r->ActiveCursor;
        if (!CursorTakesPart(r, v, c)) return;  // nothing was grabbed: nothing moves
        UpdateCursorTable(r, v, c, x, y);
        if (c == 0 || c == 1) {
            MoveCursor(r, v);
            UpdateTimeLimits(r, v);
        }
    }
}

// An arrow key's commit: the active cursor takes the drag cursor's place and the key moves it.
void CommitKey(SessionRecord *r, int v) {
    const int c = r->ActiveCursor;
    if (CursorTakesPart(r, v, c)) {
        double x = 0.0, y = 0.0;
        GetGraphCursor(r->ViewRecords[v].GraphPanel, GP_GRAPH, kDragCursor, &x, &y);
        UpdateCursorTable(r, v, c, x, y);
        if (c == 0 || c == 1) {
            MoveCursor(r, v);
            UpdateTimeLimits(r, v);
        }
    }
    r->GraphKeyState = 0;  // whatever cursor was active: no key is left over for the next commit
}

// ---- The histogram's hover readout ----

void DeleteHoverText(SessionRecord *r, ViewRecord &view) {
    DeletePlot(r, view.GraphPanel, GP_GRAPH, &view.HoverTextPlot);
    RefreshGraph(view.GraphPanel, GP_GRAPH);
}

// The text for the pointer at (gx, gy) over the bars of a plot; empty when it lies on no edge or
// top.
std::string HoverText(SessionRecord *r, int bars, double gx, double gy) {
    if (bars < 2) return {};
    const double w = g_hoverX[1] - g_hoverX[0];
    for (int k = 0; k < bars; ++k) {
        const double xs = g_hoverX[k], ys = g_hoverY[k];
        double edge = 0.0;
        bool onEdge = false;
        if (std::fabs(gx - (xs - w / 2 + w / 10)) < 0.1 * w && gy < 0.9 * ys) {
            edge = xs - w / 2;
            onEdge = true;
        } else if (std::fabs(gx - (xs + w / 2 - w / 10)) < 0.1 * w && gy < 0.9 * ys) {
            edge = xs + w / 2;
            onEdge = true;
        }
        if (onEdge) return FormatNumber(2, &edge, 1, Text(r, "В", "V"));
        if (xs - w / 2 + w / 10 < gx && gx < xs + w / 2 - w / 10 && std::fabs(gy - ys) < 0.02) {
            char text[64];
            std::snprintf(text, sizeof text, "W = %.2f", ys);
            return text;
        }
    }
    return {};
}

void HoverReadout(SessionRecord *r, int panelY, int panelX) {
    ViewRecord &view = r->ViewRecords[kViewHistogram];
    const int panel = view.GraphPanel;
    const double now = Timer();
    if (view.HoverTime == 0.0) {
        view.HoverTime = now > 0.0 ? now : 1e-9;  // 0.0 stands for no period
        DeleteHoverText(r, view);
        return;
    }
    const double since = now - view.HoverTime;
    if (since > 1.0 && since < 3.0) {
        double gx = 0.0, gy = 0.0;
        GetGraphCoordsFromPoint(panel, GP_GRAPH, panelX, panelY, &gx, &gy);
        for (int k = 0; k < view.SlotCount && k < kMaxViewSlots; ++k) {
            const SignalSlot &slot = view.Slots[k];
            if (!slot.Signal || slot.Plots[kPlotTrace].Handle <= 0) continue;
            std::vector<double> xs, ys;
            if (GetPlotData(panel, GP_GRAPH, slot.Plots[kPlotTrace].Handle, &xs, &ys) < 0) continue;
            // The readout looks at the first 100 bars.
            const int bars = int(std::min<size_t>({xs.size(), ys.size(), size_t(kHoverBars)}));
            std::copy(xs.begin(), xs.begin() + bars, g_hoverX);
            std::copy(ys.begin(), ys.begin() + bars, g_hoverY);
            const std::string text = HoverText(r, bars, gx, gy);
            if (text.empty()) continue;
            DeletePlot(r, panel, GP_GRAPH, &view.HoverTextPlot);
            const int plot = PlotText(panel, GP_GRAPH, gx, gy, text.c_str(), kTextFont,
                                      int(slot.Signal->Colour & 0xFFFFFF), int(r->Config.PlotBackground & 0xFFFFFF));
            view.HoverTextPlot = plot > 0 ? plot : 0;
            RefreshGraph(panel, GP_GRAPH);
            return;
        }
    } else if (since > 3.0) {
        view.HoverTime = 0.0;
        DeleteHoverText(r, view);
    }
}

// ---- The zoom and cursor columns ----

// The view whose zoom or cursor column holds the toolbar, with the item's place in its table.
int ColumnItem(SessionRecord *r, int toolbar, bool *zoom, int *item) {
    for (int v = kViewOscillogram; v <= kViewSpectrum; ++v) {
        ViewRecord &view = r->ViewRecords[v];
        for (int i = 0; i < 6; ++i)
            if (view.ZoomToolbar[i].Toolbar == toolbar) {
                *zoom = true;
                *item = i;
                return v;
            }
        for (int i = 0; i < 4; ++i)
            if (view.CursorToolbar[i].Toolbar == toolbar) {
                *zoom = false;
                *item = i;
                return v;
            }
    }
    return -1;
}

void ShowPane(BasePanelNode *node, bool shown) {
    if (!node) return;
    if (shown) bp_ShowPanel(node);
    else bp_HidePanel(node);
}

void ZoomItem(SessionRecord *r, int v, int item) {
    ViewRecord &view = r->ViewRecords[v];
    ToolbarItemDesc &d = view.ZoomToolbar[item];
    switch (item) {
    case kZoomItemX:
    case kZoomItemY:
    case kZoomItemXY:
        d.State = ToggleValue(d);
        if (d.State)
            for (int other : {kZoomItemX, kZoomItemY, kZoomItemXY})
                if (other != item) SwitchOff(view.ZoomToolbar[other]);
        break;
    case kZoomItemCancel: AutoscaleView(r, v); break;
    case kZoomItemCancelShift:
        if (view.SlotCount >= 1) ResetVerticalShift(r, v);
        break;
    case kZoomItemNavigator:
        d.State = ToggleValue(d);
        if (d.State) PlotOverview(r, kViewOscillogram, nullptr);
        ShowPane(view.NavigatorNode, d.State != 0);
        break;
    default: break;
    }
}

void CursorItem(SessionRecord *r, int v, int item) {
    ViewRecord &view = r->ViewRecords[v];
    ToolbarItemDesc &d = view.CursorToolbar[item];
    d.State = ToggleValue(d);
    if (item == kCursorItemPeaks) {
        RedrawView(r, kViewSpectrum, nullptr);
        return;
    }
    if (item == kCursorItemPanel) {
        if (d.State && view.CursorPaneNode && view.GraphPanel > 0) {
            // At the graph's bottom right, above the time axis: clear of the slots' panels down
            // the left, the navigator at the top and the movement pane beside the cursor column.
            int width = 0, height = 0;
            GetPanelAttr(view.GraphPanel, PanelAttr::Width, &width);
            GetPanelAttr(view.GraphPanel, PanelAttr::Height, &height);
            view.CursorPaneNode->Top = std::max(kGraphTopMargin + 11, height - view.CursorPaneNode->Height - 56);
            view.CursorPaneNode->Left = std::max(4, width - view.CursorPaneNode->Width - 24);
        }
        ShowPane(view.CursorPaneNode, d.State != 0);
    } else if (item == kCursorItemMove) {
        if (d.State && view.CursorMovePaneNode) {
            // Below the top of the cursor column, just inside the graph: clear of the column and
            // of the zero-level markers' strip between them.
            int top = 0, left = 0;
            GetPanelAttr(d.HostPanel, PanelAttr::Top, &top);
            GetCtrlAttr(view.GraphPanel, GP_GRAPH, CtrlAttr::Left, &left);
            view.CursorMovePaneNode->Top = top + kMovePaneTop;
            view.CursorMovePaneNode->Left = left + kMovePaneGap;
        }
        ShowPane(view.CursorMovePaneNode, d.State != 0);
    }
    ShowMeasuringCursorColours(r, v);
    if (MeasuringCursorsShown(r, v)) RefreshCursors(r, v);
    ShowCursorRegionChoice(r);
    UpdateTimeLimits(r, kViewOscillogram);
}

// ---- The zero-level markers ----

void DeleteGuides(SessionRecord *r) {
    const int panel = r->ViewRecords[kViewOscillogram].GraphPanel;
    DeletePlot(r, panel, GP_GRAPH, &g_drag.guideLine);
    DeletePlot(r, panel, GP_GRAPH, &g_drag.guideText);
}

// The trace offset that the pointer's row gives; false on a plot area under a pixel high.
bool MarkerOffset(SessionRecord *r, int panelY, int panelX, int32_t *offset) {
    ViewRecord &view = r->ViewRecords[kViewOscillogram];
    if (view.PlotHeight < 1) return false;
    const PlotPoint p = PointerInPlot(r, kViewOscillogram, panelY, panelX);
    const int64_t row = RowOfPixel(p.y, view.PlotHeight);
    const double zoom = view.ZoomFactorY != 0.0 ? view.ZoomFactorY : 1.0;
    const double o = std::trunc((double(view.VerticalOffset) - double(row)) / zoom);
    *offset = int32_t(std::clamp(o, double(INT32_MIN), double(INT32_MAX)));
    return true;
}

}  // namespace

// ---- Routines ----

void AutoscaleView(SessionRecord *r, int v) {
    if (!r || v < 0 || v > kViewHistogram) return;
    ViewRecord &view = r->ViewRecords[v];
    view.VisiblePoints = Timebase(r, v).Points;
    view.FirstPoint = 0;
    view.ZoomFactorX = 1.0;
    UpdateTimeLimits(r, v);
    if (v == kViewOscillogram) {
        view.VerticalOffset = 512;
        view.ZoomFactorY = 1.0;
        UpdateScrollBars(r, kViewOscillogram);
    }
    RedrawView(r, v, nullptr);
}

void ResetVerticalShift(SessionRecord *r, int v) {
    if (!r || v < 0 || v > kViewHistogram) return;
    ViewRecord &view = r->ViewRecords[v];
    for (int k = 0; k < view.SlotCount && k < kMaxViewSlots; ++k) view.Slots[k].Offset = 0;
    RedrawView(r, v, nullptr);
}

void RescaleView(SessionRecord *r, int v) {
    if (!r) return;
    UpdateScrollBars(r, v);
    RedrawView(r, v, nullptr);
}

void ShowCursorRegionChoice(SessionRecord *r) {
    if (!r) return;
    const ViewRecord &view = r->ViewRecords[kViewOscillogram];
    const int dimmed = On(view.CursorToolbar[kCursorItemPanel]) || On(view.CursorToolbar[kCursorItemMove]) ? 0 : 1;
    for (int bar : {r->MeasureSettingItemsCopy[kMeasureRegionItem].MenuBarHandle,
                    r->PulseSettingItemsCopy[kPulseRegionItem].MenuBarHandle,
                    r->ViewRecords[kViewHistogram].ViewToolbar[kHistogramRegionItem].MenuBarHandle})
        if (bar > 0) SetMenuAttr(bar, MXX_MENU_3, MenuAttr::Dimmed, dimmed);
}

void ShowMeasuringCursorColours(SessionRecord *r, int v) {
    if (!r || v < kViewOscillogram || v > kViewSpectrum) return;
    ViewRecord &view = r->ViewRecords[v];
    const bool shown = MeasuringCursorsShown(r, v);
    for (int c = 0; c < 2; ++c) {
        const int colour = shown ? int(view.Cursors[c].Colour & 0xFFFFFF) : kUiTransparent;
        if (view.GraphPanel > 0) SetCursorAttribute(view.GraphPanel, GP_GRAPH, c + 1, CursorAttr::Color, colour);
        if (v == kViewOscillogram && view.NavigatorPanel > 0)
            SetCursorAttribute(view.NavigatorPanel, HST_GRAPH, c + 1, CursorAttr::Color, colour);
    }
}

// ---- Callbacks ----

int gpGraphCallback(int panel, int, int event, void *callbackData, int eventData1, int eventData2) {
    // 1. The session and the view; events that concern nothing here.
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r) return 0;
    const int v = GetViewIndexFromPanel(r, panel);
    if (v < 0) return 0;  // the navigator's graph, say
    if (event == kEvGotFocus || event == kEvDiscard) return 0;
    if (event == kEvMouseMove && v != kViewHistogram) return 0;
    ViewRecord &view = r->ViewRecords[v];

    // 2. The pointer in the plot area and the modifier keys.
    const PlotPoint p = PointerInPlot(r, v, eventData1, eventData2);
    const int modifiers = GetEventModifiers();

    // 3. The histogram's hover readout.
    if (event == kEvMouseMove) {
        if (view.SlotCount >= 1 && r->Config.HistogramBins > 1) HoverReadout(r, eventData1, eventData2);
        return 0;
    }

    // 4. Arrow keys are kept for the commit that follows.
    if (event == kEvKeyPress) {
        if (eventData1 == kKeyUp || eventData1 == kKeyDown || eventData1 == kKeyLeft || eventData1 == kKeyRight)
            r->GraphKeyState = eventData1;
        return 0;
    }

    // 5. The commit after an arrow key.
    if (event == kEvCommit && r->GraphKeyState != 0) {
        CommitKey(r, v);
        return 0;
    }

    // 6. Zooming: the rectangle toggle, the X toggle or Ctrl, the Y toggle or Shift.
    const bool rectangle = On(view.ZoomToolbar[kZoomItemXY]);
    const bool horizontal =
        Built(view.ZoomToolbar[kZoomItemX]) && (On(view.ZoomToolbar[kZoomItemX]) || (modifiers & kModCtrl));
    const bool vertical =
        Built(view.ZoomToolbar[kZoomItemY]) && (On(view.ZoomToolbar[kZoomItemY]) || (modifiers & kModShift));
    if (!rectangle && !horizontal && !vertical) {
        // 9. The cursors.
        CursorEvent(r, v, event, eventData1, eventData2);
        return 0;
    }

    // 7, 8. Zoom events inside the plot area; a rectangle already started follows the pointer
    // to the area's edge.
    if (rectangle) {
        if (event == kEvLeftClick && p.inside) {
            DeleteZoomRectangle(r, v);
            view.ZoomRectX = int32_t(SampleOffsetOfPixel(p.x, view.VisiblePoints, view.PlotWidth));
            view.ZoomRectY = int32_t(RowOfPixel(p.y, view.PlotHeight));
            view.ZoomRectWidth = view.ZoomRectHeight = 0;
            view.ZoomRectLeftOfStart = view.ZoomRectAboveStart = 0;
        } else if ((event == kEvValueChanged || event == kEvCommit) && view.ZoomRectY >= 0) {
            DragZoomRectangle(r, v, p);
            if (event == kEvCommit) CommitZoomRectangle(r, v);
        }
        return 0;
    }
    if (!p.inside) return 0;
    if (event == kEvLeftClick || event == kEvLeftDoubleClick) ClickZoom(r, v, p, true, horizontal, vertical);
    else if (event == kEvRightClick || event == kEvRightDoubleClick) ClickZoom(r, v, p, false, horizontal, vertical);
    return 0;
}

int ARMGCallback(int toolbar, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromToolbar(callbackData, toolbar);
    if (!r) return 0;
    bool zoom = false;
    int item = -1;
    const int v = ColumnItem(r, toolbar, &zoom, &item);
    if (v < 0) return 0;
    if (zoom) ZoomItem(r, v, item);
    else CursorItem(r, v, item);
    return 0;
}

int sgDrvrCallback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r || GetViewIndexFromPanel(r, panel) != kViewOscillogram) return 0;
    ViewRecord &view = r->ViewRecords[kViewOscillogram];
    if (event == kEvDragStart) {
        // 1. The slot whose marker it is.
        g_drag.session = nullptr;
        g_drag.signal = nullptr;
        for (int k = 0; k < view.SlotCount && k < kMaxViewSlots; ++k)
            if (view.Slots[k].Splitter == control && view.Slots[k].Signal) {
                g_drag.session = r;
                g_drag.signal = view.Slots[k].Signal;
            }
        return 0;
    }
    if (event != kEvDrag && event != kEvDrop) return 0;
    if (g_drag.session != r || !g_drag.signal) return 0;
    const int k = FindSignalSlot(r, kViewOscillogram, g_drag.signal);
    if (k < 0 || view.Slots[k].Splitter != control) {
        DeleteGuides(r);
        g_drag = {};
        return 0;
    }
    SignalSlot &slot = view.Slots[k];
    int32_t offset = 0;
    if (!MarkerOffset(r, eventData1, eventData2, &offset)) return 0;
    slot.Offset = offset;
    DeleteGuides(r);
    if (event == kEvDrag) {
        // 2. The guide: the signal's name at the new zero line and a dashed line along it.
        const double dt = Timebase(r, kViewOscillogram).SampleInterval;
        const double x0 = double(view.FirstPoint) * dt;
        const double x1 = (double(view.FirstPoint) + double(view.VisiblePoints)) * dt;
        const double y = double(offset) / 512.0 * view.ZoomFactorY;
        const int colour = int(slot.Signal->Colour & 0xFFFFFF);
        const int text = PlotText(panel, GP_GRAPH, x0, y, slot.Signal->Name.c_str(), kTextFont, colour,
                                  int(r->Config.PlotBackground & 0xFFFFFF));
        const int line = PlotLine(panel, GP_GRAPH, x0, y, x1, y, colour, graph::kLineDash);
        g_drag.guideText = text > 0 ? text : 0;
        g_drag.guideLine = line > 0 ? line : 0;
        RefreshGraph(panel, GP_GRAPH);
        return 0;
    }
    // 3. The drop: only that signal drawn again.
    SignalRecord *signal = g_drag.signal;
    g_drag = {};
    RedrawView(r, kViewOscillogram, signal);
    return 0;
}
