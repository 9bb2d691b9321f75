// Stand-ins for routines that the window framework calls and that are not written yet; each goes
// when its own code lands (a name defined twice fails the link).
#include "framework/placeholder.h"
#include "views/later_routines.h"

ZARVIK_PLACEHOLDER void RefreshCursors(SessionRecord *, int) {}
ZARVIK_PLACEHOLDER void NotifyCursorsChanged(SessionRecord *, int) {}
ZARVIK_PLACEHOLDER void UpdateScrollBars(SessionRecord *, int) {}
ZARVIK_PLACEHOLDER int ScrolH(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int ScrolW(int, int, int, void *, int, int) { return 0; }

#include "framework/later_routines.h"

ZARVIK_PLACEHOLDER void ReadSettings(SessionRecord *, const char *) {}
ZARVIK_PLACEHOLDER void BuildTestTree(SessionRecord *) {}
ZARVIK_PLACEHOLDER void ApplyTimebase(SessionRecord *) {}
ZARVIK_PLACEHOLDER void UpdateTriggerControls(SessionRecord *) {}

#include "framework/session.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"

// Closing the main window ends the panel at once (without the question the window callbacks ask).
ZARVIK_PLACEHOLDER int CloseMainPanel(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvClose) return 0;
    SessionRecord *record = GetSessionFromPanel(callbackData, panel);
    if (!record) return 0;
    record->QuitRequested = 1;
    QuitUserInterface(record->EventLoopResult);
    return 0;
}
