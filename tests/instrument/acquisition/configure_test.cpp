#include <cstring>
#include <functional>

#include "drivers/tolvar_32.h"
#include "fixture.h"
#include "instrument/module_config.h"
#include "views/panel_config.h"

namespace {

using Names = std::vector<std::string>;
const Names kInputs = {"tolvar_configInput", "tolvar_configInput_Q", "tolvar_configFncDidgit"};
Names Join(Names a, const Names &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const Names kProgramModule = {"tolvar_configMode",    "tolvar_configTime",     "tolvar_configTrigger",
                              "tolvar_configInputEx", "tolvar_configBaseFreq", "tolvar_config"};
const Names kEventModule = {"tolvar_configMode",    "tolvar_configTime",    "tolvar_configEvents",
                            "tolvar_configTrigger", "tolvar_configInputEx", "tolvar_configBaseFreq",
                            "tolvar_config"};

using ConfigureModulesTest = FakeSession;

TEST_F(ConfigureModulesTest, ProgramSourceSendsInputsThenTheModule) {
    r->MainItems[kMainItemStartImpedance].Value = 1;
    r->Config.TestMode = 1;
    EXPECT_EQ(ConfigureModules(r), 0);
    EXPECT_EQ(fake::Names(), Join(kInputs, kProgramModule));
    const std::vector<fake::Call> &calls = fake::Calls();
    // After the session, input and enable flag come the fixture's coupling 1, impedance 0,
    // bandwidth 2, range 2.5 and offset 0.1.
    EXPECT_EQ(calls[0].Text(), "tolvar_configInput(512, 0, 1, 1, 0, 2, *=2.5, *=0.1) = 0");
    EXPECT_EQ(calls[2].Text(), "tolvar_configFncDidgit(512, 0, 0) = 0");
    EXPECT_EQ(calls[3].Text(), "tolvar_configMode(512, 1) = 0");
    // The window is the interval times the points: 2e-10 × 1024 = 2.048e-07.
    EXPECT_EQ(calls[4].Text(), "tolvar_configTime(512, *=2e-10, *=2.048e-07, *=0) = 0");
    EXPECT_EQ(calls[5].Text(), "tolvar_configTrigger(512, 0, 0) = 0");
    EXPECT_EQ(calls[6].Text(), "tolvar_configInputEx(512, 1) = 0");
    EXPECT_EQ(calls[7].Text(), "tolvar_configBaseFreq(512, 0) = 0");
    EXPECT_EQ(r->SettingsChanged, 0);
    EXPECT_TRUE(PopupHistory().empty());
}

TEST_F(ConfigureModulesTest, DriverValuesReplaceThePanels) {
    // Each queued value differs from what the fixture set, so a field that was not copied back
    // fails its check. Input settings return through the separate query, times through the
    // arguments of tolvar_configTime itself.
    fake::QueueValue("tolvar_configInput_Q", "range", {10.0});
    fake::QueueValue("tolvar_configInput_Q", "offset", {-0.5});
    fake::QueueValue("tolvar_configInput_Q", "coupling", {0});
    fake::QueueValue("tolvar_configInput_Q", "impedance", {1});
    fake::QueueValue("tolvar_configInput_Q", "bandwidth", {4});
    fake::QueueValue("tolvar_configTime", "interval", {4e-10});
    fake::QueueValue("tolvar_configTime", "window", {4.096e-7});
    fake::QueueValue("tolvar_configTime", "triggerTime", {1.28e-8});
    EXPECT_EQ(ConfigureModules(r), 0);
    const SignalRecord &c1 = r->Signals[0][0];
    EXPECT_EQ(c1.Range, 10.0);
    EXPECT_EQ(c1.Channel->ZeroOffset, -0.5);
    EXPECT_EQ(c1.Channel->Coupling, 0);
    EXPECT_EQ(c1.Channel->Impedance, 1);
    EXPECT_EQ(c1.Channel->Bandwidth, 4);
    EXPECT_EQ(r->Config.Timebases[0].SampleInterval, 4e-10);
    EXPECT_EQ(r->Config.Timebases[0].WindowLength, 4.096e-7);
    EXPECT_EQ(r->Config.Timebases[0].TriggerPosition, 1.28e-8);
}

TEST_F(ConfigureModulesTest, EdgeFilterSetsTheEventParameter) {
    struct Case {
        int16_t filter;
        const char *events;
        double parameter;
    };
    const Case cases[] = {
        {0, "tolvar_configEvents(512, 1, 0, 1, 0, 0, *=0, *=0.3) = 0", 0.0},
        {1, "tolvar_configEvents(512, 1, 0, 1, 0, 0, *=2.5e-08, *=0.3) = 0", 2.5e-8},
        {2, "tolvar_configEvents(512, 1, 0, 1, 0, 0, *=-1, *=0.3) = 0", -1.0},
    };
    for (const Case &c : cases) {
        // SettingsChanged is 0 after the first pass, yet the full sequence is expected again:
        // ConfigureModules does not consult the flag, ArmModules does.
        fake::Reset();
        // Sources count inputs from 1 and the driver from 0, so the log shows 1.
        r->Config.TriggerSource = 2;
        r->Config.TriggerSlope = 1;
        r->Config.TriggerEvent = 0;
        r->Config.TriggerFilter = c.filter;
        r->Config.TriggerLevel1 = 0.3;
        r->Config.DurationThreshold1 = 2.5e-8;
        // A marker that matches no expected result, so each filter has to overwrite it: filter 0
        // gives 0, filter 1 gives DurationThreshold1 and filter 2 gives -1.
        r->Config.EventParameter = 123.0;
        EXPECT_EQ(ConfigureModules(r), 0);
        EXPECT_EQ(fake::Names(), Join(kInputs, kEventModule));
        EXPECT_EQ(Texts("tolvar_configEvents"), Names{c.events});
        EXPECT_EQ(Texts("tolvar_configTrigger"), Names{"tolvar_configTrigger(512, 1, 0) = 0"});
        // The value sent is the one a saved configuration holds.
        uint8_t bytes[kPanelConfigSize];
        EncodePanelConfig(r->Config, bytes);
        double saved = 0;
        // The event parameter sits at byte 0x40 of the encoded configuration. memcpy reads it
        // without relying on the alignment of the byte array.
        std::memcpy(&saved, bytes + 0x40, 8);
        EXPECT_EQ(saved, c.parameter);
    }
    // Another event kind leaves the parameter as the operator set it.
    fake::Reset();
    // The filter is still 2 from the last case. Sending 7e-09 rather than -1 shows that the filter
    // rule applies to event kind 0 and not to this one.
    r->Config.TriggerEvent = 3;
    r->Config.EventParameter = 7e-9;
    ConfigureModules(r);
    EXPECT_EQ(Texts("tolvar_configEvents"), Names{"tolvar_configEvents(512, 1, 3, 1, 0, 0, *=7e-09, *=0.3) = 0"});
}

TEST_F(ConfigureModulesTest, GreaterThanModeForcesTheSecondThreshold) {
    r->Config.DurationMode = 1;
    r->Config.DurationThreshold2 = 5e-6;
    ConfigureModules(r);
    // Mode 1 has no upper bound of its own, so the second threshold is overwritten with 2.0. Mode
    // 2 keeps the 5e-6 that was set.
    EXPECT_EQ(r->Config.DurationThreshold2, 2.0);
    r->Config.DurationMode = 2;
    r->Config.DurationThreshold2 = 5e-6;
    ConfigureModules(r);
    EXPECT_EQ(r->Config.DurationThreshold2, 5e-6);
}

TEST_F(ConfigureModulesTest, MasterAndReferenceSources) {
    r->ModuleCount = 2;
    r->Modules[1].DriverSession = kSession2;
    r->Modules[1].InUse = 1;
    r->Modules[1].DisplayName = "second";
    r->Config.TriggerSource = 1;
    r->Config.TriggerLevel1 = 0.5;
    struct Case {
        int16_t master, referenceSource, referenceMode;
        Names events, trigger, baseFreq;
    };
    const Case cases[] = {
        {1,
         0,
         2,
         {"tolvar_configEvents(512, 0, 0, 0, 0, 0, *=0, *=0.5) = 0",
          "tolvar_configEvents(768, 0, 0, 0, 0, 0, null, *=1) = 0"},
         {"tolvar_configTrigger(512, 1, 1) = 0", "tolvar_configTrigger(768, 1, 0) = 0"},
         {"tolvar_configBaseFreq(512, 2) = 0", "tolvar_configBaseFreq(768, 2) = 0"}},
        {2,
         2,
         3,
         {"tolvar_configEvents(512, 0, 0, 0, 0, 0, null, *=1) = 0",
          "tolvar_configEvents(768, 0, 0, 0, 0, 0, *=0, *=0.5) = 0"},
         {"tolvar_configTrigger(512, 1, 0) = 0", "tolvar_configTrigger(768, 1, 1) = 0"},
         {"tolvar_configBaseFreq(512, 3) = 0", "tolvar_configBaseFreq(768, 1) = 0"}},
        // A master past the modules counts as none.
        {4,
         1,
         0,
         {"tolvar_configEvents(512, 0, 0, 0, 0, 0, *=0, *=0.5) = 0",
          "tolvar_configEvents(768, 0, 0, 0, 0, 0, *=0, *=0.5) = 0"},
         {"tolvar_configTrigger(512, 1, 0) = 0", "tolvar_configTrigger(768, 1, 0) = 0"},
         {"tolvar_configBaseFreq(512, 1) = 0", "tolvar_configBaseFreq(768, 0) = 0"}},
    };
    for (const Case &c : cases) {
        fake::Reset();
        r->Config.MasterModule = c.master;
        r->Config.ReferenceSource = c.referenceSource;
        r->Config.ReferenceMode = c.referenceMode;
        EXPECT_EQ(ConfigureModules(r), 0) << c.master;
        EXPECT_EQ(Texts("tolvar_configEvents"), c.events) << c.master;
        EXPECT_EQ(Texts("tolvar_configTrigger"), c.trigger) << c.master;
        EXPECT_EQ(Texts("tolvar_configBaseFreq"), c.baseFreq) << c.master;
    }
}

TEST_F(ConfigureModulesTest, DigitalFilterFollowsTheSlotSwitch) {
    // The frequency comes from the channel's DigitalFilter of 5e6. With the switch off the same
    // call sends 0.
    r->ViewRecords[0].Slots[0].DigitalFilterOn = 1;
    ConfigureModules(r);
    EXPECT_EQ(Texts("tolvar_configFncDidgit"), Names{"tolvar_configFncDidgit(512, 0, 5000000) = 0"});
}

TEST_F(ConfigureModulesTest, FailuresEndTheConfigurationByTheDriverCallRule) {
    struct Case {
        const char *call;
        int32_t status;
        size_t boxes;
        Names tail;  // the log from the failing call on
    };
    const Case cases[] = {
        {"tolvar_configTime", TOLVAR_ERROR_PARAMETER, 1, {"tolvar_configTime", "tolvar_error_message"}},
        {"tolvar_configMode", 5, 1, {"tolvar_configMode", "tolvar_error_message"}},  // a warning fails too
        {"tolvar_config", -1, 0, {"tolvar_config"}},                                 // -1 is never shown
        {"tolvar_configInput_Q", TOLVAR_ERROR_PARAMETER, 1, {"tolvar_configInput_Q", "tolvar_error_message"}},
    };
    for (const Case &c : cases) {
        fake::Reset();
        ClearPopupHistory();
        r->SettingsChanged = 1;
        fake::QueueStatus(c.call, {c.status});
        fake::SetText("tolvar_error_message", "message", "bad value");
        EXPECT_EQ(ConfigureModules(r), c.status) << c.call;
        EXPECT_EQ(r->LastDriverStatus, c.status);
        EXPECT_EQ(r->SettingsChanged, 1) << c.call;
        const Names names = fake::Names();
        ASSERT_GE(names.size(), c.tail.size());
        EXPECT_EQ(Names(names.end() - static_cast<long>(c.tail.size()), names.end()), c.tail) << c.call;
        ASSERT_EQ(PopupHistory().size(), c.boxes) << c.call;
        if (c.boxes) {
            EXPECT_EQ(PopupHistory()[0].title, "ЗАРВИК");
            EXPECT_EQ(PopupHistory()[0].text,
                      std::string("ЗАРВИК мез.№ 1 ") +
                          (std::strcmp(c.call, "tolvar_configInput_Q") ? c.call : "tolvar_configInput") +
                          ": bad value");
            EXPECT_EQ(fake::CallsOf("tolvar_error_message")[0].args[0], "512");
        }
    }
}

TEST_F(ConfigureModulesTest, NoCallForPlaceholderSessionsOrModulesNotInUse) {
    // Sessions 0 and 1 are not real driver handles, so even a module in use gets no call through
    // them.
    for (uint32_t session : {0u, 1u}) {
        fake::Reset();
        r->Modules[0].DriverSession = session;
        EXPECT_EQ(ConfigureModules(r), 0);
        EXPECT_TRUE(fake::Names().empty()) << session;
    }
    fake::Reset();
    r->Modules[0].DriverSession = kSession;
    // InUse governs the module calls alone; the input settings of a signal in view 0 are still
    // sent.
    r->Modules[0].InUse = 0;
    ConfigureModules(r);
    EXPECT_EQ(fake::Names(), kInputs);
    // Without a channel signal in view 0 only the modules are configured.
    fake::Reset();
    r->Modules[0].InUse = 1;
    r->ViewRecords[0].SlotCount = 0;
    ConfigureModules(r);
    EXPECT_EQ(fake::Names(), kProgramModule);
}

TEST_F(ConfigureModulesTest, EnableAndDisableSwitchTheInput) {
    SignalRecord &c1 = r->Signals[0][0];
    // Enabling is completed by tolvar_config, while disabling sends just the input call. Range and
    // offset go as null in both.
    EXPECT_EQ(EnableChannelInput(r, &c1), 0);
    EXPECT_EQ(fake::Log(), "tolvar_configInput(512, 0, 1, 0, 0, 0, null, null) = 0\ntolvar_config(512) = 0\n");
    fake::Reset();
    DisableChannelInput(r, &c1);
    EXPECT_EQ(fake::Log(), "tolvar_configInput(512, 0, 0, 0, 0, 0, null, null) = 0\n");
    fake::Reset();
    fake::QueueStatus("tolvar_configInput", {TOLVAR_ERROR_IMPEDANCE});
    EXPECT_EQ(EnableChannelInput(r, &c1), TOLVAR_ERROR_IMPEDANCE);
    EXPECT_EQ(fake::Names(), (Names{"tolvar_configInput", "tolvar_error_message"}));
    EXPECT_EQ(PopupHistory().size(), 1u);
    fake::Reset();
    // Status -1 is returned but not shown, so the count stays at the one box from the impedance
    // failure above.
    fake::QueueStatus("tolvar_config", {-1});
    EXPECT_EQ(EnableChannelInput(r, &c1), -1);
    EXPECT_EQ(PopupHistory().size(), 1u);
    fake::Reset();
    r->Modules[0].DriverSession = 1;
    EXPECT_EQ(EnableChannelInput(r, &c1), 0);
    DisableChannelInput(r, &c1);
    EXPECT_TRUE(fake::Names().empty());
}

}  // namespace
