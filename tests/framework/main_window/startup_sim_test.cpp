// The panel brought up by init and display over the simulated module: the main window that the
// display builds, looked at from inside its event loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/visa.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "instrument/entry.h"
#include "platform/ui/ui.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"

namespace {

// Carries the handle into Look and the findings back out. They are plain copies, because the
// session is closed before the test checks them. The -1 defaults make the checks fail if Look
// never ran.
struct Seen {
    void *handle = nullptr;
    int channelSignals = -1;
    std::vector<std::string> names;
    std::vector<int> buttonTops;
    std::vector<std::string> buttonTexts;
    std::string title, caption, module;
    std::vector<std::string> triggerMenu;
    int columnVisible = -1, rootVisible = -1;
};

// Runs as a deferred call inside the event loop of EntryDisplay, copies what the test needs and
// then closes the session from there.
void Look(void *data) {
    Seen &seen = *static_cast<Seen *>(data);
    SessionRecord *r = static_cast<SessionRecord *>(seen.handle);
    seen.channelSignals = r->SignalCount[SignalTypeC];
    for (int k = 0; k < seen.channelSignals; ++k) {
        // Names, tops and texts are appended in step, so equal indices belong to the same signal.
        const SignalRecord *s = r->SignalsByAddress[SignalTypeC][k];
        seen.names.push_back(s->Name);
        int top = -1;
        std::string text;
        GetCtrlAttr(r->ControlPanel, s->ControlButton, CtrlAttr::Top, &top);
        GetCtrlAttr(r->ControlPanel, s->ControlButton, CtrlAttr::OnText, &text);
        seen.buttonTops.push_back(top);
        seen.buttonTexts.push_back(text);
    }
    GetPanelAttr(r->MainPanel, PanelAttr::Title, &seen.title);
    seen.caption = r->Caption;
    seen.module = r->Modules[0].DisplayName;
    const int bar = r->MainItems[kMainItemTriggerMaster].MenuBarHandle;
    std::vector<int> ids;
    GetMenuBarItems(bar, 2, &ids);
    for (int id : ids) {
        std::string name;
        GetMenuAttr(bar, id, MenuAttr::ItemName, &name);
        seen.triggerMenu.push_back(name);
    }
    seen.rootVisible = r->LayoutRoot->Visible;
    seen.columnVisible = r->InstrumentColumnNode->Visible;
    // Has to come last, since everything above reads through the record behind this handle.
    EntryClose(&seen.handle);
}

TEST(StartupWindow, DisplayBuildsTheWindowOverTheSimulatedModule) {
    SimConfigure(sim::DefaultBench());
    SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
    ClearPopupHistory();
    ViSession rm = 0, carrier = 0;
    ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier, &rm), VI_SUCCESS);
    Seen seen;
    ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &seen.handle), 0);
    ASSERT_NE(seen.handle, nullptr);
    UiEnsureApplication();
    PostDeferredCall(Look, &seen);
    EXPECT_EQ(EntryDisplay(seen.handle), 0);
    SetPopupHook({});
    viClose(carrier);
    viClose(rm);

    EXPECT_EQ(seen.channelSignals, 2);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(seen.buttonTops, (std::vector<int>{260, 280}));
    EXPECT_EQ(seen.buttonTexts, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(seen.title, "ЗАРВИК " + seen.caption);
    ASSERT_EQ(seen.triggerMenu.size(), 2u);
    EXPECT_EQ(seen.triggerMenu[0], " -- ");
    EXPECT_EQ(seen.triggerMenu[1], "Мез1:" + seen.module);
    EXPECT_EQ(seen.rootVisible, 1);
    EXPECT_EQ(seen.columnVisible, 0);
    EXPECT_TRUE(PopupHistory().empty());
}

}  // namespace
