// Toolbars built from tables on the real toolbar and user-interface layers, offscreen: rows and
// columns of one-item toolbars, rings from menus, pop-up panels laid over their items, languages
// and the copies' independence from the tables.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <QFontMetrics>
#include "framework/session.h"
#include "framework/toolbar_backend.h"
#include "framework/toolbar_builder.h"
#include "framework/toolbar_tables.h"
#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui_extend.h"
#include "tests/support/panel_fixtures.h"
#include "ui/gp.h"
#include "ui/resource_tables.h"

namespace {

// One call as the callback received it. The handle is a toolbar or a pop-up panel depending on
// where the event came from, and id is then an item index or a control id.
struct CallRecord {
    int handle, id, event;
    void *data;
};
std::vector<CallRecord> g_calls;
int RecordingCallback(int handle, int id, int event, void *data, int, int) {
    g_calls.push_back({handle, id, event, data});
    return 0;
}

ToolbarItemDesc Button(int width, int active = 1, int enabled = 1) {
    return {.Kind = ::ToolbarCommandButton,
            .Width = width,
            .Active = active,
            .Enabled = enabled,
            .Callback = RecordingCallback,
            .TipRu = "Кнопка",
            .TipEn = "Button"};
}
ToolbarItemDesc Field(int popup, int active = 1, int enabled = 1) {
    return {.Kind = ::ToolbarTextField,
            .Width = 90,
            .Active = active,
            .Enabled = enabled,
            .CallbackType = 2,
            .Callback = RecordingCallback,
            .TipRu = "Поле",
            .TipEn = "Field",
            .PopupPanel = popup,
            .PopupControl = 2};
}

class ToolbarBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::RegisterPanelResource();
        record = NewSessionRecord();
        ASSERT_NE(record, nullptr);
        record->ImagesPanel = LoadPanel(0, IMAGES);
        parent = NewPanel(0, "", 0, 0, 300, 900);
        ASSERT_GT(parent, 0);
        DisplayPanel(parent);
        g_calls.clear();
    }
    void TearDown() override {
        DiscardPanel(parent);
        DiscardPanel(record->ImagesPanel);
        FreeSessionRecord(record);
    }
    int Build(ToolbarItemDesc *dest, const ToolbarItemDesc *table, int count, int mode = ToolbarRows) {
        return BuildToolbar(record, dest, table, count, IMAGES_OSN2, 0, parent, 0, 0, mode, 30);
    }
    static std::string Tip(const ToolbarItemDesc &item) {
        std::string tip;
        Toolbar_GetItemAttribute(item.Toolbar, item.Index, ToolbarItemAttr::Tooltip, &tip);
        return tip;
    }
    static std::string Label(const ToolbarItemDesc &item) {
        std::string label;
        Toolbar_GetItemAttribute(item.Toolbar, item.Index, ToolbarItemAttr::Label, &label);
        return label;
    }
    static void CtrlRect(int panel, int control, int *t, int *l, int *h, int *w) {
        GetCtrlAttr(panel, control, CtrlAttr::Top, t);
        GetCtrlAttr(panel, control, CtrlAttr::Left, l);
        GetCtrlAttr(panel, control, CtrlAttr::Height, h);
        GetCtrlAttr(panel, control, CtrlAttr::Width, w);
    }
    SessionRecord *record = nullptr;
    int parent = 0;
};

TEST_F(ToolbarBuilderTest, RowsBreakAtRowBreaksAndALeadingBreakChangesNothing) {
    const ToolbarItemDesc plain[] = {Button(30), Button(40), {.Kind = ToolbarRowBreak}, Button(30)};
    const ToolbarItemDesc leading[] = {
        {.Kind = ToolbarRowBreak}, Button(30), Button(40), {.Kind = ToolbarRowBreak}, Button(30)};
    ToolbarItemDesc a[4], b[5];
    Build(a, plain, 4);
    Build(b, leading, 5);
    for (const ToolbarItemDesc *items : {a, b + 1}) {
        EXPECT_GT(items[0].Toolbar, 0);
        EXPECT_EQ(items[1].Toolbar, items[0].Toolbar);
        EXPECT_EQ(items[0].Index, 1);
        EXPECT_EQ(items[1].Index, 2);
        EXPECT_EQ(items[2].Toolbar, 0);  // the break itself
        EXPECT_GT(items[3].Toolbar, 0);
        EXPECT_NE(items[3].Toolbar, items[0].Toolbar);
        EXPECT_EQ(items[3].Index, 1);
        EXPECT_EQ(items[0].HostPanel, parent);
    }
    EXPECT_EQ(b[0].Toolbar, 0);
    EXPECT_EQ(b[0].Index, 0);
}

TEST_F(ToolbarBuilderTest, ColumnModeGivesEveryActiveItemItsOwnToolbarAndLeavesInactiveOnesOut) {
    // Rows 1 and 3 are inactive. In this mode they get no toolbar, no index and, for the field, no
    // pop-up panel either.
    const ToolbarItemDesc table[] = {Button(30), Button(30, 0), Button(30), Field(PT0, 0)};
    ToolbarItemDesc items[4];
    Build(items, table, 4, ToolbarColumnOfOne);
    EXPECT_GT(items[0].Toolbar, 0);
    EXPECT_GT(items[2].Toolbar, 0);
    EXPECT_NE(items[0].Toolbar, items[2].Toolbar);
    EXPECT_EQ(items[0].Index, 1);
    EXPECT_EQ(items[2].Index, 1);
    for (int i : {1, 3}) {
        EXPECT_EQ(items[i].Toolbar, 0);
        EXPECT_EQ(items[i].Index, 0);
        EXPECT_EQ(items[i].PopupPanelHandle, 0);
    }
    // The toolbars of one host stack top to bottom.
    int top0 = 0, top2 = 0;
    Toolbar_GetAttribute(items[0].Toolbar, ToolbarAttr::Top, &top0);
    Toolbar_GetAttribute(items[2].Toolbar, ToolbarAttr::Top, &top2);
    EXPECT_LT(top0, top2);
}

TEST_F(ToolbarBuilderTest, RingOfAMenuGetsTheItemNamesValuedFromOne) {
    const ToolbarItemDesc table[] = {{.Kind = ToolbarMenuRing,
                                      .Width = 120,
                                      .Active = 1,
                                      .Enabled = 1,
                                      .CallbackType = 2,
                                      .TipRu = "Меню",
                                      .TipEn = "Menu",
                                      .MenuBar = MCR}};
    ToolbarItemDesc items[1];
    Build(items, table, 1);
    ASSERT_GT(items[0].MenuBarHandle, 0);
    int count = 0;
    ASSERT_GE(GetNumRingItems(items[0].ItemPanel, items[0].ItemControl, &count), 0);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        double value = 0;
        std::string label, name;
        GetRingItemValue(items[0].ItemPanel, items[0].ItemControl, i, &value);
        GetRingItemLabel(items[0].ItemPanel, items[0].ItemControl, i, &label);
        GetMenuAttr(items[0].MenuBarHandle, MCR_MENU_1 + i, MenuAttr::ItemName, &name);
        EXPECT_EQ(value, i + 1);
        EXPECT_EQ(label, name);
        void *data = nullptr;
        GetMenuAttr(items[0].MenuBarHandle, MCR_MENU_1 + i, MenuAttr::CallbackData, &data);
        EXPECT_EQ(data, record);
    }
}

TEST_F(ToolbarBuilderTest, PopupLiesOverItsItemAndFollowsItWhenAnEarlierItemAppears) {
    // The first button starts inactive. In row mode it still has its place in the toolbar, so
    // activating it later pushes the two fields to the right without a new build.
    const ToolbarItemDesc table[] = {Button(50, 0), Field(PT0), Field(PTTR, 1, 0)};
    ToolbarItemDesc items[3];
    Build(items, table, 3);
    for (int i : {1, 2}) {
        ASSERT_GT(items[i].PopupPanelHandle, 0);
        EXPECT_EQ(items[i].ItemPanel, items[i].PopupPanelHandle);
        EXPECT_EQ(items[i].ItemControl, 2);
        int panel = 0, control = 0, t, l, h, w;
        // For an item with a pop-up, ItemPanel and ItemControl name the pop-up's control. The
        // toolbar's own control underneath has to be asked for by index.
        Toolbar_GetCtrlFromIndex(items[i].Toolbar, items[i].Index, &panel, &control);
        CtrlRect(panel, control, &t, &l, &h, &w);
        int pt = 0, pl = 0, ph = 0, pw = 0, cw = 0;
        GetPanelAttr(items[i].PopupPanelHandle, PanelAttr::Top, &pt);
        GetPanelAttr(items[i].PopupPanelHandle, PanelAttr::Left, &pl);
        GetPanelAttr(items[i].PopupPanelHandle, PanelAttr::Height, &ph);
        GetPanelAttr(items[i].PopupPanelHandle, PanelAttr::Width, &pw);
        GetCtrlAttr(items[i].PopupPanelHandle, 2, CtrlAttr::Width, &cw);
        // The pop-up sits inside the frame of the item. For an item at top 0, left 50, height 30
        // and width 90 it gets top 2, left 52, height 27 and width 85. The control in it keeps the
        // full 90, so its right edge is cut off by the panel.
        EXPECT_EQ(pt, t + 2);
        EXPECT_EQ(pl, l + 2);
        EXPECT_EQ(ph, h - 3);
        EXPECT_EQ(pw, w - 5);
        EXPECT_EQ(cw, w);
    }
    int dimmed = -1;
    GetCtrlAttr(items[1].PopupPanelHandle, 2, CtrlAttr::Dimmed, &dimmed);
    EXPECT_EQ(dimmed, 0);
    GetCtrlAttr(items[2].PopupPanelHandle, 2, CtrlAttr::Dimmed, &dimmed);
    EXPECT_EQ(dimmed, 1);  // a disabled item shows its pop-up dimmed

    int before[2];
    // Items 1 and 2 go into slots 0 and 1, hence the i - 1 here and below.
    for (int i : {1, 2}) GetPanelAttr(items[i].PopupPanelHandle, PanelAttr::Left, &before[i - 1]);
    items[0].Active = 1;
    // Changing the field alone moves nothing. This call passes the states on to the toolbar and
    // then places the pop-ups over their items again, which is needed because they are separate
    // panels that do not follow by themselves.
    ApplyToolbarItemStates(items, 3);
    for (int i : {1, 2}) {
        int left = 0;
        GetPanelAttr(items[i].PopupPanelHandle, PanelAttr::Left, &left);
        EXPECT_GT(left, before[i - 1]);
        int panel = 0, control = 0, t, l, h, w;
        Toolbar_GetCtrlFromIndex(items[i].Toolbar, items[i].Index, &panel, &control);
        CtrlRect(panel, control, &t, &l, &h, &w);
        EXPECT_EQ(left, l + 2);
    }
    items[1].Active = 0;
    // The pop-up has to be hidden together with its item, or it would stay on the host as a loose
    // panel.
    ApplyToolbarItemStates(items, 3);
    int visible = 1;
    GetPanelAttr(items[1].PopupPanelHandle, PanelAttr::Visible, &visible);
    EXPECT_EQ(visible, 0);
}

TEST_F(ToolbarBuilderTest, RowsOfASizedHostStackInsideItAndAnItemShownLaterGivesItsPopupItsSize) {
    // Three rows of small buttons on a backing panel of the resource sized to hold them (as loaded
    // it holds one row); the last row's field starts hidden.
    const ToolbarItemDesc table[] = {
        Button(30), {.Kind = ToolbarRowBreak}, Button(30), {.Kind = ToolbarRowBreak}, Field(PT0, 0)};
    ToolbarItemDesc items[5];
    const int host = BuildToolbar(record, items, table, 5, IMAGES_OSN2, TOOL, parent, 3 * 21, 200, ToolbarRows, 17);
    ASSERT_GT(host, 0);
    for (int row = 0; row < 3; ++row) {
        int panel = 0, control = 0, top = -1;
        Toolbar_GetCtrlFromIndex(items[2 * row].Toolbar, items[2 * row].Index, &panel, &control);
        GetPanelAttr(panel, PanelAttr::Top, &top);
        EXPECT_EQ(top, 21 * row) << row;
    }
    items[4].Active = 1;
    ApplyToolbarItemStates(items, 5);
    int panel = 0, control = 0, t, l, h, w;
    Toolbar_GetCtrlFromIndex(items[4].Toolbar, items[4].Index, &panel, &control);
    CtrlRect(panel, control, &t, &l, &h, &w);
    ASSERT_EQ(w, 90);
    int pw = 0, cw = 0;
    GetPanelAttr(items[4].PopupPanelHandle, PanelAttr::Width, &pw);
    GetCtrlAttr(items[4].PopupPanelHandle, 2, CtrlAttr::Width, &cw);
    EXPECT_EQ(pw, w - 5);
    EXPECT_EQ(cw, w);
}

TEST_F(ToolbarBuilderTest, ItemAndItsPopupReachTheSameCallbackWithTheirOwnHandles) {
    const ToolbarItemDesc table[] = {Button(30), Field(PT0)};
    ToolbarItemDesc items[2];
    Build(items, table, 2);
    // Drops whatever was recorded during the build, so that the two commits below are the only
    // calls counted.
    g_calls.clear();
    int panel = 0, control = 0;
    Toolbar_GetCtrlFromIndex(items[0].Toolbar, items[0].Index, &panel, &control);
    // The first commit goes to the toolbar's control and arrives with toolbar and index; the
    // second goes to the pop-up and arrives with panel and control id. The callback must cope with
    // both forms, and only the data pointer is the same.
    uiRaiseCtrlEvent(panel, control, kEvCommit);
    uiRaiseCtrlEvent(items[1].PopupPanelHandle, 2, kEvCommit);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].handle, items[0].Toolbar);
    EXPECT_EQ(g_calls[0].id, items[0].Index);
    EXPECT_EQ(g_calls[1].handle, items[1].PopupPanelHandle);
    EXPECT_EQ(g_calls[1].id, 2);
    for (const CallRecord &c : g_calls) EXPECT_EQ(c.data, record);
}

struct LanguageCase {
    int language;
    const char *runTip, *durationLabel;
};
class ToolbarLanguageTest : public ToolbarBuilderTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(ToolbarLanguageTest, TipsAndLabelsFollowTheLanguage) {
    // The language is set after SetUp has made the record and before the build, which is when the
    // texts are put on the items.
    record->LanguageFlag = GetParam().language;
    ToolbarItemDesc items[35];
    Build(items, MainToolbarItems, 35);
    EXPECT_EQ(Tip(items[kMainItemRun]), GetParam().runTip);
    EXPECT_EQ(Label(items[kMainItemDurationLabel]), GetParam().durationLabel);
}
INSTANTIATE_TEST_SUITE_P(Languages, ToolbarLanguageTest,
                         ::testing::Values(LanguageCase{0, "Пуск", "T, с  "}, LanguageCase{1, "Run", "T, s  "}));

TEST_F(ToolbarBuilderTest, ParameterAndFormatPopupsKeepTheirRussianTextsInEnglish) {
    record->LanguageFlag = 1;
    for (int popup : {PMSRP, FRM1}) {
        const ToolbarItemDesc table[] = {Field(popup)};
        ToolbarItemDesc items[1];
        Build(items, table, 1);
        ASSERT_GT(items[0].PopupPanelHandle, 0);
        // The same panel loaded without the builder serves as the reference: it shows the texts as
        // the resource has them, before any change of language.
        const int plain = LoadPanel(0, popup);
        std::string built, russian;
        GetCtrlAttr(items[0].PopupPanelHandle, 2, CtrlAttr::LabelText, &built);
        GetCtrlAttr(plain, 2, CtrlAttr::LabelText, &russian);
        EXPECT_EQ(built, russian) << popup;
        GetCtrlValue(items[0].PopupPanelHandle, 2, &built);
        GetCtrlValue(plain, 2, &russian);
        EXPECT_EQ(built, russian) << popup;
        DiscardPanel(plain);
    }
}

TEST_F(ToolbarBuilderTest, ABuiltCopyChangedAndBuiltAgainFromTheTableTakesTheTemplatesStates) {
    ToolbarItemDesc items[6];
    Build(items, ZoomToolbarItems, 6, ToolbarColumnOfOne);
    // Spoils the copies: Active is flipped and Enabled cleared, so a second build that kept
    // anything from them would show in the checks below.
    for (ToolbarItemDesc &item : items) item.Active = !item.Active, item.Enabled = 0;
    Build(items, ZoomToolbarItems, 6, ToolbarColumnOfOne);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i].Active, ZoomToolbarItems[i].Active) << i;
        EXPECT_EQ(items[i].Enabled, ZoomToolbarItems[i].Enabled) << i;
        // In column mode an item has a toolbar exactly when its template is active, so handles
        // left over from the first build must be gone as well.
        EXPECT_EQ(items[i].Toolbar != 0, ZoomToolbarItems[i].Active != 0) << i;
    }
    EXPECT_EQ(ZoomToolbarItems[0].Toolbar, 0);  // the table itself is never touched
}

// Records the fonts the builder asks for and passes every call on to the toolbar layer.
class FontRecorder final : public ToolbarBackend {
public:
    ToolbarBackend &real = *PlatformToolbarBackend();
    // Maps toolbar and item index to font family and size. A later call for the same item replaces
    // the earlier one, so the map holds the font that was finally set.
    std::map<std::pair<int, int>, std::pair<std::string, int>> fonts;
    int New(int host, int size) override { return real.New(host, size); }
    int InsertItem(int t, int kind, int active, const char *tip, int type, CtrlCallbackPtr cb, void *data) override {
        return real.InsertItem(t, kind, active, tip, type, cb, data);
    }
    int GetCtrl(int t, int i, int *p, int *c) override { return real.GetCtrl(t, i, p, c); }
    void SetWidth(int t, int i, int w) override { real.SetWidth(t, i, w); }
    void SetDimmed(int t, int i, int d) override { real.SetDimmed(t, i, d); }
    void SetFont(int t, int i, const char *family, int points) override {
        fonts[{t, i}] = {family, points};
        real.SetFont(t, i, family, points);
    }
    void SetLabel(int t, int i, const char *text) override { real.SetLabel(t, i, text); }
    void SetPulldownMenu(int t, int i, int bar, int menu) override { real.SetPulldownMenu(t, i, bar, menu); }
    void SetImageFromCtrl(int t, int i, int p, int c) override { real.SetImageFromCtrl(t, i, p, c); }
    void SetBackgroundFromCtrl(int t, int p, int c) override { real.SetBackgroundFromCtrl(t, p, c); }
    void Display(int t) override { real.Display(t); }
    void Activate(int t, int i, int a) override { real.Activate(t, i, a); }
    void Discard(int t) override { real.Discard(t); }
};

TEST_F(ToolbarBuilderTest, TextItemsGetTheLargestFontAtWhichBothLanguagesFitTheirWidths) {
    FontRecorder recorder;
    SetToolbarBackend(&recorder);
    ToolbarItemDesc items[35];
    Build(items, MainToolbarItems, 35);
    SetToolbarBackend(nullptr);
    int checked = 0;
    for (const ToolbarItemDesc &item : items) {
        if (item.Toolbar == 0 || (item.Kind != ToolbarTextButton && item.Kind != ToolbarTextField)) continue;
        auto it = recorder.fonts.find({item.Toolbar, item.Index});
        ASSERT_NE(it, recorder.fonts.end());
        const int points = it->second.second;
        EXPECT_LE(points, 15);
        int width = 0;
        GetCtrlAttr(item.ItemPanel == item.PopupPanelHandle ? 0 : item.ItemPanel, item.ItemControl, CtrlAttr::Width,
                    &width);
        for (const char *label : {item.LabelRu, item.LabelEn}) {
            if (!label) continue;
            const QString text = QString::fromUtf8(label);
            EXPECT_LE(QFontMetrics(uiDefaultFont(points)).horizontalAdvance(text), item.Width) << label;
            if (points < 15)  // one point larger would not fit one of the two
                EXPECT_TRUE(QFontMetrics(uiDefaultFont(points + 1))
                                        .horizontalAdvance(QString::fromUtf8(item.LabelRu ? item.LabelRu : "")) +
                                    8 >
                                item.Width ||
                            QFontMetrics(uiDefaultFont(points + 1))
                                        .horizontalAdvance(QString::fromUtf8(item.LabelEn ? item.LabelEn : "")) +
                                    8 >
                                item.Width ||
                            QFontMetrics(uiDefaultFont(points + 1)).height() > 30)
                    << label;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
    // Widths stay as the table gives them.
    for (const ToolbarItemDesc &item : items) {
        if (item.Toolbar == 0 || item.Kind != ToolbarTextButton) continue;
        int width = 0;
        GetCtrlAttr(item.ItemPanel, item.ItemControl, CtrlAttr::Width, &width);
        EXPECT_EQ(width, item.Width) << item.LabelRu;
    }
}

TEST_F(ToolbarBuilderTest, TextItemWithAMenuShowsTheChosenItemCutToWholeCharacters) {
    const ToolbarItemDesc table[] = {{.Kind = ToolbarTextButton,
                                      .Width = 30,
                                      .Active = 1,
                                      .Enabled = 1,
                                      .CallbackType = 2,
                                      .TipRu = "Мастер",
                                      .TipEn = "Master",
                                      .MenuBar = MMSTR}};
    ToolbarItemDesc items[1];
    Build(items, table, 1);
    ASSERT_GT(items[0].MenuBarHandle, 0);
    const int none = NewMenuItem(items[0].MenuBarHandle, 2, " -- ", -1, nullptr, nullptr);
    const int module = NewMenuItem(items[0].MenuBarHandle, 2, "Мез1:Имитатор", -1, nullptr, nullptr);
    Toolbar_SetItemAttribute(items[0].Toolbar, items[0].Index, ToolbarItemAttr::Width, 200);
    ShowMenuChoice(&items[0], module, 4);
    EXPECT_EQ(Label(items[0]), "Мез1");
    int width = 0;
    Toolbar_GetItemAttribute(items[0].Toolbar, items[0].Index, ToolbarItemAttr::Width, &width);
    EXPECT_EQ(width, 30);
    ShowMenuChoice(&items[0], none, 4);
    EXPECT_EQ(Label(items[0]), " -- ");
    ShowMenuChoice(&items[0], module);
    EXPECT_EQ(Label(items[0]), "Мез1:Имитатор");
    EXPECT_EQ(MenuChoiceText(items[0].MenuBarHandle, module, 6), "Мез1:И");
    EXPECT_EQ(MenuChoiceText(items[0].MenuBarHandle, module + 5, 4), "");
}

}  // namespace
