#pragma once
// The distance of two doubles in units in the last place: how many representable values lie
// between them (0 for equal values and for two NaNs; the largest value for one NaN).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace test_support {

inline uint64_t UlpDistance(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) ? 0 : std::numeric_limits<uint64_t>::max();
    if (a == b) return 0;
    // The bit patterns as one ordered line of integers: negative values mirrored below zero.
    auto ordered = [](double x) {
        int64_t i = 0;
        std::memcpy(&i, &x, sizeof i);
        return i < 0 ? std::numeric_limits<int64_t>::min() - i : i;
    };
    const int64_t x = ordered(a), y = ordered(b);
    return x > y ? static_cast<uint64_t>(x) - static_cast<uint64_t>(y)
                 : static_cast<uint64_t>(y) - static_cast<uint64_t>(x);
}

}  // namespace test_support
