// Pictures for a person to look at, in Russian and in English: the generator pane in the modes
// that show entries, the test pane with its marks after a run, and the log holding a full range
// table. The files land in the tests' working directory.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <string>

#include "framework/layout_tree.h"
#include "instrument/generator.h"
#include "instrument/self_test.h"
#include "tests/instrument/fake_panel.h"

namespace {

class Pictures : public FakePanel, public ::testing::WithParamInterface<int> {
protected:
    int Language() const override { return GetParam(); }
    std::string Name(const std::string &what) const {
        return "instrument_" + what + (GetParam() ? "_en" : "_ru") + ".png";
    }
    void ShowPane(int pane) {
        SetPanelSize(r->MainPanel, 900, 1400);
        r->LayoutRoot->Height = 900;
        r->LayoutRoot->Width = 1400;
        bp_ShowPanel(r->InstrumentColumnNode);
        for (int other = 0; other < kPaneCount; ++other)
            if (other != pane && r->ModePaneNodes[other]->Visible) bp_HidePanel(r->ModePaneNodes[other]);
        bp_ShowPanel(r->ModePaneNodes[pane]);
        ProcessSystemEvents();
    }
};

TEST_P(Pictures, TheGeneratorPaneInEachModeThatShowsEntries) {
    ShowPane(kPaneGenerator);
    const int ring = r->GeneratorItems[kGeneratorItemModule].PopupPanelHandle;
    ChooseIndex(ring, 2, 1);
    for (int mode : {1, 2, 4, 5}) {
        if (mode == 2) SetCtrlValue(r->GeneratorPanel, GNR_RL, 3);
        Choose(r->GeneratorItems[kGeneratorItemMode].PopupPanelHandle, 2, mode);
        if (mode == 4) SetCtrlValue(r->GeneratorPanel, GNR_N, 8u);
        ProcessSystemEvents();
        const std::string file = Name("generator_mode" + std::to_string(mode));
        EXPECT_EQ(SavePanelImage(r->GeneratorPanel, file.c_str()), 0) << file;
    }
    // The connection ring's widest item fits its toolbar item.
    auto *box =
        qobject_cast<QComboBox *>(uiCtrlWidget(r->GeneratorItems[kGeneratorItemConnection].PopupPanelHandle, 2));
    ASSERT_NE(box, nullptr);
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    EXPECT_LE(widest + 24, box->width()) << "the connection's texts are cut";
}

TEST_P(Pictures, TheTestPaneWithItsMarksAndTheLogWithAFullRangeTable) {
    ShowPane(kPaneTest);
    bp_ShowPanel(r->TestLogNode);
    ProcessSystemEvents();
    r->TestItems[3].Value = 4;
    fake::QueueStatus("tolvar_testMemory", {StatusSelfTestNote2});
    fake::SetText("tolvar_testMemory", "message", "Тест памяти \"пила\": ошибка по адресу 0x1F40");
    fake::SetText("tolvar_self_test", "message", "Самоконтроль: память, синтезатор частоты, АЦП - норма");
    fake::QueueValue("tolvar_readWaveform", "level",
                     {0.1002, -0.0998, 0.2004, -0.1991, 0.4160, -0.4003, 0.8012, -0.7990, 1.0004, -0.9987});
    auto *tree = qobject_cast<QTreeWidget *>(uiCtrlWidget(r->TestPanel, TST_TEST));
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const std::string name = (*it)->text(0).toStdString();
        if (name.rfind("Тест ", 0) == 0 && name.find("ОК") != std::string::npos) continue;
        if (name.find("Чтение") != std::string::npos || name.find("метла") != std::string::npos ||
            name.find("инкремент") != std::string::npos)
            continue;
        (*it)->setCheckState(0, Qt::Checked);
    }
    ClickItem(r->TestItems[0]);
    ProcessSystemEvents();
    EXPECT_EQ(SavePanelImage(r->TestPanel, Name("test_pane").c_str()), 0);
    EXPECT_EQ(SavePanelImage(r->TestLogPanel, Name("test_log").c_str()), 0);
    // The whole table at once: the log's panel tall enough, from the table's title on.
    int title = 0, count = 0;
    GetNumTextBoxLines(r->TestLogPanel, LOG_LOG, &count);
    for (int i = 0; i < count; ++i) {
        std::string line;
        GetTextBoxLine(r->TestLogPanel, LOG_LOG, i, &line);
        if (line.rfind("Таблица", 0) == 0) title = i;
    }
    SetPanelSize(r->TestLogPanel, 780, 629);
    SetCtrlAttr(r->TestLogPanel, LOG_LOG, CtrlAttr::Height, 740);
    ProcessSystemEvents();
    SetCtrlAttr(r->TestLogPanel, LOG_LOG, CtrlAttr::FirstVisibleLine, title);
    ProcessSystemEvents();
    EXPECT_EQ(SavePanelImage(r->TestLogPanel, Name("range_table").c_str()), 0);
    // The range table's lines share their columns: every bar of a row under the header's.
    int lines = 0;
    GetNumTextBoxLines(r->TestLogPanel, LOG_LOG, &lines);
    int rows = 0;
    for (int i = 0; i < lines; ++i) {
        std::string line;
        GetTextBoxLine(r->TestLogPanel, LOG_LOG, i, &line);
        if (line.rfind("| 0.", 0) == 0 || line.rfind("| -0.", 0) == 0 || line.rfind("| 1.", 0) == 0 ||
            line.rfind("| -1.", 0) == 0)
            ++rows;
    }
    EXPECT_EQ(rows, 10);
}

INSTANTIATE_TEST_SUITE_P(Languages, Pictures, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) { return info.param ? "English" : "Russian"; });

}  // namespace
