#pragma once
// The signal file (".wfm"): a 20-byte header, then one block per signal, little-endian, with no
// magic number, no version and no padding.
//
//   header  0 int32 blocks n | 4 int32 points N | 8 float64 sample interval, s | 16 int32 bytes per sample w
//   block   0 float64 range, V | 8 float64 gain | 16 float64 offset | 24 uint32 colour 0xRRGGBB | 28 samples
//
// Block k starts at 20 + k (28 + N w). The panel writes w = 8 (float64 volts, gain 1, offset 0);
// reading also takes w = 4 (float32, widened) and w = 1 (signed byte, raw x gain + offset).
// This unit only encodes and decodes bytes; it knows nothing of files on disk or of the panel.

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t kWfmHeaderSize = 20;
inline constexpr size_t kWfmBlockHeadSize = 28;

struct WfmHeader {
    int32_t BlockCount = 0;
    int32_t Points = 0;
    double SampleInterval = 0;
    int32_t SampleWidth = 8;
};

struct WfmBlockHead {
    double Range = 0;
    double Gain = 1.0;
    double Offset = 0.0;
    uint32_t Colour = 0;  // 0xRRGGBB
};

void EncodeWfmHeader(const WfmHeader &header, uint8_t out[kWfmHeaderSize]);
WfmHeader DecodeWfmHeader(const uint8_t in[kWfmHeaderSize]);
void EncodeWfmBlockHead(const WfmBlockHead &head, uint8_t out[kWfmBlockHeadSize]);
// The colour's high byte is not part of the colour and is dropped.
WfmBlockHead DecodeWfmBlockHead(const uint8_t in[kWfmBlockHeadSize]);

// Offsets in 64 bits; the header must have passed ValidateWfmHeader (or be one the panel wrote).
uint64_t WfmBlockOffset(const WfmHeader &header, int64_t block);
uint64_t WfmFileSize(const WfmHeader &header);

// What a file may hold before anything in the panel is touched.
struct WfmLimits {
    int64_t MaxRecordPoints = 0;        // the longest record the panel takes
    const double *Intervals = nullptr;  // the sample intervals the time base knows
    size_t IntervalCount = 0;
};

enum class WfmHeaderCheck { Ok, TooShort, NoBlocks, BadWidth, BadPoints, BadInterval };

// Checks a header read from a file of fileSize bytes: at least the header, n >= 1, w of 8, 4 or
// 1, N a power of two in [1024, MaxRecordPoints], the interval finite, above 0 and within a
// relative 1e-9 of a known interval. On success the interval is replaced by the table's value.
WfmHeaderCheck ValidateWfmHeader(WfmHeader &header, uint64_t fileSize, const WfmLimits &limits);

// Samples of width w (8, 4 or 1) to volts. Gain and offset apply to byte samples only.
void DecodeWfmSamples(const uint8_t *in, size_t count, int32_t width, double gain, double offset, double *out);
// Volts to float64 samples.
void EncodeWfmSamples(const double *in, size_t count, uint8_t *out);

// A whole file in memory, decoded block by block: what a reader sees. Stops at the first block
// that is cut short; at most sampleCap samples are decoded in all (the rest of the blocks are
// left out, as if the file ended there).
struct WfmDecodedBlock {
    WfmBlockHead Head;
    std::vector<double> Samples;
};
struct WfmDecodedFile {
    WfmHeaderCheck Check = WfmHeaderCheck::TooShort;
    WfmHeader Header;
    std::vector<WfmDecodedBlock> Blocks;  // the complete blocks, in file order
    bool Truncated = false;               // a block was cut short
};
WfmDecodedFile DecodeWfmBytes(const uint8_t *data, size_t size, const WfmLimits &limits, uint64_t sampleCap);
