#include <gtest/gtest.h>

#include <vector>

#include "platform/scrollbar/scrollbar.h"
#include "platform/scrollbar/scrollbar_widget.h"
#include "platform/ui/ui_extend.h"

namespace {

struct Seen {
    int panel, bar, event, position, cause;
    void *data;
};
std::vector<Seen> g_seen;
int Record(int panel, int bar, int event, void *data, int d1, int d2) {
    g_seen.push_back({panel, bar, event, d1, d2, data});
    return 0;
}

TEST(ScrollBarOnAPanel, CreatesSetsReportsAndDiscards) {
    UiEnsureApplication();
    const int panel = NewPanel(0, "bars", 10, 10, 300, 500);
    ASSERT_GT(panel, 0);
    int cookie = 0;
    const int h = ScrollBar_Create(panel, kScrollBarHorizontal, 250, 30, Record, &cookie);
    const int v = ScrollBar_Create(panel, kScrollBarVertical, 20, 450, Record, &cookie);
    ASSERT_GT(h, 0);
    ASSERT_GT(v, 0);
    EXPECT_EQ(ScrollBar_SetAttribute(panel, h, ScrollBarAttr::Length, 400), kUiOk);
    EXPECT_EQ(ScrollBar_SetAttribute(panel, v, ScrollBarAttr::Length, 200), kUiOk);
    int width = 0, height = 0;
    GetCtrlAttr(panel, h, CtrlAttr::Width, &width);
    GetCtrlAttr(panel, h, CtrlAttr::Height, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, kScrollBarThickness);
    GetCtrlAttr(panel, v, CtrlAttr::Width, &width);
    GetCtrlAttr(panel, v, CtrlAttr::Height, &height);
    EXPECT_EQ(width, kScrollBarThickness);
    EXPECT_EQ(height, 200);
    // the time base's settings: maximum N, visible part, first point
    ScrollBar_SetAttribute(panel, h, ScrollBarAttr::Maximum, 8192);
    ScrollBar_SetAttribute(panel, h, ScrollBarAttr::VisiblePart, 1024);
    ScrollBar_SetAttribute(panel, h, ScrollBarAttr::Position, 8000);
    int position = 0;
    ScrollBar_GetAttribute(panel, h, ScrollBarAttr::Position, &position);
    EXPECT_EQ(position, 8192 - 1024);
    // an operator's step reaches the callback with the bar and the new position
    auto *w = qobject_cast<ScrollBarWidget *>(uiCtrlWidget(panel, h));
    ASSERT_NE(w, nullptr);
    g_seen.clear();
    w->triggerAction(QAbstractSlider::SliderSingleStepSub);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].panel, panel);
    EXPECT_EQ(g_seen[0].bar, h);
    EXPECT_EQ(g_seen[0].event, kEvScrollBarMoved);
    EXPECT_EQ(g_seen[0].position, 8192 - 1024 - 102);
    EXPECT_EQ(g_seen[0].cause, kScrollByStep);
    EXPECT_EQ(g_seen[0].data, &cookie);
    EXPECT_EQ(ScrollBar_Discard(panel, h), kUiOk);
    EXPECT_FALSE(IsCtrl(panel, h));
    EXPECT_EQ(ScrollBar_SetAttribute(panel, h, ScrollBarAttr::Position, 0), kUiBadControl);
    EXPECT_EQ(ScrollBar_Create(panel, 7, 0, 0, Record, nullptr), kUiBadValue);
    DiscardPanel(panel);
}

}  // namespace
