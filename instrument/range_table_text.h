#pragma once
// The measuring-range table check's constants and texts: the ten input ranges with their five test
// voltages and permissible reduced errors, the lines of the table as the log shows them, and the
// builder of one row. Rows are built by character (code point) and handed out in UTF-8, so that
// Cyrillic and "±" keep their columns.

#include <optional>
#include <string>

struct RangeTableEntry {
    double Range;        // V
    double Voltages[5];  // test voltages, V
    double Tolerance;    // permissible reduced error, %
};
inline constexpr int kRangeTableRanges = 10;
extern const RangeTableEntry kRangeTable[kRangeTableRanges];

// Every line of the table is this many characters wide (the header's top border one less).
inline constexpr int kRangeTableWidth = 54;

// The line that opens a range's rows, by range index.
const char *RangeTableLine(int range);
// The separator between the rows of one range (the tolerance column stays open) and the one after
// a range's last row, as the log is given them (each ends in a line feed).
extern const char kRangeTableOpenSeparator[];
extern const char kRangeTableFullSeparator[];

// One row: U "%.2f" from character 2, the measured level "%.5f" from 10, the reduced error "%.2f"
// from 21, the permissible error "%.2f" from 34 (a range's first row only), "Норма" or "Не норма"
// from 45. A field longer than its column reads "-"; a non-finite level or error reads "-" and the
// row "Не норма". Numbers print with "." whatever the locale.
std::string BuildRangeTableRow(double voltage, double level, double error, std::optional<double> tolerance,
                               bool passed);
// The note of a range for which no record came.
std::string RangeTableNoDataText(double range);
// A number in fixed notation with the given decimals, with "." whatever the locale.
std::string FixedNumber(double value, int decimals);
// The number of characters (code points) of a UTF-8 text.
size_t CharacterCount(const std::string &text);
