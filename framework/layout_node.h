#pragma once
// A node of the base-panel layout tree that places the panes of the main window. Panels of the
// tree carry their node (or their parent's) as callback data; the node leads to the session.
// Only the members that the session look-ups read are declared so far; the layout tree adds the
// rest.

#include <cstdint>

#include "framework/callback_tag.h"

struct SessionRecord;

struct BasePanelNode {
    int32_t Tag = kLayoutNodeTag;  // first member: the callback-data tag
    SessionRecord *Session = nullptr;
};
