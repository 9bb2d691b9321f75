// Tables, trees, text boxes and tab controls: their widgets, values and attributes; the lines of
// text boxes. The items of tables, trees and tabs are in ui_table.cpp, ui_tree.cpp and ui_tabs.cpp.

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cmath>

#include "platform/ui/ui_lists_internal.h"

namespace uiimpl {

static QTableWidget *tableOf(Control *c) { return qobject_cast<QTableWidget *>(c->w.data()); }
QTreeWidget *treeOf(Control *c) { return qobject_cast<QTreeWidget *>(c->w.data()); }
static QPlainTextEdit *textOf(Control *c) { return qobject_cast<QPlainTextEdit *>(c->w.data()); }
// Lines of a text box: none until a line is put in (an empty first line counts then).
static int textBoxLines(Control *c, QPlainTextEdit *e) { return c->hasLines ? e->document()->blockCount() : 0; }
static QTabWidget *tabsOf(Control *c) { return qobject_cast<QTabWidget *>(c->w.data()); }

// Draws an item whose label is made of coloured parts (kTreeTextParts) part by part; other items
// as the style draws them.
class TreePartsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QVariant parts = index.data(kTreeTextParts);
        if (!parts.isValid() || index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        painter->save();
        painter->setFont(opt.font);
        const QFontMetrics metrics(opt.font);
        int x = text.left();
        for (const QVariant &part : parts.toList()) {
            const QVariantList pair = part.toList();
            if (pair.size() != 2) continue;
            const QString piece = pair[0].toString();
            painter->setPen(uiColor(pair[1].toInt()));
            painter->drawText(QRect(x, text.top(), std::max(0, text.right() - x), text.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, piece);
            x += metrics.horizontalAdvance(piece);
        }
        painter->restore();
    }
};

static int raiseEv(int panel, int control, int event, int d1 = 0, int d2 = 0) {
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

void refreshCell(Control *c, QTableWidgetItem *it) {
    ++c->updating;
    if (it->data(kCellType).toInt() == int(UiCellType::Numeric)) {
        double v = it->data(kValue).toDouble();
        auto dt = UiDataType(it->data(kDataType).toInt());
        it->setText(qs(formatNumber(v, dt == UiDataType::Double ? UiDataType::Double : UiDataType::Int,
                                    UiNumFormat(it->data(kFormat).toInt()), it->data(kPrecision).toInt())));
    }
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    bool editable = it->data(kMode).toInt() != int(UiCtrlMode::Indicator) && c->mode != UiCtrlMode::Indicator;
    if (editable && !it->data(kDimmed).toBool()) f |= Qt::ItemIsEditable;
    if (it->data(kDimmed).toBool()) f &= ~Qt::ItemIsEnabled;
    it->setFlags(f);
    int just = it->data(kJustify).toInt();
    bool numeric = it->data(kCellType).toInt() == int(UiCellType::Numeric);
    Qt::Alignment a = just == 1                                                              ? Qt::AlignHCenter
                      : just == 2 || (just == 0 && numeric && !it->data(kJustify).isValid()) ? Qt::AlignRight
                                                                                             : Qt::AlignLeft;
    it->setTextAlignment(a | Qt::AlignVCenter);
    QVariant tc = it->data(kTextColor), bc = it->data(kBackColor);
    it->setForeground(tc.isValid() && tc.toInt() != kUiDefaultColor ? QBrush(uiColor(tc.toInt())) : QBrush());
    it->setBackground(bc.isValid() && bc.toInt() != kUiDefaultColor ? QBrush(uiColor(bc.toInt())) : QBrush());
    QFont f2 = it->font();
    f2.setBold(it->data(kBold).toBool());
    it->setFont(f2);
    --c->updating;
}

// A new cell takes its column's type and format.
static QTableWidgetItem *newCell(Control *c, QTableWidget *t, int col) {
    QTableWidgetItem *h = header(t, col);
    auto *it = new QTableWidgetItem;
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

static QPixmap markPixmap(int mark) {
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

int tableCellFromWidgetPoint(Control *c, QWidget *from, QPoint p, int *row, int *col) {
    *row = *col = 0;
    QTableWidget *t = tableOf(c);
    if (!t) return 0;
    // The table's headers, scroll bars and corner are beside the viewport, not inside it: through
    // the screen, which every widget maps to.
    QPoint vp = from == t->viewport() ? p : t->viewport()->mapFromGlobal(from->mapToGlobal(p));
    QModelIndex i = t->indexAt(vp);
    if (i.isValid() && t->viewport()->rect().contains(vp)) {
        *row = i.row() + 1;
        *col = i.column() + 1;
    }
    return 0;
}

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
            fillEmptyCells(c, t);
            QObject::connect(t, &QTableWidget::itemChanged, t, [panel, id](QTableWidgetItem *it) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                if (it->data(kCellType).toInt() == int(UiCellType::Numeric)) {
                    double v;
                    if (parseNumber(ss(it->text()), &v)) {
                        double lo = it->data(kMin).toDouble(), hi = it->data(kMax).toDouble();
                        if (it->data(kDataType).toInt() != int(UiDataType::Double)) v = std::round(v);
                        if (it->data(kCoerce).toBool() && lo < hi) v = std::clamp(v, lo, hi);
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
            t->setItemDelegate(new TreePartsDelegate(t));
            int cols = d && d->treeColumnCount > 0 ? d->treeColumnCount : 1;
            t->setColumnCount(cols);
            QStringList titles;
            for (int i = 0; i < cols; ++i)
                titles << (d && d->treeColumns ? QString::fromUtf8(d->treeColumns[i].title) : "");
            t->setHeaderLabels(titles);
            t->setHeaderHidden(!(d && d->treeColumnCount > 0));
            for (int i = 0; d && d->treeColumns && i < cols; ++i) t->setColumnWidth(i, d->treeColumns[i].width);
            QObject::connect(t, &QTreeWidget::itemChanged, t, [panel, id, t](QTreeWidgetItem *it, int col) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating || col != 0 || !c->showMarks) return;
                raiseEv(panel, id, kEvMarkStateChange, treeIndex(t, it), it->checkState(0) == Qt::Checked ? 1 : 0);
            });
            QObject::connect(t, &QTreeWidget::currentItemChanged, t,
                             [panel, id, t](QTreeWidgetItem *now, QTreeWidgetItem *) {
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
            QObject::connect(t, &QTreeWidget::itemActivated, t, [panel, id, t](QTreeWidgetItem *it, int) {
                raiseEv(panel, id, kEvCommit, treeIndex(t, it), 0);
            });
            return t;
        }
        case UiKind::TextBox: {
            auto *e = new QPlainTextEdit(parent);
            e->setLineWrapMode(c->wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            if (!c->text.empty()) e->setPlainText(qs(c->text));
            c->hasLines = !c->text.empty();
            QObject::connect(e, &QPlainTextEdit::textChanged, e, [panel, id, e] {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                c->text = ss(e->toPlainText());
                c->hasLines = !c->text.empty();
                raiseEv(panel, id, kEvValueChanged);
            });
            return e;
        }
        case UiKind::Tab: {
            auto *t = new QTabWidget(parent);
            if (d)
                t->setTabPosition(QTabWidget::TabPosition(d->tabPosition == UiTabPosition::Bottom ? QTabWidget::South
                                                          : d->tabPosition == UiTabPosition::Left ? QTabWidget::West
                                                          : d->tabPosition == UiTabPosition::Right
                                                              ? QTabWidget::East
                                                              : QTabWidget::North));
            c->index = -1;
            QObject::connect(t, &QTabWidget::currentChanged, t, [panel, id](int now) {
                Control *c = findCtrl(panel, id);
                if (!c) return;
                int old = c->index;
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

void duplicateListContent(Control *from, Control *to) {
    if (from->kind == UiKind::TextBox && textOf(from) && textOf(to)) {
        ++to->updating;
        textOf(to)->setPlainText(textOf(from)->toPlainText());
        to->hasLines = from->hasLines;
        --to->updating;
    }
}

int listSetValue(Control *c, const UiValue &v) {
    if (v.type == UiValue::None) {  // a refresh of the widget from the model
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
            c->hasLines = !c->text.empty();
            ++c->updating;
            textOf(c)->setPlainText(qs(c->text));
            --c->updating;
            return 0;
        case UiKind::Tab: {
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
            case CtrlAttr::RowLabelsWidth: t->verticalHeader()->setFixedWidth(std::max(i, 0)); return 0;
            case CtrlAttr::ColumnLabelsHeight: t->horizontalHeader()->setFixedHeight(std::max(i, 0)); return 0;
            case CtrlAttr::EnablePopupMenu: c->enableTableMenu = i != 0; return 0;
            case CtrlAttr::GridColor:
                c->gridColor = i;
                t->setStyleSheet(i == kUiDefaultColor
                                     ? QString()
                                     : QString("QTableView { gridline-color: %1; }").arg(uiColor(i).name()));
                return 0;
            case CtrlAttr::FirstVisibleRow:
                if (i < 1 || i > t->rowCount()) return kUiBadValue;
                t->verticalScrollBar()->setValue(i - 1);
                t->scrollTo(t->model()->index(i - 1, 0), QAbstractItemView::PositionAtTop);
                return 0;
            default: return kUiBadAttribute;
        }
    }
    if (QTreeWidget *t = treeOf(c); t && c->kind == UiKind::Tree) {
        switch (attr) {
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
    auto I = [&](long long x) {
        *out = UiValue::ofInt(x);
        return 0;
    };
    if (QTableWidget *t = tableOf(c); t && c->kind == UiKind::Table) {
        switch (attr) {
            case CtrlAttr::NumRows: return I(t->rowCount());
            case CtrlAttr::NumColumns: return I(t->columnCount());
            case CtrlAttr::RowLabelsVisible: return I(!t->verticalHeader()->isHidden());
            case CtrlAttr::ColumnLabelsVisible: return I(!t->horizontalHeader()->isHidden());
            case CtrlAttr::RowLabelsWidth: return I(t->verticalHeader()->width());
            case CtrlAttr::ColumnLabelsHeight: return I(t->horizontalHeader()->height());
            case CtrlAttr::EnablePopupMenu: return I(c->enableTableMenu);
            case CtrlAttr::GridColor: return I(c->gridColor);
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
            case CtrlAttr::NumLines: return I(textBoxLines(c, e));
            case CtrlAttr::VisibleLines: {
                // The box's own height, also while it is hidden and its viewport not laid out yet.
                const int frame = 2 * e->frameWidth();
                const int bar =
                    e->horizontalScrollBar()->isVisible() ? e->horizontalScrollBar()->sizeHint().height() : 0;
                const int line = std::max(1, e->fontMetrics().lineSpacing());
                return I(std::max(1, (e->height() - frame - bar) / line));
            }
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

// ---- Text boxes ----

int InsertTextBoxLine(int panel, int control, int index, const char *text) {
    LIST_OR_RETURN(QPlainTextEdit, UiKind::TextBox, e)
    QTextDocument *doc = e->document();
    int n = textBoxLines(c, e);
    if (index < -1 || index > n) return kUiBadValue;
    ++c->updating;
    QString t = QString::fromUtf8(text ? text : "");
    if (n == 0) {
        e->setPlainText(t);
        c->text = text ? text : "";
    } else if (index == -1 || index == n) {
        QTextCursor cur(doc);
        cur.movePosition(QTextCursor::End);
        cur.insertText("\n" + t);
        // Appending keeps the text as it grows, without reading the whole document back.
        c->text += '\n';
        c->text += text ? text : "";
    } else {
        QTextCursor cur(doc->findBlockByNumber(index));
        cur.insertText(t + "\n");
        c->text = ss(e->toPlainText());
    }
    c->hasLines = true;
    --c->updating;
    return index == -1 ? n : index;
}

int AppendTextBoxLine(int panel, int control, const char *text) { return InsertTextBoxLine(panel, control, -1, text); }

int DeleteTextBoxLines(int panel, int control, int first, int count) {
    LIST_OR_RETURN(QPlainTextEdit, UiKind::TextBox, e)
    QStringList lines = textBoxLines(c, e) == 0 ? QStringList() : e->toPlainText().split('\n');
    if (first < 0 || first >= lines.size()) return kUiBadValue;
    if (count < 0 || first + count > lines.size()) count = int(lines.size()) - first;
    lines.erase(lines.begin() + first, lines.begin() + first + count);
    ++c->updating;
    e->setPlainText(lines.join('\n'));
    c->text = ss(e->toPlainText());
    c->hasLines = !lines.empty();
    --c->updating;
    return 0;
}

int ClearTextBox(int panel, int control) {
    LIST_OR_RETURN(QPlainTextEdit, UiKind::TextBox, e)
    ++c->updating;
    e->clear();
    c->text.clear();
    c->hasLines = false;
    --c->updating;
    return 0;
}

int GetNumTextBoxLines(int panel, int control, int *count) {
    LIST_OR_RETURN(QPlainTextEdit, UiKind::TextBox, e)
    if (count) *count = textBoxLines(c, e);
    return 0;
}

int GetTextBoxLine(int panel, int control, int index, std::string *text) {
    LIST_OR_RETURN(QPlainTextEdit, UiKind::TextBox, e)
    int n = textBoxLines(c, e);
    if (index < 0 || index >= n) return kUiBadValue;
    if (text) *text = ss(e->document()->findBlockByNumber(index).text());
    return 0;
}
