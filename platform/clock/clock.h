#pragma once
// One clock for everything that waits or measures time: the panel's timers and delays and the
// simulated module's timing. Real time by default; tests switch to a virtual clock on which
// every wait returns at once and advances the clock by the time waited.

#include <cstdint>
#include <string>

// Seconds since an arbitrary origin (the first use), as a double.
double Timer();
// Waits the given number of seconds (nothing for zero or less).
void Delay(double seconds);
// Waits the given number of milliseconds.
void SleepMs(unsigned milliseconds);

struct ClockDateTime {
    int year, month, day, hour, minute;
    double second;  // with the fraction of the second
};
// The current local date and time (the wall clock, also under the virtual clock, where it
// moves on by the virtual time elapsed).
ClockDateTime CurrentDateTime();
// Seconds since 1900-01-01 00:00 local time, with a fraction: the date-and-time number that
// names working directories.
double CurrentDateTimeNumber();

// Test control of the virtual clock.
void ClockUseVirtual(bool on);
bool ClockIsVirtual();
// Moves the virtual clock on (no effect on the real one).
void ClockAdvance(double seconds);
