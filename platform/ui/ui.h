#pragma once
// The user-interface layer: panels, controls, menu bars, popups, the event loop and printing,
// on Qt 6 Widgets, reached through integer handles.
//
// Handles. Panels, menu bars (and toolbars, of their own layer) take handles from one shared
// counter (see uiNewHandle in ui_extend.h); a handle never names two things and is never reused.
// Controls are integer ids within their panel: those of the resource keep their generated ids,
// controls made at run time get the next unused id of the panel. Menus, submenus and items are
// ids within their menu bar, in the resource's walk order; added ones take the next unused id of
// that bar (ids are never reused, not even after a deletion).
//
// Status. Every call returns 0 (or a handle, id, index or count) on success and a negative
// UiStatus on failure. A dead or foreign handle or id gives an error and changes nothing.
//
// Threads. All calls belong to the event-loop thread, except SetCtrlValue, SetCtrlAttr and
// PostDeferredCall, which may be called from any thread: from another thread they are marshalled
// to the event-loop thread (queued; they return 0 at once when the panel is alive, and the
// change takes place when the event loop next runs).
//
// Text is UTF-8 everywhere. The layer creates the QApplication on first use when none exists;
// a host that created its own keeps it.
//
// Geometry: in pixels. A panel's top and left are the position of its client area (the area
// that holds its controls), relative to the parent panel's client area, or to the screen for a
// top-level panel; height and width are those of the client area. The title bar (kTitleBarHeight
// pixels) and the frame lie outside it. A control's top and left are relative to its panel's
// client area; its label lies outside its own rectangle. A panel's menu bar lies over the top of
// its client area (MenuBarHeight pixels): controls and child panels placed there leave room for it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- Status, callbacks, events ----

enum UiStatus : int {
    kUiOk = 0,
    kUiBadPanel = -1,      // not a live panel handle
    kUiBadControl = -2,    // no such control on the panel
    kUiBadMenuBar = -3,    // not a live menu bar handle
    kUiBadMenuItem = -4,   // no such menu, submenu or item in the bar
    kUiBadAttribute = -5,  // the attribute does not apply to this object or kind
    kUiBadValue = -6,      // value out of range, wrong type, or index / row / column not present
    kUiNotFound = -7,      // no such resource panel, menu bar or picture; nothing selected
    kUiFailed = -8,        // an operation of the system failed (printing, a file)
    kUiCancelled = -9,     // the operator cancelled a popup that asked for the operation (printing)
};

using CtrlCallbackPtr = int (*)(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Panel callbacks have the same shape; they receive control 0.
using PanelCallbackPtr = CtrlCallbackPtr;
using MenuCallbackPtr = void (*)(int menuBar, int menuItem, void *callbackData, int panel);
using DeferredCallPtr = void (*)(void *callbackData);

// Events given to control and panel callbacks. Mouse events carry the pointer's position in the
// panel's client area: eventData1 = y (row), eventData2 = x (column). Table events carry the
// cell: eventData1 = row, eventData2 = column (1-based; 0 when several cells are affected).
enum UiEvent : int {
    kEvCommit = 1,             // the operator committed a new value, pressed a button, chose an item
    kEvValueChanged = 2,       // the value is changing (before the commit; every step of a drag)
    kEvLeftClick = 3,          // y, x
    kEvLeftDoubleClick = 4,    // y, x
    kEvRightClick = 5,         // y, x
    kEvRightDoubleClick = 6,   // y, x
    kEvKeyPress = 7,           // eventData1 = key code (UiKey or a Unicode character), eventData2 = UiModifier bits
    kEvGotFocus = 8,           // controls and panels
    kEvLostFocus = 9,          // controls and panels
    kEvClose = 11,             // the operator pressed the panel's close box; the panel stays
    kEvPanelSize = 12,         // the operator resized the panel (never for sizes set by code)
    kEvPanelMove = 13,         // the operator moved the panel (never for positions set by code)
    kEvTimerTick = 15,         // timer controls
    kEvDiscard = 16,           // the panel or control is being discarded
    kEvExpand = 17,            // tree: eventData1 = item index
    kEvCollapse = 18,          // tree: eventData1 = item index
    kEvDragStart = 19,         // splitter: the operator started a drag (y, x)
    kEvDrop = 20,              // splitter: the operator released it (y, x)
    kEvSelectionChange = 23,   // table, tree
    kEvMarkStateChange = 26,   // tree: eventData1 = item index, eventData2 = new check state
    kEvActiveCellChange = 28,  // table: row, column
    kEvActiveTabChange = 31,   // tab control: eventData1 = old page, eventData2 = new page
    kEvMouseMove = 33,         // y, x (for controls and panels that receive pointer moves)
    kEvLeftClickUp = 34,       // y, x
    kEvRightClickUp = 35,      // y, x
    kEvMouseWheel = 36,        // eventData1 = +1 up / -1 down, eventData2 = steps
    kEvDrag = 37,              // splitter: the pointer moved during a drag (y, x)
};

// Key codes of kEvKeyPress beyond the Unicode characters.
enum UiKey : int {
    kKeyEsc = 0x1B00,
    kKeyEnter = 0x0D00,
    kKeyTab = 0x0900,
    kKeyBackspace = 0x0800,
    kKeyDelete = 0x7F00,
    kKeyUp = 0x0100,
    kKeyDown = 0x0200,
    kKeyLeft = 0x0300,
    kKeyRight = 0x0400,
    kKeyPageUp = 0x0500,
    kKeyPageDown = 0x0600,
    kKeyHome = 0x0700,
    kKeyEnd = 0x0A00,
    kKeyF1 = 0x1000,  // F2 .. F12 follow
};
enum UiModifier : int { kModShift = 0x10000, kModCtrl = 0x20000, kModAlt = 0x40000 };

// ---- Kinds, data types, formats ----

enum class UiKind : int {
    None = 0,
    Numeric,        // number field with optional increment arrows
    CommandButton,  // push button, commits on release
    ToggleButton,   // button that stays in or out, with on and off text
    PictureButton,  // command button (or toggle, by UiCtrlDesc::toggle) that shows a picture
    BinarySwitch,   // two-state switch with on and off values
    Led,            // round light, on or off
    Boolean,        // check box
    TextMessage,    // static text; its value is the text
    String,         // one-line text entry
    Ring,           // drop-down list of items with values
    RingSlide,      // slide that steps through the items of a ring
    Slide,          // numeric slide with an optional fill colour
    Knob,           // dial with range, increment, scale and digital readout
    ColorNumeric,   // colour swatch; value 0xRRGGBB
    Decoration,     // frame or box drawn on the panel
    Picture,        // shows a picture of the resource
    Canvas,         // drawing area (filled with its background, shows a picture when given one)
    Splitter,       // thin bar the operator drags (drag events)
    Table,          // rows and columns of typed cells
    Tree,           // hierarchical list with check boxes and columns
    TextBox,        // multi-line text
    Tab,            // tab control whose pages are panels
    Graph,          // the graph layer's control (a placeholder unless that layer registered it)
    Timer,          // invisible; raises kEvTimerTick
    ScrollBar,      // the scroll-bar layer's control
    Custom,         // first kind number free for other layers (Custom + n)
};

enum class UiDataType : int {
    None = 0,
    Int,      // int
    Short,    // short
    UShort,   // unsigned short
    UInt,     // unsigned int
    Double,   // double
    String,   // UTF-8 text
    Pointer,  // intptr_t-sized integer
};

enum class UiNumFormat : int { Floating = 0, Scientific = 1, Engineering = 2, Decimal = 3, Hex = 4 };

// How a control takes input.
enum class UiCtrlMode : int { Normal = 0, Indicator = 1, Hot = 2, Validate = 3 };

// Frame styles of a panel.
enum class UiFrameStyle : int {
    Outlined = 0,  // a thin line
    Flat = 1,      // no relief
    Raised = 2,
    Sunken = 3,  // a recessed frame (the panes that cannot be maximised)
    None = 4,    // no frame at all (inner panels of a layout)
    Thin = 5,
    Thick = 6,  // a solid frame of the frame thickness (panes that the operator sizes)
};

// Tab positions of a tab control.
enum class UiTabPosition : int { Top = 0, Bottom = 1, Left = 6, Right = 7 };

// Colours are 0xRRGGBB; kUiTransparent is a colour that draws nothing.
constexpr int kUiTransparent = 0x1000000;
constexpr int kUiDefaultColor = -1;  // in descriptors and SetCtrlAttr: the widget's own default
constexpr int kTitleBarHeight = 20;  // height of a child panel's title bar above its client area

// ---- Attributes ----

enum class PanelAttr : int {
    Top,
    Left,
    Width,
    Height,             // int (client area)
    Title,              // text
    TitleBarVisible,    // int 0/1
    TitleBarThickness,  // int (get only: 0 when hidden)
    Movable,            // int 0/1: the operator may move it by its title bar
    FrameStyle,         // UiFrameStyle as int
    FrameThickness,     // int pixels
    BackColor,          // int colour
    Sizable,            // int 0/1: the operator may resize it by its edges
    CanMaximize,
    CanMinimize,        // int 0/1 (top-level panels)
    CloseBoxVisible,    // int 0/1
    CallbackFunction,   // PanelCallbackPtr
    CallbackData,       // void*
    Visible,            // int 0/1
    Dimmed,             // int 0/1
    MenuBarHeight,      // int (get only: 0 without a menu bar)
    MenuBar,            // int menu bar handle shown in the panel (0 none)
    Parent,             // int parent panel handle, 0 for top level (get only)
    ZPlane,             // int 0 = in front of its siblings
    ResourceId,         // int the resource panel id, 0 for a new panel (get only)
    ConstantName,       // text (get only)
    NumControls,        // int (get only)
    ActiveControl,      // int control with the keyboard focus
    ScrollBarsVisible,  // int 0/1: a child panel whose controls reach below its client area scrolls them
                        //   with a vertical bar at its right edge
    WindowState,        // int 0 normal, 1 minimised, 2 maximised (top-level panels; follows the
                        //   window system, also when the operator maximises the window)
    NormalTop,          // int (get only): the geometry a top-level panel has when it is neither
    NormalLeft,         //   maximised nor minimised, as Top, Left, Height and Width give it (for
    NormalHeight,       //   a panel in its normal state, and for child panels, the same values)
    NormalWidth,
};

enum class CtrlAttr : int {
    // every kind
    Top,
    Left,
    Width,
    Height,  // int
    Visible,
    Dimmed,        // int 0/1
    Mode,          // UiCtrlMode as int
    LabelText,     // text
    LabelColor,    // int colour
    LabelVisible,  // int 0/1
    LabelTop,
    LabelLeft,         // int (get only)
    TextFont,          // text: font family
    TextSize,          // int points
    TextBold,          // int 0/1
    TextColor,         // int colour
    TextBackColor,     // int colour
    FrameColor,        // int colour
    CallbackFunction,  // CtrlCallbackPtr
    CallbackData,      // void*
    ConstantName,      // text (get only)
    Kind,              // UiKind as int (get only)
    DataType,          // UiDataType as int
    ZPlane,            // int 0 = in front
    TooltipText,       // text
    // numeric, slide, knob, ring slide
    MinValue,
    MaxValue,
    Increment,           // numeric, by the data type
    Precision,           // int digits after the point
    Format,              // UiNumFormat as int
    CoerceRange,         // int 0/1: values outside min..max are brought inside (else kept)
    ShowIncDecArrows,    // int 0/1
    FillColor,           // int colour (slide)
    ShowDigitalDisplay,  // int 0/1 (knob readout)
    // buttons, switches, LED
    OnText,
    OffText,  // text (toggle button, binary switch, LED)
    OnValue,
    OffValue,  // by the data type (binary switch, toggle)
    OnColor,
    OffColor,     // int colour (LED, toggle button)
    ButtonColor,  // int colour (command, toggle and picture buttons)
    PictureId,    // int picture of the resource (picture, picture button, canvas)
    // ring, ring slide, tab
    CtrlIndex,  // int selected item (ring) or active page (tab), 0-based
    NumItems,   // int (get only): ring items, tab pages, tree items
    // text box
    FirstVisibleLine,  // int 0-based
    NumLines,          // int (get only)
    VisibleLines,      // int (get only): whole lines the box shows at once, at least 1
    WrapLines,         // int 0/1
    // table
    NumRows,
    NumColumns,           // int (get only)
    RowLabelsVisible,     // int 0/1
    ColumnLabelsVisible,  // int 0/1
    RowLabelsWidth,       // int
    ColumnLabelsHeight,   // int
    EnablePopupMenu,      // int 0/1: the table's own right-click menu; off leaves right
                          //   clicks to the callback alone
    GridColor,            // int colour
    FirstVisibleRow,      // int 1-based
    // tree
    ShowMarks,   // int 0/1 check boxes
    ActiveItem,  // int 0-based, -1 none
    // tab
    TabPosition,  // UiTabPosition as int
    // splitter
    Vertical,  // int 0 horizontal bar (dragged up and down), 1 vertical bar
    // timer
    TimerInterval,  // double seconds
    TimerEnabled,   // int 0/1
    // Attributes of other layers' kinds start here (the graph layer's and others).
    CustomBase = 10000,
};

// Panel attribute of the original numbering that the window framework quotes: makes a panel
// movable by the operator. Our name: PanelAttr::Movable.
constexpr PanelAttr kPanelAttrMovable = PanelAttr::Movable;
// Table attribute that switches the table's own right-click menu on or off (the measurement and
// pulse tables switch it off so that right clicks reach their callbacks): CtrlAttr::EnablePopupMenu.
constexpr CtrlAttr kCtrlAttrEnableTableMenu = CtrlAttr::EnablePopupMenu;
// Tab-control attribute that chooses the active page: CtrlAttr::CtrlIndex.
constexpr CtrlAttr kCtrlAttrActiveTab = CtrlAttr::CtrlIndex;
// Knob attribute that shows the digital readout: CtrlAttr::ShowDigitalDisplay.
constexpr CtrlAttr kCtrlAttrKnobReadout = CtrlAttr::ShowDigitalDisplay;
// Control attribute that makes a control an indicator or lets the operator change it: CtrlAttr::Mode.
constexpr CtrlAttr kCtrlAttrMode = CtrlAttr::Mode;

// ---- The application and the event loop ----

// Creates the QApplication when none exists (QApplication::instance() first). Called by every
// other call; a host may call it first.
void UiEnsureApplication();
// Runs the event loop until QuitUserInterface; returns the value given to it. Nests.
int RunUserInterface();
// Ends the innermost RunUserInterface, which returns value. Without a running loop the value is
// kept and the next RunUserInterface returns it at once.
int QuitUserInterface(int value);
// Dispatches pending events and returns. May be called inside a callback; panels and controls
// discarded meanwhile are released only once the outermost callback has returned.
int ProcessSystemEvents();
// Queues fn(data) to run on the event-loop thread when the event loop next runs. Any thread.
int PostDeferredCall(DeferredCallPtr fn, void *data);
int PostDeferredCall(std::function<void()> fn);
// True on the event-loop thread.
bool UiIsEventLoopThread();
// The modifier keys (UiModifier bits) that were held at the mouse or key event whose callback
// runs now: a click, a double click, a drag's steps and its release, a pointer move, a key.
// Mouse events carry only the pointer, so a callback asks here whether Ctrl or Shift went with
// them. 0 outside such a callback (and in callbacks that code raised).
int GetEventModifiers();

// ---- Panels ----

// Loads resource panel resourceId (see resource.h): a new instance with fresh handle and its
// controls, inside parent (0 for a top-level panel); hidden until displayed. Returns the handle
// or kUiNotFound / kUiBadPanel.
int LoadPanel(int parent, int resourceId);
// New empty panel inside parent (0 top level) with title ("" or nullptr: no title bar).
int NewPanel(int parent, const char *title, int top, int left, int height, int width);
int DisplayPanel(int panel);  // shows it (and raises it to the front)
int HidePanel(int panel);
// Discards the panel with its child panels, controls and menu bar; each gets kEvDiscard.
int DiscardPanel(int panel);
bool IsPanel(int panel);
// Child panels in z-order, front first.
int GetChildPanels(int panel, std::vector<int> *children);
// Controls of the panel in the order of creation (resource order first).
int GetPanelControls(int panel, std::vector<int> *controls);

int SetPanelAttr(int panel, PanelAttr attr, int value);
int SetPanelAttr(int panel, PanelAttr attr, double value);
int SetPanelAttr(int panel, PanelAttr attr, const char *value);
int SetPanelAttr(int panel, PanelAttr attr, const std::string &value);
int SetPanelAttr(int panel, PanelAttr attr, void *value);
int SetPanelAttr(int panel, PanelAttr attr, PanelCallbackPtr value);
int GetPanelAttr(int panel, PanelAttr attr, int *value);
int GetPanelAttr(int panel, PanelAttr attr, std::string *value);
int GetPanelAttr(int panel, PanelAttr attr, void **value);
int GetPanelAttr(int panel, PanelAttr attr, PanelCallbackPtr *value);
int SetPanelPos(int panel, int top, int left);
int SetPanelSize(int panel, int height, int width);
// The panel that has the keyboard focus, 0 when none.
int GetActivePanel();
int SetActivePanel(int panel);

// The screens' available areas (without task bars and docks), in the coordinates of top-level
// panels; the primary screen first.
struct UiArea {
    int top = 0, left = 0, height = 0, width = 0;
};
std::vector<UiArea> GetScreenAreas();
// For tests: areas reported in place of the real screens' (an empty list: the real ones again).
void SetScreenAreas(std::vector<UiArea> areas);

// Qt's own texts (the buttons and labels of the file and print dialogs) in the given language:
// "ru" loads the toolkit's Russian translations, anything else ("en", "") goes back to English.
// kUiNotFound when the translations of that language are not installed.
int UseToolkitLanguage(const char *language);

// ---- Controls ----

// New control of a built-in kind on the panel; returns its id (the next unused id of the panel).
int NewCtrl(int panel, UiKind kind, UiDataType type, const char *label, int top, int left, int height = 0,
            int width = 0);
// Copies a control onto another (or the same) panel at top, left: same kind, data type, size,
// picture, label, value, items, attributes and callback; returns the new id. newLabel, when not
// null, replaces the label.
int DuplicateCtrl(int panel, int control, int destPanel, const char *newLabel, int top, int left);
int DiscardCtrl(int panel, int control);
bool IsCtrl(int panel, int control);

// Typed values. A value is converted to the control's data type; a number outside min..max is
// coerced when the control coerces, else stored as it is. Rings select the first item with that
// value. Setting a value never raises an event.
int SetCtrlValue(int panel, int control, int value);
int SetCtrlValue(int panel, int control, unsigned value);
int SetCtrlValue(int panel, int control, double value);
int SetCtrlValue(int panel, int control, intptr_t value);
int SetCtrlValue(int panel, int control, const char *value);
int SetCtrlValue(int panel, int control, const std::string &value);
int GetCtrlValue(int panel, int control, int *value);
int GetCtrlValue(int panel, int control, short *value);
int GetCtrlValue(int panel, int control, unsigned short *value);
int GetCtrlValue(int panel, int control, unsigned *value);
int GetCtrlValue(int panel, int control, double *value);
int GetCtrlValue(int panel, int control, intptr_t *value);
int GetCtrlValue(int panel, int control, std::string *value);
// Puts the control back to its default value (from the resource, or 0 / "").
int DefaultCtrl(int panel, int control);

int SetCtrlAttr(int panel, int control, CtrlAttr attr, int value);
int SetCtrlAttr(int panel, int control, CtrlAttr attr, unsigned value);
int SetCtrlAttr(int panel, int control, CtrlAttr attr, double value);
int SetCtrlAttr(int panel, int control, CtrlAttr attr, const char *value);
int SetCtrlAttr(int panel, int control, CtrlAttr attr, const std::string &value);
int SetCtrlAttr(int panel, int control, CtrlAttr attr, void *value);
int SetCtrlAttr(int panel, int control, CtrlAttr attr, CtrlCallbackPtr value);
int GetCtrlAttr(int panel, int control, CtrlAttr attr, int *value);
int GetCtrlAttr(int panel, int control, CtrlAttr attr, double *value);
int GetCtrlAttr(int panel, int control, CtrlAttr attr, std::string *value);
int GetCtrlAttr(int panel, int control, CtrlAttr attr, void **value);
int GetCtrlAttr(int panel, int control, CtrlAttr attr, CtrlCallbackPtr *value);
int SetCtrlCallback(int panel, int control, CtrlCallbackPtr fn, void *data);
int SetActiveCtrl(int panel, int control);
// The text cursor of a one-line text control, in bytes of its UTF-8 text from the start.
int GetCtrlTextCursor(int panel, int control, int *position);
int SetCtrlTextCursor(int panel, int control, int position);
int GetActiveCtrl(int panel);

// Rings (and ring slides): items have a label and a value of the ring's data type; duplicate
// values are allowed. index -1 appends (insert) or means the last item. Returns the index.
int InsertRingItem(int panel, int control, int index, const char *label, double value);
int InsertRingItem(int panel, int control, int index, const char *label, const char *value);
int InsertRingItem(int panel, int control, int index, const char *label, intptr_t value);
int ReplaceRingItem(int panel, int control, int index, const char *label, double value);
int ReplaceRingItem(int panel, int control, int index, const char *label, const char *value);
int DeleteRingItems(int panel, int control, int index, int count);  // count -1: to the end
int ClearRing(int panel, int control);
int GetNumRingItems(int panel, int control, int *count);
int GetRingIndex(int panel, int control, int *index);  // -1 when empty
int SetRingIndex(int panel, int control, int index);
int GetRingIndexFromValue(int panel, int control, double value, int *index);
int GetRingIndexFromValue(int panel, int control, const char *value, int *index);
int GetRingItemLabel(int panel, int control, int index, std::string *label);
int SetRingItemLabel(int panel, int control, int index, const char *label);
int GetRingItemValue(int panel, int control, int index, double *value);
int GetRingItemValue(int panel, int control, int index, std::string *value);
int GetRingItemValue(int panel, int control, int index, intptr_t *value);

// Text boxes: lines 0-based; index -1 appends.
int InsertTextBoxLine(int panel, int control, int index, const char *text);
int AppendTextBoxLine(int panel, int control, const char *text);
int DeleteTextBoxLines(int panel, int control, int first, int count);
int ClearTextBox(int panel, int control);
int GetNumTextBoxLines(int panel, int control, int *count);
int GetTextBoxLine(int panel, int control, int index, std::string *text);

// Tables: rows and columns 1-based; index -1 means after the last (insert) or every row / column
// (attributes). New cells take their column's cell type.
enum class UiCellType : int { Numeric = 0, String = 1 };
enum class CellAttr : int {
    CellType,   // UiCellType as int
    DataType,   // UiDataType as int (numeric cells: Int or Double)
    TextColor,  // int colour
    BackColor,  // int colour
    MinValue,
    MaxValue,     // double
    Increment,    // double
    Precision,    // int
    Format,       // UiNumFormat as int
    CoerceRange,  // int 0/1
    Dimmed,       // int 0/1
    Mode,         // UiCtrlMode: Indicator cells cannot be edited
    TextBold,     // int 0/1
    Justify,      // int 0 left, 1 centre, 2 right
};
enum class ColumnAttr : int { Title, Width, Visible, CellType, TitleColor };
enum class RowAttr : int { Label, LabelColor, LabelBackColor, Height, Visible };
int InsertTableRows(int panel, int control, int before, int count);
int DeleteTableRows(int panel, int control, int first, int count);  // count -1: to the end
int InsertTableColumns(int panel, int control, int before, int count, UiCellType type);
int DeleteTableColumns(int panel, int control, int first, int count);
int GetNumTableRows(int panel, int control, int *rows);
int GetNumTableColumns(int panel, int control, int *columns);
int SetTableCellValue(int panel, int control, int row, int column, double value);
int SetTableCellValue(int panel, int control, int row, int column, int value);
int SetTableCellValue(int panel, int control, int row, int column, const char *value);
int GetTableCellValue(int panel, int control, int row, int column, double *value);
int GetTableCellValue(int panel, int control, int row, int column, int *value);
int GetTableCellValue(int panel, int control, int row, int column, std::string *value);  // the text shown
int SetTableCellAttr(int panel, int control, int row, int column, CellAttr attr, int value);
int SetTableCellAttr(int panel, int control, int row, int column, CellAttr attr, double value);
int GetTableCellAttr(int panel, int control, int row, int column, CellAttr attr, int *value);
int GetTableCellAttr(int panel, int control, int row, int column, CellAttr attr, double *value);
int SetTableColumnAttr(int panel, int control, int column, ColumnAttr attr, int value);
int SetTableColumnAttr(int panel, int control, int column, ColumnAttr attr, const char *value);
int GetTableColumnAttr(int panel, int control, int column, ColumnAttr attr, int *value);
int GetTableColumnAttr(int panel, int control, int column, ColumnAttr attr, std::string *value);
int SetTableRowAttr(int panel, int control, int row, RowAttr attr, int value);
int SetTableRowAttr(int panel, int control, int row, RowAttr attr, const char *value);
int GetTableRowAttr(int panel, int control, int row, RowAttr attr, int *value);
int GetTableRowAttr(int panel, int control, int row, RowAttr attr, std::string *value);
// Selection: a rectangle of cells (0, 0, 0, 0 when none).
int SetTableSelection(int panel, int control, int top, int left, int bottom, int right);
int GetTableSelection(int panel, int control, int *top, int *left, int *bottom, int *right);
int SetActiveTableCell(int panel, int control, int row, int column);
int GetActiveTableCell(int panel, int control, int *row, int *column);
// The cell under a point of the panel's client area (y, x as in mouse events); 0, 0 when none.
int GetTableCellFromPoint(int panel, int control, int y, int x, int *row, int *column);

// Trees: items are indexed 0.. in display order (parents before their children). A new item is
// a child of parent (-1: top level) at position (-1: last among its siblings). Returns its index.
enum class TreeAttr : int {
    Label,        // text (column 0)
    Value,        // intptr_t item value
    Marked,       // int 0/1 check box state
    ResultMark,   // int -1 none, 0 passed (a green tick), 1 failed (a red cross)
    Collapsed,    // int 0/1
    Parent,       // int parent index, -1 top level (get only)
    NumChildren,  // int (get only)
    TextColor,    // int colour
};
int InsertTreeItem(int panel, int control, int parent, int position, const char *label, intptr_t value);
int DeleteTreeItem(int panel, int control, int index);  // with its children
int ClearTree(int panel, int control);
int GetNumTreeItems(int panel, int control, int *count);
int SetTreeItemAttr(int panel, int control, int index, TreeAttr attr, int value);
int SetTreeItemAttr(int panel, int control, int index, TreeAttr attr, intptr_t value);
int SetTreeItemAttr(int panel, int control, int index, TreeAttr attr, const char *value);
int GetTreeItemAttr(int panel, int control, int index, TreeAttr attr, int *value);
int GetTreeItemAttr(int panel, int control, int index, TreeAttr attr, intptr_t *value);
int GetTreeItemAttr(int panel, int control, int index, TreeAttr attr, std::string *value);
int SetTreeCellText(int panel, int control, int index, int column, const char *text);
int GetTreeCellText(int panel, int control, int index, int column, std::string *text);
// An item's label as parts of their own colours (0xRRGGBB), drawn one after the other; the label
// text becomes the parts' texts joined. Setting the label or the text colour again ends the parts.
struct UiTextPart {
    std::string text;
    int color = 0;
};
int SetTreeItemTextParts(int panel, int control, int index, const std::vector<UiTextPart> &parts);
// The parts of an item's label (none when it has a plain label).
int GetTreeItemTextParts(int panel, int control, int index, std::vector<UiTextPart> *parts);
// Tree columns: column 0 is the item's label; more columns are added with titles and widths.
int SetTreeColumns(int panel, int control, const std::vector<std::string> &titles, const std::vector<int> &widths);

// Tab controls: each page is a panel with its own handle (a child of the tab control's panel).
enum class TabAttr : int { Label, PictureId, Visible, Dimmed };
// Inserts a new empty page (index -1 appends); returns its index. The page's panel handle is
// written to pagePanel when given.
int InsertTabPage(int panel, int control, int index, const char *label, int *pagePanel = nullptr);
// Moves an existing panel (its controls and children) in as a page; the panel keeps its handle
// and becomes a child of the tab control's panel. Returns the index.
int InsertPanelAsTabPage(int panel, int control, int index, int pagePanel);
int DeleteTabPage(int panel, int control, int index, int count);  // discards the page panels
int GetTabPagePanel(int panel, int control, int index, int *pagePanel);
int GetNumTabPages(int panel, int control, int *count);
int SetTabPageAttr(int panel, int control, int index, TabAttr attr, int value);
int SetTabPageAttr(int panel, int control, int index, TabAttr attr, const char *value);
int GetTabPageAttr(int panel, int control, int index, TabAttr attr, int *value);
int GetTabPageAttr(int panel, int control, int index, TabAttr attr, std::string *value);

// Canvas: a background colour (TextBackColor) and a picture; nothing else is drawn on it here.

// ---- Menu bars and menus ----

enum class MenuAttr : int {
    ItemName,          // text: item, menu or submenu title
    Checked,           // int 0/1
    Dimmed,            // int 0/1
    Visible,           // int 0/1
    CallbackFunction,  // MenuCallbackPtr (items; on menus it runs when the menu opens)
    CallbackData,      // void*
    IsSeparator,       // int (get only)
    SubmenuId,         // int: the submenu an item opens, 0 none (get only)
    Parent,            // int: the menu or submenu holding it, 0 for a menu of the bar (get only)
    NumItems,          // int: items of a menu or submenu (get only)
    ConstantName,      // text (get only; empty for items added at run time)
    Kind,              // int: 0 menu, 1 submenu, 2 item, 3 separator (get only)
};
// Loads resource menu bar resourceId into panel (0: free-standing, for pop-ups); new handle.
int LoadMenuBar(int panel, int resourceId);
int NewMenuBar(int panel);  // empty bar in panel (0: free-standing)
int DiscardMenuBar(int menuBar);
bool IsMenuBar(int menuBar);
// Shows the bar in panel (0 removes the panel's bar, which stays alive).
int SetPanelMenuBar(int panel, int menuBar);
int GetPanelMenuBar(int panel);  // 0 when none
// Run-time additions take the next unused id of the bar. before: an id among the siblings to
// insert before, -1 appends.
int NewMenu(int menuBar, const char *name, int before = -1);
int NewMenuItem(int menuBar, int menu, const char *name, int before = -1, MenuCallbackPtr fn = nullptr,
                void *data = nullptr);
int InsertMenuSeparator(int menuBar, int menu, int before = -1);
// Gives item a submenu (when it has none yet) and returns the submenu's id.
int NewSubMenu(int menuBar, int item);
// Deletes an item, separator, submenu or menu with everything inside it.
int DiscardMenuItem(int menuBar, int item);
// Deletes all items of a menu or submenu (the menu stays).
int EmptyMenu(int menuBar, int menu);
// Ids in walk order (menus, submenu after the item that opens it, items); of one menu when menu
// is not 0 (direct entries only).
int GetMenuBarItems(int menuBar, int menu, std::vector<int> *ids);
int SetMenuAttr(int menuBar, int item, MenuAttr attr, int value);
int SetMenuAttr(int menuBar, int item, MenuAttr attr, const char *value);
int SetMenuAttr(int menuBar, int item, MenuAttr attr, const std::string &value);
int SetMenuAttr(int menuBar, int item, MenuAttr attr, void *value);
int SetMenuAttr(int menuBar, int item, MenuAttr attr, MenuCallbackPtr value);
int GetMenuAttr(int menuBar, int item, MenuAttr attr, int *value);
int GetMenuAttr(int menuBar, int item, MenuAttr attr, std::string *value);
int GetMenuAttr(int menuBar, int item, MenuAttr attr, void **value);
int GetMenuAttr(int menuBar, int item, MenuAttr attr, MenuCallbackPtr *value);
// Pops menu (a menu or submenu of the bar) up at top, left of panel's client area, waits for the
// choice, runs the chosen item's callback (with that panel) and returns the chosen item's id, 0
// when none was chosen. Goes through the popup hook.
int RunPopupMenu(int menuBar, int menu, int panel, int top, int left);
// The panel in which the last menu event of a bar took place (the bar's panel, or the panel
// given to RunPopupMenu); 0 before any.
int GetMenuBarEventPanel();

// ---- Popups ----
// Every modal popup goes through one hook; tests install it to answer and record.

enum class UiPopupKind : int { Message, Question, FileOpen, FileSave, Menu, Print };
struct UiPopup {
    UiPopupKind kind = UiPopupKind::Message;
    std::string title, text;
    std::vector<std::string> buttons;           // message / question: the button labels; menu: item names
    std::vector<int> itemIds;                   // menu: the item ids (0 for separators)
    int enterButton = 1;                        // button (1-based) that Enter chooses
    int escapeButton = 1;                       // button that Esc chooses
    std::string startDir, defaultName, filter;  // file selection
    int panel = 0;                              // print: the panel being printed (0 for text)
};
struct UiPopupAnswer {
    enum Press { Button, Enter, Escape } press = Enter;
    int button = 1;       // with Button: 1-based button; for a menu, the item id (0 none)
    std::string path;     // file selection: the chosen path ("" cancels)
    bool failed = false;  // the dialog could not be shown: the call fails (kUiFailed)
};
using UiPopupHook = std::function<UiPopupAnswer(const UiPopup &)>;
// Installs the hook (an empty function removes it); returns the previous one. Without a hook
// the real dialog is shown.
UiPopupHook SetPopupHook(UiPopupHook hook);
// Every popup shown since the last clear, in order.
const std::vector<UiPopup> &PopupHistory();
void ClearPopupHistory();

// Message box with one button ("OK" when button is null). Returns 1.
int MessagePopup(const char *title, const char *text, const char *button = nullptr);
// Message box with two buttons; returns the button chosen (1 or 2). enterButton and
// escapeButton say which button Enter and Esc choose.
int QuestionPopup(const char *title, const char *text, const char *button1, const char *button2, int enterButton = 1,
                  int escapeButton = 2);
// File selection. startDir "" uses the last directory chosen (by any file popup), else the
// current directory; filter like "*.cfg" or "Configurations (*.cfg);;All (*)". Returns
// kFileNone (cancelled), kFileExisting or kFileNew, and the path chosen; kUiFailed when the
// dialog could not be shown.
enum UiFileResult : int { kFileNone = 0, kFileExisting = 1, kFileNew = 2 };
int FileOpenPopup(const char *startDir, const char *defaultName, const char *filter, const char *title,
                  std::string *path);
int FileSavePopup(const char *startDir, const char *defaultName, const char *filter, const char *title,
                  std::string *path);
// The directory of the last file chosen, "" before any.
std::string LastPopupDirectory();

// ---- Printing ----
// To a PDF file when pdfPath is given, else to the default printer (through the popup
// hook as a Print popup, whose Escape or second button cancels: kUiCancelled, nothing printed).
// A failed print gives kUiFailed.

// Prints the panel's client area (with its child panels) as it is laid out, hidden or not, on
// one page: scaled to fit the page, its aspect ratio kept.
int PrintPanel(int panel, const char *pdfPath = nullptr);
// The page PrintPanel prints, drawn by the same painter into a PNG of an A4 page at 96 dots per
// inch, for looking at a print without a printer.
int PrintPanelPreview(int panel, const char *pngPath);
// Prints text (lines separated by '\n') in a fixed-width font.
int PrintText(const std::string &text, const char *pdfPath = nullptr);

// Grabs the panel's client area (with child panels) into a PNG file.
int SavePanelImage(int panel, const char *pngPath);
