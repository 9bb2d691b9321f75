// The host program's logic.
#include "host/host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"
#include "drivers/visa.h"

// Returns a string literal, which callers must not free. The limits and option names are checked
// in ParseHostOptions, so a change there has to be repeated in this text.
const char *HostUsage() {
    return "Usage: zarvik-host [--resource NAME] [--module N] [--idquery] [--reset]\n"
           "                   [--screenshot FILE.png [--after-ms N]]\n"
           "Opens the oscilloscope panel on module N (default 1) of the carrier NAME (default the\n"
           "first one VISA offers). With --screenshot the main window is saved as a PNG N ms\n"
           "(default 1000) after the panel is up, and the panel is closed.\n";
}

namespace {

bool ParseInt(const char *s, long lo, long hi, long &v) {
    char *end = nullptr;
    v = std::strtol(s, &end, 10);
    // The whole string must be a number: "" fails because nothing was read and "3x" because of the
    // rest. An overflow gives the largest or smallest long, which the range check refuses. v is
    // written even on failure.
    return end != s && *end == '\0' && v >= lo && v <= hi;
}

std::string Hex(int32_t status) {
    char b[16];
    // The cast shows negative statuses as their 32-bit pattern, so -1 prints as 0xFFFFFFFF; with
    // the ending zero this takes 11 of the 16 bytes.
    std::snprintf(b, sizeof b, "0x%08X", (unsigned)status);
    return b;
}

// The driver's text of a status (the module driver knows the VISA and carrier statuses too).
std::string Meaning(int32_t status) {
    char text[256] = "";
    // Caught before the driver is asked, since the host has its own wording for -1.
    if (status == -1) return "the panel could not open the session";
    if (tolvar_error_message(0, status, text) != 0) return "unknown status";
    return text;
}

// The main window: the largest visible top-level window that is not a dialog.
QWidget *MainWindow() {
    QWidget *best = nullptr;
    // Starts below 0 so that even a window with no area can be chosen.
    long bestArea = -1;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->isModal() || w->windowType() == Qt::Dialog) continue;
        long area = (long)w->width() * w->height();
        // A bonus far above any usual window area, about 2^21 for 1920 by 1080, so a QMainWindow
        // wins over a larger plain window.
        if (qobject_cast<QMainWindow *>(w)) area += 1L << 40;
        if (area > bestArea) {
            best = w;
            bestArea = area;
        }
    }
    return best;
}

// SIGTERM and SIGINT while the panel runs: the handler only writes the signal's number into a pipe
// that the event loop watches; the panel is then closed there, as a host closes it. A second signal
// before the panel has gone ends the program at once.
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_signalsSeen = 0;

void OnEndSignal(int number) {
    const int saved = errno;
    if (g_signalsSeen) {
        std::signal(number, SIG_DFL);
        ::raise(number);
    }
    g_signalsSeen = 1;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_signalPipe[1] >= 0) (void)!::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// Catches the two signals for as long as it lives and restores what was there before.
class EndSignals {
public:
    EndSignals() {
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        g_signalsSeen = 0;
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &oldTerm_);
        ::sigaction(SIGINT, &action, &oldInt_);
        installed_ = true;
    }
    ~EndSignals() {
        if (!installed_) return;
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;
    int ReadEnd() const { return installed_ ? g_signalPipe[0] : -1; }
    // The number of the first signal in the pipe (0 when none).
    static int Take() {
        unsigned char byte = 0;
        int first = 0;
        while (::read(g_signalPipe[0], &byte, 1) == 1)
            if (!first) first = byte;
        return first;
    }

private:
    bool installed_ = false;
    using Action = struct sigaction;
    Action oldTerm_{}, oldInt_{};
};

}  // namespace

// Reads the options from left to right, and a repeated option overwrites the earlier value. On
// failure error holds the reason, while o keeps what was read before it.
bool ParseHostOptions(int argc, char **argv, HostOptions &o, std::string &error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            // Advancing i makes the loop pass over the value. The next argument is taken whatever
            // it looks like, so "--screenshot --reset" names a file "--reset".
            return argv[++i];
        };
        long n = 0;
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--idquery") o.idQuery = true;
        else if (a == "--reset") o.reset = true;
        else if (a == "--resource") {
            const char *v = value("--resource");
            if (!v) return false;
            o.resource = v;
        } else if (a == "--module") {
            const char *v = value("--module");
            if (!v) return false;
            if (!ParseInt(v, 1, 4, n)) {
                error = "--module takes a position from 1 to 4";
                return false;
            }
            o.module = (uint16_t)n;
        } else if (a == "--screenshot") {
            const char *v = value("--screenshot");
            if (!v) return false;
            o.screenshot = v;
        } else if (a == "--after-ms") {
            const char *v = value("--after-ms");
            if (!v) return false;
            // The upper limit is one hour, which also keeps the cast to int exact.
            if (!ParseInt(v, 0, 3600000, n)) {
                error = "--after-ms takes a number of milliseconds";
                return false;
            }
            o.afterMs = (int)n;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

int RunHost(const HostOptions &o, const HostEntryCalls &calls, std::ostream &out, std::ostream &err) {
    ViSession rm = 0, carrier = 0;
    ViStatus st = viOpenDefaultRM(&rm);
    if (st < 0) {
        err << "zarvik-host: cannot open the VISA resource manager: " << Hex(st) << " " << Meaning(st) << "\n";
        return 1;
    }
    std::string resource = o.resource;
    if (resource.empty()) {
        ViFindList list = 0;
        ViUInt32 count = 0;
        char first[VI_FIND_BUFLEN] = "";
        st = viFindRsrc(rm, "?*INSTR", &list, &count, first);
        if (st < 0) {
            err << "zarvik-host: VISA offers no instrument: " << Hex(st) << " " << Meaning(st) << "\n";
            viClose(rm);
            return 1;
        }
        viClose(list);
        resource = first;
    }
    st = viOpen(rm, resource.c_str(), 0, 0, &carrier);
    if (st < 0) {
        err << "zarvik-host: cannot open " << resource << ": " << Hex(st) << " " << Meaning(st) << "\n";
        viClose(rm);
        return 1;
    }
    auto finish = [&](int code) {
        viClose(carrier);
        viClose(rm);
        return code;
    };

    void *handle = nullptr;
    int32_t status = calls.init(carrier, o.module, o.idQuery, o.reset, &handle);
    if (status < 0 || !handle) {
        if (status < 0) {
            err << "zarvik-host: zarvik_init: " << Hex(status) << " " << Meaning(status) << "\n";
        } else {
            // no panel and no error: the position holds no module the panel drives
            uint16_t present = 0, type = 0;
            if (pelkor_m_type_q(carrier, o.module, &present, &type) == 0 && !present)
                err << "zarvik-host: position " << o.module << " of " << resource << " is empty\n";
            else if (type != 45)
                err << "zarvik-host: position " << o.module << " of " << resource << " holds a module of type " << type
                    << ", not 45\n";
            else err << "zarvik-host: zarvik_init gave no panel (" << Hex(status) << " " << Meaning(status) << ")\n";
        }
        if (handle) calls.close(&handle);
        return finish(1);
    }
    if (status > 0) err << "zarvik-host: zarvik_init: " << Hex(status) << " " << Meaning(status) << "\n";

    bool shotOk = true, closedByHost = false, grabbed = false;
    // The picture is written on a thread of its own while the panel closes; its result is
    // reported once the panel has gone.
    std::future<bool> shotWritten;
    auto reportShot = [&] {
        if (!shotWritten.valid()) return;
        shotOk = shotWritten.get();
        if (!shotOk) err << "zarvik-host: cannot write " << o.screenshot << "\n";
        else out << "zarvik-host: main window saved to " << o.screenshot << std::endl;
    };
    int dismissed = 0, endSignal = 0;
    QTimer closer;
    EndSignals endSignals;
    std::unique_ptr<QSocketNotifier> signalNotice;
    QTimer dismisser;
    dismisser.setInterval(50);
    QObject::connect(&dismisser, &QTimer::timeout, [&] {
        // A box left open would hold the loop: nobody is there to answer it.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || ++dismissed > 100) return;
        if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
        else modal->close();
    });
    if (endSignals.ReadEnd() >= 0) {
        signalNotice = std::make_unique<QSocketNotifier>(endSignals.ReadEnd(), QSocketNotifier::Read);
        QObject::connect(signalNotice.get(), &QSocketNotifier::activated, [&] {
            const int number = EndSignals::Take();
            if (!number || endSignal || closedByHost) return;
            endSignal = number;
            signalNotice->setEnabled(false);
            // The same close as the host's own, also while a run or a read goes on: the panel's
            // stop checks see the quit, and the display that runs the loop does the teardown.
            closedByHost = true;
            closer.stop();
            int32_t c = calls.close(&handle);
            if (c != 0) err << "zarvik-host: zarvik_close: " << Hex(c) << " " << Meaning(c) << "\n";
            dismisser.start();
        });
    }
    if (!o.screenshot.empty()) {
        shotOk = false;
        // Nobody answers a message box here: once the picture is taken, pop-ups are dismissed and,
        // when none is left, the panel is closed as a host would close it; the running display
        // then does the teardown.
        closer.setInterval(50);
        auto step = [&] {
            if (!grabbed) {
                grabbed = true;
                QWidget *w = MainWindow();
                if (!w) err << "zarvik-host: no main window to grab\n";
                else
                    shotWritten = std::async(
                        std::launch::async, [image = w->grab().toImage(), file = QString::fromStdString(o.screenshot)] {
                            return image.save(file, "PNG");
                        });
            }
            if (QWidget *modal = QApplication::activeModalWidget(); modal && dismissed < 100) {
                ++dismissed;
                if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
                else modal->close();
                return;
            }
            if (closedByHost) return;
            closedByHost = true;
            closer.stop();
            // The picture is taken: the panel is hidden first, so that it is not drawn on the
            // screen again on its way out.
            if (calls.hide) calls.hide(handle);
            int32_t c = calls.close(&handle);
            if (c != 0) err << "zarvik-host: zarvik_close: " << Hex(c) << " " << Meaning(c) << "\n";
        };
        QObject::connect(&closer, &QTimer::timeout, step);
        // The picture is taken N ms after the panel is up, then the pop-ups are looked at every 50 ms.
        QTimer::singleShot(o.afterMs, &closer, [&closer, step] {
            closer.start();
            step();
        });
    }
    status = calls.display(handle);
    reportShot();
    if (status != 0) {
        err << "zarvik-host: zarvik_display: " << Hex(status) << " " << Meaning(status) << "\n";
        // the panel never ran its event loop, so the session is still ours to end
        if (!closedByHost) {
            int32_t c = calls.close(&handle);
            if (c != 0) err << "zarvik-host: zarvik_close: " << Hex(c) << " " << Meaning(c) << "\n";
        }
        return finish(1);
    }
    // zarvik_display has torn the session down; the handle is not passed again
    if (endSignal) {
        err << "zarvik-host: ended by signal " << endSignal << "\n";
        return finish(128 + endSignal);
    }
    if (!shotOk) return finish(1);
    return finish(0);
}
