#pragma once
// Where the samples of a signal live and how they are moved. A waveform of up to
// MaxInMemoryPoints points sits in the signal's memory buffer, reserved when the signal is
// created and committed page by page only as it is written. A longer waveform, and every
// spectrum, lives in a sample file in the working directory:
//   "<WorkingDirectory>/<Name>.wfm"    store 0 samples     "<Name>_o.wfm"  store 0 overview
//   "<WorkingDirectory>/<Name>.fft"    store 1 samples     "<Name>_o.fft"  store 1 overview
// A sample file is raw little-endian samples with no header, sample i at byte i x width (8 for
// the doubles every file of this panel holds). An overview file is little-endian doubles, one per
// block of OverviewBlockSize samples (ceil(N / 1024) values, the last block may be shorter): the
// minimum of an even-numbered block, the maximum of an odd-numbered one, so that a line through
// them spans the envelope of the record. Only records longer than MaxInMemoryPoints get one.
//
// File transfers move at most MaxInMemoryPoints samples at a time and run the stop check after
// each chunk; a stop makes the transfer incomplete (result 0). Counts, offsets and indices are
// 64-bit. Nothing here shows a message; the callers decide.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "views/signal_record.h"

struct SessionRecord;

// Number of overview values of a record of n samples.
constexpr int64_t OverviewCount(int64_t n) { return n <= 0 ? 0 : (n + OverviewBlockSize - 1) / OverviewBlockSize; }

// Bytes per swap-file sample for a sample type: 0 double 8, 1 float 4, 2 integer 1 (any other
// code counts as double).
int32_t SampleWidthOfType(int32_t sampleType);

// Fills the four swap-file paths of the signal's stores from the session's working directory
// and the signal's Name (empty paths when there is no working directory, so that no file is
// made anywhere else), clears store 0's Complete and store 1's HasOverview, and reserves the
// zero-filled memory buffer of MaxInMemoryPoints doubles into store 0's Buffer. A failed
// reservation leaves Buffer null and reports nothing.
void CreateSignalStorage(SessionRecord *record, SignalRecord *signal);
// Deletes both stores' sample and overview files (absent files are no error), clears their
// Complete and HasOverview, and releases the memory buffer (Buffer null). The buffer is released
// only here: it must never be passed to free().
void DeleteSignalStorage(SessionRecord *record, SignalRecord *signal);

// Writes n doubles from samples into the sample file at dataPath from sample start on, without
// truncating the file. For n above MaxInMemoryPoints the overview file at overviewPath is made
// anew for these samples; when it cannot be made, the old one is deleted and the result is 0.
// 1 when all n samples (and an overview owed) were written, else 0 (also after a stop).
int32_t WriteSamplesToStore(SessionRecord *record, const std::string &dataPath, const std::string &overviewPath,
                            int64_t start, int64_t n, const double *samples);

// Converts n samples in place, in a buffer with room for n doubles, from width widthIn to
// doubles: width 4 (float) is widened as it is; width 1 (one signed byte per sample) becomes
// raw x gain + offset. Only widthOut 8 converts; other pairs are left alone (result 0).
// 1 when converted.
int32_t ConvertSampleBlock(int64_t n, double *buffer, int32_t widthIn, int32_t widthOut, double gain, double offset);

// Copies n samples from the open fileIn (at its current position) to the open fileOut,
// converting width widthIn to widthOut (equal widths, or 4 or 1 into 8); with overviewFile it
// also writes the overview of the n samples there once all were copied (a stopped or short copy
// writes none). The files are neither opened nor closed here. 1 when all n were copied.
int32_t CopySamples(SessionRecord *record, int64_t n, int32_t widthIn, FILE *fileIn, int32_t widthOut, FILE *fileOut,
                    double gain, double offset, FILE *overviewFile);

// Positions an open sample file at sample index (index x the session's SampleWidth bytes, 8
// when that is not a sample width) in one 64-bit positioning. 0, or -1 when it failed.
int32_t SeekSample(SessionRecord *record, FILE *file, int64_t index);

// One sample of a store as a double: from store 0's memory buffer while view 0's record is held
// in memory (0.0 without a buffer or beyond it), else read from the store's sample file as the
// session's SampleType says (SampleWidth is reset from it first). 0.0 when the file is missing
// or shorter.
double ReadSample(SessionRecord *record, const SignalRecord *signal, int32_t store, int64_t index);

// Reduces n samples to ceil(n / 1024) overview values in out, block b counted from 0 in this
// call. Returns the number of values (0 for no samples).
int32_t BuildOverview(SessionRecord *record, const double *samples, int64_t n, double *out);

// Resizes a heap block (a null block is allocated); when that fails the old block is freed and
// null returned, so no caller keeps a stale block.
void *ReallocOrFree(SessionRecord *record, void *block, size_t size);

// For tests: makes the reservation of memory buffers fail as if memory were short.
void SetSampleBufferReservationFailure(bool fail);
