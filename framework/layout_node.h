#pragma once
// A node of the base-panel layout tree that places the panes of the main window: a leaf, a
// column (children top to bottom), a row (children side by side), a tab container (each child a
// page) or a floating pane over its parent. Panels of the tree carry their node (or their
// parent's) as callback data; the node leads to the session.

#include <cstdint>
#include <string>

#include "framework/callback_tag.h"
#include "platform/ui/ui.h"

struct SessionRecord;
struct ToolbarItemDesc;

enum LayoutNodeKind : int32_t {
    LayoutFloating = -1,
    LayoutLeaf = 0,
    LayoutColumn = 1,
    LayoutRow = 2,
    LayoutTabs = 3,
};

inline constexpr int kLayoutMaxChildren = 10;
inline constexpr int kLayoutMaxFloating = 10;

struct BasePanelNode {
    int32_t Tag = kLayoutNodeTag;  // first member: the callback-data tag
    int32_t Kind = LayoutLeaf;
    int32_t Visible = 0;  // a container's own flag follows its children
    SessionRecord *Session = nullptr;
    BasePanelNode *Root = nullptr;  // the root points to itself
    BasePanelNode *Parent = nullptr;
    int32_t Panel = 0;
    int32_t ToolbarHost = 0;                   // host panel of the pane's toolbar, narrowed for the close button
    int32_t CloseButton = 0;                   // control on Panel
    PanelCallbackPtr SavedCallback = nullptr;  // the panel's own callback as loaded
    void *SavedCallbackData = nullptr;
    int32_t TabControl = 0;
    double Weight = 0;      // share of the free space among the siblings
    double WeightSum = 0;   // of the visible children that take no fixed size
    double FixedSum = 0;    // fixed heights (column) or widths (row) of the visible fixed children
    int32_t TopMargin = 0;  // pixels left free at the top (toolbar strip, menu bar)
    int32_t LeftMargin = 0;
    int32_t AskedHeight = 0, AskedWidth = 0;
    int32_t ParentTopMargin = 0;
    int32_t FixedHeight = 0, FixedWidth = 0;  // 0 by weight, 1 own size, >= 2 that many pixels
    int32_t Height = 0, Width = 0, Top = 0, Left = 0;
    int32_t AbsTop = 0, AbsLeft = 0;  // within the root
    int32_t TitleShown = 0;           // a 20-pixel title bar above the client area
    std::string Title;
    int32_t TabImage = 0;  // picture of panel IMAGES on the node's tab
    int32_t Index = 0;     // place among the parent's children, or tab page index
    int32_t ChildCount = 0;
    BasePanelNode *Children[kLayoutMaxChildren] = {};
    int32_t FloatingCount = 0;
    BasePanelNode *Floating[kLayoutMaxFloating] = {};
    int32_t VisibleCount = 0;
    ToolbarItemDesc *Items[3] = {};  // item runs whose toolbars and pop-ups the node owns
    int32_t ItemCounts[3] = {};
};
