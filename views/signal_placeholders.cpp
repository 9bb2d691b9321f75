// Stand-ins for the choosers, the plot deletion and the channel controls that the signal
// lifecycle calls; each goes when its own code lands (a name defined twice fails the link).
#include "framework/placeholder.h"
#include "framework/session.h"
#include "views/signal_routines.h"
#include "views/timebase_tables.h"

ZARVIK_PLACEHOLDER void AddSignalToChoosers(SessionRecord *, SignalRecord *) {}
ZARVIK_PLACEHOLDER void RemoveSignalFromChoosers(SessionRecord *, SignalRecord *) {}
ZARVIK_PLACEHOLDER void UpdateViewSignalMenus(SessionRecord *, int, SignalRecord *, int) {}
ZARVIK_PLACEHOLDER void UpdateSignalLabel(SessionRecord *, int, int) {}
ZARVIK_PLACEHOLDER void ApplyBandwidth(SessionRecord *, SignalRecord *) {}
// Until the channel controls land, only the range follows its index, so that traces scale.
ZARVIK_PLACEHOLDER void ApplyInputRange(SessionRecord *, SignalRecord *signal) {
    if (signal && signal->RangeIndex < static_cast<uint32_t>(kInputRangeCount)) signal->Range = InputRangeTable[signal->RangeIndex];
}
