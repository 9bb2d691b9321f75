// The rows and lines of the measuring-range table, character by character.
#include "instrument/range_table_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

struct RowCase {
    double voltage, level, error;
    std::optional<double> tolerance;
    bool passed;
    const char *row;
};

TEST(RangeTableRows, EachFieldStandsInItsColumnOrReadsAsADash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const RowCase cases[] = {
        // 1 V range: 0.1120 V measured for 0.1 V is 1.20 % and within 1.5 %; 0.1160 V is 1.60 %.
        {0.1, 0.112, 1.2, 1.5, true, "| 0.10  | 0.11200  | 1.20      |  1.50     | Норма   |"},
        {-0.1, -0.116, 1.6, std::nullopt, false, "| -0.10 | -0.11600 | 1.60      |           | Не норма|"},
        // Fields that fill their columns exactly.
        {-50.0, -49.98765, 0.0247, std::nullopt, true, "| -50.00| -49.98765| 0.02      |           | Норма   |"},
        // Not measurable: dashes and out of tolerance, whatever the comparison said.
        {0.5, nan, nan, 1.5, true, "| 0.50  | -        | -         |  1.50     | Не норма|"},
        // Too long for their columns.
        {1.0, 1e6, 1e8, std::nullopt, false, "| 1.00  | -        | -         |           | Не норма|"},
        {-100.0, -100.0, 0.0, 1.5, true, "| -     | -        | 0.00      |  1.50     | Норма   |"},
    };
    for (const RowCase &c : cases) {
        const std::string row = BuildRangeTableRow(c.voltage, c.level, c.error, c.tolerance, c.passed);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(CharacterCount(row), 54u) << row;
    }
}

TEST(RangeTableRows, LinesAndSeparatorsAreFiftyFourCharactersWide) {
    for (int k = 0; k < kRangeTableRanges; ++k) {
        const std::string line = RangeTableLine(k);
        EXPECT_EQ(CharacterCount(line), 54u) << k;
        EXPECT_EQ(line.substr(0, 19), "|                  ") << k;
        EXPECT_EQ(line.substr(19, 16 + 2), "Диапазон  ") << k;
    }
    EXPECT_EQ(std::string(RangeTableLine(5)), "|                  Диапазон  ± 2,5 В                 |");
    EXPECT_EQ(std::string(RangeTableLine(0)), "|                  Диапазон  ± 50 мВ                 |");
    EXPECT_EQ(std::string(kRangeTableOpenSeparator), "|-------------------------------            ---------|\n");
    EXPECT_EQ(CharacterCount(kRangeTableFullSeparator), 55u);  // with its line feed
    EXPECT_EQ(RangeTableNoDataText(0.25), "\nПроверка смещения нуля.\nДиапазон 0.25.\nНет измеренных данных.");
}

TEST(RangeTableRows, TheRangeTableHoldsTheTestVoltagesAndTolerances) {
    EXPECT_EQ(kRangeTable[0].Tolerance, 3.0);
    EXPECT_EQ(kRangeTable[1].Tolerance, 2.0);
    for (int k = 2; k < kRangeTableRanges; ++k) EXPECT_EQ(kRangeTable[k].Tolerance, 1.5) << k;
    const double ranges[10] = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 20, 50};
    for (int k = 0; k < kRangeTableRanges; ++k) {
        EXPECT_EQ(kRangeTable[k].Range, ranges[k]) << k;
        EXPECT_EQ(kRangeTable[k].Voltages[4], ranges[k]) << k;  // the largest test voltage is the range
    }
    EXPECT_EQ(kRangeTable[4].Voltages[2], 0.4);
}

TEST(RangeTableRows, NumbersKeepTheirPointUnderACommaLocale) {
    const char *names[] = {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8"};
    const char *chosen = nullptr;
    for (const char *name : names)
        if (std::setlocale(LC_NUMERIC, name)) {
            chosen = name;
            break;
        }
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string row = BuildRangeTableRow(0.1, 0.112, 1.2, 1.5, true);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(row, "| 0.10  | 0.11200  | 1.20      |  1.50     | Норма   |") << chosen;
}

}  // namespace
