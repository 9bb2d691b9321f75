#pragma once
// A small helper shared by the pulse tests: a scripted event pump.

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/pulse_analysis.h"

class ScriptedPump : public PulseEventPump {
public:
    explicit ScriptedPump(std::function<void(int)> onCall = {}) : onCall_(std::move(onCall)) {
        previous_ = SetPulseEventPump(this);
    }
    ~ScriptedPump() override { SetPulseEventPump(previous_); }
    void ProcessEvents() override {
        // Counted before the callback, so the script sees 1 on the first call.
        ++calls;
        if (onCall_) onCall_(calls);
    }
    int calls = 0;

private:
    std::function<void(int)> onCall_;
    PulseEventPump *previous_;
};
