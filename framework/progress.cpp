#include "framework/progress.h"

#include <chrono>
#include <cmath>

#include "framework/messages.h"
#include "framework/session.h"
#include "platform/clock/clock.h"
#include "platform/threads/threads.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"

namespace {

int16_t ComputeStopFlag(const SessionRecord *record) {
    return (record->QuitRequested.load() != 0 || record->RunningFlag.load() == 0) ? 1 : 0;
}

// Percent of the stage done; 0 for a stage of no work.
double ProgressPercent(const ProgressState &p) {
    // Written as a negated comparison so that zero, a negative value and NaN all give 0 instead of
    // reaching the division. With 5 s expected and 2 s elapsed the result is 40.
    const double expected = p.Expected.load();
    if (!(expected > 0.0)) return 0.0;
    const double percent = 100.0 * p.Elapsed.load() / expected;
    return percent > 100.0 ? 100.0 : (percent < 0.0 ? 0.0 : percent);
}

int GraphPanel(const SessionRecord *record) {
    const int panel = record->ViewRecords[kViewOscillogram].GraphPanel;
    return (panel > 0 && IsPanel(panel)) ? panel : 0;
}

int StartButtonPanel(const SessionRecord *record) {
    return (record->ControlPanel > 0 && IsPanel(record->ControlPanel)) ? record->ControlPanel : 0;
}

void ShowProgressControls(const SessionRecord *record, int visible) {
    if (int panel = GraphPanel(record)) {
        SetCtrlAttr(panel, GP_SLIDE, CtrlAttr::Visible, visible);
        SetCtrlAttr(panel, GP_TEXT, CtrlAttr::Visible, visible);
    }
}

// Swaps the main toolbar's Run and Stop items: `off` deactivated without redrawing, `on`
// activated with redrawing.
void SwapRunStop(SessionRecord *record, int off, int on) {
    // The first change is not drawn, so the single redraw of the second shows both.
    SetMainToolbarItemActive(record, off, 0, false);
    SetMainToolbarItemActive(record, on, 1, true);
}

void SetStartButton(SessionRecord *record, bool running) {
    if (int panel = StartButtonPanel(record)) {
        SetCtrlAttr(panel, ARM_GO, CtrlAttr::ButtonColor, running ? kStartButtonRunning : kStartButtonIdle);
        SetCtrlAttr(panel, ARM_GO, CtrlAttr::LabelText,
                    running ? Text(record, "СТОП", "STOP") : Text(record, "ПУСК", "START"));
    }
}

}  // namespace

void BeginStage(SessionRecord *record, int stage, uint32_t units, const char *text, int colour) {
    if (!record) return;
    ProgressState &p = record->Progress;
    if (stage < 0) {
        p.CurrentStage = stage;
    } else {
        // Cleared before the slide is set below, so a new stage starts at 0 percent and not where
        // the previous one stood.
        p.Elapsed = 0.0;
        p.CurrentStage = stage;
        p.Units = units;
        p.Start = Timer();
        double rate = kStageRate;
        // The branch already rules out negative stages, so only the upper bound of the table is
        // tested.
        if (stage < kStageCount) p.Stages[stage].Rate = rate;
        // The estimate in seconds: 12582912 units at 4194304 per second give 3.0, just enough to
        // start the thread, while 4194304 units give 1.0 and no thread.
        p.Expected = static_cast<double>(units) / rate;
        if (int panel = GraphPanel(record)) {
            SetCtrlValue(panel, GP_SLIDE, ProgressPercent(p));
            SetCtrlAttr(panel, GP_SLIDE, CtrlAttr::FillColor, colour);
            SetCtrlValue(panel, GP_TEXT, text ? text : "");
        }
        // A stage that starts while a progress thread runs keeps that thread.
        if (p.ThreadId.load() == 0 && p.Expected.load() >= kProgressThreadSeconds) {
            ShowProgressControls(record, 1);
            int pool = 0;
            if (NewThreadPool(1, &pool) == kThreadPoolOk) {
                p.Pool = pool;
                // Each thread gets a fresh ticket, in place before scheduling because the thread
                // copies it once at its start.
                p.Ticket = std::make_shared<ProgressTicket>();
                // The id is non-zero before the thread's first test of it.
                p.ThreadId = -1;
                int id = 0;
                if (ScheduleThreadFunction(pool, ProgressThreadFunction, record, &id) == kThreadPoolOk) {
                    int32_t expected = -1;
                    // The id replaces only the provisional -1; if ThreadId has changed meanwhile,
                    // that value is kept.
                    p.ThreadId.compare_exchange_strong(expected, id);
                } else {
                    // With the id back at 0, StopProgressThread finds nothing to end and does not
                    // touch the pool discarded here.
                    p.ThreadId = 0;
                    DiscardThreadPool(pool);
                    p.Pool = 0;
                    p.Ticket.reset();
                }
            }
        }
    }
    // Must precede ComputeStopFlag, which gives 1 while RunningFlag is 0. A quit already requested
    // still gives 1.
    record->RunningFlag = 1;
    record->StopFlag = ComputeStopFlag(record);
    SwapRunStop(record, kMainItemRun, kMainItemStop);
    SetStartButton(record, true);
    ProcessSystemEvents();
}

bool StopProgressThread(SessionRecord *record) {
    if (!record) return false;
    ProgressState &p = record->Progress;
    if (p.ThreadId.load() == 0) return false;
    {
        // The id is cleared under the lock the thread holds while it tests its wait condition.
        // Otherwise the wake-up could fall between that test and the sleep, and the thread would
        // sleep out its 100 ms.
        std::lock_guard<std::mutex> lock(p.WakeLock);
        p.ThreadId = 0;
    }
    p.Wake.notify_all();
    // Waits until the thread function has returned.
    DiscardThreadPool(p.Pool);
    p.Pool = 0;
    // The thread can post nothing more by now, but calls it posted earlier may still be queued;
    // they see Live false and leave the slide alone.
    if (p.Ticket) p.Ticket->Live = false;
    p.Ticket.reset();
    return true;
}

void EndStage(SessionRecord *record) {
    if (!record) return;
    ProgressState &p = record->Progress;
    if (record->StopFlag.load() == 0) p.CurrentStage = -1;
    p.Elapsed = 0.0;
    if (StopProgressThread(record)) ShowProgressControls(record, 0);
    // Repeat mode keeps the panel running between the passes of the run loop; a stage begun
    // without it (a file read, a histogram, a formula built while the panel is idle) ends it.
    if (record->Config.RepeatMode != 0 && record->RunLoopActive.load() != 0 && record->RunningFlag.load() != 0 &&
        record->QuitRequested.load() == 0)
        return;
    record->RunningFlag = 0;
    record->StopFlag = ComputeStopFlag(record);
    SwapRunStop(record, kMainItemStop, kMainItemRun);
    SetStartButton(record, false);
    ProcessSystemEvents();
}

int CheckStop(SessionRecord *record) {
    if (!record) return 1;
    // Events run first, so a stop or quit handled in this call already counts in its result.
    ProcessSystemEvents();
    record->StopFlag = ComputeStopFlag(record);
    return record->StopFlag.load();
}

int ProgressThreadFunction(void *data) {
    SessionRecord *record = static_cast<SessionRecord *>(data);
    if (!record) return 0;
    ProgressState &p = record->Progress;
    // The ticket and the panel are taken once: the event-loop thread owns both fields.
    std::shared_ptr<ProgressTicket> ticket;
    {
        std::lock_guard<std::mutex> lock(p.WakeLock);
        ticket = p.Ticket;
    }
    const int panel = record->ViewRecords[kViewOscillogram].GraphPanel;
    while (p.ThreadId.load() != 0) {
        record->StopFlag = ComputeStopFlag(record);
        double elapsed = Timer() - p.Start.load();
        if (elapsed > p.Expected.load()) elapsed = p.Expected.load();
        p.Elapsed = elapsed;
        const double percent = ProgressPercent(p);
        if (panel > 0 && ticket) {
            PostDeferredCall([ticket, panel, percent] {
                if (ticket->Live.load()) SetCtrlValue(panel, GP_SLIDE, percent);
            });
        }
        std::unique_lock<std::mutex> lock(p.WakeLock);
        p.Wake.wait_for(lock, std::chrono::milliseconds(100), [&p] { return p.ThreadId.load() == 0; });
    }
    return 0;
}
