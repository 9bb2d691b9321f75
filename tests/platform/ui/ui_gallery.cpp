// ui_gallery OUT.png: the test panel with one control of every kind, filled with Russian texts and
// values, grabbed offscreen into a PNG (scripts/ui_gallery.sh).
#include <cstdio>

#include "platform/ui/ui.h"
#include "tests/platform/ui/gallery_resource.h"

using namespace gallery;

// Exits with 2 for wrong usage, 1 when the panel cannot be loaded or the image cannot be written,
// and 0 otherwise.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_gallery OUT.png\n");
        return 2;
    }
    UiEnsureApplication();
    uiRegisterResource(&resource());
    int p = LoadPanel(0, kPanel);
    if (p <= 0) return 1;
    // The indicator does not coerce, so the negative number stays as given.
    SetCtrlValue(p, kNumInd, -123.456);
    SetCtrlValue(p, kToggle, 1);
    // 7 is this switch's onValue; 1 would be neither of its two values.
    SetCtrlValue(p, kSwitch, 7);
    SetCtrlValue(p, kLed, 1);
    SetCtrlValue(p, kBoolean, 1);
    const char *names[] = {"Среднее, В", "Размах, В", "Частота, Гц"};
    const double values[] = {0.125, 1.98, 1.0e6};
    const char *units[] = {"В", "В", "Гц"};
    // Table rows count from 1 and the arrays from 0, hence r - 1.
    for (int r = 1; r <= 3; ++r) {
        SetTableCellValue(p, kTable, r, 1, names[r - 1]);
        SetTableCellValue(p, kTable, r, 2, values[r - 1]);
        SetTableCellValue(p, kTable, r, 3, units[r - 1]);
        SetTableRowAttr(p, kTable, r, RowAttr::Label, ("C" + std::to_string(r)).c_str());
    }
    SetTableRowAttr(p, kTable, 2, RowAttr::LabelColor, 0xC00000);
    SetTableCellAttr(p, kTable, 3, 2, CellAttr::BackColor, 0xE0FFE0);
    int root = InsertTreeItem(p, kTree, -1, -1, "Проверка модуля", 0);
    // The results are display indices: root 0, a 1, b 2. Each item is appended after the earlier
    // ones, so the indices stay right for the calls below.
    int a = InsertTreeItem(p, kTree, root, -1, "Память калибровок", 1);
    int b = InsertTreeItem(p, kTree, root, -1, "Каналы АЦП", 2);
    SetTreeItemAttr(p, kTree, a, TreeAttr::Marked, 1);
    // Mark 0 goes with the passed item and 1 with the failed one.
    SetTreeItemAttr(p, kTree, a, TreeAttr::ResultMark, 0);
    SetTreeCellText(p, kTree, a, 1, "норма");
    SetTreeItemAttr(p, kTree, b, TreeAttr::ResultMark, 1);
    SetTreeCellText(p, kTree, b, 1, "отказ");
    AppendTextBoxLine(p, kTextBox, "Запуск проверки модуля");
    AppendTextBoxLine(p, kTextBox, "Канал 1: смещение 0,002 В — норма");
    AppendTextBoxLine(p, kTextBox, "Канал 2: шум превышен — отказ");
    DisplayPanel(p);
    // Lets the display work queued by the calls above finish before the panel is grabbed.
    ProcessSystemEvents();
    int r = SavePanelImage(p, argv[1]);
    // The panel goes before the result is looked at, so a failed write cleans up too.
    DiscardPanel(p);
    ProcessSystemEvents();
    if (r != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
