#pragma once
// The one way plots and engines get a run of samples of a signal: straight from the memory
// buffer, read from the sample file, from the overview file of a long record, or interpolated
// when only a few samples are visible. Every call reports the decimation factor f by which the
// caller multiplies the sample interval to place consecutive values: 1.0 raw, 1,024.0 overview,
// 1/d interpolated.
//
// Result buffer: the caller passes the address of its pointer (null, or a block it had from an
// earlier call). Served from memory, the pointer points into the signal's memory buffer, which
// the caller neither writes nor frees; otherwise it is a heap block (resized with ReallocOrFree)
// that the caller owns. ReleaseSampleBlock frees by that rule.

#include <cstdint>
#include <cstdio>

struct SessionRecord;
struct SignalRecord;

// Windows of at most this many samples are interpolated when interpolation is on.
inline constexpr int64_t kInterpolationMaxCount = 512;

// count samples of store (0 waveform, 1 spectrum) from start; count comes back as the number of
// values delivered. fullResolution forbids the overview. 1, or 0 on failure.
int32_t GetSampleRange(SessionRecord *record, SignalRecord *signal, int32_t store, int32_t fullResolution,
                       int64_t start, int64_t *count, double *factor, double **samples);
// The overview values that cover samples [start, start + count) of an open overview file.
int32_t ReadOverviewRange(SessionRecord *record, FILE *overviewFile, int64_t start, int64_t *count, double *factor,
                          double **samples);
// Spline-interpolated values for a short run (count at most 512) of waveform samples.
int32_t ReadInterpolatedRange(SessionRecord *record, SignalRecord *signal, int64_t start, int64_t *count,
                              double *factor, double **samples);
// Moves index toward limit to the nearest sample whose value lies within Range / 512 of the value
// at index; returns the last value read.
double FindSampleStep(SessionRecord *record, SignalRecord *signal, int32_t store, int64_t *index, int32_t spare,
                      int64_t limit);
// Moves index to a peak of the samples [from, to) of view 0 or 1 (exclude < 0: the highest peak;
// otherwise the highest not above the value at index and not at position exclude); returns its
// value, or the value at index when none qualifies.
double FindSamplePeak(SessionRecord *record, SignalRecord *signal, int32_t view, int64_t *index, int64_t from,
                      int64_t to, int64_t exclude);
// Replaces each sample but the last by the mean of the up to max(count / 1024, 2) samples after it.
void AverageSamples(int64_t count, double *samples);

// Whether the block lies inside one of the session's memory buffers.
bool IsSignalMemory(const SessionRecord *record, const double *samples);
// Frees a block by the ownership rule and nulls the pointer.
void ReleaseSampleBlock(SessionRecord *record, double **samples);
