// Toolbars from the toolbar tables: rows of items or columns of one-item toolbars, with their
// pictures, pull-down menus and pop-up panels.
#include "framework/toolbar_builder.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/messages.h"
#include "framework/session.h"
#include "framework/toolbar_backend.h"
#include "platform/localize/localize.h"
#include "platform/ui/ui_extend.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"

namespace {

// Null selects the platform backend. The pointer is borrowed, so whoever sets it keeps the object
// alive while toolbars are in use.
ToolbarBackend *g_backend = nullptr;

constexpr int kLargestItemFont = 15;
constexpr int kSmallestItemFont = 6;
constexpr int kTextPadding = 8;    // frame and inner margin of a text item
constexpr int kRingArrow = 20;     // the drop-down arrow of a ring, beside its text
constexpr int kNumberArrows = 18;  // the increment arrows of a number field, beside its text

// The items' font metrics at each size and the sizes already fitted, for the screen's resolution.
// They are kept for the life of the process and never destroyed: a font outliving the application
// at exit would be released after the font database it came from.
struct ItemFonts {
    qreal dpi = -1;
    std::optional<QFontMetrics> metrics[kLargestItemFont + 1];
    std::map<std::tuple<std::vector<std::string>, int, int>, int> fitted;
};

ItemFonts &ItemFontsNow() {
    static ItemFonts *fonts = new ItemFonts;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0;
    if (fonts->dpi != dpi) {
        for (auto &m : fonts->metrics) m.reset();
        fonts->fitted.clear();
        fonts->dpi = dpi;
    }
    return *fonts;
}

// The largest size up to 15 points at which every text fits the width (and the height, when
// one is given).
int FittingFontSize(const std::vector<std::string> &texts, int width, int height) {
    ItemFonts &fonts = ItemFontsNow();
    auto key = std::make_tuple(texts, width, height);
    if (auto it = fonts.fitted.find(key); it != fonts.fitted.end()) return it->second;
    int fitting = kSmallestItemFont;
    for (int points = kLargestItemFont; points > kSmallestItemFont; --points) {
        std::optional<QFontMetrics> &made = fonts.metrics[points];
        if (!made) made.emplace(uiDefaultFont(points));
        const QFontMetrics &metrics = *made;
        bool fits = height <= 0 || metrics.height() <= height;
        for (const std::string &t : texts) {
            if (!fits) break;
            if (t.empty()) continue;
            const QString line = QString::fromUtf8(t.c_str());
            for (const QString &part : line.split('\n'))
                if (metrics.horizontalAdvance(part) + kTextPadding > width) fits = false;
        }
        if (fits) {
            fitting = points;
            break;
        }
    }
    fonts.fitted.emplace(std::move(key), fitting);
    return fitting;
}

std::string UiFontFamily() { return uiDefaultFont().family().toStdString(); }

// Names of the items of a menu (menu 2 of the bar, the item's pull-down), in order.
std::vector<int> MenuItems(int menuBar) {
    std::vector<int> ids;
    // Without a menu bar the list stays empty, and callers simply loop over nothing.
    if (menuBar > 0) GetMenuBarItems(menuBar, 2, &ids);
    std::vector<int> items;
    for (int id : ids) {
        int kind = 0;
        // Entries of another kind, or whose kind cannot be read, are left out; the rest keep their
        // ids, which need not be consecutive.
        if (GetMenuAttr(menuBar, id, MenuAttr::Kind, &kind) >= 0 && kind == 2) items.push_back(id);
    }
    return items;
}

std::string MenuItemName(int menuBar, int id) {
    std::string name;
    GetMenuAttr(menuBar, id, MenuAttr::ItemName, &name);
    return name;
}

// Moves the item's pop-up to the item's control as the toolbar now places it.
void PlacePopupOverItem(const ToolbarItemDesc &item) {
    ToolbarBackend *tb = CurrentToolbarBackend();
    int panel = 0, control = 0;
    if (!tb || tb->GetCtrl(item.Toolbar, item.Index, &panel, &control) < 0 || control <= 0) return;
    int top = 0, left = 0, width = 0, height = 0;
    GetCtrlAttr(panel, control, CtrlAttr::Top, &top);
    GetCtrlAttr(panel, control, CtrlAttr::Left, &left);
    GetCtrlAttr(panel, control, CtrlAttr::Width, &width);
    GetCtrlAttr(panel, control, CtrlAttr::Height, &height);
    SetPanelPos(item.PopupPanelHandle, top + 2, left + 2);
    // An item made while inactive had its default size then; the pop-up takes the item's size now,
    // and a number field a font at which its value fits beside its arrows.
    const int popup = item.PopupPanelHandle;
    int oldWidth = 0;
    GetCtrlAttr(popup, 2, CtrlAttr::Width, &oldWidth);
    if (width <= 0 || height <= 0 || width == oldWidth) return;
    SetPanelSize(popup, std::max(1, height - 3), std::max(1, width - 5));
    SetCtrlAttr(popup, 2, CtrlAttr::Width, width);
    int kind = 0;
    GetCtrlAttr(popup, 2, CtrlAttr::Kind, &kind);
    if (kind != int(UiKind::Numeric) || item.PopupPanel == PCRS) return;
    double value = 0.0;
    int precision = 2, arrows = 1, fieldHeight = 0;
    GetCtrlValue(popup, 2, &value);
    GetCtrlAttr(popup, 2, CtrlAttr::Precision, &precision);
    GetCtrlAttr(popup, 2, CtrlAttr::ShowIncDecArrows, &arrows);
    GetCtrlAttr(popup, 2, CtrlAttr::Height, &fieldHeight);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(precision, 0, 15), value);
    SetCtrlAttr(popup, 2, CtrlAttr::TextSize,
                FittingFontSize({text}, width - (arrows ? kNumberArrows : 0), fieldHeight));
}

}  // namespace

void SetToolbarBackend(ToolbarBackend *backend) { g_backend = backend; }
// Looked up at each use, so a new backend serves the next call; handles made by the previous one
// are not carried over. Setting null brings the platform backend back.
ToolbarBackend *CurrentToolbarBackend() { return g_backend ? g_backend : PlatformToolbarBackend(); }

std::string MenuChoiceText(int menuBar, int menuItem, std::size_t maxChars) {
    std::string name = menuBar > 0 ? MenuItemName(menuBar, menuItem) : std::string();
    // counted in characters, not bytes: the names are UTF-8
    std::size_t chars = 0, end = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted. For "Мез 1" and 4
    // characters the loop stops at byte 7, the "1", since each Cyrillic letter takes two bytes and
    // the blank one; "Мез " remains. With npos the limit is never met and the whole name stays.
    for (; end < name.size(); ++end)
        if ((static_cast<unsigned char>(name[end]) & 0xC0) != 0x80 && chars++ == maxChars) break;
    name.resize(end);
    return name;
}

void ShowMenuChoice(ToolbarItemDesc *item, int menuItem, std::size_t maxChars) {
    ToolbarBackend *tb = CurrentToolbarBackend();
    if (!item || !tb || item->Toolbar <= 0 || item->Index <= 0 || item->MenuBarHandle <= 0) return;
    // the font fits every choice of the menu, so that it stays when the choice changes; it is
    // measured once for a menu (a handle names one menu bar for good) and an item's size
    int height = 0;
    GetCtrlAttr(item->ItemPanel, item->ItemControl, CtrlAttr::Height, &height);
    struct Fitted {
        int menuBar, width, height, items;
        std::size_t chars;
        int points;
    };
    static std::vector<Fitted> fitted;
    const std::vector<int> ids = MenuItems(item->MenuBarHandle);
    // a choice that names no item of the menu shows its first item
    if (!ids.empty() && std::find(ids.begin(), ids.end(), menuItem) == ids.end()) menuItem = ids.front();
    int points = -1;
    for (const Fitted &f : fitted)
        if (f.menuBar == item->MenuBarHandle && f.width == item->Width && f.height == height &&
            f.items == int(ids.size()) && f.chars == maxChars)
            points = f.points;
    if (points < 0) {
        std::vector<std::string> texts;
        for (int id : ids) texts.push_back(MenuChoiceText(item->MenuBarHandle, id, maxChars));
        points = FittingFontSize(texts, item->Width, height);
        fitted.push_back({item->MenuBarHandle, item->Width, height, int(ids.size()), maxChars, points});
    }
    tb->SetWidth(item->Toolbar, item->Index, item->Width);
    tb->SetFont(item->Toolbar, item->Index, UiFontFamily().c_str(), points);
    tb->SetLabel(item->Toolbar, item->Index, MenuChoiceText(item->MenuBarHandle, menuItem, maxChars).c_str());
}

int BuildToolbar(SessionRecord *record, ToolbarItemDesc *dest, const ToolbarItemDesc *table, int count,
                 int backgroundPicture, int hostResource, int parentPanel, int hostHeight, int hostWidth, int mode,
                 int itemSize) {
    ToolbarBackend *tb = CurrentToolbarBackend();
    if (!dest || count < 0) return 0;
    if (table && table != dest) std::copy(table, table + count, dest);

    int host = parentPanel;
    if (hostResource != 0) {
        host = LoadPanel(parentPanel, hostResource);
        if (host > 0 && record && record->LanguageFlag) LocalizePanel(host, ZarvikLanguageFile().c_str());
        if (host <= 0) return host;
    }
    // The host has its size before the rows are stacked on it: a row is kept inside its host as
    // the host is at that moment.
    if (hostHeight != 0 && hostWidth != 0) SetPanelSize(host, hostHeight, hostWidth);
    const int images = record ? record->ImagesPanel : 0;

    bool newToolbarDue = true;
    int toolbar = 0;
    for (int i = 0; i < count; ++i) {
        ToolbarItemDesc &item = dest[i];
        item.PopupPanelHandle = 0;
        item.Toolbar = 0;
        item.Index = 0;
        item.HostPanel = 0;
        if (mode != ToolbarRows && !item.Active) continue;
        if (item.Kind == ToolbarRowBreak) {
            newToolbarDue = true;
            continue;
        }
        if (!tb) continue;
        const bool firstOfToolbar = mode != ToolbarRows || newToolbarDue;
        if (firstOfToolbar) {
            toolbar = tb->New(host, std::clamp(itemSize, 4, 500));  // numbering restarts at 1
        }
        if (toolbar <= 0) continue;
        item.Toolbar = toolbar;
        item.HostPanel = host;

        const int index = tb->InsertItem(toolbar, item.Kind, item.Active, Text(record, item.TipRu, item.TipEn),
                                         item.CallbackType, item.Callback, record);
        if (index <= 0) {
            item.Toolbar = 0;
            continue;
        }
        item.Index = index;
        tb->GetCtrl(toolbar, index, &item.ItemPanel, &item.ItemControl);

        // The width goes first: the toolbar layer gives a resized item its default font again.
        tb->SetWidth(toolbar, index, item.Width);
        // The menu is loaded first so that a ring's font can be fitted to its item names.
        std::vector<std::string> texts;
        if (item.MenuBar != 0) {
            item.MenuBarHandle = LoadMenuBar(0, item.MenuBar);
            if (item.MenuBarHandle > 0) {
                if (record && record->LanguageFlag) LocalizeMenuBar(item.MenuBarHandle, ZarvikLanguageFile().c_str());
                for (int id : MenuItems(item.MenuBarHandle)) {
                    if (id < 3) continue;
                    SetMenuAttr(item.MenuBarHandle, id, MenuAttr::CallbackData, static_cast<void *>(record));
                    if (item.Kind == ToolbarMenuRing) {
                        const std::string name = MenuItemName(item.MenuBarHandle, id);
                        InsertRingItem(item.ItemPanel, item.ItemControl, -1, name.c_str(), double(id - 2));
                        texts.push_back(name);
                    }
                }
            }
        }
        if (item.Kind == ToolbarMenuRing || item.Kind == ToolbarTextField || item.Kind == ToolbarTextButton) {
            // Both languages fit, so that a change of language keeps the widths of the tables.
            if (item.LabelRu) texts.push_back(item.LabelRu);
            if (item.LabelEn) texts.push_back(item.LabelEn);
            const int textWidth = item.Kind == ToolbarMenuRing ? item.Width - kRingArrow : item.Width;
            tb->SetFont(toolbar, index, UiFontFamily().c_str(), FittingFontSize(texts, textWidth, itemSize));
            if (item.Kind == ToolbarTextField || item.Kind == ToolbarTextButton)
                tb->SetLabel(toolbar, index, Text(record, item.LabelRu, item.LabelEn));
        }
        if (item.MenuBarHandle > 0) tb->SetPulldownMenu(toolbar, index, item.MenuBarHandle, 2);
        if (item.Picture != 0 && images > 0) tb->SetImageFromCtrl(toolbar, index, images, item.Picture);
        if (item.PopupPanel != 0) {
            CreateItemPopupPanel(record, &item);
            if (item.PopupPanelHandle > 0 && item.PopupPanel != PADD) {
                const int popup = item.PopupPanelHandle;
                std::string value;
                GetCtrlValue(popup, 2, &value);
                int w = 0, h = 0;
                GetCtrlAttr(popup, 2, CtrlAttr::Width, &w);
                GetCtrlAttr(popup, 2, CtrlAttr::Height, &h);
                std::vector<std::string> shown{value};
                int kind = 0, rings = 0;
                GetCtrlAttr(popup, 2, CtrlAttr::Kind, &kind);
                if (kind == int(UiKind::Ring) && GetNumRingItems(popup, 2, &rings) == kUiOk) {
                    // a ring shows any of its items, beside its drop-down arrow
                    for (int k = 0; k < rings; ++k) {
                        std::string label;
                        if (GetRingItemLabel(popup, 2, k, &label) == kUiOk) shown.push_back(label);
                    }
                    w -= kRingArrow;
                }
                if (kind == int(UiKind::Numeric)) {
                    // a number with exponent or fine decimals shows at its widest beside the arrows
                    int format = 0, precision = 0;
                    GetCtrlAttr(popup, 2, CtrlAttr::Format, &format);
                    GetCtrlAttr(popup, 2, CtrlAttr::Precision, &precision);
                    const std::string decimals(std::size_t(std::clamp(precision, 0, 15)), '8');
                    if (format == int(UiNumFormat::Engineering) || format == int(UiNumFormat::Scientific)) {
                        shown.push_back("-888." + decimals + "E-88");
                        w -= kNumberArrows;
                    } else if (format == int(UiNumFormat::Floating) && precision >= 3) {
                        // volts to a fine step: two digits before the point
                        shown.push_back("-88." + decimals);
                        w -= kNumberArrows;
                    }
                }
                const int points = FittingFontSize(shown, w, h);
                SetCtrlAttr(popup, 2, CtrlAttr::TextFont, UiFontFamily().c_str());
                // The cursor-number pop-up shows its text as its label: the item's, when it has one.
                if (item.PopupPanel != PCRS) SetCtrlAttr(popup, 2, CtrlAttr::TextSize, points);
                else if (item.LabelRu)
                    SetCtrlAttr(popup, 2, CtrlAttr::LabelText, Text(record, item.LabelRu, item.LabelEn));
            }
        }
        tb->SetDimmed(toolbar, index, !item.Enabled);
        if (firstOfToolbar) {
            if (backgroundPicture != 0 && images > 0) tb->SetBackgroundFromCtrl(toolbar, images, backgroundPicture);
            tb->Display(toolbar);
            newToolbarDue = false;
        }
    }

    // Every pop-up lies over its item as the toolbar finally placed it.
    for (int i = 0; i < count; ++i)
        if (dest[i].Toolbar > 0 && dest[i].PopupPanelHandle > 0 && dest[i].Active) PlacePopupOverItem(dest[i]);

    if (hostHeight != 0 && hostWidth != 0) SetPanelSize(host, hostHeight, hostWidth);
    DisplayPanel(host);
    return host;
}

int CreateItemPopupPanel(SessionRecord *record, ToolbarItemDesc *item) {
    if (!item || item->PopupPanel == 0) return 0;
    int top = 0, left = 0, width = 0, height = 0;
    GetCtrlAttr(item->ItemPanel, item->ItemControl, CtrlAttr::Top, &top);
    GetCtrlAttr(item->ItemPanel, item->ItemControl, CtrlAttr::Left, &left);
    GetCtrlAttr(item->ItemPanel, item->ItemControl, CtrlAttr::Width, &width);
    GetCtrlAttr(item->ItemPanel, item->ItemControl, CtrlAttr::Height, &height);

    const int popup = LoadPanel(item->ItemPanel, item->PopupPanel);
    if (popup <= 0) return popup;
    // The measurement-parameter and formula pop-ups hold names that are never translated.
    if (record && record->LanguageFlag && item->PopupPanel != PMSRP && item->PopupPanel != FRM1)
        LocalizePanel(popup, ZarvikLanguageFile().c_str());
    item->ItemPanel = popup;
    item->ItemControl = 2;
    item->PopupPanelHandle = popup;

    SetPanelPos(popup, top + 2, left + 2);
    SetPanelSize(popup, std::max(1, height - 3), std::max(1, width - 5));
    SetCtrlAttr(popup, 2, CtrlAttr::Width, width);
    SetCtrlCallback(popup, 2, item->Callback, record);
    SetPanelAttr(popup, PanelAttr::CallbackData, static_cast<void *>(record));
    if (item->Active) DisplayPanel(popup);
    SetCtrlAttr(popup, 2, CtrlAttr::Dimmed, item->Enabled ? 0 : 1);
    if (item->PopupPanel == PCRS) SetCtrlAttr(popup, 2, CtrlAttr::Height, std::max(1, height - 3));
    return popup;
}

void SyncItemPopupPanel(ToolbarItemDesc *item) {
    if (!item || item->PopupPanelHandle <= 0) return;
    const int popup = item->PopupPanelHandle;
    // A hidden item's pop-up is only hidden; its place and dimming are brought up to date when the
    // item is active again.
    if (!item->Active) {
        HidePanel(popup);
        return;
    }
    // Moved before it is displayed, so that it does not appear at its old place first.
    if (item->Toolbar > 0) PlacePopupOverItem(*item);
    SetCtrlAttr(popup, 2, CtrlAttr::Dimmed, item->Enabled ? 0 : 1);
    DisplayPanel(popup);
}

// Callers change Active and Enabled in the records and then call this; nothing is written back to
// the records.
void ApplyToolbarItemStates(ToolbarItemDesc *items, int count) {
    ToolbarBackend *tb = CurrentToolbarBackend();
    if (!items || !tb) return;
    for (int i = 0; i < count; ++i) {
        ToolbarItemDesc &item = items[i];
        if (item.Toolbar <= 0 || item.Index <= 0) continue;  // row breaks and items left out
        tb->SetDimmed(item.Toolbar, item.Index, !item.Enabled);
        tb->Activate(item.Toolbar, item.Index, item.Active);
    }
    // Pop-ups follow once every item of the run has moved.
    for (int i = 0; i < count; ++i)
        if (items[i].Toolbar > 0 && items[i].PopupPanelHandle > 0) SyncItemPopupPanel(&items[i]);
}
