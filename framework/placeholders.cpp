// Stand-ins for the window callbacks and the settings file of the window framework.
#include "framework/later_routines.h"
#include "framework/placeholder.h"
#include "framework/session.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"

ZARVIK_PLACEHOLDER void ReadSettings(SessionRecord *, const char *) {}

// Closing the main window ends the panel at once (without the question the window callbacks ask).
ZARVIK_PLACEHOLDER int CloseMainPanel(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvClose) return 0;
    SessionRecord *record = GetSessionFromPanel(callbackData, panel);
    if (!record) return 0;
    record->QuitRequested = 1;
    QuitUserInterface(record->EventLoopResult);
    return 0;
}

// clang-format off
ZARVIK_PLACEHOLDER int ClosePanel(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int CloseQPanel(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int MoveLRCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int bp_ClosePanelCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER void MCFGCallback(int, int, void *, int) {}
// clang-format on
