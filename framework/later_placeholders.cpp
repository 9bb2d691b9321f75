// Stand-ins for routines that the window framework calls and that are not written yet; each goes
// when its own code lands (a name defined twice fails the link).
#include "framework/placeholder.h"
#include "views/later_routines.h"

ZARVIK_PLACEHOLDER void RefreshCursors(SessionRecord *, int) {}
ZARVIK_PLACEHOLDER void NotifyCursorsChanged(SessionRecord *, int) {}
ZARVIK_PLACEHOLDER void UpdateScrollBars(SessionRecord *, int) {}
ZARVIK_PLACEHOLDER int ScrolH(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int ScrolW(int, int, int, void *, int, int) { return 0; }
