// The graph panel of a view laid out after a size change, the initial axes of a view, the time
// fields' limits and the slot panel's size.
#include "views/graph_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "framework/messages.h"
#include "framework/session.h"
#include "framework/toolbar_builder.h"
#include "platform/scrollbar/scrollbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui_extend.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/later_routines.h"
#include "views/zoom_arithmetic.h"

namespace {

// Fits a view's controls to its panel and keeps the visible window, scroll bars and time fields in
// step with the record length. The shared state is the ViewRecord of view 0 (oscillogram), 1
// (spectrum) or 2 (histogram). A size event enters at CloseGPanel and goes to LayoutGraphWindow,
// which places the scroll bars, sizes the graph, reads the plot area back and only then places
// what depends on it. Placing the horizontal bar ends in UpdateTimeLimits, which clamps the window
// and passes the limits on to bars, tables and fields. SetViewAxes puts a view into its initial
// state.
constexpr int kViewToolbarItems = 20;
constexpr int kHistogramSegmentsItem = 11;
// Indexes into three different arrays: the histogram's into the toolbar of view 2, the
// measurement's into MeasureSettingItemsCopy and the pulse's into PulseSettingItemsCopy. The 20 of
// kViewToolbarItems bounds only the view toolbars, so the measurement index 20 is no
// contradiction.
constexpr int kHistogramBeginItem = 14, kHistogramEndItem = 16, kHistogramRegionItem = 17;
constexpr int kMeasureBeginItem = 17, kMeasureEndItem = 19, kMeasureRegionItem = 20;
constexpr int kPulseDurationItem = 3, kPulseBeginItem = 11, kPulseEndItem = 13, kPulseRegionItem = 14;
constexpr int kFormulaAveragingControl = 4;
// Indexes into the Plots array of a signal slot.
constexpr int kRangeLabelEntry = 1, kTraceEntry = 0;

int TopMargin(const ViewRecord &view) { return view.WindowNode ? view.WindowNode->TopMargin : kGraphTopMargin; }

// Indexes without a check, so v must already be a valid view number.
const TimebaseRecord &Timebase(const SessionRecord *r, int v) { return r->Config.Timebases[v]; }

// The menu item's own callback, run as the menu would run it.
void RunMenuItem(int menuBar, int item, int panel) {
    if (menuBar <= 0) return;
    MenuCallbackPtr fn = nullptr;
    void *data = nullptr;
    // An item without a callback is passed over silently, as is a menu bar that is not loaded.
    if (GetMenuAttr(menuBar, item, MenuAttr::CallbackFunction, &fn) < 0 || !fn) return;
    GetMenuAttr(menuBar, item, MenuAttr::CallbackData, &data);
    fn(menuBar, item, data, panel);
}

// The item of a toolbar copy that carries the given resource menu bar.
const ToolbarItemDesc *ItemWithMenu(const ToolbarItemDesc *items, int count, int menuBar) {
    // MenuBar holds the resource constant, such as MFFTW, while MenuBarHandle is the loaded bar
    // that callbacks expect. The first match wins, and callers must handle null.
    for (int i = 0; i < count; ++i)
        if (items[i].MenuBar == menuBar) return &items[i];
    return nullptr;
}

// UpdateTimeLimits asks this of the begin item only and takes the answer for the whole group of
// fields.
bool HasField(const ToolbarItemDesc &item) { return item.PopupPanelHandle > 0; }

void SetFieldRange(SessionRecord *r, int v, const ToolbarItemDesc &item) {
    SetTimeControlRange(r, v, item.ItemPanel, item.ItemControl);
}

}  // namespace

// Volts per division: the range is split into 5 divisions and divided by the vertical zoom. A
// range of 10 at zoom 2 gives 10 / (5 * 2), shown as "1.00 V/seg" in English. A zoom of 0 counts
// as 1, which avoids a division by zero.
std::string RangeLabelText(const SessionRecord *r, double range, double zoomY) {
    const double zoom = zoomY != 0 ? zoomY : 1.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", range / (5.0 * zoom), Text(r, "В/дел ", "V/seg"));
    return text;
}

void DrawRangeLabel(SessionRecord *r, int k) {
    ViewRecord &view = r->ViewRecords[kViewOscillogram];
    if (k < 0 || k >= view.SlotCount || view.PlotHeight < 1) return;
    SignalSlot &slot = view.Slots[k];
    if (!slot.Signal) return;
    const int panel = view.GraphPanel;
    DeleteGraphPlot(panel, GP_GRAPH, slot.Plots[kRangeLabelEntry].Handle, kGraphRefreshLater);
    slot.Plots[kRangeLabelEntry].Handle = 0;
    const std::string text = RangeLabelText(r, slot.Signal->Range, view.ZoomFactorY);
    const double dt = Timebase(r, 0).SampleInterval;
    const double x = dt * (double(view.FirstPoint) + double(view.VisiblePoints));
    const double y = view.VerticalOffset / 512.0 - (20.0 * k + 40.0) * 1024.0 / (512.0 * view.PlotHeight);
    const int plot = PlotText(panel, GP_GRAPH, x, y, text.c_str(), "", int(slot.Signal->Colour & 0xFFFFFF),
                              int(r->Config.PlotBackground & 0xFFFFFF));
    slot.Plots[kRangeLabelEntry].Handle = plot > 0 ? plot : 0;
}

void LayoutGraphWindow(SessionRecord *r, int v) {
    if (!r || v < 0 || v > kViewHistogram) return;
    ViewRecord &view = r->ViewRecords[v];
    const int panel = view.GraphPanel;
    if (panel <= 0) return;
    int h = 0, w = 0;
    GetPanelAttr(panel, PanelAttr::Height, &h);
    GetPanelAttr(panel, PanelAttr::Width, &w);
    const int m = TopMargin(view);

    // 1. The view toolbar's strip across the top.
    if (view.ViewToolbar[0].HostPanel > 0) SetPanelSize(view.ViewToolbar[0].HostPanel, 32, std::max(1, w));
    ApplyToolbarItemStates(view.ViewToolbar, kViewToolbarItems);

    // 2. Never lower than the strip and one row.
    if (h < m + 32) {
        SetPanelSize(panel, m + 32, std::max(1, w));
        h = m + 32;
    }
    h -= m;

    // 3. Scroll bars: both in the oscillogram, the horizontal one in the spectrum, none in the
    // histogram.
    if (v == kViewOscillogram) {
        PlaceVerticalScrollBar(r, v, m + 1, 40, h + m - 1, w - 40);
        PlaceHorizontalScrollBar(r, v, m + 1, 40, h + m - 1, w - 40);
        h -= 16;
        w -= 16;
    } else if (v == kViewSpectrum) {
        PlaceHorizontalScrollBar(r, v, m + 1, 40, h + m - 1, w - 24);
        h -= 16;
    }
    // The buttons of a bar the view does not have stay out of sight.
    if (v != kViewOscillogram)
        for (int control : {GP_STARTH, GP_STARTH_2, GP_ENDH_2, GP_ENDH})
            SetCtrlAttr(panel, control, CtrlAttr::Visible, 0);
    if (v == kViewHistogram)
        for (int control : {GP_STARTW, GP_STARTW_2, GP_ENDW_2, GP_ENDW})
            SetCtrlAttr(panel, control, CtrlAttr::Visible, 0);

    // 4. The zero-level strip and the graph beside it.
    SetCtrlAttr(panel, GP_PCH, CtrlAttr::Top, m + 1);
    SetCtrlAttr(panel, GP_PCH, CtrlAttr::Left, 40);
    SetCtrlAttr(panel, GP_PCH, CtrlAttr::Width, 51);
    SetCtrlAttr(panel, GP_PCH, CtrlAttr::Height, std::max(1, h - 2));
    SetCtrlAttr(panel, GP_GRAPH, CtrlAttr::Top, m + 1);
    SetCtrlAttr(panel, GP_GRAPH, CtrlAttr::Left, 92);
    SetCtrlAttr(panel, GP_GRAPH, CtrlAttr::Height, std::max(1, h - 2));
    SetCtrlAttr(panel, GP_GRAPH, CtrlAttr::Width, std::max(1, w - 92));

    // 5. The plot area as the graph now has it.
    GetGraphAttr(panel, GP_GRAPH, GraphAttr::PlotAreaTop, &view.PlotTop);
    GetGraphAttr(panel, GP_GRAPH, GraphAttr::PlotAreaLeft, &view.PlotLeft);
    GetGraphAttr(panel, GP_GRAPH, GraphAttr::PlotAreaWidth, &view.PlotWidth);
    GetGraphAttr(panel, GP_GRAPH, GraphAttr::PlotAreaHeight, &view.PlotHeight);

    // 6. The oscillogram's zero-level markers and range labels follow the new height.
    if (v == kViewOscillogram && view.PlotHeight >= 1) {
        for (int k = 0; k < view.SlotCount; ++k) {
            SignalSlot &slot = view.Slots[k];
            if (!slot.Signal || !slot.Signal->Stores[kStoreWaveform].Complete || !slot.Plots[kTraceEntry].Shown)
                continue;
            const double offset = double(view.VerticalOffset) - double(slot.Offset) * view.ZoomFactorY;
            const int top = m + int(std::trunc(offset * view.PlotHeight / 1024.0));
            if (slot.Splitter > 0) SetCtrlAttr(panel, slot.Splitter, CtrlAttr::Top, top);
            DrawRangeLabel(r, k);
        }
    }

    // 7. The cursors.
    RefreshCursors(r, v);
}

// Replaces the bar instead of moving it. The stored handle is cleared before the new bar is
// created, so a failed creation leaves 0 and later updates skip the bar; the buttons are placed
// either way.
void PlaceVerticalScrollBar(SessionRecord *r, int v, int t, int l, int b, int w) {
    ViewRecord &view = r->ViewRecords[v];
    const int panel = view.GraphPanel;
    if (view.VerticalScrollBar > 0) ScrollBar_Discard(panel, view.VerticalScrollBar);
    view.VerticalScrollBar = 0;
    const int bar = ScrollBar_Create(panel, kScrollBarVertical, t + 32, w + l - 16, ScrolH, nullptr);
    if (bar > 0) view.VerticalScrollBar = bar;
    const int x = w + l - 15;
    auto place = [panel](int control, int top, int left) {
        SetCtrlAttr(panel, control, CtrlAttr::Top, top);
        SetCtrlAttr(panel, control, CtrlAttr::Left, left);
    };
    // Two buttons stand above the bar and two below it, in steps of 16 pixels. With t = 33 and b =
    // 399 the bar starts at 65 and is 351 - 65 = 286 long. The rows under the last button are left
    // to the horizontal bar.
    place(GP_STARTH, t + 1, x);
    place(GP_STARTH_2, t + 17, x);
    place(GP_ENDH_2, b - 48, x);
    place(GP_ENDH, b - 32, x);
    // The bar fills the gap between its inner buttons.
    if (bar > 0) ScrollBar_SetAttribute(panel, bar, ScrollBarAttr::Length, std::max(1, (b - 48) - (t + 32)));
    place(GP_TOG_5, t, w + l - 17);
    place(GP_TOG_6, t + 16, w + l - 16);
    place(GP_TOG_7, b - 49, w + l - 16);
    place(GP_TOG_8, b - 33, w + l - 16);
    place(GP_TOG_9, b - 17, w + l - 1);
    // The full vertical span in counts, the same 1024 that the markers and labels are scaled by.
    if (bar > 0) ScrollBar_SetAttribute(panel, bar, ScrollBarAttr::VisiblePart, 1024);
    UpdateScrollBars(r, v);
}

void PlaceHorizontalScrollBar(SessionRecord *r, int v, int t, int l, int b, int w) {
    (void)t;
    ViewRecord &view = r->ViewRecords[v];
    const int panel = view.GraphPanel;
    if (view.HorizontalScrollBar > 0) ScrollBar_Discard(panel, view.HorizontalScrollBar);
    view.HorizontalScrollBar = 0;
    const int bar = ScrollBar_Create(panel, kScrollBarHorizontal, b - 16, l + 30, ScrolW, nullptr);
    if (bar > 0) view.HorizontalScrollBar = bar;
    auto place = [panel](int control, int top, int left) {
        SetCtrlAttr(panel, control, CtrlAttr::Top, top);
        SetCtrlAttr(panel, control, CtrlAttr::Left, left);
    };
    place(GP_STARTW, b - 15, l);
    place(GP_STARTW_2, b - 15, l + 15);
    place(GP_ENDW_2, b - 15, w + l - 46);
    place(GP_ENDW, b - 15, w + l - 31);
    if (bar > 0) ScrollBar_SetAttribute(panel, bar, ScrollBarAttr::Length, std::max(1, (w + l - 46) - (l + 30)));
    place(GP_TOG_1, b - 17, l - 1);
    place(GP_TOG_2, b - 17, l + 14);
    place(GP_TOG_3, b - 17, w + l - 47);
    place(GP_TOG_4, b - 17, w + l - 32);
    if (bar > 0)
        ScrollBar_SetAttribute(panel, bar, ScrollBarAttr::VisiblePart,
                               int(std::min<uint32_t>(view.VisiblePoints, INT32_MAX)));
    UpdateTimeLimits(r, v);
}

void PlaceScrollBars(SessionRecord *r, int v, int t, int l, int b, int w) {
    PlaceHorizontalScrollBar(r, v, t, l, b, w);
    PlaceVerticalScrollBar(r, v, t, l, b, w);
    // Repeats the updates the two placing calls end with, now that both new bars exist.
    UpdateTimeLimits(r, v);
    UpdateScrollBars(r, v);
}

void SetViewAxes(SessionRecord *r, int v) {
    if (!r || v < 0 || v > kViewHistogram) return;
    ViewRecord &view = r->ViewRecords[v];
    const TimebaseRecord &tb = Timebase(r, v);
    const int panel = view.GraphPanel;
    view.DecimationFactor = 1.0;
    view.ZoomFactorX = 1.0;
    view.ZoomFactorY = 1.0;
    view.VisiblePoints = tb.Points;
    view.FirstPoint = 0;
    view.VerticalOffset = 512;
    r->Config.SampleWidth = 8;

    SetAxisScalingMode(panel, GP_GRAPH, graph::kYAxis, graph::kManualScale, (view.VerticalOffset - 1024) / 512.0,
                       view.VerticalOffset / 512.0);
    SetAxisScalingMode(panel, GP_GRAPH, graph::kXAxis, graph::kManualScale, tb.SampleInterval * view.FirstPoint,
                       tb.SampleInterval * (double(view.FirstPoint) + double(view.VisiblePoints)));
    SetAxisScalingMode(panel, GP_GRAPH, graph::kXAxis, graph::kAutoScale, 0, 0);

    auto names = [&](const char *xRu, const char *xEn, const char *yRu, const char *yEn) {
        SetGraphAttr(panel, GP_GRAPH, GraphAttr::XName, Text(r, xRu, xEn));
        SetGraphAttr(panel, GP_GRAPH, GraphAttr::YName, Text(r, yRu, yEn));
    };
    if (v == kViewOscillogram) {
        r->Config.RecordLengthDivisor = 1;
        names("Время, с", "Time, s", "Напряжение, В", "Voltage, V");
        const double longest = (1073741824.0 / r->Config.RecordLengthDivisor) * 1e-6;
        SetCtrlAttr(r->ControlPanel, ARM_TIME, CtrlAttr::MinValue, 2.048e-7);
        SetCtrlAttr(r->ControlPanel, ARM_TIME, CtrlAttr::MaxValue, longest);
    } else if (v == kViewSpectrum) {
        names("Частота, Гц", "Frequency, Hz", "дБм", "dBm");
        SetGraphAttr(panel, GP_GRAPH, GraphAttr::LabelFont, uiDefaultFont().family().toStdString().c_str());
        r->Config.SpectrumWindow = 5;
        r->Config.SpectrumUnits = 2;
        if (const ToolbarItemDesc *w = ItemWithMenu(view.ViewToolbar, kViewToolbarItems, MFFTW))
            MFFTWCallback(w->MenuBarHandle, 8, r, panel);
        if (const ToolbarItemDesc *y = ItemWithMenu(view.ViewToolbar, kViewToolbarItems, MFFTY))
            MFFTYCallback(y->MenuBarHandle, 5, r, panel);
        view.YRangeMin = 0.0;
        view.YRangeMax = 1.0;
        SetAxisScalingMode(panel, GP_GRAPH, graph::kYAxis, graph::kManualScale, 0.0, 1.0);
        NotifyCursorsChanged(r, v);
    } else {
        names("Напряжение, В", "Voltage, V", "Относит.частота варианты,W", "Relative variant frequency,W");
        view.YRangeMin = 0.0;
        view.YRangeMax = 0.1;
        SetAxisScalingMode(panel, GP_GRAPH, graph::kYAxis, graph::kManualScale, 0.0, 0.1);
        const ToolbarItemDesc &segments = view.ViewToolbar[kHistogramSegmentsItem];
        if (segments.ItemPanel > 0) SetCtrlAttr(segments.ItemPanel, segments.ItemControl, CtrlAttr::MaxValue, 100);
        NotifyCursorsChanged(r, v);
    }
}

void UpdateTimeLimits(SessionRecord *r, int v) {
    if (!r || v < 0 || v > kViewHistogram) return;
    ViewRecord &view = r->ViewRecords[v];
    const uint32_t n = Timebase(r, v).Points;
    if (view.FirstPoint < 0 || uint32_t(view.FirstPoint) >= n) {
        // A window past the end of a shortened record starts again at its beginning.
        view.FirstPoint = 0;
        view.VisiblePoints = std::min(view.VisiblePoints, n);
    } else if (n - uint32_t(view.FirstPoint) < view.VisiblePoints) {
        view.VisiblePoints = n - uint32_t(view.FirstPoint);
    }
    if (view.VisiblePoints == 0 && n > 0) view.VisiblePoints = std::min<uint32_t>(n, 1);
    // Exactly 1.0 for the whole record, which the time base takes for an unzoomed view.
    view.ZoomFactorX = HorizontalZoom(view.FirstPoint, view.VisiblePoints, n);
    if (view.HorizontalScrollBar > 0) {
        const int panel = view.GraphPanel;
        const int bar = view.HorizontalScrollBar;
        ScrollBar_SetAttribute(panel, bar, ScrollBarAttr::Maximum, int(std::min<uint32_t>(n, INT32_MAX)));
        ScrollBar_SetAttribute(panel, bar, ScrollBarAttr::VisiblePart,
                               int(std::min<uint32_t>(view.VisiblePoints, INT32_MAX)));
        ScrollBar_SetAttribute(panel, bar, ScrollBarAttr::Position, view.FirstPoint);
    }
    SetTimeTableRange(r, v);
    if (v != kViewOscillogram) return;

    for (int k = 0; k < view.SlotCount; ++k) {
        const SignalSlot &slot = view.Slots[k];
        if (!slot.Signal || slot.Signal->Type != SignalTypeM) continue;
        for (int formulaPanel : {slot.FormulaPanel, slot.FormulaFunctionPanel})
            if (formulaPanel > 0)
                SetCtrlAttr(formulaPanel, kFormulaAveragingControl, CtrlAttr::MaxValue, double(view.VisiblePoints));
    }
    const ToolbarItemDesc *ms = r->MeasureSettingItemsCopy;
    if (HasField(ms[kMeasureBeginItem])) {
        SetFieldRange(r, 0, ms[kMeasureBeginItem]);
        SetFieldRange(r, 0, ms[kMeasureEndItem]);
        const int row = std::clamp(r->CurrentMeasureRow, 0, kMeasureRows - 1);
        // As code (panel 0): every row follows its own mode.
        RunMenuItem(ms[kMeasureRegionItem].MenuBarHandle, r->MeasureRows[0][row].RegionMode + 3, 0);
    }
    const ToolbarItemDesc *ps = r->PulseSettingItemsCopy;
    if (HasField(ps[kPulseBeginItem])) {
        SetFieldRange(r, 0, ps[kPulseBeginItem]);
        SetFieldRange(r, 0, ps[kPulseEndItem]);
        SetFieldRange(r, 0, ps[kPulseDurationItem]);
        RunMenuItem(ps[kPulseRegionItem].MenuBarHandle, r->PulseRegion.RegionMode + 3, r->PulseSettingPanel);
    }
    const ToolbarItemDesc *hs = r->ViewRecords[kViewHistogram].ViewToolbar;
    if (HasField(hs[kHistogramBeginItem])) {
        SetFieldRange(r, 0, hs[kHistogramBeginItem]);
        SetFieldRange(r, 0, hs[kHistogramEndItem]);
        RunMenuItem(hs[kHistogramRegionItem].MenuBarHandle,
                    r->ViewRecords[kViewHistogram].HistogramRegion.RegionMode + 3,
                    r->ViewRecords[kViewHistogram].GraphPanel);
    }
}

// Limits a field to the record's length in steps of one sample: 1000 points at 1e-6 give 0 to
// 0.001.
void SetTimeControlRange(SessionRecord *r, int v, int panel, int control) {
    if (!r || panel <= 0) return;
    const TimebaseRecord &tb = Timebase(r, v);
    SetCtrlAttr(panel, control, CtrlAttr::MaxValue, tb.SampleInterval * double(tb.Points));
    SetCtrlAttr(panel, control, CtrlAttr::MinValue, 0.0);
    SetCtrlAttr(panel, control, CtrlAttr::Increment, tb.SampleInterval);
}

// Gives the cursor table the same limits as SetTimeControlRange gives a field. Does not check r or
// v; UpdateTimeLimits does so before calling.
void SetTimeTableRange(SessionRecord *r, int v) {
    const int table = r->ViewRecords[v].CursorTablePanel;
    if (table <= 0) return;
    const TimebaseRecord &tb = Timebase(r, v);
    for (int column : {1, 2}) {
        SetTableCellAttr(table, PCR_TABX, 1, column, CellAttr::MaxValue, tb.SampleInterval * double(tb.Points));
        SetTableCellAttr(table, PCR_TABX, 1, column, CellAttr::MinValue, 0.0);
        SetTableCellAttr(table, PCR_TABX, 1, column, CellAttr::Increment, tb.SampleInterval);
    }
}

// Rows are 27 pixels high. For 3 rows and a width of 200 the outer panel becomes 83 by 214 and the
// inner one 81 by 199 (height by width), with control 2 at column 197.
void SizeSlotPanel(SessionRecord *r, int panel, int inner, int rows, int width, const char *title) {
    SetPanelSize(panel, rows * 27 + 2, width + 14);
    SetPanelSize(inner, std::max(1, rows * 27), std::max(1, width - 1));
    SetCtrlAttr(panel, 2, CtrlAttr::Left, width - 3);
    // The panel's callbacks receive this session pointer, so the record must outlive the panel.
    SetPanelAttr(panel, PanelAttr::CallbackData, static_cast<void *>(r));
    if (!title || !*title) {
        SetPanelAttr(panel, PanelAttr::TitleBarVisible, 0);
    } else {
        SetPanelAttr(panel, PanelAttr::TitleBarVisible, 1);
        SetPanelAttr(panel, PanelAttr::Title, title);
    }
}

// Works on control 2 of whatever panel it is given, without asking for the resource as CloseGPanel
// does, so the caller must pass a pane laid out that way.
void FitPaneTable(void *, int panel) {
    int h = 0, w = 0;
    GetPanelAttr(panel, PanelAttr::Height, &h);
    GetPanelAttr(panel, PanelAttr::Width, &w);
    // A pane squeezed below the strip is grown back to 32, which leaves its table the minimum
    // height of 1.
    if (h < 32) {
        h = 32;
        SetPanelSize(panel, h, std::max(1, w));
    }
    SetCtrlAttr(panel, 2, CtrlAttr::Top, 32);
    SetCtrlAttr(panel, 2, CtrlAttr::Width, std::max(1, w));
    SetCtrlAttr(panel, 2, CtrlAttr::Height, std::max(1, h - 32));
}

// The size callback of the graph panels and of the panes of the instrument column: a graph panel
// lays its view out again; a pane keeps a 32-pixel strip for its toolbar and its table, tree or
// text box fills the rest.
int CloseGPanel(int panel, int, int event, void *callbackData, int, int) {
    // Only size changes are handled; other events, closing included, pass through with 0.
    if (event != kEvPanelSize) return 0;
    SessionRecord *record = GetSessionFromPanel(callbackData, panel);
    if (!record) return 0;
    const int view = GetViewIndexFromPanel(record, panel);
    // A negative index means the panel is no graph panel, so it is treated as a pane below.
    if (view >= 0) {
        LayoutGraphWindow(record, view);
        return 0;
    }
    int h = 0, w = 0, resource = 0;
    GetPanelAttr(panel, PanelAttr::Height, &h);
    GetPanelAttr(panel, PanelAttr::Width, &w);
    GetPanelAttr(panel, PanelAttr::ResourceId, &resource);
    if (h < 32) {
        h = 32;
        SetPanelSize(panel, h, std::max(1, w));
    }
    // The minimum height above holds for any other panel too, but only in these four is control 2
    // the one to stretch.
    if (resource == MSR || resource == IMP || resource == TST || resource == LOG) {
        SetCtrlAttr(panel, 2, CtrlAttr::Top, 32);
        SetCtrlAttr(panel, 2, CtrlAttr::Width, std::max(1, w));
        SetCtrlAttr(panel, 2, CtrlAttr::Height, std::max(1, h - 32));
    }
    return 0;
}
