// The measurement bound to the session: the cells of MSR_TABLE, view 0's time base, the signals'
// samples through the sample access, the busy stages, the messages and the English labels of the
// parameter ring.

#include <vector>

#include "analysis/measure.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"
#include "views/sample_access.h"
#include "views/signal_record.h"

namespace {

constexpr int kColumnName = 1, kColumnResult = 3, kColumnAverage = 4, kColumnFrom = 5, kColumnTo = 6, kColumnCount = 7;

void ReadCells(int panel, int r, MeasureTableRow *cells) {
    GetTableCellValue(panel, MSR_TABLE, r, kColumnName, &cells->Name);
    GetTableCellValue(panel, MSR_TABLE, r, kColumnFrom, &cells->From);
    GetTableCellValue(panel, MSR_TABLE, r, kColumnTo, &cells->To);
    if (GetTableCellValue(panel, MSR_TABLE, r, kColumnCount, &cells->Count) != 0) cells->Count = 0;
    int format = 0, precision = 6;
    if (GetTableCellAttr(panel, MSR_TABLE, r, kColumnResult, CellAttr::Format, &format) == 0) cells->Format = format;
    if (GetTableCellAttr(panel, MSR_TABLE, r, kColumnResult, CellAttr::Precision, &precision) == 0)
        cells->Precision = precision;
    // Only the three number styles are known to the number text.
    if (cells->Format < 0 || cells->Format > 2) cells->Format = 0;
}

void ShowCells(int panel, int r, const MeasureTableRow &cells) {
    SetTableCellValue(panel, MSR_TABLE, r, kColumnResult, cells.Result.c_str());
    SetTableCellValue(panel, MSR_TABLE, r, kColumnAverage, cells.AverageText.c_str());
    SetTableCellValue(panel, MSR_TABLE, r, kColumnCount, cells.Count);
}

// The samples [start, start + n) of store 0 at full resolution, through the sample access: a
// record held in memory is measured in place in the signal's own buffer, which is never
// released here; anything else comes as a heap block that the pass releases after the row. A
// short run may come interpolated, with more values and a factor below 1.
bool ReadSamples(SessionRecord *session, SignalRecord *signal, int64_t start, int64_t n, MeasureBlock *block) {
    int64_t count = n;
    double factor = 1.0;
    double *samples = nullptr;
    if (!GetSampleRange(session, signal, kStoreWaveform, 1, start, &count, &factor, &samples) || !samples ||
        count <= 0) {
        ReleaseSampleBlock(session, &samples);
        return false;
    }
    *block = {samples, count, factor, !IsSignalMemory(session, samples)};
    return true;
}

}  // namespace

void ApplyMeasureRingLabels(SessionRecord *session) {
    if (!session || !session->LanguageFlag) return;
    // The number formats, which the language file leaves alone like the parameters.
    static const char *const kFormats[] = {"floating point", "scientific", "engineering"};
    for (const ToolbarItemDesc &item : session->MeasureSettingItemsCopy) {
        if (item.PopupPanel == FRM1 && item.PopupPanelHandle > 0)
            for (int i = 0; i < 3; ++i) SetRingItemLabel(item.PopupPanelHandle, FRM1_FORMAT, i, kFormats[i]);
        if (item.PopupPanel != PMSRP || item.PopupPanelHandle <= 0) continue;
        int count = 0;
        if (GetNumRingItems(item.PopupPanelHandle, PMSRP_MSRP, &count) != 0) continue;
        // The ring's first item is "-"; the labels follow in ring order.
        for (int i = 1; i < count && i <= kMeasureRingLabels; ++i)
            SetRingItemLabel(item.PopupPanelHandle, PMSRP_MSRP, i, kMeasureEnglishLabels[i - 1]);
    }
}

void MeasureParameters(SessionRecord *session, int fromLoop) {
    if (!session || MeasurePassRunning()) return;
    const int panel = session->MeasurePanel;
    int count = 0;
    if (panel <= 0 || GetNumTableRows(panel, MSR_TABLE, &count) != 0 || count <= 0) return;
    if (count > kMeasureRows - 1) count = kMeasureRows - 1;

    std::vector<MeasureTableRow> cells(static_cast<size_t>(count) + 1);
    for (int r = 1; r <= count; ++r) ReadCells(panel, r, &cells[r]);

    MeasureServices services;
    services.getSamples = [session](SignalRecord *signal, int64_t start, int64_t n, MeasureBlock *block) {
        return ReadSamples(session, signal, start, n, block);
    };
    services.release = [session](double *block) { ReleaseSampleBlock(session, &block); };
    services.beginStage = [session](int stage, uint32_t units, const std::string &text, uint32_t colour) {
        BeginStage(session, stage, units, text.c_str(), static_cast<int>(colour));
    };
    services.checkStop = [session] { return CheckStop(session); };
    services.message = [session](const std::string &text) { ShowMessage(session, "%s", text.c_str()); };
    services.format = [](int format, double *value, int precision) {
        return FormatNumber(format, value, precision, nullptr);
    };
    services.showRow = [panel](int r, const MeasureTableRow &c) { ShowCells(panel, r, c); };

    MeasurePassInput input;
    input.english = session->LanguageFlag;
    input.dt = session->Config.Timebases[kViewOscillogram].SampleInterval;
    input.points = session->Config.Timebases[kViewOscillogram].Points;
    RunMeasurePass(input, cells.data(), session->MeasureRows[0], count, fromLoop, services);
}
