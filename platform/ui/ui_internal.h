#pragma once
// The layer's own state: panels, controls and menu bars behind the handles. Not for other layers.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/resource.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"

namespace uiimpl {

struct Panel;

struct RingItem {
    std::string label;
    double num = 0;
    std::string str;
    intptr_t ptr = 0;
};

struct Control {
    int id = 0;
    UiKind kind = UiKind::None;
    UiDataType type = UiDataType::Int;
    Panel *panel = nullptr;
    const UiCtrlDesc *desc = nullptr;
    std::string constant;
    QPointer<QWidget> w;     // the main widget
    QPointer<QLabel> label;  // the separate label, when the kind has one
    UiLabelPos labelPos = UiLabelPos::Above;
    bool labelOnFace = false;  // buttons and check boxes carry their label themselves
    std::string labelText;
    int labelColor = kUiDefaultColor;
    bool labelVisible = true;
    bool visible = true, dimmed = false;
    UiCtrlMode mode = UiCtrlMode::Hot;
    CtrlCallbackPtr cb = nullptr;
    void *cbData = nullptr;
    std::string tooltip;
    int top = 0, left = 0, height = 0, width = 0;
    bool autoWidth = false;  // text messages follow their text
    // value
    double num = 0;
    std::string text;
    intptr_t ptr = 0;
    double defNum = 0;
    std::string defText;
    int defIndex = -1;
    // numeric
    double minV = 0, maxV = 0, inc = 1;
    int precision = 2;
    UiNumFormat format = UiNumFormat::Floating;
    bool coerce = true, arrows = true;
    // buttons, switches
    std::string onText, offText;
    double onValue = 1, offValue = 0;
    bool toggle = false;
    int onColor = kUiDefaultColor, offColor = kUiDefaultColor, buttonColor = kUiDefaultColor;
    int textColor = kUiDefaultColor, backColor = kUiDefaultColor, fillColor = kUiDefaultColor,
        frameColor = kUiDefaultColor;
    std::string font;
    int textSize = 0;
    bool bold = false;
    int pictureId = 0;
    QPixmap picture;      // the picture shown (from pictureId, or set by another layer)
    qint64 iconKey = -1;  // a picture button: the cache key of the picture its icon was made from
    UiDecoStyle decoStyle = UiDecoStyle::Frame;
    bool showReadout = true, vertical = true, wrap = true;
    // rings
    std::vector<RingItem> items;
    int index = -1;
    // tab pages: panel handles
    std::vector<int> pages;
    // table
    bool enableTableMenu = true;
    int gridColor = kUiDefaultColor;
    // tree
    bool showMarks = false;
    // text box: whether it holds a line (one empty line and no line have the same text)
    bool hasLines = false;
    // timer
    QPointer<QTimer> timer;
    double interval = 1.0;
    bool timerEnabled = true;
    // custom kinds
    std::shared_ptr<UiKindOps> ops;
    int updating = 0;         // set while code changes the widget, so its signals raise nothing
    bool discarding = false;  // its discard is under way
    // splitter drag state
    bool dragging = false;
    QPoint dragStart;
    QPoint dragOrigin;

    double clampToType(double v) const;
    bool isNumericValued() const;
    bool isStringValued() const;
};

struct Panel {
    int handle = 0;
    Panel *parent = nullptr;
    const UiPanelDesc *desc = nullptr;
    std::string constant;
    int resourceId = 0;
    QPointer<QWidget> outer;   // the window (top level) or the frame inside the parent
    QPointer<QWidget> client;  // controls and child panels live here
    QPointer<QWidget> titleBar;
    QPointer<QMenuBar> qmenubar;
    // A child panel with scroll bars: the vertical bar shown while its controls reach below its
    // client area, and how far the client area is scrolled.
    QPointer<QWidget> vscroll;
    int scrollOffset = 0;
    int menuBar = 0;
    bool isTabPage = false;
    int tabOwnerCtrl = 0;  // for a tab page: the tab control on the parent
    std::string title;
    bool titleBarVisible = true, movable = true, sizable = true, canMax = true, canMin = true, closeBox = true;
    UiFrameStyle frameStyle = UiFrameStyle::Raised;
    int frameThickness = 1;
    int backColor = kUiDefaultColor;
    bool visible = false, dimmed = false, scrollBars = false;
    PanelCallbackPtr cb = nullptr;
    void *cbData = nullptr;
    // geometry of the client area as last set by code or by the operator
    int top = 0, left = 0, height = 100, width = 100;
    int settingGeometry = 0;  // geometry being set by code: no size or move events
    int windowState = 0;
    bool discarding = false;  // its discard is under way (its discard events are running)
    std::map<int, std::unique_ptr<Control>> ctrls;
    std::vector<int> order;
    int nextCtrlId = 2;
    std::vector<Panel *> children;  // front first
    std::vector<std::pair<int, std::function<void(int)>>> discardListeners;

    int titleHeight() const { return (!isTabPage && parent && titleBarVisible) ? kTitleBarHeight : 0; }
    int frame() const;
    int menuHeight() const;
    bool topLevel() const { return parent == nullptr && !isTabPage; }
};

struct MenuNode {
    int id = 0;
    UiMenuKind kind = UiMenuKind::Item;
    int parent = 0;
    std::string name, constant;
    QPointer<QMenu> menu;      // menus and submenus
    QPointer<QAction> action;  // items and separators (for menus: the menu's action)
    int submenu = 0;           // for items that open one
    int opener = 0;            // for submenus: the item that opens it
    bool checked = false, dimmed = false, visible = true;
    MenuCallbackPtr cb = nullptr;
    void *cbData = nullptr;
    std::vector<int> children;
};

struct MenuBar {
    int handle = 0;
    int panel = 0;
    const UiMenuBarDesc *desc = nullptr;
    std::map<int, MenuNode> nodes;
    std::vector<int> menus;  // top-level menus in order
    int nextId = 2;
};

// Registries (event-loop thread; the mutex guards look-ups from other threads).
extern std::recursive_mutex g_mutex;
Panel *findPanel(int handle);
Control *findCtrl(int panel, int control);
MenuBar *findMenuBar(int handle);
extern std::map<int, std::unique_ptr<Panel>> g_panels;
extern std::map<int, std::unique_ptr<MenuBar>> g_menuBars;
extern int g_lastMenuPanel;

// Control widgets (ui_widgets.cpp)
std::map<int, std::shared_ptr<UiKindOps>> &kindRegistry();
double coerced(const Control *c, double v);  // the value as the control's type and range take it
QWidget *makeWidget(Control *c, QWidget *parent);
void fillFromDesc(Control *c, const UiCtrlDesc *d);
void applyCtrl(Control *c);       // pushes the model to the widget
void applyPlacement(Control *c);  // pushes the position and visibility alone
void applyValue(Control *c);      // pushes the value to the widget
void placeLabel(Control *c);
// Whether the kind shows a label of its own; the label's widget is made once there is a text to
// show or its place is asked for (most controls have none), just above the control's widget.
bool hasLabelKind(const Control *c);
QLabel *ensureLabel(Control *c);
const UiKindOps *registeredKind(UiKind kind);
void installCtrlFilter(Control *c, QWidget *w);
// Controls (ui_ctrl.cpp)
Control *createCtrl(Panel *p, int id, UiKind kind, UiDataType type, const UiCtrlDesc *desc);
void discardCtrlNow(Control *c, bool raiseEvent);
int ctrlSetValue(Control *c, const UiValue &v);
int setCtrlText(Control *c, CtrlAttr attr, const std::string &s);  // texts, for localization too
// Lists (ui_lists.cpp): the widgets of tables, trees, text boxes and tabs
QWidget *createListWidget(Control *c, QWidget *parent);
void createTabPages(Control *c);
void discardTabPages(Control *c);
void duplicateListContent(Control *from, Control *to);
int listSetAttr(Control *c, CtrlAttr attr, const UiValue &v);
int listGetAttr(Control *c, CtrlAttr attr, UiValue *out);
int listGetValue(Control *c, UiValue *out);
int listSetValue(Control *c, const UiValue &v);
int tableCellFromWidgetPoint(Control *c, QWidget *from, QPoint p, int *row, int *col);

// Panels (ui_panel.cpp)
Panel *newPanelObj(Panel *parent, const std::string &title, int top, int left, int height, int width,
                   const UiPanelDesc *desc);
void relayoutPanel(Panel *p);
void discardPanelNow(Panel *p);
void ensureGlobalHooks();
// Menus (ui_menu.cpp)
void discardMenuBarNow(MenuBar *mb);
void attachMenuBar(Panel *p, MenuBar *mb);
int loadMenuBarInto(Panel *p, const UiMenuBarDesc *d);

// Callback delivery (ui_core.cpp)
int callCtrl(Control *c, int event, int d1, int d2);
int callPanel(Panel *p, int event, int d1, int d2);
void callMenu(MenuBar *mb, const MenuNode &n, int panel);
void tagWidget(QWidget *w, int panel, int control);

// Popup record and answer
UiPopupAnswer runPopup(UiPopup &popup, const std::function<UiPopupAnswer()> &real);

// Number text
std::string formatNumber(double v, UiDataType type, UiNumFormat format, int precision);
bool parseNumber(const std::string &s, double *v);

inline QString qs(const std::string &s) { return QString::fromStdString(s); }
inline std::string ss(const QString &s) { return s.toStdString(); }

}  // namespace uiimpl
