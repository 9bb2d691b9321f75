// Tables, trees, text boxes and tab controls.

#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cmath>

#include "platform/ui/ui_internal.h"

namespace uiimpl {

namespace {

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

// The four casts give nullptr both when the widget is of another class and when it has already
// been destroyed, since c->w is a QPointer that clears itself.
QTableWidget *tableOf(Control *c) { return qobject_cast<QTableWidget *>(c->w.data()); }
QTreeWidget *treeOf(Control *c) { return qobject_cast<QTreeWidget *>(c->w.data()); }
QPlainTextEdit *textOf(Control *c) { return qobject_cast<QPlainTextEdit *>(c->w.data()); }
QTabWidget *tabsOf(Control *c) { return qobject_cast<QTabWidget *>(c->w.data()); }

// The control is looked up afresh for each event. Handlers raise several events in a row, and the
// first callback may discard the control; the next call then finds nothing and returns 0 instead
// of using a dead pointer.
int raiseEv(int panel, int control, int event, int d1 = 0, int d2 = 0) {
    Control *c = findCtrl(panel, control);
    return c ? callCtrl(c, event, d1, d2) : 0;
}

// Returns the header item of a 0-based column, making it on first use. The header item doubles as
// the template for the column's cells: newCell copies its type, precision, format and mode. The
// defaults give a text column whose cells the operator can't edit, titled with its 1-based number.
QTableWidgetItem *header(QTableWidget *t, int col) {
    QTableWidgetItem *h = t->horizontalHeaderItem(col);
    if (!h) {
        h = new QTableWidgetItem(QString::number(col + 1));
        h->setData(kCellType, int(UiCellType::String));
        h->setData(kDataType, int(UiDataType::Double));
        h->setData(kPrecision, 3);
        h->setData(kFormat, int(UiNumFormat::Floating));
        h->setData(kMode, int(UiCtrlMode::Indicator));
        t->setHorizontalHeaderItem(col, h);
    }
    return h;
}

// Derives everything visible in a cell (text, flags, alignment, colours, weight) from its data
// roles, so code that changes a role calls this afterwards. Each setter here can make the table
// emit itemChanged; the raised updating count makes the handler connected in createListWidget
// ignore those signals. It is a count and not a flag because callers often hold it already.
void refreshCell(Control *c, QTableWidgetItem *it) {
    ++c->updating;
    if (it->data(kCellType).toInt() == int(UiCellType::Numeric)) {
        double v = it->data(kValue).toDouble();
        auto dt = UiDataType(it->data(kDataType).toInt());
        // The text of a numeric cell is only a rendering of kValue. A data type other than Double
        // is shown as Int, whatever its exact integer type.
        it->setText(qs(formatNumber(v, dt == UiDataType::Double ? UiDataType::Double : UiDataType::Int,
                                    UiNumFormat(it->data(kFormat).toInt()), it->data(kPrecision).toInt())));
    }
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Both the cell and the whole control must allow editing: an Indicator control locks even its
    // Hot cells. This is why a change of the control's mode has to refresh each cell.
    bool editable = it->data(kMode).toInt() != int(UiCtrlMode::Indicator) && c->mode != UiCtrlMode::Indicator;
    if (editable && !it->data(kDimmed).toBool()) f |= Qt::ItemIsEditable;
    if (it->data(kDimmed).toBool()) f &= ~Qt::ItemIsEnabled;
    it->setFlags(f);
    // 0 is left, 1 centre, 2 right. When nothing was set, toInt also gives 0, so isValid decides:
    // an untouched numeric cell goes right and an untouched text cell left, while a numeric cell
    // explicitly set to 0 goes left.
    int just = it->data(kJustify).toInt();
    bool numeric = it->data(kCellType).toInt() == int(UiCellType::Numeric);
    Qt::Alignment a = just == 1 ? Qt::AlignHCenter : just == 2 || (just == 0 && numeric && !it->data(kJustify).isValid())
                                                        ? Qt::AlignRight
                                                        : Qt::AlignLeft;
    it->setTextAlignment(a | Qt::AlignVCenter);
    // An empty brush hands the colour back to the table's own palette, so setting kUiDefaultColor
    // undoes an earlier colour instead of painting one.
    QVariant tc = it->data(kTextColor), bc = it->data(kBackColor);
    it->setForeground(tc.isValid() && tc.toInt() != kUiDefaultColor ? QBrush(uiColor(tc.toInt())) : QBrush());
    it->setBackground(bc.isValid() && bc.toInt() != kUiDefaultColor ? QBrush(uiColor(bc.toInt())) : QBrush());
    QFont f2 = it->font();
    f2.setBold(it->data(kBold).toBool());
    it->setFont(f2);
    --c->updating;
}

// A new cell takes its column's type and format.
QTableWidgetItem *newCell(Control *c, QTableWidget *t, int col) {
    QTableWidgetItem *h = header(t, col);
    auto *it = new QTableWidgetItem;
    // No minimum or maximum is set here, so both read as 0. Range checks demand lo < hi, and 0 < 0
    // is false, so a new cell is not clamped even though kCoerce starts as true. Clamping begins
    // once a real range is stored.
    for (int role : {kCellType, kDataType, kPrecision, kFormat, kMode}) it->setData(role, h->data(role));
    it->setData(kValue, 0.0);
    it->setData(kInc, 1.0);
    it->setData(kCoerce, true);
    if (it->data(kCellType).toInt() == int(UiCellType::String)) it->setText("");
    refreshCell(c, it);
    return it;
}

// Keeps the rule that each row and column position holds an item. setCell, forCells and columnAttr
// use the result of t->item without a null test, so this must run after any change that adds rows
// or columns. Existing items are left alone.
void fillEmptyCells(Control *c, QTableWidget *t) {
    ++c->updating;
    for (int r = 0; r < t->rowCount(); ++r)
        for (int col = 0; col < t->columnCount(); ++col)
            if (!t->item(r, col)) t->setItem(r, col, newCell(c, t, col));
    --c->updating;
}

// Draws the icon for a tree item's result mark: 0 gives a green tick, any other value a red cross,
// on a transparent 14 by 14 square.
QPixmap markPixmap(int mark) {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (mark == 0) {
        p.setPen(QPen(QColor(0x00, 0xA0, 0x00), 2.5));
        p.drawLine(2, 7, 6, 11);
        p.drawLine(6, 11, 12, 3);
    } else {
        p.setPen(QPen(QColor(0xD0, 0x00, 0x00), 2.5));
        p.drawLine(3, 3, 11, 11);
        p.drawLine(11, 3, 3, 11);
    }
    return pm;
}

// Lists the items depth first, each parent before its children, including those inside collapsed
// branches. The position in this list is the item index used by the tree functions and events.
// With A holding B and C, followed by D, the indexes are A 0, B 1, C 2, D 3. Indexes therefore
// shift when items are added or removed and should not be kept across such changes.
std::vector<QTreeWidgetItem *> treeItems(QTreeWidget *t) {
    std::vector<QTreeWidgetItem *> v;
    for (QTreeWidgetItemIterator it(t); *it; ++it) v.push_back(*it);
    return v;
}

// Walks the whole tree to turn an item into its index, so the cost grows with the number of items;
// -1 means the item is not in this tree.
int treeIndex(QTreeWidget *t, QTreeWidgetItem *item) {
    auto v = treeItems(t);
    auto it = std::find(v.begin(), v.end(), item);
    return it == v.end() ? -1 : int(it - v.begin());
}

// Column 0 of a tree item carries three private values: Qt::UserRole holds the caller's value, +1
// the result mark and +2 the text colour. The mark is stored as well as drawn because an icon
// can't be read back as a number. A negative mark removes the icon.
void setMark(QTreeWidgetItem *it, int mark) {
    it->setData(0, Qt::UserRole + 1, mark);
    it->setIcon(0, mark < 0 ? QIcon() : QIcon(markPixmap(mark)));
}

// A tab page: a panel whose client is the page widget of the tab control.
Panel *newPage(Control *c, QWidget *pageWidget) {
    // Client and outer are the same widget here, because a page has no frame or title bar of its
    // own. g_panels owns the object, while the tab control remembers only its handle in pages. The
    // returned pointer stays good after the move below, since moving a unique_ptr hands over
    // ownership without moving the Panel.
    auto owned = std::make_unique<Panel>();
    Panel *p = owned.get();
    p->handle = uiNewHandle();
    p->parent = c->panel;
    p->isTabPage = true;
    p->tabOwnerCtrl = c->id;
    p->visible = true;
    p->titleBarVisible = false;
    p->frameStyle = UiFrameStyle::None;
    p->client = pageWidget;
    p->outer = pageWidget;
    pageWidget->setProperty("uiPanelClient", p->handle);
    pageWidget->setFont(uiDefaultFont());
    // Look-ups may come from other threads, so the registry is changed only under the mutex. The
    // panel is filled in completely before this point, so no thread can find it half built.
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_panels[p->handle] = std::move(owned);
    return p;
}

// Gives nullptr for an index outside the list and also when the page's panel has been discarded
// while its handle is still listed.
Panel *pageOf(Control *c, int index) {
    if (index < 0 || index >= int(c->pages.size())) return nullptr;
    return findPanel(c->pages[size_t(index)]);
}

}  // namespace

// Turns a point in the coordinates of from into a 1-based row and column, leaving 0 and 0 when no
// cell is there. The result is in row and col; the return value is 0 either way. from must be the
// viewport itself or one of its ancestors, because mapFrom works only along the parent chain.
int tableCellFromWidgetPoint(Control *c, QWidget *from, QPoint p, int *row, int *col) {
    *row = *col = 0;
    QTableWidget *t = tableOf(c);
    if (!t) return 0;
    QPoint vp = from == t->viewport() ? p : t->viewport()->mapFrom(from, p);
    QModelIndex i = t->indexAt(vp);
    // The rectangle test matters when the table is scrolled: a point above or left of the
    // viewport, over a header, could otherwise resolve to a row or column that is scrolled out of
    // sight.
    if (i.isValid() && t->viewport()->rect().contains(vp)) {
        *row = i.row() + 1;
        *col = i.column() + 1;
    }
    return 0;
}

// The signal handlers capture the panel and control ids instead of c. Each one looks the control
// up when it runs, so a late signal after a discard finds nothing. The widget is also the context
// object of each connection, which drops the handlers when it is destroyed. Kinds not handled here
// give nullptr.
QWidget *createListWidget(Control *c, QWidget *parent) {
    int panel = c->panel->handle, id = c->id;
    const UiCtrlDesc *d = c->desc;
    switch (c->kind) {
        case UiKind::Table: {
            auto *t = new QTableWidget(parent);
            t->verticalHeader()->setDefaultSectionSize(20);
            t->horizontalHeader()->setHighlightSections(false);
            t->setSelectionMode(QAbstractItemView::ContiguousSelection);
            int cols = d ? d->columnCount : 0;
            t->setColumnCount(cols);
            for (int i = 0; i < cols && d->columns; ++i) {
                const UiTableColumnDesc &cd = d->columns[i];
                QTableWidgetItem *h = header(t, i);
                h->setText(QString::fromUtf8(cd.title ? cd.title : ""));
                h->setData(kCellType, int(cd.cellType));
                h->setData(kDataType, int(cd.dataType));
                h->setData(kPrecision, cd.precision);
                h->setData(kFormat, int(cd.format));
                h->setData(kMode, int(cd.mode));
                t->setColumnWidth(i, cd.width);
            }
            t->setRowCount(d ? d->rowCount : 0);
            if (d) {
                t->verticalHeader()->setVisible(d->rowLabelsVisible);
                t->horizontalHeader()->setVisible(d->columnLabelsVisible);
            }
            // The order matters: the headers must already hold the column types and formats, since
            // each new cell copies them, and the row count must be set, since only existing
            // positions are filled.
            fillEmptyCells(c, t);
            // Handles an edit by the operator; changes made by code keep updating raised and
            // return at once. For an Int cell with coercion on and a range of 0 to 10, typing 12.4
            // rounds to 12 and is then clamped to 10. Text that doesn't parse leaves kValue alone,
            // and refreshCell puts the old number back on show. The events follow in both cases.
            QObject::connect(t, &QTableWidget::itemChanged, t, [panel, id](QTableWidgetItem *it) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                if (it->data(kCellType).toInt() == int(UiCellType::Numeric)) {
                    double v;
                    if (parseNumber(ss(it->text()), &v)) {
                        double lo = it->data(kMin).toDouble(), hi = it->data(kMax).toDouble();
                        if (it->data(kDataType).toInt() != int(UiDataType::Double)) v = std::round(v);
                        if (it->data(kCoerce).toBool() && lo < hi) v = std::clamp(v, lo, hi);
                        // setData makes the table emit itemChanged again; without the guard this
                        // handler would call itself and raise the events twice.
                        ++c->updating;
                        it->setData(kValue, v);
                        --c->updating;
                    }
                    refreshCell(c, it);
                }
                int row = it->row() + 1, col = it->column() + 1;  // the callback may delete the item
                raiseEv(panel, id, kEvValueChanged, row, col);
                raiseEv(panel, id, kEvCommit, row, col);
            });
            // The row is -1 when the table loses its current cell, for example when its last row
            // goes; no event is raised for that. Valid positions are reported 1-based, like the
            // arguments of the table functions.
            QObject::connect(t, &QTableWidget::currentCellChanged, t, [panel, id](int r, int col, int, int) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating || r < 0) return;
                raiseEv(panel, id, kEvActiveCellChange, r + 1, col + 1);
            });
            QObject::connect(t, &QTableWidget::itemSelectionChanged, t, [panel, id] {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                raiseEv(panel, id, kEvSelectionChange, 0, 0);
            });
            t->viewport()->setProperty("uiTableViewport", true);
            return t;
        }
        case UiKind::Tree: {
            auto *t = new QTreeWidget(parent);
            // A tree has at least one column, since the labels live in column 0. Without column
            // descriptors that single column is unnamed and the header is hidden.
            int cols = d && d->treeColumnCount > 0 ? d->treeColumnCount : 1;
            t->setColumnCount(cols);
            QStringList titles;
            for (int i = 0; i < cols; ++i) titles << (d && d->treeColumns ? QString::fromUtf8(d->treeColumns[i].title) : "");
            t->setHeaderLabels(titles);
            t->setHeaderHidden(!(d && d->treeColumnCount > 0));
            for (int i = 0; d && d->treeColumns && i < cols; ++i) t->setColumnWidth(i, d->treeColumns[i].width);
            // Qt has no separate signal for a check box, so ticking shows up as a change of column
            // 0. Other columns are ignored, and so are changes while marks are off. The event
            // carries the item index and 1 or 0 for the new state.
            QObject::connect(t, &QTreeWidget::itemChanged, t, [panel, id, t](QTreeWidgetItem *it, int col) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating || col != 0 || !c->showMarks) return;
                raiseEv(panel, id, kEvMarkStateChange, treeIndex(t, it), it->checkState(0) == Qt::Checked ? 1 : 0);
            });
            // now is null when the tree is left without a current item; the event then reports
            // index -1.
            QObject::connect(t, &QTreeWidget::currentItemChanged, t, [panel, id, t](QTreeWidgetItem *now, QTreeWidgetItem *) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                raiseEv(panel, id, kEvSelectionChange, now ? treeIndex(t, now) : -1, 0);
            });
            QObject::connect(t, &QTreeWidget::itemExpanded, t, [panel, id, t](QTreeWidgetItem *it) {
                Control *c = findCtrl(panel, id);
                if (c && !c->updating) raiseEv(panel, id, kEvExpand, treeIndex(t, it), 0);
            });
            QObject::connect(t, &QTreeWidget::itemCollapsed, t, [panel, id, t](QTreeWidgetItem *it) {
                Control *c = findCtrl(panel, id);
                if (c && !c->updating) raiseEv(panel, id, kEvCollapse, treeIndex(t, it), 0);
            });
            // There is no updating test here because activation comes from the operator's double
            // click or key press, not from code that changes the tree.
            QObject::connect(t, &QTreeWidget::itemActivated, t, [panel, id, t](QTreeWidgetItem *it, int) {
                raiseEv(panel, id, kEvCommit, treeIndex(t, it), 0);
            });
            return t;
        }
        case UiKind::TextBox: {
            auto *e = new QPlainTextEdit(parent);
            e->setLineWrapMode(c->wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            // The initial text goes in before the signal is connected, so creating a text box
            // raises no value-changed event.
            if (!c->text.empty()) e->setPlainText(qs(c->text));
            QObject::connect(e, &QPlainTextEdit::textChanged, e, [panel, id, e] {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                // The model copy is brought up to date before the callback runs, so a refresh made
                // from inside it compares equal and doesn't overwrite what was just typed.
                c->text = ss(e->toPlainText());
                raiseEv(panel, id, kEvValueChanged);
            });
            return e;
        }
        case UiKind::Tab: {
            auto *t = new QTabWidget(parent);
            if (d) t->setTabPosition(QTabWidget::TabPosition(
                       d->tabPosition == UiTabPosition::Bottom ? QTabWidget::South
                       : d->tabPosition == UiTabPosition::Left ? QTabWidget::West
                       : d->tabPosition == UiTabPosition::Right ? QTabWidget::East
                                                                : QTabWidget::North));
            // -1 means no page was active yet. Adding the first page to a QTabWidget makes it
            // current and emits currentChanged; with an old index of -1 the handler records the
            // page but raises no event.
            c->index = -1;
            QObject::connect(t, &QTabWidget::currentChanged, t, [panel, id](int now) {
                Control *c = findCtrl(panel, id);
                if (!c) return;
                int old = c->index;
                // The index is recorded even while code is changing the tabs, so that the next
                // switch by the operator reports the right old page. Going from page 0 to page 2
                // by a click raises the event with 0 and 2, while the same move by code only
                // updates c->index.
                c->index = now;
                if (!c->updating && old != now && old >= 0) raiseEv(panel, id, kEvActiveTabChange, old, now);
            });
            return t;
        }
        default: return nullptr;
    }
}

// Builds the pages named in the resource through the public functions, so the control must already
// be reachable by its handles. Loading a panel may run other code, so the ids are copied first,
// and the control is looked up again after the loop instead of relying on c.
void createTabPages(Control *c) {
    const UiCtrlDesc *d = c->desc;
    if (!d || !d->pages) return;
    int panel = c->panel->handle, id = c->id;
    for (int i = 0; i < d->pageCount; ++i) {
        const UiTabPageDesc &pd = d->pages[i];
        int idx;
        if (pd.panelId > 0 && uiFindPanelDesc(pd.panelId)) {
            int h = LoadPanel(panel, pd.panelId);
            // A panel that fails to load is left out and the loop goes on. Later pages then sit
            // one place lower than in the resource, which is why idx comes from the insert call
            // and not from i.
            if (h <= 0) continue;
            idx = InsertPanelAsTabPage(panel, id, -1, h);
            if (idx >= 0) SetTabPageAttr(panel, id, idx, TabAttr::Label, pd.label ? pd.label : "");
        } else {
            idx = InsertTabPage(panel, id, -1, pd.label ? pd.label : "");
        }
        if (idx >= 0 && pd.pictureId > 0) SetTabPageAttr(panel, id, idx, TabAttr::PictureId, pd.pictureId);
    }
    // The start page can be chosen only now that the pages exist. The guard keeps this from
    // counting as a switch by the operator.
    if (Control *cc = findCtrl(panel, id); cc && d->useIndex && tabsOf(cc)) {
        ++cc->updating;
        tabsOf(cc)->setCurrentIndex(int(d->defaultValue));
        --cc->updating;
    }
}

// The list is taken out of the control before any panel goes, so code that runs during a discard
// sees no pages left and can't discard one twice. A handle whose panel is already gone is passed
// over.
void discardTabPages(Control *c) {
    std::vector<int> pages = std::move(c->pages);
    c->pages.clear();
    for (int h : pages)
        if (Panel *p = findPanel(h)) discardPanelNow(p);
}

// Only the text of text boxes is carried over; for the other list kinds nothing is copied. The
// guard is raised on the receiving control, because it is that widget which emits the change.
void duplicateListContent(Control *from, Control *to) {
    if (from->kind == UiKind::TextBox && textOf(from) && textOf(to)) {
        ++to->updating;
        textOf(to)->setPlainText(textOf(from)->toPlainText());
        --to->updating;
    }
}

// Serves two purposes. A value of type None means "show what the model holds" and is acted on only
// for text boxes; any other type is a real new value, which text boxes and tab controls accept.
// Tables and trees refuse it, as their contents are set cell by cell or item by item.
int listSetValue(Control *c, const UiValue &v) {
    if (v.type == UiValue::None) {  // a refresh of the widget from the model
        // The comparison avoids a needless setPlainText, which would reset the cursor, the scroll
        // position and the undo history although the text is the same.
        if (c->kind == UiKind::TextBox && textOf(c) && ss(textOf(c)->toPlainText()) != c->text) {
            ++c->updating;
            textOf(c)->setPlainText(qs(c->text));
            --c->updating;
        }
        return 0;
    }
    switch (c->kind) {
        case UiKind::TextBox:
            if (v.type != UiValue::String) return kUiBadValue;
            c->text = v.s;
            ++c->updating;
            textOf(c)->setPlainText(qs(c->text));
            --c->updating;
            return 0;
        case UiKind::Tab: {
            // A Double is cut towards zero, so 1.9 selects page 1. c->index needs no update here,
            // because the currentChanged handler records the new page even under the guard.
            int i = int(v.asInt());
            if (v.type == UiValue::String || i < 0 || i >= tabsOf(c)->count()) return kUiBadValue;
            ++c->updating;
            tabsOf(c)->setCurrentIndex(i);
            --c->updating;
            return 0;
        }
        default: return kUiBadValue;
    }
}

int listGetValue(Control *c, UiValue *out) {
    switch (c->kind) {
        case UiKind::TextBox: *out = UiValue::ofString(ss(textOf(c)->toPlainText())); return 0;
        // Qt gives -1 for a tab control without pages, and that is passed on as the value.
        case UiKind::Tab: *out = UiValue::ofInt(tabsOf(c)->currentIndex()); return 0;
        case UiKind::Tree: {
            // The value of a tree is the caller's value stored with its current item, handed out
            // as a pointer. With no current item there is nothing to return, hence the error
            // status.
            QTreeWidgetItem *it = treeOf(c)->currentItem();
            if (!it) return kUiBadValue;
            *out = UiValue::ofPointer(reinterpret_cast<void *>(intptr_t(it->data(0, Qt::UserRole).toLongLong())));
            return 0;
        }
        default: return kUiBadValue;
    }
}

int listSetAttr(Control *c, CtrlAttr attr, const UiValue &v) {
    if (v.type != UiValue::Int && v.type != UiValue::Double) return kUiBadValue;
    int i = int(v.asInt());
    // The new mode is read from c->mode and not from v, so the caller has to store it in the
    // control before calling. Trees and tabs need no change to their widgets and still report
    // success.
    if (attr == CtrlAttr::Mode) {
        if (c->kind == UiKind::TextBox) textOf(c)->setReadOnly(c->mode == UiCtrlMode::Indicator);
        if (c->kind == UiKind::Table) {
            QTableWidget *t = tableOf(c);
            for (int r = 0; r < t->rowCount(); ++r)
                for (int col = 0; col < t->columnCount(); ++col)
                    if (QTableWidgetItem *it = t->item(r, col)) refreshCell(c, it);
        }
        return 0;
    }
    if (QTableWidget *t = tableOf(c); t && c->kind == UiKind::Table) {
        switch (attr) {
            case CtrlAttr::RowLabelsVisible: t->verticalHeader()->setVisible(i != 0); return 0;
            case CtrlAttr::ColumnLabelsVisible: t->horizontalHeader()->setVisible(i != 0); return 0;
            // A negative size is treated as 0. The fixed width also stops Qt from sizing the
            // labels to their text.
            case CtrlAttr::RowLabelsWidth: t->verticalHeader()->setFixedWidth(std::max(i, 0)); return 0;
            case CtrlAttr::ColumnLabelsHeight: t->horizontalHeader()->setFixedHeight(std::max(i, 0)); return 0;
            case CtrlAttr::EnablePopupMenu: c->enableTableMenu = i != 0; return 0;
            case CtrlAttr::GridColor:
                c->gridColor = i;
                // An empty style sheet removes the earlier rule, which brings back the default
                // grid colour.
                t->setStyleSheet(i == kUiDefaultColor ? QString() : QString("QTableView { gridline-color: %1; }").arg(uiColor(i).name()));
                return 0;
            case CtrlAttr::FirstVisibleRow:
                if (i < 1 || i > t->rowCount()) return kUiBadValue;
                // The row is 1-based, so row 5 gives position 4. The scroll bar counts in rows
                // only in Qt's per-item mode; the scrollTo call that follows puts the row at the
                // top in pixel mode too.
                t->verticalScrollBar()->setValue(i - 1);
                t->scrollTo(t->model()->index(i - 1, 0), QAbstractItemView::PositionAtTop);
                return 0;
            default: return kUiBadAttribute;
        }
    }
    if (QTreeWidget *t = treeOf(c); t && c->kind == UiKind::Tree) {
        switch (attr) {
            // An item shows a check box exactly when its CheckStateRole holds a value. Turning
            // marks on fills in only items without one, so repeating the call keeps existing
            // ticks. Turning them off clears the role and with it the ticks: after off and on
            // again, each item starts unticked.
            case CtrlAttr::ShowMarks: {
                c->showMarks = i != 0;
                ++c->updating;
                for (QTreeWidgetItem *it : treeItems(t)) {
                    if (c->showMarks) {
                        if (!it->data(0, Qt::CheckStateRole).isValid()) it->setCheckState(0, Qt::Unchecked);
                    } else {
                        it->setData(0, Qt::CheckStateRole, QVariant());
                    }
                }
                --c->updating;
                return 0;
            }
            // -1 is allowed and leaves the tree without a current item. The event is suppressed,
            // since here it is code and not the operator that selects.
            case CtrlAttr::ActiveItem: {
                auto items = treeItems(t);
                if (i < -1 || i >= int(items.size())) return kUiBadValue;
                ++c->updating;
                t->setCurrentItem(i < 0 ? nullptr : items[size_t(i)]);
                --c->updating;
                return 0;
            }
            default: return kUiBadAttribute;
        }
    }
    if (QPlainTextEdit *e = textOf(c); e && c->kind == UiKind::TextBox) {
        switch (attr) {
            // The vertical scroll bar of a QPlainTextEdit works in lines, not pixels, so the
            // 0-based line goes in directly. A number past the end is limited by the scroll bar to
            // its maximum.
            case CtrlAttr::FirstVisibleLine:
                if (i < 0) return kUiBadValue;
                e->verticalScrollBar()->setValue(i);
                return 0;
            case CtrlAttr::WrapLines:
                c->wrap = i != 0;
                e->setLineWrapMode(c->wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
                return 0;
            default: return kUiBadAttribute;
        }
    }
    if (QTabWidget *t = tabsOf(c); t && c->kind == UiKind::Tab) {
        switch (attr) {
            // Goes through listSetValue so that setting the index as an attribute or as the value
            // shares one range check and one event guard.
            case CtrlAttr::CtrlIndex: return listSetValue(c, v);
            case CtrlAttr::TabPosition:
                switch (UiTabPosition(i)) {
                    case UiTabPosition::Top: t->setTabPosition(QTabWidget::North); return 0;
                    case UiTabPosition::Bottom: t->setTabPosition(QTabWidget::South); return 0;
                    case UiTabPosition::Left: t->setTabPosition(QTabWidget::West); return 0;
                    case UiTabPosition::Right: t->setTabPosition(QTabWidget::East); return 0;
                }
                return kUiBadValue;
            default: return kUiBadAttribute;
        }
    }
    return kUiBadAttribute;
}

int listGetAttr(Control *c, CtrlAttr attr, UiValue *out) {
    // Stores an integer result and returns 0, so that each case below can set the value and report
    // success in one expression.
    auto I = [&](long long x) { *out = UiValue::ofInt(x); return 0; };
    if (QTableWidget *t = tableOf(c); t && c->kind == UiKind::Table) {
        switch (attr) {
            case CtrlAttr::NumRows: return I(t->rowCount());
            case CtrlAttr::NumColumns: return I(t->columnCount());
            // isHidden tells whether the labels were switched off. isVisible would also be false
            // whenever the panel itself is not on screen.
            case CtrlAttr::RowLabelsVisible: return I(!t->verticalHeader()->isHidden());
            case CtrlAttr::ColumnLabelsVisible: return I(!t->horizontalHeader()->isHidden());
            case CtrlAttr::RowLabelsWidth: return I(t->verticalHeader()->width());
            case CtrlAttr::ColumnLabelsHeight: return I(t->horizontalHeader()->height());
            case CtrlAttr::EnablePopupMenu: return I(c->enableTableMenu);
            case CtrlAttr::GridColor: return I(c->gridColor);
            // rowAt gives the 0-based row at the top edge of the viewport, so a table scrolled
            // past three rows yields 4. An empty table yields 0, which is no valid row.
            case CtrlAttr::FirstVisibleRow: return I(t->rowCount() ? t->rowAt(0) + 1 : 0);
            default: return kUiBadAttribute;
        }
    }
    if (QTreeWidget *t = treeOf(c); t && c->kind == UiKind::Tree) {
        switch (attr) {
            case CtrlAttr::NumItems: return I(int(treeItems(t).size()));
            case CtrlAttr::ShowMarks: return I(c->showMarks);
            case CtrlAttr::ActiveItem: return I(t->currentItem() ? treeIndex(t, t->currentItem()) : -1);
            default: return kUiBadAttribute;
        }
    }
    if (QPlainTextEdit *e = textOf(c); e && c->kind == UiKind::TextBox) {
        switch (attr) {
            case CtrlAttr::FirstVisibleLine: return I(e->verticalScrollBar()->value());
            // An empty QTextDocument still has one block, so blockCount alone would report a line
            // that isn't there. Text "a" and "b" on two lines gives 2, no text gives 0. The text
            // box functions below count in the same way.
            case CtrlAttr::NumLines: return I(e->document()->isEmpty() ? 0 : e->document()->blockCount());
            case CtrlAttr::WrapLines: return I(c->wrap);
            default: return kUiBadAttribute;
        }
    }
    if (QTabWidget *t = tabsOf(c); t && c->kind == UiKind::Tab) {
        switch (attr) {
            case CtrlAttr::CtrlIndex: return I(t->currentIndex());
            case CtrlAttr::NumItems: return I(t->count());
            case CtrlAttr::TabPosition:
                switch (t->tabPosition()) {
                    case QTabWidget::South: return I(int(UiTabPosition::Bottom));
                    case QTabWidget::West: return I(int(UiTabPosition::Left));
                    case QTabWidget::East: return I(int(UiTabPosition::Right));
                    default: return I(int(UiTabPosition::Top));
                }
            default: return kUiBadAttribute;
        }
    }
    return kUiBadAttribute;
}

}  // namespace uiimpl

using namespace uiimpl;

namespace {

// Finds a control and checks its kind and widget class in one step. On failure, status tells a
// dead panel, a missing control, and a control of the wrong kind or without its widget apart. On
// success, status is left as the caller set it, which is why callers start it at 0.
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

// Opens most of the functions below: it declares status_, c and the typed widget pointer, and
// returns the status from the enclosing function on failure. It relies on parameters named panel
// and control, suits only functions returning int, and can be used once per scope.
#define LIST_OR_RETURN(W, kind, var)                                 \
    int status_ = 0;                                                 \
    Control *c = nullptr;                                            \
    W *var = listWidget<W>(panel, control, kind, &status_, &c);      \
    if (!var) return status_;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text boxes

int InsertTextBoxLine(int panel, int control, int index, const char *text) {
    LIST_OR_RETURN(QPlainTextEdit, UiKind::TextBox, e)
    QTextDocument *doc = e->document();
    // With no text at all, the first line has to replace the empty block; appending a line break
    // and the text would leave a blank line on top.
    int n = doc->isEmpty() ? 0 : doc->blockCount();
    if (index < -1 || index > n) return kUiBadValue;
    ++c->updating;
    QString t = QString::fromUtf8(text ? text : "");
    if (n == 0) {
        e->setPlainText(t);
    } else if (index == -1 || index == n) {
        QTextCursor cur(doc);
        cur.movePosition(QTextCursor::End);
        cur.insertText("\n" + t);
    } else {
        // The cursor starts at the beginning of the block that now has this index, so the new line
        // pushes it down. Inserting "x" at 1 into "a", "b" gives "a", "x", "b" and returns 1.
        // Appending needs the line break in front of the text instead, because no line follows.
        QTextCursor cur(doc->findBlockByNumber(index));
        cur.insertText(t + "\n");
    }
    // The text-changed handler returns early while the guard is up, so the model copy has to be
    // updated by hand after each change made by code.
    c->text = ss(e->toPlainText());
    --c->updating;
    return index == -1 ? n : index;
}

int AppendTextBoxLine(int panel, int control, const char *text) { return InsertTextBoxLine(panel, control, -1, text); }

// A negative count, or one reaching past the end, means "up to the last line": with 5 lines, first
// 3 and count 10, two lines go. The first index must name an existing line, so calling this on an
// empty box gives kUiBadValue.
int DeleteTextBoxLines(int panel, int control, int first, int count) {
    LIST_OR_RETURN(QPlainTextEdit, UiKind::TextBox, e)
    QStringList lines = e->document()->isEmpty() ? QStringList() : e->toPlainText().split('\n');
    if (first < 0 || first >= lines.size()) return kUiBadValue;
    if (count < 0 || first + count > lines.size()) count = int(lines.size()) - first;
    lines.erase(lines.begin() + first, lines.begin() + first + count);
    ++c->updating;
    e->setPlainText(lines.join('\n'));
    c->text = ss(e->toPlainText());
    --c->updating;
    return 0;
}

int ClearTextBox(int panel, int control) {
    LIST_OR_RETURN(QPlainTextEdit, UiKind::TextBox, e)
    ++c->updating;
    e->clear();
    c->text.clear();
    --c->updating;
    return 0;
}

int GetNumTextBoxLines(int panel, int control, int *count) {
    LIST_OR_RETURN(QPlainTextEdit, UiKind::TextBox, e)
    if (count) *count = e->document()->isEmpty() ? 0 : e->document()->blockCount();
    return 0;
}

int GetTextBoxLine(int panel, int control, int index, std::string *text) {
    LIST_OR_RETURN(QPlainTextEdit, UiKind::TextBox, e)
    int n = e->document()->isEmpty() ? 0 : e->document()->blockCount();
    if (index < 0 || index >= n) return kUiBadValue;
    if (text) *text = ss(e->document()->findBlockByNumber(index).text());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Tables

static bool cellRange(QTableWidget *t, int row, int col) {
    // Rows and columns are 1-based in the public functions and 0-based in Qt. After this check,
    // subtracting 1 always gives a position that holds an item.
    return row >= 1 && row <= t->rowCount() && col >= 1 && col <= t->columnCount();
}

int InsertTableRows(int panel, int control, int before, int count) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (count < 0) return kUiBadValue;
    // -1 and rowCount + 1 both append. With 4 rows, -1 gives position 4, and the function returns
    // 5, the 1-based number of the first new row.
    int at = before == -1 ? t->rowCount() : before - 1;
    if (at < 0 || at > t->rowCount()) return kUiBadValue;
    ++c->updating;
    // Inserting again and again at the same position pushes the earlier new rows down, which still
    // leaves one block of count rows starting at that position.
    for (int i = 0; i < count; ++i) t->insertRow(at);
    --c->updating;
    fillEmptyCells(c, t);
    return at + 1;
}

// Deleting everything (count -1) from a table that is already empty succeeds, so a caller can
// clear a table without asking for its size. Otherwise first must be an existing row.
int DeleteTableRows(int panel, int control, int first, int count) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (first < 1 || first > t->rowCount()) return t->rowCount() == 0 && count == -1 ? 0 : kUiBadValue;
    // A count that is negative or too large is cut to the rows that remain. With 10 rows and first
    // 8, at most 3 rows are removed.
    if (count < 0 || first - 1 + count > t->rowCount()) count = t->rowCount() - first + 1;
    ++c->updating;
    // Each removal moves the rows below up by one, so the next row to delete is again at the same
    // position.
    for (int i = 0; i < count; ++i) t->removeRow(first - 1);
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
        // The header has to carry the cell type before fillEmptyCells runs, since the new cells
        // copy it. The other settings are the defaults from header(), so these cells can't be
        // edited until their mode is changed. The running number set as title is replaced by an
        // empty one.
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

// Common path of the three SetTableCellValue overloads. It rounds and limits as the edit handler
// does, but raises no event. A numeric cell refuses a string; a text cell accepts a number and
// stores it as text.
static int setCell(int panel, int control, int row, int column, const UiValue &v) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    if (!cellRange(t, row, column)) return kUiBadValue;
    QTableWidgetItem *it = t->item(row - 1, column - 1);
    bool numeric = it->data(kCellType).toInt() == int(UiCellType::Numeric);
    ++c->updating;
    if (numeric) {
        if (v.type == UiValue::String) {
            // The guard must come down on this early exit as well. A count left above zero would
            // silence the control's signals for good.
            --c->updating;
            return kUiBadValue;
        }
        double d = v.asDouble();
        // For an Int cell with coercion on and a range of 0 to 100, 250.6 is rounded to 251 and
        // then clamped to 100. NaN skips both steps and is stored as it is.
        if (it->data(kDataType).toInt() != int(UiDataType::Double) && !std::isnan(d)) d = std::round(d);
        double lo = it->data(kMin).toDouble(), hi = it->data(kMax).toDouble();
        if (it->data(kCoerce).toBool() && lo < hi && !std::isnan(d)) d = std::clamp(d, lo, hi);
        it->setData(kValue, d);
        refreshCell(c, it);
    } else {
        it->setText(v.type == UiValue::String ? qs(v.s) : qs(formatNumber(v.asDouble(), UiDataType::Double, UiNumFormat::Floating, 3)));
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

// Returns the item of a 1-based cell, or nullptr with the reason in status. The getters therefore
// only test the pointer and pass the status on.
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
    // NaN has no integer counterpart, so it is refused. Other values go to the nearest integer
    // with halves away from zero: 2.5 reads as 3.
    if (std::isnan(d)) return kUiBadValue;
    if (value) *value = int(std::lround(d));
    return 0;
}

int GetTableCellValue(int panel, int control, int row, int column, std::string *value) {
    int st = 0;
    QTableWidgetItem *it = cellOf(panel, control, row, column, &st);
    if (!it) return st;
    // Works for both cell types. For a numeric cell this is the text on show, already limited by
    // format and precision, so the exact number has to be read through the double overload.
    if (value) *value = ss(it->text());
    return 0;
}

// Applies fn to the cells named by row and column (-1: every row / every column).
static int forCells(int panel, int control, int row, int column, const std::function<int(Control *, QTableWidgetItem *)> &fn) {
    LIST_OR_RETURN(QTableWidget, UiKind::Table, t)
    int r0 = row == -1 ? 1 : row, r1 = row == -1 ? t->rowCount() : row;
    // With -1 on an empty table the upper bound is 0, so the loop does not run and the call
    // succeeds without touching anything.
    int c0 = column == -1 ? 1 : column, c1 = column == -1 ? t->columnCount() : column;
    if (row != -1 && (row < 1 || row > t->rowCount())) return kUiBadValue;
    if (column != -1 && (column < 1 || column > t->columnCount())) return kUiBadValue;
    for (int r = r0; r <= r1; ++r)
        for (int col = c0; col <= c1; ++col) {
            // The first non-zero status ends the loop. Cells already visited keep their new
            // attribute; nothing is rolled back.
            int s = fn(c, t->item(r - 1, col - 1));
            if (s) return s;
        }
    return 0;
}

// The value arrives as a double so that one function serves both overloads. Minimum, maximum and
// increment keep it exactly, while the others use the rounded integer. The range is not applied to
// the value already in the cell; it counts from the next write or edit on.
static int setCellAttr(Control *c, QTableWidgetItem *it, CellAttr attr, double v) {
    int i = int(std::lround(v));
    switch (attr) {
        case CellAttr::CellType: {
            if (i != 0 && i != 1) return kUiBadValue;
            bool wasNumeric = it->data(kCellType).toInt() == int(UiCellType::Numeric);
            it->setData(kCellType, i);
            // Only a real change from text to number parses the text: "12.5" becomes 12.5, and
            // text that is no number becomes 0. Parsing a cell that was numeric already would lose
            // digits, as 3.14159 shown with three decimals would come back as 3.142.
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
        case CellAttr::Precision: if (i < 0 || i > 15) return kUiBadValue; it->setData(kPrecision, i); break;
        case CellAttr::Format: if (i < 0 || i > int(UiNumFormat::Hex)) return kUiBadValue; it->setData(kFormat, i); break;
        case CellAttr::CoerceRange: it->setData(kCoerce, i != 0); break;
        case CellAttr::Dimmed: it->setData(kDimmed, i != 0); break;
        case CellAttr::Mode: it->setData(kMode, i); break;
        case CellAttr::TextBold: it->setData(kBold, i != 0); break;
        case CellAttr::Justify: if (i < 0 || i > 2) return kUiBadValue; it->setData(kJustify, i); break;
    }
    refreshCell(c, it);
    return 0;
}

int SetTableCellAttr(int panel, int control, int row, int column, CellAttr attr, int value) {
    return forCells(panel, control, row, column, [&](Control *c, QTableWidgetItem *it) { return setCellAttr(c, it, attr, value); });
}
int SetTableCellAttr(int panel, int control, int row, int column, CellAttr attr, double value) {
    return forCells(panel, control, row, column, [&](Control *c, QTableWidgetItem *it) { return setCellAttr(c, it, attr, value); });
}

static double cellAttr(QTableWidgetItem *it, CellAttr attr) {
    // A colour that was never set must read as kUiDefaultColor; the plain conversion would give 0,
    // which is black.
    auto colour = [&](int role) { QVariant v = it->data(role); return v.isValid() ? v.toDouble() : double(kUiDefaultColor); };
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
            case ColumnAttr::Title: if (!str) return kUiBadValue; h->setText(qs(v.s)); break;
            case ColumnAttr::Width: if (str || v.i < 0) return kUiBadValue; t->setColumnWidth(col - 1, int(v.i)); break;
            case ColumnAttr::Visible: if (str) return kUiBadValue; t->setColumnHidden(col - 1, v.i == 0); break;
            case ColumnAttr::CellType:
                if (str || (v.i != 0 && v.i != 1)) return kUiBadValue;
                // The header takes the type for cells added later, and the loop below converts the
                // present ones through setCellAttr, which also parses their text when they turn
                // numeric.
                h->setData(kCellType, int(v.i));
                for (int r = 0; r < t->rowCount(); ++r) setCellAttr(c, t->item(r, col - 1), CellAttr::CellType, double(v.i));
                break;
            case ColumnAttr::TitleColor:
                if (str) return kUiBadValue;
                // The number is stored beside the brush because the default colour is shown by an
                // empty brush, from which the getter could not recover the setting.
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
    // The attribute decides the type of the result, so asking for a title through the int overload
    // ends here with kUiBadValue, and asking for a width through the string overload is refused in
    // the same way.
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

// QTableWidget numbers its rows without needing header items, but a label, colour or height set
// through rowAttr goes by way of one, so it is made on first use. From then on the number is
// ordinary text that belongs to this row. Reading a row attribute creates the item too.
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
    // As with the columns, a value of the wrong type is found inside the loop, at the first row,
    // before anything has been changed.
    for (int r = r0; r <= r1; ++r) {
        QTableWidgetItem *h = rowHeader(t, r - 1);
        switch (attr) {
            case RowAttr::Label: if (!str) return kUiBadValue; h->setText(qs(v.s)); break;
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
            case RowAttr::Height: if (str || v.i < 0) return kUiBadValue; t->setRowHeight(r - 1, int(v.i)); break;
            case RowAttr::Visible: if (str) return kUiBadValue; t->setRowHidden(r - 1, v.i == 0); break;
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
    auto colour = [&](int role) { QVariant v = h->data(role); return v.isValid() ? v.toInt() : kUiDefaultColor; };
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
    // The old selection goes first, in each case. Four zeros therefore just clear it, and a bad
    // rectangle returns kUiBadValue with nothing selected.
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
    // Qt may report a selection as several rectangles, so the smallest one enclosing them all is
    // returned: rows 2 to 3 and row 5 give top 2 and bottom 5. Without a selection all four
    // results are 0.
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
    // NoUpdate moves the current cell without touching the selection; by default, setCurrentCell
    // would also select the cell.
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
    // The point comes in as y, then x, relative to the panel's client area, and has to be moved
    // into the viewport, which starts below and to the right of the visible labels. The panel
    // needs no null test, since its control was just found.
    QPoint vp = t->viewport()->mapFrom(p->client.data(), QPoint(x, y));
    int r = 0, col = 0;
    tableCellFromWidgetPoint(c, t->viewport(), vp, &r, &col);
    if (row) *row = r;
    if (column) *column = col;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Trees

int InsertTreeItem(int panel, int control, int parent, int position, const char *label, intptr_t value) {
    LIST_OR_RETURN(QTreeWidget, UiKind::Tree, t)
    auto items = treeItems(t);
    // parent is an index in depth-first order, or -1 for the top level. It is turned into an item
    // pointer before the insertion, because indexes shift afterwards.
    if (parent < -1 || parent >= int(items.size())) return kUiBadValue;
    ++c->updating;
    auto *it = new QTreeWidgetItem;
    it->setText(0, QString::fromUtf8(label ? label : ""));
    it->setData(0, Qt::UserRole, qlonglong(value));
    // -1 records that there is no result mark. An unset role would read as 0, which is the tick.
    it->setData(0, Qt::UserRole + 1, -1);
    if (c->showMarks) it->setCheckState(0, Qt::Unchecked);
    if (parent == -1) {
        int n = t->topLevelItemCount();
        // A position that is negative or beyond the last child appends instead of failing.
        t->insertTopLevelItem(position < 0 || position > n ? n : position, it);
    } else {
        QTreeWidgetItem *par = items[size_t(parent)];
        int n = par->childCount();
        par->insertChild(position < 0 || position > n ? n : position, it);
        // The parent is opened so that the new item can be seen. The guard keeps this from raising
        // the expand event.
        par->setExpanded(true);
    }
    --c->updating;
    // The index is worked out after the insertion. Adding a last child to A in A, B, C (B being
    // A's child, C at the top) returns 2, and C moves on to 3.
    return treeIndex(t, it);
}

int DeleteTreeItem(int panel, int control, int index) {
    LIST_OR_RETURN(QTreeWidget, UiKind::Tree, t)
    auto items = treeItems(t);
    if (index < 0 || index >= int(items.size())) return kUiBadValue;
    ++c->updating;
    // Deleting a QTreeWidgetItem takes it out of its tree and destroys its children as well, so
    // the indexes of later items drop by one plus the number of its descendants. The guard covers
    // the change of current item this can cause.
    delete items[size_t(index)];
    --c->updating;
    return 0;
}

int ClearTree(int panel, int control) {
    LIST_OR_RETURN(QTreeWidget, UiKind::Tree, t)
    ++c->updating;
    t->clear();
    --c->updating;
    return 0;
}

int GetNumTreeItems(int panel, int control, int *count) {
    LIST_OR_RETURN(QTreeWidget, UiKind::Tree, t)
    if (count) *count = int(treeItems(t).size());
    return 0;
}

static QTreeWidgetItem *treeItem(int panel, int control, int index, int *status, Control **out) {
    QTreeWidget *t = listWidget<QTreeWidget>(panel, control, UiKind::Tree, status, out);
    if (!t) return nullptr;
    // The whole tree is listed for each call, so a loop that sets an attribute on each item takes
    // time that grows with the square of the item count.
    auto items = treeItems(t);
    if (index < 0 || index >= int(items.size())) {
        *status = kUiBadValue;
        return nullptr;
    }
    return items[size_t(index)];
}

static int setTreeAttr(int panel, int control, int index, TreeAttr attr, const UiValue &v) {
    int st = 0;
    Control *c = nullptr;
    QTreeWidgetItem *it = treeItem(panel, control, index, &st, &c);
    if (!it) return st;
    bool str = v.type == UiValue::String;
    // A label needs a string and the other attributes need a number; this one comparison refuses
    // both mismatches before the guard is raised.
    if ((attr == TreeAttr::Label) != str) return kUiBadValue;
    ++c->updating;
    switch (attr) {
        case TreeAttr::Label: it->setText(0, qs(v.s)); break;
        case TreeAttr::Value: it->setData(0, Qt::UserRole, qlonglong(v.type == UiValue::Pointer ? intptr_t(v.p) : v.i)); break;
        // Setting the state gives the item a check box even if marks are off for the tree. Turning
        // marks on later keeps this state, because only items without one are filled in.
        case TreeAttr::Marked: it->setCheckState(0, v.i ? Qt::Checked : Qt::Unchecked); break;
        // The number is reduced to three cases: below zero no mark, zero the tick, above zero the
        // cross. The getter therefore returns only -1, 0 or 1, so a 7 reads back as 1.
        case TreeAttr::ResultMark: setMark(it, v.i < 0 ? -1 : v.i == 0 ? 0 : 1); break;
        case TreeAttr::Collapsed: it->setExpanded(v.i == 0); break;
        case TreeAttr::TextColor:
            // The colour is applied to each column the item has data for, and to column 0 in any
            // case.
            for (int col = 0; col < it->columnCount() || col == 0; ++col)
                it->setForeground(col, v.i == kUiDefaultColor ? QBrush() : QBrush(uiColor(int(v.i))));
            it->setData(0, Qt::UserRole + 2, int(v.i));
            break;
        // Both follow from the structure of the tree and can only be read. The guard is lowered
        // here because this path leaves before the common end.
        case TreeAttr::Parent:
        case TreeAttr::NumChildren:
            --c->updating;
            return kUiBadAttribute;
    }
    --c->updating;
    return 0;
}

int SetTreeItemAttr(int panel, int control, int index, TreeAttr attr, int value) {
    return setTreeAttr(panel, control, index, attr, UiValue::ofInt(value));
}
int SetTreeItemAttr(int panel, int control, int index, TreeAttr attr, intptr_t value) {
    return setTreeAttr(panel, control, index, attr, UiValue::ofInt(value));
}
int SetTreeItemAttr(int panel, int control, int index, TreeAttr attr, const char *value) {
    return setTreeAttr(panel, control, index, attr, UiValue::ofString(value ? value : ""));
}

static int getTreeAttr(int panel, int control, int index, TreeAttr attr, UiValue *out) {
    int st = 0;
    Control *c = nullptr;
    QTreeWidgetItem *it = treeItem(panel, control, index, &st, &c);
    if (!it) return st;
    switch (attr) {
        case TreeAttr::Label: *out = UiValue::ofString(ss(it->text(0))); break;
        case TreeAttr::Value: *out = UiValue::ofInt(it->data(0, Qt::UserRole).toLongLong()); break;
        case TreeAttr::Marked: *out = UiValue::ofInt(it->checkState(0) == Qt::Checked); break;
        case TreeAttr::ResultMark: *out = UiValue::ofInt(it->data(0, Qt::UserRole + 1).toInt()); break;
        case TreeAttr::Collapsed: *out = UiValue::ofInt(!it->isExpanded()); break;
        // The parent is given as its index in depth-first order, or -1 for a top-level item, the
        // same meaning as the parent argument of InsertTreeItem.
        case TreeAttr::Parent: *out = UiValue::ofInt(it->parent() ? treeIndex(treeOf(c), it->parent()) : -1); break;
        case TreeAttr::NumChildren: *out = UiValue::ofInt(it->childCount()); break;
        case TreeAttr::TextColor: {
            QVariant v = it->data(0, Qt::UserRole + 2);
            *out = UiValue::ofInt(v.isValid() ? v.toInt() : kUiDefaultColor);
            break;
        }
    }
    return 0;
}

int GetTreeItemAttr(int panel, int control, int index, TreeAttr attr, int *value) {
    UiValue v;
    int r = getTreeAttr(panel, control, index, attr, &v);
    if (r) return r;
    if (v.type != UiValue::Int) return kUiBadValue;
    if (value) *value = int(v.i);
    return 0;
}

// The overload to use for TreeAttr::Value when the stored value may need the full width of a
// pointer; the int overload narrows it.
int GetTreeItemAttr(int panel, int control, int index, TreeAttr attr, intptr_t *value) {
    UiValue v;
    int r = getTreeAttr(panel, control, index, attr, &v);
    if (r) return r;
    if (v.type != UiValue::Int) return kUiBadValue;
    if (value) *value = intptr_t(v.i);
    return 0;
}

int GetTreeItemAttr(int panel, int control, int index, TreeAttr attr, std::string *value) {
    UiValue v;
    int r = getTreeAttr(panel, control, index, attr, &v);
    if (r) return r;
    if (v.type != UiValue::String) return kUiBadValue;
    if (value) *value = v.s;
    return 0;
}

int SetTreeCellText(int panel, int control, int index, int column, const char *text) {
    int st = 0;
    Control *c = nullptr;
    QTreeWidgetItem *it = treeItem(panel, control, index, &st, &c);
    if (!it) return st;
    if (column < 0 || column >= treeOf(c)->columnCount()) return kUiBadValue;
    ++c->updating;
    it->setText(column, QString::fromUtf8(text ? text : ""));
    --c->updating;
    return 0;
}

int GetTreeCellText(int panel, int control, int index, int column, std::string *text) {
    int st = 0;
    Control *c = nullptr;
    QTreeWidgetItem *it = treeItem(panel, control, index, &st, &c);
    if (!it) return st;
    if (column < 0 || column >= treeOf(c)->columnCount()) return kUiBadValue;
    if (text) *text = ss(it->text(column));
    return 0;
}

int SetTreeColumns(int panel, int control, const std::vector<std::string> &titles, const std::vector<int> &widths) {
    LIST_OR_RETURN(QTreeWidget, UiKind::Tree, t)
    (void)c;
    if (titles.empty()) return kUiBadValue;
    QStringList l;
    for (auto &s : titles) l << qs(s);
    t->setColumnCount(int(titles.size()));
    t->setHeaderLabels(l);
    t->setHeaderHidden(false);
    // Surplus widths are ignored, and columns without a given width keep the one they have.
    for (size_t i = 0; i < widths.size() && i < titles.size(); ++i) t->setColumnWidth(int(i), widths[i]);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Tab controls

int InsertTabPage(int panel, int control, int index, const char *label, int *pagePanel) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    int n = t->count();
    if (index < -1 || index > n) return kUiBadValue;
    int at = index == -1 ? n : index;
    // The page is made without a parent; insertTab hands it to the tab widget, which from then on
    // owns it in Qt's sense. The Panel object for it is registered before that, so its handle
    // exists by the time the tab appears.
    auto *page = new QWidget;
    Panel *p = newPage(c, page);
    QPalette pal = page->palette();
    page->setAutoFillBackground(false);
    page->setPalette(pal);
    ++c->updating;
    t->insertTab(at, page, QString::fromUtf8(label ? label : ""));
    --c->updating;
    // A page inserted before the active one moves the active one up by one place, so the
    // remembered index is read again from the widget. Otherwise the next switch would report the
    // wrong old page.
    c->index = t->currentIndex();
    // pages runs parallel to the tabs: entry i is the panel handle of tab i. Each insertion and
    // removal has to change both at the same position, or page look-ups would return a neighbour.
    c->pages.insert(c->pages.begin() + at, p->handle);
    if (pagePanel) *pagePanel = p->handle;
    return at;
}

int InsertPanelAsTabPage(int panel, int control, int index, int pagePanelHandle) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    Panel *pp = findPanel(pagePanelHandle);
    // The panel must exist, still have its client widget, and not be the panel that holds this tab
    // control.
    if (!pp || pp == c->panel || !pp->client) return kUiBadPanel;
    for (Panel *x = c->panel; x; x = x->parent)
        if (x == pp) return kUiBadPanel;  // a panel cannot become a page inside itself
    int n = t->count();
    if (index < -1 || index > n) return kUiBadValue;
    int at = index == -1 ? n : index;
    // the panel leaves its former place: its parent's children or another tab control
    if (pp->isTabPage && pp->parent) {
        if (auto it = pp->parent->ctrls.find(pp->tabOwnerCtrl); it != pp->parent->ctrls.end()) {
            auto &pg = it->second->pages;
            pg.erase(std::remove(pg.begin(), pg.end(), pagePanelHandle), pg.end());
        }
    } else if (pp->parent) {
        auto &sib = pp->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), pp), sib.end());
    }
    // Only the client widget moves into the tab; the window or frame around it is kept aside to be
    // removed. A panel that is already a page has the same widget for both, so there is no frame
    // to delete.
    QWidget *oldOuter = pp->outer != pp->client ? pp->outer.data() : nullptr;
    QWidget *client = pp->client;
    ++c->updating;
    // This takes the client out of its old frame and must come before the frame is deleted,
    // because Qt destroys a widget's children with it.
    t->insertTab(at, client, qs(pp->title));
    --c->updating;
    client->show();
    if (oldOuter) {
        oldOuter->hide();
        // Deletion waits for the event loop, so a call made from one of the frame's own event
        // handlers doesn't destroy the frame beneath it.
        oldOuter->deleteLater();
    }
    // The panel keeps its handle, controls and callbacks; only its place changes. The title bar
    // belonged to the old frame, and from here on the panel is reached through the tab control's
    // pages and not through its parent's children.
    pp->outer = client;
    pp->titleBar = nullptr;
    pp->parent = c->panel;
    pp->isTabPage = true;
    pp->tabOwnerCtrl = c->id;
    pp->visible = true;
    c->index = t->currentIndex();
    c->pages.insert(c->pages.begin() + at, pagePanelHandle);
    return at;
}

int DeleteTabPage(int panel, int control, int index, int count) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    int n = int(c->pages.size());
    if (index < 0 || index >= n) return kUiBadValue;
    // A negative or too large count means the remaining pages: with 4 pages, index 2 and count -1,
    // pages 2 and 3 go.
    if (count < 0 || index + count > n) count = n - index;
    // The handles are copied out first because the panels are discarded only after both the tabs
    // and the list are consistent again. Discard callbacks then see the control without the
    // removed pages.
    std::vector<int> gone(c->pages.begin() + index, c->pages.begin() + index + count);
    c->pages.erase(c->pages.begin() + index, c->pages.begin() + index + count);
    ++c->updating;
    // removeTab takes the page out of the tab bar but does not delete its widget; that is left to
    // the discard of the panel below.
    for (int i = 0; i < count; ++i) t->removeTab(index);
    --c->updating;
    c->index = t->currentIndex();
    // Discarding raises events, so it runs as a callback would, with releases put off until it is
    // over. Each handle is looked up at its turn, since the callback of one page may already have
    // discarded another.
    uiRunAsCallback([&] {
        for (int h : gone)
            if (Panel *p = findPanel(h)) discardPanelNow(p);
    });
    return 0;
}

int GetTabPagePanel(int panel, int control, int index, int *pagePanel) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    (void)t;
    Panel *p = pageOf(c, index);
    if (!p) return kUiBadValue;
    if (pagePanel) *pagePanel = p->handle;
    return 0;
}

int GetNumTabPages(int panel, int control, int *count) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    if (count) *count = t->count();
    return 0;
}

static int tabAttr(int panel, int control, int index, TabAttr attr, const UiValue &v) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    if (index < 0 || index >= t->count()) return kUiBadValue;
    bool str = v.type == UiValue::String;
    // Only the label takes a string. The check covers both directions, so the cases below can use
    // v.i without looking at the type again.
    if ((attr == TabAttr::Label) != str) return kUiBadValue;
    switch (attr) {
        case TabAttr::Label: t->setTabText(index, qs(v.s)); break;
        case TabAttr::PictureId: {
            // 0 removes the picture. Any other id must have a descriptor, and an unknown one
            // leaves the present icon in place.
            if (v.i != 0 && !uiFindPictureDesc(int(v.i))) return kUiNotFound;
            QPixmap pm = uiPicture(int(v.i));
            t->setTabIcon(index, pm.isNull() ? QIcon() : QIcon(pm));
            t->tabBar()->setProperty(("pic" + std::to_string(index)).c_str(), int(v.i));
            break;
        }
        case TabAttr::Visible: t->setTabVisible(index, v.i != 0); break;
        // Dimmed is the opposite of Qt's enabled, so 0 makes the page usable again; the getter
        // inverts it in the same way.
        case TabAttr::Dimmed: t->setTabEnabled(index, v.i == 0); break;
    }
    (void)c;
    return 0;
}

int SetTabPageAttr(int panel, int control, int index, TabAttr attr, int value) {
    return tabAttr(panel, control, index, attr, UiValue::ofInt(value));
}
int SetTabPageAttr(int panel, int control, int index, TabAttr attr, const char *value) {
    return tabAttr(panel, control, index, attr, UiValue::ofString(value ? value : ""));
}

static int getTabAttr(int panel, int control, int index, TabAttr attr, UiValue *out) {
    LIST_OR_RETURN(QTabWidget, UiKind::Tab, t)
    (void)c;
    if (index < 0 || index >= t->count()) return kUiBadValue;
    switch (attr) {
        case TabAttr::Label: *out = UiValue::ofString(ss(t->tabText(index))); break;
        case TabAttr::PictureId: *out = UiValue::ofInt(t->tabBar()->property(("pic" + std::to_string(index)).c_str()).toInt()); break;
        case TabAttr::Visible: *out = UiValue::ofInt(t->isTabVisible(index)); break;
        case TabAttr::Dimmed: *out = UiValue::ofInt(!t->isTabEnabled(index)); break;
    }
    return 0;
}

int GetTabPageAttr(int panel, int control, int index, TabAttr attr, int *value) {
    UiValue v;
    int r = getTabAttr(panel, control, index, attr, &v);
    if (r) return r;
    if (v.type != UiValue::Int) return kUiBadValue;
    if (value) *value = int(v.i);
    return 0;
}

int GetTabPageAttr(int panel, int control, int index, TabAttr attr, std::string *value) {
    UiValue v;
    int r = getTabAttr(panel, control, index, attr, &v);
    if (r) return r;
    if (v.type != UiValue::String) return kUiBadValue;
    if (value) *value = v.s;
    return 0;
}
