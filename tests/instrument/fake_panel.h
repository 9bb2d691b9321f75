#pragma once
// The main window built offscreen over a session with one module whose driver is the recording
// fake, channel signal C1 (input 1) in the oscillogram, the virtual clock on and every box and
// dialog answered by the test and recorded; and the operator's hand on buttons, rings and
// toolbar items.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/main_window.h"
#include "framework/session.h"
#include "instrument/entry.h"
#include "platform/clock/clock.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "sim/fake.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"
#include "views/signal_slots.h"

constexpr uint32_t kSession = 0x200;  // 512 in the fake's log

class FakePanel : public ::testing::Test {
protected:
    SessionRecord *r = nullptr;
    SignalRecord *c1 = nullptr;
    // Answers every popup; by default Enter (the first button) and no file.
    std::function<UiPopupAnswer(const UiPopup &)> answer;

    void SetUp() override {
        fake::Reset();
        test_support::UsePanelLayers();
        ClockUseVirtual(true);
        ClearPopupHistory();
        SetPopupHook([this](const UiPopup &p) { return answer ? answer(p) : UiPopupAnswer{}; });
        r = NewSessionRecord();
        ASSERT_NE(r, nullptr);
        r->LanguageFlag = Language();
        r->Caption = "мез.№ 1 на SIM0::1::INSTR";
        r->ModuleCount = 1;
        ModuleEntry &m = r->Modules[0];
        m.TypeCode = 45;
        m.DriverSession = kSession;
        m.DisplayName = "ЗАРВИК мез.№ 1";
        dir = test_support::MakeWorkingDirectory(r, "zarvik-instrument-" + std::to_string(Serial()) + "-");
        r->ProjectDirectory = dir.string();
        r->ImagesPanel = LoadPanel(0, IMAGES);
        ASSERT_GT(BuildMainWindow(r), 0);
        r->UiUp = 1;
        c1 = &r->Signals[SignalTypeC][0];
        ASSERT_EQ(AttachSignal(r, 0, c1), 0);
        // The operator chooses C1 as the tested signal in the test toolbar's signal ring.
        ChooseIndex(r->TestItems[2].PopupPanelHandle, 2, 1);
        ASSERT_EQ(r->SelfTestSignal, c1);
        fake::Reset();
        ClearPopupHistory();
    }
    void TearDown() override {
        answer = nullptr;
        DestroySession(r);
        SetPopupHook({});
        ClockUseVirtual(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // 0 Russian, 1 English.
    virtual int Language() const { return 0; }
    static int Serial() {
        static int n = 0;
        return ++n;
    }

    // ---- The operator's hand ----
    static void Click(int panel, int control) {
        auto *b = qobject_cast<QAbstractButton *>(uiCtrlWidget(panel, control));
        ASSERT_NE(b, nullptr) << panel << "/" << control;
        b->click();
    }
    static void ClickItem(const ToolbarItemDesc &item) {
        int panel = 0, control = 0;
        ASSERT_EQ(Toolbar_GetCtrlFromIndex(item.Toolbar, item.Index, &panel, &control), 0);
        Click(panel, control);
    }
    // Chooses the ring's item with that value as the operator does (the ring commits).
    static void Choose(int panel, int control, int value) {
        int index = -1;
        ASSERT_EQ(GetRingIndexFromValue(panel, control, double(value), &index), 0);
        auto *box = qobject_cast<QComboBox *>(uiCtrlWidget(panel, control));
        ASSERT_NE(box, nullptr);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    static void ChooseIndex(int panel, int control, int index) {
        auto *box = qobject_cast<QComboBox *>(uiCtrlWidget(panel, control));
        ASSERT_NE(box, nullptr);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // ---- Reading what a person sees ----
    static int Attr(int panel, int control, CtrlAttr attr) {
        int v = -1;
        GetCtrlAttr(panel, control, attr, &v);
        return v;
    }
    static double AttrD(int panel, int control, CtrlAttr attr) {
        double v = -1;
        GetCtrlAttr(panel, control, attr, &v);
        return v;
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const UiPopup &p : PopupHistory())
            if (p.kind == UiPopupKind::Message) out.push_back(p.title + ": " + p.text);
        return out;
    }
    static std::vector<std::string> Texts(const std::string &name) {
        std::vector<std::string> out;
        for (const fake::Call &c : fake::CallsOf(name)) out.push_back(c.Text());
        return out;
    }

    std::filesystem::path dir;
};
