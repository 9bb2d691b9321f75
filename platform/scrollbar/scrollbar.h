#pragma once
// The graph scroll-bar instrument: a vertical (16 pixels wide) or horizontal (16 pixels high)
// scroll bar placed on a panel as a control, with the attributes position, visible part, maximum
// and length, and a callback told of every move the operator makes.
//
// Position. The bar spans 0 .. maximum; its thumb shows the visible part. The position runs from
// 0 to maximum - visible part, so that the visible part always fits (0 only, when the visible
// part is not below the maximum: the bar cannot be moved). A position set by code is brought into
// that range, and reads back as it was brought. The time base keeps this by itself: it sets the
// maximum to the record's points, the visible part to the visible points and the position to the
// first visible point, which never passes points - visible points.
//
// Events reach the callback as (panel, bar, event, callbackData, eventData1 = the new position,
// eventData2 = what moved it: kScrollByStep, kScrollByPage or kScrollByDrag):
//   kEvScrollBarMoving   while the thumb is dragged, for every position it passes;
//   kEvScrollBarMoved    after an arrow (one step: a tenth of the visible part, at least 1), a click
//                        beside the thumb (one visible part), and when a drag ends.
// Values set by code raise no event. Event-loop thread only.

#include "platform/ui/ui.h"

enum : int { kScrollBarHorizontal = 0, kScrollBarVertical = 1 };
enum : int { kEvScrollBarMoving = 40, kEvScrollBarMoved = 41 };
enum : int { kScrollByStep = 1, kScrollByPage = 2, kScrollByDrag = 3 };
constexpr int kScrollBarThickness = 16;

enum class ScrollBarAttr : int {
    Position,     // int
    VisiblePart,  // int >= 0
    Maximum,      // int >= 0
    Length,       // int pixels along the bar (its height when vertical, its width when horizontal)
};

// Creates a bar on the panel at top, left (initially maximum 0, visible part 0, position 0, length
// 100); returns its control id, or a negative UiStatus.
int ScrollBar_Create(int panel, int orientation, int top, int left, CtrlCallbackPtr callback, void *callbackData);
int ScrollBar_Discard(int panel, int bar);
int ScrollBar_SetAttribute(int panel, int bar, ScrollBarAttr attr, int value);
int ScrollBar_GetAttribute(int panel, int bar, ScrollBarAttr attr, int *value);
