// The main window built offscreen over a session with one module, in Russian and in English: the
// tree and its visibility at start, the toolbars and menus that the construction changes, the
// geometry of the panes, and pictures of the window for a person to look at.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/layout_tree.h"
#include "framework/main_window.h"
#include "framework/session.h"
#include "framework/toolbar_tables.h"
#include "platform/ui/graph/graph.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"

namespace {

// Position and size of a panel or control. Fields start at zero.
struct Rect {
    int top = 0, left = 0, height = 0, width = 0;
    // Strict comparisons make the right and bottom edges exclusive, so rectangles that merely
    // touch do not count as overlapping. With left 0 and width 100 against left 100, the test 100
    // < 100 fails and the result is false.
    bool Overlaps(const Rect &o) const {
        return top < o.top + o.height && o.top < top + height && left < o.left + o.width && o.left < left + width;
    }
};

// Reads the four attributes one by one from the live panel, so a rectangle taken before a resize
// or relayout is out of date afterwards.
Rect PanelRect(int panel) {
    Rect r;
    GetPanelAttr(panel, PanelAttr::Top, &r.top);
    GetPanelAttr(panel, PanelAttr::Left, &r.left);
    GetPanelAttr(panel, PanelAttr::Height, &r.height);
    GetPanelAttr(panel, PanelAttr::Width, &r.width);
    return r;
}

// The value starts at 0, so a query that writes nothing reads as hidden.
bool Visible(int panel) {
    int v = 0;
    GetPanelAttr(panel, PanelAttr::Visible, &v);
    return v != 0;
}

// Collects the item ids first and then asks for the name of each, so the names come back in the
// order the menu reports its ids.
std::vector<std::string> MenuNames(int bar, int menu) {
    std::vector<int> ids;
    GetMenuBarItems(bar, menu, &ids);
    std::vector<std::string> names;
    for (int id : ids) {
        std::string name;
        GetMenuAttr(bar, id, MenuAttr::ItemName, &name);
        names.push_back(name);
    }
    return names;
}

// Counts the entries whose Toolbar is nonzero. The pointer carries no length, so the caller must
// pass a count that fits the table.
int BuiltCount(const ToolbarItemDesc *items, int count) {
    int n = 0;
    for (int i = 0; i < count; ++i) n += items[i].Toolbar != 0;
    return n;
}

class MainWindowTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        test_support::RegisterPanelResource();
        // Messages are answered and recorded instead of waiting for a person.
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        ClearPopupHistory();
        record = NewSessionRecord();
        ASSERT_NE(record, nullptr);
        record->LanguageFlag = GetParam();
        record->Caption = "Модуль 45";
        record->ModuleCount = 1;
        record->Modules[0].DisplayName = "ЗАРВИК Модуль 45";
        record->ImagesPanel = LoadPanel(0, IMAGES);
        ASSERT_GT(BuildMainWindow(record), 0);
    }
    void TearDown() override {
        SetPopupHook({});
        bp_FreeTree(record->LayoutRoot);
        DiscardPanel(record->AboutPanel);
        DiscardPanel(record->ImagesPanel);
        FreeSessionRecord(record);
    }
    bool English() const { return GetParam() != 0; }
    SessionRecord *record = nullptr;
};

// Checks the state right after construction: first the flags and pointers of the tree, then what
// the panels report, then the geometry, and last the panes that must still be hidden.
TEST_P(MainWindowTest, StartsWithTheOscillogramAndTheControlPanelTilingMain) {
    BasePanelNode *root = record->LayoutRoot;
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->ChildCount, 2);
    BasePanelNode *columnA = root->Children[0];
    EXPECT_EQ(root->Visible, 1);
    EXPECT_EQ(columnA->Visible, 1);
    // Compares pointers: the record's shortcut and the tree's second child must be one and the
    // same node.
    EXPECT_EQ(root->Children[1], record->ControlPanelNode);
    EXPECT_TRUE(Visible(record->MainPanel));
    EXPECT_TRUE(Visible(columnA->Panel));
    EXPECT_TRUE(Visible(record->StripNode->Panel));
    EXPECT_TRUE(Visible(record->ViewRecords[0].GraphPanel));
    EXPECT_TRUE(Visible(record->ControlPanel));

    // Below the menu bar the column and the control panel share MAIN's width without overlap.
    const Rect main = PanelRect(record->MainPanel);
    const Rect a = PanelRect(columnA->Panel), arm = PanelRect(record->ControlPanel);
    EXPECT_GE(a.top, 26);
    EXPECT_FALSE(a.Overlaps(arm));
    // The horizontal bounds form a chain: the column ends at or before the control panel starts,
    // and the control panel ends within MAIN. The two height checks after them do the same for the
    // bottom edges.
    EXPECT_LE(a.left + a.width, arm.left);
    EXPECT_LE(arm.left + arm.width, main.width);
    EXPECT_LE(a.top + a.height, main.height);
    EXPECT_LE(arm.top + arm.height, main.height);
    const Rect strip = PanelRect(record->StripNode->Panel), graph = PanelRect(record->ViewRecords[0].GraphPanel);
    EXPECT_FALSE(strip.Overlaps(graph));
    EXPECT_GE(graph.height, 66);

    // The instrument column and the calibration and test rows wait for the operator.
    EXPECT_EQ(record->InstrumentColumnNode->Visible, 0);
    EXPECT_FALSE(Visible(record->InstrumentColumnNode->Panel));
    // Pane 0 is flagged visible although the instrument column is hidden. A node's flag thus tells
    // its own state, not whether the pane can be seen on screen.
    for (int pane = 0; pane < 7; ++pane) {
        // Fatal, because the next line reads through the pointer.
        ASSERT_NE(record->ModePaneNodes[pane], nullptr) << pane;
        EXPECT_EQ(record->ModePaneNodes[pane]->Visible, pane == 0 ? 1 : 0) << pane;
    }
    // Panes 2 and 3 are shared with views 1 and 2, so the pane index is one above the view index.
    // Hiding such a pane through either route touches the same node.
    EXPECT_EQ(record->ModePaneNodes[2], record->ViewRecords[1].WindowNode);
    EXPECT_EQ(record->ModePaneNodes[3], record->ViewRecords[2].WindowNode);
}

TEST_P(MainWindowTest, ToolbarsAndMenusAsTheConstructionLeavesThem) {
    const ToolbarItemDesc *main = record->MainItems;
    EXPECT_EQ(main[kMainItemOpenInstrument].Active, 1);
    EXPECT_EQ(main[kMainItemCloseInstrument].Active, 0);
    EXPECT_EQ(main[kMainItemRun].Active, 1);
    EXPECT_EQ(main[kMainItemStop].Active, 0);
    for (int i : {int(kMainItemOpenInstrument), int(kMainItemCloseInstrument), kMainItemRun, kMainItemStop}) {
        int visible = -1;
        GetCtrlAttr(main[i].ItemPanel, main[i].ItemControl, CtrlAttr::Visible, &visible);
        EXPECT_EQ(visible, main[i].Active) << i;
    }

    std::string title;
    GetPanelAttr(record->MainPanel, PanelAttr::Title, &title);
    EXPECT_EQ(title, std::string(English() ? "ZARVIK " : "ЗАРВИК ") + record->Caption);
    for (int item : {int(kMainItemTriggerMaster), int(kMainItemReferenceMaster)}) {
        const std::vector<std::string> names = MenuNames(main[item].MenuBarHandle, 2);
        ASSERT_EQ(names.size(), 2u) << item;
        EXPECT_EQ(names[0], " -- ");
        EXPECT_EQ(names[1], std::string(English() ? "Mez1:" : "Мез1:") + record->Modules[0].DisplayName);
    }

    // Zoom and cursor columns: all of view 0's active items, view 1's reduced set, none in view 2.
    EXPECT_EQ(BuiltCount(record->ViewRecords[0].ZoomToolbar, 6), 6);
    EXPECT_EQ(BuiltCount(record->ViewRecords[0].CursorToolbar, 4), 2);
    EXPECT_EQ(BuiltCount(record->ViewRecords[1].ZoomToolbar, 6), 2);
    EXPECT_NE(record->ViewRecords[1].ZoomToolbar[kZoomItemX].Toolbar, 0);
    EXPECT_NE(record->ViewRecords[1].ZoomToolbar[kZoomItemCancel].Toolbar, 0);
    EXPECT_EQ(BuiltCount(record->ViewRecords[1].CursorToolbar, 4), 3);
    EXPECT_EQ(BuiltCount(record->ViewRecords[2].ZoomToolbar, 6), 0);
    EXPECT_EQ(BuiltCount(record->ViewRecords[2].CursorToolbar, 4), 0);
    EXPECT_EQ(ZoomToolbarItems[kZoomItemY].Active, 1);  // the tables stay as they are

    // The oscillogram's lock menu has no peak binding; the other views keep it.
    std::string name;
    EXPECT_LT(
        GetMenuAttr(record->ViewRecords[0].CursorMoveToolbar[2].MenuBarHandle, MCR_MENU_3, MenuAttr::ItemName, &name),
        0);
    EXPECT_EQ(
        GetMenuAttr(record->ViewRecords[1].CursorMoveToolbar[2].MenuBarHandle, MCR_MENU_3, MenuAttr::ItemName, &name),
        0);

    // Range menus end in "all": dimmed with 20 V and 50 V for the calibrations, free for the tests.
    const int calibration = record->CalibrationItems[4].MenuBarHandle;
    const int test = record->TestItems[3].MenuBarHandle;
    for (int bar : {calibration, test}) {
        const std::vector<std::string> names = MenuNames(bar, MRNG_RANG);
        ASSERT_EQ(names.size(), 11u);
        EXPECT_EQ(names.back(), English() ? "all" : "все");
    }
    for (int item : {MRNG_RANG_1, MRNG_RANG_8, MRNG_RANG_9, MRNG_RANG_10, 13}) {
        int dimmed = -1;
        GetMenuAttr(calibration, item, MenuAttr::Dimmed, &dimmed);
        EXPECT_EQ(dimmed, item >= MRNG_RANG_9 ? 1 : 0) << item;
        GetMenuAttr(test, item, MenuAttr::Dimmed, &dimmed);
        EXPECT_EQ(dimmed, 0) << item;
    }

    int colour = -1;
    GetGraphAttr(record->ViewRecords[0].GraphPanel, GP_GRAPH, GraphAttr::PlotBackColor, &colour);
    EXPECT_EQ(record->Config.PlotBackground, uint32_t(colour));
}

// Each pass starts from values that ApplyPanelConfig must change, so a call that does nothing
// cannot pass.
TEST_P(MainWindowTest, ConfigurationLeavesInterpolationOffAndShowsRepeatAndAutoTrigger) {
    for (int repeat : {1, 0}) {
        record->Config.InterpolationOn = 1;
        record->Config.SyncAdjust = 0;
        record->Config.RepeatMode = repeat;
        // Automatic triggering is set to the opposite of repeat, so swapping the two controls by
        // mistake fails in both passes.
        record->Config.AutoTrigger = !repeat;
        record->Config.SampleWidth = 4;
        // Cleared first, so the 1 checked below can only come from the call.
        record->SettingsChanged = 0;
        ApplyPanelConfig(record);
        EXPECT_EQ(record->Config.InterpolationOn, 0);
        EXPECT_EQ(record->Config.SyncAdjust, 1);
        EXPECT_EQ(record->SettingsChanged, 1);
        // The width of 4 set above must be raised to 8.
        EXPECT_EQ(record->Config.SampleWidth, 8);
        int checked = -1;
        GetMenuAttr(record->MainMenuBar, MENU_INSTR_ITP, MenuAttr::Checked, &checked);
        EXPECT_EQ(checked, 0);
        GetMenuAttr(record->MainMenuBar, MENU_INSTR_SNH, MenuAttr::Checked, &checked);
        EXPECT_EQ(checked, 1);
        // The language entry that carries the check mark has a different id in each language.
        GetMenuAttr(record->MainMenuBar, English() ? MENU_TOOL_LAN_SUBMENU_3_ENG : MENU_TOOL_LAN_SUBMENU_3_RUS,
                    MenuAttr::Checked, &checked);
        EXPECT_EQ(checked, 1);
        int value = -1;
        GetCtrlValue(record->ControlPanel, ARM_AUTO, &value);
        EXPECT_EQ(value, repeat);
        GetCtrlValue(record->ControlPanel, ARM_AUTOTRIG, &value);
        EXPECT_EQ(value, !repeat);
        // Repeat mode is held twice for the cycle button, in the control's value and in the
        // table's State, and both must follow the configuration.
        const ToolbarItemDesc &cycle = record->MainItems[kMainItemCycle];
        GetCtrlValue(cycle.ItemPanel, cycle.ItemControl, &value);
        EXPECT_EQ(value, repeat);
        EXPECT_EQ(cycle.State, repeat);
    }
}

// Every visible control lies inside its panel, and no two visible panes of one parent overlap.
void CheckPanelTree(int panel, const std::string &path) {
    // Control positions count from the panel's own corner, so only the panel's height and width
    // enter the bounds, not its top and left.
    const Rect own = PanelRect(panel);
    std::vector<int> controls;
    GetPanelControls(panel, &controls);
    for (int c : controls) {
        int visible = 0;
        GetCtrlAttr(panel, c, CtrlAttr::Visible, &visible);
        // Hidden controls may lie outside the panel, so they are passed over.
        if (!visible) continue;
        Rect r;
        GetCtrlAttr(panel, c, CtrlAttr::Top, &r.top);
        GetCtrlAttr(panel, c, CtrlAttr::Left, &r.left);
        GetCtrlAttr(panel, c, CtrlAttr::Height, &r.height);
        GetCtrlAttr(panel, c, CtrlAttr::Width, &r.width);
        std::string name;
        GetCtrlAttr(panel, c, CtrlAttr::ConstantName, &name);
        EXPECT_GE(r.top, 0) << path << " " << name;
        EXPECT_GE(r.left, 0) << path << " " << name;
        // A control flush with the edge passes: top 80 and height 20 fit a panel of height 100.
        EXPECT_LE(r.top + r.height, own.height) << path << " " << name;
        EXPECT_LE(r.left + r.width, own.width) << path << " " << name;
    }
}

TEST_P(MainWindowTest, VisibleControlsStayInsideTheirPanesAndPanesDoNotOverlap) {
    // The panes of the tree: leaves that are shown, checked against their siblings and contents.
    std::vector<BasePanelNode *> stack{record->LayoutRoot};
    // Walks the tree depth first with an explicit stack. A hidden node is dropped together with
    // everything below it.
    while (!stack.empty()) {
        BasePanelNode *node = stack.back();
        stack.pop_back();
        if (!node->Visible) continue;
        std::vector<Rect> shown;
        for (int i = 0; i < node->ChildCount; ++i) {
            BasePanelNode *child = node->Children[i];
            // Children of a tab node take turns in the same place, so they are neither compared
            // with each other nor entered.
            if (!child->Visible || node->Kind == LayoutTabs) continue;
            const Rect r = PanelRect(child->Panel);
            // Each child is compared with the siblings already accepted, which covers every pair
            // once: three shown children give 1 + 2 comparisons.
            for (const Rect &o : shown) EXPECT_FALSE(r.Overlaps(o)) << "child " << i;
            shown.push_back(r);
            stack.push_back(child);
        }
        // The control panel is a column taller than the window; it is paged by its own arrows.
        if (node->Kind == LayoutLeaf && node != record->ControlPanelNode) CheckPanelTree(node->Panel, "pane");
    }
}

// Saves one picture at the size the window was built with, then one per mode pane at the larger
// size, checking each pane's place on the way.
TEST_P(MainWindowTest, PicturesOfTheWindowAtTwoSizesAndWithEachModePane) {
    const std::string language = English() ? "en" : "ru";
    ASSERT_EQ(SavePanelImage(record->MainPanel, ("main_window_" + language + ".png").c_str()), 0);
    SetPanelSize(record->MainPanel, 900, 1400);
    // The root node keeps its own size beside the panel's, so both are set to 900 by 1400 before
    // any pane is shown.
    record->LayoutRoot->Height = 900;
    record->LayoutRoot->Width = 1400;
    // The column starts hidden and holds the mode panes, so it has to be shown before they are
    // measured.
    bp_ShowPanel(record->InstrumentColumnNode);
    for (int pane = 0; pane < 7; ++pane) {
        // The other panes are hidden before the wanted one is shown, so that a single mode pane
        // occupies the column.
        for (int other = 0; other < 7; ++other)
            if (other != pane && record->ModePaneNodes[other]->Visible) bp_HidePanel(record->ModePaneNodes[other]);
        bp_ShowPanel(record->ModePaneNodes[pane]);
        // Pending events are handled before the pane is measured and drawn.
        ProcessSystemEvents();
        // The pane fills the column below its mode tabs, where the tree put it.
        const BasePanelNode *node = record->ModePaneNodes[pane];
        const Rect shown = PanelRect(node->Panel);
        EXPECT_GE(shown.top, record->InstrumentColumnNode->TopMargin) << pane;
        // A few pixels of difference are allowed between node and panel: for a node top of 100, a
        // panel top of 103 passes and 104 fails.
        EXPECT_LE(std::abs(shown.top - node->Top), 3) << pane;
        EXPECT_LE(std::abs(shown.height - node->Height), 6) << pane;
        const std::string file = "main_window_" + language + "_large_" + std::to_string(pane) + ".png";
        EXPECT_EQ(SavePanelImage(record->MainPanel, file.c_str()), 0) << file;
    }
}

// The generator turns the parameters 0 and 1 into readable test name suffixes.
INSTANTIATE_TEST_SUITE_P(Languages, MainWindowTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) { return info.param ? "English" : "Russian"; });

}  // namespace
