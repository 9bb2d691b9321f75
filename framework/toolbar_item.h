#pragma once
// One toolbar item as the session keeps it (its copy of a toolbar table record). Only the
// members that the busy state and the module configuration read are declared so far; the
// toolbar builder adds the template and the rest of the run-time fields.

#include <cstdint>

struct ToolbarItemDesc {
    int32_t Active = 0;   // 1 while the item is shown
    int32_t Value = 0;    // the setting that some items hold (impedance, polarity, ranges)
    int32_t Toolbar = 0;  // toolbar handle the item was inserted into (0 none)
    int32_t Index = 0;    // 1-based position in that toolbar
};
