// Stand-ins for the routines and callbacks of the instrument: the instrument menu, the generator
// table, the self-test tree and the calibrations.
#include "framework/later_routines.h"
#include "framework/placeholder.h"
#include "ui/callbacks.h"

ZARVIK_PLACEHOLDER void BuildTestTree(SessionRecord *) {}

// clang-format off
ZARVIK_PLACEHOLDER int CGnrCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int ClbrG1Callback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int ClbrG2Callback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int GUCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int GUK2Callback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int GUopmCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int IGnrCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int KGCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int MCbrCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int MGnrCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int RstGnrCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int cbACPCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int cbFNCCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int cbLCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int gnrOpenCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int gnrSaveCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER void MInstrCallback(int, int, void *, int) {}
// clang-format on
