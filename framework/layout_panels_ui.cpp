// The layout tree's panels on the user-interface layer.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/layout_tree.h"
#include "platform/localize/localize.h"
#include "platform/ui/ui.h"
#include "ui/resource_tables.h"

namespace {

// Implements the LayoutPanels interface with direct calls to the user-interface layer, so the tree
// code itself calls no layer function. Apart from the images panel, its resource and the toolbar
// discarder it keeps no state; geometry and callbacks are read from the panels each time.
class UiPanels final : public LayoutPanels {
    // The frame's thickness around a child panel's client area, as the layer draws it.
    static int Frame(int panel) {
        int parent = 0, style = 0, thickness = 0, sizable = 0;
        GetPanelAttr(panel, PanelAttr::Parent, &parent);
        GetPanelAttr(panel, PanelAttr::FrameStyle, &style);
        // A top-level panel or one without a frame counts as 0, so nothing is added to or taken
        // off its rectangle.
        if (parent == 0 || style == static_cast<int>(UiFrameStyle::None)) return 0;
        GetPanelAttr(panel, PanelAttr::FrameThickness, &thickness);
        GetPanelAttr(panel, PanelAttr::Sizable, &sizable);
        // A drawn frame takes at least one pixel, and at least three if the panel is sizable:
        // thickness 2 gives 3 when sizable, otherwise 2.
        int f = std::max(thickness, 1);
        if (sizable) f = std::max(f, 3);
        return f;
    }

public:
    // 400 by 400 is a start size that bp_NewPanel reads back into the node.
    int NewPanel(int parent) override { return ::NewPanel(parent, "", 0, 0, 400, 400); }
    int LoadPanel(int parent, int resource, bool localize) override {
        const int panel = ::LoadPanel(parent, resource);
        // Localizing needs a valid handle; after a failed load the layer's value goes back to the
        // caller as it is.
        if (panel > 0 && localize) LocalizePanel(panel, ZarvikLanguageFile().c_str());
        return panel;
    }
    // The tree deals in a pane's whole rectangle; the layer places a child panel's client area
    // inside its frame, so the frame is taken off (and added back when the tree reads).
    void GetGeometry(int panel, int *top, int *left, int *height, int *width) override {
        GetPanelAttr(panel, PanelAttr::Top, top);
        GetPanelAttr(panel, PanelAttr::Left, left);
        GetPanelAttr(panel, PanelAttr::Height, height);
        GetPanelAttr(panel, PanelAttr::Width, width);
        // With f = 3, a client area of 100 by 200 pixels at top 23, left 13 is reported as 106 by
        // 206 at top 20, left 10.
        const int f = Frame(panel);
        *top -= f, *left -= f, *height += 2 * f, *width += 2 * f;
    }
    void SetGeometry(int panel, int top, int left, int height, int width) override {
        // Reverses GetGeometry: height 106 at top 20 with f = 3 becomes a client height of 100 at
        // top 23. The client area is kept at 1 pixel or more, so a pane smaller than its frame
        // reads back larger than was asked.
        const int f = Frame(panel);
        // Size first: the layer keeps a child inside its parent, so a large old size would push
        // the new position back.
        SetPanelSize(panel, std::max(1, height - 2 * f), std::max(1, width - 2 * f));
        SetPanelPos(panel, top + f, left + f);
    }
    int MenuBarHeight(int panel) override {
        int h = 0;
        GetPanelAttr(panel, PanelAttr::MenuBarHeight, &h);
        return h;
    }
    std::string Title(int panel) override {
        std::string t;
        GetPanelAttr(panel, PanelAttr::Title, &t);
        return t;
    }
    void SetTitleBar(int panel, bool shown) override {
        // Title bar and movability are switched together, so a pane without a title bar is not
        // movable either.
        SetPanelAttr(panel, PanelAttr::TitleBarVisible, shown ? 1 : 0);
        SetPanelAttr(panel, kPanelAttrMovable, shown ? 1 : 0);
    }
    void SetFrame(int panel, UiFrameStyle style, int thickness) override {
        // A new frame changes what Frame returns, so a rectangle read before this call no longer
        // matches. bp_NewPanel therefore reads the geometry again after it has set a child's
        // frame.
        SetPanelAttr(panel, PanelAttr::FrameStyle, static_cast<int>(style));
        SetPanelAttr(panel, PanelAttr::FrameThickness, thickness);
    }
    void SetBackground(int panel, int colour) override { SetPanelAttr(panel, PanelAttr::BackColor, colour); }
    void GetCallback(int panel, PanelCallbackPtr *fn, void **data) override {
        *fn = nullptr;
        *data = nullptr;
        // Both results start as null, so they stay null if the layer writes nothing.
        GetPanelAttr(panel, PanelAttr::CallbackFunction, fn);
        GetPanelAttr(panel, PanelAttr::CallbackData, data);
    }
    void SetCallback(int panel, PanelCallbackPtr fn, void *data) override {
        SetPanelAttr(panel, PanelAttr::CallbackFunction, fn);
        SetPanelAttr(panel, PanelAttr::CallbackData, data);
    }
    void Display(int panel) override { DisplayPanel(panel); }
    void Hide(int panel) override { HidePanel(panel); }
    void Discard(int panel) override { DiscardPanel(panel); }
    int NewTabControl(int panel, int top, int left, int height, int width) override {
        return NewCtrl(panel, UiKind::Tab, UiDataType::None, "", top, left, height, width);
    }
    void PlaceTabControl(int panel, int tab, int top, int left, int height, int width) override {
        SetCtrlAttr(panel, tab, CtrlAttr::Top, top);
        SetCtrlAttr(panel, tab, CtrlAttr::Left, left);
        SetCtrlAttr(panel, tab, CtrlAttr::Height, height);
        SetCtrlAttr(panel, tab, CtrlAttr::Width, width);
    }
    int InsertPage(int panel, int tab, int index, int pagePanel, const std::string &label) override {
        const int page = InsertPanelAsTabPage(panel, tab, index, pagePanel);
        // A negative page number means the insertion failed; no label is set and the caller gets
        // the number to test.
        if (page >= 0) SetTabPageAttr(panel, tab, page, TabAttr::Label, label.c_str());
        return page;
    }
    void SetPageImage(int panel, int tab, int index, int picture) override {
        SetTabPageAttr(panel, tab, index, TabAttr::PictureId, picture);
    }
    UiTabPosition TabPosition(int panel, int tab) override {
        int position = 0;
        GetCtrlAttr(panel, tab, CtrlAttr::TabPosition, &position);
        return static_cast<UiTabPosition>(position);
    }
    int ActivePage(int panel, int tab) override {
        int page = 0;
        GetCtrlAttr(panel, tab, kCtrlAttrActiveTab, &page);
        return page;
    }
    void SetActivePage(int panel, int tab, int page) override { SetCtrlAttr(panel, tab, kCtrlAttrActiveTab, page); }
    int CopyImageControl(int imagesPanel, int control, int panel) override {
        // The caller's images panel, else one of our own that lives as long as the tree.
        if (!IsPanel(imagesPanel)) {
            // The handle is kept between calls and the resource is loaded again only if that panel
            // has gone. Without a resource the result is 0.
            if (images_ <= 0 || !IsPanel(images_)) images_ = kImagesPanel > 0 ? ::LoadPanel(0, kImagesPanel) : 0;
            imagesPanel = images_;
        }
        // Without any images panel the answer is 0, which a node's CloseButton field takes as no
        // button.
        return imagesPanel > 0 ? DuplicateCtrl(imagesPanel, control, panel, nullptr, 0, 0) : 0;
    }
    void TreeReleased() override {
        // Clearing the handle makes the next CopyImageControl that needs the panel load a new one.
        if (images_ > 0 && IsPanel(images_)) DiscardPanel(images_);
        images_ = 0;
    }
    void SetControlCallback(int panel, int control, CtrlCallbackPtr fn, void *data) override {
        SetCtrlCallback(panel, control, fn, data);
    }
    int ControlWidth(int panel, int control) override {
        int w = 0;
        GetCtrlAttr(panel, control, CtrlAttr::Width, &w);
        return w;
    }
    void MoveControl(int panel, int control, int top, int left) override {
        SetCtrlAttr(panel, control, CtrlAttr::Top, top);
        SetCtrlAttr(panel, control, CtrlAttr::Left, left);
    }
    void DiscardToolbar(int toolbar) override {
        // Toolbars are discarded through a registered function; until one is set this call does
        // nothing.
        if (discardToolbar_) discardToolbar_(toolbar);
    }
    void DiscardMenuBar(int menuBar) override {
        // A handle that is no longer a menu bar is skipped.
        if (IsMenuBar(menuBar)) ::DiscardMenuBar(menuBar);
    }
    void ProcessEvents() override { ProcessSystemEvents(); }
    std::vector<int> ChildPanels(int panel) override {
        std::vector<int> children;
        GetChildPanels(panel, &children);
        return children;
    }
    std::vector<int> Controls(int panel) override {
        std::vector<int> controls;
        GetPanelControls(panel, &controls);
        return controls;
    }
    // bp_Layout takes this off twice per direction to get from the whole rectangle to the client
    // area.
    int FrameWidth(int panel) override { return Frame(panel); }
    void Dim(int panel) override { SetPanelAttr(panel, PanelAttr::Dimmed, 1); }

    void SetImagesPanelResource(int resource) { kImagesPanel = resource; }
    void SetToolbarDiscarder(void (*fn)(int)) { discardToolbar_ = fn; }
    // Resource of the private images panel; 0 means that none can be loaded.
    int kImagesPanel = 0;

private:
    int images_ = 0;
    void (*discardToolbar_)(int) = nullptr;
};

// The one instance, built on first use, is shared by the accessor and both setters below, so the
// setters may run before a tree exists.
UiPanels &Panels() {
    static UiPanels panels;
    return panels;
}

}  // namespace

LayoutPanels &UiLayoutPanels() { return Panels(); }

// A private images panel that is already loaded stays in use, so a new resource takes effect only
// after the tree is released or that panel has gone.
void SetLayoutImagesPanel(int resource) { Panels().SetImagesPanelResource(resource); }
void SetLayoutToolbarDiscarder(void (*fn)(int toolbar)) { Panels().SetToolbarDiscarder(fn); }
