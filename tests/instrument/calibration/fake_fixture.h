#pragma once
// A panel brought up by init and display over the recording fake, with C1 (input 1) in the
// oscillogram at 1,024 points and chosen as the calibrated signal; the virtual clock; every
// message recorded. The fake's samples and comparator states come from a plain module model
// (below) unless a test scripts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tolvar_32.h"
#include "drivers/tolvar_calibration.h"
#include "drivers/visa.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "instrument/calibration.h"
#include "instrument/entry.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "sim/fake.h"
#include "tests/support/panel_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/signal_slots.h"
#include "views/timebase_tables.h"

namespace cal = tolvar_calibration;

// A module as plain as the calibrations need, read back from the fake's call log: the input
// reads the generator's level (half of it at 50 Ohm, a fifth or half behind the divider) plus
// its offset, each ADC part with its gain and offset codes, and the filter's offset code; the
// comparators switch at the codes that the level gives. Its truths lie between the codes.
struct FakeModule {
    double offsetZero = 32768 + 37.25;                         // OFS code that reads 0
    double partOffset[4] = {3.4, -2.6, 1.3, -0.7};             // part offset codes off 128 that read 0
    double partGain[4] = {-6.3, 4.45, 2.2, -1.35};             // part gain codes off 128 that read right
    double comparatorZero[2] = {2100.4, 1990.6};               // per comparator
    double comparatorScale[2] = {819.2 * 1.01, 819.2 * 0.99};  // codes per range

    struct State {
        double level = 0.0, range = 5.0, offset = 0.0, divider = 1.0;
        int imp = 0, bandwidth = 0;
        bool haveCode = false;
        double code = 32768.0;
        int acpRange = 0;
    };
    static double Arg(const std::string &a) {
        if (a.rfind("*=", 0) == 0) return std::atof(a.c_str() + 2);
        if (!a.empty() && a[0] == '[') return std::atof(a.c_str() + 1);
        return std::atof(a.c_str());
    }
    // What the log says of input ch now.
    static State Now(int ch) {
        State s;
        bool gen = false, input = false, acp = false, divider = false;
        const std::vector<fake::Call> &calls = fake::Calls();
        const std::vector<uint8_t> &image = fake::Image();
        for (auto it = calls.rbegin(); it != calls.rend() && !(gen && input && acp && divider); ++it) {
            const fake::Call &c = *it;
            if (!gen && (c.name == "tolvar_setGenerator" || c.name == "tolvar_offGenerator")) {
                gen = true;
                if (c.name == "tolvar_offGenerator") continue;
                const int mode = int(Arg(c.args[2])), range = int(Arg(c.args[3]));
                const double v = Arg(c.args[5]);
                if (mode == 2 && range > 0) {
                    uint16_t capC = 0, capU = 0;
                    cal::GetU16(image.data(), int32_t(image.size()), cal::capC, range - 1, &capC);
                    cal::GetU16(image.data(), int32_t(image.size()), cal::capU, range - 1, &capU);
                    s.level = (capC - 32800.5) * 1e-5 + (512.0 - v) / 400.0 * capU / 7199.25;
                } else {
                    s.level = v;
                }
            } else if (!input && c.name == "tolvar_configInput" && int(Arg(c.args[1])) == ch) {
                input = true;
                s.imp = int(Arg(c.args[4]));
                s.bandwidth = int(Arg(c.args[5]));
                if (c.args[6] != "null") s.range = Arg(c.args[6]);
                if (c.args[7] != "null") s.offset = Arg(c.args[7]);
            } else if (!acp && c.name == "tolvar_configACP" && int(Arg(c.args[1])) == ch) {
                acp = true;
                s.acpRange = int(Arg(c.args[2]));
                s.haveCode = c.args[4] != "null";
                if (s.haveCode) s.code = Arg(c.args[4]);
            } else if (!divider && c.name == "tolvar_configClbr20_50" && int(Arg(c.args[1])) == ch) {
                divider = true;
                const double v = Arg(c.args[2]);
                s.divider = v == 20 ? 2.0 : v == 50 ? 5.0 : 1.0;
            }
        }
        if (!s.haveCode) {
            uint16_t code = 32768;
            const int el = cal::InputElement(cal::OFS, ch, s.acpRange, s.imp);
            cal::GetU16(image.data(), int32_t(image.size()), s.bandwidth == 4 ? cal::OFS_FNC : cal::OFS, el, &code);
            s.code = code;
        }
        return s;
    }
    // The reading of part n (1..4) of input ch.
    double Part(int ch, int n) const {
        const State s = Now(ch);
        const std::vector<uint8_t> &image = fake::Image();
        uint16_t ofs = 128, amp = 128;
        cal::GetU16(image.data(), int32_t(image.size()), cal::OFS_n,
                    cal::PartElement(cal::OFS_n, n, ch, s.acpRange, s.imp), &ofs);
        cal::GetU16(image.data(), int32_t(image.size()), cal::AMP_n,
                    cal::PartElement(cal::AMP_n, n, ch, s.acpRange, s.imp), &amp);
        const double atInput = s.level * (s.imp ? 0.5 : 1.0) / s.divider + s.offset;
        return atInput * (1.0 + (amp - 128.0 - partGain[n - 1]) * 0.0005) +
               (ofs - 128.0 - partOffset[n - 1]) * s.range / 2048.0 + (offsetZero - s.code) * s.range / 16384.0;
    }
    // Sample i of input ch: the parts interleave 1, 3, 2, 4 (worked out once a record).
    double Sample(int ch, uint32_t i) {
        static const int kPartOf[4] = {1, 3, 2, 4};
        if (i == 0 || ch != cachedInput)
            for (int n = 1; n <= 4; ++n) cached[n - 1] = Part(ch, n);
        cachedInput = ch;
        return cached[kPartOf[i % 4] - 1];
    }
    double cached[4] = {};
    int cachedInput = -1;
    // The comparator state word of input ch with the codes last set.
    uint32_t Comparators() const {
        const std::vector<fake::Call> &calls = fake::Calls();
        double codes[2] = {2048, 2048};
        int input = 0;
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == "tolvar_configLevels") {
                input = int(Arg(it->args[1]));
                const std::string &l = it->args[3];
                std::sscanf(l.c_str(), "[%lf %lf]", &codes[0], &codes[1]);
                break;
            }
        const State s = Now(input);
        const double range = input == 2 ? 1.0 : s.range;
        const double v = s.level * (input < 2 && s.imp ? 0.5 : 1.0);
        uint32_t state = 0;
        for (int k = 0; k < 2; ++k) {
            const double scale = input == 2 ? 328.0 * (k ? 0.98 : 1.02) : comparatorScale[k];
            if (comparatorZero[k] + v / range * scale > codes[k]) state |= k ? 0x10000u : 1u;
        }
        return state;
    }
};

class FakeCalibrationPanel : public ::testing::Test {
public:
    FakeModule model;
    bool modelled = true;             // samples from the model
    bool modelledComparators = true;  // comparator states from the model
    SignalRecord *c1 = nullptr;

    void SetUp() override {
        fake::Reset();
        ClockUseVirtual(true);
        ClearPopupHistory();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
    }
    void TearDown() override {
        SetPopupHook(nullptr);
        ClockUseVirtual(false);
    }

    // An ADC that reads right as the image stands: no errors in the model, the codes at their
    // middles (for the procedures that measure through the ADC).
    void IdealAdc() {
        model.offsetZero = 32768.0;
        for (int n = 0; n < 4; ++n) model.partOffset[n] = model.partGain[n] = 0.0;
        std::vector<uint8_t> &im = fake::Image();
        for (int ch = 0; ch < 2; ++ch)
            for (int range = 0; range < 10; ++range)
                for (int imp = 0; imp < 2; ++imp) {
                    const int el = cal::InputElement(cal::OFS, ch, range, imp);
                    cal::SetU16(im.data(), int32_t(im.size()), cal::OFS, el, 32768);
                    cal::SetU16(im.data(), int32_t(im.size()), cal::OFS_FNC, el, 32768);
                    for (int n = 1; n <= 4; ++n) {
                        cal::SetU16(im.data(), int32_t(im.size()), cal::OFS_n,
                                    cal::PartElement(cal::OFS_n, n, ch, range, imp), 128);
                        cal::SetU16(im.data(), int32_t(im.size()), cal::AMP_n,
                                    cal::PartElement(cal::AMP_n, n, ch, range, imp), 128);
                    }
                }
    }
    // The model's comparator state for every later tolvar_statL_Q (queued by tolvar_configL).
    void ModelComparators(int calls = 4000) {
        for (int n = 1; n <= calls; ++n)
            fake::Hook("tolvar_configL", n,
                       [this] { fake::QueueValue("tolvar_statL_Q", "state", {double(model.Comparators())}); });
    }

    void Panel(const std::function<void(SessionRecord *)> &scenario, int english = 0) {
        ViSession carrier = 0;
        ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier), VI_SUCCESS);
        void *handle = nullptr;
        ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
        ASSERT_NE(handle, nullptr);
        static_cast<SessionRecord *>(handle)->LanguageFlag = english;
        if (modelled) fake::SetWaveform([this](int input, uint32_t i) { return model.Sample(input, i); });
        if (modelledComparators) ModelComparators();
        UiEnsureApplication();
        PostDeferredCall([&] {
            SessionRecord *r = static_cast<SessionRecord *>(handle);
            c1 = &r->Signals[SignalTypeC][0];
            EXPECT_EQ(AttachSignal(r, 0, c1), 0);
            r->CurrentChannelSignal = c1;
            cbACPCallback(r->CalAdcPanel, 0, kEvCommit, nullptr, 0, 0);
            ClearPopupHistory();
            scenario(r);
            EntryClose(&handle);
        });
        EXPECT_EQ(EntryDisplay(handle), 0);
    }

    static void Range(SessionRecord *r, int range) { r->CalibrationItems[kCalItemRange].Value = range; }
    static void Impedance(SessionRecord *r, int imp) { r->CalibrationItems[kCalItemImpedance1M].Value = imp; }
    static void Mode(SessionRecord *r, int mode) {
        const int popup = r->CalibrationItems[kCalItemMode].PopupPanelHandle;
        SetCtrlValue(popup, CMOD_CMOD, mode);
        MCbrCallback(popup, CMOD_CMOD, kEvCommit, r, 0, 0);
    }
    static void Calibrate(SessionRecord *r) {
        const ToolbarItemDesc &item = r->CalibrationItems[kCalItemCalibrate];
        CBRCallback(item.Toolbar, item.Index, kEvCommit, r, 0, 0);
    }
    static CalibrationImage Image(SessionRecord *r) { return SessionCalibrationImage(r); }
    // Every record reads the next mean of the list (the last one again once it is used up).
    void ScriptReadings(std::vector<double> means) {
        auto script = std::make_shared<std::pair<std::vector<double>, size_t>>(std::move(means), 0);
        fake::SetWaveform([script](int, uint32_t i) {
            auto &[values, next] = *script;
            if (i == 0) ++next;
            return values.empty() ? 0.0 : values[std::min(next, values.size()) - 1];
        });
    }
    // A routine run inside a run of its own, as a procedure runs it, with the readings on.
    template <class Routine>
    static int32_t InRun(SessionRecord *r, int32_t procedure, Routine &&routine) {
        CalibrationRun *run = StartCalibrationRun(r, procedure, 0, 0);
        if (!run) return 99;
        r->CalibrationMode = 1;
        BeginStage(r, StageCalibration, 1024, "", 0);
        const int32_t status = routine(run);
        EndStage(r);
        FinishCalibrationRun(r, run);
        return status;
    }
    // The codes handed to tolvar_configACP from the call at `from` on.
    static std::vector<int> OffsetCodes(size_t from) {
        std::vector<int> codes;
        for (const fake::Call &c : CallsFrom(from, "tolvar_configACP"))
            if (c.args[4] != "null") codes.push_back(int(FakeModule::Arg(c.args[4])));
        return codes;
    }
    // The log from the call at `from` on.
    static std::vector<fake::Call> CallsFrom(size_t from, const std::string &name = "") {
        std::vector<fake::Call> out;
        const std::vector<fake::Call> &calls = fake::Calls();
        for (size_t i = from; i < calls.size(); ++i)
            if (name.empty() || calls[i].name == name) out.push_back(calls[i]);
        return out;
    }
    static std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const UiPopup &p : PopupHistory())
            if (p.text.find("libtolvar_math") == std::string::npos) out.push_back(p.text);
        return out;
    }
};
