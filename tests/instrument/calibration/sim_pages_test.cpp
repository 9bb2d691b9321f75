// Pictures of the four calibration pages during and after an ADC run, in Russian and English
// (written to calibration_pages/ in the test's folder), for a person to look at.
#include <filesystem>

#include "framework/toolbar_tables.h"
#include "tests/instrument/calibration/sim_fixture.h"
#include "tests/support/widget_events.h"

namespace {

class CalibrationPages : public SimCalibrationPanel, public ::testing::WithParamInterface<int> {};

void GrabPages(SessionRecord *r, const std::string &when, const char *language) {
    static const struct {
        int mode;
        const char *name;
    } pages[] = {{kProcedureVoltageSource, "CGNR"},
                 {kProcedurePulseSource, "CGN2"},
                 {kProcedureStartThresholds, "CB"},
                 {kProcedureAdc, "CACP"}};
    for (const auto &p : pages) {
        SimCalibrationPanel::Mode(r, p.mode);
        ProcessSystemEvents();
        const std::string path = "calibration_pages/" + std::string(p.name) + "_" + when + "_" + language + ".png";
        EXPECT_EQ(SavePanelImage(r->MainPanel, path.c_str()), 0) << path;
        EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
    }
}

TEST_P(CalibrationPages, DuringAndAfterARun) {
    const int english = GetParam();
    const char *language = english ? "en" : "ru";
    std::filesystem::create_directories("calibration_pages");
    Panel(
        [&](SessionRecord *r) {
            // The calibration pane opened by its tab of the instrument column, in a window of some
            // size.
            test_support::ResizeWindow(r->MainPanel, 1250, 1100);
            ASSERT_TRUE(test_support::ClickToolbarItem(r->MainItems[kMainItemOpenInstrument]));
            ASSERT_TRUE(test_support::ClickToolbarItem(r->ModeTabItemsCopy[kPaneCalibration]));
            Range(r, 4);
            Mode(r, kProcedureAdc);
            SimCallHook("tolvar_statL_Q", SimCallCount("tolvar_statL_Q") + 6,
                        [r, language] { GrabPages(r, "during", language); });
            Calibrate(r);
            EXPECT_EQ(Messages(), std::vector<std::string>{});
            GrabPages(r, "after", language);
        },
        english);
}

INSTANTIATE_TEST_SUITE_P(Languages, CalibrationPages, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param ? "English" : "Russian"; });

}  // namespace
