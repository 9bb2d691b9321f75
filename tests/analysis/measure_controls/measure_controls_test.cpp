// The measurement pane of a main window built offscreen over a demonstration session with C1 and
// C2 in the oscillogram, driven through its toolbar buttons, its table, the rings and the fields of
// its parameter pane: adding, deleting and resetting rows, the parameter pane, the parameter
// choice, the signal choice, the number format and the segments, in Russian and in English.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/measure_controls.h"
#include "framework/layout_tree.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/panel_fixtures.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "views/graph_layout.h"
#include "views/signal_slots.h"

namespace {

// A value as a cell shows it with the default format and precision.
std::string Shown6(double v) { return FormatNumber(0, &v, 6, nullptr); }

class MeasureControls : public ::testing::Test {
protected:
    SessionRecord *r = nullptr;
    SignalRecord *c1 = nullptr, *c2 = nullptr;

    void Open(int english) {
        if (r) test_support::FreeDemoPanel(r);
        r = test_support::NewDemoPanel(english, 1, "zarvik-measure-controls-");
        ASSERT_NE(r, nullptr);
        // The instrument column with the measurement pane, as the main menu shows it.
        bp_ShowPanel(r->InstrumentColumnNode);
        c1 = &r->Signals[SignalTypeC][0];
        c2 = &r->Signals[SignalTypeC][1];
        for (SignalRecord *s : {c1, c2}) {
            ASSERT_EQ(AttachSignal(r, 0, s), 0);
            SampleStore &store = s->Stores[0];
            const double base = s == c1 ? 0.5 : -1.0;
            for (int k = 0; k < 1024; ++k) store.Buffer[k] = base + 0.25 * std::sin(2 * M_PI * k / 64.0);
            store.Points = 1024, store.Step = 1e-9, store.Span = 1024e-9, store.Complete = 1;
        }
        ClearPopupHistory();
    }
    void SetUp() override {
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        Open(0);
    }
    void TearDown() override {
        test_support::FreeDemoPanel(r);
        SetPopupHook({});
    }

    void Click(int item) { test_support::ClickItem(r->MeasureItems[item]); }
    ToolbarItemDesc &Setting(int item) { return r->MeasureSettingItemsCopy[item]; }
    int Popup(int item) { return Setting(item).PopupPanelHandle; }
    std::string Cell(int row, int column) {
        std::string t;
        GetTableCellValue(r->MeasurePanel, MSR_TABLE, row, column, &t);
        return t;
    }
    double Number(int row, int column) {
        double v = -1;
        GetTableCellValue(r->MeasurePanel, MSR_TABLE, row, column, &v);
        return v;
    }
    int Rows() {
        int n = -1;
        GetNumTableRows(r->MeasurePanel, MSR_TABLE, &n);
        return n;
    }
    bool Shown(int panel) {
        int v = 0;
        GetPanelAttr(panel, PanelAttr::Visible, &v);
        return v != 0;
    }
    bool ParameterPaneShown() { return Shown(r->MeasureParamPanel); }
    int Dimmed(int item) {
        const ToolbarItemDesc &d = r->MeasureItems[item];
        int v = -1;
        Toolbar_GetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Dimmed, &v);
        return v;
    }
    int ToggleOn() {
        const ToolbarItemDesc &d = r->MeasureItems[kMeasureItemParameters];
        int v = -1;
        Toolbar_GetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Value, &v);
        return v;
    }
    std::string Caption() {
        const ToolbarItemDesc &d = Setting(kMeasureSettingLabel);
        std::string text;
        Toolbar_GetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Label, &text);
        return text;
    }
    int RingIndexOf(int panel, const std::string &label) { return test_support::RingEntryIndex(panel, 2, label); }
    int RingIndex(int panel) {
        int i = -1;
        GetRingIndex(panel, 2, &i);
        return i;
    }
    void ChooseParameter(const std::string &label) {
        const int index = RingIndexOf(Popup(kMeasureSettingParameter), label);
        ASSERT_GE(index, 0) << label;
        test_support::ChooseRingEntry(Popup(kMeasureSettingParameter), 2, index);
    }
    void ChooseSignal(int item, const std::string &name) {
        const int index = name == "-" ? 0 : RingIndexOf(Popup(item), name);
        ASSERT_GE(index, 0) << name;
        test_support::ChooseRingEntry(Popup(item), 2, index);
    }
    // A measured row: Add below the active row, a parameter, a signal.
    void AddRow(const std::string &parameter, const std::string &signal) {
        Click(kMeasureItemAdd);
        if (!ToggleOn()) Click(kMeasureItemParameters);
        ChooseParameter(parameter);
        ChooseSignal(kMeasureSettingSignal, signal);
    }
    // Whether a setting item is shown (its flag and its toolbar agree).
    int ItemShown(int item) {
        const ToolbarItemDesc &d = Setting(item);
        int active = -1;
        Toolbar_GetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Active, &active);
        EXPECT_EQ(active, d.Active) << item;
        return active;
    }
    void ClickRow(int row, bool twice = false) {
        test_support::ClickTableCell(r->MeasurePanel, MSR_TABLE, row, 2, twice);
    }
};

TEST_F(MeasureControls, AddIntoAnEmptyTableStartsRowOneOnTheWholeRecord) {
    EXPECT_EQ(Dimmed(kMeasureItemDelete), 1);
    EXPECT_EQ(Dimmed(kMeasureItemReset), 1);
    EXPECT_EQ(Dimmed(kMeasureItemParameters), 1);
    Click(kMeasureItemAdd);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(r->CurrentMeasureRow, 1);
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(Cell(1, c), "-") << c;
    EXPECT_EQ(Number(1, 5), 0.0);
    EXPECT_NEAR(Number(1, 6), 1024e-9, 1e-18);
    EXPECT_EQ(Number(1, 7), 0);
    const MeasureRow &row = r->MeasureRows[0][1];
    EXPECT_EQ(row.RegionMode, 0);
    EXPECT_EQ(row.Signal, nullptr);
    EXPECT_EQ(row.Resistance, 50.0);
    EXPECT_EQ(row.ReferenceVoltage, 1.0);
    for (int item : {kMeasureItemDelete, kMeasureItemReset, kMeasureItemParameters}) EXPECT_EQ(Dimmed(item), 0);
    // The parameter pane waits for its toggle.
    EXPECT_FALSE(ParameterPaneShown());
    Click(kMeasureItemParameters);
    EXPECT_TRUE(ParameterPaneShown());
    EXPECT_EQ(Caption(), "Параметр  1");
    EXPECT_EQ(RingIndex(Popup(kMeasureSettingParameter)), 0);
    EXPECT_EQ(RingIndex(Popup(kMeasureSettingSignal)), 0);
    EXPECT_EQ(RingIndex(Popup(kMeasureSettingFormat)), 0);
    double precision = 0;
    GetCtrlValue(Popup(kMeasureSettingPrecision), 2, &precision);
    EXPECT_EQ(precision, 6);
    Click(kMeasureItemParameters);
    EXPECT_FALSE(ParameterPaneShown());
}

TEST_F(MeasureControls, AParameterAndASignalChosenAndMeasuredShowTheValue) {
    AddRow("Средн.знач,В", "C1");
    EXPECT_EQ(Cell(1, 1), "Средн.знач,В");
    EXPECT_EQ(Cell(1, 2), "C1");
    Click(kMeasureItemMeasure);
    EXPECT_EQ(Cell(1, 3), Shown6(0.5));
    EXPECT_EQ(Cell(1, 4), Shown6(0.5));
    EXPECT_EQ(Number(1, 7), 1);
    EXPECT_EQ(r->RunningFlag.load(), 0);
    EXPECT_TRUE(PopupHistory().empty());
}

TEST_F(MeasureControls, ARowAddedBetweenMeasuredRowsLeavesEachRowItsSettings) {
    AddRow("Средн.знач,В", "C1");
    AddRow("Макс.знач,В", "C2");
    Click(kMeasureItemMeasure);
    ASSERT_EQ(Cell(2, 3), Shown6(-0.75));
    // A new row below the first one.
    ClickRow(1);
    EXPECT_EQ(r->CurrentMeasureRow, 1);
    Click(kMeasureItemAdd);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(r->CurrentMeasureRow, 2);
    EXPECT_EQ(Cell(2, 1), "-");
    EXPECT_EQ(r->MeasureRows[0][2].Signal, nullptr);
    EXPECT_EQ(Cell(1, 1), "Средн.знач,В");
    EXPECT_EQ(r->MeasureRows[0][1].Signal, c1);
    EXPECT_EQ(Cell(3, 1), "Макс.знач,В");
    EXPECT_EQ(Cell(3, 2), "C2");
    EXPECT_EQ(Cell(3, 3), Shown6(-0.75));
    EXPECT_EQ(Number(3, 7), 1);
    EXPECT_EQ(r->MeasureRows[0][3].Signal, c2);
    EXPECT_EQ(r->MeasureRows[0][3].Average, -0.75);
    // Measured again, each row finds its own signal.
    Click(kMeasureItemMeasure);
    EXPECT_EQ(Cell(1, 3), Shown6(0.5));
    EXPECT_EQ(Cell(2, 3), "-");
    EXPECT_EQ(Cell(3, 3), Shown6(-0.75));
    // The row below a deleted row moves up with its settings.
    ClickRow(2);
    Click(kMeasureItemDelete);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(r->MeasureRows[0][2].Signal, c2);
    EXPECT_EQ(Cell(2, 1), "Макс.знач,В");
    EXPECT_EQ(r->CurrentMeasureRow, 1);
}

TEST_F(MeasureControls, TheTableHoldsThirtyRows) {
    for (int k = 0; k < 30; ++k) Click(kMeasureItemAdd);
    ASSERT_EQ(Rows(), 30);
    EXPECT_EQ(r->CurrentMeasureRow, 30);
    Click(kMeasureItemAdd);  // below row 30
    EXPECT_EQ(Rows(), 30);
    ClickRow(3);
    Click(kMeasureItemAdd);  // a full table
    EXPECT_EQ(Rows(), 30);
    EXPECT_EQ(r->CurrentMeasureRow, 3);
}

TEST_F(MeasureControls, DeletingTheLastRowPutsThePaneAway) {
    AddRow("Средн.знач,В", "C1");
    AddRow("Средн.знач,В", "C2");
    ASSERT_TRUE(ParameterPaneShown());
    Click(kMeasureItemDelete);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(r->CurrentMeasureRow, 1);
    EXPECT_TRUE(ParameterPaneShown());
    EXPECT_EQ(Caption(), "Параметр  1");
    EXPECT_EQ(RingIndex(Popup(kMeasureSettingSignal)), RingIndexOf(Popup(kMeasureSettingSignal), "C1"));
    Click(kMeasureItemDelete);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(r->CurrentMeasureRow, 0);
    EXPECT_FALSE(ParameterPaneShown());
    EXPECT_EQ(ToggleOn(), 0);
    for (int item : {kMeasureItemDelete, kMeasureItemReset, kMeasureItemParameters}) EXPECT_EQ(Dimmed(item), 1);
    // Nothing to act on now.
    Click(kMeasureItemReset);
    EXPECT_EQ(r->CurrentMeasureRow, 0);
}

TEST_F(MeasureControls, ResetStartsTheRowsAverageAgain) {
    AddRow("Средн.знач,В", "C1");
    Click(kMeasureItemMeasure);
    r->MeasureRows[0][1].RegionMode = 3;  // a typed segment, kept by the reset
    r->MeasureRows[0][1].From = 100e-9;
    r->MeasureRows[0][1].To = 164e-9;
    Click(kMeasureItemReset);
    EXPECT_EQ(Cell(1, 3), "-");
    EXPECT_EQ(Cell(1, 4), "-");
    EXPECT_EQ(Number(1, 7), 0);
    EXPECT_EQ(r->MeasureRows[0][1].Average, 0.0);
    EXPECT_NEAR(Number(1, 5), 100e-9, 1e-18);
    EXPECT_NEAR(Number(1, 6), 164e-9, 1e-18);
    EXPECT_EQ(Cell(1, 1), "Средн.знач,В");
    EXPECT_EQ(r->MeasureRows[0][1].Signal, c1);
}

TEST_F(MeasureControls, ClicksAndSelectionsOfTheTableChooseTheRow) {
    AddRow("Средн.знач,В", "C1");
    AddRow("Фаза,град.", "C2");
    ChooseSignal(kMeasureSettingReference, "C1");
    EXPECT_EQ(Cell(2, 2), "C2(C1)");
    Click(kMeasureItemParameters);  // off
    ASSERT_FALSE(ParameterPaneShown());
    // A click on a row switches the pane on for it.
    ClickRow(1);
    EXPECT_EQ(r->CurrentMeasureRow, 1);
    EXPECT_EQ(ToggleOn(), 1);
    EXPECT_TRUE(ParameterPaneShown());
    EXPECT_EQ(Caption(), "Параметр  1");
    EXPECT_EQ(RingIndex(Popup(kMeasureSettingSignal)), RingIndexOf(Popup(kMeasureSettingSignal), "C1"));
    EXPECT_EQ(ItemShown(kMeasureSettingReference), 0);
    // A double click on the second row shows its phase with its reference.
    ClickRow(2, true);
    EXPECT_EQ(r->CurrentMeasureRow, 2);
    EXPECT_EQ(Caption(), "Параметр  2");
    EXPECT_EQ(RingIndex(Popup(kMeasureSettingParameter)), RingIndexOf(Popup(kMeasureSettingParameter), "Фаза,град."));
    EXPECT_EQ(RingIndex(Popup(kMeasureSettingSignal)), RingIndexOf(Popup(kMeasureSettingSignal), "C2"));
    EXPECT_EQ(RingIndex(Popup(kMeasureSettingReference)), RingIndexOf(Popup(kMeasureSettingReference), "C1"));
    EXPECT_EQ(ItemShown(kMeasureSettingReference), 1);
    // A selection of both rows makes the top one current without a refresh.
    auto *table = qobject_cast<QTableWidget *>(uiCtrlWidget(r->MeasurePanel, MSR_TABLE));
    table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 3), true);
    EXPECT_EQ(r->CurrentMeasureRow, 1);
    EXPECT_EQ(Caption(), "Параметр  2");
    // A selection of one row refreshes the pane for it.
    table->clearSelection();
    table->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 3), true);
    EXPECT_EQ(r->CurrentMeasureRow, 2);
    // Clicks beside the rows do nothing.
    MSRTableCallback(r->MeasurePanel, MSR_TABLE, kEvLeftClick, nullptr, 0, 0);
    MSRTableCallback(r->MeasurePanel, MSR_TABLE, kEvLeftClick, nullptr, 3, 1);
    EXPECT_EQ(r->CurrentMeasureRow, 2);
}

struct ParameterCase {
    const char *russian, *english;
    int reference, resistance, voltage;  // items shown after the choice; -1: as before
};
const ParameterCase kParameters[] = {
    {"Фаза,град.", "Phase,deg.", 1, 0, -1}, {"Мощность,Вт", "Power,W", 0, 1, 0},
    {"Отношение,дБ", "Regard,dB", 0, 0, 1}, {"Фаза,рад.", "Phase,rad.", 1, 0, -1},
    {"Действ.знач.U,В", "RMS,V", 0, 0, 0},  {"Отношение,дБ", "Regard,dB", 0, 0, 1},
    {"Фаза,град.", "Phase,deg.", 1, 0, 1},  {"Период,с", "Period,s", 0, 0, 0},
};

TEST_F(MeasureControls, TheParameterShowsTheItemsItNeedsInBothLanguages) {
    for (int english : {0, 1}) {
        SCOPED_TRACE(english);
        Open(english);
        AddRow(english ? "Mean value,V" : "Средн.знач,В", "C1");
        r->MeasureRows[0][1].Resistance = 75.0;
        r->MeasureRows[0][1].ReferenceVoltage = 0.5;
        int voltage = 0;
        for (const ParameterCase &c : kParameters) {
            const char *label = english ? c.english : c.russian;
            SCOPED_TRACE(label);
            Click(kMeasureItemMeasure);
            ChooseParameter(label);
            if (c.voltage >= 0) voltage = c.voltage;
            EXPECT_EQ(ItemShown(kMeasureSettingReferenceLabel), c.reference);
            EXPECT_EQ(ItemShown(kMeasureSettingReference), c.reference);
            EXPECT_EQ(ItemShown(kMeasureSettingResistanceLabel), c.resistance);
            EXPECT_EQ(ItemShown(kMeasureSettingResistance), c.resistance);
            EXPECT_EQ(ItemShown(kMeasureSettingVoltageLabel), voltage);
            EXPECT_EQ(ItemShown(kMeasureSettingVoltage), voltage);
            EXPECT_EQ(Shown(Popup(kMeasureSettingReference)), c.reference == 1);
            EXPECT_EQ(Shown(Popup(kMeasureSettingVoltage)), voltage == 1);
            double value = 0;
            if (c.resistance) {
                GetCtrlValue(Popup(kMeasureSettingResistance), 2, &value);
                EXPECT_EQ(value, 75.0);
            }
            if (c.voltage == 1) {
                GetCtrlValue(Popup(kMeasureSettingVoltage), 2, &value);
                EXPECT_EQ(value, 0.5);
            }
            // The operator's choice names the row and starts its results again.
            EXPECT_EQ(Cell(1, 1), label);
            EXPECT_EQ(Number(1, 7), 0);
            EXPECT_EQ(Cell(1, 4), "-");
        }
        // The refresh shows the row's parameter without starting its results again.
        ChooseParameter(english ? "Mean value,V" : "Средн.знач,В");
        Click(kMeasureItemMeasure);
        ASSERT_EQ(Number(1, 7), 1);
        Click(kMeasureItemParameters);
        Click(kMeasureItemParameters);
        EXPECT_EQ(Number(1, 7), 1);
        EXPECT_EQ(RingIndex(Popup(kMeasureSettingParameter)),
                  RingIndexOf(Popup(kMeasureSettingParameter), english ? "Mean value,V" : "Средн.знач,В"));
    }
}

TEST_F(MeasureControls, FormatPrecisionLoadAndReferenceVoltageKeepTheResults) {
    AddRow("Средн.знач,В", "C1");
    Click(kMeasureItemMeasure);
    ASSERT_EQ(Number(1, 7), 1);
    test_support::ChooseRingEntry(Popup(kMeasureSettingFormat), 2, 1);
    test_support::TypeValue(Popup(kMeasureSettingPrecision), 2, "2");
    ChooseParameter("Мощность,Вт");
    Click(kMeasureItemMeasure);
    ASSERT_EQ(Number(1, 7), 1);
    test_support::TypeValue(Popup(kMeasureSettingResistance), 2, "75");
    ChooseParameter("Отношение,дБ");
    Click(kMeasureItemMeasure);
    test_support::TypeValue(Popup(kMeasureSettingVoltage), 2, "0.25");
    EXPECT_EQ(r->MeasureRows[0][1].Resistance, 75.0);
    EXPECT_EQ(r->MeasureRows[0][1].ReferenceVoltage, 0.25);
    EXPECT_EQ(Number(1, 7), 1);  // none of them started the results again
    for (int c : {3, 4}) {
        int format = -1, precision = -1;
        GetTableCellAttr(r->MeasurePanel, MSR_TABLE, 1, c, CellAttr::Format, &format);
        GetTableCellAttr(r->MeasurePanel, MSR_TABLE, 1, c, CellAttr::Precision, &precision);
        EXPECT_EQ(format, 1) << c;
        EXPECT_EQ(precision, 2) << c;
    }
    // The next measurement takes them: 20 log10(rms / 0.25 V) in the scientific style.
    Click(kMeasureItemMeasure);
    double dB = 20.0 * std::log10(std::sqrt(0.25 + 0.25 * 0.25 / 2) / 0.25);
    EXPECT_EQ(Cell(1, 3), FormatNumber(1, &dB, 2, nullptr));
    EXPECT_NE(Cell(1, 4).find('E'), std::string::npos) << Cell(1, 4);  // the average of the two ratios
    // More decimals than the number text keeps are cut to them.
    test_support::TypeValue(Popup(kMeasureSettingPrecision), 2, "40");
    int precision = -1;
    GetTableCellAttr(r->MeasurePanel, MSR_TABLE, 1, 3, CellAttr::Precision, &precision);
    EXPECT_EQ(precision, 15);
}

TEST_F(MeasureControls, StartAndEndFieldsOfTheThreePanes) {
    AddRow("Средн.знач,В", "C1");
    Click(kMeasureItemMeasure);
    // The measurement's fields take input for a typed segment.
    MIMPCallback(Setting(kMeasureSettingRegion).MenuBarHandle, MXX_MENU_4, r, r->MeasureParamPanel);
    Click(kMeasureItemMeasure);
    ASSERT_EQ(Number(1, 7), 1);
    test_support::TypeValue(Popup(kMeasureSettingFrom), 2, "1e-7");
    EXPECT_NEAR(r->MeasureRows[0][1].From, 1e-7, 1e-20);
    EXPECT_NEAR(Number(1, 5), 1e-7, 1e-20);
    EXPECT_EQ(Number(1, 7), 0);
    EXPECT_EQ(Cell(1, 3), "-");
    test_support::TypeValue(Popup(kMeasureSettingTo), 2, "3e-7");
    EXPECT_NEAR(r->MeasureRows[0][1].To, 3e-7, 1e-20);
    EXPECT_NEAR(Number(1, 6), 3e-7, 1e-20);
    // The pulse pane's and the histogram's fields set their own regions.
    const ToolbarItemDesc *ps = r->PulseSettingItemsCopy;
    MIMPCallback(ps[14].MenuBarHandle, MXX_MENU_4, r, r->PulseSettingPanel);
    test_support::TypeValue(ps[11].PopupPanelHandle, 2, "2e-7");
    test_support::TypeValue(ps[13].PopupPanelHandle, 2, "4e-7");
    EXPECT_NEAR(r->PulseRegion.From, 2e-7, 1e-20);
    EXPECT_NEAR(r->PulseRegion.To, 4e-7, 1e-20);
    const ToolbarItemDesc *hs = r->ViewRecords[2].ViewToolbar;
    MIMPCallback(hs[17].MenuBarHandle, MXX_MENU_4, r, r->ViewRecords[2].GraphPanel);
    test_support::TypeValue(hs[14].PopupPanelHandle, 2, "5e-7");
    test_support::TypeValue(hs[16].PopupPanelHandle, 2, "6e-7");
    EXPECT_NEAR(r->ViewRecords[2].HistogramRegion.From, 5e-7, 1e-20);
    EXPECT_NEAR(r->ViewRecords[2].HistogramRegion.To, 6e-7, 1e-20);
    EXPECT_NEAR(r->MeasureRows[0][1].From, 1e-7, 1e-20);  // the row kept its own
}

TEST_F(MeasureControls, WithoutACurrentRowNothingIsWritten) {
    AddRow("Средн.знач,В", "C1");
    Click(kMeasureItemMeasure);
    const MeasureRow before = r->MeasureRows[0][1];
    r->CurrentMeasureRow = 0;
    ChooseSignal(kMeasureSettingSignal, "C2");
    ChooseSignal(kMeasureSettingReference, "C2");
    PMSRRCallback(Popup(kMeasureSettingResistance), 2, kEvValueChanged, r, 0, 0);
    PMSRUCallback(Popup(kMeasureSettingVoltage), 2, kEvValueChanged, r, 0, 0);
    test_support::ChooseRingEntry(Popup(kMeasureSettingFormat), 2, 2);
    MSRXCallback(Popup(kMeasureSettingFrom), 2, kEvValueChanged, r, 0, 0);
    for (int k = 0; k < kMeasureRows; ++k) {
        EXPECT_EQ(r->MeasureRows[0][k].Signal, k == 1 ? c1 : nullptr) << k;
        EXPECT_EQ(r->MeasureRows[0][k].ReferenceSignal, nullptr) << k;
    }
    EXPECT_EQ(r->MeasureRows[0][1].Resistance, before.Resistance);
    EXPECT_EQ(r->MeasureRows[0][1].From, before.From);
    EXPECT_EQ(Cell(1, 2), "C1");
    EXPECT_EQ(Number(1, 7), 1);
    int format = -1;
    GetTableCellAttr(r->MeasurePanel, MSR_TABLE, 1, 3, CellAttr::Format, &format);
    EXPECT_EQ(format, 0);
}

TEST_F(MeasureControls, ASignalNotShownInTheOscillogramLeavesTheRowWithoutOne) {
    AddRow("Средн.знач,В", "C1");
    // An entry of a signal that the oscillogram does not show.
    SignalRecord *f1 = CreateSignal(r, SignalTypeF, 0, "file.wfm", nullptr);
    ASSERT_NE(f1, nullptr);
    const int ring = Popup(kMeasureSettingSignal);
    const int entry = InsertRingItem(ring, 2, -1, "F1", double(SignalIdentity(r, f1)));
    test_support::ChooseRingEntry(ring, 2, entry);
    EXPECT_EQ(r->MeasureRows[0][1].Signal, nullptr);
    EXPECT_EQ(Cell(1, 2), "");
}

TEST_F(MeasureControls, MeasureWaitsWhileARunIsOn) {
    AddRow("Средн.знач,В", "C1");
    r->RunningFlag = 1;
    Click(kMeasureItemMeasure);
    EXPECT_EQ(Cell(1, 3), "-");
    EXPECT_EQ(r->RunningFlag.load(), 1);  // the run's busy state is left to the run
    r->RunningFlag = 0;
    r->RunLoopActive = 1;
    Click(kMeasureItemMeasure);
    EXPECT_EQ(Cell(1, 3), "-");
    r->RunLoopActive = 0;
    Click(kMeasureItemMeasure);
    EXPECT_EQ(Cell(1, 3), Shown6(0.5));
}

TEST_F(MeasureControls, ZoomingKeepsTheAveragesAndARecordLengthChangeIsFollowedRowByRow) {
    AddRow("Средн.знач,В", "C1");  // the whole record
    AddRow("Средн.знач,В", "C1");
    MIMPCallback(Setting(kMeasureSettingRegion).MenuBarHandle, MXX_MENU_2, r, r->MeasureParamPanel);  // visible
    AddRow("Средн.знач,В", "C2");
    MIMPCallback(Setting(kMeasureSettingRegion).MenuBarHandle, MXX_MENU_4, r, r->MeasureParamPanel);  // typed
    test_support::TypeValue(Popup(kMeasureSettingFrom), 2, "0");
    test_support::TypeValue(Popup(kMeasureSettingTo), 2, "5.12e-7");
    Click(kMeasureItemMeasure);
    for (int k = 1; k <= 3; ++k) ASSERT_EQ(Number(k, 7), 1) << k;
    // Zoom steps: the visible window changes, then changes back.
    ViewRecord &v = r->ViewRecords[0];
    for (int step = 0; step < 3; ++step) {
        v.FirstPoint = 256, v.VisiblePoints = 512;
        UpdateTimeLimits(r, 0);
        EXPECT_EQ(Number(1, 7), 1);
        EXPECT_EQ(Cell(1, 4), Shown6(0.5));
        EXPECT_EQ(Number(2, 7), 0);  // the visible segment moved
        EXPECT_NEAR(Number(2, 5), 256e-9, 1e-18);
        EXPECT_NEAR(Number(2, 6), 768e-9, 1e-18);
        EXPECT_EQ(Number(3, 7), 1);
        EXPECT_EQ(Cell(3, 4), Shown6(-1.0));
        Click(kMeasureItemMeasure);
        UpdateTimeLimits(r, 0);  // nothing moved
        EXPECT_EQ(Number(2, 7), 1);
        v.FirstPoint = 0, v.VisiblePoints = 1024;
        UpdateTimeLimits(r, 0);
        Click(kMeasureItemMeasure);
    }
    // A longer record: the whole-record row follows, the typed one stays.
    r->Config.Timebases[0].Points = 2048;
    v.VisiblePoints = 2048;
    UpdateTimeLimits(r, 0);
    EXPECT_NEAR(Number(1, 6), 2048e-9, 1e-18);
    EXPECT_EQ(Number(1, 7), 0);
    EXPECT_NEAR(Number(2, 6), 2048e-9, 1e-18);
    EXPECT_EQ(Number(2, 7), 0);
    EXPECT_NEAR(Number(3, 6), 5.12e-7, 1e-18);
    EXPECT_EQ(Number(3, 7), 1);
}

}  // namespace

namespace {

// Pictures for a person to look at: the measurement pane with measured rows and the parameter pane
// of a phase row, in both languages (written beside the test).
TEST_F(MeasureControls, PicturesOfThePaneAndItsParameterPane) {
    for (int english : {0, 1}) {
        Open(english);
        SetPanelSize(r->MainPanel, 900, 1400);
        r->LayoutRoot->Height = 900;
        r->LayoutRoot->Width = 1400;
        bp_Layout(r->LayoutRoot);
        AddRow(english ? "Mean value,V" : "Средн.знач,В", "C1");
        AddRow(english ? "Power,W" : "Мощность,Вт", "C2");
        AddRow(english ? "Phase,deg." : "Фаза,град.", "C2");
        ChooseSignal(kMeasureSettingReference, "C1");
        Click(kMeasureItemMeasure);
        ProcessSystemEvents();
        EXPECT_TRUE(ParameterPaneShown());
        const std::string language = english ? "en" : "ru";
        EXPECT_EQ(SavePanelImage(r->MainPanel, ("measure_pane_" + language + ".png").c_str()), 0);
        ClickRow(2);  // the power row, with its load
        test_support::TypeValue(Popup(kMeasureSettingResistance), 2, "75");
        ProcessSystemEvents();
        EXPECT_EQ(SavePanelImage(r->MainPanel, ("measure_pane_power_" + language + ".png").c_str()), 0);
    }
}

}  // namespace
