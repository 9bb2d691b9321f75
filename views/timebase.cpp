// The time base: its arithmetic, the operations that change it, the propagation after every
// change and the callback of the time-base buttons and fields.
#include "views/timebase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/graph_layout.h"
#include "views/later_routines.h"
#include "views/plotting.h"
#include "views/timebase_tables.h"

namespace {

// Items of the oscillogram's and the spectrum's view toolbars.
enum : int {
    kTMinItem = 6,
    kTimeFieldItem = 7,
    kTMaxItem = 8,
    kDtMinItem = 11,
    kDtFieldItem = 12,
    kDtMaxItem = 13,
    kPointsFieldItem = 16,
};
enum : int { kRangeFieldItem = 6, kStepFieldItem = 8 };

// Intervals computed from other quantities (1 / (df N), W / N) come within a few ulps of a table
// entry; they count as that entry.
constexpr double kTableTolerance = 1e-9;
// The resource's increments of the sample-interval field and of the spectrum fields: the
// callback recognises a value one of them away from the stored one as an arrow step.
constexpr double kIntervalFieldStep = 0.2e-9;
constexpr double kSpectrumFieldStep = 1.0;
// The window of a large record, over which the pre-trigger field and the filter's duration begin.
constexpr double kWindowFraction = 8192.0;

int g_timeStepPosition = 0;

TimebaseRecord &Timebase(SessionRecord *r, int view) { return r->Config.Timebases[view]; }

double TriggerStep(const TimebaseRecord &tb) { return kTriggerStepSamples * tb.SampleInterval; }
double LastTriggerPosition(const TimebaseRecord &tb) {
    return (double(tb.Points) - kTriggerStepSamples) * tb.SampleInterval;
}

// The value field of a toolbar item: its pop-up's one control.
int Field(const ToolbarItemDesc &item) { return item.PopupPanelHandle > 0 ? item.PopupPanelHandle : 0; }

void ShowField(const ToolbarItemDesc &item, double value) {
    if (const int p = Field(item)) SetCtrlValue(p, 2, value);
}

// Limits first, so that the field coerces the value to the new ones and not the old.
void LimitField(const ToolbarItemDesc &item, double min, double max, double increment) {
    const int p = Field(item);
    if (!p) return;
    SetCtrlAttr(p, 2, CtrlAttr::MinValue, min);
    SetCtrlAttr(p, 2, CtrlAttr::MaxValue, max);
    SetCtrlAttr(p, 2, CtrlAttr::Increment, increment);
}

void SetFieldIncrement(const ToolbarItemDesc &item, double increment) {
    if (const int p = Field(item)) SetCtrlAttr(p, 2, CtrlAttr::Increment, increment);
}

bool Near(double a, double b) { return std::fabs(a - b) <= DBL_EPSILON * std::max(std::fabs(b), 1.0); }

bool IsButton(const ToolbarItemDesc &item, int handle, int id) {
    return item.Toolbar > 0 && item.Toolbar == handle && item.Index == id;
}
bool IsField(const ToolbarItemDesc &item, int handle, int id) {
    return item.PopupPanelHandle > 0 && item.PopupPanelHandle == handle && id == 2;
}

int ControlPanel(const SessionRecord *r) {
    return r->ControlPanel > 0 && IsPanel(r->ControlPanel) ? r->ControlPanel : 0;
}

}  // namespace

// ---- Arithmetic ----

double LookUpSampleInterval(double value, double *previous, double *next) {
    int i = kSampleIntervalCount - 1;
    for (int k = 0; k < kSampleIntervalCount; ++k) {
        if (SampleIntervalTable[k] >= value * (1.0 - kTableTolerance)) {
            i = k;
            break;
        }
    }
    if (previous) *previous = SampleIntervalTable[std::max(i - 1, 0)];
    if (next) *next = SampleIntervalTable[std::min(i + 1, kSampleIntervalCount - 1)];
    return SampleIntervalTable[i];
}

int SampleIntervalIndex(double interval) {
    const double entry = LookUpSampleInterval(interval);
    for (int k = 0; k < kSampleIntervalCount; ++k)
        if (SampleIntervalTable[k] == entry) return k;
    return kSampleIntervalCount - 1;
}

uint32_t RoundUpToPowerOfTwo(double value, double min, double max) {
    double v = std::isnan(value) ? min : value;
    if (v <= min) v = min;
    else if (v >= max) v = max;
    uint64_t n = 1;
    // A count computed as a quotient may lie a few ulps above its power of two.
    while (double(n) < v * (1.0 - kTableTolerance) && n < (uint64_t{1} << 31)) n <<= 1;
    return uint32_t(n);
}

double RoundUpByDoubling(double value, double min, double max) {
    double v = std::isnan(value) ? min : value;
    if (v <= min) v = min;
    else if (v >= max) v = max;
    double r = min;
    if (!(r > 0)) return r;
    while (r < v * (1.0 - kTableTolerance)) r *= 2.0;
    return r;
}

uint32_t FitRecordToSpan(double span, double *interval, uint32_t minPoints, uint32_t maxPoints) {
    double previous = 0.0, next = 0.0;
    double dt = LookUpSampleInterval(interval ? *interval : 0.0, &previous, &next);
    const double points = span / dt;
    if (points < minPoints * (1.0 - kTableTolerance)) dt = previous;
    else if (points > maxPoints * (1.0 + kTableTolerance)) dt = next;
    if (interval) *interval = dt;
    return RoundUpToPowerOfTwo(span / dt, minPoints, maxPoints);
}

double RoundToMultiple(double value, double step, double min, double max) {
    const double r = step * std::round(value / step);
    if (std::isnan(r) || r < step) return min;
    if (r > max) return max;
    return r;
}

double SetTimeControlStep(int popupPanel, double value, double min, double max, double step) {
    double v = value;
    if (std::isnan(v) || v <= min) v = min;
    else if (v >= max) v = max;
    if (popupPanel > 0) SetCtrlAttr(popupPanel, 2, CtrlAttr::Increment, step);
    return step * std::round(v / step);
}

// ---- Operations ----

uint32_t MaxRecordPoints(const SessionRecord *r) {
    return r ? uint32_t(MaxRecordPointsFor(r->Config.RecordLengthDivisor)) : uint32_t(kMaxRecordPointsBase);
}

void SetRecordLength(SessionRecord *r) {
    if (!r) return;
    TimebaseRecord &tb = Timebase(r, kViewOscillogram);
    tb.Points = RoundUpToPowerOfTwo(tb.WindowLength / tb.SampleInterval, kMinRecordPoints, MaxRecordPoints(r));
    tb.WindowLength = double(tb.Points) * tb.SampleInterval;
    ApplyTimebase(r);
}

void FitRecordToDuration(SessionRecord *r) {
    if (!r) return;
    TimebaseRecord &tb = Timebase(r, kViewOscillogram);
    tb.Points = FitRecordToSpan(tb.WindowLength, &tb.SampleInterval, kMinRecordPoints, MaxRecordPoints(r));
    tb.SampleInterval = LookUpSampleInterval(tb.WindowLength / double(tb.Points));
    tb.WindowLength = double(tb.Points) * tb.SampleInterval;
    ApplyTimebase(r);
}

void SnapSampleInterval(SessionRecord *r) {
    if (!r) return;
    TimebaseRecord &tb = Timebase(r, kViewOscillogram);
    tb.SampleInterval = LookUpSampleInterval(tb.SampleInterval);
    ApplyTimebase(r);
}

void SetSpectrumStep(SessionRecord *r) {
    if (!r) return;
    TimebaseRecord &spectrum = Timebase(r, kViewSpectrum);
    TimebaseRecord &tb = Timebase(r, kViewOscillogram);
    const double m = MaxRecordPoints(r);
    const double df =
        std::clamp(spectrum.SampleInterval, MinSpectrumStepFor(r->Config.RecordLengthDivisor), kMaxSpectrumStep);
    const double range = std::clamp(spectrum.WindowLength, df * kMinRecordPoints / 2.0, m * df / 2.0);
    spectrum.SampleInterval = df;
    spectrum.WindowLength = range;
    tb.Points = RoundUpToPowerOfTwo(2.0 * range / df, kMinRecordPoints, m);
    tb.SampleInterval = LookUpSampleInterval(1.0 / (df * double(tb.Points)));
    ApplyTimebase(r);
}

void SetSpectrumRange(SessionRecord *r) {
    if (!r) return;
    TimebaseRecord &spectrum = Timebase(r, kViewSpectrum);
    TimebaseRecord &tb = Timebase(r, kViewOscillogram);
    const double m = MaxRecordPoints(r);
    const double range = std::clamp(spectrum.WindowLength, kMinSpectrumRange, kMaxSpectrumRange);
    const double df = std::clamp(spectrum.SampleInterval, 2.0 * range / m, 2.0 * range / kMinRecordPoints);
    spectrum.SampleInterval = df;
    spectrum.WindowLength = range;
    tb.Points = RoundUpToPowerOfTwo(2.0 * range / df, kMinRecordPoints, m);
    tb.SampleInterval = LookUpSampleInterval(1.0 / (df * double(tb.Points)));
    ApplyTimebase(r);
}

void NotifyTimebaseChanged(SessionRecord *) {}

int TimeStepKnobPosition() { return g_timeStepPosition; }
void SetTimeStepKnobPosition(int position) { g_timeStepPosition = position; }

int TimeStepPositionOf(const SessionRecord *r) {
    const TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
    int octaves = 0;
    for (uint32_t n = tb.Points; n > kMinRecordPoints; n >>= 1) ++octaves;
    return SampleIntervalIndex(tb.SampleInterval) + octaves;
}

void PlaceTriggerLevelCursor(SessionRecord *r) {
    if (!r) return;
    CursorRecord &level = r->ViewRecords[kViewOscillogram].Cursors[2];
    level.X = Timebase(r, kViewOscillogram).TriggerPosition;
    level.Y = r->Config.TriggerLevel1;
    PlaceGraphCursor(r, kViewOscillogram, 2);
}

void UpdateTimeAxis(SessionRecord *r) {
    if (!r) return;
    PanelConfig &c = r->Config;
    TimebaseRecord &tb = Timebase(r, kViewOscillogram);
    ViewRecord &view = r->ViewRecords[kViewOscillogram];
    const double dt = tb.SampleInterval;
    const double n = double(tb.Points);
    const double last = LastTriggerPosition(tb);

    // 1. The window; the point count in units of 1,024.
    tb.WindowLength = n * dt;
    if (const int p = Field(view.ViewToolbar[kPointsFieldItem])) SetCtrlValue(p, 2, int(tb.Points >> 10));

    // 2. The trigger position: 0 for the program source, else on the 32-sample grid.
    if (c.TriggerSource == 0) {
        tb.TriggerPosition = 0.0;
    } else {
        tb.TriggerPosition = RoundToMultiple(tb.TriggerPosition, TriggerStep(tb), TriggerStep(tb), last);
        PlaceTriggerLevelCursor(r);
    }

    // 3. The oscillogram toolbar's interval and measuring time.
    ShowField(view.ViewToolbar[kDtFieldItem], dt);
    SetFieldIncrement(view.ViewToolbar[kTimeFieldItem], kMinRecordPoints * dt);
    ShowField(view.ViewToolbar[kTimeFieldItem], tb.WindowLength);

    // 4. The main toolbar's pre-trigger and duration fields.
    ToolbarItemDesc *main = r->MainItems;
    LimitField(main[kMainItemPretrigger], tb.WindowLength / kWindowFraction, last, TriggerStep(tb));
    ShowField(main[kMainItemPretrigger], tb.TriggerPosition);
    ToolbarItemDesc &first = main[kMainItemDuration1];
    if (c.TriggerFilter == 1) {
        c.DurationThreshold1 = std::max(c.DurationThreshold1, tb.TriggerPosition);
        LimitField(first, tb.TriggerPosition, last, TriggerStep(tb));
        ShowField(first, c.DurationThreshold1);
    } else if (c.TriggerFilter == 2) {
        LimitField(first, tb.WindowLength / kWindowFraction, last, TriggerStep(tb));
        ShowField(first, tb.WindowLength / kWindowFraction);
    } else if (const int p = Field(first)) {
        SetCtrlAttr(p, 2, CtrlAttr::MaxValue, last);
        SetCtrlAttr(p, 2, CtrlAttr::Increment, TriggerStep(tb));
    }
    // The second threshold keeps the limits of a duration; a stored value beyond them (2 s for
    // ">") shows at the limit and stays stored until the operator commits another.
    ToolbarItemDesc &second = main[kMainItemDuration2];
    LimitField(second, kMinDuration, kMaxDuration, DurationStep(c.DurationThreshold2));
    ShowField(second, std::clamp(c.DurationThreshold2, kMinDuration, kMaxDuration));

    NotifyTimebaseChanged(r);

    // 5. The control panel's knobs.
    if (const int arm = ControlPanel(r)) {
        SetCtrlAttr(arm, ARM_TIME, CtrlAttr::Increment, kMinRecordPoints * dt);
        SetCtrlValue(arm, ARM_TIME, tb.WindowLength);
        SetCtrlAttr(arm, ARM_T0, CtrlAttr::MinValue, TriggerStep(tb));
        SetCtrlAttr(arm, ARM_T0, CtrlAttr::MaxValue, last);
        SetCtrlAttr(arm, ARM_T0, CtrlAttr::Increment, TriggerStep(tb));
        SetCtrlValue(arm, ARM_T0, tb.TriggerPosition);
        const int position = TimeStepPositionOf(r);
        SetCtrlValue(arm, ARM_TIME_2, position);
        SetTimeStepKnobPosition(position);
    }

    // 6. An unzoomed view follows the record.
    if (view.ZoomFactorX == 1.0) {
        view.VisiblePoints = tb.Points;
        view.FirstPoint = 0;
    }
    UpdateTimeLimits(r, kViewOscillogram);
    RedrawView(r, kViewOscillogram, nullptr);
}

void UpdateSpectrumAxis(SessionRecord *r) {
    if (!r) return;
    const TimebaseRecord &tb = Timebase(r, kViewOscillogram);
    TimebaseRecord &spectrum = Timebase(r, kViewSpectrum);
    ViewRecord &view = r->ViewRecords[kViewSpectrum];
    spectrum.Points = tb.Points >> 1;
    spectrum.SampleInterval = 1.0 / (tb.SampleInterval * double(tb.Points));
    spectrum.WindowLength = spectrum.SampleInterval * double(spectrum.Points);
    ShowField(view.ViewToolbar[kStepFieldItem], spectrum.SampleInterval);
    ShowField(view.ViewToolbar[kRangeFieldItem], spectrum.WindowLength);
    if (view.GraphPanel > 0)
        SetAxisScalingMode(view.GraphPanel, GP_GRAPH, graph::kXAxis, graph::kManualScale, 0.0, spectrum.WindowLength);
    view.VisiblePoints = spectrum.Points;
    view.FirstPoint = 0;
    view.ZoomFactorX = 1.0;
    UpdateTimeLimits(r, kViewSpectrum);
    RedrawView(r, kViewSpectrum, nullptr);
}

void ApplyTimebase(SessionRecord *r) {
    if (!r) return;
    TimebaseRecord &tb = Timebase(r, kViewOscillogram);
    // A configuration may bring an interval between the table's entries or a length that is no
    // power of two: both are made legal first.
    tb.SampleInterval = LookUpSampleInterval(tb.SampleInterval);
    tb.Points = RoundUpToPowerOfTwo(double(tb.Points), kMinRecordPoints, MaxRecordPoints(r));
    UpdateTimeAxis(r);
    UpdateSpectrumAxis(r);
    DeleteSlotPlots(r, kViewHistogram, -1);
    const ViewRecord &view = r->ViewRecords[kViewOscillogram];
    r->TimebaseChangedSinceRun = (tb.Points != view.LastPoints || tb.SampleInterval != view.LastSampleInterval) ? 1 : 0;
    if (r->TimebaseChangedSinceRun) r->SettingsChanged = 1;
    // Pending events run once the panel is up; while the window is being built they would run
    // the host's calls (closing the session among them) inside the construction.
    if (r->UiUp) ProcessSystemEvents();
}

// ---- The time-base buttons and fields ----

int TimeCallback(int handle, int id, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, handle);
    if (!r) return 0;
    PanelConfig &c = r->Config;
    TimebaseRecord &tb = Timebase(r, kViewOscillogram);
    TimebaseRecord &spectrum = Timebase(r, kViewSpectrum);
    ToolbarItemDesc *v0 = r->ViewRecords[kViewOscillogram].ViewToolbar;
    ToolbarItemDesc *v1 = r->ViewRecords[kViewSpectrum].ViewToolbar;
    ToolbarItemDesc *main = r->MainItems;
    double value = 0.0;
    GetCtrlValue(handle, 2, &value);
    const double dt = tb.SampleInterval;
    const double last = LastTriggerPosition(tb);

    if (IsButton(v0[kTMinItem], handle, id)) {
        tb.WindowLength = 0.0;
        SetRecordLength(r);
    } else if (IsButton(v0[kTMaxItem], handle, id)) {
        tb.WindowLength = 10000.0;
        SetRecordLength(r);
    } else if (IsButton(v0[kDtMinItem], handle, id)) {
        tb.SampleInterval = 0.0;
        SnapSampleInterval(r);
    } else if (IsButton(v0[kDtMaxItem], handle, id)) {
        tb.SampleInterval = 10.0;
        SnapSampleInterval(r);
    } else if (IsField(main[kMainItemPretrigger], handle, id)) {
        tb.TriggerPosition = RoundToMultiple(value, TriggerStep(tb), TriggerStep(tb), last);
        ShowField(main[kMainItemPretrigger], tb.TriggerPosition);
        if (const int arm = ControlPanel(r)) SetCtrlValue(arm, ARM_T0, tb.TriggerPosition);
        PlaceTriggerLevelCursor(r);
    } else if (IsField(main[kMainItemTriggerDelay], handle, id)) {
        const double step = value > 0.01 ? 0.001 : 1e-6;
        c.DurationThreshold1 = SetTimeControlStep(handle, value, kMinTriggerDelay, kMaxTriggerDelay, step);
        ShowField(main[kMainItemTriggerDelay], c.DurationThreshold1);
    } else if (IsField(main[kMainItemDuration1], handle, id)) {
        if (c.TriggerFilter == 1) c.DurationThreshold1 = RoundToMultiple(value, TriggerStep(tb), TriggerStep(tb), last);
        else c.DurationThreshold1 = SetTimeControlStep(handle, value, kMinDuration, kMaxDuration, DurationStep(value));
        ShowField(main[kMainItemDuration1], c.DurationThreshold1);
    } else if (IsField(main[kMainItemDuration2], handle, id)) {
        c.DurationThreshold2 = SetTimeControlStep(handle, value, kMinDuration, kMaxDuration, DurationStep(value));
        ShowField(main[kMainItemDuration2], c.DurationThreshold2);
    } else if (IsField(v0[kTimeFieldItem], handle, id)) {
        // The arrows step the field by 1,024 dt: one step down halves the window, one up doubles it.
        const double step = kMinRecordPoints * dt;
        if (value == tb.WindowLength - step) tb.WindowLength /= 2.0;
        else if (value == tb.WindowLength + step) tb.WindowLength *= 2.0;
        else tb.WindowLength = value;
        SetRecordLength(r);
    } else if (IsField(v1[kRangeFieldItem], handle, id)) {
        const double range = spectrum.WindowLength;
        if (Near(value, range - kSpectrumFieldStep)) spectrum.WindowLength = range / 2.0;
        else if (Near(value, range + kSpectrumFieldStep)) spectrum.WindowLength = range * 2.0;
        else spectrum.WindowLength = value;
        SetSpectrumRange(r);
    } else if (IsField(v0[kDtFieldItem], handle, id)) {
        double previous = 0.0, next = 0.0;
        LookUpSampleInterval(dt, &previous, &next);
        if (Near(value, dt - kIntervalFieldStep)) tb.SampleInterval = previous;
        else if (Near(value, dt + kIntervalFieldStep)) tb.SampleInterval = next;
        else tb.SampleInterval = value;
        SnapSampleInterval(r);
    } else if (IsField(v1[kStepFieldItem], handle, id)) {
        const double df = spectrum.SampleInterval;
        if (Near(value, df - kSpectrumFieldStep)) spectrum.SampleInterval = df / 2.0;
        else if (Near(value, df + kSpectrumFieldStep)) spectrum.SampleInterval = df * 2.0;
        else spectrum.SampleInterval = value;
        SetSpectrumStep(r);
    }
    r->SettingsChanged = 1;
    return 0;
}
