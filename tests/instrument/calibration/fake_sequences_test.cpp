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

// The filter offset's approximation and walk from scripted readings.
template <class T>
std::vector<T> Join(std::vector<T> a, const std::vector<T> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The 16 codes of an approximation from 0x8000 whose readings keep the bits marked.
std::vector<int> Approximation(const std::vector<int> &kept) {
    std::vector<int> codes;
    int code = 0;
    for (int b = 15; b >= 0; --b) {
        codes.push_back(code | (1 << b));
        if (kept[size_t(15 - b)]) code |= 1 << b;
    }
    return codes;
}

TEST_F(Sequences, FilterApproximationAndWalk) {
    modelled = false;
    const std::vector<int> allKept(16, 1), noneKept(16, 0), firstKept = Join<int>({1}, std::vector<int>(15, 0));
    const std::vector<double> firstAbove = Join<double>({0.001}, std::vector<double>(15, -0.001));
    struct Case {
        const char *name;
        int bandwidth;
        std::vector<double> readings;
        std::vector<int> codes;  // handed to tolvar_configACP
        int32_t status;
        int result;  // the code the image keeps (-1: the image as it was)
    } cases[] = {
        // At or above 0 every time: every bit stays, and the walk cannot go above 0xFFFF.
        {"AllAtOrAbove", 4, {0.001}, Approximation(allKept), -1, -1},
        // Exactly 0 after the last bit: no walk.
        {"ZeroAfterTheLastBit", 4, Join(std::vector<double>(15, 0.001), {0.0}), Approximation(allKept), 0, 0xFFFF},
        // The last bit cleared: its own code is measured once more before the walk, which
        // cannot go below 0.
        {"AllBelow", 4, Join(std::vector<double>(16, -0.001), {-0.002}), Join(Approximation(noneKept), {0}), -1, -1},
        // The walk crosses in one step and stays, the new code being the closer.
        {"WalkCrossesAndStays", 3, Join(firstAbove, {-0.002, 0.001}), Join(Approximation(firstKept), {0x8000, 0x7FFF}),
         0, 0x7FFF},
        // The code before the crossing was closer: it is applied and measured again.
        {"WalkCrossesAndGoesBack", 4, Join(firstAbove, {-0.002, 0.003, 0.0}),
         Join(Approximation(firstKept), {0x8000, 0x7FFF, 0x8000}), 0, 0x8000},
    };
    Panel([&](SessionRecord *r) {
        const int range = 4, imp = 0;
        for (const Case &c : cases) {
            ScriptReadings(c.readings);
            const std::vector<uint8_t> before(Image(r).Data, Image(r).Data + cal::kImageSize);
            const size_t from = fake::Calls().size();
            const int32_t status = InRun(r, kProcedureFilter, [&](CalibrationRun *) {
                return tolvar_calcKsmFNC(r, c1, range, imp, 0, c.bandwidth);
            });
            EXPECT_EQ(status, c.status) << c.name;
            EXPECT_EQ(OffsetCodes(from), c.codes) << c.name;
            const cal::Field &field = c.bandwidth == 4 ? cal::OFS_FNC : cal::OFS;
            const cal::Field &other = c.bandwidth == 4 ? cal::OFS : cal::OFS_FNC;
            const int el = cal::InputElement(field, 0, range, imp);
            const std::vector<uint8_t> after(Image(r).Data, Image(r).Data + cal::kImageSize);
            if (c.result < 0) {
                EXPECT_EQ(after, before) << c.name;
                ASSERT_EQ(Messages().size(), 1u) << c.name;
                EXPECT_NE(Messages()[0].find("поиск кода смещения фильтра не сошёлся, диапазон 1 В"), std::string::npos)
                    << Messages()[0];
            } else {
                EXPECT_EQ(Image(r).U16(field, el), c.result) << c.name;
                uint16_t kept = 0;
                cal::GetU16(before.data(), cal::kImageSize, other, el, &kept);
                EXPECT_EQ(Image(r).U16(other, el), kept) << c.name;
                EXPECT_EQ(Messages(), std::vector<std::string>{}) << c.name;
                double shown = -1;
                GetCtrlValue(r->CalAdcPanel, c.bandwidth == 4 ? CACP_OFS_FNC : CACP_OFS, &shown);
                EXPECT_EQ(shown, c.result) << c.name;
            }
            // The generator: the input's source at 0 V first, source 1 at 0 V last, once, after
            // the last measurement.
            const std::vector<fake::Call> all = CallsFrom(from);
            std::vector<size_t> generators;
            for (size_t i = 0; i < all.size(); ++i)
                if (all[i].name == "tolvar_setGenerator") generators.push_back(i);
            ASSERT_EQ(generators.size(), 2u) << c.name;
            EXPECT_EQ(all[generators[0]].Text(), "tolvar_setGenerator(256, 0, 1, 0, 1, [0], 10000000) = 0");
            EXPECT_EQ(all[generators[1]].Text(), "tolvar_setGenerator(256, 0, 1, 0, 1, [0], 10000000) = 0");
            for (size_t i = generators[1]; i < all.size(); ++i)
                EXPECT_TRUE(all[i].name != "tolvar_readWaveform" && all[i].name != "tolvar_configACP") << all[i].Text();
            ClearPopupHistory();
        }
        // A walk that does not cross within 256 steps does not converge either.
        ScriptReadings(firstAbove);
        const size_t from = fake::Calls().size();
        EXPECT_EQ(
            InRun(r, kProcedureFilter, [&](CalibrationRun *) { return tolvar_calcKsmFNC(r, c1, range, imp, 0, 4); }),
            -1);
        const std::vector<int> codes = OffsetCodes(from);
        EXPECT_EQ(codes.size(), 16u + 1 + 256);
        EXPECT_EQ(codes.back(), 0x8000 - 256);
        EXPECT_EQ(Messages().size(), 1u);
    });
}

// The source ranges a pulse-source run handles, in order: the raw range of its code searches,
// or the range of the level in volts its factor measurements set.
std::vector<int> PulseRanges(size_t from) {
    std::vector<int> ranges;
    for (const fake::Call &c : FakeCalibrationPanel::CallsFrom(from, "tolvar_setGenerator")) {
        if (FakeModule::Arg(c.args[2]) != 2) continue;
        const int raw = int(FakeModule::Arg(c.args[3]));
        int k = raw - 1;
        if (raw == 0) {
            const double v = FakeModule::Arg(c.args[5]);
            for (k = 0; k < 7 && v > kSourceNominal[k]; ++k) {}
        }
        if (ranges.empty() || ranges.back() != k) ranges.push_back(k);
    }
    return ranges;
}

TEST_F(Sequences, PulseSourceRangeOrders) {
    struct Case {
        int range;
        std::vector<int> order;
    } cases[] = {
        {0, {4, 0}},
        {3, {4, 3}},
        {4, {4, 0, 1, 2, 3, 4}},
        {5, {5}},
        {7, {7}},
        {8, {4, 0, 1, 2, 3, 5, 6, 7}},
        {10, {4, 0, 1, 2, 3, 5, 6, 7}},
    };
    IdealAdc();
    Panel([&](SessionRecord *r) {
        Mode(r, kProcedurePulseSource);
        for (const Case &c : cases) {
            Range(r, c.range);
            const size_t from = fake::Calls().size();
            Calibrate(r);
            EXPECT_EQ(Messages(), std::vector<std::string>{}) << c.range;
            EXPECT_EQ(PulseRanges(from), c.order) << c.range;
            // Ranges 0 to 3 measure at their test level (0.08 V on the 0.1 V range).
            for (const fake::Call &call : CallsFrom(from, "tolvar_setGenerator"))
                if (FakeModule::Arg(call.args[2]) == 2 && call.args[3] == "0") {
                    EXPECT_TRUE(call.args[5] == "[0.04]" || call.args[5] == "[0.08]" || call.args[5] == "[0.2]" ||
                                call.args[5] == "[0.4]")
                        << call.Text();
                }
            // The last step: the source off, then the input off, once each.
            const std::vector<fake::Call> all = CallsFrom(from);
            ASSERT_GE(all.size(), 3u);
            EXPECT_EQ(all[all.size() - 3].Text(), "tolvar_offGenerator(256) = 0");
            EXPECT_EQ(all[all.size() - 2].Text(), "tolvar_configInput(256, 0, 0, 0, 0, 0, null, null) = 0");
            EXPECT_EQ(all.back().name, "tolvar_reset");
            EXPECT_EQ(CallsFrom(from, "tolvar_offGenerator").size(), 1u);
            ClearPopupHistory();
        }
        // The factor of a low range: measurement times the default factor over the test level.
        const double kdg = Image(r).F64(cal::KdG, 1);
        EXPECT_NEAR(kdg, 500.0, 500.0 * 0.01);
    });
}

// The code search: the coarse approximation from 0x8000, then one code at a time until four
// strict crossings of the target, keeping the closest (the later on a tie).
TEST_F(Sequences, PulseSourceCodeSearch) {
    modelled = false;
    Panel([&](SessionRecord *r) {
        const int range = 6;
        // Coarse: the first reading at or above the target, the rest below: 0x7FFF. Fine: a
        // crossing, a crossing, on the target (no crossing), off it on the same side as before
        // (none), then two crossings, the last two as close as each other.
        ScriptReadings(Join(Join<double>({1.0}, std::vector<double>(15, -1.0)), {0.3, -0.2, 0.0, 0.1, -0.1, 0.1}));
        std::vector<int> measured;
        for (int n = 1; n <= 22; ++n)
            fake::Hook("tolvar_setGenerator", int(fake::CallsOf("tolvar_setGenerator").size()) + n,
                       [r, &measured] { measured.push_back(SessionCalibrationImage(r).U16(cal::capU, 6)); });
        EXPECT_EQ(InRun(r, kProcedurePulseSource,
                        [&](CalibrationRun *) { return tolvar_CPUG_grubo_to4no(r, c1, range, 0, 0.0, 112); }),
                  0);
        ASSERT_EQ(measured.size(), 22u);
        EXPECT_EQ(std::vector<int>(measured.begin(), measured.begin() + 3), (std::vector<int>{0x8000, 0x4000, 0x6000}));
        EXPECT_EQ(std::vector<int>(measured.begin() + 16, measured.end()),
                  (std::vector<int>{0x7FFF, 0x7FFE, 0x7FFF, 0x7FFE, 0x7FFD, 0x7FFE}));
        EXPECT_EQ(Image(r).U16(cal::capU, range), 0x7FFE);
        EXPECT_EQ(Messages(), std::vector<std::string>{});

        // Every measurement at or above the target: the coarse search ends at 0, and the fine
        // search cannot go below it.
        ScriptReadings({0.5});
        const std::vector<uint8_t> before(Image(r).Data, Image(r).Data + cal::kImageSize);
        int atFine = -1;
        fake::Hook("tolvar_setGenerator", int(fake::CallsOf("tolvar_setGenerator").size()) + 17,
                   [r, &atFine] { atFine = SessionCalibrationImage(r).U16(cal::capC, 6); });
        EXPECT_EQ(InRun(r, kProcedurePulseSource,
                        [&](CalibrationRun *) { return tolvar_CPUG_grubo_to4no(r, c1, range, 1, 0.0, 512); }),
                  -1);
        EXPECT_EQ(atFine, 0);
        EXPECT_EQ(std::vector<uint8_t>(Image(r).Data, Image(r).Data + cal::kImageSize), before);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0],
                  "Калибровка не удалась: поиск кода ЦАП источника не сошёлся, диапазон 5 В. "
                  "Коэффициенты не изменены.");
        ClearPopupHistory();

        // Never crossing within 256 steps: no convergence either.
        ScriptReadings(Join<double>({1.0}, std::vector<double>(15, -1.0)));
        const size_t from = fake::Calls().size();
        EXPECT_EQ(InRun(r, kProcedurePulseSource,
                        [&](CalibrationRun *) { return tolvar_CPUG_grubo_to4no(r, c1, range, 0, 0.0, 112); }),
                  -1);
        EXPECT_EQ(CallsFrom(from, "tolvar_setGenerator").size(), 16u + 257);
        EXPECT_EQ(Messages().size(), 1u);
    });
}

// One measurement: its status reaches the caller and a failed one leaves the result; a signal
// whose module is not in the session gets the panel's own status and text.
TEST_F(Sequences, PulseSourceMeasurement) {
    modelled = false;
    Panel([&](SessionRecord *r) {
        ScriptReadings({0.25});
        double m = 7.5;
        EXPECT_EQ(InRun(r, kProcedurePulseSource, [&](CalibrationRun *) { return tolvar_clbrCH(r, c1, &m); }), 0);
        EXPECT_DOUBLE_EQ(m, 0.25);
        struct Case {
            const char *call;
            int32_t status;
            size_t boxes;
        } cases[] = {{"tolvar_config", TOLVAR_ERROR_PARAMETER, 1},
                     {"tolvar_trigger", TOLVAR_ERROR_PARAMETER, 1},
                     {"tolvar_readWaveform", TOLVAR_ERROR_NO_DATA, 1},
                     {"tolvar_config", -1, 0}};
        for (const Case &c : cases) {
            fake::QueueStatus(c.call, {c.status});
            m = 7.5;
            const size_t from = fake::Calls().size();
            EXPECT_EQ(InRun(r, kProcedurePulseSource, [&](CalibrationRun *) { return tolvar_clbrCH(r, c1, &m); }),
                      c.status)
                << c.call;
            EXPECT_DOUBLE_EQ(m, 7.5) << c.call;
            EXPECT_EQ(Messages().size(), c.boxes) << c.call;
            if (c.boxes) { EXPECT_NE(Messages()[0].find(c.call), std::string::npos) << Messages()[0]; }
            // The closing stop is made whatever happened, its status not looked at.
            const std::vector<fake::Call> all = CallsFrom(from);
            size_t stops = 0;
            for (const fake::Call &call : all) stops += call.name == "tolvar_stop";
            EXPECT_GE(stops, 1u) << c.call;
            ClearPopupHistory();
        }
        const int modules = r->ModuleCount;
        r->ModuleCount = 0;
        const int32_t status =
            InRun(r, kProcedurePulseSource, [&](CalibrationRun *) { return tolvar_clbrCH(r, c1, &m); });
        r->ModuleCount = modules;
        EXPECT_EQ(status, StatusModuleNotInSession);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], r->Modules[0].DisplayName + " tolvar_clbrCH: Модуль сигнала не найден в сеансе");
    });
}

// The voltage source's point codes over the range, the point and the coefficients, worked out
// by hand: 32768 + K V / (5 m) 65536 - KUo, rounded half away from zero, held within the DAC.
TEST_F(Sequences, VoltageSourcePointCodes) {
    struct Case {
        int range, point;
        double kuo, kup, kum;
        const char *code;  // the value handed to tolvar_setGenerator, or null for none
    } cases[] = {
        {2, CGNR_DKp, 12.5, 1.01, 1.0, "[36065]"},  // 32768 + 1.01 * 0.25 / 5 * 65536 - 12.5 = 36065.1
        {2, CGNR_DKm, 12.5, 1.0, 0.98, "[29544]"},  // 32768 - 0.98 * 0.25 / 5 * 65536 - 12.5 = 29544.2
        {4, CGNR_DDo, -20.5, 1.0, 1.0, "[32789]"},  // m 1 on the 1 V range; 32788.5 away from zero
        {4, CGNR_DKp, 0.0, 1.0, 1.0, "[45875]"},    // 32768 + 1 / 5 * 65536 = 45875.2
        {6, CGNR_DKp, 100.0, 1.0, 1.0, "[45775]"},  // m 5 above: 32768 + 5 / 25 * 65536 - 100
        {7, CGNR_DKp, 0.0, 1.3, 1.0, "[65535]"},    // 66846.7, beyond the DAC: held at its top
        {7, CGNR_DKm, 0.0, 1.0, 1.3, "[0]"},        // -1310.7: and at its bottom
        {3, CGNR_DDo, NAN, 1.0, 1.0, nullptr},      // no number: nothing is sent
    };
    Panel([&](SessionRecord *r) {
        for (const Case &c : cases) {
            Range(r, c.range);
            const CalibrationImage im = Image(r);
            im.SetF64(cal::KUo, c.range, c.kuo);
            im.SetF64(cal::KUp, c.range, c.kup);
            im.SetF64(cal::KUm, c.range, c.kum);
            const size_t from = fake::Calls().size();
            KGCallback(r->CalSourcePanel, c.point, kEvCommit, r, 0, 0);
            const std::vector<fake::Call> calls = CallsFrom(from, "tolvar_setGenerator");
            if (!c.code) {
                EXPECT_TRUE(calls.empty());
                ASSERT_EQ(Messages().size(), 1u);
                EXPECT_EQ(Messages()[0].rfind("Недопустимое значение кода ЦАП точки", 0), 0u) << Messages()[0];
            } else {
                ASSERT_EQ(calls.size(), 1u) << c.range;
                EXPECT_EQ(calls[0].Text(), "tolvar_setGenerator(256, 2, 1, " + std::to_string(c.range + 1) + ", 1, " +
                                               c.code + ", 10000000) = 0");
                EXPECT_EQ(Messages(), std::vector<std::string>{});
            }
            EXPECT_EQ(r->CurrentSourcePoint, c.point);
            ClearPopupHistory();
        }
    });
}

// A part search whose target is out of reach ends after its cap, with the codes never past 255.
TEST_F(Sequences, PartSearchOutOfReachIsBounded) {
    modelled = false;
    ScriptReadings({0.0});  // the offsets meet their target at once; the gains never reach theirs
    Panel([&](SessionRecord *r) {
        Range(r, 3);
        Mode(r, kProcedureAdc);
        const std::vector<uint8_t> before(Image(r).Data, Image(r).Data + cal::kImageSize);
        std::vector<int> codes;
        for (int n = 1; n <= 700; ++n)
            fake::Hook("tolvar_configACP", int(fake::CallsOf("tolvar_configACP").size()) + n, [r, &codes] {
                for (int part = 1; part <= 4; ++part)
                    codes.push_back(
                        SessionCalibrationImage(r).U16(cal::AMP_n, cal::PartElement(cal::AMP_n, part, 0, 3, 0)));
            });
        const size_t from = fake::Calls().size();
        Calibrate(r);
        int searched = 0;
        for (const fake::Call &c : CallsFrom(from, "tolvar_configACP")) searched += c.args[4] == "null";
        EXPECT_EQ(searched, 4 + 1 + 512);  // the offsets' first pass and three on the target; the gains' 1 + 512
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(*std::max_element(codes.begin(), codes.end()), 255);
        EXPECT_GE(*std::min_element(codes.begin(), codes.end()), 0);
        EXPECT_EQ(std::vector<uint8_t>(Image(r).Data, Image(r).Data + cal::kImageSize), before);
        EXPECT_EQ(Messages(), std::vector<std::string>{"Калибровка не удалась: поиск кодов частей АЦП не сошёлся, "
                                                       "диапазон 0.5 В. Коэффициенты не изменены."});
    });
}

}  // namespace
