#pragma once
// The sample intervals the time base offers and the input ranges of a channel.

#include <cstdint>

// Seconds, ascending. Every sample interval stored for the oscillogram is one of these.
inline constexpr double SampleIntervalTable[13] = {0.2e-9, 0.4e-9, 0.8e-9, 1e-9,   2e-9,   5e-9, 10e-9,
                                                   20e-9,  50e-9,  100e-9, 200e-9, 500e-9, 1e-6};
inline constexpr int kSampleIntervalCount = 13;

// Full scale in volts, by range index 0..9.
inline constexpr double InputRangeTable[10] = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 20, 50};
inline constexpr int kInputRangeCount = 10;

// The longest record: 2^30 points divided by the record-length divisor (1 unless set otherwise).
inline constexpr int64_t kMaxRecordPointsBase = 0x40000000;
inline constexpr int64_t MaxRecordPointsFor(int16_t divisor) {
    return divisor > 0 ? kMaxRecordPointsBase / divisor : kMaxRecordPointsBase;
}

// The first range that holds |volts| at full scale, else the largest (index 9).
inline int RangeIndexForVolts(double volts) {
    const double v = volts < 0 ? -volts : volts;
    for (int i = 0; i < kInputRangeCount; ++i)
        if (v <= InputRangeTable[i]) return i;
    return kInputRangeCount - 1;
}
