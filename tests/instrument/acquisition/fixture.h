#pragma once
// A session with one module in use and channel signal C1 (input 1) in the oscillogram, over the
// recording fake.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/session.h"
#include "instrument/module.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "sim/fake.h"
#include "tests/support/panel_fixtures.h"

constexpr uint32_t kSession = 0x200;   // 512 in the fake's log
constexpr uint32_t kSession2 = 0x300;  // 768

class FakeSession : public ::testing::Test {
protected:
    struct RecordDeleter {
        void operator()(SessionRecord *r) const { FreeSessionRecord(r); }
    };
    std::unique_ptr<SessionRecord, RecordDeleter> holder{NewSessionRecord()};
    SessionRecord *r = holder.get();
    std::vector<std::vector<double>> buffers;

    void SetUp() override {
        fake::Reset();
        UiEnsureApplication();
        ClockUseVirtual(true);
        ClearPopupHistory();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        r->ModuleCount = 1;
        ModuleEntry &m = r->Modules[0];
        m.TypeCode = 45;
        m.DriverSession = kSession;
        m.InUse = 1;
        m.DisplayName = "ЗАРВИК мез.№ 1";
        r->RunningFlag = 1;
        r->SettingsChanged = 1;
        AddChannel(0, 0, 0);
    }
    void TearDown() override {
        for (auto &signals : r->Signals)
            for (SignalRecord &s : signals)
                if (s.Stores[0].Buffer) s.Stores[0].Buffer = nullptr;  // owned by `buffers`
        SetPopupHook(nullptr);
        ClockUseVirtual(false);
    }
    // Channel signal Cn (index) on input `input` of module `module`, placed in the next slot of
    // view 0, with a memory buffer of `points` doubles (0: none).
    SignalRecord &AddChannel(int index, int input, int module, size_t points = 1024) {
        double *buffer = nullptr;
        if (points) buffer = buffers.emplace_back(points, 0.0).data();
        SignalRecord &signal = test_support::AddChannelSignal(r, index, input, module, buffer);
        ChannelSource &s = *signal.Channel;
        s.Coupling = 1;
        s.Impedance = 0;
        s.Bandwidth = 2;
        s.ZeroOffset = 0.1;
        s.DigitalFilter = 5e6;
        return signal;
    }
    // The working directory, with the swap-file names that the signal storage gives the named
    // channel signals there.
    void UseWorkingDirectory(const std::string &dir) {
        r->WorkingDirectory = dir;
        for (SignalRecord &s : r->Signals[SignalTypeC]) {
            if (s.Name.empty()) continue;
            s.Stores[kStoreWaveform].DataPath = dir + "/" + s.Name + ".wfm";
            s.Stores[kStoreWaveform].OverviewPath = dir + "/" + s.Name + "_o.wfm";
        }
    }
    std::vector<std::string> Texts(const std::string &name) {
        std::vector<std::string> out;
        for (const fake::Call &c : fake::CallsOf(name)) out.push_back(c.Text());
        return out;
    }
};
