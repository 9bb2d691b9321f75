#pragma once
// Handing the panel's settings to the module driver, and the rule by which every routine of the
// instrument reports a failed driver call.
//
// Driver-call rule: every status goes into the session's LastDriverStatus. A status other than
// 0 and -1 (positive warnings too) is a failure: its text is asked from the driver and shown as
// "%s %s: %s" (the module's DisplayName, the call's name, the driver's text) once for every
// module entry whose driver session is the failing one. -1 is the panel's own "given up" and is
// never shown. No call is made for a driver session of 0 (none) or 1 (a demonstration entry).

#include <cstdint>

struct SessionRecord;
struct SignalRecord;
struct ModuleEntry;

// True for a session the driver may be called with (above 1).
inline bool IsRealSession(uint32_t session) { return session > 1; }

// Applies the driver-call rule to one status; returns the status.
int32_t CheckDriverStatus(SessionRecord *record, uint32_t session, const char *callName, int32_t status);

// The panel's view of the signal slots and toolbar settings the configuration reads.
int ViewSlotCount(const SessionRecord *record, int view);
SignalRecord *ViewSlotSignal(const SessionRecord *record, int view, int slot);
// The digital-filter switch of a slot of view 0.
bool SlotDigitalFilterOn(const SessionRecord *record, int slot);
// The impedance of the start input: 0 1 MOhm, 1 50 Ohm.
int16_t StartInputImpedance(const SessionRecord *record);
// A signal of kind C whose source leads to a module.
bool IsChannelSignal(const SignalRecord *signal);
// The entry of the MasterModule setting (1-based), or null for none or a value past ModuleCount.
ModuleEntry *MasterEntry(SessionRecord *record);

// Sends the whole configuration to every module in use; 0, or the first failing status (already
// reported; SettingsChanged stays set).
int32_t ConfigureModules(SessionRecord *record);
// Switches the signal's input on and applies it: 0, or the failing status (reported unless -1).
int32_t EnableChannelInput(SessionRecord *record, SignalRecord *signal);
// Switches the signal's input off.
void DisableChannelInput(SessionRecord *record, SignalRecord *signal);
