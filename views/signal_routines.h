#pragma once
// Routines of the signal choosers and the channel controls that the signal lifecycle calls.

struct SessionRecord;
struct SignalRecord;

// The signal choosers: every signal menu, ring and table follows the signals as they come and go.
void AddSignalToChoosers(SessionRecord *record, SignalRecord *signal);
void RemoveSignalFromChoosers(SessionRecord *record, SignalRecord *signal);
// Checks (add) or unchecks the signal's items in the view's menus.
void UpdateViewSignalMenus(SessionRecord *record, int view, SignalRecord *signal, int add);
// The row button of the signal's slot in the view: its name and colour.
void UpdateSignalLabel(SessionRecord *record, int view, int slot);
// Applies the signal's range index (its Range and the range item of its slots).
void ApplyInputRange(SessionRecord *record, SignalRecord *signal);
// Applies the channel's bandwidth to the module.
void ApplyBandwidth(SessionRecord *record, SignalRecord *signal);
