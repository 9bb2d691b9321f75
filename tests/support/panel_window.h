#pragma once
// The main window offscreen over a session without a driver for the tests of its controls, and
// more of the operator's hand on it (beside panel_fixtures.h): choices from the pull-down menus of
// toolbar items and arrow keys on number fields and knobs, through the widgets a person uses.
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

// Opens the item's pull-down menu with a click and chooses menuItem in it (0: none); false when the
// item was not built.
bool ChooseFromMenu(const ToolbarItemDesc &item, int menuItem);
// Presses an arrow key (Qt::Key_Up or Qt::Key_Down) on a number field or knob.
bool PressKey(int panel, int control, int qtKey);

}  // namespace test_support
