// Bytes in, the signal-file decoder over them; at most a few blocks' worth of samples decoded.
#include <cstddef>
#include <cstdint>

#include "views/wfm_codec.h"

namespace {
const double kIntervals[] = {1e-9, 2e-9, 5e-9, 1e-8, 2e-8, 5e-8, 1e-7, 1e-6, 1e-3};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const WfmLimits limits{.MaxRecordPoints = 16777216, .Intervals = kIntervals, .IntervalCount = 9};
    WfmDecodedFile file = DecodeWfmBytes(data, size, limits, 1u << 16);
    for (const WfmDecodedBlock &block : file.Blocks) {
        volatile double sink = 0;
        for (double v : block.Samples) sink = sink + v;
    }
    return 0;
}
