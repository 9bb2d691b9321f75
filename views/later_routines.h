#pragma once
// Routines of the cursor, scrolling and time-base code that the window layout and the cursors call.

struct SessionRecord;

// Re-applies the view's measuring cursors (and the level cursor) after a redraw or a re-layout.
void RefreshCursors(SessionRecord *record, int view);
// Moves measuring cursor c (0, 1) or the level cursor (2) of the view to (x, y) and updates the
// readout.
void UpdateCursorTable(SessionRecord *record, int view, int c, double x, double y);
// Draws cursor `cursor` of the view from its record (the level cursor, 2, at the trigger
// position and the level TriggerLevel1).
void PlaceGraphCursor(SessionRecord *record, int view, int cursor);
// Tells the cursor readouts that the view's axes or signals changed.
void NotifyCursorsChanged(SessionRecord *record, int view);
// Puts the vertical scroll bar's maximum and position in line with the view's vertical window.
void UpdateScrollBars(SessionRecord *record, int view);
// Callbacks of the view's vertical and horizontal scroll bars.
int ScrolH(int panel, int bar, int event, void *callbackData, int eventData1, int eventData2);
int ScrolW(int panel, int bar, int event, void *callbackData, int eventData1, int eventData2);
