// The ".gnr" codec on bytes: the layout written, what is accepted and what is refused.
#include "instrument/generator_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words32, std::initializer_list<double> doubles) {
    std::vector<uint8_t> b;
    for (uint32_t w : words32)
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
    for (double d : doubles) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(bits >> (8 * i)));
    }
    return b;
}

TEST(GeneratorFile, ATableIsItsCountFrequencyAndValuesLittleEndian) {
    const double values[3] = {0.5, -1.25, 3.0};
    const std::vector<uint8_t> file = EncodeGeneratorTable(1e7, values, 3);
    EXPECT_EQ(file.size(), 36u);
    EXPECT_EQ(file, Bytes({3}, {1e7, 0.5, -1.25, 3.0}));
    // The first bytes as they lie on disk: n = 3, then 1e7 = 0x416312D000000000.
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 12),
              (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0x12, 0x63, 0x41}));
    GeneratorTable table;
    ASSERT_TRUE(DecodeGeneratorTable(file.data(), file.size(), &table));
    EXPECT_DOUBLE_EQ(table.Frequency, 1e7);
    EXPECT_EQ(table.Values, (std::vector<double>{0.5, -1.25, 3.0}));
}

TEST(GeneratorFile, BytesAfterTheValuesAreNotPartOfTheTable) {
    std::vector<uint8_t> file = Bytes({2}, {100.0, -0.0, 4.5});
    file.insert(file.end(), {1, 2, 3, 4, 5});
    GeneratorTable table;
    ASSERT_TRUE(DecodeGeneratorTable(file.data(), file.size(), &table));
    ASSERT_EQ(table.Values.size(), 2u);
    EXPECT_TRUE(std::signbit(table.Values[0]));
    EXPECT_EQ(EncodeGeneratorTable(table.Frequency, table.Values.data(), 2),
              std::vector<uint8_t>(file.begin(), file.begin() + 28));
}

TEST(GeneratorFile, AFullTableOf1024ValuesIsAccepted) {
    const std::vector<double> values(1024, 0.25);
    const std::vector<uint8_t> file = EncodeGeneratorTable(5e5, values.data(), 1024);
    EXPECT_EQ(file.size(), kGeneratorTableMaxBytes);
    GeneratorTable table;
    ASSERT_TRUE(DecodeGeneratorTable(file.data(), file.size(), &table));
    EXPECT_EQ(table.Values, values);
}

TEST(GeneratorFile, WhatHoldsNoTableIsRefusedAndLeavesTheTableAlone) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"11 bytes", std::vector<uint8_t>(11, 0)},
        {"n 0", Bytes({0}, {1e6})},
        {"n 1025",
         [] {
             std::vector<uint8_t> b = Bytes({1025}, {1e6});
             b.resize(12 + 8 * 1025, 0);
             return b;
         }()},
        {"n 4294967295", Bytes({4294967295u}, {1e6, 1.0})},
        {"fewer bytes than 12 + 8n", Bytes({3}, {1e6, 1.0, 2.0})},
        {"7 bytes short of one value",
         [] {
             std::vector<uint8_t> b = Bytes({1}, {1e6, 1.0});
             b.resize(b.size() - 7);
             return b;
         }()},
        {"NaN frequency", Bytes({1}, {nan, 1.0})},
        {"infinite frequency", Bytes({1}, {inf, 1.0})},
        {"infinite value", Bytes({2}, {1e6, 1.0, -inf})},
        {"NaN value", Bytes({1}, {1e6, nan})},
    };
    for (const Case &c : cases) {
        GeneratorTable table;
        table.Frequency = 42.0;
        table.Values = {9.0};
        EXPECT_FALSE(DecodeGeneratorTable(c.bytes.data(), c.bytes.size(), &table)) << c.name;
        EXPECT_EQ(table.Frequency, 42.0) << c.name;
        EXPECT_EQ(table.Values, std::vector<double>{9.0}) << c.name;
    }
    EXPECT_FALSE(DecodeGeneratorTable(nullptr, 36, nullptr));
}

}  // namespace
