#pragma once
// Drawing the views: the oscillogram (traces, range and scale labels, zero-level markers, peak
// lines, pulse marks, the calibration sub-traces and the navigator strip), the spectrum and the
// histogram; the points and bars of the pulse analysis. Every sample comes through GetSampleRange.
// A slot's plot entries are:
// 0 trace, 1 range label, 2-4 pulse, phase and delay points, 5-6 peak lines, 7-10 calibration
// sub-traces. A handle of 0 means no plot.

#include <cstdint>

struct PulseRecord;
struct SessionRecord;
struct SignalRecord;

enum SlotPlotEntry : int {
    kPlotTrace = 0,
    kPlotRangeLabel = 1,
    kPlotPulsePoints = 2,
    kPlotPhasePoints = 3,
    kPlotDelayPoints = 4,
    kPlotUpperPeaks = 5,
    kPlotLowerPeaks = 6,
    kPlotCalibrationFirst = 7,
};

// Redraws one signal (or, for null, the whole view) of view 0, 1 or 2.
void RedrawView(SessionRecord *record, int view, SignalRecord *signal);
void PlotTimeSignal(SessionRecord *record, SignalRecord *signal);
void PlotSpectrum(SessionRecord *record, SignalRecord *signal);
void PlotHistogram(SessionRecord *record, SignalRecord *signal);
// The navigator strip and its window rectangle (all slots for null).
void PlotOverview(SessionRecord *record, int view, SignalRecord *signal);
// The navigator's frame of the visible window for the strip's factor: x1, y1, x2, y2.
void OverviewWindow(const SessionRecord *record, int view, double factor, double box[4]);
// The line through the peaks (kind 0) or valleys (kind 1) of the plotted values; the handle.
int PlotPeakPoints(SessionRecord *record, int view, int slot, const double *samples, int64_t count, int kind);
// Marks of the pulse measurement: mode 0 pulse points, 1 phase points, 2 delay points, -1 all.
void PlotPulseMarks(SessionRecord *record, SignalRecord *signal, int32_t mode);
// Characteristic points of pulse records (PulsePointCoordinates) as one scatter plot, every point
// drawn as a dot in colour (0xRRGGBB). Returns the plot handle, -1 when count is 0 or less or
// point is outside 0..13 (nothing is drawn then).
int PlotPulsePoints(int panel, int graph, const PulseRecord *records, int32_t count, double xScale, double xOffset,
                    double yScale, double yOffset, int32_t point, uint32_t colour);
// The crossings of every record in white and the overshoot points in blue (PulseGroupCoordinates),
// as two scatter plots whose handles go into the table of PulseGroupPlots (the two further groups
// stay 0). Returns 0, or -1 when count is below 1 (nothing drawn, the table as it was).
int32_t PlotPulseGroups(int panel, int graph, const double *samples, double xScale, double xOffset,
                        const PulseRecord *records, int32_t count, double yScale);
// The handles of the last group plots (four groups).
const int *PulseGroupPlots();
// As ComputeDistortion, and draws the harmonic bars (HarmonicBars) as one polygon in dark green.
// Returns 0, or -1 (nothing drawn) when the record cannot be analysed.
int32_t PlotHarmonics(int panel, int graph, const double *samples, int32_t n, double dt, int32_t harmonics,
                      double *thd);
// Deletes a plot when its handle is positive (refreshed later) and zeroes the handle.
void DeletePlot(SessionRecord *record, int panel, int control, int32_t *handle);
// Plots of one slot, or of all (slot -1).
void DeleteSlotPlots(SessionRecord *record, int view, int slot);
void DeleteOverviewPlots(SessionRecord *record, int view, int slot);
// The slot of the signal in the view, or -1.
int FindSignalSlot(const SessionRecord *record, int view, const SignalRecord *signal);
