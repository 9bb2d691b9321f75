// Trees: items, their attributes and cells, columns.

#include "platform/ui/ui_lists_internal.h"

using namespace uiimpl;

int InsertTreeItem(int panel, int control, int parent, int position, const char *label, intptr_t value) {
    LIST_OR_RETURN(QTreeWidget, UiKind::Tree, t)
    auto items = treeItems(t);
    if (parent < -1 || parent >= int(items.size())) return kUiBadValue;
    ++c->updating;
    auto *it = new QTreeWidgetItem;
    it->setText(0, QString::fromUtf8(label ? label : ""));
    it->setData(0, Qt::UserRole, qlonglong(value));
    it->setData(0, Qt::UserRole + 1, -1);
    if (c->showMarks) it->setCheckState(0, Qt::Unchecked);
    if (parent == -1) {
        int n = t->topLevelItemCount();
        t->insertTopLevelItem(position < 0 || position > n ? n : position, it);
    } else {
        QTreeWidgetItem *par = items[size_t(parent)];
        int n = par->childCount();
        par->insertChild(position < 0 || position > n ? n : position, it);
        par->setExpanded(true);
    }
    --c->updating;
    return treeIndex(t, it);
}

int DeleteTreeItem(int panel, int control, int index) {
    LIST_OR_RETURN(QTreeWidget, UiKind::Tree, t)
    auto items = treeItems(t);
    if (index < 0 || index >= int(items.size())) return kUiBadValue;
    ++c->updating;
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
    if ((attr == TreeAttr::Label) != str) return kUiBadValue;
    ++c->updating;
    switch (attr) {
        case TreeAttr::Label:
            it->setData(0, kTreeTextParts, QVariant());
            it->setText(0, qs(v.s));
            break;
        case TreeAttr::Value:
            it->setData(0, Qt::UserRole, qlonglong(v.type == UiValue::Pointer ? intptr_t(v.p) : v.i));
            break;
        case TreeAttr::Marked: it->setCheckState(0, v.i ? Qt::Checked : Qt::Unchecked); break;
        case TreeAttr::ResultMark: setMark(it, v.i < 0 ? -1 : v.i == 0 ? 0 : 1); break;
        case TreeAttr::Collapsed: it->setExpanded(v.i == 0); break;
        case TreeAttr::TextColor:
            it->setData(0, kTreeTextParts, QVariant());
            for (int col = 0; col < it->columnCount() || col == 0; ++col)
                it->setForeground(col, v.i == kUiDefaultColor ? QBrush() : QBrush(uiColor(int(v.i))));
            it->setData(0, Qt::UserRole + 2, int(v.i));
            break;
        case TreeAttr::Parent:
        case TreeAttr::NumChildren: --c->updating; return kUiBadAttribute;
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

int SetTreeItemTextParts(int panel, int control, int index, const std::vector<UiTextPart> &parts) {
    int st = 0;
    Control *c = nullptr;
    QTreeWidgetItem *it = treeItem(panel, control, index, &st, &c);
    if (!it) return st;
    QVariantList list;
    QString joined;
    for (const UiTextPart &part : parts) {
        if (part.color < 0 || part.color > 0xFFFFFF) return kUiBadValue;
        list.append(QVariant(QVariantList{qs(part.text), part.color}));
        joined += qs(part.text);
    }
    ++c->updating;
    it->setText(0, joined);
    it->setData(0, kTreeTextParts, list);
    --c->updating;
    return 0;
}

int GetTreeItemTextParts(int panel, int control, int index, std::vector<UiTextPart> *parts) {
    int st = 0;
    Control *c = nullptr;
    QTreeWidgetItem *it = treeItem(panel, control, index, &st, &c);
    if (!it) return st;
    if (!parts) return 0;
    parts->clear();
    for (const QVariant &part : it->data(0, kTreeTextParts).toList()) {
        const QVariantList pair = part.toList();
        if (pair.size() == 2) parts->push_back({ss(pair[0].toString()), pair[1].toInt()});
    }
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
    for (size_t i = 0; i < widths.size() && i < titles.size(); ++i) t->setColumnWidth(int(i), widths[i]);
    return 0;
}
