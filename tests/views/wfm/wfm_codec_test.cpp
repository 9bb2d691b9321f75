// The signal file's bytes: layout of every field, sizes, sample widths and refused headers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "views/wfm_codec.h"

namespace {

// Checks the signal file format from single fields up to whole files. Expected bytes are built by
// hand here, apart from the encoder, so a mistake made alike in encoding and decoding would still
// show. A file is a 20-byte header followed by blocks, each a 28-byte head and its samples. The
// header is validated against the limits below before blocks are decoded, and the whole-file test
// follows that path on files assembled with the same encoding calls.
const double kIntervals[] = {1e-9, 2e-9, 5e-9, 1e-8, 1e-6, 2e-6};
// The count must follow the length of kIntervals, because the pointer carries none. The largest
// record is 2^24 points.
const WfmLimits kLimits{.MaxRecordPoints = 16777216, .Intervals = kIntervals, .IntervalCount = 6};

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(static_cast<uint8_t>(b));
    return v;
}

// Shifts out the lowest byte first, so the result does not depend on the host's byte order. The
// bits of 5.0 give six zero bytes, then 0x14 and 0x40.
std::vector<uint8_t> LittleEndian(uint64_t bits, int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return v;
}

TEST(WfmCodec, HeaderAndBlockLayout) {
    uint8_t header[kWfmHeaderSize];
    EncodeWfmHeader({.BlockCount = 3, .Points = 1024, .SampleInterval = 1e-6, .SampleWidth = 8}, header);
    std::vector<uint8_t> expected = Bytes({3, 0, 0, 0, 0, 4, 0, 0});
    const auto interval = LittleEndian(std::bit_cast<uint64_t>(1e-6), 8);
    expected.insert(expected.end(), interval.begin(), interval.end());
    const auto width = Bytes({8, 0, 0, 0});
    expected.insert(expected.end(), width.begin(), width.end());
    EXPECT_EQ(std::vector<uint8_t>(header, header + kWfmHeaderSize), expected);

    uint8_t block[kWfmBlockHeadSize];
    EncodeWfmBlockHead({.Range = 5.0, .Gain = 1.0, .Offset = 0.0, .Colour = 0xFF12AB34}, block);
    std::vector<uint8_t> head = LittleEndian(0x4014000000000000ull, 8);  // 5.0
    const auto gain = LittleEndian(0x3FF0000000000000ull, 8);            // 1.0
    head.insert(head.end(), gain.begin(), gain.end());
    head.insert(head.end(), 8, 0);                        // 0.0
    const auto colour = Bytes({0x34, 0xAB, 0x12, 0x00});  // BB GG RR 00
    head.insert(head.end(), colour.begin(), colour.end());
    EXPECT_EQ(std::vector<uint8_t>(block, block + kWfmBlockHeadSize), head);

    const WfmHeader back = DecodeWfmHeader(header);
    EXPECT_EQ(back.BlockCount, 3);
    EXPECT_EQ(back.Points, 1024);
    EXPECT_EQ(back.SampleInterval, 1e-6);
    EXPECT_EQ(back.SampleWidth, 8);
    block[27] = 0x7F;  // a high byte in the colour is dropped
    const WfmBlockHead b = DecodeWfmBlockHead(block);
    EXPECT_EQ(b.Range, 5.0);
    EXPECT_EQ(b.Colour, 0x12AB34u);
}

TEST(WfmCodec, SizesAndOffsetsIn64Bits) {
    const WfmHeader three{.BlockCount = 3, .Points = 1024, .SampleInterval = 1e-6, .SampleWidth = 8};
    // A block takes 28 + 1024 * 8 = 8220 bytes, so the file has 24680 and block 2 starts at 16460.
    EXPECT_EQ(WfmFileSize(three), 20u + 3u * (28u + 8192u));
    EXPECT_EQ(WfmBlockOffset(three, 2), 20u + 2u * (28u + 8192u));
    const WfmHeader deep{.BlockCount = 6, .Points = 16777216, .SampleInterval = 1e-6, .SampleWidth = 8};
    EXPECT_EQ(WfmFileSize(deep), 20ull + 6ull * (28ull + 16777216ull * 8ull));  // above 4 GiB
}

TEST(WfmCodec, SampleWidths) {
    const double volts[] = {1.5, -0.25, 3e-3};
    uint8_t f64[24];
    EncodeWfmSamples(volts, 3, f64);
    double out[3];
    DecodeWfmSamples(f64, 3, 8, 7.0, 9.0, out);  // gain and offset do not apply to float64
    EXPECT_EQ(std::vector<double>(out, out + 3), std::vector<double>(volts, volts + 3));

    // The encoder used above writes float64, so the float32 bytes are packed by hand.
    uint8_t f32[12];
    for (int i = 0; i < 3; ++i) {
        const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(volts[i]));
        for (int k = 0; k < 4; ++k) f32[4 * i + k] = static_cast<uint8_t>(bits >> (8 * k));
    }
    DecodeWfmSamples(f32, 3, 4, 7.0, 9.0, out);
    // Compared after a trip through float, because 3e-3 changes when narrowed; 1.5 and -0.25 do
    // not. Gain 7 and offset 9 must again have no effect.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], static_cast<double>(static_cast<float>(volts[i])));

    const uint8_t raw[] = {0x00, 0x7F, 0x80, 0xFF};  // 0, 127, -128, -1
    double bytes[4];
    // One-byte samples are signed and scaled as raw * gain + offset: 127 * 0.5 + 1 = 64.5 and -128
    // * 0.5 + 1 = -63.
    DecodeWfmSamples(raw, 4, 1, 0.5, 1.0, bytes);
    EXPECT_EQ(std::vector<double>(bytes, bytes + 4), (std::vector<double>{1.0, 64.5, -63.0, 0.5}));
}

// Each case breaks one rule and keeps the other fields valid, so the expected result names that
// rule alone. A size of 19 is one byte short of a header. The size of 100 is far below the 8240
// bytes a one-block file needs, yet it passes: this check does not compare the size with the
// promised blocks.
TEST(WfmCodec, RefusedHeaders) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        const char *what;
        WfmHeader header;
        uint64_t size;
        WfmHeaderCheck check;
    } cases[] = {
        {"short file", {1, 1024, 1e-6, 8}, 19, WfmHeaderCheck::TooShort},
        {"no blocks", {0, 1024, 1e-6, 8}, 100, WfmHeaderCheck::NoBlocks},
        {"negative blocks", {-2, 1024, 1e-6, 8}, 100, WfmHeaderCheck::NoBlocks},
        {"width 2", {1, 1024, 1e-6, 2}, 100, WfmHeaderCheck::BadWidth},
        {"width 0", {1, 1024, 1e-6, 0}, 100, WfmHeaderCheck::BadWidth},
        {"points below 1024", {1, 512, 1e-6, 8}, 100, WfmHeaderCheck::BadPoints},
        {"points not a power of two", {1, 3000, 1e-6, 8}, 100, WfmHeaderCheck::BadPoints},
        {"points above the maximum", {1, 33554432, 1e-6, 8}, 100, WfmHeaderCheck::BadPoints},
        {"negative points", {1, -1024, 1e-6, 8}, 100, WfmHeaderCheck::BadPoints},
        {"interval zero", {1, 1024, 0.0, 8}, 100, WfmHeaderCheck::BadInterval},
        {"interval negative", {1, 1024, -1e-6, 8}, 100, WfmHeaderCheck::BadInterval},
        {"interval not a number", {1, 1024, nan, 8}, 100, WfmHeaderCheck::BadInterval},
        {"interval infinite", {1, 1024, std::numeric_limits<double>::infinity(), 8}, 100, WfmHeaderCheck::BadInterval},
        {"interval unknown", {1, 1024, 3e-6, 8}, 100, WfmHeaderCheck::BadInterval},
        {"interval off by 1e-8", {1, 1024, 1e-6 * (1 + 1e-8), 8}, 100, WfmHeaderCheck::BadInterval},
    };
    // The reference is not const because validation may replace the interval in the header.
    for (auto &c : cases) EXPECT_EQ(ValidateWfmHeader(c.header, c.size, kLimits), c.check) << c.what;

    // A relative error of 5e-10 is accepted, while 1e-8 is refused above, so the tolerance lies
    // between them. The accepted value is then replaced by the table entry, which lets later code
    // compare intervals exactly.
    WfmHeader close{1, 1024, 2e-6 * (1 + 5e-10), 8};
    EXPECT_EQ(ValidateWfmHeader(close, 100, kLimits), WfmHeaderCheck::Ok);
    EXPECT_EQ(close.SampleInterval, 2e-6);  // the table's own value
}

// Range, colour and samples all depend on the block number, so a block read from the wrong offset
// is noticed. For widths other than 8 the sample bytes stay zero.
std::vector<uint8_t> MakeFile(int blocks, int points, int width) {
    WfmHeader h{blocks, points, 1e-6, width};
    std::vector<uint8_t> file(WfmFileSize(h));
    EncodeWfmHeader(h, file.data());
    for (int k = 0; k < blocks; ++k) {
        const uint64_t at = WfmBlockOffset(h, k);
        EncodeWfmBlockHead({.Range = 1.0 + k, .Colour = 0x10u * (k + 1)}, file.data() + at);
        std::vector<double> s(points);
        for (int i = 0; i < points; ++i) s[i] = k * 1000 + i;
        if (width == 8) EncodeWfmSamples(s.data(), points, file.data() + at + kWfmBlockHeadSize);
    }
    return file;
}

TEST(WfmCodec, WholeFilesAndTruncatedBlocks) {
    std::vector<uint8_t> file = MakeFile(3, 1024, 8);
    // The last argument caps how many samples are decoded; the largest value means no limit in
    // practice.
    WfmDecodedFile all = DecodeWfmBytes(file.data(), file.size(), kLimits, UINT64_MAX);
    ASSERT_EQ(all.Check, WfmHeaderCheck::Ok);
    ASSERT_EQ(all.Blocks.size(), 3u);
    EXPECT_FALSE(all.Truncated);
    EXPECT_EQ(all.Blocks[2].Head.Range, 3.0);
    EXPECT_EQ(all.Blocks[2].Head.Colour, 0x30u);
    // Block 2 starts at 2000, so its last sample is 3023.
    EXPECT_EQ(all.Blocks[2].Samples[1023], 2000.0 + 1023);

    // Block 2 now has 8219 of its 8220 bytes. It is dropped whole, the two before it are kept, and
    // the loss is reported.
    file.resize(file.size() - 1);  // the last block is one byte short
    WfmDecodedFile cut = DecodeWfmBytes(file.data(), file.size(), kLimits, UINT64_MAX);
    EXPECT_EQ(cut.Blocks.size(), 2u);
    EXPECT_TRUE(cut.Truncated);

    // Two blocks of 1024 use up the cap of 2048. The file is still the shortened one, but stopping
    // at the cap does not count as truncation.
    WfmDecodedFile capped = DecodeWfmBytes(file.data(), file.size(), kLimits, 2048);
    EXPECT_EQ(capped.Blocks.size(), 2u);
    EXPECT_FALSE(capped.Truncated);

    // Ten bytes cannot hold the header, so the refusal comes back in Check.
    EXPECT_EQ(DecodeWfmBytes(file.data(), 10, kLimits, UINT64_MAX).Check, WfmHeaderCheck::TooShort);
}

}  // namespace
