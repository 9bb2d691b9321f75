#pragma once
// The base-panel layout tree: creating nodes and their panels, laying children out by weights
// and fixed sizes, showing and hiding panes, operator drags that move weight between neighbours,
// floating panes, and releasing the tree.
//
// The tree works on panels through LayoutPanels, so its arithmetic runs without a display; the
// panel's code uses the user-interface layer's implementation (UiLayoutPanels).

#include <cstdio>
#include <string>
#include <vector>

#include "framework/layout_node.h"

class LayoutPanels {
public:
    virtual ~LayoutPanels() = default;
    // A new empty panel without title, 400 x 400 at 0, 0, inside parent (0: top level).
    virtual int NewPanel(int parent) = 0;
    // A resource panel inside parent (0: top level), localized in English when asked.
    virtual int LoadPanel(int parent, int resource, bool localize) = 0;
    virtual void GetGeometry(int panel, int *top, int *left, int *height, int *width) = 0;
    virtual void SetGeometry(int panel, int top, int left, int height, int width) = 0;
    virtual int MenuBarHeight(int panel) = 0;
    virtual std::string Title(int panel) = 0;
    // Title bar shown or hidden; a panel with a title bar can be moved by the operator.
    virtual void SetTitleBar(int panel, bool shown) = 0;
    virtual void SetFrame(int panel, UiFrameStyle style, int thickness) = 0;
    virtual void SetBackground(int panel, int colour) = 0;
    virtual void GetCallback(int panel, PanelCallbackPtr *fn, void **data) = 0;
    virtual void SetCallback(int panel, PanelCallbackPtr fn, void *data) = 0;
    virtual void Display(int panel) = 0;
    virtual void Hide(int panel) = 0;
    virtual void Discard(int panel) = 0;
    // Tab controls whose pages are panels.
    virtual int NewTabControl(int panel, int top, int left, int height, int width) = 0;
    virtual void PlaceTabControl(int panel, int tab, int top, int left, int height, int width) = 0;
    // Makes pagePanel the page at index (-1 appends); returns the page's index.
    virtual int InsertPage(int panel, int tab, int index, int pagePanel, const std::string &label) = 0;
    virtual void SetPageImage(int panel, int tab, int index, int picture) = 0;
    virtual UiTabPosition TabPosition(int panel, int tab) = 0;
    virtual int ActivePage(int panel, int tab) = 0;
    virtual void SetActivePage(int panel, int tab, int page) = 0;
    // A copy of a control of the images panel on panel; returns its id.
    virtual int CopyImageControl(int imagesPanel, int control, int panel) = 0;
    // The whole tree was released.
    virtual void TreeReleased() {}
    virtual void SetControlCallback(int panel, int control, CtrlCallbackPtr fn, void *data) = 0;
    virtual int ControlWidth(int panel, int control) = 0;
    virtual void MoveControl(int panel, int control, int top, int left) = 0;
    virtual void DiscardToolbar(int toolbar) = 0;
    virtual void DiscardMenuBar(int menuBar) = 0;
    virtual void ProcessEvents() = 0;
    virtual std::vector<int> ChildPanels(int panel) = 0;
    virtual std::vector<int> Controls(int panel) = 0;
    virtual void Dim(int panel) = 0;
    // The frame drawn around a child panel's client area (children lie inside it).
    virtual int FrameWidth(int) { return 0; }
};

// The user-interface layer's panels.
LayoutPanels &UiLayoutPanels();
// The panels the tree works on (UiLayoutPanels unless a test set others); null restores it.
void SetLayoutPanels(LayoutPanels *panels);
LayoutPanels &CurrentLayoutPanels();

// Creates a node and its panel and links it into parent. root is null for the root itself;
// resource 0 makes a new empty panel; position -1 appends. Null when memory is short.
BasePanelNode *bp_NewPanel(SessionRecord *record, BasePanelNode *root, BasePanelNode *parent, int resource, int kind,
                           int position, int fixedHeight, int fixedWidth, double weight, int visible, int imagesPanel,
                           int closePicture, int tabImage, int localize, int titleShown, int *panelOut);
void bp_Layout(BasePanelNode *node);
void bp_UpdateSums(BasePanelNode *node);
void bp_ShowPanel(BasePanelNode *node);
void bp_HidePanel(BasePanelNode *node);
void bp_PlaceCloseButton(BasePanelNode *node);
void bp_FreeTree(BasePanelNode *node);
int bp_pBaseCallback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BasePanelNode *bp_FindNodeAtPoint(BasePanelNode *node, int x, int y);
int bp_SaveVisibility(BasePanelNode *node, FILE *file);
int bp_LoadVisibility(BasePanelNode *node, FILE *file);
void bp_DiscardPanelTree(int panel);

// What the user-interface implementation needs from the builders: the resource id of the
// images panel whose controls the close buttons copy, and how a toolbar is discarded.
void SetLayoutImagesPanel(int resource);
void SetLayoutToolbarDiscarder(void (*fn)(int toolbar));
