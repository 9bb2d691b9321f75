// Text boxes that count an empty first line and tell how many lines they show; tree items whose
// label is made of coloured parts.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"

namespace {

class UiLines : public ::testing::Test {
protected:
    void SetUp() override {
        UiEnsureApplication();
        panel = NewPanel(0, "Протокол", 40, 40, 300, 400);
        box = NewCtrl(panel, UiKind::TextBox, UiDataType::String, "", 10, 10, 200, 300);
        tree = NewCtrl(panel, UiKind::Tree, UiDataType::Int, "", 10, 10, 200, 300);
        SetCtrlAttr(panel, tree, CtrlAttr::ShowMarks, 1);
        DisplayPanel(panel);
        ProcessSystemEvents();
    }
    void TearDown() override { DiscardPanel(panel); }
    int Lines() const {
        int n = -1;
        GetNumTextBoxLines(panel, box, &n);
        return n;
    }
    int panel = 0, box = 0, tree = 0;
};

TEST_F(UiLines, AnEmptyFirstLineIsALine) {
    EXPECT_EQ(Lines(), 0);
    AppendTextBoxLine(panel, box, "");
    EXPECT_EQ(Lines(), 1);
    AppendTextBoxLine(panel, box, "вторая");
    AppendTextBoxLine(panel, box, "");
    EXPECT_EQ(Lines(), 3);
    int attr = -1;
    GetCtrlAttr(panel, box, CtrlAttr::NumLines, &attr);
    EXPECT_EQ(attr, 3);
    std::string text;
    GetCtrlValue(panel, box, &text);
    EXPECT_EQ(text, "\nвторая\n");
    DeleteTextBoxLines(panel, box, 0, 3);
    EXPECT_EQ(Lines(), 0);
    AppendTextBoxLine(panel, box, "");
    EXPECT_EQ(Lines(), 1);
    ClearTextBox(panel, box);
    EXPECT_EQ(Lines(), 0);
    SetCtrlValue(panel, box, "a\nb");
    EXPECT_EQ(Lines(), 2);
    SetCtrlValue(panel, box, "");
    EXPECT_EQ(Lines(), 0);
}

TEST_F(UiLines, ABoxTellsHowManyLinesItShows) {
    int visible = 0;
    ASSERT_EQ(GetCtrlAttr(panel, box, CtrlAttr::VisibleLines, &visible), 0);
    const auto *edit = qobject_cast<QPlainTextEdit *>(uiCtrlWidget(panel, box));
    const int line = edit->fontMetrics().lineSpacing();
    EXPECT_GE(visible, (200 - 2 * line) / line);
    EXPECT_LE(visible, 200 / line);
    SetCtrlAttr(panel, box, CtrlAttr::Height, 2 * line + 8);
    GetCtrlAttr(panel, box, CtrlAttr::VisibleLines, &visible);
    EXPECT_GE(visible, 1);
    EXPECT_LE(visible, 2);
    EXPECT_EQ(SetCtrlAttr(panel, box, CtrlAttr::VisibleLines, 5), kUiBadAttribute);
}

TEST_F(UiLines, ATreeItemsLabelInColouredParts) {
    const int item = InsertTreeItem(panel, tree, -1, -1, "Тест 1", 7);
    ASSERT_EQ(SetTreeItemTextParts(panel, tree, item, {{"Тест 1 ", 0x000000}, {"не норма", 0xFF0000}}), 0);
    std::string label;
    GetTreeItemAttr(panel, tree, item, TreeAttr::Label, &label);
    EXPECT_EQ(label, "Тест 1 не норма");
    std::vector<UiTextPart> parts;
    ASSERT_EQ(GetTreeItemTextParts(panel, tree, item, &parts), 0);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].text, "не норма");
    EXPECT_EQ(parts[1].color, 0xFF0000);
    // The parts are drawn in their colours: red pixels in the item's row.
    ProcessSystemEvents();
    auto *widget = qobject_cast<QTreeWidget *>(uiCtrlWidget(panel, tree));
    const QImage image = widget->viewport()->grab().toImage();
    const QRect row = widget->visualItemRect(widget->topLevelItem(0));
    int red = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_GT(red, 5);
    // A plain label ends the parts; a colour out of range is refused.
    SetTreeItemAttr(panel, tree, item, TreeAttr::Label, "Тест 1");
    GetTreeItemTextParts(panel, tree, item, &parts);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(SetTreeItemTextParts(panel, tree, item, {{"x", -5}}), kUiBadValue);
    EXPECT_EQ(SetTreeItemTextParts(panel, tree, 9, {}), kUiBadValue);
}

}  // namespace
