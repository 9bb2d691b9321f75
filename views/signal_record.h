#pragma once
// Signal records and their sample stores. Every signal (channel C, file F, formula M; six of
// each) lives inside the session record. One store holds the waveform, the other the spectrum. A
// waveform of up to MaxInMemoryPoints points lives in the signal's memory buffer; a longer one
// lives in a sample file in the working directory, beside an overview file of one value per
// OverviewBlockSize samples.

#include <cstdint>
#include <string>

#include "framework/callback_tag.h"

struct SessionRecord;
struct ChannelSource;
struct FormulaRecord;
struct FileSource;
struct PulseRecord;

enum SignalType : int32_t { SignalTypeC = 0, SignalTypeF = 1, SignalTypeM = 2 };

// The sample stores of a signal by their place in Stores.
enum StoreIndex : int { kStoreWaveform = 0, kStoreSpectrum = 1 };
constexpr int kStoreCount = 2;

constexpr uint32_t MaxInMemoryPoints = 8388608;  // 0x800000 doubles, 64 MiB
constexpr uint32_t OverviewBlockSize = 1024;

// Trace colours 0xRRGGBB by signal type and index.
extern const uint32_t SignalColourTable[3][6];

struct SampleStore {
    int32_t Complete = 0;     // 1 when the store holds a complete record
    int32_t HasOverview = 0;  // 1 when the overview file is valid for that record
    uint32_t Points = 0;
    double Step = 0.0;         // s (spectrum store: Hz)
    double Span = 0.0;         // Points x Step
    double *Buffer = nullptr;  // waveform store only: MaxInMemoryPoints doubles
    // Changes with every change of the samples (NewSampleRevision); 0 until a writer gives one.
    // A plot of the same buffer and revision may reuse what it kept of an earlier plot.
    uint64_t Revision = 0;
    std::string DataPath;
    std::string OverviewPath;
};

// A revision for samples just written (never 0): one counter for the process, so that no two
// contents ever share one, not even a buffer freed and allocated again at the same address.
uint64_t NewSampleRevision();
// Gives the store's samples a new revision; every writer of a store's samples calls it.
inline void MarkSamplesChanged(SampleStore &store) { store.Revision = NewSampleRevision(); }

struct SignalRecord {
    int32_t Tag = kSignalRecordTag;  // first member: the callback-data tag
    uint32_t RangeIndex = 0;         // into the input range table
    double Range = 0.0;              // V
    int32_t Type = 0;                // SignalType
    int32_t HomeView = 0;
    int32_t StorageIndex = 0;
    std::string Name;  // C1..C6, F1..F6, M1..M6
    std::string Label;
    int32_t Shown = 0;
    int32_t ViewRow[5] = {0, 0, 0, 0, 0};
    uint32_t Colour = 0;
    ChannelSource *Channel = nullptr;
    FormulaRecord *Formula = nullptr;
    FileSource *File = nullptr;
    SampleStore Stores[kStoreCount];  // by StoreIndex
    SessionRecord *Session = nullptr;
    int32_t ControlButton = 0;
    int32_t PulseCount = 0;
    PulseRecord *Pulses = nullptr;
};
