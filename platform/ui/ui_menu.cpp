// Menu bars: menus, submenus and items with ids in walk order, run-time additions, attributes,
// callbacks and pop-up menus.

#include <QCursor>
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace uiimpl {

namespace {

// Raised around QMenu::exec in RunPopupMenu. While it is above zero, the triggered handler in
// connectItem stops before calling back, so a pop-up choice leads to one callMenu and not two.
// Being a count, it stays up until the outermost of several nested pop-ups returns.
int g_inPopup = 0;  // a pop-up menu runs its choice itself

// Returns null for an unknown id. The pointer refers to the stored node itself, so it goes stale
// once removeNode erases that id.
MenuNode *node(MenuBar *mb, int id) {
    auto it = mb->nodes.find(id);
    return it == mb->nodes.end() ? nullptr : &it->second;
}

// The QMenu that holds a node's action (0: the bar itself).
QMenu *holder(MenuBar *mb, const MenuNode &n) {
    if (n.parent == 0) return nullptr;
    MenuNode *p = node(mb, n.parent);
    return p ? p->menu.data() : nullptr;
}

void connectItem(MenuBar *mb, MenuNode &n) {
    if (!n.action) return;
    int bar = mb->handle, id = n.id;
    // The handler keeps the bar handle and the item id, not pointers, and looks both up again on
    // each trigger, because either may be discarded before then. The action is also the context
    // object, so the connection ends with it.
    QObject::connect(n.action, &QAction::triggered, n.action, [bar, id] {
        MenuBar *mb = findMenuBar(bar);
        if (!mb) return;
        MenuNode *n = node(mb, id);
        if (!n || n->kind != UiMenuKind::Item || n->submenu) return;
        // check marks belong to the program: a choice does not toggle them
        if (n->action && n->action->isCheckable()) n->action->setChecked(n->checked);
        if (g_inPopup) return;
        // The callback may remove this very item, so it gets a copy that outlives the node.
        MenuNode copy = *n;
        callMenu(mb, copy, mb->panel);
    });
}

// Pushes the stored state to Qt. Callers change the node first and then apply it.
void applyNode(MenuNode &n) {
    if (n.action) {
        n.action->setEnabled(!n.dimmed);
        n.action->setVisible(n.visible);
        if (n.kind == UiMenuKind::Item) {
            // An action becomes checkable the first time its item is checked and stays so: going
            // 0, 1, 0 leaves a checkable, unchecked action, while an item never checked remains a
            // plain one.
            if (n.checked) n.action->setCheckable(true);
            n.action->setChecked(n.checked);
            n.action->setText(qs(n.name));
        }
    }
    if (n.menu && n.kind == UiMenuKind::Menu) n.menu->setTitle(qs(n.name));
}

// Null means "append": for before <= 0, for an unknown id and for a node with another parent. A
// menu is found through its menuAction, since Menu nodes have no action of their own.
QAction *beforeAction(MenuBar *mb, int before, int parent) {
    if (before <= 0) return nullptr;
    MenuNode *b = node(mb, before);
    if (!b || b->parent != parent) return nullptr;
    if (b->kind == UiMenuKind::Menu) return b->menu ? b->menu->menuAction() : nullptr;
    return b->action;
}

// Keeps the sibling order that walk and attachMenuBar follow. With children 4, 5, 7, inserting 9
// before 7 gives 4, 5, 9, 7; before 0 or -1 puts it last. A nonzero parent must already be in
// nodes, because it is dereferenced unchecked.
void insertChild(MenuBar *mb, int parent, int id, int before) {
    std::vector<int> &list = parent == 0 ? mb->menus : node(mb, parent)->children;
    auto it = std::find(list.begin(), list.end(), before);
    list.insert(before > 0 ? it : list.end(), id);
}

// Adds a node to the bar: its Qt objects, its place among its siblings.
MenuNode &addNode(MenuBar *mb, int id, UiMenuKind kind, int parent, const std::string &name, int before) {
    MenuNode &n = mb->nodes[id];
    n.id = id;
    n.kind = kind;
    n.parent = parent;
    n.name = name;
    // Keeps nextId above every id added here, so run-time additions cannot collide with ids from a
    // description: after loading ids 3 and 10 it is at least 11.
    if (id >= mb->nextId) mb->nextId = id + 1;
    switch (kind) {
        case UiMenuKind::Menu: {
            n.menu = new QMenu(qs(name));
            n.menu->setFont(uiDefaultFont());
            int bar = mb->handle;
            // A menu's callback runs just before the menu opens, so the program can still update
            // its items. g_inPopup is not consulted here, so this also happens when RunPopupMenu
            // shows the menu.
            QObject::connect(n.menu, &QMenu::aboutToShow, n.menu, [bar, id] {
                MenuBar *mb = findMenuBar(bar);
                if (!mb) return;
                if (MenuNode *m = node(mb, id); m && m->cb) callMenu(mb, MenuNode(*m), mb->panel);
            });
            insertChild(mb, 0, id, before);
            // A bar already on a panel shows the new menu at once. A detached one, including a bar
            // still being loaded, gets its menus later from attachMenuBar.
            if (Panel *p = findPanel(mb->panel); p && p->qmenubar) {
                QAction *b = beforeAction(mb, before, 0);
                if (b) p->qmenubar->insertMenu(b, n.menu);
                else p->qmenubar->addMenu(n.menu);
            }
            break;
        }
        // Turns an existing item into the opener of a new menu; parent is that item's id. The
        // submenu enters no children list and is reached only through opener->submenu, which is
        // why walk and removeNode treat it separately.
        case UiMenuKind::Submenu: {
            n.menu = new QMenu;
            n.menu->setFont(uiDefaultFont());
            MenuNode *opener = node(mb, parent);
            if (opener) {
                opener->submenu = id;
                n.opener = parent;
                n.menu->setTitle(qs(opener->name));
                QMenu *h = holder(mb, *opener);
                QAction *old = opener->action;
                if (h && old) {
                    // The old action marks the position, so the menu goes in before that action is
                    // taken out. Deletion is deferred because the old action may be emitting
                    // triggered at this moment.
                    h->insertMenu(old, n.menu);
                    h->removeAction(old);
                    old->deleteLater();
                }
                // From here the item is drawn by the submenu's menuAction, so its name, dimming
                // and visibility have to be applied again to the new action.
                opener->action = n.menu->menuAction();
                applyNode(*opener);
            }
            break;
        }
        case UiMenuKind::Item:
        case UiMenuKind::Separator: {
            MenuNode *p = node(mb, parent);
            QMenu *h = p ? p->menu.data() : nullptr;
            // The holding menu is the action's Qt parent and deletes it along with itself.
            auto *a = new QAction(qs(name), h);
            if (kind == UiMenuKind::Separator) a->setSeparator(true);
            n.action = a;
            if (h) {
                QAction *b = beforeAction(mb, before, parent);
                if (b) h->insertAction(b, a);
                else h->addAction(a);
            }
            insertChild(mb, parent, id, before);
            if (kind == UiMenuKind::Item) connectItem(mb, n);
            break;
        }
    }
    return n;
}

// Lists a node, then its submenu with all its contents, then its children. Menu 1 with items 2 and
// 5, where 2 opens submenu 3 holding item 4, gives 1, 2, 3, 4, 5.
void walk(MenuBar *mb, int id, std::vector<int> *out) {
    MenuNode *n = node(mb, id);
    if (!n) return;
    out->push_back(id);
    if (n->submenu) walk(mb, n->submenu, out);
    for (int c : n->children) walk(mb, c, out);
}

// Removes a node and everything below it, deepest first. Callers must not use pointers to any of
// these nodes afterwards.
void removeNode(MenuBar *mb, int id) {
    MenuNode *n = node(mb, id);
    if (!n) return;
    // Iterates over a copy, because each nested call erases its id from n->children.
    for (int c : std::vector<int>(n->children)) removeNode(mb, c);
    if (n->submenu) removeNode(mb, n->submenu);
    n = node(mb, id);
    if (n->kind == UiMenuKind::Submenu) {
        if (MenuNode *op = node(mb, n->opener)) op->submenu = 0;
    }
    if (n->kind == UiMenuKind::Menu || n->kind == UiMenuKind::Submenu) {
        if (n->menu) {
            // deleteLater leaves the menu alive until the event loop runs, so it is hidden now to
            // disappear at once.
            n->menu->menuAction()->setVisible(false);
            n->menu->deleteLater();
        }
    } else if (n->action) {
        // Taking the action out of its menu makes it vanish immediately; the object itself is
        // deleted later, since the removal may come from its own triggered signal.
        if (QMenu *h = holder(mb, *n)) h->removeAction(n->action);
        n->action->deleteLater();
    }
    int parent = n->parent;
    // Submenus are in no sibling list, so there is nothing to erase for them.
    if (n->kind != UiMenuKind::Submenu) {
        std::vector<int> &list = parent == 0 ? mb->menus : node(mb, parent) ? node(mb, parent)->children : mb->menus;
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
    }
    // This comes last because n points into the erased entry.
    mb->nodes.erase(id);
}

}  // namespace

// Links a panel and a bar in both directions and rebuilds the visible bar. Callers first set panel
// to 0 in any other bar the panel was showing, as only the new link is written here.
void attachMenuBar(Panel *p, MenuBar *mb) {
    if (!p->qmenubar) {
        p->qmenubar = new QMenuBar(p->client);
        // Keeps the bar inside the panel on platforms that would otherwise move it to a
        // system-wide menu bar.
        p->qmenubar->setNativeMenuBar(false);
        p->qmenubar->setFont(uiDefaultFont());
    }
    // Clearing only takes the actions off the bar. The QMenus belong to their nodes, so a previous
    // bar's menus survive and can be attached again.
    p->qmenubar->clear();
    for (int id : mb->menus)
        if (MenuNode *n = node(mb, id); n && n->menu) p->qmenubar->addMenu(n->menu);
    p->menuBar = mb->handle;
    mb->panel = p->handle;
    p->qmenubar->show();
    relayoutPanel(p);
}

void discardMenuBarNow(MenuBar *mb) {
    int handle = mb->handle;
    std::unique_ptr<MenuBar> owned;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        auto it = g_menuBars.find(handle);
        if (it == g_menuBars.end()) return;
        // Ownership leaves the map first, so a second discard of the same handle finds nothing and
        // returns. The lock covers just this map change, not the Qt work below.
        owned = std::move(it->second);
        g_menuBars.erase(it);
    }
    if (Panel *p = findPanel(mb->panel); p && p->menuBar == handle) {
        p->menuBar = 0;
        if (p->qmenubar) p->qmenubar->clear();
        relayoutPanel(p);
    }
    for (auto &kv : mb->nodes) {
        // The menus were created without a Qt parent, so nothing else would delete them. Item
        // actions go with the menu that holds them.
        if (kv.second.menu) kv.second.menu->deleteLater();
    }
    MenuBar *raw = owned.release();
    // A callback may discard its own bar while callMenu further up the stack was given this
    // pointer, so the bar is not deleted on the spot.
    uiReleaseLater([raw] { delete raw; });
}

// Builds a bar from a description and returns its handle; p may be null for a bar on no panel. The
// rows must list a parent before its children, because addNode looks the parent up as it goes.
int loadMenuBarInto(Panel *p, const UiMenuBarDesc *d) {
    auto owned = std::make_unique<MenuBar>();
    MenuBar *mb = owned.get();
    mb->handle = uiNewHandle();
    mb->desc = d;
    mb->panel = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        g_menuBars[mb->handle] = std::move(owned);
    }
    for (int i = 0; i < d->itemCount; ++i) {
        const UiMenuItemDesc &it = d->items[i];
        // Passing -1 appends each node, so siblings keep the order of the rows.
        MenuNode &n = addNode(mb, it.id, it.kind, it.parent, it.name ? it.name : "", -1);
        n.constant = it.constant ? it.constant : "";
        n.checked = it.checked;
        n.dimmed = it.dimmed;
        n.cb = it.callback;
        if (it.shortcut && n.action) n.action->setShortcut(QKeySequence(QString::fromUtf8(it.shortcut)));
        // addNode knew only the name, so the state set above is applied here. If a later row gives
        // this item a submenu, addNode applies it again to the new action.
        applyNode(n);
    }
    if (p) attachMenuBar(p, mb);
    return mb->handle;
}

}  // namespace uiimpl

using namespace uiimpl;

int LoadMenuBar(int panel, int resourceId) {
    UiEnsureApplication();
    Panel *p = nullptr;
    if (panel != 0 && !(p = findPanel(panel))) return kUiBadPanel;
    const UiMenuBarDesc *d = uiFindMenuBarDesc(resourceId);
    if (!d) return kUiNotFound;
    // The panel's previous bar is only detached. It keeps its handle and can be shown again or
    // discarded by the program.
    if (p && p->menuBar)
        if (MenuBar *old = findMenuBar(p->menuBar)) old->panel = 0;
    return loadMenuBarInto(p, d);
}

int NewMenuBar(int panel) {
    UiEnsureApplication();
    Panel *p = nullptr;
    if (panel != 0 && !(p = findPanel(panel))) return kUiBadPanel;
    static const UiMenuBarDesc empty{};
    // The empty description has no rows, so this creates just a registered bar. It is loaded
    // without a panel and attached below, after the old bar has been let go.
    int h = loadMenuBarInto(nullptr, &empty);
    findMenuBar(h)->desc = nullptr;
    if (p) {
        if (MenuBar *old = findMenuBar(p->menuBar)) old->panel = 0;
        attachMenuBar(p, findMenuBar(h));
    }
    return h;
}

int DiscardMenuBar(int menuBar) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    discardMenuBarNow(mb);
    return 0;
}

bool IsMenuBar(int menuBar) { return findMenuBar(menuBar) != nullptr; }

// Shows a bar on a panel, or with menuBar 0 takes the current one off without discarding it.
int SetPanelMenuBar(int panel, int menuBar) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    if (menuBar == 0) {
        if (MenuBar *old = findMenuBar(p->menuBar)) old->panel = 0;
        p->menuBar = 0;
        if (p->qmenubar) p->qmenubar->clear();
        relayoutPanel(p);
        return 0;
    }
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    // A bar is on one panel at most. Moving bar B from panel 1 to panel 2, which shows A, clears
    // panel 1, sets A's panel to 0 and then links B with panel 2.
    if (Panel *was = findPanel(mb->panel); was && was != p) SetPanelMenuBar(was->handle, 0);
    if (MenuBar *old = findMenuBar(p->menuBar); old && old != mb) old->panel = 0;
    attachMenuBar(p, mb);
    return 0;
}

int GetPanelMenuBar(int panel) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    return p->menuBar;
}

int NewMenu(int menuBar, const char *name, int before) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    // The sibling must be a top-level menu; 0 or a negative value appends.
    if (before > 0 && (!node(mb, before) || node(mb, before)->parent != 0)) return kUiBadMenuItem;
    int id = mb->nextId++;
    addNode(mb, id, UiMenuKind::Menu, 0, name ? name : "", before);
    return id;
}

// Accepts null. An item that opens a submenu is not a container: its entries belong under the id
// returned by NewSubMenu.
static bool isContainer(MenuNode *n) { return n && (n->kind == UiMenuKind::Menu || n->kind == UiMenuKind::Submenu); }

int NewMenuItem(int menuBar, int menu, const char *name, int before, MenuCallbackPtr fn, void *data) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    if (!isContainer(node(mb, menu))) return kUiBadMenuItem;
    if (before > 0 && (!node(mb, before) || node(mb, before)->parent != menu)) return kUiBadMenuItem;
    int id = mb->nextId++;
    MenuNode &n = addNode(mb, id, UiMenuKind::Item, menu, name ? name : "", before);
    // Setting the callback after addNode is enough, because the handler reads it from the node
    // when the item is chosen.
    n.cb = fn;
    n.cbData = data;
    return id;
}

int InsertMenuSeparator(int menuBar, int menu, int before) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    if (!isContainer(node(mb, menu))) return kUiBadMenuItem;
    if (before > 0 && (!node(mb, before) || node(mb, before)->parent != menu)) return kUiBadMenuItem;
    int id = mb->nextId++;
    addNode(mb, id, UiMenuKind::Separator, menu, "", before);
    return id;
}

// Gives an item a submenu and returns the submenu's id; asking again returns the same id. The item
// keeps its own id, but choosing it no longer calls back, since its connected action is replaced.
int NewSubMenu(int menuBar, int item) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    MenuNode *n = node(mb, item);
    if (!n || n->kind != UiMenuKind::Item) return kUiBadMenuItem;
    if (n->submenu) return n->submenu;
    int id = mb->nextId++;
    addNode(mb, id, UiMenuKind::Submenu, item, "", -1);
    return id;
}

// Works on menus and submenus as well as items, and takes everything below them along.
int DiscardMenuItem(int menuBar, int item) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    if (!node(mb, item)) return kUiBadMenuItem;
    removeNode(mb, item);
    return 0;
}

int EmptyMenu(int menuBar, int menu) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    MenuNode *n = node(mb, menu);
    if (!isContainer(n)) return kUiBadMenuItem;
    for (int c : std::vector<int>(n->children)) removeNode(mb, c);
    return 0;
}

// Menu 0 lists the whole bar in walk order, while a menu id lists only its direct children. In the
// example at walk, 0 gives five ids and menu 1 gives 2 and 5. ids may be null when just the count
// is wanted.
int GetMenuBarItems(int menuBar, int menu, std::vector<int> *ids) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    std::vector<int> out;
    if (menu == 0) {
        for (int m : mb->menus) walk(mb, m, &out);
    } else {
        MenuNode *n = node(mb, menu);
        if (!isContainer(n)) return kUiBadMenuItem;
        out = n->children;
    }
    if (ids) *ids = out;
    return int(out.size());
}

static int setMenuAttrV(int menuBar, int item, MenuAttr attr, const UiValue &v) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    MenuNode *n = node(mb, item);
    if (!n) return kUiBadMenuItem;
    bool num = v.type == UiValue::Int || v.type == UiValue::Double;
    switch (attr) {
        case MenuAttr::ItemName:
            if (v.type != UiValue::String) return kUiBadValue;
            if (n->kind == UiMenuKind::Separator) return kUiBadAttribute;
            n->name = v.s;
            // The visible title of a submenu is the text of its opener's action, so the new name
            // is stored in the opener and applied there.
            if (n->kind == UiMenuKind::Submenu) {
                if (MenuNode *op = node(mb, n->opener)) {
                    op->name = v.s;
                    applyNode(*op);
                }
            }
            break;
        case MenuAttr::Checked:
            if (!num) return kUiBadValue;
            if (n->kind != UiMenuKind::Item) return kUiBadAttribute;
            n->checked = v.i != 0;
            break;
        case MenuAttr::Dimmed:
            if (!num) return kUiBadValue;
            n->dimmed = v.i != 0;
            // Menu and Submenu nodes have no action for applyNode to work on, so their menuAction
            // is set directly.
            if (n->menu) n->menu->menuAction()->setEnabled(!n->dimmed);
            break;
        case MenuAttr::Visible:
            if (!num) return kUiBadValue;
            n->visible = v.i != 0;
            if (n->menu) n->menu->menuAction()->setVisible(n->visible);
            break;
        case MenuAttr::CallbackData:
            // A literal 0 selects the int overload, so a numeric zero is accepted here besides a
            // pointer.
            if (v.type != UiValue::Pointer && !(num && v.i == 0)) return kUiBadValue;
            n->cbData = v.p;
            return 0;
        default: return kUiBadAttribute;
    }
    applyNode(*n);
    return 0;
}

int SetMenuAttr(int menuBar, int item, MenuAttr attr, int value) {
    return setMenuAttrV(menuBar, item, attr, UiValue::ofInt(value));
}
int SetMenuAttr(int menuBar, int item, MenuAttr attr, const char *value) {
    if (!value) return kUiBadValue;
    return setMenuAttrV(menuBar, item, attr, UiValue::ofString(value));
}
int SetMenuAttr(int menuBar, int item, MenuAttr attr, const std::string &value) {
    return setMenuAttrV(menuBar, item, attr, UiValue::ofString(value));
}
int SetMenuAttr(int menuBar, int item, MenuAttr attr, void *value) {
    return setMenuAttrV(menuBar, item, attr, UiValue::ofPointer(value));
}
int SetMenuAttr(int menuBar, int item, MenuAttr attr, MenuCallbackPtr value) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    MenuNode *n = node(mb, item);
    if (!n) return kUiBadMenuItem;
    if (attr != MenuAttr::CallbackFunction) return kUiBadAttribute;
    n->cb = value;
    return 0;
}

static int getMenuAttrV(int menuBar, int item, MenuAttr attr, UiValue *out) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    MenuNode *n = node(mb, item);
    if (!n) return kUiBadMenuItem;
    auto I = [&](long long x) {
        *out = UiValue::ofInt(x);
        return 0;
    };
    switch (attr) {
        case MenuAttr::ItemName: *out = UiValue::ofString(n->name); return 0;
        case MenuAttr::Checked: return I(n->checked);
        case MenuAttr::Dimmed: return I(n->dimmed);
        case MenuAttr::Visible: return I(n->visible);
        case MenuAttr::CallbackData: *out = UiValue::ofPointer(n->cbData); return 0;
        case MenuAttr::IsSeparator: return I(n->kind == UiMenuKind::Separator);
        case MenuAttr::SubmenuId: return I(n->submenu);
        case MenuAttr::Parent: return I(n->parent);
        case MenuAttr::NumItems: return isContainer(n) ? I(int(n->children.size())) : kUiBadAttribute;
        case MenuAttr::ConstantName: *out = UiValue::ofString(n->constant); return 0;
        case MenuAttr::Kind: return I(int(n->kind));
        case MenuAttr::CallbackFunction: return kUiBadValue;
    }
    return kUiBadAttribute;
}

// The typed getters fail with kUiBadValue when the attribute has another type, and write the
// result only on success. A null value pointer just tests whether the read would work.
int GetMenuAttr(int menuBar, int item, MenuAttr attr, int *value) {
    UiValue v;
    int r = getMenuAttrV(menuBar, item, attr, &v);
    if (r) return r;
    if (v.type != UiValue::Int) return kUiBadValue;
    if (value) *value = int(v.i);
    return 0;
}
int GetMenuAttr(int menuBar, int item, MenuAttr attr, std::string *value) {
    UiValue v;
    int r = getMenuAttrV(menuBar, item, attr, &v);
    if (r) return r;
    if (v.type != UiValue::String) return kUiBadValue;
    if (value) *value = v.s;
    return 0;
}
int GetMenuAttr(int menuBar, int item, MenuAttr attr, void **value) {
    UiValue v;
    int r = getMenuAttrV(menuBar, item, attr, &v);
    if (r) return r;
    if (v.type != UiValue::Pointer) return kUiBadValue;
    if (value) *value = v.p;
    return 0;
}
int GetMenuAttr(int menuBar, int item, MenuAttr attr, MenuCallbackPtr *value) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    MenuNode *n = node(mb, item);
    if (!n) return kUiBadMenuItem;
    if (attr != MenuAttr::CallbackFunction) return kUiBadAttribute;
    if (value) *value = n->cb;
    return 0;
}

// Whether item lies inside menu (directly or in one of its submenus).
static bool inside(MenuBar *mb, int item, int menu) {
    // The parent chain runs from an item to its submenu, to the opening item, to the outer menu.
    // In the example at walk, item 4 climbs through 3, 2 and 1, so it lies inside both 3 and 1.
    for (MenuNode *n = node(mb, item); n; n = node(mb, n->parent)) {
        if (n->parent == menu) return true;
        if (n->parent == 0) return false;
    }
    return false;
}

// Shows a menu at a point and returns the id of the chosen item after its callback has run, or 0
// if nothing valid was chosen.
int RunPopupMenu(int menuBar, int menu, int panel, int top, int left) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return kUiBadMenuBar;
    MenuNode *m = node(mb, menu);
    if (!isContainer(m)) return kUiBadMenuItem;
    Panel *p = findPanel(panel);
    if (panel != 0 && !p) return kUiBadPanel;
    UiPopup pop;
    pop.kind = UiPopupKind::Menu;
    pop.title = m->kind == UiMenuKind::Menu ? m->name : (node(mb, m->opener) ? node(mb, m->opener)->name : "");
    for (int c : m->children) {
        MenuNode *n = node(mb, c);
        // Separators keep a slot with empty text and id 0, so buttons and itemIds stay aligned
        // index by index.
        pop.buttons.push_back(n->kind == UiMenuKind::Separator ? "" : n->name);
        pop.itemIds.push_back(n->kind == UiMenuKind::Separator ? 0 : c);
    }
    pop.escapeButton = 0;
    QMenu *qm = m->menu;
    int bar = menuBar;
    UiPopupAnswer a = runPopup(pop, [qm, p, top, left, bar] {
        UiPopupAnswer r;
        r.press = UiPopupAnswer::Escape;
        // left and top are relative to the panel's client area; without a panel the menu opens at
        // the mouse pointer.
        QPoint at = p && p->client ? p->client->mapToGlobal(QPoint(left, top)) : QCursor::pos();
        ++g_inPopup;
        QAction *chosen = qm ? qm->exec(at) : nullptr;
        --g_inPopup;
        // exec runs an event loop in which the bar may be discarded, so it is looked up again. A
        // dismissed menu returns no action and the answer stays Escape.
        if (MenuBar *mb = findMenuBar(bar); mb && chosen)
            for (auto &kv : mb->nodes)
                if (kv.second.action == chosen && kv.second.kind == UiMenuKind::Item) {
                    r.press = UiPopupAnswer::Button;
                    // The answer carries the node id, not the position in pop.buttons.
                    r.button = kv.first;
                }
        return r;
    });
    mb = findMenuBar(bar);
    if (!mb || a.press != UiPopupAnswer::Button) return 0;
    MenuNode *chosen = node(mb, a.button);
    // The answer is checked against the current nodes, since the item may have been removed,
    // dimmed or given a submenu while the menu was open.
    if (!chosen || chosen->kind != UiMenuKind::Item || chosen->submenu || chosen->dimmed || !inside(mb, a.button, menu))
        return 0;
    // The copy also keeps the id for the return value if the callback removes the item.
    MenuNode copy = *chosen;
    callMenu(mb, copy, panel);
    return copy.id;
}

int GetMenuBarEventPanel() { return g_lastMenuPanel; }

QAction *uiMenuItemAction(int menuBar, int item) {
    MenuBar *mb = findMenuBar(menuBar);
    if (!mb) return nullptr;
    MenuNode *n = node(mb, item);
    return n ? n->action.data() : nullptr;
}
