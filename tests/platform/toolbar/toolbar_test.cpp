#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFont>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/toolbar/toolbar.h"
#include "platform/ui/ui_extend.h"

namespace {

struct Call {
    int toolbar, index, event, d1, d2;
    void *data;
};
std::vector<Call> g_calls;
int ItemCallback(int toolbar, int index, int event, void *data, int d1, int d2) {
    g_calls.push_back({toolbar, index, event, d1, d2, data});
    return 0;
}
std::vector<int> g_menuItems;
void MenuCallback(int, int item, void *, int) { g_menuItems.push_back(item); }

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiEnsureApplication();
        host = NewPanel(0, "host", 20, 20, 200, 700);
        ASSERT_GT(host, 0);
        DisplayPanel(host);
        g_calls.clear();
        g_menuItems.clear();
    }
    void TearDown() override {
        if (IsPanel(host)) DiscardPanel(host);
    }
    int Insert(int tb, int kind, int active = 1, int type = kToolbarItemCallback) {
        return Toolbar_InsertItem(tb, -1, kind, active, "tip", type, 0, ItemCallback, &cookie, nullptr);
    }
    QAbstractButton *ButtonOf(int tb, int index) {
        int panel = 0, control = 0;
        Toolbar_GetCtrlFromIndex(tb, index, &panel, &control);
        return qobject_cast<QAbstractButton *>(uiCtrlWidget(panel, control));
    }
    int Value(int tb, int index) {
        int v = -1;
        Toolbar_GetItemAttribute(tb, index, ToolbarItemAttr::Value, &v);
        return v;
    }
    int Left(int tb, int index) {
        int top, left, height, width;
        Toolbar_GetItemGeometry(tb, index, &top, &left, &height, &width);
        return left;
    }
    int host = 0, cookie = 0;
};

TEST_F(ToolbarTest, EveryKindGetsItsControlAndCallsBackInTheControlShape) {
    const int tb = Toolbar_New(host, 0, "");
    ASSERT_GT(tb, 0);
    const int kinds[] = {kToolbarSeparator, kToolbarCommandButton, kToolbarToggle,     kToolbarRadio,
                         kToolbarRing,      kToolbarTextField,     kToolbarMenuButton, kToolbarTextButton,
                         kToolbarColorBox,  kToolbarSpacer};
    for (int k : kinds) ASSERT_GT(Insert(tb, k), 0) << k;
    Toolbar_Display(tb);
    int tbPanel = 0;
    Toolbar_GetAttribute(tb, ToolbarAttr::Panel, &tbPanel);
    for (int i = 1; i <= 10; ++i) {
        int panel = 0, control = -1;
        ASSERT_EQ(Toolbar_GetCtrlFromIndex(tb, i, &panel, &control), kUiOk);
        EXPECT_EQ(panel, tbPanel);
        if (kinds[i - 1] == kToolbarSpacer) EXPECT_EQ(control, 0);
        else EXPECT_TRUE(IsCtrl(panel, control)) << i;
    }
    // items lie left to right without overlapping
    for (int i = 2; i <= 10; ++i) EXPECT_GT(Left(tb, i), Left(tb, i - 1));
    ButtonOf(tb, 2)->click();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].toolbar, tb);
    EXPECT_EQ(g_calls[0].index, 2);
    EXPECT_EQ(g_calls[0].event, kEvCommit);
    EXPECT_EQ(g_calls[0].data, &cookie);
    EXPECT_EQ(std::make_pair(g_calls[0].d1, g_calls[0].d2), std::make_pair(0, 0));
    ButtonOf(tb, 3)->click();
    EXPECT_EQ(Value(tb, 3), 1);
    EXPECT_EQ(Toolbar_SetItemAttribute(tb, 8, ToolbarItemAttr::Label, "Запуск:"), kUiOk);
    EXPECT_EQ(ButtonOf(tb, 8)->text().toStdString(), "Запуск:");
    EXPECT_EQ(Toolbar_SetItemAttribute(tb, 99, ToolbarItemAttr::Width, 5), kUiBadValue);
    EXPECT_EQ(Insert(tb + 1000, kToolbarSeparator), kUiBadValue);
}

TEST_F(ToolbarTest, RadioGroupsKeepExactlyOneItemOn) {
    const int tb = Toolbar_New(host, 0, "");
    for (int k : {kToolbarRadio, kToolbarRadio, kToolbarRadio, kToolbarSeparator, kToolbarRadio, kToolbarRadio})
        Insert(tb, k);
    auto values = [&] {
        return std::vector<int>{Value(tb, 1), Value(tb, 2), Value(tb, 3), Value(tb, 5), Value(tb, 6)};
    };
    EXPECT_EQ(values(), (std::vector<int>{1, 0, 0, 1, 0}));  // each group starts with its first on
    ButtonOf(tb, 2)->click();
    EXPECT_EQ(values(), (std::vector<int>{0, 1, 0, 1, 0}));
    ButtonOf(tb, 2)->click();  // the item that is on stays on
    EXPECT_EQ(values(), (std::vector<int>{0, 1, 0, 1, 0}));
    Toolbar_SetItemAttribute(tb, 3, ToolbarItemAttr::Value, 1);
    EXPECT_EQ(values(), (std::vector<int>{0, 0, 1, 1, 0}));
    ButtonOf(tb, 6)->click();  // the other group is its own
    EXPECT_EQ(values(), (std::vector<int>{0, 0, 1, 0, 1}));
}

TEST_F(ToolbarTest, DeactivatingAnItemMovesTheLaterItemsAndTheirPopups) {
    const int tb = Toolbar_New(host, 0, "");
    Toolbar_SetAttribute(tb, ToolbarAttr::ButtonSize, 30);
    Insert(tb, kToolbarCommandButton);
    Insert(tb, kToolbarCommandButton);
    Insert(tb, kToolbarTextField);
    Toolbar_SetItemAttribute(tb, 2, ToolbarItemAttr::Width, 48);
    Toolbar_SetItemAttribute(tb, 3, ToolbarItemAttr::Width, 90);
    Toolbar_Display(tb);
    int panel = 0, control = 0;
    Toolbar_GetCtrlFromIndex(tb, 3, &panel, &control);
    int top = 0, left = 0, height = 0, width = 0;
    Toolbar_GetItemGeometry(tb, 3, &top, &left, &height, &width);
    EXPECT_EQ(width, 90);
    // a pop-up laid over item 3, as the toolbar builder makes one
    const int popup = NewPanel(panel, "", top + 2, left + 2, height - 3, width - 5);
    ASSERT_GT(popup, 0);
    DisplayPanel(popup);
    const int before = Left(tb, 3);
    Toolbar_ActivateItem(tb, 2, 0, 1);
    const int after = Left(tb, 3);
    EXPECT_LT(after, before);
    int popupLeft = 0;
    GetPanelAttr(popup, PanelAttr::Left, &popupLeft);
    EXPECT_EQ(popupLeft, after + 2);
    int active = 1;
    Toolbar_GetItemAttribute(tb, 2, ToolbarItemAttr::Active, &active);
    EXPECT_EQ(active, 0);
    Toolbar_GetItemGeometry(tb, 2, &top, &left, &height, &width);
    EXPECT_EQ(width, 0);
    Toolbar_ActivateItem(tb, 2, 1, 1);
    EXPECT_EQ(Left(tb, 3), before);
    GetPanelAttr(popup, PanelAttr::Left, &popupLeft);
    EXPECT_EQ(popupLeft, before + 2);
}

// A pair swapped as Run and Stop are: the item hidden without redrawing, the other shown with
// redrawing in its place, the later items staying where they are; an item hidden alone without
// redrawing moves the others once the events are dispatched, or when a geometry is asked for.
TEST_F(ToolbarTest, AnItemActivatedWithoutRedrawingIsLaidOutWithTheNextRedrawOrTheEvents) {
    const int tb = Toolbar_New(host, 0, "");
    Insert(tb, kToolbarCommandButton);     // run
    Insert(tb, kToolbarCommandButton, 0);  // stop, hidden
    Insert(tb, kToolbarCommandButton);
    Toolbar_Display(tb);
    ProcessSystemEvents();
    QAbstractButton *run = ButtonOf(tb, 1), *stop = ButtonOf(tb, 2), *later = ButtonOf(tb, 3);
    const int runAt = run->x(), laterAt = later->x();
    Toolbar_ActivateItem(tb, 1, 0, 0);
    EXPECT_EQ(later->x(), laterAt);
    Toolbar_ActivateItem(tb, 2, 1, 1);
    EXPECT_TRUE(run->isHidden());
    EXPECT_FALSE(stop->isHidden());
    EXPECT_EQ(stop->x(), runAt);
    EXPECT_EQ(later->x(), laterAt);
    ProcessSystemEvents();
    EXPECT_EQ(later->x(), laterAt);

    Toolbar_ActivateItem(tb, 2, 0, 0);
    EXPECT_FALSE(stop->isHidden());
    ProcessSystemEvents();
    EXPECT_TRUE(stop->isHidden());
    EXPECT_EQ(later->x(), runAt);
    Toolbar_ActivateItem(tb, 1, 1, 0);
    EXPECT_EQ(Left(tb, 3), laterAt);
    EXPECT_EQ(later->x(), laterAt);
    EXPECT_FALSE(run->isHidden());
}

TEST_F(ToolbarTest, RingFilledFromAMenuRunsTheChosenMenuItem) {
    const int bar = NewMenuBar(0);
    const int menu = NewMenu(bar, "Окна");
    std::vector<int> ids;
    for (const char *name : {"Прямоугольное", "Хэннинга", "Хэмминга"})
        ids.push_back(NewMenuItem(bar, menu, name, -1, MenuCallback, nullptr));
    const int tb = Toolbar_New(host, 0, "");
    const int index = Insert(tb, kToolbarRing, 1, kToolbarNoCallback);
    int panel = 0, control = 0;
    Toolbar_GetCtrlFromIndex(tb, index, &panel, &control);
    // what the toolbar builder does: the names of the menu's items, valued id - 2
    std::vector<int> items;
    GetMenuBarItems(bar, menu, &items);
    for (int id : items) {
        std::string name;
        GetMenuAttr(bar, id, MenuAttr::ItemName, &name);
        InsertRingItem(panel, control, -1, name.c_str(), double(id - 2));
    }
    ASSERT_EQ(Toolbar_SetPulldownMenu(tb, index, bar, menu, 2), kUiOk);
    int count = 0;
    GetNumRingItems(panel, control, &count);
    EXPECT_EQ(count, 3);
    std::string label;
    GetRingItemLabel(panel, control, 1, &label);
    EXPECT_EQ(label, "Хэннинга");
    SetRingIndex(panel, control, 2);
    uiRaiseCtrlEvent(panel, control, kEvCommit);
    EXPECT_EQ(g_menuItems, std::vector<int>{ids[2]});
    EXPECT_TRUE(g_calls.empty());  // callback type 2: the item itself calls nothing
    DiscardMenuBar(bar);
}

TEST_F(ToolbarTest, MenuAndTextButtonsDropTheirMenuDown) {
    const int bar = NewMenuBar(0);
    const int menu = NewMenu(bar, "Источник");
    const int first = NewMenuItem(bar, menu, " -- ", -1, MenuCallback, nullptr);
    const int second = NewMenuItem(bar, menu, "Мез1", -1, MenuCallback, nullptr);
    const int tb = Toolbar_New(host, 0, "");
    const int picture = Insert(tb, kToolbarMenuButton, 1, kToolbarNoCallback);
    const int text = Insert(tb, kToolbarTextButton, 1, kToolbarNoCallback);
    Toolbar_SetPulldownMenu(tb, picture, bar, menu, 2);
    Toolbar_SetPulldownMenu(tb, text, bar, menu, 2);
    Toolbar_Display(tb);
    std::vector<std::string> shown;
    int answer = second;
    UiPopupHook old = SetPopupHook([&](const UiPopup &p) {
        EXPECT_EQ(p.kind, UiPopupKind::Menu);
        shown = p.buttons;
        UiPopupAnswer a;
        a.press = UiPopupAnswer::Button;
        a.button = answer;
        return a;
    });
    ButtonOf(tb, picture)->click();
    answer = first;
    ButtonOf(tb, text)->click();
    SetPopupHook(old);
    EXPECT_EQ(shown, (std::vector<std::string>{" -- ", "Мез1"}));
    EXPECT_EQ(g_menuItems, (std::vector<int>{second, first}));
    EXPECT_TRUE(g_calls.empty());
    DiscardMenuBar(bar);
}

TEST_F(ToolbarTest, ToolbarsStackAsRowsAndGoWithTheirHost) {
    const int a = Toolbar_New(host, 0, ""), b = Toolbar_New(host, 0, "");
    Toolbar_SetAttribute(a, ToolbarAttr::ButtonSize, 1000);
    int size = 0;
    Toolbar_GetAttribute(a, ToolbarAttr::ButtonSize, &size);
    EXPECT_EQ(size, 500);
    Toolbar_SetAttribute(a, ToolbarAttr::ButtonSize, 1);
    Toolbar_GetAttribute(a, ToolbarAttr::ButtonSize, &size);
    EXPECT_EQ(size, 4);
    Toolbar_SetAttribute(a, ToolbarAttr::ButtonSize, 30);
    int heightA = 0, topB = 0;
    Toolbar_GetAttribute(a, ToolbarAttr::Height, &heightA);
    Toolbar_GetAttribute(b, ToolbarAttr::Top, &topB);
    EXPECT_EQ(topB, heightA);
    EXPECT_NE(a, b);
    // a host sized later: the rows follow it when their items are applied again
    Insert(a, kToolbarCommandButton);
    SetPanelSize(host, 200, 900);
    Toolbar_ActivateItem(a, 1, 1, 1);
    int width = 0;
    Toolbar_GetAttribute(a, ToolbarAttr::Width, &width);
    EXPECT_EQ(width, 900);
    int data = 0;
    Toolbar_SetAttribute(b, ToolbarAttr::CallbackData, &data);
    void *back = nullptr;
    Toolbar_GetAttribute(b, ToolbarAttr::CallbackData, &back);
    EXPECT_EQ(back, &data);
    DiscardPanel(host);
    EXPECT_FALSE(Toolbar_IsToolbar(a));
    EXPECT_FALSE(Toolbar_IsToolbar(b));
}

TEST_F(ToolbarTest, AnItemKeepsItsFontThroughResizingDimmingAndDeactivating) {
    const int tb = Toolbar_New(host, 0, "");
    const int text = Insert(tb, kToolbarTextButton);
    const int field = Insert(tb, kToolbarTextField);
    Toolbar_Display(tb);
    for (int index : {text, field}) {
        ASSERT_EQ(Toolbar_SetItemAttribute(tb, index, ToolbarItemAttr::TextFont, "DejaVu Serif"), kUiOk);
        ASSERT_EQ(Toolbar_SetItemAttribute(tb, index, ToolbarItemAttr::TextSize, 7), kUiOk);
    }
    Toolbar_SetItemAttribute(tb, text, ToolbarItemAttr::Width, 90);
    Toolbar_SetItemAttribute(tb, field, ToolbarItemAttr::Width, 70);
    Toolbar_SetItemAttribute(tb, text, ToolbarItemAttr::Dimmed, 1);
    Toolbar_SetItemAttribute(tb, field, ToolbarItemAttr::Dimmed, 1);
    Toolbar_ActivateItem(tb, text, 0, 1);
    Toolbar_ActivateItem(tb, text, 1, 1);
    Toolbar_SetAttribute(tb, ToolbarAttr::ButtonSize, 26);
    for (int index : {text, field}) {
        int panel = 0, control = 0, points = 0;
        std::string family;
        Toolbar_GetCtrlFromIndex(tb, index, &panel, &control);
        const QFont f = uiCtrlWidget(panel, control)->font();
        EXPECT_EQ(f.family(), "DejaVu Serif") << index;
        EXPECT_EQ(f.pointSize(), 7) << index;
        EXPECT_EQ(Toolbar_GetItemAttribute(tb, index, ToolbarItemAttr::TextSize, &points), kUiOk);
        EXPECT_EQ(points, 7);
        EXPECT_EQ(Toolbar_GetItemAttribute(tb, index, ToolbarItemAttr::TextFont, &family), kUiOk);
        EXPECT_EQ(family, "DejaVu Serif");
    }
}

}  // namespace
