#pragma once
// Shared by the list files (ui_lists.cpp, ui_table.cpp, ui_tree.cpp, ui_tabs.cpp): the data of
// table cells, the widget of a list control by its handles, and the helpers they have in common.
// Not for other files.

#include <QTableWidget>
#include <QTreeWidget>
#include <vector>

#include "platform/ui/ui_internal.h"

namespace uiimpl {

// Data of a table cell, kept in the cell's item (and the column defaults in the header item).
enum CellRole : int {
    kValue = Qt::UserRole,
    kCellType,
    kDataType,
    kMin,
    kMax,
    kInc,
    kPrecision,
    kFormat,
    kCoerce,
    kMode,
    kDimmed,
    kBold,
    kJustify,
    kTextColor,
    kBackColor,
    kTitleColor,
    kRowLabelColor,
    kRowLabelBack,
};

// Tree items: the coloured parts of a label (a list of [text, colour] pairs), when it has them.
inline constexpr int kTreeTextParts = Qt::UserRole + 3;

// Tables
QTableWidgetItem *header(QTableWidget *t, int col);
void refreshCell(Control *c, QTableWidgetItem *it);
void fillEmptyCells(Control *c, QTableWidget *t);
// Trees
QTreeWidget *treeOf(Control *c);
std::vector<QTreeWidgetItem *> treeItems(QTreeWidget *t);
int treeIndex(QTreeWidget *t, QTreeWidgetItem *item);
void setMark(QTreeWidgetItem *it, int mark);
// Tab pages
Panel *newPage(Control *c, QWidget *pageWidget);
Panel *pageOf(Control *c, int index);

template <typename W>
W *listWidget(int panel, int control, UiKind kind, int *status, Control **out = nullptr) {
    Control *c = findCtrl(panel, control);
    if (!c) {
        *status = findPanel(panel) ? kUiBadControl : kUiBadPanel;
        return nullptr;
    }
    W *w = c->kind == kind ? qobject_cast<W *>(c->w.data()) : nullptr;
    if (!w) {
        *status = kUiBadAttribute;
        return nullptr;
    }
    if (out) *out = c;
    return w;
}

}  // namespace uiimpl

#define LIST_OR_RETURN(W, kind, var)                            \
    int status_ = 0;                                            \
    Control *c = nullptr;                                       \
    W *var = listWidget<W>(panel, control, kind, &status_, &c); \
    if (!var) return status_;
