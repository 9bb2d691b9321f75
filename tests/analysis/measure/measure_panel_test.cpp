// The measurement on a real MSR_TABLE: cells read and written, formats taken from the result
// cell, messages through the popup hook, records held in memory and on file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/measure.h"
#include "framework/messages.h"
#include "framework/session.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"

namespace {

// Measures through panels loaded from the interface resources and checks the outcome where a user
// would see it: table cells, popup texts and ring labels. The fixture ties a session record to a
// loaded panel and to a sine held by the test. A test appends rows, lets MeasureParameters run
// over them and reads the result, average and count columns back. The table row number is also the
// index into MeasureRows[0], so both must be filled together. The record borrows the sample
// vectors, so its buffer pointers have to be cleared before it is freed.
struct RecordDeleter {
    void operator()(SessionRecord *r) const { FreeSessionRecord(r); }
};

class MeasureTable : public ::testing::Test {
protected:
    std::unique_ptr<SessionRecord, RecordDeleter> r{NewSessionRecord()};
    int panel = 0;
    std::vector<double> samples = std::vector<double>(1000);
    SignalRecord *c1 = nullptr;

    void SetUp() override {
        test_support::RegisterPanelResource();
        panel = LoadPanel(0, MSR);
        ASSERT_GT(panel, 0);
        r->MeasurePanel = panel;
        r->LanguageFlag = 1;
        r->Config.Timebases[0].Points = 1000;
        r->Config.Timebases[0].SampleInterval = 1e-6;
        for (int i = 0; i < 1000; ++i) samples[i] = 2.0 + std::sin(2.0 * M_PI * i / 100.0);
        c1 = &r->Signals[0][0];
        c1->Name = "C1";
        c1->Stores[0].Complete = 1;
        c1->Stores[0].Points = 1000;
        c1->Stores[0].Step = 1e-6;
        c1->Stores[0].Buffer = samples.data();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        ClearPopupHistory();
    }
    void TearDown() override {
        c1->Stores[0].Buffer = nullptr;  // the test's own samples
        SetPopupHook({});
        DiscardPanel(panel);
    }
    void AddRow(const char *name, double from, double to, int format = 0, int precision = 6) {
        InsertTableRows(panel, MSR_TABLE, -1, 1);
        int rows = 0;
        GetNumTableRows(panel, MSR_TABLE, &rows);
        SetTableCellValue(panel, MSR_TABLE, rows, 1, name);
        SetTableCellValue(panel, MSR_TABLE, rows, 5, from);
        SetTableCellValue(panel, MSR_TABLE, rows, 6, to);
        SetTableCellValue(panel, MSR_TABLE, rows, 7, 0);
        SetTableCellAttr(panel, MSR_TABLE, rows, 3, CellAttr::Format, format);
        SetTableCellAttr(panel, MSR_TABLE, rows, 3, CellAttr::Precision, precision);
        r->MeasureRows[0][rows] = MeasureRow{};
        r->MeasureRows[0][rows].Signal = c1;
    }
    std::string Cell(int row, int column) {
        std::string t;
        GetTableCellValue(panel, MSR_TABLE, row, column, &t);
        return t;
    }
    int Count(int row) {
        int c = -1;
        GetTableCellValue(panel, MSR_TABLE, row, 7, &c);
        return c;
    }
};

TEST_F(MeasureTable, ResultsAveragesAndCountsGoIntoTheirCells) {
    AddRow("Mean value,V", 0.0, 1e-3, 0, 3);
    AddRow("Freaquency,Hz", 0.0, 1e-3, 2, 3);
    AddRow("-", 0.0, 1e-3);
    AddRow("Max value,V", 0.5e-3, 0.4e-3);  // reversed: skipped
    // The old text shows that a skipped row is overwritten with a dash and not just left alone.
    SetTableCellValue(panel, MSR_TABLE, 4, 3, "old");
    MeasureParameters(r.get(), 1);
    EXPECT_EQ(Cell(1, 3), "2.000");
    EXPECT_EQ(Cell(1, 4), "2.000");
    EXPECT_EQ(Count(1), 1);
    EXPECT_EQ(Cell(3, 3), "-");
    EXPECT_EQ(Cell(4, 3), "-");
    EXPECT_EQ(Count(4), 0);
    // Ten periods in a millisecond; in the engineering form of the number text.
    double f = 1e4;
    EXPECT_EQ(Cell(2, 3), FormatNumber(2, &f, 3, nullptr));
    // With 0 as second argument a count that is already above zero stays at 1; the next call with
    // 1 raises it to 2.
    MeasureParameters(r.get(), 0);
    EXPECT_EQ(Count(1), 1);
    MeasureParameters(r.get(), 1);
    EXPECT_EQ(Count(1), 2);
    EXPECT_TRUE(PopupHistory().empty());
}

TEST_F(MeasureTable, LongSegmentsAndUnreadableSamplesGiveTheirMessages) {
    // Only the stated lengths grow; the buffer still has 1000 samples. The record is twice as long
    // as the first row's segment, so that row is refused for its size and not for ending beyond
    // the record.
    r->Config.Timebases[0].Points = 0x4000000;
    c1->Stores[0].Points = 0x4000000;
    AddRow("RMS,V", 0.0, 0x2000000 * 1e-6);
    AddRow("RMS,V", 0.0, 1e-3);  // a record on file whose sample file is missing
    MeasureParameters(r.get(), 1);
    // The messages come in row order, and the second one shows that a segment refused for its size
    // does not end the pass.
    ASSERT_EQ(PopupHistory().size(), 2u);
    EXPECT_EQ(PopupHistory()[0].text, "It is impossible to execute RMS,V measurement for this data size.");
    EXPECT_EQ(PopupHistory()[1].text, "It is impossible to measure parameters. Allocating memory error!");
    EXPECT_EQ(Cell(2, 3), "-");
}

TEST_F(MeasureTable, RecordsOnFileAreReadFromTheirSampleFile) {
    const uint32_t n = 9000000;  // beyond what memory holds
    r->Config.Timebases[0].Points = n;
    c1->Stores[0].Points = n;
    c1->Stores[0].DataPath = "measure_panel_test.wfm";
    std::FILE *file = std::fopen(c1->Stores[0].DataPath.c_str(), "wb");
    ASSERT_TRUE(file);
    std::vector<double> chunk(1000000);
    for (uint32_t done = 0; done < n; done += 1000000) {
        // The remainder runs on from the start of the file, not of the chunk, so the pattern 0 to
        // 6 has no break at chunk borders.
        for (uint32_t i = 0; i < 1000000; ++i) chunk[i] = double((done + i) % 7);
        std::fwrite(chunk.data(), sizeof(double), chunk.size(), file);
    }
    // Closed before the measurement so that the buffered samples are on disk when they are read.
    std::fclose(file);
    AddRow("Max value,V", 8.0, 8.5);  // samples 8,000,000 .. 8,499,999
    AddRow("X min value,s", 8.000001, 8.5);
    MeasureParameters(r.get(), 1);
    EXPECT_EQ(Cell(1, 3), "6.000000");
    // Sample 8,000,001 is 8,000,001 % 7 = 1; the first 0 comes at 8,000,006.
    double x = 8.000006;
    EXPECT_EQ(Cell(2, 3), FormatNumber(0, &x, 6, nullptr));
    // A failed EXPECT does not leave the test, so the file is removed even when a cell above is
    // wrong.
    std::remove(c1->Stores[0].DataPath.c_str());
    EXPECT_TRUE(PopupHistory().empty());
}

}  // namespace

namespace {

TEST(MeasureRing, EnglishLabelsReplaceTheRingTextsAndKeepTheValues) {
    test_support::RegisterPanelResource();
    std::unique_ptr<SessionRecord, RecordDeleter> r{NewSessionRecord()};
    const int popup = LoadPanel(0, PMSRP);
    ASSERT_GT(popup, 0);
    r->MeasureSettingItemsCopy[3].PopupPanel = PMSRP;
    r->MeasureSettingItemsCopy[3].PopupPanelHandle = popup;
    int count = 0;
    ASSERT_EQ(GetNumRingItems(popup, PMSRP_MSRP, &count), 0);
    ASSERT_EQ(count, 1 + kMeasureRingLabels);
    std::string russian, label;
    double before = 0, after = 0;
    GetRingItemLabel(popup, PMSRP_MSRP, 8, &russian);
    GetRingItemValue(popup, PMSRP_MSRP, 8, &before);
    ApplyMeasureRingLabels(r.get());  // Russian: nothing changes
    GetRingItemLabel(popup, PMSRP_MSRP, 8, &label);
    EXPECT_EQ(label, russian);
    r->LanguageFlag = 1;
    ApplyMeasureRingLabels(r.get());
    for (int i = 1; i < count; ++i) {
        GetRingItemLabel(popup, PMSRP_MSRP, i, &label);
        EXPECT_EQ(label, kMeasureEnglishLabels[i - 1]);
    }
    GetRingItemLabel(popup, PMSRP_MSRP, 0, &label);
    EXPECT_EQ(label, "-");
    GetRingItemValue(popup, PMSRP_MSRP, 8, &after);
    EXPECT_EQ(after, before);
    DiscardPanel(popup);

    // The number format ring speaks English too, its values kept.
    const int format = LoadPanel(0, FRM1);
    ASSERT_GT(format, 0);
    r->MeasureSettingItemsCopy[13].PopupPanel = FRM1;
    r->MeasureSettingItemsCopy[13].PopupPanelHandle = format;
    r->MeasureSettingItemsCopy[3].PopupPanelHandle = 0;
    ApplyMeasureRingLabels(r.get());
    std::vector<std::string> labels;
    for (int i = 0; i < 3; ++i) {
        GetRingItemLabel(format, FRM1_FORMAT, i, &label);
        labels.push_back(label);
        GetRingItemValue(format, FRM1_FORMAT, i, &after);
        EXPECT_EQ(after, i);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"floating point", "scientific", "engineering"}));
    DiscardPanel(format);
}

}  // namespace

namespace {

TEST_F(MeasureTable, AShortInterpolatedSegmentGivesThePhaseOfItsRawSamples) {
    // C1 and C2: sines of 64 samples per period, C2 an eighth of a period later.
    std::vector<double> second(1000);
    for (int i = 0; i < 1000; ++i) {
        samples[i] = std::sin(2.0 * M_PI * i / 64.0);
        second[i] = std::sin(2.0 * M_PI * (i - 8) / 64.0);
    }
    SignalRecord *c2 = &r->Signals[0][1];
    c2->Name = "C2";
    // Copies length, step and completeness together with C1's buffer pointer, so the buffer must
    // be replaced after this line.
    c2->Stores[0] = c1->Stores[0];
    c2->Stores[0].Buffer = second.data();
    // 256 samples, four periods: short enough to come interpolated, twice as fine.
    AddRow("Phase,deg.", 100e-6, 356e-6);
    r->MeasureRows[0][1].ReferenceSignal = c2;
    std::string raw, interpolated;
    r->Config.InterpolationOn = 0;
    MeasureParameters(r.get(), 1);
    raw = Cell(1, 3);
    r->Config.InterpolationOn = 1;
    MeasureParameters(r.get(), 1);
    interpolated = Cell(1, 3);
    // Detached before the first ASSERT, which may leave the test and destroy the vector; TearDown
    // clears only C1's pointer.
    c2->Stores[0].Buffer = nullptr;
    ASSERT_NE(raw, "-");
    ASSERT_NE(interpolated, "-");
    // The narrow tolerance is between the two readings; the raw phase itself is held only to 10
    // degrees around 45.
    EXPECT_NEAR(std::stod(interpolated), std::stod(raw), 0.5);
    EXPECT_NEAR(std::stod(raw), 45.0, 10.0);
}

}  // namespace
