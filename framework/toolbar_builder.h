#pragma once
// Builds toolbars from the toolbar tables: copies a table into the session's (or a view's, or a
// slot's) item array and makes the toolbar, or a column of one-item toolbars, from the copy.

#include <cstddef>
#include <string>

#include "framework/toolbar_item.h"

struct SessionRecord;

enum ToolbarBuildMode : int {
    ToolbarRows = 0,        // one toolbar per row; a ToolbarRowBreak record starts the next row
    ToolbarColumnOfOne = 2  // every active item gets a toolbar of its own; inactive ones are left out
};

// Builds the toolbars of table (count records) into dest and returns the host panel. dest may be
// the table's copy already (it is then not copied again). hostResource: a backing panel of the
// resource (TOOL or TOOL2) loaded inside parentPanel and used as host, or 0 for parentPanel
// itself. hostHeight and hostWidth, both non-zero, size the host. itemSize is the button size.
int BuildToolbar(SessionRecord *record, ToolbarItemDesc *dest, const ToolbarItemDesc *table, int count,
                 int backgroundPicture, int hostResource, int parentPanel, int hostHeight, int hostWidth, int mode,
                 int itemSize);
// Makes the item's pop-up panel, laid over its control.
int CreateItemPopupPanel(SessionRecord *record, ToolbarItemDesc *item);
// Puts an item's pop-up panel in line with the item's state (shown, dimmed, placed).
void SyncItemPopupPanel(ToolbarItemDesc *item);
// Shows a run of items' enabled and active flags on screen.
void ApplyToolbarItemStates(ToolbarItemDesc *items, int count);

// The name of item menuItem of a menu bar's menu, cut to its first maxChars characters.
std::string MenuChoiceText(int menuBar, int menuItem, std::size_t maxChars = std::string::npos);
// A text item with a menu shows the text of the chosen menu item (cut to maxChars characters),
// at its table width, in a font that fits every item of the menu; a menuItem that is not an item
// of the menu shows the menu's first item.
void ShowMenuChoice(ToolbarItemDesc *item, int menuItem, std::size_t maxChars = std::string::npos);
