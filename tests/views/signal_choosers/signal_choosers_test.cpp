// The signal choosers of a main window built offscreen over a demonstration session with two
// modules: attach, detach, rename and recolour sequences over channel, file and formula signals in
// the three views, each checked against the entries that every chooser then holds; the lock ring,
// the pulse rings, the measurement rows and the busy refusals; the per-signal items of the menus
// used end to end through the toolbar buttons.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/measure_controls.h"
#include "framework/layout_tree.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/panel_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/plotting.h"
#include "views/signal_choosers.h"
#include "views/signal_slots.h"

namespace fs = std::filesystem;

namespace {

// The choosers in the order the snapshots list them.
enum Chooser {
    kAdd0,
    kAdd1,
    kAdd2,
    kTable0,
    kTable1,
    kSave,
    kLock0,
    kLock1,
    kMeasured,
    kReference,
    kPulse,
    kPulseReference,
    kCalibrated,
    kTested,
    kGeneratorData,
    kGenerator,
    kChooserCount
};
const char *const kChooserNames[kChooserCount] = {"add0",  "add1",   "add2",     "table0",    "table1", "save",
                                                  "lock0", "lock1",  "measured", "reference", "pulse",  "pulseRef",
                                                  "calib", "tested", "gnrData",  "generator"};

SignalRecord *AsSignal(void *data) {
    return CallbackDataTag(data) == kSignalRecordTag ? static_cast<SignalRecord *>(data) : nullptr;
}

class SignalChoosers : public ::testing::Test {
protected:
    SessionRecord *r = nullptr;
    std::deque<int> menuChoices;    // item ids the menu pop-ups answer with, in order
    std::deque<std::string> paths;  // answers of the file dialogs
    std::map<std::string, SignalRecord *> byName;

    void SetUp() override {
        SetPopupHook([this](const UiPopup &p) {
            UiPopupAnswer a;
            if (p.kind == UiPopupKind::Menu) {
                a.press = UiPopupAnswer::Button;
                a.button = 0;
                if (!menuChoices.empty()) a.button = menuChoices.front(), menuChoices.pop_front();
            } else if (p.kind == UiPopupKind::FileOpen || p.kind == UiPopupKind::FileSave) {
                if (!paths.empty()) a.path = paths.front(), paths.pop_front();
            }
            return a;
        });
        r = test_support::NewDemoPanel(0, 2, "zarvik-choosers-");
        ASSERT_NE(r, nullptr);
        ClearPopupHistory();
        const char *const channels[] = {"C1", "C2", "C3", "C4"};
        for (int k = 0; k < 4; ++k) byName[channels[k]] = &r->Signals[SignalTypeC][k];
        // File and formula signals that exist but are shown nowhere yet.
        for (const char *name : {"F1", "F2"}) {
            SignalRecord *s = CreateSignal(r, SignalTypeF, 0, "file.wfm", nullptr);
            ASSERT_NE(s, nullptr);
            s->File = &r->FileSources[s - &r->Signals[SignalTypeF][0]];
            byName[name] = s;
        }
        SignalRecord *m = CreateSignal(r, SignalTypeM, 0, "", nullptr);
        ASSERT_NE(m, nullptr);
        m->Formula = &r->FormulaRecords[0];
        byName["M1"] = m;
    }
    void TearDown() override {
        test_support::FreeDemoPanel(r);
        SetPopupHook({});
    }

    SignalRecord *S(const std::string &name) { return byName.at(name); }

    // "+v NAME" attaches, "-v NAME" detaches, "rename NAME NEW" renames (name and label, as the
    // slot's name field does) and updates the labels.
    void Run(const std::vector<std::string> &steps) {
        for (const std::string &step : steps) {
            std::istringstream in(step);
            std::string op, name;
            in >> op >> name;
            if (op == "rename") {
                std::string to;
                in >> to;
                SignalRecord *s = S(name);
                s->Name = to;
                s->Label = to + ": renamed";
                byName[to] = s;
                const int slot = FindSignalSlot(r, s->HomeView, s);
                ASSERT_GE(slot, 0) << step;
                UpdateSignalLabel(r, s->HomeView, slot);
                continue;
            }
            const int view = op[1] - '0';
            if (op[0] == '+') ASSERT_EQ(AttachSignal(r, view, S(name)), 0) << step;
            else DetachSignals(r, view, S(name));
        }
    }

    // A menu's signal entries: the text before ':' with '*' when checked.
    static std::string MenuText(int bar) {
        std::vector<int> ids;
        GetMenuBarItems(bar, 2, &ids);
        std::string out;
        for (int id : ids) {
            void *data = nullptr;
            GetMenuAttr(bar, id, MenuAttr::CallbackData, &data);
            if (!AsSignal(data)) continue;
            std::string name;
            int checked = 0;
            GetMenuAttr(bar, id, MenuAttr::ItemName, &name);
            GetMenuAttr(bar, id, MenuAttr::Checked, &checked);
            if (!out.empty()) out += ' ';
            out += name.substr(0, name.find(':')) + (checked ? "*" : "");
        }
        return out;
    }
    // A ring's entries after its first; its first entry must be the fixed one.
    static std::string RingText(int panel, int control, const char *first = "-") {
        int n = 0;
        if (GetNumRingItems(panel, control, &n) < 0 || n < 1) return "<no ring>";
        std::string label, out;
        GetRingItemLabel(panel, control, 0, &label);
        if (label != first) return "<first entry " + label + ">";
        for (int i = 1; i < n; ++i) {
            GetRingItemLabel(panel, control, i, &label);
            if (!out.empty()) out += ' ';
            out += label;
        }
        return out;
    }
    static std::string ItemRing(const ToolbarItemDesc &item, const char *first = "-") {
        return RingText(item.PopupPanelHandle, 2, first);
    }
    std::string Snapshot() {
        std::string text[kChooserCount];
        for (int v = 0; v < 3; ++v) text[kAdd0 + v] = MenuText(r->ViewRecords[v].ViewToolbar[2].MenuBarHandle);
        for (int v = 0; v < 2; ++v) {
            text[kTable0 + v] = MenuText(r->ViewRecords[v].CursorTableToolbar[1].MenuBarHandle);
            text[kLock0 + v] = ItemRing(r->ViewRecords[v].CursorMoveToolbar[8]);
        }
        text[kSave] = MenuText(r->ViewRecords[0].ViewToolbar[3].MenuBarHandle);
        text[kMeasured] = ItemRing(r->MeasureSettingItemsCopy[4]);
        text[kReference] = ItemRing(r->MeasureSettingItemsCopy[6]);
        text[kPulse] = ItemRing(r->PulseItems[2]);
        text[kPulseReference] = ItemRing(r->PulseExtraItemsCopy[8]);
        text[kCalibrated] = ItemRing(r->CalibrationItems[3]);
        text[kTested] = ItemRing(r->TestItems[2]);
        text[kGeneratorData] = RingText(r->GeneratorPanel, GNR_PADD);
        text[kGenerator] = ItemRing(r->GeneratorItems[2], " --");
        std::string out;
        for (int c = 0; c < kChooserCount; ++c) out += std::string(kChooserNames[c]) + ": " + text[c] + "\n";
        return out;
    }
    static std::string Expected(const std::vector<std::string> &text) {
        std::string out;
        for (int c = 0; c < kChooserCount; ++c) out += std::string(kChooserNames[c]) + ": " + text[c] + "\n";
        return out;
    }
    int Selected(const ToolbarItemDesc &item) {
        int index = -1;
        GetRingIndex(item.PopupPanelHandle, 2, &index);
        return index;
    }
    int Entry(const ToolbarItemDesc &item, const std::string &label) {
        int n = 0;
        GetNumRingItems(item.PopupPanelHandle, 2, &n);
        for (int i = 0; i < n; ++i) {
            std::string l;
            GetRingItemLabel(item.PopupPanelHandle, 2, i, &l);
            if (l == label) return i;
        }
        return -1;
    }
    // The menu entry of a signal (its own entries only, or anywhere in the bar).
    static int EntryOf(int bar, const SignalRecord *s, bool anywhere = false) {
        std::vector<int> ids;
        GetMenuBarItems(bar, anywhere ? 0 : 2, &ids);
        for (int id : ids) {
            void *data = nullptr;
            int kind = 0;
            GetMenuAttr(bar, id, MenuAttr::Kind, &kind);
            GetMenuAttr(bar, id, MenuAttr::CallbackData, &data);
            if (kind == 2 && AsSignal(data) == s) return id;
        }
        return 0;
    }
    static int Attr(int bar, int id, MenuAttr attr) {
        int v = -1;
        GetMenuAttr(bar, id, attr, &v);
        return v;
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const UiPopup &p : PopupHistory())
            if (p.kind == UiPopupKind::Message) texts.push_back(p.text);
        return texts;
    }
};

// ---- The entries of every chooser after attach, detach and rename sequences ----

struct SequenceCase {
    const char *what;
    std::vector<std::string> steps;
    std::vector<std::string> choosers;  // in Chooser order
};

const SequenceCase kSequences[] = {
    {"F2 attached after C1 and M1 goes between them everywhere",
     {"+0 C1", "+0 M1", "+0 F2", "+1 F2"},
     {"C1* F2* M1*", "C1 F2* M1", "C1 F2 M1", "C1* F2* M1*", "F2*", "C1 F2 M1", "C1 F2 M1", "F2", "C1 F2 M1",
      "C1 F2 M1", "C1 F2 M1", "C1 F2 M1", "C1", "C1", "C1 F2 M1", "Модуль 1"}},
    {"channel rings and modules stand in their own order, whatever the order of attaching",
     {"+0 C3", "+0 F1", "+0 C2", "+0 C1"},
     {"C1* C2* C3* F1*", "C1 C2 C3 F1", "C1 C2 C3 F1", "C1* C2* C3* F1*", "", "C1 C2 C3 F1", "C1 C2 C3 F1", "",
      "C1 C2 C3 F1", "C1 C2 C3 F1", "C1 C2 C3 F1", "C1 C2 C3 F1", "C1 C2 C3", "C1 C2 C3", "C1 C2 C3 F1",
      "Модуль 1 Модуль 2"}},
    {"a signal detached from another view leaves that view's menus and lock ring only",
     {"+0 F1", "+0 M1", "+1 F1", "+1 M1", "-1 F1"},
     {"F1* M1*", "F1 M1*", "F1 M1", "F1* M1*", "M1*", "F1 M1", "F1 M1", "M1", "F1 M1", "F1 M1", "F1 M1", "F1 M1", "",
      "", "F1 M1", ""}},
    {"a signal taken from its home view leaves every chooser",
     {"+0 C1", "+0 F1", "+1 F1", "+2 F1", "-0 F1"},
     {"C1*", "C1", "C1", "C1*", "", "C1", "C1", "", "C1", "C1", "C1", "C1", "C1", "C1", "C1", "Модуль 1"}},
    {"one channel of a module switched off keeps the module offered",
     {"+0 C1", "+0 C2", "-0 C1"},
     {"C2*", "C2", "C2", "C2*", "", "C2", "C2", "", "C2", "C2", "C2", "C2", "C2", "C2", "C2", "Модуль 1"}},
    {"the second channel switched off takes the module out",
     {"+0 C1", "+0 C2", "-0 C1", "-0 C2"},
     {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
    {"a channel switched on again comes back everywhere",
     {"+0 C1", "-0 C1", "+0 C1"},
     {"C1*", "C1", "C1", "C1*", "", "C1", "C1", "", "C1", "C1", "C1", "C1", "C1", "C1", "C1", "Модуль 1"}},
    {"a rename changes that signal's entries only",
     {"+0 C1", "+0 F1", "+0 M1", "+1 F1", "rename F1 Z9"},
     {"C1* Z9* M1*", "C1 Z9* M1", "C1 Z9 M1", "C1* Z9* M1*", "Z9*", "C1 Z9 M1", "C1 Z9 M1", "Z9", "C1 Z9 M1",
      "C1 Z9 M1", "C1 Z9 M1", "C1 Z9 M1", "C1", "C1", "C1 Z9 M1", "Модуль 1"}},
};

TEST_F(SignalChoosers, EveryChooserHoldsWhatTheSequenceLeaves) {
    for (const SequenceCase &c : kSequences) {
        SCOPED_TRACE(c.what);
        for (int v = 0; v < 3; ++v) DetachSignals(r, v, nullptr);
        // The records of this fixture come back for the next sequence.
        byName["F1"]->Name = "F1", byName["F1"]->Label = "F1: file.wfm";
        for (const char *name : {"F1", "F2", "M1"})
            if (SignalOfIdentity(r, SignalIdentity(r, byName[name])) == nullptr) {
                const int type = byName[name]->Type;
                SignalRecord *s = CreateSignal(r, type, 0, type == SignalTypeF ? "file.wfm" : "", nullptr);
                ASSERT_EQ(s, byName[name]);
                if (type == SignalTypeF) s->File = &r->FileSources[s - &r->Signals[SignalTypeF][0]];
                else s->Formula = &r->FormulaRecords[0];
            }
        ASSERT_EQ(Snapshot(), Expected(std::vector<std::string>(kChooserCount)));
        Run(c.steps);
        EXPECT_EQ(Snapshot(), Expected(c.choosers));
    }
}

TEST_F(SignalChoosers, ChannelEntriesUnderAddARealSignalFollowTheirChannel) {
    const int bar = r->ViewRecords[0].ViewToolbar[2].MenuBarHandle;
    SignalRecord *c1 = S("C1");
    const int channelEntry = EntryOf(bar, c1, true);  // the first is the submenu's
    ASSERT_GT(channelEntry, 0);
    EXPECT_EQ(Attr(bar, channelEntry, MenuAttr::Checked), 0);
    Run({"+0 C1"});
    EXPECT_EQ(Attr(bar, channelEntry, MenuAttr::Checked), 1);
    EXPECT_EQ(Attr(bar, EntryOf(bar, c1), MenuAttr::Checked), 1);
    Run({"-0 C1"});
    // The submenu's entry stays, unchecked; the menu's own entry goes.
    EXPECT_EQ(Attr(bar, channelEntry, MenuAttr::Checked), 0);
    EXPECT_EQ(EntryOf(bar, c1), 0);
}

TEST_F(SignalChoosers, SaveAllIsOfferedWhileViewZeroShowsASignal) {
    const int bar = r->ViewRecords[0].ViewToolbar[3].MenuBarHandle;
    EXPECT_EQ(Attr(bar, MSAVE_CH_ALL, MenuAttr::Dimmed), 1);
    Run({"+0 F1"});
    EXPECT_EQ(Attr(bar, MSAVE_CH_ALL, MenuAttr::Dimmed), 0);
    Run({"+0 C2"});
    Run({"-0 F1"});
    EXPECT_EQ(Attr(bar, MSAVE_CH_ALL, MenuAttr::Dimmed), 0);
    Run({"-0 C2"});
    EXPECT_EQ(Attr(bar, MSAVE_CH_ALL, MenuAttr::Dimmed), 1);
}

TEST_F(SignalChoosers, ARenameRelabelsTheCursorTablesAndTheMeasurementRows) {
    Run({"+0 C1", "+0 F1", "+1 F1"});
    InsertTableRows(r->MeasurePanel, MSR_TABLE, -1, 2);
    r->MeasureRows[0][1].Signal = S("F1");
    r->MeasureRows[0][2].Signal = S("C1");
    r->MeasureRows[0][2].ReferenceSignal = S("F1");
    Run({"rename F1 Z9"});
    EXPECT_EQ(test_support::CursorTableRows(r, 0), (std::vector<std::string>{"C1", "Z9"}));
    EXPECT_EQ(test_support::CursorTableRows(r, 1), (std::vector<std::string>{"Z9"}));
    std::string cell;
    GetTableCellValue(r->MeasurePanel, MSR_TABLE, 1, 2, &cell);
    EXPECT_EQ(cell, "Z9");
    GetTableCellValue(r->MeasurePanel, MSR_TABLE, 2, 2, &cell);
    EXPECT_EQ(cell, "C1(Z9)");
    // The menus carry the whole label.
    std::string text;
    GetMenuAttr(r->ViewRecords[0].ViewToolbar[2].MenuBarHandle,
                EntryOf(r->ViewRecords[0].ViewToolbar[2].MenuBarHandle, S("Z9")), MenuAttr::ItemName, &text);
    EXPECT_EQ(text, "Z9: renamed");
}

TEST_F(SignalChoosers, EachSlotShowsItsSignalsNameAndColour) {
    Run({"+0 C1", "+0 F1", "+1 F1"});
    SignalRecord *f1 = S("F1");
    f1->Colour = 0x123456;
    UpdateSignalLabel(r, 1, FindSignalSlot(r, 1, f1), 1);
    for (int v : {0, 1}) {
        const ViewRecord &view = r->ViewRecords[v];
        const SignalSlot &slot = view.Slots[FindSignalSlot(r, v, f1)];
        std::string label;
        int colour = 0, back = 0, box = 0;
        GetCtrlAttr(view.GraphPanel, slot.RowButton, CtrlAttr::LabelText, &label);
        GetCtrlAttr(view.GraphPanel, slot.RowButton, CtrlAttr::LabelColor, &colour);
        GetCtrlAttr(view.GraphPanel, slot.Splitter, CtrlAttr::TextBackColor, &back);
        Toolbar_GetItemAttribute(slot.Toolbar[1].Toolbar, slot.Toolbar[1].Index, ToolbarItemAttr::Value, &box);
        EXPECT_EQ(label, "F1") << v;
        EXPECT_EQ(colour, 0x123456) << v;
        EXPECT_EQ(back, 0x123456) << v;
        EXPECT_EQ(box, 0x123456) << v;
    }
    // A channel's button on the control panel: its colour on, a paler one off.
    SignalRecord *c1 = S("C1");
    int on = 0, off = 0;
    GetCtrlAttr(r->ControlPanel, c1->ControlButton, CtrlAttr::OnColor, &on);
    GetCtrlAttr(r->ControlPanel, c1->ControlButton, CtrlAttr::OffColor, &off);
    EXPECT_EQ(on, int(c1->Colour));
    EXPECT_EQ(off, int(c1->Colour | 0xC0C0C0));
    // The cursor table's row label takes the colour too.
    int rowColour = 0;
    GetTableRowAttr(r->ViewRecords[0].CursorTablePanel, PCR_TABY, 2, RowAttr::LabelColor, &rowColour);
    EXPECT_EQ(rowColour, 0x123456);
}

// ---- Selections that follow their signals ----

TEST_F(SignalChoosers, TheLockRingFollowsItsViewAndFreesItsCursor) {
    Run({"+0 F1", "+0 M1", "+1 F1", "+1 M1"});
    ViewRecord &spectrum = r->ViewRecords[1];
    const ToolbarItemDesc &lock = spectrum.CursorMoveToolbar[8];
    test_support::ChooseRingEntry(lock.PopupPanelHandle, 2, Entry(lock, "F1"));
    EXPECT_EQ(spectrum.Cursors[0].Slot, FindSignalSlot(r, 1, S("F1")));
    EXPECT_EQ(spectrum.Cursors[0].Binding, 2);  // peaks of the spectrum
    EXPECT_EQ(Attr(spectrum.CursorMoveToolbar[2].MenuBarHandle, MCR_MENU_3, MenuAttr::Checked), 1);
    // A choice of a signal the view does not show binds nothing and shows "-".
    Run({"-1 F1"});
    EXPECT_EQ(Selected(lock), 0);
    EXPECT_EQ(spectrum.Cursors[0].Slot, -1);
    test_support::ChooseRingEntry(lock.PopupPanelHandle, 2, Entry(lock, "M1"));
    EXPECT_EQ(spectrum.Cursors[0].Slot, FindSignalSlot(r, 1, S("M1")));
    test_support::ChooseRingEntry(lock.PopupPanelHandle, 2, 0);
    EXPECT_EQ(spectrum.Cursors[0].Slot, -1);
    EXPECT_EQ(spectrum.Cursors[0].Binding, 0);
    // The oscillogram binds to the signal's points.
    const ToolbarItemDesc &lock0 = r->ViewRecords[0].CursorMoveToolbar[8];
    test_support::ChooseRingEntry(lock0.PopupPanelHandle, 2, Entry(lock0, "M1"));
    EXPECT_EQ(r->ViewRecords[0].Cursors[0].Binding, 1);
    EXPECT_EQ(r->ViewRecords[0].Cursors[0].Slot, FindSignalSlot(r, 0, S("M1")));
}

TEST_F(SignalChoosers, RemovedSignalsLeaveNoSelectionBehind) {
    Run({"+0 C1", "+0 C2", "+0 F1", "+0 F2"});
    const ToolbarItemDesc &pulse = r->PulseItems[2], &reference = r->PulseExtraItemsCopy[8];
    const ToolbarItemDesc &calibrated = r->CalibrationItems[3], &tested = r->TestItems[2];
    test_support::ChooseRingEntry(pulse.PopupPanelHandle, 2, Entry(pulse, "F1"));
    test_support::ChooseRingEntry(reference.PopupPanelHandle, 2, Entry(reference, "F2"));
    test_support::ChooseRingEntry(calibrated.PopupPanelHandle, 2, Entry(calibrated, "C2"));
    test_support::ChooseRingEntry(tested.PopupPanelHandle, 2, Entry(tested, "C2"));
    EXPECT_EQ(r->PulseRegion.Signal, S("F1"));
    EXPECT_EQ(S("F1")->ViewRow[4], FindSignalSlot(r, 0, S("F1")) + 1);
    EXPECT_EQ(r->PulseReference, S("F2"));
    EXPECT_EQ(r->CurrentChannelSignal, S("C2"));
    EXPECT_EQ(r->SelfTestSignal, S("C2"));
    Run({"-0 F2", "-0 C2"});
    EXPECT_EQ(Selected(reference), 0);
    EXPECT_EQ(r->PulseReference, nullptr);
    EXPECT_EQ(Selected(calibrated), 0);
    EXPECT_EQ(r->CurrentChannelSignal, nullptr);
    EXPECT_EQ(Selected(tested), 0);
    EXPECT_EQ(r->SelfTestSignal, nullptr);
    // The pulse signal kept its choice; its entry moved with the removal of the one before it.
    EXPECT_EQ(Selected(pulse), Entry(pulse, "F1"));
    EXPECT_EQ(r->PulseRegion.Signal, S("F1"));
    Run({"-0 F1"});
    EXPECT_EQ(Selected(pulse), 0);
    EXPECT_EQ(r->PulseRegion.Signal, nullptr);
}

TEST_F(SignalChoosers, AnotherPulseSignalTakesTheMarksAndRecordsOfTheLast) {
    Run({"+0 F1", "+0 F2"});
    SignalRecord *f1 = S("F1");
    const ToolbarItemDesc &pulse = r->PulseItems[2];
    test_support::ChooseRingEntry(pulse.PopupPanelHandle, 2, Entry(pulse, "F1"));
    f1->Pulses = static_cast<PulseRecord *>(std::malloc(64));
    f1->PulseCount = 1;
    ViewRecord &v = r->ViewRecords[0];
    const double x[2] = {0, 1e-7}, y[2] = {0, 0.1};
    int32_t &marks = v.Slots[FindSignalSlot(r, 0, f1)].Plots[kPlotPulsePoints].Handle;
    marks = PlotXY(v.GraphPanel, GP_GRAPH, x, y, 2, 0, 0, 0, 1, 0xFFFFFF);
    ASSERT_GT(marks, 0);
    test_support::ChooseRingEntry(pulse.PopupPanelHandle, 2, Entry(pulse, "F2"));
    EXPECT_EQ(r->PulseRegion.Signal, S("F2"));
    EXPECT_EQ(f1->Pulses, nullptr);
    EXPECT_EQ(f1->PulseCount, 0);
    EXPECT_EQ(marks, 0);
}

TEST_F(SignalChoosers, RowsThatLoseTheirSignalStartAgain) {
    Run({"+0 C1", "+0 F1"});
    const int panel = r->MeasurePanel;
    InsertTableRows(panel, MSR_TABLE, -1, 3);
    MeasureRow *rows = r->MeasureRows[0];
    rows[1].Signal = S("F1");
    rows[2].Signal = S("C1"), rows[2].ReferenceSignal = S("F1");
    rows[3].Signal = S("C1");
    for (int k = 1; k <= 3; ++k) {
        rows[k].Average = 2.0;
        ShowMeasureRowSignals(r, k);
        SetTableCellValue(panel, MSR_TABLE, k, 3, "2.0");
        SetTableCellValue(panel, MSR_TABLE, k, 4, "2.0");
        SetTableCellValue(panel, MSR_TABLE, k, 7, 4);
    }
    Run({"-0 F1"});
    auto cell = [&](int row, int column) {
        std::string t;
        GetTableCellValue(panel, MSR_TABLE, row, column, &t);
        return t;
    };
    EXPECT_EQ(rows[1].Signal, nullptr);
    EXPECT_EQ(rows[2].ReferenceSignal, nullptr);
    EXPECT_EQ(rows[2].Signal, S("C1"));
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cell(k, 3), "-");
        EXPECT_EQ(cell(k, 4), "-");
        EXPECT_EQ(cell(k, 7), "0");
        EXPECT_EQ(rows[k].Average, 0.0);
    }
    EXPECT_EQ(cell(1, 2), "");
    EXPECT_EQ(cell(2, 2), "C1");
    // The last row kept its signal and its results.
    EXPECT_EQ(cell(3, 2), "C1");
    EXPECT_EQ(cell(3, 3), "2.0");
    EXPECT_EQ(rows[3].Average, 2.0);
}

TEST_F(SignalChoosers, GeneratorDataComesFromAViewZeroSignalWithinItsBounds) {
    Run({"+0 F1"});
    SignalRecord *f1 = S("F1");
    SampleStore &store = f1->Stores[0];
    for (int k = 0; k < 1024; ++k) store.Buffer[k] = 0.001 * k;
    store.Points = 1024, store.Step = 1e-9, store.Span = 1024e-9, store.Complete = 1;
    const int gnr = r->GeneratorPanel;
    int tableRows = 0;
    GetNumTableRows(gnr, GNR_TABLE, &tableRows);
    InsertTableRows(gnr, GNR_TABLE, -1, 8 - tableRows);  // the table holds 8 rows
    for (unsigned wanted : {5u, 1000u}) {
        for (int row = 1; row <= 8; ++row) SetTableCellValue(gnr, GNR_TABLE, row, 1, -1.0);
        SetCtrlValue(gnr, GNR_N, wanted);
        int index = -1;
        ASSERT_TRUE(FindSignalListIndex(r, gnr, GNR_PADD, f1, &index, nullptr));
        test_support::ChooseRingEntry(gnr, GNR_PADD, index);
        for (int row = 1; row <= 8; ++row) {
            double v = 0;
            GetTableCellValue(gnr, GNR_TABLE, row, 1, &v);
            EXPECT_DOUBLE_EQ(v, row <= int(wanted) ? 0.001 * (row - 1) : -1.0) << wanted << " " << row;
        }
    }
    // A signal without a complete record changes nothing.
    store.Complete = 0;
    SetTableCellValue(gnr, GNR_TABLE, 1, 1, 7.0);
    test_support::ChooseRingEntry(gnr, GNR_PADD, 0);
    test_support::ChooseRingEntry(gnr, GNR_PADD, 1);
    double v = 0;
    GetTableCellValue(gnr, GNR_TABLE, 1, 1, &v);
    EXPECT_EQ(v, 7.0);
}

// ---- While busy ----

TEST_F(SignalChoosers, BusyPanelsKeepTheirSignalsAndSayWhy) {
    Run({"+0 F1", "+0 F2"});
    const ToolbarItemDesc &pulse = r->PulseItems[2];
    test_support::ChooseRingEntry(pulse.PopupPanelHandle, 2, Entry(pulse, "F1"));
    const int addBar = r->ViewRecords[0].ViewToolbar[2].MenuBarHandle;
    TimebaseRecord &tb = r->Config.Timebases[0];
    r->RunLoopActive = 1;
    ClearPopupHistory();
    // A pulse choice returns to the pulse signal.
    test_support::ChooseRingEntry(pulse.PopupPanelHandle, 2, Entry(pulse, "F2"));
    EXPECT_EQ(Selected(pulse), Entry(pulse, "F1"));
    EXPECT_EQ(r->PulseRegion.Signal, S("F1"));
    // The add menu: a signal's entry, a formula signal, a file and "remove all".
    for (int item : {EntryOf(addBar, S("F2")), EntryOf(addBar, S("C1"), true), int(MADD_CH_OS), int(MADD_CH_FL),
                     int(MADD_CH_DEL)}) {
        menuChoices.push_back(item);
        test_support::ClickItem(r->ViewRecords[0].ViewToolbar[2]);
    }
    EXPECT_EQ(test_support::SlotNames(r, 0), (std::vector<std::string>{"F1", "F2"}));
    EXPECT_EQ(Attr(addBar, EntryOf(addBar, S("F2")), MenuAttr::Checked), 1);
    EXPECT_EQ(Attr(addBar, EntryOf(addBar, S("C1"), true), MenuAttr::Checked), 0);
    EXPECT_EQ(tb.Points, 1024u);
    const std::string pulseBusy = "Панель занята. Остановите выполняемую операцию, чтобы выбрать другой сигнал.";
    const std::string signalBusy =
        "Панель занята. Остановите выполняемую операцию, чтобы добавить, удалить или загрузить сигнал.";
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{pulseBusy, signalBusy, signalBusy, signalBusy, signalBusy, signalBusy}));
    // Idle again, the same entry works.
    r->RunLoopActive = 0;
    test_support::ChooseRingEntry(pulse.PopupPanelHandle, 2, Entry(pulse, "F2"));
    EXPECT_EQ(r->PulseRegion.Signal, S("F2"));
}

// ---- The per-signal items used through the toolbar buttons ----

TEST_F(SignalChoosers, ASignalSavedThroughItsEntryReadsBackTheSame) {
    Run({"+0 C1", "+0 C2"});
    const TimebaseRecord &tb = r->Config.Timebases[0];
    for (const char *name : {"C1", "C2"}) {
        SampleStore &store = S(name)->Stores[0];
        for (uint32_t k = 0; k < tb.Points; ++k) store.Buffer[k] = (name[1] - '0') * 0.5 + 1e-3 * (k % 97);
        store.Points = tb.Points, store.Step = tb.SampleInterval, store.Span = tb.Points * tb.SampleInterval;
        store.Complete = 1;
    }
    const int saveBar = r->ViewRecords[0].ViewToolbar[3].MenuBarHandle;
    const int addBar = r->ViewRecords[0].ViewToolbar[2].MenuBarHandle;
    const fs::path one = fs::path(r->WorkingDirectory) / "c2.wfm", all = fs::path(r->WorkingDirectory) / "all.wfm";
    menuChoices.push_back(EntryOf(saveBar, S("C2")));
    paths.push_back(one.string());
    test_support::ClickItem(r->ViewRecords[0].ViewToolbar[3]);
    menuChoices.push_back(MSAVE_CH_ALL);
    paths.push_back(all.string());
    test_support::ClickItem(r->ViewRecords[0].ViewToolbar[3]);
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(fs::file_size(one), 20u + 28u + 8u * 1024u);
    ASSERT_EQ(fs::file_size(all), 20u + 2u * (28u + 8u * 1024u));

    for (const fs::path &file : {one, all}) {
        menuChoices.push_back(MADD_CH_FL);
        paths.push_back(file.string());
        test_support::ClickItem(r->ViewRecords[0].ViewToolbar[2]);
    }
    EXPECT_TRUE(Messages().empty());
    // F1 from the first file, F3 and F4 from the second (F1 and F2 of the fixture are taken).
    const std::vector<std::string> names = test_support::SlotNames(r, 0);
    ASSERT_EQ(names, (std::vector<std::string>{"C1", "C2", "F3", "F4", "F5"}));
    const SignalRecord *back[3] = {r->ViewRecords[0].Slots[2].Signal, r->ViewRecords[0].Slots[3].Signal,
                                   r->ViewRecords[0].Slots[4].Signal};
    const SignalRecord *from[3] = {S("C2"), S("C1"), S("C2")};
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(back[k]->Stores[0].Complete, 1) << k;
        for (uint32_t i = 0; i < tb.Points; i += 31)
            EXPECT_EQ(back[k]->Stores[0].Buffer[i], from[k]->Stores[0].Buffer[i]);
        EXPECT_EQ(back[k]->Colour, from[k]->Colour) << k;
    }
    // The loaded signals are offered like the others.
    EXPECT_NE(EntryOf(saveBar, back[0]), 0);
    EXPECT_NE(EntryOf(addBar, back[2]), 0);
}

TEST_F(SignalChoosers, TheCursorTableMenuListsAndUnlistsItsSignals) {
    Run({"+0 C1", "+0 F1", "+1 F1"});
    const ToolbarItemDesc &item = r->ViewRecords[0].CursorTableToolbar[1];
    const int bar = item.MenuBarHandle;
    menuChoices.push_back(EntryOf(bar, S("F1")));
    test_support::ClickItem(item);
    EXPECT_EQ(test_support::CursorTableRows(r, 0), std::vector<std::string>{"C1"});
    EXPECT_EQ(MenuText(bar), "C1* F1");
    menuChoices.push_back(EntryOf(bar, S("F1")));
    test_support::ClickItem(item);
    EXPECT_EQ(test_support::CursorTableRows(r, 0), (std::vector<std::string>{"C1", "F1"}));
    EXPECT_EQ(MenuText(bar), "C1* F1*");
    // The spectrum's menu is its own.
    EXPECT_EQ(MenuText(r->ViewRecords[1].CursorTableToolbar[1].MenuBarHandle), "F1*");
}

TEST_F(SignalChoosers, RemoveAllTakesTheTracesAndLabelsOffTheGraphAtOnce) {
    menuChoices.push_back(EntryOf(r->ViewRecords[0].ViewToolbar[2].MenuBarHandle, S("C1"), true));
    test_support::ClickItem(r->ViewRecords[0].ViewToolbar[2]);  // C1 from "add a real signal"
    ASSERT_EQ(test_support::SlotNames(r, 0), std::vector<std::string>{"C1"});
    SampleStore &store = S("C1")->Stores[0];
    for (int k = 0; k < 1024; ++k) store.Buffer[k] = (k % 64) < 32 ? 1.0 : -1.0;
    store.Points = 1024, store.Step = 1e-9, store.Span = 1024e-9, store.Complete = 1;
    RedrawView(r, 0, nullptr);
    const ViewRecord &v = r->ViewRecords[0];
    QWidget *graph = uiCtrlWidget(v.GraphPanel, GP_GRAPH);
    ASSERT_NE(graph, nullptr);
    // What the screen shows (not a fresh painting of the widget): pending paints are done first.
    auto tracePixels = [&] {
        ProcessSystemEvents();
        QWidget *window = graph->window();
        const QPoint at = graph->mapTo(window, QPoint(0, 0));
        const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(window->winId(), at.x(), at.y(), graph->width(), graph->height())
                                 .toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (S("C1")->Colour & 0xFFFFFF);
        return n;
    };
    ASSERT_GT(tracePixels(), 50);
    menuChoices.push_back(MADD_CH_DEL);
    test_support::ClickItem(r->ViewRecords[0].ViewToolbar[2]);
    EXPECT_EQ(v.SlotCount, 0);
    EXPECT_EQ(tracePixels(), 0);
}

// A picture for a person to look at: the oscillogram's cursor panes, the lock ring on a signal, in
// both languages (written beside the test).
TEST_F(SignalChoosers, PicturesOfTheCursorPanesWithTheirRings) {
    for (int english : {0, 1}) {
        test_support::FreeDemoPanel(r);
        r = test_support::NewDemoPanel(english, 2, "zarvik-choosers-");
        ASSERT_NE(r, nullptr);
        SetPanelSize(r->MainPanel, 900, 1400);
        r->LayoutRoot->Height = 900;
        r->LayoutRoot->Width = 1400;
        bp_Layout(r->LayoutRoot);
        for (int k = 0; k < 3; ++k) ASSERT_EQ(AttachSignal(r, 0, &r->Signals[SignalTypeC][k]), 0);
        ViewRecord &v = r->ViewRecords[0];
        bp_ShowPanel(v.CursorPaneNode);
        bp_ShowPanel(v.CursorMovePaneNode);
        const ToolbarItemDesc &lock = v.CursorMoveToolbar[8];
        test_support::ChooseRingEntry(lock.PopupPanelHandle, 2, 2);
        EXPECT_EQ(v.Cursors[0].Slot, 1);
        ProcessSystemEvents();
        const std::string file = std::string("cursor_panes_") + (english ? "en" : "ru") + ".png";
        EXPECT_EQ(SavePanelImage(r->MainPanel, file.c_str()), 0) << file;
    }
}

}  // namespace
