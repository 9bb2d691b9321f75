// The pulse measurement on the real pulse pane and its pop-up fields, offscreen: two 0/1 V
// trains in C1 and C2 of view 0, served by a stand-in for the sample access, C2 the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/pulse_analysis.h"
#include "analysis/pulse_panel.h"
#include "framework/layout_tree.h"
#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui.h"
#include "tests/analysis/pulse/pulse_test_util.h"
#include "ui/callbacks.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/signal_slots.h"

namespace {

// Lets unique_ptr release a session through FreeSessionRecord instead of plain delete.
struct RecordDeleter {
    void operator()(SessionRecord *r) const { FreeSessionRecord(r); }
};

// The sample accessor and the marks plotter are plain functions with no place for a test object,
// so their data and counters are kept in globals. SetUp resets the counters and TearDown empties
// the samples.
std::map<SignalRecord *, std::vector<double>> g_samples;
int g_handedOver = 0;
std::vector<std::pair<SignalRecord *, int>> g_marks;

// C1 is served from its own memory buffer (lent), every other signal as a copy (handed over).
int32_t Samples(SessionRecord *, SignalRecord *signal, int32_t store, int32_t fullResolution, int64_t start,
                int64_t *count, double *factor, double **samples) {
    // The measurement is expected to read the full-resolution samples of store 0.
    EXPECT_EQ(store, 0);
    EXPECT_EQ(fullResolution, 1);
    auto it = g_samples.find(signal);
    // Returning 0 reports that there are no samples, either because the signal is not listed or
    // because the requested range leaves its vector. The message test removes C1 from the map to
    // get here.
    if (it == g_samples.end() || start < 0 || start + *count > static_cast<int64_t>(it->second.size())) return 0;
    *factor = 1.0;
    // A lent pointer may lie in the middle of the buffer, so the measurement must not free it. It
    // has to tell this case from the copy below without any flag in the signature.
    if (signal->Stores[0].Buffer) {
        *samples = signal->Stores[0].Buffer + start;
        return 1;
    }
    // Counts the copies that the measurement has to free itself; lent blocks are not counted.
    ++g_handedOver;
    *samples = static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(*count)));
    std::memcpy(*samples, it->second.data() + start, sizeof(double) * static_cast<size_t>(*count));
    return 1;
}

void Marks(SessionRecord *, SignalRecord *signal, int32_t mode) { g_marks.emplace_back(signal, mode); }

std::vector<double> Train(int n, int first, int width) {
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    // The inner bound i < n cuts off a pulse at the end of the record, so any first and width can
    // be used without writing past the vector.
    for (int s = first; s < n; s += 100)
        for (int i = s; i < s + width && i < n; ++i) x[static_cast<size_t>(i)] = 1.0;
    return x;
}

// Builds a session with the real pulse pane and the pop-up panels behind its setting and indicator
// items, then lets MeasurePulses work on them. Tests read results back from the controls and the
// table, so the wiring between session, panels and measurement is covered as well.
class PulsePane : public testing::Test {
protected:
    // Declared as a member, so the session is freed after TearDown has run; TearDown relies on
    // this when it detaches memory the session must not free.
    std::unique_ptr<SessionRecord, RecordDeleter> r{NewSessionRecord()};
    std::vector<int> panels;
    PulseSampleAccessor savedAccessor = nullptr;
    PulseMarksPlotter savedPlotter = nullptr;

    void SetUp() override {
        ASSERT_TRUE(r);
        UiEnsureApplication();
        uiRegisterResource(&ZarvikResource());
        // The previous accessor and plotter are kept so that TearDown can put them back; they are
        // global settings that other tests would otherwise inherit.
        savedAccessor = SetPulseSampleAccessor(Samples);
        savedPlotter = SetPulseMarksPlotter(Marks);
        // Each pop-up is answered at once with a default answer, so no message waits for a user.
        // The texts can still be read from PopupHistory.
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        ClearPopupHistory();
        g_marks.clear();
        g_handedOver = 0;
        r->Config.Timebases[0].SampleInterval = 1e-6;
        r->Config.Timebases[0].Points = 1000;
        r->PulsePanel = Load(IMP);
        // The session works on its own copies of the item tables. Each copy receives the handle of
        // a freshly loaded pop-up panel, through which Setting and Indicator reach the value
        // field. The PADD panel is left out.
        for (int i = 0; i < 15; ++i) r->PulseSettingItemsCopy[i] = PulseSettingItems[i];
        for (int i = 0; i < 18; ++i) r->PulseExtraItemsCopy[i] = PulseExtraItems[i];
        for (ToolbarItemDesc &d : r->PulseSettingItemsCopy)
            if (d.PopupPanel > 0) d.PopupPanelHandle = Load(d.PopupPanel);
        for (ToolbarItemDesc &d : r->PulseExtraItemsCopy)
            if (d.PopupPanel > 0 && d.PopupPanel != PADD) d.PopupPanelHandle = Load(d.PopupPanel);
        // A maximum of 12 with ten pulses in the train leaves two rows empty, so the tests can see
        // how unused rows look.
        Setting(kPulseSettingMaxCount, 12);
        Setting(kPulseSettingAmplitudeLimit, 0.5);
        SetEdges(true, true);

        const char *names[2] = {"C1", "C2"};
        for (int k = 0; k < 2; ++k) {
            SignalRecord *s = &r->Signals[0][k];
            s->Name = names[k];
            s->Stores[0].Complete = 1;
            s->Stores[0].Step = 1e-6;
            s->Stores[0].Points = 1000;
        }
        g_samples[C1()] = Train(1000, 10, 40);
        g_samples[C2()] = Train(1000, 5, 50);
        // Giving C1 a buffer and C2 none covers both kinds of ownership in a normal run: C1's
        // block is lent, C2's is a copy.
        C1()->Stores[0].Buffer = g_samples[C1()].data();
        r->PulseRegion.Signal = C1();
        r->PulseRegion.To = 1000e-6;
        r->PulseReference = C2();
    }
    // Undoes SetUp while the session still exists. The stage is ended first, because MeasurePulses
    // leaves it open.
    void TearDown() override {
        EndStage(r.get());
        // The buffer belongs to a vector of the test, so the pointer is taken out before the
        // session is freed.
        C1()->Stores[0].Buffer = nullptr;
        // The pulse records are freed here and the pointers set to null, so that nothing frees
        // them a second time with the session.
        for (SignalRecord *s : {C1(), C2()}) std::free(s->Pulses), s->Pulses = nullptr;
        for (int p : panels) DiscardPanel(p);
        SetPulseSampleAccessor(savedAccessor);
        SetPulseMarksPlotter(savedPlotter);
        SetPopupHook({});
        g_samples.clear();
        uiUnregisterResource(&ZarvikResource());
    }
    // Remembers each loaded panel so that TearDown discards it, including panels that single tests
    // load later.
    int Load(int resource) {
        const int p = LoadPanel(0, resource);
        EXPECT_GT(p, 0) << resource;
        panels.push_back(p);
        return p;
    }
    SignalRecord *C1() { return &r->Signals[0][0]; }
    SignalRecord *C2() { return &r->Signals[0][1]; }
    // Writes a setting as if typed into its pop-up field, which is control 2 of the item's panel.
    // SetCtrlValue goes by the type of its argument, and the maximum count is written a second
    // time as an int.
    void Setting(int item, double value) {
        const ToolbarItemDesc &d = r->PulseSettingItemsCopy[item];
        ASSERT_GE(SetCtrlValue(d.PopupPanelHandle, 2, value), 0);
        if (item == kPulseSettingMaxCount) SetCtrlValue(d.PopupPanelHandle, 2, static_cast<int>(value));
    }
    // Within each pair exactly one button is active, and the active one names the edge that the
    // delay is measured from or to.
    void SetEdges(bool referenceRising, bool signalRising) {
        r->PulseExtraItemsCopy[kPulseExtraReferenceRise].Active = referenceRising;
        r->PulseExtraItemsCopy[kPulseExtraReferenceFall].Active = !referenceRising;
        r->PulseExtraItemsCopy[kPulseExtraSignalRise].Active = signalRising;
        r->PulseExtraItemsCopy[kPulseExtraSignalFall].Active = !signalRising;
    }
    // Starts from -1, so a read that changes nothing cannot pass for a measured value or for NaN.
    double Indicator(int item) {
        double v = -1;
        EXPECT_GE(GetCtrlValue(r->PulseExtraItemsCopy[item].PopupPanelHandle, 2, &v), 0);
        return v;
    }
    int Rows() {
        int n = -1;
        GetNumTableRows(r->PulsePanel, IMP_TABLE, &n);
        return n;
    }
    // Rows and columns count from 1, and row 1 is the mean row, so pulse k stands in row k + 1. An
    // empty cell gives an empty string.
    std::string Cell(int row, int column) {
        std::string text;
        GetTableCellValue(r->PulsePanel, IMP_TABLE, row, column, &text);
        return text;
    }
    // The text of a value as the column shows it.
    static std::string Shown(int style, double v, int decimals) { return FormatNumber(style, &v, decimals, nullptr); }
    std::string Label(int row) {
        std::string s;
        GetTableRowAttr(r->PulsePanel, IMP_TABLE, row, RowAttr::Label, &s);
        return s;
    }
};

// Checks a session that no measurement has touched: the pulse numbers among the delay marks start
// at -1 and the phase marks at NaN, the same values a run without a reference leaves behind.
TEST_F(PulsePane, NewSessionHoldsNoMarksAndPositivePolarity) {
    const std::unique_ptr<SessionRecord, RecordDeleter> fresh{NewSessionRecord()};
    EXPECT_EQ(fresh->PulsePolarity, 0);
    EXPECT_EQ(fresh->PulseValues.DelayMarks[0], -1);
    EXPECT_EQ(fresh->PulseValues.DelayMarks[2], -1);
    EXPECT_TRUE(std::isnan(fresh->PulseValues.PhaseMarks[0]));
    EXPECT_TRUE(std::isnan(fresh->PulseValues.PhaseMarks[1]));
}

TEST_F(PulsePane, BothPolaritiesFromTheSession) {
    // Positive and negative pulses alternating every 50 samples: both polarities find 20.
    std::vector<double> x(1000, 0.0);
    for (int s = 10; s < 1000; s += 100)
        for (int i = 0; i < 20; ++i) x[static_cast<size_t>(s + i)] = 1.0, x[static_cast<size_t>(s + 50 + i)] = -1.0;
    g_samples[C1()] = x;
    C1()->Stores[0].Buffer = g_samples[C1()].data();
    Setting(kPulseSettingMaxCount, 30);
    r->PulseReference = nullptr;
    r->PulsePolarity = 2;
    MeasurePulses(r.get());
    EXPECT_EQ(Rows(), 31);
    EXPECT_EQ(Label(21), "20");
    EXPECT_EQ(Cell(3, 1), Shown(0, -1.0, 4));
    EXPECT_EQ(Cell(1, 1), Shown(0, 1.0, 4));                   // the mean of the absolute values
    EXPECT_NEAR(Indicator(kPulseExtraPeriod), 100e-6, 1e-15);  // one sign's period
}

// The complete path with default settings, from the session's signals to the text in the table and
// the values in the pop-up fields.
TEST_F(PulsePane, SearchFillsTableAndIndicators) {
    MeasurePulses(r.get());
    // The mean row, ten pulse rows and two empty rows for a maximum count of 12.
    ASSERT_EQ(Rows(), 13);
    EXPECT_EQ(Label(1), "Ср.");
    int colour = 0;
    GetTableCellAttr(r->PulsePanel, IMP_TABLE, 1, 1, CellAttr::TextColor, &colour);
    EXPECT_EQ(colour, 0x000080);
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Label(k + 1), std::to_string(k));
        EXPECT_EQ(Cell(k + 1, 1), Shown(0, 1.0, 4));
        EXPECT_EQ(Cell(k + 1, 2), Shown(2, 40e-6, 2));
        // The tenth pulse, in row 11, starts at 10 + 100 * 9 = 910 us.
        EXPECT_EQ(Cell(k + 1, 3), Shown(2, (10 + 100 * (k - 1)) * 1e-6, 2));
        // Column 4 comes out as one sample interval, 1 us, since the train steps from 0 to 1
        // between two neighbouring samples.
        EXPECT_EQ(Cell(k + 1, 4), Shown(2, 1e-6, 2));
        EXPECT_EQ(Cell(k + 1, 6), Shown(0, 0.0, 4));
    }
    EXPECT_EQ(Cell(1, 1), Shown(0, 1.0, 4));
    EXPECT_EQ(Cell(1, 2), Shown(2, 40e-6, 2));
    EXPECT_EQ(Cell(1, 3), Shown(2, 0.0, 2));
    EXPECT_EQ(Cell(12, 1), "");  // rows beyond the pulses stay empty
    // Guards the text comparisons above: if the format showed 40 us and 0 alike, they would pass
    // for wrong widths and starts too.
    EXPECT_NE(Shown(2, 40e-6, 2), Shown(2, 0.0, 2));

    EXPECT_NEAR(Indicator(kPulseExtraPeriod), 100e-6, 1e-15);
    EXPECT_NEAR(Indicator(kPulseExtraDutyRatio), 2.5, 1e-9);
    EXPECT_NEAR(Indicator(kPulseExtraDelay), 5e-6, 1e-15);
    EXPECT_NEAR(Indicator(kPulseExtraPhase), 18.0, 1e-6);
    EXPECT_EQ(r->PulseValues.DelayMarks[0], 1);
    EXPECT_EQ(r->PulseValues.PhaseMarks[0], 1);
    EXPECT_EQ(r->PulseValues.PhaseMarks[1], 1);
    EXPECT_EQ(g_handedOver, 1);  // the reference's copy; C1's own buffer is only lent
    // MeasurePulses itself does not end its stage. The search button's callback does, as
    // SearchButtonMeasuresAndEndsTheStage checks.
    EXPECT_EQ(r->Progress.CurrentStage.load(), StagePulses);
    EXPECT_TRUE(PopupHistory().empty());
}

TEST_F(PulsePane, ThroughTheViewsSampleAccess) {
    // Both records held in memory and read through the views' own sample access.
    SetPulseSampleAccessor(savedAccessor);
    std::vector<double> c1 = g_samples[C1()], c2 = g_samples[C2()];
    // Memory buffers have a fixed full size, so both vectors are extended with zeros to
    // MaxInMemoryPoints. The region still ends at 1000 us, and the added samples do not change the
    // results.
    c1.resize(MaxInMemoryPoints, 0.0);
    c2.resize(MaxInMemoryPoints, 0.0);
    C1()->Stores[0].Buffer = c1.data();
    C2()->Stores[0].Buffer = c2.data();
    MeasurePulses(r.get());
    // c2 is local and TearDown resets C1's buffer alone, so C2's pointer is removed here before
    // the vector is gone.
    C2()->Stores[0].Buffer = nullptr;
    EXPECT_EQ(Rows(), 13);
    EXPECT_NEAR(Indicator(kPulseExtraPeriod), 100e-6, 1e-15);
    EXPECT_NEAR(Indicator(kPulseExtraDelay), 5e-6, 1e-15);
    EXPECT_NEAR(Indicator(kPulseExtraPhase), 18.0, 1e-6);
    C1()->Stores[0].Buffer = g_samples[C1()].data();
}

TEST_F(PulsePane, DeletingTheSignalDuringTheScanIsRefused) {
    // An event run inside the scan asks to delete the measured signal: the panel is busy, so the
    // signal stays, and the measurement ends as usual.
    r->SignalsByAddress[0][0] = C1();
    r->SignalsByAddress[0][1] = C2();
    r->SignalCount[0] = 2;
    r->ViewRecords[0].SlotCount = 1;
    r->ViewRecords[0].Slots[0].Signal = C1();
    int deletions = 0;
    ScriptedPump pump([&](int) {
        // The requests are made on the first event alone; later events in the same scan just raise
        // the counter.
        if (deletions++ == 0) {
            // A non-zero flag marks the session as busy while the scan runs.
            EXPECT_NE(r->RunningFlag.load(), 0);
            DetachSignals(r.get(), 0, C1());
            MeasurePulses(r.get());  // a nested search is ignored as well
        }
    });
    MeasurePulses(r.get());
    // Makes sure that the pump was called at all; without an event the remaining checks would
    // prove nothing.
    EXPECT_GT(deletions, 0);
    EXPECT_EQ(C1()->Name, "C1");
    EXPECT_NE(C1()->Pulses, nullptr);
    EXPECT_EQ(C1()->PulseCount, 10);
    EXPECT_EQ(r->PulseRegion.Signal, C1());
    EXPECT_EQ(r->SignalCount[0], 2);
    EXPECT_EQ(r->ViewRecords[0].SlotCount, 1);
    EXPECT_NEAR(Indicator(kPulseExtraPhase), 18.0, 1e-6);
    // The counts return to 0 before the session is freed.
    r->ViewRecords[0].SlotCount = 0;
    r->SignalCount[0] = 0;
}

TEST_F(PulsePane, RegionInsideAMemoryRecordIsLentNotFreed) {
    // C1 is served from inside its own buffer (from sample 300 on): the block must not be freed.
    std::vector<double> &x = g_samples[C1()];
    // The resize may move the storage, which is why Buffer is set again on the next line.
    x.resize(MaxInMemoryPoints, 0.0);  // the buffer's full size, as a memory record has
    C1()->Stores[0].Buffer = x.data();
    // Sample 300 is the first one wanted, so Samples returns Buffer + 300. That address never came
    // from malloc, and passing it to free would corrupt the heap.
    r->PulseRegion.From = 300e-6;
    r->PulseRegion.To = 720e-6;
    MeasurePulses(r.get());
    EXPECT_EQ(Rows(), 13);
    // The first pulse inside the region starts at 310 us on the record's time axis, not at 10 us
    // from the region's start.
    EXPECT_EQ(Cell(2, 3), Shown(2, 310e-6, 2));
    EXPECT_EQ(g_handedOver, 1);  // only the reference's copy
}

// The edges come from the Active flags of the button items and are set anew before each run. For
// both falling edges the reference's first pulse ends at 55 and the signal's second at 150, which
// gives 95 us.
TEST_F(PulsePane, DelayByTheEdgeButtons) {
    struct Case {
        bool referenceRising, signalRising;
        double delay, point, referencePulse, referencePoint;
    };
    for (const Case &c : {Case{true, true, 5e-6, 1, 1, 1}, Case{true, false, 45e-6, 7, 1, 1},
                          Case{false, true, 55e-6, 1, 0, 7}, Case{false, false, 95e-6, 7, 0, 7}}) {
        SCOPED_TRACE(testing::Message() << c.referenceRising << c.signalRising);
        SetEdges(c.referenceRising, c.signalRising);
        MeasurePulses(r.get());
        EXPECT_NEAR(Indicator(kPulseExtraDelay), c.delay, 1e-15);
        // Mark 1 is the signal's point, mark 2 the reference's pulse counted from 0 and mark 3 the
        // reference's point; point 7 stands for a falling edge and point 1 for a rising one.
        EXPECT_EQ(r->PulseValues.DelayMarks[1], c.point);
        EXPECT_EQ(r->PulseValues.DelayMarks[2], c.referencePulse);
        EXPECT_EQ(r->PulseValues.DelayMarks[3], c.referencePoint);
    }
}

// The first run fills marks and indicators, so the second has to overwrite them and cannot merely
// leave them alone.
TEST_F(PulsePane, SecondSearchWithoutReferenceClearsTheMarks) {
    MeasurePulses(r.get());
    ASSERT_EQ(r->PulseValues.DelayMarks[0], 1);
    r->PulseReference = nullptr;
    g_marks.clear();
    MeasurePulses(r.get());
    EXPECT_EQ(r->PulseValues.DelayMarks[0], -1);
    EXPECT_EQ(r->PulseValues.DelayMarks[2], -1);
    EXPECT_TRUE(std::isnan(r->PulseValues.PhaseMarks[0]));
    EXPECT_TRUE(std::isnan(Indicator(kPulseExtraDelay)));
    EXPECT_TRUE(std::isnan(Indicator(kPulseExtraPhase)));
    // Kind 0 for C1 alone; delay and phase marks would appear as kinds 2 and 1 for both signals.
    EXPECT_EQ(g_marks, (std::vector<std::pair<SignalRecord *, int>>{{C1(), 0}}));  // only the pulse points
}

// Provokes the size message and then the missing-data message in each language. The order matters,
// because the history is compared by position.
TEST_F(PulsePane, MessagesInThePanelsLanguage) {
    struct Case {
        int language;
        const char *size, *noData;
    };
    for (const Case &c : {Case{0, "Невозможно измерить импульсы для данного объема данных.", "Нет данных C1"},
                          Case{1, "It is impossible to execute pulse measurement for this data size.", "No data C1"}}) {
        SCOPED_TRACE(c.language);
        r->LanguageFlag = c.language;
        ClearPopupHistory();
        // The record length is raised together with the region, since a region clipped to 1000
        // points would not be too large.
        r->Config.Timebases[0].Points = 1u << 26;
        r->PulseRegion.To = (1 << 25) * 1e-6;
        MeasurePulses(r.get());
        r->Config.Timebases[0].Points = 1000;
        r->PulseRegion.To = 1000e-6;
        // Without its entry C1 is refused by Samples, which leads to the second message; the entry
        // is put back for the next language.
        g_samples.erase(C1());
        MeasurePulses(r.get());
        g_samples[C1()] = Train(1000, 10, 40);
        ASSERT_EQ(PopupHistory().size(), 2u);
        EXPECT_EQ(PopupHistory()[0].text, c.size);
        EXPECT_EQ(PopupHistory()[1].text, c.noData);
        // After the failed read no rows are left, not even the mean row.
        EXPECT_EQ(Rows(), 0);
    }
}

// The pane's items on a real toolbar, built as the builder does: each copy knows its toolbar
// and index.
class PulseCallbacks : public PulsePane {
protected:
    // host is the panel carrying the toolbar and tb the toolbar itself; 0 means that they have not
    // been created.
    int host = 0, tb = 0;
    void SetUp() override {
        PulsePane::SetUp();
        // A second copy of the IMP panel carries the toolbar, separate from r->PulsePanel with the
        // result table.
        host = Load(IMP);
        tb = Toolbar_New(host, 0, "");
        ASSERT_GT(tb, 0);
        for (int i = 0; i < 10; ++i) r->PulseItems[i] = PulseToolbarItems[i];
        // Order in which the three item groups go onto the one toolbar. The callbacks are given a
        // toolbar and an index, so every placed item must know its own.
        Place(r->PulseItems, 10);
        Place(r->PulseExtraItemsCopy, 18);
        Place(r->PulseSettingItemsCopy, 15);
        Toolbar_Display(tb);
    }
    void TearDown() override {
        // The toolbar and menu bars go first, because the base class then discards the panel that
        // carries the toolbar.
        Toolbar_Discard(tb);
        for (int b : bars) DiscardMenuBar(b);
        PulsePane::TearDown();
    }
    void Place(ToolbarItemDesc *items, int n) {
        for (int i = 0; i < n; ++i) {
            ToolbarItemDesc &d = items[i];
            // Entries with a negative kind are skipped and receive neither index nor toolbar.
            if (d.Kind < 0) continue;
            // Text fields are replaced by command buttons here; the tests reach the field values
            // through the pop-up panels instead.
            const int kind = d.Kind == ToolbarTextField ? kToolbarCommandButton : d.Kind;
            // Position -1 appends the item. The returned index is stored in the session's copy,
            // which lets IMPCallback match an event to its item.
            d.Index = Toolbar_InsertItem(tb, -1, kind, d.Active, "", 0, 0, nullptr, r.get(), nullptr);
            d.Toolbar = tb;
        }
    }
    // A menu bar of the resource whose choices carry the session, as the builder leaves it.
    int Menu(int resource, int first, int last, bool withSession = true) {
        const int bar = LoadMenuBar(0, resource);
        EXPECT_GT(bar, 0);
        // Kept so that TearDown can discard the bar, even when a test loads several.
        bars.push_back(bar);
        for (int i = first; i <= last; ++i)
            SetMenuAttr(bar, i, MenuAttr::CallbackData, withSession ? static_cast<void *>(r.get()) : nullptr);
        return bar;
    }
    // Gives -1 when the attribute could not be read, which matches neither 0 nor 1.
    int Checked(int bar, int item) {
        int v = -1;
        GetMenuAttr(bar, item, MenuAttr::Checked, &v);
        return v;
    }
    std::string Tip(const ToolbarItemDesc &d) {
        std::string t;
        Toolbar_GetItemAttribute(d.Toolbar, d.Index, ToolbarItemAttr::Tooltip, &t);
        return t;
    }
    // The mode of a setting's value field, used to see whether the field can be edited or is
    // display only.
    int FieldMode(int item) {
        int m = -1;
        GetCtrlAttr(r->PulseSettingItemsCopy[item].PopupPanelHandle, 2, CtrlAttr::Mode, &m);
        return m;
    }
    std::vector<int> bars;
};

// The callback acts on a commit event with a session. After it returns, the stage is closed and
// the running flag cleared, unlike after a direct call to MeasurePulses.
TEST_F(PulseCallbacks, SearchButtonMeasuresAndEndsTheStage) {
    const ToolbarItemDesc &search = r->PulseItems[kPulseItemSearch];
    IMPCallback(tb, search.Index, kEvCommit + 1, r.get(), 0, 0);  // not a commit: nothing
    EXPECT_EQ(Rows(), 0);
    IMPCallback(tb, search.Index, kEvCommit, r.get(), 0, 0);
    EXPECT_EQ(Rows(), 13);
    EXPECT_NE(r->Progress.CurrentStage.load(), StagePulses);
    EXPECT_EQ(r->RunningFlag.load(), 0);
    IMPCallback(tb, search.Index, kEvCommit, nullptr, 0, 0);  // no session: nothing
}

TEST_F(PulseCallbacks, PaneTogglesShowAndHideTheirPanes) {
    BasePanelNode *root =
        bp_NewPanel(nullptr, nullptr, nullptr, 0, LayoutColumn, -1, 0, 0, 1.0, 1, 0, 0, 0, 0, 0, nullptr);
    ASSERT_TRUE(root);
    r->PulseSettingNode = bp_NewPanel(nullptr, root, root, 0, LayoutLeaf, -1, 0, 0, 1.0, 0, 0, 0, 0, 0, 0, nullptr);
    r->PulseExtraNode = bp_NewPanel(nullptr, root, root, 0, LayoutLeaf, -1, 0, 0, 1.0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_TRUE(r->PulseSettingNode && r->PulseExtraNode);
    struct Case {
        int item;
        BasePanelNode *node;
    };
    for (const Case &c : {Case{kPulseItemSettings, r->PulseSettingNode}, Case{kPulseItemExtra, r->PulseExtraNode}}) {
        SCOPED_TRACE(c.item);
        const ToolbarItemDesc &d = r->PulseItems[c.item];
        Toolbar_SetItemAttribute(tb, d.Index, ToolbarItemAttr::Value, 1);
        IMPCallback(tb, d.Index, kEvCommit, r.get(), 0, 0);
        EXPECT_EQ(c.node->Visible, 1);
        Toolbar_SetItemAttribute(tb, d.Index, ToolbarItemAttr::Value, 0);
        IMPCallback(tb, d.Index, kEvCommit, r.get(), 0, 0);
        EXPECT_EQ(c.node->Visible, 0);
    }
    bp_FreeTree(root);
    r->PulseSettingNode = r->PulseExtraNode = nullptr;
}

TEST_F(PulseCallbacks, EdgeButtonsAndMarkToggles) {
    ToolbarItemDesc *x = r->PulseExtraItemsCopy;
    IMPCallback(tb, x[kPulseExtraReferenceRise].Index, kEvCommit, r.get(), 0, 0);
    EXPECT_EQ(x[kPulseExtraReferenceRise].Active, 0);
    EXPECT_EQ(x[kPulseExtraReferenceFall].Active, 1);
    IMPCallback(tb, x[kPulseExtraSignalRise].Index, kEvCommit, r.get(), 0, 0);
    MeasurePulses(r.get());
    EXPECT_NEAR(Indicator(kPulseExtraDelay), 95e-6, 1e-15);  // both falling edges
    IMPCallback(tb, x[kPulseExtraReferenceFall].Index, kEvCommit, r.get(), 0, 0);
    IMPCallback(tb, x[kPulseExtraSignalFall].Index, kEvCommit, r.get(), 0, 0);
    EXPECT_EQ(x[kPulseExtraReferenceRise].Active, 1);
    EXPECT_EQ(x[kPulseExtraSignalRise].Active, 1);
    EXPECT_EQ(x[kPulseExtraSignalFall].Active, 0);
    int shown = -1;
    Toolbar_GetItemAttribute(tb, x[kPulseExtraSignalFall].Index, ToolbarItemAttr::Active, &shown);
    EXPECT_EQ(shown, 0);

    g_marks.clear();
    IMPCallback(tb, r->PulseItems[kPulseItemDrawPoints].Index, kEvCommit, r.get(), 0, 0);
    IMPCallback(tb, x[kPulseExtraDrawPhase].Index, kEvCommit, r.get(), 0, 0);
    IMPCallback(tb, x[kPulseExtraDrawDelay].Index, kEvCommit, r.get(), 0, 0);
    EXPECT_EQ(g_marks,
              (std::vector<std::pair<SignalRecord *, int>>{{C1(), 0}, {C1(), 1}, {C2(), 1}, {C1(), 2}, {C2(), 2}}));
}

TEST_F(PulseCallbacks, PolarityMenu) {
    const int bar = Menu(MIMP, MIMP_MENU_1, MIMP_MENU_3);
    // The item must hold the bar's handle, because the callback receives nothing but the bar and
    // the choice to find its target.
    r->PulseItems[kPulseItemPolarity].MenuBarHandle = bar;
    // The data argument is null on purpose: the session is taken from the choice's own
    // CallbackData attribute.
    MIMPCallback(bar, MIMP_MENU_3, nullptr, 0);
    EXPECT_EQ(r->PulsePolarity, 2);
    EXPECT_EQ(r->PulseItems[kPulseItemPolarity].Value, 2);
    EXPECT_EQ(Checked(bar, MIMP_MENU_1), 0);
    EXPECT_EQ(Checked(bar, MIMP_MENU_3), 1);
    EXPECT_EQ(Tip(r->PulseItems[kPulseItemPolarity]), "Все импульсы");
    MIMPCallback(bar, MIMP_MENU_2, nullptr, 0);
    EXPECT_EQ(r->PulsePolarity, 1);
    // The mark of the previous choice must go, so that one choice is checked at a time.
    EXPECT_EQ(Checked(bar, MIMP_MENU_3), 0);
    EXPECT_EQ(Tip(r->PulseItems[kPulseItemPolarity]), "Отрицат.импульсы");

    // A choice without the session as its data does nothing.
    const int other = Menu(MIMP, MIMP_MENU_1, MIMP_MENU_3, false);
    r->PulseItems[kPulseItemPolarity].MenuBarHandle = other;
    // Here the session is passed as the argument but is absent from the menu choice, and the
    // polarity stays at 1.
    MIMPCallback(other, MIMP_MENU_1, r.get(), 0);
    EXPECT_EQ(r->PulsePolarity, 1);
}

TEST_F(PulseCallbacks, RegionMenu) {
    const int bar = Menu(MXX, 3, 6);
    r->PulseSettingItemsCopy[kPulseSettingRegionMenu].MenuBarHandle = bar;
    ViewRecord &v = r->ViewRecords[0];
    v.FirstPoint = 100, v.VisiblePoints = 200, v.Cursors[0].X = 400e-6, v.Cursors[1].X = 100e-6;
    struct Case {
        const char *name;
        int item;
        double from, to;  // the region before
        double expectedFrom, expectedTo;
    };
    for (const Case &c :
         {Case{"whole record", 3, 7e-6, 8e-6, 0, 1000e-6}, Case{"visible window", 4, 0, 0, 100e-6, 300e-6},
          Case{"between cursors, swapped", 5, 0, 0, 100e-6, 400e-6},
          Case{"typed, From after To", 6, 500e-6, 200e-6, 200e-6, 200e-6},
          Case{"typed, negative To", 6, -5e-6, -3e-6, 0, 0},
          Case{"typed, To beyond the record", 6, 10e-6, 5.0, 10e-6, 1000e-6}}) {
        SCOPED_TRACE(c.name);
        r->PulseRegion.From = c.from;
        r->PulseRegion.To = c.to;
        MIMPCallback(bar, c.item, nullptr, 0);
        EXPECT_EQ(r->PulseRegion.RegionMode, c.item - 3);
        EXPECT_NEAR(r->PulseRegion.From, c.expectedFrom, 1e-15);
        EXPECT_NEAR(r->PulseRegion.To, c.expectedTo, 1e-15);
        for (int i = 3; i <= 6; ++i) EXPECT_EQ(Checked(bar, i), i == c.item ? 1 : 0);
        const int mode = static_cast<int>(c.item == 6 ? UiCtrlMode::Hot : UiCtrlMode::Indicator);
        EXPECT_EQ(FieldMode(kPulseSettingFrom), mode);
        EXPECT_EQ(FieldMode(kPulseSettingTo), mode);
        double field = -1;
        GetCtrlValue(r->PulseSettingItemsCopy[kPulseSettingTo].PopupPanelHandle, 2, &field);
        EXPECT_NEAR(field, c.expectedTo, 1e-15);
    }
}

TEST_F(PulseCallbacks, MeasurementRegionMenu) {
    r->MeasurePanel = Load(MSR);
    ASSERT_GE(InsertTableRows(r->MeasurePanel, MSR_TABLE, -1, 3), 0);
    for (int i = 0; i < 21; ++i) r->MeasureSettingItemsCopy[i] = MeasureSettingItems[i];
    for (int item : {17, 19})
        r->MeasureSettingItemsCopy[item].PopupPanelHandle = Load(MeasureSettingItems[item].PopupPanel);
    const int bar = Menu(MXX, 3, 6);
    r->MeasureSettingItemsCopy[20].MenuBarHandle = bar;
    MeasureRow *rows = r->MeasureRows[0];
    rows[1].RegionMode = 3, rows[1].From = 10e-6, rows[1].To = 20e-6, rows[1].Average = 5;
    rows[2].RegionMode = 3, rows[2].From = 30e-6, rows[2].To = 40e-6, rows[2].Average = 5;
    rows[3].RegionMode = 0, rows[3].Average = 5;
    auto cell = [&](int row, int column) {
        std::string t;
        GetTableCellValue(r->MeasurePanel, MSR_TABLE, row, column, &t);
        return t;
    };
    auto number = [&](int row, int column) {
        double v = -1;
        GetTableCellValue(r->MeasurePanel, MSR_TABLE, row, column, &v);
        return v;
    };

    // From the menu, with row 2 current: only that row takes the whole record.
    r->CurrentMeasureRow = 2;
    MIMPCallback(bar, 3, nullptr, r->MeasureSettingItemsCopy[17].PopupPanelHandle);
    EXPECT_EQ(rows[2].RegionMode, 0);
    EXPECT_NEAR(rows[2].From, 0, 1e-15);
    EXPECT_NEAR(rows[2].To, 1000e-6, 1e-15);
    EXPECT_EQ(rows[2].Average, 0);
    EXPECT_NEAR(number(2, 6), 1000e-6, 1e-15);
    EXPECT_EQ(cell(2, 3), "-");
    EXPECT_EQ(cell(2, 4), "-");
    EXPECT_EQ(number(2, 7), 0);
    EXPECT_EQ(rows[1].Average, 5);  // the other rows keep theirs
    EXPECT_EQ(rows[3].Average, 5);

    // From code: every row by its own mode; a row whose segment stays keeps its average.
    rows[3].From = 1e-6, rows[3].To = 2e-6;
    rows[2].Average = 7;
    MIMPCallback(bar, 3, nullptr, 0);
    EXPECT_NEAR(rows[1].From, 10e-6, 1e-15);
    EXPECT_NEAR(rows[1].To, 20e-6, 1e-15);
    EXPECT_EQ(rows[1].Average, 5);
    EXPECT_EQ(rows[2].Average, 7);
    EXPECT_NEAR(rows[3].From, 0, 1e-15);
    EXPECT_NEAR(rows[3].To, 1000e-6, 1e-15);
    EXPECT_EQ(rows[3].Average, 0);
    EXPECT_EQ(cell(3, 3), "-");
    EXPECT_NEAR(number(3, 5), rows[3].From, 1e-15);
    EXPECT_NEAR(number(3, 6), rows[3].To, 1e-15);
}

TEST_F(PulseCallbacks, HistogramRegionMenu) {
    // The region menu of view 2 acts on that view's own histogram region, found through the menu
    // handle in its toolbar items.
    ViewRecord &h = r->ViewRecords[2];
    for (int i = 0; i < 20; ++i) h.ViewToolbar[i] = ViewToolbarItems[2][i];
    for (int item : {14, 16}) h.ViewToolbar[item].PopupPanelHandle = Load(ViewToolbarItems[2][item].PopupPanel);
    const int bar = Menu(MXX, 3, 6);
    h.ViewToolbar[17].MenuBarHandle = bar;
    // From lies after To, so choosing the typed region lowers From to 300 us and leaves an empty
    // region at that point.
    h.HistogramRegion.From = 900e-6, h.HistogramRegion.To = 300e-6;
    MIMPCallback(bar, 6, nullptr, 0);
    EXPECT_EQ(h.HistogramRegion.RegionMode, 3);
    EXPECT_NEAR(h.HistogramRegion.From, 300e-6, 1e-15);
    EXPECT_NEAR(h.HistogramRegion.To, 300e-6, 1e-15);
    MIMPCallback(bar, 3, nullptr, 0);
    EXPECT_NEAR(h.HistogramRegion.To, 1000e-6, 1e-15);
    EXPECT_EQ(r->PulseRegion.RegionMode, 0);  // the pulse region is not touched
}

TEST_F(PulseCallbacks, ShapeMenuOfAFormulaSignal) {
    ViewRecord &v = r->ViewRecords[0];
    v.SlotCount = 2;
    SignalSlot &slot = v.Slots[1];
    for (int i = 0; i < 21; ++i) slot.Toolbar[i] = SlotToolbarItems[2][i];
    for (int i = 0; i < 21; ++i) {
        ToolbarItemDesc &d = slot.Toolbar[i];
        if (d.Kind < 0) continue;
        d.Index = Toolbar_InsertItem(tb, -1, d.Kind == ToolbarTextField ? kToolbarTextField : kToolbarCommandButton, 1,
                                     "", 0, 0, nullptr, r.get(), nullptr);
        d.Toolbar = tb;
    }
    slot.FormulaPanel = Load(CLC);
    slot.FormulaFunctionPanel = Load(CLC2);
    const int bar = Menu(MMT, MMT_MENU_1, MMT_MENU_4);
    slot.Toolbar[4].MenuBarHandle = bar;
    int panel = 0, control = 0;
    ASSERT_GE(Toolbar_GetCtrlFromIndex(tb, slot.Toolbar[7].Index, &panel, &control), 0);
    SetCtrlValue(panel, control, "sin(t)");
    auto visible = [](int p) {
        int v = -1;
        GetPanelAttr(p, PanelAttr::Visible, &v);
        return v;
    };
    auto attr = [&](CtrlAttr a) {
        int v = -1;
        GetCtrlAttr(panel, control, a, &v);
        return v;
    };

    MIMPCallback(bar, MMT_MENU_4, nullptr, 0);  // a typed formula
    EXPECT_EQ(slot.Toolbar[4].Value, 3);
    EXPECT_EQ(Checked(bar, MMT_MENU_4), 1);
    EXPECT_EQ(Tip(slot.Toolbar[4]), "Введите формулу");
    EXPECT_EQ(attr(CtrlAttr::Mode), static_cast<int>(UiCtrlMode::Normal));
    EXPECT_EQ(attr(CtrlAttr::TextBackColor), 0xFFFFFF);
    EXPECT_EQ(visible(slot.FormulaPanel), 1);
    EXPECT_EQ(visible(slot.FormulaFunctionPanel), 0);
    std::string text = "x";
    GetCtrlValue(panel, control, &text);
    EXPECT_EQ(text, "");

    MIMPCallback(bar, MMT_MENU_2, nullptr, 0);  // a square
    EXPECT_EQ(slot.Toolbar[4].Value, 1);
    EXPECT_EQ(Checked(bar, MMT_MENU_4), 0);
    EXPECT_EQ(attr(CtrlAttr::Mode), static_cast<int>(UiCtrlMode::Indicator));
    EXPECT_EQ(attr(CtrlAttr::TextBackColor), 0xE0E0E0);
    EXPECT_EQ(visible(slot.FormulaPanel), 0);
    EXPECT_EQ(visible(slot.FormulaFunctionPanel), 1);
}

TEST_F(PulseCallbacks, CursorBindingMenu) {
    // Both views are run because they treat the peaks choice differently.
    for (int view : {0, 1}) {
        SCOPED_TRACE(view);
        ViewRecord &v = r->ViewRecords[view];
        for (int i = 0; i < 13; ++i) v.CursorMoveToolbar[i] = CursorMoveItems[i];
        v.CursorMoveToolbar[0].PopupPanelHandle = Load(CursorMoveItems[0].PopupPanel);
        // The label of the selector field decides which cursor the menu acts on: "2" means index
        // 1.
        SetCtrlAttr(v.CursorMoveToolbar[0].PopupPanelHandle, 2, CtrlAttr::LabelText, "2");
        const int bar = Menu(MCR, MCR_MENU_1, MCR_MENU_3);
        v.CursorMoveToolbar[2].MenuBarHandle = bar;
        // Peaks is dimmed beforehand, so the test can see that view 1 releases it while view 0
        // leaves it as it was.
        SetMenuAttr(bar, MCR_MENU_3, MenuAttr::Dimmed, 1);

        // A view without signals: the menu is not examined.
        v.SlotCount = 0;
        MIMPCallback(bar, MCR_MENU_2, nullptr, 0);
        EXPECT_EQ(v.Cursors[1].Binding, 0);

        v.SlotCount = 1;
        // A slot number of 0 or more means that the cursor follows that signal; free movement is
        // then dimmed and points is available.
        v.Cursors[1].Slot = 0;  // follows a slot
        MIMPCallback(bar, MCR_MENU_2, nullptr, 0);
        EXPECT_EQ(r->ActiveCursor, 1);
        // The binding is the number of the choice counted from 0, and the other cursor's binding
        // stays as it was.
        EXPECT_EQ(v.Cursors[1].Binding, 1);
        EXPECT_EQ(v.Cursors[0].Binding, 0);
        EXPECT_EQ(Checked(bar, MCR_MENU_2), 1);
        EXPECT_EQ(Checked(bar, MCR_MENU_1), 0);
        int dim = -1;
        GetMenuAttr(bar, MCR_MENU_1, MenuAttr::Dimmed, &dim);
        EXPECT_EQ(dim, 1);
        GetMenuAttr(bar, MCR_MENU_2, MenuAttr::Dimmed, &dim);
        EXPECT_EQ(dim, 0);
        GetMenuAttr(bar, MCR_MENU_3, MenuAttr::Dimmed, &dim);
        EXPECT_EQ(dim, view == 1 ? 0 : 1);  // view 0's peaks choice stays dimmed

        SetCtrlAttr(v.CursorMoveToolbar[0].PopupPanelHandle, 2, CtrlAttr::LabelText, "1");
        // With slot -1 the cursor is free, so the dimming turns round: the free choice is
        // available, and points and peaks are dimmed in both views.
        v.Cursors[0].Slot = -1;  // free
        MIMPCallback(bar, MCR_MENU_1, nullptr, 0);
        EXPECT_EQ(r->ActiveCursor, 0);
        EXPECT_EQ(v.Cursors[0].Binding, 0);
        GetMenuAttr(bar, MCR_MENU_1, MenuAttr::Dimmed, &dim);
        EXPECT_EQ(dim, 0);
        GetMenuAttr(bar, MCR_MENU_2, MenuAttr::Dimmed, &dim);
        EXPECT_EQ(dim, 1);
        GetMenuAttr(bar, MCR_MENU_3, MenuAttr::Dimmed, &dim);
        EXPECT_EQ(dim, 1);
    }
}

}  // namespace
