#pragma once
// The callbacks through which the operator arranges the main window: closing it, closing panes
// and floating panes, opening and closing the instrument column, the mode tabs, narrowing and
// widening the control panel, "Сброс панели" and "Протокол проверки". The callbacks themselves are
// declared where their binders name them (ui/callbacks.h, framework/toolbar_callbacks.h).

struct SessionRecord;

// Asks the question and, on the first button, requests the quit and ends the event loop (the
// teardown follows in the display call). With processEvents the pending events run first. True
// when the operator confirmed.
bool ConfirmQuit(SessionRecord *record, const char *question, bool processEvents);

// The commands of "Сброс панели" (main toolbar) and "Протокол проверки" (test toolbar), by the
// toolbar and the item's index; value is the item's value.
void DoMBPCommand(SessionRecord *record, int toolbar, int index, int value);

// Opens the instrument column with the pane of the current mode, or closes it and stops the passes
// of its panes; both swap the main toolbar's open and close items.
void OpenInstrumentColumn(SessionRecord *record);
void CloseInstrumentColumn(SessionRecord *record);

// The control panel's arrows at start: the panel wide, the narrowing arrow shown and the widening
// one hidden, placed inside the strip that stays visible when the panel is narrow.
void PlaceControlPanelArrows(SessionRecord *record);

// The main window's own close button at the right end of its menu bar's row, in front of the bar.
void PlaceMainCloseButton(SessionRecord *record);

// Widths of the control panel (its client area; the pane's frame lies around it).
inline constexpr int kControlPanelWide = 120, kControlPanelNarrow = 10;
