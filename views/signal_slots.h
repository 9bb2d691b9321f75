#pragma once
// The life of a signal: created once in its home view, shown in any of the three views as a slot
// (row button, zero-level marker, slot panel with its toolbar, cursor-table row, plots), taken
// out again, and released at the end of the session. Slots are kept in signal order
// C1..C6, F1..F6, M1..M6.

#include <string>

#include "views/signal_record.h"

struct SessionRecord;

// A new signal of the type with its home view; source is its ChannelSource, FileSource or
// FormulaRecord. Null (after the operator was told) when six signals of that type exist.
SignalRecord *CreateSignal(SessionRecord *record, int type, int homeView, const std::string &sourceText, void *source);
// Takes the record out of its type's list and releases its storage; its index is free again.
void DeleteSignal(SessionRecord *record, SignalRecord *signal);
// Shows the signal in the view as a new slot. 0, or -1 when its input could not be switched on.
int AttachSignal(SessionRecord *record, int view, SignalRecord *signal);
void BuildSignalSlot(SessionRecord *record, int view, int slot);
void ActivateSignalSlot(SessionRecord *record, int view, int slot);
void RenumberSignalRows(SessionRecord *record, int view);
void DetachSlot(SessionRecord *record, int view, int slot);
// Takes the signal (every signal for null) out of the view; taken out of its home view, a signal
// goes from every view and is deleted (a channel signal only goes off).
void DetachSignals(SessionRecord *record, int view, SignalRecord *signal);
void ReleaseAllSignals(SessionRecord *record);

// The signal's identity, 0..17 in the order C1..C6, F1..F6, M1..M6 (the cursor table keeps it).
int SignalIdentity(const SessionRecord *record, const SignalRecord *signal);
// The view's cursor-table row of the signal (1-based), 0 when it has none; rows are kept in
// identity order and column 5 holds the identity.
int CursorTableRowOf(const SessionRecord *record, int view, const SignalRecord *signal);
void InsertCursorTableRow(SessionRecord *record, int view, const SignalRecord *signal);
// Deletes every row of the signal; true when there was one.
bool DeleteCursorTableRows(SessionRecord *record, int view, const SignalRecord *signal);
// The cursor pane's height from its rows.
void SizeCursorPane(SessionRecord *record, int view);
// Cursor-pane height for a number of rows.
constexpr int CursorPaneHeight(int rows) { return rows * 22 + 54; }
