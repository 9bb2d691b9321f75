// Exact driver call sequences of the calibrations, against the recording fake.
#include <algorithm>
#include <map>

#include "tests/instrument/calibration/fake_fixture.h"

namespace {

using Sequences = FakeCalibrationPanel;

// The input ranges a run calibrated, in order: the ranges of its tolvar_configACP calls.
std::vector<int> CalibratedRanges(size_t from) {
    std::vector<int> ranges;
    for (const fake::Call &c : FakeCalibrationPanel::CallsFrom(from, "tolvar_configACP")) {
        const int k = int(FakeModule::Arg(c.args[2]));
        if (ranges.empty() || ranges.back() != k) ranges.push_back(k);
    }
    return ranges;
}

TEST_F(Sequences, AdcRangeLists) {
    struct Case {
        int range, imp;
        std::vector<int> ranges;
    } cases[] = {
        {2, 0, {2}},
        {kCalibrationAllRanges, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {kCalibrationAllRanges, 1, {0, 1, 2, 3, 4, 5, 6}},
        {8, 1, {}},
        {9, 1, {}},
    };
    Panel([&](SessionRecord *r) {
        for (const Case &c : cases) {
            Range(r, c.range);
            Impedance(r, c.imp);
            Mode(r, kProcedureAdc);
            const size_t from = fake::Calls().size();
            Calibrate(r);
            EXPECT_EQ(Messages(), std::vector<std::string>{}) << c.range << " " << c.imp;
            EXPECT_EQ(CalibratedRanges(from), c.ranges) << c.range << " " << c.imp;
            if (c.ranges.empty()) {
                // The time base and the program start alone, then the end of the run.
                std::vector<std::string> names;
                for (const fake::Call &call : CallsFrom(from)) names.push_back(call.name);
                EXPECT_EQ(names,
                          (std::vector<std::string>{"tolvar_configTime", "tolvar_configTrigger", "tolvar_reset"}));
            }
            ClearPopupHistory();
        }
    });
}

// The counting rule of the part search over (e', e) pairs: the code step, what counts as a change
// of side, three readings on the target in a row, and the codes' limits.
TEST(PartSearch, CountingRuleAndCodeStep) {
    struct Case {
        double before, e;
        PartSearchState start, end;
    } cases[] = {
        {+0.1, -0.1, {128, 0, 0}, {129, 1, 0}},  // crossed from above
        {-0.1, -0.1, {128, 0, 0}, {129, 0, 0}},  // still below
        {0.0, -0.1, {128, 1, 2}, {129, 2, 0}},   // from the target down
        {-0.1, +0.1, {128, 0, 0}, {127, 1, 0}},  // crossed from below
        {+0.1, +0.1, {128, 2, 0}, {127, 2, 0}},  // still above
        {0.0, +0.1, {128, 0, 0}, {127, 1, 0}},   // from the target up
        {+0.1, 0.0, {128, 0, 0}, {128, 1, 1}},   // onto the target
        {0.0, 0.0, {128, 1, 1}, {128, 1, 2}},    // staying on it
        {0.0, 0.0, {128, 1, 2}, {128, 3, 3}},    // three in a row finish the part
        {-0.1, -0.1, {255, 0, 0}, {255, 0, 0}},  // no code above 255
        {+0.1, +0.1, {0, 0, 0}, {0, 0, 0}},      // nor below 0
    };
    for (const Case &c : cases) {
        PartSearchState p = c.start;
        PartSearchStep(c.e, c.before, &p);
        EXPECT_EQ(p.Code, c.end.Code) << c.before << " " << c.e;
        EXPECT_EQ(p.Passes, c.end.Passes) << c.before << " " << c.e;
        EXPECT_EQ(p.Hits, c.end.Hits) << c.before << " " << c.e;
    }
}

// The generator levels and divider calls of the 20 V and 50 V ranges, and the program start
// right after the time base, before anything is measured.
TEST_F(Sequences, DividerPathLevelsAndProgramStart) {
    Panel([&](SessionRecord *r) {
        for (int k : {8, 9}) {
            Range(r, k);
            Mode(r, kProcedureAdc);
            const size_t from = fake::Calls().size();
            Calibrate(r);
            EXPECT_EQ(Messages(), std::vector<std::string>{});
            std::vector<std::string> path;
            for (const fake::Call &c : CallsFrom(from)) {
                if (c.name == "tolvar_setGenerator") path.push_back(c.args[5]);
                if (c.name == "tolvar_configClbr20_50") path.push_back("divider " + c.args[2]);
                if (path.size() && path.back() == "divider 0") break;  // the filter offsets follow
            }
            const std::vector<std::string> want =
                k == 8 ? std::vector<std::string>{"[0]", "[4]", "divider 20", "[0]", "[8]", "divider 0"}
                       : std::vector<std::string>{"[0]", "[2]", "divider 50", "[0]", "[10]", "divider 0"};
            EXPECT_EQ(path, want) << k;
            const std::vector<fake::Call> head = CallsFrom(from);
            ASSERT_GE(head.size(), 2u);
            EXPECT_EQ(head[0].name, "tolvar_configTime");
            EXPECT_EQ(head[1].Text(), "tolvar_configTrigger(256, 0, 0) = 0");
            // Kd from the model's divider (a half and a fifth of the level): exactly 1.
            const double kd = Image(r).F64(cal::Kd, cal::InputElement(cal::Kd, 0, k, 0));
            EXPECT_NEAR(kd, 1.0, 1e-9) << k;
            ClearPopupHistory();
        }
    });
}

// The threshold approximation from scripted comparators (each switches at a code of the test's
// choosing, below it on, above it off) and the factors worked out by hand.
TEST_F(Sequences, ThresholdApproximationAndFactors) {
    modelledComparators = false;
    struct Case {
        int mode, range, imp;
        int zero[2], level[2];
        double generator;  // the test level's generator setting
        double divisor;
    } cases[] = {
        {kProcedureThresholds, 3, 0, {0x5A3, 0x9C1}, {0x5A3 + 300, 0x9C1 - 100}, 0.25, 409.6},
        {kProcedureThresholds, 3, 1, {0x7FF, 0x800}, {0xFFF, 0x000}, 0.5, 409.6},
        {kProcedureStartThresholds, 6, 1, {0x123, 0xABC}, {0x123 + 1312, 0xABC - 656}, 4.0, 1312.0},
    };
    const int *switching = nullptr;
    for (int n = 1; n <= 100; ++n)
        fake::Hook("tolvar_configL", n, [&switching] {
            const std::vector<fake::Call> levels = fake::CallsOf("tolvar_configLevels");
            double codes[2] = {0, 0};
            std::sscanf(levels.back().args[3].c_str(), "[%lf %lf]", &codes[0], &codes[1]);
            const uint32_t state = (codes[0] <= switching[0] ? 1u : 0u) | (codes[1] <= switching[1] ? 0x10000u : 0u);
            fake::QueueValue("tolvar_statL_Q", "state", {double(state)});
        });
    Panel([&](SessionRecord *r) {
        for (const Case &c : cases) {
            Range(r, c.range);
            Impedance(r, c.imp);
            const size_t from = fake::Calls().size();
            // The zero codes first, then the codes at the test level.
            switching = c.zero;
            fake::Hook("tolvar_setGenerator", int(fake::CallsOf("tolvar_setGenerator").size()) + 2,
                       [&switching, &c] { switching = c.level; });
            if (c.mode == kProcedureThresholds) {
                SetCtrlValue(r->CalAdcPanel, CACP_CLBR_2, 1);
                cbLCallback(r->CalAdcPanel, CACP_CLBR_2, kEvCommit, nullptr, 0, 0);
            } else {
                Mode(r, kProcedureStartThresholds);
                Calibrate(r);
            }
            EXPECT_EQ(Messages(), std::vector<std::string>{});
            const bool start = c.mode == kProcedureStartThresholds;
            const int input = start ? 2 : 0;
            const int el =
                start ? cal::InputElement(cal::capL10, 2, 0, 0) : cal::InputElement(cal::capL10, 0, c.range, c.imp);
            const CalibrationImage im = Image(r);
            EXPECT_EQ(im.U16(cal::capL10, el), c.zero[0]);
            EXPECT_EQ(im.U16(cal::capL20, el), c.zero[1]);
            EXPECT_DOUBLE_EQ(im.F64(cal::KL1, el), (c.level[0] - c.zero[0]) / c.divisor);
            EXPECT_DOUBLE_EQ(im.F64(cal::KL2, el), (c.level[1] - c.zero[1]) / c.divisor);
            // The run's opening, the two generator levels, 24 steps from 0x800.
            std::vector<std::string> head;
            for (const fake::Call &call : CallsFrom(from)) {
                if (call.name == "tolvar_configLevels") break;
                head.push_back(call.Text());
            }
            const std::string configInput =
                start ? "tolvar_configInputEx(256, " + std::to_string(0) + ") = 0"
                      : "tolvar_configInput(256, 0, 1, 0, " + std::to_string(c.imp) +
                            ", 4, *=" + (c.range == 3 ? std::string("0.5") : std::string("5")) + ", *=0) = 0";
            EXPECT_EQ(head,
                      (std::vector<std::string>{
                          "tolvar_configTime(256, *=2e-10, *=2.048e-07, *=0) = 0",
                          "tolvar_configEvents(256, " + std::to_string(input) + ", 0, 0, 0, 0, null, null) = 0",
                          "tolvar_configTrigger(256, 1, 0) = 0", configInput, "tolvar_configTrigger(256, 1, 0) = 0",
                          "tolvar_setGenerator(256, " + std::to_string(input) + ", " +
                              std::to_string(start ? 1 : c.imp + 1) + ", 0, 1, [0], 10000000) = 0"}));
            const std::vector<fake::Call> generators = CallsFrom(from, "tolvar_setGenerator");
            ASSERT_GE(generators.size(), 2u);
            char level[32];
            std::snprintf(level, sizeof level, "[%g]", c.generator);
            EXPECT_EQ(generators[1].args[5], level);
            const std::vector<fake::Call> steps = CallsFrom(from, "tolvar_configLevels");
            ASSERT_EQ(steps.size(), 24u);
            EXPECT_EQ(steps[0].args[3], "[2048 2048]");
            EXPECT_EQ(steps[12].args[3], "[2048 2048]");
            EXPECT_EQ(CallsFrom(from, "tolvar_statL_Q").size(), 24u);
            ClearPopupHistory();
        }
    });
}

}  // namespace
