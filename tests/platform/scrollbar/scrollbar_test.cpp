#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <vector>

#include "platform/scrollbar/scrollbar.h"
#include "platform/scrollbar/scrollbar_widget.h"

namespace {

QApplication *App() {
    static int argc = 1;
    static char name[] = "test_scrollbar";
    static char *argv[] = {name, nullptr};
    static QApplication *app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    return app;
}

struct Ev {
    int event, position, cause;
    bool operator==(const Ev &o) const { return event == o.event && position == o.position && cause == o.cause; }
};
std::ostream &operator<<(std::ostream &os, const Ev &e) {
    return os << "{" << e.event << "," << e.position << "," << e.cause << "}";
}

class ScrollBarTest : public ::testing::TestWithParam<Qt::Orientation> {
protected:
    void SetUp() override {
        App();
        bar = std::make_unique<ScrollBarWidget>(GetParam());
        bar->SetLength(300);
        bar->SetMaximum(10000);
        bar->SetVisiblePart(1000);
        bar->SetPosition(4000);
        bar->SetSink([this](int e, int p, int c) { events.push_back({e, p, c}); });
        bar->show();
    }
    QPoint Centre(QStyle::SubControl sc) {
        QStyleOptionSlider opt;
        opt.initFrom(bar.get());
        opt.orientation = bar->orientation();
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        opt.upsideDown = false;
        if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, bar.get()).center();
    }
    void Send(QEvent::Type t, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(t, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(bar.get(), &e);
    }
    void Click(QPoint at) {
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    std::unique_ptr<ScrollBarWidget> bar;
    std::vector<Ev> events;
};

TEST_P(ScrollBarTest, StepsPagesAndDragsReportTheNewPosition) {
    Click(Centre(QStyle::SC_ScrollBarAddLine));
    Click(Centre(QStyle::SC_ScrollBarSubPage));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Ev{kEvScrollBarMoved, 4100, kScrollByStep}));
    EXPECT_EQ(events[1], (Ev{kEvScrollBarMoved, 3100, kScrollByPage}));
    events.clear();
    // drag the thumb to the far end: the visible part still fits
    const QPoint from = Centre(QStyle::SC_ScrollBarSlider);
    const QPoint to =
        GetParam() == Qt::Horizontal ? QPoint(bar->width() + 50, from.y()) : QPoint(from.x(), bar->height() + 50);
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Send(QEvent::MouseMove, to, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    ASSERT_GE(events.size(), 3u);
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].event, kEvScrollBarMoving);
        EXPECT_EQ(events[i].cause, kScrollByDrag);
    }
    EXPECT_EQ(events.back(), (Ev{kEvScrollBarMoved, 9000, kScrollByDrag}));
    EXPECT_EQ(bar->Position(), 9000);
    EXPECT_EQ(bar->Length(), 300);
}

INSTANTIATE_TEST_SUITE_P(BothOrientations, ScrollBarTest, ::testing::Values(Qt::Horizontal, Qt::Vertical));

TEST(ScrollBar, PositionKeepsTheVisiblePartInsideTheMaximum) {
    App();
    ScrollBarWidget bar(Qt::Horizontal);
    struct Case {
        int maximum, visible, set, read;
    };
    const Case cases[] = {
        {10000, 1000, 9500, 9000},                        // beyond max - visible
        {10000, 1000, -5, 0},      {1024, 1024, 300, 0},  // an unzoomed vertical bar cannot move
        {2048, 1024, 1024, 1024},  {100, 0, 100, 100},
    };
    int events = 0;
    bar.SetSink([&](int, int, int) { ++events; });
    for (const auto &c : cases) {
        bar.SetMaximum(c.maximum);
        bar.SetVisiblePart(c.visible);
        bar.SetPosition(c.set);
        EXPECT_EQ(bar.Position(), c.read) << c.maximum << " " << c.visible << " " << c.set;
        EXPECT_EQ(bar.Maximum(), c.maximum);
        EXPECT_EQ(bar.VisiblePart(), c.visible);
    }
    EXPECT_EQ(events, 0);  // values set by code raise nothing
    // shrinking the maximum brings the position back
    bar.SetMaximum(10000);
    bar.SetVisiblePart(1000);
    bar.SetPosition(9000);
    bar.SetMaximum(5000);
    EXPECT_EQ(bar.Position(), 4000);
}

}  // namespace
