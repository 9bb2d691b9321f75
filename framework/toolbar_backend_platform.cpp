// The builder's toolbar calls on the toolbar layer.
#include "framework/toolbar_backend.h"
#include "platform/toolbar/toolbar.h"

namespace {

// Turns each toolbar operation of the builder into calls on the toolbar layer and keeps no state,
// since the caller passes the toolbar handle and the item index every time. New comes first
// because it yields the handle; InsertItem then yields the index that the item calls take. The
// setters return nothing, so a caller learns of a failure only from New, InsertItem or GetCtrl.
class PlatformBackend final : public ToolbarBackend {
public:
    int New(int hostPanel, int buttonSize) override {
        const int toolbar = Toolbar_New(hostPanel, 0, "");
        // A failed New is returned as it came, with no attribute set on it, so callers test for a
        // result above 0.
        if (toolbar > 0) Toolbar_SetAttribute(toolbar, ToolbarAttr::ButtonSize, buttonSize);
        return toolbar;
    }
    int InsertItem(int toolbar, int kind, int active, const char *tip, int callbackType, CtrlCallbackPtr callback,
                   void *callbackData) override {
        // The position is fixed at -1, so callers cannot choose a place and must keep the returned
        // index.
        return Toolbar_InsertItem(toolbar, -1, kind, active, tip, callbackType, 0, callback, callbackData, nullptr);
    }
    int GetCtrl(int toolbar, int index, int *panel, int *control) override {
        return Toolbar_GetCtrlFromIndex(toolbar, index, panel, control);
    }
    void SetWidth(int toolbar, int index, int width) override {
        Toolbar_SetItemAttribute(toolbar, index, ToolbarItemAttr::Width, width);
    }
    void SetDimmed(int toolbar, int index, int dimmed) override {
        Toolbar_SetItemAttribute(toolbar, index, ToolbarItemAttr::Dimmed, dimmed);
    }
    void SetFont(int toolbar, int index, const char *family, int points) override {
        // Family and size are separate attributes, and a later SetWidth undoes them, so callers
        // set the width first.
        Toolbar_SetItemAttribute(toolbar, index, ToolbarItemAttr::TextFont, family);
        Toolbar_SetItemAttribute(toolbar, index, ToolbarItemAttr::TextSize, points);
    }
    void SetLabel(int toolbar, int index, const char *text) override {
        Toolbar_SetItemAttribute(toolbar, index, ToolbarItemAttr::Label, text);
    }
    void SetPulldownMenu(int toolbar, int index, int menuBar, int menu) override {
        Toolbar_SetPulldownMenu(toolbar, index, menuBar, menu, 2);
    }
    void SetImageFromCtrl(int toolbar, int index, int panel, int control) override {
        Toolbar_SetItemImageFromCtrl(toolbar, index, panel, control);
    }
    void SetBackgroundFromCtrl(int toolbar, int panel, int control) override {
        Toolbar_SetBackgroundFromCtrl(toolbar, panel, control);
    }
    void Display(int toolbar) override { Toolbar_Display(toolbar); }
    void Activate(int toolbar, int index, int active) override { Toolbar_ActivateItem(toolbar, index, active, 1); }
    void Discard(int toolbar) override {
        // A handle that is no toolbar is passed over, which makes Discard harmless for items that
        // were not built.
        if (Toolbar_IsToolbar(toolbar)) Toolbar_Discard(toolbar);
    }
};

}  // namespace

ToolbarBackend *PlatformToolbarBackend() {
    // Built on the first call and kept until the program ends; callers must not delete it.
    static PlatformBackend backend;
    return &backend;
}
