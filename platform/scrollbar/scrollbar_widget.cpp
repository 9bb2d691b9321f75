#include "platform/scrollbar/scrollbar_widget.h"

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
