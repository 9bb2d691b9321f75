// Stand-ins for the callbacks of the measurement table's controls.
#include "framework/placeholder.h"
#include "ui/callbacks.h"

// clang-format off
ZARVIK_PLACEHOLDER int FRMCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int MSRPCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int MSRTableCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int PADDCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int PMSRRCallback(int, int, int, void *, int, int) { return 0; }
ZARVIK_PLACEHOLDER int PMSRUCallback(int, int, int, void *, int, int) { return 0; }
// clang-format on
