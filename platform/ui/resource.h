#pragma once
// Descriptors of the compiled-in user-interface resource: plain aggregates that the generated
// tables fill (static const, with const char* texts, pointers to static arrays plus counts and
// function pointers), and that LoadPanel and LoadMenuBar (ui.h) turn into widgets.
//
// Every field has a default, so a generated table names only what it sets, for example
//   static const UiCtrlDesc kArmCtrls[] = {
//       {.id = 6, .constant = "ARM_GO", .kind = UiKind::CommandButton, .dataType = UiDataType::Int,
//        .top = 40, .left = 8, .height = 24, .width = 100, .label = "ПУСК", .callback = GOCallback},
//   };
// (C++20 designated initializers must follow the order of declaration below.)
// Colours: kUiDefaultColor (-1) leaves the widget's own colour. Texts: UTF-8; nullptr means none.

#include "platform/ui/ui.h"

class QPainter;

// An item of a ring: label and value (numeric rings use value, string rings svalue).
struct UiRingItemDesc {
    const char *label = "";
    double value = 0;
    const char *svalue = nullptr;
};

struct UiTableColumnDesc {
    const char *title = "";
    int width = 60;
    UiCellType cellType = UiCellType::String;
    UiDataType dataType = UiDataType::Double;  // numeric cells
    int precision = 3;
    UiNumFormat format = UiNumFormat::Floating;
    UiCtrlMode mode = UiCtrlMode::Indicator;  // Normal lets the operator edit the cells
};

struct UiTreeColumnDesc {
    const char *title = "";
    int width = 100;
};

// A page of a tab control: its label, the resource panel loaded into it (0: an empty page) and
// a picture shown on the tab (0: none).
struct UiTabPageDesc {
    const char *label = "";
    int panelId = 0;
    int pictureId = 0;
};

// Label placement relative to the control.
enum class UiLabelPos : int { Auto = 0, Above = 1, Left = 2, Right = 3, None = 4 };
// Decoration styles.
enum class UiDecoStyle : int { Frame = 0, Raised = 1, Recessed = 2, Flat = 3, Line = 4 };

struct UiCtrlDesc {
    int id = 0;
    const char *constant = "";  // e.g. "ARM_GO"
    UiKind kind = UiKind::None;
    UiDataType dataType = UiDataType::Int;
    int top = 0, left = 0, height = 0, width = 0;  // 0: the kind's natural size
    const char *label = nullptr;                   // label or caption (buttons show it on their face)
    UiLabelPos labelPos = UiLabelPos::Auto;        // Auto: above for most kinds, on the face for buttons
    // value
    double defaultValue = 0;            // numbers; also ring and tab index when useIndex is set
    const char *defaultText = nullptr;  // string, text message, text box, string ring value
    bool useIndex = false;              // rings: defaultValue is the index, not the value
    // numeric range and display
    double minValue = 0, maxValue = 0;  // min == max: the data type's whole range
    double increment = 1;
    int precision = 2;
    UiNumFormat format = UiNumFormat::Floating;
    bool coerce = true;      // values outside min..max are brought inside
    bool showArrows = true;  // increment / decrement arrows of numeric fields
    UiCtrlMode mode = UiCtrlMode::Hot;
    // rings
    const UiRingItemDesc *items = nullptr;
    int itemCount = 0;
    // buttons, switches, LED
    const char *onText = nullptr, *offText = nullptr;
    double onValue = 1, offValue = 0;
    bool toggle = false;  // picture buttons: stays in or out
    // colours
    int labelColor = kUiDefaultColor;
    int textColor = kUiDefaultColor;
    int backColor = kUiDefaultColor;  // button colour, field background, canvas and decoration fill
    int onColor = kUiDefaultColor, offColor = kUiDefaultColor;  // LED, toggle
    int fillColor = kUiDefaultColor;                            // slide fill
    int frameColor = kUiDefaultColor;
    // font
    const char *font = nullptr;  // family; nullptr: the layer's default (DejaVu Sans)
    int textSize = 0;            // points; 0: default
    bool bold = false;
    int labelSize = 0;
    bool labelBold = false;
    // state
    bool visible = true;
    bool dimmed = false;
    CtrlCallbackPtr callback = nullptr;
    const char *callbackName = nullptr;
    const char *tooltip = nullptr;
    // pictures, canvas, decoration
    int pictureId = 0;
    UiDecoStyle decoStyle = UiDecoStyle::Frame;
    // knob and slide
    bool showReadout = true;  // knob's digital display
    bool vertical = true;     // slides and splitters: vertical slide / vertical bar
    // table
    const UiTableColumnDesc *columns = nullptr;
    int columnCount = 0;
    int rowCount = 0;
    bool rowLabelsVisible = true;
    bool columnLabelsVisible = true;
    // tree
    const UiTreeColumnDesc *treeColumns = nullptr;
    int treeColumnCount = 0;
    bool showMarks = false;
    // tab
    const UiTabPageDesc *pages = nullptr;
    int pageCount = 0;
    UiTabPosition tabPosition = UiTabPosition::Top;
    // text box
    bool wrap = true;
    // timer
    double interval = 1.0;
    bool enabled = true;
    // room for later needs of the resource: free integers that kinds of other layers may read
    int extra[4] = {0, 0, 0, 0};
};

struct UiPanelDesc {
    int id = 0;
    const char *constant = "";  // e.g. "ARM"
    const char *title = "";
    int height = 100, width = 100;
    int top = -1, left = -1;  // -1: centred in the parent or on the screen
    PanelCallbackPtr callback = nullptr;
    const char *callbackName = nullptr;
    const UiCtrlDesc *controls = nullptr;
    int controlCount = 0;
    bool titleBarVisible = true;
    int backColor = kUiDefaultColor;
    UiFrameStyle frameStyle = UiFrameStyle::Raised;
    int frameThickness = 1;
    bool sizable = true;
    bool movable = true;
    bool canMaximize = true, canMinimize = true;
    bool closeBox = true;
    bool scrollBars = false;
    int menuBarId = 0;  // resource menu bar loaded into the panel with it (0: none)
    int extra[4] = {0, 0, 0, 0};
};

enum class UiMenuKind : int { Menu = 0, Submenu = 1, Item = 2, Separator = 3 };

// One entry of a menu bar, in walk order: a menu, its items, and after an item that opens a
// submenu the submenu (kind Submenu, parent = that item's id) with its items (parent = the
// submenu's id). Menus have parent 0.
struct UiMenuItemDesc {
    int id = 0;
    const char *constant = "";  // e.g. "MENU_FILE_OPEN"
    const char *name = "";      // the text shown (empty for separators and submenus)
    int parent = 0;
    UiMenuKind kind = UiMenuKind::Item;
    bool checked = false;
    bool dimmed = false;
    MenuCallbackPtr callback = nullptr;
    const char *callbackName = nullptr;
    const char *shortcut = nullptr;  // e.g. "Ctrl+O"
};

struct UiMenuBarDesc {
    int id = 0;
    const char *constant = "";  // e.g. "MENU"
    const UiMenuItemDesc *items = nullptr;
    int itemCount = 0;
};

// A picture: PNG bytes, or a drawing function that paints it into a width x height area.
struct UiPictureDesc {
    int id = 0;
    const char *constant = "";
    const unsigned char *png = nullptr;
    unsigned pngSize = 0;
    int width = 0, height = 0;  // size of the drawn picture (PNG: taken from the image)
    void (*draw)(QPainter &painter, int width, int height) = nullptr;
};

struct UiResource {
    const UiPanelDesc *panels = nullptr;
    int panelCount = 0;
    const UiMenuBarDesc *menuBars = nullptr;
    int menuBarCount = 0;
    const UiPictureDesc *pictures = nullptr;
    int pictureCount = 0;
};

// Registers a resource for LoadPanel and LoadMenuBar (several may be registered; the first that
// has an id wins). The tables must live as long as the process. Returns 0.
int uiRegisterResource(const UiResource *resource);
// Removes a registered resource (tests); panels already loaded stay.
int uiUnregisterResource(const UiResource *resource);
// Look-ups in the registered resources; nullptr when absent.
const UiPanelDesc *uiFindPanelDesc(int panelId);
const UiMenuBarDesc *uiFindMenuBarDesc(int menuBarId);
const UiPictureDesc *uiFindPictureDesc(int pictureId);
// The descriptor a loaded panel or control came from (nullptr for ones made at run time).
const UiPanelDesc *uiPanelDesc(int panel);
const UiCtrlDesc *uiCtrlDesc(int panel, int control);
