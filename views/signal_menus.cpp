// The menus that move signals: "Save signal" of the oscillogram (signals to a ".wfm" file), "Add
// signal" of every view (file and formula signals, choosing and removing signals) and the signal
// menu of each view's cursor readout table (which signals have a row).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/later_routines.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/run_loop.h"
#include "views/sample_store.h"
#include "views/signal_file.h"
#include "views/signal_slots.h"
#include "views/timebase_tables.h"
// Last: its Qt headers define a macro of a name the headers above use.
#include "platform/ui/graph/graph.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kSignalFileFilter = "*.wfm";
constexpr const char *kSaveTitle = "Сохранить сигнал";
constexpr const char *kOpenTitle = "Открыть сигнал";

SignalRecord *AsSignal(void *data) {
    return CallbackDataTag(data) == kSignalRecordTag ? static_cast<SignalRecord *>(data) : nullptr;
}

SessionRecord *SessionOf(void *data, int menuBar, int panel) {
    if (SignalRecord *s = AsSignal(data)) return s->Session;
    return GetSessionFromMenuBar(data, menuBar, panel);
}

bool HoldsBar(const ToolbarItemDesc *items, int count, int menuBar) {
    for (int k = 0; k < count; ++k)
        if (items[k].MenuBarHandle == menuBar) return true;
    return false;
}

// The view whose view toolbar holds the menu bar, else -1.
int ViewOfToolbarMenu(const SessionRecord *r, int menuBar) {
    if (menuBar <= 0) return -1;
    for (int v = 0; v < kViewCount; ++v)
        if (HoldsBar(r->ViewRecords[v].ViewToolbar, 20, menuBar)) return v;
    return -1;
}

// The view whose cursor-table toolbar holds the menu bar, else -1.
int ViewOfCursorTableMenu(const SessionRecord *r, int menuBar) {
    if (menuBar <= 0) return -1;
    for (int v = 0; v < kViewCount; ++v)
        if (HoldsBar(r->ViewRecords[v].CursorTableToolbar, 20, menuBar)) return v;
    return -1;
}

// Failing the toolbars, the view whose graph panel or cursor pane the event came from.
int ViewOfPanel(const SessionRecord *r, int panel) {
    if (panel <= 0) return -1;
    for (int v = 0; v < kViewCount; ++v) {
        const ViewRecord &view = r->ViewRecords[v];
        if (view.GraphPanel == panel || view.CursorPane == panel || view.CursorTablePanel == panel) return v;
    }
    return -1;
}

int SlotOf(const SessionRecord *r, int view, const SignalRecord *signal) {
    const ViewRecord &v = r->ViewRecords[view];
    for (int k = 0; k < v.SlotCount; ++k)
        if (v.Slots[k].Signal == signal) return k;
    return -1;
}

int IndexOf(const SessionRecord *r, const SignalRecord *signal) {
    return static_cast<int>(signal - &r->Signals[signal->Type][0]);
}

// The items of the bar that stand for a signal, with that signal.
std::vector<std::pair<int, SignalRecord *>> SignalItems(int menuBar) {
    std::vector<std::pair<int, SignalRecord *>> items;
    std::vector<int> ids;
    if (GetMenuBarItems(menuBar, 0, &ids) < 0) return items;
    for (int id : ids) {
        int kind = 0;
        if (GetMenuAttr(menuBar, id, MenuAttr::Kind, &kind) < 0 || kind != 2) continue;
        void *data = nullptr;
        if (GetMenuAttr(menuBar, id, MenuAttr::CallbackData, &data) < 0) continue;
        if (SignalRecord *s = AsSignal(data)) items.emplace_back(id, s);
    }
    return items;
}

void CheckSignalItem(int menuBar, const SignalRecord *signal, int checked) {
    for (const auto &[id, s] : SignalItems(menuBar))
        if (s == signal) SetMenuAttr(menuBar, id, MenuAttr::Checked, checked);
}

// ---- Cursor readout rows ----
// One per chosen signal, in identity order; column 5 keeps the identity.

bool HasSignalRow(SessionRecord *r, int view, const SignalRecord *signal) {
    return CursorTableRowOf(r, view, signal) != 0;
}

void DeleteAllRows(SessionRecord *r, int view) {
    const int table = r->ViewRecords[view].CursorTablePanel;
    int rows = 0;
    if (table > 0 && GetNumTableRows(table, PCR_TABY, &rows) >= 0 && rows > 0) DeleteTableRows(table, PCR_TABY, 1, -1);
}

// What was taken out goes from the graph at once, also when nothing is left to draw there.
void RedrawAfterRemoval(SessionRecord *r, int view) {
    RedrawView(r, view, nullptr);
    const int panel = r->ViewRecords[view].GraphPanel;
    if (panel > 0) RefreshGraph(panel, GP_GRAPH);
}
void RedrawViews(SessionRecord *r) {
    for (int v = 0; v < kViewCount; ++v) RedrawAfterRemoval(r, v);
}

// ---- Signal files ----

void SaveSignals(SessionRecord *r, int view, int item, SignalRecord *chosen) {
    const ViewRecord &v = r->ViewRecords[view];
    if (v.SlotCount <= 0) return;
    std::string path;
    if (FileSavePopup(r->ProjectDirectory.c_str(), "", kSignalFileFilter, kSaveTitle, &path) == kFileNone ||
        path.empty()) {
        EndStage(r);
        return;
    }
    r->LastFilePath = path;
    const fs::path target(path);
    if (target.has_parent_path() && fs::is_directory(target.parent_path()))
        r->ProjectDirectory = target.parent_path().string();

    // Every block holds exactly the view's record: a signal without one is left out of "save all",
    // and a save of one such signal (or of nothing) writes nothing.
    const TimebaseRecord &tb = r->Config.Timebases[view];
    std::vector<const SignalRecord *> chosenSignals;
    if (item == MSAVE_CH_ALL && !chosen) {
        for (int k = 0; k < v.SlotCount; ++k)
            if (SignalHasRecord(v.Slots[k].Signal, static_cast<int32_t>(tb.Points), tb.SampleInterval))
                chosenSignals.push_back(v.Slots[k].Signal);
    } else if (chosen && SlotOf(r, view, chosen) >= 0 &&
               SignalHasRecord(chosen, static_cast<int32_t>(tb.Points), tb.SampleInterval)) {
        chosenSignals.push_back(chosen);
    }
    if (chosenSignals.empty() ||
        SaveSignalFile(r, path, chosenSignals, static_cast<int32_t>(tb.Points), tb.SampleInterval) != 0)
        ShowMessage(r, "%s", Text(r, "Ошибка записи данных", "Error writing data"));
    EndStage(r);
}

// Why a file was refused, in the panel's language.
std::string RefusalReason(SessionRecord *r, SignalFileOpen result, const SignalFileReader &reader) {
    const WfmHeader &h = reader.Header;
    char text[256];
    switch (result) {
    case SignalFileOpen::Empty: return Text(r, "файл пуст", "the file is empty");
    case SignalFileOpen::CannotOpen: return Text(r, "файл не открывается", "the file cannot be opened");
    case SignalFileOpen::Truncated:
        std::snprintf(text, sizeof text,
                      Text(r, "файл короче, чем указано в заголовке (%d сигн. по %d точек, а в файле %llu байт)",
                           "the file is shorter than its header says (%d signals of %d points, but %llu bytes)"),
                      h.BlockCount, h.Points, static_cast<unsigned long long>(reader.Size));
        return text;
    default: break;
    }
    switch (reader.Check) {
    case WfmHeaderCheck::TooShort: return Text(r, "файл короче заголовка", "the file is shorter than its header");
    case WfmHeaderCheck::NoBlocks: return Text(r, "в файле нет сигналов", "the file holds no signal");
    case WfmHeaderCheck::BadWidth:
        std::snprintf(text, sizeof text, Text(r, "неверный размер отсчёта: %d байт", "bad sample width: %d bytes"),
                      h.SampleWidth);
        return text;
    case WfmHeaderCheck::BadPoints:
        std::snprintf(text, sizeof text,
                      Text(r, "число точек %d не степень двойки от 1024 до %lld",
                           "the point count %d is not a power of two from 1024 to %lld"),
                      h.Points, static_cast<long long>(MaxRecordPointsFor(r->Config.RecordLengthDivisor)));
        return text;
    case WfmHeaderCheck::BadInterval:
        std::snprintf(text, sizeof text, Text(r, "неверный период дискретизации: %g с", "bad sample interval: %g s"),
                      h.SampleInterval);
        return text;
    default: return Text(r, "файл не распознан", "the file is not recognised");
    }
}

// The panel's text, then the file's name and the reason.
void ShowReadRefusal(SessionRecord *r, const char *panelText, const std::string &path, const std::string &reason) {
    ShowMessage(r, "%s\n%s: %s", panelText, fs::path(path).filename().string().c_str(), reason.c_str());
}

void ReadSignals(SessionRecord *r) {
    std::string path;
    if (FileOpenPopup(r->ProjectDirectory.c_str(), "", kSignalFileFilter, kOpenTitle, &path) == kFileNone ||
        path.empty())
        return;
    r->LastFilePath = path;
    SignalFileReader reader;
    const SignalFileOpen opened = OpenSignalFile(path, r->Config.RecordLengthDivisor, &reader);
    switch (opened) {
    case SignalFileOpen::Ok: break;
    case SignalFileOpen::Empty:
        ShowReadRefusal(r, Text(r, "Ошибка чтения данных", "Error data reading"), path,
                        RefusalReason(r, opened, reader));
        return;
    default:
        ShowReadRefusal(r, Text(r, "Ошибка чтения данных", "Error reading data"), path,
                        RefusalReason(r, opened, reader));
        return;
    }
    const WfmHeader &h = reader.Header;
    TimebaseRecord &tb = r->Config.Timebases[kViewOscillogram];
    if (static_cast<int64_t>(tb.Points) != h.Points || tb.SampleInterval != h.SampleInterval) {
        const int declined =
            r->LanguageFlag
                ? ConfirmParameterChange(r, kViewOscillogram,
                                         "     ВНИМАНИЕ!\nOpening file changes panel parametrs:\n  - %s\n  - %s\n\n"
                                         "Reading data continue?",
                                         h.Points * h.SampleInterval, h.SampleInterval)
                : ConfirmParameterChange(r, kViewOscillogram,
                                         "     ВНИМАНИЕ!\nОткрытие файла приведет к изменению параметров панели:\n"
                                         "  - %s\n  - %s\n\nПродолжить чтение данных?",
                                         h.Points * h.SampleInterval, h.SampleInterval);
        if (declined) return;
    }
    int attached = 0;
    for (int32_t block = 0; block < h.BlockCount; ++block) {
        SignalRecord *signal = CreateSignal(r, SignalTypeF, 0, path, nullptr);
        if (!signal) break;  // every file place is taken; CreateSignal has said so
        signal->File = &r->FileSources[IndexOf(r, signal)];
        const bool read = ReadSignalBlock(r, &reader, block, signal) != 0;
        const double range = signal->Range;
        if (!read || AttachSignal(r, kViewOscillogram, signal) != 0) {
            // Its memory buffer and any partly written swap files go with it.
            DeleteSignalStorage(r, signal);
            DeleteSignal(r, signal);
            char reason[128];
            std::snprintf(reason, sizeof reason, Text(r, "сигнал %d не прочитан", "signal %d could not be read"),
                          block + 1);
            ShowReadRefusal(r, Text(r, "Ошибка чтения данных", "Error reading data"), path, reason);
            break;
        }
        // Showing the slot applies the range index; the signal keeps the range it was saved with.
        signal->Range = range;
        SampleStore &store = signal->Stores[kStoreWaveform];
        store.Points = static_cast<uint32_t>(h.Points);
        store.Step = h.SampleInterval;
        store.Span = h.Points * h.SampleInterval;
        ++attached;
    }
    // The time base is the file's once one of its signals is shown.
    if (attached > 0) {
        tb.Points = static_cast<uint32_t>(h.Points);
        tb.SampleInterval = h.SampleInterval;
        ApplyTimebase(r);
    }
    RedrawView(r, kViewOscillogram, nullptr);
    EndStage(r);
}

// A signal's item of a view's "Add signal" menu: it goes out of the view when it is in it, else
// it comes in; the check mark shows where it ended up.
void ToggleSignalInView(SessionRecord *r, int view, int menuBar, SignalRecord *signal) {
    if (SlotOf(r, view, signal) >= 0) {
        DetachSignals(r, view, signal);
        RedrawViews(r);
    } else if (AttachSignal(r, view, signal) == 0) {
        RedrawView(r, view, signal);
    }
    CheckSignalItem(menuBar, signal, SlotOf(r, view, signal) >= 0 ? 1 : 0);
}

void AddFormulaSignal(SessionRecord *r) {
    SignalRecord *signal = CreateSignal(r, SignalTypeM, 0, "", nullptr);
    if (!signal) return;
    // The formula record of its own index, which no other formula signal uses.
    signal->Formula = &r->FormulaRecords[IndexOf(r, signal)];
    signal->StorageIndex = kStoreWaveform;
    if (AttachSignal(r, kViewOscillogram, signal) != 0) DeleteSignal(r, signal);
}

}  // namespace

void MSAVECallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = SessionOf(callbackData, menuBar, panel);
    if (!r) return;
    int view = ViewOfToolbarMenu(r, menuBar);
    if (view < 0) view = ViewOfPanel(r, panel);
    if (view < 0) view = kViewOscillogram;  // the save menu is the oscillogram's
    SaveSignals(r, view, menuItem, AsSignal(callbackData));
}

void MADDCallback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = SessionOf(callbackData, menuBar, panel);
    if (!r) return;
    int view = ViewOfToolbarMenu(r, menuBar);
    if (view < 0) view = ViewOfPanel(r, panel);
    if (view < 0) return;
    // Signals are added, removed and loaded only while the panel is idle; refused, nothing changes.
    SignalRecord *signal = AsSignal(callbackData);
    const bool changes =
        signal ||
        (view == kViewOscillogram && (menuItem == MADD_CH_OS || menuItem == MADD_CH_FL || menuItem == MADD_CH_DEL)) ||
        (view != kViewOscillogram && (menuItem == MADD1_CH_ALL || menuItem == MADD1_CH_CANCEL));
    if (changes && SignalChangeRefused(r)) return;
    if (signal) {
        ToggleSignalInView(r, view, menuBar, signal);
        return;
    }
    if (view == kViewOscillogram) {
        switch (menuItem) {
        case MADD_CH_OS: AddFormulaSignal(r); break;
        case MADD_CH_FL: ReadSignals(r); break;
        case MADD_CH_DEL:
            DetachSignals(r, kViewOscillogram, nullptr);
            RedrawViews(r);
            break;
        default: break;
        }
        return;
    }
    if (menuItem == MADD1_CH_ALL) {
        const ViewRecord &home = r->ViewRecords[kViewOscillogram];
        std::vector<SignalRecord *> shown;
        for (int k = 0; k < home.SlotCount; ++k) shown.push_back(home.Slots[k].Signal);
        for (SignalRecord *signal : shown) {
            if (!signal || SlotOf(r, view, signal) >= 0) continue;
            AttachSignal(r, view, signal);
            CheckSignalItem(menuBar, signal, SlotOf(r, view, signal) >= 0 ? 1 : 0);
        }
        RedrawView(r, view, nullptr);
    } else if (menuItem == MADD1_CH_CANCEL) {
        DetachSignals(r, view, nullptr);
        for (const auto &[id, s] : SignalItems(menuBar)) SetMenuAttr(menuBar, id, MenuAttr::Checked, 0);
        RedrawAfterRemoval(r, view);
    }
}

void MADD1Callback(int menuBar, int menuItem, void *callbackData, int panel) {
    SessionRecord *r = SessionOf(callbackData, menuBar, panel);
    if (!r) return;
    // The "Add signal" menus of the spectrum and histogram toolbars are the same menu bar.
    if (ViewOfToolbarMenu(r, menuBar) >= 0) {
        MADDCallback(menuBar, menuItem, callbackData, panel);
        return;
    }
    int view = ViewOfCursorTableMenu(r, menuBar);
    if (view < 0) view = ViewOfPanel(r, panel);
    if (view < 0) return;
    const ViewRecord &v = r->ViewRecords[view];
    if (v.SlotCount <= 0) return;
    if (SignalRecord *signal = AsSignal(callbackData)) {
        if (SlotOf(r, view, signal) < 0) return;
        if (HasSignalRow(r, view, signal)) DeleteCursorTableRows(r, view, signal);
        else InsertCursorTableRow(r, view, signal);
        CheckSignalItem(menuBar, signal, HasSignalRow(r, view, signal) ? 1 : 0);
    } else if (menuItem == MADD1_CH_ALL) {
        SetMenuAttr(menuBar, MADD1_CH_ALL, MenuAttr::Checked, 0);
        DeleteAllRows(r, view);
        for (int k = 0; k < v.SlotCount; ++k) {
            InsertCursorTableRow(r, view, v.Slots[k].Signal);
            CheckSignalItem(menuBar, v.Slots[k].Signal, 1);
        }
    } else if (menuItem == MADD1_CH_CANCEL) {
        SetMenuAttr(menuBar, MADD1_CH_CANCEL, MenuAttr::Checked, 0);
        DeleteAllRows(r, view);
        for (const auto &[id, s] : SignalItems(menuBar)) SetMenuAttr(menuBar, id, MenuAttr::Checked, 0);
    } else {
        return;
    }
    SizeCursorPane(r, view);
}
