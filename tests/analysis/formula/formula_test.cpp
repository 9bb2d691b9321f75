#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/formula.h"

namespace {

// The oscillogram as the formulas see it: C1 holds 100 samples k -> k, C2 has no data, M1 holds
// 100 samples k -> 2k, F1 holds a cosine of 8 cycles over 64 samples.
class TestEnv : public FormulaEnv {
public:
    bool english = true;
    int divider = 1;
    std::vector<double> cosine;
    TestEnv() {
        cosine.resize(64);
        for (int k = 0; k < 64; ++k) cosine[k] = std::cos(2 * std::numbers::pi * 8 * k / 64.0);
    }
    bool English() const override { return english; }
    std::string SignalName(int slot) override { return Names()[slot].Name; }
    int64_t SignalPoints(int slot) override {
        switch (slot) {
        case 0: return 100;
        case 2: return 100;
        case 3: return 64;
        default: return 0;
        }
    }
    double SignalSample(int slot, int64_t index) override {
        if (slot == 3) return cosine[index];
        return slot == 2 ? 2.0 * index : static_cast<double>(index);
    }
    int SignalRange(int slot, int64_t start, int64_t n, double *dst) override {
        for (int64_t k = 0; k < n; ++k) dst[k] = SignalSample(slot, start + k);
        return 0;
    }
    int SpectrumDivider() override { return divider; }
    static std::vector<FormulaShownSignal> Names() { return {{"C1", true}, {"C2", false}, {"M1", true}, {"F1", true}}; }
};

struct Compiled {
    int status;
    std::string error;
    FormulaRecord record;
};

Compiled Compile(const std::string &text, bool english = true, int64_t points = 100) {
    Compiled c{};
    FormulaCompileInput in{text, TestEnv::Names(), points, english};
    c.status = CompileFormulaText(in, c.record, c.error);
    return c;
}

// Compiles and evaluates at sample index i and time t; NaN with the error on failure.
double Value(const std::string &text, double i = 0, double t = 0, std::string *error = nullptr) {
    static Compiled c;
    c = Compile(text);
    if (error) *error = c.error;
    if (c.status != 0) return std::nan("");
    // The context outlives the call, so all scalar inputs are set again here. With j and k at 0, a
    // sum in an earlier formula cannot leak into this one. dt is 1 ns, which makes T(i) equal 5e-9
    // at i = 5.
    FormulaContext &ctx = TheFormulaContext();
    ctx.i = i;
    ctx.t = t;
    ctx.dt = 1e-9;
    ctx.j = ctx.k = 0;
    TestEnv env;
    std::string evalError;
    if (EvaluateFormulaNodes(env, c.record, evalError) != 0) {
        if (error) *error = evalError;
        return std::nan("");
    }
    // Operand nodes stand before the nodes that use them, so the last one carries the value of the
    // whole formula.
    return c.record.Nodes[c.record.NodeCount - 1].Value;
}

// The chain groups from the left: node 0 is 2*Pi, node 1 multiplies by t, node 2 by 10e6. Node 3
// is the signed sum that wraps the single term, and node 4 takes the sine of node 3. Constants are
// stored in the product's operands and need no node of their own.
TEST(FormulaCompiler, SineOfAProductChainIsFiveNodesEndingInTheSine) {
    Compiled c = Compile("sin(2*Pi*t*10e+6)");
    ASSERT_EQ(c.status, 0) << c.error;
    ASSERT_EQ(c.record.NodeCount, 5);
    EXPECT_EQ(c.record.Nodes[0].Evaluate, EvalProduct);
    EXPECT_EQ(c.record.Nodes[1].Evaluate, EvalProduct);
    EXPECT_EQ(c.record.Nodes[2].Evaluate, EvalProduct);
    EXPECT_EQ(c.record.Nodes[3].Evaluate, EvalSignedSum);
    EXPECT_EQ(c.record.Nodes[4].Evaluate, EvalSine);
    EXPECT_EQ(c.record.Nodes[4].Children[0], 3);
    EXPECT_EQ(c.record.Nodes[2].OperandConstant[1], 10e6);
}

struct ValueCase {
    const char *formula;
    double i, t;
    double expected;
};

class FormulaValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FormulaValues, EvaluatesToTheExpectedValue) {
    const ValueCase &c = GetParam();
    std::string error;
    double v = Value(c.formula, c.i, c.t, &error);
    // Value returns NaN for both compile and evaluation failures, so a formula whose proper result
    // is NaN cannot go into this table.
    ASSERT_FALSE(std::isnan(v)) << c.formula << ": " << error;
    // The tolerance is relative above magnitude 1 and absolute below it, so an expected 0 still
    // allows 1e-9.
    EXPECT_NEAR(v, c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected))) << c.formula;
}

const double kPi = std::numbers::pi;

// "2*3^2" is (2*3)^2 = 36, not 18, while "1-2^2" is 1-4 = -3 because the sign applies to the whole
// term. "co" is accepted as a shortened cos. "C1(i-5)" at i = 3 asks for index -2 and gives 0.
// "SUMj0:10(C1*j)" at i = 7 is 7*55 = 385. In "SUMj0:2(j+SUMk0:1(k))" the inner sum stays at 1, so
// the total is (0+1+2)+3*1 = 6.
INSTANTIATE_TEST_SUITE_P(
    Table, FormulaValues,
    ::testing::Values(
        // Precedence: * / ^ share one level and group from the left.
        ValueCase{"2*3^2", 0, 0, 36}, ValueCase{"2^3*2", 0, 0, 16}, ValueCase{"1+2*3", 0, 0, 7},
        ValueCase{"8/2/2", 0, 0, 2}, ValueCase{"(1+2)*3", 0, 0, 9}, ValueCase{"2*(1+2)", 0, 0, 6},
        // Signs stay with their term, also before a power.
        ValueCase{"1-2^2", 0, 0, -3}, ValueCase{"-2^2", 0, 0, -4}, ValueCase{"-2*3", 0, 0, -6},
        ValueCase{"1-t^0.5", 0, 4, -1}, ValueCase{"-sin(t)", 0, kPi / 2, -1}, ValueCase{"-(1+2)", 0, 0, -3},
        // Numbers, constants and the context.
        ValueCase{"0.5", 0, 0, 0.5}, ValueCase{"t*1e6", 0, 2e-6, 2}, ValueCase{"1e+6+t*2", 0, 1, 1e6 + 2},
        ValueCase{"2.5E-1", 0, 0, 0.25}, ValueCase{"PI", 0, 0, kPi}, ValueCase{"pi", 0, 0, kPi},
        ValueCase{"pI*2", 0, 0, 2 * kPi}, ValueCase{"i", 7, 0, 7},
        // Functions, exact names first: tg is the tangent.
        ValueCase{"sin(2*Pi*t*10e+6)", 0, 2.5e-8, 1}, ValueCase{"cos(0)", 0, 0, 1},
        ValueCase{"tg(1)", 0, 0, std::tan(1.0)}, ValueCase{"tan(1)", 0, 0, std::tan(1.0)},
        ValueCase{"ctg(1)", 0, 0, 1 / std::tan(1.0)}, ValueCase{"log(1000)", 0, 0, 3},
        ValueCase{"ln(1+2*Pi*t*10e+6)", 0, 0, 0}, ValueCase{"exp(t*1e+6)", 0, 1e-6, std::exp(1.0)},
        ValueCase{"co(0)", 0, 0, 1}, ValueCase{"T(i)*10e6", 5, 0, 5e-9 * 1e7},
        ValueCase{"sin(t)/cos(t)", 0, 0.5, std::tan(0.5)},
        // D and E against the double epsilon.
        ValueCase{"D(0)", 0, 0, 1}, ValueCase{"D(2.220446049250313e-16)", 0, 0, 1}, ValueCase{"D(1e-15)", 0, 0, 0},
        ValueCase{"E(0)", 0, 0, 0}, ValueCase{"E(2.220446049250313e-16)", 0, 0, 1}, ValueCase{"E(0-3)", 0, 0, 1},
        // Signals: the sample at the truncated index, 0.0 outside the record.
        ValueCase{"C1", 10.7, 0, 10}, ValueCase{"C1*2+M1", 3, 0, 12}, ValueCase{"C1(i-5)", 3, 0, 0},
        ValueCase{"C1(i-5)", 8, 0, 3}, ValueCase{"C1", 100, 0, 0}, ValueCase{"M1(i+1)", 3, 0, 8},
        // Sums over j and k re-evaluate their argument; a sum nested in it keeps the value it had
        // when its node ran (with j and k at 0 before the formula).
        ValueCase{"SUMj0:10(C1*j)", 7, 0, 385}, ValueCase{"SUMk1:4(k)", 0, 0, 10},
        ValueCase{"SUMj0:2(SUMk0:1(j))", 0, 0, 0}, ValueCase{"SUMj0:2(j+SUMk0:1(k))", 0, 0, 6}));

struct ErrorCase {
    const char *formula;
    const char *english;
    const char *russian;
};

class FormulaErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FormulaErrors, GiveTheMessageInBothLanguagesAndNoNodes) {
    const ErrorCase &c = GetParam();
    Compiled en = Compile(c.formula, true);
    EXPECT_EQ(en.status, -1) << c.formula;
    EXPECT_EQ(en.error, c.english) << c.formula;
    // A failed compile must leave the record empty, so that nothing half built can be evaluated.
    EXPECT_EQ(en.record.NodeCount, 0);
    Compiled ru = Compile(c.formula, false);
    EXPECT_EQ(ru.error, c.russian) << c.formula;
}

const char *kParenEn = "Formula error.\nThe number of opening parentheses do not match the number of closing\n";
const char *kParenRu =
    "Ошибка задания формулы.\nКоличество открывающихся скобок не соответствует количеству закрывающихся\n";

INSTANTIATE_TEST_SUITE_P(
    Table, FormulaErrors,
    ::testing::Values(
        ErrorCase{"(2+3", kParenEn, kParenRu}, ErrorCase{")t(", kParenEn, kParenRu},
        ErrorCase{".5", "Error parameter setting: .5\n", "Ошибка задания параметра: .5\n"},
        ErrorCase{"2*-3", "Error parameter setting: -3\n", "Ошибка задания параметра: -3\n"},
        ErrorCase{"Px", "Error parameter setting: Px\n", "Ошибка задания параметра: Px\n"},
        ErrorCase{"C7", "Error parameter setting: C7\n", "Ошибка задания параметра: C7\n"},
        ErrorCase{"C1C2", "Error parameter setting: C2\n", "Ошибка задания параметра: C2\n"},
        ErrorCase{"2t", "Error parameter setting: t\n", "Ошибка задания параметра: t\n"},
        ErrorCase{"t<5", "Error parameter setting: <5\n", "Ошибка задания параметра: <5\n"},
        ErrorCase{"2*3t", "Error parameter setting: t\n", "Ошибка задания параметра: t\n"},
        ErrorCase{"R0", "Error parameter setting: R0\n", "Ошибка задания параметра: R0\n"},
        ErrorCase{"1+R", "Error parameter setting: R\n", "Ошибка задания параметра: R\n"},
        ErrorCase{"sin()", "Error parameter setting: \n", "Ошибка задания параметра: \n"},
        ErrorCase{"1e999", "Error parameter setting: 1e999\n", "Ошибка задания параметра: 1e999\n"},
        ErrorCase{"C2+1", "Error parameter setting: C2\n Absent data.",
                  "Ошибка задания параметра: C2\nНет данных сигнала."},
        ErrorCase{"SUMi0:10(i)", "Error function setting: SUMi0:10\n Only SUMj and SUMk are acceptable.",
                  "Ошибка задания функции: SUMi0:10\n Допустимы только SUMj и SUMk."},
        ErrorCase{"SUMj0;10(j)", "Error function setting: SUMj0;10\n", "Ошибка задания функции: SUMj0;10\n"},
        ErrorCase{"SUMj0:101(j)", "Error function setting: SUMj0:101\n", "Ошибка задания функции: SUMj0:101\n"},
        ErrorCase{"zz(1)", "Error function setting: zz\n", "Ошибка задания функции: zz\n"},
        ErrorCase{"2*FFT(C1)", "Error function setting: FFT\n", "Ошибка задания функции: FFT\n"},
        ErrorCase{"FFT(C1+1)", "Error function setting: FFT\n", "Ошибка задания функции: FFT\n"},
        ErrorCase{"1+2+3+4+5+6+7+8+9+10+11", "Formula error.\nThe formula is too long\n",
                  "Ошибка задания формулы.\nСлишком длинная формула\n"}));

TEST(FormulaCompiler, TooManyNodesStopsWithTheLimitMessage) {
    std::string text = "t";
    // Thirty levels add five characters each, 151 in all. That is below the 255 characters read,
    // so it is the number of nodes that stops the compiler.
    for (int k = 0; k < 30; ++k) text = "sin(" + text + ")";
    Compiled c = Compile(text);
    EXPECT_EQ(c.status, -1);
    EXPECT_EQ(c.error, "Formula error.\nThe formula is too long\n");
}

TEST(FormulaCompiler, BlanksAreRemovedAndOnly255CharactersRead) {
    EXPECT_DOUBLE_EQ(Value(" 1 + 2 * 3 "), 7);
    // The cut comes before the blanks are removed. In the other order the text would shrink to
    // "1+5" and give 6.
    std::string text = "1" + std::string(254, ' ') + "+5";  // "+5" lies beyond the 255 characters
    EXPECT_DOUBLE_EQ(Value(text), 1);
}

TEST(FormulaCompiler, ExamplesOfTheKeypadCompile) {
    for (const char *f : {"sin(2*Pi*t*10e+6)", "cos(2*Pi*t*10e+6)", "0.01*tg(1+2*Pi*t*10e+6)",
                          "0.01*ctg(1+2*Pi*t*10e+6)", "ln(1+2*Pi*t*10e+6)", "log(1+2*Pi*t*10e+6)", "exp(t*1e+6)",
                          "D(C1)", "E(C1)", "FFT(C1)", "IFFT(C1)", "T(i)*10e6"}) {
        Compiled c = Compile(f);
        EXPECT_EQ(c.status, 0) << f << ": " << c.error;
    }
}

TEST(FormulaEvaluation, DivisionByZeroIsReportedInBothLanguages) {
    std::string error;
    EXPECT_TRUE(std::isnan(Value("1/(t-1)", 0, 1, &error)));
    EXPECT_EQ(error, "Zero division error!");
    EXPECT_TRUE(std::isnan(Value("ctg(t)", 0, 0, &error)));
    EXPECT_EQ(error, "Zero division error!");

    // Value always compiles and evaluates in English, so the Russian case is run by hand. The
    // message of an evaluation error follows the environment's language, hence env.english is set
    // as well.
    Compiled c = Compile("ctg(t)", false);
    TestEnv env;
    env.english = false;
    TheFormulaContext().t = 0;
    std::string ru;
    EXPECT_EQ(EvaluateFormulaNodes(env, c.record, ru), -1);
    EXPECT_EQ(ru, "Деление на ноль!");
}

TEST(FormulaEvaluation, SpectrumOfACosineAndItsBandLimitedInverse) {
    TestEnv env;
    // Filled with -1 so that a bin the transform did not write shows up as a wrong value.
    std::vector<double> out(64, -1.0);
    FormulaContext &ctx = TheFormulaContext();
    ctx.i = 0;
    ctx.n = 64;
    // The transforms write their n results through this pointer, not into a node value. It points
    // to a local vector and must be cleared before the test ends.
    ctx.Out = out.data();
    std::string error;

    Compiled fft = Compile("FFT(F1)");
    ASSERT_EQ(fft.status, 0) << fft.error;
    EXPECT_EQ(fft.record.VectorCount, 1);
    ASSERT_EQ(EvaluateFormulaNodes(env, fft.record, error), 0) << error;
    // The spectrum is one-sided and scaled to amplitude: a cosine of amplitude 1 gives 1.0 at bin
    // 8, and its mirror at bin 56 is 0.
    for (int m = 0; m < 64; ++m) EXPECT_NEAR(out[m], m == 8 ? 1.0 : 0.0, 1e-12) << m;

    env.divider = 2;  // keeps the bins below n/4: the cosine at bin 8 stays
    ASSERT_EQ(EvaluateFormulaNodes(env, fft.record, error), 0);
    EXPECT_NEAR(out[8], 1.0, 1e-12);
    // Removed bins are set to exactly zero, so no tolerance is needed.
    for (int m = 16; m < 64; ++m) EXPECT_EQ(out[m], 0.0);

    Compiled inverse = Compile("IFFT(F1)");
    ASSERT_EQ(inverse.status, 0);
    env.divider = 1;
    ASSERT_EQ(EvaluateFormulaNodes(env, inverse.record, error), 0);
    // The source is the signal itself, not a spectrum: IFFT transforms it, drops the bins above
    // the cut-off and transforms back. With divider 1 the cosine returns unchanged.
    for (int m = 0; m < 64; ++m) EXPECT_NEAR(out[m], env.cosine[m], 1e-12);
    env.divider = 8;  // cut-off at bin 4: the cosine at bin 8 is removed
    ASSERT_EQ(EvaluateFormulaNodes(env, inverse.record, error), 0);
    for (int m = 0; m < 64; ++m) EXPECT_NEAR(out[m], 0.0, 1e-12);
    ctx.Out = nullptr;
}

TEST(FormulaEvaluation, TransformOfAMissingRangeIsAnError) {
    TestEnv env;
    std::vector<double> out(200);
    FormulaContext &ctx = TheFormulaContext();
    ctx.i = 0;
    ctx.n = 200;  // longer than the source
    // The buffer has room for all 200 points, so the only thing wrong is that C1 holds just 100.
    ctx.Out = out.data();
    Compiled fft = Compile("FFT(C1)");
    std::string error;
    EXPECT_EQ(EvaluateFormulaNodes(env, fft.record, error), -1);
    EXPECT_EQ(error, "Error parameter setting: C1\n Absent data.");
    ctx.Out = nullptr;
}

}  // namespace
