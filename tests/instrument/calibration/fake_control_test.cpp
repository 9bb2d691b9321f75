// The calibration toolbar and panels over the recording fake: the memory buttons, the mode ring,
// the calibrate button, the refresh, the refusals of a run that cannot finish, the guards while
// one runs, and typed values and readings that cannot be taken.
#include <QAbstractButton>

#include <cstring>

#include "framework/layout_tree.h"
#include "instrument/acquisition.h"
#include "platform/ui/ui_extend.h"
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

// A run starts only when it can finish: each reason to refuse gives its message and no driver
// call is made.
TEST_F(Control, RunsThatCannotFinishStartNothing) {
    Panel([&](SessionRecord *r) {
        SignalRecord *c2 = &r->Signals[SignalTypeC][1];  // a channel signal not in the oscillogram
        const std::string busy = "Панель занята. Остановите выполняемую операцию, чтобы начать калибровку.";
        struct Case {
            const char *name;
            int mode;  // 1..4 the button, 5 "Калибр.L", 6 "Калибр.FNC"
            int range;
            std::function<void()> set, unset;
            std::string message;
        } cases[] = {
            {"Acquiring", 3, 2, [r] { r->RunLoopActive = 1; }, [r] { r->RunLoopActive = 0; }, busy},
            {"LongOperation", 6, 2, [r] { r->RunningFlag = 1; }, [r] { r->RunningFlag = 0; }, busy},
            {"NoSignal", 2, 2, [r] { r->CurrentChannelSignal = nullptr; }, [r, this] { r->CurrentChannelSignal = c1; },
             "Выберите калибруемый сигнал."},
            {"NotShown", 3, 2, [r, c2] { r->CurrentChannelSignal = c2; }, [r, this] { r->CurrentChannelSignal = c1; },
             "Сигнал C2 не выведен на осциллограмму: калибровка невозможна."},
            {"RecordOnFile", 2, 2, [r] { r->Config.Timebases[0].Points = 16777216; },
             [r] { r->Config.Timebases[0].Points = 1024; },
             "Калибровка возможна при длине записи не более 8388608 точек."},
            {"AllForFilter", 6, 10, [] {}, [] {}, "Выберите один диапазон: «все» здесь не подходит."},
            {"AllForThresholds", 5, 10, [] {}, [] {}, "Выберите один диапазон: «все» здесь не подходит."},
            {"SourceRange", 1, 8, [] {}, [] {}, "Выберите диапазон источника от 0.05 до 10 В."},
            {"NoImage", 4, 2, [r] { r->CalibrationImagePointer = nullptr; },
             [r] { r->CalibrationImagePointer = fake::Image().data(); }, "Образ калибровочной памяти недоступен."},
        };
        for (const Case &c : cases) {
            Range(r, c.range);
            c.set();
            const size_t from = fake::Calls().size();
            if (c.mode <= 4) {
                Mode(r, c.mode);
                Calibrate(r);
            } else {
                const int toggle = c.mode == 5 ? CACP_CLBR_2 : CACP_CLBR_3;
                SetCtrlValue(r->CalAdcPanel, toggle, 1);
                (c.mode == 5 ? cbLCallback : cbFNCCallback)(r->CalAdcPanel, toggle, kEvCommit, nullptr, 0, 0);
                EXPECT_EQ(Field(r->CalAdcPanel, toggle), 0) << c.name;
            }
            EXPECT_TRUE(CallsFrom(from).empty()) << c.name;
            EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.name;
            EXPECT_EQ(r->CalibrationMode, 0) << c.name;
            c.unset();
            ClearPopupHistory();
        }
    });
}

// While a run lasts its toolbar items are dimmed and the commands that would change its image,
// range or channel wait; afterwards the items are as they were.
TEST_F(Control, GuardsWhileARunLasts) {
    Panel([&](SessionRecord *r) {
        Range(r, 2);
        Mode(r, kProcedureAdc);
        r->CalibrationItems[kCalItemWrite].Enabled = 0;  // dimmed before the run: stays so
        int dimmed = -1;
        std::vector<int> results;
        std::vector<uint8_t> during;
        fake::Hook("tolvar_configACP", int(fake::CallsOf("tolvar_configACP").size()) + 20, [&] {
            dimmed = 0;
            for (int i : {0, 2, 3, 4, 5, 6, 7, 8}) dimmed += r->CalibrationItems[i].Enabled == 0;
            during = Bytes(r);
            results.push_back(cbACPCallback(r->CalAdcPanel, CACP_VVOD, kEvCommit, nullptr, 0, 0));
            results.push_back(cbACPCallback(r->CalAdcPanel, CACP_RST_1, kEvCommit, nullptr, 0, 0));
            results.push_back(cbACPCallback(r->CalAdcPanel, CACP_RST_2, kEvCommit, nullptr, 0, 0));
            results.push_back(Memory(r, kCalItemRead));
            SetCtrlValue(r->CalPulseSourcePanel, CGN2_CLBR, 1);
            results.push_back(ClbrG2Callback(r->CalPulseSourcePanel, CGN2_CLBR, kEvCommit, nullptr, 0, 0));
            SetCtrlValue(r->CalAdcPanel, CACP_CLBR_3, 1);
            results.push_back(cbFNCCallback(r->CalAdcPanel, CACP_CLBR_3, kEvCommit, nullptr, 0, 0));
            results.push_back(GUK2Callback(r->CalPulseSourcePanel, CGN2_Kd, kEvCommit, nullptr, 0, 0));
            results.push_back(KGCallback(r->CalSourcePanel, CGNR_DKp, kEvCommit, nullptr, 0, 0));
            EXPECT_EQ(Bytes(r), during);
            EXPECT_EQ(Field(r->CalPulseSourcePanel, CGN2_CLBR), 0);
            EXPECT_EQ(Field(r->CalAdcPanel, CACP_CLBR_3), 0);
            EXPECT_EQ(Field(r->CalAdcPanel, CACP_CLBR), 1);  // its own run's toggle
            r->RunningFlag = 0;
        });
        Calibrate(r);
        EXPECT_EQ(dimmed, 8);
        EXPECT_EQ(results, (std::vector<int>{0, 0, 0, -1, 0, 0, 0, 0}));
        const std::string busy = "Панель занята. Остановите выполняемую операцию, чтобы начать калибровку.";
        EXPECT_EQ(Messages(), std::vector<std::string>(8, busy));
        for (int i : {0, 2, 3, 4, 5, 6, 7}) EXPECT_EQ(r->CalibrationItems[i].Enabled, 1) << i;
        EXPECT_EQ(r->CalibrationItems[kCalItemWrite].Enabled, 0);
        r->CalibrationItems[kCalItemWrite].Enabled = 1;
        EXPECT_EQ(Field(r->CalAdcPanel, CACP_CLBR), 0);
    });
}

// Typed values that the image cannot take: the message names the field and its bounds, the image
// stays, the field shows the image's value again; good values are stored.
TEST_F(Control, TypedValuesOutOfBounds) {
    Panel([&](SessionRecord *r) {
        const int adc = r->CalAdcPanel, gnr = r->CalSourcePanel, gn2 = r->CalPulseSourcePanel;
        Range(r, 3);
        Impedance(r, 0);
        // An image whose values the entry takes (a fake's image is all zeros, KOf 0 among them).
        Image(r).SetF64(cal::KOf, cal::InputElement(cal::KOf, 0, 3, 0), 1.0);
        cbACPCallback(adc, 0, kEvCommit, nullptr, 0, 0);
        struct Case {
            int panel, control;
            double value;
            std::string message;  // empty: taken
        } cases[] = {
            {adc, CACP_OFS_1, 300, "Недопустимое значение смещения части А: допустимо от 0 до 255."},
            {adc, CACP_AMP_3, 256, "Недопустимое значение усиления части С: допустимо от 0 до 255."},
            {adc, CACP_capL10, 4096, "Недопустимое значение L1_0: допустимо от 0 до 4095."},
            {adc, CACP_K, 0.0, "Недопустимое значение KOf: допустимо конечное число больше 0."},
            {adc, CACP_K, -1.0, "Недопустимое значение KOf: допустимо конечное число больше 0."},
            {adc, CACP_KL1, INFINITY, "Недопустимое значение K1: допустимо конечное число."},
            {adc, CACP_KL2, NAN, "Недопустимое значение K2: допустимо конечное число."},
            {adc, CACP_OFS_2, 255, ""},
            {adc, CACP_KL2, -0.75, ""},
            {gnr, CGNR_KUp, 0.0, "Недопустимое значение KUp: допустимо конечное число больше 0."},
            {gnr, CGNR_KUm, -2.0, "Недопустимое значение KUm: допустимо конечное число больше 0."},
            {gnr, CGNR_KUo, 40000.0, "Недопустимое значение KUo: допустимо от -32767 до 32767."},
            {gnr, CGNR_KUo, NAN, "Недопустимое значение KUo: допустимо от -32767 до 32767."},
            {gnr, CGNR_KUo, -32767.0, ""},
            {gn2, CGN2_Kd, 0.0, "Недопустимое значение Kd: допустимо конечное число больше 0."},
            {gn2, CGN2_Kd, 480.0, ""},
            {gn2, CGN2_capU, 6000, ""},
        };
        for (const Case &c : cases) {
            const std::vector<uint8_t> before = Bytes(r);
            const double shown = Field(c.panel, c.control);
            SetCtrlValue(c.panel, c.control, c.value);
            if (c.panel == adc) cbACPCallback(adc, CACP_VVOD, kEvCommit, nullptr, 0, 0);
            else if (c.panel == gnr) GUopmCallback(gnr, c.control, kEvCommit, nullptr, 0, 0);
            else GUK2Callback(gn2, c.control, kEvCommit, nullptr, 0, 0);
            if (c.message.empty()) {
                EXPECT_EQ(Messages(), std::vector<std::string>{}) << c.control;
                EXPECT_NE(Bytes(r), before) << c.control;
            } else {
                EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.control;
                EXPECT_EQ(Bytes(r), before) << c.control;
                const double now = Field(c.panel, c.control);
                EXPECT_TRUE(now == shown || (std::isnan(now) && std::isnan(shown))) << c.control;
            }
            ClearPopupHistory();
        }
        // The entry takes all its fields or none: one bad field keeps the good ones out too.
        SetCtrlValue(adc, CACP_OFS_3, 17);
        SetCtrlValue(adc, CACP_capL20, 5000);
        const std::vector<uint8_t> before = Bytes(r);
        cbACPCallback(adc, CACP_VVOD, kEvCommit, nullptr, 0, 0);
        EXPECT_EQ(Bytes(r), before);
        EXPECT_EQ(Messages(), std::vector<std::string>{"Недопустимое значение L2_0: допустимо от 0 до 4095."});
    });
}

// The operator's readings of the voltage source: one that cannot be the point's is refused, the
// entry stays for another, nothing is stored.
TEST_F(Control, ReadingsThatCannotBeThePoints) {
    Panel([&](SessionRecord *r) {
        const int gnr = r->CalSourcePanel;
        Range(r, 6);  // 5 V: m 5, the zero within 12.5 V
        struct Case {
            int point;
            double u;
            std::string message;
        } cases[] = {
            {CGNR_DKp, -0.1, "Недопустимое значение показания в точке dK+: допустимо конечное положительное число."},
            {CGNR_DKp, 0.0, "Недопустимое значение показания в точке dK+: допустимо конечное положительное число."},
            {CGNR_DKm, 0.2, "Недопустимое значение показания в точке dK-: допустимо конечное отрицательное число."},
            {CGNR_DKm, NAN, "Недопустимое значение показания в точке dK-: допустимо конечное отрицательное число."},
            {CGNR_DDo, 12.5, "Недопустимое значение показания в точке dDo: допустимо по модулю меньше 12.5 В."},
            {CGNR_DDo, -INFINITY, "Недопустимое значение показания в точке dDo: допустимо по модулю меньше 12.5 В."},
            {CGNR_DKp, 5.01, ""},
        };
        for (const Case &c : cases) {
            KGCallback(gnr, c.point, kEvCommit, nullptr, 0, 0);
            SetCtrlAttr(gnr, CGNR_Uout, CtrlAttr::Visible, 1);
            SetCtrlAttr(gnr, CGNR_VVOD, CtrlAttr::Visible, 1);
            SetCtrlValue(gnr, CGNR_Uout, c.u);
            const std::vector<uint8_t> before = Bytes(r);
            GUCallback(gnr, CGNR_VVOD, kEvCommit, nullptr, 0, 0);
            int shown = -1;
            GetCtrlAttr(gnr, CGNR_Uout, CtrlAttr::Visible, &shown);
            if (c.message.empty()) {
                EXPECT_EQ(Messages(), std::vector<std::string>{});
                EXPECT_EQ(shown, 0);
                EXPECT_DOUBLE_EQ(Image(r).F64(cal::KUp, 6), 5.0 / 5.01);
            } else {
                EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.u;
                EXPECT_EQ(shown, 1) << c.u;
                EXPECT_EQ(Bytes(r), before) << c.u;
            }
            ClearPopupHistory();
        }
    });
}

// Each of the five toggles runs a proper run when pressed: the stage, CalibrationMode, the toggle
// on while it lasts, the module reset and marked after.
TEST_F(Control, EveryToggleHasAProperRun) {
    Panel([&](SessionRecord *r) {
        Range(r, 2);
        struct Case {
            int panel, toggle;
            const char *first;  // the run's first driver call
            std::string stage;
        } cases[] = {
            {r->CalAdcPanel, CACP_CLBR, "tolvar_configTime", "Калибровка АЦП C1"},
            {r->CalAdcPanel, CACP_CLBR_2, "tolvar_configTime", "Калибровка порогов C1"},
            {r->CalAdcPanel, CACP_CLBR_3, "tolvar_configTrigger", "Калибровка фильтра C1"},
            {r->CalPulseSourcePanel, CGN2_CLBR, "tolvar_configTime", "Калибровка ГИПФ " + r->Modules[0].DisplayName},
            {r->CalSourcePanel, CGNR_CLBR, "tolvar_setGenerator", "Калибровка ГНПТ " + r->Modules[0].DisplayName},
        };
        for (const Case &c : cases) {
            int mode = -1, on = -1;
            std::string stage;
            fake::Hook(c.first, int(fake::CallsOf(c.first).size()) + 1, [&] {
                mode = r->CalibrationMode;
                on = int(Field(c.panel, c.toggle));
                GetCtrlValue(r->ViewRecords[0].GraphPanel, GP_TEXT, &stage);
                r->RunningFlag = 0;  // Stop
            });
            const int resets = int(fake::CallsOf("tolvar_reset").size());
            r->SettingsChanged = 0;
            static_cast<QAbstractButton *>(uiCtrlWidget(c.panel, c.toggle))->click();
            EXPECT_EQ(mode, 1) << c.stage;
            EXPECT_EQ(on, 1) << c.stage;
            EXPECT_EQ(stage, c.stage);
            EXPECT_EQ(Field(c.panel, c.toggle), 0) << c.stage;
            EXPECT_EQ(int(fake::CallsOf("tolvar_reset").size()), resets + 1) << c.stage;
            EXPECT_EQ(r->SettingsChanged, 1) << c.stage;
            EXPECT_EQ(r->CalibrationMode, 0) << c.stage;
        }
        EXPECT_EQ(Messages(), std::vector<std::string>{});
    });
}

// The pulse source's values of the calibration range on panel CGN2 (range 7 above it), from the
// image the panel works on.
TEST_F(Control, PulseSourceValuesShownAgain) {
    Panel([&](SessionRecord *r) {
        const int gn2 = r->CalPulseSourcePanel;
        const void *image = r->CalibrationImagePointer;
        Image(r).SetU16(cal::capU, 7, 4321);
        Image(r).SetU16(cal::capC, 7, 1234);
        Image(r).SetF64(cal::KdG, 7, 55.5);
        Range(r, 9);
        for (int control : {CGN2_capU, CGN2_capC, CGN2_Kd}) ShowCalibrationValue(gn2, control, 1.0);
        EXPECT_EQ(GGnr2Callback(gn2, 0, kEvCommit, r, 0, 0), 0);
        EXPECT_EQ(Field(gn2, CGN2_capU), 4321);
        EXPECT_EQ(Field(gn2, CGN2_capC), 1234);
        EXPECT_EQ(Field(gn2, CGN2_Kd), 55.5);
        EXPECT_EQ(r->CalibrationImagePointer, image);
        r->CurrentChannelSignal = nullptr;
        EXPECT_EQ(GGnr2Callback(gn2, 0, kEvCommit, r, 0, 0), -1);
    });
}

// A calibration's wait gives up at the time-out whatever the trigger source; an acquisition's
// wait on a channel trigger does not.
TEST_F(Control, CalibrationWaitsGiveUpAtTheTimeOut) {
    Panel([&](SessionRecord *r) {
        r->Config.TriggerSource = 1;
        r->Config.AutoTrigger = 0;
        fake::QueueValue("tolvar_ready_Q", "state", {0});  // never ready
        r->RunningFlag = 1;
        for (int calibrating : {1, 0}) {
            r->CalibrationMode = calibrating;
            const size_t from = fake::Calls().size();
            const int polls = int(fake::CallsOf("tolvar_ready_Q").size());
            // Without the calibration only the Stop ends it: after 2,000 polls.
            if (!calibrating) fake::Hook("tolvar_ready_Q", polls + 2000, [r] { r->RunningFlag = 0; });
            EXPECT_EQ(WaitAndReadSignals(r), -1);
            const int made = int(CallsFrom(from, "tolvar_ready_Q").size());
            if (calibrating) {
                EXPECT_LT(made, 200);  // about 0.1 s of 1 ms polls
                EXPECT_FALSE(CallsFrom(from, "tolvar_stop").empty());
            } else {
                EXPECT_EQ(made, 2000);
            }
            r->RunningFlag = 1;
        }
        r->RunningFlag = 0;
        r->CalibrationMode = 0;
    });
}

}  // namespace
