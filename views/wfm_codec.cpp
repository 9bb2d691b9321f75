#include "views/wfm_codec.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Byte i takes bits 8i to 8i + 7, so 1024 is stored as 00 04 00 00 on any host, and p needs no
// alignment.
void PutU32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU64(uint8_t *p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t *p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}
uint64_t GetU64(const uint8_t *p) {
    uint64_t v = 0;
    // Widened before the shift: a plain byte would be promoted to int, which cannot be shifted by
    // up to 56 bits.
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}
void PutF64(uint8_t *p, double v) { PutU64(p, std::bit_cast<uint64_t>(v)); }
double GetF64(const uint8_t *p) { return std::bit_cast<double>(GetU64(p)); }

static_assert(sizeof(double) == 8 && sizeof(float) == 4, "the file's sample types");

}  // namespace

void EncodeWfmHeader(const WfmHeader &header, uint8_t out[kWfmHeaderSize]) {
    PutU32(out + 0, static_cast<uint32_t>(header.BlockCount));
    PutU32(out + 4, static_cast<uint32_t>(header.Points));
    PutF64(out + 8, header.SampleInterval);
    PutU32(out + 16, static_cast<uint32_t>(header.SampleWidth));
}

WfmHeader DecodeWfmHeader(const uint8_t in[kWfmHeaderSize]) {
    WfmHeader h;
    h.BlockCount = static_cast<int32_t>(GetU32(in + 0));
    h.Points = static_cast<int32_t>(GetU32(in + 4));
    h.SampleInterval = GetF64(in + 8);
    h.SampleWidth = static_cast<int32_t>(GetU32(in + 16));
    return h;
}

void EncodeWfmBlockHead(const WfmBlockHead &head, uint8_t out[kWfmBlockHeadSize]) {
    PutF64(out + 0, head.Range);
    PutF64(out + 8, head.Gain);
    PutF64(out + 16, head.Offset);
    // The colour keeps 24 bits; the top byte is written as 0 and ignored on reading.
    PutU32(out + 24, head.Colour & 0xFFFFFFu);
}

WfmBlockHead DecodeWfmBlockHead(const uint8_t in[kWfmBlockHeadSize]) {
    WfmBlockHead b;
    b.Range = GetF64(in + 0);
    b.Gain = GetF64(in + 8);
    b.Offset = GetF64(in + 16);
    b.Colour = GetU32(in + 24) & 0xFFFFFFu;
    return b;
}

uint64_t WfmBlockOffset(const WfmHeader &header, int64_t block) {
    const uint64_t blockSize =
        kWfmBlockHeadSize + static_cast<uint64_t>(header.Points) * static_cast<uint64_t>(header.SampleWidth);
    return kWfmHeaderSize + static_cast<uint64_t>(block) * blockSize;
}

// Block number BlockCount would start just past the last block, which is the file's length.
uint64_t WfmFileSize(const WfmHeader &header) { return WfmBlockOffset(header, header.BlockCount); }

// Returns the first failure found and, on success, replaces the interval with the table's exact
// value. Whether the blocks fit the file is left to DecodeWfmBytes.
WfmHeaderCheck ValidateWfmHeader(WfmHeader &header, uint64_t fileSize, const WfmLimits &limits) {
    if (fileSize < kWfmHeaderSize) return WfmHeaderCheck::TooShort;
    if (header.BlockCount < 1) return WfmHeaderCheck::NoBlocks;
    if (header.SampleWidth != 8 && header.SampleWidth != 4 && header.SampleWidth != 1) return WfmHeaderCheck::BadWidth;
    const int64_t n = header.Points;
    // A power of two shares no bit with its predecessor: 1024 & 1023 is 0, while 1536 & 1535 is
    // 1024 and is refused.
    if (n < 1024 || n > limits.MaxRecordPoints || (n & (n - 1)) != 0) return WfmHeaderCheck::BadPoints;
    const double dt = header.SampleInterval;
    if (!std::isfinite(dt) || !(dt > 0)) return WfmHeaderCheck::BadInterval;
    for (size_t i = 0; i < limits.IntervalCount; ++i) {
        const double known = limits.Intervals[i];
        // The tolerance is relative, one part in 10^9, so it suits the shortest and longest
        // intervals alike.
        if (std::fabs(dt - known) <= 1e-9 * std::fabs(known)) {
            header.SampleInterval = known;
            return WfmHeaderCheck::Ok;
        }
    }
    return WfmHeaderCheck::BadInterval;
}

void DecodeWfmSamples(const uint8_t *in, size_t count, int32_t width, double gain, double offset, double *out) {
    switch (width) {
    case 8:
        for (size_t i = 0; i < count; ++i) out[i] = GetF64(in + 8 * i);
        break;
    case 4:
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<double>(std::bit_cast<float>(GetU32(in + 4 * i)));
        break;
    case 1:
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<double>(static_cast<int8_t>(in[i])) * gain + offset;
        break;
    default: break;
    }
}

void EncodeWfmSamples(const double *in, size_t count, uint8_t *out) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, in, count * sizeof(double));
    } else {
        for (size_t i = 0; i < count; ++i) PutF64(out + 8 * i, in[i]);
    }
}

WfmDecodedFile DecodeWfmBytes(const uint8_t *data, size_t size, const WfmLimits &limits, uint64_t sampleCap) {
    WfmDecodedFile file;
    if (size < kWfmHeaderSize) return file;
    file.Header = DecodeWfmHeader(data);
    file.Check = ValidateWfmHeader(file.Header, size, limits);
    if (file.Check != WfmHeaderCheck::Ok) return file;
    uint64_t decoded = 0;
    const uint64_t points = static_cast<uint64_t>(file.Header.Points);
    for (int32_t k = 0; k < file.Header.BlockCount; ++k) {
        // Stops before a block that would pass the cap, without setting Truncated. With 1024
        // points and a cap of 3000, two blocks are decoded, as a third would make 3072.
        if (decoded + points > sampleCap) break;
        const uint64_t at = WfmBlockOffset(file.Header, k);
        const uint64_t end = at + kWfmBlockHeadSize + points * static_cast<uint64_t>(file.Header.SampleWidth);
        // A block cut short by the end of the data is dropped whole; the blocks before it are
        // kept.
        if (end > size) {
            file.Truncated = true;
            break;
        }
        WfmDecodedBlock block;
        block.Head = DecodeWfmBlockHead(data + at);
        block.Samples.resize(points);
        DecodeWfmSamples(data + at + kWfmBlockHeadSize, points, file.Header.SampleWidth, block.Head.Gain,
                         block.Head.Offset, block.Samples.data());
        decoded += points;
        file.Blocks.push_back(std::move(block));
    }
    return file;
}
