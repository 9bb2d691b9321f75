// The registered resources and their pictures.

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace {
// Keeps the list of registered resource tables and answers lookups by id from it, searching in
// registration order so that the first table holding an id wins. Pictures are built on first
// request and kept in a cache. Registering or unregistering empties that cache, because an id may
// then resolve to a different description. The tables are held by pointer, so a resource has to
// stay alive until it is unregistered.
std::vector<const UiResource *> &resources() {
    static std::vector<const UiResource *> r;
    return r;
}
std::map<int, QPixmap> &pictureCache() {
    static std::map<int, QPixmap> c;
    return c;
}
}  // namespace

int uiRegisterResource(const UiResource *resource) {
    if (!resource) return kUiBadValue;
    auto &r = resources();
    if (std::find(r.begin(), r.end(), resource) == r.end()) r.push_back(resource);
    pictureCache().clear();
    return 0;
}

int uiUnregisterResource(const UiResource *resource) {
    auto &r = resources();
    r.erase(std::remove(r.begin(), r.end(), resource), r.end());
    pictureCache().clear();
    return 0;
}

const UiPanelDesc *uiFindPanelDesc(int panelId) {
    for (const UiResource *r : resources())
        for (int i = 0; i < r->panelCount; ++i)
            if (r->panels[i].id == panelId) return &r->panels[i];
    return nullptr;
}

const UiMenuBarDesc *uiFindMenuBarDesc(int menuBarId) {
    for (const UiResource *r : resources())
        for (int i = 0; i < r->menuBarCount; ++i)
            if (r->menuBars[i].id == menuBarId) return &r->menuBars[i];
    return nullptr;
}

const UiPictureDesc *uiFindPictureDesc(int pictureId) {
    for (const UiResource *r : resources())
        for (int i = 0; i < r->pictureCount; ++i)
            if (r->pictures[i].id == pictureId) return &r->pictures[i];
    return nullptr;
}

const UiPanelDesc *uiPanelDesc(int panel) {
    uiimpl::Panel *p = uiimpl::findPanel(panel);
    return p ? p->desc : nullptr;
}

const UiCtrlDesc *uiCtrlDesc(int panel, int control) {
    uiimpl::Control *c = uiimpl::findCtrl(panel, control);
    return c ? c->desc : nullptr;
}

// An unknown id gives a null pixmap that is not cached, while a description whose data yields no
// picture is cached as null and not tried again until the cache is cleared.
QPixmap uiPicture(int pictureId) {
    if (pictureId <= 0) return {};
    auto &cache = pictureCache();
    auto it = cache.find(pictureId);
    if (it != cache.end()) return it->second;
    const UiPictureDesc *d = uiFindPictureDesc(pictureId);
    if (!d) return {};
    // Qt needs a GUI application object before pixmaps are built.
    UiEnsureApplication();
    QPixmap pix;
    if (d->png && d->pngSize) {
        pix.loadFromData(d->png, d->pngSize, "PNG");
    } else if (d->draw && d->width > 0 && d->height > 0) {
        QImage img(d->width, d->height, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels; without the fill, whatever the callback leaves
        // unpainted would be garbage.
        img.fill(Qt::transparent);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        d->draw(painter, d->width, d->height);
        painter.end();
        pix = QPixmap::fromImage(img);
    }
    cache[pictureId] = pix;
    return pix;
}

QPixmap uiCtrlPicture(int panel, int control) {
    uiimpl::Control *c = uiimpl::findCtrl(panel, control);
    return c ? c->picture : QPixmap();
}
