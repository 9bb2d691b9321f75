#include "instrument/generator.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "drivers/tolvar_32.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "framework/toolbar_builder.h"
#include "instrument/generator_file.h"
#include "instrument/module_config.h"
#include "platform/sysenv/sysenv.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/signal_choosers.h"

namespace {

int Panel(const SessionRecord *r) { return r ? r->GeneratorPanel : 0; }

int RingPanel(const SessionRecord *r, int item) { return r->GeneratorItems[item].PopupPanelHandle; }

int RingValue(const SessionRecord *r, int item) {
    const int popup = RingPanel(r, item);
    int value = 0;
    if (popup <= 0 || GetCtrlValue(popup, 2, &value) < 0) return 0;
    return value;
}

void SetRingValue(SessionRecord *r, int item, int value) {
    const int popup = RingPanel(r, item);
    if (popup <= 0) return;
    int index = -1;
    if (GetRingIndexFromValue(popup, 2, double(value), &index) == 0 && index >= 0) SetRingIndex(popup, 2, index);
}

// Dims or undims a ring of the toolbar through its item, so that the item and its pop-up agree.
void SetRingEnabled(SessionRecord *r, int item, bool enabled) {
    r->GeneratorItems[item].Enabled = enabled ? 1 : 0;
    ApplyToolbarItemStates(&r->GeneratorItems[item], 1);
}

int Levels(const SessionRecord *r) {
    int levels = 1;
    GetCtrlValue(Panel(r), GNR_RL, &levels);
    return std::clamp(levels, 1, 3);
}

uint32_t TableCount(const SessionRecord *r) {
    unsigned count = 1;
    GetCtrlValue(Panel(r), GNR_N, &count);
    return std::clamp<uint32_t>(count, 1, kGeneratorTableMaxValues);
}

double Number(const SessionRecord *r, int control) {
    double v = 0.0;
    GetCtrlValue(Panel(r), control, &v);
    return v;
}

std::vector<double> TableValues(const SessionRecord *r, uint32_t count) {
    std::vector<double> values(count, 0.0);
    for (uint32_t row = 1; row <= count; ++row) GetTableCellValue(Panel(r), GNR_TABLE, int(row), 1, &values[row - 1]);
    return values;
}

void Dim(const SessionRecord *r, int control, bool dimmed) {
    SetCtrlAttr(Panel(r), control, CtrlAttr::Dimmed, dimmed ? 1 : 0);
}
void Show(const SessionRecord *r, int control, bool shown) {
    SetCtrlAttr(Panel(r), control, CtrlAttr::Visible, shown ? 1 : 0);
}

// The mode rules on the pane; with switchOff, mode 0 switches the chosen module's generator off.
void ApplyModeRules(SessionRecord *r, int mode, int levels, bool switchOff) {
    const GeneratorPaneRules rules = GeneratorModeRules(mode, levels);
    Dim(r, GNR_U0, rules.U0Dimmed);
    Dim(r, GNR_UP, rules.UpDimmed);
    Dim(r, GNR_UN, rules.UnDimmed);
    Dim(r, GNR_RL, rules.LevelsDimmed);
    Dim(r, GNR_F, rules.FrequencyDimmed);
    Dim(r, GNR_SETG, rules.SendDimmed);
    Dim(r, GNR_RSTG, rules.ResetDimmed);
    SetRingEnabled(r, kGeneratorItemConnection, !rules.ConnectionDimmed);
    SetCtrlAttr(Panel(r), GNR_U0, CtrlAttr::Increment, rules.U0Step);
    SetCtrlAttr(Panel(r), GNR_UP, CtrlAttr::Increment, rules.UpStep);
    SetCtrlAttr(Panel(r), GNR_UN, CtrlAttr::Increment, rules.UnStep);
    Show(r, GNR_TABLE, rules.TableShown);
    Show(r, GNR_N, rules.CountShown);
    Show(r, GNR_PADD, rules.SignalShown);
    Show(r, GNR_OPF, rules.FilesShown);
    Show(r, GNR_SVF, rules.FilesShown);
    Show(r, GNR_F, rules.FrequencyShown);
    Show(r, GNR_S, rules.SlewShown);
    Show(r, GNR_TEXTS, rules.SlewShown);
    Show(r, GNR_RNG, rules.AmplitudeShown);
    for (int control : {GNR_U0, GNR_UP, GNR_UN, GNR_RL}) Show(r, control, rules.LevelsShown);
    if (rules.TableShown) {
        int rows = 0;
        GetNumTableRows(Panel(r), GNR_TABLE, &rows);
        if (rows < int(kGeneratorTableMaxValues))
            InsertTableRows(Panel(r), GNR_TABLE, -1, int(kGeneratorTableMaxValues) - rows);
    }
    if (mode != kGeneratorOff || !switchOff) return;
    const ModuleEntry *module = ChosenGeneratorModule(r);
    if (!module || !IsRealSession(module->DriverSession)) return;
    CheckDriverStatus(r, module->DriverSession, "tolvar_offGenerator", tolvar_offGenerator(module->DriverSession));
}

}  // namespace

GeneratorPaneRules GeneratorModeRules(int mode, int levels) {
    const int m = mode, L = levels;
    GeneratorPaneRules rules{};
    rules.U0Dimmed = m == 0 || m > 5;
    rules.UpDimmed = !(m == 2 && L > 1);
    rules.UnDimmed = !(m == 2 && L == 3);
    rules.ConnectionDimmed = rules.ResetDimmed = rules.SendDimmed = rules.FrequencyDimmed = m == 0;
    rules.LevelsDimmed = m != 2;
    rules.U0Step = m == 1 ? 0.0001 : 0.05;
    rules.UpStep = rules.UnStep = 0.05;
    rules.TableShown = rules.CountShown = rules.SignalShown = rules.FilesShown = m == 4;
    rules.FrequencyShown = m != 5;
    rules.SlewShown = rules.AmplitudeShown = m == 5;
    rules.LevelsShown = m < 4;
    return rules;
}

void InitGeneratorPane(SessionRecord *r) {
    if (!r || Panel(r) <= 0) return;
    // The module names the ring gets later are longer than its " --": it takes the mode ring's font
    // rather than one fitted to " --".
    if (const int modules = RingPanel(r, kGeneratorItemModule); modules > 0) {
        int points = 0;
        if (RingPanel(r, kGeneratorItemMode) > 0 &&
            GetCtrlAttr(RingPanel(r, kGeneratorItemMode), 2, CtrlAttr::TextSize, &points) == 0 && points > 0)
            SetCtrlAttr(modules, 2, CtrlAttr::TextSize, points);
    }
    // What was saved is what opens: code sets the frequency to any value the file holds.
    SetCtrlAttr(Panel(r), GNR_F, CtrlAttr::CoerceRange, 0);
    int rows = 0;
    GetNumTableRows(Panel(r), GNR_TABLE, &rows);
    if (rows < int(kGeneratorTableMaxValues))
        InsertTableRows(Panel(r), GNR_TABLE, -1, int(kGeneratorTableMaxValues) - rows);
    SetRingEnabled(r, kGeneratorItemMode, false);
    ApplyModeRules(r, kGeneratorOff, Levels(r), false);
}

int OpenGeneratorTableFile(SessionRecord *r, const std::string &path) {
    if (!r) return -1;
    std::vector<uint8_t> bytes;
    bool readable = GetFileInfo(path, nullptr) == 1;
    if (readable) {
        std::ifstream in(path, std::ios::binary);
        readable = bool(in);
        if (readable) {
            bytes.resize(kGeneratorTableMaxBytes);
            in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()));
            readable = !in.bad();
            bytes.resize(size_t(in.gcount()));
        }
    }
    if (!readable) {
        ShowMessage(r, Text(r, "Не удалось открыть файл %s", "Cannot open file %s"), path.c_str());
        return -1;
    }
    GeneratorTable table;
    if (!DecodeGeneratorTable(bytes.data(), bytes.size(), &table)) {
        ShowMessage(r,
                    Text(r, "Файл %s не содержит таблицы генератора (от 1 до 1024 значений)",
                         "File %s holds no generator table (1 to 1024 values)"),
                    path.c_str());
        return -1;
    }
    SetCtrlValue(Panel(r), GNR_N, unsigned(table.Values.size()));
    SetCtrlValue(Panel(r), GNR_F, table.Frequency);
    for (size_t i = 0; i < table.Values.size(); ++i)
        SetTableCellValue(Panel(r), GNR_TABLE, int(i + 1), 1, table.Values[i]);
    return 0;
}

int SaveGeneratorTableFile(SessionRecord *r, const std::string &path) {
    if (!r) return -1;
    const uint32_t count = TableCount(r);
    const std::vector<double> values = TableValues(r, count);
    const std::vector<uint8_t> bytes = EncodeGeneratorTable(Number(r, GNR_F), values.data(), count);
    if (ReplaceFileContents(path, bytes.data(), bytes.size()) != 0) {
        ShowMessage(r, Text(r, "Ошибка записи данных генератора в файл %s", "Error writing generator data to file %s"),
                    path.c_str());
        return -1;
    }
    return 0;
}

// ---- Callbacks ----

int MGnrCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r || Panel(r) <= 0) return 0;
    ApplyModeRules(r, RingValue(r, kGeneratorItemMode), Levels(r), true);
    return 0;
}

int IGnrCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r || Panel(r) <= 0) return 0;
    SetRingEnabled(r, kGeneratorItemMode, false);
    SetRingEnabled(r, kGeneratorItemConnection, false);
    for (int control : {GNR_U0, GNR_UP, GNR_UN, GNR_RL, GNR_F, GNR_SETG}) Dim(r, control, true);
    if (!ChosenGeneratorModule(r)) return 0;
    SetRingEnabled(r, kGeneratorItemMode, true);
    SetRingValue(r, kGeneratorItemMode, kGeneratorOff);
    SetRingValue(r, kGeneratorItemConnection, 0);
    ApplyModeRules(r, kGeneratorOff, Levels(r), true);
    return 0;
}

int CGnrCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r || Panel(r) <= 0) return 0;
    const ModuleEntry *module = ChosenGeneratorModule(r);
    if (!module) return 0;
    const int mode = RingValue(r, kGeneratorItemMode);
    const int connection = RingValue(r, kGeneratorItemConnection);
    double frequency = Number(r, GNR_F);
    std::vector<double> values;
    switch (mode) {
    case kGeneratorDc: values = {Number(r, GNR_U0)}; break;
    case kGeneratorLevels: {
        const double all[3] = {Number(r, GNR_U0), Number(r, GNR_UP), Number(r, GNR_UN)};
        values.assign(all, all + Levels(r));
        break;
    }
    case kGeneratorTable: values = TableValues(r, TableCount(r)); break;
    case kGeneratorRamp: {
        double amplitude = 0.0;
        int index = -1;
        if (GetRingIndex(Panel(r), GNR_RNG, &index) == 0 && index >= 0)
            GetRingItemValue(Panel(r), GNR_RNG, index, &amplitude);
        values = {amplitude};
        frequency = Number(r, GNR_S);
        break;
    }
    default: break;
    }
    if (!values.empty() && IsRealSession(module->DriverSession)) {
        const int32_t status = tolvar_setGenerator(module->DriverSession, int16_t(connection), int16_t(mode), 0,
                                                   int16_t(values.size()), values.data(), frequency);
        if (CheckDriverStatus(r, module->DriverSession, "tolvar_setGenerator", status) != 0) return 0;
    }
    r->SettingsChanged = 1;
    return 0;
}

int RstGnrCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r || Panel(r) <= 0 || !ChosenGeneratorModule(r)) return 0;
    switch (RingValue(r, kGeneratorItemMode)) {
    case kGeneratorDc:
    case kGeneratorRamp: SetCtrlValue(Panel(r), GNR_U0, 0.0); break;
    case kGeneratorLevels:
        for (int control : {GNR_U0, GNR_UP, GNR_UN}) SetCtrlValue(Panel(r), control, 0.0);
        break;
    case kGeneratorTable: {
        const uint32_t count = TableCount(r);
        for (uint32_t row = 1; row <= count; ++row) SetTableCellValue(Panel(r), GNR_TABLE, int(row), 1, 0.0);
        break;
    }
    default: break;
    }
    r->SettingsChanged = 1;
    return 0;
}

int gnrSaveCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r || Panel(r) <= 0) return 0;
    std::string path;
    if (FileSavePopup(r->ProjectDirectory.c_str(), "", "*.gnr", Text(r, "Сохранить данные", "Save data"), &path) ==
        kFileNone)
        return 0;
    r->LastFilePath = path;
    SaveGeneratorTableFile(r, path);
    return 0;
}

int gnrOpenCallback(int panel, int, int event, void *callbackData, int, int) {
    if (event != kEvCommit) return 0;
    SessionRecord *r = GetSessionFromPanel(callbackData, panel);
    if (!r || Panel(r) <= 0) return 0;
    std::string path;
    if (FileOpenPopup(r->ProjectDirectory.c_str(), "", "*.gnr", Text(r, "Открыть данные", "Open data"), &path) ==
        kFileNone)
        return 0;
    r->LastFilePath = path;
    OpenGeneratorTableFile(r, path);
    return 0;
}
