// The elementary functions over arrays against the C library, argument by argument, in the widest
// vectors and in the two-lane forms: within two ulps, special values as the C library gives them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/analysis/analysis.h"
#include "platform/analysis/vector_math.h"
#include "tests/support/ulp.h"

namespace {

using test_support::UlpDistance;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;

// Large, tiny, negative and special arguments, and ordinary ones around the places where the
// functions are hard (multiples of pi/2, 1 for the logarithms, the overflow edge of exp).
std::vector<double> Arguments() {
    std::vector<double> a = {0.0,           -0.0,      kInf,     -kInf,   kNaN,     DBL_MIN, -DBL_MIN,  DBL_TRUE_MIN,
                             -DBL_TRUE_MIN, DBL_MAX,   -DBL_MAX, 1e300,   -1e300,   1e22,    1e15,      -1e15,
                             1e-300,        -1e-300,   1e-20,    1e-8,    1.0,      -1.0,    0.5,       2.0,
                             10.0,          100.0,     709.78,   709.79,  -745.1,   -745.2,  -708.4,    1.0 - 1e-16,
                             1.0 + 2.2e-16, kPi,       -kPi,     kPi / 2, -kPi / 2, 2 * kPi, 1e6 * kPi, kPi / 4,
                             3 * kPi / 2,   12345.678, -0.1,     7e-3};
    for (int k = -40; k <= 40; ++k) a.push_back(std::ldexp(1.2345, k * 13));
    for (int k = 0; k < 200; ++k) a.push_back(-50.0 + 0.5037 * k);
    return a;
}

struct Function {
    const char *name;
    void (*vector)(const double *, int64_t, double *);
    double (*libm)(double);
};

const Function kFunctions[] = {
    {"sin", VectorSin, [](double x) { return std::sin(x); }},
    {"cos", VectorCos, [](double x) { return std::cos(x); }},
    {"tan", VectorTan, [](double x) { return std::tan(x); }},
    {"log", VectorLog, [](double x) { return std::log(x); }},
    {"log10", VectorLog10, [](double x) { return std::log10(x); }},
    {"exp", VectorExp, [](double x) { return std::exp(x); }},
};

class VectorMath : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { AnalysisSetWideVectors(GetParam()); }
    void TearDown() override { AnalysisSetWideVectors(true); }
};

TEST_P(VectorMath, ElementaryFunctionsWithinTwoUlpOfTheCLibrary) {
    const std::vector<double> x = Arguments();
    for (const Function &f : kFunctions) {
        std::vector<double> y(x.size());
        f.vector(x.data(), static_cast<int64_t>(x.size()), y.data());
        for (size_t k = 0; k < x.size(); ++k) {
            const double want = f.libm(x[k]);
            EXPECT_LE(UlpDistance(y[k], want), 2u) << f.name << "(" << x[k] << ") = " << y[k] << ", libm " << want;
            if (std::isinf(want) || want == 0.0) EXPECT_EQ(y[k], want) << f.name << "(" << x[k] << ")";
        }
    }
}

TEST_P(VectorMath, PowerWithinTwoUlpOfTheCLibrary) {
    const std::vector<double> bases = {0.0,    -0.0,  1.0,  -1.0,  2.0,  -2.0, 0.5,  10.0,
                                       1e-300, 1e300, kInf, -kInf, kNaN, 3.7,  -8.0, DBL_TRUE_MIN};
    const std::vector<double> exponents = {0.0,  -0.0,  1.0,  -1.0,  2.0,  3.0, 0.5,    -0.5,   1.0 / 3,
                                           1e10, -1e10, kInf, -kInf, kNaN, 2.5, 1024.0, -1075.0};
    std::vector<double> a, b;
    for (double u : bases)
        for (double v : exponents) a.push_back(u), b.push_back(v);
    std::vector<double> y(a.size());
    VectorPow(a.data(), b.data(), static_cast<int64_t>(a.size()), y.data());
    for (size_t k = 0; k < a.size(); ++k) {
        const double want = std::pow(a[k], b[k]);
        EXPECT_LE(UlpDistance(y[k], want), 2u) << "pow(" << a[k] << ", " << b[k] << ") = " << y[k] << ", libm " << want;
    }
}

TEST_P(VectorMath, EveryPlaceOfAnArrayGivesTheSameValueInPlaceOrNot) {
    // The tail of an array goes through a padded vector: its values match those of whole vectors.
    std::vector<double> x(37);
    for (size_t k = 0; k < x.size(); ++k) x[k] = 0.3;
    std::vector<double> y(x.size());
    VectorSin(x.data(), static_cast<int64_t>(x.size()), y.data());
    for (double v : y) EXPECT_EQ(v, y[0]);
    VectorSin(x.data(), static_cast<int64_t>(x.size()), x.data());
    EXPECT_EQ(x, y);
    VectorSin(x.data(), 0, y.data());  // nothing to do
}

INSTANTIATE_TEST_SUITE_P(Widths, VectorMath, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Widest" : "TwoLanes"; });

}  // namespace
