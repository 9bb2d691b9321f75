/*
 * Checks how a session record is created and freed, and how callback code gets back to it from a
 * data pointer, a panel, a toolbar or a menu bar. The lookups recognise a record by the number in
 * its Magic field, 4141 in a new record, and reach it from a panel node through the node's Session
 * pointer. The tests therefore pass three kinds of pointer: a record, a node, and an integer array
 * that starts with some other number. RecordPtr owns the records; panels, toolbars and menus only
 * carry the pointer as callback data, so they are discarded while the record still exists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/session.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui.h"

namespace {

// Makes unique_ptr release the record through FreeSessionRecord instead of plain delete, also when
// a failed ASSERT leaves the test early.
struct RecordDeleter {
    void operator()(SessionRecord *r) const { FreeSessionRecord(r); }
};
using RecordPtr = std::unique_ptr<SessionRecord, RecordDeleter>;

TEST(SessionRecord, NewRecordCarriesMagicDefaultTimebasesAndZeros) {
    RecordPtr r(NewSessionRecord());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Magic, 4141);
    // Expected ViewStore by view: views 0 and 2 share store 0, and view 1 has store 1.
    const int stores[3] = {0, 1, 0};
    for (int v = 0; v < 3; ++v) {
        const TimebaseRecord &tb = r->Config.Timebases[v];
        EXPECT_EQ(tb.View, v);
        EXPECT_EQ(tb.ViewStore, stores[v]);
        EXPECT_EQ(tb.Points, 1024u);
        EXPECT_DOUBLE_EQ(tb.SampleInterval, 2e-10);
        // The window is points times sample interval, 1024 * 2e-10 = 2.048e-7, so a change to one
        // of the three defaults has to be carried into the others.
        EXPECT_DOUBLE_EQ(tb.WindowLength, 2.048e-7);
        EXPECT_EQ(tb.TriggerPosition, 0.0);
    }
    EXPECT_TRUE(r->Caption.empty());
    EXPECT_EQ(r->DriverSession, 0u);
    EXPECT_EQ(r->UiUp, 0);
    EXPECT_EQ(r->MainPanel, 0);
    EXPECT_EQ(r->QuitRequested.load(), 0);
    EXPECT_EQ(r->RunningFlag.load(), 0);
    EXPECT_EQ(r->StopFlag.load(), 0);
    EXPECT_EQ(r->ModuleCount, 0);
    EXPECT_EQ(r->Modules[0].DriverSession, 0u);
    EXPECT_EQ(r->Progress.CurrentStage.load(), 0);
    EXPECT_EQ(r->Progress.ThreadId.load(), 0);
    EXPECT_EQ(r->LayoutRoot, nullptr);
    EXPECT_EQ(r->CalibrationImagePointer, nullptr);
    EXPECT_TRUE(r->WorkingDirectory.empty());
    for (const ToolbarItemDesc &item : r->MainItems) EXPECT_EQ(item.Value, 0);
    // Everything outside the time bases of the configuration block is zero.
    PanelConfig blank{};
    // The time bases are copied from the record so that they compare equal, and memcmp can then
    // cover the whole block. A new configuration field with a default other than zero makes this
    // check fail.
    for (int v = 0; v < 3; ++v) blank.Timebases[v] = r->Config.Timebases[v];
    EXPECT_EQ(std::memcmp(&blank, &r->Config, sizeof blank), 0);
}

TEST(SessionRecord, AllocationFailureGivesNullAndFreeIgnoresForeignData) {
    // The failure switch stays on across calls, so it is turned off before the next
    // NewSessionRecord, which has to succeed.
    SetSessionAllocationFailure(true);
    EXPECT_EQ(NewSessionRecord(), nullptr);
    SetSessionAllocationFailure(false);
    RecordPtr r(NewSessionRecord());
    EXPECT_TRUE(r);
    FreeSessionRecord(nullptr);
    // The array lives on the stack and starts with 17 instead of 4141. Releasing it as heap memory
    // would corrupt the process, so the magic has to be checked before anything is freed.
    int32_t foreign[4] = {17, 0, 0, 0};
    FreeSessionRecord(reinterpret_cast<SessionRecord *>(foreign));  // not freed, not touched
    EXPECT_EQ(foreign[0], 17);
}

// A panel whose callback data is set to the given pointer.
struct PanelWithData {
    int panel = 0;
    explicit PanelWithData(void *data) {
        panel = NewPanel(0, "", 0, 0, 50, 50);
        SetPanelAttr(panel, PanelAttr::CallbackData, data);
    }
    // Discards the panel only; the data pointer is not owned. Tests declare these objects after
    // the record and the nodes, so the panels are destroyed first and never outlive what they
    // point to.
    ~PanelWithData() { DiscardPanel(panel); }
};

TEST(SessionLookup, FromPanelFollowsTheOrderOfCandidates) {
    RecordPtr r(NewSessionRecord());
    BasePanelNode node;
    node.Session = r.get();
    BasePanelNode orphan;  // a node without a session
    // Only the first element is 1234 and the rest are zero, so the array has neither the magic at
    // its start nor a usable pointer further on.
    int32_t foreign[8] = {1234};
    PanelWithData withRecord(r.get()), withNode(&node), withForeign(foreign), withNothing(nullptr);

    struct Case {
        const char *what;
        void *data;
        int panel;
        SessionRecord *expected;
    };
    // The rows pin down the order of the search. A record given as data wins whatever the panel
    // is; a node given as data counts only when the panel is 0 or negative; otherwise the panel's
    // own callback data decides, and it may be a record or a node.
    const Case cases[] = {
        {"record as data, any panel", r.get(), withForeign.panel, r.get()},
        {"record as data, no panel", r.get(), 0, r.get()},
        {"node as data, panel 0", &node, 0, r.get()},
        {"node as data, negative panel", &node, -3, r.get()},
        {"node without session, panel 0", &orphan, 0, nullptr},
        {"foreign data, panel 0", foreign, 0, nullptr},
        {"null data, panel 0", nullptr, 0, nullptr},
        {"panel carries record", nullptr, withRecord.panel, r.get()},
        {"panel carries node", foreign, withNode.panel, r.get()},
        {"panel carries foreign data", nullptr, withForeign.panel, nullptr},
        {"panel carries nothing", nullptr, withNothing.panel, nullptr},
        // With a positive panel only the panel's data counts, not a node given as data.
        {"node as data, panel without data", &node, withNothing.panel, nullptr},
        {"dead panel handle", nullptr, 999999, nullptr},
    };
    // The row's text is added to the message, because a failure inside the loop would not
    // otherwise show which case it was.
    for (const Case &c : cases) EXPECT_EQ(GetSessionFromPanel(c.data, c.panel), c.expected) << c.what;
}

TEST(SessionLookup, FromToolbarAcceptsOnlyDataWithTheMagic) {
    RecordPtr r(NewSessionRecord());
    int32_t foreign[8] = {99};
    const int host = NewPanel(0, "", 0, 0, 100, 300);
    const int toolbar = Toolbar_New(host, 0, "");
    ASSERT_GT(toolbar, 0);
    EXPECT_EQ(GetSessionFromToolbar(r.get(), toolbar), r.get());
    EXPECT_EQ(GetSessionFromToolbar(foreign, 5), nullptr);
    EXPECT_EQ(GetSessionFromToolbar(nullptr, 5), nullptr);
    // The toolbar exists but carries no callback data yet, so there is nothing to find. The same
    // call succeeds below once the data is set.
    EXPECT_EQ(GetSessionFromToolbar(nullptr, toolbar), nullptr);
    Toolbar_SetAttribute(toolbar, ToolbarAttr::CallbackData, static_cast<void *>(r.get()));
    EXPECT_EQ(GetSessionFromToolbar(nullptr, toolbar), r.get());
    // Foreign data does not end the search: it is rejected and the toolbar's own callback data is
    // tried next.
    EXPECT_EQ(GetSessionFromToolbar(foreign, toolbar), r.get());
    Toolbar_SetAttribute(toolbar, ToolbarAttr::CallbackData, static_cast<void *>(foreign));
    EXPECT_EQ(GetSessionFromToolbar(nullptr, toolbar), nullptr);  // never handed on unchecked
    Toolbar_Discard(toolbar);
    // A discarded handle has to give null, although the record it once led to is still alive.
    EXPECT_EQ(GetSessionFromToolbar(nullptr, toolbar), nullptr);
    DiscardPanel(host);
}

TEST(SessionLookup, FromMenuBarTriesEachCandidate) {
    RecordPtr r(NewSessionRecord());
    BasePanelNode node;
    node.Session = r.get();
    int32_t foreign[8] = {5};
    PanelWithData withRecord(r.get()), withNothing(nullptr);
    EXPECT_EQ(GetSessionFromMenuBar(r.get(), 0, 0), r.get());
    EXPECT_EQ(GetSessionFromMenuBar(&node, 0, 0), r.get());
    EXPECT_EQ(GetSessionFromMenuBar(nullptr, 0, withRecord.panel), r.get());
    // The data pointer fails the check here, so the result can only come from the panel, the third
    // argument.
    EXPECT_EQ(GetSessionFromMenuBar(foreign, 0, withRecord.panel), r.get());
    EXPECT_EQ(GetSessionFromMenuBar(foreign, 0, withNothing.panel), nullptr);
    EXPECT_EQ(GetSessionFromMenuBar(nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetSessionFromMenuBar(nullptr, 424242, 0), nullptr);  // dead bar: a failing read

    // The menu bar keeps the record as the callback data of its menu 6.
    const int bar = NewMenuBar(0);
    ASSERT_GT(bar, 0);
    // NewMenu returns the id of the menu it adds. Menus are added until one has id 6, and the
    // check after the loop makes sure that the id was not skipped.
    int last = 0;
    while (last < 6) last = NewMenu(bar, "m");
    ASSERT_EQ(last, 6);
    SetMenuAttr(bar, 6, MenuAttr::CallbackData, static_cast<void *>(r.get()));
    EXPECT_EQ(GetSessionFromMenuBar(nullptr, bar, 0), r.get());
    SetMenuAttr(bar, 6, MenuAttr::CallbackData, static_cast<void *>(&node));
    // Menu 6 may carry a node as well as a record. The other two candidates are useless here, so
    // the node is what leads to the record.
    EXPECT_EQ(GetSessionFromMenuBar(foreign, bar, withNothing.panel), r.get());
    SetMenuAttr(bar, 6, MenuAttr::CallbackData, static_cast<void *>(foreign));
    EXPECT_EQ(GetSessionFromMenuBar(nullptr, bar, 0), nullptr);
    DiscardMenuBar(bar);
}

TEST(SessionLookup, ViewIndexOnlyForTheThreeGraphPanels) {
    RecordPtr r(NewSessionRecord());
    // These are plain numbers, not real panels: the lookup only compares handles and returns the
    // position of the match.
    r->ViewRecords[0].GraphPanel = 11;
    r->ViewRecords[1].GraphPanel = 12;
    r->ViewRecords[2].GraphPanel = 13;
    EXPECT_EQ(GetViewIndexFromPanel(r.get(), 11), 0);
    EXPECT_EQ(GetViewIndexFromPanel(r.get(), 12), 1);
    EXPECT_EQ(GetViewIndexFromPanel(r.get(), 13), 2);
    EXPECT_EQ(GetViewIndexFromPanel(r.get(), 14), -1);
    EXPECT_EQ(GetViewIndexFromPanel(r.get(), 0), -1);
    EXPECT_EQ(GetViewIndexFromPanel(nullptr, 11), -1);
}

TEST(SessionLookup, ViewIndexFromTheViewOrCursorTableToolbar) {
    RecordPtr r(NewSessionRecord());
    r->ViewRecords[0].ViewToolbar[0].Toolbar = 50;
    r->ViewRecords[0].ViewToolbar[7].Toolbar = 51;  // a second row of the same toolbar table
    r->ViewRecords[1].ViewToolbar[0].Toolbar = 60;
    r->ViewRecords[2].ViewToolbar[0].Toolbar = 70;  // the histogram is not looked at
    r->ViewRecords[0].CursorTableToolbar[0].Toolbar = 80;
    r->ViewRecords[1].CursorTableToolbar[0].Toolbar = 90;
    // The cursor table of a view is searched only if the view has signal slots. View 1 gets one
    // slot, so toolbar 90 is found, while view 0 keeps none and toolbar 80 is not.
    r->ViewRecords[1].SlotCount = 1;
    EXPECT_EQ(GetViewIndexFromToolbar(r.get(), 50), 0);
    EXPECT_EQ(GetViewIndexFromToolbar(r.get(), 51), 0);
    EXPECT_EQ(GetViewIndexFromToolbar(r.get(), 60), 1);
    EXPECT_EQ(GetViewIndexFromToolbar(r.get(), 70), -1);
    EXPECT_EQ(GetViewIndexFromToolbar(r.get(), 80), -1);  // view 0 has no signal slot
    EXPECT_EQ(GetViewIndexFromToolbar(r.get(), 90), 1);
    // Handle 0 means no toolbar and must not match table rows that were never given a handle.
    EXPECT_EQ(GetViewIndexFromToolbar(r.get(), 0), -1);
    EXPECT_EQ(GetViewIndexFromToolbar(nullptr, 50), -1);
}

TEST(SessionLookup, MainToolbarItemActivationReachesTheToolbar) {
    RecordPtr r(NewSessionRecord());
    SetMainToolbarItemActive(r.get(), kMainItemStop, 1, true);  // no toolbar yet: the field alone
    EXPECT_EQ(r->MainItems[kMainItemStop].Active, 1);
    const int host = NewPanel(0, "", 0, 0, 100, 300);
    const int toolbar = Toolbar_New(host, 0, "");
    const int index = Toolbar_InsertItem(toolbar, -1, kToolbarCommandButton, 1, "run", kToolbarNoCallback, 0, nullptr,
                                         r.get(), nullptr);
    ASSERT_GT(index, 0);
    // Toolbar and Index together tie the record's item to the real one. From here on a change of
    // state has to reach both the field and the toolbar.
    r->MainItems[kMainItemRun].Toolbar = toolbar;
    r->MainItems[kMainItemRun].Index = index;
    SetMainToolbarItemActive(r.get(), kMainItemRun, 0, false);
    // Starts at a value that is neither state, so a read that fails cannot pass for 0 or 1.
    int active = -1;
    Toolbar_GetItemAttribute(toolbar, index, ToolbarItemAttr::Active, &active);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(r->MainItems[kMainItemRun].Active, 0);
    SetMainToolbarItemActive(r.get(), kMainItemRun, 1, true);
    Toolbar_GetItemAttribute(toolbar, index, ToolbarItemAttr::Active, &active);
    EXPECT_EQ(active, 1);
    Toolbar_Discard(toolbar);
    DiscardPanel(host);
}

}  // namespace
