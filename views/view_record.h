#pragma once
// The three views (oscillogram, spectrum, histogram) with their signal slots, the file-signal
// sources and the graph cursors.

#include <cstdint>

#include "framework/toolbar_item.h"

struct SignalRecord;
struct BasePanelNode;

// The views by their place in the session's ViewRecords.
enum ViewIndex : int { kViewOscillogram = 0, kViewSpectrum = 1, kViewHistogram = 2 };
constexpr int kViewCount = 3;

constexpr int kMaxViewSlots = 24;
constexpr int kSlotPlotEntries = 12;
constexpr int kSlotToolbarItems = 21;

// One plot of a slot: 0 the trace, 1 the range label, 2 to 4 the pulse, phase and delay points,
// 5 and 6 the peak lines, 7 to 10 the calibration sub-traces.
struct SlotPlot {
    int32_t Handle = 0;
    int32_t Shown = 0;
};

// One signal shown in one view.
struct SignalSlot {
    int32_t Splitter = 0;  // zero-level marker on the graph panel
    int32_t Offset = 0;    // vertical offset of the trace, 1/512 of a division unit
    int32_t Panel = 0;     // the slot panel with the slot toolbar
    int32_t FormulaPanel = 0, FormulaFunctionPanel = 0;
    SlotPlot Plots[kSlotPlotEntries];
    int32_t OverviewPlot = 0;
    SignalRecord *Signal = nullptr;
    int32_t RowButton = 0;
    ToolbarItemDesc Toolbar[kSlotToolbarItems];
    int32_t DigitalFilterOn = 0;  // the digital-filter switch of the slot's toolbar (view 0)
    int32_t Shape = 0;            // formula signals: 0 sine, 1 square, 2 triangle, 3 formula
};

struct CursorRecord {
    int32_t Slot = -1;  // slot whose signal the cursor is bound to; -1 free
    int32_t Style = 4;
    int32_t Binding = 0;  // 0 free, 1 the signal's points, 2 its peaks
    uint32_t Colour = 0;
    double X = 0.0, Y = 0.0;
};

struct ViewRecord {
    int32_t VerticalScrollBar = 0, HorizontalScrollBar = 0;
    ToolbarItemDesc ViewToolbar[20];
    ToolbarItemDesc ZoomToolbar[6];
    ToolbarItemDesc CursorToolbar[4];
    ToolbarItemDesc CursorTableToolbar[20];
    ToolbarItemDesc CursorMoveToolbar[13];
    CursorRecord Cursors[3];  // two measuring cursors; the third is the oscillogram's level cursor
    int32_t SlotCount = 0;
    SignalSlot Slots[kMaxViewSlots];
    int32_t ScaleLabelPlot = 0;
    int32_t OverviewRectangle = 0;  // the visible window's frame on the navigator strip
    // The histogram's x range accumulated over the signals of one full redraw (view 2); empty
    // while the minimum is above the maximum.
    double HistogramXMin = 100.0, HistogramXMax = -100.0;
    BasePanelNode *WindowNode = nullptr;  // the graph window's node
    BasePanelNode *CursorPaneNode = nullptr, *CursorMovePaneNode = nullptr, *NavigatorNode = nullptr;
    int32_t GraphPanel = 0;  // panel GP of the view
    int32_t CursorPane = 0, CursorMovePane = 0;
    int32_t CursorTablePanel = 0;  // panel PCR inside the cursor pane
    int32_t NavigatorPanel = 0;
    double DecimationFactor = 1.0;
    double ZoomFactorX = 1.0;
    double ZoomFactorY = 1.0;
    uint32_t VisiblePoints = 0;
    uint32_t RequestCount = 0;
    int32_t FirstPoint = 0;
    int32_t VerticalOffset = 512;  // the y axis runs from (VerticalOffset - 1024) / 512 to VerticalOffset / 512
    int32_t PlotHeight = 0;        // of the graph's plot area, pixels
    uint32_t LastPoints = 0;
    double LastSampleInterval = 0.0, LastWindowLength = 0.0;
    // The plot area as the last layout left it, and the y range the view keeps (spectrum and
    // histogram).
    int32_t PlotTop = 0, PlotLeft = 0, PlotWidth = 0;
    double YRangeMin = 0.0, YRangeMax = 0.0;
    // The zoom rectangle while the operator draws it: its plot; the start corner as a sample
    // offset from FirstPoint and a row (1/1,024 of the plot height from the top; -1: none being
    // drawn); its absolute width in samples and height in rows; and whether the pointer last lay
    // left of and above the start corner.
    int32_t ZoomRectPlot = 0;
    int32_t ZoomRectX = 0, ZoomRectY = -1;
    int32_t ZoomRectWidth = 0, ZoomRectHeight = 0;
    int32_t ZoomRectLeftOfStart = 0, ZoomRectAboveStart = 0;
    // The histogram's hover readout: the timer seconds at which the hover period began (0.0
    // none) and the text's plot.
    double HoverTime = 0.0;
    int32_t HoverTextPlot = 0;
    int32_t AutoScrollActive = 0;  // 1 while a continuous-scroll button runs
    // The histogram's measuring region (view 2), laid out like the pulse measurement's region:
    // the region menu's mode, and From and To in seconds of view 0's record.
    struct Region {
        int32_t RegionMode = 0;
        double From = 0.0;
        double To = 0.0;
    } HistogramRegion;
};

// The source of a signal read from a file; nothing more is stored in it.
struct FileSource {
    int32_t Unused = 0;
};
