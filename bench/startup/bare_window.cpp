// The bare form of a front panel's start-up, for the start-up benchmark: a Qt main window with a
// menu bar and a painted plot of 1,000 points, in the host's style; the window is shown, saved as
// a PNG once the event loop runs (as the host saves the panel with --screenshot FILE --after-ms 0)
// and the program ends.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace {

class Plot : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        QPainterPath path;
        for (int i = 0; i < 1000; ++i) {
            const double x = width() * i / 999.0, y = height() * (0.5 - 0.4 * std::sin(i * 0.05));
            if (i == 0) path.moveTo(x, y);
            else path.lineTo(x, y);
        }
        p.setPen(Qt::yellow);
        p.drawPath(path);
    }
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    QMainWindow window;
    for (const char *menu : {"File", "View", "Instrument", "Help"}) {
        QMenu *m = window.menuBar()->addMenu(menu);
        m->addAction("Open");
        m->addAction("Save");
    }
    window.setCentralWidget(new Plot);
    window.resize(1000, 700);
    window.show();
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bare_window.png");
    QTimer::singleShot(0, [&] {
        window.grab().save(file, "PNG");
        app.quit();
    });
    return app.exec();
}
