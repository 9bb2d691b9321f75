// Stand-ins for the callbacks that only toolbar items name (framework/toolbar_callbacks.h).
#include "framework/placeholder.h"
#include "framework/toolbar_callbacks.h"

// clang-format off
ZARVIK_PLACEHOLDER int ARMGCallback(int, int, int, void *, int, int) { return 0; }
// clang-format on
