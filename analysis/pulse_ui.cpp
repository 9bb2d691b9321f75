// Binds the pulse analysis to the user-interface layer: the scans let pending events run through
// ProcessSystemEvents.
#include "analysis/pulse_ui.h"
#include "platform/ui/ui.h"

namespace {

class UiEventPump : public PulseEventPump {
public:
    void ProcessEvents() override { ProcessSystemEvents(); }
};

UiEventPump g_pump;

// Installed when the library is loaded, before any scan can run.
const bool g_installed = [] {
    SetPulseEventPump(&g_pump);
    return true;
}();

}  // namespace

// The binding, for code that replaces it for a while and puts it back.
PulseEventPump *UiPulseEventPump() { return &g_pump; }
