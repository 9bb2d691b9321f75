// Binds the pulse analysis to the user-interface layer: the scans let pending events run through
// ProcessSystemEvents, and the pulse points and harmonic bars are drawn on graph controls.
#include "analysis/pulse_ui.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"

namespace {

class UiEventPump : public PulseEventPump {
public:
    void ProcessEvents() override { ProcessSystemEvents(); }
};

class GraphPlotSink : public PulsePlotSink {
public:
    int PlotXY(int panel, int graph, const double *x, const double *y, int count, int plotStyle, int pointStyle,
               int lineStyle, int pointFrequency, uint32_t colour) override {
        return ::PlotXY(panel, graph, x, y, count, plotStyle, pointStyle, lineStyle, pointFrequency,
                        static_cast<int>(colour));
    }
    int PlotPolygon(int panel, int graph, const double *x, const double *y, int count, uint32_t lineColour,
                    uint32_t fillColour) override {
        return ::PlotPolygon(panel, graph, x, y, count, static_cast<int>(lineColour), static_cast<int>(fillColour));
    }
};

UiEventPump g_pump;
GraphPlotSink g_sink;

// Installed when the library is loaded, before any scan can run.
const bool g_installed = [] {
    SetPulseEventPump(&g_pump);
    SetPulsePlotSink(&g_sink);
    return true;
}();

}  // namespace

// The bindings, for code that replaces them for a while and puts them back.
PulseEventPump *UiPulseEventPump() { return &g_pump; }
PulsePlotSink *UiPulsePlotSink() { return &g_sink; }
