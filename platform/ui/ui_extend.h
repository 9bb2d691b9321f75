#pragma once
// What the graph, toolbar and scroll-bar layers need of the user-interface layer beyond ui.h:
// the widgets behind the handles, controls of their own kinds, the shared handle counter and
// safe event delivery.

#include <QAction>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/resource.h"
#include "platform/ui/ui.h"

// A value passed through the hooks of a custom kind.
struct UiValue {
    enum Type { None, Int, Double, String, Pointer } type = None;
    long long i = 0;
    double d = 0;
    std::string s;
    void *p = nullptr;
    static UiValue ofInt(long long v) {
        UiValue x;
        x.type = Int;
        x.i = v;
        x.d = double(v);
        return x;
    }
    static UiValue ofDouble(double v) {
        UiValue x;
        x.type = Double;
        x.d = v;
        x.i = (long long)v;
        return x;
    }
    static UiValue ofString(std::string v) {
        UiValue x;
        x.type = String;
        x.s = std::move(v);
        return x;
    }
    static UiValue ofPointer(void *v) {
        UiValue x;
        x.type = Pointer;
        x.p = v;
        x.i = (long long)(intptr_t)v;
        return x;
    }
    double asDouble() const { return type == Double ? d : double(i); }
    long long asInt() const { return type == Double ? (long long)d : i; }
};

// The next handle of the shared counter (panels, menu bars, toolbars, plots...); never 0, never
// reused. Any thread.
int uiNewHandle();

// The client-area widget of a panel (controls and child panels are its children); nullptr for a
// dead handle. The panel's handle from its client widget (or any widget inside it), 0 when none.
QWidget *uiPanelWidget(int panel);
int uiPanelOfWidget(const QWidget *widget);
// The main widget of a control; nullptr when absent.
QWidget *uiCtrlWidget(int panel, int control);
// The action that shows a menu item (what a click in the open menu triggers); nullptr when absent.
QAction *uiMenuItemAction(int menuBar, int item);
// The picture of the resource, or that shown by a picture, picture button or canvas control.
QPixmap uiPicture(int pictureId);
QPixmap uiCtrlPicture(int panel, int control);

// Hooks of a control kind that another layer provides. Every hook may be null.
struct UiKindOps {
    // Makes the widget of a control on parent (the panel's client widget); desc is the resource
    // descriptor, or nullptr for a control made at run time. Returns nullptr to refuse.
    std::function<QWidget *(QWidget *parent, const UiCtrlDesc *desc, int panel, int control)> create;
    // Value and attributes that ui.h's calls route to the kind; return kUiOk, or kUiBadAttribute
    // for attributes the kind leaves to the common handling (position, size, visibility, dimming,
    // label, callback are always the layer's own).
    std::function<int(QWidget *w, UiValue *out)> getValue;
    std::function<int(QWidget *w, const UiValue &v)> setValue;
    std::function<int(QWidget *w, int attr, UiValue *out)> getAttr;
    std::function<int(QWidget *w, int attr, const UiValue &v)> setAttr;
    // Copies the kind's state from one widget to a duplicate.
    std::function<void(QWidget *from, QWidget *to)> duplicate;
    // Called before the widget is destroyed (after the kEvDiscard event).
    std::function<void(QWidget *w)> discard;
};
// Registers the kind (UiKind::Graph, UiKind::ScrollBar, or UiKind::Custom + n). Without a
// registration a resource control of that kind gets a plain placeholder widget.
void uiRegisterControlKind(UiKind kind, const UiKindOps &ops);

// Makes a control of a custom kind on the panel from a widget the caller created (it becomes a
// child of the panel's client widget and is owned by the layer): it gets the next unused id, a
// label, a callback, the common attributes, visibility and discard like every control. ops is
// used for this control (nullptr: the registered ops of the kind). Returns the id.
int uiNewCustomCtrl(int panel, UiKind kind, QWidget *widget, const char *label, int top, int left,
                    CtrlCallbackPtr callback = nullptr, void *callbackData = nullptr, const UiKindOps *ops = nullptr);

// Delivers an event to a control's callback (or, with control 0, the panel's), counting the
// callback nesting so that discards inside it are released afterwards. Returns the callback's
// result, 0 when there is none, or a negative status for a dead handle.
int uiRaiseCtrlEvent(int panel, int control, int event, int eventData1 = 0, int eventData2 = 0);
int uiRaisePanelEvent(int panel, int event, int eventData1 = 0, int eventData2 = 0);
// While it lives, GetEventModifiers gives `bits`: the modifier keys held at the input event
// being delivered (the layers that raise mouse and key events set it around the callback).
class UiEventModifiers {
public:
    explicit UiEventModifiers(int bits);
    ~UiEventModifiers();
    UiEventModifiers(const UiEventModifiers &) = delete;
    UiEventModifiers &operator=(const UiEventModifiers &) = delete;

private:
    int saved_;
};
// The UiModifier bits of a Qt modifier state.
int uiModifierBits(Qt::KeyboardModifiers modifiers);
// Runs fn as a callback would run (nesting counted; discards deferred until it returns).
void uiRunAsCallback(const std::function<void()> &fn);
// The depth of callbacks now running on the event-loop thread (0 outside any).
int uiCallbackDepth();
// Runs fn once no callback is running (at once when none is): for releasing objects safely.
void uiReleaseLater(std::function<void()> fn);
// Called when the panel is discarded (before its widgets go); for layers that keep objects on a
// panel (toolbars). Returns a token for uiRemoveDiscardListener.
int uiOnPanelDiscard(int panel, std::function<void(int panel)> fn);
void uiRemoveDiscardListener(int token);

// The position of a point of a widget in its panel's client area (as mouse events give it).
QPoint uiToPanelPoint(const QWidget *widget, QPoint p);
// The layer's default font (DejaVu Sans, with Cyrillic), at size points (0: the default size).
QFont uiDefaultFont(int points = 0);
// Converts 0xRRGGBB (or kUiTransparent) to a QColor and back.
QColor uiColor(int rgb);
int uiRgb(const QColor &c);
