// Pictures of the four calibration pages during and after an ADC run, in Russian and English
// (written to calibration_pages/ in the test's folder), for a person to look at.
#include <filesystem>

#include "framework/layout_tree.h"
#include "tests/instrument/calibration/sim_fixture.h"
#include "views/graph_layout.h"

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
            // The calibration pane in place of the measurement table, in a window of some size.
            SetPanelSize(r->MainPanel, 1250, 1100);
            r->LayoutRoot->Height = 1250;
            r->LayoutRoot->Width = 1100;
            bp_HidePanel(r->ModePaneNodes[kPaneMeasure]);
            r->PaneShown[kPaneMeasure] = 0;
            bp_ShowPanel(r->CalibrationRowNode);
            r->PaneShown[kPaneCalibration] = 1;
            bp_Layout(r->LayoutRoot);
            for (int v = 0; v < kViewCount; ++v) LayoutGraphWindow(r, v);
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
