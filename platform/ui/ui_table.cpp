// Tables: rows, columns, cells and their attributes, selection.

#include <QHeaderView>
#include <algorithm>
#include <cmath>

#include "platform/ui/ui_lists_internal.h"

using namespace uiimpl;

static bool cellRange(QTableWidget *t, int row, int col) {
    return row >= 1 && row <= t->rowCount() && col >= 1 && col <= t->columnCount();
}

int InsertTableRows(int panel, int control, int before, int count) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (count < 0) return kUiBadValue;
    int at = before == -1 ? t->rowCount() : before - 1;
    if (at < 0 || at > t->rowCount()) return kUiBadValue;
    ++c->updating;
    // all the rows in one insertion: the view and its header take them in once
    if (count > 0) t->model()->insertRows(at, count);
    --c->updating;
    fillEmptyCells(c, t);
    return at + 1;
}

int DeleteTableRows(int panel, int control, int first, int count) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (first < 1 || first > t->rowCount()) return t->rowCount() == 0 && count == -1 ? 0 : kUiBadValue;
    if (count < 0 || first - 1 + count > t->rowCount()) count = t->rowCount() - first + 1;
    ++c->updating;
    if (count > 0) t->model()->removeRows(first - 1, count);
    --c->updating;
    return 0;
}

int InsertTableColumns(int panel, int control, int before, int count, UiCellType type) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (count < 0) return kUiBadValue;
    int at = before == -1 ? t->columnCount() : before - 1;
    if (at < 0 || at > t->columnCount()) return kUiBadValue;
    ++c->updating;
    for (int i = 0; i < count; ++i) {
        t->insertColumn(at + i);
        QTableWidgetItem *h = header(t, at + i);
        h->setData(kCellType, int(type));
        h->setText("");
    }
    --c->updating;
    fillEmptyCells(c, t);
    return at + 1;
}

int DeleteTableColumns(int panel, int control, int first, int count) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (first < 1 || first > t->columnCount()) return kUiBadValue;
    if (count < 0 || first - 1 + count > t->columnCount()) count = t->columnCount() - first + 1;
    ++c->updating;
    for (int i = 0; i < count; ++i) t->removeColumn(first - 1);
    --c->updating;
    return 0;
}

int GetNumTableRows(int panel, int control, int *rows) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (rows) *rows = t->rowCount();
    return 0;
}

int GetNumTableColumns(int panel, int control, int *columns) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (columns) *columns = t->columnCount();
    return 0;
}

static int setCell(int panel, int control, int row, int column, const UiValue &v) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (!cellRange(t, row, column)) return kUiBadValue;
    QTableWidgetItem *it = t->item(row - 1, column - 1);
    bool numeric = it->data(kCellType).toInt() == int(UiCellType::Numeric);
    ++c->updating;
    if (numeric) {
        if (v.type == UiValue::String) {
            --c->updating;
            return kUiBadValue;
        }
        double d = v.asDouble();
        if (it->data(kDataType).toInt() != int(UiDataType::Double) && !std::isnan(d)) d = std::round(d);
        double lo = it->data(kMin).toDouble(), hi = it->data(kMax).toDouble();
        if (it->data(kCoerce).toBool() && lo < hi && !std::isnan(d)) d = std::clamp(d, lo, hi);
        it->setData(kValue, d);
        refreshCell(c, it);
    } else {
        it->setText(v.type == UiValue::String
                        ? qs(v.s)
                        : qs(formatNumber(v.asDouble(), UiDataType::Double, UiNumFormat::Floating, 3)));
    }
    --c->updating;
    return 0;
}

int SetTableCellValue(int panel, int control, int row, int column, double value) {
    return setCell(panel, control, row, column, UiValue::ofDouble(value));
}
int SetTableCellValue(int panel, int control, int row, int column, int value) {
    return setCell(panel, control, row, column, UiValue::ofInt(value));
}
int SetTableCellValue(int panel, int control, int row, int column, const char *value) {
    return setCell(panel, control, row, column, UiValue::ofString(value ? value : ""));
}

static QTableWidgetItem *cellOf(int panel, int control, int row, int column, int *status, Control **out = nullptr) {
    Control *c = nullptr;
    QTableWidget *t = listWidget<QTableWidget>(panel, control, UiKind::Table, status, &c);
    if (!t) return nullptr;
    if (!cellRange(t, row, column)) {
        *status = kUiBadValue;
        return nullptr;
    }
    if (out) *out = c;
    return t->item(row - 1, column - 1);
}

int GetTableCellValue(int panel, int control, int row, int column, double *value) {
    int st = 0;
    QTableWidgetItem *it = cellOf(panel, control, row, column, &st);
    if (!it) return st;
    if (it->data(kCellType).toInt() != int(UiCellType::Numeric)) return kUiBadValue;
    if (value) *value = it->data(kValue).toDouble();
    return 0;
}

int GetTableCellValue(int panel, int control, int row, int column, int *value) {
    int st = 0;
    QTableWidgetItem *it = cellOf(panel, control, row, column, &st);
    if (!it) return st;
    if (it->data(kCellType).toInt() != int(UiCellType::Numeric)) return kUiBadValue;
    double d = it->data(kValue).toDouble();
    if (std::isnan(d)) return kUiBadValue;
    if (value) *value = int(std::lround(d));
    return 0;
}

int GetTableCellValue(int panel, int control, int row, int column, std::string *value) {
    int st = 0;
    QTableWidgetItem *it = cellOf(panel, control, row, column, &st);
    if (!it) return st;
    if (value) *value = ss(it->text());
    return 0;
}

// Applies fn to the cells named by row and column (-1: every row / every column).
static int forCells(int panel, int control, int row, int column,
                    const std::function<int(Control *, QTableWidgetItem *)> &fn) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    int r0 = row == -1 ? 1 : row, r1 = row == -1 ? t->rowCount() : row;
    int c0 = column == -1 ? 1 : column, c1 = column == -1 ? t->columnCount() : column;
    if (row != -1 && (row < 1 || row > t->rowCount())) return kUiBadValue;
    if (column != -1 && (column < 1 || column > t->columnCount())) return kUiBadValue;
    for (int r = r0; r <= r1; ++r)
        for (int col = c0; col <= c1; ++col) {
            int s = fn(c, t->item(r - 1, col - 1));
            if (s) return s;
        }
    return 0;
}

static int setCellAttr(Control *c, QTableWidgetItem *it, CellAttr attr, double v) {
    int i = int(std::lround(v));
    // A limit or step set to what it is changes nothing the cell shows: it is not refreshed again.
    const int limit = attr == CellAttr::MinValue    ? kMin
                      : attr == CellAttr::MaxValue  ? kMax
                      : attr == CellAttr::Increment ? kInc
                                                    : -1;
    if (limit >= 0) {
        const QVariant now = it->data(limit);
        if (now.isValid() && now.toDouble() == v) return 0;
    }
    switch (attr) {
        case CellAttr::CellType: {
            if (i != 0 && i != 1) return kUiBadValue;
            bool wasNumeric = it->data(kCellType).toInt() == int(UiCellType::Numeric);
            it->setData(kCellType, i);
            if (i == int(UiCellType::Numeric) && !wasNumeric) {
                double d;
                it->setData(kValue, parseNumber(ss(it->text()), &d) ? d : 0.0);
            }
            break;
        }
        case CellAttr::DataType: it->setData(kDataType, i); break;
        case CellAttr::TextColor: it->setData(kTextColor, i); break;
        case CellAttr::BackColor: it->setData(kBackColor, i); break;
        case CellAttr::MinValue: it->setData(kMin, v); break;
        case CellAttr::MaxValue: it->setData(kMax, v); break;
        case CellAttr::Increment: it->setData(kInc, v); break;
        case CellAttr::Precision:
            if (i < 0 || i > 15) return kUiBadValue;
            it->setData(kPrecision, i);
            break;
        case CellAttr::Format:
            if (i < 0 || i > int(UiNumFormat::Hex)) return kUiBadValue;
            it->setData(kFormat, i);
            break;
        case CellAttr::CoerceRange: it->setData(kCoerce, i != 0); break;
        case CellAttr::Dimmed: it->setData(kDimmed, i != 0); break;
        case CellAttr::Mode: it->setData(kMode, i); break;
        case CellAttr::TextBold: it->setData(kBold, i != 0); break;
        case CellAttr::Justify:
            if (i < 0 || i > 2) return kUiBadValue;
            it->setData(kJustify, i);
            break;
    }
    refreshCell(c, it);
    return 0;
}

int SetTableCellAttr(int panel, int control, int row, int column, CellAttr attr, int value) {
    return forCells(panel, control, row, column,
                    [&](Control *c, QTableWidgetItem *it) { return setCellAttr(c, it, attr, value); });
}
int SetTableCellAttr(int panel, int control, int row, int column, CellAttr attr, double value) {
    return forCells(panel, control, row, column,
                    [&](Control *c, QTableWidgetItem *it) { return setCellAttr(c, it, attr, value); });
}

static double cellAttr(QTableWidgetItem *it, CellAttr attr) {
    auto colour = [&](int role) {
        QVariant v = it->data(role);
        return v.isValid() ? v.toDouble() : double(kUiDefaultColor);
    };
    switch (attr) {
        case CellAttr::CellType: return it->data(kCellType).toInt();
        case CellAttr::DataType: return it->data(kDataType).toInt();
        case CellAttr::TextColor: return colour(kTextColor);
        case CellAttr::BackColor: return colour(kBackColor);
        case CellAttr::MinValue: return it->data(kMin).toDouble();
        case CellAttr::MaxValue: return it->data(kMax).toDouble();
        case CellAttr::Increment: return it->data(kInc).toDouble();
        case CellAttr::Precision: return it->data(kPrecision).toInt();
        case CellAttr::Format: return it->data(kFormat).toInt();
        case CellAttr::CoerceRange: return it->data(kCoerce).toBool();
        case CellAttr::Dimmed: return it->data(kDimmed).toBool();
        case CellAttr::Mode: return it->data(kMode).toInt();
        case CellAttr::TextBold: return it->data(kBold).toBool();
        case CellAttr::Justify: return it->data(kJustify).toInt();
    }
    return 0;
}

int GetTableCellAttr(int panel, int control, int row, int column, CellAttr attr, int *value) {
    int st = 0;
    QTableWidgetItem *it = cellOf(panel, control, row, column, &st);
    if (!it) return st;
    if (value) *value = int(std::lround(cellAttr(it, attr)));
    return 0;
}

int GetTableCellAttr(int panel, int control, int row, int column, CellAttr attr, double *value) {
    int st = 0;
    QTableWidgetItem *it = cellOf(panel, control, row, column, &st);
    if (!it) return st;
    if (value) *value = cellAttr(it, attr);
    return 0;
}

static int columnAttr(int panel, int control, int column, ColumnAttr attr, const UiValue &v) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    int c0 = column == -1 ? 1 : column, c1 = column == -1 ? t->columnCount() : column;
    if (column != -1 && (column < 1 || column > t->columnCount())) return kUiBadValue;
    bool str = v.type == UiValue::String;
    for (int col = c0; col <= c1; ++col) {
        QTableWidgetItem *h = header(t, col - 1);
        switch (attr) {
            case ColumnAttr::Title:
                if (!str) return kUiBadValue;
                h->setText(qs(v.s));
                break;
            case ColumnAttr::Width:
                if (str || v.i < 0) return kUiBadValue;
                t->setColumnWidth(col - 1, int(v.i));
                break;
            case ColumnAttr::Visible:
                if (str) return kUiBadValue;
                t->setColumnHidden(col - 1, v.i == 0);
                break;
            case ColumnAttr::CellType:
                if (str || (v.i != 0 && v.i != 1)) return kUiBadValue;
                h->setData(kCellType, int(v.i));
                for (int r = 0; r < t->rowCount(); ++r)
                    setCellAttr(c, t->item(r, col - 1), CellAttr::CellType, double(v.i));
                break;
            case ColumnAttr::TitleColor:
                if (str) return kUiBadValue;
                h->setData(kTitleColor, int(v.i));
                h->setForeground(v.i == kUiDefaultColor ? QBrush() : QBrush(uiColor(int(v.i))));
                break;
        }
    }
    return 0;
}

int SetTableColumnAttr(int panel, int control, int column, ColumnAttr attr, int value) {
    return columnAttr(panel, control, column, attr, UiValue::ofInt(value));
}
int SetTableColumnAttr(int panel, int control, int column, ColumnAttr attr, const char *value) {
    return columnAttr(panel, control, column, attr, UiValue::ofString(value ? value : ""));
}

static int getColumnAttr(int panel, int control, int column, ColumnAttr attr, UiValue *out) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    (void)c;
    if (column < 1 || column > t->columnCount()) return kUiBadValue;
    QTableWidgetItem *h = header(t, column - 1);
    switch (attr) {
        case ColumnAttr::Title: *out = UiValue::ofString(ss(h->text())); break;
        case ColumnAttr::Width: *out = UiValue::ofInt(t->columnWidth(column - 1)); break;
        case ColumnAttr::Visible: *out = UiValue::ofInt(!t->isColumnHidden(column - 1)); break;
        case ColumnAttr::CellType: *out = UiValue::ofInt(h->data(kCellType).toInt()); break;
        case ColumnAttr::TitleColor: {
            QVariant v = h->data(kTitleColor);
            *out = UiValue::ofInt(v.isValid() ? v.toInt() : kUiDefaultColor);
            break;
        }
    }
    return 0;
}

int GetTableColumnAttr(int panel, int control, int column, ColumnAttr attr, int *value) {
    UiValue v;
    int r = getColumnAttr(panel, control, column, attr, &v);
    if (r) return r;
    if (v.type != UiValue::Int) return kUiBadValue;
    if (value) *value = int(v.i);
    return 0;
}

int GetTableColumnAttr(int panel, int control, int column, ColumnAttr attr, std::string *value) {
    UiValue v;
    int r = getColumnAttr(panel, control, column, attr, &v);
    if (r) return r;
    if (v.type != UiValue::String) return kUiBadValue;
    if (value) *value = v.s;
    return 0;
}

static QTableWidgetItem *rowHeader(QTableWidget *t, int row) {
    QTableWidgetItem *h = t->verticalHeaderItem(row);
    if (!h) {
        h = new QTableWidgetItem(QString::number(row + 1));
        t->setVerticalHeaderItem(row, h);
    }
    return h;
}

static int rowAttr(int panel, int control, int row, RowAttr attr, const UiValue &v) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    (void)c;
    int r0 = row == -1 ? 1 : row, r1 = row == -1 ? t->rowCount() : row;
    if (row != -1 && (row < 1 || row > t->rowCount())) return kUiBadValue;
    bool str = v.type == UiValue::String;
    for (int r = r0; r <= r1; ++r) {
        QTableWidgetItem *h = rowHeader(t, r - 1);
        switch (attr) {
            case RowAttr::Label:
                if (!str) return kUiBadValue;
                h->setText(qs(v.s));
                break;
            case RowAttr::LabelColor:
                if (str) return kUiBadValue;
                h->setData(kRowLabelColor, int(v.i));
                h->setForeground(v.i == kUiDefaultColor ? QBrush() : QBrush(uiColor(int(v.i))));
                break;
            case RowAttr::LabelBackColor:
                if (str) return kUiBadValue;
                h->setData(kRowLabelBack, int(v.i));
                h->setBackground(v.i == kUiDefaultColor ? QBrush() : QBrush(uiColor(int(v.i))));
                break;
            case RowAttr::Height:
                if (str || v.i < 0) return kUiBadValue;
                t->setRowHeight(r - 1, int(v.i));
                break;
            case RowAttr::Visible:
                if (str) return kUiBadValue;
                t->setRowHidden(r - 1, v.i == 0);
                break;
        }
    }
    return 0;
}

int SetTableRowAttr(int panel, int control, int row, RowAttr attr, int value) {
    return rowAttr(panel, control, row, attr, UiValue::ofInt(value));
}
int SetTableRowAttr(int panel, int control, int row, RowAttr attr, const char *value) {
    return rowAttr(panel, control, row, attr, UiValue::ofString(value ? value : ""));
}

static int getRowAttr(int panel, int control, int row, RowAttr attr, UiValue *out) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    (void)c;
    if (row < 1 || row > t->rowCount()) return kUiBadValue;
    QTableWidgetItem *h = rowHeader(t, row - 1);
    auto colour = [&](int role) {
        QVariant v = h->data(role);
        return v.isValid() ? v.toInt() : kUiDefaultColor;
    };
    switch (attr) {
        case RowAttr::Label: *out = UiValue::ofString(ss(h->text())); break;
        case RowAttr::LabelColor: *out = UiValue::ofInt(colour(kRowLabelColor)); break;
        case RowAttr::LabelBackColor: *out = UiValue::ofInt(colour(kRowLabelBack)); break;
        case RowAttr::Height: *out = UiValue::ofInt(t->rowHeight(row - 1)); break;
        case RowAttr::Visible: *out = UiValue::ofInt(!t->isRowHidden(row - 1)); break;
    }
    return 0;
}

int GetTableRowAttr(int panel, int control, int row, RowAttr attr, int *value) {
    UiValue v;
    int r = getRowAttr(panel, control, row, attr, &v);
    if (r) return r;
    if (v.type != UiValue::Int) return kUiBadValue;
    if (value) *value = int(v.i);
    return 0;
}

int GetTableRowAttr(int panel, int control, int row, RowAttr attr, std::string *value) {
    UiValue v;
    int r = getRowAttr(panel, control, row, attr, &v);
    if (r) return r;
    if (v.type != UiValue::String) return kUiBadValue;
    if (value) *value = v.s;
    return 0;
}

int SetTableSelection(int panel, int control, int top, int left, int bottom, int right) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    ++c->updating;
    t->clearSelection();
    int st = 0;
    if (top != 0 || left != 0 || bottom != 0 || right != 0) {
        if (!cellRange(t, top, left) || !cellRange(t, bottom, right) || top > bottom || left > right) st = kUiBadValue;
        else t->setRangeSelected(QTableWidgetSelectionRange(top - 1, left - 1, bottom - 1, right - 1), true);
    }
    --c->updating;
    return st;
}

int GetTableSelection(int panel, int control, int *top, int *left, int *bottom, int *right) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    auto ranges = t->selectedRanges();
    int tp = 0, lf = 0, bt = 0, rt = 0;
    if (!ranges.isEmpty()) {
        tp = ranges[0].topRow() + 1;
        lf = ranges[0].leftColumn() + 1;
        bt = ranges[0].bottomRow() + 1;
        rt = ranges[0].rightColumn() + 1;
        for (auto &r : ranges) {
            tp = std::min(tp, r.topRow() + 1);
            lf = std::min(lf, r.leftColumn() + 1);
            bt = std::max(bt, r.bottomRow() + 1);
            rt = std::max(rt, r.rightColumn() + 1);
        }
    }
    if (top) *top = tp;
    if (left) *left = lf;
    if (bottom) *bottom = bt;
    if (right) *right = rt;
    return 0;
}

int SetActiveTableCell(int panel, int control, int row, int column) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (!cellRange(t, row, column)) return kUiBadValue;
    ++c->updating;
    t->setCurrentCell(row - 1, column - 1, QItemSelectionModel::NoUpdate);
    --c->updating;
    return 0;
}

int GetActiveTableCell(int panel, int control, int *row, int *column) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (row) *row = t->currentRow() + 1;
    if (column) *column = t->currentColumn() + 1;
    return 0;
}

int GetTableCellFromPoint(int panel, int control, int y, int x, int *row, int *column) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    Panel *p = findPanel(panel);
    QPoint vp = t->viewport()->mapFrom(p->client.data(), QPoint(x, y));
    int r = 0, col = 0;
    tableCellFromWidgetPoint(c, t->viewport(), vp, &r, &col);
    if (row) *row = r;
    if (column) *column = col;
    return 0;
}
