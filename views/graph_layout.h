#pragma once
// What lies on a view's graph panel when its size changes: the view toolbar, the scroll bars with
// their buttons and switches, the zero-level strip and the graph, the oscillogram's zero-level
// markers and range labels. Also the initial axes of a view, the limits of the time fields that
// follow the time base, and the size of a signal slot's panel.

#include <string>

struct SessionRecord;

// The graph node's top margin: the view toolbar's strip.
inline constexpr int kGraphTopMargin = 34;
// Below this height (top margin + one toolbar row) a graph panel grows back.
inline constexpr int kGraphMinHeight = kGraphTopMargin + 32;

void LayoutGraphWindow(SessionRecord *record, int view);
void PlaceVerticalScrollBar(SessionRecord *record, int view, int top, int leftMargin, int bottom, int width);
void PlaceHorizontalScrollBar(SessionRecord *record, int view, int top, int leftMargin, int bottom, int width);
void PlaceScrollBars(SessionRecord *record, int view, int top, int leftMargin, int bottom, int width);
void SetViewAxes(SessionRecord *record, int view);
void UpdateTimeLimits(SessionRecord *record, int view);
void SetTimeControlRange(SessionRecord *record, int view, int panel, int control);
void SetTimeTableRange(SessionRecord *record, int view);
void SizeSlotPanel(SessionRecord *record, int panel, int innerPanel, int rows, int width, const char *title);
void FitPaneTable(void *unused, int panel);

// The oscillogram's range label of slot k (volts per division in the panel's language), drawn
// again at the right edge of the visible window; its plot handle is kept in the slot.
void DrawRangeLabel(SessionRecord *record, int slot);
// Its text: volts per division in the panel's language.
std::string RangeLabelText(const SessionRecord *record, double range, double zoomY);
