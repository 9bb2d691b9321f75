// The plotters of the three views and the redraw that calls them.
#include "views/plotting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/pulse_analysis.h"
#include "analysis/pulse_extra.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/analysis/analysis.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"
#include "views/graph_layout.h"
#include "views/later_routines.h"
#include "views/sample_access.h"

namespace {

constexpr int kNavigatorGraph = HST_GRAPH;

// The trace a redraw has just plotted, while it plots the same signal's overview: when the
// overview reads the very same samples, it copies the trace's reduced form instead of reading them.
struct JustPlotted {
    const SignalRecord *signal = nullptr;
    const double *samples = nullptr;
    int64_t count = 0;
    double factor = 0.0;
    int panel = 0, plot = 0;
};
JustPlotted g_trace;
constexpr int kHistogramBinsItem = 11;
// Sample offset within each group of four that calibration part 0 to 3 takes: part 1 gets samples
// 2, 6, 10 and so on, part 2 gets 1, 5, 9.
constexpr int kCalibrationOffsets[4] = {0, 2, 1, 3};
// Control that shows the level of calibration part 0 to 3, in the same index order as the offsets
// above.
constexpr int kCalibrationIndicators[4] = {36, 35, 34, 33};
constexpr int kPulseDrawPointsItem = 5, kPulseDrawPhaseItem = 9, kPulseDrawDelayItem = 17;
constexpr const char *kLabelFont = "NIAppMetaFont";

// Falls back to the layout's constant while the view has no window node.
int TopMargin(const ViewRecord &view) { return view.WindowNode ? view.WindowNode->TopMargin : kGraphTopMargin; }

// Keeps the low 24 bits, the 0xRRGGBB part.
int Colour(uint32_t c) { return int(c & 0xFFFFFF); }

// The time view divides by Range and scales by PlotHeight, so both must be usable before a trace
// is drawn.
bool Scalable(const SignalRecord *s, const ViewRecord &view) {
    return std::isfinite(s->Range) && s->Range > 0.0 && view.PlotHeight >= 1;
}

// A store is drawn only if it was filled under the present time base. The step is compared
// exactly, since positions on the x axis are computed from the time base and not from the store.
bool MatchesTimebase(const SampleStore &store, const TimebaseRecord &tb) {
    return store.Points == tb.Points && store.Step == tb.SampleInterval;
}

// The histogram's bins: the value of the view toolbar's field, within 1..100.
int HistogramBins(SessionRecord *r) {
    const ToolbarItemDesc &item = r->ViewRecords[kViewHistogram].ViewToolbar[kHistogramBinsItem];
    int bins = r->Config.HistogramBins;
    double v = 0.0;
    if (item.PopupPanelHandle > 0 && GetCtrlValue(item.PopupPanelHandle, 2, &v) == 0 && std::isfinite(v))
        bins = int(std::lround(v));
    bins = std::clamp(bins, 1, 100);
    r->Config.HistogramBins = bins;
    return bins;
}

// The four interleaved parts of the window while a calibration runs. Part n takes the samples
// whose index in the record is 0, 2, 1, 3 (mod 4) for n = 1..4, wherever the window starts: where
// it starts in the window (its lane, the window index mod 4) and how many samples it has; its
// sub-trace is drawn when its switch is on and the trace can be drawn.
struct CalibrationParts {
    int64_t start[4] = {}, count[4] = {};
    bool drawn[4] = {};
    unsigned lanes = 0;  // the lanes of the parts drawn
};

CalibrationParts PlanCalibrationParts(const SignalSlot &slot, int64_t count, int64_t first, bool drawable) {
    CalibrationParts p;
    for (int part = 0; part < 4; ++part) {
        p.start[part] = ((kCalibrationOffsets[part] - first) % 4 + 4) % 4;
        p.count[part] = p.start[part] < count ? (count - p.start[part] + 3) / 4 : 0;
        p.drawn[part] = drawable && slot.Plots[kPlotCalibrationFirst + part].Shown && p.count[part] > 0;
        if (p.drawn[part]) p.lanes |= 1u << p.start[part];
    }
    return p;
}

// The readings of the ADC calibration over the visible samples: their mean into CACP_VALUE and,
// for each part, the running mean of the part's samples into its indicator; all four readings
// are taken whatever the part switches, which decide only which sub-traces are drawn. The
// sub-traces were reduced with the trace (prepared) and their samples' sum came with them
// (sum, null when nothing was prepared).
void CalibrationReadings(SessionRecord *r, SignalSlot &slot, const double *samples, int64_t count,
                         const CalibrationParts &parts, const double *sum, double gain, double offset, double x0,
                         double step) {
    const int adc = r->CalAdcPanel;
    double mean = 0.0;
    if (sum) mean = *sum / double(count);
    else Mean(samples, count, &mean);
    if (adc > 0) SetCtrlValue(adc, CACP_VALUE, mean);
    const int panel = r->ViewRecords[kViewOscillogram].GraphPanel;
    for (int part = 0; part < 4; ++part) {
        const int64_t n = parts.count[part], start = parts.start[part];
        if (n <= 0) continue;
        // The running mean m := (m + x) / 2 from the part's first sample: every step halves what
        // came before, so the last 64 samples hold all of it that a double can carry.
        const int64_t from = std::max<int64_t>(0, n - 64);
        double m = samples[start + 4 * from];
        for (int64_t i = from; i < n; ++i) m = (m + samples[start + 4 * i]) / 2.0;
        if (adc > 0) SetCtrlValue(adc, kCalibrationIndicators[part], m);
        if (!parts.drawn[part] || !sum) continue;
        SlotPlot &entry = slot.Plots[kPlotCalibrationFirst + part];
        int colour = Colour(slot.Signal ? slot.Signal->Colour : 0xFFFFFF);
        if (adc > 0) GetCtrlValue(adc, CACP_COLOR_1 + part, &colour);
        DeletePlot(r, panel, GP_GRAPH, &entry.Handle);
        const int h = PlotPreparedWaveform(panel, GP_GRAPH, int(start), gain, offset, x0, step, graph::kPlotThinLine, 0,
                                           graph::kLineSolid, 1, colour);
        entry.Handle = h > 0 ? h : 0;
    }
}

}  // namespace

int FindSignalSlot(const SessionRecord *r, int view, const SignalRecord *signal) {
    if (!r || !signal || view < 0 || view > kViewHistogram) return -1;
    const ViewRecord &v = r->ViewRecords[view];
    for (int k = 0; k < v.SlotCount && k < kMaxViewSlots; ++k)
        if (v.Slots[k].Signal == signal) return k;
    return -1;
}

// The handle is zeroed even when there is no panel, so a stale number cannot later delete some
// other plot. The deletion asks for a delayed refresh; the change shows once the caller refreshes
// the graph.
void DeletePlot(SessionRecord *, int panel, int control, int32_t *handle) {
    if (!handle) return;
    if (*handle > 0 && panel > 0) DeleteGraphPlot(panel, control, *handle, kGraphRefreshLater);
    *handle = 0;
}

void DeleteSlotPlots(SessionRecord *r, int view, int slot) {
    if (!r || view < 0 || view > kViewHistogram) return;
    ViewRecord &v = r->ViewRecords[view];
    const int panel = v.GraphPanel;
    if (slot < 0) {
        if (v.NavigatorPanel > 0) DeleteGraphPlot(v.NavigatorPanel, kNavigatorGraph, -1, kGraphRefreshLater);
        if (panel > 0) DeleteGraphPlot(panel, GP_GRAPH, -1, kGraphRefreshLater);
        for (int k = 0; k < v.SlotCount && k < kMaxViewSlots; ++k) {
            SignalSlot &s = v.Slots[k];
            if (s.Splitter > 0 && panel > 0) SetCtrlAttr(panel, s.Splitter, CtrlAttr::Visible, 0);
            for (SlotPlot &p : s.Plots) p.Handle = 0;
            s.OverviewPlot = 0;
        }
        v.OverviewRectangle = 0;
        v.ScaleLabelPlot = 0;
    } else if (slot < v.SlotCount && slot < kMaxViewSlots) {
        SignalSlot &s = v.Slots[slot];
        for (SlotPlot &p : s.Plots) DeletePlot(r, panel, GP_GRAPH, &p.Handle);
        if (s.Splitter > 0 && panel > 0) SetCtrlAttr(panel, s.Splitter, CtrlAttr::Visible, 0);
    }
    if (v.NavigatorPanel > 0) RefreshGraph(v.NavigatorPanel, kNavigatorGraph);
}

void DeleteOverviewPlots(SessionRecord *r, int view, int slot) {
    if (!r || view != kViewOscillogram) return;
    ViewRecord &v = r->ViewRecords[kViewOscillogram];
    const int nav = v.NavigatorPanel;
    if (slot < 0) {
        if (nav > 0) DeleteGraphPlot(nav, kNavigatorGraph, -1, kGraphRefreshLater);
        for (int k = 0; k < v.SlotCount && k < kMaxViewSlots; ++k) v.Slots[k].OverviewPlot = 0;
        v.OverviewRectangle = 0;
    } else if (slot < v.SlotCount && slot < kMaxViewSlots) {
        DeletePlot(r, nav, kNavigatorGraph, &v.Slots[slot].OverviewPlot);
    }
    if (nav > 0) RefreshGraph(nav, kNavigatorGraph);
}

void RedrawView(SessionRecord *r, int view, SignalRecord *signal) {
    if (!r || view < 0 || view > kViewHistogram) return;
    ViewRecord &v = r->ViewRecords[view];
    if (v.SlotCount <= 0) return;
    if (!signal) DeleteSlotPlots(r, view, -1);
    if (r->NoRedraw) {
        if (v.GraphPanel > 0) RefreshGraph(v.GraphPanel, GP_GRAPH);
        return;
    }
    if (view == kViewHistogram && !signal) {
        v.HistogramXMin = 100.0;
        v.HistogramXMax = -100.0;
        if (v.GraphPanel > 0) ClearAxisItems(v.GraphPanel, GP_GRAPH, graph::kXAxis);
    }
    // The signals are taken now and each one's slot is found again before it is drawn: nested
    // events (the histogram's busy state among them) may change the slots meanwhile.
    std::vector<SignalRecord *> list;
    for (int k = 0; k < v.SlotCount && k < kMaxViewSlots; ++k)
        if (v.Slots[k].Signal && (!signal || v.Slots[k].Signal == signal)) list.push_back(v.Slots[k].Signal);
    for (SignalRecord *s : list) {
        const int slot = FindSignalSlot(r, view, s);
        if (slot < 0) continue;
        if (signal) DeleteSlotPlots(r, view, slot);
        if (view == kViewOscillogram) PlotTimeSignal(r, s);
        else if (view == kViewSpectrum) PlotSpectrum(r, s);
        else PlotHistogram(r, s);
    }
    if (v.GraphPanel > 0) RefreshGraph(v.GraphPanel, GP_GRAPH);
    ProcessSystemEvents();
    RefreshCursors(r, view);
}

void PlotTimeSignal(SessionRecord *r, SignalRecord *s) {
    if (!r || !s) return;
    ViewRecord &view = r->ViewRecords[kViewOscillogram];
    const TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
    const int panel = view.GraphPanel;
    const double dt = tb.SampleInterval;
    const double T = dt * double(view.VisiblePoints) / 10.0;
    const int k = FindSignalSlot(r, kViewOscillogram, s);
    if (!s->Stores[kStoreWaveform].Complete || k < 0 || panel <= 0) return;
    SignalSlot &slot = view.Slots[k];

    SetAxisScalingMode(panel, GP_GRAPH, graph::kYAxis, graph::kManualScale, (view.VerticalOffset - 1024) / 512.0,
                       view.VerticalOffset / 512.0);
    view.RequestCount = view.VisiblePoints;
    // Windows read from a file go into one working block that is kept from one redraw to the
    // next, so that scrolling a long record does not map fresh memory on every redraw.
    static double *workBlock = nullptr;
    double *samples = workBlock;
    workBlock = nullptr;
    int64_t count = view.RequestCount;
    double factor = 1.0;
    // The calibration readings are taken even where the trace cannot be drawn.
    const bool calibrating = r->CalibrationMode && s == r->CurrentChannelSignal;
    const bool drawable = Scalable(s, view);
    if (MatchesTimebase(s->Stores[kStoreWaveform], tb) && (drawable || calibrating) &&
        GetSampleRange(r, s, kStoreWaveform, 0, view.FirstPoint, &count, &factor, &samples)) {
        view.DecimationFactor = factor;
        view.RequestCount = uint32_t(count);
        const double gain = drawable ? view.ZoomFactorY / s->Range : 0.0;
        const double offset = view.ZoomFactorY * slot.Offset / 512.0;
        const double x0 = dt * view.FirstPoint;
        const bool trace = drawable && slot.Plots[kPlotTrace].Shown;
        // While a calibration runs, the trace and the sub-traces of the parts are reduced in one
        // pass over the window, and the sum of its samples for the mean comes with them.
        CalibrationParts parts;
        double sum = 0.0;
        bool prepared = false;
        if (calibrating) {
            parts = PlanCalibrationParts(slot, count, view.FirstPoint, drawable);
            if (parts.lanes) {
                if (trace) DeletePlot(r, panel, GP_GRAPH, &slot.Plots[kPlotTrace].Handle);
                for (int part = 0; part < 4; ++part)
                    if (parts.drawn[part])
                        DeletePlot(r, panel, GP_GRAPH, &slot.Plots[kPlotCalibrationFirst + part].Handle);
                prepared = PrepareInterleavedWaveform(panel, GP_GRAPH, samples, int(count), trace ? 1 : 0,
                                                      int(parts.lanes), &sum) == kUiOk;
            }
        }
        if (trace) {
            DeletePlot(r, panel, GP_GRAPH, &slot.Plots[kPlotTrace].Handle);
            // A window straight out of the memory buffer is plotted as a window of the whole
            // record with the store's revision: the graph then draws the next zoom or scroll of
            // the same samples from what it kept, without reading them again.
            const SampleStore &store = s->Stores[kStoreWaveform];
            const int64_t total = std::min<int64_t>(store.Points, MaxInMemoryPoints);
            const bool inBuffer = factor == 1.0 && store.Buffer && samples == store.Buffer + view.FirstPoint &&
                                  view.FirstPoint >= 0 && view.FirstPoint + count <= total;
            const int h =
                prepared   ? PlotPreparedWaveform(panel, GP_GRAPH, -1, gain, offset, x0, factor * dt,
                                                  graph::kPlotThinLine, 0, graph::kLineSolid, 1, Colour(s->Colour))
                : inBuffer ? PlotRecordWindow(panel, GP_GRAPH, store.Buffer, total, store.Revision, view.FirstPoint,
                                              int(count), gain, offset, x0, dt, graph::kPlotThinLine, 0,
                                              graph::kLineSolid, 1, Colour(s->Colour))
                           : PlotWaveform(panel, GP_GRAPH, samples, int(count), gain, offset, x0, factor * dt,
                                          graph::kPlotThinLine, 0, graph::kLineSolid, 1, Colour(s->Colour));
            slot.Plots[kPlotTrace].Handle = h > 0 ? h : 0;
            for (int kind = 0; kind < 2; ++kind) {
                SlotPlot &peaks = slot.Plots[kPlotUpperPeaks + kind];
                if (!peaks.Shown) continue;
                DeletePlot(r, panel, GP_GRAPH, &peaks.Handle);
                peaks.Handle = PlotPeakPoints(r, kViewOscillogram, k, samples, count, kind);
            }
            if (r->PaneShown[kPanePulse]) {
                if (s == r->PulseRegion.Signal) PlotPulseMarks(r, s, -1);
                if (s == r->PulseReference) {
                    PlotPulseMarks(r, s, 1);
                    PlotPulseMarks(r, s, 2);
                }
            }
            if (view.ZoomToolbar[kZoomItemNavigator].State) {
                g_trace = {s, samples, count, factor, panel, slot.Plots[kPlotTrace].Handle};
                PlotOverview(r, kViewOscillogram, s);
                g_trace = {};
            }
        }
        // The calibration's readings and sub-traces, after the trace.
        if (calibrating)
            CalibrationReadings(r, slot, samples, count, parts, prepared ? &sum : nullptr, gain, offset, x0,
                                4.0 * factor * dt);
        // The range label and the zero-level marker.
        if (drawable) DrawRangeLabel(r, k);
        if (drawable && slot.Splitter > 0) {
            const int top =
                int(std::trunc((view.VerticalOffset - view.ZoomFactorY * slot.Offset) * view.PlotHeight / 1024.0)) +
                TopMargin(view);
            SetCtrlAttr(panel, slot.Splitter, CtrlAttr::Top, top);
            SetCtrlAttr(panel, slot.Splitter, CtrlAttr::Visible, slot.Plots[kPlotTrace].Shown ? 1 : 0);
        }
    }
    // The time scale and the x axis, whatever the read gave.
    double perDivision = T;
    const std::string scale = FormatNumber(2, &perDivision, 3, Text(r, "с/дел", "s/seg"));
    DeletePlot(r, panel, GP_GRAPH, &view.ScaleLabelPlot);
    const double right = dt * (double(view.FirstPoint) + double(view.VisiblePoints));
    const int label = PlotText(panel, GP_GRAPH, right, (view.VerticalOffset - 1024) / 512.0, scale.c_str(), kLabelFont,
                               0xFFFFFF, Colour(r->Config.PlotBackground));
    view.ScaleLabelPlot = label > 0 ? label : 0;
    if (right > dt * view.FirstPoint - T / 100.0)
        SetAxisScalingMode(panel, GP_GRAPH, graph::kXAxis, graph::kManualScale, dt * view.FirstPoint - T / 100.0,
                           right);
    // A block of the caller's own is kept for the next redraw; the memory buffer is not ours.
    if (samples && !IsSignalMemory(r, samples)) workBlock = samples;
}

void PlotSpectrum(SessionRecord *r, SignalRecord *s) {
    if (!r || !s) return;
    ViewRecord &view = r->ViewRecords[kViewSpectrum];
    const TimebaseRecord &tb = r->Config.Timebases[kViewSpectrum];
    const int panel = view.GraphPanel;
    const int k = FindSignalSlot(r, kViewSpectrum, s);
    if (k < 0 || panel <= 0 || !s->Stores[kStoreSpectrum].Complete || !view.Slots[k].Plots[kPlotTrace].Shown) return;
    SignalSlot &slot = view.Slots[k];
    const double df = tb.SampleInterval;
    view.RequestCount = view.VisiblePoints;
    double *samples = nullptr;
    int64_t count = view.RequestCount;
    double factor = 1.0;
    if (MatchesTimebase(s->Stores[kStoreSpectrum], tb) &&
        GetSampleRange(r, s, kStoreSpectrum, 0, view.FirstPoint, &count, &factor, &samples)) {
        view.DecimationFactor = factor;
        DeletePlot(r, panel, GP_GRAPH, &slot.Plots[kPlotTrace].Handle);
        const int h = PlotWaveform(panel, GP_GRAPH, samples, int(count), 1.0, 0.0, df * view.FirstPoint, factor * df,
                                   graph::kPlotThinLine, 0, graph::kLineSolid, 1, Colour(s->Colour));
        slot.Plots[kPlotTrace].Handle = h > 0 ? h : 0;
        if (view.CursorToolbar[kCursorItemPeaks].State) {
            double mx = 0.0, mn = 0.0;
            int64_t mi = 0, ni = 0;
            MaxMin1D(samples, count, &mx, &mi, &mn, &ni);
            double f = factor * df * double(mi) + df * view.FirstPoint;
            const double x = f + 2.0 * factor * df;
            std::string text = FormatNumber(2, &f, 1, Text(r, "Гц", "Hz"));
            std::string unit;
            GetGraphAttr(panel, GP_GRAPH, GraphAttr::YName, &unit);
            double value = mx;
            text += "; " + FormatNumber(0, &value, 2, unit.c_str());
            DeletePlot(r, panel, GP_GRAPH, &slot.Plots[kPlotRangeLabel].Handle);
            const int t = PlotText(panel, GP_GRAPH, x, mx, text.c_str(), kLabelFont, Colour(s->Colour),
                                   Colour(r->Config.PlotBackground));
            slot.Plots[kPlotRangeLabel].Handle = t > 0 ? t : 0;
        }
    }
    ReleaseSampleBlock(r, &samples);
}

void PlotHistogram(SessionRecord *r, SignalRecord *s) {
    if (!r || !s) return;
    ViewRecord &view = r->ViewRecords[kViewHistogram];
    const int panel = view.GraphPanel;
    const int k = FindSignalSlot(r, kViewHistogram, s);
    if (k < 0 || panel <= 0 || !s->Stores[kStoreWaveform].Complete || !view.Slots[k].Plots[kPlotTrace].Shown) return;
    const TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
    const double dt = tb.SampleInterval;
    const int bins = HistogramBins(r);
    if (!(dt > 0.0)) return;
    const int64_t first = std::llround(view.HistogramRegion.From / dt);
    const int64_t last = std::llround(view.HistogramRegion.To / dt);
    const int64_t n = last - first;
    if (n <= 0 || first < 0) return;
    // The busy state; a redraw outside a run or an analysis gives it back when done.
    const bool ownStage = r->RunningFlag.load() == 0;
    char text[128];
    std::snprintf(text, sizeof text, Text(r, "Построение гистограммы %s", "%s histogram building "), s->Name.c_str());
    BeginStage(r, StageHistogram, uint32_t(std::min<int64_t>(n, UINT32_MAX)), text, Colour(s->Colour));
    double *samples = nullptr;
    int64_t count = n;
    double factor = 1.0;
    const int slotNow = FindSignalSlot(r, kViewHistogram, s);
    if (slotNow >= 0 && MatchesTimebase(s->Stores[kStoreWaveform], tb) &&
        GetSampleRange(r, s, kStoreWaveform, 1, first, &count, &factor, &samples) && count > 0) {
        SignalSlot &slot = view.Slots[slotNow];
        double mx = 0.0, mn = 0.0;
        int64_t mi = 0, ni = 0;
        MaxMin1D(samples, count, &mx, &mi, &mn, &ni);
        view.HistogramXMin = std::min(view.HistogramXMin, mn);
        view.HistogramXMax = std::max(view.HistogramXMax, mx);
        std::vector<int64_t> counts(size_t(bins), 0);
        std::vector<double> centres(size_t(bins), 0.0), p(size_t(bins), 0.0);
        int used = bins;
        if (mx > mn) {
            Histogram(samples, count, mn, mx, counts.data(), centres.data(), bins);
        } else {
            // A constant signal: one bar at its value.
            used = 1;
            counts[0] = count;
            centres[0] = mn;
        }
        double top = 0.0;
        for (int i = 0; i < used; ++i) {
            p[size_t(i)] = double(counts[size_t(i)]) / double(count);
            top = std::max(top, p[size_t(i)]);
        }
        DeletePlot(r, panel, GP_GRAPH, &slot.Plots[kPlotTrace].Handle);
        const int frequency = std::max(1, int((mx - mn) * bins));
        const int h = PlotXY(panel, GP_GRAPH, centres.data(), p.data(), used, graph::kPlotVerticalBar,
                             graph::kPointEmptySquare, graph::kLineSolid, frequency, Colour(s->Colour));
        slot.Plots[kPlotTrace].Handle = h > 0 ? h : 0;
        if (top > view.YRangeMax) view.YRangeMax = top + 0.1;
        SetAxisScalingMode(panel, GP_GRAPH, graph::kYAxis, graph::kManualScale, 0.0, view.YRangeMax);
        double lo = view.HistogramXMin, hi = view.HistogramXMax;
        if (!(hi > lo)) {
            lo -= 0.5;
            hi += 0.5;
        }
        SetAxisScalingMode(panel, GP_GRAPH, graph::kXAxis, graph::kManualScale, lo, hi);
        for (int i = 0; i < used; ++i) {
            double c = centres[size_t(i)];
            const std::string label = FormatNumber(2, &c, 1, "");
            InsertAxisItem(panel, GP_GRAPH, graph::kXAxis, centres[size_t(i)], label.c_str());
        }
    }
    ReleaseSampleBlock(r, &samples);
    if (ownStage) {
        r->RunningFlag = 0;
        EndStage(r);
    }
}

void PlotOverview(SessionRecord *r, int viewIndex, SignalRecord *signal) {
    if (!r || viewIndex < 0 || viewIndex > kViewSpectrum) return;
    ViewRecord &view = r->ViewRecords[viewIndex];
    const int nav = view.NavigatorPanel;
    if (nav <= 0) return;
    if (viewIndex != kViewOscillogram && !view.ZoomToolbar[kZoomItemNavigator].State) return;
    const TimebaseRecord &tb = r->Config.Timebases[viewIndex];
    const int store = viewIndex == kViewOscillogram ? kStoreWaveform : kStoreSpectrum;
    const double dt = tb.SampleInterval;
    DeletePlot(r, nav, kNavigatorGraph, &view.OverviewRectangle);
    // The strip's own factor; the view's DecimationFactor stays the trace's.
    double factor = 1.0;
    for (int k = 0; k < view.SlotCount && k < kMaxViewSlots; ++k) {
        SignalSlot &slot = view.Slots[k];
        SignalRecord *s = slot.Signal;
        if (!s || (signal && s != signal)) continue;
        DeletePlot(r, nav, kNavigatorGraph, &slot.OverviewPlot);
        if (!s->Stores[store].Complete || !slot.Plots[kPlotTrace].Shown || !MatchesTimebase(s->Stores[store], tb))
            continue;
        if (viewIndex == kViewOscillogram && !(std::isfinite(s->Range) && s->Range > 0.0)) continue;
        double *samples = nullptr;
        int64_t count = tb.Points;
        double f = 1.0;
        // The whole record: never interpolated.
        const int32_t interpolation = r->Config.InterpolationOn;
        r->Config.InterpolationOn = 0;
        const int32_t ok = GetSampleRange(r, s, store, 0, 0, &count, &f, &samples);
        r->Config.InterpolationOn = interpolation;
        if (ok) {
            factor = f;
            SetAxisScalingMode(nav, kNavigatorGraph, graph::kYAxis, graph::kManualScale, -view.ZoomFactorY,
                               view.ZoomFactorY);
            const double gain = viewIndex == kViewOscillogram ? view.ZoomFactorY / s->Range : 1.0;
            const double offset = view.ZoomFactorY * slot.Offset / 512.0;
            // The trace plotted just now from the very same samples lends its reduced form.
            const bool same = g_trace.signal == s && g_trace.samples == samples && g_trace.count == count &&
                              g_trace.factor == f && g_trace.plot > 0;
            // A whole record in the memory buffer is plotted with its revision, so that the strip
            // is drawn again from what the navigator kept while the trace is zoomed or scrolled.
            const SampleStore &st = s->Stores[store];
            const bool inBuffer = store == kStoreWaveform && f == 1.0 && st.Buffer && samples == st.Buffer &&
                                  count <= std::min<int64_t>(st.Points, MaxInMemoryPoints);
            const int h =
                same ? PlotWaveformAgain(nav, kNavigatorGraph, g_trace.panel, GP_GRAPH, g_trace.plot, gain, offset, 0.0,
                                         f * dt, graph::kPlotThinLine, 0, graph::kLineSolid, 1, Colour(s->Colour))
                : inBuffer
                    ? PlotRecordWindow(nav, kNavigatorGraph, st.Buffer, count, st.Revision, 0, int(count), gain, offset,
                                       0.0, dt, graph::kPlotThinLine, 0, graph::kLineSolid, 1, Colour(s->Colour))
                    : PlotWaveform(nav, kNavigatorGraph, samples, int(count), gain, offset, 0.0, f * dt,
                                   graph::kPlotThinLine, 0, graph::kLineSolid, 1, Colour(s->Colour));
            slot.OverviewPlot = h > 0 ? h : 0;
        }
        ReleaseSampleBlock(r, &samples);
    }
    double box[4];
    OverviewWindow(r, viewIndex, factor, box);
    const int h = PlotRectangle(nav, kNavigatorGraph, box[0], box[1], box[2], box[3], 0xFFFFFF, kUiTransparent);
    view.OverviewRectangle = h > 0 ? h : 0;
    RefreshGraph(nav, kNavigatorGraph);
}

void OverviewWindow(const SessionRecord *r, int viewIndex, double factor, double box[4]) {
    const ViewRecord &view = r->ViewRecords[viewIndex];
    const double dt = r->Config.Timebases[viewIndex].SampleInterval;
    const double y = viewIndex == kViewOscillogram ? 1.0 : view.ZoomFactorY;
    box[0] = dt * view.FirstPoint - factor * dt;
    box[1] = y * (view.VerticalOffset - 1024) / 512.0;
    box[2] = dt * (double(view.FirstPoint) + double(view.VisiblePoints)) + factor * dt;
    box[3] = y * view.VerticalOffset / 512.0;
}

int PlotPeakPoints(SessionRecord *r, int viewIndex, int k, const double *samples, int64_t count, int kind) {
    if (!r || !samples || count < 3 || viewIndex < 0 || viewIndex > kViewSpectrum) return 0;
    ViewRecord &view = r->ViewRecords[viewIndex];
    if (k < 0 || k >= view.SlotCount || !view.Slots[k].Signal) return 0;
    const SignalSlot &slot = view.Slots[k];
    const double range = slot.Signal->Range;
    if (!(std::isfinite(range) && range > 0.0)) return 0;
    double threshold = 0.0;
    Mean(samples, count, &threshold);
    int64_t n = 0;
    double *positions = nullptr, *amplitudes = nullptr;
    int handle = 0;
    if (PeakDetector(samples, count, threshold, 3, kind, &n, &positions, &amplitudes) >= 0 && n > 0) {
        const double dt = r->Config.Timebases[viewIndex].SampleInterval;
        std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            x[size_t(i)] = dt * view.FirstPoint + positions[i] * view.DecimationFactor * dt;
            y[size_t(i)] = amplitudes[i] * view.ZoomFactorY / range + view.ZoomFactorY * slot.Offset / 512.0;
        }
        const int h = PlotXY(view.GraphPanel, GP_GRAPH, x.data(), y.data(), int(n), graph::kPlotThinLine, 0,
                             graph::kLineSolid, 1, 0xFFFFFF);
        handle = h > 0 ? h : 0;
    }
    AnalysisFree(positions);
    AnalysisFree(amplitudes);
    return handle;
}

void PlotPulseMarks(SessionRecord *r, SignalRecord *s, int32_t mode) {
    if (!r || !s) return;
    ViewRecord &view = r->ViewRecords[kViewOscillogram];
    const int k = FindSignalSlot(r, kViewOscillogram, s);
    if (k < 0 || view.GraphPanel <= 0) return;
    SignalSlot &slot = view.Slots[k];
    const double dt = r->Config.Timebases[kViewOscillogram].SampleInterval;
    if (!(dt > 0.0) || !(std::isfinite(s->Range) && s->Range > 0.0)) return;
    const double x0 = dt * std::round(r->PulseRegion.From / dt);
    const double gain = view.ZoomFactorY / s->Range;
    const double offset = view.ZoomFactorY * slot.Offset / 512.0;
    const bool drawable =
        s->Stores[kStoreWaveform].Complete && slot.Plots[kPlotTrace].Shown && s->Pulses && s->PulseCount > 0;
    const int r01 = s == r->PulseReference ? 1 : 0;
    const bool both = s == r->PulseRegion.Signal && s == r->PulseReference;
    const PulseWorkingValues &pv = r->PulseValues;
    const int panel = view.GraphPanel;
    auto place = [&](int entry, const PulseRecord *records, int32_t count, int32_t point) {
        DeletePlot(r, panel, GP_GRAPH, &slot.Plots[entry].Handle);
        const int h =
            PlotPulsePoints(panel, GP_GRAPH, records, count, dt, x0, gain, offset, point, uint32_t(Colour(s->Colour)));
        slot.Plots[entry].Handle = h > 0 ? h : 0;
    };
    if (mode == 0 || mode == -1) {
        if (r->PulseItems[kPulseDrawPointsItem].State && drawable) place(kPlotPulsePoints, s->Pulses, s->PulseCount, 0);
    }
    if ((mode == 1 || mode == -1) && !both) {
        const double from = pv.PhaseMarks[r01];
        if (r->PulseExtraItemsCopy[kPulseDrawPhaseItem].State && drawable && std::isfinite(from)) {
            const int64_t first = std::llround(from);
            if (first >= 0 && first < s->PulseCount)
                place(kPlotPhasePoints, s->Pulses + first, int32_t(s->PulseCount - first), 13);
        }
    }
    if ((mode == 2 || mode == -1) && !both) {
        const double pulse = pv.DelayMarks[2 * r01];
        const double point = pv.DelayMarks[2 * r01 + 1];
        if (r->PulseExtraItemsCopy[kPulseDrawDelayItem].State && drawable && std::isfinite(pulse) && pulse >= 0 &&
            pulse < s->PulseCount && std::isfinite(point))
            place(kPlotDelayPoints, s->Pulses + int64_t(pulse), 1, int32_t(point));
    }
}

namespace {

constexpr int kPulseWhite = 0xFFFFFF, kPulseBlue = 0x0000FF, kHarmonicGreen = 0x008000;

int g_groupPlots[4] = {0, 0, 0, 0};

// A scatter plot of pulse points, every point a dot; -1 when there are none.
int PlotPulseScatter(int panel, int graph, const PulsePlotPoints &p, int colour) {
    if (p.x.empty()) return -1;
    return PlotXY(panel, graph, p.x.data(), p.y.data(), int(p.x.size()), graph::kPlotScatter, graph::kPointDot,
                  graph::kLineSolid, 1, colour);
}

}  // namespace

int PlotPulsePoints(int panel, int graph, const PulseRecord *records, int32_t count, double xScale, double xOffset,
                    double yScale, double yOffset, int32_t point, uint32_t colour) {
    const PulsePlotPoints p = PulsePointCoordinates(records, count, xScale, xOffset, yScale, yOffset, point);
    return PlotPulseScatter(panel, graph, p, int(colour));
}

int32_t PlotPulseGroups(int panel, int graph, const double *samples, double xScale, double xOffset,
                        const PulseRecord *records, int32_t count, double yScale) {
    if (!records || !samples || count <= 0) return -1;
    for (int &h : g_groupPlots) h = 0;
    g_groupPlots[0] = PlotPulseScatter(
        panel, graph, PulseGroupCoordinates(samples, xScale, xOffset, records, count, yScale, 0), kPulseWhite);
    g_groupPlots[1] = PlotPulseScatter(
        panel, graph, PulseGroupCoordinates(samples, xScale, xOffset, records, count, yScale, 1), kPulseBlue);
    return 0;
}

const int *PulseGroupPlots() { return g_groupPlots; }

int32_t PlotHarmonics(int panel, int graph, const double *samples, int32_t n, double dt, int32_t harmonics,
                      double *thd) {
    PulsePlotPoints bars;
    if (HarmonicBars(samples, n, dt, harmonics, thd, &bars) != 0) return -1;
    if (!bars.x.empty())
        PlotPolygon(panel, graph, bars.x.data(), bars.y.data(), int(bars.x.size()), kHarmonicGreen, kHarmonicGreen);
    return 0;
}
