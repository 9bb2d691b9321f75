// The time base through the toolbars of the built window: each button by a click, each field by
// an arrow step and by typed text, and what every view, field and knob shows afterwards; the
// propagation's rules (zoom, program source, the last run's time base, the histogram) and a
// configuration that brings values outside the tables.
#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <functional>
#include <string>

#include "framework/later_routines.h"
#include "framework/main_window.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "tests/support/window_fixtures.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/timebase.h"
#include "views/timebase_tables.h"

namespace {

using namespace test_support;

// Items of the view toolbars.
constexpr int kTMin = 6, kTimeField = 7, kTMax = 8, kDtMin = 11, kDtField = 12, kDtMax = 13, kPointsField = 16;
constexpr int kRangeField = 6, kStepField = 8;

struct Start {
    uint32_t points = 1024;
    double dt = 0.2e-9;
    int source = 0, filter = 0;
    double position = 0, d1 = 0, d2 = 0;
};

struct Case {
    const char *what;
    Start start;
    std::function<void(PanelWindow &)> act;
    uint32_t points;
    double dt;
    double position = -1, d1 = -1, d2 = -1;  // -1: not looked at
};

class TimebaseWindow : public ::testing::Test {
protected:
    PanelWindow w;
    SessionRecord *r = w.r;
    TimebaseRecord &Tb() { return r->Config.Timebases[0]; }
    TimebaseRecord &Spectrum() { return r->Config.Timebases[1]; }
    ToolbarItemDesc &V0(int i) { return r->ViewRecords[0].ViewToolbar[i]; }
    ToolbarItemDesc &V1(int i) { return r->ViewRecords[1].ViewToolbar[i]; }
    ToolbarItemDesc &Main(int i) { return r->MainItems[i]; }
    double Attr(int panel, int control, CtrlAttr attr) {
        double v = 0;
        GetCtrlAttr(panel, control, attr, &v);
        return v;
    }
    double Knob(int control) { return FieldValue(r->ControlPanel, control); }

    void Begin(const Start &s) {
        r->Config.TriggerSource = int16_t(s.source);
        r->Config.TriggerFilter = int16_t(s.filter);
        r->Config.DurationThreshold1 = s.d1;
        r->Config.DurationThreshold2 = s.d2;
        Tb().Points = s.points;
        Tb().SampleInterval = s.dt;
        Tb().TriggerPosition = s.position;
        ApplyTimebase(r);
        r->SettingsChanged = 0;
    }

    // Everything that shows the time base agrees with the stored one.
    void ExpectShown(const char *what) {
        const TimebaseRecord &tb = Tb();
        const double n = tb.Points, dt = tb.SampleInterval, w = n * dt;
        EXPECT_EQ(tb.WindowLength, w) << what;
        EXPECT_EQ(ItemFieldValue(V0(kPointsField)), double(tb.Points >> 10)) << what;
        EXPECT_EQ(ItemFieldValue(V0(kTimeField)), w) << what;
        EXPECT_EQ(Attr(V0(kTimeField).PopupPanelHandle, 2, CtrlAttr::Increment), 1024 * dt) << what;
        EXPECT_EQ(ItemFieldValue(V0(kDtField)), dt) << what;
        const int pre = Main(kMainItemPretrigger).PopupPanelHandle;
        EXPECT_EQ(Attr(pre, 2, CtrlAttr::MinValue), w / 8192) << what;
        EXPECT_EQ(Attr(pre, 2, CtrlAttr::MaxValue), (n - 32) * dt) << what;
        EXPECT_EQ(Attr(pre, 2, CtrlAttr::Increment), 32 * dt) << what;
        EXPECT_EQ(Knob(ARM_TIME), w) << what;
        EXPECT_EQ(Attr(r->ControlPanel, ARM_TIME, CtrlAttr::Increment), 1024 * dt) << what;
        EXPECT_EQ(Attr(r->ControlPanel, ARM_T0, CtrlAttr::MaxValue), (n - 32) * dt) << what;
        if (r->Config.TriggerSource != 0) EXPECT_EQ(Knob(ARM_T0), tb.TriggerPosition) << what;
        EXPECT_EQ(Knob(ARM_TIME_2), SampleIntervalIndex(dt) + std::log2(n / 1024)) << what;
        EXPECT_EQ(TimeStepKnobPosition(), int(Knob(ARM_TIME_2))) << what;
        // The spectrum follows: half the points, df = 1 / (N dt), its axis from 0 to its range.
        EXPECT_EQ(Spectrum().Points, tb.Points / 2) << what;
        EXPECT_DOUBLE_EQ(Spectrum().SampleInterval, 1.0 / w) << what;
        EXPECT_DOUBLE_EQ(Spectrum().WindowLength, 0.5 / dt) << what;
        EXPECT_DOUBLE_EQ(ItemFieldValue(V1(kStepField)), 1.0 / w) << what;
        EXPECT_DOUBLE_EQ(ItemFieldValue(V1(kRangeField)), 0.5 / dt) << what;
        // (after a configuration the axes' set-up lets the axis scale to the plots from there)
        int mode = -1;
        double lo = -1, hi = -1;
        GetAxisScalingMode(r->ViewRecords[1].GraphPanel, GP_GRAPH, graph::kXAxis, &mode, &lo, &hi);
        EXPECT_EQ(lo, 0.0) << what;
        EXPECT_DOUBLE_EQ(hi, 0.5 / dt) << what;
        EXPECT_EQ(r->ViewRecords[1].VisiblePoints, tb.Points / 2) << what;
        EXPECT_EQ(r->SettingsChanged, 1) << what;
    }
};

TEST_F(TimebaseWindow, EveryButtonAndFieldStoresAndShowsItsValue) {
    const double ns = 1e-9;
    const Case cases[] = {
        {"T min", {8192, 1e-9}, [&](PanelWindow &) { PressItem(V0(kTMin)); }, 1024, 1e-9},
        {"T max", {1024, 1e-9}, [&](PanelWindow &) { PressItem(V0(kTMax)); }, 1u << 30, 1e-9},
        {"dt min", {4096, 5e-9}, [&](PanelWindow &) { PressItem(V0(kDtMin)); }, 4096, 0.2e-9},
        {"dt max", {4096, 5e-9}, [&](PanelWindow &) { PressItem(V0(kDtMax)); }, 4096, 1e-6},
        {"time up doubles",
         {2048, 1e-9},
         [&](PanelWindow &) { KeyOnItemField(V0(kTimeField), Qt::Key_Up); },
         4096,
         1e-9},
        {"time down halves",
         {2048, 1e-9},
         [&](PanelWindow &) { KeyOnItemField(V0(kTimeField), Qt::Key_Down); },
         1024,
         1e-9},
        {"time down at 1,024",
         {1024, 1e-9},
         [&](PanelWindow &) { KeyOnItemField(V0(kTimeField), Qt::Key_Down); },
         1024,
         1e-9},
        {"time typed", {1024, 1e-9}, [&](PanelWindow &) { TypeIntoItemField(V0(kTimeField), "3e-6"); }, 4096, 1e-9},
        {"time typed 1,025 dt",
         {1024, 1e-9},
         [&](PanelWindow &) { TypeIntoItemField(V0(kTimeField), "1.025e-6"); },
         2048,
         1e-9},
        {"dt up", {1024, 1e-9}, [&](PanelWindow &) { KeyOnItemField(V0(kDtField), Qt::Key_Up); }, 1024, 2e-9},
        {"dt down", {1024, 1e-9}, [&](PanelWindow &) { KeyOnItemField(V0(kDtField), Qt::Key_Down); }, 1024, 0.8e-9},
        {"dt down at the first",
         {1024, 0.2e-9},
         [&](PanelWindow &) { KeyOnItemField(V0(kDtField), Qt::Key_Down); },
         1024,
         0.2e-9},
        {"dt typed", {1024, 1e-9}, [&](PanelWindow &) { TypeIntoItemField(V0(kDtField), "3e-9"); }, 1024, 5e-9},
        {"dt typed huge", {1024, 1e-9}, [&](PanelWindow &) { TypeIntoItemField(V0(kDtField), "12"); }, 1024, 1e-6},
        {"pre-trigger typed",
         {2048, 1e-9, 1},
         [&](PanelWindow &) { TypeIntoItemField(Main(kMainItemPretrigger), "1000e-9"); },
         2048,
         1e-9,
         992 * ns},
        {"pre-trigger up",
         {2048, 1e-9, 1, 0, 992 * ns},
         [&](PanelWindow &) { KeyOnItemField(Main(kMainItemPretrigger), Qt::Key_Up); },
         2048,
         1e-9,
         1024 * ns},
        {"pre-trigger beyond",
         {2048, 1e-9, 1},
         [&](PanelWindow &) { TypeIntoItemField(Main(kMainItemPretrigger), "1"); },
         2048,
         1e-9,
         2016 * ns},
        {"delay typed 45 s",
         {1024, 1e-9},
         [&](PanelWindow &) { TypeIntoItemField(Main(kMainItemTriggerDelay), "45"); },
         1024,
         1e-9,
         -1,
         30},
        {"delay typed 12.3 ms",
         {1024, 1e-9},
         [&](PanelWindow &) { TypeIntoItemField(Main(kMainItemTriggerDelay), "0.0123"); },
         1024,
         1e-9,
         -1,
         0.012},
        {"first duration, filter off",
         {1024, 1e-9, 1, 0},
         [&](PanelWindow &) { TypeIntoItemField(Main(kMainItemDuration1), "3.5e-7"); },
         1024,
         1e-9,
         -1,
         3.5e-7},
        {"first duration, filter on",
         {2048, 1e-9, 1, 1, 64 * ns, 64 * ns},
         [&](PanelWindow &) { TypeIntoItemField(Main(kMainItemDuration1), "1000e-9"); },
         2048,
         1e-9,
         -1,
         992 * ns},
        {"second duration beyond 1 s",
         {1024, 1e-9},
         [&](PanelWindow &) { TypeIntoItemField(Main(kMainItemDuration2), "2"); },
         1024,
         1e-9,
         -1,
         -1,
         1.0},
        {"spectrum range typed",
         {1024, 0.2e-9},
         [&](PanelWindow &) { TypeIntoItemField(V1(kRangeField), "1e6"); },
         1024,
         500e-9},
        {"spectrum range up",
         {1024, 500e-9},
         [&](PanelWindow &) { KeyOnItemField(V1(kRangeField), Qt::Key_Up); },
         2048,
         500e-9},
        {"spectrum range down",
         {2048, 500e-9},
         [&](PanelWindow &) { KeyOnItemField(V1(kRangeField), Qt::Key_Down); },
         1024,
         1e-6},
        {"spectrum step typed",
         {1024, 0.2e-9},
         [&](PanelWindow &) { TypeIntoItemField(V1(kStepField), "1000"); },
         1u << 23,
         0.2e-9},
        {"spectrum step down halves",
         {1024, 1e-9},
         [&](PanelWindow &) { KeyOnItemField(V1(kStepField), Qt::Key_Down); },
         2048,
         1e-9},
        {"spectrum step up doubles",
         {2048, 1e-9},
         [&](PanelWindow &) { KeyOnItemField(V1(kStepField), Qt::Key_Up); },
         1024,
         1e-9},
    };
    for (const Case &c : cases) {
        Begin(c.start);
        c.act(w);
        EXPECT_EQ(Tb().Points, c.points) << c.what;
        EXPECT_EQ(Tb().SampleInterval, c.dt) << c.what;
        if (c.position >= 0) {
            EXPECT_NEAR(Tb().TriggerPosition, c.position, 1e-18) << c.what;
            EXPECT_NEAR(ItemFieldValue(Main(kMainItemPretrigger)), c.position, 1e-18) << c.what;
        }
        if (c.d1 >= 0) EXPECT_NEAR(r->Config.DurationThreshold1, c.d1, 1e-15) << c.what;
        if (c.d2 >= 0) {
            EXPECT_NEAR(r->Config.DurationThreshold2, c.d2, 1e-15) << c.what;
            EXPECT_NEAR(ItemFieldValue(Main(kMainItemDuration2)), c.d2, 1e-15) << c.what;
        }
        ExpectShown(c.what);
    }
}

TEST_F(TimebaseWindow, FieldsShowTheStoredValueAndTheirSteps) {
    // A typed delay shows what was stored; its step follows the value.
    Begin({});
    TypeIntoItemField(Main(kMainItemTriggerDelay), "45");
    EXPECT_EQ(ItemFieldValue(Main(kMainItemTriggerDelay)), 30.0);
    EXPECT_EQ(Attr(Main(kMainItemTriggerDelay).PopupPanelHandle, 2, CtrlAttr::Increment), 0.001);
    TypeIntoItemField(Main(kMainItemTriggerDelay), "0.005");
    EXPECT_EQ(Attr(Main(kMainItemTriggerDelay).PopupPanelHandle, 2, CtrlAttr::Increment), 1e-6);
    // The fields read in engineering form, so that 2.048e-7 s is legible.
    Begin({1024, 0.2e-9});
    EXPECT_EQ(FieldText(V0(kTimeField).PopupPanelHandle, 2), "204.800E-9");
    EXPECT_EQ(FieldText(V0(kDtField).PopupPanelHandle, 2), "200.000E-12");
    // The point-count field only shows.
    int mode = -1;
    GetCtrlAttr(V0(kPointsField).PopupPanelHandle, 2, CtrlAttr::Mode, &mode);
    EXPECT_EQ(mode, int(UiCtrlMode::Indicator));
    // The second threshold keeps a duration's limits and shows a stored 2 s (">") at 1 s.
    r->Config.DurationThreshold2 = 2.0;
    ApplyTimebase(r);
    EXPECT_EQ(ItemFieldValue(Main(kMainItemDuration2)), 1.0);
    EXPECT_EQ(r->Config.DurationThreshold2, 2.0);
    EXPECT_EQ(Attr(Main(kMainItemDuration2).PopupPanelHandle, 2, CtrlAttr::MaxValue), 1.0);
}

TEST_F(TimebaseWindow, TheFirstDurationFollowsTheFilter) {
    // Filter on: raised to the trigger position, which is its minimum.
    Begin({2048, 1e-9, 1, 1, 320e-9, 100e-9});
    EXPECT_NEAR(r->Config.DurationThreshold1, 320e-9, 1e-18);
    EXPECT_NEAR(ItemFieldValue(Main(kMainItemDuration1)), 320e-9, 1e-18);
    EXPECT_NEAR(Attr(Main(kMainItemDuration1).PopupPanelHandle, 2, CtrlAttr::MinValue), 320e-9, 1e-18);
    // Filter auto: the window / 8192, shown and as its minimum.
    Begin({1024, 0.2e-9, 1, 2});
    EXPECT_NEAR(ItemFieldValue(Main(kMainItemDuration1)), 2.5e-11, 1e-24);
}

TEST_F(TimebaseWindow, TheProgramSourceSetsThePositionToZeroAndAChannelKeepsItOnTheGrid) {
    Begin({2048, 1e-9, 0, 0, 500e-9});
    EXPECT_EQ(Tb().TriggerPosition, 0.0);
    Begin({2048, 1e-9, 1, 0, 0});
    EXPECT_NEAR(Tb().TriggerPosition, 32e-9, 1e-18);
    Begin({2048, 1e-9, 1, 0, 1.0});
    EXPECT_NEAR(Tb().TriggerPosition, 2016e-9, 1e-18);
}

TEST_F(TimebaseWindow, AZoomedOscillogramKeepsItsWindowAndAnUnzoomedOneFollows) {
    ViewRecord &view = r->ViewRecords[0];
    Begin({4096, 1e-9});
    EXPECT_EQ(view.VisiblePoints, 4096u);
    EXPECT_EQ(view.FirstPoint, 0);
    view.ZoomFactorX = 4.0;
    view.VisiblePoints = 1024;
    view.FirstPoint = 512;
    PressItem(V0(kDtMax));  // the record length stays
    EXPECT_EQ(view.VisiblePoints, 1024u);
    EXPECT_EQ(view.FirstPoint, 512);
    view.ZoomFactorX = 1.0;
    KeyOnItemField(V0(kTimeField), Qt::Key_Up);
    EXPECT_EQ(view.VisiblePoints, 8192u);
    EXPECT_EQ(view.FirstPoint, 0);
}

TEST_F(TimebaseWindow, TheLastRunsTimeBaseClearsTheChangeButNotTheSettingsFlag) {
    Begin({2048, 1e-9});
    ViewRecord &view = r->ViewRecords[0];
    view.LastPoints = 2048;
    view.LastSampleInterval = 1e-9;
    KeyOnItemField(V0(kTimeField), Qt::Key_Up);
    EXPECT_EQ(r->TimebaseChangedSinceRun, 1);
    EXPECT_EQ(r->SettingsChanged, 1);
    KeyOnItemField(V0(kTimeField), Qt::Key_Down);
    EXPECT_EQ(Tb().Points, 2048u);
    EXPECT_EQ(r->TimebaseChangedSinceRun, 0);
    EXPECT_EQ(r->SettingsChanged, 1);
}

TEST_F(TimebaseWindow, AChangeClearsTheHistogram) {
    Begin({});
    const int panel = r->ViewRecords[2].GraphPanel;
    const double x[3] = {0, 1, 2}, y[3] = {1, 2, 3};
    ASSERT_GT(PlotXY(panel, GP_GRAPH, x, y, 3, graph::kPlotThinLine, 0, graph::kLineSolid, 1, 0xFFFFFF), 0);
    ASSERT_FALSE(GraphWidgetOf(panel, GP_GRAPH)->PlotHandles().empty());
    PressItem(V0(kDtMax));
    EXPECT_TRUE(GraphWidgetOf(panel, GP_GRAPH)->PlotHandles().empty());
}

TEST_F(TimebaseWindow, AConfigurationWithValuesOutsideTheTablesAppliesSnapped) {
    r->Config.Timebases[0].SampleInterval = 3e-9;  // between two entries
    r->Config.Timebases[0].Points = 3000;          // no power of two
    r->Config.MasterModule = 3;                    // no such module
    r->Config.ReferenceSource = 4;
    r->Config.RecordLengthDivisor = 0;
    ApplyPanelConfig(r);
    EXPECT_EQ(Tb().SampleInterval, 5e-9);
    EXPECT_EQ(Tb().Points, 4096u);
    EXPECT_EQ(Tb().WindowLength, 4096 * 5e-9);
    EXPECT_EQ(r->Config.MasterModule, 3);  // kept, shown as none
    EXPECT_EQ(ItemText(Main(kMainItemTriggerMaster)), " -- ");
    EXPECT_EQ(ItemText(Main(kMainItemReferenceMaster)), " -- ");
    EXPECT_EQ(r->Config.RecordLengthDivisor, 1);
    ExpectShown("configuration");
}

}  // namespace
