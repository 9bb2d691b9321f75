#pragma once
// The generator table file (".gnr"): little-endian, no header. Offset 0: the number of values n
// (unsigned 32-bit); offset 4: the frequency in Hz (IEEE double); offset 12: the n values (IEEE
// doubles), rows 1 to n of the table. Bytes after the n values are not part of the table.
//
// Pure byte work, no user interface: the pane reads and writes its controls around it.

#include <cstddef>
#include <cstdint>
#include <vector>

// The most values a table holds.
inline constexpr uint32_t kGeneratorTableMaxValues = 1024;
// Bytes before the values.
inline constexpr size_t kGeneratorTableHeaderBytes = 12;
// Bytes of a file that holds a full table.
inline constexpr size_t kGeneratorTableMaxBytes = kGeneratorTableHeaderBytes + 8 * kGeneratorTableMaxValues;

struct GeneratorTable {
    double Frequency = 0.0;
    std::vector<double> Values;  // 1 to kGeneratorTableMaxValues values
};

// The file's bytes for a frequency and values (12 + 8 n bytes).
std::vector<uint8_t> EncodeGeneratorTable(double frequency, const double *values, uint32_t count);
// Decodes and checks: true and the table when the bytes hold one (at least 12 bytes, n from 1 to
// 1,024, 12 + 8 n bytes or more, the frequency and every value finite); false and the table
// untouched otherwise.
bool DecodeGeneratorTable(const uint8_t *bytes, size_t size, GeneratorTable *table);
