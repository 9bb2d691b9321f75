#include "instrument/range_table_text.h"

#include <charconv>
#include <cmath>
#include <iterator>

const RangeTableEntry kRangeTable[kRangeTableRanges] = {
    {0.05, {0.005, 0.008, 0.01, 0.02, 0.05}, 3.0},
    {0.1, {0.01, 0.02, 0.04, 0.08, 0.1}, 2.0},
    {0.25, {0.02, 0.05, 0.08, 0.1, 0.25}, 1.5},
    {0.5, {0.05, 0.08, 0.1, 0.2, 0.5}, 1.5},
    {1.0, {0.1, 0.2, 0.4, 0.8, 1.0}, 1.5},
    {2.5, {0.2, 0.5, 0.8, 1.0, 2.5}, 1.5},
    {5.0, {0.5, 0.8, 1.0, 2.0, 5.0}, 1.5},
    {10.0, {1, 2, 4, 8, 10}, 1.5},
    {20.0, {2, 5, 8, 10, 20}, 1.5},
    {50.0, {5, 8, 10, 20, 50}, 1.5},
};

const char kRangeTableOpenSeparator[] = "|-------------------------------            ---------|\n";
const char kRangeTableFullSeparator[] = "|----------------------------------------------------|\n";

namespace {

const char *const kRangeLines[kRangeTableRanges] = {
    "|                  Диапазон  ± 50 мВ                 |", "|                  Диапазон  ± 100 мВ                |",
    "|                  Диапазон  ± 250 мВ                |", "|                  Диапазон  ± 500 мВ                |",
    "|                  Диапазон  ± 1 В                   |", "|                  Диапазон  ± 2,5 В                 |",
    "|                  Диапазон  ± 5 В                   |", "|                  Диапазон  ± 10 В                  |",
    "|                  Диапазон  ± 20 В                  |", "|                  Диапазон  ± 50 В                  |",
};

constexpr char32_t kRowTemplate[] = U"|       |          |           |           |         |";
static_assert(std::size(kRowTemplate) - 1 == kRangeTableWidth, "a row is 54 characters");

std::u32string Decode(const std::string &text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + size_t(extra) >= text.size())) {
            out.push_back(U'?');
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

std::string Encode(const std::u32string &text) {
    std::string out;
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Writes a field over the row from its position; one longer than the room up to the next bar is
// written as "-".
void PutField(std::u32string &row, size_t position, const std::string &text) {
    size_t bar = row.find(U'|', position);
    if (bar == std::u32string::npos) bar = row.size();
    std::u32string field = Decode(text);
    if (field.size() > bar - position) field = U"-";
    row.replace(position, field.size(), field);
}

}  // namespace

const char *RangeTableLine(int range) { return range >= 0 && range < kRangeTableRanges ? kRangeLines[range] : ""; }

std::string FixedNumber(double value, int decimals) {
    if (!std::isfinite(value)) return "-";
    char text[512];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "-";
    return std::string(text, result.ptr);
}

size_t CharacterCount(const std::string &text) { return Decode(text).size(); }

std::string BuildRangeTableRow(double voltage, double level, double error, std::optional<double> tolerance,
                               bool passed) {
    std::u32string row = kRowTemplate;
    const bool measured = std::isfinite(level) && std::isfinite(error);
    PutField(row, 2, FixedNumber(voltage, 2));
    PutField(row, 10, FixedNumber(level, 5));
    PutField(row, 21, FixedNumber(error, 2));
    if (tolerance) PutField(row, 34, FixedNumber(*tolerance, 2));
    PutField(row, 45, passed && measured ? "Норма" : "Не норма");
    return Encode(row);
}

std::string RangeTableNoDataText(double range) {
    return "\nПроверка смещения нуля.\nДиапазон " + FixedNumber(range, 2) + ".\nНет измеренных данных.";
}
