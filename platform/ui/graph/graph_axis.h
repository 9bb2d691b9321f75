#pragma once
// Axis arithmetic of the graph control: the labels of the division lines in engineering form, and
// the mapping between graph units and pixels.

#include <string>
#include <vector>

namespace graph {

// Labels of the divisions + 1 grid lines of an axis from min to max. All labels share one power of
// a thousand, shown as a prefix ("p", "n", "µ", "m", "", "k", "M", "G", "T"; beyond those an
// exponent such as "e15"), with as many decimals as it takes for neighbouring labels to differ.
// Values within a millionth of a division of zero read "0".
std::vector<std::string> AxisLabels(double min, double max, int divisions);

// One value in engineering form with the given decimals and power of a thousand (exponent3 a
// multiple of 3).
std::string EngineeringText(double value, int exponent3, int decimals);

// Linear mapping between an axis range and a pixel span [origin, origin + length): min maps to the
// origin, max to origin + length (for a y axis the caller passes a negative length from the bottom).
struct AxisMap {
    double min = 0, max = 1;
    double origin = 0, length = 1;
    double ToPixel(double v) const { return origin + (v - min) * length / (max - min); }
    double ToValue(double px) const { return min + (px - origin) * (max - min) / length; }
};

// The range autoscaling gives to data between lo and hi: the data's own range, widened when it is
// empty or a single value.
void AutoscaleRange(double lo, double hi, double *min, double *max);

}  // namespace graph
