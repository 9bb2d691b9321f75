#pragma once
// The acquisition run: Run, Stop and Cycle of the main toolbar and the start button of the
// control panel start or end it; each pass arms the modules, waits for and reads the records and
// runs the post-acquisition pass (formula signals, the redraw, then the spectrum, histogram,
// parameter and pulse measurements whose panes are shown). Only one run exists at a time, and
// the signal set stays fixed while the panel is busy.

#include <cstdint>

struct SessionRecord;
struct SignalRecord;

// Posts a run to the event-loop thread: 1, or 0 (refused) while one is active or a quit was
// requested.
int PostRunLoop(SessionRecord *record);
// While a run is active or a long operation runs: tells the operator and returns 1; else 0.
// Every command that adds, removes or loads a signal asks it first.
int SignalChangeRefused(SessionRecord *record);
// A failed read ends a pass without a word from the reads themselves: one box naming the read
// for a failing status, unless the pass already showed one (the driver-error count has moved
// past boxesBefore). Nothing for a stop or an early end of a long read.
void ShowReadFailure(SessionRecord *record, int32_t status, int boxesBefore);
// The deferred call of a run (data: the session record).
void RunAcquisitionLoop(void *data);
// The post-acquisition pass for one signal of view 0, or for all (null).
void ProcessAcquisition(SessionRecord *record, SignalRecord *signal);
// Clears the plots of the three views and the results of the pulse and measurement tables.
void ClearResults(SessionRecord *record);
// A demonstration record (50 periods of a 1 V sine, then zeros) into the signal's waveform
// store; 1 when it was produced whole.
int GenerateDemoSignal(SessionRecord *record, SignalRecord *signal, int slot);
