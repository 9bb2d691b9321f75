// The layout tree's arithmetic on panels without a display: weights and fixed sizes, hiding and
// showing, operator drags between neighbours, floating panes, tab pages and the visibility file.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "framework/layout_tree.h"
#include "framework/toolbar_item.h"

namespace {

// These tests build small layout trees and compare the positions and sizes they compute with
// figures worked out by hand. A fake panel layer keeps each panel's geometry, callback and title
// in a map, so the tree can create, move and hide panels without a display. The fixture installs
// that layer, offers short ways to make a root and its children, and releases the tree at the end.
// Most tests add children, call bp_Layout, then hide a node or play an operator's drag and read
// the nodes again. Sizes are in pixels, with a gap of 2 between neighbours.
struct FakePanel {
    int parent = 0, top = 0, left = 0, height = 400, width = 400;
    bool shown = false;
    PanelCallbackPtr fn = nullptr;
    void *data = nullptr;
    std::string title, pageLabel;
};

class FakePanels : public LayoutPanels {
public:
    std::map<int, FakePanel> panels;
    std::map<int, std::pair<int, int>> loadSizes;  // resource -> height, width
    // Handles count up from 1, so a new panel never gets 0, the value a FakePanel has as parent by
    // default.
    int next = 1;
    std::vector<int> discardedToolbars, discardedMenuBars;

    int NewPanel(int parent) override {
        panels[next] = FakePanel{.parent = parent};
        return next++;
    }
    int LoadPanel(int parent, int resource, bool) override {
        FakePanel p{.parent = parent};
        if (auto it = loadSizes.find(resource); it != loadSizes.end())
            p.height = it->second.first, p.width = it->second.second;
        p.title = "Панель " + std::to_string(resource);
        panels[next] = p;
        return next++;
    }
    void GetGeometry(int panel, int *top, int *left, int *height, int *width) override {
        const FakePanel &p = panels[panel];
        *top = p.top, *left = p.left, *height = p.height, *width = p.width;
    }
    void SetGeometry(int panel, int top, int left, int height, int width) override {
        FakePanel &p = panels[panel];
        p.top = top, p.left = left, p.height = height, p.width = width;
    }
    int MenuBarHeight(int) override { return 0; }
    std::string Title(int panel) override { return panels[panel].title; }
    void SetTitleBar(int, bool) override {}
    void SetFrame(int, UiFrameStyle, int) override {}
    void SetBackground(int, int) override {}
    void GetCallback(int panel, PanelCallbackPtr *fn, void **data) override {
        *fn = panels[panel].fn;
        *data = panels[panel].data;
    }
    void SetCallback(int panel, PanelCallbackPtr fn, void *data) override {
        panels[panel].fn = fn;
        panels[panel].data = data;
    }
    void Display(int panel) override { panels[panel].shown = true; }
    void Hide(int panel) override { panels[panel].shown = false; }
    void Discard(int panel) override { panels.erase(panel); }
    int NewTabControl(int, int, int, int, int) override { return 50; }
    void PlaceTabControl(int, int, int, int, int, int) override {}
    int InsertPage(int, int, int index, int pagePanel, const std::string &label) override {
        panels[pagePanel].pageLabel = label;
        return index;
    }
    void SetPageImage(int, int, int, int) override {}
    UiTabPosition TabPosition(int, int) override { return UiTabPosition::Top; }
    int ActivePage(int, int) override { return 0; }
    void SetActivePage(int, int, int) override {}
    int CopyImageControl(int, int, int) override { return 7; }
    void SetControlCallback(int, int, CtrlCallbackPtr, void *) override {}
    int ControlWidth(int, int) override { return 16; }
    void MoveControl(int, int, int, int) override {}
    void DiscardToolbar(int toolbar) override { discardedToolbars.push_back(toolbar); }
    void DiscardMenuBar(int menuBar) override { discardedMenuBars.push_back(menuBar); }
    void ProcessEvents() override {}
    std::vector<int> ChildPanels(int) override { return {}; }
    std::vector<int> Controls(int) override { return {}; }
    void Dim(int) override {}

    // What the operator does: drags the panel to a new geometry; the window raises the event.
    void OperatorSizes(BasePanelNode *node, int top, int left, int height, int width) {
        SetGeometry(node->Panel, top, left, height, width);
        bp_pBaseCallback(node->Panel, 0, kEvPanelSize,
                         panels[node->Panel].fn == bp_pBaseCallback ? panels[node->Panel].data : node, 0, 0);
    }
};

// Panel callbacks are plain function pointers and cannot capture anything, so the count is a
// global. A test has to set it to 0 before the part it measures.
int g_sizeCalls = 0;
int CountSizes(int, int, int event, void *, int, int) {
    if (event == kEvPanelSize) ++g_sizeCalls;
    return 0;
}

class LayoutTree : public ::testing::Test {
protected:
    FakePanels fake;
    BasePanelNode *root = nullptr;
    void SetUp() override { SetLayoutPanels(&fake); }
    void TearDown() override {
        bp_FreeTree(root);
        SetLayoutPanels(nullptr);
    }
    BasePanelNode *Root(int kind, int height, int width) {
        root = bp_NewPanel(nullptr, nullptr, nullptr, 0, kind, -1, 0, 0, 1.0, 1, 0, 0, 0, 0, 0, nullptr);
        root->Height = height;
        root->Width = width;
        fake.SetGeometry(root->Panel, 0, 0, height, width);
        return root;
    }
    BasePanelNode *Child(BasePanelNode *parent, double weight, int fixedHeight = 0, int fixedWidth = 0,
                         int position = -1, int kind = LayoutLeaf, int visible = 1) {
        return bp_NewPanel(nullptr, root, parent, 0, kind, position, fixedHeight, fixedWidth, weight, visible, 0, 0, 0,
                           0, 0, nullptr);
    }
};

TEST_F(LayoutTree, RowSharesByWeight) {
    Root(LayoutRow, 300, 500);
    // Of the 500 px, 2 go to the gap and 498 are shared in the ratio 1.0 to 0.6: 498 / 1.6 =
    // 311.25, so the first gets 311 and the second the remaining 187. The second starts at 311 + 2
    // = 313.
    BasePanelNode *a = Child(root, 1.0), *b = Child(root, 0.6);
    bp_Layout(root);
    EXPECT_EQ(a->Width, 311);
    EXPECT_EQ(b->Width, 187);
    EXPECT_EQ(a->Left, 0);
    EXPECT_EQ(b->Left, 313);
    EXPECT_EQ(a->Height, 300);

    bp_HidePanel(a);  // the sibling takes the whole row
    // A hidden child gives up its gap as well as its width, hence 500 and not 498.
    EXPECT_EQ(b->Width, 500);
    EXPECT_EQ(b->Left, 0);
    EXPECT_FALSE(fake.panels[a->Panel].shown);
    bp_ShowPanel(a);
    EXPECT_EQ(a->Width, 311);
}

TEST_F(LayoutTree, ColumnWithFixedChildAndZeroWeights) {
    Root(LayoutColumn, 600, 400);
    BasePanelNode *strip = Child(root, 0, 34);
    BasePanelNode *a = Child(root, 0), *b = Child(root, 0);  // no weights: equal shares
    bp_Layout(root);
    EXPECT_EQ(strip->Height, 34);
    EXPECT_EQ(a->Height, 281);  // (600 - 34 - 2 x 2) / 2
    EXPECT_EQ(b->Height, 281);
    // Each top is the end of the child before it plus the gap: 34 + 2 = 36, then 36 + 281 + 2 =
    // 319. The absolute top is the same since the root lies at 0.
    EXPECT_EQ(a->Top, 36);
    EXPECT_EQ(b->Top, 319);
    EXPECT_EQ(b->AbsTop, 319);
}

TEST_F(LayoutTree, OperatorDragsMoveWeight) {
    Root(LayoutRow, 300, 500);
    BasePanelNode *a = Child(root, 1.0), *b = Child(root, 0.6);
    bp_Layout(root);

    fake.OperatorSizes(a, a->Top, a->Left, a->Height, 50);  // right edge dragged to 50 px
    // No pane can be dragged below 100 px, so the wish for 50 ends at 100 and the neighbour gets
    // 498 - 100 = 398.
    EXPECT_EQ(a->Width, 100);
    EXPECT_EQ(b->Width, 398);
    EXPECT_EQ(b->Left, 102);

    fake.OperatorSizes(a, a->Top, a->Left, a->Height, 480);  // past the neighbour
    // A width of 480 would leave the neighbour 18 px. The same minimum protects it, so the dragged
    // pane stops at 398.
    EXPECT_EQ(b->Width, 100);
    EXPECT_EQ(a->Width, 398);
    // A weight of 0 would leave the neighbour without a share in later layouts.
    EXPECT_GT(b->Weight, 0);
}

// A fixed neighbour has no weight to trade, so the drag cannot be balanced. The node keeps its 500
// - 120 - 2 = 378 px, and the panel, already moved by the operator, has to be set back to match.
TEST_F(LayoutTree, DragTowardsAFixedNeighbourIsPutBack) {
    Root(LayoutRow, 300, 500);
    BasePanelNode *a = Child(root, 1.0), *fixed = Child(root, 0, 0, 120);
    bp_Layout(root);
    const int width = a->Width;
    const double weight = a->Weight;
    fake.OperatorSizes(a, a->Top, a->Left, a->Height, 200);
    EXPECT_EQ(a->Width, width);
    EXPECT_EQ(a->Weight, weight);
    EXPECT_EQ(fake.panels[a->Panel].width, width);
    EXPECT_EQ(fixed->Width, 120);
}

TEST_F(LayoutTree, TreeResizesTellLeavesOnceAndNeverDrag) {
    Root(LayoutColumn, 600, 400);
    BasePanelNode *a = Child(root, 1.0), *b = Child(root, 1.0);
    // The counter takes the place of the leaf's own callback, the one the tree passes size events
    // on to. Only this leaf has it, so one layout can add at most one expected call.
    a->SavedCallback = CountSizes;
    bp_Layout(root);
    // The first layout may already have told the leaf about its size, so counting starts after it.
    g_sizeCalls = 0;
    root->Height = 800;
    bp_Layout(root);
    EXPECT_EQ(g_sizeCalls, 1);
    EXPECT_EQ(a->Weight, 1.0);  // no weight moved
    EXPECT_EQ(b->Weight, 1.0);
    bp_Layout(root);  // nothing changed: no call
    EXPECT_EQ(g_sizeCalls, 1);
}

TEST_F(LayoutTree, FloatingPanesArePulledIn) {
    Root(LayoutColumn, 600, 400);
    BasePanelNode *leaf = Child(root, 1.0);
    BasePanelNode *pane =
        bp_NewPanel(nullptr, root, leaf, 0, LayoutFloating, -1, 80, 144, 0, 1, 0, 0, 0, 0, 0, nullptr);
    bp_Layout(root);
    pane->Left = 300;
    pane->Top = 500;
    // The operator makes the only pane of the root smaller: it takes the new size.
    fake.OperatorSizes(leaf, 0, 0, 200, 250);
    EXPECT_EQ(pane->Left, 240);
    EXPECT_EQ(pane->Top, 190);
    EXPECT_EQ(pane->Width, 144);  // a floating pane keeps its size
}

TEST_F(LayoutTree, ALeafStaysShownWhenItsLastFloatingPaneCloses) {
    Root(LayoutColumn, 600, 400);
    BasePanelNode *leaf = Child(root, 1.0), *other = Child(root, 1.0);
    BasePanelNode *pane =
        bp_NewPanel(nullptr, root, leaf, 0, LayoutFloating, -1, 80, 144, 0, 0, 0, 0, 0, 0, 0, nullptr);
    bp_Layout(root);
    const int height = leaf->Height;
    bp_ShowPanel(pane);
    bp_HidePanel(pane);
    EXPECT_EQ(leaf->Visible, 1);
    bp_HidePanel(other);  // the next layout still places the leaf
    EXPECT_EQ(leaf->Visible, 1);
    EXPECT_GT(leaf->Height, height);
}

TEST_F(LayoutTree, ContainersFollowTheirChildren) {
    Root(LayoutRow, 300, 500);
    BasePanelNode *column = Child(root, 1.0, 0, 0, -1, LayoutColumn);
    BasePanelNode *x = Child(column, 1.0), *y = Child(column, 1.0);
    BasePanelNode *other = Child(root, 1.0);
    bp_Layout(root);
    bp_HidePanel(x);
    // The container stays visible as long as one child is, and goes when the last one is hidden,
    // which frees the whole row for its sibling.
    EXPECT_EQ(column->Visible, 1);
    bp_HidePanel(y);
    EXPECT_EQ(column->Visible, 0);
    EXPECT_EQ(other->Width, 500);
    bp_ShowPanel(y);
    EXPECT_EQ(column->Visible, 1);
    // Showing y brings the column back with it, but x is still hidden, so y takes the full 300 px.
    EXPECT_EQ(y->Height, 300);
}

TEST_F(LayoutTree, InsertionRenumbersAndTabPagesTakeTheTitle) {
    Root(LayoutRow, 300, 500);
    BasePanelNode *a = Child(root, 1.0), *b = Child(root, 1.0);
    // Inserting at position 0 pushes the others back, and their Index values have to follow their
    // places in Children.
    BasePanelNode *first = Child(root, 1.0, 0, 0, 0);
    EXPECT_EQ(first->Index, 0);
    EXPECT_EQ(a->Index, 1);
    EXPECT_EQ(b->Index, 2);
    EXPECT_EQ(root->Children[0], first);

    BasePanelNode *tabs = Child(root, 1.0, 0, 0, -1, LayoutTabs);
    fake.loadSizes[9] = {200, 300};
    BasePanelNode *page = bp_NewPanel(nullptr, root, tabs, 9, LayoutLeaf, -1, 0, 0, 1.0, 1, 0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(fake.panels[page->Panel].pageLabel, "");  // no title shown: an empty label
    // The argument before the last, 1 here and 0 for the first page, decides whether the page
    // takes over the title of the loaded panel.
    BasePanelNode *titled = bp_NewPanel(nullptr, root, tabs, 9, LayoutLeaf, -1, 0, 0, 1.0, 1, 0, 0, 0, 0, 1, nullptr);
    EXPECT_EQ(fake.panels[titled->Panel].pageLabel, "Панель 9");
    EXPECT_EQ(titled->Index, 1);
}

TEST_F(LayoutTree, VisibilityFileAndPointLookUp) {
    Root(LayoutRow, 300, 500);
    BasePanelNode *a = Child(root, 1.0), *b = Child(root, 1.0, 0, 0, -1, LayoutLeaf, 0);
    bp_Layout(root);
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(bp_SaveVisibility(root, f), 1);
    EXPECT_EQ(std::ftell(f), 12);  // post-order: a, b, root; 4 bytes each
    // Both flags are turned round before loading, so the checks below can only pass if the values
    // really come from the file.
    a->Visible = 0;
    b->Visible = 1;
    std::rewind(f);
    EXPECT_EQ(bp_LoadVisibility(root, f), 1);
    EXPECT_EQ(a->Visible, 1);
    EXPECT_EQ(b->Visible, 0);
    // The first load used up all 12 bytes, so this one finds the end of the file and reports 0.
    EXPECT_EQ(bp_LoadVisibility(root, f), 0);  // nothing more to read
    std::fclose(f);

    EXPECT_EQ(bp_FindNodeAtPoint(root, 10, 10), a);
    EXPECT_EQ(bp_FindNodeAtPoint(root, 10, 60), nullptr);  // a leaf counts 50 px high
    // 900 lies beyond the root's width of 500, so no node is hit.
    EXPECT_EQ(bp_FindNodeAtPoint(root, 900, 10), nullptr);
}

TEST_F(LayoutTree, ReleasingDiscardsEachToolbarOnce) {
    Root(LayoutColumn, 300, 500);
    BasePanelNode *leaf = Child(root, 1.0);
    ToolbarItemDesc items[3]{};
    // Two items share toolbar 41, as neighbouring items of one strip do, and it must be discarded
    // only once. The items without a menu bar keep the handle 0 and cause no call.
    items[0].Toolbar = items[1].Toolbar = 41;
    items[2].Toolbar = 42;
    items[1].MenuBarHandle = 77;
    leaf->Items[0] = items;
    leaf->ItemCounts[0] = 3;
    // The items live on the stack of this test, so the tree that points at them is released here,
    // before they go. Clearing root then keeps TearDown from releasing it a second time.
    bp_FreeTree(root);
    root = nullptr;
    EXPECT_EQ(fake.discardedToolbars, (std::vector<int>{41, 42}));
    EXPECT_EQ(fake.discardedMenuBars, (std::vector<int>{77}));
}

}  // namespace
