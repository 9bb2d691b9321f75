#pragma once
// What the operator does on the graphs of the views: zooming by clicks (horizontally with the
// X toggle or Ctrl, vertically with the Y toggle or Shift, both at once) and by a rectangle,
// undoing the zoom and the traces' vertical shifts, the navigator, the two cursor panes, the
// arrow keys and drags of the cursors, the histogram's hover readout and the zero-level markers
// of the oscillogram's traces, which are dragged to move a trace up or down.
//
// The callbacks: gpGraphCallback (the graph of every view; ui/callbacks.h), ARMGCallback (the zoom
// and cursor columns; framework/toolbar_callbacks.h) and sgDrvrCallback (every zero-level marker;
// ui/callbacks.h).
//
// Pointer positions come in the graph panel's client area; the plot area, read from the graph
// at every event, lies inside the graph control, so the control's top and left are taken off
// first. Row r of the plot area is (y - top) x 1,024 / PlotHeight (0 at the top, 1,024 at the
// bottom), its graph value (VerticalOffset - r) / 512; column x is the sample offset
// (x - left) x VisiblePoints / PlotWidth from FirstPoint.

struct SessionRecord;

// "Отмена масштабирования": the whole record, and in the oscillogram the vertical zoom and window
// of the start.
void AutoscaleView(SessionRecord *record, int view);
// "Отмена сдвига по Y": every trace of the view back on the zero line.
void ResetVerticalShift(SessionRecord *record, int view);
// The vertical scroll bar and the view drawn again.
void RescaleView(SessionRecord *record, int view);

// The region choice "Область между курсорами" of the measurement pane, the pulse pane and the
// histogram view is offered only while one of the oscillogram's cursor toggles is on.
void ShowCursorRegionChoice(SessionRecord *record);
// The view's graph cursors 1 and 2 in their colours while one of its cursor toggles is on, else
// hidden (on the navigator's graph too).
void ShowMeasuringCursorColours(SessionRecord *record, int view);
