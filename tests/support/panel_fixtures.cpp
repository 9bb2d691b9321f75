#include "tests/support/panel_fixtures.h"

#include <unistd.h>

#include "drivers/visa.h"
#include "framework/session.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"

namespace test_support {

void RegisterPanelResource() {
    static const int registered = uiRegisterResource(&ZarvikResource());
    (void)registered;
}

void UsePanelLayers() {
    UiEnsureApplication();
    RegisterPanelResource();
    RegisterGraphControl();
}

std::filesystem::path MakeWorkingDirectory(SessionRecord *record, const std::string &prefix) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    record->WorkingDirectory = dir.string();
    return dir;
}

SignalRecord &AddChannelSignal(SessionRecord *record, int index, int input, int module, double *buffer) {
    ChannelSource &source = record->ChannelSources[index];
    source.Module = &record->Modules[module];
    source.InputNumber = static_cast<int16_t>(input);
    SignalRecord &signal = record->Signals[SignalTypeC][index];
    signal.Type = SignalTypeC;
    signal.Name = {'C', static_cast<char>('1' + index)};  // six channels at most
    signal.Channel = &source;
    signal.Range = 2.5;
    signal.Session = record;
    if (buffer) signal.Stores[kStoreWaveform].Buffer = buffer;
    ViewRecord &view = record->ViewRecords[kViewOscillogram];
    view.Slots[view.SlotCount++].Signal = &signal;
    record->SignalCount[SignalTypeC]++;
    return signal;
}

std::vector<std::string> SlotNames(const SessionRecord *record, int view) {
    std::vector<std::string> names;
    const ViewRecord &v = record->ViewRecords[view];
    for (int k = 0; k < v.SlotCount; ++k) names.push_back(v.Slots[k].Signal->Name);
    return names;
}

std::vector<std::string> CursorTableRows(const SessionRecord *record, int view, bool withIdentity) {
    std::vector<std::string> rows;
    int n = 0;
    const int table = record->ViewRecords[view].CursorTablePanel;
    GetNumTableRows(table, PCR_TABY, &n);
    for (int row = 1; row <= n; ++row) {
        std::string label, id;
        GetTableRowAttr(table, PCR_TABY, row, RowAttr::Label, &label);
        if (withIdentity) {
            GetTableCellValue(table, PCR_TABY, row, 5, &id);
            label += "=" + id;
        }
        rows.push_back(label);
    }
    return rows;
}

int CursorPaneHeight(const SessionRecord *record, int view) {
    int h = 0;
    GetPanelAttr(record->ViewRecords[view].CursorPane, PanelAttr::Height, &h);
    return h;
}

int32_t OpenSimulatedCarrier(uint32_t *carrier, uint32_t *resourceManager) {
    ViSession rm = 0;
    const ViStatus opened = viOpenDefaultRM(&rm);
    if (resourceManager) *resourceManager = rm;
    if (opened != VI_SUCCESS) return opened;
    return viOpen(rm, "SIM0::1::INSTR", 0, 0, carrier);
}

}  // namespace test_support
