#pragma once
// The main window offscreen for the tests of its controls, and the operator's hand on it: clicks
// on toolbar items, choices from their pull-down menus, text typed into number fields and arrow
// keys on them, all through the widgets a person uses.
#include <cstdint>
#include <functional>
#include <string>

struct SessionRecord;
struct SignalRecord;
struct ToolbarItemDesc;

namespace test_support {

// The main window built offscreen over a session of one module without a driver (no driver call
// is made): C1 and C2 exist, no signal is shown, the time base is the default one. Messages are
// answered and recorded. Null when the window cannot be built.
SessionRecord *OpenOfflineWindow(int english = 0);
// Releases the signals, the window and the record.
void CloseOfflineWindow(SessionRecord *record);
// A complete record of view 0's time base in the signal's memory buffer: sample i is f(i).
void FillWaveform(SessionRecord *record, SignalRecord *signal, const std::function<double(int64_t)> &f);

// A click on a built toolbar item (a button, a toggle or a text item with its menu); false when
// the item is no button.
bool ClickItem(const ToolbarItemDesc &item);
// Opens the item's pull-down menu with a click and chooses menuItem in it (0: none).
bool ChooseFromMenu(const ToolbarItemDesc &item, int menuItem);
// Types text into a number field (the control of a pop-up, or any numeric control) and presses
// Enter.
bool TypeInto(int panel, int control, const std::string &text);
// Presses an arrow key (Qt::Key_Up or Qt::Key_Down) on a number field or knob.
bool PressKey(int panel, int control, int qtKey);
// A click on a command button or toggle control of a panel.
bool ClickControl(int panel, int control);

}  // namespace test_support
