#pragma once
// The busy state of the session: the stage in progress and the values it shares with the
// progress thread (atomics, since that thread reads and writes them beside the event loop).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

struct SessionRecord;

// Stage numbers of the long operations.
enum StageNumber : int32_t {
    StageNone = -1,  // the acquisition run loop: running state only
    StageFileRead = 1,
    StageFileWrite = 2,
    StageSpectrum = 5,
    StageHistogram = 6,
    StageMeasure = 7,
    StagePulses = 8,
    StageWaveformRead = 9,
    StageFormula = 10,
    StageSelfTest = 11,
    StageCalibration = 12,
};
constexpr int kStageCount = 15;
// Units per second every stage is estimated at; a stage of 3 s or more starts the progress thread.
constexpr double kStageRate = 4194304.0;
constexpr double kProgressThreadSeconds = 3.0;
// Colours of the start button: running and idle.
constexpr int kStartButtonRunning = 0xFF0000;
constexpr int kStartButtonIdle = 0x9966;

struct StageRecord {
    double Rate = 0.0;  // units per second
};

// One progress thread's right to write the progress bar: its slide writes are posted to the
// event-loop thread and dropped there once the stage that started the thread has ended.
struct ProgressTicket {
    std::atomic<bool> Live{true};
};

struct ProgressState {
    std::atomic<int32_t> ThreadId{0};  // scheduled thread function, 0 when none runs
    int32_t Pool = 0;                  // the one-thread pool
    std::atomic<int32_t> CurrentStage{0};
    std::atomic<double> Expected{0.0};
    std::atomic<double> Elapsed{0.0};
    std::atomic<double> Start{0.0};
    std::atomic<uint32_t> Units{0};
    StageRecord Stages[kStageCount];
    // Ends the progress thread's pause at once when the stage ends.
    std::mutex WakeLock;
    std::condition_variable Wake;
    std::shared_ptr<ProgressTicket> Ticket;
};

// Enters the running state for a stage (a negative stage: running state only, no progress).
// text is shown on the oscillogram's graph window, colour fills its progress bar.
void BeginStage(SessionRecord *record, int stage, uint32_t units, const char *text, int colour);
// Leaves the stage and, unless repeat mode keeps the panel running, the running state.
void EndStage(SessionRecord *record);
// Ends the progress thread, if one runs, and waits for it; true when one ran. EndStage does it,
// and so does every release of a record, so that no thread outlives its session.
bool StopProgressThread(SessionRecord *record);
// Lets pending events run; non-zero when the loop must end (quit requested or running cleared).
int CheckStop(SessionRecord *record);
// The progress thread: moves the progress bar every 100 ms while the stage lasts.
int ProgressThreadFunction(void *data);
