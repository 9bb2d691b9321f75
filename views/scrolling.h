#pragma once
// Scrolling a zoomed view: the horizontal bar over the record (maximum N, visible part
// VisiblePoints, position FirstPoint), the oscillogram's vertical bar over the zoomed range
// (maximum 1,024 ZoomFactorY, visible part 1,024, position 512 ZoomFactorY + 512 -
// VerticalOffset), the four jump buttons and the four buttons that scroll continuously, one pixel
// a step, until they are pressed again or reach the end.
//
// The bar callbacks (ScrolH, ScrolW) and UpdateScrollBars are declared in views/later_routines.h;
// ScrolCallback and MoveScrolCallback in ui/callbacks.h. The scroll-bar layer keeps a bar's
// position within 0 .. maximum - visible part, so the vertical bar reaches half a screen above the
// bottom of a zoomed range while the jump and continuous buttons reach the range's very end; the
// next bar event after such a jump brings the window back within the bar's reach.

struct SessionRecord;

// The continuous scroll of the button `control` (GP_STARTW_2, GP_ENDW_2, GP_STARTH_2, GP_ENDH_2)
// of the view's graph panel: one step and a redraw at a time, pending events dispatched after
// each, until AutoScrollActive is cleared (the button pressed again), the window reaches the end
// of the record or of the range, a quit is requested or the panel goes. The button is released and
// the four buttons undimmed afterwards.
void ApplyScrollControls(SessionRecord *record, int view, int panel, int control);
// One step of it: the window moved by one pixel's worth, the bar following, the view drawn again.
// False when the step reached the limit (the window then lies at it).
bool ScrollOneStep(SessionRecord *record, int view, int control);
