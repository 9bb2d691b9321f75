#include "instrument/acquisition.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "drivers/tolvar_32.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "instrument/entry.h"
#include "instrument/module_config.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"
#include "views/run_loop.h"

namespace {

// The block counter of the read progress callback.
std::atomic<int32_t> g_readBlock{0};

// Clamps the count to 0..kMaxModules, so a loop up to it cannot leave Modules: -1 gives 0, and
// kMaxModules + 1 gives kMaxModules.
int ModuleLimit(const SessionRecord *record) {
    return record->ModuleCount < 0 ? 0 : (record->ModuleCount > kMaxModules ? kMaxModules : record->ModuleCount);
}

void SetLed(SessionRecord *record, int led, int on) {
    if (record->ControlPanel > 0 && IsPanel(record->ControlPanel)) SetCtrlValue(record->ControlPanel, led, on);
}

// Stops, then arms one entry; the first failure is returned.
int32_t StopAndTrigger(SessionRecord *record, ModuleEntry &entry) {
    // Set before the session test, so an entry without a real session gets it as well;
    // WaitAndReadSignals puts the watched entry back to 0 before it polls.
    entry.ReadyState = 3;
    const uint32_t session = entry.DriverSession;
    if (!IsRealSession(session)) return 0;
    if (int32_t status = CheckDriverStatus(record, session, "tolvar_stop", tolvar_stop(session))) return status;
    return CheckDriverStatus(record, session, "tolvar_trigger", tolvar_trigger(session));
}

bool AnyChannelSignalInView0(const SessionRecord *record) {
    const int slots = ViewSlotCount(record, kViewOscillogram);
    for (int slot = 0; slot < slots; ++slot)
        if (IsChannelSignal(ViewSlotSignal(record, kViewOscillogram, slot))) return true;
    return false;
}

ModuleEntry *WatchedModule(SessionRecord *record) {
    if (ModuleEntry *master = MasterEntry(record)) return master;
    const int count = ModuleLimit(record);
    const int slots = ViewSlotCount(record, kViewOscillogram);
    for (int i = 0; i < count; ++i) {
        for (int slot = 0; slot < slots; ++slot) {
            const SignalRecord *signal = ViewSlotSignal(record, kViewOscillogram, slot);
            if (IsChannelSignal(signal) && signal->Channel->Module->DriverSession == record->Modules[i].DriverSession)
                return &record->Modules[i];
        }
    }
    return nullptr;
}

int32_t AsSuccess(int32_t status) { return status == StatusCancelRead ? 0 : status; }

int32_t ArmModulesOnce(SessionRecord *record);
int32_t WaitAndRead(SessionRecord *record, double t0);

// The time base of the pass: the one the modules were armed with, else view 0's as it is now.
SessionRecord::ArmedTimebase PassTimebase(const SessionRecord *record) {
    if (record->Armed.Kept) return record->Armed;
    const TimebaseRecord &tb = record->Config.Timebases[kViewOscillogram];
    return {1, tb.Points, tb.SampleInterval, tb.WindowLength};
}

}  // namespace

int32_t ArmModules(SessionRecord *record) {
    if (!record) return -1;
    record->Armed.Kept = 0;
    const int32_t status = ArmModulesOnce(record);
    // The pass that follows reads what the modules now record, even if the controls change.
    if (status == 0) record->Armed = PassTimebase(record);
    return status;
}

namespace {

int32_t ArmModulesOnce(SessionRecord *record) {
    record->LastDriverStatus = 0;
    if (record->SettingsChanged) {
        if (int32_t status = ConfigureModules(record)) return status;
    }
    if (record->SignalCount[SignalTypeC] == 0) return 0;
    ModuleEntry &first = record->Modules[0];
    if (IsRealSession(first.DriverSession)) {
        if (int32_t status = CheckDriverStatus(record, first.DriverSession, "tolvar_ready_Q",
                                               tolvar_ready_Q(first.DriverSession, &first.ReadyState)))
            return status;
    }
    ModuleEntry *master = MasterEntry(record);
    const int count = ModuleLimit(record);
    for (int i = 0; i < count; ++i) {
        ModuleEntry &entry = record->Modules[i];
        if (!entry.InUse || &entry == master) continue;
        if (int32_t status = StopAndTrigger(record, entry)) return status;
    }
    if (master) {
        if (int32_t status = StopAndTrigger(record, *master)) return status;
        if (IsRealSession(master->DriverSession)) {
            if (int32_t status = CheckDriverStatus(record, master->DriverSession, "tolvar_ready_Q",
                                                   tolvar_ready_Q(master->DriverSession, &master->ReadyState)))
                return status;
        }
    }
    return record->LastDriverStatus;
}

}  // namespace

int32_t WaitAndReadSignals(SessionRecord *record) {
    if (!record) return -1;
    double t0 = Timer();
    // Without an arming before (a single read, a calibration) the time base is taken now.
    record->Armed = PassTimebase(record);
    const int32_t status = WaitAndRead(record, t0);
    record->Armed.Kept = 0;
    return status;
}

namespace {

int32_t WaitAndRead(SessionRecord *record, double t0) {
    const double limit = 2.0 * record->Armed.WindowLength + 0.1;
    if (record->SignalCount[SignalTypeC] == 0) return 0;
    record->LastDriverStatus = 0;
    if (!AnyChannelSignalInView0(record)) return 0;

    int32_t status = 0;
    ModuleEntry *watched = WatchedModule(record);
    const int slots = ViewSlotCount(record, kViewOscillogram);
    if (!record->DemoMode && watched) {
        const uint32_t session = watched->DriverSession;
        bool forced = false;
        watched->ReadyState = 0;
        while (watched->ReadyState == 0) {
            if (IsRealSession(session)) {
                status =
                    CheckDriverStatus(record, session, "tolvar_ready_Q", tolvar_ready_Q(session, &watched->ReadyState));
                if (status != 0) goto finish;
            }
            // Outside a run (a single read, which an idle panel's stop flag would end at the check)
            // a module found ready is read at once; a run checks for a stop request first.
            if (watched->ReadyState != 0 && !record->RunLoopActive.load()) break;
            if (watched->ReadyState == 0 && Timer() - t0 > limit) {
                // A calibration measures with the program start it set and gives up as the program
                // start does, whatever trigger source the panel holds.
                if (record->Config.TriggerSource == 0 || record->CalibrationMode) {
                    tolvar_stop(session);
                    status = StatusGivenUp;
                    goto finish;
                }
                if (record->Config.AutoTrigger && !forced) {
                    // One forced start per wait; after it only data or a stop end the wait.
                    status = CheckDriverStatus(record, session, "tolvar_trigger_auto", tolvar_trigger_auto(session));
                    if (status != 0) goto finish;
                    t0 = Timer();
                    forced = true;
                }
            }
            if (CheckStop(record)) {
                tolvar_stop(session);
                status = StatusGivenUp;
                goto finish;
            }
            // A module found ready is read at once, without the pause of the next poll.
            if (watched->ReadyState == 0) SleepMs(1);
        }
    }

    // The input that triggers first, then the others, each in slot order.
    for (int pass = 0; pass < 2; ++pass) {
        for (int slot = 0; slot < slots; ++slot) {
            SignalRecord *signal = ViewSlotSignal(record, kViewOscillogram, slot);
            if (!IsChannelSignal(signal)) continue;
            const bool triggerInput = signal->Channel->InputNumber == record->Config.TriggerSource - 1;
            if (triggerInput != (pass == 0)) continue;
            status = ReadChannelSignal(record, signal, slot);
            if (CheckStop(record)) {
                status = StatusGivenUp;
                goto finish;
            }
        }
    }

finish:
    // Every entry is stopped, whatever its session; the results are not looked at.
    for (int i = 0; i < ModuleLimit(record); ++i) tolvar_stop(record->Modules[i].DriverSession);
    SetLed(record, ARM_WAIT, 0);
    return AsSuccess(status);
}

}  // namespace

int32_t ReadChannelSignal(SessionRecord *record, SignalRecord *signal, int slot) {
    (void)slot;
    if (!record || !IsChannelSignal(signal)) return -1;
    const SessionRecord::ArmedTimebase tb = PassTimebase(record);
    const int32_t asked = static_cast<int32_t>(tb.Points);
    int32_t points = asked;
    SetLed(record, ARM_WAIT, 0);
    SetLed(record, ARM_TRG, 1);
    signal->Stores[kStoreWaveform].Complete = 0;
    signal->Stores[kStoreSpectrum].Complete = 0;
    MarkSamplesChanged(signal->Stores[kStoreWaveform]);
    std::string text = record->LanguageFlag ? signal->Name + " data reading" : "Чтение данных " + signal->Name;
    BeginStage(record, StageWaveformRead, tb.Points, text.c_str(), static_cast<int>(signal->Colour));

    ChannelSource &source = *signal->Channel;
    const uint32_t session = source.Module->DriverSession;
    const int16_t option = record->CalibrationMode ? int16_t{1000} : static_cast<int16_t>(record->Config.SyncAdjust);
    SampleStore &store = signal->Stores[kStoreWaveform];
    int32_t status = 0;

    if (record->DemoMode) {
        if (GenerateDemoSignal(record, signal, slot) == 0) return AsSuccess(record->LastDriverStatus);
        status = record->LastDriverStatus;
    } else if (!IsRealSession(session)) {
        return 0;
    } else if (tb.Points <= MaxInMemoryPoints) {
        if (!store.Buffer) {
            ShowMessage(
                record,
                Text(record, "Не возможно занять память для сигнала %s", "Cannot allocate memory for signal %s"),
                signal->Name.c_str());
            return StatusGivenUp;
        }
        status = tolvar_readWaveform(session, source.InputNumber, option, 0, &points, 1, 0, nullptr, store.Buffer,
                                     nullptr, nullptr, nullptr);
        record->LastDriverStatus = status;
    } else {
        const std::string &dataPath = store.DataPath;
        const std::string &overviewPath = store.OverviewPath;
        FILE *data = nullptr, *overview = nullptr;
        if (!dataPath.empty()) {
            std::remove(dataPath.c_str());
            data = std::fopen(dataPath.c_str(), "wb");
        }
        if (data) {
            std::remove(overviewPath.c_str());
            overview = std::fopen(overviewPath.c_str(), "wb");
        }
        if (!data || !overview) {
            const std::string &failed = data ? overviewPath : dataPath;
            if (data) std::fclose(data);
            ShowMessage(record, Text(record, "Не удалось создать файл %s", "Cannot create file %s"),
                        failed.empty() ? (signal->Name + ".wfm").c_str() : failed.c_str());
            return StatusGivenUp;
        }
        status = tolvar_readWaveform(session, source.InputNumber, option, 0, &points, 2, 0, &source.ReadValue, data,
                                     overview, ReadProgressCallback, record);
        // The last samples reach the disk only as the files close: a disk that fills then fails
        // the read as the driver's own write would.
        const bool dataClosed = std::fclose(data) == 0;
        const bool overviewClosed = std::fclose(overview) == 0;
        if ((status == 0 || status == StatusCancelRead) && !(dataClosed && overviewClosed)) status = TOLVAR_ERROR_FILE;
        // A record that did not arrive leaves no part of itself on the disk.
        if (status != 0 && status != StatusCancelRead && status != StatusReadWarning) {
            std::remove(dataPath.c_str());
            std::remove(overviewPath.c_str());
        }
        record->LastDriverStatus = status;
    }

    // Only a complete record of the length asked for (or the cancelled long read) marks the
    // store, with the time base it was taken with.
    if ((status == 0 && points == asked) || status == StatusCancelRead) {
        store.Complete = 1;
        MarkSamplesChanged(store);
        store.HasOverview = tb.Points > MaxInMemoryPoints ? 1 : 0;
        store.Step = tb.SampleInterval;
        store.Points = tb.Points;
        store.Span = tb.WindowLength;
        if (CheckStop(record)) return StatusGivenUp;
    }
    return AsSuccess(status);
}

int32_t ReadProgressCallback(uint32_t session, void *userData, int32_t total, int32_t done) {
    (void)session;
    (void)total;
    // With blocks of 1,024 samples, done = 1,023 is block 0 and done = 2,500 is block 2.
    const int32_t block = done / static_cast<int32_t>(OverviewBlockSize);
    if (block != g_readBlock.load()) {
        // Cancelling leaves the counter as it was, so a further call in the same block checks
        // again. Without userData the blocks are only counted.
        if (userData && CheckStop(static_cast<SessionRecord *>(userData))) return StatusCancelRead;
        g_readBlock = block;
    }
    return 0;
}

int32_t ReadProgressBlock() { return g_readBlock.load(); }

int32_t StopModules(SessionRecord *record) {
    if (!record) return -1;
    record->LastDriverStatus = 0;
    for (int i = 0; i < ModuleLimit(record); ++i) {
        ModuleEntry &entry = record->Modules[i];
        if (!entry.InUse || !IsRealSession(entry.DriverSession)) continue;
        if (int32_t status =
                CheckDriverStatus(record, entry.DriverSession, "tolvar_stop", tolvar_stop(entry.DriverSession)))
            return status;
    }
    return 0;
}
