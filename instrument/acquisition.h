#pragma once
// One acquisition of the oscillogram: arm the modules, wait until the module reports its record
// ready, read each channel signal of view 0 into its sample store, stop the modules. Every driver
// call follows the driver-call rule (instrument/module_config.h).

#include <cstdint>

struct SessionRecord;
struct SignalRecord;

// Reconfigures when a setting changed, then arms every module in use, the master last: 0, or
// the failing status (already reported).
int32_t ArmModules(SessionRecord *record);
// Waits for the watched module and reads every channel signal of view 0, the one of the trigger
// input first: 0 on success or with nothing to read, -1 when given up (time-out with the program
// as trigger source or while a calibration runs, or a stop request), a failing status of
// tolvar_ready_Q (reported), else the status of the last read. Every module entry is stopped at
// the end.
int32_t WaitAndReadSignals(SessionRecord *record);
// Reads one channel signal (in slot `slot` of view 0) into its waveform store: the read's status
// (StatusCancelRead as 0; not reported: the caller shows it), or -1 after a stop request or when
// the memory buffer is missing or the store's swap files (DataPath, OverviewPath) cannot be made
// (those are reported).
int32_t ReadChannelSignal(SessionRecord *record, SignalRecord *signal, int slot);
// The driver's progress callback of a read into files: the stop check once per new block of
// 1,024 samples; StatusCancelRead cancels.
int32_t ReadProgressCallback(uint32_t session, void *userData, int32_t total, int32_t done);
// The block counter of ReadProgressCallback (one for the library, kept from one read to the next).
int32_t ReadProgressBlock();
// Stops every module in use: 0, or the first failing status (reported).
int32_t StopModules(SessionRecord *record);
