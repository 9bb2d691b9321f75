#pragma once
// A test that opens the panel as the host does (init and display over the simulated module, or the
// recording fake where a test links it) and acts inside its event loop, in a current directory of
// its own (so the settings file is the test's), on a 1600 x 1000 screen, on the virtual clock, with
// every box and dialog answered by `answer` and recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "drivers/visa.h"
#include "framework/session.h"
#include "instrument/entry.h"
#include "platform/clock/clock.h"
#include "platform/sysenv/sysenv.h"
#include "platform/ui/ui.h"
#include "sim/bench.h"
#include "tests/support/panel_fixtures.h"

namespace test_support {

// Lets a run the scenario started (and whatever it posts) finish: bounded by real time, not by a
// count of empty event passes, so that a long record on a loaded machine is still read and drawn
// before the checks.
inline void SettleRunLoop(SessionRecord *r) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (r->RunLoopActive.load() && std::chrono::steady_clock::now() < deadline) ProcessSystemEvents();
    ProcessSystemEvents();
}

class WindowSession : public ::testing::Test {
protected:
    void SetUp() override {
        previousDir = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() / ("zarvik_window_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The companion library beside the settings file, as the host's folder has it.
        const std::filesystem::path lib = std::filesystem::path(GetProjectDir()) / "libtolvar_math.so";
        if (std::filesystem::exists(lib)) std::filesystem::create_symlink(lib, dir / "libtolvar_math.so");
        std::filesystem::current_path(dir);
        UiEnsureApplication();
        SetScreenAreas({UiArea{0, 0, 1000, 1600}});
        ClockUseVirtual(true);
        ClearPopupHistory();
        SetPopupHook([this](const UiPopup &p) { return answer ? answer(p) : UiPopupAnswer{}; });
    }
    void TearDown() override {
        SetPopupHook(nullptr);
        ClockUseVirtual(false);
        SetScreenAreas({});
        std::filesystem::current_path(previousDir);
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir, ec);
    }

    // Opens the panel on the simulated bench, runs the scenario inside its event loop and closes
    // the panel afterwards, unless the scenario ended it. True when the display call returned 0.
    bool Run(const std::function<void(SessionRecord *)> &scenario, int language = -1) {
        SimConfigure(sim::DefaultBench());
        ViSession rm = 0, carrier = 0;
        if (OpenSimulatedCarrier(&carrier, &rm) != VI_SUCCESS) return false;
        void *handle = nullptr;
        if (EntryInit(carrier, 1, 0, 0, &handle) != 0 || !handle) return false;
        if (language >= 0) static_cast<SessionRecord *>(handle)->LanguageFlag = language;
        ended = false;
        PostDeferredCall([&] {
            SessionRecord *r = static_cast<SessionRecord *>(handle);
            scenario(r);
            ProcessSystemEvents();
            if (r->QuitRequested) ended = true;
            else EntryClose(&handle);
        });
        const int32_t result = EntryDisplay(handle);
        viClose(carrier);
        viClose(rm);
        return result == 0;
    }

    // The boxes shown, without the one about the companion library when it is not found.
    std::vector<UiPopup> Boxes() const {
        std::vector<UiPopup> out;
        for (const UiPopup &p : PopupHistory())
            if ((p.kind == UiPopupKind::Message || p.kind == UiPopupKind::Question) &&
                p.text.find("libtolvar_math") == std::string::npos)
                out.push_back(p);
        return out;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const UiPopup &p : Boxes()) out.push_back(p.text);
        return out;
    }
    // Answers the next questions with the second button ("Нет" / "Cancel").
    static UiPopupAnswer Decline(const UiPopup &) {
        UiPopupAnswer a;
        a.press = UiPopupAnswer::Button;
        a.button = 2;
        return a;
    }

    std::filesystem::path dir, previousDir;
    std::function<UiPopupAnswer(const UiPopup &)> answer;
    bool ended = false;  // the scenario ended the display itself (a confirmed quit)
};

}  // namespace test_support
