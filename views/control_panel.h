#pragma once
// The control panel at the side of the main window: the single read, the repeat, auto-trigger
// and mode switches, the knobs of trigger level, zero level, time base, range and trigger delay,
// one button per channel, print, clear and exit. Each is a second way to a setting that the
// toolbars reach too; the two ways show the same value. The start button belongs to the run
// loop (views/run_loop.h). All callbacks are bound by the resource (ui/callbacks.h).

struct SessionRecord;

// One halving (steps < 0) or doubling (steps > 0) of the window per step, the interval moving one
// table entry first where the record would otherwise leave its limits; then the record is fitted
// to the window once.
void StepWindowLength(SessionRecord *record, int steps);
