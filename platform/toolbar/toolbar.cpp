#include "platform/toolbar/toolbar.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QToolButton>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/ui_extend.h"

namespace {

constexpr int kMargin = 2;  // around the items of a row
constexpr int kGap = 1;     // between items
// A kind number of its own just past Custom, under which all the QToolButton items are registered.
constexpr UiKind kButtonKind = static_cast<UiKind>(static_cast<int>(UiKind::Custom) + 1);

// One entry of a toolbar. A control of 0 means that the item has no control, as with a spacer; a
// width of 0 means the default for its kind.
struct Item {
    int kind = kToolbarSeparator;
    bool active = true, dimmed = false;
    int width = 0;
    int callbackType = kToolbarItemCallback;
    ToolbarCallbackPtr callback = nullptr;
    void *callbackData = nullptr;
    std::string tooltip, label;
    int control = 0;
    int menuBar = 0, menu = 0;
    int value = 0;  // spacer and menu button: nothing; the rest read their control
};

struct Toolbar {
    int handle = 0, host = 0, panel = 0, menuBar = 0;
    std::string title;
    int buttonSize = 30;
    int background = 0;
    void *callbackData = nullptr;
    std::vector<Item> items;  // index i + 1
    int discardToken = 0;
    bool reflowDue = false;  // an item was activated without redrawing: laid out at the next chance
};

// Ordered by handle, and Restack walks it in that order to stack the rows.
std::map<int, std::unique_ptr<Toolbar>> &Toolbars() {
    static std::map<int, std::unique_ptr<Toolbar>> t;
    return t;
}

// (panel, control) of an item's control -> (toolbar, index)
std::map<std::pair<int, int>, std::pair<int, int>> &ItemsByCtrl() {
    // The indices stored here can be kept without updates because items are neither removed nor
    // reordered.
    static std::map<std::pair<int, int>, std::pair<int, int>> m;
    return m;
}

Toolbar *Find(int toolbar) {
    auto it = Toolbars().find(toolbar);
    return it == Toolbars().end() ? nullptr : it->second.get();
}

// Index counts from 1. The toolbar goes to *tb even when the index is bad, and is null when the
// handle is unknown. Use the returned pointer before anything that may add items or discard the
// toolbar.
Item *FindItem(int toolbar, int index, Toolbar **tb = nullptr) {
    Toolbar *t = Find(toolbar);
    if (tb) *tb = t;
    if (t == nullptr || index < 1 || index > int(t->items.size())) return nullptr;
    return &t->items[std::size_t(index - 1)];
}

// A width set by the caller wins over the kind's own. With the default button size, an unset
// separator takes 2, a spacer 10 and everything else 30.
int DefaultWidth(const Toolbar &t, const Item &it) {
    if (it.width > 0) return it.width;
    if (it.kind == kToolbarSeparator) return 2;
    if (it.kind == kToolbarSpacer) return 10;
    return t.buttonSize;
}

// A button size of 30 gives a row of 34: the button and a margin of 2 above and below.
int RowHeight(const Toolbar &t) { return t.buttonSize + 2 * kMargin; }

bool IsButtonKind(int kind) {
    return kind == kToolbarCommandButton || kind == kToolbarToggle || kind == kToolbarRadio ||
           kind == kToolbarMenuButton || kind == kToolbarTextButton;
}

// Null for items that are not buttons and also when the widget is not there, so callers must test
// it.
QToolButton *Button(const Toolbar &t, const Item &it) {
    return IsButtonKind(it.kind) ? qobject_cast<QToolButton *>(uiCtrlWidget(t.panel, it.control)) : nullptr;
}

// The width the items of a toolbar take.
int ItemsWidth(const Toolbar &t) {
    // Two active buttons of 30 need 2 + 31 + 31 + 2 = 66; the gap after the last item is counted
    // too. Inactive items take no room.
    int x = kMargin;
    for (const Item &it : t.items)
        if (it.active) x += DefaultWidth(t, it) + kGap;
    return x + kMargin;
}

// The toolbars of a host, stacked in the order they were made, each as wide as the host (or as
// its items, when they need more).
void Restack(int host) {
    // Width stays 0 if the host cannot be asked, and the items' own width then decides.
    int top = 0, width = 0;
    GetPanelAttr(host, PanelAttr::Width, &width);
    for (auto &[h, t] : Toolbars()) {
        if (t->host != host) continue;
        // With two toolbars of button size 30 the first row sits at 0 and the second at 34.
        SetPanelPos(t->panel, top, 0);
        // The 1 keeps the width positive whatever the other two values are.
        SetPanelSize(t->panel, RowHeight(*t), std::max({1, width, ItemsWidth(*t)}));
        top += RowHeight(*t);
    }
}

// Lays the items out; child panels that lay over an item that moves move with it.
void Reflow(Toolbar &t) {
    t.reflowDue = false;
    std::vector<int> children;
    GetChildPanels(t.panel, &children);
    struct Over {
        int panel, left, top;
    };
    std::vector<Over> over;
    for (int c : children) {
        Over o{c, 0, 0};
        GetPanelAttr(c, PanelAttr::Left, &o.left);
        GetPanelAttr(c, PanelAttr::Top, &o.top);
        over.push_back(o);
    }
    int x = kMargin;
    for (Item &it : t.items) {
        const int w = DefaultWidth(t, it);
        if (it.control == 0) {
            if (it.active) x += w + kGap;
            continue;
        }
        int oldLeft = 0, oldWidth = 0, visible = 0, oldTop = 0, oldHeight = 0;
        GetCtrlAttr(t.panel, it.control, CtrlAttr::Left, &oldLeft);
        GetCtrlAttr(t.panel, it.control, CtrlAttr::Width, &oldWidth);
        GetCtrlAttr(t.panel, it.control, CtrlAttr::Visible, &visible);
        GetCtrlAttr(t.panel, it.control, CtrlAttr::Top, &oldTop);
        GetCtrlAttr(t.panel, it.control, CtrlAttr::Height, &oldHeight);
        // Only what changes is set: every attribute set applies the whole control again.
        auto set = [&](CtrlAttr attr, int now, int value) {
            if (now != value) SetCtrlAttr(t.panel, it.control, attr, value);
        };
        set(CtrlAttr::Visible, visible ? 1 : 0, it.active ? 1 : 0);
        if (!it.active) continue;
        set(CtrlAttr::Top, oldTop, kMargin);
        set(CtrlAttr::Left, oldLeft, x);
        set(CtrlAttr::Width, oldWidth, w);
        set(CtrlAttr::Height, oldHeight, t.buttonSize);
        if (visible && oldLeft != x)
            for (const Over &o : over)
                if (o.left >= oldLeft && o.left < oldLeft + std::max(1, oldWidth))
                    SetPanelPos(o.panel, o.top, o.left + x - oldLeft);
        x += w + kGap;
    }
    Restack(t.host);  // the host may have been sized since
}

// Runs a menu item's callback as if it had been chosen from the menu. An item that cannot be read
// or has no callback is passed over in silence.
void RunMenuItem(int menuBar, int item, int panel) {
    MenuCallbackPtr fn = nullptr;
    void *data = nullptr;
    if (GetMenuAttr(menuBar, item, MenuAttr::CallbackFunction, &fn) != kUiOk || fn == nullptr) return;
    GetMenuAttr(menuBar, item, MenuAttr::CallbackData, &data);
    uiRunAsCallback([&] { fn(menuBar, item, data, panel); });
}

// Turns on the item at index and turns off the other radios next to it; an item of another kind
// ends the group. In the row button, radio, radio, radio, separator, index 3 gives the group 2 to
// 4. The index must be valid, as it is not checked here.
void SetRadio(Toolbar &t, int index) {
    // the group: the run of adjacent radio items around index
    int first = index, last = index;
    while (first > 1 && t.items[std::size_t(first - 2)].kind == kToolbarRadio) --first;
    while (last < int(t.items.size()) && t.items[std::size_t(last)].kind == kToolbarRadio) ++last;
    for (int i = first; i <= last; ++i)
        if (QToolButton *b = Button(t, t.items[std::size_t(i - 1)])) {
            // setChecked emits toggled on a change. Blocking keeps this silent, and the former
            // blocking state is put back afterwards.
            const bool blocked = b->blockSignals(true);
            b->setChecked(i == index);
            b->blockSignals(blocked);
        }
}

// Every item control's callback: the item's own work, then the item's callback.
int ItemEvent(int panel, int control, int event, void *, int, int) {
    // A control that is not registered is ignored. This is the case once Forget has run, and for
    // events raised while MakeControl is still building the control.
    auto where = ItemsByCtrl().find({panel, control});
    if (where == ItemsByCtrl().end()) return 0;
    // Copies the pair, so both numbers stay good even if the map entry disappears during a menu or
    // a callback.
    const auto [toolbar, index] = where->second;
    Toolbar *t = nullptr;
    Item *it = FindItem(toolbar, index, &t);
    if (it == nullptr || event != kEvCommit) return 0;
    // Qt has already flipped the clicked button. Clicking the radio that was on would turn it off,
    // and this turns it on again.
    if (it->kind == kToolbarRadio) SetRadio(*t, index);
    if (it->menuBar != 0 && (it->kind == kToolbarMenuButton || it->kind == kToolbarTextButton)) {
        int top = 0, left = 0, height = 0;
        GetCtrlAttr(t->panel, control, CtrlAttr::Top, &top);
        GetCtrlAttr(t->panel, control, CtrlAttr::Left, &left);
        GetCtrlAttr(t->panel, control, CtrlAttr::Height, &height);
        // The menu opens directly under the button, in line with its left edge.
        RunPopupMenu(it->menuBar, it->menu, t->panel, top + height, left);
        // the menu may have discarded the toolbar: look it up again
        it = FindItem(toolbar, index, &t);
        if (it == nullptr) return 0;
    }
    // A ring with a menu and no callback of its own stands for the menu: its value picks the menu
    // item, and the item's callback runs instead of a toolbar callback.
    if (it->kind == kToolbarRing && it->menuBar != 0 && it->callbackType == kToolbarNoCallback) {
        int value = 0;
        // Ring value 0 runs menu item 2, value 1 runs item 3, and so on.
        if (GetCtrlValue(t->panel, control, &value) == kUiOk) RunMenuItem(it->menuBar, value + 2, t->panel);
        return 0;
    }
    // The callback gets the toolbar handle and item index rather than the panel and control. It is
    // the last step, so nothing here touches the item after the callback may have discarded the
    // toolbar.
    if (it->callbackType == kToolbarItemCallback && it->callback != nullptr)
        return it->callback(toolbar, index, event, it->callbackData, 0, 0);
    return 0;
}

// The picture buttons, toggles and text buttons.
UiKindOps ButtonOps() {
    UiKindOps ops;
    ops.getValue = [](QWidget *w, UiValue *out) {
        auto *b = qobject_cast<QToolButton *>(w);
        if (b == nullptr) return int(kUiBadControl);
        *out = UiValue::ofInt(b->isChecked() ? 1 : 0);
        return int(kUiOk);
    };
    ops.setValue = [](QWidget *w, const UiValue &v) {
        auto *b = qobject_cast<QToolButton *>(w);
        if (b == nullptr || !b->isCheckable()) return int(kUiBadValue);
        const bool blocked = b->blockSignals(true);
        b->setChecked(v.asInt() != 0);
        b->blockSignals(blocked);
        return int(kUiOk);
    };
    ops.setAttr = [](QWidget *w, int attr, const UiValue &v) {
        auto *b = qobject_cast<QToolButton *>(w);
        if (b == nullptr) return int(kUiBadAttribute);
        switch (static_cast<CtrlAttr>(attr)) {
            case CtrlAttr::OnText:
            case CtrlAttr::OffText: b->setText(QString::fromStdString(v.s)); return int(kUiOk);
            case CtrlAttr::PictureId: b->setIcon(QIcon(uiPicture(int(v.asInt())))); return int(kUiOk);
            // the text font and size are the control's own (left to the common attributes): a font set on the
            // widget alone would fall back to the default at the next move, resize or dimming of the control
            default: return int(kUiBadAttribute);
        }
    };
    ops.getAttr = [](QWidget *w, int attr, UiValue *out) {
        auto *b = qobject_cast<QToolButton *>(w);
        if (b == nullptr) return int(kUiBadAttribute);
        switch (static_cast<CtrlAttr>(attr)) {
            case CtrlAttr::OnText:
            case CtrlAttr::OffText: *out = UiValue::ofString(b->text().toStdString()); return int(kUiOk);
            case CtrlAttr::TextFont: *out = UiValue::ofString(b->font().family().toStdString()); return int(kUiOk);
            case CtrlAttr::TextSize: *out = UiValue::ofInt(b->font().pointSize()); return int(kUiOk);
            default: return int(kUiBadAttribute);
        }
    };
    return ops;
}

int MakeControl(Toolbar &t, Item &it) {
    const int top = kMargin, left = kMargin, h = t.buttonSize, w = DefaultWidth(t, it);
    int id = 0;
    switch (it.kind) {
        case kToolbarSpacer: return 0;
        case kToolbarSeparator: id = NewCtrl(t.panel, UiKind::Decoration, UiDataType::Int, "", top, left, h, w); break;
        case kToolbarRing: id = NewCtrl(t.panel, UiKind::Ring, UiDataType::Int, "", top, left, h, w); break;
        case kToolbarTextField:
            id = NewCtrl(t.panel, UiKind::String, UiDataType::String, "", top, left, h, w);
            if (id > 0) SetCtrlAttr(t.panel, id, CtrlAttr::Mode, int(UiCtrlMode::Indicator));
            break;
        case kToolbarColorBox: id = NewCtrl(t.panel, UiKind::ColorNumeric, UiDataType::Int, "", top, left, h, w); break;
        default: {
            QWidget *parent = uiPanelWidget(t.panel);
            auto *b = new QToolButton(parent);
            b->setAutoRaise(true);
            b->setCheckable(it.kind == kToolbarToggle || it.kind == kToolbarRadio);
            b->setToolButtonStyle(it.kind == kToolbarTextButton ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
            b->setFocusPolicy(Qt::NoFocus);
            static const UiKindOps ops = ButtonOps();
            id = uiNewCustomCtrl(t.panel, kButtonKind, b, "", top, left, ItemEvent, nullptr, &ops);
            if (id < 0) {
                delete b;
                return id;
            }
            const int panel = t.panel;
            QObject::connect(b, &QToolButton::clicked, b, [panel, id] { uiRaiseCtrlEvent(panel, id, kEvCommit); });
            SetCtrlAttr(t.panel, id, CtrlAttr::Width, w);
            SetCtrlAttr(t.panel, id, CtrlAttr::Height, h);
            return id;
        }
    }
    if (id > 0) {
        SetCtrlAttr(t.panel, id, CtrlAttr::LabelVisible, 0);
        SetCtrlCallback(t.panel, id, ItemEvent, nullptr);
    }
    return id;
}

void ApplyBackground(Toolbar &t, const QPixmap &pixmap) {
    QWidget *w = uiPanelWidget(t.panel);
    if (w == nullptr) return;
    QPalette pal = w->palette();
    if (pixmap.isNull()) pal.setBrush(QPalette::Window, QApplication::palette("QWidget").brush(QPalette::Window));
    else pal.setBrush(QPalette::Window, QBrush(pixmap));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Drops the bookkeeping of a toolbar and leaves its panel alone. The control map is keyed by
// control, so the whole map is searched for the toolbar's entries. Every Toolbar and Item pointer
// for this handle is dead afterwards; an unknown handle does nothing.
void Forget(int toolbar) {
    auto &items = ItemsByCtrl();
    for (auto it = items.begin(); it != items.end();) {
        if (it->second.first == toolbar) it = items.erase(it);
        else ++it;
    }
    Toolbars().erase(toolbar);
}

}  // namespace

int Toolbar_New(int hostPanel, int menuBar, const char *title) {
    if (!IsPanel(hostPanel)) return kUiBadPanel;
    auto t = std::make_unique<Toolbar>();
    t->handle = uiNewHandle();
    t->host = hostPanel;
    t->menuBar = menuBar;
    t->title = title ? title : "";
    // The width of 100 is only a start; Restack sets the real one at the end.
    t->panel = NewPanel(hostPanel, "", 0, 0, RowHeight(*t), 100);
    // Nothing has been registered yet, so the toolbar simply goes with the unique_ptr.
    if (t->panel < 0) return t->panel;
    SetPanelAttr(t->panel, PanelAttr::TitleBarVisible, 0);
    SetPanelAttr(t->panel, PanelAttr::FrameStyle, int(UiFrameStyle::None));
    SetPanelAttr(t->panel, PanelAttr::Sizable, 0);
    SetPanelAttr(t->panel, PanelAttr::Movable, 0);
    // Taken out now because t is empty after the move below, while the listener and the return
    // still need the number.
    const int handle = t->handle;
    // the toolbar goes with its host (its own panel goes with it as a child)
    t->discardToken = uiOnPanelDiscard(hostPanel, [handle](int) { Forget(handle); });
    Toolbars()[handle] = std::move(t);
    Restack(hostPanel);
    return handle;
}

bool Toolbar_IsToolbar(int toolbar) { return Find(toolbar) != nullptr; }

int Toolbar_Display(int toolbar) {
    Toolbar *t = Find(toolbar);
    if (t == nullptr) return kUiBadValue;
    // Stacks and lays out afresh before showing, so a host resized since the last layout gets a
    // row of its present width.
    Restack(t->host);
    Reflow(*t);
    return DisplayPanel(t->panel);
}

int Toolbar_Discard(int toolbar) {
    Toolbar *t = Find(toolbar);
    if (t == nullptr) return kUiBadValue;
    // Copied first, because Forget destroys the toolbar that t points to.
    const int host = t->host, panel = t->panel, token = t->discardToken;
    Forget(toolbar);
    // Without this the host would keep a listener for a toolbar that no longer exists.
    uiRemoveDiscardListener(token);
    DiscardPanel(panel);
    // The rows below move up into the space that was freed.
    Restack(host);
    return kUiOk;
}

int Toolbar_InsertItem(int toolbar, int position, int kind, int active, const char *tooltip, int callbackType,
                       int /*menuItem*/, ToolbarCallbackPtr callback, void *callbackData, const char * /*imageFile*/) {
    Toolbar *t = Find(toolbar);
    if (t == nullptr) return kUiBadValue;
    if (position != -1 && position != int(t->items.size()) + 1) return kUiBadValue;
    const bool known =
        (kind >= kToolbarSeparator && kind <= kToolbarTextButton) || kind == kToolbarColorBox || kind == kToolbarSpacer;
    if (!known) return kUiBadValue;
    Item it;
    it.kind = kind;
    it.active = active != 0;
    it.tooltip = tooltip ? tooltip : "";
    it.callbackType = callbackType;
    it.callback = callback;
    it.callbackData = callbackData;
    t->items.push_back(it);
    Item &item = t->items.back();
    const int index = int(t->items.size());
    item.control = MakeControl(*t, item);
    if (item.control < 0) {
        const int status = item.control;
        t->items.pop_back();
        return status;
    }
    if (item.control > 0) {
        ItemsByCtrl()[{t->panel, item.control}] = {toolbar, index};
        if (!item.tooltip.empty()) SetCtrlAttr(t->panel, item.control, CtrlAttr::TooltipText, item.tooltip.c_str());
    }
    // the first item of a radio group starts on
    if (kind == kToolbarRadio && (index == 1 || t->items[std::size_t(index - 2)].kind != kToolbarRadio))
        SetRadio(*t, index);
    Reflow(*t);
    return index;
}

int Toolbar_GetCtrlFromIndex(int toolbar, int index, int *panel, int *control) {
    Toolbar *t = nullptr;
    Item *it = FindItem(toolbar, index, &t);
    if (it == nullptr) return kUiBadValue;
    if (panel) *panel = t->panel;
    if (control) *control = it->control;
    return kUiOk;
}

int Toolbar_GetItemGeometry(int toolbar, int index, int *top, int *left, int *height, int *width) {
    Toolbar *t = nullptr;
    Item *it = FindItem(toolbar, index, &t);
    if (it == nullptr) return kUiBadValue;
    if (t->reflowDue) Reflow(*t);
    int g[4] = {0, 0, 0, 0};
    if (it->active) {
        if (it->control > 0) {
            GetCtrlAttr(t->panel, it->control, CtrlAttr::Top, &g[0]);
            GetCtrlAttr(t->panel, it->control, CtrlAttr::Left, &g[1]);
            GetCtrlAttr(t->panel, it->control, CtrlAttr::Height, &g[2]);
            GetCtrlAttr(t->panel, it->control, CtrlAttr::Width, &g[3]);
        } else {  // a spacer: where the layout leaves its room
            int x = kMargin;
            for (int i = 1; i < index; ++i)
                if (t->items[std::size_t(i - 1)].active) x += DefaultWidth(*t, t->items[std::size_t(i - 1)]) + kGap;
            g[0] = kMargin;
            g[1] = x;
            g[2] = t->buttonSize;
            g[3] = DefaultWidth(*t, *it);
        }
    }
    if (top) *top = g[0];
    if (left) *left = g[1];
    if (height) *height = g[2];
    if (width) *width = g[3];
    return kUiOk;
}

int Toolbar_ActivateItem(int toolbar, int index, int active, int redraw) {
    Toolbar *t = nullptr;
    Item *it = FindItem(toolbar, index, &t);
    if (it == nullptr) return kUiBadValue;
    if (it->active == (active != 0)) {  // no item moves; the rows follow a host sized since
        if (redraw && t->reflowDue) Reflow(*t);
        else Restack(t->host);
        return kUiOk;
    }
    it->active = active != 0;
    if (redraw) {
        Reflow(*t);
        return kUiOk;
    }
    // Laid out by the next activation that redraws (one item taking another's place then moves
    // nothing), or once the events pending are dispatched.
    if (!t->reflowDue) {
        t->reflowDue = true;
        PostDeferredCall([toolbar] {
            if (Toolbar *due = Find(toolbar); due && due->reflowDue) Reflow(*due);
        });
    }
    return kUiOk;
}

int Toolbar_SetPulldownMenu(int toolbar, int index, int menuBar, int menu, int /*option*/) {
    Item *it = FindItem(toolbar, index);
    if (it == nullptr) return kUiBadValue;
    // A menu bar of 0 takes the menu away from the item; any other number must name an existing
    // menu bar.
    if (menuBar != 0 && !IsMenuBar(menuBar)) return kUiBadMenuBar;
    it->menuBar = menuBar;
    it->menu = menu;
    return kUiOk;
}

int Toolbar_SetItemImageFromCtrl(int toolbar, int index, int panel, int control) {
    Toolbar *t = nullptr;
    Item *it = FindItem(toolbar, index, &t);
    if (it == nullptr) return kUiBadValue;
    QToolButton *b = Button(*t, *it);
    if (b == nullptr) return kUiBadAttribute;
    const QPixmap pm = uiCtrlPicture(panel, control);
    // The button keeps its present picture when the source control has none.
    if (pm.isNull()) return kUiNotFound;
    b->setIcon(QIcon(pm));
    // The icon stays 4 smaller than the button, and the lower limit of 1 keeps the size positive
    // on the smallest buttons.
    b->setIconSize(QSize(std::max(1, t->buttonSize - 4), std::max(1, t->buttonSize - 4)));
    return kUiOk;
}

int Toolbar_SetBackgroundFromCtrl(int toolbar, int panel, int control) {
    Toolbar *t = Find(toolbar);
    if (t == nullptr) return kUiBadValue;
    const QPixmap pm = uiCtrlPicture(panel, control);
    if (pm.isNull()) return kUiNotFound;
    ApplyBackground(*t, pm);
    return kUiOk;
}

int Toolbar_SetAttribute(int toolbar, ToolbarAttr attr, int value) {
    Toolbar *t = Find(toolbar);
    if (t == nullptr) return kUiBadValue;
    switch (attr) {
        case ToolbarAttr::ButtonSize:
            t->buttonSize = std::clamp(value, 4, 500);
            for (Item &it : t->items)
                if (QToolButton *b = Button(*t, it)) b->setIconSize(QSize(t->buttonSize - 4, t->buttonSize - 4));
            Reflow(*t);
            Restack(t->host);
            return kUiOk;
        case ToolbarAttr::BackgroundPicture:
            t->background = value;
            ApplyBackground(*t, value ? uiPicture(value) : QPixmap());
            return kUiOk;
        default: return kUiBadAttribute;
    }
}

int Toolbar_SetAttribute(int toolbar, ToolbarAttr attr, void *value) {
    Toolbar *t = Find(toolbar);
    if (t == nullptr) return kUiBadValue;
    if (attr != ToolbarAttr::CallbackData) return kUiBadAttribute;
    // Only stored for the caller to read back; item callbacks receive their item's own data
    // instead.
    t->callbackData = value;
    return kUiOk;
}

int Toolbar_GetAttribute(int toolbar, ToolbarAttr attr, int *value) {
    Toolbar *t = Find(toolbar);
    if (t == nullptr) return kUiBadValue;
    if (value == nullptr) return kUiBadValue;
    switch (attr) {
        case ToolbarAttr::ButtonSize: *value = t->buttonSize; return kUiOk;
        case ToolbarAttr::BackgroundPicture: *value = t->background; return kUiOk;
        case ToolbarAttr::Panel: *value = t->panel; return kUiOk;
        case ToolbarAttr::HostPanel: *value = t->host; return kUiOk;
        case ToolbarAttr::Top: return GetPanelAttr(t->panel, PanelAttr::Top, value);
        case ToolbarAttr::Left: return GetPanelAttr(t->panel, PanelAttr::Left, value);
        case ToolbarAttr::Height: return GetPanelAttr(t->panel, PanelAttr::Height, value);
        case ToolbarAttr::Width: return GetPanelAttr(t->panel, PanelAttr::Width, value);
        case ToolbarAttr::NumItems: *value = int(t->items.size()); return kUiOk;
        default: return kUiBadAttribute;
    }
}

int Toolbar_GetAttribute(int toolbar, ToolbarAttr attr, void **value) {
    Toolbar *t = Find(toolbar);
    if (t == nullptr || value == nullptr) return kUiBadValue;
    if (attr != ToolbarAttr::CallbackData) return kUiBadAttribute;
    *value = t->callbackData;
    return kUiOk;
}

int Toolbar_SetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, int value) {
    Toolbar *t = nullptr;
    Item *it = FindItem(toolbar, index, &t);
    if (it == nullptr) return kUiBadValue;
    switch (attr) {
        case ToolbarItemAttr::Width:
            if (value < 0) return kUiBadValue;
            if (it->width == value) {  // no item moves; the rows follow the host, which may have been sized
                Restack(t->host);
                return kUiOk;
            }
            it->width = value;
            Reflow(*t);
            return kUiOk;
        case ToolbarItemAttr::Dimmed:
            it->dimmed = value != 0;
            return it->control ? SetCtrlAttr(t->panel, it->control, CtrlAttr::Dimmed, value ? 1 : 0) : kUiOk;
        case ToolbarItemAttr::Image: {
            QToolButton *b = Button(*t, *it);
            if (b == nullptr) return kUiBadAttribute;
            b->setIcon(value ? QIcon(uiPicture(value)) : QIcon());
            b->setIconSize(QSize(std::max(1, t->buttonSize - 4), std::max(1, t->buttonSize - 4)));
            return kUiOk;
        }
        case ToolbarItemAttr::TextSize:
            return it->control ? SetCtrlAttr(t->panel, it->control, CtrlAttr::TextSize, value) : kUiBadAttribute;
        case ToolbarItemAttr::Value:
            if (it->control == 0 || it->kind == kToolbarMenuButton || it->kind == kToolbarSeparator)
                return kUiBadAttribute;
            if (it->kind == kToolbarRadio) {
                if (value != 0) SetRadio(*t, index);
                return kUiOk;  // the item that is on stays on until another is chosen
            }
            if (it->kind == kToolbarTextButton) {
                it->value = value;
                return kUiOk;
            }
            return SetCtrlValue(t->panel, it->control, value);
        default: return kUiBadAttribute;
    }
}

int Toolbar_SetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, const char *value) {
    Toolbar *t = nullptr;
    Item *it = FindItem(toolbar, index, &t);
    if (it == nullptr) return kUiBadValue;
    const char *v = value ? value : "";
    switch (attr) {
        case ToolbarItemAttr::TextFont:
            return it->control ? SetCtrlAttr(t->panel, it->control, CtrlAttr::TextFont, v) : kUiBadAttribute;
        case ToolbarItemAttr::Tooltip:
            it->tooltip = v;
            return it->control ? SetCtrlAttr(t->panel, it->control, CtrlAttr::TooltipText, v) : kUiOk;
        case ToolbarItemAttr::Label:
            it->label = v;
            if (it->kind == kToolbarTextField) return SetCtrlValue(t->panel, it->control, v);
            if (it->kind == kToolbarTextButton) {
                SetCtrlAttr(t->panel, it->control, CtrlAttr::OnText, v);
                return SetCtrlAttr(t->panel, it->control, CtrlAttr::OffText, v);
            }
            return kUiBadAttribute;
        default: return kUiBadAttribute;
    }
}

int Toolbar_SetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, void *value) {
    Item *it = FindItem(toolbar, index);
    if (it == nullptr) return kUiBadValue;
    if (attr != ToolbarItemAttr::CallbackData) return kUiBadAttribute;
    it->callbackData = value;
    return kUiOk;
}

int Toolbar_GetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, int *value) {
    Toolbar *t = nullptr;
    Item *it = FindItem(toolbar, index, &t);
    if (it == nullptr || value == nullptr) return kUiBadValue;
    switch (attr) {
        case ToolbarItemAttr::Width: *value = DefaultWidth(*t, *it); return kUiOk;
        case ToolbarItemAttr::Dimmed: *value = it->dimmed ? 1 : 0; return kUiOk;
        case ToolbarItemAttr::Active: *value = it->active ? 1 : 0; return kUiOk;
        case ToolbarItemAttr::Kind: *value = it->kind; return kUiOk;
        case ToolbarItemAttr::TextSize:
            return it->control ? GetCtrlAttr(t->panel, it->control, CtrlAttr::TextSize, value) : kUiBadAttribute;
        case ToolbarItemAttr::Value:
            if (it->control == 0 || it->kind == kToolbarMenuButton || it->kind == kToolbarSeparator)
                return kUiBadAttribute;
            if (it->kind == kToolbarTextButton) {
                *value = it->value;
                return kUiOk;
            }
            return GetCtrlValue(t->panel, it->control, value);
        default: return kUiBadAttribute;
    }
}

int Toolbar_GetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, std::string *value) {
    Toolbar *t = nullptr;
    Item *it = FindItem(toolbar, index, &t);
    if (it == nullptr || value == nullptr) return kUiBadValue;
    switch (attr) {
        case ToolbarItemAttr::Tooltip: *value = it->tooltip; return kUiOk;
        case ToolbarItemAttr::Label: *value = it->label; return kUiOk;
        case ToolbarItemAttr::TextFont:
            return it->control ? GetCtrlAttr(t->panel, it->control, CtrlAttr::TextFont, value) : kUiBadAttribute;
        default: return kUiBadAttribute;
    }
}

int Toolbar_GetItemAttribute(int toolbar, int index, ToolbarItemAttr attr, void **value) {
    Item *it = FindItem(toolbar, index);
    if (it == nullptr || value == nullptr) return kUiBadValue;
    if (attr != ToolbarItemAttr::CallbackData) return kUiBadAttribute;
    *value = it->callbackData;
    return kUiOk;
}
