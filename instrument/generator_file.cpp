#include "instrument/generator_file.h"

#include <cmath>
#include <cstring>

namespace {

static_assert(sizeof(double) == 8, "the file holds 8-byte IEEE doubles");

void PutU32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutF64(std::vector<uint8_t> &out, double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

uint32_t GetU32(const uint8_t *p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

double GetF64(const uint8_t *p) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

std::vector<uint8_t> EncodeGeneratorTable(double frequency, const double *values, uint32_t count) {
    std::vector<uint8_t> out;
    out.reserve(kGeneratorTableHeaderBytes + 8 * static_cast<size_t>(count));
    PutU32(out, count);
    PutF64(out, frequency);
    for (uint32_t i = 0; i < count; ++i) PutF64(out, values ? values[i] : 0.0);
    return out;
}

bool DecodeGeneratorTable(const uint8_t *bytes, size_t size, GeneratorTable *table) {
    if (!bytes || size < kGeneratorTableHeaderBytes) return false;
    const uint32_t count = GetU32(bytes);
    if (count == 0 || count > kGeneratorTableMaxValues) return false;
    if (size < kGeneratorTableHeaderBytes + 8 * static_cast<size_t>(count)) return false;
    const double frequency = GetF64(bytes + 4);
    if (!std::isfinite(frequency)) return false;
    std::vector<double> values(count);
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = GetF64(bytes + kGeneratorTableHeaderBytes + 8 * static_cast<size_t>(i));
        if (!std::isfinite(values[i])) return false;
    }
    if (table) {
        table->Frequency = frequency;
        table->Values = std::move(values);
    }
    return true;
}
