#include "tests/support/panel_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include "framework/layout_tree.h"
#include "framework/main_window.h"
#include "framework/session.h"
#include "framework/toolbar_item.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"
#include "views/signal_slots.h"

namespace test_support {

SessionRecord *OpenOfflineWindow(int english) {
    UsePanelLayers();
    SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
    ClearPopupHistory();
    SessionRecord *r = NewSessionRecord();
    if (!r) return nullptr;
    r->LanguageFlag = english;
    r->Caption = "Модуль 45";
    r->ModuleCount = 1;
    r->Modules[0].DisplayName = "ЗАРВИК Модуль 45";
    r->ImagesPanel = LoadPanel(0, IMAGES);
    if (BuildMainWindow(r) <= 0) {
        CloseOfflineWindow(r);
        return nullptr;
    }
    ProcessSystemEvents();
    return r;
}

void CloseOfflineWindow(SessionRecord *r) {
    if (!r) return;
    for (int v = 0; v < kViewCount; ++v) DetachSignals(r, v, nullptr);
    ReleaseAllSignals(r);
    bp_FreeTree(r->LayoutRoot);
    if (r->AboutPanel > 0) DiscardPanel(r->AboutPanel);
    if (r->ImagesPanel > 0) DiscardPanel(r->ImagesPanel);
    FreeSessionRecord(r);
    SetPopupHook({});
}

void FillWaveform(SessionRecord *r, SignalRecord *s, const std::function<double(int64_t)> &f) {
    const TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
    SampleStore &store = s->Stores[kStoreWaveform];
    for (int64_t i = 0; i < int64_t(tb.Points); ++i) store.Buffer[i] = f(i);
    store.Points = tb.Points;
    store.Step = tb.SampleInterval;
    store.Span = tb.Points * tb.SampleInterval;
    store.Complete = 1;
    MarkSamplesChanged(store);
}

bool ChooseFromMenu(const ToolbarItemDesc &item, int menuItem) {
    UiPopupHook previous = SetPopupHook([menuItem](const UiPopup &p) {
        UiPopupAnswer a;
        if (p.kind == UiPopupKind::Menu) {
            a.press = UiPopupAnswer::Button;
            a.button = menuItem;
        }
        return a;
    });
    if (item.Toolbar > 0) ClickItem(item);
    SetPopupHook(previous);
    return item.Toolbar > 0;
}

bool PressKey(int panel, int control, int qtKey) {
    QWidget *w = uiCtrlWidget(panel, control);
    if (!w) return false;
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    return true;
}

}  // namespace test_support
