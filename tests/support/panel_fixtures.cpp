#include "tests/support/panel_fixtures.h"

#include <unistd.h>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>

#include "analysis/measure_controls.h"
#include "drivers/visa.h"
#include "framework/layout_tree.h"
#include "framework/main_window.h"
#include "framework/session.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/signal_slots.h"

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

SessionRecord *NewDemoPanel(int english, int modules, const std::string &prefix) {
    UsePanelLayers();
    SessionRecord *r = NewSessionRecord();
    if (!r) return nullptr;
    MakeWorkingDirectory(r, prefix);
    r->DemoMode = 1;
    r->LanguageFlag = english;
    r->Caption = "Модуль 45";
    r->ModuleCount = modules;
    for (int i = 0; i < modules; ++i) {
        r->Modules[i].DisplayName = "Модуль " + std::to_string(i + 1);
        r->Modules[i].Index = static_cast<uint16_t>(i);
    }
    r->ImagesPanel = LoadPanel(0, IMAGES);
    if (BuildMainWindow(r) <= 0) {
        FreeDemoPanel(r);
        return nullptr;
    }
    r->Config.Timebases[0].Points = 1024;
    r->Config.Timebases[0].SampleInterval = 1e-9;
    return r;
}

void FreeDemoPanel(SessionRecord *r) {
    if (!r) return;
    r->RunLoopActive = 0;
    r->RunningFlag = 0;
    for (int v = 0; v < kViewCount; ++v) DetachSignals(r, v, nullptr);
    const std::string dir = r->WorkingDirectory;
    ReleaseAllSignals(r);
    if (r->LayoutRoot) bp_FreeTree(r->LayoutRoot);
    if (r->AboutPanel > 0) DiscardPanel(r->AboutPanel);
    if (r->ImagesPanel > 0) DiscardPanel(r->ImagesPanel);
    FreeSessionRecord(r);
    if (!dir.empty()) std::filesystem::remove_all(dir);
}

QWidget *ItemWidget(const ToolbarItemDesc &item) { return uiCtrlWidget(item.ItemPanel, item.ItemControl); }

void ClickItem(const ToolbarItemDesc &item) {
    int panel = 0, control = 0;
    if (Toolbar_GetCtrlFromIndex(item.Toolbar, item.Index, &panel, &control) < 0) return;
    if (auto *button = qobject_cast<QAbstractButton *>(uiCtrlWidget(panel, control))) button->click();
}

void ChooseRingEntry(int panel, int control, int index) {
    auto *box = qobject_cast<QComboBox *>(uiCtrlWidget(panel, control));
    if (!box || index < 0 || index >= box->count()) return;
    // What the drop-down list does when the operator picks an entry.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

int RingEntryIndex(int panel, int control, const std::string &label) {
    int n = 0;
    GetNumRingItems(panel, control, &n);
    for (int i = 0; i < n; ++i) {
        std::string l;
        GetRingItemLabel(panel, control, i, &l);
        if (l == label) return i;
    }
    return -1;
}

bool AddMeasureRow(SessionRecord *record, const std::string &parameter, const std::string &signal) {
    ClickItem(record->MeasureItems[kMeasureItemAdd]);
    const ToolbarItemDesc &toggle = record->MeasureItems[kMeasureItemParameters];
    int on = 0;
    Toolbar_GetItemAttribute(toggle.Toolbar, toggle.Index, ToolbarItemAttr::Value, &on);
    if (!on) ClickItem(toggle);
    for (const auto &[item, label] :
         {std::pair{kMeasureSettingParameter, parameter}, std::pair{kMeasureSettingSignal, signal}}) {
        const int popup = record->MeasureSettingItemsCopy[item].PopupPanelHandle;
        const int index = RingEntryIndex(popup, 2, label);
        if (index < 0) return false;
        ChooseRingEntry(popup, 2, index);
    }
    return true;
}

void TypeValue(int panel, int control, const std::string &text) {
    QWidget *w = uiCtrlWidget(panel, control);
    if (!w) return;
    auto key = [&](int code, Qt::KeyboardModifiers mods, const QString &chars) {
        QKeyEvent press(QEvent::KeyPress, code, mods, chars), release(QEvent::KeyRelease, code, mods, chars);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    };
    key(Qt::Key_A, Qt::ControlModifier, QString());
    for (QChar c : QString::fromStdString(text)) {
        // The key that gives the character on a plain keyboard.
        int code = c.toUpper().unicode();
        if (c == '.') code = Qt::Key_Period;
        else if (c == '-') code = Qt::Key_Minus;
        else if (c == '+') code = Qt::Key_Plus;
        key(code, Qt::NoModifier, QString(c));
    }
    key(Qt::Key_Return, Qt::NoModifier, QString("\r"));
}

void ClickTableCell(int panel, int control, int row, int column, bool twice) {
    auto *t = qobject_cast<QTableWidget *>(uiCtrlWidget(panel, control));
    if (!t || row < 1 || column < 1) return;
    const QPoint at = t->visualRect(t->model()->index(row - 1, column - 1)).center();
    QWidget *viewport = t->viewport();
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    if (!twice) return;
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

int32_t OpenSimulatedCarrier(uint32_t *carrier, uint32_t *resourceManager) {
    ViSession rm = 0;
    const ViStatus opened = viOpenDefaultRM(&rm);
    if (resourceManager) *resourceManager = rm;
    if (opened != VI_SUCCESS) return opened;
    return viOpen(rm, "SIM0::1::INSTR", 0, 0, carrier);
}

}  // namespace test_support
