// Controls: the widget of each kind, the events of its widgets, and the model pushed to it.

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
#include <span>
#include <utility>

#include "platform/ui/ui_internal.h"

namespace uiimpl {

std::map<int, std::shared_ptr<UiKindOps>> &kindRegistry() {
    static std::map<int, std::shared_ptr<UiKindOps>> r;
    return r;
}

double coerced(const Control *c, double v) {
    v = c->clampToType(v);
    if (c->coerce && c->minV < c->maxV && !std::isnan(v)) v = std::clamp(v, c->minV, c->maxV);
    return v;
}

namespace {

Control *ctrlOf(const QWidget *w) {
    for (const QWidget *x = w; x; x = x->parentWidget()) {
        QVariant c = x->property("uiCtrl");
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

bool isIndicator(const Control *c) { return c->mode == UiCtrlMode::Indicator; }

// Number field with optional increment arrows; the value lives in the control's model.
class NumField : public QAbstractSpinBox {
public:
    explicit NumField(QWidget *parent) : QAbstractSpinBox(parent) {
        setAccelerated(true);
        // The spin box forgets the line edit's modified state when Enter is pressed (before it
        // says that editing finished), so the operator's typing is noted here as well.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { edited_ = true; });
        connect(this, &QAbstractSpinBox::editingFinished, this, [this] { commitText(); });
    }
    void show(const Control *c) {
        lineEdit()->setText(qs(formatNumber(c->num, c->type, c->format, c->precision)));
        lineEdit()->setModified(false);
        edited_ = false;
    }

protected:
    void stepBy(int steps) override {
        Control *c = ctrlOf(this);
        if (!c || isIndicator(c)) return;
        double v = coerced(c, c->num + steps * c->inc);
        if (c->minV < c->maxV) v = std::clamp(v, c->minV, c->maxV);
        if (v == c->num) return;
        c->num = v;
        show(c);
        int p = c->panel->handle, id = c->id;
        raiseEv(p, id, kEvValueChanged);
        raiseEv(p, id, kEvCommit);
    }
    StepEnabled stepEnabled() const override {
        Control *c = ctrlOf(this);
        if (!c || isIndicator(c) || !c->arrows) return StepNone;
        return StepUpEnabled | StepDownEnabled;
    }
    QValidator::State validate(QString &, int &) const override { return QValidator::Acceptable; }

private:
    bool edited_ = false;
    void commitText() {
        Control *c = ctrlOf(this);
        if (!c || c->updating || isIndicator(c) || !(edited_ || lineEdit()->isModified())) return;
        edited_ = false;
        double v;
        if (!parseNumber(ss(lineEdit()->text()), &v)) {
            show(c);  // a text that is no number leaves the value as it was
            return;
        }
        c->num = coerced(c, v);
        show(c);
        int p = c->panel->handle, id = c->id;
        raiseEv(p, id, kEvValueChanged);
        raiseEv(p, id, kEvCommit);
    }
};

class LedWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        Control *c = ctrlOf(this);
        if (!c) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        bool on = c->num != 0;
        QColor col = on ? (c->onColor == kUiDefaultColor ? QColor(0x00, 0xD0, 0x00) : uiColor(c->onColor))
                        : (c->offColor == kUiDefaultColor ? QColor(0x30, 0x50, 0x30) : uiColor(c->offColor));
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
    explicit SwitchWidget(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QSize sizeHint() const override { return {70, 24}; }

protected:
    void paintEvent(QPaintEvent *) override {
        Control *c = ctrlOf(this);
        if (!c) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        bool on = c->num == c->onValue;
        QFontMetrics fm(font());
        int offW = c->offText.empty() ? 0 : fm.horizontalAdvance(qs(c->offText)) + 4;
        int onW = c->onText.empty() ? 0 : fm.horizontalAdvance(qs(c->onText)) + 4;
        int trackW = std::max(width() - offW - onW, 16);
        QRect track(offW, (height() - 14) / 2, trackW, 14);
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(on ? QColor(0x50, 0x90, 0xD0) : QColor(0xC0, 0xC0, 0xC0));
        p.drawRoundedRect(track, 7, 7);
        int k = 12;
        QRect knob(on ? track.right() - k - 1 : track.left() + 2, track.top() + 1, k, k);
        p.setBrush(isEnabled() ? Qt::white : QColor(0xE0, 0xE0, 0xE0));
        p.drawEllipse(knob);
        p.setPen(c->textColor == kUiDefaultColor ? palette().color(QPalette::WindowText) : uiColor(c->textColor));
        if (offW) p.drawText(QRect(0, 0, offW, height()), Qt::AlignVCenter | Qt::AlignLeft, qs(c->offText));
        if (onW) p.drawText(QRect(width() - onW, 0, onW, height()), Qt::AlignVCenter | Qt::AlignRight, qs(c->onText));
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) flip();
    }
    void keyPressEvent(QKeyEvent *e) override {
        if (e->key() == Qt::Key_Space) flip();
        else QWidget::keyPressEvent(e);
    }

private:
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
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

class DecoWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        Control *c = ctrlOf(this);
        if (!c) return;
        QPainter p(this);
        QRect r = rect().adjusted(0, 0, -1, -1);
        if (c->backColor != kUiDefaultColor && c->backColor != kUiTransparent)
            p.fillRect(rect(), uiColor(c->backColor));
        QColor frame = c->frameColor == kUiDefaultColor ? QColor(0x80, 0x80, 0x80) : uiColor(c->frameColor);
        switch (c->decoStyle) {
            case UiDecoStyle::Line:
                p.setPen(frame);
                if (width() >= height()) p.drawLine(0, height() / 2, width(), height() / 2);
                else p.drawLine(width() / 2, 0, width() / 2, height());
                break;
            case UiDecoStyle::Raised:
            case UiDecoStyle::Recessed: {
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
        if (c->backColor != kUiDefaultColor && c->backColor != kUiTransparent)
            p.fillRect(rect(), uiColor(c->backColor));
        else if (c->kind == UiKind::Canvas) p.fillRect(rect(), Qt::white);
        if (!c->picture.isNull()) {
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
        QColor col = c && c->backColor != kUiDefaultColor ? uiColor(c->backColor) : QColor(0xA8, 0xA8, 0xA8);
        p.fillRect(rect(), col);
        p.setPen(col.darker(140));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void enterEvent(QEnterEvent *) override {
        Control *c = ctrlOf(this);
        setCursor(c && c->vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    }
    void mousePressEvent(QMouseEvent *e) override {
        Control *c = ctrlOf(this);
        if (!c || e->button() != Qt::LeftButton || isIndicator(c)) return;
        c->dragging = true;
        c->dragStart = e->globalPosition().toPoint();
        c->dragOrigin = QPoint(c->left, c->top);
        QPoint pp = uiToPanelPoint(this, e->position().toPoint());
        raiseEv(c->panel->handle, c->id, kEvDragStart, pp.y(), pp.x());
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        Control *c = ctrlOf(this);
        if (!c || !c->dragging) return;
        QPoint d = e->globalPosition().toPoint() - c->dragStart;
        if (c->vertical) c->left = c->dragOrigin.x() + d.x();
        else c->top = c->dragOrigin.y() + d.y();
        move(c->left, c->top);
        // the pointer from where the splitter lies now (the event's own point is from before the move)
        QPoint pp = uiToPanelPoint(this, mapFromGlobal(e->globalPosition().toPoint()));
        raiseEv(c->panel->handle, c->id, kEvDrag, pp.y(), pp.x());
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        Control *c = ctrlOf(this);
        if (!c || !c->dragging) return;
        c->dragging = false;
        QPoint pp = uiToPanelPoint(this, mapFromGlobal(e->globalPosition().toPoint()));
        int p = c->panel->handle, id = c->id;
        raiseEv(p, id, kEvDrop, pp.y(), pp.x());
        raiseEv(p, id, kEvCommit, pp.y(), pp.x());
    }
};

// Stands in for a kind whose layer has not registered it.
class Placeholder : public QFrame {
public:
    explicit Placeholder(QWidget *parent) : QFrame(parent) {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }
};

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
            if (k >= Qt::Key_F1 && k <= Qt::Key_F12) code = kKeyF1 + (k - Qt::Key_F1) * 0x100;
            else if (!e->text().isEmpty()) code = int(e->text().toUcs4().value(0));
            else code = k & 0xFFFF;
    }
    return code;
}

int modifierBits(Qt::KeyboardModifiers m) { return uiModifierBits(m); }

// Mouse, key and wheel events of every control's widgets go to its callback; a callback that
// returns non-zero swallows a key.
class CtrlFilter : public QObject {
public:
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
                if (me->button() != Qt::LeftButton && !right) return false;
                int event = ev->type() == QEvent::MouseButtonPress ? (right ? kEvRightClick : kEvLeftClick)
                            : ev->type() == QEvent::MouseButtonDblClick
                                ? (right ? kEvRightDoubleClick : kEvLeftDoubleClick)
                                : (right ? kEvRightClickUp : kEvLeftClickUp);
                int d1, d2;
                if (c->kind == UiKind::Table) {
                    tableCellFromWidgetPoint(c, w, me->position().toPoint(), &d1, &d2);
                } else {
                    QPoint pp = uiToPanelPoint(w, me->position().toPoint());
                    d1 = pp.y();
                    d2 = pp.x();
                }
                // with its own menu switched off, a table leaves right clicks to the callback alone
                bool swallowRight = right && c->kind == UiKind::Table && !c->enableTableMenu;
                UiEventModifiers held(modifierBits(me->modifiers()));
                int r = callCtrl(c, event, d1, d2);  // c may be gone from here on
                return right && (swallowRight || r != 0);
            }
            case QEvent::KeyPress: {
                Control *c = ctrlOf(w);
                if (!c) return false;
                auto *ke = static_cast<QKeyEvent *>(ev);
                UiEventModifiers held(modifierBits(ke->modifiers()));
                return callCtrl(c, kEvKeyPress, keyCode(ke), modifierBits(ke->modifiers())) != 0;
            }
            case QEvent::Wheel: {
                Control *c = ctrlOf(w);
                if (!c) return false;
                auto *we = static_cast<QWheelEvent *>(ev);
                int dy = we->angleDelta().y();
                if (dy == 0) return false;
                return callCtrl(c, kEvMouseWheel, dy > 0 ? 1 : -1, std::max(1, std::abs(dy) / 120)) != 0;
            }
            default: return false;
        }
    }
};

CtrlFilter *filter() {
    static CtrlFilter *f = new CtrlFilter;
    return f;
}

// Sets colour roles of a widget in one palette change (kUiDefaultColor: the application's colour
// of the role), and makes no change when the widget's palette has them already: a new palette
// resolves and spreads through the widget's children, which is much of a window's construction.
// A control's own colour holds while it is usable; dimmed, it looks dimmed as any other.
template <class Roles>
void setRoleList(QWidget *w, const Roles &roles) {
    const QPalette &current = w->palette();
    QPalette pal = current;
    const QPalette &app = QApplication::palette();
    for (const auto &[role, rgb] : roles) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            pal.setColor(group, role, rgb == kUiDefaultColor ? app.color(group, role) : uiColor(rgb));
        pal.setColor(QPalette::Disabled, role, app.color(QPalette::Disabled, role));
    }
    // Unchanged colours and roles leave the copy shared with the widget's palette.
    if (pal.isCopyOf(current)) return;
    if (pal.resolveMask() == current.resolveMask() && pal == current) return;
    w->setPalette(pal);
}

void setRole(QWidget *w, QPalette::ColorRole role, int rgb) {
    const std::pair<QPalette::ColorRole, int> one[1] = {{role, rgb}};
    setRoleList(w, one);
}

QString buttonText(const Control *c) {
    if (c->kind == UiKind::ToggleButton && (!c->onText.empty() || !c->offText.empty()))
        return qs(c->num == c->onValue ? c->onText : c->offText);
    return qs(c->labelText);
}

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
QLabel *readout(Control *c) { return c->w ? c->w->findChild<QLabel *>("readout") : nullptr; }

constexpr int kSlideSteps = 1000;

int toSteps(const Control *c, double v) {
    if (!(c->minV < c->maxV) || std::isnan(v)) return 0;
    return int(std::lround((std::clamp(v, c->minV, c->maxV) - c->minV) / (c->maxV - c->minV) * kSlideSteps));
}
double fromSteps(const Control *c, int s) {
    if (!(c->minV < c->maxV)) return c->num;
    double v = c->minV + (c->maxV - c->minV) * s / kSlideSteps;
    if (c->inc > 0) v = c->minV + std::round((v - c->minV) / c->inc) * c->inc;
    return c->clampToType(std::clamp(v, c->minV, c->maxV));
}

void connectSlider(Control *c, QAbstractSlider *s) {
    int panel = c->panel->handle, id = c->id;
    QObject::connect(s, &QAbstractSlider::valueChanged, s, [panel, id, s](int v) {
        Control *c = findCtrl(panel, id);
        if (!c || c->updating) return;
        if (c->kind == UiKind::RingSlide) {
            c->index = v;
        } else {
            c->num = fromSteps(c, v);
        }
        applyValue(c);
        raiseEv(panel, id, kEvValueChanged);
        if (!s->isSliderDown()) raiseEv(panel, id, kEvCommit);
    });
    QObject::connect(s, &QAbstractSlider::sliderReleased, s, [panel, id] { raiseEv(panel, id, kEvCommit); });
}

// A knob: a dial over min..max whose every notch (an arrow key, a wheel notch, a drag through one
// notch's angle) moves the value by one increment. Each notch that changes the value raises
// value changed; the turn ends with one commit when it changed anything. Page keys turn ten
// notches, one after the other.
class KnobDial : public QDial {
public:
    explicit KnobDial(QWidget *parent) : QDial(parent) {
        setNotchesVisible(true);
        setWrapping(false);
        setRange(0, kSlideSteps);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent *e) override {
        int notches = 0;
        switch (e->key()) {
            case Qt::Key_Up:
            case Qt::Key_Right: notches = 1; break;
            case Qt::Key_Down:
            case Qt::Key_Left: notches = -1; break;
            case Qt::Key_PageUp: notches = kPageNotches; break;
            case Qt::Key_PageDown: notches = -kPageNotches; break;
            default: QWidget::keyPressEvent(e); return;
        }
        e->accept();
        if (Turn(notches)) Commit();
    }
    void wheelEvent(QWheelEvent *e) override {
        e->accept();
        wheel_ += e->angleDelta().y();
        const int notches = wheel_ / 120;
        wheel_ -= notches * 120;
        if (notches != 0 && Turn(notches)) Commit();
    }
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton) {
            e->ignore();
            return;
        }
        e->accept();
        setFocus(Qt::MouseFocusReason);
        dragging_ = true;
        turned_ = false;
        angle_ = AngleAt(e->position());
        travel_ = 0.0;
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        if (!dragging_) return;
        e->accept();
        const double a = AngleAt(e->position());
        double d = a - angle_;
        if (d > 180.0) d -= 360.0;
        if (d < -180.0) d += 360.0;
        angle_ = a;
        travel_ += d;
        const double notch = NotchAngle();
        const int notches = int(travel_ / notch);
        if (notches == 0) return;
        travel_ -= notches * notch;
        if (Turn(notches)) turned_ = true;
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        e->accept();
        if (!dragging_) return;
        dragging_ = false;
        if (turned_) Commit();
    }

private:
    static constexpr int kPageNotches = 10;
    static constexpr double kDialSweep = 300.0;  // degrees from min to max
    static constexpr double kSmallestNotch = 4.0;

    // Degrees clockwise (the screen's y axis points down).
    double AngleAt(const QPointF &p) const {
        return std::atan2(p.y() - height() / 2.0, p.x() - width() / 2.0) * 180.0 / 3.14159265358979323846;
    }
    // One increment's share of the dial's sweep, never so small that a drag races away.
    double NotchAngle() const {
        const Control *c = ctrlOf(this);
        if (!c || !(c->inc > 0) || !(c->minV < c->maxV)) return kSmallestNotch;
        return std::max(kSmallestNotch, kDialSweep * c->inc / (c->maxV - c->minV));
    }
    // Moves the value notch by notch; false when no notch changed it.
    bool Turn(int notches) {
        Control *c = ctrlOf(this);
        if (!c || isIndicator(c) || c->dimmed) return false;
        const int panel = c->panel->handle, id = c->id;
        const int sign = notches > 0 ? 1 : -1;
        bool changed = false;
        for (int i = 0; i < std::abs(notches); ++i) {
            c = findCtrl(panel, id);  // a callback may have discarded it
            if (!c) break;
            double v = coerced(c, c->num + sign * c->inc);
            if (c->minV < c->maxV) v = std::clamp(v, c->minV, c->maxV);
            if (v == c->num || std::isnan(v)) break;
            c->num = v;
            applyValue(c);
            changed = true;
            raiseEv(panel, id, kEvValueChanged);
        }
        return changed;
    }
    void Commit() {
        if (Control *c = ctrlOf(this)) raiseEv(c->panel->handle, c->id, kEvCommit);
    }

    bool dragging_ = false, turned_ = false;
    double angle_ = 0.0, travel_ = 0.0;
    int wheel_ = 0;
};

}  // namespace

QWidget *makeWidget(Control *c, QWidget *parent) {
    int panel = c->panel->handle, id = c->id;
    switch (c->kind) {
        case UiKind::Numeric: return new NumField(parent);
        case UiKind::CommandButton: {
            auto *b = new QPushButton(parent);
            QObject::connect(b, &QPushButton::clicked, b, [panel, id] { raiseEv(panel, id, kEvCommit); });
            return b;
        }
        case UiKind::ToggleButton: {
            auto *b = new QPushButton(parent);
            b->setCheckable(true);
            QObject::connect(b, &QPushButton::toggled, b, [panel, id](bool on) {
                Control *c = findCtrl(panel, id);
                if (!c || c->updating) return;
                c->num = on ? c->onValue : c->offValue;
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
            auto *box = new QWidget(parent);
            QAbstractSlider *s;
            if (c->kind == UiKind::Knob) {
                s = new KnobDial(box);
            } else {
                bool vert = c->kind == UiKind::Slide && c->vertical;
                auto *sl = new QSlider(vert ? Qt::Vertical : Qt::Horizontal, box);
                sl->setTickPosition(c->kind == UiKind::RingSlide ? QSlider::TicksBelow : QSlider::NoTicks);
                s = sl;
            }
            auto *ro = new QLabel(box);
            ro->setObjectName("readout");
            ro->setAlignment(Qt::AlignCenter);
            QBoxLayout *lay = (c->kind == UiKind::Slide && c->vertical)
                                  ? static_cast<QBoxLayout *>(new QHBoxLayout(box))
                                  : new QVBoxLayout(box);
            lay->setContentsMargins(0, 0, 0, 0);
            lay->setSpacing(1);
            lay->addWidget(s, 1);
            lay->addWidget(ro, 0);
            if (c->kind != UiKind::Knob) connectSlider(c, s);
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
            auto *w = new QWidget(parent);
            auto *t = new QTimer(w);
            c->timer = t;
            QObject::connect(t, &QTimer::timeout, t, [panel, id] { raiseEv(panel, id, kEvTimerTick); });
            return w;
        }
        default: return new Placeholder(parent);
    }
}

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
    for (int i = 0; i < d->itemCount && d->items; ++i) {
        RingItem it;
        it.label = d->items[i].label ? d->items[i].label : "";
        it.num = d->items[i].value;
        it.str = d->items[i].svalue ? d->items[i].svalue : "";
        it.ptr = intptr_t(d->items[i].value);
        c->items.push_back(it);
    }
    if (c->kind == UiKind::Ring || c->kind == UiKind::RingSlide) {
        int idx = c->items.empty() ? -1 : 0;
        if (d->useIndex) {
            idx = int(d->defaultValue);
        } else if (c->type == UiDataType::String && d->defaultText) {
            for (size_t i = 0; i < c->items.size(); ++i)
                if (c->items[i].str == d->defaultText) {
                    idx = int(i);
                    break;
                }
        } else {
            for (size_t i = 0; i < c->items.size(); ++i)
                if (c->items[i].num == d->defaultValue) {
                    idx = int(i);
                    break;
                }
        }
        if (idx >= int(c->items.size())) idx = c->items.empty() ? -1 : 0;
        c->index = c->defIndex = idx;
    } else if (c->kind == UiKind::ToggleButton || c->kind == UiKind::BinarySwitch ||
               (c->kind == UiKind::PictureButton && c->toggle)) {
        c->num = c->defNum = d->defaultValue == c->onValue ? c->onValue : c->offValue;
    } else {
        c->num = c->defNum = c->clampToType(d->defaultValue);
    }
    c->text = c->defText = d->defaultText ? d->defaultText : "";
}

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

bool Control::isStringValued() const {
    return kind == UiKind::TextMessage || kind == UiKind::String || kind == UiKind::TextBox;
}

const UiKindOps *registeredKind(UiKind kind) {
    auto it = kindRegistry().find(int(kind));
    return it == kindRegistry().end() ? nullptr : it->second.get();
}

void installCtrlFilter(Control *, QWidget *w) {
    w->installEventFilter(filter());
    for (QWidget *ch : w->findChildren<QWidget *>()) ch->installEventFilter(filter());
}

bool hasLabelKind(const Control *c) { return c->kind != UiKind::Timer && c->kind != UiKind::Splitter; }

QLabel *ensureLabel(Control *c) {
    if (c->label || !hasLabelKind(c) || !c->panel || !c->panel->client) return c->label;
    QWidget *parent = c->panel->client;
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // A text message's label takes the mouse as it always did; the others let it through.
    if (c->kind != UiKind::TextMessage) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stacked where it would lie had it been made with the control: right above the control's widget.
    const QObjectList &siblings = parent->children();
    const qsizetype at = c->w ? siblings.indexOf(c->w.data()) : -1;
    if (at >= 0)
        for (qsizetype i = at + 1; i < siblings.size(); ++i)
            if (auto *above = qobject_cast<QWidget *>(siblings[i]); above && above != label) {
                label->stackUnder(above);
                break;
            }
    c->label = label;
    return label;
}

void placeLabel(Control *c) {
    if (!c->label) return;
    bool show = c->visible && c->labelVisible && !c->labelOnFace && !c->labelText.empty();
    c->label->setText(qs(c->labelText));
    c->label->adjustSize();
    int lw = c->label->width(), lh = c->label->height();
    int x = c->left, y = c->top - lh - 1;
    switch (c->labelPos) {
        case UiLabelPos::Left:
            x = c->left - lw - 4;
            y = c->top + (c->height - lh) / 2;
            break;
        case UiLabelPos::Right:
            x = c->left + c->width + 4;
            y = c->top + (c->height - lh) / 2;
            break;
        case UiLabelPos::None: show = false; break;
        default: break;
    }
    c->label->move(x, y);
    c->label->setVisible(show);
}

void applyValue(Control *c) {
    if (!c->w) return;
    ++c->updating;
    QWidget *w = c->w;
    switch (c->kind) {
        case UiKind::Numeric: static_cast<NumField *>(w)->show(c); break;
        case UiKind::ToggleButton: {
            auto *b = static_cast<QPushButton *>(w);
            QSignalBlocker block(b);
            b->setChecked(c->num == c->onValue);
            b->setText(buttonText(c));
            setRole(b, QPalette::Button,
                    c->num == c->onValue && c->onColor != kUiDefaultColor    ? c->onColor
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
                c->width = l->sizeHint().width();
                c->height = std::max(c->height, l->sizeHint().height());
                l->resize(c->width, c->height);
            }
            break;
        }
        case UiKind::String: {
            auto *e = static_cast<QLineEdit *>(w);
            if (ss(e->text()) != c->text) e->setText(qs(c->text));
            break;
        }
        case UiKind::Ring: {
            auto *b = static_cast<QComboBox *>(w);
            QSignalBlocker block(b);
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
            s->setRange(0, std::max(int(c->items.size()) - 1, 0));
            s->setValue(std::max(c->index, 0));
            if (QLabel *r = readout(c))
                r->setText(c->index >= 0 && c->index < int(c->items.size()) ? qs(c->items[size_t(c->index)].label)
                                                                            : "");
            break;
        }
        case UiKind::Slide:
        case UiKind::Knob: {
            auto *s = c->w->findChild<QAbstractSlider *>();
            QSignalBlocker block(s);
            s->setRange(0, kSlideSteps);
            s->setValue(toSteps(c, c->num));
            if (QLabel *r = readout(c)) {
                r->setText(qs(formatNumber(c->num, c->type, c->format, c->precision)));
                r->setVisible(c->kind == UiKind::Slide || c->showReadout);
            }
            break;
        }
        case UiKind::Led:
        case UiKind::BinarySwitch:
        case UiKind::ColorNumeric: w->update(); break;
        case UiKind::Table:
        case UiKind::Tree:
        case UiKind::TextBox:
        case UiKind::Tab: listSetValue(c, UiValue()); break;
        default: break;
    }
    --c->updating;
}

// A slide's fill colour, as a style sheet of its slider. A new style sheet polishes the slider
// again: it is set when it changes, and on a hidden control once the control is shown.
void applySlideFill(Control *c) {
    if (c->kind != UiKind::Slide || !c->visible) return;
    QSlider *s = c->w->findChild<QSlider *>();
    if (!s) return;
    const QString col = c->fillColor == kUiDefaultColor ? QString() : uiColor(c->fillColor).name();
    const QString sheet = col.isEmpty() ? QString()
                          : c->vertical ? QString("QSlider::add-page:vertical { background: %1; }").arg(col)
                                        : QString("QSlider::sub-page:horizontal { background: %1; }").arg(col);
    if (s->styleSheet() != sheet) s->setStyleSheet(sheet);
}

void applyPlacement(Control *c) {
    if (!c->w) return;
    ++c->updating;
    const QSize nat = naturalSize(c->kind);
    if (c->width <= 0 && !c->autoWidth) c->width = nat.width();
    if (c->height <= 0) c->height = nat.height();
    c->w->setGeometry(c->left, c->top, std::max(c->width, 1), std::max(c->height, 1));
    applySlideFill(c);
    c->w->setVisible(c->visible && c->panel->client);
    --c->updating;
    placeLabel(c);
}

void applyCtrl(Control *c) {
    if (!c->w) return;
    QWidget *w = c->w;
    ++c->updating;
    QSize nat = naturalSize(c->kind);
    if (c->width <= 0 && !c->autoWidth) c->width = nat.width();
    if (c->height <= 0) c->height = nat.height();
    w->setGeometry(c->left, c->top, std::max(c->width, 1), std::max(c->height, 1));
    QFont f = uiDefaultFont(c->textSize);
    if (!c->font.empty()) f.setFamily(qs(c->font));
    f.setBold(c->bold);
    // A font the widget shows already (most take the panel's) is not set: a new font spreads
    // through the widget's children and lays them out again.
    if (!(w->font() == f)) w->setFont(f);
    // Every colour role of the control in one palette change.
    std::pair<QPalette::ColorRole, int> roles[5] = {
        {QPalette::WindowText, c->textColor}, {QPalette::Text, c->textColor}, {QPalette::ButtonText, c->textColor}};
    size_t count = 3;
    if (c->kind == UiKind::String || c->kind == UiKind::Numeric || c->kind == UiKind::TextBox ||
        c->kind == UiKind::Ring)
        roles[count++] = {QPalette::Base, c->backColor};
    if (c->kind == UiKind::TextMessage) {
        w->setAutoFillBackground(c->backColor != kUiDefaultColor && c->backColor != kUiTransparent);
        roles[count++] = {QPalette::Window, c->backColor == kUiTransparent ? kUiDefaultColor : c->backColor};
    }
    if (c->kind == UiKind::CommandButton || c->kind == UiKind::PictureButton)
        roles[count++] = {QPalette::Button, c->buttonColor};
    setRoleList(w, std::span<const std::pair<QPalette::ColorRole, int>>(roles, count));
    // A tool tip set again would be announced to the widget again.
    if (const QString tip = qs(c->tooltip); w->toolTip() != tip) w->setToolTip(tip);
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
        case UiKind::CommandButton: static_cast<QPushButton *>(w)->setText(qs(c->labelText)); break;
        case UiKind::PictureButton: {
            auto *b = static_cast<QToolButton *>(w);
            b->setCheckable(c->toggle);
            b->setText(qs(c->labelText));
            // The icon only when its picture changes: a new icon lays the button out again.
            const qint64 key = c->picture.isNull() ? 0 : c->picture.cacheKey();
            if (c->iconKey != key) {
                b->setIcon(c->picture.isNull() ? QIcon() : QIcon(c->picture));
                c->iconKey = key;
            }
            int textH = c->labelText.empty() ? 0 : b->fontMetrics().height();
            int s = std::max(std::min(c->width, c->height - textH) - 6, 8);
            b->setIconSize(QSize(s, s));
            b->setToolButtonStyle(c->picture.isNull()    ? Qt::ToolButtonTextOnly
                                  : c->labelText.empty() ? Qt::ToolButtonIconOnly
                                                         : Qt::ToolButtonTextUnderIcon);
            break;
        }
        case UiKind::Boolean:
            static_cast<QCheckBox *>(w)->setText(c->labelOnFace ? qs(c->labelText) : QString());
            break;
        case UiKind::String: static_cast<QLineEdit *>(w)->setReadOnly(ind); break;
        case UiKind::TextMessage: static_cast<QLabel *>(w)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
        case UiKind::Slide: {
            auto *s = w->findChild<QSlider *>();
            s->setEnabled(!ind);
            applySlideFill(c);
            break;
        }
        case UiKind::Knob:
        case UiKind::RingSlide: w->findChild<QAbstractSlider *>()->setEnabled(!ind); break;
        case UiKind::Ring: w->setEnabled(!c->dimmed && !ind); break;
        case UiKind::Timer:
            w->hide();
            if (c->timer) {
                c->timer->setInterval(int(std::max(c->interval, 0.001) * 1000));
                if (c->timerEnabled && c->interval > 0) c->timer->start();
                else c->timer->stop();
            }
            break;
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
        QFont lf = uiDefaultFont(c->desc && c->desc->labelSize > 0 ? c->desc->labelSize : 0);
        lf.setBold(c->desc && c->desc->labelBold);
        if (!(c->label->font() == lf)) c->label->setFont(lf);
        setRole(c->label, QPalette::WindowText, c->labelColor);
        c->label->setEnabled(!c->dimmed);
    }
    --c->updating;
    applyValue(c);
    placeLabel(c);
}

}  // namespace uiimpl
