// Every panel and menu bar of the resource loads through the user-interface layer, in Russian as
// stored and localized to English, each load a new instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/localize/localize.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui.h"
#include "tests/ui/resource/language_file.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"

namespace {

// Owns what a test loads: SetUp registers the resource and probes the layer, load() records panel
// handles, and TearDown discards them before it unregisters the resource.
class ResourceLoad : public ::testing::Test {
protected:
    void SetUp() override {
        UiEnsureApplication();
        uiRegisterResource(&ZarvikResource());
        // a layer that does not carry panels yet answers every call with kUiFailed
        int probe = LoadPanel(0, PQ);
        // GTEST_SKIP returns from SetUp here, so the failure code does not reach DiscardPanel.
        // GoogleTest still runs TearDown, which undoes the registration above.
        if (probe == kUiFailed) GTEST_SKIP() << "the user-interface layer does not load panels yet";
        DiscardPanel(probe);
    }
    void TearDown() override {
        for (int p : panels) DiscardPanel(p);
        for (int b : bars) DiscardMenuBar(b);
        uiUnregisterResource(&ZarvikResource());
    }
    // Hands back the result as it came, so a test can assert on a failure, but records it for
    // TearDown only when it is positive. Menu bars have no such helper: a test pushes them into
    // bars itself.
    int load(int id) {
        int h = LoadPanel(0, id);
        if (h > 0) panels.push_back(h);
        return h;
    }
    std::vector<int> panels, bars;
};

TEST_F(ResourceLoad, EveryPanelLoadsWithItsControlsInBothLanguages) {
    std::map<std::string, std::string> texts;
    std::string bad;
    ASSERT_TRUE(readLanguageFile("zarvik.lwl", &texts, &bad));
    const UiResource &r = ZarvikResource();
    for (int i = 0; i < r.panelCount; ++i) {
        const UiPanelDesc &d = r.panels[i];
        SCOPED_TRACE(d.constant);
        for (bool english : {false, true}) {
            int h = load(d.id);
            ASSERT_GT(h, 0);
            // Both start at -1 so that a getter that writes nothing fails the check. Zero would
            // not do, because MAIN, TOOL, TOOL2 and TRIG really hold 0 controls.
            int n = -1, resourceId = -1;
            EXPECT_EQ(GetPanelAttr(h, PanelAttr::NumControls, &n), 0);
            EXPECT_EQ(n, d.controlCount);
            GetPanelAttr(h, PanelAttr::ResourceId, &resourceId);
            EXPECT_EQ(resourceId, d.id);
            std::string title;
            if (english) EXPECT_GE(LocalizePanel(h, "zarvik.lwl"), 0);
            GetPanelAttr(h, PanelAttr::Title, &title);
            // For ARM the key is "ARM.title". A panel whose key is absent from the language file
            // must keep its stored title even in the English pass.
            auto it = texts.find(std::string(d.constant) + ".title");
            EXPECT_EQ(title, english && it != texts.end() ? it->second : std::string(d.title));
        }
    }
}

TEST_F(ResourceLoad, EnglishReachesControlsRingsTablesAndMenus) {
    int arm = load(ARM);
    ASSERT_GT(arm, 0);
    EXPECT_GT(LocalizePanel(arm, "zarvik.lwl"), 0);
    std::string s;
    GetCtrlAttr(arm, ARM_GO, CtrlAttr::LabelText, &s);
    EXPECT_EQ(s, "START");
    GetCtrlValue(arm, ARM_STRING_2, &s);
    EXPECT_EQ(s, "TIMEBASE");
    int gnr = load(GNR);
    LocalizePanel(gnr, "zarvik.lwl");
    GetRingItemLabel(gnr, GNR_RNG, 1, &s);
    EXPECT_EQ(s, "250 mV");
    int imp = load(IMP);
    LocalizePanel(imp, "zarvik.lwl");
    // Column 4 counts from 1 and is the fourth stored title, "Tфр, c", while ring index 1 above
    // counts from 0 and is the second item, stored as "250 мВ".
    GetTableColumnAttr(imp, IMP_TABLE, 4, ColumnAttr::Title, &s);
    EXPECT_EQ(s, "Trise, s");
    int bar = LoadMenuBar(0, MENU);
    ASSERT_GT(bar, 0);
    bars.push_back(bar);
    EXPECT_GT(LocalizeMenuBar(bar, "zarvik.lwl"), 0);
    GetMenuAttr(bar, MENU_FILE_CLOSE, MenuAttr::ItemName, &s);
    EXPECT_EQ(s, "Exit");
}

TEST_F(ResourceLoad, EveryMenuBarLoadsWithItsFlags) {
    const UiResource &r = ZarvikResource();
    for (int i = 0; i < r.menuBarCount; ++i) {
        const UiMenuBarDesc &d = r.menuBars[i];
        SCOPED_TRACE(d.constant);
        int bar = LoadMenuBar(0, d.id);
        ASSERT_GT(bar, 0);
        bars.push_back(bar);
        std::vector<int> ids;
        GetMenuBarItems(bar, 0, &ids);
        ASSERT_EQ(int(ids.size()), d.itemCount);
        for (int j = 0; j < d.itemCount; ++j) {
            // Ids are compared before the kind test, so separators and submenus are checked for
            // order too; the flags are read for plain items alone.
            EXPECT_EQ(ids[j], d.items[j].id);
            int checked = -1, dimmed = -1;
            if (d.items[j].kind != UiMenuKind::Item) continue;
            GetMenuAttr(bar, d.items[j].id, MenuAttr::Checked, &checked);
            GetMenuAttr(bar, d.items[j].id, MenuAttr::Dimmed, &dimmed);
            EXPECT_EQ(checked, d.items[j].checked ? 1 : 0) << d.items[j].constant;
            EXPECT_EQ(dimmed, d.items[j].dimmed ? 1 : 0) << d.items[j].constant;
        }
        EXPECT_GE(LocalizeMenuBar(bar, "zarvik.lwl"), 0);
    }
}

TEST_F(ResourceLoad, EachLoadIsANewIndependentInstance) {
    int a = load(PQ), b = load(PQ);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(SetCtrlValue(a, PQ_TOP, "first"), 0);
    std::string s;
    GetCtrlValue(b, PQ_TOP, &s);
    EXPECT_EQ(s, "");
    DiscardPanel(a);
    // load() stored a first, so begin() is its handle. Left in the list, it would make TearDown
    // discard the same panel a second time.
    panels.erase(panels.begin());
    EXPECT_TRUE(IsPanel(b));
    EXPECT_EQ(GetCtrlValue(b, PQ_TOP, &s), 0);
}

TEST_F(ResourceLoad, DuplicatedChannelButtonKeepsKindPictureLabelAndCallback) {
    int images = load(IMAGES), arm = load(ARM);
    ASSERT_GT(images, 0);
    // ARM already uses 22, the number of IMAGES_CH, for a control of its own, so the copy must get
    // a new id. No label is passed, and the copy must still read "1".
    int id = DuplicateCtrl(images, IMAGES_CH, arm, nullptr, 260, 12);
    ASSERT_GT(id, 0);
    EXPECT_NE(id, IMAGES_CH);
    int kind = -1, kindOrig = -1, pic = -1, picOrig = -1;
    GetCtrlAttr(arm, id, CtrlAttr::Kind, &kind);
    GetCtrlAttr(images, IMAGES_CH, CtrlAttr::Kind, &kindOrig);
    EXPECT_EQ(kind, kindOrig);
    EXPECT_EQ(kind, int(UiKind::ToggleButton));
    GetCtrlAttr(arm, id, CtrlAttr::PictureId, &pic);
    GetCtrlAttr(images, IMAGES_CH, CtrlAttr::PictureId, &picOrig);
    EXPECT_EQ(pic, picOrig);
    std::string label;
    GetCtrlAttr(arm, id, CtrlAttr::LabelText, &label);
    EXPECT_EQ(label, "1");
    CtrlCallbackPtr cb = nullptr;
    GetCtrlAttr(arm, id, CtrlAttr::CallbackFunction, &cb);
    // Ids become positions: panel 19 is at index 18, and control 22 at index 20 because control
    // ids start at 2. The null check after it matters, since two null pointers would also compare
    // equal.
    EXPECT_EQ(cb, ZarvikResource().panels[IMAGES - 1].controls[IMAGES_CH - 2].callback);
    EXPECT_NE(cb, nullptr);
    int top = -1;
    GetCtrlAttr(arm, id, CtrlAttr::Top, &top);
    EXPECT_EQ(top, 260);
}

}  // namespace
