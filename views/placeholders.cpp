// Stand-ins for the routines and callbacks of the views: cursors, scrolling, time base, trigger
// and channel controls, choosers, graph interaction and control panel.
#include "framework/later_routines.h"
#include "framework/placeholder.h"
#include "framework/session.h"
#include "ui/callbacks.h"
#include "views/later_routines.h"

ZARVIK_PLACEHOLDER void UpdateScrollBars(SessionRecord *, int) {}
ZARVIK_PLACEHOLDER int ScrolH(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int ScrolW(int, int, int, void *, int, int) { return 0; }

// clang-format off
ZARVIK_PLACEHOLDER int MoveScrolCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int ScrolCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int gpGraphCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int sgDrvrCallback(int, int, int, void *, int, int) { return 0; }
// clang-format on
