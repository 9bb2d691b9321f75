#include "views/panel_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// A block as a new session holds it: zero except the three default time bases.
PanelConfig NewSessionBlock() {
    // The empty braces zero the reserved bytes as well, which the comparison of the whole encoded
    // block depends on.
    PanelConfig c{};
    for (int v = 0; v < 3; ++v) c.Timebases[v] = DefaultTimebase(v);
    return c;
}

// A block the panel saves once its window is built: axes set up, menus chosen.
PanelConfig SavedBlock() {
    // Must satisfy every rule of PanelConfigIsValid, because the refusal test starts from this
    // block and breaks one field. Several fields sit at the largest value known to pass, such as
    // TriggerEvent 5 and HistogramBins 100. View 2 keeps its default time base.
    PanelConfig c = NewSessionBlock();
    c.MasterModule = 1;
    c.TriggerSource = 1;
    c.TriggerSlope = 1;
    c.TriggerFilter = 2;
    c.ReferenceSource = 1;
    c.ReferenceMode = 3;
    c.TriggerEvent = 5;
    c.RecordLengthDivisor = 1;
    c.DurationMode = 2;
    c.TriggerLevel1 = 0.25;
    c.DurationThreshold1 = 1e-8;
    c.SpectrumWindow = 5;
    c.SpectrumUnits = 2;
    c.SpectrumReference = 50.0;
    c.HistogramBins = 100;
    c.PlotBackground = 0x202020;
    c.SampleWidth = 8;
    c.SyncAdjust = 1;
    // Points, interval and window length agree in both views set here: 2^30 x 1e-6 = 1073.741824,
    // and below 2^29 / 1073.741824 = 5e5.
    c.Timebases[0].Points = 1u << 30;
    c.Timebases[0].SampleInterval = 1e-6;
    c.Timebases[0].WindowLength = 1073.741824;
    c.Timebases[0].TriggerPosition = -1e-3;
    c.Timebases[1].Points = 1u << 29;
    c.Timebases[1].SampleInterval = 1.0 / 1073.741824;
    c.Timebases[1].WindowLength = 5e5;
    return c;
}

// Reads size bytes, at most 8, as an unsigned little-endian number; bytes 02 01 give 0x0102.
// Building the value by shifts makes the result independent of the machine's own byte order.
uint64_t LeAt(const uint8_t *b, size_t offset, size_t size) {
    uint64_t v = 0;
    // The cast to 64 bits comes before the shift, as a shift by 32 or more would be undefined on a
    // plain int.
    for (size_t i = 0; i < size; ++i) v |= uint64_t(b[offset + i]) << (8 * i);
    return v;
}

// Returns the bit pattern of a double so that it can be compared exactly with encoded bytes;
// memcpy does this without breaking the aliasing rules.
uint64_t Bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

TEST(PanelConfig, NewSessionBlockIsZeroExceptTheDefaultTimebases) {
    uint8_t bytes[kPanelConfigSize];
    // Filled with a non-zero pattern so that a byte the encoder fails to write, reserved ones
    // included, differs from the expected 0.
    std::memset(bytes, 0xAA, sizeof bytes);
    EncodePanelConfig(NewSessionBlock(), bytes);

    std::vector<uint8_t> expected(kPanelConfigSize, 0);
    // Writes the low byte first, the reverse of LeAt, so the expected block is built without the
    // encoder under test.
    auto put = [&](size_t offset, uint64_t v, size_t size) {
        for (size_t i = 0; i < size; ++i) expected[offset + i] = uint8_t(v >> (8 * i));
    };
    // The three time bases are 0x30 bytes apart, and the last one ends at 0xF8 + 0x30 = 0x128,
    // which is 296, the end of the block.
    const size_t bases[3] = {0x98, 0xC8, 0xF8};
    // Only view 1 has store 1; the validity check refuses other pairings for views 0 and 1.
    const uint32_t stores[3] = {0, 1, 0};
    for (int v = 0; v < 3; ++v) {
        put(bases[v] + 0x00, uint32_t(v), 4);
        put(bases[v] + 0x04, stores[v], 4);
        put(bases[v] + 0x08, 1024, 4);
        put(bases[v] + 0x0C, 512, 4);
        put(bases[v] + 0x10, Bits(2e-10), 8);
        // The window length is 1024 x 2e-10 = 2.048e-7. The rest of each time base, from 0x20 on,
        // must stay zero.
        put(bases[v] + 0x18, Bits(2.048e-7), 8);
    }
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + kPanelConfigSize), expected);
}

TEST(PanelConfig, FieldsLandAtTheirFileOffsets) {
    PanelConfig c{};
    c.MasterModule = 0x0102;
    c.TriggerSource = 0x0304;
    c.TestMode = 0x0506;
    c.ReferenceSource = 0x0708;
    c.RecordLengthDivisor = -2;
    c.DurationMode = 0x090A;
    c.TriggerLevel1 = 1.5;
    c.DurationThreshold2 = -3.25;
    c.DurationThreshold1 = 7e-9;
    c.SpectrumWindow = 0x0B0C;
    c.SpectrumReference = 600.0;
    c.HistogramBins = -5;
    c.PlotBackground = 0xC0FFEE;
    c.SampleWidth = 8;
    c.SyncAdjust = 0x11223344;
    c.RepeatMode = 1;
    c.Timebases[2].Points = 0xDEADBEEF;
    c.Timebases[2].TriggerPosition = -0.5;
    c.Reserved1C[19] = 0x5A;
    c.Timebases[1].Reserved28[7] = 0xA5;
    uint8_t b[kPanelConfigSize];
    EncodePanelConfig(c, b);

    struct Case {
        size_t offset, size;
        uint64_t value;
    };
    const Case cases[] = {
        {0x02, 2, 0x0102},
        {0x04, 2, 0x0304},
        {0x08, 2, 0x0506},
        {0x0E, 2, 0x0708},
        {0x16, 2, 0xFFFE},
        {0x1A, 2, 0x090A},
        {0x2F, 1, 0x5A},
        {0x30, 8, Bits(1.5)},
        {0x48, 8, Bits(-3.25)},
        {0x50, 8, Bits(7e-9)},
        {0x60, 2, 0x0B0C},
        {0x68, 8, Bits(600.0)},
        {0x70, 4, 0xFFFFFFFB},
        {0x74, 4, 0xC0FFEE},
        {0x7C, 4, 8},
        {0x8C, 4, 0x11223344},
        {0x94, 4, 1},
        {0xF8 + 0x08, 4, 0xDEADBEEF},
        {0xF8 + 0x20, 8, Bits(-0.5)},
        {0xC8 + 0x2F, 1, 0xA5},
    };
    for (const Case &k : cases) EXPECT_EQ(LeAt(b, k.offset, k.size), k.value) << "offset 0x" << std::hex << k.offset;
}

// Random bytes also produce field values that the validity check would refuse and doubles of any
// bit pattern, so decoding must neither reject nor normalise them. Comparing with memcmp matters
// because a NaN never equals itself. The second comparison also requires a struct without padding.
TEST(PanelConfig, DecodeThenEncodeReproducesAnyBlock) {
    // The fixed seed produces the same blocks on each run, so a failing round can be repeated.
    std::mt19937 gen(12345);
    for (int round = 0; round < 50; ++round) {
        uint8_t in[kPanelConfigSize];
        for (uint8_t &x : in) x = uint8_t(gen());
        PanelConfig c;
        ASSERT_TRUE(DecodePanelConfig(in, sizeof in, &c));
        uint8_t out[kPanelConfigSize];
        EncodePanelConfig(c, out);
        ASSERT_EQ(std::memcmp(in, out, kPanelConfigSize), 0) << "round " << round;
        // On this little-endian machine the struct mirrors the file byte for byte.
        ASSERT_EQ(std::memcmp(&c, in, kPanelConfigSize), 0) << "round " << round;
    }
}

TEST(PanelConfig, ShortInputIsNotDecoded) {
    uint8_t in[kPanelConfigSize + 4] = {};
    // Offset 0x04 is the low byte of TriggerSource. The 2 here differs from the 1 in SavedBlock,
    // which shows whether the target was written.
    in[0x04] = 2;
    PanelConfig c = SavedBlock();
    // One byte too few, no bytes at all and a null pointer with a full length must each return
    // false and leave the target as it was.
    EXPECT_FALSE(DecodePanelConfig(in, kPanelConfigSize - 1, &c));
    EXPECT_FALSE(DecodePanelConfig(in, 0, &c));
    EXPECT_FALSE(DecodePanelConfig(nullptr, kPanelConfigSize, &c));
    EXPECT_EQ(c.TriggerSource, 1);  // untouched
    // Longer input: the first 296 bytes are the block.
    ASSERT_TRUE(DecodePanelConfig(in, sizeof in, &c));
    EXPECT_EQ(c.TriggerSource, 2);
}

TEST(PanelConfig, CheckAcceptsTheBlocksThePanelSaves) {
    EXPECT_TRUE(PanelConfigIsValid(SavedBlock()));
    // A fresh block has SampleWidth 0, which the check refuses, so it becomes acceptable only once
    // the width is set to 8.
    PanelConfig c = NewSessionBlock();
    c.SampleWidth = 8;  // set when the axes are set up
    EXPECT_TRUE(PanelConfigIsValid(c));
    // A block that went through the file is judged the same.
    uint8_t b[kPanelConfigSize];
    EncodePanelConfig(SavedBlock(), b);
    PanelConfig back;
    ASSERT_TRUE(DecodePanelConfig(b, sizeof b, &back));
    EXPECT_TRUE(PanelConfigIsValid(back));
}

// Each case starts from a new SavedBlock, which the previous test shows to be valid, and changes a
// single field, so a refusal can only come from that field.
TEST(PanelConfig, CheckRefusesBrokenFields) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        // A plain function pointer accepts only lambdas without captures, so infinity and NaN are
        // handed in as arguments.
        void (*breakIt)(PanelConfig &, double, double);
    };
    // Many values lie one step past a value that SavedBlock passes with, such as TriggerFilter 3
    // after 2 or HistogramBins 101 after 100. For view 0 the point count must be a power of two
    // from 1024 to 2^30: 512 is too small, 2^31 too large, and 1000 and 3072 are not powers of
    // two. NaN needs its own cases because every ordered comparison with it is false.
    const Case cases[] = {
        {"TriggerSource 4", [](PanelConfig &c, double, double) { c.TriggerSource = 4; }},
        {"TriggerSource -1", [](PanelConfig &c, double, double) { c.TriggerSource = -1; }},
        {"TriggerSlope 2", [](PanelConfig &c, double, double) { c.TriggerSlope = 2; }},
        {"TestMode 2", [](PanelConfig &c, double, double) { c.TestMode = 2; }},
        {"TriggerFilter 3", [](PanelConfig &c, double, double) { c.TriggerFilter = 3; }},
        {"ReferenceMode 4", [](PanelConfig &c, double, double) { c.ReferenceMode = 4; }},
        {"TriggerEvent 6", [](PanelConfig &c, double, double) { c.TriggerEvent = 6; }},
        {"DurationMode 3", [](PanelConfig &c, double, double) { c.DurationMode = 3; }},
        {"SpectrumWindow 7", [](PanelConfig &c, double, double) { c.SpectrumWindow = 7; }},
        {"SpectrumUnits 3", [](PanelConfig &c, double, double) { c.SpectrumUnits = 3; }},
        {"MasterModule 6", [](PanelConfig &c, double, double) { c.MasterModule = 6; }},
        {"ReferenceSource 6", [](PanelConfig &c, double, double) { c.ReferenceSource = 6; }},
        {"HistogramBins 101", [](PanelConfig &c, double, double) { c.HistogramBins = 101; }},
        {"HistogramBins -1", [](PanelConfig &c, double, double) { c.HistogramBins = -1; }},
        {"SampleType 1", [](PanelConfig &c, double, double) { c.SampleType = 1; }},
        {"SampleWidth 2", [](PanelConfig &c, double, double) { c.SampleWidth = 2; }},
        {"SampleWidth 0", [](PanelConfig &c, double, double) { c.SampleWidth = 0; }},
        {"RecordLengthDivisor -1", [](PanelConfig &c, double, double) { c.RecordLengthDivisor = -1; }},
        {"view 0 shows store 1", [](PanelConfig &c, double, double) { c.Timebases[0].ViewStore = 1; }},
        {"view 1 shows store 0", [](PanelConfig &c, double, double) { c.Timebases[1].ViewStore = 0; }},
        {"views swapped", [](PanelConfig &c, double, double) { c.Timebases[2].View = 1; }},
        {"view 2 no points", [](PanelConfig &c, double, double) { c.Timebases[2].Points = 0; }},
        {"view 1 interval 0", [](PanelConfig &c, double, double) { c.Timebases[1].SampleInterval = 0.0; }},
        {"view 0 interval NaN", [](PanelConfig &c, double, double n) { c.Timebases[0].SampleInterval = n; }},
        {"view 2 window -1", [](PanelConfig &c, double, double) { c.Timebases[2].WindowLength = -1.0; }},
        {"view 0 window inf", [](PanelConfig &c, double i, double) { c.Timebases[0].WindowLength = i; }},
        {"view 1 trigger NaN", [](PanelConfig &c, double, double n) { c.Timebases[1].TriggerPosition = n; }},
        {"view 0 trigger -inf", [](PanelConfig &c, double i, double) { c.Timebases[0].TriggerPosition = -i; }},
        {"view 0 points 1000", [](PanelConfig &c, double, double) { c.Timebases[0].Points = 1000; }},
        {"view 0 points 512", [](PanelConfig &c, double, double) { c.Timebases[0].Points = 512; }},
        {"view 0 points 2^31", [](PanelConfig &c, double, double) { c.Timebases[0].Points = 1u << 31; }},
        {"view 0 points 3 x 1024", [](PanelConfig &c, double, double) { c.Timebases[0].Points = 3072; }},
    };
    for (const Case &k : cases) {
        PanelConfig c = SavedBlock();
        k.breakIt(c, inf, nan);
        EXPECT_FALSE(PanelConfigIsValid(c)) << k.what;
    }
}

}  // namespace
