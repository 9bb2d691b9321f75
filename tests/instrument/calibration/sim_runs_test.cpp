// A run is all or nothing, over the simulated module: a Stop or a quit request at several points of
// each procedure, and each checked driver call failing once, leave the image byte for byte as it
// was, the module reset and marked for reconfiguration; a failure shows one box naming its call.
#include <QAbstractButton>

#include "framework/progress.h"
#include "platform/ui/ui_extend.h"
#include "tests/instrument/calibration/sim_fixture.h"
#include "views/run_loop.h"

namespace {

// Where a run is interrupted: the use (counted from the run's start) of a driver call.
struct Interruption {
    const char *name;
    int mode;   // 1..4 by the calibrate button, 5 the toggle "Калибр.L", 6 "Калибр.FNC"
    int range;  // the calibration toolbar's range
    const char *call;
    int use;
};

std::ostream &operator<<(std::ostream &os, const Interruption &c) { return os << c.name; }

// Starts the run the case names, through its button or toggle.
void StartRun(SessionRecord *r, const Interruption &c) {
    SimCalibrationPanel::Range(r, c.range);
    if (c.mode <= 4) {
        SimCalibrationPanel::Mode(r, c.mode);
        SimCalibrationPanel::Calibrate(r);
        return;
    }
    const int toggle = c.mode == 5 ? CACP_CLBR_2 : CACP_CLBR_3;
    static_cast<QAbstractButton *>(uiCtrlWidget(r->CalAdcPanel, toggle))->click();
}

// Answers the voltage source's readings (the operator's voltmeter) until `left` are answered.
void Answer(SessionRecord *r, int *left) {
    PostDeferredCall([r, left] {
        if (!r->ActiveCalibration) return;
        int shown = 0;
        GetCtrlAttr(r->CalSourcePanel, CGNR_Uout, CtrlAttr::Visible, &shown);
        if (shown && *left > 0) {
            --*left;
            SetCtrlValue(r->CalSourcePanel, CGNR_Uout, SimSourceOutput(0, 0, 1));
            static_cast<QAbstractButton *>(uiCtrlWidget(r->CalSourcePanel, CGNR_VVOD))->click();
        }
        Answer(r, left);
    });
}

void PressStop(SessionRecord *r) {
    const ToolbarItemDesc &stop = r->MainItems[kMainItemStop];
    StartCallback(stop.Toolbar, stop.Index, kEvCommit, r, 0, 0);
}

// The run's end as every interrupted run leaves it.
void ExpectNothingHalfDone(SessionRecord *r, const std::vector<uint8_t> &before, int resets) {
    EXPECT_EQ(SimCalibrationPanel::Bytes(r), before);
    EXPECT_EQ(SimCallCount("tolvar_reset"), resets + 1);
    EXPECT_EQ(r->SettingsChanged, 1);
    EXPECT_EQ(r->CalibrationMode, 0);
    EXPECT_EQ(r->ActiveCalibration, nullptr);
    for (int item : {kCalItemCalibrate, kCalItemMode, kCalItemRead, kCalItemWrite})
        EXPECT_EQ(r->CalibrationItems[item].Enabled, 1) << item;
    for (auto [panel, toggle] : {std::pair{r->CalAdcPanel, CACP_CLBR},
                                 {r->CalAdcPanel, CACP_CLBR_2},
                                 {r->CalAdcPanel, CACP_CLBR_3},
                                 {r->CalPulseSourcePanel, CGN2_CLBR},
                                 {r->CalSourcePanel, CGNR_CLBR}}) {
        int on = -1;
        GetCtrlValue(panel, toggle, &on);
        EXPECT_EQ(on, 0) << toggle;
    }
}

class SimStops : public SimCalibrationPanel, public ::testing::WithParamInterface<Interruption> {};

TEST_P(SimStops, StopLeavesTheImageAsItWas) {
    const Interruption c = GetParam();
    Panel([&](SessionRecord *r) {
        const std::vector<uint8_t> before = Bytes(r);
        const int resets = SimCallCount("tolvar_reset");
        int answers = 1;  // the voltage source gets its first reading, then the Stop
        if (c.mode == kProcedureVoltageSource) Answer(r, &answers);
        if (c.call) SimCallHook(c.call, SimCallCount(c.call) + c.use, [r] { PostDeferredCall([r] { PressStop(r); }); });
        else
            SimCallHook("tolvar_setGenerator", SimCallCount("tolvar_setGenerator") + 2,
                        [r] { PostDeferredCall([r] { PressStop(r); }); });
        StartRun(r, c);
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        ExpectNothingHalfDone(r, before, resets);
    });
}

INSTANTIATE_TEST_SUITE_P(Points, SimStops,
                         ::testing::Values(Interruption{"AdcFirstRange", 3, 10, "tolvar_configACP", 3},
                                           Interruption{"AdcInsideAPartSearch", 3, 5, "tolvar_readWaveform", 24},
                                           Interruption{"AdcInsideTheThresholdApproximation", 3, 5, "tolvar_statL_Q",
                                                        5},
                                           Interruption{"AdcSecondRange", 3, 10, "tolvar_configTime", 12},
                                           Interruption{"AdcDividerPath", 3, 8, "tolvar_configClbr20_50", 1},
                                           Interruption{"ThresholdToggle", 5, 2, "tolvar_statL_Q", 9},
                                           Interruption{"StartInput", 4, 0, "tolvar_statL_Q", 15},
                                           Interruption{"FilterToggle", 6, 3, "tolvar_configACP", 7},
                                           Interruption{"PulseSourceCoarse", 2, 10, "tolvar_setGenerator", 6},
                                           Interruption{"PulseSourceLowRanges", 2, 10, "tolvar_setGenerator", 70},
                                           Interruption{"VoltageSourceBetweenPoints", 1, 3, nullptr, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SimCalibrationPanel, QuitRequestLeavesTheImageAsItWas) {
    Panel([&](SessionRecord *r) {
        const std::vector<uint8_t> before = Bytes(r);
        const int resets = SimCallCount("tolvar_reset");
        SimCallHook("tolvar_configACP", SimCallCount("tolvar_configACP") + 30, [r] { r->QuitRequested = 1; });
        StartRun(r, {"", 3, 4, nullptr, 0});
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        ExpectNothingHalfDone(r, before, resets);
    });
}

// Each checked call of a procedure failing once.
struct Failure {
    const char *name;
    int mode, range;
    const char *call;
    int use;
};

class SimFailures : public SimCalibrationPanel, public ::testing::WithParamInterface<Failure> {};

TEST_P(SimFailures, OneBoxNamingTheCallAndTheImageAsItWas) {
    const Failure c = GetParam();
    Panel([&](SessionRecord *r) {
        const std::vector<uint8_t> before = Bytes(r);
        const int resets = SimCallCount("tolvar_reset"), offs = SimCallCount("tolvar_offGenerator");
        SimFailCall(c.call, SimCallCount(c.call) + c.use, TOLVAR_ERROR_PARAMETER);
        int answers = 3;
        if (c.mode == kProcedureVoltageSource) Answer(r, &answers);
        StartRun(r, {c.name, c.mode, c.range, nullptr, 0});
        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], r->Modules[0].DisplayName + " " + c.call + ": Недопустимое значение параметра");
        ExpectNothingHalfDone(r, before, resets);
        EXPECT_EQ(r->LastDriverStatus, TOLVAR_ERROR_PARAMETER);
        // The pulse source's last step switches the source off once, also after a failure.
        if (c.mode == kProcedurePulseSource) { EXPECT_EQ(SimCallCount("tolvar_offGenerator"), offs + 1); }
    });
}

INSTANTIATE_TEST_SUITE_P(Calls, SimFailures,
                         ::testing::Values(Failure{"AdcConfigTime", 3, 5, "tolvar_configTime", 1},
                                           Failure{"AdcConfigTrigger", 3, 5, "tolvar_configTrigger", 1},
                                           Failure{"AdcConfigInput", 3, 5, "tolvar_configInput", 2},
                                           Failure{"AdcSetGenerator", 3, 5, "tolvar_setGenerator", 3},
                                           Failure{"AdcConfig", 3, 5, "tolvar_config", 5},
                                           Failure{"AdcConfigAcp", 3, 5, "tolvar_configACP", 30},
                                           Failure{"AdcDivider", 3, 9, "tolvar_configClbr20_50", 1},
                                           Failure{"AdcReadWaveform", 3, 5, "tolvar_readWaveform", 9},
                                           Failure{"ThresholdEvents", 5, 4, "tolvar_configEvents", 1},
                                           Failure{"ThresholdLevels", 5, 4, "tolvar_configLevels", 4},
                                           Failure{"ThresholdApply", 5, 4, "tolvar_configL", 14},
                                           Failure{"ThresholdState", 5, 4, "tolvar_statL_Q", 20},
                                           Failure{"StartInputImpedance", 4, 0, "tolvar_configInputEx", 1},
                                           Failure{"FilterTrigger", 6, 4, "tolvar_trigger", 3},
                                           Failure{"FilterLastGenerator", 6, 4, "tolvar_setGenerator", 2},
                                           Failure{"PulseSourceConfig", 2, 6, "tolvar_config", 5},
                                           Failure{"PulseSourceTrigger", 2, 6, "tolvar_trigger", 7},
                                           Failure{"PulseSourceOff", 2, 6, "tolvar_offGenerator", 1},
                                           Failure{"VoltageSourcePoint", 1, 2, "tolvar_setGenerator", 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// The 50 V range's threshold test level (25 V) is beyond the source: the driver refuses, the run
// ends and keeps nothing.
TEST_F(SimCalibrationPanel, ThresholdsOnFiftyVoltsEndAtTheSource) {
    Panel([&](SessionRecord *r) {
        const std::vector<uint8_t> before = Bytes(r);
        const int resets = SimCallCount("tolvar_reset");
        StartRun(r, {"", 5, 9, nullptr, 0});
        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("tolvar_setGenerator"), std::string::npos);
        ExpectNothingHalfDone(r, before, resets);
    });
}

}  // namespace
