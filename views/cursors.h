#pragma once
// The graph cursors of the oscillogram and the spectrum: the two measuring cursors of each (graph
// cursors 1 and 2) and the oscillogram's trigger-level cursor (graph cursor 3), their placing on
// the graph, the cursor table's readout, the moves by key, and the callbacks of the cursor panes.
// Graph cursor 4 is the one the operator drags; it follows the active cursor.
//
// A measuring cursor is free or bound to the signal of a slot; a bound cursor sits on the plotted
// samples, its sample index kept within the record. The level cursor shows the trigger level on
// the trace of the trigger channel and the trigger position; its height always comes from the
// level (heights are the plotter's: y = Z (v / R + O / 512), Z the oscillogram's vertical zoom,
// R and O the range and zero offset of the trace the level belongs to).
//
// RefreshCursors, UpdateCursorTable, PlaceGraphCursor and NotifyCursorsChanged, which the window
// layout, the time base and the choosers call, are declared in views/later_routines.h.
// PlaceGraphCursor (S, view, c) draws cursor c (0, 1, or 2 for the level cursor) from its record,
// nothing while NoRedraw is set; UpdateCursorTable (S, view, c, x, y) moves cursor c to (x, y) and
// updates the readout, for c = 2 setting the trigger level and position from the point, nothing
// while NoRedraw is set or no cursor of the view takes part.

struct SessionRecord;

// The colour of the level cursor while it takes part (a long cross).
inline constexpr int kLevelCursorColour = 0xFF9900;

// Whether the view's measuring cursors take part (one of its cursor toggles is on).
bool MeasuringCursorsShown(const SessionRecord *record, int view);
// Whether the oscillogram's level cursor takes part (a channel or the start input triggers).
bool LevelCursorShown(const SessionRecord *record);

// The slot of view 0 whose channel signal is the trigger channel: a channel on input
// TriggerSource - 1 of the master module (of any module without one), the first in slot order;
// -1 when there is none or the trigger is not a channel.
int TriggerChannelSlot(const SessionRecord *record);
// The range and zero offset that convert the trigger level: the start input 5 V and 0; a channel
// source the trigger channel's slot, else the range of that channel (offset 0).
void TriggerLevelScale(const SessionRecord *record, double *range, double *offset);
// The height of a level on the oscillogram, and back.
double LevelToHeight(const SessionRecord *record, double volts);
double HeightToLevel(const SessionRecord *record, double height);
// The limits of the trigger levels for the source: the start input +-5 V in steps of 0.05 V, a
// channel +-range of the trigger channel's slot in steps of range / 100. False (nothing written)
// when the trigger is the program or the channel is not shown in the oscillogram.
bool TriggerLevelLimits(const SessionRecord *record, double *minimum, double *maximum, double *increment);

// Moves the active cursor by the arrow key in GraphKeyState (0: to graph cursor 4), then clears it.
void MoveCursor(SessionRecord *record, int view);
// Shows or hides the level cursor as the trigger source says, and places it when shown.
void ShowLevelCursor(SessionRecord *record);

// The cursor's colour in the cursor table: the background of its X cell (with a text that reads
// on it) and the text of its column in every signal's row.
void ShowCursorColour(SessionRecord *record, int view, int cursor);

// Bound to no control: finds the view of the calling cursor-table toolbar and does nothing else.
int crARMGOCallback(int toolbar, int item, int event, void *callbackData, int eventData1, int eventData2);
