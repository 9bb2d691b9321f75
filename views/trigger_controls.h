#pragma once
// The trigger controls of the main toolbar: the source, master module, event, duration mode and
// filter menus, the reference frequency's source and mode, the two level fields and the slope
// items, and the routine that shows, hides and limits them for the chosen source and event
// (UpdateTriggerControls, declared in framework/later_routines.h). Every handler only records the
// setting and raises SettingsChanged; the module gets it at the next arming.
//
// The menus' callbacks are bound by the resource (ui/callbacks.h) and by the toolbar tables
// (framework/toolbar_callbacks.h); a menu choice stores its position in the menu, the item's id
// minus 3, and a choice from another menu bar, or of an item the menu does not hold, is ignored.

struct SessionRecord;

// The height of the main toolbar's strip: two rows while a channel or the start input triggers,
// one for the program trigger.
inline constexpr int kTriggerStripTwoRows = 68, kTriggerStripOneRow = 34;

// The item of the current slope ("Фронт" for rising, "Срез" for falling) is the one shown.
void ShowTriggerSlope(SessionRecord *record);
