// Bytes in, the configuration opener's rule over them: a file shorter than the block is refused,
// a block the panel would not apply is refused, and an accepted block is exactly the file's first
// 296 bytes again when it is written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "views/panel_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    PanelConfig config{};
    if (!DecodePanelConfigFile(data, size, &config)) return 0;
    if (size < kPanelConfigSize || !PanelConfigIsValid(config)) std::abort();
    uint8_t again[kPanelConfigSize];
    EncodePanelConfig(config, again);
    if (std::memcmp(again, data, kPanelConfigSize) != 0) std::abort();
    return 0;
}
