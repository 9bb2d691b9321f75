// The host program's logic.
#include "host/host.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "drivers/pelkor_32.h"
#include "drivers/tolvar_32.h"
#include "drivers/visa.h"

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
    return end != s && *end == '\0' && v >= lo && v <= hi;
}

std::string Hex(int32_t status) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", (unsigned)status);
    return b;
}

// The driver's text of a status (the module driver knows the VISA and carrier statuses too).
std::string Meaning(int32_t status) {
    char text[256] = "";
    if (status == -1) return "the panel could not open the session";
    if (tolvar_error_message(0, status, text) != 0) return "unknown status";
    return text;
}

// The main window: the largest visible top-level window that is not a dialog.
QWidget *MainWindow() {
    QWidget *best = nullptr;
    long bestArea = -1;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->isModal() || w->windowType() == Qt::Dialog) continue;
        long area = (long)w->width() * w->height();
        if (qobject_cast<QMainWindow *>(w)) area += 1L << 40;
        if (area > bestArea) {
            best = w;
            bestArea = area;
        }
    }
    return best;
}

}  // namespace

bool ParseHostOptions(int argc, char **argv, HostOptions &o, std::string &error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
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
    int dismissed = 0;
    QTimer closer;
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
                else if (!w->grab().save(QString::fromStdString(o.screenshot), "PNG"))
                    err << "zarvik-host: cannot write " << o.screenshot << "\n";
                else {
                    shotOk = true;
                    out << "zarvik-host: main window saved to " << o.screenshot << std::endl;
                }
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
    if (!shotOk) return finish(1);
    return finish(0);
}
