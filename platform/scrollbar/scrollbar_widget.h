#pragma once
// The widget of a graph scroll bar (see scrollbar.h), usable on its own.

#include <QScrollBar>
#include <functional>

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

protected:
    bool event(QEvent *e) override;
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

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
    int handling_ = 0;            // events of this bar being handled (they nest)
    bool deletePending_ = false;  // discarded meanwhile
    void OnAction(int action);
};
