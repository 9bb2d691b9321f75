#include "platform/scrollbar/scrollbar.h"

#include "platform/scrollbar/scrollbar_widget.h"
#include "platform/ui/ui_extend.h"

namespace {

// Returns null with the reason in *status, or the widget with kUiOk. The cast fails for a control
// that is no scroll bar, which gives kUiBadControl.
ScrollBarWidget *Bar(int panel, int bar, int *status) {
    if (!IsPanel(panel)) {
        *status = kUiBadPanel;
        return nullptr;
    }
    auto *w = qobject_cast<ScrollBarWidget *>(uiCtrlWidget(panel, bar));
    *status = w ? kUiOk : kUiBadControl;
    return w;
}

}  // namespace

int ScrollBar_Create(int panel, int orientation, int top, int left, CtrlCallbackPtr callback, void *callbackData) {
    QWidget *parent = uiPanelWidget(panel);
    if (parent == nullptr) return kUiBadPanel;
    if (orientation != kScrollBarHorizontal && orientation != kScrollBarVertical) return kUiBadValue;
    auto *w = new ScrollBarWidget(orientation == kScrollBarVertical ? Qt::Vertical : Qt::Horizontal, parent);
    UiKindOps ops;  // position, size, visibility and callback are the common ones
    const int id = uiNewCustomCtrl(panel, UiKind::ScrollBar, w, "", top, left, callback, callbackData, &ops);
    if (id < 0) {
        delete w;
        return id;
    }
    w->SetSink(
        [panel, id](int event, int position, int cause) { uiRaiseCtrlEvent(panel, id, event, position, cause); });
    return id;
}

int ScrollBar_Discard(int panel, int bar) {
    int status = 0;
    if (Bar(panel, bar, &status) == nullptr) return status;
    return DiscardCtrl(panel, bar);
}

int ScrollBar_SetAttribute(int panel, int bar, ScrollBarAttr attr, int value) {
    int status = 0;
    ScrollBarWidget *w = Bar(panel, bar, &status);
    if (w == nullptr) return status;
    switch (attr) {
        case ScrollBarAttr::Position: w->SetPosition(value); return kUiOk;
        case ScrollBarAttr::VisiblePart:
            if (value < 0) return kUiBadValue;
            w->SetVisiblePart(value);
            return kUiOk;
        case ScrollBarAttr::Maximum:
            if (value < 0) return kUiBadValue;
            w->SetMaximum(value);
            return kUiOk;
        case ScrollBarAttr::Length:
            if (value < 1) return kUiBadValue;
            // through the layer, which keeps every control's geometry
            return SetCtrlAttr(panel, bar, w->orientation() == Qt::Vertical ? CtrlAttr::Height : CtrlAttr::Width,
                               value);
    }
    return kUiBadAttribute;
}

int ScrollBar_GetAttribute(int panel, int bar, ScrollBarAttr attr, int *value) {
    int status = 0;
    ScrollBarWidget *w = Bar(panel, bar, &status);
    if (w == nullptr) return status;
    if (value == nullptr) return kUiBadValue;
    switch (attr) {
        case ScrollBarAttr::Position: *value = w->Position(); return kUiOk;
        case ScrollBarAttr::VisiblePart: *value = w->VisiblePart(); return kUiOk;
        case ScrollBarAttr::Maximum: *value = w->Maximum(); return kUiOk;
        case ScrollBarAttr::Length: *value = w->Length(); return kUiOk;
    }
    return kUiBadAttribute;
}
