#pragma once
// The signal choosers: every menu and ring of the panel that offers signals follows the signals
// as they are attached, detached, renamed and recoloured.
//
// The menus (the add-signal menu of each view, the cursor-table menus of views 0 and 1, the save
// menu of view 0) keep their fixed items first; a signal's entry follows them and carries the
// SignalRecord itself as callback data. The rings (the cursor lock rings of views 0 and 1, the
// measured and reference signal of the parameter measurement, the pulse signal and the pulse
// reference, the calibrated and the tested signal, the generator data chooser GNR_PADD) keep
// their first entry "-" at index 0; a signal's entry carries the signal's identity (0..17, see
// SignalIdentity) as its value. The generator module ring keeps " --" at index 0 and carries the
// index of the module entry. Signal entries stand in identity order, C1..C6, F1..F6, M1..M6.

struct ModuleEntry;
struct SessionRecord;
struct SignalRecord;

// In a menu bar's first menu, the items after firstItem: found := the item whose callback data is
// the signal (0 none); insertBefore := the first signal item of a higher identity (0: append).
// Fixed items (whose data is the session or nothing) are skipped.
void FindSignalMenuItem(SessionRecord *record, int menuBar, const SignalRecord *signal, int firstItem, int *found,
                        int *insertBefore);
// In a ring, whether and at which index the signal is an entry (the first entry is never a
// signal). Returns 1 when found (index in *index), else 0 with *insertAt the index before which
// it belongs (the item count: append). A null signal is never found.
int FindSignalListIndex(SessionRecord *record, int panel, int control, const SignalRecord *signal, int *index,
                        int *insertAt);
// Deletes entry index of a ring; when it was the selected one, the ring shows entry 0 and the
// tracked selection (when given) becomes null.
void DeleteSignalListItem(SessionRecord *record, int panel, int control, int index, SignalRecord **selection);

// The signal of an identity, null when no such signal exists now.
SignalRecord *SignalOfIdentity(SessionRecord *record, int identity);
// The signal that a signal ring shows (null for its first entry or a signal that is gone).
SignalRecord *ChosenSignal(SessionRecord *record, int panel, int control);
// The module entry that the generator module ring shows (null for " --" or an entry out of range).
ModuleEntry *ChosenGeneratorModule(SessionRecord *record);
// Shows the signal in a ring (entry 0 for null or a signal it does not hold).
void ShowChosenSignal(SessionRecord *record, int panel, int control, const SignalRecord *signal);

// Called by AttachSignal: the signal's entries wherever it belongs once shown in the view.
void AddSignalToChoosers(SessionRecord *record, int view, SignalRecord *signal);
// Called when a signal leaves its home view: its entries go from every chooser, and every
// selection and measurement row that pointed at it is cleared.
void RemoveSignalFromChoosers(SessionRecord *record, SignalRecord *signal);
// The view's menu entries and lock ring after the signal was attached (add 1) or detached (add 0).
void UpdateViewSignalMenus(SessionRecord *record, int view, SignalRecord *signal, int add);
// Every text of the signal in the choosers, the cursor-table row labels and the measurement rows'
// signal column after a change of its name.
void RenameSignalInChoosers(SessionRecord *record, SignalRecord *signal);
// The name and colour of the slot's signal on every slot that shows it (row button, slot toolbar,
// control-panel button, zero-level marker), then RenameSignalInChoosers; with redraw, each view
// showing it is redrawn for that signal.
void UpdateSignalLabel(SessionRecord *record, int view, int slot, int redraw = 0);

// The text of a measurement row's signal column: the signal's name, and the reference's in
// parentheses when there is one.
void ShowMeasureRowSignals(SessionRecord *record, int row);
