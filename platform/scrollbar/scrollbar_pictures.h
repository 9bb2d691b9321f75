#pragma once
// Pictures of a scroll bar kept between its paints, so that a bar whose slider has moved or
// changed its length is painted by copying pixels instead of asking the style to draw it again.
//
// For each look of the bar (its size, state, palette, direction and style) three pictures are
// drawn by the style once: the bar without its slider, the bar with a slider of half its groove
// in the middle, and a strip made of that slider's middle line. The style fills the bar and the
// slider with shades that change only across the bar, so a slider anywhere along the groove is
// the groove's picture with the slider's two ends and a run of its middle line put on it. That
// holds only where the groove's lines are all alike: the pictures are checked when they are made
// (the slider's picture against the groove's, and a second slider of another length and place
// against the pieces it is made from), and a look whose pictures fail the check, or that is not
// opaque, is painted by the style. So is a look's first paint: a look shown only once (at
// start-up, or while the window is resized) is not worth the pictures. A slider at either end, or too short for its two
// ends, is kept as a whole picture of the bar, drawn by the style once for each of a few places.

#include <QImage>
#include <QRect>
#include <QStyle>
#include <QStyleOptionSlider>
#include <cstdint>
#include <vector>

class QPainter;
class QWidget;

class ScrollBarPictures {
public:
    enum class Painted { ByStyle, AsWhole, FromPieces };
    // Paints, from within the widget's paint event, the part `dirty` of the bar that `option`
    // shows (every sub-control, none of them active or pressed), exactly as the widget's style
    // would: from the pieces, or from a whole picture. Returns ByStyle, having painted nothing,
    // when the pictures cannot make this look.
    Painted Paint(QWidget *widget, const QStyleOptionSlider &option, const QRect &dirty);
    // Forgets every picture (the palette, font or style changed).
    void Clear() { looks_.clear(); }

private:
    struct Look {
        QSize size;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        Qt::Orientation orientation = Qt::Horizontal;
        bool upsideDown = false;
        qint64 palette = 0;
        const QStyle *style = nullptr;
        bool operator==(const Look &o) const {
            return size == o.size && state == o.state && direction == o.direction && orientation == o.orientation &&
                   upsideDown == o.upsideDown && palette == o.palette && style == o.style;
        }
    };
    struct Whole {
        QRect slider;
        QImage picture;
    };
    struct Pictures {
        Look look;
        int paints = 0;
        bool prepared = false;    // the pictures below are made on the look's second paint
        bool opaque = false;      // false: the style paints this look every time
        bool composable = false;  // the slider can be put together from the pieces below
        QImage groove;            // the bar without its slider
        QImage reference;         // the bar with the reference slider
        QImage body;              // every line along the bar is the reference slider's middle line
        QRect referenceSlider;
        int margin = 0;                   // lines beyond (and inside) each end that an end's piece covers
        int alikeFrom = 0, alikeTo = -1;  // the lines of `groove` that are all alike
        std::vector<Whole> wholes;        // most recently used first
        uint64_t used = 0;
    };
    std::vector<Pictures> looks_;
    uint64_t clock_ = 0;

    Pictures &For(const QStyleOptionSlider &option, const QWidget *widget);
    void Prepare(Pictures &p, const QStyleOptionSlider &option, const QWidget *widget);
    bool Composes(const Pictures &p, const QRect &slider) const;
    void Compose(QPainter &painter, const Pictures &p, const QRect &slider, const QRect &dirty) const;
};
