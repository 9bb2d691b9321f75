// Formulas evaluated over blocks of samples against the same formulas evaluated sample by sample:
// arithmetic bit for bit, elementary functions within two ulps, the same errors at the same
// sample, and the time running on exactly as one addition per sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "analysis/formula.h"
#include "tests/support/ulp.h"

namespace {

using test_support::UlpDistance;

constexpr int64_t kRecord = 3000;

// C1 holds a ramp with a wobble, M1 a sine; both end at sample 3000.
class BlockEnv : public FormulaEnv {
public:
    bool english = true;
    bool English() const override { return english; }
    std::string SignalName(int slot) override { return slot == 0 ? "C1" : "M1"; }
    int64_t SignalPoints(int) override { return kRecord; }
    double SignalSample(int slot, int64_t index) override {
        const double x = static_cast<double>(index);
        return slot == 0 ? 0.01 * x + 0.3 * std::sin(0.7 * x) : std::sin(0.001 * x) * 2.5;
    }
    int SignalRange(int slot, int64_t start, int64_t n, double *dst) override {
        for (int64_t k = 0; k < n; ++k) dst[k] = SignalSample(slot, start + k);
        return 0;
    }
    int SpectrumDivider() override { return 1; }
};

FormulaRecord Compiled(const std::string &text) {
    FormulaRecord record;
    std::string error;
    EXPECT_EQ(CompileFormulaText({text, {{"C1", true}, {"M1", true}}, kRecord, true}, record, error), 0) << error;
    return record;
}

struct Evaluation {
    int status;
    std::vector<double> out;
    double t;
    std::string error;
};

constexpr double kDt = 2e-10;

// The reference: each sample through every node in index order.
Evaluation OneByOne(FormulaRecord record, int64_t first, int64_t m, double t, BlockEnv &env) {
    Evaluation r{0, std::vector<double>(static_cast<size_t>(m), -7.0), t, ""};
    FormulaContext &ctx = TheFormulaContext();
    ctx.dt = kDt;
    for (int64_t s = 0; s < m; ++s) {
        ctx.i = static_cast<double>(first + s);
        ctx.t = r.t;
        if (EvaluateFormulaNodes(env, record, r.error) != 0) {
            r.status = -1;
            break;
        }
        r.out[static_cast<size_t>(s)] = record.Nodes[record.NodeCount - 1].Value;
        r.t += kDt;
    }
    return r;
}

Evaluation InBlocks(FormulaRecord record, int64_t first, int64_t m, double t, BlockEnv &env) {
    Evaluation r{0, std::vector<double>(static_cast<size_t>(m), -7.0), t, ""};
    TheFormulaContext().dt = kDt;
    r.status = EvaluateFormulaSamples(env, record, first, m, &r.t, kDt, r.out.data(), r.error);
    return r;
}

struct BlockCase {
    const char *formula;
    bool exact;  // only arithmetic: the same bits
};

class FormulaBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(FormulaBlocks, GiveTheValuesOfTheSampleBySampleEvaluation) {
    const BlockCase &c = GetParam();
    BlockEnv env;
    // From before the end of C1 to beyond it (out-of-record samples read 0.0), over several blocks
    // and a part block, with t starting off zero.
    const int64_t first = 1500, m = 2100;
    const double t0 = 3.3e-7;
    const Evaluation want = OneByOne(Compiled(c.formula), first, m, t0, env);
    const Evaluation got = InBlocks(Compiled(c.formula), first, m, t0, env);
    ASSERT_EQ(want.status, 0) << want.error;
    ASSERT_EQ(got.status, 0) << got.error;
    EXPECT_EQ(std::memcmp(&got.t, &want.t, sizeof got.t), 0) << c.formula;
    for (int64_t s = 0; s < m; ++s) {
        const double a = got.out[static_cast<size_t>(s)], b = want.out[static_cast<size_t>(s)];
        if (c.exact) {
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.formula << " at " << s << ": " << a << " vs " << b;
        } else {
            ASSERT_LE(UlpDistance(a, b), 2u) << c.formula << " at " << s << ": " << a << " vs " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormulaBlocks,
    ::testing::Values(BlockCase{"C1*2", true}, BlockCase{"C1*2+M1-t*1e6", true}, BlockCase{"1-2^2+i/3", true},
                      BlockCase{"-(C1+i)/(i+1)", true}, BlockCase{"-C1-M1-(0-t)", true}, BlockCase{"T(i)*10e6", true},
                      BlockCase{"D(C1-15)+E(C1-16)*2", true}, BlockCase{"C1(i-5)+M1(2*i)", true},
                      BlockCase{"SUMj0:3(C1*j)+k", true}, BlockCase{"sin(2*Pi*t*10e+6)", false},
                      BlockCase{"cos(C1)*tg(i)", false}, BlockCase{"0.01*ctg(1+2*Pi*t*10e+6)", false},
                      BlockCase{"ln(1+2*Pi*t*10e+6)", false}, BlockCase{"log(1+2*Pi*t*10e+6)", false},
                      BlockCase{"exp(t*1e+6)", false}, BlockCase{"C1^M1+t^0.5", false}, BlockCase{"ln(C1-20)", false}));

TEST(FormulaBlocks, AnErrorStopsAtTheSampleAndNodeTheSampleBySampleEvaluationStopsAt) {
    for (bool english : {true, false}) {
        BlockEnv env;
        env.english = english;
        for (const char *formula : {"1/(i-1300)", "ctg(i-1300)+1/(i-1301)", "1/(i-1301)+ctg(i-1300)"}) {
            const Evaluation want = OneByOne(Compiled(formula), 0, 2000, 0.0, env);
            const Evaluation got = InBlocks(Compiled(formula), 0, 2000, 0.0, env);
            ASSERT_EQ(want.status, -1) << formula;
            EXPECT_EQ(got.status, -1) << formula;
            EXPECT_EQ(got.error, want.error) << formula;
            for (int s = 0; s < 1300; ++s) ASSERT_LE(UlpDistance(got.out[s], want.out[s]), 2u) << formula << " " << s;
        }
    }
}

TEST(FormulaBlocks, TimesRunOnAsOneAdditionPerSample) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        double t0, dt;
        int64_t m;
    };
    // From zero, mid-record, across binades, a tie at every step (dt is 1.5 ulps of 1.0), a dt too
    // small to move t, negative and odd values.
    const Case cases[] = {
        {0.0, 2e-10, 300000}, {1.23e-3, 1e-9, 200000}, {0.5, 0.5, 5000},       {1.0, 1.5 * 0x1p-52, 9000},
        {1.0, 0x1p-54, 1000}, {1e300, 1e-9, 100},      {-1e-6, 3e-10, 20000},  {1e-6, -3e-10, 20000},
        {tiny, tiny, 5000},   {0.0, 0.0, 10},          {5.0, 1e-7 / 3, 100000}};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // And starts and steps spread over many binades, each run crossing several borders.
    uint64_t r = 0x9E3779B97F4A7C15ull;
    auto next = [&r] {
        r ^= r << 13, r ^= r >> 7, r ^= r << 17;
        return static_cast<double>(r >> 11) / 9007199254740992.0;
    };
    for (int k = 0; k < 300; ++k)
        all.push_back(
            {std::ldexp(next(), int(next() * 80) - 60), std::ldexp(0.5 + next(), int(next() * 60) - 70), 4000});
    for (const Case &c : all) {
        std::vector<double> want(static_cast<size_t>(c.m)), got(static_cast<size_t>(c.m));
        double t = c.t0;
        for (int64_t s = 0; s < c.m; ++s) {
            want[static_cast<size_t>(s)] = t;
            t += c.dt;
        }
        double u = c.t0;
        AccumulateTimes(&u, c.dt, c.m, got.data());
        EXPECT_EQ(std::memcmp(&u, &t, sizeof t), 0) << c.t0 << " + " << c.dt;
        EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(double)), 0) << c.t0 << " + " << c.dt;
    }
}

}  // namespace
