// The spectrum and histogram views' toolbar callbacks and the passes bound to the panel: the
// window and unit menus, the two build buttons, the reference fields and the spectrum graph.

#include <string>

#include "analysis/spectrum.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_backend.h"
#include "framework/toolbar_builder.h"
#include "framework/toolbar_tables.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/sample_access.h"

namespace {

constexpr int kViewItems = 20;
constexpr int kCursorUnitColumn = 4;  // of the cursor table's rows
// Items of the spectrum toolbar.
constexpr int kWindowItem = 10, kUnitItem = 12, kVoltageLabel = 14, kVoltageField = 15, kLoadLabel = 16,
              kLoadField = 17;

// Store 0 of a signal from sample 0 at full resolution, through the sample access: in place in
// its memory buffer, or a heap block (read from its sample file) that the pass takes over.
bool ReadRecord(SessionRecord *session, SignalRecord *signal, int64_t n, SpectrumBlock *block) {
    int64_t count = n;
    double factor = 1.0;
    double *samples = nullptr;
    if (!GetSampleRange(session, signal, kStoreWaveform, 1, 0, &count, &factor, &samples) || !samples || count != n ||
        factor != 1.0) {
        ReleaseSampleBlock(session, &samples);
        return false;
    }
    *block = {samples, count, !IsSignalMemory(session, samples)};
    return true;
}

// The number in an item's pop-up field; fallback when there is none.
double FieldValue(const ToolbarItemDesc &item, double fallback) {
    double v = fallback;
    if (item.PopupPanelHandle <= 0 || GetCtrlValue(item.PopupPanelHandle, 2, &v) != 0) return fallback;
    return v;
}

SpectrumHooks PanelHooks(SessionRecord *session) {
    SpectrumHooks hooks;
    hooks.getSamples = [session](SignalRecord *s, int64_t n, SpectrumBlock *b) { return ReadRecord(session, s, n, b); };
    hooks.beginStage = [session](int stage, uint32_t units, const std::string &text, uint32_t colour) {
        BeginStage(session, stage, units, text.c_str(), static_cast<int>(colour));
    };
    hooks.checkStop = [session] { return CheckStop(session); };
    hooks.message = [session](const std::string &text) { ShowMessage(session, "%s", text.c_str()); };
    hooks.referenceField = [session](int units) {
        const ToolbarItemDesc *items = session->ViewRecords[kViewSpectrum].ViewToolbar;
        return FieldValue(items[units == SpectrumUnitDecibel ? kVoltageField : kLoadField],
                          session->Config.SpectrumReference);
    };
    hooks.showUnit = [session](const char *unit) {
        const int panel = session->ViewRecords[kViewSpectrum].GraphPanel;
        if (panel > 0) SetGraphAttr(panel, GP_GRAPH, GraphAttr::YName, unit);
        // The unit column of the cursor table's rows.
        const int table = session->ViewRecords[kViewSpectrum].CursorTablePanel;
        int rows = 0;
        if (table > 0) GetNumTableRows(table, PCR_TABY, &rows);
        for (int row = 1; row <= rows; ++row) SetTableCellValue(table, PCR_TABY, row, kCursorUnitColumn, unit);
    };
    hooks.applyAxis = [session](const SpectrumAxis &axis) {
        ViewRecord &view = session->ViewRecords[kViewSpectrum];
        view.ZoomFactorY = axis.zoom;
        view.VerticalOffset = axis.verticalOffset;
        view.YRangeMin = axis.bottom;
        view.YRangeMax = axis.top;
        if (view.GraphPanel > 0)
            SetAxisScalingMode(view.GraphPanel, GP_GRAPH, graph::kYAxis, graph::kManualScale, axis.bottom, axis.top);
    };
    hooks.redraw = [session](int view, SignalRecord *signal) { RedrawView(session, view, signal); };
    hooks.clearHistogram = [session] { DeleteSlotPlots(session, kViewHistogram, -1); };
    return hooks;
}

// The text of a menu item, or fallback.
std::string MenuItemText(int menuBar, int item, const char *fallback) {
    std::string text;
    if (menuBar <= 0 || GetMenuAttr(menuBar, item, MenuAttr::ItemName, &text) != 0 || text.empty()) return fallback;
    return text;
}

// Shows text on a built item, with the width its table gives it.
// The chosen item of the item's menu, in a font in which every choice fits the item.
void ShowItemText(ToolbarItemDesc &item, int menuItem, const std::string &text, int width) {
    ToolbarBackend *backend = CurrentToolbarBackend();
    if (!backend || item.Toolbar <= 0 || item.Index <= 0) return;
    if (item.MenuBarHandle > 0 && !MenuChoiceText(item.MenuBarHandle, menuItem).empty()) {
        ShowMenuChoice(&item, menuItem);
        return;
    }
    backend->SetLabel(item.Toolbar, item.Index, text.c_str());
    backend->SetWidth(item.Toolbar, item.Index, width);
}

}  // namespace

void BuildSpectrum(SessionRecord *session, SignalRecord *signal) {
    if (session) RunSpectrumPass(session, signal, PanelHooks(session));
}

void BuildHistogram(SessionRecord *session, SignalRecord *signal) {
    if (!session) return;
    const auto &region = session->ViewRecords[kViewHistogram].HistogramRegion;
    RunHistogramPass(session, signal, region.From, region.To, PanelHooks(session));
}

int FFTCallback(int handle, int id, int event, void *callbackData, int, int) {
    SessionRecord *session = GetSessionFromToolbar(callbackData, handle);
    (void)id;
    if (!session || event != kEvCommit) return 0;
    BuildSpectrum(session, nullptr);
    EndStage(session);
    return 0;
}

int GSTCallback(int handle, int id, int event, void *callbackData, int, int) {
    // Also the callback of the segment-count field's pop-up control, whose data is the record.
    SessionRecord *session = GetSessionFromToolbar(callbackData, handle);
    (void)id;
    if (!session || event != kEvCommit) return 0;
    BuildHistogram(session, nullptr);
    EndStage(session);
    return 0;
}

void MFFTWCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *session = GetSessionFromMenuBar(callbackData, menuBar, panel);
    if (!session) return;
    const int window = SpectrumWindowFromItem(menuItem);
    session->Config.SpectrumWindow = static_cast<int16_t>(window);
    ToolbarItemDesc *items = session->ViewRecords[kViewSpectrum].ViewToolbar;
    ToolbarItemDesc &item = items[kWindowItem];
    ShowItemText(item, 3 + window, MenuItemText(menuBar, 3 + window, kSpectrumWindows[window].text),
                 ViewToolbarItems[kViewSpectrum][kWindowItem].Width);
    // The description stays Russian in both languages.
    if (item.Toolbar > 0 && item.Index > 0)
        Toolbar_SetItemAttribute(item.Toolbar, item.Index, ToolbarItemAttr::Tooltip, kSpectrumWindows[window].tooltip);
    ApplyToolbarItemStates(items, kViewItems);
}

void MFFTYCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *session = GetSessionFromMenuBar(callbackData, menuBar, panel);
    if (!session) return;
    const int units = SpectrumUnitsFromItem(menuItem);
    session->Config.SpectrumUnits = static_cast<int16_t>(units);
    ToolbarItemDesc *items = session->ViewRecords[kViewSpectrum].ViewToolbar;
    ShowItemText(items[kUnitItem], 3 + units, MenuItemText(menuBar, 3 + units, kSpectrumUnitItems[units]),
                 ViewToolbarItems[kViewSpectrum][kUnitItem].Width);
    // U only for dB, R only for dBm.
    items[kVoltageLabel].Active = items[kVoltageField].Active = units == SpectrumUnitDecibel;
    items[kLoadLabel].Active = items[kLoadField].Active = units == SpectrumUnitDbm;
    for (int i : {kVoltageLabel, kVoltageField, kLoadLabel, kLoadField}) SyncItemPopupPanel(&items[i]);
    ApplyToolbarItemStates(items, kViewItems);
}
