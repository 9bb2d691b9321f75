#pragma once
// The sample intervals the time base offers, the input ranges of a channel and the limits that
// the time-base arithmetic keeps.

#include <cstdint>

// Seconds, ascending. Every sample interval stored for the oscillogram is one of these.
inline constexpr double SampleIntervalTable[13] = {0.2e-9, 0.4e-9, 0.8e-9, 1e-9,   2e-9,   5e-9, 10e-9,
                                                   20e-9,  50e-9,  100e-9, 200e-9, 500e-9, 1e-6};
inline constexpr int kSampleIntervalCount = 13;

// Full scale in volts, by range index 0..9.
inline constexpr double InputRangeTable[10] = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 20, 50};
inline constexpr int kInputRangeCount = 10;

// The shortest record, and the base of the longest: 2^30 points divided by the record-length
// divisor.
inline constexpr uint32_t kMinRecordPoints = 1024;
inline constexpr int64_t kMaxRecordPointsBase = 0x40000000;
// The longest record: the largest power of two not above 2^30 / divisor, at least 1,024; a
// divisor of 0 or below counts as 1 (so that a divisor that is no power of two never lets a
// rounded record length pass the limit).
inline constexpr int64_t MaxRecordPointsFor(int16_t divisor) {
    const int64_t limit = kMaxRecordPointsBase / (divisor > 0 ? divisor : 1);
    int64_t n = kMinRecordPoints;
    while (n * 2 <= limit) n *= 2;
    return n;
}

// The trigger position (and the pre-trigger and first-duration fields in filter mode) moves in
// steps of 32 samples and keeps 32 samples from either end of the record.
inline constexpr int kTriggerStepSamples = 32;
// The spectrum view's frequency step: at most 1 / (1,024 x 0.2 ns); at least 1 / (longest record x
// 1 us).
inline constexpr double kMaxSpectrumStep = 4882812.5;
inline constexpr double MinSpectrumStepFor(int16_t divisor) {
    return 1.0 / (double(MaxRecordPointsFor(divisor)) * 1e-6);
}
// The spectrum range, Hz.
inline constexpr double kMinSpectrumRange = 500000.0;
inline constexpr double kMaxSpectrumRange = 2500000000.0;
// The trigger delay and the trigger duration thresholds, seconds.
inline constexpr double kMinTriggerDelay = 1e-5;
inline constexpr double kMaxTriggerDelay = 30.0;
inline constexpr double kMinDuration = 0.0;
inline constexpr double kMaxDuration = 1.0;
// The step of a duration threshold by its value: 2 ns up to 1 us, 100 ns up to 1 ms, 0.1 ms above.
inline constexpr double DurationStep(double value) { return value <= 1e-6 ? 2e-9 : (value <= 1e-3 ? 1e-7 : 1e-4); }

// The first range that holds |volts| at full scale, else the largest (index 9).
inline int RangeIndexForVolts(double volts) {
    const double v = volts < 0 ? -volts : volts;
    for (int i = 0; i < kInputRangeCount; ++i)
        if (v <= InputRangeTable[i]) return i;
    return kInputRangeCount - 1;
}
