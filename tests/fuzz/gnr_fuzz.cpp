// Bytes in, the generator-table decoder over them; an accepted table re-encodes to the bytes it
// came from (its first 12 + 8n).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "instrument/generator_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    GeneratorTable table;
    if (!DecodeGeneratorTable(data, size, &table)) return 0;
    const std::vector<uint8_t> again =
        EncodeGeneratorTable(table.Frequency, table.Values.data(), uint32_t(table.Values.size()));
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0) std::abort();
    if (table.Values.empty() || table.Values.size() > kGeneratorTableMaxValues) std::abort();
    return 0;
}
