#include "platform/scrollbar/scrollbar_widget.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "platform/scrollbar/scrollbar.h"

ScrollBarWidget::ScrollBarWidget(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent) {
    if (orientation == Qt::Vertical) resize(kScrollBarThickness, 100);
    else resize(100, kScrollBarThickness);
    setFocusPolicy(Qt::NoFocus);
    Apply();
    connect(this, &QAbstractSlider::actionTriggered, this, &ScrollBarWidget::OnAction);
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        if (sink_) sink_(kEvScrollBarMoved, value(), kScrollByDrag);
    });
}

// With maximum 1000 and visible part 200 the range is 0 to 800, a page 200 and a step 20. A
// visible part of 5 would give step 0, hence the lower bound of 1. Signals are blocked because
// setRange may pull the value in, and the earlier blocking state is then restored.
void ScrollBarWidget::Apply() {
    // the position keeps the visible part inside the maximum
    const int top = std::max(0, maximum_ - visible_);
    const bool blocked = blockSignals(true);
    setRange(0, top);
    setPageStep(std::max(1, visible_));
    setSingleStep(std::max(1, visible_ / 10));
    blockSignals(blocked);
}

void ScrollBarWidget::SetMaximum(int maximum) {
    maximum_ = std::max(0, maximum);
    Apply();
}

void ScrollBarWidget::SetVisiblePart(int visible) {
    visible_ = std::max(0, visible);
    Apply();
}

void ScrollBarWidget::SetPosition(int position) {
    const bool blocked = blockSignals(true);
    // maximum() is Qt's upper end, already less the visible part, not maximum_.
    setValue(std::clamp(position, 0, maximum()));
    blockSignals(blocked);
}

void ScrollBarWidget::SetLength(int pixels) {
    pixels = std::max(1, pixels);
    if (orientation() == Qt::Vertical) resize(kScrollBarThickness, pixels);
    else resize(pixels, kScrollBarThickness);
}

void ScrollBarWidget::OnAction(int action) {
    if (!sink_) return;
    // the slider position already holds the new place; the value follows after this signal
    const int position = sliderPosition();
    switch (action) {
        case SliderSingleStepAdd:
        case SliderSingleStepSub: sink_(kEvScrollBarMoved, position, kScrollByStep); break;
        case SliderPageStepAdd:
        case SliderPageStepSub: sink_(kEvScrollBarMoved, position, kScrollByPage); break;
        case SliderMove: sink_(kEvScrollBarMoving, position, kScrollByDrag); break;
        default: break;
    }
}

QRect ScrollBarWidget::SliderRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

int ScrollBarWidget::Ends() const { return (value() <= minimum() ? 1 : 0) | (value() >= maximum() ? 2 : 0); }

void ScrollBarWidget::sliderChange(SliderChange change) {
    // While the position stays off both ends or at the same one, a new position, range or step
    // changes the bar only where the slider was drawn and where it now lies: only that is painted
    // again, and nothing when the slider moves by less than a pixel (most steps on a long record).
    if (paintedEnds_ >= 0 && Ends() == paintedEnds_) {
        const QRect slider = SliderRect();
        if (slider != paintedSlider_) update(slider.united(paintedSlider_).adjusted(-2, -2, 2, 2));
        return;
    }
    QScrollBar::sliderChange(change);
}

void ScrollBarWidget::SetPaintFromPictures(bool on) {
    fromPictures_ = on;
    pictures_.Clear();
    update();
}

ScrollBarPictures::Painted ScrollBarWidget::PaintFromPictures(QPaintEvent *event) {
    using Painted = ScrollBarPictures::Painted;
    if (!fromPictures_ || hovered_ || pressed_ || devicePixelRatioF() != 1.0) return Painted::ByStyle;
    // what the toolkit's own paint hands to the style, with no part active
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Sunken)) return Painted::ByStyle;
    // bars that fade in and out, and bars of a scroll area (the style looks at its colours)
    if (style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, this)) return Painted::ByStyle;
    if (parent() && qobject_cast<const QAbstractScrollArea *>(parent()->parent())) return Painted::ByStyle;
    return pictures_.Paint(this, option, event->rect());
}

void ScrollBarWidget::paintEvent(QPaintEvent *event) {
    lastPaint_ = PaintFromPictures(event);
    if (lastPaint_ == ScrollBarPictures::Painted::ByStyle) QScrollBar::paintEvent(event);
    paintedSlider_ = SliderRect();
    paintedEnds_ = Ends();
}

void ScrollBarWidget::changeEvent(QEvent *e) {
    switch (e->type()) {
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange: pictures_.Clear(); break;
        default: break;
    }
    QScrollBar::changeEvent(e);
}

bool ScrollBarWidget::event(QEvent *e) {
    // A callback of the bar's own press, move or key may lay the graph out anew and discard the
    // bar, and a redraw in it lets the toolkit carry out that deletion: it waits until the bar
    // has left the handling of its event.
    if (e->type() == QEvent::DeferredDelete) {
        if (handling_ == 0) return QScrollBar::event(e);  // deletes the bar
        deletePending_ = true;
        return true;
    }
    switch (e->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove: hovered_ = true; break;
        case QEvent::HoverLeave: hovered_ = false; break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(e)->button() != Qt::RightButton) pressed_ = true;
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(e)->buttons() == Qt::NoButton) pressed_ = false;
            break;
        case QEvent::Hide: pressed_ = false; break;
        default: break;
    }
    QPointer<ScrollBarWidget> alive(this);
    ++handling_;
    const bool handled = QScrollBar::event(e);
    if (!alive) return handled;
    if (--handling_ == 0 && deletePending_) {
        deletePending_ = false;
        deleteLater();
    }
    return handled;
}
