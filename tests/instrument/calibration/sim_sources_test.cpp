// The source and start-input calibrations over the simulated module, from its hidden errors: the
// pulse source and the voltage source give their nominal levels afterwards, the start input's
// comparators switch where the image's codes say; none did before.
#include <QAbstractButton>

#include <algorithm>

#include "instrument/calibration_image.h"
#include "platform/ui/ui_extend.h"
#include "tests/instrument/calibration/sim_fixture.h"

namespace {

using SimSources = SimCalibrationPanel;

// The true output of the source (1 voltage, 2 pulse) at the module's position.
double TrueOutput(int source) { return SimSourceOutput(0, 0, source); }

// The pulse source in volts on each range, worst error in nominal values of the range.
double PulseSourceError(SessionRecord *r) {
    double worst = 0.0;
    for (int range = 0; range < 8; ++range)
        for (double at : {0.0, 0.8 * kSourceNominal[range]}) {
            // The range the driver picks for a level is the smallest that holds it; 0 V is set on
            // each range by its raw zero code.
            double value = at == 0.0 ? 512.0 : at;
            const int16_t sel = at == 0.0 ? int16_t(range + 1) : 0;
            EXPECT_EQ(tolvar_setGenerator(SimCalibrationPanel::Vi(r), 0, 2, sel, 1, &value, 1e7), 0);
            worst = std::max(worst, std::fabs(TrueOutput(2) - at) / kSourceNominal[range]);
        }
    return worst;
}

TEST_F(SimSources, PulseSourceAllRangesGiveTheirLevels) {
    Panel([&](SessionRecord *r) {
        const CalibrationImage im = Image(r);
        for (int range = 0; range < 8; ++range) {
            im.SetU16(cal::capC, range, 0);
            im.SetU16(cal::capU, range, 0);
            im.SetF64(cal::KdG, range, 1.0);
        }
        const double before = PulseSourceError(r);
        Range(r, kCalibrationAllRanges);
        Mode(r, kProcedurePulseSource);
        Calibrate(r);
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        const double after = PulseSourceError(r);
        EXPECT_LT(after, 0.004);
        EXPECT_GT(before, 0.004);
    });
}

// Answers every reading the voltage-source calibration waits for with the source's true output,
// through the entry field and its button.
void AnswerReadings(SessionRecord *r, int *answered) {
    PostDeferredCall([r, answered] {
        if (!r->ActiveCalibration) return;
        int shown = 0;
        GetCtrlAttr(r->CalSourcePanel, CGNR_Uout, CtrlAttr::Visible, &shown);
        if (shown) {
            SetCtrlValue(r->CalSourcePanel, CGNR_Uout, TrueOutput(1));
            static_cast<QAbstractButton *>(uiCtrlWidget(r->CalSourcePanel, CGNR_VVOD))->click();
            ++*answered;
        }
        AnswerReadings(r, answered);
    });
}

// The three points of a range set by the panel, worst error in codes of the range's DAC (5 V or
// 25 V over 65,536 codes).
double VoltageSourceError(SessionRecord *r, int range) {
    const double code = 5.0 * (range <= 4 ? 1.0 : 5.0) / 65536.0;
    double worst = 0.0;
    for (int point : {CGNR_DDo, CGNR_DKp, CGNR_DKm}) {
        KGCallback(r->CalSourcePanel, point, kEvCommit, r, 0, 0);
        const double want = point == CGNR_DDo   ? 0.0
                            : point == CGNR_DKp ? kSourceNominal[range]
                                                : -kSourceNominal[range];
        worst = std::max(worst, std::fabs(TrueOutput(1) - want) / code);
    }
    return worst;
}

TEST_F(SimSources, VoltageSourceEachRangeFromTheOperatorsReadings) {
    Panel([&](SessionRecord *r) {
        Mode(r, kProcedureVoltageSource);
        const CalibrationImage im = Image(r);
        for (int range = 0; range < 8; ++range) {
            im.SetF64(cal::KUo, range, 0.0);
            im.SetF64(cal::KUp, range, 1.0);
            im.SetF64(cal::KUm, range, 1.0);
            Range(r, range);
            const double before = VoltageSourceError(r, range);
            int answered = 0;
            AnswerReadings(r, &answered);
            Calibrate(r);
            EXPECT_EQ(answered, 3) << "range " << range;
            const double after = VoltageSourceError(r, range);
            EXPECT_LT(after, 2.0) << "range " << range;
            EXPECT_GT(before, 2.0) << "range " << range;
        }
        EXPECT_EQ(Messages(), std::vector<std::string>{});
    });
}

TEST_F(SimSources, StartInputThresholdsWriteOnlyTheirElement) {
    Panel([&](SessionRecord *r) {
        const CalibrationImage im = Image(r);
        const int el = cal::InputElement(cal::capL10, 2, 0, 0);
        im.SetU16(cal::capL10, el, 2048);
        im.SetU16(cal::capL20, el, 2048);
        im.SetF64(cal::KL1, el, 1.0);
        im.SetF64(cal::KL2, el, 1.0);
        // Another range and impedance chosen: the start input ignores them.
        Range(r, 3);
        Impedance(r, 1);
        const std::vector<uint8_t> start = Bytes(r);
        auto error = [&] {
            const uint32_t vi = Vi(r);
            double worst = 0.0;
            EXPECT_EQ(tolvar_configInputEx(vi, 0), 0);
            EXPECT_EQ(tolvar_config(vi), 0);
            const double v = 2.0;
            const double codes[2] = {im.U16(cal::capL10, el) + im.F64(cal::KL1, el) * 328.0 * v,
                                     im.U16(cal::capL20, el) + im.F64(cal::KL2, el) * 328.0 * v};
            EXPECT_EQ(tolvar_configLevels(vi, 2, 1, codes), 0);
            EXPECT_EQ(tolvar_configL(vi), 0);
            for (int k = 0; k < 2; ++k) {
                double lo = 0.0, hi = 4.0;
                for (int i = 0; i < 40; ++i) {
                    double mid = 0.5 * (lo + hi);
                    EXPECT_EQ(tolvar_setGenerator(vi, 2, 1, 0, 1, &mid, 1e7), 0);
                    uint32_t state = 0;
                    EXPECT_EQ(tolvar_statL_Q(vi, &state), 0);
                    ((k == 0 ? (state & 0xFFFF) : (state >> 16)) ? hi : lo) = mid;
                }
                worst = std::max(worst, std::fabs(0.5 * (lo + hi) - v));
            }
            return worst;
        };
        const double before = error();
        Mode(r, kProcedureStartThresholds);
        Calibrate(r);
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        const double after = error();
        EXPECT_LT(after, 2.0 / 328.0);
        EXPECT_GT(before, 2.0 / 328.0);
        // Only the start input's element of the four tables changed.
        const std::vector<uint8_t> end = Bytes(r);
        std::vector<int> changed;
        for (int i = 0; i < cal::kImageSize; ++i)
            if (start[size_t(i)] != end[size_t(i)]) changed.push_back(i);
        for (int i : changed) {
            bool inElement = false;
            for (const cal::Field *f : {&cal::capL10, &cal::capL20, &cal::KL1, &cal::KL2}) {
                const int at = cal::ByteOffset(*f, el);
                inElement |= i >= at && i < at + cal::ElementBytes(f->element);
            }
            EXPECT_TRUE(inElement) << "byte " << i;
        }
        EXPECT_FALSE(changed.empty());
    });
}

// The write button puts the image into the module's memory byte for byte, and the read button
// brings a changed image back to it.
TEST_F(SimSources, MemoryWriteThenRead) {
    Panel([&](SessionRecord *r) {
        auto press = [r](int item) {
            const ToolbarItemDesc &d = r->CalibrationItems[item];
            return cbRDWRCallback(d.Toolbar, d.Index, kEvCommit, r, 0, 0);
        };
        auto memory = [r] {
            std::vector<uint8_t> m(cal::kImageSize);
            EXPECT_EQ(tolvar_readDataRPZU(Vi(r), m.data(), cal::kImageSize), 0);
            return m;
        };
        Image(r).SetF64(cal::KdG, 3, 512.25);
        Image(r).SetU16(cal::OFS_n, cal::PartElement(cal::OFS_n, 4, 1, 9, 1), 200);
        const std::vector<uint8_t> written = Bytes(r);
        EXPECT_NE(memory(), written);
        EXPECT_EQ(press(kCalItemWrite), 0);
        EXPECT_EQ(memory(), written);
        Image(r).SetF64(cal::KUo, 0, -3.0);
        Image(r).SetU16(cal::capL20, cal::InputElement(cal::capL20, 2, 0, 0), 1);
        EXPECT_EQ(press(kCalItemRead), 0);
        EXPECT_EQ(Bytes(r), written);
        EXPECT_EQ(Messages(), std::vector<std::string>{});
    });
}

// A driver that asks for a copy: the panel works on its own buffer, and a running calibration's
// fresh acquisitions keep what it wrote there.
TEST_F(SimSources, CopiedImageKeptWhileARunLasts) {
    bench.carriers[0].modules[0].imageCopy = true;
    Panel([&](SessionRecord *r) {
        ASSERT_EQ(r->CalibrationImagePointer, static_cast<void *>(CalibrationImageBuffer));
        Image(r).SetF64(cal::KdG, 5, 123.0);
        // Outside a run a fresh acquisition copies the driver's image again.
        AcquireCalibrationImage(r, Vi(r));
        EXPECT_NE(Image(r).F64(cal::KdG, 5), 123.0);
        Image(r).SetF64(cal::KdG, 5, 123.0);
        CalibrationRun *run = StartCalibrationRun(r, kProcedureAdc, 0, 0);
        ASSERT_NE(run, nullptr);
        AcquireCalibrationImage(r, Vi(r), true);
        EXPECT_EQ(Image(r).F64(cal::KdG, 5), 123.0);
        RefreshCalibrationPanels(r);
        EXPECT_EQ(Image(r).F64(cal::KdG, 5), 123.0);
        FinishCalibrationRun(r, run);
    });
}

}  // namespace
