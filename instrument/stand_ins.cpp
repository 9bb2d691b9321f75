// Stand-ins for the window, layout and signal code that the entry calls. Each is weak, so the
// real function replaces it as soon as its code is linked into the panel.
#include "framework/session.h"
#include "instrument/entry.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"

__attribute__((weak)) void bp_FreeTree(BasePanelNode *node) { (void)node; }

__attribute__((weak)) int GenerateDemoSignal(SessionRecord *record, SignalRecord *signal, int slot) {
    (void)record;
    (void)signal;
    (void)slot;
    return 0;
}
