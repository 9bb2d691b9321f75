// Stand-ins for the routines and callbacks of the instrument: the generator table and the
// self-test tree.
#include "framework/later_routines.h"
#include "framework/placeholder.h"
#include "ui/callbacks.h"

ZARVIK_PLACEHOLDER void BuildTestTree(SessionRecord *) {}

// clang-format off
ZARVIK_PLACEHOLDER int CGnrCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int IGnrCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int MGnrCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int RstGnrCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int gnrOpenCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int gnrSaveCallback(int, int, int, void *, int, int) { return 0; }
// clang-format on
