#include "views/signal_record.h"

#include <atomic>

const uint32_t SignalColourTable[3][6] = {
    {0xFFFF00, 0x00FF00, 0x0099FF, 0xFF6666, 0x00FFFF, 0xFF66FF},  // C
    {0xFFFFA0, 0xA0FFA0, 0x0099FF, 0xFF6666, 0x00FFFF, 0xFF66FF},  // F
    {0xFFFF99, 0x99FF99, 0x9966FF, 0xFF99CC, 0x99FFFF, 0xCCCCFF},  // M
};

uint64_t NewSampleRevision() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
