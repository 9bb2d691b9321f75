#pragma once
// A panel over the simulated module, brought up by init and display, with C1 (and C2 where asked)
// in the oscillogram at the default 1,024 points and C1 chosen as the calibrated signal; the
// virtual clock; every message recorded. The scenario runs inside the panel's event loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drivers/tolvar_32.h"
#include "drivers/tolvar_calibration.h"
#include "drivers/visa.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "instrument/calibration.h"
#include "instrument/entry.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/signal_slots.h"

namespace cal = tolvar_calibration;

class SimCalibrationPanel : public ::testing::Test {
public:
    sim::BenchSpec bench = sim::DefaultBench();
    bool withC2 = false;
    SignalRecord *c1 = nullptr, *c2 = nullptr;

    void SetUp() override {
        ClockUseVirtual(true);
        ClearPopupHistory();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
    }
    void TearDown() override {
        SetPopupHook(nullptr);
        ClockUseVirtual(false);
    }

    void Panel(const std::function<void(SessionRecord *)> &scenario, int english = 0) {
        SimConfigure(bench);
        ViSession rm = 0, carrier = 0;
        ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier, &rm), VI_SUCCESS);
        void *handle = nullptr;
        ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
        ASSERT_NE(handle, nullptr);
        static_cast<SessionRecord *>(handle)->LanguageFlag = english;
        UiEnsureApplication();
        PostDeferredCall([&] {
            SessionRecord *r = static_cast<SessionRecord *>(handle);
            c1 = &r->Signals[SignalTypeC][0];
            c2 = &r->Signals[SignalTypeC][1];
            EXPECT_EQ(AttachSignal(r, 0, c1), 0);
            if (withC2) { EXPECT_EQ(AttachSignal(r, 0, c2), 0); }
            Choose(r, c1);
            ClearPopupHistory();
            scenario(r);
            EntryClose(&handle);
        });
        EXPECT_EQ(EntryDisplay(handle), 0);
        viClose(carrier);
        viClose(rm);
    }

    // The calibrated signal, as the chooser sets it.
    static void Choose(SessionRecord *r, SignalRecord *s) {
        r->CurrentChannelSignal = s;
        cbACPCallback(r->CalAdcPanel, 0, kEvCommit, nullptr, 0, 0);
    }
    // The calibration toolbar's range (0..9, 10 all) and impedance, as their items leave them.
    static void Range(SessionRecord *r, int range) { r->CalibrationItems[kCalItemRange].Value = range; }
    static void Impedance(SessionRecord *r, int imp) { r->CalibrationItems[kCalItemImpedance1M].Value = imp; }
    // The mode ring, committed.
    static void Mode(SessionRecord *r, int mode) {
        const int popup = r->CalibrationItems[kCalItemMode].PopupPanelHandle;
        SetCtrlValue(popup, CMOD_CMOD, mode);
        MCbrCallback(popup, CMOD_CMOD, kEvCommit, r, 0, 0);
    }
    static void Calibrate(SessionRecord *r) {
        const ToolbarItemDesc &item = r->CalibrationItems[kCalItemCalibrate];
        CBRCallback(item.Toolbar, item.Index, kEvCommit, r, 0, 0);
    }
    static uint32_t Vi(SessionRecord *r) { return r->Modules[0].DriverSession; }
    static CalibrationImage Image(SessionRecord *r) { return SessionCalibrationImage(r); }
    static std::vector<uint8_t> Bytes(SessionRecord *r) {
        const CalibrationImage im = Image(r);
        return im.Valid() ? std::vector<uint8_t>(im.Data, im.Data + cal::kImageSize) : std::vector<uint8_t>{};
    }

    // What the module reads now of a DC level (normal read, option 0) on input ch: range k,
    // impedance imp, bandwidth bw, zero offset; the generator's source follows the impedance.
    static double Reading(SessionRecord *r, int ch, double range, int imp, int bw, double level, double offset = 0.0,
                          int16_t option = 0) {
        const uint32_t vi = Vi(r);
        double dt = 1e-9, window = 1024e-9, trig = 0.0;
        EXPECT_EQ(tolvar_configTime(vi, &dt, &window, &trig), 0);
        EXPECT_EQ(tolvar_configTrigger(vi, 0, 0), 0);
        EXPECT_EQ(tolvar_configInput(vi, int16_t(ch), 1, 0, int16_t(imp), int16_t(bw), &range, &offset), 0);
        EXPECT_EQ(tolvar_setGenerator(vi, int16_t(ch), int16_t(imp + 1), 0, 1, &level, 1e7), 0);
        EXPECT_EQ(tolvar_config(vi), 0);
        EXPECT_EQ(tolvar_trigger(vi), 0);
        uint16_t ready = 0;
        for (int i = 0; i < 1000 && !ready; ++i) {
            EXPECT_EQ(tolvar_ready_Q(vi, &ready), 0);
            if (!ready) SleepMs(1);
        }
        std::vector<double> v(1024);
        int32_t n = 1024;
        EXPECT_EQ(
            tolvar_readWaveform(vi, int16_t(ch), option, 0, &n, 1, 0, nullptr, v.data(), nullptr, nullptr, nullptr), 0);
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += v[size_t(i)];
        return n > 0 ? sum / n : NAN;
    }

    // The messages of the scenario, without the companion file's warning.
    static std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const UiPopup &p : PopupHistory())
            if (p.text.find("libtolvar_math") == std::string::npos) out.push_back(p.text);
        return out;
    }
};
