#pragma once
// The three views (oscillogram, spectrum, histogram) with their signal slots, the file-signal
// sources and the graph cursors. Only the members that the session look-ups, the module
// configuration and the acquisition read are declared so far; the signal-lifecycle and
// window-building code adds the rest.

#include <cstdint>

struct SignalRecord;

constexpr int kMaxViewSlots = 24;

struct SignalSlot {
    SignalRecord *Signal = nullptr;
    int32_t DigitalFilterOn = 0;  // the digital-filter switch of the slot's toolbar (view 0)
};

struct CursorRecord {
    int32_t Slot = -1;
};

struct ViewRecord {
    int32_t GraphPanel = 0;  // panel GP of the view
    int32_t SlotCount = 0;
    SignalSlot Slots[kMaxViewSlots];
};

// The source of a signal read from a file; nothing more is stored in it.
struct FileSource {
    int32_t Unused = 0;
};
