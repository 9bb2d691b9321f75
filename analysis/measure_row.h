#pragma once
// One row of the automatic measurement table: which signal is measured over which segment, and
// the row's running average. The session keeps the rows by table row number (1..30; entry 0 is
// unused). The parameter itself is the text of the row's first table column.

#include <cstdint>

struct SignalRecord;

// How a row's segment is chosen.
enum MeasureRegionMode : int32_t {
    MeasureRegionWhole = 0,    // the whole record
    MeasureRegionVisible = 1,  // the visible area of the oscillogram
    MeasureRegionCursors = 2,  // between the oscillogram's two cursors
    MeasureRegionTyped = 3,    // a typed segment
};

struct MeasureRow {
    int32_t RegionMode = MeasureRegionWhole;
    double From = 0.0;                        // s
    double To = 0.0;                          // s
    SignalRecord *Signal = nullptr;           // the measured signal; null when none is chosen
    SignalRecord *ReferenceSignal = nullptr;  // the second signal of a phase row; null when none
    double Resistance = 50.0;                 // Ohm, load of the power parameter
    double Average = 0.0;                     // halving average of the shown (rounded) results
    double ReferenceVoltage = 1.0;            // V, reference of the ratio in dB
};
