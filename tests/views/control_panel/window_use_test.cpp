// The controls as a person uses them in the shown window over the simulated module (its bench:
// a 1 V, 1 MHz sine on input 1): the start button before any signal, a signal file that brings
// another time base, what the time fields then show, records shown whole, the spectrum's axis,
// range, bandwidth and zero level with their knobs, repeat mode and exit from the control panel,
// a formula signal written and built, and a control panel that can be reached at the start size.
// Pictures of the control panel and of a channel's settings in both languages.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <Qt>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "drivers/tolvar_32.h"
#include "drivers/visa.h"
#include "framework/layout_tree.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "instrument/entry.h"
#include "platform/clock/clock.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/window_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/channel_controls.h"
#include "views/graph_layout.h"
#include "views/plotting.h"
#include "views/wfm_codec.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

constexpr double kBenchFrequency = 1e6;  // the bench's sine on input 1

// The residual of the best fit a sin(w i) + b cos(w i) + c to the samples: small only when the
// record is the bench's sine taken at the interval that gives w.
double FitResidual(const double *y, int n, double w) {
    double m[3][4] = {};
    for (int i = 0; i < n; ++i) {
        const double f[3] = {std::sin(w * i), std::cos(w * i), 1.0};
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) m[a][b] += f[a] * f[b];
            m[a][3] += f[a] * y[i];
        }
    }
    for (int c = 0; c < 3; ++c)
        for (int rr = 0; rr < 3; ++rr) {
            if (rr == c || m[c][c] == 0) continue;
            const double k = m[rr][c] / m[c][c];
            for (int q = 0; q < 4; ++q) m[rr][q] -= k * m[c][q];
        }
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double fit =
            m[0][3] / m[0][0] * std::sin(w * i) + m[1][3] / m[1][1] * std::cos(w * i) + m[2][3] / m[2][2];
        sum += (y[i] - fit) * (y[i] - fit);
    }
    return std::sqrt(sum / n);
}

// A signal file of one block: the bench's sine at the given time base.
void WriteSignalFile(const fs::path &path, int32_t points, double dt) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    uint8_t header[kWfmHeaderSize], head[kWfmBlockHeadSize];
    EncodeWfmHeader({1, points, dt, 8}, header);
    EncodeWfmBlockHead({1.0, 1.0, 0.0, 0x00FF00}, head);
    std::fwrite(header, 1, sizeof header, f);
    std::fwrite(head, 1, sizeof head, f);
    std::vector<double> chunk(1 << 16);
    std::vector<uint8_t> bytes(chunk.size() * 8);
    for (int32_t done = 0; done < points;) {
        const int32_t n = std::min<int32_t>(points - done, int32_t(chunk.size()));
        for (int32_t i = 0; i < n; ++i) chunk[i] = std::sin(2 * M_PI * kBenchFrequency * (done + i) * dt);
        EncodeWfmSamples(chunk.data(), size_t(n), bytes.data());
        std::fwrite(bytes.data(), 8, size_t(n), f);
        done += n;
    }
    std::fclose(f);
}

// The size #15's start size gives MAIN: the whole first row of the main toolbar beside the control
// panel, and every control of the control panel, within the screen's available area.
void SetStartSize(SessionRecord *r) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int height = std::min(26 + 900, screen.height()), width = std::min(1200, screen.width());
    SetPanelSize(r->MainPanel, height, width);
    r->LayoutRoot->Height = height;
    r->LayoutRoot->Width = width;
    bp_Layout(r->LayoutRoot);
    for (int v = 0; v < kViewCount; ++v) LayoutGraphWindow(r, v);
}

class WindowUse : public ::testing::Test {
protected:
    void SetUp() override {
        bench = sim::DefaultBench();
        ClockUseVirtual(true);
        ClearPopupHistory();
        SetPopupHook([this](const UiPopup &p) {
            UiPopupAnswer a;
            if (p.kind == UiPopupKind::FileOpen) a.path = nextFile;
            if (p.kind == UiPopupKind::Menu && !menuChoices.empty()) {
                a.press = UiPopupAnswer::Button;
                a.button = menuChoices.front();
                menuChoices.erase(menuChoices.begin());
            }
            if (p.kind == UiPopupKind::Question && !questionButtons.empty()) {
                a.press = UiPopupAnswer::Button;
                a.button = questionButtons.front();
                questionButtons.erase(questionButtons.begin());
            }
            return a;
        });
        dir = fs::temp_directory_path() / ("zarvik-use-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        SetPopupHook(nullptr);
        ClockUseVirtual(false);
        fs::remove_all(dir);
    }
    // The panel on the bench at its start size; the scenario runs in its event loop.
    void Session(const std::function<void(SessionRecord *)> &scenario, int english = 0) {
        SimConfigure(bench);
        ViSession rm = 0, carrier = 0;
        ASSERT_EQ(OpenSimulatedCarrier(&carrier, &rm), VI_SUCCESS);
        void *handle = nullptr;
        ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
        static_cast<SessionRecord *>(handle)->LanguageFlag = english;
        UiEnsureApplication();
        PostDeferredCall([&] {
            SessionRecord *r = static_cast<SessionRecord *>(handle);
            SetStartSize(r);
            scenario(r);
            Settle(r);
            EntryClose(&handle);
        });
        EXPECT_EQ(EntryDisplay(handle), 0);
        viClose(carrier);
        viClose(rm);
    }
    static void Settle(SessionRecord *r) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (r->RunLoopActive.load() && std::chrono::steady_clock::now() < deadline) ProcessSystemEvents();
        ProcessSystemEvents();
    }
    // A click on the main toolbar's Run, then the run to its end.
    static void Run(SessionRecord *r) {
        PressItem(r->MainItems[kMainItemRun]);
        Settle(r);
    }
    // An entry of view 0's add-signal menu (a real signal of its submenu, or another item).
    void AddSignal(SessionRecord *r, int item) {
        menuChoices.push_back(item);
        PressItem(r->ViewRecords[0].ViewToolbar[2]);
    }
    int RealSignalItem(SessionRecord *r, int k) {
        const int bar = r->ViewRecords[0].ViewToolbar[2].MenuBarHandle;
        int sub = 0;
        GetMenuAttr(bar, MADD_CH_MT, MenuAttr::SubmenuId, &sub);
        std::vector<int> ids;
        GetMenuBarItems(bar, sub, &ids);
        return k < int(ids.size()) ? ids[size_t(k)] : 0;
    }
    void OpenFile(SessionRecord *r, const fs::path &path) {
        nextFile = path.string();
        questionButtons.push_back(1);  // "Да": the time base may change
        AddSignal(r, MADD_CH_FL);
    }
    static double Trace(SessionRecord *r, int slot, std::vector<double> *x, std::vector<double> *y) {
        const ViewRecord &view = r->ViewRecords[0];
        x->clear();
        y->clear();
        GetPlotData(view.GraphPanel, GP_GRAPH, view.Slots[slot].Plots[kPlotTrace].Handle, x, y);
        double peak = 0;
        for (double v : *y) peak = std::max(peak, std::fabs(v));
        return peak;
    }
    static double Mean(const SignalRecord *s, int n) {
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += s->Stores[0].Buffer[i];
        return sum / n;
    }
    sim::BenchSpec bench;
    fs::path dir;
    std::string nextFile;
    std::vector<int> menuChoices, questionButtons;
};

TEST_F(WindowUse, TheStartButtonBeforeAnySignalThenRunGivesTheTraceTheAxisTime) {
    Session([&](SessionRecord *r) {
        r->Config.RepeatMode = 0;
        ClickCtrl(r->ControlPanel, ARM_GO);  // nothing shown yet
        Settle(r);
        AddSignal(r, RealSignalItem(r, 0));
        ASSERT_EQ(r->ViewRecords[0].SlotCount, 1);
        Run(r);
        const SignalRecord &c1 = r->Signals[SignalTypeC][0];
        const TimebaseRecord &tb = r->Config.Timebases[0];
        ASSERT_EQ(c1.Stores[0].Complete, 1);
        const double w = 2 * M_PI * kBenchFrequency * tb.SampleInterval;
        const double atAxis = FitResidual(c1.Stores[0].Buffer, int(tb.Points), w);
        const double atFive = FitResidual(c1.Stores[0].Buffer, int(tb.Points), 5 * w);
        EXPECT_LT(atAxis, 0.02);
        EXPECT_LT(atAxis * 5, atFive);
    });
}

TEST_F(WindowUse, AFileWithAnotherTimeBaseReachesTheModuleTheFieldsAndTheViews) {
    const fs::path file4k = dir / "four.wfm", file16m = dir / "long.wfm";
    WriteSignalFile(file4k, 4096, 1e-9);
    Session([&](SessionRecord *r) {
        r->Config.RepeatMode = 0;
        AddSignal(r, RealSignalItem(r, 0));
        Run(r);
        OpenFile(r, file4k);
        ASSERT_EQ(r->ViewRecords[0].SlotCount, 2);
        const TimebaseRecord &tb = r->Config.Timebases[0];
        EXPECT_EQ(tb.Points, 4096u);
        EXPECT_EQ(tb.SampleInterval, 1e-9);
        // The time fields and the ВРЕМЯ readout show the file's time base.
        EXPECT_EQ(FieldText(r->ControlPanel, ARM_TIME), "");  // the knob's readout is no line edit
        EXPECT_EQ(FieldValue(r->ControlPanel, ARM_TIME), 4.096e-6);
        const ToolbarItemDesc *v0 = r->ViewRecords[0].ViewToolbar;
        EXPECT_EQ(FieldText(v0[7].PopupPanelHandle, 2), "4.096E-6");
        EXPECT_EQ(FieldText(v0[12].PopupPanelHandle, 2), "1.000E-9");
        EXPECT_EQ(ItemFieldValue(v0[16]), 4.0);
        EXPECT_EQ(FieldValue(r->ControlPanel, ARM_TIME_2), 3 + 2);
        // The file's record is shown whole: the view follows it.
        EXPECT_EQ(r->ViewRecords[0].VisiblePoints, 4096u);
        std::vector<double> x, y;
        Trace(r, 1, &x, &y);
        ASSERT_FALSE(x.empty());
        EXPECT_NEAR(x.back(), 4095e-9, 2e-9);
        // The spectrum's axis runs to its range in hertz.
        int mode = 0;
        double lo = -1, hi = -1;
        GetAxisScalingMode(r->ViewRecords[1].GraphPanel, GP_GRAPH, graph::kXAxis, &mode, &lo, &hi);
        EXPECT_EQ(lo, 0.0);
        EXPECT_DOUBLE_EQ(hi, 5e8);
        // Run again: the module takes the time base the axis shows.
        Run(r);
        const SignalRecord &c1 = r->Signals[SignalTypeC][0];
        ASSERT_EQ(c1.Stores[0].Points, 4096u);
        const double w = 2 * M_PI * kBenchFrequency * 1e-9;
        EXPECT_LT(FitResidual(c1.Stores[0].Buffer, 4096, w), 0.02);
        EXPECT_GT(FitResidual(c1.Stores[0].Buffer, 4096, 5 * w), 0.2);
        // A record of 16,777,216 points is shown whole too (from its overview).
        WriteSignalFile(file16m, 1 << 24, 10e-9);
        OpenFile(r, file16m);
        EXPECT_EQ(tb.Points, 1u << 24);
        EXPECT_EQ(r->ViewRecords[0].VisiblePoints, 1u << 24);
        EXPECT_EQ(r->ViewRecords[0].FirstPoint, 0);
        const int slot = r->ViewRecords[0].SlotCount - 1;
        Trace(r, slot, &x, &y);
        ASSERT_FALSE(x.empty());
        EXPECT_GT(x.back(), 0.99 * (1 << 24) * 10e-9);
    });
}

TEST_F(WindowUse, RangeBandwidthAndZeroLevelReachTheNextRecord) {
    Session([&](SessionRecord *r) {
        r->Config.RepeatMode = 0;
        SignalRecord *c1 = &r->Signals[SignalTypeC][0];
        const int arm = r->ControlPanel;
        ClickCtrl(arm, c1->ControlButton);  // in
        ClickCtrl(arm, c1->ControlButton);  // selected: the knobs act on it
        ASSERT_EQ(r->ActiveSlot, 0);
        ToolbarItemDesc *items = r->ViewRecords[0].Slots[0].Toolbar;
        TypeIntoItemField(r->ViewRecords[0].ViewToolbar[12], "5e-9");  // five periods in the window
        Run(r);
        const int n = int(r->Config.Timebases[0].Points);
        std::vector<double> x, y;
        EXPECT_NEAR(Trace(r, 0, &x, &y), 1.0 / 5.0, 0.03);  // 1 V at 5 V full scale
        const double mean0 = Mean(c1, n);
        const uint32_t session = r->Modules[0].DriverSession;
        auto moduleInput = [&](int16_t *bandwidth, double *range, double *offset) {
            int16_t on = 0, coupling = 0, impedance = 0;
            tolvar_configInput_Q(session, 0, &on, &coupling, &impedance, bandwidth, range, offset);
        };

        // The range menu: 0.5 V holds the sine at full scale; its label reads 0.10 V a division.
        menuChoices.push_back(MRNG_RANG_1 + 3);
        PressItem(items[kSlotItemRange]);
        EXPECT_EQ(FieldValue(arm, ARM_VOLT), 3);
        Run(r);
        EXPECT_NEAR(Trace(r, 0, &x, &y), 1.0, 0.05);
        EXPECT_GT(r->ViewRecords[0].Slots[0].Plots[kPlotRangeLabel].Handle, 0);
        EXPECT_EQ(RangeLabelText(r, c1->Range, r->ViewRecords[0].ZoomFactorY), "0.10 В/дел ");

        // The range knob one step down: 0.25 V.
        KeyOnKnob(arm, ARM_VOLT, Qt::Key_Down);
        EXPECT_EQ(c1->Range, 0.25);
        EXPECT_EQ(ItemText(items[kSlotItemRange]), "0.25 В");
        Run(r);
        double bandwidth = 0, range = 0, offset = 0;
        int16_t band = -1;
        moduleInput(&band, &range, &offset);
        EXPECT_EQ(range, 0.25);
        EXPECT_EQ(RangeLabelText(r, c1->Range, r->ViewRecords[0].ZoomFactorY), "0.05 В/дел ");
        (void)bandwidth;

        // Back to 5 V; the zero level typed into the field moves the record.
        menuChoices.push_back(MRNG_RANG_1 + 6);
        PressItem(items[kSlotItemRange]);
        TypeIntoItemField(items[kSlotItemZeroLevel], "0.5");
        EXPECT_EQ(FieldValue(arm, ARM_OFFSET), 0.5);
        Run(r);
        moduleInput(&band, &range, &offset);
        EXPECT_EQ(offset, 0.5);
        EXPECT_GT(std::fabs(Mean(c1, n) - mean0), 0.3);
        // The offset knob: ten notches of 5 V x 0.002 up.
        KeyOnKnob(arm, ARM_OFFSET, Qt::Key_PageUp);
        EXPECT_NEAR(c1->Channel->ZeroOffset, 0.6, 1e-12);
        EXPECT_NEAR(ItemFieldValue(items[kSlotItemZeroLevel]), 0.6, 1e-12);
        Run(r);
        moduleInput(&band, &range, &offset);
        EXPECT_NEAR(offset, 0.6, 1e-12);

        // The bandwidth menu: 20 MHz reaches the module.
        menuChoices.push_back(MFNC_RANG_4);
        PressItem(items[kSlotItemBandwidth]);
        Run(r);
        moduleInput(&band, &range, &offset);
        EXPECT_EQ(band, 4);
    });
}

TEST_F(WindowUse, TheCycleSwitchRepeatsAndExitClosesThePanel) {
    bool closed = false;
    Session([&](SessionRecord *r) {
        AddSignal(r, RealSignalItem(r, 0));
        const int arm = r->ControlPanel;
        ClickCtrl(arm, ARM_AUTO);
        EXPECT_EQ(r->Config.RepeatMode, 1);
        int cycle = 0;
        Toolbar_GetItemAttribute(r->MainItems[kMainItemCycle].Toolbar, r->MainItems[kMainItemCycle].Index,
                                 ToolbarItemAttr::Value, &cycle);
        EXPECT_EQ(cycle, 1);
        // ПУСК: passes follow each other until ПУСК (now СТОП) is pressed again.
        int redraws = 0, last = 0;
        std::function<void()> watch = [&] {
            const int h = r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle;
            if (h > 0 && h != last) {
                last = h;
                ++redraws;
            }
            if (redraws >= 3) ClickCtrl(arm, ARM_GO);
            else if (r->RunLoopActive.load()) PostDeferredCall(watch);
        };
        ClickCtrl(arm, ARM_GO);
        PostDeferredCall(watch);
        Settle(r);
        EXPECT_GE(redraws, 3);
        EXPECT_EQ(r->RunningFlag.load(), 0);
        // ВЫХОД: "Нет" leaves the panel, "Да" closes it.
        questionButtons = {2};
        ClickCtrl(arm, ARM_EXIT);
        EXPECT_EQ(r->QuitRequested.load(), 0);
        questionButtons = {1};
        ClickCtrl(arm, ARM_EXIT);
        closed = r->QuitRequested.load() != 0;
    });
    EXPECT_TRUE(closed);
    int asked = 0;
    for (const UiPopup &p : PopupHistory()) asked += p.text == "Завершить работу?";
    EXPECT_EQ(asked, 2);
}

TEST_F(WindowUse, AFormulaSignalIsWrittenBuiltAndStaysInView) {
    Session([&](SessionRecord *r) {
        AddSignal(r, MADD_CH_OS);
        ASSERT_EQ(r->ViewRecords[0].SlotCount, 1);
        SignalSlot *slot = &r->ViewRecords[0].Slots[0];
        SignalRecord *m1 = slot->Signal;
        ToggleItem(slot->Toolbar[kFormulaItemEditor]);
        int h = 0;
        GetPanelAttr(slot->Panel, PanelAttr::Height, &h);
        EXPECT_EQ(h, 144);
        menuChoices.push_back(MMT_MENU_4);  // "Введите формулу"
        PressItem(slot->Toolbar[kSlotItemCapture]);
        const ToolbarItemDesc &field = slot->Toolbar[kFormulaItemField];
        TypeIntoItemField(field, "sin(2*pi*t*1e7)");
        ClickCtrl(slot->FormulaPanel, CLC_AST);
        ClickCtrl(slot->FormulaPanel, CLC_C2);
        std::string formula;
        GetCtrlValue(field.ItemPanel, field.ItemControl, &formula);
        EXPECT_EQ(formula, "sin(2*pi*t*1e7)*2");
        PressItem(slot->Toolbar[kFormulaItemBuild]);
        EXPECT_EQ(m1->Stores[0].Complete, 1);
        // The next row added does not cover the open formula.
        const int formulaPanel = slot->Panel;
        AddSignal(r, RealSignalItem(r, 0));
        ASSERT_EQ(r->ViewRecords[0].SlotCount, 2);
        const int channelPanel = r->ViewRecords[0].Slots[0].Panel;
        std::vector<int> children;
        GetChildPanels(r->ViewRecords[0].GraphPanel, &children);
        const auto front = std::find(children.begin(), children.end(), formulaPanel);
        const auto behind = std::find(children.begin(), children.end(), channelPanel);
        ASSERT_NE(front, children.end());
        ASSERT_NE(behind, children.end());
        EXPECT_LT(front, behind);  // front first
        // Its row button brings the channel's settings forward and puts the formula away.
        ClickCtrl(r->ViewRecords[0].GraphPanel, r->ViewRecords[0].Slots[0].RowButton);
        int shown = 1;
        GetPanelAttr(formulaPanel, PanelAttr::Visible, &shown);
        EXPECT_EQ(shown, 0);
    });
}

TEST_F(WindowUse, EveryControlOfTheControlPanelCanBeReachedAtTheStartSize) {
    Session([&](SessionRecord *r) {
        const int arm = r->ControlPanel;
        int paneHeight = 0;
        GetPanelAttr(arm, PanelAttr::Height, &paneHeight);
        QWidget *client = uiPanelWidget(arm);
        QScrollBar *bar = nullptr;
        for (QScrollBar *b : client->parentWidget()->findChildren<QScrollBar *>(Qt::FindDirectChildrenOnly)) bar = b;
        std::vector<int> controls;
        GetPanelControls(arm, &controls);
        int lowest = 0;
        for (int c : controls) {
            int visible = 0, top = 0, height = 0;
            GetCtrlAttr(arm, c, CtrlAttr::Visible, &visible);
            GetCtrlAttr(arm, c, CtrlAttr::Top, &top);
            GetCtrlAttr(arm, c, CtrlAttr::Height, &height);
            if (visible) lowest = std::max(lowest, top + height);
        }
        // Either the pane holds them all, or its scroll bar reaches the lowest one.
        if (lowest > paneHeight) {
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(bar->isVisible());
            bar->setValue(bar->maximum());
            EXPECT_GE(bar->maximum() + paneHeight, lowest);
        }
        // ВЫХОД works from where the hand finds it.
        QWidget *exit = uiCtrlWidget(arm, ARM_EXIT);
        const QPoint at = exit->mapTo(client->parentWidget(), QPoint(0, exit->height()));
        EXPECT_LE(at.y(), client->parentWidget()->height());
        EXPECT_GE(at.y() - exit->height(), 0);
    });
}

TEST_F(WindowUse, PicturesOfTheControlPanelAndAChannelsSettings) {
    for (int english = 0; english < 2; ++english) {
        Session(
            [&](SessionRecord *r) {
                r->Config.RepeatMode = 0;
                SignalRecord *c1 = &r->Signals[SignalTypeC][0];
                const int arm = r->ControlPanel;
                ClickCtrl(arm, c1->ControlButton);
                ClickCtrl(arm, c1->ControlButton);
                ClickCtrl(arm, ARM_REJIM);
                TypeIntoItemField(r->ViewRecords[0].ViewToolbar[12], "5e-9");
                Run(r);
                for (int knob : {ARM_LEVEL, ARM_OFFSET, ARM_TIME, ARM_T0})
                    SetCtrlAttr(arm, knob, kCtrlAttrKnobReadout, 1);
                ProcessSystemEvents();
                const std::string lang = english ? "en" : "ru";
                EXPECT_EQ(SavePanelImage(arm, ("control_panel_" + lang + ".png").c_str()), 0);
                EXPECT_EQ(
                    SavePanelImage(r->ViewRecords[0].Slots[0].Panel, ("channel_settings_" + lang + ".png").c_str()), 0);
                EXPECT_EQ(SavePanelImage(r->MainPanel, ("controls_main_" + lang + ".png").c_str()), 0);
            },
            english);
    }
}

}  // namespace
