// Signals and their slots on real offscreen panels: creation and reuse of indices, slot order and
// row buttons, removal from home and other views, cursor-table rows and cursor bindings, and
// storage that is never lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/session.h"
#include "platform/ui/ui.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"
#include "views/signal_slots.h"

namespace {

class SignalSlots : public ::testing::Test {
protected:
    SessionRecord *r = nullptr;
    std::filesystem::path dir;

    void SetUp() override {
        UiEnsureApplication();
        test_support::RegisterPanelResource();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        ClearPopupHistory();
        r = NewSessionRecord();
        ASSERT_NE(r, nullptr);
        dir = test_support::MakeWorkingDirectory(r, "zarvik-slots-");
        r->DemoMode = 1;
        r->ImagesPanel = LoadPanel(0, IMAGES);
        for (int v = 0; v < 3; ++v) {
            ViewRecord &view = r->ViewRecords[v];
            view.GraphPanel = LoadPanel(0, GP);
            view.CursorPane = NewPanel(0, "", 0, 0, 54, 340);
            view.CursorTablePanel = LoadPanel(view.CursorPane, PCR);
        }
    }
    void TearDown() override {
        for (int v = 0; v < 3; ++v) DetachSignals(r, v, nullptr);
        ReleaseAllSignals(r);
        for (int v = 0; v < 3; ++v)
            DiscardPanel(r->ViewRecords[v].GraphPanel), DiscardPanel(r->ViewRecords[v].CursorPane);
        DiscardPanel(r->ImagesPanel);
        FreeSessionRecord(r);
        SetPopupHook({});
        std::filesystem::remove_all(dir);
    }
    SignalRecord *Make(int type, int home = 0) {
        void *source = type == SignalTypeC   ? static_cast<void *>(&r->ChannelSources[0])
                       : type == SignalTypeF ? static_cast<void *>(&r->FileSources[0])
                                             : static_cast<void *>(&r->FormulaRecords[0]);
        return CreateSignal(r, type, home, "source", source);
    }
    std::vector<std::string> SlotNames(int view) { return test_support::SlotNames(r, view); }
    std::vector<std::string> TableRows(int view) { return test_support::CursorTableRows(r, view); }
    int PaneHeight(int view) { return test_support::CursorPaneHeight(r, view); }
};

TEST_F(SignalSlots, FreedIndicesAreReusedWithTheirColour) {
    SignalRecord *f1 = Make(SignalTypeF), *f2 = Make(SignalTypeF), *f3 = Make(SignalTypeF);
    EXPECT_EQ(f3->Name, "F3");
    EXPECT_EQ(f1->Label, "F1: source");
    // Leaves a gap between F1 and F3. With two signals left, a name taken from the count would be
    // F3 again; the free index gives F2.
    DeleteSignal(r, f2);
    EXPECT_EQ(f2->Stores[0].Buffer, nullptr);  // its storage went with it
    SignalRecord *again = Make(SignalTypeF);
    // The same address comes back, so a record outlives its deletion and f2 may still be read
    // above.
    EXPECT_EQ(again, f2);
    EXPECT_EQ(again->Name, "F2");
    EXPECT_EQ(again->Colour, 0xA0FFA0u);
    EXPECT_NE(again->Stores[0].Buffer, nullptr);
    EXPECT_EQ(again->RangeIndex, 6u);
}

TEST_F(SignalSlots, SeventhSignalIsRefusedWithAMessage) {
    for (int i = 0; i < 6; ++i) ASSERT_NE(Make(SignalTypeM), nullptr);
    // Set before the refused call, since the English wording is expected and is compared exactly.
    r->LanguageFlag = 1;
    EXPECT_EQ(Make(SignalTypeM), nullptr);
    ASSERT_FALSE(PopupHistory().empty());
    EXPECT_EQ(PopupHistory().back().text, "Panel doesn't dispay more then 6 signals of that type");
    EXPECT_EQ(r->SignalCount[SignalTypeM], 6);
}

TEST_F(SignalSlots, SlotsStayInSignalOrderWithTheirRows) {
    SignalRecord *c1 = Make(SignalTypeC), *f1 = Make(SignalTypeF), *m1 = Make(SignalTypeM);
    // Gives C2 a source entry of its own with the same contents as the first.
    r->ChannelSources[1] = r->ChannelSources[0];
    SignalRecord *c2 = CreateSignal(r, SignalTypeC, 0, "input 2", &r->ChannelSources[1]);
    EXPECT_EQ(PaneHeight(0), 54);
    ASSERT_EQ(AttachSignal(r, 0, c1), 0);
    ASSERT_EQ(AttachSignal(r, 0, f1), 0);
    ASSERT_EQ(AttachSignal(r, 0, m1), 0);
    EXPECT_EQ(SlotNames(0), (std::vector<std::string>{"C1", "F1", "M1"}));
    // Three rows add 66 to the empty height of 54, or 22 for each.
    EXPECT_EQ(PaneHeight(0), 120);
    // Attached last but placed second: slots are ordered by type, then index, not by time of
    // attachment.
    ASSERT_EQ(AttachSignal(r, 0, c2), 0);
    EXPECT_EQ(SlotNames(0), (std::vector<std::string>{"C1", "C2", "F1", "M1"}));
    EXPECT_EQ(TableRows(0), (std::vector<std::string>{"C1", "C2", "F1", "M1"}));
    const ViewRecord &v = r->ViewRecords[0];
    // Buttons sit 24 apart from 29, so the four tops are 29, 53, 77 and 101. ViewRow holds the
    // table row, hence k + 1.
    for (int k = 0; k < 4; ++k) {
        int top = 0;
        GetCtrlAttr(v.GraphPanel, v.Slots[k].RowButton, CtrlAttr::Top, &top);
        EXPECT_EQ(top, 29 + 24 * k) << k;
        EXPECT_EQ(v.Slots[k].Signal->ViewRow[0], k + 1);
    }
    DetachSignals(r, 0, c2);
    EXPECT_EQ(TableRows(0), (std::vector<std::string>{"C1", "F1", "M1"}));
}

TEST_F(SignalSlots, RemovalFromHomeAndOtherViews) {
    SignalRecord *m1 = Make(SignalTypeM);
    ASSERT_EQ(AttachSignal(r, 0, m1), 0);
    ASSERT_EQ(AttachSignal(r, 1, m1), 0);
    DetachSignals(r, 1, m1);  // not its home: only that slot goes
    EXPECT_EQ(r->ViewRecords[1].SlotCount, 0);
    EXPECT_EQ(SlotNames(0), (std::vector<std::string>{"M1"}));
    // View 2 is not named in the next removal, so its empty slots show that leaving home reaches
    // the other views.
    ASSERT_EQ(AttachSignal(r, 2, m1), 0);
    DetachSignals(r, 0, m1);  // its home: it goes everywhere and its index is free
    EXPECT_EQ(r->ViewRecords[0].SlotCount, 0);
    EXPECT_EQ(r->ViewRecords[2].SlotCount, 0);
    EXPECT_EQ(r->SignalCount[SignalTypeM], 0);

    // A channel switched off keeps its record and buffer, with empty stores.
    SignalRecord *c1 = Make(SignalTypeC);
    ASSERT_EQ(AttachSignal(r, 0, c1), 0);
    // Marked by hand as filled, so the reset to 0 after detaching can be seen.
    c1->Stores[0].Complete = 1;
    double *buffer = c1->Stores[0].Buffer;
    DetachSignals(r, 0, c1);
    EXPECT_EQ(r->SignalCount[SignalTypeC], 1);
    EXPECT_EQ(c1->Stores[0].Buffer, buffer);
    EXPECT_EQ(c1->Stores[0].Complete, 0);
    EXPECT_EQ(c1->Shown, 0);
}

TEST_F(SignalSlots, CursorsFollowTheirSignals) {
    SignalRecord *c1 = Make(SignalTypeC), *f1 = Make(SignalTypeF), *m1 = Make(SignalTypeM);
    AttachSignal(r, 0, f1);
    AttachSignal(r, 0, m1);
    ViewRecord &v = r->ViewRecords[0];
    v.Cursors[0].Slot = 0;   // on F1
    v.Cursors[1].Slot = 1;   // on M1
    AttachSignal(r, 0, c1);  // goes before both
    EXPECT_EQ(v.Slots[v.Cursors[0].Slot].Signal, f1);
    EXPECT_EQ(v.Slots[v.Cursors[1].Slot].Signal, m1);
    DetachSignals(r, 0, f1);
    EXPECT_EQ(v.Cursors[0].Slot, -1);
    EXPECT_EQ(v.Slots[v.Cursors[1].Slot].Signal, m1);
    DetachSignals(r, 0, nullptr);  // "remove all"
    EXPECT_EQ(v.SlotCount, 0);
    EXPECT_TRUE(TableRows(0).empty());
}

}  // namespace
