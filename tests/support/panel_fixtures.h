#pragma once
// Fixtures that the tests and the benchmarks of the panel share: the layers and the resource, a
// working directory, a channel signal in the oscillogram, readers of slots and cursor-table rows,
// and the simulated carrier.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class QWidget;
struct SessionRecord;
struct SignalRecord;
struct ToolbarItemDesc;

namespace test_support {

// Registers the panel's resource with the user-interface layer (once per process).
void RegisterPanelResource();
// The offscreen application, the panel's resource and the graph control, as the panel uses them.
void UsePanelLayers();
// A fresh directory "<prefix><pid>" in the temporary directory, made the record's working directory.
std::filesystem::path MakeWorkingDirectory(SessionRecord *record, const std::string &prefix);

// Channel signal C<index + 1> on input `input` of module entry `module`, range 2.5 V, in the next
// slot of the oscillogram; `buffer` (when not null) becomes its memory buffer.
SignalRecord &AddChannelSignal(SessionRecord *record, int index, int input, int module, double *buffer);

// The names of the signals in the view's slots, in slot order.
std::vector<std::string> SlotNames(const SessionRecord *record, int view);
// The row labels of the view's cursor table, each followed by "=" and its identity column when asked.
std::vector<std::string> CursorTableRows(const SessionRecord *record, int view, bool withIdentity = false);
// The height of the view's cursor pane.
int CursorPaneHeight(const SessionRecord *record, int view);

// The main window built offscreen over a demonstration session (no driver) with `modules` module
// entries named "Модуль 1", "Модуль 2", ... (two channel signals each), in Russian (english 0) or
// English, with a working directory of its own; view 0 holds 1,024 points at 1 ns. Null when the
// window could not be built. FreeDemoPanel takes every signal out and releases it all.
SessionRecord *NewDemoPanel(int english, int modules, const std::string &prefix);
void FreeDemoPanel(SessionRecord *record);
// Finds the widget of a toolbar item's control (its button, its pop-up control when it has one).
QWidget *ItemWidget(const ToolbarItemDesc &item);
// Clicks a toolbar item as the operator would (a button's click; a menu button then asks the popup
// hook which item to choose).
void ClickItem(const ToolbarItemDesc &item);
// Chooses entry index of a ring control as the operator would in its drop-down list.
void ChooseRingEntry(int panel, int control, int index);
// The index of the entry of a ring control labelled `label`, or -1.
int RingEntryIndex(int panel, int control, const std::string &label);
// A row of the measurement table as the operator adds it: Add, the parameter pane, the parameter
// and the signal chosen in their rings. False when either label is not an entry of its ring.
bool AddMeasureRow(SessionRecord *record, const std::string &parameter, const std::string &signal);

// Types text into a number or text field as the operator would (all of it replaced, then Enter).
void TypeValue(int panel, int control, const std::string &text);
// A left click (a double click when asked) on a cell of a table control, as the mouse gives it.
void ClickTableCell(int panel, int control, int row, int column, bool twice = false);

// Opens the simulated carrier "SIM0::1::INSTR" through VISA: VI_SUCCESS and its session (and the
// resource manager's, when asked for), or the status of the call that failed.
int32_t OpenSimulatedCarrier(uint32_t *carrier, uint32_t *resourceManager = nullptr);

}  // namespace test_support
