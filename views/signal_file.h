#pragma once
// Moving signals between their stores and ".wfm" files: the whole of a save, and a read block by
// block, each signal as one busy stage with the stop check between chunks. Nothing here shows
// a message; the menu handlers do.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "views/signal_record.h"
#include "views/wfm_codec.h"

struct SessionRecord;

// Writes the signals' records (store 0, points samples each) with the given interval. The file
// is written beside path under a temporary name and renamed over path only when every block was
// written and the file closed without error; otherwise the temporary file is removed and any
// earlier file at path stays as it was. 0 on success, -1 otherwise (also after a stop).
int SaveSignalFile(SessionRecord *record, const std::string &path, const std::vector<const SignalRecord *> &signals,
                   int32_t points, double interval);

// True when store 0 of the signal holds a complete record of points samples at interval, with
// its samples where they should be (the memory buffer, or the sample file for long records).
bool SignalHasRecord(const SignalRecord *signal, int32_t points, double interval);

// Truncated: the header promises more blocks or points than the file holds.
enum class SignalFileOpen { Ok, Empty, Invalid, CannotOpen, Truncated };

struct SignalFileReader {
    FILE *File = nullptr;
    uint64_t Size = 0;
    WfmHeader Header;                                 // as read, also when refused
    WfmHeaderCheck Check = WfmHeaderCheck::TooShort;  // why an Invalid header was refused
    ~SignalFileReader();
};

// Opens a signal file and checks its header (the interval is then the time base's own value) and
// that every block it announces lies within the file, before anything is read.
SignalFileOpen OpenSignalFile(const std::string &path, int16_t recordLengthDivisor, SignalFileReader *reader);

// Reads block k into the signal: range, range index, colour, and its samples into store 0 (the
// memory buffer for records up to MaxInMemoryPoints, else the sample file with its overview).
// Store 0 is marked complete only when all samples were stored. 1 on success, 0 when the block
// is short, a sample cannot be stored, or a stop was asked for.
int ReadSignalBlock(SessionRecord *record, SignalFileReader *reader, int32_t block, SignalRecord *signal);
