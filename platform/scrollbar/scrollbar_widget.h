#pragma once
// The widget of a graph scroll bar (see scrollbar.h), usable on its own.

#include <QScrollBar>
#include <functional>

#include "platform/scrollbar/scrollbar_pictures.h"

class ScrollBarWidget : public QScrollBar {
    Q_OBJECT
public:
    // event, new position, cause (scrollbar.h)
    using Sink = std::function<void(int event, int position, int cause)>;
    ScrollBarWidget(Qt::Orientation orientation, QWidget *parent = nullptr);

    void SetSink(Sink sink) { sink_ = std::move(sink); }
    void SetMaximum(int maximum);
    void SetVisiblePart(int visible);
    void SetPosition(int position);
    void SetLength(int pixels);
    int Maximum() const { return maximum_; }
    int VisiblePart() const { return visible_; }
    int Position() const { return value(); }
    int Length() const { return orientation() == Qt::Vertical ? height() : width(); }
    // Whether a paint copies kept pictures of the bar (scrollbar_pictures.h) while no pointer
    // hovers over it or presses it (the default), or always lets the style draw it.
    void SetPaintFromPictures(bool on);
    // How the last paint painted the bar.
    ScrollBarPictures::Painted LastPaint() const { return lastPaint_; }

protected:
    bool event(QEvent *e) override;
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *e) override;

private:
    int maximum_ = 0, visible_ = 0;
    // What the last paint showed of the position: the slider's rectangle and whether the position
    // stood at either end (1: the start, 2: the end).
    QRect paintedSlider_;
    int paintedEnds_ = -1;
    QRect SliderRect() const;
    int Ends() const;
    Sink sink_;
    void Apply();
    ScrollBarPictures pictures_;
    bool fromPictures_ = true;
    // The toolkit draws a hovered or pressed part of the bar lit or sunken, by a state of its own:
    // the pictures are used only while neither can be.
    bool hovered_ = false, pressed_ = false;
    ScrollBarPictures::Painted lastPaint_ = ScrollBarPictures::Painted::ByStyle;
    ScrollBarPictures::Painted PaintFromPictures(QPaintEvent *event);
    int handling_ = 0;            // events of this bar being handled (they nest)
    bool deletePending_ = false;  // discarded meanwhile
    void OnAction(int action);
};
