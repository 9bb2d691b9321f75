#pragma once
// The pulse measurement bound to the session and the pulse panes: the settings come from the
// value fields of the search-settings pane, the results go into IMP_TABLE and the indicators
// of the additional-measurements pane, the marks onto the oscillogram.
//
// The samples come through the views' sample access (GetSampleRange) and the marks are drawn by
// the oscillogram's plotter (PlotPulseMarks); tests may put stand-ins in their place (null: no
// samples can be had, no marks are drawn).

#include <cstdint>

struct SessionRecord;
struct SignalRecord;

// The sample accessor: count values of the signal's store from sample start at samples (full
// resolution when fullResolution is non-zero), the decimation factor into factor. count comes
// back as the number delivered. 1 on success, 0 on failure. The block belongs to the caller,
// unless it is the signal's own memory buffer.
using PulseSampleAccessor = int32_t (*)(SessionRecord *session, SignalRecord *signal, int32_t store,
                                        int32_t fullResolution, int64_t start, int64_t *count, double *factor,
                                        double **samples);
// Replaces the sample access (null: none); returns the previous one.
PulseSampleAccessor SetPulseSampleAccessor(PulseSampleAccessor accessor);

// The plotter of the pulse marks: mode 0 pulse points, 1 phase points, 2 delay points.
using PulseMarksPlotter = void (*)(SessionRecord *session, SignalRecord *signal, int32_t mode);
// Replaces the plotter of the marks (null: none); returns the previous one.
PulseMarksPlotter SetPulseMarksPlotter(PulseMarksPlotter plotter);

// Draws or removes the pulse marks of one kind for a signal (nothing without a plotter or a
// signal).
void PlotPulseMarksFor(SessionRecord *session, SignalRecord *signal, int32_t mode);

// Items of the pulse panes by their place in their tables.
enum PulseToolbarItem : int {
    kPulseItemSearch = 0,
    kPulseItemPolarity = 3,
    kPulseItemSettings = 4,
    kPulseItemDrawPoints = 5,
    kPulseItemExtra = 7
};
enum PulseSettingItem : int {
    kPulseSettingMaxCount = 1,
    kPulseSettingDurationLimit = 3,
    kPulseSettingZeroLevel = 6,
    kPulseSettingAmplitudeLimit = 8,
    kPulseSettingFrom = 11,
    kPulseSettingTo = 13,
    kPulseSettingRegionMenu = 14
};
enum PulseExtraItem : int {
    kPulseExtraPeriod = 1,
    kPulseExtraDutyRatio = 4,
    kPulseExtraPhase = 7,
    kPulseExtraReference = 8,
    kPulseExtraDrawPhase = 9,
    kPulseExtraReferenceRise = 12,
    kPulseExtraReferenceFall = 13,
    kPulseExtraDelay = 14,
    kPulseExtraSignalRise = 15,
    kPulseExtraSignalFall = 16,
    kPulseExtraDrawDelay = 17
};

// The measurement of the session's pulse region. Callers end the stage (EndStage) afterwards.
void MeasurePulses(SessionRecord *session);
