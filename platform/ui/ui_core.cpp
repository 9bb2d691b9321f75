// The application, the event loop, callback delivery with deferred release, deferred calls,
// popups, printing and number text.

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QThread>
#include <QTranslator>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/ui_internal.h"

namespace uiimpl {

// Recursive, so a thread that already holds it can still call findPanel or findMenuBar, which lock
// it again.
std::recursive_mutex g_mutex;
std::map<int, std::unique_ptr<Panel>> g_panels;
std::map<int, std::unique_ptr<MenuBar>> g_menuBars;
// Written by callMenu before it looks for a callback, so it also changes for menu items that have
// none.
int g_lastMenuPanel = 0;

namespace {
std::atomic<int> g_nextHandle{1};
int g_depth = 0;
std::vector<std::function<void()>> g_releases;
std::vector<QEventLoop *> g_loops;
std::vector<int> g_loopResults;
bool g_quitPending = false;
int g_quitValue = 0;
UiPopupHook g_hook;
std::vector<UiPopup> g_history;
std::string g_lastDir;
int g_eventModifiers = 0;  // the modifier keys of the input event being delivered

// The list is moved out before it runs, so a release function that queues more work, say through a
// nested callback, does not disturb the iteration. The outer loop picks up whatever was added
// meanwhile.
void flushReleases() {
    while (!g_releases.empty() && g_depth == 0) {
        auto list = std::move(g_releases);
        g_releases.clear();
        for (auto &f : list) f();
    }
}

// Scope guard placed around every callback. Only the outermost one flushes: if callback A raises
// an event whose callback B discards something, leaving B takes the depth from 2 to 1 and nothing
// happens; leaving A takes it to 0 and the release runs.
struct Depth {
    Depth() { ++g_depth; }
    ~Depth() {
        if (--g_depth == 0) flushReleases();
    }
};
}  // namespace

// The map keeps ownership and the lock ends with this call, so the pointer is good only as long as
// the panel stays in g_panels. An unknown handle gives nullptr.
Panel *findPanel(int handle) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto it = g_panels.find(handle);
    return it == g_panels.end() ? nullptr : it->second.get();
}

Control *findCtrl(int panel, int control) {
    Panel *p = findPanel(panel);
    if (!p) return nullptr;
    auto it = p->ctrls.find(control);
    return it == p->ctrls.end() ? nullptr : it->second.get();
}

MenuBar *findMenuBar(int handle) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto it = g_menuBars.find(handle);
    return it == g_menuBars.end() ? nullptr : it->second.get();
}

// Returns the callback's own result, or 0 when there is no control or no callback. The guard is
// alive during the call, so releases queued through uiReleaseLater wait at least until the
// callback has returned.
int callCtrl(Control *c, int event, int d1, int d2) {
    if (!c || !c->cb) return 0;
    Depth d;
    return c->cb(c->panel->handle, c->id, event, c->cbData, d1, d2);
}

// Panel events carry control id 0, the same convention by which uiRaiseCtrlEvent forwards control
// 0 to the panel.
int callPanel(Panel *p, int event, int d1, int d2) {
    if (!p || !p->cb) return 0;
    Depth d;
    return p->cb(p->handle, 0, event, p->cbData, d1, d2);
}

void callMenu(MenuBar *mb, const MenuNode &n, int panel) {
    g_lastMenuPanel = panel;
    if (!n.cb) return;
    Depth d;
    n.cb(mb->handle, n.id, n.cbData, panel);
}

void tagWidget(QWidget *w, int panel, int control) {
    w->setProperty("uiPanel", panel);
    w->setProperty("uiCtrl", control);
}

// The request is recorded before it is answered, so the history also holds popups that are
// cancelled later. An installed hook replaces the real dialog entirely: real is then not called.
UiPopupAnswer runPopup(UiPopup &popup, const std::function<UiPopupAnswer()> &real) {
    g_history.push_back(popup);
    if (g_hook) return g_hook(popup);
    return real();
}

std::string formatNumber(double v, UiDataType type, UiNumFormat format, int precision) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    bool integer = type != UiDataType::Double && type != UiDataType::String && type != UiDataType::None;
    if (precision < 0) precision = 0;
    if (precision > 15) precision = 15;
    char buf[64];
    if (integer) {
        long long i = std::llround(v);
        if (format == UiNumFormat::Hex) std::snprintf(buf, sizeof buf, "%llX", (unsigned long long)i);
        else std::snprintf(buf, sizeof buf, "%lld", i);
        return buf;
    }
    switch (format) {
        case UiNumFormat::Scientific: std::snprintf(buf, sizeof buf, "%.*E", precision, v); break;
        case UiNumFormat::Engineering: {
            int e3 = 0;
            if (v != 0) e3 = int(std::floor(std::log10(std::fabs(v)) / 3.0)) * 3;
            double m = v / std::pow(10.0, e3);
            // rounding may carry the mantissa to 1000
            char mb[48];
            std::snprintf(mb, sizeof mb, "%.*f", precision, m);
            if (std::fabs(std::atof(mb)) >= 1000.0) {
                e3 += 3;
                m = v / std::pow(10.0, e3);
                std::snprintf(mb, sizeof mb, "%.*f", precision, m);
            }
            if (e3 == 0) std::snprintf(buf, sizeof buf, "%s", mb);
            else std::snprintf(buf, sizeof buf, "%sE%+d", mb, e3);
            break;
        }
        default: std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    }
    return buf;
}

// Accepts a comma as decimal sign and ignores spaces, so "1 234,5" reads as 1234.5. "1,234.5"
// turns into "1.234.5" and is refused. On failure *v keeps its old value.
bool parseNumber(const std::string &s0, double *v) {
    std::string s;
    for (char ch : s0)
        if (ch != ' ') s += (ch == ',' ? '.' : ch);
    if (s.empty()) return false;
    QString q = QString::fromStdString(s);
    if (q.compare("nan", Qt::CaseInsensitive) == 0) {
        *v = NAN;
        return true;
    }
    bool ok = false;
    double d = q.toDouble(&ok);
    // Hex is tried only after the decimal reading has failed: "0x1F" gives 31. The prefix must
    // come first, so a sign in front of it is not accepted.
    if (!ok && (q.startsWith("0x") || q.startsWith("0X"))) {
        qlonglong i = q.mid(2).toLongLong(&ok, 16);
        d = double(i);
    }
    if (ok) *v = d;
    return ok;
}

}  // namespace uiimpl

using namespace uiimpl;

int uiNewHandle() { return g_nextHandle.fetch_add(1); }

void UiEnsureApplication() {
    if (QCoreApplication::instance()) return;
    // QApplication keeps references to argc and argv for its whole life, so they must be static
    // rather than locals.
    static int argc = 1;
    static char name[] = "zarvik";
    static char *argv[] = {name, nullptr};
    auto *app = new QApplication(argc, argv);
    // one style everywhere, so that colours of items, headers and buttons show alike offscreen
    QApplication::setStyle("Fusion");
    app->setFont(uiDefaultFont());
    // Closing the last window must not end the application; RunUserInterface ends through
    // QuitUserInterface, which also supplies its result.
    app->setQuitOnLastWindowClosed(false);
}

// False as long as no application exists, whichever thread asks.
bool UiIsEventLoopThread() {
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int RunUserInterface() {
    UiEnsureApplication();
    // A quit that came early ends this run before it starts: after QuitUserInterface(5) with no
    // loop running, the next call returns 5 at once and the one after that runs normally.
    if (g_quitPending) {
        g_quitPending = false;
        return g_quitValue;
    }
    QEventLoop loop;
    g_loops.push_back(&loop);
    g_loopResults.push_back(0);
    loop.exec();
    int r = g_loopResults.back();
    g_loops.pop_back();
    g_loopResults.pop_back();
    return r;
}

// Ends only the innermost loop; outer ones go on until they are quit in their turn. Without a loop
// the value is kept for the next run, and a later request overwrites an earlier one.
int QuitUserInterface(int value) {
    if (g_loops.empty()) {
        g_quitPending = true;
        g_quitValue = value;
        return 0;
    }
    g_loopResults.back() = value;
    // The exit code is not used, since the result travels through g_loopResults.
    g_loops.back()->exit(0);
    return 0;
}

UiEventModifiers::UiEventModifiers(int bits) : saved_(g_eventModifiers) { g_eventModifiers = bits; }
UiEventModifiers::~UiEventModifiers() { g_eventModifiers = saved_; }

int GetEventModifiers() { return g_eventModifiers; }

int uiModifierBits(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? kModShift : 0) | (m & Qt::ControlModifier ? kModCtrl : 0) |
           (m & Qt::AltModifier ? kModAlt : 0);
}

int ProcessSystemEvents() {
    UiEnsureApplication();
    {
        Depth d;  // whatever is discarded meanwhile waits for the outermost callback
        // what runs now is no part of the input event of the callback that called
        UiEventModifiers none(0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // outside every callback no handler of a discarded widget can still be running
    if (g_depth == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

int PostDeferredCall(std::function<void()> fn) {
    auto *app = QCoreApplication::instance();
    if (!app || !fn) return kUiFailed;
    QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn)] {
            Depth d;
            UiEventModifiers none(0);
            fn();
        },
        Qt::QueuedConnection);
    return 0;
}

// Only the pointer is captured, so data must stay valid until fn has run.
int PostDeferredCall(DeferredCallPtr fn, void *data) {
    if (!fn) return kUiBadValue;
    return PostDeferredCall(std::function<void()>([fn, data] { fn(data); }));
}

int uiCallbackDepth() { return g_depth; }

void uiReleaseLater(std::function<void()> fn) {
    if (g_depth == 0) fn();
    else g_releases.push_back(std::move(fn));
}

void uiRunAsCallback(const std::function<void()> &fn) {
    Depth d;
    fn();
}

// A missing control and a missing panel give different error codes; otherwise the result is
// whatever the callback returned.
int uiRaiseCtrlEvent(int panel, int control, int event, int d1, int d2) {
    if (control == 0) return uiRaisePanelEvent(panel, event, d1, d2);
    Control *c = findCtrl(panel, control);
    if (!c) return findPanel(panel) ? kUiBadControl : kUiBadPanel;
    return callCtrl(c, event, d1, d2);
}

int uiRaisePanelEvent(int panel, int event, int d1, int d2) {
    Panel *p = findPanel(panel);
    if (!p) return kUiBadPanel;
    return callPanel(p, event, d1, d2);
}

QFont uiDefaultFont(int points) {
    QFont f("DejaVu Sans");
    if (points > 0) f.setPointSize(points);
    else f.setPixelSize(12);
    return f;
}

// Red sits in the high byte: 0xFF8000 gives 255, 128, 0. The transparent value is tested first
// because it is a marker, not a colour to split.
QColor uiColor(int rgb) {
    if (rgb == kUiTransparent) return QColor(0, 0, 0, 0);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Only fully transparent colours map to the marker; a partial alpha is dropped.
int uiRgb(const QColor &c) {
    if (c.alpha() == 0) return kUiTransparent;
    return (c.red() << 16) | (c.green() << 8) | c.blue();
}

QPoint uiToPanelPoint(const QWidget *widget, QPoint p) {
    int h = uiPanelOfWidget(widget);
    Panel *pn = findPanel(h);
    if (!pn || !pn->client || !widget) return p;
    // A widget of the panel's frame is outside its client area: through the screen.
    return pn->client->mapFromGlobal(widget->mapToGlobal(p));
}

// ---- Popups ----

UiPopupHook SetPopupHook(UiPopupHook hook) {
    // The previous hook is handed back so that a caller can restore it. Setting an empty hook
    // brings the real dialogs back.
    UiPopupHook old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}

// This is the live list, so a later popup can move its entries; copy what must be kept.
const std::vector<UiPopup> &PopupHistory() { return g_history; }
void ClearPopupHistory() { g_history.clear(); }
std::string LastPopupDirectory() { return g_lastDir; }

static int chooseButton(const UiPopup &p, const UiPopupAnswer &a) {
    int n = int(p.buttons.size());
    int b = a.press == UiPopupAnswer::Enter    ? p.enterButton
            : a.press == UiPopupAnswer::Escape ? p.escapeButton
                                               : a.button;
    if (b < 1 || b > n) b = 1;
    return b;
}

static int messageBox(UiPopup &p) {
    UiEnsureApplication();
    UiPopupAnswer a = runPopup(p, [&p] {
        QMessageBox box;
        box.setWindowTitle(QString::fromStdString(p.title));
        box.setText(QString::fromStdString(p.text));
        box.setFont(uiDefaultFont());
        std::vector<QPushButton *> buttons;
        for (auto &b : p.buttons) buttons.push_back(box.addButton(QString::fromStdString(b), QMessageBox::AcceptRole));
        // Relies on callers setting enterButton and escapeButton between 1 and the number of
        // buttons, as both popups below do.
        box.setDefaultButton(buttons[size_t(p.enterButton - 1)]);
        box.setEscapeButton(buttons[size_t(p.escapeButton - 1)]);
        box.exec();
        UiPopupAnswer r;
        r.press = UiPopupAnswer::Button;
        for (size_t i = 0; i < buttons.size(); i++)
            if (box.clickedButton() == buttons[i]) r.button = int(i) + 1;
        return r;
    });
    return chooseButton(p, a);
}

int MessagePopup(const char *title, const char *text, const char *button) {
    UiPopup p;
    p.kind = UiPopupKind::Message;
    p.title = title ? title : "";
    p.text = text ? text : "";
    p.buttons = {button ? button : "OK"};
    p.enterButton = p.escapeButton = 1;
    return messageBox(p);
}

int QuestionPopup(const char *title, const char *text, const char *button1, const char *button2, int enterButton,
                  int escapeButton) {
    UiPopup p;
    p.kind = UiPopupKind::Question;
    p.title = title ? title : "";
    p.text = text ? text : "";
    p.buttons = {button1 ? button1 : "OK", button2 ? button2 : "Cancel"};
    // Any value but 2 makes Enter press the first button, and any value but 1 makes Escape press
    // the second, so passing 0 for both gives 1 and 2.
    p.enterButton = (enterButton == 2) ? 2 : 1;
    p.escapeButton = (escapeButton == 1) ? 1 : 2;
    return messageBox(p);
}

static int filePopup(bool save, const char *startDir, const char *defaultName, const char *filter, const char *title,
                     std::string *path) {
    UiEnsureApplication();
    UiPopup p;
    p.kind = save ? UiPopupKind::FileSave : UiPopupKind::FileOpen;
    p.title = title ? title : "";
    p.startDir = startDir && *startDir ? startDir : (g_lastDir.empty() ? QDir::currentPath().toStdString() : g_lastDir);
    p.defaultName = defaultName ? defaultName : "";
    p.filter = filter ? filter : "";
    p.buttons = {save ? "Save" : "Open", "Cancel"};
    p.escapeButton = 2;
    UiPopupAnswer a = runPopup(p, [&p, save] {
        QString start = QString::fromStdString(p.startDir);
        if (!p.defaultName.empty()) start = QDir(start).filePath(QString::fromStdString(p.defaultName));
        QString filt = QString::fromStdString(p.filter);
        QString r = save ? QFileDialog::getSaveFileName(nullptr, QString::fromStdString(p.title), start, filt, nullptr,
                                                        QFileDialog::DontUseNativeDialog)
                         : QFileDialog::getOpenFileName(nullptr, QString::fromStdString(p.title), start, filt, nullptr,
                                                        QFileDialog::DontUseNativeDialog);
        UiPopupAnswer ans;
        ans.press = UiPopupAnswer::Button;
        ans.path = r.toStdString();
        return ans;
    });
    if (a.failed || a.press == UiPopupAnswer::Escape || a.path.empty()) {
        if (path) path->clear();
        return a.failed ? kUiFailed : kFileNone;
    }
    QFileInfo fi(QString::fromStdString(a.path));
    if (fi.isRelative()) fi.setFile(QDir(QString::fromStdString(p.startDir)), QString::fromStdString(a.path));
    g_lastDir = fi.absolutePath().toStdString();
    if (path) *path = fi.absoluteFilePath().toStdString();
    return fi.exists() ? kFileExisting : kFileNew;
}

int FileOpenPopup(const char *startDir, const char *defaultName, const char *filter, const char *title,
                  std::string *path) {
    return filePopup(false, startDir, defaultName, filter, title, path);
}

int FileSavePopup(const char *startDir, const char *defaultName, const char *filter, const char *title,
                  std::string *path) {
    return filePopup(true, startDir, defaultName, filter, title, path);
}

// ---- Printing ----

// kUiOk when the printer is ready, kUiCancelled when the operator cancelled the Print popup.
static int preparePrinter(QPrinter &printer, const char *pdfPath, const std::string &what, int panel) {
    if (pdfPath && *pdfPath) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromUtf8(pdfPath));
        return kUiOk;
    }
    UiPopup p;
    p.kind = UiPopupKind::Print;
    p.title = "Print";
    p.text = what;
    p.buttons = {"Print", "Cancel"};
    p.escapeButton = 2;
    p.panel = panel;
    UiPopupAnswer a = runPopup(p, [&printer] {
        QPrintDialog dlg(&printer);
        UiPopupAnswer r;
        r.press = dlg.exec() == QDialog::Accepted ? UiPopupAnswer::Enter : UiPopupAnswer::Escape;
        return r;
    });
    if (a.press == UiPopupAnswer::Escape || (a.press == UiPopupAnswer::Button && a.button == 2)) return kUiCancelled;
    if (!a.path.empty()) {  // a test may send the page to a file instead of the printer
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(a.path));
    }
    return printer.isValid() || printer.outputFormat() == QPrinter::PdfFormat ? kUiOk : kUiFailed;
}

// The panel's client area with its child panels, as laid out (a hidden panel is drawn too).
static QPixmap panelPicture(Panel *p) {
    p->client->ensurePolished();
    return p->client->grab();
}

// Draws the picture on the page of the device, scaled to fit, its aspect ratio kept.
static bool drawPage(QPaintDevice *device, const QPixmap &picture) {
    QPainter painter;
    if (!painter.begin(device)) return false;
    QRect page = painter.viewport();
    QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(QPoint(0, 0), size), picture);
    return painter.end();
}

int PrintPanel(int panel, const char *pdfPath) {
    Panel *p = findPanel(panel);
    if (!p || !p->client) return kUiBadPanel;
    QPixmap pix = panelPicture(p);
    QPrinter printer(QPrinter::HighResolution);
    if (int r = preparePrinter(printer, pdfPath, p->title, panel); r != kUiOk) return r;
    return drawPage(&printer, pix) ? kUiOk : kUiFailed;
}

int PrintPanelPreview(int panel, const char *pngPath) {
    Panel *p = findPanel(panel);
    if (!p || !p->client || !pngPath) return kUiBadPanel;
    QPixmap pix = panelPicture(p);
    QImage page(794, 1123, QImage::Format_RGB32);  // A4 at 96 dots per inch
    page.fill(Qt::white);
    if (!drawPage(&page, pix)) return kUiFailed;
    return page.save(QString::fromUtf8(pngPath), "PNG") ? kUiOk : kUiFailed;
}

int PrintText(const std::string &text, const char *pdfPath) {
    UiEnsureApplication();
    QPrinter printer(QPrinter::HighResolution);
    if (int r = preparePrinter(printer, pdfPath, text.substr(0, 80), 0); r != kUiOk) return r;
    QTextDocument doc;
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(9);
    doc.setDefaultFont(f);
    doc.setPlainText(QString::fromStdString(text));
    doc.print(&printer);
    return 0;
}

// ---- The toolkit's own texts ----

int UseToolkitLanguage(const char *language) {
    UiEnsureApplication();
    static QTranslator *installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const std::string lang = language ? language : "";
    if (lang.empty() || lang == "en") return kUiOk;
    auto *t = new QTranslator;
    if (!t->load(QString::fromStdString("qtbase_" + lang), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return kUiNotFound;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return kUiOk;
}

int SavePanelImage(int panel, const char *pngPath) {
    Panel *p = findPanel(panel);
    if (!p || !p->client) return kUiBadPanel;
    QWidget *w = p->topLevel() ? p->outer.data() : p->client.data();
    if (!w) return kUiBadPanel;
    // A widget that has never been shown may not have its style and font applied yet, so this is
    // done before it is drawn.
    w->ensurePolished();
    return w->grab().save(QString::fromUtf8(pngPath), "PNG") ? 0 : kUiFailed;
}
