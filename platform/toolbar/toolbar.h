#pragma once
// The toolbar instrument: rows of items on a host panel.
//
// A toolbar is a child panel of its host (no title bar, no frame), one button size high plus a
// margin, as wide as the host. The toolbars of one host stack as rows in the order they were
// made (a column of one-item toolbars is a stack of rows). Items lie left to right in the order
// they were inserted; an inactive item is kept but not shown, and the items after it move left
// (child panels laid over a moving item, its pop-up, move with it).
//
// Every item except a spacer is a control of the toolbar's panel (Toolbar_GetCtrlFromIndex), so
// the calls of ui.h apply to it: picture buttons, toggles and text buttons are a kind of this
// layer; a ring is a ui ring (InsertRingItem fills it), a text field a string indicator, a colour
// box a colour field, a separator a decoration.
//
// Item callbacks have the control shape: cb(toolbar, index, event, callbackData, 0, 0), called
// with kEvCommit when the operator uses the item (a click, a toggle, a ring choice, a colour).
// Callback type kToolbarNoCallback: the item calls nothing itself; a ring with a pull-down menu
// then runs the callback of the menu item whose id is the chosen value + 2 (the first item of the
// menu for value 1), as the menu would.
//
// Radio groups: adjacent kToolbarRadio items form one group of which exactly one is on: the first
// inserted starts on, a click or a value of 1 switches the others off, and the item that is on
// cannot be switched off.
//
// Handles come from the user-interface layer's shared counter. Status as in ui.h. Event-loop
// thread only. A toolbar goes with its host panel.

#include <string>

#include "platform/ui/ui.h"

enum ToolbarItemKind : int {
    kToolbarSeparator = 0,
    kToolbarCommandButton = 1,  // picture command button
    kToolbarToggle = 2,         // picture toggle button
    kToolbarRadio = 3,          // picture toggle of a radio group
    kToolbarRing = 4,           // ring
    kToolbarTextField = 5,      // text field (an indicator)
    kToolbarMenuButton = 6,     // picture button that opens its pull-down menu; no value
    kToolbarTextButton = 7,     // text button with on and off text; opens its menu when it has one
    kToolbarColorBox = 9,
    kToolbarSpacer = 10,  // room, no control
};
enum : int { kToolbarItemCallback = 0, kToolbarNoCallback = 2 };

using ToolbarCallbackPtr = CtrlCallbackPtr;

enum class ToolbarAttr : int {
    ButtonSize,         // int: item height and default width, kept within 4 .. 500
    BackgroundPicture,  // int: a picture of the resource drawn behind the items (0 none)
    CallbackData,       // void*
    Panel,              // int: the toolbar's own panel (get only)
    HostPanel,          // int (get only)
    Top,
    Left,
    Height,
    Width,     // int, within the host (get only)
    NumItems,  // int (get only)
};

enum class ToolbarItemAttr : int {
    Width,         // int pixels (0: the button size; separators 2, spacers 10)
    Dimmed,        // int 0/1
    Active,        // int 0/1 (get only: Toolbar_ActivateItem changes it)
    Image,         // int: a picture of the resource shown on the item (0 none)
    TextFont,      // text: family of the item's text
    TextSize,      // int points
    Label,         // text: the text of a text field, the on and off text of a text button
    Tooltip,       // text
    Value,         // int: toggles 0/1, ring value, colour box colour
    CallbackData,  // void*
    Kind,          // int ToolbarItemKind (get only)
};

// A new toolbar below the toolbars already on the host; menuBar and title are kept for the
// caller (0 and "" as a rule). Hidden until Toolbar_Display. Returns the handle.
int Toolbar_New(int hostPanel, int menuBar, const char *title);
int Toolbar_Display(int toolbar);
int Toolbar_Discard(int toolbar);
bool Toolbar_IsToolbar(int toolbar);

// Appends an item (position -1: the end, the only place supported); returns its index, from 1.
// menuItem and imageFile are accepted for the caller's shape (0 and nullptr) and not used.
int Toolbar_InsertItem(int toolbar, int position, int kind, int active, const char *tooltip, int callbackType,
                       int menuItem, ToolbarCallbackPtr callback, void *callbackData, const char *imageFile);

// The panel and control that show item index (control 0 for a spacer).
int Toolbar_GetCtrlFromIndex(int toolbar, int index, int *panel, int *control);
// The item's place and size in the toolbar's panel (all 0 while it is inactive).
int Toolbar_GetItemGeometry(int toolbar, int index, int *top, int *left, int *height, int *width);

// Shows or hides an item; the later items (and the pop-ups laid over them) move. With redraw 0
// they move at the next activation that redraws (so that an item shown in the place of one just
// hidden moves nothing) or once the pending events are dispatched, whichever comes first; an
// item's geometry asked for meanwhile is that of the new layout.
int Toolbar_ActivateItem(int toolbar, int index, int active, int redraw);

// Attaches a menu of a menu bar to the item (menuBar 0 removes it): kinds 6 and 7 drop it down
// when clicked; a ring runs its items' callbacks (see above). option is kept for the caller's
// shape.
int Toolbar_SetPulldownMenu(int toolbar, int index, int menuBar, int menu, int option);

// The bitmap shown by a picture control of a panel becomes the item's image, or the toolbar's
// background.
int Toolbar_SetItemImageFromCtrl(int toolbar, int index, int panel, int control);
int Toolbar_SetBackgroundFromCtrl(int toolbar, int panel, int control);

int Toolbar_SetAttribute(int toolbar, ToolbarAttr attr, int value);
int Toolbar_SetAttribute(int toolbar, ToolbarAttr attr, void *value);
int Toolbar_GetAttribute(int toolbar, ToolbarAttr attr, int *value);
int Toolbar_GetAttribute(int toolbar, ToolbarAttr attr, void **value);

int Toolbar_SetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, int value);
int Toolbar_SetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, const char *value);
int Toolbar_SetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, void *value);
int Toolbar_GetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, int *value);
int Toolbar_GetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, std::string *value);
int Toolbar_GetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, void **value);
