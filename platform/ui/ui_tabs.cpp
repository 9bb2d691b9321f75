// Tab controls: their pages and the pages' attributes.

#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "platform/ui/ui_lists_internal.h"

using namespace uiimpl;

int InsertTabPage(int panel, int control, int index, const char *label, int *pagePanel) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    int n = t->count();
    if (index < -1 || index > n) return kUiBadValue;
    int at = index == -1 ? n : index;
    auto *page = new QWidget;
    Panel *p = newPage(c, page);
    QPalette pal = page->palette();
    page->setAutoFillBackground(false);
    page->setPalette(pal);
    ++c->updating;
    t->insertTab(at, page, QString::fromUtf8(label ? label : ""));
    --c->updating;
    c->index = t->currentIndex();
    c->pages.insert(c->pages.begin() + at, p->handle);
    if (pagePanel) *pagePanel = p->handle;
    return at;
}

int InsertPanelAsTabPage(int panel, int control, int index, int pagePanelHandle) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    Panel *pp = findPanel(pagePanelHandle);
    if (!pp || pp == c->panel || !pp->client) return kUiBadPanel;
    for (Panel *x = c->panel; x; x = x->parent)
        if (x == pp) return kUiBadPanel;  // a panel cannot become a page inside itself
    int n = t->count();
    if (index < -1 || index > n) return kUiBadValue;
    int at = index == -1 ? n : index;
    // the panel leaves its former place: its parent's children or another tab control
    if (pp->isTabPage && pp->parent) {
        if (auto it = pp->parent->ctrls.find(pp->tabOwnerCtrl); it != pp->parent->ctrls.end()) {
            auto &pg = it->second->pages;
            pg.erase(std::remove(pg.begin(), pg.end(), pagePanelHandle), pg.end());
        }
    } else if (pp->parent) {
        auto &sib = pp->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), pp), sib.end());
    }
    QWidget *oldOuter = pp->outer != pp->client ? pp->outer.data() : nullptr;
    QWidget *client = pp->client;
    ++c->updating;
    t->insertTab(at, client, qs(pp->title));
    --c->updating;
    client->show();
    if (oldOuter) {
        oldOuter->hide();
        oldOuter->deleteLater();
    }
    pp->outer = client;
    pp->titleBar = nullptr;
    pp->parent = c->panel;
    pp->isTabPage = true;
    pp->tabOwnerCtrl = c->id;
    pp->visible = true;
    c->index = t->currentIndex();
    c->pages.insert(c->pages.begin() + at, pagePanelHandle);
    return at;
}

int DeleteTabPage(int panel, int control, int index, int count) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    int n = int(c->pages.size());
    if (index < 0 || index >= n) return kUiBadValue;
    if (count < 0 || index + count > n) count = n - index;
    std::vector<int> gone(c->pages.begin() + index, c->pages.begin() + index + count);
    c->pages.erase(c->pages.begin() + index, c->pages.begin() + index + count);
    ++c->updating;
    for (int i = 0; i < count; ++i) t->removeTab(index);
    --c->updating;
    c->index = t->currentIndex();
    uiRunAsCallback([&] {
        for (int h : gone)
            if (Panel *p = findPanel(h)) discardPanelNow(p);
    });
    return 0;
}

int GetTabPagePanel(int panel, int control, int index, int *pagePanel) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    (void)t;
    Panel *p = pageOf(c, index);
    if (!p) return kUiBadValue;
    if (pagePanel) *pagePanel = p->handle;
    return 0;
}

int GetNumTabPages(int panel, int control, int *count) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    if (count) *count = t->count();
    return 0;
}

static int tabAttr(int panel, int control, int index, TabAttr attr, const UiValue &v) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    if (index < 0 || index >= t->count()) return kUiBadValue;
    bool str = v.type == UiValue::String;
    if ((attr == TabAttr::Label) != str) return kUiBadValue;
    switch (attr) {
        case TabAttr::Label: t->setTabText(index, qs(v.s)); break;
        case TabAttr::PictureId: {
            if (v.i != 0 && !uiFindPictureDesc(int(v.i))) return kUiNotFound;
            QPixmap pm = uiPicture(int(v.i));
            t->setTabIcon(index, pm.isNull() ? QIcon() : QIcon(pm));
            t->tabBar()->setProperty(("pic" + std::to_string(index)).c_str(), int(v.i));
            break;
        }
        case TabAttr::Visible: t->setTabVisible(index, v.i != 0); break;
        case TabAttr::Dimmed: t->setTabEnabled(index, v.i == 0); break;
    }
    (void)c;
    return 0;
}

int SetTabPageAttr(int panel, int control, int index, TabAttr attr, int value) {
    return tabAttr(panel, control, index, attr, UiValue::ofInt(value));
}
int SetTabPageAttr(int panel, int control, int index, TabAttr attr, const char *value) {
    return tabAttr(panel, control, index, attr, UiValue::ofString(value ? value : ""));
}

static int getTabAttr(int panel, int control, int index, TabAttr attr, UiValue *out) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    (void)c;
    if (index < 0 || index >= t->count()) return kUiBadValue;
    switch (attr) {
        case TabAttr::Label: *out = UiValue::ofString(ss(t->tabText(index))); break;
        case TabAttr::PictureId:
            *out = UiValue::ofInt(t->tabBar()->property(("pic" + std::to_string(index)).c_str()).toInt());
            break;
        case TabAttr::Visible: *out = UiValue::ofInt(t->isTabVisible(index)); break;
        case TabAttr::Dimmed: *out = UiValue::ofInt(!t->isTabEnabled(index)); break;
    }
    return 0;
}

int GetTabPageAttr(int panel, int control, int index, TabAttr attr, int *value) {
    UiValue v;
    int r = getTabAttr(panel, control, index, attr, &v);
    if (r) return r;
    if (v.type != UiValue::Int) return kUiBadValue;
    if (value) *value = int(v.i);
    return 0;
}

int GetTabPageAttr(int panel, int control, int index, TabAttr attr, std::string *value) {
    UiValue v;
    int r = getTabAttr(panel, control, index, attr, &v);
    if (r) return r;
    if (v.type != UiValue::String) return kUiBadValue;
    if (value) *value = v.s;
    return 0;
}
