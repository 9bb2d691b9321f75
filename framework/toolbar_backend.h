#pragma once
// The toolbar calls the builder makes, behind an interface: the toolbar layer's implementation
// (framework/toolbar_backend_platform.cpp) is used in the panel; tests may put another in its
// place. Everything an item shows through its control (ring items, fonts, labels, pop-ups) goes
// through the user-interface layer directly.

#include "platform/ui/ui.h"

class ToolbarBackend {
public:
    virtual ~ToolbarBackend() = default;
    // A new toolbar below those already on the host, hidden until Display; its button size set.
    virtual int New(int hostPanel, int buttonSize) = 0;
    // Appends an item; returns its index from 1 (negative on failure).
    virtual int InsertItem(int toolbar, int kind, int active, const char *tip, int callbackType,
                           CtrlCallbackPtr callback, void *callbackData) = 0;
    virtual int GetCtrl(int toolbar, int index, int *panel, int *control) = 0;
    virtual void SetWidth(int toolbar, int index, int width) = 0;
    virtual void SetDimmed(int toolbar, int index, int dimmed) = 0;
    virtual void SetFont(int toolbar, int index, const char *family, int points) = 0;
    virtual void SetLabel(int toolbar, int index, const char *text) = 0;
    virtual void SetPulldownMenu(int toolbar, int index, int menuBar, int menu) = 0;
    // The bitmap of a picture control becomes the item's image or the toolbar's background.
    virtual void SetImageFromCtrl(int toolbar, int index, int panel, int control) = 0;
    virtual void SetBackgroundFromCtrl(int toolbar, int panel, int control) = 0;
    virtual void Display(int toolbar) = 0;
    virtual void Activate(int toolbar, int index, int active) = 0;
    virtual void Discard(int toolbar) = 0;
};

// The toolbar layer's implementation; null when the panel was built without that layer.
ToolbarBackend *PlatformToolbarBackend();
// The backend in use (the platform's unless a test set another); null restores the platform's.
void SetToolbarBackend(ToolbarBackend *backend);
ToolbarBackend *CurrentToolbarBackend();
