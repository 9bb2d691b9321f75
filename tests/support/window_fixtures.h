#pragma once
// The main window over a session of one module, for the tests and benchmarks of the controls, and
// the hand that drives its widgets: clicks on toolbar items and buttons, arrow keys and typed text
// on fields, keys on knobs, menu choices answered through the popup hook.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>

#include "framework/toolbar_item.h"
#include "platform/ui/ui.h"

struct SessionRecord;
struct SignalRecord;

namespace test_support {

// A built main window (offscreen) over a fresh record with one module entry whose driver session
// is `driverSession` (0: none, so that no driver is called; above 1 a session of the recording
// fake or the simulated module). Every popup is recorded and answered: menus from the queue of
// menu choices, questions, prints and file dialogs from their queues, everything else with Enter.
class PanelWindow {
public:
    explicit PanelWindow(int english = 0, uint32_t driverSession = 0);
    ~PanelWindow();
    PanelWindow(const PanelWindow &) = delete;
    PanelWindow &operator=(const PanelWindow &) = delete;

    SessionRecord *r = nullptr;
    std::filesystem::path dir;
    // The answers the hook gives next: a menu's chosen item id, a question's button, a print's
    // PDF path ("" cancels).
    std::deque<int> menuChoices;
    std::deque<int> questionButtons;
    std::deque<std::string> printPaths;
    // The paths the file dialogs answer with next (none left: the dialog is cancelled).
    std::deque<std::string> filePaths;

    // Channel signal C<index + 1> attached to the oscillogram (AttachSignal, as the add-signal
    // menu does).
    SignalRecord *AttachChannel(int index);
    // The main window at the size that shows the whole main toolbar and the control panel.
    void UseStartSize();
};

// ---- The hand ----

// A click on a toolbar button (a picture or text button; one with a menu drops it down).
void PressItem(const ToolbarItemDesc &item);
// A click on a toolbar toggle: it changes state and reports.
void ToggleItem(const ToolbarItemDesc &item);
// Arrow keys on a value field (kKeyUp / kKeyDown as Qt keys: Qt::Key_Up, Qt::Key_Down).
void KeyOnField(int panel, int control, int qtKey, int times = 1);
void KeyOnItemField(const ToolbarItemDesc &item, int qtKey, int times = 1);
// Typed text replacing a field's text, then Enter.
void TypeIntoField(int panel, int control, const std::string &text);
void TypeIntoItemField(const ToolbarItemDesc &item, const std::string &text);
// The value a field holds and the text it shows.
double FieldValue(int panel, int control);
double ItemFieldValue(const ToolbarItemDesc &item);
std::string FieldText(int panel, int control);
// A key on a knob of a panel (its dial).
void KeyOnKnob(int panel, int control, int qtKey, int times = 1);
// A left click on a control (a button, a switch, a toggle), at its centre.
void ClickCtrl(int panel, int control);
// A click on a toolbar text item whose menu drops down, answered with item `menuItem`.
void ChooseFromItemMenu(PanelWindow &window, const ToolbarItemDesc &item, int menuItem);
// Whether a toolbar item is shown and undimmed on screen.
bool ItemShown(const ToolbarItemDesc &item);
// The text a toolbar text item shows.
std::string ItemText(const ToolbarItemDesc &item);

}  // namespace test_support
