#pragma once
// Routines of the signal choosers and the channel controls that the signal lifecycle calls.

#include "views/signal_choosers.h"

struct SessionRecord;
struct SignalRecord;

// Applies the signal's range index (its Range and the range item of its slots).
void ApplyInputRange(SessionRecord *record, SignalRecord *signal);
// Applies the channel's bandwidth to the module.
void ApplyBandwidth(SessionRecord *record, SignalRecord *signal);
