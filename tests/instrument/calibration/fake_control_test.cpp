// The calibration toolbar and panels over the recording fake: the memory buttons, the mode ring,
// the calibrate button, the refresh, the refusals of a run that cannot finish, the guards while
// one runs, and typed values and readings that cannot be taken.
#include <cstring>

#include "framework/layout_tree.h"
#include "tests/instrument/calibration/fake_fixture.h"
#include "views/run_loop.h"

namespace {

using Control = FakeCalibrationPanel;

int Memory(SessionRecord *r, int item) {
    const ToolbarItemDesc &d = r->CalibrationItems[item];
    return cbRDWRCallback(d.Toolbar, d.Index, kEvCommit, r, 0, 0);
}

int ItemValue(const ToolbarItemDesc &d) {
    int v = -1;
    GetCtrlValue(d.ItemPanel, d.ItemControl, &v);
    return v;
}

double Field(int panel, int control) {
    double v = NAN;
    GetCtrlValue(panel, control, &v);
    return v;
}

std::vector<uint8_t> Bytes(SessionRecord *r) {
    const CalibrationImage im = SessionCalibrationImage(r);
    return std::vector<uint8_t>(im.Data, im.Data + cal::kImageSize);
}

TEST_F(Control, MemoryButtons) {
    Panel([&](SessionRecord *r) {
        std::vector<uint8_t> &memory = fake::Memory();
        for (size_t i = 0; i < memory.size(); ++i) memory[i] = uint8_t(i * 7 + 3);
        // While the read runs both buttons are dimmed and the pressed one is on.
        int dimmed = 0, pressed = -1;
        fake::Hook("tolvar_readDataRPZU", 1, [&] {
            dimmed = !r->CalibrationItems[kCalItemRead].Enabled && !r->CalibrationItems[kCalItemWrite].Enabled;
            pressed = ItemValue(r->CalibrationItems[kCalItemRead]);
        });
        r->SettingsChanged = 0;
        const double t0 = Timer();
        EXPECT_EQ(Memory(r, kCalItemRead), 0);
        EXPECT_GE(Timer() - t0, 0.1);
        EXPECT_EQ(dimmed, 1);
        EXPECT_EQ(pressed, 1);
        EXPECT_EQ(Bytes(r), memory);
        EXPECT_EQ(Field(r->CalSourcePanel, CGNR_KUo), Image(r).F64(cal::KUo, 0));  // refreshed
        EXPECT_EQ(r->SettingsChanged, 1);
        for (int item : {kCalItemRead, kCalItemWrite}) {
            EXPECT_EQ(r->CalibrationItems[item].Enabled, 1);
            EXPECT_EQ(ItemValue(r->CalibrationItems[item]), 0);
        }
        EXPECT_EQ(Messages(), std::vector<std::string>{});

        // A failed read: one box, the image and the panels as they were.
        Image(r).SetF64(cal::KUo, 0, 1.5);
        ShowCalibrationValue(r->CalSourcePanel, CGNR_KUo, 99.0);
        const std::vector<uint8_t> image = Bytes(r);
        fake::QueueStatus("tolvar_readDataRPZU", {TOLVAR_ERROR_PARAMETER, -1});
        EXPECT_EQ(Memory(r, kCalItemRead), TOLVAR_ERROR_PARAMETER);
        EXPECT_EQ(Messages(),
                  std::vector<std::string>{r->Modules[0].DisplayName + " tolvar_readDataRPZU: fake error 0xBFFC0002"});
        EXPECT_EQ(Bytes(r), image);
        EXPECT_EQ(Field(r->CalSourcePanel, CGNR_KUo), 99.0);
        ClearPopupHistory();
        EXPECT_EQ(Memory(r, kCalItemRead), -1);  // given up: no box
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        EXPECT_EQ(Bytes(r), image);

        // The write puts the image into the memory; a failure is told.
        EXPECT_EQ(Memory(r, kCalItemWrite), 0);
        EXPECT_EQ(memory, image);
        fake::QueueStatus("tolvar_writeDataRPZU", {TOLVAR_ERROR_NULL_POINTER});
        EXPECT_EQ(Memory(r, kCalItemWrite), TOLVAR_ERROR_NULL_POINTER);
        EXPECT_EQ(Messages(),
                  std::vector<std::string>{r->Modules[0].DisplayName + " tolvar_writeDataRPZU: fake error 0xBFFC0003"});
        ClearPopupHistory();

        // Without a real session: the read refreshes, the write says nothing was written.
        const uint32_t session = r->Modules[0].DriverSession;
        r->Modules[0].DriverSession = 1;
        const size_t from = fake::Calls().size();
        EXPECT_EQ(Memory(r, kCalItemRead), 0);
        EXPECT_EQ(Field(r->CalSourcePanel, CGNR_KUo), 1.5);
        EXPECT_EQ(Memory(r, kCalItemWrite), -1);
        EXPECT_EQ(Messages(), std::vector<std::string>{"Модуль не подключен: запись в РПЗУ не выполнена."});
        EXPECT_TRUE(CallsFrom(from, "tolvar_readDataRPZU").empty());
        EXPECT_TRUE(CallsFrom(from, "tolvar_writeDataRPZU").empty());
        r->Modules[0].DriverSession = session;
        ClearPopupHistory();

        // No calibrated signal: -1 and nothing changes.
        r->CurrentChannelSignal = nullptr;
        EXPECT_EQ(Memory(r, kCalItemRead), -1);
        EXPECT_EQ(Memory(r, kCalItemWrite), -1);
        EXPECT_EQ(Messages(), std::vector<std::string>{});
    });
}

TEST_F(Control, ModeRing) {
    Panel([&](SessionRecord *r) {
        const int menu = r->CalibrationItems[kCalItemRange].MenuBarHandle;
        auto dimmed = [&](int item) {
            int d = -1;
            GetMenuAttr(menu, item, MenuAttr::Dimmed, &d);
            return d;
        };
        auto page = [&](BasePanelNode *node) {
            BasePanelNode *tabs = node->Parent;
            return CurrentLayoutPanels().ActivePage(tabs->Panel, tabs->TabControl) == node->Index;
        };
        Range(r, 6);
        struct Case {
            int mode, d20, d50, dAll;
            BasePanelNode *node;
        } cases[] = {
            {3, 0, 0, 0, r->CalAdcNode},       {4, 0, 0, 0, r->CalThresholdNode},   {1, 1, 1, 1, r->CalSourceNode},
            {4, 1, 1, 1, r->CalThresholdNode}, {2, 1, 1, 0, r->CalPulseSourceNode}, {3, 0, 0, 0, r->CalAdcNode},
        };
        for (const Case &c : cases) {
            Mode(r, c.mode);
            EXPECT_EQ(dimmed(MRNG_RANG_9), c.d20) << c.mode;
            EXPECT_EQ(dimmed(MRNG_RANG_10), c.d50) << c.mode;
            EXPECT_EQ(dimmed(MRNG_RANG_10 + 1), c.dAll) << c.mode;
            EXPECT_TRUE(page(c.node)) << c.mode;
            EXPECT_EQ(CalibrationRange(r), 6) << c.mode;  // a range chosen stays
        }
    });
}

TEST_F(Control, CalibrateButton) {
    Panel([&](SessionRecord *r) {
        auto stageText = [r] {
            std::string t;
            GetCtrlValue(r->ViewRecords[0].GraphPanel, GP_TEXT, &t);
            return t;
        };
        // The stage text of each mode, as the button's stage begins (stopped at the first call).
        struct Case {
            int mode;
            const char *call;
            std::string text;
        } cases[] = {
            {kProcedureVoltageSource, "tolvar_setGenerator", "Калибровка ГНПТ " + r->Modules[0].DisplayName},
            {kProcedurePulseSource, "tolvar_configTime", "Калибровка ГИПФ " + r->Modules[0].DisplayName},
            {kProcedureAdc, "tolvar_configTime", "Калибровка АЦП C1"},
            {kProcedureStartThresholds, "tolvar_configTime", "Калибровка CB C1"},
        };
        Range(r, 2);
        for (const Case &c : cases) {
            Mode(r, c.mode);
            std::string seen;
            PostDeferredCall([&] { seen = stageText(); });
            fake::Hook(c.call, int(fake::CallsOf(c.call).size()) + 1, [r] { r->RunningFlag = 0; });
            const int resets = int(fake::CallsOf("tolvar_reset").size());
            Calibrate(r);
            EXPECT_EQ(seen, c.text);
            EXPECT_EQ(int(fake::CallsOf("tolvar_reset").size()), resets + 1) << c.mode;
            EXPECT_EQ(r->CalibrationMode, 0);
            EXPECT_EQ(r->RunningFlag.load(), 0);
        }
        // Mode 4's own stage inside the button's.
        Mode(r, kProcedureStartThresholds);
        std::string inner;
        fake::Hook("tolvar_configTime", int(fake::CallsOf("tolvar_configTime").size()) + 1, [&] {
            inner = stageText();
            r->RunningFlag = 0;
        });
        Calibrate(r);
        EXPECT_EQ(inner, "Калибровка порогов СВ");
        EXPECT_EQ(Messages(), std::vector<std::string>{});

        // Another value of the ring (the ring itself holds only 1..4): no procedure, but the
        // end of a run.
        for (int mode : {0, 5}) {
            r->SettingsChanged = 0;
            const size_t from = fake::Calls().size();
            RunCalibrationMode(r, mode);
            std::vector<std::string> names;
            for (const fake::Call &call : CallsFrom(from)) names.push_back(call.name);
            EXPECT_EQ(names, std::vector<std::string>{"tolvar_reset"}) << mode;
            EXPECT_EQ(r->SettingsChanged, 1);
            EXPECT_EQ(r->CalibrationMode, 0);
        }

        // The demonstration does nothing; no signal and a busy panel are told.
        Mode(r, kProcedureAdc);
        struct Refusal {
            std::function<void()> set, unset;
            std::vector<std::string> messages;
        } refusals[] = {
            {[r] { r->DemoMode = 1; }, [r] { r->DemoMode = 0; }, {}},
            {[r] { r->CurrentChannelSignal = nullptr; },
             [r, this] { r->CurrentChannelSignal = c1; },
             {"Выберите калибруемый сигнал."}},
            {[r] { r->RunningFlag = 1; },
             [r] { r->RunningFlag = 0; },
             {"Панель занята. Остановите выполняемую операцию, чтобы начать калибровку."}},
        };
        for (Refusal &c : refusals) {
            c.set();
            const size_t from = fake::Calls().size();
            Calibrate(r);
            EXPECT_TRUE(CallsFrom(from).empty());
            EXPECT_EQ(Messages(), c.messages);
            c.unset();
            ClearPopupHistory();
        }
    });
}

// Over an image whose every element holds a value of its own, the panels show exactly the
// elements of the input, range and impedance chosen.
TEST_F(Control, RefreshShowsTheChosenElements) {
    Panel([&](SessionRecord *r) {
        SignalRecord *c2 = &r->Signals[SignalTypeC][1];
        ASSERT_EQ(AttachSignal(r, 0, c2), 0);
        std::vector<uint8_t> &im = fake::Image();
        for (int f = 0; f < 17; ++f) {
            const cal::Field &field = cal::kFields[f];
            for (int e = 0; e < cal::ElementCount(field.shape); ++e) {
                if (field.element == cal::Element::F64)
                    cal::SetF64(im.data(), cal::kImageSize, field, e, 1000.0 * f + e + 0.5);
                else cal::SetU16(im.data(), cal::kImageSize, field, e, uint16_t(100 * f + e));
            }
        }
        const int adc = r->CalAdcPanel;
        struct Case {
            SignalRecord *signal;
            int range, imp;
        } cases[] = {{c1, 0, 0}, {c2, 9, 1}, {c1, 5, 1}, {c2, 8, 0}, {c1, 10, 0}};
        for (const Case &c : cases) {
            const int ch = c.signal == c2 ? 1 : 0;
            Range(r, c.range);
            Impedance(r, c.imp);
            for (int control : {CACP_OFS_1, CACP_AMP_4, CACP_OFS, CACP_OFS_FNC, CACP_K, CACP_Kd, CACP_kUf, CACP_capL10,
                                CACP_capL20, CACP_KL1, CACP_KL2, CACP_capL1})
                ShowCalibrationValue(adc, control, 7.0);
            r->CurrentChannelSignal = c.signal;
            cbACPCallback(adc, 0, kEvCommit, nullptr, 0, 0);
            if (c.range < kCalibrationAllRanges) {
                const int el = cal::InputElement(cal::Kd, ch, c.range, c.imp);
                const int th = cal::InputElement(cal::capL10, ch, c.range, c.imp);
                EXPECT_EQ(Field(adc, CACP_OFS_1), 100 * 15 + cal::PartElement(cal::OFS_n, 1, ch, c.range, c.imp));
                EXPECT_EQ(Field(adc, CACP_AMP_4), 100 * 16 + cal::PartElement(cal::AMP_n, 4, ch, c.range, c.imp));
                EXPECT_EQ(Field(adc, CACP_OFS), 100 * 10 + el);
                EXPECT_EQ(Field(adc, CACP_OFS_FNC), 100 * 9 + el);
                EXPECT_EQ(Field(adc, CACP_Kd), 1000.0 * 6 + el + 0.5);
                EXPECT_EQ(Field(adc, CACP_K), 1000.0 * 7 + el + 0.5);
                EXPECT_EQ(Field(adc, CACP_kUf), 1000.0 * 8 + el + 0.5);
                EXPECT_EQ(Field(adc, CACP_capL10), 100 * 11 + th);
                EXPECT_EQ(Field(adc, CACP_capL20), 100 * 12 + th);
                EXPECT_EQ(Field(adc, CACP_KL1), 1000.0 * 13 + th + 0.5);
                EXPECT_EQ(Field(adc, CACP_KL2), 1000.0 * 14 + th + 0.5);
                EXPECT_EQ(Field(adc, CACP_capL1), 2048);
            } else {
                for (int control : {CACP_OFS_1, CACP_AMP_4, CACP_OFS, CACP_K, CACP_kUf, CACP_KL2, CACP_capL1})
                    EXPECT_EQ(Field(adc, control), 7.0) << control;
            }
            // The start input's element and the sources of the range, 7 above it.
            const int start = cal::InputElement(cal::capL10, 2, 0, 0);
            EXPECT_EQ(Field(r->CalThresholdPanel, CB_capL10), 100 * 11 + start);
            EXPECT_EQ(Field(r->CalThresholdPanel, CB_KL2), 1000.0 * 14 + start + 0.5);
            EXPECT_EQ(Field(r->CalThresholdPanel, CB_capL2), 2048);
            const int source = std::min(c.range, 7);
            EXPECT_EQ(Field(r->CalSourcePanel, CGNR_KUo), 0.0 + source + 0.5);
            EXPECT_EQ(Field(r->CalSourcePanel, CGNR_KUm), 2000.0 + source + 0.5);
            EXPECT_EQ(Field(r->CalPulseSourcePanel, CGN2_capC), 300 + source);
            EXPECT_EQ(Field(r->CalPulseSourcePanel, CGN2_capU), 400 + source);
            EXPECT_EQ(Field(r->CalPulseSourcePanel, CGN2_Kd), 5000.0 + source + 0.5);
        }
    });
}

}  // namespace
