#pragma once
// One toolbar item: a record of a toolbar table, and the session's copy of it, which the
// builder fills with what it made and the panel's code changes afterwards (active, enabled,
// value) before showing the change with ApplyToolbarItemStates.

#include <cstdint>

// Item callbacks have the shape of control callbacks. The toolbar layer calls them as
// (toolbar, item index, event, data, 0, 0); an item's pop-up control calls the same function as
// (pop-up panel, 2, event, data, d1, d2), so a callback that serves both tells them apart by
// comparing (handle, id) with the run-time fields of its item.
using ToolbarItemCallback = int (*)(int handle, int id, int event, void *callbackData, int eventData1, int eventData2);
// The callback of the menu that a menu item opens (menu bar, item, data, panel); the toolbar never
// calls it, the menu's items carry it.
using ToolbarMenuCallback = void (*)(int menuBar, int menuItem, void *callbackData, int panel);

// Item kinds of the toolbar layer; ToolbarRowBreak is no item: the next one starts a new toolbar.
enum ToolbarTableKind : int32_t {
    ToolbarRowBreak = -1,
    ToolbarSeparator = 0,
    ToolbarCommandButton = 1,
    ToolbarToggleButton = 2,
    ToolbarRadioButton = 3,  // adjacent items of this kind form one group, one of them on
    ToolbarMenuRing = 4,     // a ring of the item names of its menu
    ToolbarTextField = 5,
    ToolbarMenuButton = 6,
    ToolbarTextButton = 7,
    ToolbarColourBox = 9,
    ToolbarSpacer = 10,
};

// 2: the item calls nothing itself; its menu items or its pop-up control do the work.
inline constexpr int32_t kItemCallsNothing = 2;

struct ToolbarItemDesc {
    // What a table holds.
    int32_t Kind = 0;
    int32_t Width = 0;
    int32_t Active = 0;   // 1 while the item is shown
    int32_t Enabled = 0;  // 0: dimmed
    int32_t CallbackType = 0;
    ToolbarItemCallback Callback = nullptr;
    ToolbarMenuCallback MenuCallback = nullptr;
    const char *TipRu = nullptr;  // UTF-8
    const char *TipEn = nullptr;
    int32_t Picture = 0;       // control of the picture on panel IMAGES; 0 none
    int32_t PopupPanel = 0;    // resource panel laid over the item; 0 none
    int32_t PopupControl = 0;  // 2 where the table gives it; the builder always uses control 2
    int32_t MenuBar = 0;       // resource menu bar of the item's pull-down menu; 0 none
    const char *LabelRu = nullptr;
    const char *LabelEn = nullptr;

    // What the builder fills in.
    int32_t HostPanel = 0;
    int32_t MenuBarHandle = 0;
    int32_t ItemPanel = 0;
    int32_t ItemControl = 0;
    int32_t Index = 0;  // 1-based position in its toolbar; 0 when not built
    int32_t State = 0;  // the control's value as its callback last read it
    int32_t Value = 0;  // the setting that some items hold (impedance, polarity, ranges)
    int32_t Toolbar = 0;
    int32_t PopupPanelHandle = 0;
};
