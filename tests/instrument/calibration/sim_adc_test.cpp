// The ADC calibration over the simulated module, from its hidden errors: after "all" on each
// input and impedance the module reads generator levels, grounded inputs and comparator levels
// within tolerance on every range it calibrated, where it did not before.
#include <algorithm>

#include "tests/instrument/calibration/sim_fixture.h"
#include "views/timebase_tables.h"

namespace {

// The Part's initial values over the ADC and threshold elements of one input and impedance.
void Uncalibrate(SessionRecord *r, int ch, int imp) {
    const CalibrationImage im = SessionCalibrationImage(r);
    for (int range = 0; range < 10; ++range) {
        const int el = cal::InputElement(cal::Kd, ch, range, imp);
        for (int n = 1; n <= 4; ++n) {
            im.SetU16(cal::OFS_n, cal::PartElement(cal::OFS_n, n, ch, range, imp), 128);
            im.SetU16(cal::AMP_n, cal::PartElement(cal::AMP_n, n, ch, range, imp), 128);
        }
        im.SetU16(cal::OFS, el, 32768);
        im.SetU16(cal::OFS_FNC, el, 32768);
        im.SetF64(cal::KOf, el, 1.0);
        im.SetF64(cal::kUf, el, 1.0);
        im.SetF64(cal::Kd, el, 1.0);
        im.SetU16(cal::capL10, el, 2048);
        im.SetU16(cal::capL20, el, 2048);
        im.SetF64(cal::KL1, el, 1.0);
        im.SetF64(cal::KL2, el, 1.0);
    }
}

// The worst errors over the ranges, each in full scales of its range.
struct Errors {
    double level = 0, parts = 0, grounded = 0, comparator = 0;
};

// The generator level at which comparator k of the input switches with the codes given.
double SwitchingLevel(SessionRecord *r, int ch, double range, int imp, const double codes[2], int k) {
    const uint32_t vi = SimCalibrationPanel::Vi(r);
    double offset = 0.0;
    EXPECT_EQ(tolvar_configInput(vi, int16_t(ch), 1, 0, int16_t(imp), 4, &range, &offset), 0);
    EXPECT_EQ(tolvar_config(vi), 0);
    EXPECT_EQ(tolvar_configLevels(vi, int16_t(ch), 1, codes), 0);
    EXPECT_EQ(tolvar_configL(vi), 0);
    const double gain = imp ? 0.5 : 1.0;  // what the input sees of the source
    double lo = -range, hi = range;
    for (int i = 0; i < 40; ++i) {
        double mid = 0.5 * (lo + hi), level = mid / gain;
        EXPECT_EQ(tolvar_setGenerator(vi, int16_t(ch), int16_t(imp + 1), 0, 1, &level, 1e7), 0);
        uint32_t state = 0;
        EXPECT_EQ(tolvar_statL_Q(vi, &state), 0);
        const bool above = k == 0 ? (state & 0xFFFF) != 0 : (state >> 16) != 0;
        (above ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

Errors Measure(SessionRecord *r, int ch, int imp, int ranges) {
    Errors e;
    const CalibrationImage im = SessionCalibrationImage(r);
    for (int k = 0; k < ranges; ++k) {
        const double R = InputRangeTable[k];
        const double gain = imp ? 0.5 : 1.0;
        // Levels within the source's 10 V: 0.8 of the range up to 10 V, 8 V and 10 V above.
        const double top = k == 8 ? 8.0 : k == 9 ? 10.0 : 0.8 * R;
        for (int bw : {4, 3})
            for (double at : {0.0, top, -top}) {
                const double got = SimCalibrationPanel::Reading(r, ch, R, imp, bw, at / gain);
                e.level = std::max(e.level, std::fabs(got - at) / R);
            }
        // With the zero offset set.
        const double offset = 0.3 * R;
        e.level =
            std::max(e.level, std::fabs(SimCalibrationPanel::Reading(r, ch, R, imp, 4, 0.0, offset) - offset) / R);
        e.grounded = std::max(e.grounded, std::fabs(SimCalibrationPanel::Reading(r, ch, R, imp, 4, 0.0)) / R);
        // The four parts of one record agree.
        {
            SimCalibrationPanel::Reading(r, ch, R, imp, 4, top / gain);
            std::vector<double> v(1024);
            int32_t n = 1024;
            EXPECT_EQ(tolvar_readWaveform(SimCalibrationPanel::Vi(r), int16_t(ch), 0, 0, &n, 1, 0, nullptr, v.data(),
                                          nullptr, nullptr, nullptr),
                      0);
            double sums[4] = {0, 0, 0, 0};
            for (int i = 0; i < n; ++i) sums[i % 4] += v[size_t(i)];
            const auto [lo, hi] = std::minmax_element(sums, sums + 4);
            e.parts = std::max(e.parts, (*hi - *lo) / (n / 4.0) / R);
        }
        // The comparators switch where the image's codes say, on the ranges that have thresholds.
        if (k <= 7 && !(imp == 0 && k == 7)) {
            const int th = cal::InputElement(cal::capL10, ch, k, imp);
            const double v = 0.3 * R;
            const double codes[2] = {im.U16(cal::capL10, th) + im.F64(cal::KL1, th) * 819.2 * v / R,
                                     im.U16(cal::capL20, th) + im.F64(cal::KL2, th) * 819.2 * v / R};
            for (int c = 0; c < 2; ++c)
                e.comparator = std::max(e.comparator, std::fabs(SwitchingLevel(r, ch, R, imp, codes, c) - v) / R);
        }
    }
    return e;
}

struct AllRanges {
    int ch, imp;
};

class SimAdcAllRanges : public SimCalibrationPanel, public ::testing::WithParamInterface<AllRanges> {};

TEST_P(SimAdcAllRanges, ConvergesAndTheModuleReadsWithinTolerance) {
    const AllRanges c = GetParam();
    withC2 = true;
    Panel([&](SessionRecord *r) {
        Choose(r, c.ch ? c2 : c1);
        const int ranges = c.imp ? 7 : 10;  // 50 Ohm stops before 10 V
        Uncalibrate(r, c.ch, c.imp);
        const Errors before = Measure(r, c.ch, c.imp, ranges);
        Range(r, kCalibrationAllRanges);
        Impedance(r, c.imp);
        Mode(r, kProcedureAdc);
        Calibrate(r);
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        EXPECT_EQ(r->CalibrationMode, 0);
        const Errors after = Measure(r, c.ch, c.imp, ranges);
        EXPECT_LT(after.level, 0.003);
        EXPECT_LT(after.parts, 0.002);
        EXPECT_LT(after.grounded, 1.0 / 16384 + 0.0002);
        EXPECT_LT(after.comparator, 2.0 / 819.2);
        EXPECT_GT(before.level, 0.003);
        EXPECT_GT(before.parts, 0.002);
        EXPECT_GT(before.grounded, 1.0 / 16384 + 0.0002);
        EXPECT_GT(before.comparator, 2.0 / 819.2);
    });
}

INSTANTIATE_TEST_SUITE_P(InputsAndImpedances, SimAdcAllRanges,
                         ::testing::Values(AllRanges{0, 0}, AllRanges{1, 0}, AllRanges{0, 1}, AllRanges{1, 1}),
                         [](const auto &info) {
                             return std::string("Input") + std::to_string(info.param.ch + 1) +
                                    (info.param.imp ? "At50Ohm" : "At1MOhm");
                         });

}  // namespace
