// The host program's logic over the panel's core, with the panel first put into the state a test
// ends it from outside in: "idle" (the panel up), "repeat" (repeat mode running, a few passes
// drawn) or "deep" (a record read into swap files, from inside the driver's read call). It prints
// "ready" once the state is reached and runs on until the host's logic ends it.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "host/host.h"
#include "instrument/entry.h"
#include "platform/ui/ui.h"
#include "sim/bench.h"
#include "ui/callbacks.h"
#include "views/plotting.h"
#include "views/signal_slots.h"

namespace {

std::string g_state;
int g_lastTrace = 0, g_passes = 0;

void Ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

void ClickRun(SessionRecord *r) {
    const ToolbarItemDesc &d = r->MainItems[kMainItemRun];
    StartCallback(d.Toolbar, d.Index, kEvCommit, r, 0, 0);
}

// Counts the passes drawn (each draws a new trace) and says ready after the second one.
void WatchPasses(SessionRecord *r) {
    PostDeferredCall([r] {
        const int h = r->ViewRecords[0].Slots[0].Plots[kPlotTrace].Handle;
        if (h > 0 && h != g_lastTrace) {
            g_lastTrace = h;
            if (++g_passes == 2) {
                Ready();
                return;
            }
        }
        WatchPasses(r);
    });
}

void Scenario(SessionRecord *r) {
    if (g_state == "idle") {
        Ready();
        return;
    }
    SignalRecord *c1 = &r->Signals[SignalTypeC][0];
    AttachSignal(r, 0, c1);
    if (g_state == "repeat") {
        r->Config.RepeatMode = 1;
        ClickRun(r);
        WatchPasses(r);
        return;
    }
    // "deep": a record four times the memory buffer, read into swap files; the signal is sent
    // while the driver's read call runs.
    r->Config.RepeatMode = 0;
    TimebaseRecord &tb = r->Config.Timebases[0];
    tb.Points = 4 * MaxInMemoryPoints;
    tb.SampleInterval = 0.2e-9;
    tb.WindowLength = tb.Points * tb.SampleInterval;
    r->ViewRecords[0].FirstPoint = 0;
    r->ViewRecords[0].VisiblePoints = tb.Points;
    r->SettingsChanged = 1;
    SimCallHook("tolvar_readWaveform", SimCallCount("tolvar_readWaveform") + 1, [] {
        Ready();
        // Time for the signal to arrive before the read's first stop check.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    ClickRun(r);
}

int32_t DisplayInState(void *vg) {
    PostDeferredCall([vg] { Scenario(static_cast<SessionRecord *>(vg)); });
    return EntryDisplay(vg);
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    app.setQuitOnLastWindowClosed(false);
    g_state = argc > 1 ? argv[1] : "idle";
    if (g_state != "idle" && g_state != "repeat" && g_state != "deep") {
        std::cerr << "host_signal_child: idle, repeat or deep\n";
        return 2;
    }
    HostOptions options;
    HostEntryCalls calls{EntryInit, DisplayInState, EntryClose};
    return RunHost(options, calls, std::cout, std::cerr);
}
