#pragma once
// The panel configuration block: every trigger, time-base, spectrum and display setting of the
// panel with the three per-view time bases. It is also the ".cfg" file format: exactly 296
// little-endian bytes, no header. The in-memory struct mirrors the file layout field by field;
// files are nevertheless read and written through EncodePanelConfig / DecodePanelConfig, never
// by copying the struct.

#include <cstddef>
#include <cstdint>

struct TimebaseRecord {
    int32_t View;            // 0x00 view index
    int32_t ViewStore;       // 0x04 sample store the view shows (0 waveform, 1 spectrum)
    uint32_t Points;         // 0x08 points of the view's record
    uint8_t Reserved0C[4];   // 0x0C
    double SampleInterval;   // 0x10 seconds (view 1: frequency step, Hz)
    double WindowLength;     // 0x18 Points x SampleInterval
    double TriggerPosition;  // 0x20 seconds
    uint8_t Reserved28[8];   // 0x28
};
static_assert(sizeof(TimebaseRecord) == 48);
static_assert(offsetof(TimebaseRecord, View) == 0x00);
static_assert(offsetof(TimebaseRecord, ViewStore) == 0x04);
static_assert(offsetof(TimebaseRecord, Points) == 0x08);
static_assert(offsetof(TimebaseRecord, Reserved0C) == 0x0C);
static_assert(offsetof(TimebaseRecord, SampleInterval) == 0x10);
static_assert(offsetof(TimebaseRecord, WindowLength) == 0x18);
static_assert(offsetof(TimebaseRecord, TriggerPosition) == 0x20);
static_assert(offsetof(TimebaseRecord, Reserved28) == 0x28);

struct PanelConfig {
    uint8_t Reserved00[2];        // 0x00
    int16_t MasterModule;         // 0x02 1-based, 0 none
    int16_t TriggerSource;        // 0x04 0 program, 1 input 1, 2 input 2, 3 start input
    int16_t TriggerSlope;         // 0x06 0 rising, 1 falling
    int16_t TestMode;             // 0x08
    int16_t TriggerFilter;        // 0x0A 0 off, 1 on, 2 auto
    uint8_t Reserved0C[2];        // 0x0C
    int16_t ReferenceSource;      // 0x0E 1-based
    uint8_t Reserved10[2];        // 0x10
    int16_t ReferenceMode;        // 0x12
    int16_t TriggerEvent;         // 0x14 0 edge .. 5 interval
    int16_t RecordLengthDivisor;  // 0x16
    uint8_t Reserved18[2];        // 0x18
    int16_t DurationMode;         // 0x1A 0 "<", 1 ">", 2 "< >"
    uint8_t Reserved1C[20];       // 0x1C
    double TriggerLevel1;         // 0x30 V
    double TriggerLevel2;         // 0x38 V
    double EventParameter;        // 0x40
    double DurationThreshold2;    // 0x48 s
    double DurationThreshold1;    // 0x50 s
    uint8_t Reserved58[8];        // 0x58
    int16_t SpectrumWindow;       // 0x60
    uint8_t Reserved62[2];        // 0x62
    int16_t SpectrumUnits;        // 0x64 0 V, 1 dB, 2 dBm
    uint8_t Reserved66[2];        // 0x66
    double SpectrumReference;     // 0x68
    int32_t HistogramBins;        // 0x70
    uint32_t PlotBackground;      // 0x74 0xRRGGBB
    int32_t SampleType;           // 0x78 0 double, 1 float, 2 integer
    int32_t SampleWidth;          // 0x7C 8, 4 or 1
    uint8_t Reserved80[4];        // 0x80
    int32_t InterpolationOn;      // 0x84
    uint8_t Reserved88[4];        // 0x88
    int32_t SyncAdjust;           // 0x8C read option of every waveform read
    int32_t AutoTrigger;          // 0x90
    int32_t RepeatMode;           // 0x94
    TimebaseRecord Timebases[3];  // 0x98, 0xC8, 0xF8
};

constexpr size_t kPanelConfigSize = 296;
static_assert(sizeof(PanelConfig) == kPanelConfigSize);
static_assert(offsetof(PanelConfig, Reserved00) == 0x00);
static_assert(offsetof(PanelConfig, MasterModule) == 0x02);
static_assert(offsetof(PanelConfig, TriggerSource) == 0x04);
static_assert(offsetof(PanelConfig, TriggerSlope) == 0x06);
static_assert(offsetof(PanelConfig, TestMode) == 0x08);
static_assert(offsetof(PanelConfig, TriggerFilter) == 0x0A);
static_assert(offsetof(PanelConfig, Reserved0C) == 0x0C);
static_assert(offsetof(PanelConfig, ReferenceSource) == 0x0E);
static_assert(offsetof(PanelConfig, Reserved10) == 0x10);
static_assert(offsetof(PanelConfig, ReferenceMode) == 0x12);
static_assert(offsetof(PanelConfig, TriggerEvent) == 0x14);
static_assert(offsetof(PanelConfig, RecordLengthDivisor) == 0x16);
static_assert(offsetof(PanelConfig, Reserved18) == 0x18);
static_assert(offsetof(PanelConfig, DurationMode) == 0x1A);
static_assert(offsetof(PanelConfig, Reserved1C) == 0x1C);
static_assert(offsetof(PanelConfig, TriggerLevel1) == 0x30);
static_assert(offsetof(PanelConfig, TriggerLevel2) == 0x38);
static_assert(offsetof(PanelConfig, EventParameter) == 0x40);
static_assert(offsetof(PanelConfig, DurationThreshold2) == 0x48);
static_assert(offsetof(PanelConfig, DurationThreshold1) == 0x50);
static_assert(offsetof(PanelConfig, Reserved58) == 0x58);
static_assert(offsetof(PanelConfig, SpectrumWindow) == 0x60);
static_assert(offsetof(PanelConfig, Reserved62) == 0x62);
static_assert(offsetof(PanelConfig, SpectrumUnits) == 0x64);
static_assert(offsetof(PanelConfig, Reserved66) == 0x66);
static_assert(offsetof(PanelConfig, SpectrumReference) == 0x68);
static_assert(offsetof(PanelConfig, HistogramBins) == 0x70);
static_assert(offsetof(PanelConfig, PlotBackground) == 0x74);
static_assert(offsetof(PanelConfig, SampleType) == 0x78);
static_assert(offsetof(PanelConfig, SampleWidth) == 0x7C);
static_assert(offsetof(PanelConfig, Reserved80) == 0x80);
static_assert(offsetof(PanelConfig, InterpolationOn) == 0x84);
static_assert(offsetof(PanelConfig, Reserved88) == 0x88);
static_assert(offsetof(PanelConfig, SyncAdjust) == 0x8C);
static_assert(offsetof(PanelConfig, AutoTrigger) == 0x90);
static_assert(offsetof(PanelConfig, RepeatMode) == 0x94);
static_assert(offsetof(PanelConfig, Timebases) == 0x98);

// The time base a new session gives view 0, 1 or 2.
TimebaseRecord DefaultTimebase(int view);

// Writes the block as its 296 file bytes, field by field, little-endian, reserved bytes as held.
void EncodePanelConfig(const PanelConfig &config, uint8_t out[kPanelConfigSize]);
// Reads a block from file bytes; false (and *config untouched) when fewer than 296 bytes are given.
bool DecodePanelConfig(const uint8_t *bytes, size_t size, PanelConfig *config);
// Whether a decoded block holds only values the panel can apply (trigger, spectrum and sample
// codes in their ranges, consistent time bases, view 0's length a power of two from 1,024 to
// 2^30). Every block the panel itself saves passes.
bool PanelConfigIsValid(const PanelConfig &config);
// Whether the bytes of a configuration file make a block the panel applies: 296 bytes at least (a
// longer file counts from its first 296), a block that passes PanelConfigIsValid, and finite
// trigger levels, event parameter, duration thresholds and spectrum reference (they reach the
// driver and the spectrum). The block goes to *config only then.
bool DecodePanelConfigFile(const uint8_t *bytes, size_t size, PanelConfig *config);
