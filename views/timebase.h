#pragma once
// The time base: a record of N points (a power of two from 1,024 to the longest record) taken at
// one of the thirteen sample intervals. The arithmetic that keeps N and dt legal, the operations
// that change them, and the propagation that brings every view, field and knob in line after a
// change (ApplyTimebase, declared with the routines the main window calls).

#include <cstdint>

#include "framework/later_routines.h"

struct SessionRecord;

// ---- Arithmetic (no session) ----

// The first table entry not below value (1 us when none is; computed values within a few parts
// in 10^9 of an entry count as that entry). previous and next receive the entries beside it,
// held at the ends of the table.
double LookUpSampleInterval(double value, double *previous = nullptr, double *next = nullptr);
// The table index of an interval (its look-up's entry).
int SampleIntervalIndex(double interval);
// value clamped into [min, max], then the smallest power of two not below it.
uint32_t RoundUpToPowerOfTwo(double value, double min, double max);
// value clamped into [min, max], then the smallest min x 2^k not below it.
double RoundUpByDoubling(double value, double min, double max);
// The point count for a span: *interval snapped to the table, moved one entry down when the span
// would hold fewer than minPoints samples, one entry up when more than maxPoints; then the
// smallest power of two holding span / *interval, within [minPoints, maxPoints].
uint32_t FitRecordToSpan(double span, double *interval, uint32_t minPoints, uint32_t maxPoints);
// step x round(value / step); below step it gives min, above max it gives max.
double RoundToMultiple(double value, double step, double min, double max);
// value clamped into [min, max] and rounded to step; control 2 of popupPanel takes step as its
// increment (its value is left as it is).
double SetTimeControlStep(int popupPanel, double value, double min, double max, double step);

// ---- Operations on the oscillogram's time base ----

// The longest record the session allows.
uint32_t MaxRecordPoints(const SessionRecord *record);
// N from the window length at the current interval.
void SetRecordLength(SessionRecord *record);
// N and dt that hold the window length.
void FitRecordToDuration(SessionRecord *record);
// dt snapped to the table.
void SnapSampleInterval(SessionRecord *record);
// N and dt from the spectrum view's frequency step (and range), or its range (and step).
void SetSpectrumStep(SessionRecord *record);
void SetSpectrumRange(SessionRecord *record);
// The two halves of the propagation.
void UpdateTimeAxis(SessionRecord *record);
void UpdateSpectrumAxis(SessionRecord *record);
// Told after every change of the time base; nothing listens yet.
void NotifyTimebaseChanged(SessionRecord *record);
// The level cursor (the oscillogram's third cursor) moved to the trigger position and level.
void PlaceTriggerLevelCursor(SessionRecord *record);

// The time-step knob's last committed position (one for the process).
int TimeStepKnobPosition();
void SetTimeStepKnobPosition(int position);
// The knob position of the current time base: the interval's index plus log2(N / 1,024).
int TimeStepPositionOf(const SessionRecord *record);
