/*
 * Captures what the pulse code draws and scripts what happens when it lets events run.
 * Constructing either helper installs it as the current sink or pump and keeps the one it
 * displaces, which the destructor puts back; nested helpers of one kind must therefore be
 * destroyed in reverse order. Plot calls copy their points, so a test can inspect them after the
 * caller's arrays are gone.
 */
#pragma once
// Small helpers shared by the pulse tests: a recording plot sink and a scripted event pump.

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/pulse_analysis.h"

struct RecordedPlot {
    int panel = 0, graph = 0;
    std::vector<double> x, y;
    // A polygon leaves these at -1, which tells them apart from styles passed to PlotXY.
    int plotStyle = -1, pointStyle = -1, lineStyle = -1, pointFrequency = -1;
    uint32_t colour = 0, fillColour = 0;
    bool polygon = false;
};

class RecordingPlotSink : public PulsePlotSink {
public:
    RecordingPlotSink() { previous_ = SetPulsePlotSink(this); }
    ~RecordingPlotSink() override { SetPulsePlotSink(previous_); }
    int PlotXY(int panel, int graph, const double *x, const double *y, int count, int plotStyle, int pointStyle,
               int lineStyle, int pointFrequency, uint32_t colour) override {
        RecordedPlot p;
        p.panel = panel, p.graph = graph;
        p.x.assign(x, x + count), p.y.assign(y, y + count);
        p.plotStyle = plotStyle, p.pointStyle = pointStyle, p.lineStyle = lineStyle;
        p.pointFrequency = pointFrequency, p.colour = colour;
        plots.push_back(p);
        // The plot is already stored, so the first handle is 101 and later ones count up.
        return 100 + static_cast<int>(plots.size());
    }
    int PlotPolygon(int panel, int graph, const double *x, const double *y, int count, uint32_t lineColour,
                    uint32_t fillColour) override {
        RecordedPlot p;
        p.panel = panel, p.graph = graph;
        p.x.assign(x, x + count), p.y.assign(y, y + count);
        p.colour = lineColour, p.fillColour = fillColour, p.polygon = true;
        plots.push_back(p);
        return 100 + static_cast<int>(plots.size());
    }
    std::vector<RecordedPlot> plots;

private:
    PulsePlotSink *previous_;
};

class ScriptedPump : public PulseEventPump {
public:
    explicit ScriptedPump(std::function<void(int)> onCall = {}) : onCall_(std::move(onCall)) {
        previous_ = SetPulseEventPump(this);
    }
    ~ScriptedPump() override { SetPulseEventPump(previous_); }
    void ProcessEvents() override {
        // Counted before the callback, so the script sees 1 on the first call.
        ++calls;
        if (onCall_) onCall_(calls);
    }
    int calls = 0;

private:
    std::function<void(int)> onCall_;
    PulseEventPump *previous_;
};
