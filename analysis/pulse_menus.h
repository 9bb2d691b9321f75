#pragma once
// Choices of the toolbar pull-down menus that the pulse pane's menu callback serves: polarity,
// measurement region, waveform shape and cursor binding. Menu items are numbered from 2; the
// first choice is item 3, and a stored choice is its position counted from 0.

#include <string>

// The stored value of a chosen item.
inline int MenuChoiceValue(int item) { return item - 3; }
// The item of a stored value.
inline int MenuChoiceItem(int value) { return value + 3; }

// The picture (a control of the IMAGES panel) that a toolbar item takes for a choice of the menu
// bar loaded from the given resource (MIMP, MXX, MMT, MCR); 0 when the choice has none, and the
// item keeps its picture.
int PulseMenuPicture(int menuBarResource, int item);

// The cursor (0 or 1) that a cursor menu addresses: 1 when the label of the view's cursor
// selector begins with "2".
int CursorOfSelectorLabel(const std::string &label);

// The dimmed state of a cursor menu's choices after a binding: the free choice (item 3) while
// the cursor follows a signal slot, the bound choices (item 4, and 5 in view 1) while it follows
// none. View 0's item 5 is never touched.
struct CursorMenuDimming {
    bool free;      // item 3
    bool points;    // item 4
    bool peaks;     // item 5
    bool setPeaks;  // whether item 5 is set at all
};
CursorMenuDimming CursorMenuDimmed(int view, bool followsSlot);
