#include "tests/support/widget_events.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "framework/toolbar_item.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"

namespace test_support {

namespace {

void Mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const QPoint global = w->mapToGlobal(at);
    QMouseEvent e(type, QPointF(at), QPointF(global), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

bool Reachable(QWidget *widget, QPoint at) { return widget && widget->isEnabled() && OnScreen(widget, at); }

bool OnScreen(QWidget *widget, QPoint at) {
    if (!widget || !widget->isVisible() || !widget->rect().contains(at)) return false;
    QWidget *window = widget->window();
    const QPoint p = widget->mapTo(window, at);
    if (!window->rect().contains(p)) return false;
    // childAt walks the shown children whose rectangles hold the point, so a widget clipped by a
    // parent or covered by a sibling is not found.
    QWidget *hit = window->childAt(p);
    return hit == widget || (hit && widget->isAncestorOf(hit));
}

bool Click(QWidget *widget, QPoint at) {
    if (!Reachable(widget, at)) return false;
    Mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
    return true;
}

bool Click(QWidget *widget) { return widget && Click(widget, widget->rect().center()); }

bool ClickControl(int panel, int control) { return Click(uiCtrlWidget(panel, control)); }

bool ClickToolbarItem(const ToolbarItemDesc &item) {
    int panel = 0, control = 0;
    if (item.Toolbar <= 0 || Toolbar_GetCtrlFromIndex(item.Toolbar, item.Index, &panel, &control) < 0) return false;
    return ClickControl(panel, control);
}

bool PressCloseBox(int panel) {
    QWidget *client = uiPanelWidget(panel);
    if (!client) return false;
    client->window()->close();
    return true;
}

bool ChooseMenuItem(int menuBar, int item) {
    QAction *action = uiMenuItemAction(menuBar, item);
    if (!action || !action->isEnabled() || !action->isVisible()) return false;
    action->trigger();
    return true;
}

void ResizeWindow(int panel, int height, int width) {
    QWidget *client = uiPanelWidget(panel);
    if (!client || !client->window()->windowHandle()) return;
    client->window()->windowHandle()->resize(width, height);
    QApplication::processEvents();
}

}  // namespace test_support
