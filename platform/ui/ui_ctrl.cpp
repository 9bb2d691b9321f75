// Controls: making, duplicating and discarding them, typed values and attributes.

#include <QApplication>
#include <climits>
#include <cmath>

#include "platform/ui/ui_internal.h"

namespace uiimpl {

Control *createCtrl(Panel *p, int id, UiKind kind, UiDataType type, const UiCtrlDesc *desc) {
    auto owned = std::make_unique<Control>();
    Control *c = owned.get();
    c->id = id;
    c->kind = kind;
    c->type = type;
    c->panel = p;
    c->desc = desc;
    if (desc) fillFromDesc(c, desc);
    if (kind == UiKind::Ring || kind == UiKind::RingSlide) {
        if (!desc) c->index = -1;
    }
    if (kind == UiKind::ToggleButton && !desc) c->num = c->offValue;
    if (kind == UiKind::TextMessage && c->width <= 0) c->autoWidth = true;
    if (kind == UiKind::Tree && desc) c->showMarks = desc->showMarks;
    bool button = kind == UiKind::CommandButton || kind == UiKind::ToggleButton || kind == UiKind::PictureButton;
    if (button || kind == UiKind::Boolean)
        c->labelOnFace =
            c->labelPos == UiLabelPos::Auto || (kind == UiKind::Boolean && c->labelPos == UiLabelPos::Right);
    if (c->pictureId) c->picture = uiPicture(c->pictureId);
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        p->ctrls[id] = std::move(owned);
        p->order.push_back(id);
    }
    if (id >= p->nextCtrlId) p->nextCtrlId = id + 1;
    QWidget *w = nullptr;
    const UiKindOps *ops = registeredKind(kind);
    if (ops && ops->create) {
        c->ops = std::make_shared<UiKindOps>(*ops);
        w = ops->create(p->client, desc, p->handle, id);
        if (w && w->parentWidget() != p->client) w->setParent(p->client);
    }
    if (!w) w = makeWidget(c, p->client);
    c->w = w;
    tagWidget(w, p->handle, id);
    installCtrlFilter(c, w);
    if (!c->labelText.empty()) ensureLabel(c);
    applyCtrl(c);
    if (kind == UiKind::Tab) createTabPages(c);
    // child panels stay in front of the controls
    for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
        if ((*it)->outer) (*it)->outer->raise();
    if (p->qmenubar) p->qmenubar->raise();
    return c;
}

// Takes down the widgets, timer and tab pages of a control but leaves its record in the panel,
// which the caller has to remove. The discard event comes first, while the control can still be
// read by its callback.
void discardCtrlNow(Control *c, bool raiseEvent) {
    int panel = c->panel->handle, id = c->id;
    if (raiseEvent) {
        if (c->discarding) return;  // asked again from inside its own discard event
        c->discarding = true;
        callCtrl(c, kEvDiscard, 0, 0);
        // The callback may have discarded the control or its whole panel by other means; c is then
        // no longer ours and is not touched again.
        if (findCtrl(panel, id) != c) return;
    }
    if (c->kind == UiKind::Tab) discardTabPages(c);
    if (c->ops && c->ops->discard && c->w) c->ops->discard(c->w);
    if (c->timer) c->timer->stop();
    if (c->w) {
        c->w->hide();
        // Deletion waits for the event loop, because this may run inside a signal or event handler
        // of that very widget.
        c->w->deleteLater();
    }
    if (c->label) {
        c->label->hide();
        c->label->deleteLater();
    }
}

int ctrlSetValue(Control *c, const UiValue &v) {
    if (c->ops && c->ops->setValue) return c->ops->setValue(c->w, v);
    bool num = v.type == UiValue::Int || v.type == UiValue::Double;
    switch (c->kind) {
        case UiKind::Ring:
        case UiKind::RingSlide: {
            for (size_t i = 0; i < c->items.size(); ++i) {
                const RingItem &it = c->items[i];
                bool eq = c->type == UiDataType::String ? v.type == UiValue::String && it.str == v.s
                          : c->type == UiDataType::Pointer
                              ? (v.type == UiValue::Pointer || v.type == UiValue::Int) && it.ptr == intptr_t(v.i)
                              : num && it.num == c->clampToType(v.asDouble());
                if (eq) {
                    c->index = int(i);
                    applyValue(c);
                    return 0;
                }
            }
            return kUiBadValue;
        }
        case UiKind::Table:
        case UiKind::Tree:
        case UiKind::Tab:
        case UiKind::TextBox: return listSetValue(c, v);
        default: break;
    }
    if (c->isStringValued()) {
        if (v.type != UiValue::String) return kUiBadValue;
        c->text = v.s;
        applyValue(c);
        return 0;
    }
    if (!c->isNumericValued()) return kUiBadValue;
    if (!num && v.type != UiValue::Pointer) return kUiBadValue;
    double d = v.type == UiValue::Double ? v.d : double(v.i);
    if (c->kind == UiKind::Boolean || c->kind == UiKind::Led) d = d != 0 ? 1 : 0;
    else if (c->kind == UiKind::ToggleButton || c->kind == UiKind::BinarySwitch ||
             (c->kind == UiKind::PictureButton && c->toggle))
        d = (d == c->onValue || (d != 0 && d != c->offValue)) ? c->onValue : c->offValue;
    else if (c->kind == UiKind::Numeric || c->kind == UiKind::Slide || c->kind == UiKind::Knob) d = coerced(c, d);
    else d = c->clampToType(d);
    // a light, a switch or a colour set to the value it shows is not drawn again
    const bool drawnOnly = c->kind == UiKind::Led || c->kind == UiKind::BinarySwitch || c->kind == UiKind::ColorNumeric;
    if (drawnOnly && c->num == d) return 0;
    c->num = d;
    applyValue(c);
    return 0;
}

// Reads the value from the model in the form that fits the control's type; registered operations
// are asked first, as in ctrlSetValue.
static int ctrlGetValue(Control *c, UiValue *out) {
    if (c->ops && c->ops->getValue) return c->ops->getValue(c->w, out);
    switch (c->kind) {
        case UiKind::Ring:
        case UiKind::RingSlide: {
            // With nothing selected a ring has no value to return, so reading it fails instead of
            // giving a default.
            if (c->index < 0 || c->index >= int(c->items.size())) return kUiBadValue;
            const RingItem &it = c->items[size_t(c->index)];
            if (c->type == UiDataType::String) *out = UiValue::ofString(it.str);
            else if (c->type == UiDataType::Pointer) *out = UiValue::ofPointer(reinterpret_cast<void *>(it.ptr));
            else if (c->type == UiDataType::Double) *out = UiValue::ofDouble(it.num);
            else *out = UiValue::ofInt((long long)it.num);
            return 0;
        }
        case UiKind::Table:
        case UiKind::Tree:
        case UiKind::Tab:
        case UiKind::TextBox: return listGetValue(c, out);
        default: break;
    }
    if (c->isStringValued()) {
        *out = UiValue::ofString(c->text);
        return 0;
    }
    if (!c->isNumericValued()) return kUiBadValue;
    // NaN is returned as a double even by an integer control, since converting it to an integer is
    // undefined.
    if (c->type == UiDataType::Double || std::isnan(c->num)) *out = UiValue::ofDouble(c->num);
    else *out = UiValue::ofInt((long long)c->num);
    return 0;
}

int setCtrlText(Control *c, CtrlAttr attr, const std::string &s) {
    // A text set to what it is changes nothing: the control is not applied again.
    const std::string *now = attr == CtrlAttr::LabelText     ? &c->labelText
                             : attr == CtrlAttr::OnText      ? &c->onText
                             : attr == CtrlAttr::OffText     ? &c->offText
                             : attr == CtrlAttr::TooltipText ? &c->tooltip
                                                             : nullptr;
    if (now && *now == s && (attr != CtrlAttr::LabelText || c->label || s.empty() || !hasLabelKind(c))) return 0;
    switch (attr) {
        case CtrlAttr::LabelText:
            c->labelText = s;
            if (!s.empty()) ensureLabel(c);
            break;
        case CtrlAttr::OnText: c->onText = s; break;
        case CtrlAttr::OffText: c->offText = s; break;
        case CtrlAttr::TooltipText: c->tooltip = s; break;
        case CtrlAttr::TextFont: c->font = s; break;
        default: return kUiBadAttribute;
    }
    applyCtrl(c);
    return 0;
}

static bool isNum(const UiValue &v) { return v.type == UiValue::Int || v.type == UiValue::Double; }

// Whether a plain stored attribute (a position, a flag or a colour) already has the value: setting
// it again would only apply the whole control once more.
static bool plainAttrHas(const Control *c, CtrlAttr attr, long long value) {
    auto flag = [&](bool now) { return now == (value != 0); };
    switch (attr) {
        case CtrlAttr::Top: return c->top == value;
        case CtrlAttr::Left: return c->left == value;
        case CtrlAttr::Height: return c->height == value;
        case CtrlAttr::Visible: return flag(c->visible);
        case CtrlAttr::Dimmed: return flag(c->dimmed);
        case CtrlAttr::LabelVisible: return flag(c->labelVisible);
        case CtrlAttr::TextBold: return flag(c->bold);
        case CtrlAttr::LabelColor: return c->labelColor == value;
        case CtrlAttr::TextColor: return c->textColor == value;
        case CtrlAttr::TextBackColor: return c->backColor == value;
        case CtrlAttr::FrameColor: return c->frameColor == value;
        case CtrlAttr::FillColor: return c->fillColor == value;
        case CtrlAttr::ButtonColor: return c->buttonColor == value;
        case CtrlAttr::OnColor: return c->onColor == value;
        case CtrlAttr::OffColor: return c->offColor == value;
        default: return false;
    }
}

// Whether a range, step or display attribute of a number already has the value. A range that is
// unchanged still counts as a change while the value it would coerce lies outside it.
static bool numberAttrHas(const Control *c, CtrlAttr attr, double value) {
    const auto within = [&] { return !(c->minV < c->maxV && c->coerce) || coerced(c, c->num) == c->num; };
    switch (attr) {
        case CtrlAttr::MinValue: return c->minV == c->clampToType(value) && within();
        case CtrlAttr::MaxValue: return c->maxV == c->clampToType(value) && within();
        case CtrlAttr::Increment: return c->inc == value;
        case CtrlAttr::Mode: return double(int(c->mode)) == value;
        case CtrlAttr::Precision: return double(c->precision) == value;
        case CtrlAttr::Format: return double(int(c->format)) == value;
        default: return false;
    }
}

static int setCtrlAttrV(Control *c, CtrlAttr attr, const UiValue &v) {
    bool common = attr == CtrlAttr::Top || attr == CtrlAttr::Left || attr == CtrlAttr::Width ||
                  attr == CtrlAttr::Height || attr == CtrlAttr::Visible || attr == CtrlAttr::Dimmed ||
                  attr == CtrlAttr::LabelText || attr == CtrlAttr::LabelColor || attr == CtrlAttr::LabelVisible ||
                  attr == CtrlAttr::CallbackData;
    if (c->ops && c->ops->setAttr && !common) {
        int r = c->ops->setAttr(c->w, int(attr), v);
        if (r != kUiBadAttribute) return r;
    }
    if (int(attr) >= int(CtrlAttr::CustomBase)) return kUiBadAttribute;
    if (isNum(v) && plainAttrHas(c, attr, v.asInt())) return 0;  // nothing changes: not applied again
    if (isNum(v) && numberAttrHas(c, attr, v.asDouble())) return 0;
    int i = int(v.asInt());
    double d = v.asDouble();
    switch (attr) {
        case CtrlAttr::LabelText:
        case CtrlAttr::OnText:
        case CtrlAttr::OffText:
        case CtrlAttr::TooltipText:
        case CtrlAttr::TextFont:
            if (v.type != UiValue::String) return kUiBadValue;
            return setCtrlText(c, attr, v.s);
        case CtrlAttr::CallbackData:
            if (v.type != UiValue::Pointer && !(isNum(v) && v.i == 0)) return kUiBadValue;
            c->cbData = v.p;
            return 0;
        default: break;
    }
    if (!isNum(v)) return kUiBadValue;
    // A move or a change of visibility touches only the placing of the control and its label.
    if ((attr == CtrlAttr::Top || attr == CtrlAttr::Left || attr == CtrlAttr::Visible) && c->kind != UiKind::Timer &&
        c->kind != UiKind::Decoration) {
        if (attr == CtrlAttr::Top) c->top = i;
        else if (attr == CtrlAttr::Left) c->left = i;
        else c->visible = i != 0;
        applyPlacement(c);
        return 0;
    }
    switch (attr) {
        case CtrlAttr::Top: c->top = i; break;
        case CtrlAttr::Left: c->left = i; break;
        case CtrlAttr::Width:
            if (i < 0) return kUiBadValue;
            c->width = i;
            c->autoWidth = false;
            break;
        case CtrlAttr::Height:
            if (i < 0) return kUiBadValue;
            c->height = i;
            break;
        case CtrlAttr::Visible: c->visible = i != 0; break;
        case CtrlAttr::Dimmed: c->dimmed = i != 0; break;
        case CtrlAttr::Mode:
            if (i < 0 || i > int(UiCtrlMode::Validate)) return kUiBadValue;
            c->mode = UiCtrlMode(i);
            break;
        case CtrlAttr::LabelColor: c->labelColor = i; break;
        case CtrlAttr::LabelVisible: c->labelVisible = i != 0; break;
        case CtrlAttr::TextSize:
            if (i < 0) return kUiBadValue;
            c->textSize = i;
            break;
        case CtrlAttr::TextBold: c->bold = i != 0; break;
        case CtrlAttr::TextColor: c->textColor = i; break;
        case CtrlAttr::TextBackColor:
            c->backColor = i;
            if (c->kind == UiKind::Canvas || c->kind == UiKind::Decoration || c->kind == UiKind::Picture)
                c->w->update();
            break;
        case CtrlAttr::FrameColor: c->frameColor = i; break;
        case CtrlAttr::DataType:
            if (i < int(UiDataType::Int) || i > int(UiDataType::Pointer)) return kUiBadValue;
            c->type = UiDataType(i);
            c->num = c->clampToType(c->num);
            break;
        case CtrlAttr::ZPlane:
            if (i == 0) c->w->raise();
            else c->w->lower();
            break;
        case CtrlAttr::MinValue:
            c->minV = c->clampToType(d);
            if (c->minV < c->maxV && c->coerce) c->num = coerced(c, c->num);
            break;
        case CtrlAttr::MaxValue:
            c->maxV = c->clampToType(d);
            if (c->minV < c->maxV && c->coerce) c->num = coerced(c, c->num);
            break;
        case CtrlAttr::Increment:
            if (d < 0) return kUiBadValue;
            c->inc = d;
            break;
        case CtrlAttr::Precision:
            if (i < 0 || i > 15) return kUiBadValue;
            c->precision = i;
            break;
        case CtrlAttr::Format:
            if (i < 0 || i > int(UiNumFormat::Hex)) return kUiBadValue;
            c->format = UiNumFormat(i);
            break;
        case CtrlAttr::CoerceRange: c->coerce = i != 0; break;
        case CtrlAttr::ShowIncDecArrows: c->arrows = i != 0; break;
        case CtrlAttr::FillColor: c->fillColor = i; break;
        case CtrlAttr::ShowDigitalDisplay: c->showReadout = i != 0; break;
        case CtrlAttr::OnValue: c->onValue = c->clampToType(d); break;
        case CtrlAttr::OffValue: c->offValue = c->clampToType(d); break;
        case CtrlAttr::OnColor: c->onColor = i; break;
        case CtrlAttr::OffColor: c->offColor = i; break;
        case CtrlAttr::ButtonColor: c->buttonColor = i; break;
        case CtrlAttr::PictureId:
            if (i != 0 && !uiFindPictureDesc(i)) return kUiNotFound;
            c->pictureId = i;
            c->picture = uiPicture(i);
            break;
        case CtrlAttr::CtrlIndex:
            if (c->kind == UiKind::Ring || c->kind == UiKind::RingSlide) {
                if (i < 0 || i >= int(c->items.size())) return kUiBadValue;
                c->index = i;
                applyValue(c);
                return 0;
            }
            return listSetAttr(c, attr, v);
        case CtrlAttr::Vertical: c->vertical = i != 0; break;
        case CtrlAttr::TimerInterval:
            if (c->kind != UiKind::Timer || d < 0) return kUiBadAttribute;
            c->interval = d;
            break;
        case CtrlAttr::TimerEnabled:
            if (c->kind != UiKind::Timer) return kUiBadAttribute;
            c->timerEnabled = i != 0;
            break;
        case CtrlAttr::LabelTop:
        case CtrlAttr::LabelLeft:
        case CtrlAttr::ConstantName:
        case CtrlAttr::Kind:
        case CtrlAttr::NumItems:
        case CtrlAttr::NumLines:
        case CtrlAttr::VisibleLines:
        case CtrlAttr::NumRows:
        case CtrlAttr::NumColumns: return kUiBadAttribute;
        default: return listSetAttr(c, attr, v);
    }
    applyCtrl(c);
    return 0;
}

static int getCtrlAttrV(Control *c, CtrlAttr attr, UiValue *out) {
    bool common = attr == CtrlAttr::Top || attr == CtrlAttr::Left || attr == CtrlAttr::Width ||
                  attr == CtrlAttr::Height || attr == CtrlAttr::Visible || attr == CtrlAttr::Dimmed ||
                  attr == CtrlAttr::LabelText || attr == CtrlAttr::Kind || attr == CtrlAttr::ConstantName ||
                  attr == CtrlAttr::CallbackData;
    if (c->ops && c->ops->getAttr && !common) {
        int r = c->ops->getAttr(c->w, int(attr), out);
        if (r != kUiBadAttribute) return r;
    }
    auto I = [&](long long x) {
        *out = UiValue::ofInt(x);
        return 0;
    };
    auto D = [&](double x) {
        *out = c->type == UiDataType::Double ? UiValue::ofDouble(x) : UiValue::ofInt((long long)x);
        return 0;
    };
    auto S = [&](const std::string &s) {
        *out = UiValue::ofString(s);
        return 0;
    };
    switch (attr) {
        case CtrlAttr::Top: return I(c->top);
        case CtrlAttr::Left: return I(c->left);
        case CtrlAttr::Width: return I(c->width);
        case CtrlAttr::Height: return I(c->height);
        case CtrlAttr::Visible: return I(c->visible);
        case CtrlAttr::Dimmed: return I(c->dimmed);
        case CtrlAttr::Mode: return I(int(c->mode));
        case CtrlAttr::LabelText: return S(c->labelText);
        case CtrlAttr::LabelColor: return I(c->labelColor);
        case CtrlAttr::LabelVisible: return I(c->labelVisible);
        case CtrlAttr::LabelTop:
        case CtrlAttr::LabelLeft: {
            // An empty label has its place too, though no widget is made for it until asked.
            if (!c->label && c->kind != UiKind::TextMessage && ensureLabel(c)) placeLabel(c);
            if (!c->label) return I(attr == CtrlAttr::LabelTop ? c->top : c->left);
            return I(attr == CtrlAttr::LabelTop ? c->label->y() : c->label->x());
        }
        case CtrlAttr::TextFont: return S(c->font.empty() ? "DejaVu Sans" : c->font);
        case CtrlAttr::TextSize: return I(c->textSize > 0 ? c->textSize : (c->w ? c->w->font().pointSize() : 9));
        case CtrlAttr::TextBold: return I(c->bold);
        case CtrlAttr::TextColor: return I(c->textColor);
        case CtrlAttr::TextBackColor: return I(c->backColor);
        case CtrlAttr::FrameColor: return I(c->frameColor);
        case CtrlAttr::CallbackData: *out = UiValue::ofPointer(c->cbData); return 0;
        case CtrlAttr::ConstantName: return S(c->constant);
        case CtrlAttr::Kind: return I(int(c->kind));
        case CtrlAttr::DataType: return I(int(c->type));
        case CtrlAttr::ZPlane: return I(0);
        case CtrlAttr::TooltipText: return S(c->tooltip);
        case CtrlAttr::MinValue: return D(c->minV);
        case CtrlAttr::MaxValue: return D(c->maxV);
        case CtrlAttr::Increment: return D(c->inc);
        case CtrlAttr::Precision: return I(c->precision);
        case CtrlAttr::Format: return I(int(c->format));
        case CtrlAttr::CoerceRange: return I(c->coerce);
        case CtrlAttr::ShowIncDecArrows: return I(c->arrows);
        case CtrlAttr::FillColor: return I(c->fillColor);
        case CtrlAttr::ShowDigitalDisplay: return I(c->showReadout);
        case CtrlAttr::OnText: return S(c->onText);
        case CtrlAttr::OffText: return S(c->offText);
        case CtrlAttr::OnValue: return D(c->onValue);
        case CtrlAttr::OffValue: return D(c->offValue);
        case CtrlAttr::OnColor: return I(c->onColor);
        case CtrlAttr::OffColor: return I(c->offColor);
        case CtrlAttr::ButtonColor: return I(c->buttonColor);
        case CtrlAttr::PictureId: return I(c->pictureId);
        case CtrlAttr::CtrlIndex:
            if (c->kind == UiKind::Ring || c->kind == UiKind::RingSlide) return I(c->index);
            return listGetAttr(c, attr, out);
        case CtrlAttr::NumItems:
            if (c->kind == UiKind::Ring || c->kind == UiKind::RingSlide) return I(int(c->items.size()));
            return listGetAttr(c, attr, out);
        case CtrlAttr::Vertical: return I(c->vertical);
        case CtrlAttr::TimerInterval:
            if (c->kind != UiKind::Timer) return kUiBadAttribute;
            *out = UiValue::ofDouble(c->interval);
            return 0;
        case CtrlAttr::TimerEnabled:
            if (c->kind != UiKind::Timer) return kUiBadAttribute;
            return I(c->timerEnabled);
        case CtrlAttr::CallbackFunction: return kUiBadValue;
        default: return listGetAttr(c, attr, out);
    }
}

}  // namespace uiimpl

using namespace uiimpl;

void uiRegisterControlKind(UiKind kind, const UiKindOps &ops) {
    // Replaces an earlier registration of the kind. Controls that already hold a copy of the old
    // operations keep it.
    kindRegistry()[int(kind)] = std::make_shared<UiKindOps>(ops);
    if (!ops.create) return;
    // controls of the kind made before its layer registered it get their real widget now
    std::vector<std::pair<int, int>> waiting;
    // The handles are collected first and worked through afterwards, because create may run code
    // that adds or removes controls and would upset the iteration.
    for (auto &pp : g_panels)
        for (auto &cc : pp.second->ctrls)
            if (cc.second->kind == kind && !cc.second->ops) waiting.emplace_back(pp.first, cc.first);
    for (auto [panel, id] : waiting) {
        Control *c = findCtrl(panel, id);
        // Looked up again, since creating the widget of one control may have discarded another one
        // on the list.
        if (!c || !c->panel->client) continue;
        QWidget *w = ops.create(c->panel->client, c->desc, panel, id);
        // A create function that gives nothing leaves the present widget in place.
        if (!w) continue;
        if (w->parentWidget() != c->panel->client) w->setParent(c->panel->client);
        if (c->w) {
            c->w->hide();
            c->w->deleteLater();
        }
        c->ops = std::make_shared<UiKindOps>(ops);
        c->w = w;
        // The same steps as in createCtrl: the new widget gets the tag and the filter, and
        // applyCtrl then gives it the size, colours and value stored while it was waiting.
        tagWidget(w, panel, id);
        installCtrlFilter(c, w);
        applyCtrl(c);
    }
}

QWidget *uiCtrlWidget(int panel, int control) {
    Control *c = findCtrl(panel, control);
    return c ? c->w.data() : nullptr;
}

int uiNewCustomCtrl(int panel, UiKind kind, QWidget *widget, const char *label, int top, int left,
                    CtrlCallbackPtr callback, void *callbackData, const UiKindOps *ops) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    if (!widget) return kUiBadValue;
    auto owned = std::make_unique<Control>();
    Control *c = owned.get();
    c->id = p->nextCtrlId++;
    c->kind = kind;
    c->type = UiDataType::None;
    c->panel = p;
    c->labelText = label ? label : "";
    c->top = top;
    c->left = left;
    c->width = widget->width();
    c->height = widget->height();
    c->cb = callback;
    c->cbData = callbackData;
    if (ops) c->ops = std::make_shared<UiKindOps>(*ops);
    else if (const UiKindOps *r = registeredKind(kind)) c->ops = std::make_shared<UiKindOps>(*r);
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        p->ctrls[c->id] = std::move(owned);
        p->order.push_back(c->id);
    }
    widget->setParent(p->client);
    c->w = widget;
    tagWidget(widget, p->handle, c->id);
    installCtrlFilter(c, widget);
    if (!c->labelText.empty()) ensureLabel(c);
    applyCtrl(c);
    return c->id;
}

int NewCtrl(int panel, UiKind kind, UiDataType type, const char *label, int top, int left, int height, int width) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    if (kind == UiKind::None || int(kind) < 0) return kUiBadValue;
    int id = p->nextCtrlId++;
    UiCtrlDesc none;  // a control made at run time starts from the descriptor's defaults
    Control *c = createCtrl(p, id, kind, type, nullptr);
    c->labelText = label ? label : "";
    c->top = top;
    c->left = left;
    c->height = height;
    c->width = width;
    c->autoWidth = kind == UiKind::TextMessage && width <= 0;
    c->precision = none.precision;
    bool button = kind == UiKind::CommandButton || kind == UiKind::ToggleButton || kind == UiKind::PictureButton;
    c->labelOnFace = button || kind == UiKind::Boolean;
    if (kind == UiKind::TextMessage && !c->labelText.empty()) {
        c->text = c->labelText;  // a new text message shows its label as its text
        c->labelText.clear();
    }
    if (!c->labelText.empty()) ensureLabel(c);
    applyCtrl(c);
    return id;
}

static int discardCtrl(int panel, int control, Control *c);

int DuplicateCtrl(int panel, int control, int destPanel, const char *newLabel, int top, int left) {
    Control *src = findCtrl(panel, control);
    if (!src) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    Panel *dp = findPanel(destPanel);
    if (!dp) return kUiBadPanel;
    int id = dp->nextCtrlId++;
    Control *c = createCtrl(dp, id, src->kind, src->type, src->desc);
    // the copy takes the model of the original, keeps its own widgets and place
    auto w = c->w;
    auto label = c->label;
    auto timer = c->timer;
    auto ops = c->ops;
    std::string constant = c->constant;
    *c = *src;
    c->id = id;
    c->panel = dp;
    c->w = w;
    c->label = label;
    c->timer = timer;
    c->ops = ops ? ops : src->ops;
    c->pages.clear();
    c->updating = 0;
    c->dragging = false;
    c->top = top;
    c->left = left;
    if (newLabel) c->labelText = newLabel;
    if (!c->labelText.empty()) ensureLabel(c);
    applyCtrl(c);
    if (c->ops && c->ops->duplicate && src->w && c->w) c->ops->duplicate(src->w, c->w);
    duplicateListContent(src, c);
    return id;
}

int DiscardCtrl(int panel, int control) {
    Control *c = findCtrl(panel, control);
    // A missing control is told apart from a missing panel, a pattern that the functions below
    // repeat.
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    int status = 0;
    // nothing that the discard event's callback discards is released before this returns
    uiRunAsCallback([&] { status = discardCtrl(panel, control, c); });
    return status;
}

static int discardCtrl(int panel, int control, Control *c) {
    // A callback that discards its own control from inside the discard event gets success, and the
    // outer call finishes the work.
    if (c->discarding) return 0;
    discardCtrlNow(c, true);
    // The event's callback may have discarded the whole panel, so it is looked up again.
    Panel *p = findPanel(panel);
    if (!p) return 0;
    std::unique_ptr<Control> owned;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        auto it = p->ctrls.find(control);
        // Comparing the pointer as well makes sure that the entry is still this control and not a
        // new one under the same id.
        if (it == p->ctrls.end() || it->second.get() != c) return 0;
        owned = std::move(it->second);
        p->ctrls.erase(it);
        p->order.erase(std::remove(p->order.begin(), p->order.end(), control), p->order.end());
    }
    // The record leaves the map at once, so lookups fail from now on, but its memory is released
    // later because callers further up the stack may still hold the pointer. The raw pointer keeps
    // the lambda copyable, which a captured unique_ptr would not.
    Control *raw = owned.release();
    uiReleaseLater([raw] { delete raw; });
    return 0;
}

bool IsCtrl(int panel, int control) { return findCtrl(panel, control) != nullptr; }

// ---- Values and attributes ----
// Marshalled to the event-loop thread when called from another thread.

static int deliver(int panel, int control, std::function<int(Control *)> fn) {
    // From another thread the change is queued, because widgets may be touched by their own thread
    // only. The handles are checked under the mutex so that a wrong one is still reported to the
    // caller.
    if (!UiIsEventLoopThread() && QCoreApplication::instance()) {
        {
            std::lock_guard<std::recursive_mutex> lock(g_mutex);
            if (!findPanel(panel)) return kUiBadPanel;
            if (!findCtrl(panel, control)) return kUiBadControl;
        }
        QMetaObject::invokeMethod(
            qApp,
            [panel, control, fn = std::move(fn)] {
                // The control is looked up again when the call is run, as it may have been
                // discarded in the meantime; the change is then dropped.
                if (Control *c = findCtrl(panel, control)) fn(c);
            },
            Qt::QueuedConnection);
        // Zero means that the change was accepted and queued. Its own result is not reported, and
        // a read directly afterwards may still give the old value.
        return 0;
    }
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    return fn(c);
}

int SetCtrlValue(int panel, int control, int value) {
    return deliver(panel, control, [value](Control *c) { return ctrlSetValue(c, UiValue::ofInt(value)); });
}
int SetCtrlValue(int panel, int control, unsigned value) {
    return deliver(panel, control, [value](Control *c) { return ctrlSetValue(c, UiValue::ofInt(value)); });
}
int SetCtrlValue(int panel, int control, double value) {
    return deliver(panel, control, [value](Control *c) { return ctrlSetValue(c, UiValue::ofDouble(value)); });
}
int SetCtrlValue(int panel, int control, intptr_t value) {
    return deliver(panel, control, [value](Control *c) {
        UiValue v = UiValue::ofInt(value);
        if (c->type == UiDataType::Pointer) v = UiValue::ofPointer(reinterpret_cast<void *>(value));
        return ctrlSetValue(c, v);
    });
}
int SetCtrlValue(int panel, int control, const char *value) {
    if (!value) return kUiBadValue;
    std::string s = value;
    return deliver(panel, control, [s](Control *c) { return ctrlSetValue(c, UiValue::ofString(s)); });
}
int SetCtrlValue(int panel, int control, const std::string &value) {
    return SetCtrlValue(panel, control, value.c_str());
}

// Reads a number and checks it against the range of the target type, so a value that does not fit
// is an error and not a wrapped number: 40000 read into a short gives kUiBadValue and leaves the
// target untouched. A null target just tests whether reading would work.
template <typename T>
static int getNumber(int panel, int control, T *value, double lo, double hi) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    UiValue v;
    int r = ctrlGetValue(c, &v);
    if (r) return r;
    if (v.type == UiValue::String) return kUiBadValue;
    double d = v.type == UiValue::Double ? v.d : double(v.i);
    if (std::isnan(d) || d < lo || d > hi) return kUiBadValue;
    // An integer is converted directly, without going through double; a fraction from a Double
    // control is cut off, so 2.7 reads as 2.
    if (value) *value = v.type == UiValue::Double ? T(d) : T(v.i);
    return 0;
}

int GetCtrlValue(int panel, int control, int *value) { return getNumber(panel, control, value, INT_MIN, INT_MAX); }
int GetCtrlValue(int panel, int control, short *value) { return getNumber(panel, control, value, -32768, 32767); }
int GetCtrlValue(int panel, int control, unsigned short *value) { return getNumber(panel, control, value, 0, 65535); }
int GetCtrlValue(int panel, int control, unsigned *value) { return getNumber(panel, control, value, 0, 4294967295.0); }
// Kept apart from getNumber because a pointer value needs its own conversion and no range check.
int GetCtrlValue(int panel, int control, intptr_t *value) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    UiValue v;
    int r = ctrlGetValue(c, &v);
    if (r) return r;
    if (v.type == UiValue::String || (v.type == UiValue::Double && std::isnan(v.d))) return kUiBadValue;
    if (value) *value = v.type == UiValue::Pointer ? reinterpret_cast<intptr_t>(v.p) : intptr_t(v.asInt());
    return 0;
}
// NaN is let through here, unlike in the integer versions, because a double can hold it.
int GetCtrlValue(int panel, int control, double *value) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    UiValue v;
    int r = ctrlGetValue(c, &v);
    if (r) return r;
    if (v.type == UiValue::String) return kUiBadValue;
    if (value) *value = v.asDouble();
    return 0;
}
int GetCtrlValue(int panel, int control, std::string *value) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    UiValue v;
    int r = ctrlGetValue(c, &v);
    if (r) return r;
    // Numbers are not turned into text; a numeric control fails here.
    if (v.type != UiValue::String) return kUiBadValue;
    if (value) *value = v.s;
    return 0;
}

int DefaultCtrl(int panel, int control) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    if (c->kind == UiKind::Ring || c->kind == UiKind::RingSlide) {
        // Items may have been removed since the default was recorded, so a position past the end
        // falls back to the first item, or to none in an empty ring.
        c->index = c->defIndex < int(c->items.size()) ? c->defIndex : (c->items.empty() ? -1 : 0);
    } else {
        // Number and text are both restored, so the kind need not be asked which of them is its
        // value. As with other programmed changes, no event is raised.
        c->num = c->defNum;
        c->text = c->defText;
    }
    applyValue(c);
    return 0;
}

// As with SetCtrlValue, the overloads just wrap the value and leave the checks to setCtrlAttrV,
// which may run later on the event-loop thread.
int SetCtrlAttr(int panel, int control, CtrlAttr attr, int value) {
    return deliver(panel, control, [=](Control *c) { return setCtrlAttrV(c, attr, UiValue::ofInt(value)); });
}
int SetCtrlAttr(int panel, int control, CtrlAttr attr, unsigned value) {
    return deliver(panel, control, [=](Control *c) { return setCtrlAttrV(c, attr, UiValue::ofInt(value)); });
}
int SetCtrlAttr(int panel, int control, CtrlAttr attr, double value) {
    return deliver(panel, control, [=](Control *c) { return setCtrlAttrV(c, attr, UiValue::ofDouble(value)); });
}
int SetCtrlAttr(int panel, int control, CtrlAttr attr, const char *value) {
    if (!value) return kUiBadValue;
    std::string s = value;
    return deliver(panel, control, [=](Control *c) { return setCtrlAttrV(c, attr, UiValue::ofString(s)); });
}
int SetCtrlAttr(int panel, int control, CtrlAttr attr, const std::string &value) {
    return SetCtrlAttr(panel, control, attr, value.c_str());
}
int SetCtrlAttr(int panel, int control, CtrlAttr attr, void *value) {
    return deliver(panel, control, [=](Control *c) { return setCtrlAttrV(c, attr, UiValue::ofPointer(value)); });
}
int SetCtrlAttr(int panel, int control, CtrlAttr attr, CtrlCallbackPtr value) {
    // A function pointer has no form among the wrapped values, so this overload serves the
    // callback attribute alone and sets it directly.
    return deliver(panel, control, [=](Control *c) {
        if (attr != CtrlAttr::CallbackFunction) return int(kUiBadAttribute);
        c->cb = value;
        return 0;
    });
}

// Reads a numeric attribute; a fraction is cut off. The overloads accept only attributes of their
// own sort and otherwise return kUiBadValue, and a null target is allowed for a mere test.
int GetCtrlAttr(int panel, int control, CtrlAttr attr, int *value) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    UiValue v;
    int r = getCtrlAttrV(c, attr, &v);
    if (r) return r;
    if (!isNum(v)) return kUiBadValue;
    if (value) *value = int(v.asInt());
    return 0;
}
int GetCtrlAttr(int panel, int control, CtrlAttr attr, double *value) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    UiValue v;
    int r = getCtrlAttrV(c, attr, &v);
    if (r) return r;
    if (!isNum(v)) return kUiBadValue;
    if (value) *value = v.asDouble();
    return 0;
}
int GetCtrlAttr(int panel, int control, CtrlAttr attr, std::string *value) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    UiValue v;
    int r = getCtrlAttrV(c, attr, &v);
    if (r) return r;
    if (v.type != UiValue::String) return kUiBadValue;
    if (value) *value = v.s;
    return 0;
}
int GetCtrlAttr(int panel, int control, CtrlAttr attr, void **value) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    UiValue v;
    int r = getCtrlAttrV(c, attr, &v);
    if (r) return r;
    if (v.type != UiValue::Pointer) return kUiBadValue;
    if (value) *value = v.p;
    return 0;
}
int GetCtrlAttr(int panel, int control, CtrlAttr attr, CtrlCallbackPtr *value) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    if (attr != CtrlAttr::CallbackFunction) return kUiBadAttribute;
    if (value) *value = c->cb;
    return 0;
}

// Function and data are replaced together, so an event raised afterwards does not meet a new
// function with old data.
int SetCtrlCallback(int panel, int control, CtrlCallbackPtr fn, void *data) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    c->cb = fn;
    c->cbData = data;
    return 0;
}

int SetActiveCtrl(int panel, int control) {
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    if (c->w) c->w->setFocus(Qt::OtherFocusReason);
    return 0;
}

int GetActiveCtrl(int panel) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    QWidget *f = QApplication::focusWidget();
    // The focus is usually on an inner widget, so the parents are searched for a control tag. The
    // walk goes on past controls of other panels: with the focus inside a nested panel, the outer
    // panel reports the control that contains it.
    for (QWidget *x = f; x; x = x->parentWidget()) {
        QVariant c = x->property("uiCtrl");
        if (c.isValid() && x->property("uiPanel").toInt() == panel) return c.toInt();
    }
    // Zero means that no control of this panel has the focus; it is not an error.
    return 0;
}
