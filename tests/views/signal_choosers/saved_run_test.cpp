// A panel that init and display brought up over the simulated module, used as a person would:
// C1 and C2 chosen in the add-signal menu, one run, every signal saved and read back.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "drivers/visa.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "instrument/entry.h"
#include "platform/clock/clock.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"
#include "views/plotting.h"

namespace fs = std::filesystem;

namespace {

SignalRecord *AsSignal(void *data) {
    return CallbackDataTag(data) == kSignalRecordTag ? static_cast<SignalRecord *>(data) : nullptr;
}

// The entry of a signal in a bar (anywhere, submenus included).
int EntryOf(int bar, const SignalRecord *s) {
    std::vector<int> ids;
    GetMenuBarItems(bar, 0, &ids);
    for (int id : ids) {
        void *data = nullptr;
        int kind = 0;
        GetMenuAttr(bar, id, MenuAttr::Kind, &kind);
        GetMenuAttr(bar, id, MenuAttr::CallbackData, &data);
        if (kind == 2 && AsSignal(data) == s) return id;
    }
    return 0;
}

int Attr(int bar, int id, MenuAttr attr) {
    int v = -1;
    GetMenuAttr(bar, id, attr, &v);
    return v;
}

class SavedRun : public ::testing::Test {
protected:
    std::deque<int> menuChoices;
    std::deque<std::string> paths;

    void SetUp() override {
        ClockUseVirtual(true);
        SetPopupHook([this](const UiPopup &p) {
            UiPopupAnswer a;
            if (p.kind == UiPopupKind::Menu) {
                a.press = UiPopupAnswer::Button;
                a.button = 0;
                if (!menuChoices.empty()) a.button = menuChoices.front(), menuChoices.pop_front();
            } else if (p.kind == UiPopupKind::FileOpen || p.kind == UiPopupKind::FileSave) {
                if (!paths.empty()) a.path = paths.front(), paths.pop_front();
            }
            return a;
        });
        ClearPopupHistory();
    }
    void TearDown() override {
        SetPopupHook(nullptr);
        ClockUseVirtual(false);
    }
    static void Settle(SessionRecord *r) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (r->RunLoopActive.load() && std::chrono::steady_clock::now() < deadline) ProcessSystemEvents();
        ProcessSystemEvents();
    }
    // The panel's event loop runs the scenario; the panel is closed afterwards.
    void Session(const std::function<void(SessionRecord *)> &scenario) {
        SimConfigure(sim::DefaultBench());
        ViSession rm = 0, carrier = 0;
        ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier, &rm), VI_SUCCESS);
        void *handle = nullptr;
        ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
        ASSERT_NE(handle, nullptr);
        UiEnsureApplication();
        PostDeferredCall([&] {
            SessionRecord *r = static_cast<SessionRecord *>(handle);
            scenario(r);
            Settle(r);
            EntryClose(&handle);
        });
        EXPECT_EQ(EntryDisplay(handle), 0);
        viClose(carrier);
        viClose(rm);
    }
};

TEST_F(SavedRun, ChannelsRunSavedAndReadBackShowTheSameTraces) {
    Session([&](SessionRecord *r) {
        ViewRecord &v = r->ViewRecords[0];
        const int addBar = v.ViewToolbar[2].MenuBarHandle, saveBar = v.ViewToolbar[3].MenuBarHandle;
        SignalRecord *c1 = &r->Signals[SignalTypeC][0], *c2 = &r->Signals[SignalTypeC][1];
        // C1 and C2 from "add a real signal".
        for (SignalRecord *s : {c1, c2}) {
            menuChoices.push_back(EntryOf(addBar, s));
            test_support::ClickItem(v.ViewToolbar[2]);
        }
        ASSERT_EQ(test_support::SlotNames(r, 0), (std::vector<std::string>{"C1", "C2"}));
        // Each row shows its name in its colour.
        for (int k = 0; k < 2; ++k) {
            std::string label;
            int colour = 0;
            GetCtrlAttr(v.GraphPanel, v.Slots[k].RowButton, CtrlAttr::LabelText, &label);
            GetCtrlAttr(v.GraphPanel, v.Slots[k].RowButton, CtrlAttr::LabelColor, &colour);
            EXPECT_EQ(label, v.Slots[k].Signal->Name);
            EXPECT_EQ(colour, int(v.Slots[k].Signal->Colour));
        }
        r->Config.RepeatMode = 0;
        test_support::ClickItem(r->MainItems[kMainItemRun]);
        Settle(r);
        ASSERT_EQ(c1->Stores[0].Complete, 1);
        ASSERT_EQ(c2->Stores[0].Complete, 1);
        // Every save is offered.
        EXPECT_EQ(Attr(saveBar, MSAVE_CH_ALL, MenuAttr::Dimmed), 0);
        for (SignalRecord *s : {c1, c2}) {
            ASSERT_GT(EntryOf(saveBar, s), 0);
            EXPECT_EQ(Attr(saveBar, EntryOf(saveBar, s), MenuAttr::Dimmed), 0);
        }
        const fs::path file = fs::path(r->WorkingDirectory).parent_path() / "zarvik-saved-run.wfm";
        menuChoices.push_back(MSAVE_CH_ALL);
        paths.push_back(file.string());
        test_support::ClickItem(v.ViewToolbar[3]);
        ASSERT_TRUE(fs::exists(file));
        menuChoices.push_back(MADD_CH_FL);
        paths.push_back(file.string());
        test_support::ClickItem(v.ViewToolbar[2]);
        fs::remove(file);
        ASSERT_EQ(test_support::SlotNames(r, 0), (std::vector<std::string>{"C1", "C2", "F1", "F2"}));
        // The traces read back are those of the run.
        for (int k = 0; k < 2; ++k) {
            std::vector<double> x0, y0, x1, y1;
            ASSERT_EQ(GetPlotData(v.GraphPanel, GP_GRAPH, v.Slots[k].Plots[kPlotTrace].Handle, &x0, &y0), 0) << k;
            ASSERT_EQ(GetPlotData(v.GraphPanel, GP_GRAPH, v.Slots[k + 2].Plots[kPlotTrace].Handle, &x1, &y1), 0) << k;
            ASSERT_GT(y0.size(), 100u);
            EXPECT_EQ(x0, x1) << k;
            EXPECT_EQ(y0, y1) << k;
            EXPECT_EQ(v.Slots[k + 2].Signal->Colour, v.Slots[k].Signal->Colour);
        }
    });
    for (const UiPopup &p : PopupHistory())
        if (p.kind == UiPopupKind::Message) EXPECT_NE(p.text.find("libtolvar_math"), std::string::npos) << p.text;
}

TEST_F(SavedRun, AFileOpenedDuringARepeatedRunIsRefusedAndSaysWhy) {
    Session([&](SessionRecord *r) {
        ViewRecord &v = r->ViewRecords[0];
        menuChoices.push_back(EntryOf(v.ViewToolbar[2].MenuBarHandle, &r->Signals[SignalTypeC][0]));
        test_support::ClickItem(v.ViewToolbar[2]);
        const TimebaseRecord before = r->Config.Timebases[0];
        r->Config.RepeatMode = 1;
        test_support::ClickItem(r->MainItems[kMainItemRun]);
        ClearPopupHistory();
        // While the runs go on, the file menu item is chosen.
        menuChoices.push_back(MADD_CH_FL);
        paths.push_back("/nonexistent/never-opened.wfm");
        test_support::ClickItem(v.ViewToolbar[2]);
        std::vector<std::string> messages;
        for (const UiPopup &p : PopupHistory())
            if (p.kind == UiPopupKind::Message) messages.push_back(p.text);
        EXPECT_EQ(messages, std::vector<std::string>{"Панель занята. Остановите выполняемую операцию, чтобы добавить, "
                                                     "удалить или загрузить сигнал."});
        EXPECT_EQ(paths.size(), 1u);  // no file was asked for
        EXPECT_EQ(test_support::SlotNames(r, 0), std::vector<std::string>{"C1"});
        EXPECT_EQ(r->Config.Timebases[0].Points, before.Points);
        EXPECT_EQ(r->Config.Timebases[0].SampleInterval, before.SampleInterval);
        r->Config.RepeatMode = 0;  // the run ends after its pass
    });
}

}  // namespace
