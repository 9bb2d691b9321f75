/*
 * Turns an axis range into label text and raw data limits into a usable range. AxisLabels picks
 * one power of a thousand from the largest value on the axis, then has EngineeringText format each
 * value, raising the decimals until neighbours differ. AutoscaleRange is independent of the
 * labels. Nothing here keeps state between calls.
 */
#include "platform/ui/graph/graph_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace graph {

namespace {

// Index 4 is the empty prefix: -12 gives 0 ("p") and 12 gives 8 ("T"), while 15 gives 9 and so
// nullptr.
const char *Prefix(int exponent3) {
    static const char *const kPrefixes[] = {"p", "n", "µ", "m", "", "k", "M", "G", "T"};
    const int i = exponent3 / 3 + 4;
    return i >= 0 && i < 9 ? kPrefixes[i] : nullptr;
}

}  // namespace

std::string EngineeringText(double value, int exponent3, int decimals) {
    char buf[64];
    const double scaled = value / std::pow(10.0, exponent3);
    std::snprintf(buf, sizeof buf, "%.*f", decimals, scaled);
    std::string s = buf;
    // A value that rounds to zero may print as "-0.00"; rebuilding the text drops the sign.
    if (s.find_first_not_of("-0.") == std::string::npos) s = decimals > 0 ? "0." + std::string(decimals, '0') : "0";
    if (value == 0.0) return s;
    if (const char *p = Prefix(exponent3)) return s + p;
    return s + "e" + std::to_string(exponent3);
}

std::vector<std::string> AxisLabels(double min, double max, int divisions) {
    std::vector<std::string> out;
    if (divisions < 1) divisions = 1;
    if (!std::isfinite(min) || !std::isfinite(max)) return std::vector<std::string>(divisions + 1, "");
    const double step = (max - min) / divisions;
    std::vector<double> values(divisions + 1);
    double magnitude = 0;
    for (int i = 0; i <= divisions; ++i) {
        // The last value is max itself, so rounding in i * step can't shift the end label.
        double v = i == divisions ? max : min + i * step;
        if (std::fabs(v) < std::fabs(step) * 1e-6) v = 0.0;
        values[i] = v;
        magnitude = std::max(magnitude, std::fabs(v));
    }
    int exponent3 = 0;
    // Rounds down to a multiple of 3: 2500 gives 3 ("k"), 0.02 gives -3 ("m").
    if (magnitude > 0) exponent3 = static_cast<int>(std::floor(std::log10(magnitude) / 3.0)) * 3;
    // decimals: enough for one division to show, then more until neighbours differ
    const double scaledStep = std::fabs(step) / std::pow(10.0, exponent3);
    // A scaled step of 0.5 starts at 1 decimal, 0.05 at 2.
    int decimals = scaledStep > 0 ? std::clamp(static_cast<int>(std::ceil(-std::log10(scaledStep))), 0, 9) : 0;
    for (;; ++decimals) {
        out.clear();
        for (double v : values) out.push_back(EngineeringText(v, exponent3, decimals));
        bool distinct = true;
        for (int i = 1; i <= divisions && distinct; ++i) distinct = out[i] != out[i - 1];
        // The cap ends the loop when min equals max and labels can never differ.
        if (distinct || decimals >= 9) break;
    }
    return out;
}

void AutoscaleRange(double lo, double hi, double *min, double *max) {
    // The negated test also catches NaN, along with lo above hi.
    if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi)) {
        *min = 0.0;
        *max = 1.0;
        return;
    }
    if (lo == hi) {
        // A single value of 5 becomes 4.5 .. 5.5; 0 becomes -1 .. 1.
        const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
        lo -= pad;
        hi += pad;
    }
    *min = lo;
    *max = hi;
}

}  // namespace graph
