#include "framework/layout_tree.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

#include "framework/toolbar_item.h"
#include "ui/callbacks.h"

namespace {

// Not owned; null selects the implementation on the user-interface layer.
LayoutPanels *g_panels = nullptr;

constexpr int kTitleHeight = kTitleBarHeight;  // a shown title bar lies above the client area
constexpr int kGap = 2;                        // between neighbouring panes
constexpr int kMinDragSize = 100;              // an operator drag leaves a pane at least this size

// Halves round away from zero, so 150.5 becomes 151.
int RoundToInt(double x) { return static_cast<int>(std::lround(x)); }

BasePanelNode *NodeFrom(void *data) {
    // The tag is the node's first member, so it can be read before the cast. Callback data must
    // therefore be null or point to at least a readable int32_t; data with another tag is refused.
    if (!data || *static_cast<int32_t *>(data) != kLayoutNodeTag) return nullptr;
    return static_cast<BasePanelNode *>(data);
}

// Only the size along the container's direction counts: a child with a fixed width is still
// flexible in a column.
bool IsFlexible(const BasePanelNode *parent, const BasePanelNode *child) {
    if (parent->Kind == LayoutColumn) return child->FixedHeight == 0;
    if (parent->Kind == LayoutRow) return child->FixedWidth == 0;
    return true;
}

// Adds a visible child to its parent's sums, as creation and recounting both do.
void AddToSums(BasePanelNode *parent, const BasePanelNode *child) {
    if (parent->Kind == LayoutColumn) {
        if (child->FixedHeight == 0) parent->WeightSum += child->Weight;
        else parent->FixedSum += child->Height;
    } else if (parent->Kind == LayoutRow) {
        if (child->FixedWidth == 0) parent->WeightSum += child->Weight;
        else parent->FixedSum += child->Width;
    } else {
        parent->WeightSum += child->Weight;
    }
    ++parent->VisibleCount;
}

// Counts the children afresh instead of using VisibleCount, because that also includes floating
// panes, which need no gap in a column or row.
int VisibleChildren(const BasePanelNode *node) {
    int n = 0;
    for (int i = 0; i < node->ChildCount; ++i) n += node->Children[i]->Visible != 0;
    return n;
}

int FlexibleVisibleChildren(const BasePanelNode *node) {
    int n = 0;
    for (int i = 0; i < node->ChildCount; ++i) n += node->Children[i]->Visible && IsFlexible(node, node->Children[i]);
    return n;
}

// A child's share of the free space; with a weight sum of 0 the flexible children share equally.
int Share(const BasePanelNode *parent, const BasePanelNode *child, double free) {
    // With 500 pixels free, weight 1 out of a sum of 4 gets 125. Each share is rounded by itself,
    // so the total can miss the free space slightly: three equal shares of 100 give 99.
    if (parent->WeightSum > 0) return RoundToInt(free * child->Weight / parent->WeightSum);
    const int n = FlexibleVisibleChildren(parent);
    return n > 0 ? RoundToInt(free / n) : 0;
}

// Places a child's panel and tells a leaf whose size changed through its own callback, as if the
// operator had sized it: code-set geometry raises no events on its own.
void PlaceChild(BasePanelNode *child, int top, int left, int height, int width) {
    LayoutPanels &p = CurrentLayoutPanels();
    height = std::max(1, height);
    width = std::max(1, width);
    // Compared before the fields are overwritten below, since the old size is lost afterwards.
    const bool resized = height != child->Height || width != child->Width;
    child->Top = top;
    child->Left = left;
    child->Height = height;
    child->Width = width;
    p.SetGeometry(child->Panel, top, left, height, width);
    // From here on the panel's events reach the tree with the child itself as data; the pane's own
    // callback stays in SavedCallback.
    p.SetCallback(child->Panel, bp_pBaseCallback, child);
    p.Display(child->Panel);
    // The child's new size is already stored, which the nested layout depends on.
    if (child->ChildCount > 0 || child->Kind == LayoutTabs) bp_Layout(child);
    bp_PlaceCloseButton(child);
    // The pane's callback gets the node as its data here, not SavedCallbackData.
    if (resized && child->ChildCount == 0 && child->SavedCallback)
        child->SavedCallback(child->Panel, 0, kEvPanelSize, child, 0, 0);
}

// Walks down the children with a running top; each visible child takes the full available width,
// and its height comes from its fixed size or its weight.
void PlaceColumn(BasePanelNode *node, int availHeight, int availWidth) {
    LayoutPanels &p = CurrentLayoutPanels();
    const int visible = VisibleChildren(node);
    bool first = true;
    int top = node->TopMargin;
    for (int i = 0; i < node->ChildCount; ++i) {
        BasePanelNode *c = node->Children[i];
        if (!c->Visible) {
            // This is where a pane is really hidden after its Visible flag was cleared; it takes
            // neither space nor a gap.
            p.Hide(c->Panel);
            continue;
        }
        // A title bar lies above the client area, so the first visible pane starts lower to leave
        // room for it.
        if (first && c->TitleShown) top += kTitleHeight;
        first = false;
        int height = c->Height;
        if (c->FixedHeight >= 2) height = c->FixedHeight;
        if (c->FixedHeight == 0) {
            // Without titles, three visible panes in 604 pixels with FixedSum 100 leave 604 - 100
            // - 2 * 2 = 500. Weights 1 and 3 then get 125 and 375, which fills the height exactly.
            const double free = availHeight - node->FixedSum - (c->TitleShown * kTitleHeight + kGap) * (visible - 1);
            height = std::max(1, Share(node, c, free));
        }
        // The absolute place must be set before PlaceChild, because a nested layout adds its own
        // children's offsets to it.
        c->AbsTop = node->AbsTop + top;
        c->AbsLeft = node->AbsLeft;
        PlaceChild(c, top, node->LeftMargin, height, availWidth);
        // PlaceChild has just stored the final height, with its minimum of 1, so the next pane
        // follows the real size.
        top += c->Height + kGap + (c->TitleShown ? kTitleHeight : 0);
    }
}

// The counterpart of PlaceColumn with a running left edge; each visible child takes the full
// available height, and title bars play no part in the sums.
void PlaceRow(BasePanelNode *node, int availHeight, int availWidth) {
    LayoutPanels &p = CurrentLayoutPanels();
    const int visible = VisibleChildren(node);
    int left = node->LeftMargin;
    for (int i = 0; i < node->ChildCount; ++i) {
        BasePanelNode *c = node->Children[i];
        if (!c->Visible) {
            p.Hide(c->Panel);
            continue;
        }
        int width = c->Width;
        if (c->FixedWidth >= 2) width = c->FixedWidth;
        if (c->FixedWidth == 0) {
            // One gap fewer than there are visible panes: three panes need 2 * 3 - 2 = 4 pixels.
            const double free = availWidth - node->FixedSum - (kGap * visible - kGap);
            width = std::max(1, Share(node, c, free));
        }
        c->AbsLeft = node->AbsLeft + left;
        c->AbsTop = node->AbsTop + node->TopMargin;
        PlaceChild(c, node->TopMargin, left, availHeight, width);
        left += c->Width + kGap;
    }
}

// Gives the tab control its rectangle and stores a size in each page's node without setting the
// page panels' geometry. Pages with children are laid out inside that size. Unlike PlaceChild, it
// sends leaves no size event.
void PlaceTabPages(BasePanelNode *node, int availHeight, int availWidth) {
    LayoutPanels &p = CurrentLayoutPanels();
    if (node->TabControl)
        p.PlaceTabControl(node->Panel, node->TabControl, node->TopMargin, node->LeftMargin, availHeight, availWidth);
    // Without a tab control the tabs count as lying at the top.
    const UiTabPosition position = node->TabControl ? p.TabPosition(node->Panel, node->TabControl) : UiTabPosition::Top;
    for (int i = 0; i < node->ChildCount; ++i) {
        BasePanelNode *c = node->Children[i];
        c->Top = node->TopMargin;
        c->Left = node->LeftMargin;
        c->Height = availHeight;
        c->Width = availWidth;
        if (position == UiTabPosition::Left) c->Width -= node->LeftMargin;
        if (position == UiTabPosition::Top) c->Height -= node->TopMargin;
        c->Height = std::max(1, c->Height);
        c->Width = std::max(1, c->Width);
        c->AbsTop = node->AbsTop + node->TopMargin;
        c->AbsLeft = node->AbsLeft + node->LeftMargin;
        if (c->ChildCount > 0) bp_Layout(c);
        bp_PlaceCloseButton(c);
    }
    // Selects the page that is active already, so a layout does not switch pages.
    if (node->TabControl) p.SetActivePage(node->Panel, node->TabControl, p.ActivePage(node->Panel, node->TabControl));
}

// Undoes an operator's move or sizing by setting the rectangle still stored in the node.
void PutBack(BasePanelNode *node) {
    CurrentLayoutPanels().SetGeometry(node->Panel, node->Top, node->Left, node->Height, node->Width);
}

// Searches from the node in steps of +1 or -1 and skips hidden panes; null means that the node is
// the last visible one on that side. The node needs a parent, and its Index must match its place
// in Children.
BasePanelNode *VisibleSibling(BasePanelNode *node, int step) {
    BasePanelNode *parent = node->Parent;
    for (int i = node->Index + step; i >= 0 && i < parent->ChildCount; i += step)
        if (parent->Children[i]->Visible) return parent->Children[i];
    return nullptr;
}

// An operator drag of one edge of a child of a row (horizontal) or a column: weight moves
// between the child and the neighbour on the dragged side.
void DragEdge(BasePanelNode *node, bool horizontal, int top, int left, int height, int width) {
    const int oldSize = horizontal ? node->Width : node->Height;
    int newSize = std::max(kMinDragSize, horizontal ? width : height);
    // If the near edge has not moved, the right or bottom edge was dragged and the next pane gives
    // or takes the space; otherwise the previous one does.
    const bool farEdge = horizontal ? left == node->Left : top == node->Top;
    BasePanelNode *neighbour = VisibleSibling(node, farEdge ? 1 : -1);
    const auto fixed = [&](const BasePanelNode *n) { return horizontal ? n->FixedWidth != 0 : n->FixedHeight != 0; };
    // Weight can only move between two flexible panes. The old size is also the divisor below, so
    // it must be positive.
    if (!neighbour || fixed(node) || fixed(neighbour) || oldSize <= 0) {
        PutBack(node);
        return;
    }
    // The neighbour keeps at least the same minimum.
    const int neighbourSize = horizontal ? neighbour->Width : neighbour->Height;
    // For panes of 300 and 200 pixels the limit is 300 + 200 - 100 = 400. If both together have
    // less than 200, the limit stays at 100.
    newSize = std::min(newSize, std::max(kMinDragSize, oldSize + neighbourSize - kMinDragSize));
    // The neighbour first holds both weights, then gives up the node's new share. With weights 3
    // and 2 at 300 and 200 pixels, a drag to 400 goes 5, then 4, then 5 - 4 = 1. The sum is
    // unchanged, so the other panes keep their shares.
    neighbour->Weight += node->Weight;
    node->Weight = node->Weight * newSize / oldSize;
    neighbour->Weight -= node->Weight;
    bp_UpdateSums(node);
    // The container's own size has not changed, so laying out this parent is enough.
    bp_Layout(node->Parent);
}

void LayoutWholeTree(BasePanelNode *node) { bp_Layout(node->Root ? node->Root : node); }

}  // namespace

// The object is not copied, so it must outlive its use here; null goes back to the default.
void SetLayoutPanels(LayoutPanels *panels) { g_panels = panels; }

LayoutPanels &CurrentLayoutPanels() { return g_panels ? *g_panels : UiLayoutPanels(); }

BasePanelNode *bp_NewPanel(SessionRecord *record, BasePanelNode *root, BasePanelNode *parent, int resource, int kind,
                           int position, int fixedHeight, int fixedWidth, double weight, int visible, int imagesPanel,
                           int closePicture, int tabImage, int localize, int titleShown, int *panelOut) {
    LayoutPanels &p = CurrentLayoutPanels();
    auto *node = new (std::nothrow) BasePanelNode;
    if (!node) return nullptr;
    const int parentPanel = parent ? parent->Panel : 0;
    if (resource == 0) {
        node->Panel = p.NewPanel(parentPanel);
        if (parent) p.SetFrame(node->Panel, UiFrameStyle::None, 0);
    } else {
        node->Panel = p.LoadPanel(parentPanel, resource, localize != 0);
    }

    p.GetGeometry(node->Panel, &node->Top, &node->Left, &node->Height, &node->Width);
    node->AbsTop = node->Top;
    node->AbsLeft = node->Left;
    node->AskedHeight = fixedHeight >= 2 ? fixedHeight : node->Height;
    node->AskedWidth = fixedWidth >= 2 ? fixedWidth : node->Width;

    node->Session = record;
    node->Root = root ? root : node;
    node->Parent = parent;
    node->TitleShown = titleShown;
    node->Kind = kind;
    node->Visible = visible;
    node->FixedHeight = fixedHeight;
    node->FixedWidth = fixedWidth;
    node->TabImage = tabImage;
    node->ParentTopMargin = parent ? parent->TopMargin : 0;
    node->Weight = weight;
    p.GetCallback(node->Panel, &node->SavedCallback, &node->SavedCallbackData);
    if (kind == LayoutColumn || kind == LayoutRow || kind == LayoutFloating)
        p.SetCallback(node->Panel, bp_pBaseCallback, parent ? static_cast<void *>(parent) : node);
    else p.SetCallback(node->Panel, node->SavedCallback, parent ? static_cast<void *>(parent) : node);
    node->TopMargin = p.MenuBarHeight(node->Panel);

    const auto applyTitle = [&] {
        p.SetTitleBar(node->Panel, titleShown != 0);
        if (titleShown) node->Title = p.Title(node->Panel);
    };
    applyTitle();

    if (kind == LayoutTabs) {
        p.SetBackground(node->Panel, 0xE0E0E0);
        node->TabControl = p.NewTabControl(node->Panel, node->TopMargin, node->LeftMargin,
                                           node->Height - node->TopMargin, node->Width - node->LeftMargin);
    }
    if (kind == LayoutFloating) {
        node->Height = node->AskedHeight = fixedHeight;
        node->Width = node->AskedWidth = fixedWidth;
        p.SetFrame(node->Panel, UiFrameStyle::Thick, 2);
        applyTitle();
        p.SetCallback(node->Panel, bp_pBaseCallback, node);
        p.SetGeometry(node->Panel, node->Top, node->Left, node->Height, node->Width);
    } else {
        // A pane of fixed pixel size takes that size.
        if (fixedHeight >= 2) node->Height = fixedHeight;
        if (fixedWidth >= 2) node->Width = fixedWidth;
    }

    if (closePicture && imagesPanel) {
        node->CloseButton = p.CopyImageControl(imagesPanel, closePicture, node->Panel);
        p.SetControlCallback(node->Panel, node->CloseButton, bp_ClosePanelCallback, node);
    }

    if (parent) {
        if (kind == LayoutFloating) {
            if (parent->FloatingCount < kLayoutMaxFloating) {
                node->Index = parent->FloatingCount;
                parent->Floating[parent->FloatingCount++] = node;
            }
            if (visible) ++parent->VisibleCount;
        } else {
            if (visible) AddToSums(parent, node);
            if (position < -1 || position > parent->ChildCount) position = -1;
            if (parent->ChildCount >= kLayoutMaxChildren) {
                position = -2;  // no room: the node stays unlinked
            } else if (position == -1 || parent->ChildCount == 0) {
                node->Index = parent->ChildCount;
                parent->Children[parent->ChildCount++] = node;
            } else {
                for (int i = parent->ChildCount; i > position; --i) {
                    parent->Children[i] = parent->Children[i - 1];
                    parent->Children[i]->Index = i;
                }
                parent->Children[position] = node;
                node->Index = position;
                ++parent->ChildCount;
            }
            if (parent->Kind == LayoutColumn || parent->Kind == LayoutRow) {
                node->AbsTop = parent->AbsTop;
                node->AbsLeft = parent->AbsLeft;
                p.SetFrame(node->Panel, UiFrameStyle::Thick, 2);
                applyTitle();
                p.SetCallback(node->Panel, bp_pBaseCallback, node);
                int h = 0, w = 0;
                p.GetGeometry(node->Panel, &node->Top, &node->Left, &h, &w);
                if (fixedHeight < 2) node->Height = h;
                if (fixedWidth < 2) node->Width = w;
            } else if (parent->Kind == LayoutTabs) {
                const int page = p.InsertPage(parent->Panel, parent->TabControl, node->Index, node->Panel, node->Title);
                if (page >= 0) node->Index = page;
                if (tabImage && imagesPanel) p.SetPageImage(parent->Panel, parent->TabControl, node->Index, tabImage);
                node->Width = parent->Width - parent->LeftMargin;
                node->Height = parent->Height - parent->TopMargin;
                node->Top = parent->TopMargin;
                node->Left = parent->LeftMargin;
                node->AbsTop = parent->AbsTop;
                node->AbsLeft = parent->AbsLeft;
            }
        }
    }
    if (panelOut) *panelOut = node->Panel;
    return node;
}

// Works from the size stored in the node, not the panel's. Height 606 with TopMargin 20 and a
// frame of 3 leaves 606 - 20 - 6 = 580. Leaves and floating panes fall to the default and place
// nothing.
void bp_Layout(BasePanelNode *node) {
    if (!node) return;
    const int frame = CurrentLayoutPanels().FrameWidth(node->Panel);
    const int availHeight = node->Height - node->TopMargin - 2 * frame;
    const int availWidth = node->Width - node->LeftMargin - 2 * frame;
    switch (node->Kind) {
    case LayoutColumn: PlaceColumn(node, availHeight, availWidth); break;
    case LayoutRow: PlaceRow(node, availHeight, availWidth); break;
    case LayoutTabs: PlaceTabPages(node, availHeight, availWidth); break;
    default: break;
    }
}

// Recounts the ancestors from the parent up to the root; the node's own sums are left alone. Going
// upwards matters: each container's Visible flag is settled before its own parent counts it, so
// hiding the last pane of a column also removes the column from the row around it.
void bp_UpdateSums(BasePanelNode *node) {
    for (BasePanelNode *parent = node ? node->Parent : nullptr; parent; parent = parent->Parent) {
        parent->VisibleCount = 0;
        parent->WeightSum = 0;
        parent->FixedSum = 0;
        for (int i = 0; i < parent->ChildCount; ++i)
            if (parent->Children[i]->Visible) AddToSums(parent, parent->Children[i]);
        for (int i = 0; i < parent->FloatingCount; ++i) parent->VisibleCount += parent->Floating[i]->Visible != 0;
        const bool empty = parent->ChildCount == 0 && parent->FloatingCount == 0;
        // A container with no children or floating panes stays visible; otherwise one visible
        // member is enough.
        parent->Visible = (empty || parent->VisibleCount != 0) ? 1 : 0;
    }
}

void bp_ShowPanel(BasePanelNode *node) {
    if (!node) return;
    LayoutPanels &p = CurrentLayoutPanels();
    node->Visible = 1;
    bp_PlaceCloseButton(node);
    if (node->Kind == LayoutFloating) {
        p.SetCallback(node->Panel, nullptr, node);
        p.SetGeometry(node->Panel, node->Top, node->Left, node->Height, node->Width);
        p.SetCallback(node->Panel, bp_pBaseCallback, node);
        p.Display(node->Panel);
        // The pane over it is no child: the sums, and the shown flag of a leaf that carries
        // floating panes, stay as they are.
        return;
    }
    bp_UpdateSums(node);
    LayoutWholeTree(node);
}

void bp_HidePanel(BasePanelNode *node) {
    if (!node) return;
    node->Visible = 0;
    if (node->Kind == LayoutFloating) {
        // Only the pane goes: a leaf whose last floating pane closes stays shown.
        CurrentLayoutPanels().Hide(node->Panel);
        return;
    }
    bp_UpdateSums(node);
    LayoutWholeTree(node);
}

void bp_PlaceCloseButton(BasePanelNode *node) {
    if (!node || !node->CloseButton) return;
    LayoutPanels &p = CurrentLayoutPanels();
    int top = 0, left = 0, height = 0, width = 0;
    p.GetGeometry(node->Panel, &top, &left, &height, &width);
    // The button lies in the client area, inside the pane's frame.
    width -= 2 * p.FrameWidth(node->Panel);
    const int buttonWidth = p.ControlWidth(node->Panel, node->CloseButton);
    p.MoveControl(node->Panel, node->CloseButton, 0, width - buttonWidth + 2);
    if (node->ToolbarHost) {
        int ht = 0, hl = 0, hh = 0, hw = 0;
        p.GetGeometry(node->ToolbarHost, &ht, &hl, &hh, &hw);
        p.SetGeometry(node->ToolbarHost, ht, hl, hh, std::max(1, width - buttonWidth));
    }
}

// Frees children and floating panes before the node itself. The parent's pointer to the node is
// not cleared, so call it for a root, or for a node whose parent is not used afterwards.
void bp_FreeTree(BasePanelNode *node) {
    if (!node) return;
    LayoutPanels &p = CurrentLayoutPanels();
    for (int i = 0; i < node->ChildCount; ++i) bp_FreeTree(node->Children[i]);
    for (int i = 0; i < node->FloatingCount; ++i) bp_FreeTree(node->Floating[i]);
    for (int a = 0; a < 3; ++a) {
        ToolbarItemDesc *items = node->Items[a];
        if (!items) continue;
        // Several items can share one toolbar; the set makes sure each is discarded once.
        std::set<int> toolbars;
        for (int i = 0; i < node->ItemCounts[a]; ++i) {
            if (items[i].PopupPanelHandle) {
                p.Discard(items[i].PopupPanelHandle);
                items[i].PopupPanelHandle = 0;
            }
            if (items[i].Toolbar) toolbars.insert(items[i].Toolbar);
            // An item's pull-down menu is a free-standing menu bar of its own.
            if (items[i].MenuBarHandle) {
                p.DiscardMenuBar(items[i].MenuBarHandle);
                items[i].MenuBarHandle = 0;
            }
        }
        for (int toolbar : toolbars) p.DiscardToolbar(toolbar);
        // The item run is not freed here, so its handles are cleared to keep it from naming
        // discarded toolbars.
        for (int i = 0; i < node->ItemCounts[a]; ++i) items[i].Toolbar = 0;
    }
    // The panel outlives its node (it goes with its parent panel): nothing may reach the node
    // through the panel's callbacks any more.
    p.SetCallback(node->Panel, nullptr, nullptr);
    if (node->CloseButton) p.SetControlCallback(node->Panel, node->CloseButton, nullptr, nullptr);
    // Must be read before the node is deleted.
    const bool root = node->Parent == nullptr;
    delete node;
    if (root) p.TreeReleased();
    p.ProcessEvents();
}

int bp_pBaseCallback(int panel, int, int event, void *callbackData, int eventData1, int eventData2) {
    BasePanelNode *node = NodeFrom(callbackData);
    if (!node) return 0;
    LayoutPanels &p = CurrentLayoutPanels();
    if (event == kEvGotFocus || event == kEvClose) {
        if (node->SavedCallback) node->SavedCallback(panel, 0, event, node->SavedCallbackData, eventData1, eventData2);
        // The close box of a floating pane's title bar closes it as its close button does.
        else if (event == kEvClose && node->Kind == LayoutFloating)
            bp_ClosePanelCallback(panel, node->CloseButton, kEvCommit, node, 0, 0);
        return 0;
    }
    if (event != kEvPanelSize && event != kEvPanelMove) return 0;

    int top = 0, left = 0, height = 0, width = 0;
    p.GetGeometry(node->Panel, &top, &left, &height, &width);
    if (node->Kind == LayoutFloating) {
        node->Top = top;
        node->Left = left;
        node->Height = height;
        if (node->FixedWidth == 0) node->Width = width;
        return 0;
    }
    if (event == kEvPanelSize) {
        for (int i = 0; i < node->FloatingCount; ++i) {
            BasePanelNode *f = node->Floating[i];
            bool moved = false;
            if (f->Left > width) f->Left = width - 10, moved = true;
            if (f->Top > height) f->Top = height - 10, moved = true;
            if (moved) p.SetGeometry(f->Panel, f->Top, f->Left, f->Height, f->Width);
        }
    }

    BasePanelNode *parent = node->Parent;
    if (!parent || parent->ChildCount < 2) {
        node->Top = top;
        node->Left = left;
        node->Height = height;
        node->Width = width;
        LayoutWholeTree(node);
    } else if (parent->Kind == LayoutRow) {
        if (width == node->Width) {
            node->Top = top;
            LayoutWholeTree(node);
        } else {
            DragEdge(node, true, top, left, height, width);
        }
    } else if (parent->Kind == LayoutColumn) {
        if (height == node->Height) {
            node->Left = left;
            LayoutWholeTree(node);
        } else {
            DragEdge(node, false, top, left, height, width);
        }
    } else {
        PutBack(node);
    }
    if (node->SavedCallback) node->SavedCallback(panel, 0, event, node, eventData1, eventData2);
    return 0;
}

BasePanelNode *bp_FindNodeAtPoint(BasePanelNode *node, int x, int y) {
    if (!node) return nullptr;
    if (node->ChildCount == 0) {
        const bool inside =
            y >= node->AbsTop && y < node->AbsTop + 50 && x >= node->AbsLeft && x < node->AbsLeft + node->Width;
        return inside ? node : nullptr;
    }
    if (y < node->AbsTop || y >= node->AbsTop + node->Height || x < node->AbsLeft || x >= node->AbsLeft + node->Width)
        return nullptr;
    for (int i = 0; i < node->ChildCount; ++i)
        if (BasePanelNode *found = bp_FindNodeAtPoint(node->Children[i], x, y)) return found;
    return nullptr;
}

// Writes one flag per node, children before their parent, and stops at the first failure. Returns
// 1 on success and 0 otherwise; floating panes are not written.
int bp_SaveVisibility(BasePanelNode *node, FILE *file) {
    if (!node || !file) return 0;
    for (int i = 0; i < node->ChildCount; ++i)
        if (bp_SaveVisibility(node->Children[i], file) == 0) return 0;
    const uint32_t v = static_cast<uint32_t>(node->Visible);
    // Lowest byte first whatever the machine's byte order, so a flag of 1 is stored as 1, 0, 0, 0.
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return static_cast<int>(std::fwrite(bytes, 4, 1, file));
}

int bp_LoadVisibility(BasePanelNode *node, FILE *file) {
    if (!node || !file) return 0;
    for (int i = 0; i < node->ChildCount; ++i)
        if (bp_LoadVisibility(node->Children[i], file) == 0) return 0;
    unsigned char bytes[4];
    const int got = static_cast<int>(std::fread(bytes, 4, 1, file));
    if (got == 1)
        node->Visible = static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                             (static_cast<uint32_t>(bytes[3]) << 24));
    return got;
}

// Removes the callbacks of the panel, its controls and all panels below before discarding it, so
// none of them can run during the discard. Tree nodes are not freed here; bp_FreeTree does that.
void bp_DiscardPanelTree(int panel) {
    LayoutPanels &p = CurrentLayoutPanels();
    // A lambda cannot call itself by name, so it is handed to itself as the first argument.
    const auto quiet = [&](auto &&self, int pnl) -> void {
        p.SetCallback(pnl, nullptr, nullptr);
        p.Dim(pnl);
        for (int control : p.Controls(pnl)) p.SetControlCallback(pnl, control, nullptr, nullptr);
        for (int child : p.ChildPanels(pnl)) self(self, child);
    };
    quiet(quiet, panel);
    p.Discard(panel);
}
