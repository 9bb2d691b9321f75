#include "platform/scrollbar/scrollbar_pictures.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>

namespace {

// The style draws on pictures with an alpha channel, to tell whether it left any pixel
// see-through; opaque pictures are kept without one, which lets the painter copy them straight
// into the window's buffer.
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
constexpr QImage::Format kKept = QImage::Format_RGB32;
constexpr std::size_t kLooks = 2;   // e.g. the bar in an active and in an inactive window
constexpr std::size_t kWholes = 4;  // e.g. the slider at the start and at the end, before and after a zoom
constexpr int kMaxMargin = 6;

bool Horizontal(const QStyleOptionSlider &o) { return o.orientation == Qt::Horizontal; }
int Lines(const QImage &image, bool horizontal) { return horizontal ? image.width() : image.height(); }
int First(const QRect &r, bool horizontal) { return horizontal ? r.left() : r.top(); }
int Last(const QRect &r, bool horizontal) { return horizontal ? r.right() : r.bottom(); }

const QRgb *Row(const QImage &image, int y) { return reinterpret_cast<const QRgb *>(image.constScanLine(y)); }

// Whether line i along the bar in picture a is line j of picture b (a line runs across the bar).
bool SameLine(const QImage &a, int i, const QImage &b, int j, bool horizontal) {
    if (!horizontal) return std::memcmp(a.constScanLine(i), b.constScanLine(j), std::size_t(a.width()) * 4) == 0;
    for (int y = 0; y < a.height(); ++y)
        if (Row(a, y)[i] != Row(b, y)[j]) return false;
    return true;
}

bool Opaque(const QImage &image) {
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = Row(image, y);
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255) return false;
    }
    return true;
}

// What the style draws of the bar, on a picture of the bar's size, with the painter set up as a
// widget's own painter starts.
QImage Draw(const QStyleOptionSlider &option, QStyle::SubControls controls, const QWidget *widget) {
    QImage image(option.rect.size(), kFormat);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setLayoutDirection(widget->layoutDirection());
    painter.setPen(widget->palette().color(widget->foregroundRole()));
    painter.setBackground(widget->palette().brush(widget->backgroundRole()));
    painter.setFont(widget->font());
    QStyleOptionSlider o(option);
    o.subControls = controls;
    widget->style()->drawComplexControl(QStyle::CC_ScrollBar, &o, &painter, widget);
    return image;
}

QRect SliderOf(const QStyleOptionSlider &option, const QWidget *widget) {
    return widget->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, widget);
}

// The bar of `option` with its range 0 .. maximum, a page of `page` and the slider at `position`.
QStyleOptionSlider Placed(const QStyleOptionSlider &option, int maximum, int page, int position) {
    QStyleOptionSlider o(option);
    o.minimum = 0;
    o.maximum = maximum;
    o.pageStep = page;
    o.singleStep = 1;
    o.sliderPosition = o.sliderValue = position;
    return o;
}

}  // namespace

ScrollBarPictures::Pictures &ScrollBarPictures::For(const QStyleOptionSlider &option, const QWidget *widget) {
    const Look look{option.rect.size(),        option.state,   option.direction, option.orientation, option.upsideDown,
                    option.palette.cacheKey(), widget->style()};
    ++clock_;
    for (Pictures &p : looks_)
        if (p.look == look) {
            p.used = clock_;
            return p;
        }
    if (looks_.size() >= kLooks)
        looks_.erase(std::min_element(looks_.begin(), looks_.end(),
                                      [](const Pictures &a, const Pictures &b) { return a.used < b.used; }));
    Pictures &p = looks_.emplace_back();
    p.look = look;
    p.used = clock_;
    return p;
}

void ScrollBarPictures::Prepare(Pictures &p, const QStyleOptionSlider &option, const QWidget *widget) {
    const bool h = Horizontal(option);
    p.groove =
        Draw(option, QStyle::SubControls(QStyle::SC_All) & ~QStyle::SubControls(QStyle::SC_ScrollBarSlider), widget);
    const QStyleOptionSlider reference = Placed(option, 2, 2, 1);  // half the groove, in its middle
    p.referenceSlider = SliderOf(reference, widget);
    p.reference = Draw(reference, QStyle::SC_All, widget);
    p.opaque = Opaque(p.groove) && Opaque(p.reference);
    if (!p.opaque) return;
    p.groove.reinterpretAsFormat(kKept);
    p.reference.reinterpretAsFormat(kKept);
    const int n = Lines(p.groove, h);
    const int s0 = First(p.referenceSlider, h), e0 = Last(p.referenceSlider, h), mid = (s0 + e0) / 2;
    if (s0 < 0 || e0 >= n || e0 - s0 < 8) return;
    // the groove's lines alike its middle one
    int from = mid, to = mid;
    while (from > 0 && SameLine(p.groove, from - 1, p.groove, mid, h)) --from;
    while (to + 1 < n && SameLine(p.groove, to + 1, p.groove, mid, h)) ++to;
    // the lines the slider changes
    int changedFrom = n, changedTo = -1;
    for (int i = 0; i < n; ++i)
        if (!SameLine(p.reference, i, p.groove, i, h)) {
            changedFrom = std::min(changedFrom, i);
            changedTo = i;
        }
    if (changedTo < 0) return;
    // The least margin that covers every changed line outside the slider and every line inside it
    // unlike its middle one.
    for (int k = 1; k <= kMaxMargin && !p.composable; ++k) {
        if (s0 - k < from || e0 + k > to || e0 - s0 + 1 < 2 * k + 3) break;
        if (changedFrom < s0 - k || changedTo > e0 + k) continue;
        bool alike = true;
        for (int i = s0 + k + 1; i < e0 - k && alike; ++i) alike = SameLine(p.reference, i, p.reference, mid, h);
        if (!alike) continue;
        p.margin = k;
        p.composable = true;
    }
    if (!p.composable) return;
    p.alikeFrom = from;
    p.alikeTo = to;
    p.body = QImage(p.groove.size(), kKept);
    for (int y = 0; y < p.body.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(p.body.scanLine(y));
        if (h) std::fill(row, row + p.body.width(), Row(p.reference, y)[mid]);
        else std::memcpy(row, p.reference.constScanLine(mid), std::size_t(p.body.width()) * 4);
    }
    // A slider of another length at another place, put together, must be what the style draws.
    const QStyleOptionSlider other = Placed(option, 6, 2, 2);  // a quarter of the groove, a third along
    const QRect otherSlider = SliderOf(other, widget);
    if (otherSlider == p.referenceSlider || !Composes(p, otherSlider)) {
        p.composable = false;
        return;
    }
    QImage made(p.groove.size(), kFormat);
    {
        QPainter painter(&made);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        Compose(painter, p, otherSlider, made.rect());
    }
    p.composable = made == Draw(other, QStyle::SC_All, widget);
}

bool ScrollBarPictures::Composes(const Pictures &p, const QRect &slider) const {
    if (!p.composable) return false;
    const bool h = p.look.orientation == Qt::Horizontal;
    const QRect &r = p.referenceSlider;
    // across the bar, the slider lies where the reference one does
    if (h ? slider.top() != r.top() || slider.bottom() != r.bottom()
          : slider.left() != r.left() || slider.right() != r.right())
        return false;
    const int s = First(slider, h), e = Last(slider, h), k = p.margin;
    return e - s + 1 >= 2 * k + 2 && s - k >= p.alikeFrom && e + k <= p.alikeTo;
}

void ScrollBarPictures::Compose(QPainter &painter, const Pictures &p, const QRect &slider, const QRect &dirty) const {
    const bool h = p.look.orientation == Qt::Horizontal;
    const int k = p.margin, s = First(slider, h), e = Last(slider, h);
    const int s0 = First(p.referenceSlider, h), e0 = Last(p.referenceSlider, h);
    painter.drawImage(dirty.topLeft(), p.groove, dirty);
    // lines from .. to of the bar, taken from `source` starting at its line `at`
    auto piece = [&](int from, int to, const QImage &source, int at) {
        if (to < from) return;
        const QRect lines =
            h ? QRect(from, 0, to - from + 1, p.groove.height()) : QRect(0, from, p.groove.width(), to - from + 1);
        const QRect target = lines & dirty;
        if (target.isEmpty()) return;
        painter.drawImage(target.topLeft(), source, target.translated(h ? QPoint(at - from, 0) : QPoint(0, at - from)));
    };
    piece(s - k, s + k, p.reference, s0 - k);
    piece(s + k + 1, e - k - 1, p.body, s + k + 1);
    piece(e - k, e + k, p.reference, e0 - k);
}

ScrollBarPictures::Painted ScrollBarPictures::Paint(QWidget *widget, const QStyleOptionSlider &option,
                                                    const QRect &dirty) {
    if (option.rect.topLeft() != QPoint(0, 0) || option.rect.isEmpty()) return Painted::ByStyle;
    Pictures &p = For(option, widget);
    if (!p.prepared) {
        if (++p.paints < 2) return Painted::ByStyle;
        Prepare(p, option, widget);
        p.prepared = true;
    }
    if (!p.opaque) return Painted::ByStyle;
    const QRect slider = SliderOf(option, widget);
    const QRect area = dirty & option.rect;
    if (Composes(p, slider)) {
        QPainter painter(widget);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        Compose(painter, p, slider, area);
        return Painted::FromPieces;
    }
    auto found = std::find_if(p.wholes.begin(), p.wholes.end(), [&](const Whole &w) { return w.slider == slider; });
    if (found == p.wholes.end()) {
        QImage picture = Draw(option, QStyle::SC_All, widget);
        if (!Opaque(picture)) return Painted::ByStyle;
        picture.reinterpretAsFormat(kKept);
        if (p.wholes.size() >= kWholes) p.wholes.pop_back();
        p.wholes.insert(p.wholes.begin(), Whole{slider, std::move(picture)});
    } else {
        std::rotate(p.wholes.begin(), found, found + 1);
    }
    QPainter painter(widget);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), p.wholes.front().picture, area);
    return Painted::AsWhole;
}
