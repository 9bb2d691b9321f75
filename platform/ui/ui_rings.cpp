// Rings: the items of ring and ring-slide controls.

#include "platform/ui/ui_internal.h"

using namespace uiimpl;

static Control *ringOf(int panel, int control, int *status) {
    Control *c = findCtrl(panel, control);
    if (!c) {
        *status = findPanel(panel) ? kUiBadControl : kUiBadPanel;
        return nullptr;
    }
    if (c->kind != UiKind::Ring && c->kind != UiKind::RingSlide) {
        *status = kUiBadAttribute;
        return nullptr;
    }
    return c;
}

static int insertRing(int panel, int control, int index, const char *label, const UiValue &v) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    RingItem it;
    it.label = label ? label : "";
    if (c->type == UiDataType::String) {
        if (v.type != UiValue::String) return kUiBadValue;
        it.str = v.s;
    } else if (c->type == UiDataType::Pointer) {
        if (v.type == UiValue::String) return kUiBadValue;
        it.ptr = v.type == UiValue::Pointer ? reinterpret_cast<intptr_t>(v.p) : intptr_t(v.i);
        it.num = double(it.ptr);
    } else {
        if (v.type == UiValue::String) return kUiBadValue;
        it.num = c->clampToType(v.asDouble());
        it.ptr = intptr_t(v.asInt());
    }
    int n = int(c->items.size());
    if (index < 0 || index > n) index = n;
    c->items.insert(c->items.begin() + index, it);
    if (c->index < 0) c->index = 0;
    else if (index <= c->index && n > 0) c->index++;
    applyValue(c);
    return index;
}

int InsertRingItem(int panel, int control, int index, const char *label, double value) {
    return insertRing(panel, control, index, label, UiValue::ofDouble(value));
}
int InsertRingItem(int panel, int control, int index, const char *label, const char *value) {
    return insertRing(panel, control, index, label, UiValue::ofString(value ? value : ""));
}
int InsertRingItem(int panel, int control, int index, const char *label, intptr_t value) {
    return insertRing(panel, control, index, label, UiValue::ofPointer(reinterpret_cast<void *>(value)));
}

static int replaceRing(int panel, int control, int index, const char *label, const UiValue &v) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    int n = int(c->items.size());
    if (index == -1) index = n - 1;
    if (index < 0 || index >= n) return kUiBadValue;
    RingItem &it = c->items[size_t(index)];
    if ((c->type == UiDataType::String) != (v.type == UiValue::String)) return kUiBadValue;
    it.label = label ? label : "";
    if (v.type == UiValue::String) it.str = v.s;
    else {
        it.num = c->clampToType(v.asDouble());
        it.ptr = intptr_t(v.asInt());
    }
    applyValue(c);
    return index;
}

int ReplaceRingItem(int panel, int control, int index, const char *label, double value) {
    return replaceRing(panel, control, index, label, UiValue::ofDouble(value));
}
int ReplaceRingItem(int panel, int control, int index, const char *label, const char *value) {
    return replaceRing(panel, control, index, label, UiValue::ofString(value ? value : ""));
}

int DeleteRingItems(int panel, int control, int index, int count) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    int n = int(c->items.size());
    if (index < 0 || index >= n) return kUiBadValue;
    if (count < 0 || index + count > n) count = n - index;
    c->items.erase(c->items.begin() + index, c->items.begin() + index + count);
    n = int(c->items.size());
    if (c->index >= index + count) c->index -= count;
    else if (c->index >= index) c->index = std::min(index, n - 1);
    if (n == 0) c->index = -1;
    applyValue(c);
    return 0;
}

int ClearRing(int panel, int control) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    c->items.clear();
    c->index = -1;
    applyValue(c);
    return 0;
}

int GetNumRingItems(int panel, int control, int *count) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    if (count) *count = int(c->items.size());
    return 0;
}

int GetRingIndex(int panel, int control, int *index) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    if (index) *index = c->index;
    return 0;
}

int SetRingIndex(int panel, int control, int index) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    if (index < 0 || index >= int(c->items.size())) return kUiBadValue;
    c->index = index;
    applyValue(c);
    return 0;
}

int GetRingIndexFromValue(int panel, int control, double value, int *index) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    if (c->type == UiDataType::String) return kUiBadValue;
    for (size_t i = 0; i < c->items.size(); ++i)
        if (c->items[i].num == c->clampToType(value)) {
            if (index) *index = int(i);
            return 0;
        }
    return kUiNotFound;
}

int GetRingIndexFromValue(int panel, int control, const char *value, int *index) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    if (c->type != UiDataType::String || !value) return kUiBadValue;
    for (size_t i = 0; i < c->items.size(); ++i)
        if (c->items[i].str == value) {
            if (index) *index = int(i);
            return 0;
        }
    return kUiNotFound;
}

static RingItem *ringItem(int panel, int control, int index, int *status, Control **out = nullptr) {
    Control *c = ringOf(panel, control, status);
    if (!c) return nullptr;
    if (index == -1) index = int(c->items.size()) - 1;
    if (index < 0 || index >= int(c->items.size())) {
        *status = kUiBadValue;
        return nullptr;
    }
    if (out) *out = c;
    return &c->items[size_t(index)];
}

int GetRingItemLabel(int panel, int control, int index, std::string *label) {
    int st = 0;
    RingItem *it = ringItem(panel, control, index, &st);
    if (!it) return st;
    if (label) *label = it->label;
    return 0;
}

int SetRingItemLabel(int panel, int control, int index, const char *label) {
    int st = 0;
    Control *c = nullptr;
    RingItem *it = ringItem(panel, control, index, &st, &c);
    if (!it) return st;
    it->label = label ? label : "";
    applyValue(c);
    return 0;
}

int GetRingItemValue(int panel, int control, int index, double *value) {
    int st = 0;
    Control *c = nullptr;
    RingItem *it = ringItem(panel, control, index, &st, &c);
    if (!it) return st;
    if (c->type == UiDataType::String) return kUiBadValue;
    if (value) *value = it->num;
    return 0;
}

int GetRingItemValue(int panel, int control, int index, std::string *value) {
    int st = 0;
    Control *c = nullptr;
    RingItem *it = ringItem(panel, control, index, &st, &c);
    if (!it) return st;
    if (c->type != UiDataType::String) return kUiBadValue;
    if (value) *value = it->str;
    return 0;
}

int GetRingItemValue(int panel, int control, int index, intptr_t *value) {
    int st = 0;
    Control *c = nullptr;
    RingItem *it = ringItem(panel, control, index, &st, &c);
    if (!it) return st;
    if (c->type == UiDataType::String) return kUiBadValue;
    if (value) *value = c->type == UiDataType::Pointer ? it->ptr : intptr_t(it->num);
    return 0;
}
