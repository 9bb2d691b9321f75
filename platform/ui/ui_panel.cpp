// Panels: top-level windows and child panels with their own title bar and frame, which the
// operator moves and sizes inside the parent; panel attributes, z-order and discard.

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace uiimpl {

// Thickness in pixels of the border on each side of a child panel. A style other than None gives
// at least 1, and a sizable panel at least 3, so thickness 0 yields 1 when fixed and 3 when
// sizable. relayoutPanel, painting and edge detection all go through this value, so they agree on
// where the border is.
int Panel::frame() const {
    if (topLevel() || isTabPage || frameStyle == UiFrameStyle::None) return 0;
    int f = std::max(frameThickness, 1);
    if (sizable) f = std::max(f, 3);  // something for the operator to grab
    return f;
}

// Needs both the widget and a menu bar assigned to the panel; with either missing the height is 0,
// and the bar's geometry collapses to nothing.
int Panel::menuHeight() const { return (qmenubar && menuBar) ? qmenubar->sizeHint().height() : 0; }

namespace {

// Goes from a widget to its panel through the handle stored in a widget property, not through a
// kept pointer. The widgets outlive the panel's entry in g_panels until Qt deletes them, so
// callers must handle a null result.
Panel *panelOf(const QWidget *w) { return findPanel(uiPanelOfWidget(w)); }

// The client area: controls and child panels.
class PanelClient : public QWidget {
public:
    explicit PanelClient(QWidget *parent) : QWidget(parent) {}

protected:
    // The press is not passed to the base class, which would ignore it and let it travel on to the
    // frame or the parent panel. Any button but the right one counts as a left click.
    void mousePressEvent(QMouseEvent *e) override {
        int h = property("uiPanelClient").toInt();
        int ev = e->button() == Qt::RightButton ? kEvRightClick : kEvLeftClick;
        QPoint p = e->position().toPoint();
        // The row goes before the column here, so y is passed first and x second, both relative to
        // the client area.
        uiRaisePanelEvent(h, ev, p.y(), p.x());
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override {
        int h = property("uiPanelClient").toInt();
        QPoint p = e->position().toPoint();
        uiRaisePanelEvent(h, e->button() == Qt::RightButton ? kEvRightDoubleClick : kEvLeftDoubleClick, p.y(), p.x());
    }
};

// The title bar of a child panel: its text and close box; the operator drags it to move the panel.
class TitleBar : public QWidget {
public:
    explicit TitleBar(QWidget *parent) : QWidget(parent) {
        setObjectName("uiTitleBar");
        closeButton = new QToolButton(this);
        closeButton->setText(QString::fromUtf8("×"));
        closeButton->setAutoRaise(true);
        // Without this a click on the close box would take the keyboard focus from the current
        // control and set off the focus events in ensureGlobalHooks.
        closeButton->setFocusPolicy(Qt::NoFocus);
        QObject::connect(closeButton, &QToolButton::clicked, [this] {
            Panel *p = panelOf(this);
            // The click only reports kEvClose; nothing is closed here. If the callback discards
            // the panel, this button survives its own signal because discardPanelNow deletes
            // widgets with deleteLater.
            if (p) callPanel(p, kEvClose, 0, 0);
        });
    }
    QToolButton *closeButton;

protected:
    void resizeEvent(QResizeEvent *) override {
        int s = height() - 2;
        closeButton->setGeometry(width() - s - 1, 1, s, s);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        Panel *p = panelOf(this);
        bool active =
            p && QApplication::focusWidget() && p->outer && p->outer->isAncestorOf(QApplication::focusWidget());
        painter.fillRect(rect(), active ? QColor(0x3C, 0x64, 0xA0) : QColor(0x64, 0x78, 0x96));
        painter.setPen(Qt::white);
        QFont f = uiDefaultFont();
        f.setBold(true);
        painter.setFont(f);
        QRect r = rect().adjusted(6, 0, -(closeButton->isVisible() ? height() + 2 : 4), 0);
        QString t = p ? qs(p->title) : QString();
        painter.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(t, Qt::ElideRight, r.width()));
    }
    void mousePressEvent(QMouseEvent *e) override {
        Panel *p = panelOf(this);
        if (!p || e->button() != Qt::LeftButton) return;
        if (p->outer) p->outer->raise();
        auto &sib = p->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), p), sib.end());
        sib.insert(sib.begin(), p);
        if (!p->movable) return;
        dragging = true;
        grabPos = e->globalPosition().toPoint();
        startTop = p->top;
        startLeft = p->left;
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        Panel *p = panelOf(this);
        if (!dragging || !p || !(e->buttons() & Qt::LeftButton)) return;
        QPoint d = e->globalPosition().toPoint() - grabPos;
        p->top = startTop + d.y();
        p->left = startLeft + d.x();
        relayoutPanel(p);  // keeps the panel inside its parent
    }
    void mouseReleaseEvent(QMouseEvent *) override {
        Panel *p = panelOf(this);
        if (!dragging || !p) return;
        dragging = false;
        if (p->top != startTop || p->left != startLeft) callPanel(p, kEvPanelMove, 0, 0);
    }
    void mouseDoubleClickEvent(QMouseEvent *) override {}

private:
    bool dragging = false;
    QPoint grabPos;
    int startTop = 0, startLeft = 0;
};

// The frame of a child panel: its edges are where the operator sizes it.
class PanelFrame : public QWidget {
public:
    // Tracking delivers mouse moves with no button held, which mouseMoveEvent needs to change the
    // cursor over an edge.
    explicit PanelFrame(QWidget *parent) : QWidget(parent) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent *) override {
        Panel *p = panelOf(this);
        if (!p) return;
        QPainter painter(this);
        int f = p->frame();
        if (f <= 0) return;
        QColor base(0xA0, 0xA0, 0xA0);
        switch (p->frameStyle) {
            case UiFrameStyle::Raised:
            case UiFrameStyle::Thick: base = QColor(0xB4, 0xB4, 0xB4); break;
            case UiFrameStyle::Sunken: base = QColor(0x80, 0x80, 0x80); break;
            case UiFrameStyle::Outlined:
            case UiFrameStyle::Thin: base = QColor(0x60, 0x60, 0x60); break;
            default: break;
        }
        painter.fillRect(rect(), base);
        if (p->frameStyle == UiFrameStyle::Raised || p->frameStyle == UiFrameStyle::Sunken) {
            bool raised = p->frameStyle == UiFrameStyle::Raised;
            // Light on the top and left with dark on the bottom and right makes the panel look
            // raised; swapping the two pens makes it look sunken.
            painter.setPen(raised ? Qt::white : QColor(0x50, 0x50, 0x50));
            painter.drawLine(0, 0, width() - 1, 0);
            painter.drawLine(0, 0, 0, height() - 1);
            painter.setPen(raised ? QColor(0x50, 0x50, 0x50) : Qt::white);
            painter.drawLine(0, height() - 1, width() - 1, height() - 1);
            painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
        }
    }
    // Returns a bit mask: 1 left, 2 right, 4 top, 8 bottom, so a corner is a sum such as 5 for top
    // left. The result is 0 for a panel that isn't sizable, which keeps both the drag and the
    // sizing cursors off.
    int edgesAt(QPoint pos) const {
        Panel *p = panelOf(this);
        if (!p || !p->sizable) return 0;
        int f = std::max(p->frame(), 1), e = 0;
        if (pos.x() < f) e |= 1;
        if (pos.x() >= width() - f) e |= 2;
        if (pos.y() < f) e |= 4;
        if (pos.y() >= height() - f) e |= 8;
        return e;
    }
    void mousePressEvent(QMouseEvent *e) override {
        Panel *p = panelOf(this);
        if (!p || e->button() != Qt::LeftButton) return;
        edges = edgesAt(e->position().toPoint());
        if (!edges) return;
        grabPos = e->globalPosition().toPoint();
        // Holds the client rectangle as the panel record stores it, without frame and title bar.
        // The drag and the final comparison both work from it.
        start = QRect(p->left, p->top, p->width, p->height);
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        Panel *p = panelOf(this);
        if (!p) return;
        if (!edges || !(e->buttons() & Qt::LeftButton)) {
            int h = edgesAt(e->position().toPoint());
            bool horiz = h & 3, vert = h & 12;
            // Masks 5 (left and top) and 10 (right and bottom) lie on the falling diagonal; the
            // other two corners, 6 and 9, lie on the rising one.
            setCursor(horiz && vert ? ((h == 5 || h == 10) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor)
                      : horiz       ? Qt::SizeHorCursor
                      : vert        ? Qt::SizeVerCursor
                                    : Qt::ArrowCursor);
            return;
        }
        QPoint d = e->globalPosition().toPoint() - grabPos;
        QRect r = start;
        const int minW = 20, minH = 10;
        // Each edge moves on its own while the opposite one stays put, and the limit stops them
        // from crossing. With left 100 and width 200, right() is 299; dragging the left edge by
        // 250 gives min(350, 279) = 279, and so a width of 21.
        if (edges & 1) r.setLeft(std::min(start.left() + d.x(), start.right() - minW));
        if (edges & 2) r.setRight(std::max(start.right() + d.x(), start.left() + minW));
        if (edges & 4) r.setTop(std::min(start.top() + d.y(), start.bottom() - minH));
        if (edges & 8) r.setBottom(std::max(start.bottom() + d.y(), start.top() + minH));
        p->left = r.left();
        p->top = r.top();
        p->width = r.width();
        p->height = r.height();
        relayoutPanel(p);
    }
    void mouseReleaseEvent(QMouseEvent *) override {
        Panel *p = panelOf(this);
        int was = edges;
        // The drag is ended before any callback runs, so an event handled inside the callback
        // doesn't find it still in progress.
        edges = 0;
        if (!p || !was) return;
        // Dragging the left or top edge changes position and size at once, and then only the size
        // event is raised. The move event is for a drag that left the size as it was.
        if (p->width != start.width() || p->height != start.height()) callPanel(p, kEvPanelSize, 0, 0);
        else if (p->left != start.left() || p->top != start.top()) callPanel(p, kEvPanelMove, 0, 0);
    }

private:
    int edges = 0;
    QPoint grabPos;
    QRect start;
};

// A top-level panel's window: the close box raises the close event, and only moves and sizes
// that the window system reports (the operator's) raise size and move events.
class PanelWindow : public QWidget {
public:
    PanelWindow() : QWidget(nullptr, Qt::Window) {}

protected:
    void closeEvent(QCloseEvent *e) override {
        e->ignore();
        Panel *p = panelOf(this);
        if (p) callPanel(p, kEvClose, 0, 0);
    }
    void moveEvent(QMoveEvent *e) override {
        QWidget::moveEvent(e);
        Panel *p = panelOf(this);
        if (!p || p->settingGeometry || !e->spontaneous()) return;
        QPoint c = geometry().topLeft();
        if (c.x() == p->left && c.y() == p->top) return;
        p->left = c.x();
        p->top = c.y();
        callPanel(p, kEvPanelMove, 0, 0);
    }
    void changeEvent(QEvent *e) override {
        QWidget::changeEvent(e);
        if (e->type() != QEvent::WindowStateChange) return;
        // the window system (or the operator) maximised, minimised or restored the window
        if (Panel *p = panelOf(this)) p->windowState = isMinimized() ? 1 : isMaximized() || isFullScreen() ? 2 : 0;
    }
    void resizeEvent(QResizeEvent *e) override {
        QWidget::resizeEvent(e);
        Panel *p = panelOf(this);
        if (!p) return;
        if (p->client) p->client->setGeometry(0, 0, width(), height());
        if (p->qmenubar) p->qmenubar->setGeometry(0, 0, width(), p->menuHeight());
        if (p->settingGeometry || !e->spontaneous()) return;
        if (width() == p->width && height() == p->height) return;
        p->width = width();
        p->height = height();
        callPanel(p, kEvPanelSize, 0, 0);
    }
};

// Lets uiRemoveDiscardListener find the panel from the token alone. An entry stays after its panel
// is discarded, until its token is removed.
std::vector<std::pair<int, int>> g_listenerPanels;  // token -> panel
int g_nextListener = 1;

// The menu bar lies in front of the child panels; a control placed in the bar's row (a close
// button at the right end of the bar) lies in front of the bar, where the bar shows no menu.
void raiseMenuBar(Panel *p) {
    if (!p->qmenubar) return;
    p->qmenubar->raise();
    const QRect bar = p->qmenubar->geometry();
    for (auto &kv : p->ctrls)
        if (QWidget *w = kv.second->w; w && w->geometry().intersects(bar)) w->raise();
}

void restack(Panel *parent) {
    for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it)
        if ((*it)->outer) (*it)->outer->raise();
    raiseMenuBar(parent);
}

void setTitleBarVisibility(Panel *p) {
    // A child panel's title bar is made the first time it is shown (most panels never show one),
    // below the client area, as it would lie had it been made with the frame.
    if (!p->titleBar && !p->isTabPage && p->parent && p->outer && p->client && p->titleHeight() > 0) {
        auto *bar = new TitleBar(p->outer);
        bar->stackUnder(p->client);
        bar->setGeometry(p->frame(), p->frame(), p->width, p->titleHeight());
        p->titleBar = bar;
    }
    if (p->titleBar) {
        p->titleBar->setVisible(p->titleHeight() > 0);
        auto *tb = static_cast<TitleBar *>(p->titleBar.data());
        tb->closeButton->setVisible(p->closeBox);
        tb->update();
    }
    if (p->topLevel() && p->outer) {
        Qt::WindowFlags f = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (p->closeBox) f |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
        if (p->canMax) f |= Qt::WindowMaximizeButtonHint;
        if (p->canMin) f |= Qt::WindowMinimizeButtonHint;
        if (!p->titleBarVisible) f = Qt::Window | Qt::FramelessWindowHint;
        if (p->outer->windowFlags() != f) {
            bool vis = p->outer->isVisible();
            p->outer->setWindowFlags(f);
            if (vis) p->outer->show();
        }
    }
}

void applyBackground(Panel *p) {
    if (!p->client) return;
    const QPalette &current = p->client->palette();
    QPalette pal = current;
    QColor c = p->backColor == kUiDefaultColor ? QColor(0xE6, 0xE6, 0xE6) : uiColor(p->backColor);
    pal.setColor(QPalette::Window, c);
    if (!pal.isCopyOf(current)) p->client->setPalette(pal);  // a new palette spreads through every child
    p->client->setAutoFillBackground(p->backColor != kUiTransparent);
}

constexpr int kScrollBarWidth = 8;

// How far down the panel's controls reach (labels included).
int contentHeight(const Panel *p) {
    int bottom = 0;
    for (const auto &kv : p->ctrls) {
        const Control *c = kv.second.get();
        if (!c->visible || c->kind == UiKind::Timer) continue;
        bottom = std::max(bottom, c->top + c->height);
        if (c->label && c->label->isVisibleTo(p->client)) bottom = std::max(bottom, c->label->geometry().bottom() + 1);
    }
    return bottom + 4;
}

// A child panel whose controls reach below its client area scrolls them with a vertical bar at
// its right edge; the client area keeps its width, the bar lies over its right margin.
void placeScrolledClient(Panel *p, int f, int t) {
    const int content = p->scrollBars ? std::max(contentHeight(p), p->height) : p->height;
    const bool scrolls = content > p->height;
    p->scrollOffset = scrolls ? std::clamp(p->scrollOffset, 0, content - p->height) : 0;
    p->client->setGeometry(f, f + t - p->scrollOffset, p->width, scrolls ? content : p->height);
    if (!scrolls) {
        if (p->vscroll) p->vscroll->hide();
        return;
    }
    if (!p->vscroll) {
        auto *bar = new QScrollBar(Qt::Vertical, p->outer);
        const int handle = p->handle;
        QObject::connect(bar, &QScrollBar::valueChanged, bar, [handle](int v) {
            Panel *q = findPanel(handle);
            if (!q || !q->client || q->settingGeometry) return;
            q->scrollOffset = v;
            relayoutPanel(q);
        });
        p->vscroll = bar;
    }
    auto *bar = static_cast<QScrollBar *>(p->vscroll.data());
    QSignalBlocker block(bar);
    bar->setRange(0, content - p->height);
    bar->setPageStep(p->height);
    bar->setSingleStep(20);
    bar->setValue(p->scrollOffset);
    bar->setGeometry(f + p->width - kScrollBarWidth, f + t, kScrollBarWidth, p->height);
    bar->show();
    bar->raise();
}

}  // namespace

void relayoutPanel(Panel *p) {
    if (!p->outer || !p->client) return;
    ++p->settingGeometry;
    p->width = std::max(p->width, 1);
    p->height = std::max(p->height, 1);
    if (p->isTabPage) {
        // the tab control gives its pages their size
    } else if (p->topLevel()) {
        p->outer->setGeometry(p->left, p->top, p->width, p->height);
        p->client->setGeometry(0, 0, p->width, p->height);
    } else {
        int f = p->frame(), t = p->titleHeight();
        QWidget *host = p->parent->client;
        if (host) {
            // a child panel stays inside its parent's client area while it fits there
            int maxLeft = host->width() - p->width - f, maxTop = host->height() - p->height - f;
            if (maxLeft >= f) p->left = std::clamp(p->left, f, maxLeft);
            if (maxTop >= t + f) p->top = std::clamp(p->top, t + f, maxTop);
        }
        p->outer->setGeometry(p->left - f, p->top - t - f, p->width + 2 * f, p->height + t + 2 * f);
        if (p->titleBar) p->titleBar->setGeometry(f, f, p->width, t);
        if (p->scrollBars) placeScrolledClient(p, f, t);
        else p->client->setGeometry(f, f + t, p->width, p->height);
    }
    if (p->qmenubar) {
        p->qmenubar->setVisible(p->menuBar != 0);
        p->qmenubar->setGeometry(0, 0, p->client->width(), p->menuHeight());
        raiseMenuBar(p);
    }
    --p->settingGeometry;
}

void ensureGlobalHooks() {
    static bool done = false;
    if (done) return;
    done = true;
    UiEnsureApplication();
    // focus events of controls and panels
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *old, QWidget *now) {
        auto ctrlOf = [](QWidget *w, int *panel) -> int {
            // A control may be built from several widgets, so the search climbs from the focused
            // one until it meets a control's mark. It stops at a panel's client area: otherwise
            // focus on a bare tab page would be credited to the tab control around it.
            for (QWidget *x = w; x; x = x->parentWidget()) {
                QVariant c = x->property("uiCtrl");
                if (c.isValid()) {
                    *panel = x->property("uiPanel").toInt();
                    return c.toInt();
                }
                if (x->property("uiPanelClient").isValid()) break;
            }
            *panel = uiPanelOfWidget(w);
            return 0;
        };
        int op = 0, np = 0;
        // Both sides are resolved to handles before any event goes out, because a callback may
        // discard the panels or widgets involved.
        int oc = old ? ctrlOf(old, &op) : 0;
        int nc = now ? ctrlOf(now, &np) : 0;
        // Events run from the inside out and back in: control lost, panel lost, panel got, control
        // got. Moving from control 4 to control 5 of one panel raises only the two control events.
        // When focus leaves the application, now is null and only the lost events are raised.
        if (oc && (oc != nc || op != np)) uiRaiseCtrlEvent(op, oc, kEvLostFocus);
        if (op && op != np) {
            uiRaisePanelEvent(op, kEvLostFocus);
            if (Panel *p = findPanel(op); p && p->titleBar) p->titleBar->update();
        }
        if (np && op != np) {
            uiRaisePanelEvent(np, kEvGotFocus);
            if (Panel *p = findPanel(np); p && p->titleBar) p->titleBar->update();
        }
        if (nc && (oc != nc || op != np)) uiRaiseCtrlEvent(np, nc, kEvGotFocus);
    });
}

Panel *newPanelObj(Panel *parent, const std::string &title, int top, int left, int height, int width,
                   const UiPanelDesc *desc) {
    ensureGlobalHooks();
    auto owned = std::make_unique<Panel>();
    Panel *p = owned.get();
    p->handle = uiNewHandle();
    p->parent = parent;
    p->desc = desc;
    p->title = title;
    p->height = height > 0 ? height : 100;
    p->width = width > 0 ? width : 100;
    if (desc) {
        p->constant = desc->constant ? desc->constant : "";
        p->resourceId = desc->id;
        p->titleBarVisible = desc->titleBarVisible;
        p->backColor = desc->backColor;
        p->frameStyle = desc->frameStyle;
        p->frameThickness = desc->frameThickness;
        p->sizable = desc->sizable;
        p->movable = desc->movable;
        p->canMax = desc->canMaximize;
        p->canMin = desc->canMinimize;
        p->closeBox = desc->closeBox;
        p->scrollBars = desc->scrollBars;
        p->cb = desc->callback;
    } else {
        p->titleBarVisible = !title.empty();
    }
    if (parent) {
        auto *frame = new PanelFrame(parent->client);
        p->outer = frame;
        p->client = new PanelClient(frame);
        frame->hide();
        parent->children.insert(parent->children.begin(), p);
    } else {
        auto *win = new PanelWindow;
        win->setWindowTitle(qs(title));
        p->outer = win;
        p->client = new PanelClient(win);
    }
    p->outer->setProperty("uiPanelOuter", p->handle);
    p->client->setProperty("uiPanelClient", p->handle);
    p->client->setFont(uiDefaultFont());
    QWidget *host = parent ? parent->client.data() : nullptr;
    int hostW = host ? host->width() : 800, hostH = host ? host->height() : 600;
    if (!parent) {
        if (QScreen *s = QGuiApplication::primaryScreen()) {
            hostW = s->availableGeometry().width();
            hostH = s->availableGeometry().height();
        }
    }
    p->top = top >= 0 ? top : std::max((hostH - p->height) / 2, p->titleHeight());
    p->left = left >= 0 ? left : std::max((hostW - p->width) / 2, 0);
    applyBackground(p);
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        g_panels[p->handle] = std::move(owned);
    }
    setTitleBarVisibility(p);
    relayoutPanel(p);
    return p;
}

// Tears a panel down in stages: child panels, tab pages, listeners, discard events of the controls
// and then of the panel, and last the menu bar, the controls and the record. The handle stays
// registered through all the events, so callbacks can still query the panel.
void discardPanelNow(Panel *p) {
    if (p->discarding) return;  // asked again from inside its own discard
    p->discarding = true;
    // children first, front to back
    std::vector<Panel *> kids = p->children;
    for (Panel *k : kids) discardPanelNow(k);
    for (int id : std::vector<int>(p->order)) {
        auto it = p->ctrls.find(id);
        if (it != p->ctrls.end() && it->second->kind == UiKind::Tab) discardTabPages(it->second.get());
    }
    int handle = p->handle;
    // Moving the list out means a listener that calls uiRemoveDiscardListener can't alter the
    // vector being walked.
    auto listeners = std::move(p->discardListeners);
    for (auto &l : listeners) l.second(handle);
    for (int id : std::vector<int>(p->order)) {
        if (findPanel(handle) != p) return;  // a discard event's callback discarded the panel
        // The ids are a copy and each is looked up again, since an earlier callback may have
        // discarded some of the controls.
        auto it = p->ctrls.find(id);
        if (it != p->ctrls.end()) callCtrl(it->second.get(), kEvDiscard, 0, 0);
    }
    if (findPanel(handle) != p) return;  // discarded from inside its own discard events
    callPanel(p, kEvDiscard, 0, 0);
    if (findPanel(handle) != p) return;
    if (MenuBar *mb = findMenuBar(p->menuBar)) discardMenuBarNow(mb);
    for (auto &kv : p->ctrls) discardCtrlNow(kv.second.get(), false);
    std::unique_ptr<Panel> owned;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        auto it = g_panels.find(handle);
        if (it == g_panels.end()) return;
        // Ownership is taken out under the lock, and from here on the handle is no longer in
        // g_panels. The object itself lives on, so the steps below can still use p.
        owned = std::move(it->second);
        g_panels.erase(it);
    }
    if (p->parent) {
        auto &sib = p->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), p), sib.end());
    }
    if (p->outer) {
        p->outer->hide();
        p->outer->deleteLater();  // widgets go when Qt has left their handlers
    }
    // the record goes once the callbacks that may still hold it have returned
    Panel *raw = owned.release();
    uiReleaseLater([raw] { delete raw; });
}

}  // namespace uiimpl

using namespace uiimpl;

QWidget *uiPanelWidget(int panel) {
    Panel *p = findPanel(panel);
    return p ? p->client.data() : nullptr;
}

// The nearest marked ancestor decides. If its panel has already been discarded the result is 0;
// the search doesn't go on to the parent panel, which would then receive events that aren't its
// own.
int uiPanelOfWidget(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property("uiPanelClient");
        if (v.isValid()) return findPanel(v.toInt()) ? v.toInt() : 0;
        QVariant o = w->property("uiPanelOuter");
        if (o.isValid()) return findPanel(o.toInt()) ? o.toInt() : 0;
    }
    return 0;
}

// The listener runs during the discard, before the discard events of the controls and the panel.
// The token returned is what uiRemoveDiscardListener takes.
int uiOnPanelDiscard(int panel, std::function<void(int)> fn) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    int token = g_nextListener++;
    p->discardListeners.emplace_back(token, std::move(fn));
    g_listenerPanels.emplace_back(token, panel);
    return token;
}

void uiRemoveDiscardListener(int token) {
    for (auto &tp : g_listenerPanels)
        if (tp.first == token) {
            if (Panel *p = findPanel(tp.second)) {
                auto &l = p->discardListeners;
                l.erase(std::remove_if(l.begin(), l.end(), [token](auto &x) { return x.first == token; }), l.end());
            }
        }
    g_listenerPanels.erase(
        std::remove_if(g_listenerPanels.begin(), g_listenerPanels.end(), [token](auto &x) { return x.first == token; }),
        g_listenerPanels.end());
}

int LoadPanel(int parent, int resourceId) {
    UiEnsureApplication();
    Panel *par = nullptr;
    if (parent != 0 && !(par = findPanel(parent))) return kUiBadPanel;
    const UiPanelDesc *d = uiFindPanelDesc(resourceId);
    if (!d) return kUiNotFound;
    Panel *p = newPanelObj(par, d->title ? d->title : "", d->top, d->left, d->height, d->width, d);
    int handle = p->handle;
    int maxId = 1;
    for (int i = 0; i < d->controlCount; ++i) maxId = std::max(maxId, d->controls[i].id);
    // Set before any control is created, so an id handed out later can't collide with one from the
    // description. Ids 2, 5 and 3 give 6; a description with no controls gives 2.
    p->nextCtrlId = maxId + 1;
    for (int i = 0; i < d->controlCount; ++i) {
        const UiCtrlDesc &cd = d->controls[i];
        createCtrl(p, cd.id, cd.kind, cd.dataType, &cd);
        // The panel may be discarded while its controls are being created, so the handle is
        // checked after each one before p is used again.
        if (findPanel(handle) != p) return kUiFailed;
    }
    if (d->menuBarId > 0) {
        if (const UiMenuBarDesc *md = uiFindMenuBarDesc(d->menuBarId)) loadMenuBarInto(p, md);
    }
    // The new panel's widget starts above its siblings, the parent's menu bar included; restacking
    // puts the bar back on top.
    if (p->parent) restack(p->parent);
    return handle;
}

int NewPanel(int parent, const char *title, int top, int left, int height, int width) {
    UiEnsureApplication();
    Panel *par = nullptr;
    if (parent != 0 && !(par = findPanel(parent))) return kUiBadPanel;
    Panel *p = newPanelObj(par, title ? title : "", top, left, height, width, nullptr);
    if (par) restack(par);
    return p->handle;
}

int DisplayPanel(int panel) {
    Panel *p = findPanel(panel);
    if (!p || !p->outer) return kUiBadPanel;
    p->visible = true;
    // Held around show() and raise() too, so that geometry events they cause in a top-level window
    // aren't taken for the operator's.
    ++p->settingGeometry;
    if (p->isTabPage) {
        p->outer->show();
    } else {
        relayoutPanel(p);
        p->outer->show();
        // the offscreen platform keeps no stacking of windows
        if (!p->topLevel() || QGuiApplication::platformName() != "offscreen") p->outer->raise();
        if (p->parent) {
            // Showing a child panel also makes it the frontmost one, so it moves to the start of
            // the list just as its widget is raised.
            auto &sib = p->parent->children;
            sib.erase(std::remove(sib.begin(), sib.end(), p), sib.end());
            sib.insert(sib.begin(), p);
            if (p->parent->qmenubar) p->parent->qmenubar->raise();
        }
    }
    --p->settingGeometry;
    return 0;
}

int HidePanel(int panel) {
    Panel *p = findPanel(panel);
    if (!p || !p->outer) return kUiBadPanel;
    p->visible = false;
    // For a tab page only the visible flag changes; its widget is left as it is.
    if (!p->isTabPage) p->outer->hide();
    return 0;
}

int DiscardPanel(int panel) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    if (p->isTabPage) {
        // a page leaves its tab control with it
        if (Panel *owner = p->parent)
            if (auto it = owner->ctrls.find(p->tabOwnerCtrl); it != owner->ctrls.end()) {
                // The tab control lists its pages by panel handle, so the handle is taken out
                // before the page is discarded.
                auto &pg = it->second->pages;
                pg.erase(std::remove(pg.begin(), pg.end(), panel), pg.end());
            }
    }
    // nothing that a discard event's callback discards is released before the whole discard is done
    uiRunAsCallback([p] { discardPanelNow(p); });
    return 0;
}

bool IsPanel(int panel) { return findPanel(panel) != nullptr; }

// The handles come in z-order, frontmost first. The count is returned even when the caller passes
// null for the list.
int GetChildPanels(int panel, std::vector<int> *children) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    if (children) {
        children->clear();
        for (Panel *c : p->children) children->push_back(c->handle);
    }
    return int(p->children.size());
}

int GetPanelControls(int panel, std::vector<int> *controls) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    if (controls) *controls = p->order;
    return int(p->order.size());
}

// ---- Attributes ----

static int setPanelAttrV(Panel *p, PanelAttr attr, const UiValue &v) {
    bool num = v.type == UiValue::Int || v.type == UiValue::Double;
    bool str = v.type == UiValue::String;
    bool ptr = v.type == UiValue::Pointer;
    auto needNum = [&] { return num ? kUiOk : kUiBadValue; };
    int i = int(v.asInt());
    switch (attr) {
        case PanelAttr::Top:
        case PanelAttr::Left:
        case PanelAttr::Width:
        case PanelAttr::Height: {
            if (!num) return kUiBadValue;
            if ((attr == PanelAttr::Width || attr == PanelAttr::Height) && i < 0) return kUiBadValue;
            (attr == PanelAttr::Top     ? p->top
             : attr == PanelAttr::Left  ? p->left
             : attr == PanelAttr::Width ? p->width
                                        : p->height) = i;
            relayoutPanel(p);
            return 0;
        }
        case PanelAttr::Title:
            if (!str) return kUiBadValue;
            p->title = v.s;
            if (p->topLevel() && p->outer) p->outer->setWindowTitle(qs(p->title));
            if (p->titleBar) p->titleBar->update();
            return 0;
        case PanelAttr::TitleBarVisible:
            if (needNum()) return kUiBadValue;
            p->titleBarVisible = i != 0;
            setTitleBarVisibility(p);
            relayoutPanel(p);
            return 0;
        case PanelAttr::Movable:
            if (needNum()) return kUiBadValue;
            p->movable = i != 0;
            return 0;
        case PanelAttr::Sizable:
            if (needNum()) return kUiBadValue;
            p->sizable = i != 0;
            relayoutPanel(p);
            return 0;
        case PanelAttr::FrameStyle:
            if (needNum() || i < 0 || i > int(UiFrameStyle::Thick)) return kUiBadValue;
            p->frameStyle = UiFrameStyle(i);
            relayoutPanel(p);
            if (p->outer) p->outer->update();
            return 0;
        case PanelAttr::FrameThickness:
            if (needNum() || i < 0) return kUiBadValue;
            p->frameThickness = i;
            relayoutPanel(p);
            return 0;
        case PanelAttr::BackColor:
            if (needNum()) return kUiBadValue;
            p->backColor = i;
            applyBackground(p);
            return 0;
        case PanelAttr::CanMaximize:
            if (needNum()) return kUiBadValue;
            p->canMax = i != 0;
            setTitleBarVisibility(p);
            return 0;
        case PanelAttr::CanMinimize:
            if (needNum()) return kUiBadValue;
            p->canMin = i != 0;
            setTitleBarVisibility(p);
            return 0;
        case PanelAttr::CloseBoxVisible:
            if (needNum()) return kUiBadValue;
            p->closeBox = i != 0;
            setTitleBarVisibility(p);
            return 0;
        case PanelAttr::CallbackData:
            if (!ptr && !(num && v.i == 0)) return kUiBadValue;
            p->cbData = v.p;
            return 0;
        case PanelAttr::Visible:
            if (needNum()) return kUiBadValue;
            return i ? DisplayPanel(p->handle) : HidePanel(p->handle);
        case PanelAttr::Dimmed:
            if (needNum()) return kUiBadValue;
            p->dimmed = i != 0;
            if (p->client) p->client->setEnabled(!p->dimmed);
            return 0;
        case PanelAttr::MenuBar:
            if (needNum()) return kUiBadValue;
            return SetPanelMenuBar(p->handle, i);
        case PanelAttr::ZPlane: {
            if (needNum() || !p->parent || p->isTabPage) return kUiBadAttribute;
            auto &sib = p->parent->children;
            sib.erase(std::remove(sib.begin(), sib.end(), p), sib.end());
            sib.insert(sib.begin() + std::clamp(i, 0, int(sib.size())), p);
            restack(p->parent);
            return 0;
        }
        case PanelAttr::ActiveControl:
            if (needNum()) return kUiBadValue;
            return SetActiveCtrl(p->handle, i);
        case PanelAttr::ScrollBarsVisible:
            if (needNum()) return kUiBadValue;
            p->scrollBars = i != 0;
            relayoutPanel(p);
            return 0;
        case PanelAttr::WindowState:
            if (needNum() || i < 0 || i > 2) return kUiBadValue;
            p->windowState = i;
            if (p->topLevel() && p->outer) {
                ++p->settingGeometry;
                p->outer->setWindowState(i == 1   ? Qt::WindowMinimized
                                         : i == 2 ? Qt::WindowMaximized
                                                  : Qt::WindowNoState);
                --p->settingGeometry;
            }
            return 0;
        case PanelAttr::CallbackFunction:
        case PanelAttr::TitleBarThickness:
        case PanelAttr::MenuBarHeight:
        case PanelAttr::Parent:
        case PanelAttr::ResourceId:
        case PanelAttr::ConstantName:
        case PanelAttr::NumControls:
        case PanelAttr::NormalTop:
        case PanelAttr::NormalLeft:
        case PanelAttr::NormalHeight:
        case PanelAttr::NormalWidth: return kUiBadAttribute;
    }
    return kUiBadAttribute;
}

static int getPanelAttrV(Panel *p, PanelAttr attr, UiValue *out) {
    auto I = [&](long long x) {
        *out = UiValue::ofInt(x);
        return 0;
    };
    switch (attr) {
        case PanelAttr::Top: return I(p->top);
        case PanelAttr::Left: return I(p->left);
        // a tab page is as large as its tab control makes it
        case PanelAttr::Width: return I(p->isTabPage && p->client ? p->client->width() : p->width);
        case PanelAttr::Height: return I(p->isTabPage && p->client ? p->client->height() : p->height);
        case PanelAttr::Title: *out = UiValue::ofString(p->title); return 0;
        case PanelAttr::TitleBarVisible: return I(p->titleBarVisible);
        case PanelAttr::TitleBarThickness: return I(p->titleHeight());
        case PanelAttr::Movable: return I(p->movable);
        case PanelAttr::FrameStyle: return I(int(p->frameStyle));
        case PanelAttr::FrameThickness: return I(p->frameThickness);
        case PanelAttr::BackColor: return I(p->backColor);
        case PanelAttr::Sizable: return I(p->sizable);
        case PanelAttr::CanMaximize: return I(p->canMax);
        case PanelAttr::CanMinimize: return I(p->canMin);
        case PanelAttr::CloseBoxVisible: return I(p->closeBox);
        case PanelAttr::CallbackData: *out = UiValue::ofPointer(p->cbData); return 0;
        case PanelAttr::Visible: return I(p->visible);
        case PanelAttr::Dimmed: return I(p->dimmed);
        case PanelAttr::MenuBarHeight: return I(p->menuHeight());
        case PanelAttr::MenuBar: return I(p->menuBar);
        case PanelAttr::Parent: return I(p->parent ? p->parent->handle : 0);
        case PanelAttr::ZPlane: {
            if (!p->parent || p->isTabPage) return I(0);
            auto &sib = p->parent->children;
            return I(std::find(sib.begin(), sib.end(), p) - sib.begin());
        }
        case PanelAttr::ResourceId: return I(p->resourceId);
        case PanelAttr::ConstantName: *out = UiValue::ofString(p->constant); return 0;
        case PanelAttr::NumControls: return I(int(p->order.size()));
        case PanelAttr::ActiveControl: return I(GetActiveCtrl(p->handle));
        case PanelAttr::ScrollBarsVisible: return I(p->scrollBars);
        case PanelAttr::WindowState: return I(p->windowState);
        case PanelAttr::NormalTop:
        case PanelAttr::NormalLeft:
        case PanelAttr::NormalHeight:
        case PanelAttr::NormalWidth: {
            QRect r(p->left, p->top, p->width, p->height);
            if (p->topLevel() && p->outer && p->outer->windowState() != Qt::WindowNoState &&
                p->outer->normalGeometry().isValid())
                r = p->outer->normalGeometry();
            return I(attr == PanelAttr::NormalTop     ? r.y()
                     : attr == PanelAttr::NormalLeft  ? r.x()
                     : attr == PanelAttr::NormalWidth ? r.width()
                                                      : r.height());
        }
        case PanelAttr::CallbackFunction: return kUiBadValue;
    }
    return kUiBadAttribute;
}

int SetPanelAttr(int panel, PanelAttr attr, int value) {
    Panel *p = findPanel(panel);
    return p ? setPanelAttrV(p, attr, UiValue::ofInt(value)) : kUiBadPanel;
}
int SetPanelAttr(int panel, PanelAttr attr, double value) {
    Panel *p = findPanel(panel);
    return p ? setPanelAttrV(p, attr, UiValue::ofInt(std::llround(value))) : kUiBadPanel;
}
int SetPanelAttr(int panel, PanelAttr attr, const char *value) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    return value ? setPanelAttrV(p, attr, UiValue::ofString(value)) : kUiBadValue;
}
int SetPanelAttr(int panel, PanelAttr attr, const std::string &value) {
    return SetPanelAttr(panel, attr, value.c_str());
}
int SetPanelAttr(int panel, PanelAttr attr, void *value) {
    Panel *p = findPanel(panel);
    return p ? setPanelAttrV(p, attr, UiValue::ofPointer(value)) : kUiBadPanel;
}
int SetPanelAttr(int panel, PanelAttr attr, PanelCallbackPtr value) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    if (attr != PanelAttr::CallbackFunction) return kUiBadAttribute;
    p->cb = value;
    return 0;
}
int GetPanelAttr(int panel, PanelAttr attr, int *value) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    UiValue v;
    int r = getPanelAttrV(p, attr, &v);
    if (r) return r;
    if (v.type != UiValue::Int && v.type != UiValue::Double) return kUiBadValue;
    if (value) *value = int(v.asInt());
    return 0;
}
int GetPanelAttr(int panel, PanelAttr attr, std::string *value) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    UiValue v;
    int r = getPanelAttrV(p, attr, &v);
    if (r) return r;
    if (v.type != UiValue::String) return kUiBadValue;
    if (value) *value = v.s;
    return 0;
}
int GetPanelAttr(int panel, PanelAttr attr, void **value) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    UiValue v;
    int r = getPanelAttrV(p, attr, &v);
    if (r) return r;
    if (v.type != UiValue::Pointer) return kUiBadValue;
    if (value) *value = v.p;
    return 0;
}
int GetPanelAttr(int panel, PanelAttr attr, PanelCallbackPtr *value) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    if (attr != PanelAttr::CallbackFunction) return kUiBadAttribute;
    if (value) *value = p->cb;
    return 0;
}

// A negative value is a real position here, not a request to centre as it is when a panel is
// created. A child panel is still kept inside its parent.
int SetPanelPos(int panel, int top, int left) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    p->top = top;
    p->left = left;
    relayoutPanel(p);
    return 0;
}

int SetPanelSize(int panel, int height, int width) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    if (height < 0 || width < 0) return kUiBadValue;
    p->height = height;
    p->width = width;
    relayoutPanel(p);
    return 0;
}

// With no focused widget the active window stands in for it. The result is 0 when neither exists
// or the widget belongs to no panel.
int GetActivePanel() {
    QWidget *w = QApplication::focusWidget();
    if (!w) w = QApplication::activeWindow();
    return w ? uiPanelOfWidget(w) : 0;
}

int SetActivePanel(int panel) {
    Panel *p = findPanel(panel);
    if (!p || !p->client) return kUiBadPanel;
    if (p->outer) p->outer->activateWindow();
    // the focus goes to the panel's first control that takes it, else to the panel itself
    for (int id : p->order) {
        // Relies on every id in order having an entry in ctrls: operator[] would add an empty one
        // for a missing id, and c would be null.
        Control *c = p->ctrls[id].get();
        // isVisibleTo asks whether the control would show if the client were shown, so a control
        // can be chosen before the panel is displayed.
        if (c->w && c->w->focusPolicy() != Qt::NoFocus && c->w->isVisibleTo(p->client)) {
            c->w->setFocus();
            return 0;
        }
    }
    // setFocus doesn't depend on this policy, but the policy stays on the client afterwards, so it
    // then also takes focus by click and by Tab.
    p->client->setFocusPolicy(Qt::StrongFocus);
    p->client->setFocus();
    return 0;
}

// ---- Screens ----

namespace {
std::vector<UiArea> g_screenAreas;  // set by tests in place of the real screens'
}

std::vector<UiArea> GetScreenAreas() {
    if (!g_screenAreas.empty()) return g_screenAreas;
    UiEnsureApplication();
    std::vector<UiArea> areas;
    QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary) screens.removeAll(primary), screens.prepend(primary);
    for (QScreen *s : screens) {
        const QRect r = s->availableGeometry();
        areas.push_back({r.y(), r.x(), r.height(), r.width()});
    }
    return areas;
}

void SetScreenAreas(std::vector<UiArea> areas) { g_screenAreas = std::move(areas); }
