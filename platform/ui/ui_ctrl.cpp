// Controls: the widget of each kind, typed values, attributes, labels, events, duplicates and
// discard.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

#include "platform/ui/ui_internal.h"

namespace uiimpl {
// Keeps a model record for each panel control and makes a Qt widget show it. Creation fills the
// record, from a descriptor if there is one, and builds the widget; applyCtrl then pushes
// attributes and applyValue pushes the value into it. Operator input runs the other way: a widget
// signal looks the control up by panel and control handle, changes the model and raises events to
// the callback. Because a callback may discard the control, code looks it up again between events.
// The value and attribute setters pass through deliver, which queues them when called off the
// event-loop thread. Table, tree, text box and tab go to separate list functions, and registered
// operations can take over a kind.
int listSetAttr(Control *c, CtrlAttr attr, const UiValue &v);
int listGetAttr(Control *c, CtrlAttr attr, UiValue *out);
int listGetValue(Control *c, UiValue *out);
int listSetValue(Control *c, const UiValue &v);
int tableCellFromWidgetPoint(Control *c, QWidget *from, QPoint p, int *row, int *col);
void createTabPages(Control *c);
}  // namespace uiimpl

namespace uiimpl {

namespace {

// A function-local static is built on first use, so a layer may register its kind during static
// initialisation of another source file without depending on the order in which those run.
std::map<int, std::shared_ptr<UiKindOps>> &kindRegistry() {
    static std::map<int, std::shared_ptr<UiKindOps>> r;
    return r;
}

// Walks up the parents because events usually arrive at an inner widget, such as the line edit
// inside a number field or the slider inside a knob's box. The walk ends at a panel's client area,
// so a click on the bare background of a nested panel is not credited to the control that holds
// that panel.
Control *ctrlOf(const QWidget *w) {
    for (const QWidget *x = w; x; x = x->parentWidget()) {
        QVariant c = x->property("uiCtrl");
        // The lookup goes by handle and not by a stored pointer, so a widget that still waits for
        // its deferred deletion yields null once its control is gone.
        if (c.isValid()) return findCtrl(x->property("uiPanel").toInt(), c.toInt());
        if (x->property("uiPanelClient").isValid()) break;
    }
    return nullptr;
}

// Raises an event on the control by its handles, so that a control discarded meanwhile is
// simply left alone.
int raiseEv(int panel, int control, int event, int d1 = 0, int d2 = 0) {
    Control *c = findCtrl(panel, control);
    return c ? callCtrl(c, event, d1, d2) : 0;
}

// An indicator refuses changes from the operator; the program can still set its value, since
// ctrlSetValue does not ask for the mode.
bool isIndicator(const Control *c) { return c->mode == UiCtrlMode::Indicator; }

// Rounds and limits to the data type first, then to the control's range. With an Int control of
// range 0 to 10, 12.6 becomes 13 and then 10. A range whose minimum is not below its maximum
// counts as no range, and NaN passes through unchanged.
double coerced(const Control *c, double v) {
    v = c->clampToType(v);
    if (c->coerce && c->minV < c->maxV && !std::isnan(v)) v = std::clamp(v, c->minV, c->maxV);
    return v;
}

// Number field with optional increment arrows; the value lives in the control's model.
class NumField : public QAbstractSpinBox {
public:
    explicit NumField(QWidget *parent) : QAbstractSpinBox(parent) {
        // A held arrow speeds up. The editingFinished signal comes on Enter and again on loss of
        // focus, so commitText relies on the line edit's modified flag to avoid committing the
        // same text twice.
        setAccelerated(true);
        connect(this, &QAbstractSpinBox::editingFinished, this, [this] { commitText(); });
    }
    // Writes the model's number into the field. The cleared modified flag marks the text as coming
    // from the model, which is how commitText tells it from something the operator typed.
    void show(const Control *c) {
        lineEdit()->setText(qs(formatNumber(c->num, c->type, c->format, c->precision)));
        lineEdit()->setModified(false);
    }

protected:
    // Counts from the number in the model, not from text typed but not yet committed, which show
    // then overwrites. With the value 4 and an increment of 0.5, three steps give 5.5.
    void stepBy(int steps) override {
        Control *c = ctrlOf(this);
        if (!c || isIndicator(c)) return;
        double v = coerced(c, c->num + steps * c->inc);
        // The arrows stop at the range limits even when coercion is switched off; only typed or
        // programmed values may lie outside then.
        if (c->minV < c->maxV) v = std::clamp(v, c->minV, c->maxV);
        // A step against a limit changes nothing, so it raises no events.
        if (v == c->num) return;
        c->num = v;
        show(c);
        // Both handles are copied before the first event, because its callback may discard the
        // control and c would then be unusable for the second.
        int p = c->panel->handle, id = c->id;
        raiseEv(p, id, kEvValueChanged);
        raiseEv(p, id, kEvCommit);
    }
    // Both directions stay enabled at the limits, since stepBy drops a step without effect.
    // Returning StepNone when the arrows are hidden also turns off stepping by the up and down
    // keys.
    StepEnabled stepEnabled() const override {
        Control *c = ctrlOf(this);
        if (!c || isIndicator(c) || !c->arrows) return StepNone;
        return StepUpEnabled | StepDownEnabled;
    }
    // Accepts whatever is typed, so that the spin box does not block half-finished numbers;
    // commitText does the real parsing when editing ends.
    QValidator::State validate(QString &, int &) const override { return QValidator::Acceptable; }

private:
    // Takes over typed text. The updating counter keeps out signals caused by the program writing
    // to the widget, and unmodified text is skipped, so merely passing the focus through the field
    // raises no events.
    void commitText() {
        Control *c = ctrlOf(this);
        if (!c || c->updating || isIndicator(c) || !lineEdit()->isModified()) return;
        double v;
        if (!parseNumber(ss(lineEdit()->text()), &v)) {
            show(c);  // a text that is no number leaves the value as it was
            return;
        }
        // Unlike a step, retyping the same number still raises both events. The following show
        // replaces the typed text with the coerced and formatted value, so the operator sees what
        // was really stored.
        c->num = coerced(c, v);
        show(c);
        int p = c->panel->handle, id = c->id;
        raiseEv(p, id, kEvValueChanged);
        raiseEv(p, id, kEvCommit);
    }
};

// Draws a lamp straight from the model at paint time and keeps no state of its own, so applyValue
// has only to ask for a repaint.
class LedWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        Control *c = ctrlOf(this);
        if (!c) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Any number other than zero lights the lamp, although ctrlSetValue itself stores just 0
        // or 1 for this kind.
        bool on = c->num != 0;
        QColor col = on ? (c->onColor == kUiDefaultColor ? QColor(0x00, 0xD0, 0x00) : uiColor(c->onColor))
                        : (c->offColor == kUiDefaultColor ? QColor(0x30, 0x50, 0x30) : uiColor(c->offColor));
        // The circle takes the shorter side less two pixels, leaving room for its outline: a 16 by
        // 16 widget gets a diameter of 14, placed at 1,1.
        int d = std::min(width(), height()) - 2;
        QRect r((width() - d) / 2, (height() - d) / 2, d, d);
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        p.setBrush(col);
        p.drawEllipse(r);
    }
};

// Two-state switch: off text on the left, on text on the right, the lever between them.
class SwitchWidget : public QWidget {
public:
    // A plain widget takes no keyboard focus by default; without this policy the space key would
    // not reach keyPressEvent.
    explicit SwitchWidget(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QSize sizeHint() const override { return {70, 24}; }

protected:
    void paintEvent(QPaintEvent *) override {
        Control *c = ctrlOf(this);
        if (!c) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The lever stands at on only for an exact match with the on value; other numbers are
        // drawn as off.
        bool on = c->num == c->onValue;
        QFontMetrics fm(font());
        // An absent text takes no width at all, while a present one gets four pixels of gap to the
        // track.
        int offW = c->offText.empty() ? 0 : fm.horizontalAdvance(qs(c->offText)) + 4;
        int onW = c->onText.empty() ? 0 : fm.horizontalAdvance(qs(c->onText)) + 4;
        // The track gets what the texts leave over. At a width of 70 with text widths of 24 and 20
        // it is 26 pixels long, and it does not shrink below 16 even if the texts then overlap it.
        int trackW = std::max(width() - offW - onW, 16);
        QRect track(offW, (height() - 14) / 2, trackW, 14);
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(on ? QColor(0x50, 0x90, 0xD0) : QColor(0xC0, 0xC0, 0xC0));
        p.drawRoundedRect(track, 7, 7);
        int k = 12;
        // QRect::right() is the last pixel inside the rectangle, so this leaves two pixels free at
        // either end. For a track from 0 to 69 the knob covers 56 to 67 when on and 2 to 13 when
        // off.
        QRect knob(on ? track.right() - k - 1 : track.left() + 2, track.top() + 1, k, k);
        p.setBrush(isEnabled() ? Qt::white : QColor(0xE0, 0xE0, 0xE0));
        p.drawEllipse(knob);
        p.setPen(c->textColor == kUiDefaultColor ? palette().color(QPalette::WindowText) : uiColor(c->textColor));
        if (offW) p.drawText(QRect(0, 0, offW, height()), Qt::AlignVCenter | Qt::AlignLeft, qs(c->offText));
        if (onW) p.drawText(QRect(width() - onW, 0, onW, height()), Qt::AlignVCenter | Qt::AlignRight, qs(c->onText));
    }
    // The button has to be released inside the switch, so the operator can back out by moving off
    // it before letting go.
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) flip();
    }
    void keyPressEvent(QKeyEvent *e) override {
        if (e->key() == Qt::Key_Space) flip();
        else QWidget::keyPressEvent(e);
    }

private:
    // Goes to the on value from whatever is not the on value, so a number that matches neither
    // state is repaired by the first flip. Dimming needs no test here, since Qt sends no mouse or
    // key input to a disabled widget.
    void flip() {
        Control *c = ctrlOf(this);
        if (!c || isIndicator(c)) return;
        c->num = c->num == c->onValue ? c->offValue : c->onValue;
        update();
        int p = c->panel->handle, id = c->id;
        raiseEv(p, id, kEvValueChanged);
        raiseEv(p, id, kEvCommit);
    }
};

// Shows the control's number as a colour. It reads the model while painting, so a changed value
// needs just a repaint.
class SwatchWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        Control *c = ctrlOf(this);
        if (!c) return;
        QPainter p(this);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(uiColor(int(c->num)));
        // A one-pixel pen draws its right and bottom edges one pixel beyond the rectangle's size,
        // so the rectangle is shrunk to keep the border visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Draws lines, frames and bevels behind the other controls; applyCtrl lowers it so that it does
// not cover them.
class DecoWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        Control *c = ctrlOf(this);
        if (!c) return;
        QPainter p(this);
        QRect r = rect().adjusted(0, 0, -1, -1);
        // The background is filled before the style is looked at, so it applies to each style; for
        // Flat it is the whole drawing.
        if (c->backColor != kUiDefaultColor && c->backColor != kUiTransparent) p.fillRect(rect(), uiColor(c->backColor));
        QColor frame = c->frameColor == kUiDefaultColor ? QColor(0x80, 0x80, 0x80) : uiColor(c->frameColor);
        switch (c->decoStyle) {
            case UiDecoStyle::Line:
                p.setPen(frame);
                // The longer side sets the direction of the line, through the middle of the
                // widget; a square one gets a horizontal line.
                if (width() >= height()) p.drawLine(0, height() / 2, width(), height() / 2);
                else p.drawLine(width() / 2, 0, width() / 2, height());
                break;
            case UiDecoStyle::Raised:
            case UiDecoStyle::Recessed: {
                // The two styles differ only in which edges are light. White on the top and left
                // looks raised, and the same colours swapped look sunken.
                bool raised = c->decoStyle == UiDecoStyle::Raised;
                p.setPen(raised ? Qt::white : QColor(0x70, 0x70, 0x70));
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.topLeft(), r.bottomLeft());
                p.setPen(raised ? QColor(0x70, 0x70, 0x70) : Qt::white);
                p.drawLine(r.bottomLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomRight());
                break;
            }
            case UiDecoStyle::Frame:
                p.setPen(frame);
                p.drawRect(r);
                break;
            case UiDecoStyle::Flat: break;
        }
    }
};

// Picture and canvas: the background colour and the picture, scaled into the control.
class PictureWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        Control *c = ctrlOf(this);
        if (!c) return;
        QPainter p(this);
        // Without a background colour of its own, or with a transparent one, a canvas is painted
        // white while a picture lets the panel show through.
        if (c->backColor != kUiDefaultColor && c->backColor != kUiTransparent) p.fillRect(rect(), uiColor(c->backColor));
        else if (c->kind == UiKind::Canvas) p.fillRect(rect(), Qt::white);
        if (!c->picture.isNull()) {
            // The picture keeps its proportions and is centred. A picture of 200 by 100 in a
            // control of 100 by 100 is drawn as 100 by 50, 25 pixels from the top.
            QSize s = c->picture.size().scaled(size(), Qt::KeepAspectRatio);
            p.drawPixmap(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), c->picture);
        }
    }
};

// The splitter: a thin bar that the operator drags across its panel.
class SplitterBar : public QWidget {
public:
    explicit SplitterBar(QWidget *parent) : QWidget(parent) { setAutoFillBackground(true); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        Control *c = ctrlOf(this);
        // The bar still paints in grey when no control is found, unlike the other self-painted
        // widgets, which draw nothing in that case.
        QColor col = c && c->backColor != kUiDefaultColor ? uiColor(c->backColor) : QColor(0xA8, 0xA8, 0xA8);
        p.fillRect(rect(), col);
        p.setPen(col.darker(140));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // The cursor is chosen on each entry and not once at creation, because the Vertical attribute
    // can change later.
    void enterEvent(QEnterEvent *) override {
        Control *c = ctrlOf(this);
        setCursor(c && c->vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    }
    // Remembers where the pointer and the bar were when the drag began; mouseMoveEvent works from
    // these two points and does not add up small moves.
    void mousePressEvent(QMouseEvent *e) override {
        Control *c = ctrlOf(this);
        if (!c || e->button() != Qt::LeftButton || isIndicator(c)) return;
        c->dragging = true;
        // Global coordinates are needed, because the bar moves under the pointer and a position
        // relative to the bar would shift along with it.
        c->dragStart = e->globalPosition().toPoint();
        c->dragOrigin = QPoint(c->left, c->top);
        QPoint pp = uiToPanelPoint(this, e->position().toPoint());
        // Position events carry the vertical coordinate first and the horizontal second, both
        // relative to the panel. The event comes last because its callback may discard the
        // control.
        raiseEv(c->panel->handle, c->id, kEvDragStart, pp.y(), pp.x());
    }
    // A vertical bar moves sideways and a horizontal one up and down; the other axis is ignored.
    // If the drag began at pointer x 100 with the bar at 40, a pointer at 130 puts the bar at 70.
    void mouseMoveEvent(QMouseEvent *e) override {
        Control *c = ctrlOf(this);
        if (!c || !c->dragging) return;
        QPoint d = e->globalPosition().toPoint() - c->dragStart;
        if (c->vertical) c->left = c->dragOrigin.x() + d.x();
        else c->top = c->dragOrigin.y() + d.y();
        // The widget is moved directly, without the full applyCtrl, so a drag stays cheap; the
        // model was updated first, so Left and Top read correctly from inside the drag callback.
        move(c->left, c->top);
        QPoint pp = uiToPanelPoint(this, e->position().toPoint());
        raiseEv(c->panel->handle, c->id, kEvDrag, pp.y(), pp.x());
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        Control *c = ctrlOf(this);
        if (!c || !c->dragging) return;
        // Cleared before the events, so a callback that runs its own event loop does not continue
        // the drag.
        c->dragging = false;
        QPoint pp = uiToPanelPoint(this, e->position().toPoint());
        int p = c->panel->handle, id = c->id;
        raiseEv(p, id, kEvDrop, pp.y(), pp.x());
        raiseEv(p, id, kEvCommit, pp.y(), pp.x());
    }
};

// Stands in for a kind whose layer has not registered it.
class Placeholder : public QFrame {
public:
    // A white sunken box marks the spot. uiRegisterControlKind replaces it with the real widget
    // when the kind is registered later.
    explicit Placeholder(QWidget *parent) : QFrame(parent) {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }
};

// Turns a key press into one code. The named keys are tested first, because Enter, Tab, Backspace
// and Escape also carry text and would otherwise be reported as characters.
int keyCode(QKeyEvent *e) {
    int k = e->key(), code;
    switch (k) {
        case Qt::Key_Escape: code = kKeyEsc; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: code = kKeyEnter; break;
        case Qt::Key_Tab: code = kKeyTab; break;
        case Qt::Key_Backspace: code = kKeyBackspace; break;
        case Qt::Key_Delete: code = kKeyDelete; break;
        case Qt::Key_Up: code = kKeyUp; break;
        case Qt::Key_Down: code = kKeyDown; break;
        case Qt::Key_Left: code = kKeyLeft; break;
        case Qt::Key_Right: code = kKeyRight; break;
        case Qt::Key_PageUp: code = kKeyPageUp; break;
        case Qt::Key_PageDown: code = kKeyPageDown; break;
        case Qt::Key_Home: code = kKeyHome; break;
        case Qt::Key_End: code = kKeyEnd; break;
        default:
            // Function keys lie 0x100 apart, so F3 gives kKeyF1 + 0x200.
            if (k >= Qt::Key_F1 && k <= Qt::Key_F12) code = kKeyF1 + (k - Qt::Key_F1) * 0x100;
            else if (!e->text().isEmpty()) code = int(e->text().toUcs4().value(0));
            else code = k & 0xFFFF;
    }
    return code;
}

// The modifiers travel as the second number of the key event, apart from the key code. Keys other
// than Shift, Control and Alt are left out.
int modifierBits(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? kModShift : 0) | (m & Qt::ControlModifier ? kModCtrl : 0) |
           (m & Qt::AltModifier ? kModAlt : 0);
}

// Mouse, key and wheel events of every control's widgets go to its callback; a callback that
// returns non-zero swallows a key.
class CtrlFilter : public QObject {
public:
    // Runs before the widget handles the event, so a click callback still sees the value from
    // before the click. Returning true stops the event there; returning false lets the widget act
    // on it.
    bool eventFilter(QObject *obj, QEvent *ev) override {
        auto *w = qobject_cast<QWidget *>(obj);
        if (!w) return false;
        switch (ev->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease: {
                Control *c = ctrlOf(w);
                if (!c) return false;
                auto *me = static_cast<QMouseEvent *>(ev);
                bool right = me->button() == Qt::RightButton;
                // Middle and further buttons raise no event and go on to the widget.
                if (me->button() != Qt::LeftButton && !right) return false;
                int event = ev->type() == QEvent::MouseButtonPress  ? (right ? kEvRightClick : kEvLeftClick)
                            : ev->type() == QEvent::MouseButtonDblClick ? (right ? kEvRightDoubleClick : kEvLeftDoubleClick)
                                                                        : (right ? kEvRightClickUp : kEvLeftClickUp);
                int d1, d2;
                // For a table the two numbers are the row and column under the pointer; for other
                // kinds they are the y and x position in the panel.
                if (c->kind == UiKind::Table) {
                    tableCellFromWidgetPoint(c, w, me->position().toPoint(), &d1, &d2);
                } else {
                    QPoint pp = uiToPanelPoint(w, me->position().toPoint());
                    d1 = pp.y();
                    d2 = pp.x();
                }
                // with its own menu switched off, a table leaves right clicks to the callback alone
                bool swallowRight = right && c->kind == UiKind::Table && !c->enableTableMenu;
                int r = callCtrl(c, event, d1, d2);  // c may be gone from here on
                // Only right clicks can be swallowed. A left click goes on to the widget whatever
                // the callback returns, so a callback cannot keep a button from being pressed.
                return right && (swallowRight || r != 0);
            }
            case QEvent::KeyPress: {
                Control *c = ctrlOf(w);
                if (!c) return false;
                auto *ke = static_cast<QKeyEvent *>(ev);
                // A non-zero result keeps the key from the widget, which lets a callback filter
                // what is typed into a field.
                return callCtrl(c, kEvKeyPress, keyCode(ke), modifierBits(ke->modifiers())) != 0;
            }
            case QEvent::Wheel: {
                Control *c = ctrlOf(w);
                if (!c) return false;
                auto *we = static_cast<QWheelEvent *>(ev);
                // Qt reports 120 units for one notch of a common wheel. A delta of -240 becomes
                // direction -1 with 2 notches, and a small touchpad delta of 30 still counts as 1.
                int dy = we->angleDelta().y();
                // A purely horizontal movement raises no event.
                if (dy == 0) return false;
                return callCtrl(c, kEvMouseWheel, dy > 0 ? 1 : -1, std::max(1, std::abs(dy) / 120)) != 0;
            }
            default: return false;
        }
    }
};

// One filter serves the widgets of all controls: it holds no state and finds the control from the
// widget that got the event. It is not deleted, so it outlives the widgets it watches.
CtrlFilter *filter() {
    static CtrlFilter *f = new CtrlFilter;
    return f;
}

// The default colour is written back explicitly from the application's palette. Merely skipping it
// would leave the earlier colour in place when a control is reset to default.
void setRole(QWidget *w, QPalette::ColorRole role, int rgb) {
    QPalette pal = w->palette();
    if (rgb == kUiDefaultColor) pal.setColor(role, QApplication::palette().color(role));
    else pal.setColor(role, uiColor(rgb));
    w->setPalette(pal);
}

// As soon as one of the two state texts is set, both are used, so a toggle button with just an on
// text is blank while off. With neither set, it shows its label in both states.
QString buttonText(const Control *c) {
    if (c->kind == UiKind::ToggleButton && (!c->onText.empty() || !c->offText.empty()))
        return qs(c->num == c->onValue ? c->onText : c->offText);
    return qs(c->labelText);
}

// Fallback sizes for controls created without a width or height. applyCtrl uses the two numbers
// separately, so a control may give one and take the other from here.
QSize naturalSize(UiKind k) {
    switch (k) {
        case UiKind::Numeric: return {80, 22};
        case UiKind::CommandButton:
        case UiKind::ToggleButton: return {90, 24};
        case UiKind::PictureButton: return {28, 28};
        case UiKind::BinarySwitch: return {70, 24};
        case UiKind::Led: return {16, 16};
        case UiKind::Boolean: return {20, 20};
        case UiKind::TextMessage: return {60, 16};
        case UiKind::String: return {120, 22};
        case UiKind::Ring: return {120, 22};
        case UiKind::RingSlide: return {150, 40};
        case UiKind::Slide: return {40, 120};
        case UiKind::Knob: return {90, 100};
        case UiKind::ColorNumeric: return {40, 22};
        case UiKind::Decoration: return {100, 50};
        case UiKind::Picture: return {50, 50};
        case UiKind::Canvas: return {100, 100};
        case UiKind::Splitter: return {4, 100};
        case UiKind::Table: return {300, 150};
        case UiKind::Tree: return {250, 150};
        case UiKind::TextBox: return {250, 100};
        case UiKind::Tab: return {250, 150};
        case UiKind::Graph: return {300, 200};
        case UiKind::ScrollBar: return {200, 16};
        default: return {100, 24};
    }
}

// The items of a ring slide's slider and readout.
QSlider *ringSlider(Control *c) { return c->w ? c->w->findChild<QSlider *>() : nullptr; }
// Finds the value label by the object name that makeWidget gives it; the result is null for a
// widget without one, so callers test it.
QLabel *readout(Control *c) { return c->w ? c->w->findChild<QLabel *>("readout") : nullptr; }

// Qt sliders count in whole numbers, so a slide or knob divides its range into this many
// positions, whatever the range and type.
constexpr int kSlideSteps = 1000;

// Gives the slider position for a value, limited to the range. With a range of -10 to 10, the
// value 5 lies at 15/20 of the way and gives 750. NaN and an empty range give 0, which also avoids
// a division by zero.
int toSteps(const Control *c, double v) {
    if (!(c->minV < c->maxV) || std::isnan(v)) return 0;
    return int(std::lround((std::clamp(v, c->minV, c->maxV) - c->minV) / (c->maxV - c->minV) * kSlideSteps));
}
// The reverse of toSteps. With an empty range the current number is returned, so moving the slider
// does not change the value.
double fromSteps(const Control *c, int s) {
    if (!(c->minV < c->maxV)) return c->num;
    double v = c->minV + (c->maxV - c->minV) * s / kSlideSteps;
    // Snaps to whole increments counted from the minimum, not from zero. The last increment can
    // overshoot, hence the clamp below: with 0 to 10 and an increment of 4, position 1000 rounds
    // 2.5 up to 3, giving 12, which is then limited to 10.
    if (c->inc > 0) v = c->minV + std::round((v - c->minV) / c->inc) * c->inc;
    return c->clampToType(std::clamp(v, c->minV, c->maxV));
}

// Connects a slider or dial to the model. The handlers keep handles and look the control up on
// each signal, and naming the slider as context ends the connection together with it.
void connectSlider(Control *c, QAbstractSlider *s) {
    int panel = c->panel->handle, id = c->id;
    QObject::connect(s, &QAbstractSlider::valueChanged, s, [panel, id, s](int v) {
        Control *c = findCtrl(panel, id);
        // Changes made while applyCtrl or applyValue write to the widget come from the program and
        // must not be taken for operator input.
        if (!c || c->updating) return;
        if (c->kind == UiKind::RingSlide) {
            // The slider of a ring slide counts items directly, so its position is the index; the
            // others need fromSteps.
            c->index = v;
        } else {
            c->num = fromSteps(c, v);
        }
        // Moves the handle to the snapped value and refreshes the readout. applyValue blocks the
        // slider's signals meanwhile, so this does not call itself again.
        applyValue(c);
        raiseEv(panel, id, kEvValueChanged);
        // While the handle is dragged there are value events only, with one commit on release. A
        // change by key or wheel has no release to wait for, so it commits at once.
        if (!s->isSliderDown()) raiseEv(panel, id, kEvCommit);
    });
    QObject::connect(s, &QAbstractSlider::sliderReleased, s, [panel, id] { raiseEv(panel, id, kEvCommit); });
}

// Builds the widget of a kind and connects its signals. The handlers capture the two handles
// instead of the pointer c, since a signal may arrive when the control is already gone.
QWidget *makeWidget(Control *c, QWidget *parent) {
    int panel = c->panel->handle, id = c->id;
    switch (c->kind) {
        case UiKind::Numeric: return new NumField(parent);
        case UiKind::CommandButton: {
            auto *b = new QPushButton(parent);
            // A command button changes no value of its own, so a press raises a commit without a
            // value event.
            QObject::connect(b, &QPushButton::clicked, b, [panel, id] { raiseEv(panel, id, kEvCommit); });
            return b;
        }
        case UiKind::ToggleButton: {
            auto *b = new QPushButton(parent);
            b->setCheckable(true);
            // This signal also comes when the program calls setChecked, so the updating test and
            // the signal blocker in applyValue are what keep programmed changes silent.
            QObject::connect(b, &QPushButton::toggled, b, [panel, id](bool on) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                c->num = on ? c->onValue : c->offValue;
                // Text and colour of a toggle button depend on its state, so they have to be
                // refreshed after the number has changed.
                applyValue(c);
                raiseEv(panel, id, kEvValueChanged);
                raiseEv(panel, id, kEvCommit);
            });
            return b;
        }
        case UiKind::PictureButton: {
            auto *b = new QToolButton(parent);
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setCheckable(c->toggle);
            // The clicked signal comes from presses and not from setChecked. A plain picture
            // button just commits; one with toggle set stores its new state first.
            QObject::connect(b, &QToolButton::clicked, b, [panel, id](bool on) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                if (c->toggle) {
                    c->num = on ? c->onValue : c->offValue;
                    raiseEv(panel, id, kEvValueChanged);
                }
                raiseEv(panel, id, kEvCommit);
            });
            return b;
        }
        case UiKind::BinarySwitch: return new SwitchWidget(parent);
        case UiKind::Led: return new LedWidget(parent);
        case UiKind::Boolean: {
            auto *b = new QCheckBox(parent);
            QObject::connect(b, &QCheckBox::toggled, b, [panel, id](bool on) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                c->num = on ? 1 : 0;
                raiseEv(panel, id, kEvValueChanged);
                raiseEv(panel, id, kEvCommit);
            });
            return b;
        }
        case UiKind::TextMessage: {
            auto *l = new QLabel(parent);
            l->setTextFormat(Qt::PlainText);
            return l;
        }
        case UiKind::String: {
            auto *e = new QLineEdit(parent);
            // textEdited is not sent for setText, so only typing gets here. The model follows each
            // keystroke, while the commit waits for Enter.
            QObject::connect(e, &QLineEdit::textEdited, e, [panel, id](const QString &t) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                c->text = ss(t);
                raiseEv(panel, id, kEvValueChanged);
            });
            QObject::connect(e, &QLineEdit::returnPressed, e, [panel, id] { raiseEv(panel, id, kEvCommit); });
            return e;
        }
        case UiKind::Ring: {
            auto *b = new QComboBox(parent);
            // activated reports a choice by the operator, not a programmed index change. It also
            // comes when the current item is chosen again, which therefore raises both events once
            // more.
            QObject::connect(b, &QComboBox::activated, b, [panel, id](int i) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                c->index = i;
                raiseEv(panel, id, kEvValueChanged);
                raiseEv(panel, id, kEvCommit);
            });
            return b;
        }
        case UiKind::RingSlide:
        case UiKind::Slide:
        case UiKind::Knob: {
            // The slider and its readout share one box, which is the control's widget. applyValue
            // and applyCtrl later find the two by searching its children.
            auto *box = new QWidget(parent);
            QAbstractSlider *s;
            if (c->kind == UiKind::Knob) {
                auto *d = new QDial(box);
                d->setNotchesVisible(true);
                s = d;
            } else {
                bool vert = c->kind == UiKind::Slide && c->vertical;
                auto *sl = new QSlider(vert ? Qt::Vertical : Qt::Horizontal, box);
                sl->setTickPosition(c->kind == UiKind::RingSlide ? QSlider::TicksBelow : QSlider::NoTicks);
                s = sl;
            }
            auto *ro = new QLabel(box);
            // readout() searches for exactly this name; with another one the value text would
            // silently stay empty.
            ro->setObjectName("readout");
            ro->setAlignment(Qt::AlignCenter);
            // An upright slide has its number at the side, and the other shapes have it below.
            QBoxLayout *lay = (c->kind == UiKind::Slide && c->vertical) ? static_cast<QBoxLayout *>(new QHBoxLayout(box))
                                                                         : new QVBoxLayout(box);
            lay->setContentsMargins(0, 0, 0, 0);
            lay->setSpacing(1);
            // The stretch factor of 1 against 0 gives spare room to the slider, so the readout
            // keeps its natural height or width.
            lay->addWidget(s, 1);
            lay->addWidget(ro, 0);
            connectSlider(c, s);
            return box;
        }
        case UiKind::ColorNumeric: return new SwatchWidget(parent);
        case UiKind::Decoration: return new DecoWidget(parent);
        case UiKind::Picture:
        case UiKind::Canvas: return new PictureWidget(parent);
        case UiKind::Splitter: return new SplitterBar(parent);
        case UiKind::Table:
        case UiKind::Tree:
        case UiKind::TextBox:
        case UiKind::Tab: return createListWidget(c, parent);
        case UiKind::Timer: {
            // A timer has nothing to show, but it gets a widget like other kinds so that the
            // shared code works for it. The QTimer is a child of that widget and is destroyed with
            // it; applyCtrl sets the interval and starts it.
            auto *w = new QWidget(parent);
            auto *t = new QTimer(w);
            c->timer = t;
            QObject::connect(t, &QTimer::timeout, t, [panel, id] { raiseEv(panel, id, kEvTimerTick); });
            return w;
        }
        default: return new Placeholder(parent);
    }
}

// Copies a descriptor into the model. The kind and type must be set before, and the on and off
// values are read before the default value, since the start value at the end is derived from them.
// Null strings become empty ones.
void fillFromDesc(Control *c, const UiCtrlDesc *d) {
    c->constant = d->constant ? d->constant : "";
    c->top = d->top;
    c->left = d->left;
    c->height = d->height;
    c->width = d->width;
    c->labelText = d->label ? d->label : "";
    c->labelPos = d->labelPos;
    c->minV = d->minValue;
    c->maxV = d->maxValue;
    c->inc = d->increment;
    c->precision = d->precision;
    c->format = d->format;
    c->coerce = d->coerce;
    c->arrows = d->showArrows;
    c->mode = d->mode;
    c->onText = d->onText ? d->onText : "";
    c->offText = d->offText ? d->offText : "";
    c->onValue = d->onValue;
    c->offValue = d->offValue;
    c->toggle = d->toggle;
    c->labelColor = d->labelColor;
    c->textColor = d->textColor;
    c->backColor = d->backColor;
    c->buttonColor = d->backColor;
    c->onColor = d->onColor;
    c->offColor = d->offColor;
    c->fillColor = d->fillColor;
    c->frameColor = d->frameColor;
    c->font = d->font ? d->font : "";
    c->textSize = d->textSize;
    c->bold = d->bold;
    c->visible = d->visible;
    c->dimmed = d->dimmed;
    c->cb = d->callback;
    c->tooltip = d->tooltip ? d->tooltip : "";
    c->pictureId = d->pictureId;
    c->decoStyle = d->decoStyle;
    c->showReadout = d->showReadout;
    c->vertical = d->vertical;
    c->wrap = d->wrap;
    c->interval = d->interval;
    c->timerEnabled = d->enabled;
    c->showMarks = d->showMarks;
    // Both the count and the pointer are tested, so a descriptor with a count but no item array
    // simply gives an empty ring.
    for (int i = 0; i < d->itemCount && d->items; ++i) {
        RingItem it;
        it.label = d->items[i].label ? d->items[i].label : "";
        it.num = d->items[i].value;
        it.str = d->items[i].svalue ? d->items[i].svalue : "";
        it.ptr = intptr_t(d->items[i].value);
        c->items.push_back(it);
    }
    // Finds the item selected at the start: by position if useIndex is set, otherwise by its
    // string or number. Without a match the first item is taken. For the values 10, 20 and 30, a
    // default of 20 gives index 1 and a default of 25 gives index 0.
    if (c->kind == UiKind::Ring || c->kind == UiKind::RingSlide) {
        int idx = c->items.empty() ? -1 : 0;
        if (d->useIndex) {
            idx = int(d->defaultValue);
        } else if (c->type == UiDataType::String && d->defaultText) {
            for (size_t i = 0; i < c->items.size(); ++i)
                if (c->items[i].str == d->defaultText) { idx = int(i); break; }
        } else {
            for (size_t i = 0; i < c->items.size(); ++i)
                if (c->items[i].num == d->defaultValue) { idx = int(i); break; }
        }
        // A position past the end falls back to the first item, or to -1 for an empty ring. A
        // negative position is kept and means that nothing is selected.
        if (idx >= int(c->items.size())) idx = c->items.empty() ? -1 : 0;
        c->index = c->defIndex = idx;
    } else if (c->kind == UiKind::ToggleButton || c->kind == UiKind::BinarySwitch ||
               (c->kind == UiKind::PictureButton && c->toggle)) {
        // A two-state control starts in one of its two states: a default that is not the on value
        // is stored as the off value.
        c->num = c->defNum = d->defaultValue == c->onValue ? c->onValue : c->offValue;
    } else {
        c->num = c->defNum = c->clampToType(d->defaultValue);
    }
    // The start values are stored twice, once as the current value and once as the default that
    // DefaultCtrl restores.
    c->text = c->defText = d->defaultText ? d->defaultText : "";
}

}  // namespace

// Rounds to a whole number, halves away from zero, and limits to what the type can hold. Short
// turns 40000 into 32767, UShort turns -3 into 0 and Int turns 2.5 into 3. NaN and the remaining
// types pass unchanged.
double Control::clampToType(double v) const {
    if (std::isnan(v)) return v;
    switch (type) {
        case UiDataType::Int: return std::clamp(std::round(v), double(INT_MIN), double(INT_MAX));
        case UiDataType::Short: return std::clamp(std::round(v), -32768.0, 32767.0);
        case UiDataType::UShort: return std::clamp(std::round(v), 0.0, 65535.0);
        case UiDataType::UInt: return std::clamp(std::round(v), 0.0, 4294967295.0);
        default: return v;
    }
}

// Lists the kinds whose value is the number in the model. Rings and list kinds are handled before
// this is asked, and for the others, such as a decoration, setting or getting a value fails with
// kUiBadValue.
bool Control::isNumericValued() const {
    switch (kind) {
        case UiKind::Numeric:
        case UiKind::CommandButton:
        case UiKind::ToggleButton:
        case UiKind::PictureButton:
        case UiKind::BinarySwitch:
        case UiKind::Led:
        case UiKind::Boolean:
        case UiKind::Slide:
        case UiKind::Knob:
        case UiKind::ColorNumeric: return true;
        default: return false;
    }
}

// These kinds take and return strings only. The text box is listed here, but its values go through
// the list functions before this test is reached.
bool Control::isStringValued() const {
    return kind == UiKind::TextMessage || kind == UiKind::String || kind == UiKind::TextBox;
}

// The pointer belongs to the registry and dies when the same kind is registered again, which is
// why callers copy what it points to instead of keeping it.
const UiKindOps *registeredKind(UiKind kind) {
    auto it = kindRegistry().find(int(kind));
    return it == kindRegistry().end() ? nullptr : it->second.get();
}

// Covers the widget and the children it has at this moment. Child widgets created later are not
// watched until this is called again; repeating it does no harm, as Qt keeps a given filter once
// per object.
void installCtrlFilter(Control *, QWidget *w) {
    w->installEventFilter(filter());
    for (QWidget *ch : w->findChildren<QWidget *>()) ch->installEventFilter(filter());
}

// Places the separate label next to its control. Its size is read after the text is set and
// adjustSize has run, since the position depends on it. Unless set to the left or right, it sits
// above: a label 16 high over a control at top 50 goes to 33.
void placeLabel(Control *c) {
    if (!c->label) return;
    // A label drawn on the control's own face must not appear a second time beside it, and a
    // hidden control takes its label along.
    bool show = c->visible && c->labelVisible && !c->labelOnFace && !c->labelText.empty();
    c->label->setText(qs(c->labelText));
    c->label->adjustSize();
    int lw = c->label->width(), lh = c->label->height();
    int x = c->left, y = c->top - lh - 1;
    switch (c->labelPos) {
        // Ends four pixels before the control and is centred on its height; a label 40 wide beside
        // a control at left 100 starts at 56.
        case UiLabelPos::Left: x = c->left - lw - 4; y = c->top + (c->height - lh) / 2; break;
        case UiLabelPos::Right: x = c->left + c->width + 4; y = c->top + (c->height - lh) / 2; break;
        case UiLabelPos::None: show = false; break;
        default: break;
    }
    c->label->move(x, y);
    c->label->setVisible(show);
}

// Pushes the model's value into the widget without raising events. The casts below rely on
// makeWidget having built the widget for this kind.
void applyValue(Control *c) {
    if (!c->w) return;
    // A counter and not a flag, because these updates can nest; the inner one must not re-enable
    // the handlers while the outer one is still writing.
    ++c->updating;
    QWidget *w = c->w;
    switch (c->kind) {
        case UiKind::Numeric: static_cast<NumField *>(w)->show(c); break;
        case UiKind::ToggleButton: {
            auto *b = static_cast<QPushButton *>(w);
            QSignalBlocker block(b);
            b->setChecked(c->num == c->onValue);
            b->setText(buttonText(c));
            // The on or off colour wins in its own state when it is set; otherwise the button
            // colour applies. This belongs to the value and not to the attributes, since it
            // changes with each toggle.
            setRole(b, QPalette::Button, c->num == c->onValue && c->onColor != kUiDefaultColor ? c->onColor
                                         : c->num != c->onValue && c->offColor != kUiDefaultColor ? c->offColor
                                                                                                  : c->buttonColor);
            break;
        }
        case UiKind::PictureButton: {
            auto *b = static_cast<QToolButton *>(w);
            QSignalBlocker block(b);
            if (c->toggle) b->setChecked(c->num == c->onValue);
            break;
        }
        case UiKind::Boolean: {
            auto *b = static_cast<QCheckBox *>(w);
            QSignalBlocker block(b);
            b->setChecked(c->num != 0);
            break;
        }
        case UiKind::TextMessage: {
            auto *l = static_cast<QLabel *>(w);
            l->setText(qs(c->text));
            if (c->autoWidth) {
                // The measured size goes back into the model, so reading Width gives the real
                // width and a label at the right is placed correctly. The height can only grow, so
                // a taller size that was asked for is kept.
                c->width = l->sizeHint().width();
                c->height = std::max(c->height, l->sizeHint().height());
                l->resize(c->width, c->height);
            }
            break;
        }
        case UiKind::String: {
            auto *e = static_cast<QLineEdit *>(w);
            // Equal text is not written again, because setText would move the cursor to the end
            // and drop the selection while the operator is typing.
            if (ss(e->text()) != c->text) e->setText(qs(c->text));
            break;
        }
        case UiKind::Ring: {
            auto *b = static_cast<QComboBox *>(w);
            QSignalBlocker block(b);
            // The list is rebuilt when the number of items differs. With an equal count just the
            // labels that changed are written, and the index is set afterwards in both cases,
            // because clear() resets it.
            if (b->count() != int(c->items.size())) {
                b->clear();
                for (auto &it : c->items) b->addItem(qs(it.label));
            } else {
                for (size_t i = 0; i < c->items.size(); ++i)
                    if (b->itemText(int(i)) != qs(c->items[i].label)) b->setItemText(int(i), qs(c->items[i].label));
            }
            b->setCurrentIndex(c->index);
            break;
        }
        case UiKind::RingSlide: {
            QSlider *s = ringSlider(c);
            QSignalBlocker block(s);
            // An empty ring gives the range 0 to 0 and not one ending at -1. With nothing selected
            // the slider stands at 0, and the empty readout tells that apart from the first item.
            s->setRange(0, std::max(int(c->items.size()) - 1, 0));
            s->setValue(std::max(c->index, 0));
            if (QLabel *r = readout(c))
                r->setText(c->index >= 0 && c->index < int(c->items.size()) ? qs(c->items[size_t(c->index)].label) : "");
            break;
        }
        case UiKind::Slide:
        case UiKind::Knob: {
            auto *s = c->w->findChild<QAbstractSlider *>();
            QSignalBlocker block(s);
            // The signals are blocked because setRange may itself shift the position and report it
            // as a change.
            s->setRange(0, kSlideSteps);
            s->setValue(toSteps(c, c->num));
            if (QLabel *r = readout(c)) {
                r->setText(qs(formatNumber(c->num, c->type, c->format, c->precision)));
                // A slide shows its number regardless of showReadout; for a knob that setting
                // decides.
                r->setVisible(c->kind == UiKind::Slide || c->showReadout);
            }
            break;
        }
        case UiKind::Led:
        case UiKind::BinarySwitch:
        // These widgets paint from the model, so there is nothing to copy into them.
        case UiKind::ColorNumeric: w->update(); break;
        case UiKind::Table:
        case UiKind::Tree:
        case UiKind::TextBox:
        case UiKind::Tab: listSetValue(c, UiValue()); break;
        default: break;
    }
    --c->updating;
}

// Pushes the whole set of attributes into the widget, whichever one changed. Setters can therefore
// just change the model and call this, and calling it again with nothing changed gives the same
// look.
void applyCtrl(Control *c) {
    if (!c->w) return;
    QWidget *w = c->w;
    ++c->updating;
    QSize nat = naturalSize(c->kind);
    // A missing size is filled in and stored, so later reads return real numbers. A text message
    // that fits itself to its text is left out, since applyValue measures it further down.
    if (c->width <= 0 && !c->autoWidth) c->width = nat.width();
    if (c->height <= 0) c->height = nat.height();
    w->setGeometry(c->left, c->top, std::max(c->width, 1), std::max(c->height, 1));
    QFont f = uiDefaultFont(c->textSize);
    if (!c->font.empty()) f.setFamily(qs(c->font));
    f.setBold(c->bold);
    w->setFont(f);
    setRole(w, QPalette::WindowText, c->textColor);
    setRole(w, QPalette::Text, c->textColor);
    setRole(w, QPalette::ButtonText, c->textColor);
    // Base is the colour behind editable text, so it is set just for the kinds that have such a
    // field.
    if (c->kind == UiKind::String || c->kind == UiKind::Numeric || c->kind == UiKind::TextBox || c->kind == UiKind::Ring)
        setRole(w, QPalette::Base, c->backColor);
    if (c->kind == UiKind::TextMessage) {
        // The background is filled only for a real colour. For default and transparent the panel
        // shows through, and the palette entry goes back to the standard one.
        w->setAutoFillBackground(c->backColor != kUiDefaultColor && c->backColor != kUiTransparent);
        setRole(w, QPalette::Window, c->backColor == kUiTransparent ? kUiDefaultColor : c->backColor);
    }
    if (c->kind == UiKind::CommandButton || c->kind == UiKind::PictureButton) setRole(w, QPalette::Button, c->buttonColor);
    w->setToolTip(qs(c->tooltip));
    w->setEnabled(!c->dimmed);
    bool ind = isIndicator(c);
    switch (c->kind) {
        case UiKind::Numeric: {
            auto *n = static_cast<NumField *>(w);
            n->setReadOnly(ind);
            n->setButtonSymbols(ind || !c->arrows ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
            n->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            break;
        }
        // A toggle button is absent here because its text depends on its state and is set by
        // applyValue.
        case UiKind::CommandButton: static_cast<QPushButton *>(w)->setText(qs(c->labelText)); break;
        case UiKind::PictureButton: {
            auto *b = static_cast<QToolButton *>(w);
            b->setCheckable(c->toggle);
            b->setText(qs(c->labelText));
            b->setIcon(c->picture.isNull() ? QIcon() : QIcon(c->picture));
            // The icon gets the height left above the text, within the width, less a margin of 6.
            // At 50 wide and 60 high with text 16 high that is min(50, 44) - 6 = 38, and it stays
            // at 8 or more.
            int textH = c->labelText.empty() ? 0 : b->fontMetrics().height();
            int s = std::max(std::min(c->width, c->height - textH) - 6, 8);
            b->setIconSize(QSize(s, s));
            b->setToolButtonStyle(c->picture.isNull() ? Qt::ToolButtonTextOnly
                                  : c->labelText.empty() ? Qt::ToolButtonIconOnly
                                                         : Qt::ToolButtonTextUnderIcon);
            break;
        }
        case UiKind::Boolean: static_cast<QCheckBox *>(w)->setText(c->labelOnFace ? qs(c->labelText) : QString()); break;
        case UiKind::String: static_cast<QLineEdit *>(w)->setReadOnly(ind); break;
        case UiKind::TextMessage: static_cast<QLabel *>(w)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
        case UiKind::Slide: {
            auto *s = w->findChild<QSlider *>();
            // Only the slider is disabled for an indicator, so its readout keeps its normal look.
            s->setEnabled(!ind);
            QString col = c->fillColor == kUiDefaultColor ? QString() : uiColor(c->fillColor).name();
            // The coloured part lies between the minimum and the handle. In Qt's style sheets that
            // is the page below the handle, add-page, on an upright slider and the page left of
            // it, sub-page, on a horizontal one.
            s->setStyleSheet(col.isEmpty() ? QString()
                             : c->vertical ? QString("QSlider::add-page:vertical { background: %1; }").arg(col)
                                           : QString("QSlider::sub-page:horizontal { background: %1; }").arg(col));
            break;
        }
        case UiKind::Knob:
        case UiKind::RingSlide: w->findChild<QAbstractSlider *>()->setEnabled(!ind); break;
        // A combo box cannot be made read-only, so an indicator ring is disabled as a whole.
        case UiKind::Ring: w->setEnabled(!c->dimmed && !ind); break;
        case UiKind::Timer:
            w->hide();
            if (c->timer) {
                // The interval is in seconds and Qt wants milliseconds, so 0.25 becomes 250. The
                // lower limit of 0.001 gives at least 1, and an interval of 0 stops the timer
                // further down.
                c->timer->setInterval(int(std::max(c->interval, 0.001) * 1000));
                // start() also begins the period anew, so an attribute change that ends in
                // applyCtrl restarts the countdown of a running timer.
                if (c->timerEnabled && c->interval > 0) c->timer->start();
                else c->timer->stop();
            }
            break;
        // Sent behind its siblings on each pass, so that a frame does not cover or block the
        // controls placed on it.
        case UiKind::Decoration: w->lower(); break;
        case UiKind::Picture:
        case UiKind::Canvas:
        case UiKind::Splitter:
        case UiKind::ColorNumeric:
        case UiKind::Led:
        case UiKind::BinarySwitch: w->update(); break;
        default: break;
    }
    if (c->kind == UiKind::Table || c->kind == UiKind::Tree || c->kind == UiKind::TextBox || c->kind == UiKind::Tab)
        listSetAttr(c, CtrlAttr::Mode, UiValue::ofInt(int(c->mode)));
    if (c->kind != UiKind::Timer) w->setVisible(c->visible && c->panel->client);
    if (c->label) {
        // Size and weight of the label come from the descriptor alone; a control without one gets
        // the default font size and no bold.
        QFont lf = uiDefaultFont(c->desc && c->desc->labelSize > 0 ? c->desc->labelSize : 0);
        lf.setBold(c->desc && c->desc->labelBold);
        c->label->setFont(lf);
        setRole(c->label, QPalette::WindowText, c->labelColor);
        c->label->setEnabled(!c->dimmed);
    }
    --c->updating;
    // The value comes before the label, because a text message may get its width only there and
    // placeLabel computes from that width.
    applyValue(c);
    placeLabel(c);
}

// Makes a control and enters it in its panel. The id must be free, since an entry under the same
// id would be replaced. The type and descriptor are applied before the widget is made, because
// makeWidget already looks at the model.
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
        // A ring made at run time has no items yet, so nothing can be selected.
        if (!desc) c->index = -1;
    }
    if (kind == UiKind::ToggleButton && !desc) c->num = c->offValue;
    // A text message without a width follows the length of its text until somebody sets one.
    if (kind == UiKind::TextMessage && c->width <= 0) c->autoWidth = true;
    if (kind == UiKind::Tree && desc) c->showMarks = desc->showMarks;
    bool button = kind == UiKind::CommandButton || kind == UiKind::ToggleButton || kind == UiKind::PictureButton;
    // Buttons carry their label on the face unless the descriptor places it elsewhere. For a check
    // box a label at the right counts as on the face too, since that is where the box draws its
    // own text.
    if (button || kind == UiKind::Boolean)
        c->labelOnFace = c->labelPos == UiLabelPos::Auto || (kind == UiKind::Boolean && c->labelPos == UiLabelPos::Right);
    if (c->pictureId) c->picture = uiPicture(c->pictureId);
    {
        // deliver looks controls up from other threads under this mutex, so the map and the order
        // list change together while it is held.
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        p->ctrls[id] = std::move(owned);
        p->order.push_back(id);
    }
    // Keeps the counter beyond ids given by descriptors, so a control made later cannot collide:
    // after id 12 the next one is at least 13.
    if (id >= p->nextCtrlId) p->nextCtrlId = id + 1;
    QWidget *w = nullptr;
    const UiKindOps *ops = registeredKind(kind);
    if (ops && ops->create) {
        // The control keeps its own copy, so a later registration of the kind does not change the
        // operations of a control that already lives.
        c->ops = std::make_shared<UiKindOps>(*ops);
        w = ops->create(p->client, desc, p->handle, id);
        // Positions in the model are relative to the client area, so a widget made under another
        // parent is moved there.
        if (w && w->parentWidget() != p->client) w->setParent(p->client);
    }
    // Reached when no layer has registered the kind or its create function returned null; an
    // unknown kind ends up with the placeholder.
    if (!w) w = makeWidget(c, p->client);
    c->w = w;
    tagWidget(w, p->handle, id);
    installCtrlFilter(c, w);
    // Timers and splitters have no label. A text message gets one only if it has label text, and
    // setCtrlText adds it when such text arrives later.
    if (kind != UiKind::Timer && kind != UiKind::Splitter && kind != UiKind::TextMessage) {
        c->label = new QLabel(p->client);
        c->label->setTextFormat(Qt::PlainText);
        // The mouse passes through, so a label that overlaps a neighbouring control does not take
        // its clicks.
        c->label->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (kind == UiKind::TextMessage && !c->labelText.empty()) {
        c->label = new QLabel(p->client);
        c->label->setTextFormat(Qt::PlainText);
    }
    applyCtrl(c);
    if (kind == UiKind::Tab) createTabPages(c);
    // child panels stay in front of the controls
    for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
        if ((*it)->outer) (*it)->outer->raise();
    // Raised last, so that the menu bar ends up in front of the child panels too.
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

// Stores a value set by the program and shows it without raising events. Operations of a
// registered kind come first, then rings and list kinds, and the rest keep a string or a number. A
// value of the wrong type gives kUiBadValue and changes nothing.
int ctrlSetValue(Control *c, const UiValue &v) {
    if (c->ops && c->ops->setValue) return c->ops->setValue(c->w, v);
    bool num = v.type == UiValue::Int || v.type == UiValue::Double;
    switch (c->kind) {
        case UiKind::Ring:
        case UiKind::RingSlide: {
            // A ring is set by the value of an item, not its position, and the first match wins.
            // The number is clamped to the type before comparing, so 2.4 selects the item 2 of an
            // Int ring. Without a match the selection stays as it was.
            for (size_t i = 0; i < c->items.size(); ++i) {
                const RingItem &it = c->items[i];
                bool eq = c->type == UiDataType::String    ? v.type == UiValue::String && it.str == v.s
                          : c->type == UiDataType::Pointer ? (v.type == UiValue::Pointer || v.type == UiValue::Int) && it.ptr == intptr_t(v.i)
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
    // Two-state kinds are reduced to their states. A check box or lamp stores 1 for whatever is
    // not 0. A switch takes its on and off values literally and treats another non-zero number as
    // on: with on 0 and off 1, setting 0 gives on and setting 5 also gives on.
    if (c->kind == UiKind::Boolean || c->kind == UiKind::Led) d = d != 0 ? 1 : 0;
    else if (c->kind == UiKind::ToggleButton || c->kind == UiKind::BinarySwitch || (c->kind == UiKind::PictureButton && c->toggle))
        d = (d == c->onValue || (d != 0 && d != c->offValue)) ? c->onValue : c->offValue;
    else if (c->kind == UiKind::Numeric || c->kind == UiKind::Slide || c->kind == UiKind::Knob) d = coerced(c, d);
    else d = c->clampToType(d);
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

// Handles the attributes that are texts. These can change the layout as well, for instance when a
// label grows, so the complete applyCtrl follows.
int setCtrlText(Control *c, CtrlAttr attr, const std::string &s) {
    switch (attr) {
        case CtrlAttr::LabelText:
            c->labelText = s;
            // A text message is created without a label widget when it has no label text, so the
            // widget is made on first need.
            if (c->kind == UiKind::TextMessage && !c->label && !s.empty()) {
                c->label = new QLabel(c->panel->client);
                c->label->setTextFormat(Qt::PlainText);
            }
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

// Changes one attribute: checks the value, stores it in the model and lets applyCtrl show it. A
// refused value returns before anything is stored, so the control keeps its earlier state.
static int setCtrlAttrV(Control *c, CtrlAttr attr, const UiValue &v) {
    bool common = attr == CtrlAttr::Top || attr == CtrlAttr::Left || attr == CtrlAttr::Width || attr == CtrlAttr::Height ||
                  attr == CtrlAttr::Visible || attr == CtrlAttr::Dimmed || attr == CtrlAttr::LabelText ||
                  attr == CtrlAttr::LabelColor || attr == CtrlAttr::LabelVisible || attr == CtrlAttr::CallbackData;
    // Place, visibility and label belong to the panel's layout, so they skip the registered
    // operations. For the rest kUiBadAttribute from there means not handled, and the general code
    // below gets its turn; other results are final.
    if (c->ops && c->ops->setAttr && !common) {
        int r = c->ops->setAttr(c->w, int(attr), v);
        if (r != kUiBadAttribute) return r;
    }
    if (int(attr) >= int(CtrlAttr::CustomBase)) return kUiBadAttribute;
    int i = int(v.asInt());
    double d = v.asDouble();
    switch (attr) {
        case CtrlAttr::LabelText:
        case CtrlAttr::OnText:
        case CtrlAttr::OffText:
        case CtrlAttr::TooltipText:
        case CtrlAttr::TextFont:
            // Texts and callback data are dealt with before the test for a number, which would
            // refuse them.
            if (v.type != UiValue::String) return kUiBadValue;
            return setCtrlText(c, attr, v.s);
        case CtrlAttr::CallbackData:
            // Pointers are taken as they are. A number gets through only if its integer is 0, so
            // that a plain 0 can clear the data.
            if (v.type != UiValue::Pointer && !(isNum(v) && v.i == 0)) return kUiBadValue;
            c->cbData = v.p;
            return 0;
        default: break;
    }
    if (!isNum(v)) return kUiBadValue;
    switch (attr) {
        case CtrlAttr::Top: c->top = i; break;
        case CtrlAttr::Left: c->left = i; break;
        case CtrlAttr::Width:
            if (i < 0) return kUiBadValue;
            c->width = i;
            // An explicit width ends the automatic fit, which would otherwise overwrite it on the
            // next update.
            c->autoWidth = false;
            break;
        case CtrlAttr::Height: if (i < 0) return kUiBadValue; c->height = i; break;
        case CtrlAttr::Visible: c->visible = i != 0; break;
        case CtrlAttr::Dimmed: c->dimmed = i != 0; break;
        case CtrlAttr::Mode:
            if (i < 0 || i > int(UiCtrlMode::Validate)) return kUiBadValue;
            c->mode = UiCtrlMode(i);
            break;
        case CtrlAttr::LabelColor: c->labelColor = i; break;
        case CtrlAttr::LabelVisible: c->labelVisible = i != 0; break;
        case CtrlAttr::TextSize: if (i < 0) return kUiBadValue; c->textSize = i; break;
        case CtrlAttr::TextBold: c->bold = i != 0; break;
        case CtrlAttr::TextColor: c->textColor = i; break;
        case CtrlAttr::TextBackColor:
            c->backColor = i;
            // These kinds paint the background themselves, and for a decoration applyCtrl asks for
            // no repaint, so it is done here.
            if (c->kind == UiKind::Canvas || c->kind == UiKind::Decoration || c->kind == UiKind::Picture) c->w->update();
            break;
        case CtrlAttr::FrameColor: c->frameColor = i; break;
        case CtrlAttr::DataType:
            if (i < int(UiDataType::Int) || i > int(UiDataType::Pointer)) return kUiBadValue;
            c->type = UiDataType(i);
            // The current number must fit the new type: 2.6 becomes 3 on a change from Double to
            // Int.
            c->num = c->clampToType(c->num);
            break;
        case CtrlAttr::ZPlane:
            // Zero brings the control to the front; other numbers send it to the back, as no
            // planes in between are kept.
            if (i == 0) c->w->raise();
            else c->w->lower();
            break;
        // The two limits arrive in separate calls, so the range may be empty for a moment, as with
        // a new minimum of 20 while the maximum is still 10. The value is fitted only once the
        // range is valid, or it would be bent to a half-set range.
        case CtrlAttr::MinValue: c->minV = c->clampToType(d); if (c->minV < c->maxV && c->coerce) c->num = coerced(c, c->num); break;
        case CtrlAttr::MaxValue: c->maxV = c->clampToType(d); if (c->minV < c->maxV && c->coerce) c->num = coerced(c, c->num); break;
        case CtrlAttr::Increment: if (d < 0) return kUiBadValue; c->inc = d; break;
        case CtrlAttr::Precision: if (i < 0 || i > 15) return kUiBadValue; c->precision = i; break;
        case CtrlAttr::Format: if (i < 0 || i > int(UiNumFormat::Hex)) return kUiBadValue; c->format = UiNumFormat(i); break;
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
            // The picture is looked up before the id is stored, so an unknown one leaves the old
            // picture in place. Id 0 stands for no picture and is not looked up.
            if (i != 0 && !uiFindPictureDesc(i)) return kUiNotFound;
            c->pictureId = i;
            c->picture = uiPicture(i);
            break;
        case CtrlAttr::CtrlIndex:
            // For a ring this changes the value and no attribute, so applyValue is enough and the
            // common ending is skipped.
            if (c->kind == UiKind::Ring || c->kind == UiKind::RingSlide) {
                if (i < 0 || i >= int(c->items.size())) return kUiBadValue;
                c->index = i;
                applyValue(c);
                return 0;
            }
            return listSetAttr(c, attr, v);
        case CtrlAttr::Vertical: c->vertical = i != 0; break;
        case CtrlAttr::TimerInterval: if (c->kind != UiKind::Timer || d < 0) return kUiBadAttribute; c->interval = d; break;
        case CtrlAttr::TimerEnabled: if (c->kind != UiKind::Timer) return kUiBadAttribute; c->timerEnabled = i != 0; break;
        // These can be read but not set here: the label follows the control, and the counts follow
        // the content.
        case CtrlAttr::LabelTop:
        case CtrlAttr::LabelLeft:
        case CtrlAttr::ConstantName:
        case CtrlAttr::Kind:
        case CtrlAttr::NumItems:
        case CtrlAttr::NumLines:
        case CtrlAttr::NumRows:
        case CtrlAttr::NumColumns: return kUiBadAttribute;
        default: return listSetAttr(c, attr, v);
    }
    applyCtrl(c);
    return 0;
}

// Mirrors setCtrlAttrV for reading: registered operations first, then the model, then the list
// functions for attributes not known here.
static int getCtrlAttrV(Control *c, CtrlAttr attr, UiValue *out) {
    bool common = attr == CtrlAttr::Top || attr == CtrlAttr::Left || attr == CtrlAttr::Width || attr == CtrlAttr::Height ||
                  attr == CtrlAttr::Visible || attr == CtrlAttr::Dimmed || attr == CtrlAttr::LabelText ||
                  attr == CtrlAttr::Kind || attr == CtrlAttr::ConstantName || attr == CtrlAttr::CallbackData;
    if (c->ops && c->ops->getAttr && !common) {
        int r = c->ops->getAttr(c->w, int(attr), out);
        if (r != kUiBadAttribute) return r;
    }
    auto I = [&](long long x) { *out = UiValue::ofInt(x); return 0; };
    // Limits, increment and on and off values come back in the control's own type, so a control
    // that is not Double returns them as integers, with a fraction cut off.
    auto D = [&](double x) {
        *out = c->type == UiDataType::Double ? UiValue::ofDouble(x) : UiValue::ofInt((long long)x);
        return 0;
    };
    auto S = [&](const std::string &s) { *out = UiValue::ofString(s); return 0; };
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
        // Gives the real place of the label widget as placeLabel computed it, or that of the
        // control when there is no label.
        case CtrlAttr::LabelTop: return I(c->label ? c->label->y() : c->top);
        case CtrlAttr::LabelLeft: return I(c->label ? c->label->x() : c->left);
        case CtrlAttr::TextFont: return S(c->font.empty() ? "DejaVu Sans" : c->font);
        // A size of 0 in the model means the default, so the size really used is asked from the
        // widget.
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
        case CtrlAttr::TimerEnabled: if (c->kind != UiKind::Timer) return kUiBadAttribute; return I(c->timerEnabled);
        // A function pointer does not fit in a UiValue here; the GetCtrlAttr overload that takes a
        // CtrlCallbackPtr reads it.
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

// Puts a widget made by the caller into a panel as a control. The panel takes it over as a child,
// and it is deleted when the control is discarded. Returns the new control id or an error code.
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
    // The size comes from the widget as it is now, so it should be sized before the call; a size
    // of 0 is replaced by the natural one.
    c->width = widget->width();
    c->height = widget->height();
    c->cb = callback;
    c->cbData = callbackData;
    // Operations passed in win over those registered for the kind.
    if (ops) c->ops = std::make_shared<UiKindOps>(*ops);
    else if (const UiKindOps *r = registeredKind(kind)) c->ops = std::make_shared<UiKindOps>(*r);
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        p->ctrls[c->id] = std::move(owned);
        p->order.push_back(c->id);
    }
    // Qt hides a widget when its parent changes; the applyCtrl at the end makes it visible again.
    widget->setParent(p->client);
    c->w = widget;
    tagWidget(widget, p->handle, c->id);
    installCtrlFilter(c, widget);
    c->label = new QLabel(p->client);
    c->label->setTextFormat(Qt::PlainText);
    c->label->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyCtrl(c);
    return c->id;
}

// Makes a control at run time. createCtrl already applies the model once, with no descriptor; the
// arguments are filled in afterwards and applied in a second pass. Height comes before width in
// the arguments, and a size of 0 or less selects the natural one.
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
    // Set anew, because createCtrl decided it before the width given here was known.
    c->autoWidth = kind == UiKind::TextMessage && width <= 0;
    c->precision = none.precision;
    bool button = kind == UiKind::CommandButton || kind == UiKind::ToggleButton || kind == UiKind::PictureButton;
    // Buttons and check boxes made this way carry their label on the face, since there is no
    // descriptor that could place it elsewhere.
    c->labelOnFace = button || kind == UiKind::Boolean;
    if (kind == UiKind::TextMessage && !c->labelText.empty()) {
        c->text = c->labelText;  // a new text message shows its label as its text
        c->labelText.clear();
    }
    applyCtrl(c);
    return id;
}

static int discardCtrl(int panel, int control, Control *c);

// Copies a control, possibly into another panel. A complete new control is made first so that it
// has its own widgets, and then the model is copied over it. Returns the id of the copy or an
// error code.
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
    // The assignment also copied identity and widget pointers. They are put back, or both controls
    // would work on, and later delete, the same widgets.
    c->id = id;
    c->panel = dp;
    c->w = w;
    c->label = label;
    c->timer = timer;
    c->ops = ops ? ops : src->ops;
    // The pages belong to the tab control that was copied from; duplicateListContent deals with
    // the content further down.
    c->pages.clear();
    // The original may be in the middle of an update when it is copied; a counter left above zero
    // would make the copy ignore the operator for good.
    c->updating = 0;
    c->dragging = false;
    c->top = top;
    c->left = left;
    // A null label keeps the text of the original, while an empty string removes it.
    if (newLabel) c->labelText = newLabel;
    if (!c->label && !c->labelText.empty()) {
        c->label = new QLabel(dp->client);
        c->label->setTextFormat(Qt::PlainText);
    }
    applyCtrl(c);
    // Content that lives in the widget and not in the model has to be copied separately, after
    // both widgets are ready.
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

// ---------------------------------------------------------------------------------------------
// Values and attributes, marshalled to the event-loop thread when called from another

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

// The overloads differ only in how they wrap the value; ctrlSetValue converts it to the type of
// the control.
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
        // Whether the number is meant as a pointer depends on the control's type, which is looked
        // at when the call runs and not when it is made.
        UiValue v = UiValue::ofInt(value);
        if (c->type == UiDataType::Pointer) v = UiValue::ofPointer(reinterpret_cast<void *>(value));
        return ctrlSetValue(c, v);
    });
}
int SetCtrlValue(int panel, int control, const char *value) {
    if (!value) return kUiBadValue;
    // The text is copied, because a queued call may run after the caller's buffer is gone.
    std::string s = value;
    return deliver(panel, control, [s](Control *c) { return ctrlSetValue(c, UiValue::ofString(s)); });
}
int SetCtrlValue(int panel, int control, const std::string &value) { return SetCtrlValue(panel, control, value.c_str()); }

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

// ---------------------------------------------------------------------------------------------
// Rings

static Control *ringOf(int panel, int control, int *status) {
    // Shared entry check of the ring functions. On failure it returns null and leaves the reason
    // in status; a control of another kind gives kUiBadAttribute.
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

// Adds an item and returns the position it really got. The value must suit the ring's type: a
// string for a String ring and no string for the others.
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
        // Stored in clamped form, because ctrlSetValue and GetRingIndexFromValue clamp what they
        // look for and compare for equality.
        it.num = c->clampToType(v.asDouble());
        it.ptr = intptr_t(v.asInt());
    }
    int n = int(c->items.size());
    // A position outside the list, such as -1, means append.
    if (index < 0 || index > n) index = n;
    c->items.insert(c->items.begin() + index, it);
    // The first item added becomes the selection. Later the same item stays selected: with index 1
    // selected, an insertion at 0 moves it to 2, while one at 2 leaves it alone.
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

// Overwrites label and value of one item and leaves the selection where it is. Unlike on
// insertion, -1 means the last item, and a position outside the list is an error.
static int replaceRing(int panel, int control, int index, const char *label, const UiValue &v) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    int n = int(c->items.size());
    if (index == -1) index = n - 1;
    if (index < 0 || index >= n) return kUiBadValue;
    RingItem &it = c->items[size_t(index)];
    // A string is refused by a numeric ring and a number by a String ring, before anything in the
    // item is changed.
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

// Removes a run of items; a negative or too large count means up to the end.
int DeleteRingItems(int panel, int control, int index, int count) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    int n = int(c->items.size());
    if (index < 0 || index >= n) return kUiBadValue;
    if (count < 0 || index + count > n) count = n - index;
    c->items.erase(c->items.begin() + index, c->items.begin() + index + count);
    n = int(c->items.size());
    // Keeps the selected item where possible. When 2 of 5 items are deleted from position 1, a
    // selection of 4 becomes 2. If the selected item itself goes, its place is taken by the one
    // that moves up to position 1, or by the last when none follows.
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
    // No selection is possible without items, so reading the value fails until one is added.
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
    // Gives -1 when nothing is selected.
    if (index) *index = c->index;
    return 0;
}

int SetRingIndex(int panel, int control, int index) {
    int st = 0;
    Control *c = ringOf(panel, control, &st);
    if (!c) return st;
    // A selection can be changed here but not removed, as -1 is refused too.
    if (index < 0 || index >= int(c->items.size())) return kUiBadValue;
    c->index = index;
    applyValue(c);
    return 0;
}

// Looks for a value without selecting it. The number is clamped like the stored ones, so 2.4 finds
// the item 2 in an Int ring; with duplicates the first position is returned.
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
    // Only a String ring has item strings to compare, so other types are refused instead of
    // reported as not found.
    if (c->type != UiDataType::String || !value) return kUiBadValue;
    for (size_t i = 0; i < c->items.size(); ++i)
        if (c->items[i].str == value) {
            if (index) *index = int(i);
            return 0;
        }
    return kUiNotFound;
}

// Finds one item, with -1 for the last. The pointer leads into the item vector, so it holds just
// until items are added or removed.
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
    // The number of items is unchanged, so applyValue rewrites this label alone and does not
    // rebuild the list.
    applyValue(c);
    return 0;
}

int GetRingItemValue(int panel, int control, int index, double *value) {
    int st = 0;
    Control *c = nullptr;
    RingItem *it = ringItem(panel, control, index, &st, &c);
    if (!it) return st;
    // The type of the ring decides which field of an item counts; reading a String item as a
    // number is refused, not answered with 0.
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
    // A Pointer ring returns the stored integer itself, since the double beside it holds just 53
    // bits exactly; for numeric rings the number is converted, and a fraction is cut off.
    if (value) *value = c->type == UiDataType::Pointer ? it->ptr : intptr_t(it->num);
    return 0;
}
