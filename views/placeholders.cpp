// Stand-ins for the routines and callbacks of the views: cursors, scrolling, time base, trigger
// and channel controls, choosers, graph interaction and control panel.
#include "framework/later_routines.h"
#include "framework/placeholder.h"
#include "framework/session.h"
#include "ui/callbacks.h"
#include "views/later_routines.h"

ZARVIK_PLACEHOLDER void RefreshCursors(SessionRecord *, int) {}
ZARVIK_PLACEHOLDER void NotifyCursorsChanged(SessionRecord *, int) {}
ZARVIK_PLACEHOLDER void UpdateCursorTable(SessionRecord *, int, int, double, double) {}
ZARVIK_PLACEHOLDER void UpdateScrollBars(SessionRecord *, int) {}
ZARVIK_PLACEHOLDER int ScrolH(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int ScrolW(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER void UpdateTriggerControls(SessionRecord *) {}
ZARVIK_PLACEHOLDER void PlaceGraphCursor(SessionRecord *, int, int) {}

// clang-format off
ZARVIK_PLACEHOLDER int CursorXCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int LevelCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int MoveScrolCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int ScrolCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int crNameCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int gpGraphCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int sgDrvrCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER void MCRSCallback(int, int, void *, int) {}
ZARVIK_PLACEHOLDER void MFNCTRCallback(int, int, void *, int) {}
ZARVIK_PLACEHOLDER void MSRCCallback(int, int, void *, int) {}
ZARVIK_PLACEHOLDER void MSRCGCallback(int, int, void *, int) {}
ZARVIK_PLACEHOLDER void MSRCMCallback(int, int, void *, int) {}
ZARVIK_PLACEHOLDER void MTRGCallback(int, int, void *, int) {}
// clang-format on
