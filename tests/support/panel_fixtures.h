#pragma once
// Fixtures that the tests and the benchmarks of the panel share: the layers and the resource, a
// working directory, a channel signal in the oscillogram, readers of slots and cursor-table rows,
// and the simulated carrier.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct SessionRecord;
struct SignalRecord;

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

// Opens the simulated carrier "SIM0::1::INSTR" through VISA: VI_SUCCESS and its session (and the
// resource manager's, when asked for), or the status of the call that failed.
int32_t OpenSimulatedCarrier(uint32_t *carrier, uint32_t *resourceManager = nullptr);

}  // namespace test_support
