// The window and unit menus of the spectrum toolbar and the build button, on a session whose
// spectrum toolbar items are recorded by a stand-in toolbar backend.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/spectrum.h"
#include "framework/session.h"
#include "framework/toolbar_backend.h"
#include "framework/toolbar_callbacks.h"
#include "framework/toolbar_tables.h"
#include "platform/ui/ui.h"
#include "ui/callbacks.h"

namespace {

// These tests drive the menu and button callbacks of the spectrum toolbar and check what they
// leave in the session record and on the toolbar items. The fixture copies the static item table
// into the record's second view and installs a backend that stores label texts and widths, so a
// choice can be followed from the item number to the configuration field and the shown text. The
// build button test goes further and runs a whole spectrum pass from sample buffer to stored bins.
// The backend must be installed before a callback runs.
struct RecordDeleter {
    void operator()(SessionRecord *r) const { FreeSessionRecord(r); }
};

// Records what the callbacks show on the items.
class RecordingBackend : public ToolbarBackend {
public:
    std::vector<std::string> labels;
    std::vector<int> widths;
    int New(int, int) override { return 1; }
    int InsertItem(int, int, int, const char *, int, CtrlCallbackPtr, void *) override { return 1; }
    int GetCtrl(int, int, int *, int *) override { return -1; }
    void SetWidth(int, int, int width) override { widths.push_back(width); }
    void SetDimmed(int, int, int) override {}
    void SetFont(int, int, const char *, int) override {}
    // The text is copied into a std::string, so a recorded label outlives the buffer the callback
    // passed in.
    void SetLabel(int, int, const char *text) override { labels.push_back(text); }
    void SetPulldownMenu(int, int, int, int) override {}
    void SetImageFromCtrl(int, int, int, int) override {}
    void SetBackgroundFromCtrl(int, int, int) override {}
    void Display(int) override {}
    void Activate(int, int, int) override {}
    void Discard(int) override {}
};

class SpectrumMenus : public ::testing::Test {
protected:
    std::unique_ptr<SessionRecord, RecordDeleter> r{NewSessionRecord()};
    RecordingBackend backend;
    ToolbarItemDesc *items = nullptr;
    void SetUp() override {
        items = r->ViewRecords[1].ViewToolbar;
        // The callbacks write to these copies, for example to Active, so the static table keeps
        // its starting values for the next test and for the comparisons made against it.
        for (int i = 0; i < 20; ++i) {
            items[i] = ViewToolbarItems[1][i];
            items[i].Toolbar = 900 + i;  // built, as far as the callbacks can tell
            items[i].Index = 1;
        }
        SetToolbarBackend(&backend);
    }
    // The backend is a member of the fixture and dies with it, so the global pointer has to be
    // cleared first.
    void TearDown() override { SetToolbarBackend(nullptr); }
};

TEST_F(SpectrumMenus, WindowChoiceSetsTheFieldAndTheItemText) {
    struct Case {
        int item, value;
        const char *text;
    } cases[] = {{3, 0, "None"},     {4, 1, "Hanning"},  {6, 3, "BlackHarris"}, {9, 6, "FlatTop"},
                 {8, 5, "Blackman"}, {2, 5, "Blackman"}, {10, 5, "Blackman"},   {-4, 5, "Blackman"}};
    for (const Case &c : cases) {
        backend.labels.clear();
        backend.widths.clear();
        MFFTWCallback(0, c.item, r.get(), 0);
        EXPECT_EQ(r->Config.SpectrumWindow, c.value) << c.item;
        ASSERT_EQ(backend.labels.size(), 1u);
        EXPECT_EQ(backend.labels[0], c.text);
        EXPECT_EQ(backend.widths[0], ViewToolbarItems[1][10].Width);
    }
}

TEST_F(SpectrumMenus, UnitChoiceSwitchesTheReferenceItems) {
    // Column u is the expected Active flag of items 14 and 15, which go with decibels, and r that
    // of items 16 and 17, which go with dBm. Volts switch off both pairs. Items 6 and 1 are
    // outside the menu and fall back to dBm.
    struct Case {
        int item, value;
        const char *text;
        int u, r;
    } cases[] = {{3, 0, "В", 0, 0}, {4, 1, "дБ", 1, 0}, {5, 2, "дБм", 0, 1}, {6, 2, "дБм", 0, 1}, {1, 2, "дБм", 0, 1}};
    for (const Case &c : cases) {
        backend.labels.clear();
        MFFTYCallback(0, c.item, r.get(), 0);
        EXPECT_EQ(r->Config.SpectrumUnits, c.value) << c.item;
        ASSERT_EQ(backend.labels.size(), 1u);
        EXPECT_EQ(backend.labels[0], c.text);
        EXPECT_EQ(items[14].Active, c.u);
        EXPECT_EQ(items[15].Active, c.u);
        EXPECT_EQ(items[16].Active, c.r);
        EXPECT_EQ(items[17].Active, c.r);
    }
    // The reference items start inactive.
    for (int i = 14; i <= 17; ++i) EXPECT_EQ(ViewToolbarItems[1][i].Active, 0) << i;
}

TEST_F(SpectrumMenus, TheBuildButtonComputesTheSpectraAndLeavesThePanelIdle) {
    const uint32_t n = 256;
    std::vector<double> samples(n);
    // Eight whole periods fit the record, so the peak falls exactly on bin 8, with an rms value of
    // 1/sqrt(2).
    for (uint32_t i = 0; i < n; ++i) samples[i] = std::sin(2 * M_PI * 8.0 * i / n);
    const std::vector<double> before = samples;
    r->Config.Timebases[0].Points = n;
    r->Config.Timebases[0].SampleInterval = 1e-6;
    r->Config.Timebases[1].Points = n / 2;
    // The bin spacing is the inverse of the record's duration: 1 / (256 x 1 us) = 3906.25 Hz.
    r->Config.Timebases[1].SampleInterval = 1.0 / (n * 1e-6);
    r->Config.SpectrumUnits = 0;
    SignalRecord *c1 = &r->Signals[0][0];
    c1->Name = "C1";
    c1->Stores[0] = SampleStore{};
    c1->Stores[0].Complete = 1;
    c1->Stores[0].Points = n;
    c1->Stores[0].Step = 1e-6;
    c1->Stores[0].Buffer = samples.data();
    c1->Stores[1].DataPath = "spectrum_menus_C1.fft";
    r->ViewRecords[1].SlotCount = 1;
    r->ViewRecords[1].Slots[0].Signal = c1;
    FFTCallback(0, 0, kEvValueChanged, r.get(), 0, 0);  // not a commit: nothing
    EXPECT_EQ(c1->Stores[1].Complete, 0);
    FFTCallback(0, 0, kEvCommit, r.get(), 0, 0);
    EXPECT_EQ(c1->Stores[1].Complete, 1);
    EXPECT_EQ(c1->Stores[1].Points, n / 2);
    EXPECT_EQ(samples, before);
    EXPECT_EQ(r->RunningFlag.load(), 0);
    // Volts: the axis tops 5 % above the largest bin.
    EXPECT_NEAR(r->ViewRecords[1].YRangeMax, 1.05 / std::sqrt(2.0), 1e-9);
    // The vector owns these samples and ends with this body, while the record lives until the
    // fixture is destroyed, so the pointer must not stay behind.
    c1->Stores[0].Buffer = nullptr;
    std::remove("spectrum_menus_C1.fft");
}

}  // namespace
