// Stand-ins for the window, layout and signal code that the entry calls. Each is weak, so the
// real function replaces it as soon as its code is linked into the panel.
#include "framework/session.h"
#include "instrument/entry.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"

namespace {

int BareMainPanelCallback(int panel, int control, int event, void *callbackData, int, int) {
    (void)control;
    SessionRecord *record = GetSessionFromPanel(callbackData, panel);
    if (!record) return 0;
    if (event == kEvClose) {
        record->QuitRequested = 1;
        QuitUserInterface(record->EventLoopResult);
    }
    return 0;
}

}  // namespace

__attribute__((weak)) int BuildMainWindow(SessionRecord *record) {
    if (!record) return -1;
    int panel = LoadPanel(0, MAIN);
    if (panel <= 0) panel = NewPanel(0, "ЗАРВИК", 100, 100, 480, 720);
    if (panel <= 0) return panel;
    record->MainPanel = panel;
    SetPanelAttr(panel, PanelAttr::Title, record->Caption);
    SetPanelAttr(panel, PanelAttr::CallbackData, static_cast<void *>(record));
    SetPanelAttr(panel, PanelAttr::CallbackFunction, static_cast<PanelCallbackPtr>(BareMainPanelCallback));
    return DisplayPanel(panel);
}

__attribute__((weak)) void bp_FreeTree(BasePanelNode *node) { (void)node; }

__attribute__((weak)) int GenerateDemoSignal(SessionRecord *record, SignalRecord *signal, int slot) {
    (void)record;
    (void)signal;
    (void)slot;
    return 0;
}
