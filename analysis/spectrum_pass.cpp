// The spectra of view 1's signals and the histogram check of view 2, on the session's records.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/spectrum.h"
#include "framework/messages.h"
#include "framework/reentry_guard.h"
#include "framework/session.h"
#include "platform/analysis/analysis.h"
#include "views/sample_store.h"

namespace {

// Runs the two passes behind the spectrum and histogram views, reaching the panel only through the
// hooks. The spectrum pass takes one signal at a time from store 0 through a working buffer into
// store 1, gathers shared extremes on the way, then scales and redraws view 1. The histogram pass
// only validates its region and then clears or redraws view 2. Both share one running flag, so
// neither can start inside the other.
constexpr uint32_t kSizeLimit = 0x2000000;
bool g_running = false;

// The signals of a view's slots at the start, so that a slot that changes under a nested event
// is found again (or skipped) before it is used.
std::vector<SignalRecord *> SlotSignals(const ViewRecord &view, SignalRecord *only) {
    // Null slots are skipped, and a signal that sits in two slots is listed twice.
    std::vector<SignalRecord *> list;
    for (int i = 0; i < view.SlotCount && i < kMaxViewSlots; ++i) {
        SignalRecord *s = view.Slots[i].Signal;
        if (s && (!only || s == only)) list.push_back(s);
    }
    return list;
}

// Compares addresses without dereferencing s, so it may be asked about a signal that has since
// left the view.
bool StillInView(const ViewRecord &view, const SignalRecord *s) {
    for (int i = 0; i < view.SlotCount && i < kMaxViewSlots; ++i)
        if (view.Slots[i].Signal == s) return true;
    return false;
}

// The working buffer: the samples' own heap block grown by two values, or an aligned copy.
struct WorkBuffer {
    double *p = nullptr;
    bool aligned = false;
    // The two kinds of block need different release calls, so aligned must be set together with p.
    // Being local to the loop body, the buffer is released on each continue or break as well.
    ~WorkBuffer() {
        if (aligned) AnalysisFreeAligned(p);
        else std::free(p);
    }
};

}  // namespace

bool SpectrumPassRunning() { return g_running; }

void RunSpectrumPass(SessionRecord *session, SignalRecord *only, const SpectrumHooks &hooks) {
    if (!session || g_running) return;
    ViewRecord &view1 = session->ViewRecords[kViewSpectrum];
    if (view1.SlotCount <= 0) return;
    ReentryGuard guard(g_running);
    const TimebaseRecord &tb0 = session->Config.Timebases[kViewOscillogram];
    const TimebaseRecord &tb1 = session->Config.Timebases[kViewSpectrum];
    const uint32_t n = tb0.Points;
    if (n >= kSizeLimit) {
        if (hooks.message)
            hooks.message(Text(session, "Невозможно построить спектр для данного объема данных.",
                               "It is impossible to build the spectrum for this data size."));
        return;
    }
    const char *memoryError = Text(session, "Невозможно построить спектр. Ошибка выделения памяти!",
                                   "It is impossible to build the spectrum. Allocating memory error!");
    double top = -1000.0, bottom = 1000.0;
    bool computed = false, extremes = false;
    const int units = session->Config.SpectrumUnits >= 0 && session->Config.SpectrumUnits < kSpectrumUnitCount
                          ? session->Config.SpectrumUnits
                          : kSpectrumUnitDefault;
    for (SignalRecord *signal : SlotSignals(view1, only)) {
        if (!StillInView(view1, signal)) continue;
        if (hooks.beginStage) {
            char text[256];
            std::snprintf(text, sizeof text, Text(session, "Построение спектрограммы %s", "%s spectrum building "),
                          signal->Name.c_str());
            hooks.beginStage(5, n, text, signal->Colour);
        }
        const SampleStore &store0 = signal->Stores[kStoreWaveform];
        if (!store0.Complete || store0.Step != tb0.SampleInterval || store0.Points != n || n < 2) continue;
        SpectrumBlock block;
        if (!hooks.getSamples || !hooks.getSamples(signal, n, &block) || !block.samples || block.n != n) {
            if (block.owned) std::free(block.samples);
            continue;
        }
        // A copy, so that store 0 is never altered: a block handed over as the caller's own
        // serves as the copy, grown by the two values of the in-place transform.
        WorkBuffer work;
        if (block.owned) {
            work.p = static_cast<double *>(ReallocOrFree(session, block.samples, (size_t(n) + 2) * sizeof(double)));
        } else {
            work.p = AnalysisAllocAligned(int64_t(n) + 2);
            work.aligned = true;
        }
        if (!work.p) {
            if (hooks.message) hooks.message(memoryError);
            break;
        }
        const double *source = block.owned ? work.p : block.samples;
        double reference = session->Config.SpectrumReference;
        if (units != SpectrumUnitVolt) {
            // The shown field is read before each conversion; a bad value falls back to the minimum.
            if (hooks.referenceField) reference = hooks.referenceField(units);
            reference = SpectrumReferenceOrMinimum(units, reference);
            session->Config.SpectrumReference = reference;
        }
        SpectrumResult result;
        if (ComputeSpectrum(source, work.p, n, tb0.SampleInterval, session->Config.SpectrumWindow, units, reference,
                            &result) != 0) {
            if (hooks.message) hooks.message(memoryError);
            break;
        }
        computed = true;
        if (result.haveExtremes) {
            top = std::max(top, result.top);
            bottom = std::min(bottom, result.bottom);
            extremes = true;
        }
        SampleStore &store1 = signal->Stores[kStoreSpectrum];
        const int32_t written =
            WriteSamplesToStore(session, store1.DataPath, store1.OverviewPath, 0, result.bins, work.p);
        store1.Complete = written;
        store1.HasOverview = written;
        if (written) {
            store1.Step = tb1.SampleInterval;
            store1.Points = tb1.Points;
            store1.Span = tb1.WindowLength;
        }
        if (hooks.showUnit) hooks.showUnit(SpectrumUnitText(units, session->LanguageFlag));
        if (hooks.checkStop && hooks.checkStop()) break;
    }
    if (!computed) return;
    // Without a finite bin the axis stays as it was; the view is redrawn all the same.
    if (extremes && hooks.applyAxis) hooks.applyAxis(SpectrumAxisFor(units, top, bottom));
    if (hooks.redraw) hooks.redraw(kViewSpectrum, nullptr);
}

void RunHistogramPass(SessionRecord *session, SignalRecord *signal, double from, double to,
                      const SpectrumHooks &hooks) {
    if (!session || g_running || session->ViewRecords[kViewHistogram].SlotCount <= 0) return;
    ReentryGuard guard(g_running);
    const TimebaseRecord &tb0 = session->Config.Timebases[kViewOscillogram];
    int64_t first = 0, last = 0;
    const int region = HistogramRegionSamples(from, to, tb0.SampleInterval, tb0.Points, &first, &last);
    if (region < 0) {
        if (hooks.message)
            hooks.message(Text(session, "Невозможно построить гистограмму для данного объема данных.",
                               "It is impossible to build the histogram for this data size."));
        return;
    }
    if (region == 0) {
        if (hooks.clearHistogram) hooks.clearHistogram();
        return;
    }
    if (hooks.redraw) hooks.redraw(kViewHistogram, signal);
}

void SpectrumToAmplitudePhase(SessionRecord *session, double *re, double *im) {
    if (!session || !re || !im) return;
    AmplitudePhaseInPlace(re, im, session->Config.Timebases[kViewSpectrum].Points,
                          static_cast<double>(session->Config.Timebases[kViewOscillogram].Points));
}
