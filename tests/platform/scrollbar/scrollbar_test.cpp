#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QHoverEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSlider>
#include <string>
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

// The pixels in which two pictures differ (all of them when their sizes do).
int PixelsApart(const QImage &a, const QImage &b) {
    if (a.size() != b.size()) return std::max(a.width() * a.height(), b.width() * b.height());
    int apart = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) apart += a.pixel(x, y) != b.pixel(x, y);
    return apart;
}

TEST(ScrollBar, TheShownBarIsAlwaysTheBarOfItsPosition) {
    App();
    // A long record: most one-step moves shift the slider by less than a pixel.
    constexpr int kMaximum = 8388608, kVisible = 1048576, kLast = kMaximum - kVisible;
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        // The bar that moves and, beside it in the same window, one set straight to each position.
        QWidget window;
        window.resize(520, 520);
        ScrollBarWidget bar(orientation, &window), fresh(orientation, &window);
        for (ScrollBarWidget *b : {&bar, &fresh}) {
            b->SetLength(500);
            b->SetMaximum(kMaximum);
            b->SetVisiblePart(kVisible);
            b->SetPosition(kVisible);
        }
        bar.move(10, 10);
        fresh.move(orientation == Qt::Horizontal ? QPoint(10, 40) : QPoint(40, 10));
        window.show();
        // What the window shows of a bar: its backing store, not a fresh rendering.
        auto shown = [&](const ScrollBarWidget &b) {
            return window.screen()->grabWindow(window.winId()).toImage().copy(b.geometry());
        };
        QApplication::processEvents();
        // Moves of the position, and zooms that change the visible part or the record's length.
        struct Move {
            int maximum, visible, position;
        };
        const Move moves[] = {
            {kMaximum, kVisible, kVisible + 1},
            {kMaximum, kVisible, kVisible + 1049},
            {kMaximum, kVisible, kVisible + 104857},
            {kMaximum, kVisible, kVisible + 104858},
            {kMaximum, kVisible, 0},
            {kMaximum, kVisible, 1},
            {kMaximum, kVisible, 1049},
            {kMaximum, kVisible, kLast - 1},
            {kMaximum, kVisible, kLast},
            {kMaximum, kVisible, kLast - 1},
            {kMaximum, kVisible, kLast - 1049},
            {kMaximum, kVisible, kLast / 2},
            {kMaximum, kVisible / 2, kLast / 2},
            {kMaximum, kVisible / 2 + 1, kLast / 2},
            {kMaximum, kVisible * 2, kLast / 2 - 5000},
            {kMaximum, kMaximum / 2, 0},
            {kMaximum, kMaximum / 2, kMaximum / 4},
            {kMaximum, kMaximum / 2, kMaximum / 2},
            {kMaximum / 2, kVisible, kMaximum / 4},
            {kMaximum, kVisible, kMaximum / 4 + 3},
            {kMaximum, kMaximum, 0},
            {kMaximum, kVisible, kVisible},
        };
        for (const Move &m : moves) {
            for (ScrollBarWidget *b : {&bar, &fresh}) {
                b->SetMaximum(m.maximum);
                b->SetVisiblePart(m.visible);
                b->SetPosition(m.position);
            }
            fresh.update();
            QApplication::processEvents();
            EXPECT_EQ(PixelsApart(shown(bar), shown(fresh)), 0)
                << (orientation == Qt::Horizontal ? "horizontal" : "vertical") << " bar of " << m.maximum << ", "
                << m.visible << " visible, moved to " << m.position;
        }
    }
}

// A bar painted from its kept pictures shows, pixel for pixel, what the style draws of it: side by
// side in one window, one bar of each kind is given the same values and events.
TEST(ScrollBar, PicturesShowWhatTheStyleDraws) {
    App();
    using Painted = ScrollBarPictures::Painted;
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        const bool horizontal = orientation == Qt::Horizontal;
        const char *name = horizontal ? "horizontal" : "vertical";
        // The window holds both bars whole: a bar cut off by its window's edge is drawn by the
        // style with that cut, which changes the shade of a pixel where two of its lines cross.
        QWidget window;
        window.resize(1100, 1100);
        ScrollBarWidget pictured(orientation, &window), drawn(orientation, &window);
        drawn.SetPaintFromPictures(false);
        pictured.move(10, 10);
        drawn.move(horizontal ? QPoint(10, 40) : QPoint(40, 10));
        window.show();
        auto shown = [&](const ScrollBarWidget &b) {
            return window.screen()->grabWindow(window.winId()).toImage().copy(b.geometry());
        };
        // How the pictured bar is painted: from the pieces, as a whole picture, or either (a pixel
        // or two from an end, where it depends on the bar's orientation).
        enum By { kPieces = 1, kWhole = 2, kEither = 3 };
        struct Case {
            int length, maximum, visible, position;
            bool enabled;
            int by;
        };
        constexpr int kM = 8388608, kV = 1048576, kPixel = 17000;  // a pixel of a 500-pixel bar
        const Case cases[] = {
            // a long record: the ends, a few pixels from them, the middle
            {500, kM, kV, 0, true, kWhole},
            {500, kM, kV, kM - kV, true, kWhole},
            {500, kM, kV, kM / 2, true, kPieces},
            {500, kM, kV, kPixel, true, kEither},
            {500, kM, kV, kPixel * 3, true, kEither},
            {500, kM, kV, kM - kV - kPixel, true, kEither},
            {500, kM, kV, kM - kV - kPixel * 6, true, kPieces},
            {500, kM, kV, kPixel * 6, true, kPieces},
            {500, kM, kV, kM / 2 + 200000, true, kPieces},
            // other lengths of slider: the shortest the style draws, most of the groove, all of it
            {500, kM, 1, kM / 3, true, kPieces},
            {500, kM, kM / 8 * 7, kM / 16, true, kEither},
            {500, kM, kM, 0, true, kWhole},
            {500, kM, kM / 4, kM / 2, true, kPieces},
            {500, 1000, 10, 500, true, kPieces},
            // other lengths of bar, down to one with no room for a slider
            {120, 10000, 1000, 4000, true, kPieces},
            {1000, 10000, 1000, 4500, true, kPieces},
            {61, 10000, 1000, 4500, true, kWhole},
            {30, 10000, 1000, 4500, true, kWhole},
            // dimmed
            {500, kM, kV, kM / 2, false, kPieces},
            {500, kM, kV, 0, false, kWhole},
        };
        for (const Case &c : cases) {
            for (ScrollBarWidget *b : {&pictured, &drawn}) {
                b->SetLength(c.length);
                b->SetMaximum(c.maximum);
                b->SetVisiblePart(c.visible);
                b->SetPosition(c.position);
                b->setEnabled(c.enabled);
            }
            // a look's first paint is the style's
            for (int paint = 0; paint < 2; ++paint) {
                pictured.update();
                QApplication::processEvents();
            }
            const std::string what = std::string(name) + " bar of " + std::to_string(c.length) + " pixels, " +
                                     std::to_string(c.visible) + " of " + std::to_string(c.maximum) + " at " +
                                     std::to_string(c.position) + (c.enabled ? "" : ", dimmed");
            EXPECT_EQ(PixelsApart(shown(pictured), shown(drawn)), 0) << what;
            const int by = pictured.LastPaint() == Painted::FromPieces ? kPieces
                           : pictured.LastPaint() == Painted::AsWhole  ? kWhole
                                                                       : 0;
            EXPECT_TRUE(by & c.by) << what << ": painted " << int(pictured.LastPaint());
        }
        // The pointer over an arrow, pressing it (a step), over the slider, dragging it, and gone:
        // the toolkit lights and sinks what the pointer is on, and the pictures come back after.
        // Both bars are painted where the toolkit asks.
        for (ScrollBarWidget *b : {&pictured, &drawn}) {
            b->setEnabled(true);
            b->SetLength(500);
            b->SetMaximum(kM);
            b->SetVisiblePart(kV);
            b->SetPosition(kM / 2);
        }
        QApplication::processEvents();
        auto part = [&](QStyle::SubControl sc) {
            QStyleOptionSlider opt;
            opt.initFrom(&drawn);
            opt.orientation = orientation;
            opt.minimum = drawn.minimum();
            opt.maximum = drawn.maximum();
            opt.sliderPosition = drawn.sliderPosition();
            opt.sliderValue = drawn.value();
            opt.pageStep = drawn.pageStep();
            if (horizontal) opt.state |= QStyle::State_Horizontal;
            return drawn.style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, &drawn).center();
        };
        const QPoint arrow = part(QStyle::SC_ScrollBarAddLine), slider = part(QStyle::SC_ScrollBarSlider);
        const QPoint along = horizontal ? QPoint(40, 0) : QPoint(0, 40);
        struct Step {
            QEvent::Type type;
            QPoint at;
            Painted by;
        };
        const Step steps[] = {
            {QEvent::HoverEnter, arrow, Painted::ByStyle},
            {QEvent::MouseButtonPress, arrow, Painted::ByStyle},
            {QEvent::MouseButtonRelease, arrow, Painted::ByStyle},
            {QEvent::HoverMove, slider, Painted::ByStyle},
            {QEvent::MouseButtonPress, slider, Painted::ByStyle},
            {QEvent::MouseMove, slider - along, Painted::ByStyle},
            {QEvent::MouseButtonRelease, slider - along, Painted::ByStyle},
            {QEvent::HoverLeave, QPoint(-1, -1), Painted::FromPieces},
        };
        for (const Step &s : steps) {
            for (ScrollBarWidget *b : {&pictured, &drawn}) {
                if (s.type == QEvent::HoverEnter || s.type == QEvent::HoverMove || s.type == QEvent::HoverLeave) {
                    QHoverEvent e(s.type, QPointF(s.at), QPointF(b->mapToGlobal(s.at)), QPointF(-1, -1));
                    QApplication::sendEvent(b, &e);
                } else {
                    const Qt::MouseButtons held = s.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
                    QMouseEvent e(s.type, QPointF(s.at), QPointF(b->mapToGlobal(s.at)), Qt::LeftButton, held,
                                  Qt::NoModifier);
                    QApplication::sendEvent(b, &e);
                }
            }
            QApplication::processEvents();
            EXPECT_EQ(pictured.Position(), drawn.Position());
            EXPECT_EQ(PixelsApart(shown(pictured), shown(drawn)), 0) << name << " bar, event " << int(s.type);
            EXPECT_EQ(pictured.LastPaint(), s.by) << name << " bar, event " << int(s.type);
        }
    }
}

}  // namespace
