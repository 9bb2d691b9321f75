#pragma once
// One row of the automatic measurement table. Declared here so that the session can hold its
// table; the measurement code gives it its fields.

#include <cstdint>

struct SignalRecord;

struct MeasureRow {
    int32_t Parameter = 0;
    SignalRecord *Signal = nullptr;
};
