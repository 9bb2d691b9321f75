#pragma once
// The busy state of the session: the stage in progress and the progress thread's shared values.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Stage numbers of the long operations.
enum StageNumber : int32_t {
    StageNone = -1,          // the acquisition run loop: running state only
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

struct StageRecord {
    double Rate = 0.0;  // units per second
};

struct ProgressState {
    // Shared with the progress thread.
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
};
