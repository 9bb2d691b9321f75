#include "instrument/module_config.h"

#include <iterator>

#include "drivers/tolvar_32.h"
#include "framework/messages.h"
#include "framework/session.h"

// A null record gets its status back unreported. Two entries sharing the failing session give two
// boxes and raise DriverErrorBoxes by 2; a session that matches no entry gives none, though the
// status is still stored.
int32_t CheckDriverStatus(SessionRecord *record, uint32_t session, const char *callName, int32_t status) {
    if (!record) return status;
    record->LastDriverStatus = status;
    if (status == 0 || status == StatusGivenUp) return status;
    char text[256 + 1] = {};
    tolvar_error_message(session, status, text);
    // Forces an end within the buffer, since the text is printed with %s below.
    text[256] = '\0';
    for (const ModuleEntry &entry : record->Modules) {
        if (entry.DriverSession != session) continue;
        ShowMessage(record, "%s %s: %s", entry.DisplayName.c_str(), callName, text);
        ++record->DriverErrorBoxes;
    }
    return status;
}

int ViewSlotCount(const SessionRecord *record, int view) {
    if (!record || view < 0 || view > kViewHistogram) return 0;
    const int count = record->ViewRecords[view].SlotCount;
    return count < 0 ? 0 : (count > kMaxViewSlots ? kMaxViewSlots : count);
}

// A slot below the count implies a non-null record and a valid view, so the access needs no
// further test. The result can still be null for a slot without a signal.
SignalRecord *ViewSlotSignal(const SessionRecord *record, int view, int slot) {
    if (slot < 0 || slot >= ViewSlotCount(record, view)) return nullptr;
    return record->ViewRecords[view].Slots[slot].Signal;
}

bool SlotDigitalFilterOn(const SessionRecord *record, int slot) {
    if (slot < 0 || slot >= ViewSlotCount(record, kViewOscillogram)) return false;
    return record->ViewRecords[kViewOscillogram].Slots[slot].DigitalFilterOn != 0;
}

int16_t StartInputImpedance(const SessionRecord *record) {
    return record ? static_cast<int16_t>(record->MainItems[kMainItemStartImpedance].Value) : 0;
}

// Callers follow signal->Channel->Module without another check once this holds.
bool IsChannelSignal(const SignalRecord *signal) {
    return signal && signal->Type == SignalTypeC && signal->Channel && signal->Channel->Module;
}

// With ModuleCount 3, a setting of 2 gives Modules[1], while 0 or 4 gives null.
ModuleEntry *MasterEntry(SessionRecord *record) {
    if (!record) return nullptr;
    const int master = record->Config.MasterModule;
    const int count = record->ModuleCount > kMaxModules ? kMaxModules : record->ModuleCount;
    if (master < 1 || master > count) return nullptr;
    return &record->Modules[master - 1];
}

namespace {

// Runs one driver call under the rule; true when it succeeded.
#define DRIVER_CALL(session, name, call) (CheckDriverStatus(record, (session), (name), (call)) == 0)

int32_t ConfigureInputs(SessionRecord *record) {
    const int slots = ViewSlotCount(record, kViewOscillogram);
    for (int slot = 0; slot < slots; ++slot) {
        SignalRecord *signal = ViewSlotSignal(record, kViewOscillogram, slot);
        if (!IsChannelSignal(signal)) continue;
        ChannelSource &s = *signal->Channel;
        const uint32_t session = s.Module->DriverSession;
        if (!IsRealSession(session)) continue;
        if (!DRIVER_CALL(session, "tolvar_configInput",
                         tolvar_configInput(session, s.InputNumber, 1, s.Coupling, s.Impedance, s.Bandwidth,
                                            &signal->Range, &s.ZeroOffset)))
            return record->LastDriverStatus;
        int16_t on = 0;
        if (!DRIVER_CALL(session, "tolvar_configInput",
                         tolvar_configInput_Q(session, s.InputNumber, &on, &s.Coupling, &s.Impedance, &s.Bandwidth,
                                              &signal->Range, &s.ZeroOffset)))
            return record->LastDriverStatus;
        const double cutoff = SlotDigitalFilterOn(record, slot) ? s.DigitalFilter : 0.0;
        if (!DRIVER_CALL(session, "tolvar_configFncDidgit", tolvar_configFncDidgit(session, s.InputNumber, cutoff)))
            return record->LastDriverStatus;
    }
    return 0;
}

int32_t ConfigureModule(SessionRecord *record, int i) {
    PanelConfig &c = record->Config;
    TimebaseRecord &tb = c.Timebases[kViewOscillogram];
    const uint32_t session = record->Modules[i].DriverSession;
    if (c.DurationMode == 1) c.DurationThreshold2 = 2.0;
    if (!IsRealSession(session)) return 0;
    const ModuleEntry *master = MasterEntry(record);
    const bool isMaster = master == &record->Modules[i];
    if (!DRIVER_CALL(session, "tolvar_configMode", tolvar_configMode(session, c.TestMode)))
        return record->LastDriverStatus;
    if (!DRIVER_CALL(session, "tolvar_configTime",
                     tolvar_configTime(session, &tb.SampleInterval, &tb.WindowLength, &tb.TriggerPosition)))
        return record->LastDriverStatus;
    if (c.TriggerSource != 0) {
        const int16_t source = static_cast<int16_t>(c.TriggerSource - 1);
        int32_t status;
        if (!master || isMaster) {
            if (c.TriggerEvent == 0) {
                // The edge event carries the trigger filter: off, on (the duration threshold), auto.
                if (c.TriggerFilter == 0) c.EventParameter = 0.0;
                else if (c.TriggerFilter == 1) c.EventParameter = c.DurationThreshold1;
                else if (c.TriggerFilter == 2) c.EventParameter = -1.0;
            }
            status = tolvar_configEvents(session, source, c.TriggerEvent, c.TriggerSlope, 0, 0, &c.EventParameter,
                                         &c.TriggerLevel1);
        } else {
            double level = 1.0;
            status = tolvar_configEvents(session, source, 0, 0, 0, 0, nullptr, &level);
        }
        if (!DRIVER_CALL(session, "tolvar_configEvents", status)) return record->LastDriverStatus;
    }
    if (!DRIVER_CALL(session, "tolvar_configTrigger",
                     tolvar_configTrigger(session, c.TriggerSource != 0 ? 1 : 0, isMaster ? 1 : 0)))
        return record->LastDriverStatus;
    if (!DRIVER_CALL(session, "tolvar_configInputEx", tolvar_configInputEx(session, StartInputImpedance(record))))
        return record->LastDriverStatus;
    const int16_t frequencyMode = (c.ReferenceSource != 0 && c.ReferenceSource == i + 1) ? int16_t{1} : c.ReferenceMode;
    if (!DRIVER_CALL(session, "tolvar_configBaseFreq", tolvar_configBaseFreq(session, frequencyMode)))
        return record->LastDriverStatus;
    if (!DRIVER_CALL(session, "tolvar_config", tolvar_config(session))) return record->LastDriverStatus;
    return 0;
}

}  // namespace

int32_t ConfigureModules(SessionRecord *record) {
    if (!record) return -1;
    // Clears an older failure, so a run that makes no driver call returns 0.
    record->LastDriverStatus = 0;
    if (int32_t status = ConfigureInputs(record)) return status;
    const int count = record->ModuleCount > kMaxModules ? kMaxModules : record->ModuleCount;
    for (int i = 0; i < count; ++i) {
        if (!record->Modules[i].InUse) continue;
        if (int32_t status = ConfigureModule(record, i)) return status;
    }
    // Reached only when no call failed, so after a failure the flag still tells that settings are
    // waiting.
    record->SettingsChanged = 0;
    return record->LastDriverStatus;
}

// Also returns 0 when there is nothing to switch, as for a demonstration session, so 0 alone does
// not prove that the driver was called.
int32_t EnableChannelInput(SessionRecord *record, SignalRecord *signal) {
    if (!record || !IsChannelSignal(signal)) return 0;
    const uint32_t session = signal->Channel->Module->DriverSession;
    if (!IsRealSession(session)) return 0;
    const int16_t input = signal->Channel->InputNumber;
    int32_t status = CheckDriverStatus(record, session, "tolvar_configInput",
                                       tolvar_configInput(session, input, 1, 0, 0, 0, nullptr, nullptr));
    if (status != 0) return status;
    return CheckDriverStatus(record, session, "tolvar_config", tolvar_config(session));
}

// A failure reaches the caller only through LastDriverStatus and the message box.
void DisableChannelInput(SessionRecord *record, SignalRecord *signal) {
    if (!record || !IsChannelSignal(signal)) return;
    const uint32_t session = signal->Channel->Module->DriverSession;
    if (!IsRealSession(session)) return;
    CheckDriverStatus(record, session, "tolvar_configInput",
                      tolvar_configInput(session, signal->Channel->InputNumber, 0, 0, 0, 0, nullptr, nullptr));
}
