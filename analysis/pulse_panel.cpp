#include "analysis/pulse_panel.h"

#include <cstdlib>
#include <string>

#include "analysis/pulse_measure.h"
#include "analysis/pulse_results.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/sample_access.h"
#include "views/sample_store.h"

namespace {

// Both pointers are shared by all sessions, and a replacement stays in force until the previous
// pointer is set again.
PulseSampleAccessor g_accessor = GetSampleRange;
PulseMarksPlotter g_plotter = PlotPulseMarks;

constexpr int kMeanRowColour = 0x000080;

// StopFlag hands out the address of the atomic as a plain int16_t pointer, so the atomic must
// consist of the value alone. A type with an embedded lock or a larger size stops the build here.
static_assert(sizeof(std::atomic<int16_t>) == sizeof(int16_t) && std::atomic<int16_t>::is_always_lock_free,
              "the stop flag is read through its storage");

class SessionPulseHost : public PulseMeasureHost {
public:
    explicit SessionPulseHost(SessionRecord *s) : s_(s) {}

    double SampleInterval() override { return s_->Config.Timebases[kViewOscillogram].SampleInterval; }
    uint32_t RecordPoints() override { return s_->Config.Timebases[kViewOscillogram].Points; }

    // On entry n is the wanted count; the accessor may change it even when the read fails. The
    // other outputs are written on success only, so a caller must not use them after false.
    bool GetSamples(SignalRecord *signal, int64_t start, int64_t *n, double **samples, double *factor,
                    bool *owned) override {
        if (!g_accessor) return false;
        double *block = nullptr;
        double f = 1.0;
        // Success needs both the return value 1 and a block, since a count without a block cannot
        // be read.
        if (g_accessor(s_, signal, 0, 1, start, n, &f, &block) != 1 || !block) {
            ReleaseSampleBlock(s_, &block);  // a block left over from a failed read
            return false;
        }
        *samples = block;
        *factor = f;
        // A run inside a signal's memory buffer is lent, never handed over.
        *owned = !IsSignalMemory(s_, block);
        return true;
    }
    // The pointer arrives by value, so the caller's own copy is not cleared and must not be used
    // afterwards.
    void ReleaseSamples(double *samples) override { ReleaseSampleBlock(s_, &samples); }
    bool ResizePulses(SignalRecord *signal, int32_t count) override {
        // The result replaces the old pointer even when it is null, so the signal never keeps a
        // stale array. Pointers into the old records must be fetched again after a resize.
        signal->Pulses = static_cast<PulseRecord *>(
            ReallocOrFree(s_, signal->Pulses, sizeof(PulseRecord) * static_cast<size_t>(count)));
        return signal->Pulses != nullptr;
    }

    int32_t Polarity() override { return s_->PulsePolarity; }
    int32_t MaximumCount() override {
        const double v = Value(s_->PulseSettingItemsCopy[kPulseSettingMaxCount], 5.0);
        // The negated test also catches a value that is not a number. The upper bound comes before
        // the cast because converting a double outside the int32_t range is undefined: 0.4 gives
        // 1, 7.9 gives 7 and 3e9 gives 1000000000.
        if (!(v >= 1)) return 1;
        return v > 1e9 ? 1000000000 : static_cast<int32_t>(v);
    }
    double DurationLimit() override { return Value(s_->PulseSettingItemsCopy[kPulseSettingDurationLimit], 0.0); }
    double ZeroLevel() override { return Value(s_->PulseSettingItemsCopy[kPulseSettingZeroLevel], 0.0); }
    double AmplitudeLimit() override { return Value(s_->PulseSettingItemsCopy[kPulseSettingAmplitudeLimit], 1.0); }
    // Only the rising item is consulted for each edge; when it is inactive the edge counts as
    // falling, whatever the falling item holds.
    bool ReferenceEdgeRising() override { return s_->PulseExtraItemsCopy[kPulseExtraReferenceRise].Active != 0; }
    bool SignalEdgeRising() override { return s_->PulseExtraItemsCopy[kPulseExtraSignalRise].Active != 0; }
    const int16_t *StopFlag() override { return reinterpret_cast<const int16_t *>(&s_->StopFlag); }

    void ClearTable() override {
        int rows = 0;
        if (GetNumTableRows(s_->PulsePanel, IMP_TABLE, &rows) >= 0 && rows > 0)
            DeleteTableRows(s_->PulsePanel, IMP_TABLE, 1, -1);
    }
    void InsertTableRows(int count) override { ::InsertTableRows(s_->PulsePanel, IMP_TABLE, 1, count); }
    void SetTableRow(int row, PulseTableRow kind, int pulseNumber, const double values[7]) override {
        const int panel = s_->PulsePanel;
        if (kind == PulseTableRow::Mean) {
            SetTableRowAttr(panel, IMP_TABLE, row, RowAttr::Label, Text(s_, "Ср.", "Med."));
        } else {
            const std::string label = std::to_string(pulseNumber);
            SetTableRowAttr(panel, IMP_TABLE, row, RowAttr::Label, label.c_str());
        }
        for (int c = 0; c < 7; ++c) {
            double v = values[c];
            const std::string text =
                FormatNumber(PulseTableColumns[c].style, &v, PulseTableColumns[c].decimals, nullptr);
            // The table's cells hold text; a numeric cell takes the rounded value.
            int type = static_cast<int>(UiCellType::String);
            GetTableCellAttr(panel, IMP_TABLE, row, c + 1, CellAttr::CellType, &type);
            if (type == static_cast<int>(UiCellType::Numeric)) SetTableCellValue(panel, IMP_TABLE, row, c + 1, v);
            else SetTableCellValue(panel, IMP_TABLE, row, c + 1, text.c_str());
            if (kind == PulseTableRow::Mean)
                SetTableCellAttr(panel, IMP_TABLE, row, c + 1, CellAttr::TextColor, kMeanRowColour);
        }
    }
    double RoundValue(int style, double value, int decimals) override {
        FormatNumber(style, &value, decimals, nullptr);
        return value;
    }

    void SetIndicator(PulseIndicator which, double value) override {
        int item = kPulseExtraPeriod;
        switch (which) {
        case PulseIndicator::Period: item = kPulseExtraPeriod; break;
        case PulseIndicator::DutyRatio: item = kPulseExtraDutyRatio; break;
        case PulseIndicator::Phase: item = kPulseExtraPhase; break;
        case PulseIndicator::Delay: item = kPulseExtraDelay; break;
        }
        const ToolbarItemDesc &d = s_->PulseExtraItemsCopy[item];
        if (d.PopupPanelHandle > 0) SetCtrlValue(d.PopupPanelHandle, Control(d), value);
    }
    void PlotMarks(SignalRecord *signal, int kind) override { PlotPulseMarksFor(s_, signal, kind); }
    void BeginStage(SignalRecord *signal, uint32_t units) override {
        const std::string text =
            s_->LanguageFlag ? signal->Name + " Pulse measurement executing" : "Измерение импульсов " + signal->Name;
        ::BeginStage(s_, StagePulses, units, text.c_str(), static_cast<int>(signal->Colour));
    }
    void ShowSizeMessage() override {
        ShowMessage(s_, "%s",
                    Text(s_, "Невозможно измерить импульсы для данного объема данных.",
                         "It is impossible to execute pulse measurement for this data size."));
    }
    void ShowNoDataMessage(SignalRecord *signal) override {
        ShowMessage(s_, Text(s_, "Нет данных %s", "No data %s"), signal->Name.c_str());
    }

private:
    static int Control(const ToolbarItemDesc &d) { return d.PopupControl > 0 ? d.PopupControl : 2; }
    // The value of an item's field; the default when the field cannot be read.
    static double Value(const ToolbarItemDesc &d, double fallback) {
        if (d.PopupPanelHandle <= 0) return fallback;
        double v = 0;
        if (GetCtrlValue(d.PopupPanelHandle, Control(d), &v) >= 0) return v;
        int i = 0;
        if (GetCtrlValue(d.PopupPanelHandle, Control(d), &i) >= 0) return i;
        return fallback;
    }

    // Borrowed, not owned: the session must outlive the host.
    SessionRecord *s_;
};

}  // namespace

PulseSampleAccessor SetPulseSampleAccessor(PulseSampleAccessor accessor) {
    const PulseSampleAccessor old = g_accessor;
    g_accessor = accessor;
    return old;
}
PulseMarksPlotter SetPulseMarksPlotter(PulseMarksPlotter plotter) {
    const PulseMarksPlotter old = g_plotter;
    g_plotter = plotter;
    return old;
}

// PlotMarks of the host also comes through here, so a replaced plotter covers both the measurement
// and direct callers.
void PlotPulseMarksFor(SessionRecord *session, SignalRecord *signal, int32_t mode) {
    if (g_plotter && session && signal) g_plotter(session, signal, mode);
}

void MeasurePulses(SessionRecord *session) {
    // Checked before the host is built, because the host's methods use the session without testing
    // it.
    if (!IsSessionRecord(session)) return;
    SessionPulseHost host(session);
    RunPulseMeasurement(session, host);
}
