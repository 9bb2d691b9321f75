// The instrument menu against the recording fake: which driver calls each item makes, for which
// module entries, how failures are shown, what the switches mark changed, and the version panel
// when a driver cannot tell its revision.
#include "instrument/instrument_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "instrument/acquisition.h"
#include "instrument/module_config.h"
#include "platform/ui/ui.h"
#include "sim/fake.h"
#include "tests/support/widget_events.h"
#include "tests/support/window_session.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/signal_slots.h"

namespace {

using Names = std::vector<std::string>;

int Checked(const SessionRecord *r, int item) {
    int c = -1;
    GetMenuAttr(r->MainMenuBar, item, MenuAttr::Checked, &c);
    return c;
}

std::string Text(int panel, int control) {
    std::string t;
    GetCtrlValue(panel, control, &t);
    return t;
}

std::vector<std::string> RingItems(int panel, int control) {
    int n = 0;
    GetNumRingItems(panel, control, &n);
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i) {
        std::string label;
        GetRingItemLabel(panel, control, i, &label);
        items.push_back(label);
    }
    return items;
}

class InstrumentMenu : public test_support::WindowSession {
protected:
    void SetUp() override {
        WindowSession::SetUp();
        fake::Reset();
    }
    static bool Choose(SessionRecord *r, int item) { return test_support::ChooseMenuItem(r->MainMenuBar, item); }
};

TEST_F(InstrumentMenu, ResetReachesEveryRealModuleEntryAndShowsItsFailureOnce) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        const uint32_t session = r->Modules[0].DriverSession;
        ASSERT_GT(session, 1u);
        // A demonstration entry and an empty one take no call.
        r->ModuleCount = 3;
        r->Modules[1].DriverSession = 1;
        r->Modules[2].DriverSession = 0;
        r->SettingsChanged = 0;
        fake::Reset();
        ASSERT_TRUE(Choose(r, MENU_INSTR_RESET));
        EXPECT_EQ(fake::Names(), Names{"tolvar_reset"});
        EXPECT_EQ(fake::CallsOf("tolvar_reset")[0].args[0], std::to_string(session));
        EXPECT_EQ(r->SettingsChanged, 1);
        EXPECT_TRUE(Boxes().empty());

        fake::Reset();
        fake::QueueStatus("tolvar_reset", {TOLVAR_ERROR_NOT_CONNECTED});
        fake::SetText("tolvar_error_message", "message", "модуль не отвечает");
        ASSERT_TRUE(Choose(r, MENU_INSTR_RESET));
        EXPECT_EQ(BoxTexts(),
                  std::vector<std::string>{r->Modules[0].DisplayName + " tolvar_reset: модуль не отвечает"});
        EXPECT_EQ(r->LastDriverStatus, TOLVAR_ERROR_NOT_CONNECTED);
        r->ModuleCount = 1;
    }));
}

TEST_F(InstrumentMenu, ConfigurationSendsWhatTheConfigurationOfTheModulesSends) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        ASSERT_EQ(AttachSignal(r, 0, &r->Signals[SignalTypeC][0]), 0);
        fake::Reset();
        ASSERT_TRUE(Choose(r, MENU_INSTR_CNFG));
        const Names fromMenu = fake::Names();
        EXPECT_FALSE(fromMenu.empty());
        EXPECT_EQ(fromMenu.back(), "tolvar_config");
        fake::Reset();
        ConfigureModules(r);
        EXPECT_EQ(fake::Names(), fromMenu);
        // Its failures it reports itself, once.
        fake::Reset();
        fake::QueueStatus("tolvar_config", {TOLVAR_ERROR_PARAMETER});
        ClearPopupHistory();
        ASSERT_TRUE(Choose(r, MENU_INSTR_CNFG));
        EXPECT_EQ(Boxes().size(), 1u);
    }));
}

TEST_F(InstrumentMenu, TheSwitchesMarkWhatTheNextArmingOrReadSends) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        SignalRecord *c1 = &r->Signals[SignalTypeC][0];
        ASSERT_EQ(AttachSignal(r, 0, c1), 0);
        const uint32_t session = r->Modules[0].DriverSession;
        auto armedMode = [&] {
            fake::Reset();
            ArmModules(r);
            const std::vector<fake::Call> calls = fake::CallsOf("tolvar_configMode");
            return calls.empty() ? std::string("none") : calls[0].args[1];
        };
        EXPECT_EQ(Checked(r, MENU_INSTR_TEST), 0);
        for (int expected : {1, 0}) {
            SCOPED_TRACE(expected);
            r->SettingsChanged = 0;
            ASSERT_TRUE(Choose(r, MENU_INSTR_TEST));
            EXPECT_EQ(r->Config.TestMode, expected);
            EXPECT_EQ(Checked(r, MENU_INSTR_TEST), expected);
            EXPECT_EQ(r->SettingsChanged, 1);
            EXPECT_EQ(armedMode(), std::to_string(expected));
            EXPECT_EQ(fake::CallsOf("tolvar_configMode")[0].args[0], std::to_string(session));
        }
        // Interpolation (off since the window applied its configuration) changes how the views read,
        // not the module.
        EXPECT_EQ(Checked(r, MENU_INSTR_ITP), 0);
        r->SettingsChanged = 0;
        ASSERT_TRUE(Choose(r, MENU_INSTR_ITP));
        EXPECT_EQ(r->Config.InterpolationOn, 1);
        EXPECT_EQ(Checked(r, MENU_INSTR_ITP), 1);
        EXPECT_EQ(r->SettingsChanged, 0);
        EXPECT_EQ(armedMode(), "none");
        // The synchronisation adjustment is the option of the next read.
        EXPECT_EQ(Checked(r, MENU_INSTR_SNH), 1);
        ASSERT_TRUE(Choose(r, MENU_INSTR_SNH));
        EXPECT_EQ(r->Config.SyncAdjust, 0);
        EXPECT_EQ(Checked(r, MENU_INSTR_SNH), 0);
        EXPECT_EQ(r->SettingsChanged, 1);
        fake::Reset();
        ReadChannelSignal(r, c1, FindSignalSlot(r, 0, c1));
        EndStage(r);  // the stage the read began, as the run loop ends it
        ASSERT_EQ(fake::CallsOf("tolvar_readWaveform").size(), 1u);
        EXPECT_EQ(fake::CallsOf("tolvar_readWaveform")[0].args[2], "0");
        ASSERT_TRUE(Choose(r, MENU_INSTR_SNH));
        fake::Reset();
        ReadChannelSignal(r, c1, FindSignalSlot(r, 0, c1));
        EndStage(r);
        EXPECT_EQ(fake::CallsOf("tolvar_readWaveform")[0].args[2], "1");
    }));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(InstrumentMenu, AFailedRevisionQueryShowsAnEmptyLineNeverAnotherDriversText) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        const int about = r->AboutPanel;
        fake::SetText("tolvar_revision_query", "driver", "tolvar 2.1");
        fake::SetText("tolvar_revision_query", "module", "модуль 45, прошивка 7");
        fake::SetText("pelkor_revision_query", "driver", "pelkor 1.9");
        for (int round = 0; round < 2; ++round) {
            fake::Reset();
            fake::SetText("tolvar_revision_query", "driver", "tolvar 2.1");
            fake::SetText("tolvar_revision_query", "module", "модуль 45, прошивка 7");
            fake::SetText("pelkor_revision_query", "driver", "pelkor 1.9");
            ASSERT_TRUE(Choose(r, MENU_HLP_VRS));
            EXPECT_EQ(fake::Names(), (Names{"tolvar_revision_query", "pelkor_revision_query"}));
            EXPECT_EQ(fake::CallsOf("pelkor_revision_query")[0].args[0], "0");
            EXPECT_EQ(RingItems(about, ABOUT_INST_VERSION), std::vector<std::string>{"модуль 45, прошивка 7"});
            EXPECT_EQ(Text(about, ABOUT_DRVR_VERSION), "tolvar 2.1");
            EXPECT_EQ(Text(about, ABOUT_DRVR_VERSION_2), "pelkor 1.9");
            EXPECT_EQ(Text(about, ABOUT_SOFT_VERSION), "3.02");
        }
        // The carrier's query fails: its line is empty, not the module driver's text.
        fake::QueueStatus("pelkor_revision_query", {PELKOR_ERROR_PARAMETER});
        ASSERT_TRUE(Choose(r, MENU_HLP_VRS));
        EXPECT_EQ(Text(about, ABOUT_DRVR_VERSION_2), "");
        EXPECT_EQ(Text(about, ABOUT_DRVR_VERSION), "tolvar 2.1");
        // The module's query fails: an empty item and an empty driver line.
        fake::QueueStatus("tolvar_revision_query", {TOLVAR_ERROR_NOT_CONNECTED});
        ASSERT_TRUE(Choose(r, MENU_HLP_VRS));
        EXPECT_EQ(RingItems(about, ABOUT_INST_VERSION), std::vector<std::string>{""});
        EXPECT_EQ(Text(about, ABOUT_DRVR_VERSION), "");
        EXPECT_EQ(Text(about, ABOUT_DRVR_VERSION_2), "pelkor 1.9");
        // A demonstration entry asks nothing and gets an empty item.
        r->Modules[0].DriverSession = 1;
        fake::Reset();
        ASSERT_TRUE(Choose(r, MENU_HLP_VRS));
        EXPECT_EQ(fake::Names(), Names{"pelkor_revision_query"});
        EXPECT_EQ(RingItems(about, ABOUT_INST_VERSION), std::vector<std::string>{""});
    }));
    EXPECT_TRUE(Boxes().empty());  // no status of the version panel is reported
}

TEST_F(InstrumentMenu, ItemsUpToFourteenAndForeignEventsAreIgnored) {
    ASSERT_TRUE(Run([&](SessionRecord *r) {
        fake::Reset();
        r->SettingsChanged = 0;
        for (int item : {0, 2, MENU_FILE_OPEN, MENU_FILE_CLOSE, MENU_INSTR, MENU_INSTR_SEPARATOR, MENU_HLP, 77})
            MInstrCallback(r->MainMenuBar, item, nullptr, r->MainPanel);
        EXPECT_TRUE(fake::Names().empty());
        EXPECT_EQ(r->SettingsChanged, 0);
        EXPECT_TRUE(Boxes().empty());
    }));
}

}  // namespace
